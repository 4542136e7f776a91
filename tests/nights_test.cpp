// Nights and the event director. Sections, in order: the night catalogue
// (names, schedules, phases, unlocks); the trickle (debt, target, picks);
// the schedule and its jobs (boss cards, rings, dropped events, full pools,
// tide jobs, packs, the trickle's KNOT pairs and 300 cap); the bosses and the
// ECLIPSE; damaged restored state; whole nights replayed; the stress scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/enemy_move.h"
#include "game/effects.h"
#include "game/game_flow.h"
#include "game/nights.h"
#include "game/tide_creatures.h"
#include "platform/raster.h"
#include "tests/enemy_fixture.h"

namespace {

constexpr f32 k_nights_dt = 1.0f / 60.0f;

void purge(game_state* g) {
  for (enemy_slot& e : g->enemy_slot) {
    if (e.type && (e.flags & EF_DEAD)) std::memset(&e, 0, sizeof e);
  }
}

u32 count_type(const game_state* g, u32 type) {
  u32 n = 0;
  for (const enemy_slot& e : g->enemy_slot) n += (e.type == type && !(e.flags & EF_DEAD)) ? 1u : 0u;
  return n;
}

// Marks the rows before `row` as announced and started.
void skip_to_row(game_state* g, u32 row) {
  g->ev_ann = row;
  g->ev_next = row;
}

// Fills the pool with far ordinary enemies in event formation (not cullable).
void fill_alive(game_state* g, u32 n, u32 flags) {
  for (u32 i = 0; i < n; i++) {
    i32 s = enemy_spawn(g, EN_SHADE, 5000.0f + (f32)i, 0);
    g->enemy_slot[s].flags |= flags;
  }
}

}  // namespace

TEST(night_catalogue, names_schedules_and_phase) {
  EXPECT_STREQ(night_name(0), "THE FIRST NIGHT");
  EXPECT_STREQ(night_name(4), "THE UNFALLEN ORCHARD");
  EXPECT_STREQ(night_name(5), "THE FIRST NIGHT");
  EXPECT_EQ(night_schedule(9), night_schedule(0));
  EXPECT_EQ(night_schedule(1)[12].id, (u32)EN_PALE_STAG);
  EXPECT_EQ(night_schedule(1)[21].time, 1e9f);
  EXPECT_EQ(night_schedule(3)[14].time, 885.0f);
  EXPECT_EQ(night_schedule(4)[12].count, 4);
  EXPECT_EQ(night_exists(4), 1u);
  EXPECT_EQ(night_exists(5), 0u);
  EXPECT_EQ(night_all_mask(), 31u);
  EXPECT_EQ(night_phase(239.9f), 0u);
  EXPECT_EQ(night_phase(240.0f), 1u);
  EXPECT_EQ(night_phase(480.0f), 2u);
  EXPECT_EQ(night_phase(720.0f), 3u);
  EXPECT_EQ(night_target(0, 14), 260);
  EXPECT_EQ(night_target(2, 99), 240);
  EXPECT_EQ(night_target(4, 3), 18);
  EXPECT_EQ(night_interval(3, 11), 0.65f);
  EXPECT_EQ(night_interval(4, 3), 1.3f);
  EXPECT_EQ(night_interval(4, 9), 1.1f);
  EXPECT_EQ(night_interval(4, 10), 0.9f);
}

