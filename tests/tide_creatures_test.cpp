// The tide creatures. Sections, in order: KNOT pair placement; the trail;
// RILL; CHORISTER and its shoal; SIPHON and the pull; KNOT cords and their
// contact; THE LOW BELL; the hooks (release, relocation, NOVA, night reset,
// rebase).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/nights.h"
#include "game/tide_creatures.h"
#include "tests/enemy_fixture.h"

namespace {

constexpr f32 k_tide_dt = 1.0f / 60.0f;

// One tick of the tide creatures as the run tick drives them.
void tide_tick(game_state* g) {
  enemy_grid_build(g);
  player_trail_tick(g, k_tide_dt);
  enemy_move_tick(g, k_tide_dt);
  boss_tick(g, k_tide_dt);
  g->run_tick += 1;
}

i32 tide_spawn(game_state* g, u32 type, f32 x, f32 y) {
  i32 s = enemy_spawn(g, type, x, y);
  EXPECT_GE(s, 0);
  return s;
}

enemy_ext_tide* tide_rec(game_state* g, i32 slot) { return tide_ext_get(g, (u32)slot); }

// A THE LOW BELL set up as the director places it.
i32 spawn_bell(game_state* g, f32 x, f32 y) {
  const i32 s = tide_spawn(g, EN_LOW_BELL, x, y);
  enemy_make_boss(g, (u32)s);
  return s;
}

// Runs of one value over ticks: (value, ticks).
struct run {
  u32 value;
  int ticks;
};
void note(std::vector<run>* runs, u32 value) {
  if (runs->empty() || runs->back().value != value) runs->push_back({value, 0});
  runs->back().ticks++;
}

}  // namespace

// ---- KNOT pair placement ----------------------------------------------------------

// A KNOT pair stands 42 px either side of its point, across its direction; a
// direction too short to trust counts as (1, 0); the live cap lets the pair
// come whole, half or not at all.
TEST(knot_pair, placed_across_the_direction_up_to_the_cap) {
  const struct {
    f32 dirx, diry;
    u32 alive_before;
    u32 knots;           // KNOTs placed
    f32 ax, ay, bx, by;  // where they stand, relative to the point
  } cases[] = {
      {0.0f, -5.0f, 0, 2, 42.0f, 0.0f, -42.0f, 0.0f},
      {3.0f, 4.0f, 0, 2, -33.6f, 25.2f, 33.6f, -25.2f},
      {0.0005f, 0.0f, 0, 2, 0.0f, 42.0f, 0.0f, -42.0f},
      {0.0f, 0.0f, 0, 2, 0.0f, 42.0f, 0.0f, -42.0f},
      {0.0f, -5.0f, 299, 1, 42.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, -5.0f, 300, 0, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    run_fixture f(3);
    f.g->alive = c.alive_before;
    const f32 px = 100.0f, py = -20.0f;
    i32 first = knot_pair_spawn(f.g, px, py, c.dirx, c.diry);
    EXPECT_EQ(f.g->alive, c.alive_before + c.knots) << c.dirx << "," << c.diry << " at " << c.alive_before;
    if (c.knots == 0) {
      EXPECT_EQ(first, -1);
      EXPECT_EQ(f.g->enemy_slot[0].type, 0u);
      continue;
    }
    ASSERT_EQ(first, 0);
    const enemy_slot* e = f.g->enemy_slot;
    EXPECT_EQ(e[0].type, (u32)EN_KNOT);
    EXPECT_NEAR(e[0].x - px, c.ax, 1e-4f);
    EXPECT_NEAR(e[0].y - py, c.ay, 1e-4f);
    EXPECT_EQ(e[1].type, c.knots == 2 ? (u32)EN_KNOT : 0u);
    if (c.knots == 2) {
      EXPECT_NEAR(e[1].x - px, c.bx, 1e-4f);
      EXPECT_NEAR(e[1].y - py, c.by, 1e-4f);
      EXPECT_EQ(tide_rec(f.g, 0)->partner, 2u);
      EXPECT_EQ(tide_rec(f.g, 1)->partner_serial, e[0].serial);
      EXPECT_FLOAT_EQ(tide_rec(f.g, 1)->cord_cd, 1.8f);
    } else {
      EXPECT_EQ(tide_rec(f.g, 0), nullptr);  // alone, never linked
    }
  }
}

// ---- The trail -----------------------------------------------------------------

// Ten samples a second of the player's position and tick, in a ring of 128;
// stasis holds it; dawn and other nights store nothing.
TEST(player_trail, samples_ten_a_second) {
  run_fixture f(3);
  const creature_night_state* c = &f.g->creatures;
  f.g->creatures.crossing_t = 0.05f;
  for (int t = 0; t < 60; t++) {
    f.g->x = (f32)t;
    player_trail_tick(f.g, k_tide_dt);
    f.g->run_tick++;
  }
  EXPECT_EQ(c->tide_history, 10u);
  EXPECT_EQ(c->tide_trail_head, 10u);
  EXPECT_EQ(c->crossing_t, 0.0f);  // runs down to 0, not below
  EXPECT_EQ(c->tide_trail_x[9], 59.0f);
  EXPECT_EQ(c->tide_trail_tick[9], 59u);
  EXPECT_EQ(c->tide_trail_tick[0], 5u);
  for (int t = 0; t < 60 * 20; t++) {
    player_trail_tick(f.g, k_tide_dt);
    f.g->run_tick++;
  }
  EXPECT_EQ(c->tide_history, 128u);
  EXPECT_EQ(c->tide_trail_head, 210u % 128u);
  const creature_night_state before = *c;
  f.g->stasis = 1.0f;
  for (int t = 0; t < 30; t++) player_trail_tick(f.g, k_tide_dt);
  EXPECT_EQ(std::memcmp(&before, c, sizeof before), 0);

  for (u32 night : {0u, 4u}) {
    run_fixture o(night);
    for (int t = 0; t < 30; t++) player_trail_tick(o.g, k_tide_dt);
    EXPECT_EQ(o.g->creatures.tide_history, 0u) << night;
  }
  run_fixture d(3);
  d.g->dawn = 1;
  for (int t = 0; t < 30; t++) player_trail_tick(d.g, k_tide_dt);
  EXPECT_EQ(d.g->creatures.tide_history, 0u);
}

// Stasis, an acting bell, a crossing cooldown or a live cord call off every
// locking or pulling SIPHON (idle, 2 s cooldown); an idle one keeps its
// cooldown.
TEST(player_trail, tide_business_cancels_siphons) {
  enum cause { STASIS, BELL, CROSSING, CORD, NONE };
  for (cause c : {STASIS, BELL, CROSSING, CORD, NONE}) {
    run_fixture f(3);
    f.g->x = 2000.0f;
    const i32 pulling = tide_spawn(f.g, EN_SIPHON, 0.0f, 0.0f);
    const i32 idle = tide_spawn(f.g, EN_SIPHON, 50.0f, 0.0f);
    f.g->enemy_slot[pulling].state = SIPHON_PULLING;
    f.g->enemy_slot[pulling].aux = 0.7f;
    f.g->enemy_slot[idle].fuse = 3.5f;
    if (c == STASIS) f.g->stasis = 1.0f;
    if (c == BELL) f.g->enemy_slot[spawn_bell(f.g, 500.0f, 0.0f)].state = BELL_MOOR_SWEEP;
    if (c == CROSSING) f.g->creatures.crossing_t = 4.0f;
    if (c == CORD) {
      knot_pair_spawn(f.g, 300.0f, 300.0f, 1.0f, 0.0f);
      tide_rec(f.g, 2)->ext_phase = tide_rec(f.g, 3)->ext_phase = CORD_TAUT;
    }
    player_trail_tick(f.g, k_tide_dt);
    const enemy_slot* p = &f.g->enemy_slot[pulling];
    EXPECT_EQ(p->state, c == NONE ? (u32)SIPHON_PULLING : 0u) << c;
    if (c != NONE) {
      EXPECT_EQ(p->aux, 0.0f);
      EXPECT_EQ(p->fuse, 2.0f);
    }
    EXPECT_EQ(f.g->enemy_slot[idle].fuse, 3.5f) << c;
  }
}

// ---- RILL ----------------------------------------------------------------------

// A RILL with lag L = serial mod 6 + 8 walks toward the trail sample L back
// from the newest (for a lag of 8, where the player was 0.8 s earlier), but
// chases the player directly when the player is 320 px or more away, the
// sample is 240 ticks or older, or the trail is still too short.
TEST(rill, follows_the_trail_a_moment_behind) {
  const struct {
    const char* what;
    u32 serial;
    u32 history;
    f32 player_x;
    u32 sample_age;  // ticks, of every sample
    bool follows;
    u32 sample;  // the trail index followed
  } cases[] = {
      {"lag 8", 6, 20, 300.0f, 54, true, 11},
      {"lag 13", 5, 20, 300.0f, 54, true, 6},
      {"trail of exactly the lag", 6, 8, 300.0f, 54, false, 0},
      {"player far", 6, 20, 520.0f, 54, false, 0},
      {"sample 239 ticks old", 6, 20, 300.0f, 239, true, 11},
      {"sample 240 ticks old", 6, 20, 300.0f, 240, false, 0},
  };
  for (const auto& c : cases) {
    run_fixture f(3);
    f.g->run_tick = 1000;
    f.g->x = c.player_x;
    f.g->y = 0.0f;
    creature_night_state* t = &f.g->creatures;
    for (u32 i = 0; i < c.history; i++) {
      t->tide_trail_x[i] = 100.0f + 10.0f * (f32)i;
      t->tide_trail_y[i] = 0.0f;
      t->tide_trail_tick[i] = f.g->run_tick - c.sample_age;
    }
    t->tide_history = c.history;
    t->tide_trail_head = c.history;
    f.g->en_serial = c.serial - 1;
    const i32 s = tide_spawn(f.g, EN_RILL, 200.0f, 100.0f);
    f32 vx, vy;
    ASSERT_EQ(tide_step(f.g, (u32)s, &vx, &vy, k_tide_dt), 1u);
    const f32 tx = c.follows ? t->tide_trail_x[c.sample] : f.g->x;
    const f32 dx = tx - 200.0f, dy = -100.0f, d = std::hypot(dx, dy);
    EXPECT_NEAR(vx, dx / d * 62.0f, 1e-3f) << c.what;
    EXPECT_NEAR(vy, dy / d * 62.0f, 1e-3f) << c.what;
  }
}

// The move never overshoots its target point.
TEST(rill, stops_on_its_target) {
  run_fixture f(3);
  f.g->x = 100.5f;
  f.g->y = 0.0f;
  const i32 s = tide_spawn(f.g, EN_RILL, 100.0f, 0.0f);
  f32 vx, vy;
  tide_step(f.g, (u32)s, &vx, &vy, k_tide_dt);
  EXPECT_FLOAT_EQ(vx * k_tide_dt, 0.5f);
  f.g->x = 100.0005f;
  tide_step(f.g, (u32)s, &vx, &vy, k_tide_dt);
  EXPECT_EQ(vx, 0.0f);
}

// ---- CHORISTER --------------------------------------------------------------------

// A CHORISTER calls for 1 s, standing, then gathers the free RILLs within
// 200 px in slot order into the four places of its shoal, 38 px around it;
// fading, flying and far RILLs stay out. Only the first three CHORISTERs by
// slot call.
TEST(chorister, gathers_a_shoal_of_four) {
  run_fixture f(3);
  f.g->x = 1000.0f;
  f.g->y = 1000.0f;
  const i32 ch = tide_spawn(f.g, EN_CHORISTER, 0.0f, 0.0f);
  const i32 faded = tide_spawn(f.g, EN_RILL, 10.0f, 0.0f);
  f.g->enemy_slot[faded].flags |= EF_FADE;
  f.g->enemy_slot[faded].aux = 5.0f;
  const i32 flying = tide_spawn(f.g, EN_RILL, 0.0f, 10.0f);
  f.g->enemy_slot[flying].flags |= EF_EVENT;
  const i32 far = tide_spawn(f.g, EN_RILL, 201.0f, 0.0f);
  i32 r[5];
  for (int i = 0; i < 5; i++) r[i] = tide_spawn(f.g, EN_RILL, -150.0f, -50.0f + 20.0f * (f32)i);
  for (int i = 0; i < 3; i++) tide_spawn(f.g, EN_CHORISTER, 3000.0f + 100.0f * (f32)i, 0.0f);
  const i32 fourth = tide_spawn(f.g, EN_CHORISTER, 3500.0f, 0.0f);
  std::vector<run> states;
  for (int t = 0; t < 90; t++) {
    tide_tick(f.g);
    f.g->enemy_slot[ch].x = f.g->enemy_slot[ch].y = 0.0f;
    note(&states, f.g->enemy_slot[ch].state);
    EXPECT_EQ(f.g->enemy_slot[fourth].state, 0u) << t;
  }
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[0].value, 1u);
  EXPECT_NEAR((f32)states[0].ticks * k_tide_dt, 1.0f, 1.5f * k_tide_dt);
  EXPECT_NEAR(f.g->enemy_slot[ch].fuse, 5.0f - (f32)(states[1].ticks - 1) * k_tide_dt, 1e-4f);
  for (int i = 0; i < 4; i++) {
    ASSERT_NE(tide_rec(f.g, r[i]), nullptr);
    EXPECT_EQ(tide_rec(f.g, r[i])->owner, (u32)ch + 1) << i;
    EXPECT_EQ(tide_rec(f.g, r[i])->place, (f32)i);
  }
  EXPECT_EQ(tide_rec(f.g, r[4]) ? tide_rec(f.g, r[4])->owner : 0u, 0u);
  for (i32 s : {faded, flying, far}) EXPECT_EQ(tide_rec(f.g, s) ? tide_rec(f.g, s)->owner : 0u, 0u) << s;
  // A member of the shoal heads for its place.
  f32 vx, vy;
  const enemy_slot* m = &f.g->enemy_slot[r[1]];
  tide_step(f.g, (u32)r[1], &vx, &vy, k_tide_dt);
  const f32 dx = 0.0f - m->x, dy = 38.0f - m->y;
  EXPECT_NEAR(std::atan2(vy, vx), std::atan2(dy, dx), 1e-3f);
}