TEST(night_catalogue, unlock_rules) {
  meta_progress m{};
  EXPECT_EQ(night_unlocked_meta(&m, 0), 1u);
  for (u32 n = 1; n < 7; n++) { EXPECT_EQ(night_unlocked_meta(&m, n), 0u) << n; }
  m.ach = 1u << 4;  // DAWN opens night 1
  EXPECT_EQ(night_unlocked_meta(&m, 1), 1u);
  EXPECT_EQ(night_unlocked_meta(&m, 2), 0u);
  m.ach |= 1u << 24;
  EXPECT_EQ(night_unlocked_meta(&m, 2), 1u);
  EXPECT_EQ(night_unlocked_meta(&m, 3), 0u);
  m.ach |= 1u << 26;  // night 2 cleared opens nights 3 and 4
  EXPECT_EQ(night_unlocked_meta(&m, 3), 1u);
  EXPECT_EQ(night_unlocked_meta(&m, 4), 1u);
  EXPECT_EQ(night_unlocked_meta(&m, 5), 0u);
  meta_progress ng{};
  ng.meta_ng_plus = 1;
  ng.ach = ~0u;
  ng.ng_cleared = 1u;  // only night 0 cleared at this level
  EXPECT_EQ(night_unlocked_meta(&ng, 1), 1u);
  EXPECT_EQ(night_unlocked_meta(&ng, 2), 0u);
  EXPECT_EQ(night_unlocked_meta(&ng, 3), 0u);
  ng.ng_cleared = 4u;
  EXPECT_EQ(night_unlocked_meta(&ng, 3), 1u);
}

TEST(night_director, debt_step_table) {
  struct row {
    i32 target;
    u32 alive, debt, want;
  } rows[] = {{130, 200, 0, 13}, {260, 300, 0, 0}, {26, 10, 0, 16}, {260, 290, 5, 5}, {40, 295, 10, 0},
              {0, 0, 0, 0}, {9, 0, 0, 9}, {260, 0, 290, 10}};
  for (const row& r : rows) { EXPECT_EQ(night_debt_step(r.target, r.alive, r.debt), r.want) << r.target; }
}

TEST(night_director, boss_alive_halves_the_target_but_the_tenth_still_comes) {
  run_fixture f(0);
  f.g->no_director = 0;
  f.g->tl = 14.5f * 60.0f;
  skip_to_row(f.g, NIGHT_EVENT_ROWS);
  fill_alive(f.g, 200, EF_EVENT);
  i32 b = enemy_spawn(f.g, EN_WARDEN, 5000, 5000);
  enemy_make_boss(f.g, (u32)b);
  f.g->dir_timer = 0.001f;
  f.g->spawn_rng = 1;
  night_director_tick(f.g, k_nights_dt);
  // 13 owed, placed at once within the budget.
  EXPECT_EQ(f.g->alive, 213u);
  EXPECT_EQ(f.g->spawn_debt, 0u);
}

TEST(night_director, pick_follows_weights_and_caps) {
  run_fixture f(0);
  i32 caps[4] = {0, 0, 0, 0};
  for (int i = 0; i < 50; i++) { EXPECT_EQ(enemy_pick_type(f.g, 0, caps), (u32)EN_GNAT); }
  u32 seen[ENEMY_IDS] = {};
  for (int i = 0; i < 20000; i++) seen[enemy_pick_type(f.g, 9, caps)]++;
  EXPECT_NEAR(seen[EN_WRAITH] / 20000.0, 0.40, 0.02);
  EXPECT_NEAR(seen[EN_COLOSSUS] / 20000.0, 0.05, 0.01);
  EXPECT_EQ(seen[EN_SHADE], 0u);
  caps[0] = 8;
  caps[1] = 16;
  for (int i = 0; i < 5000; i++) {
    u32 t = enemy_pick_type(f.g, 9, caps);
    EXPECT_NE(t, (u32)EN_COLOSSUS);
    EXPECT_NE(t, (u32)EN_CINDER);
  }
  run_fixture n1(1);
  i32 c1[4] = {0, 0, 24, 4};
  for (int i = 0; i < 5000; i++) {
    u32 t = enemy_pick_type(n1.g, 11, c1);
    EXPECT_EQ(t, (u32)EN_BROOD);
  }
}