// When its CHORISTER dies, the shoal flies outward at 1.3 x its speed for
// 1.25 s, then goes back to the trail.
TEST(chorister, death_scatters_the_shoal) {
  run_fixture f(3);
  f.g->x = 2000.0f;
  const i32 ch = tide_spawn(f.g, EN_CHORISTER, 0.0f, 0.0f);
  const i32 a = tide_spawn(f.g, EN_RILL, 30.0f, 40.0f);
  const i32 b = tide_spawn(f.g, EN_RILL, 0.0f, 0.0f);
  f.g->enemy_slot[ch].fuse = 0.0f;
  f32 cx, cy;
  for (int t = 0; t < 70; t++) tide_step(f.g, (u32)ch, &cx, &cy, k_tide_dt);
  ASSERT_EQ(tide_rec(f.g, a)->owner, (u32)ch + 1);
  tide_release(f.g, (u32)ch);
  f.g->enemy_slot[ch].flags |= EF_DEAD;
  EXPECT_EQ(tide_rec(f.g, a)->owner, 0u);
  EXPECT_EQ(tide_rec(f.g, a)->ext_phase, (u32)RILL_SCATTERING);
  EXPECT_FLOAT_EQ(tide_rec(f.g, a)->ext_timer, 1.25f);
  EXPECT_FLOAT_EQ(tide_rec(f.g, a)->ext_dx, 0.6f);
  EXPECT_FLOAT_EQ(tide_rec(f.g, b)->ext_dx, 1.0f);  // on the caller: outward along x
  int scatter = 0;
  f32 vx = 0, vy = 0;
  for (int t = 0; t < 120; t++) {
    tide_step(f.g, (u32)a, &vx, &vy, k_tide_dt);
    if (tide_rec(f.g, a)->ext_phase == RILL_SCATTERING) {
      scatter++;
      EXPECT_FLOAT_EQ(vx, 0.6f * 62.0f * 1.3f);
      EXPECT_FLOAT_EQ(vy, 0.8f * 62.0f * 1.3f);
    }
  }
  EXPECT_NEAR((f32)(scatter + 1) * k_tide_dt, 1.25f, 1.5f * k_tide_dt);
  EXPECT_GT(vx, 60.0f);  // back to chasing the player far to the right
}

// ---- SIPHON and the pull --------------------------------------------------------------