TEST(night_director, boss_card_comes_early_and_holds_the_trickle) {
  for (u32 quick : {0u, 1u}) {
    run_fixture f(0);
    f.g->run_mode = quick;
    skip_to_row(f.g, 13);  // THE HOLLOW KING at 600 s
    f.g->dir_timer = 0.5f;
    f32 card_at = quick ? 597.0f : 598.5f;
    f.g->tl = std::nextafter(card_at, 0.0f);
    night_director_tick(f.g, k_nights_dt);
    EXPECT_EQ(f.g->title_card.active, 0u);
    EXPECT_EQ(f.g->ev_ann, 13u);
    f.g->tl = card_at;
    night_director_tick(f.g, k_nights_dt);
    EXPECT_EQ(f.g->title_card.active, 1u);
    EXPECT_STREQ((const char*)f.g->title_card.text, "HOLLOW KING");
    EXPECT_EQ(f.g->title_card.hold, 81u);
    EXPECT_EQ(f.g->ev_ann, 14u);
    EXPECT_EQ(f.g->ev_next, 13u);
    f32 timer = f.g->dir_timer;
    f.g->tl = 599.9f;
    night_director_tick(f.g, k_nights_dt);
    EXPECT_EQ(f.g->dir_timer, timer);
    EXPECT_EQ(f.g->alive, 0u);
    f.g->tl = 600.0f;
    night_director_tick(f.g, k_nights_dt);
    EXPECT_EQ(f.g->ev_next, 14u);
    EXPECT_EQ(count_type(f.g, EN_HOLLOW_KING), 1u);
    for (const enemy_slot& e : f.g->enemy_slot) {
      if (e.type == EN_HOLLOW_KING) { EXPECT_NEAR(std::hypot(e.x - f.g->x, e.y - f.g->y), 360.0f, 0.01f); }
    }
  }
}

TEST(night_director, same_time_rows_start_in_table_order) {
  run_fixture f(0);
  f.g->level = 2;
  skip_to_row(f.g, 20);  // WRAITH and LURKER elites at 840 s
  f.g->tl = 840.0f;
  night_director_tick(f.g, k_nights_dt);
  EXPECT_EQ(f.g->ev_ann, 22u);  // the WISP flock at 870 s waits for its own banner time
  EXPECT_EQ(f.g->ev_next, 22u);
  EXPECT_EQ(f.g->enemy_slot[0].type, (u32)EN_WRAITH);
  EXPECT_EQ(f.g->enemy_slot[1].type, (u32)EN_LURKER);
  EXPECT_TRUE(f.g->enemy_slot[0].flags & EF_ELITE);
  EXPECT_EQ(f.g->elites_spawned, 2u);
}

TEST(night_director, ring_leaves_two_opposite_gaps) {
  run_fixture f(0);
  f.g->no_director = 1;
  night_event_start(f.g, EV_RING, EN_THORN, 32, 0);
  ASSERT_EQ(f.g->jobs, 1u);
  u32 p = f.g->night_job[0].side;
  ASSERT_LT(p, 32u);
  for (int t = 0; t < 5 && f.g->jobs; t++) night_director_tick(f.g, k_nights_dt);
  EXPECT_EQ(f.g->jobs, 0u);
  EXPECT_EQ(count_type(f.g, EN_THORN), 26u);
  bool taken[32] = {};
  for (const enemy_slot& e : f.g->enemy_slot) {
    if (e.type != EN_THORN) continue;
    EXPECT_TRUE(e.flags & EF_EVENT);
    EXPECT_TRUE(e.flags & EF_FADE);
    f32 a = std::atan2(e.y - f.g->y, e.x - f.g->x);
    i32 k = (i32)std::lround(a / (k_two_pi / 32.0f));
    taken[((k % 32) + 32) % 32] = true;
  }
  for (u32 k = 0; k < 32; k++) {
    u32 d0 = (k + 32 - p) % 32, d1 = (k + 32 - (p + 16) % 32) % 32;
    bool gap = d0 <= 1 || d0 == 31 || d1 <= 1 || d1 == 31;
    EXPECT_EQ(taken[k], !gap) << k;
  }
}