// A SIPHON within 220 px with its cooldown spent locks the player's direction
// for 1 s, pulls for 1.25 s, then rests 4.5 s; it stands the whole time.
TEST(siphon, lock_pull_rest) {
  run_fixture f(3);
  f.g->x = 0.0f;
  f.g->y = 0.0f;
  const i32 s = tide_spawn(f.g, EN_SIPHON, 0.0f, 210.0f);
  const enemy_slot* e = &f.g->enemy_slot[s];
  std::vector<run> states;
  for (int t = 0; t < 60 * 7; t++) {
    const f32 y = e->y;
    tide_tick(f.g);
    if (e->state != SIPHON_IDLE) {
      EXPECT_EQ(e->y, y) << t;
    }
    note(&states, e->state);
  }
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states[0].value, (u32)SIPHON_LOCKING);
  EXPECT_EQ(e->p1, -1.0f);
  EXPECT_NEAR((f32)states[0].ticks * k_tide_dt, 1.0f, 1.5f * k_tide_dt);
  EXPECT_EQ(states[1].value, (u32)SIPHON_PULLING);
  EXPECT_NEAR((f32)states[1].ticks * k_tide_dt, 1.25f, 1.5f * k_tide_dt);
  EXPECT_EQ(states[2].value, (u32)SIPHON_IDLE);
  EXPECT_NEAR((f32)states[2].ticks * k_tide_dt, 4.5f, 1.5f * k_tide_dt);
  EXPECT_EQ(states[3].value, (u32)SIPHON_LOCKING);
}