TEST(night_director, events_that_are_dropped) {
  run_fixture f(0);
  night_event_start(f.g, EV_RING, EN_THORN, 0, 0);
  night_event_start(f.g, EV_RING, EN_THORN, -4, 0);
  night_event_start(f.g, EV_SWARM, EN_GNAT, -1, 0);
  EXPECT_EQ(f.g->jobs, 0u);
  for (int i = 0; i < 4; i++) night_event_start(f.g, EV_SWARM, EN_GNAT, 5, 1);
  EXPECT_EQ(f.g->jobs, 4u);
  night_event_start(f.g, EV_ELITE, EN_HUSK, 1, 0);
  EXPECT_EQ(f.g->jobs, 4u);
  EXPECT_EQ(f.g->night_job[3].kind, (u32)EV_SWARM);
  // A crossing within 10 s of the last one, or while one runs, is dropped.
  run_fixture c(3);
  night_event_start(c.g, EV_CROSSING, EN_KNOT, 9, 2);
  ASSERT_EQ(c.g->jobs, 1u);
  EXPECT_EQ(c.g->night_job[0].count, 9u);
  EXPECT_EQ(c.g->creatures.crossing_t, 10.0f);
  c.g->creatures.crossing_t = 0.0f;
  night_event_start(c.g, EV_CROSSING, EN_KNOT, 4, 2);
  EXPECT_EQ(c.g->jobs, 1u);
  c.g->jobs = 0;
  c.g->creatures.crossing_t = 0.5f;
  night_event_start(c.g, EV_CROSSING, EN_KNOT, 4, 2);
  EXPECT_EQ(c.g->jobs, 0u);
  // The RILL swarm is held to 30 members and starts at the announced side.
  night_event_start(c.g, EV_SWARM, EN_RILL, 45, 1);
  EXPECT_EQ(c.g->night_job[0].count, 30u);
  EXPECT_EQ(c.g->night_job[0].start_x, c.g->x + 352.0f);
  EXPECT_EQ(c.g->night_job[0].aim_x, -1.0f);
}

TEST(night_director, elite_limit_and_full_pool_end_a_job) {
  run_fixture f(0);
  f.g->no_director = 1;
  for (int i = 0; i < 4; i++) enemy_make_elite(f.g, (u32)enemy_spawn(f.g, EN_SHADE, 5000, 0));
  night_event_start(f.g, EV_ELITE, EN_HUSK, 1, 0);
  night_director_tick(f.g, k_nights_dt);
  EXPECT_EQ(f.g->jobs, 0u);
  EXPECT_EQ(count_type(f.g, EN_HUSK), 0u);
  // A swarm meeting the 300 cap with nothing far to cull is dropped there.
  run_fixture s(0);
  s.g->no_director = 1;
  fill_alive(s.g, 296, EF_EVENT);
  night_event_start(s.g, EV_SWARM, EN_GNAT, 40, 0);
  night_director_tick(s.g, k_nights_dt);
  EXPECT_EQ(s.g->jobs, 0u);
  EXPECT_EQ(count_type(s.g, EN_GNAT), 4u);
  for (int t = 0; t < 10; t++) night_director_tick(s.g, k_nights_dt);
  EXPECT_EQ(count_type(s.g, EN_GNAT), 4u);
}

TEST(night_director, boss_into_a_full_pool_culls_and_comes_a_tick_later) {
  run_fixture f(0);
  for (u32 i = 0; i < ENEMY_SLOTS; i++) enemy_spawn(f.g, EN_SHADE, 100.0f + (f32)i, 900.0f);
  skip_to_row(f.g, 6);  // THE WARDEN at 300 s
  f.g->tl = 300.0f;
  night_director_tick(f.g, k_nights_dt);
  EXPECT_EQ(f.g->evicted, 1u);
  EXPECT_TRUE(f.g->enemy_slot[0].flags & EF_DEAD);  // the oldest
  EXPECT_EQ(count_type(f.g, EN_WARDEN), 0u);
  EXPECT_EQ(f.g->jobs, 1u);
  purge(f.g);
  night_director_tick(f.g, k_nights_dt);
  EXPECT_EQ(f.g->enemy_slot[0].type, (u32)EN_WARDEN);
  EXPECT_NEAR(std::hypot(f.g->enemy_slot[0].x - f.g->x, f.g->enemy_slot[0].y - f.g->y), 360.0f, 0.01f);
  EXPECT_EQ(f.g->jobs, 0u);
}