// The pulling SIPHON with the lowest slot decides alone: a player in front of
// it within 220 px and inside the widening cone (12 + 0.55 a px of its line)
// gains -(p0, p1) x 0.4 x speed; a crossing cooldown or a live cord stops
// every pull; only without a pulling SIPHON does an answering bell draw a
// player within 250 px and 45 degrees of its aim.
TEST(tide_pull, siphon_cone_and_bell_draw) {
  enum extra { NONE, CROSSING, CORD, LOWER_SIPHON_MISSES, BELL_ONLY, STASIS };
  const struct {
    const char* what;
    f32 px, py;
    extra x;
    f32 pull_x, pull_y;
  } cases[] = {
      {"on its line", 100.0f, 0.0f, NONE, -60.0f, 0.0f},
      {"at its mouth", 0.0f, 11.9f, NONE, -60.0f, 0.0f},
      {"inside the cone", 100.0f, 66.9f, NONE, -60.0f, 0.0f},
      {"outside the cone", 100.0f, 67.1f, NONE, 0.0f, 0.0f},
      {"beyond 220 px", 220.5f, 0.0f, NONE, 0.0f, 0.0f},
      {"behind it", -5.0f, 0.0f, NONE, 0.0f, 0.0f},
      {"crossing cooldown", 100.0f, 0.0f, CROSSING, 0.0f, 0.0f},
      {"live cord", 100.0f, 0.0f, CORD, 0.0f, 0.0f},
      {"stasis", 100.0f, 0.0f, STASIS, 0.0f, 0.0f},
      {"a lower SIPHON misses", 100.0f, 0.0f, LOWER_SIPHON_MISSES, 0.0f, 0.0f},
      {"bell on its aim", 100.0f, 0.0f, BELL_ONLY, -60.0f, 0.0f},
      {"bell, 44 degrees off", 100.0f, 96.0f, BELL_ONLY, -60.0f, 0.0f},
      {"bell, 46 degrees off", 100.0f, 104.0f, BELL_ONLY, 0.0f, 0.0f},
      {"bell, beyond 250 px", 251.0f, 0.0f, BELL_ONLY, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    run_fixture f(3);
    f.g->x = c.px;
    f.g->y = c.py;
    if (c.x == LOWER_SIPHON_MISSES) {
      const i32 low = tide_spawn(f.g, EN_SIPHON, 500.0f, 500.0f);
      f.g->enemy_slot[low].state = SIPHON_PULLING;
      f.g->enemy_slot[low].p0 = 1.0f;
    }
    if (c.x == BELL_ONLY) {
      const i32 b = spawn_bell(f.g, 0.0f, 0.0f);
      f.g->enemy_slot[b].state = BELL_ANSWER_DRAW;
      tide_rec(f.g, b)->ext_dx = 1.0f;
    } else {
      const i32 s = tide_spawn(f.g, EN_SIPHON, 0.0f, 0.0f);
      f.g->enemy_slot[s].state = SIPHON_PULLING;
      f.g->enemy_slot[s].p0 = 1.0f;
    }
    if (c.x == CROSSING) f.g->creatures.crossing_t = 1.0f;
    if (c.x == STASIS) f.g->stasis = 1.0f;
    if (c.x == CORD) {
      knot_pair_spawn(f.g, 900.0f, 900.0f, 1.0f, 0.0f);
      tide_rec(f.g, 1)->ext_phase = tide_rec(f.g, 2)->ext_phase = CORD_WARNING;
    }
    f32 dx = 10.0f, dy = 20.0f;
    tide_pull(f.g, &dx, &dy, 150.0f);
    EXPECT_FLOAT_EQ(dx, 10.0f + c.pull_x) << c.what;
    EXPECT_FLOAT_EQ(dy, 20.0f + c.pull_y) << c.what;
  }
}

// A crossing cooldown, a live cord or another acting SIPHON keeps a SIPHON
// from locking, and sends one whose lock runs out back to rest.
TEST(siphon, busy_tide_holds_it_back) {
  run_fixture f(3);
  const i32 s = tide_spawn(f.g, EN_SIPHON, 0.0f, 100.0f);
  const i32 other = tide_spawn(f.g, EN_SIPHON, 900.0f, 100.0f);
  enemy_slot* e = &f.g->enemy_slot[s];
  f.g->enemy_slot[other].state = SIPHON_PULLING;
  f32 vx, vy;
  tide_step(f.g, (u32)s, &vx, &vy, k_tide_dt);
  EXPECT_EQ(e->state, (u32)SIPHON_IDLE);
  EXPECT_LT(vy, 0.0f);  // it chases instead
  f.g->enemy_slot[other].state = SIPHON_IDLE;
  tide_step(f.g, (u32)s, &vx, &vy, k_tide_dt);
  EXPECT_EQ(e->state, (u32)SIPHON_LOCKING);
  f.g->creatures.crossing_t = 2.0f;
  for (int t = 0; t < 70 && e->state == SIPHON_LOCKING; t++) tide_step(f.g, (u32)s, &vx, &vy, k_tide_dt);
  EXPECT_EQ(e->state, (u32)SIPHON_IDLE);
  EXPECT_FLOAT_EQ(e->fuse, 4.5f);
}

// ---- KNOT cords ------------------------------------------------------------------------

// A linked pair's cord: 1.8 s after linking it warns for 1.1 s, is taut for
// 1.7 s, then slack again for 3 s; both heads lock their places and stand
// while it is live, and the lower slot reports it.
TEST(knot, cord_cycle) {
  run_fixture f(3);
  f.g->x = 600.0f;
  knot_pair_spawn(f.g, 0.0f, 0.0f, 0.0f, 1.0f);
  const enemy_slot* a = &f.g->enemy_slot[0];
  const enemy_slot* b = &f.g->enemy_slot[1];
  std::vector<run> phases;
  for (int t = 0; t < 60 * 9; t++) {
    const f32 ax = a->x;
    tide_tick(f.g);
    const u32 ph = tide_rec(f.g, 0)->ext_phase;
    EXPECT_EQ(tide_rec(f.g, 1)->ext_phase, ph) << t;
    note(&phases, ph);
    f32 x0, y0, x1, y1;
    EXPECT_EQ(knot_link(f.g, 0, &x0, &y0, &x1, &y1), ph) << t;
    EXPECT_EQ(knot_link(f.g, 1, &x0, &y0, &x1, &y1), 0u);
    if (ph != CORD_SLACK) {
      EXPECT_EQ(a->x, ax) << t;
      EXPECT_EQ(x0, a->x);
      EXPECT_EQ(y1, b->y);
    }
  }
  ASSERT_GE(phases.size(), 5u);
  const u32 want[5] = {CORD_SLACK, CORD_WARNING, CORD_TAUT, CORD_SLACK, CORD_WARNING};
  const f32 secs[4] = {1.8f, 1.1f, 1.7f, 3.0f};
  for (int i = 0; i < 5; i++) EXPECT_EQ(phases[i].value, want[i]) << i;
  for (int i = 0; i < 4; i++) EXPECT_NEAR((f32)phases[i].ticks * k_tide_dt, secs[i], 1.5f * k_tide_dt) << i;
}

// At most two cords are live at once, at most four pairs are linked (a fifth
// pair never builds a cord), and killing either head breaks its pair for
// good.
TEST(knot, two_cords_four_pairs_and_broken_pairs) {
  run_fixture f(3);
  f.g->x = 5000.0f;
  for (int p = 0; p < 5; p++) knot_pair_spawn(f.g, 200.0f * (f32)p, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(tide_rec(f.g, 8), nullptr);  // the fifth pair: no partner
  EXPECT_EQ(tide_rec(f.g, 9), nullptr);
  u32 most_live = 0, live_seen[5] = {};
  for (int t = 0; t < 60 * 12; t++) {
    tide_tick(f.g);
    u32 live = 0;
    for (u32 p = 0; p < 5; p++) {
      f32 x0, y0, x1, y1;
      if (knot_link(f.g, 2 * p, &x0, &y0, &x1, &y1)) {
        live++;
        live_seen[p]++;
      }
    }
    if (live > most_live) most_live = live;
    EXPECT_LE(live, 2u) << t;
  }
  EXPECT_EQ(most_live, 2u);
  for (int p = 0; p < 4; p++) EXPECT_GT(live_seen[p], 0u) << p;
  EXPECT_EQ(live_seen[4], 0u);

  // Killing a head: its partner loses the link, the cord is gone.
  enemy_despawn(f.g, 2);
  EXPECT_EQ(tide_rec(f.g, 3)->partner, 0u);
  EXPECT_EQ(tide_rec(f.g, 3)->ext_phase, (u32)CORD_SLACK);
  enemy_purge_dead(f.g);
  for (int t = 0; t < 60 * 8; t++) {
    tide_tick(f.g);
    f32 x0, y0, x1, y1;
    EXPECT_EQ(knot_link(f.g, 3, &x0, &y0, &x1, &y1), 0u);
  }
  EXPECT_EQ(knot_pair_link(f.g, 3, 4), 0u);  // 4 is still linked
  EXPECT_EQ(knot_pair_link(f.g, 3, 3), 0u);
}

// A taut cord hurts a player within 11 px of it (a warning cord does not)
// and starts the lower head's bite; a head still biting does not.
TEST(knot, taut_cord_contact) {
  const struct {
    u32 phase;
    f32 py;
    f32 bite;
    f32 contact;
  } cases[] = {
      {CORD_TAUT, 10.9f, 0.0f, 7.0f},
      {CORD_TAUT, 11.0f, 0.0f, 7.0f},
      {CORD_TAUT, 11.2f, 0.0f, 0.0f},
      {CORD_WARNING, 0.0f, 0.0f, 0.0f},
      {CORD_TAUT, 0.0f, 0.2f, 0.0f},
  };
  for (const auto& c : cases) {
    run_fixture f(3);
    knot_pair_spawn(f.g, 0.0f, 0.0f, 0.0f, 1.0f);  // heads at x = 42 and -42
    for (u32 s = 0; s < 2; s++) {
      tide_rec(f.g, (i32)s)->ext_phase = c.phase;
      tide_rec(f.g, (i32)s)->locked_dx = f.g->enemy_slot[s].x;
      tide_rec(f.g, (i32)s)->locked_dy = 0.0f;
    }
    f.g->enemy_slot[0].bite = c.bite;
    f.g->x = 5.0f;
    f.g->y = c.py;
    EXPECT_EQ(tide_contact(f.g), c.contact) << c.phase << " " << c.py;
    EXPECT_EQ(f.g->enemy_slot[0].bite, c.contact > 0.0f ? 0.5f : c.bite);
    EXPECT_EQ(f.g->enemy_slot[1].bite, 0.0f);
  }
}

// ---- THE LOW BELL ----------------------------------------------------------------------

// Idle 2.5 s, the answer (1.15 s wind-up, 1.6 s draw), idle 2.8 s, the moor
// (1.3 s wind-up, 2.2 s sweep), idle 2.8 s, the answer again; the summons
// wait for an idle moment after their 9 s and bring two RILLs 140 px out on
// opposite sides.
TEST(low_bell, cycle_and_summons) {
  run_fixture f(3);
  f.g->level = 3;
  f.g->x = 0.0f;
  f.g->y = 300.0f;
  const i32 s = spawn_bell(f.g, 0.0f, 0.0f);
  const enemy_slot* e = &f.g->enemy_slot[s];
  EXPECT_EQ(e->hp_max, 1950.0f);
  EXPECT_EQ(e->p0, 2.5f);
  EXPECT_EQ(e->aux, 9.0f);
  std::vector<run> states;
  int summoned_at = -1;
  for (int t = 0; t < 60 * 16; t++) {
    boss_tick(f.g, k_tide_dt);
    note(&states, e->state);
    if (summoned_at < 0 && f.g->en_spawned > 1) summoned_at = t;
  }
  ASSERT_GE(states.size(), 7u);
  const u32 want[7] = {BELL_IDLE,       BELL_ANSWER_WINDUP, BELL_ANSWER_DRAW, BELL_IDLE,
                       BELL_MOOR_WINDUP, BELL_MOOR_SWEEP,    BELL_IDLE};
  const f32 secs[6] = {2.5f, 1.15f, 1.6f, 2.8f, 1.3f, 2.2f};
  for (int i = 0; i < 7; i++) EXPECT_EQ(states[i].value, want[i]) << i;
  for (int i = 0; i < 6; i++) EXPECT_NEAR((f32)states[i].ticks * k_tide_dt, secs[i], 2.5f * k_tide_dt) << i;
  // The moor ended at 2.5 + 2.75 + 2.8 + 3.5 s; the summons came then (each
  // of the six waits counts down by whole ticks and may run one tick long).
  EXPECT_GE((f32)summoned_at * k_tide_dt, 11.55f - 1.5f * k_tide_dt);
  EXPECT_LE((f32)summoned_at * k_tide_dt, 11.55f + 6.5f * k_tide_dt);
  EXPECT_EQ(f.g->en_spawned, 3u);
  const f32 a = (f32)e->serial;
  for (u32 k = 0; k < 2; k++) {
    const enemy_slot* r = &f.g->enemy_slot[s + 1 + (i32)k];
    EXPECT_EQ(r->type, (u32)EN_RILL);
    EXPECT_NEAR(r->x, 140.0f * std::cos(a + (f32)k * 3.1415927f), 0.01f);
    EXPECT_NEAR(r->y, 140.0f * std::sin(a + (f32)k * 3.1415927f), 0.01f);
  }
  EXPECT_NEAR(e->aux, 12.0f - (f32)(60 * 16 - 1 - summoned_at) * k_tide_dt, 1e-3f);
}

// The moor lays two ends 84 px either side of a point 100 px toward the
// player: radius 10, 10 hit points, hittable, aim points, reported; in the
// sweep they also hurt, and they drift 26 px/s along the aim. Breaking an end
// ends the moor at once and the next action is an answer; a part number
// outside the moor's ends, or a hit outside the moor, changes nothing.
TEST(low_bell, moor_ends_and_breaking_them) {
  run_fixture f(3);
  f.g->x = 0.0f;
  f.g->y = -300.0f;
  const i32 s = spawn_bell(f.g, 0.0f, 0.0f);
  enemy_slot* e = &f.g->enemy_slot[s];
  const enemy_ext_tide* t = tide_rec(f.g, s);
  e->p1 = 1.0f;  // a moor next
  e->p0 = 0.0f;
  low_bell_part_hit(f.g, (u32)s, 1, 50.0f);  // idle: nothing to break
  EXPECT_EQ(e->state, (u32)BELL_IDLE);
  boss_tick(f.g, k_tide_dt);
  ASSERT_EQ(e->state, (u32)BELL_MOOR_WINDUP);
  ASSERT_EQ(t->part_count, 2u);
  EXPECT_FLOAT_EQ(t->locked_dy, -100.0f);
  const f32 ends[2][2] = {{-84.0f, -100.0f}, {84.0f, -100.0f}};
  for (u32 k = 0; k < 2; k++) {
    EXPECT_FLOAT_EQ(t->ext_parts[k].x, ends[k][0]) << k;
    EXPECT_FLOAT_EQ(t->ext_parts[k].y, ends[k][1]) << k;
    EXPECT_EQ(t->ext_parts[k].r, 10.0f);
    EXPECT_EQ(t->ext_parts[k].flags, 13u);
    EXPECT_EQ(t->ext_parts[k].number, k + 1);
    EXPECT_EQ(t->part_hp[k], 10.0f);
  }
  for (int i = 0; i < 80 && e->state == BELL_MOOR_WINDUP; i++) boss_tick(f.g, k_tide_dt);
  ASSERT_EQ(e->state, (u32)BELL_MOOR_SWEEP);
  EXPECT_EQ(t->ext_parts[0].flags, 15u);
  const f32 y0 = t->ext_parts[1].y;
  for (int i = 0; i < 30; i++) boss_tick(f.g, k_tide_dt);
  EXPECT_NEAR(t->ext_parts[1].y - y0, -13.0f, 1e-3f);
  EXPECT_NEAR(t->locked_dy, -113.0f, 1e-3f);

  const struct {
    i32 part;
    f32 dmg;
  } ignored[] = {{3, 50.0f}, {0, 50.0f}, {-1, 50.0f}, {1, 0.0f}, {2, -5.0f}};
  for (const auto& h : ignored) low_bell_part_hit(f.g, (u32)s, h.part, h.dmg);
  EXPECT_EQ(e->state, (u32)BELL_MOOR_SWEEP);
  low_bell_part_hit(f.g, (u32)s, 2, 6.0f);
  EXPECT_EQ(t->part_hp[1], 4.0f);
  EXPECT_EQ(e->state, (u32)BELL_MOOR_SWEEP);
  low_bell_part_hit(f.g, (u32)s, 2, 4.0f);
  EXPECT_EQ(e->state, (u32)BELL_IDLE);
  EXPECT_EQ(e->p1, 0.0f);
  EXPECT_EQ(e->p0, 2.8f);
  EXPECT_EQ(t->part_count, 0u);
  EXPECT_EQ(t->ext_parts[0].r, 0.0f);
}

// The sweeping moor line hurts a player within 12 px of it, once per bite.
TEST(low_bell, sweeping_line_contact) {
  run_fixture f(3);
  const i32 s = spawn_bell(f.g, 0.0f, 0.0f);
  enemy_slot* e = &f.g->enemy_slot[s];
  enemy_ext_tide* t = tide_rec(f.g, s);
  e->state = BELL_MOOR_SWEEP;
  t->part_count = 2;
  t->ext_parts[0] = ext_part{-84.0f, -100.0f, 10.0f, 15, 1};
  t->ext_parts[1] = ext_part{84.0f, -100.0f, 10.0f, 15, 2};
  f.g->x = 60.0f;
  f.g->y = -112.0f;
  EXPECT_EQ(tide_contact(f.g), 22.0f);
  EXPECT_EQ(e->bite, 0.5f);
  EXPECT_EQ(tide_contact(f.g), 0.0f);
  e->bite = 0.0f;
  f.g->y = -112.5f;
  EXPECT_EQ(tide_contact(f.g), 0.0f);
  e->state = BELL_MOOR_WINDUP;
  f.g->y = -100.0f;
  EXPECT_EQ(tide_contact(f.g), 0.0f);
}

// A live cord or a crossing cooldown resets an acting bell; while they last
// an idle bell only counts down and acts when they are over. An idle bell
// waits while another acts.
TEST(low_bell, cords_and_other_bells_hold_it) {
  run_fixture f(3);
  f.g->x = 0.0f;
  f.g->y = 300.0f;
  const i32 s = spawn_bell(f.g, 0.0f, 0.0f);
  enemy_slot* e = &f.g->enemy_slot[s];
  e->state = BELL_ANSWER_DRAW;
  e->p0 = 1.0f;
  f.g->creatures.crossing_t = 0.5f;
  boss_tick(f.g, k_tide_dt);
  EXPECT_EQ(e->state, (u32)BELL_IDLE);
  EXPECT_EQ(e->p1, 1.0f);
  EXPECT_EQ(e->p0, 2.8f);
  const f32 aux = e->aux;
  for (int i = 0; i < 60 * 3; i++) boss_tick(f.g, k_tide_dt);
  EXPECT_EQ(e->state, (u32)BELL_IDLE);
  EXPECT_LT(e->p0, 0.0f);
  EXPECT_EQ(e->aux, aux);  // no summons timer while held
  f.g->creatures.crossing_t = 0.0f;
  boss_tick(f.g, k_tide_dt);
  EXPECT_EQ(e->state, (u32)BELL_MOOR_WINDUP);

  const i32 other = spawn_bell(f.g, 500.0f, 0.0f);
  f.g->enemy_slot[other].p0 = 0.0f;
  boss_tick(f.g, k_tide_dt);
  EXPECT_EQ(f.g->enemy_slot[other].state, (u32)BELL_IDLE);
  EXPECT_EQ(f.g->enemy_slot[other].p0, 0.0f);
}

// ---- Hooks -------------------------------------------------------------------------

// Relocation releases the record; a SIPHON or CHORISTER returns to rest with
// a 2 s cooldown. A NOVA releases every SIPHON (3 s), resets every bell and
// slackens every cord (3 s).
TEST(tide_hooks, relocate_and_nova) {
  run_fixture f(3);
  const i32 si = tide_spawn(f.g, EN_SIPHON, 0.0f, 0.0f);
  const i32 ch = tide_spawn(f.g, EN_CHORISTER, 0.0f, 0.0f);
  f.g->enemy_slot[si].state = SIPHON_PULLING;
  f.g->enemy_slot[si].aux = 0.5f;
  f.g->enemy_slot[ch].state = 1;
  tide_relocate(f.g, (u32)si);
  tide_relocate(f.g, (u32)ch);
  for (i32 s : {si, ch}) {
    EXPECT_EQ(f.g->enemy_slot[s].state, 0u);
    EXPECT_EQ(f.g->enemy_slot[s].aux, 0.0f);
    EXPECT_EQ(f.g->enemy_slot[s].fuse, 2.0f);
  }
  const i32 k = knot_pair_spawn(f.g, 0.0f, 0.0f, 1.0f, 0.0f);
  tide_rec(f.g, k)->ext_phase = tide_rec(f.g, k + 1)->ext_phase = CORD_TAUT;
  const i32 b = spawn_bell(f.g, 0.0f, 0.0f);
  f.g->enemy_slot[b].state = BELL_MOOR_SWEEP;
  f.g->enemy_slot[si].state = SIPHON_LOCKING;
  tide_nova(f.g);
  EXPECT_EQ(f.g->enemy_slot[si].state, 0u);
  EXPECT_EQ(f.g->enemy_slot[si].fuse, 3.0f);
  EXPECT_EQ(f.g->enemy_slot[b].state, (u32)BELL_IDLE);
  EXPECT_EQ(f.g->enemy_slot[b].p1, 0.0f);
  EXPECT_EQ(tide_rec(f.g, k)->ext_phase, (u32)CORD_SLACK);
  EXPECT_EQ(tide_rec(f.g, k + 1)->cord_cd, 3.0f);
  EXPECT_EQ(tide_rec(f.g, k)->partner, (u32)k + 2);  // the pair stays linked

  // Relocating a KNOT breaks its pair.
  tide_relocate(f.g, (u32)k);
  EXPECT_EQ(tide_rec(f.g, k + 1)->partner, 0u);
}

// Dawn or the player's fall clears every tide record and the crossing
// cooldown; after that the creatures chase plainly (the step leaves them).
TEST(tide_hooks, night_reset) {
  run_fixture f(3);
  const i32 k = knot_pair_spawn(f.g, 0.0f, 0.0f, 1.0f, 0.0f);
  const i32 r = tide_spawn(f.g, EN_RILL, 0.0f, 0.0f);
  f32 vx, vy;
  tide_step(f.g, (u32)r, &vx, &vy, k_tide_dt);
  f.g->creatures.crossing_t = 6.0f;
  tide_night_reset(f.g);
  for (i32 s : {k, k + 1, r}) EXPECT_EQ(tide_rec(f.g, s), nullptr) << s;
  EXPECT_EQ(f.g->creatures.crossing_t, 0.0f);
  f.g->dawn = 1;
  EXPECT_EQ(tide_step(f.g, (u32)r, &vx, &vy, k_tide_dt), 0u);
  EXPECT_EQ(tide_contact(f.g), 0.0f);
}

// The floating origin moves the stored trail samples, the cord anchors, the
// bell's target point and its parts; free slots with zero records, records
// of dead slots and samples beyond the trail's length stay as they are.
TEST(tide_hooks, rebase) {
  run_fixture f(3);
  creature_night_state* c = &f.g->creatures;
  c->tide_history = 3;
  for (u32 i = 0; i < 4; i++) c->tide_trail_x[i] = c->tide_trail_y[i] = 4000.0f + (f32)i;
  const i32 k = knot_pair_spawn(f.g, 4000.0f, 0.0f, 0.0f, 1.0f);
  tide_rec(f.g, k)->locked_dx = 4010.0f;
  const i32 b = spawn_bell(f.g, 4000.0f, 0.0f);
  tide_rec(f.g, b)->part_count = 2;
  tide_rec(f.g, b)->ext_parts[1].x = 4100.0f;
  tide_rec(f.g, b)->ext_parts[2].x = 4100.0f;  // beyond the part count
  const i32 dead = tide_spawn(f.g, EN_RILL, 0.0f, 0.0f);
  enemy_ext_tide* dr = &f.g->enemy_ext[dead].tide;
  dr->serial = f.g->enemy_slot[dead].serial;
  dr->locked_dx = 4000.0f;
  f.g->enemy_slot[dead].flags |= EF_DEAD;
  enemy_ext free_before;
  std::memcpy(&free_before, &f.g->enemy_ext[100], sizeof free_before);
  tide_rebase(f.g, 0, -4096.0f);
  EXPECT_EQ(c->tide_trail_x[2], 4002.0f - 4096.0f);
  EXPECT_EQ(c->tide_trail_x[3], 4003.0f);
  EXPECT_EQ(c->tide_trail_y[0], 4000.0f);
  EXPECT_EQ(tide_rec(f.g, k)->locked_dx, 4010.0f - 4096.0f);
  EXPECT_EQ(tide_rec(f.g, b)->locked_dx, 4000.0f - 4096.0f);
  EXPECT_EQ(tide_rec(f.g, b)->ext_parts[1].x, 4100.0f - 4096.0f);
  EXPECT_EQ(tide_rec(f.g, b)->ext_parts[2].x, 4100.0f);
  EXPECT_EQ(dr->locked_dx, 4000.0f);
  EXPECT_EQ(std::memcmp(&free_before, &f.g->enemy_ext[100], sizeof free_before), 0);
  tide_rebase(f.g, 1, 4096.0f);
  EXPECT_EQ(c->tide_trail_y[1], 4001.0f + 4096.0f);
  EXPECT_EQ(tide_rec(f.g, k + 1)->locked_dy, 4096.0f);
}