TEST(night_director, tide_event_forgets_the_trickle_on_night_3) {
  run_fixture f(3);
  skip_to_row(f.g, NIGHT_EVENT_ROWS);
  f.g->tl = 400.0f;
  f.g->spawn_debt = 40;
  f.g->stasis = 1.0f;  // pauses the tide job so that it keeps running
  night_event_start(f.g, EV_TIDE_INTRO, EN_SIPHON, 1, 0);
  night_director_tick(f.g, k_nights_dt);
  EXPECT_EQ(f.g->spawn_debt, 0u);
  EXPECT_EQ(f.g->alive, 0u);
  EXPECT_EQ(f.g->dir_timer, night_interval(3, 6));
}

// Both KNOTs of a tide pair fade in, and only they, wherever the serial
// counter stands, also when the pair's serials wrap past zero.
TEST(night_director, tide_knot_pair_fades_in_across_the_serial_wrap) {
  for (u32 start : {0u, 1000u, 0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    run_fixture f(3);
    f.g->no_director = 1;
    f.g->en_serial = start;
    i32 older = enemy_spawn(f.g, EN_RILL, 0.0f, 0.0f);
    night_event_start(f.g, EV_TIDE_INTRO, EN_KNOT, 1, 0);
    night_director_tick(f.g, k_nights_dt);
    ASSERT_EQ(count_type(f.g, EN_KNOT), 2u) << start;
    for (const enemy_slot& e : f.g->enemy_slot) {
      if (e.type != EN_KNOT) continue;
      EXPECT_NE(e.serial, 0u) << start;
      EXPECT_TRUE(e.flags & EF_FADE) << start;
      EXPECT_EQ(e.aux, 0.6f) << start;
    }
    EXPECT_FALSE(f.g->enemy_slot[older].flags & EF_FADE) << start;
  }
}

// A pack places its HOUNDs on a 300 px circle around where the player stood
// when it started, member k at angle 2 pi k / n, each with the event flag and
// a dash fuse of 0.4 k s, 24 a tick at most.
TEST(night_director, pack_members_on_their_circle) {
  struct pack_case {
    i32 count;
    u32 side;  // announced, but a pack does not use it
    u32 first_tick;
  };
  const pack_case cases[] = {{8, 0, 8}, {12, 3, 12}, {10, 1, 10}, {30, 2, 24}};
  for (const pack_case& c : cases) {
    SCOPED_TRACE(c.count);
    run_fixture f(1);
    f.g->no_director = 1;
    f.g->x = 100.0f;
    f.g->y = -50.0f;
    night_event_start(f.g, EV_PACK, EN_HOUND, c.count, c.side);
    f.g->x = 400.0f;  // the circle stays where the pack started
    night_director_tick(f.g, k_nights_dt);
    EXPECT_EQ(count_type(f.g, EN_HOUND), c.first_tick);
    EXPECT_EQ(f.g->jobs, c.first_tick < (u32)c.count ? 1u : 0u);
    night_director_tick(f.g, k_nights_dt);
    ASSERT_EQ(count_type(f.g, EN_HOUND), (u32)c.count);
    EXPECT_EQ(f.g->jobs, 0u);
    for (i32 k = 0; k < c.count; k++) {
      const enemy_slot& e = f.g->enemy_slot[k];
      const f32 a = k_two_pi * (f32)k / (f32)c.count;
      EXPECT_EQ(e.type, (u32)EN_HOUND) << k;
      EXPECT_EQ(e.x, 100.0f + 300.0f * fast_cos(a)) << k;
      EXPECT_EQ(e.y, -50.0f + 300.0f * fast_sin(a)) << k;
      EXPECT_EQ(e.flags & (EF_EVENT | EF_FADE), EF_EVENT) << k;
      EXPECT_EQ(e.fuse, 0.4f * (f32)k) << k;
    }
  }
}

// The trickle's placements on night 3 in minute 12 (RILL 75, SIPHON 5, KNOT 15,
// CHORISTER 5): a KNOT comes as a pair from one point on the border of the
// view, takes one from the debt and, when both came, one more; at 300 alive
// the debt is forgotten, also in the middle of a pair.
TEST(night_director, trickle_knot_pairs_and_the_300_cap) {
  struct trickle_case {
    const char* name;
    u32 alive, debt;
    bool legacy;  // every pick a SHADE
    u32 knots, shades_placed, e_debt;
  };
  const trickle_case cases[] = {
      {"a pair pays two", 0, 2, false, 2, 0, 0},
      {"a pair with one owed", 0, 1, false, 2, 0, 0},
      {"the second KNOT meets the cap", 299, 2, false, 1, 0, 0},
      {"a pair reaching 300 exactly", 298, 2, false, 2, 0, 0},
      {"nothing at 300", 300, 5, false, 0, 0, 0},
      {"plain picks stop at 300", 297, 9, true, 0, 3, 0},
      {"nothing at 300, plain picks", 300, 9, true, 0, 0, 0},
  };
  for (const trickle_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_fixture f(3);
    skip_to_row(f.g, NIGHT_EVENT_ROWS);
    f.g->tl = 12.0f * 60.0f + 5.0f;
    f.g->dir_timer = 100.0f;  // no top-up this tick
    f.g->legacy = c.legacy ? 1u : 0u;
    f.g->x = 40.0f;
    f.g->y = 10.0f;
    fill_alive(f.g, c.alive, 0);
    f.g->spawn_debt = c.debt;
    // The pick's draw lands on 84 of 100: past RILL and SIPHON, in KNOT.
    set_next_draw(&f.g->spawn_rng, 0xD9999999u);
    const u32 rng_before = f.g->spawn_rng;
    night_director_tick(f.g, k_nights_dt);
    EXPECT_EQ(count_type(f.g, EN_KNOT), c.knots);
    EXPECT_EQ(count_type(f.g, EN_SHADE), c.alive + c.shades_placed);
    EXPECT_EQ(f.g->alive, c.alive + c.knots + c.shades_placed);
    EXPECT_EQ(f.g->spawn_debt, c.e_debt);
    if (c.alive >= ENEMY_ALIVE_CAP) {
      EXPECT_EQ(f.g->spawn_rng, rng_before);  // nothing was drawn
    }
    if (c.knots == 2) {
      // Both from one point on the border, the pair across the way to the player.
      const enemy_slot* k[2];
      u32 n = 0;
      for (const enemy_slot& e : f.g->enemy_slot)
        if (e.type == EN_KNOT) k[n++] = &e;
      const f32 mx = (k[0]->x + k[1]->x) * 0.5f, my = (k[0]->y + k[1]->y) * 0.5f;
      const f32 bx = std::fabs(mx - f.g->x), by = std::fabs(my - f.g->y);
      EXPECT_TRUE(std::fabs(bx - 352.0f) < 0.01f || std::fabs(by - 252.0f) < 0.01f) << mx << " " << my;
      EXPECT_LE(bx, 352.01f);
      EXPECT_LE(by, 252.01f);
      const f32 across = (k[0]->x - k[1]->x) * (f.g->x - mx) + (k[0]->y - k[1]->y) * (f.g->y - my);
      EXPECT_NEAR(across, 0.0f, 0.5f);
    }
  }
}

TEST(night_director, warden_summons_first_at_ten_seconds) {
  run_fixture f(1);
  i32 s = enemy_spawn(f.g, EN_WARDEN, 0, 0);
  enemy_make_boss(f.g, (u32)s);
  int tick = 0;
  while (f.g->summons == 0 && tick < 1000) {
    boss_tick(f.g, k_nights_dt);
    tick++;
  }
  EXPECT_NEAR(tick, 600, 1);
  EXPECT_EQ(f.g->summons, 6u);
  EXPECT_EQ(count_type(f.g, EN_MOTH), 6u);
  EXPECT_EQ(f.g->slams, 1u);  // the first slam came at 5.8 s
  f.g->stasis = 1.0f;
  f32 p1 = f.g->enemy_slot[s].p1;
  boss_tick(f.g, k_nights_dt);
  EXPECT_EQ(f.g->enemy_slot[s].p1, p1);
}

TEST(night_director, red_moon_fires_three_turning_bursts) {
  run_fixture f(2);
  i32 s = enemy_spawn(f.g, EN_RED_MOON, 0, 0);
  enemy_make_boss(f.g, (u32)s);
  for (int t = 0; t < 60 * 9; t++) boss_tick(f.g, k_nights_dt);
  u32 embers = 0;
  for (const ember& e : f.g->ember) embers += e.life > 0.0f;
  EXPECT_EQ(embers, 24u);
  EXPECT_EQ(f.g->volleys, 1u);
  EXPECT_EQ(f.g->enemy_slot[s].state, 0u);
}

TEST(night_director, eclipse_counted_once) {
  run_fixture f(0);
  f.g->face_x = 0.0f;
  f.g->face_y = -2.0f;
  eclipse_spawn(f.g);
  EXPECT_EQ(f.g->eclipses_spawned, 1u);
  EXPECT_EQ(f.g->eclipses, 1u);
  EXPECT_EQ(f.g->bosses_spawned, 0u);
  const enemy_slot& e = f.g->enemy_slot[0];
  EXPECT_EQ(e.type, (u32)EN_ECLIPSE);
  EXPECT_EQ(e.y, 400.0f);
  EXPECT_EQ(e.hp, 655350.0f);
}

TEST(night_director, damaged_restore_is_range_checked) {
  run_fixture f(2);
  f.g->jobs = 77;
  f.g->ev_ann = 4000;
  f.g->ev_next = 9000;
  for (night_job& j : f.g->night_job) {
    j.kind = 3;
    j.count = 0xFFFFFFF0u;
    j.side = 0xFFFFFFFFu;
    j.id = 999;
  }
  f.g->tl = 100.0f;
  for (int t = 0; t < 20; t++) night_director_tick(f.g, k_nights_dt);
  EXPECT_LE(f.g->jobs, 4u);
  EXPECT_LE(f.g->ev_ann, 23u);
  // Counts near the top of the range in a RILL swarm and a crossing.
  run_fixture r(3);
  r.g->no_director = 1;
  r.g->jobs = 2;
  for (u32 count : {0xFFFFFFFEu, 0xFFFFFFFFu}) {
    night_job& j = r.g->night_job[count & 1u];
    j.kind = count & 1u ? EV_CROSSING : EV_SWARM;
    j.id = EN_RILL;
    j.count = count;
  }
  for (int t = 0; t < 200; t++) night_director_tick(r.g, k_nights_dt);
  EXPECT_GT(count_type(r.g, EN_RILL), 0u);
}

// A restored tide job with a huge count whose type is held back by its cap
// costs no budget per member; the tick still ends after a bounded number of
// them, and the job goes on in the next tick.
TEST(night_director, held_back_members_are_bounded_per_tick) {
  struct held_case {
    u32 id;
    u32 live;  // enough of the type alive to hold every member back
  };
  const held_case cases[] = {{EN_KNOT, 7}, {EN_SIPHON, 2}, {EN_CHORISTER, 2}};
  for (const held_case& c : cases) {
    run_fixture f(3);
    f.g->no_director = 1;
    for (u32 i = 0; i < c.live; i++) enemy_spawn(f.g, c.id, 5000.0f + 40.0f * (f32)i, 0.0f);
    night_event_start(f.g, EV_TIDE_INTRO, c.id, 1, 0);
    ASSERT_EQ(f.g->jobs, 1u);
    f.g->night_job[0].count = 1000000;  // as a damaged run file could hold it
    night_director_tick(f.g, k_nights_dt);
    ASSERT_EQ(f.g->jobs, 1u) << c.id;
    const u32 first = f.g->night_job[0].done;
    EXPECT_GT(first, 0u) << c.id;
    EXPECT_LE(first, 64u) << c.id;
    night_director_tick(f.g, k_nights_dt);
    EXPECT_EQ(f.g->night_job[0].done, 2 * first) << c.id;
    EXPECT_EQ(count_type(f.g, c.id), c.live) << c.id;
  }
}

TEST(night_director, a_night_unfolds_the_same_way_twice) {
  for (u32 night = 0; night < NIGHTS; night++) {
    run_fixture a(night, 777), b(night, 777);
    for (int t = 0; t < 60 * 200; t++) {
      for (game_state* g : {a.g, b.g}) {
        g->tl = g->t = (f32)t / 60.0f * 4.0f;
        enemy_used_points.n = 0;
        boss_tick(g, k_nights_dt);
        night_director_tick(g, k_nights_dt);
        purge(g);
      }
    }
    EXPECT_EQ(std::memcmp(a.g, b.g, sizeof(game_state)), 0) << night;
    EXPECT_GT(a.g->alive, 20u) << night;
  }
}

TEST(night_director, job_dropped_before_its_wait_holds_the_next_job_back) {
  // A crossing's first KNOT meets the 300 cap (tide members never cull) and
  // ends its job; the 2.2 s wait it would have started keeps the elite job
  // behind it from placing in the same tick. A tide intro skipped the same
  // way has no wait and lets the next job go on at once.
  for (bool with_wait : {true, false}) {
    run_fixture f(3);
    f.g->no_director = 1;
    fill_alive(f.g, 299, EF_EVENT);
    enemy_spawn(f.g, EN_SHADE, 5000.0f, 5000.0f);  // the one far enemy that can be culled
    if (with_wait) {
      night_event_start(f.g, EV_CROSSING, EN_KNOT, 4, 0);
    } else {
      night_event_start(f.g, EV_TIDE_INTRO, EN_SIPHON, 1, 0);  // skipped too, without a wait
    }
    night_event_start(f.g, EV_ELITE, EN_HUSK, 1, 0);
    ASSERT_EQ(f.g->jobs, 2u);
    night_director_tick(f.g, k_nights_dt);
    if (with_wait) {
      EXPECT_EQ(f.g->jobs, 1u);
      EXPECT_EQ(f.g->night_job[0].kind, (u32)EV_ELITE);
      EXPECT_EQ(f.g->elites_spawned, 0u);
      night_director_tick(f.g, k_nights_dt);
    }
    EXPECT_EQ(f.g->jobs, 0u) << with_wait;
    EXPECT_EQ(f.g->elites_spawned, 1u) << with_wait;
  }
}

TEST(night_director, stress_scene_pick_respects_the_live_caps) {
  // The scripted test run's picks see the enemies already placed: night 0
  // opens with 8 COLOSSUS (above the cap of 7, so none more come), night 1
  // with 4 CAIRN (above 3); HOUNDs and CINDERs stop once more than 23 and 15
  // live.
  struct row {
    u32 night, type, at_most, exactly;
  } rows[] = {{0, EN_COLOSSUS, 8, 8}, {0, EN_CINDER, 16, 0}, {1, EN_CAIRN, 4, 4}, {1, EN_HOUND, 24, 0}};
  for (const row& r : rows) {
    for (u32 seed : {1u, 77u, 0xC0FFEEu}) {
      run_fixture f(r.night);
      run_snapshot snap;
      std::memset(&snap, 0, sizeof snap);
      start_run(f.g, seed, 1, &snap, r.night);
      const u32 n = count_type(f.g, r.type);
      EXPECT_LE(n, r.at_most) << r.night << " " << r.type << " " << seed;
      if (r.exactly) {
        EXPECT_EQ(n, r.exactly) << r.night << " " << r.type << " " << seed;
      }
    }
  }
}
