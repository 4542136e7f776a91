// Firing patterns of the eight weapons and their evolutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/effects.h"
#include "platform/raster.h"
#include "tests/weapon_fixture.h"

namespace {

const f32 DT = weapon_fixture::dt;

f32 dist(f32 x0, f32 y0, f32 x1, f32 y1) { return std::hypot(x1 - x0, y1 - y0); }

// Runs only the firing of one tick and returns the projectiles born in it.
std::vector<projectile> fire_tick(weapon_fixture& f) {
  enemy_grid_build(f.g);
  fire_weapons(f.g, DT);
  std::vector<projectile> born;
  for (const projectile& p : f.g->projectile)
    if (p.kind != PROJ_FREE && p.born == f.g->run_tick) born.push_back(p);
  f.g->run_tick += 1;
  return born;
}

}  // namespace

TEST(weapons, lance_volley_shoots_each_target_then_the_nearest_again) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_LANCE, 6);  // 4 bolts, 0.08 s apart
  ASSERT_EQ(w->amount, 4u);
  const u32 a = f.foe(100.0f, 0.0f), b = f.foe(0.0f, 150.0f);
  const u32 spawn = f.g->spawn_rng;
  std::vector<u32> shot_ticks;
  std::vector<projectile> bolts;
  for (u32 tick = 0; tick < 40; tick++)
    for (const projectile& p : fire_tick(f)) {
      shot_ticks.push_back(tick);
      bolts.push_back(p);
    }
  ASSERT_EQ(bolts.size(), 4u);
  EXPECT_EQ(shot_ticks, (std::vector<u32>{0, 5, 10, 15}));
  const f32 want[4][2] = {{300, 0}, {0, 300}, {300, 0}, {300, 0}};  // A, B, A, A at 300 px/s
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(bolts[i].kind, (u32)PROJ_BOLT);
    EXPECT_NEAR(bolts[i].vx, want[i][0], 1e-3f) << i;
    EXPECT_NEAR(bolts[i].vy, want[i][1], 1e-3f) << i;
    EXPECT_EQ(bolts[i].pierce, 1u);
  }
  EXPECT_EQ(w->targets[0], f.g->enemy_slot[a].serial);
  EXPECT_EQ(w->targets[1], f.g->enemy_slot[b].serial);
  EXPECT_EQ(w->shots, 4u);
  EXPECT_EQ(f.g->spawn_rng, spawn);  // LANCE draws nothing
}

TEST(weapons, lance_without_a_target_waits_at_zero_and_fires_when_one_comes) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_LANCE, 1);
  f.foe(500.0f, 0.0f);  // beyond its 400 px
  for (int i = 0; i < 10; i++) {
    EXPECT_TRUE(fire_tick(f).empty());
    EXPECT_EQ(w->cd, 0.0f);
  }
  f.foe(-50.0f, 0.0f);
  std::vector<projectile> born = fire_tick(f);
  ASSERT_EQ(born.size(), 1u);
  EXPECT_NEAR(born[0].vx, -300.0f, 1e-3f);
  EXPECT_FLOAT_EQ(w->cd, 1.2f - DT);
}

TEST(weapons, full_pool_counts_the_drop_and_the_volley_still_fires) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_LANCE, 2);  // 2 bolts
  f.foe(60.0f, 0.0f);
  for (projectile& p : f.g->projectile) p.kind = PROJ_KNIFE;
  enemy_grid_build(f.g);
  EXPECT_EQ(spawn_weapon_volley(f.g, f.slot_of(w)), 1u);
  EXPECT_EQ(f.g->proj_drops, 1u);
  w->shots = 0;
  fire_tick(f);
  EXPECT_EQ(f.g->proj_drops, 2u);
  EXPECT_EQ(w->volley, 1u);
  EXPECT_FLOAT_EQ(w->cd, 1.2f - DT);
  EXPECT_EQ(count_live_projectiles(f.g), PROJECTILE_SLOTS);
}

TEST(weapons, starlance_fan_is_centred_on_the_aim_line) {
  struct fan_case {
    u32 amount;
    std::vector<f32> offsets;  // box_h 6 apart
  };
  const fan_case cases[] = {{1, {0}}, {2, {-3, 3}}, {3, {-6, 0, 6}}, {4, {-9, -3, 3, 9}}};
  for (const fan_case& c : cases) {
    weapon_fixture f;
    weapon_slot* w = f.give(IT_LANCE, 8, true);
    w->amount = c.amount;
    f.foe(200.0f, 0.0f);
    std::vector<projectile> born = fire_tick(f);
    ASSERT_EQ(born.size(), c.amount);
    for (u32 i = 0; i < c.amount; i++) {
      EXPECT_NEAR(born[i].y, c.offsets[i], 1e-4f) << c.amount << " bolt " << i;
      EXPECT_EQ(born[i].x, 0.0f);
      EXPECT_NEAR(born[i].vx, 420.0f, 1e-3f);
      EXPECT_EQ(born[i].pierce, 1u);
    }
    EXPECT_FLOAT_EQ(w->cd, 0.1f - DT);
  }
}

TEST(weapons, flare_knife_leaves_beside_the_facing_with_one_draw) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_FLARE, 1);
  f.g->face_x = 0.0f;
  f.g->face_y = 3.0f;  // normalised to straight down
  u32 copy = f.g->spawn_rng;
  const f32 o = 12.0f * rng_float(&copy) - 6.0f;
  std::vector<projectile> born = fire_tick(f);
  ASSERT_EQ(born.size(), 1u);
  EXPECT_EQ(born[0].kind, (u32)PROJ_KNIFE);
  EXPECT_FLOAT_EQ(born[0].x, -o);  // perpendicular (-dy, dx) = (-1, 0)
  EXPECT_FLOAT_EQ(born[0].y, 0.0f);
  EXPECT_FLOAT_EQ(born[0].vy, 500.0f);
  EXPECT_EQ(f.g->spawn_rng, copy);
  EXPECT_EQ(w->shots, 1u);

  // Without a facing it throws to the right.
  f.g->face_y = 0.0f;
  w->cd = 0.0f;
  born = fire_tick(f);
  ASSERT_EQ(born.size(), 1u);
  EXPECT_FLOAT_EQ(born[0].vx, 500.0f);
}

TEST(weapons, arc_slashes_the_facing_side_then_behind_and_higher) {
  weapon_fixture f;
  f.g->hface = -1;
  f.give(IT_ARC, 2);  // 2 slashes, 0.12 s apart
  std::vector<projectile> slashes;
  for (int t = 0; t < 12; t++)
    for (const projectile& p : fire_tick(f)) slashes.push_back(p);
  ASSERT_EQ(slashes.size(), 2u);
  EXPECT_EQ(slashes[0].vx, -1.0f);
  EXPECT_EQ(slashes[0].vy, 0.0f);
  EXPECT_EQ(slashes[1].vx, 1.0f);
  EXPECT_EQ(slashes[1].vy, -8.0f);
  for (const projectile& s : slashes) {
    EXPECT_EQ(s.kind, (u32)PROJ_SLASH);
    EXPECT_FLOAT_EQ(s.hit_r, 112.0f);  // the length
    EXPECT_FLOAT_EQ(s.aux0, 28.0f);    // the height
    EXPECT_FLOAT_EQ(s.aux1, 0.15f);    // the starting life
  }
}

TEST(weapons, an_arc_slash_hits_each_enemy_once) {
  weapon_fixture f;
  f.give(IT_ARC, 1);
  const u32 near = f.foe(40.0f, 0.0f), far = f.foe(100.0f, 5.0f), behind = f.foe(-40.0f, 0.0f);
  const u32 above = f.foe(40.0f, -30.0f);  // outside the 28 px box
  f.ticks(20);
  EXPECT_FLOAT_EQ(f.lost(near), 10.0f);
  EXPECT_FLOAT_EQ(f.lost(far), 10.0f);
  EXPECT_EQ(f.lost(behind), 0.0f);
  EXPECT_EQ(f.lost(above), 0.0f);
  EXPECT_EQ(f.live(PROJ_SLASH), 0u);
}

TEST(weapons, crimson_arc_crits_double_heal_and_mark_the_number) {
  // A spawn stream whose next draw is a crit (below 0.3) and one that is not.
  u32 crit_seed = 0, plain_seed = 0;
  for (u32 s = 1; !crit_seed || !plain_seed; s++) {
    u32 c = s;
    (rng_float(&c) < 0.3f ? crit_seed : plain_seed) = s;
  }
  struct crit_case {
    u32 seed;
    f32 healed_before;  // heal this slash already gave
    f32 lost, hp_gain;
  };
  const crit_case cases[] = {{crit_seed, 0.0f, 90.0f, 1.0f}, {crit_seed, 7.5f, 90.0f, 0.5f},
                             {crit_seed, 8.0f, 90.0f, 0.0f}, {plain_seed, 0.0f, 45.0f, 0.0f}};
  for (const crit_case& c : cases) {
    weapon_fixture f;
    f.give(IT_ARC, 8, true);
    f.g->hp = 50.0f;
    const u32 e = f.foe(40.0f, 0.0f);
    f.tick();  // the first slash is born
    for (projectile& p : f.g->projectile)
      if (p.kind == PROJ_SLASH) p.aux2 = c.healed_before;
    f.g->spawn_rng = c.seed;
    f.tick();
    EXPECT_FLOAT_EQ(f.lost(e), c.lost) << c.seed;
    EXPECT_FLOAT_EQ(f.g->hp, 50.0f + c.hp_gain) << c.healed_before;
    EXPECT_EQ(draws_between(c.seed, f.g->spawn_rng), 1u);
    bool crit_number = false;
    for (const damage_number& d : f.g->dn) crit_number |= d.value != 0 && d.kind == 3;
    EXPECT_EQ(crit_number, c.lost == 90.0f);
    EXPECT_EQ(weapon_crit_hit, 0u);
  }
  // A lantern is slashed without a crit roll.
  weapon_fixture f;
  f.give(IT_ARC, 8, true);
  f.tick();
  i32 lantern = enemy_spawn(f.g, EN_LANTERN, 40.0f, 0.0f);
  const u32 spawn = f.g->spawn_rng;
  f.tick();
  EXPECT_TRUE(f.g->enemy_slot[lantern].flags & EF_DEAD);
  EXPECT_EQ(f.g->spawn_rng, spawn);
}

TEST(weapons, halo_pulse_burns_what_is_in_reach_and_weakens_its_footing) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_HALO, 1);  // radius 44, 5 damage, every 1.3 s
  const u32 in = f.foe(30.0f, 0.0f, EN_HUSK), out = f.foe(60.0f, 0.0f, EN_HUSK);
  f.tick();
  EXPECT_FLOAT_EQ(f.lost(in), 5.0f);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[in].resist, 0.5f);
  EXPECT_EQ(f.lost(out), 0.0f);
  EXPECT_EQ(w->volley, 0u);
  EXPECT_FLOAT_EQ(w->cd, 1.3f - DT);
  const fx_wave& wave = f.g->fx_wave[0];
  EXPECT_EQ(wave.colour, 0xFFE6A0u);
  EXPECT_EQ(wave.style, 2u);
  EXPECT_FLOAT_EQ(wave.r_from, 44.0f);
  EXPECT_FLOAT_EQ(wave.r_to, 48.0f);
  EXPECT_FLOAT_EQ(wave.dur, 0.12f);
  f.ticks(60);
  EXPECT_FLOAT_EQ(f.lost(in), 5.0f);  // no pulse before the cooldown
  // Resistance never drops below 0.
  f.g->enemy_slot[in].resist = 0.05f;
  w->cd = 0.0f;
  f.tick();
  EXPECT_EQ(f.g->enemy_slot[in].resist, 0.0f);
}

TEST(weapons, corona_heals_per_foe_hit_up_to_its_cap) {
  struct heal_case {
    u32 foes;
    bool lantern;
    f32 heal;
  };
  const heal_case cases[] = {{3, false, 1.2f}, {6, true, 2.4f}, {7, false, 2.7f}, {12, false, 2.7f}, {0, true, 0.0f}};
  for (const heal_case& c : cases) {
    weapon_fixture f;
    f.give(IT_HALO, 8, true);
    f.g->hp = 50.0f;
    for (u32 i = 0; i < c.foes; i++) f.foe(20.0f * std::cos((f32)i), 20.0f * std::sin((f32)i));
    if (c.lantern) enemy_spawn(f.g, EN_LANTERN, 0.0f, 30.0f);
    f.tick();
    EXPECT_NEAR(f.g->hp, 50.0f + c.heal, 1e-4f) << c.foes;
    EXPECT_EQ(f.g->fx_wave[0].colour, 0xFFF2C8u);
  }
}

TEST(weapons, satellites_show_and_hit_only_in_phase_one) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_SATELLITES, 1);  // 3 s out, 3 s resting, then 0.2 s
  for (int i = 0; i < 32; i++) {
    const f32 a = WEAPON_TWO_PI * (f32)i / 32.0f;
    f.foe(64.0f * std::cos(a), 64.0f * std::sin(a));
  }
  std::vector<u32> phases;
  u32 hit_ticks_in_phase_one = 0;
  for (int t = 0; t < 480; t++) {
    const f32 before = w->total;
    f.tick();
    phases.push_back(w->phase);
    if (w->phase != 1) EXPECT_EQ(w->total, before) << "tick " << t;
    else hit_ticks_in_phase_one += w->total > before;
  }
  EXPECT_GT(hit_ticks_in_phase_one, 20u);
  // Runs of equal phases: 0.2 s, 3 s, 3 s, 0.2 s, then out again.
  std::vector<std::pair<u32, u32>> runs;
  for (u32 p : phases) {
    if (runs.empty() || runs.back().first != p) runs.push_back({p, 0});
    runs.back().second++;
  }
  ASSERT_GE(runs.size(), 5u);
  const u32 want[4][2] = {{0, 12}, {1, 180}, {2, 180}, {0, 12}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(runs[i].first, want[i][0]) << i;
    EXPECT_NEAR((f32)runs[i].second, (f32)want[i][1], 1.0f) << i;
  }
  EXPECT_EQ(runs[4].first, 1u);
  EXPECT_LT(w->ang, WEAPON_TWO_PI);
}

TEST(weapons, constellation_never_rests) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_SATELLITES, 8, true);
  EXPECT_EQ(w->phase, 1u);
  for (int i = 0; i < 48; i++) {
    const f32 a = WEAPON_TWO_PI * (f32)i / 48.0f;
    f.foe(96.0f * std::cos(a), 96.0f * std::sin(a));
  }
  for (int second = 0; second < 10; second++) {
    const f32 before = w->total;
    f.ticks(60);
    EXPECT_EQ(w->phase, 1u);
    EXPECT_GT(w->total, before) << second;
  }
}

TEST(weapons, starfall_without_foes_on_screen_strikes_40_to_200_px_away) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_STARFALL, 1);
  f.foe(1000.0f, 0.0f);                            // off screen
  f.foe(0.0f, (f32)f.g->cam_y + 30.0f);            // in the HUD band
  for (int volley = 0; volley < 40; volley++) {
    const u32 spawn = f.g->spawn_rng;
    w->cd = 0.0f;
    f.tick();
    EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), 2u);
    const shock_mark* newest = nullptr;
    for (const shock_mark& m : f.g->shock_mark)
      if (m.active && (!newest || m.age < newest->age)) newest = &m;
    ASSERT_NE(newest, nullptr);
    const f32 d = dist(0.0f, 0.0f, newest->x, newest->y);
    EXPECT_GE(d, 40.0f - 1e-3f);
    EXPECT_LE(d, 200.0f + 1e-3f);
    fx_timers_tick(f.g, 1.0f);  // age the marks so that the next one is the newest
  }
}

TEST(weapons, starfall_takes_each_foe_on_screen_once_then_random_points) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_STARFALL, 7);  // 4 strikes, radius 48
  w->amount = 4;
  // All beyond the reach of a random strike (200 px plus radius and body).
  const u32 a = f.foe(-250.0f, 150.0f), b = f.foe(280.0f, -180.0f), c = f.foe(200.0f, 200.0f);
  const u32 spawn = f.g->spawn_rng;
  f.tick();
  EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), 5u);  // 3 picks, then 2 for a random point
  for (u32 e : {a, b, c}) EXPECT_FLOAT_EQ(f.lost(e), 65.0f) << e;
  u32 marks = 0;
  for (const shock_mark& m : f.g->shock_mark) marks += m.active;
  EXPECT_EQ(marks, 4u);
}

TEST(weapons, supernova_strikes_again_after_a_quarter_second) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_STARFALL, 8, true);
  ASSERT_EQ(w->amount, 5u);
  f.tick();
  u32 live = 0;
  for (const weapon_strike& s : f.g->strike) {
    if (!s.live) continue;
    live++;
    EXPECT_FLOAT_EQ(s.t, 0.25f);
    EXPECT_FLOAT_EQ(s.r, 96.0f);
    EXPECT_FLOAT_EQ(s.dmg, 65.0f);
  }
  EXPECT_EQ(live, 5u);
  f.ticks(16);
  u32 follow_ups = 0;
  for (const fx_wave& v : f.g->fx_wave) follow_ups += v.dur > 0.0f && v.style == 5 && v.flag == 3;
  EXPECT_EQ(follow_ups, 5u);
  for (const weapon_strike& s : f.g->strike) EXPECT_EQ(s.live, 0u);

  // No free strike: the follow-up is dropped and counted.
  for (weapon_strike& s : f.g->strike) s = weapon_strike{0, 0, 9.0f, 1, 1, 5, 1};
  w->cd = 0.0f;
  f.tick();
  EXPECT_EQ(f.g->strike_drops, 5u);
}

TEST(weapons, shockwave_trauma_and_marks) {
  weapon_fixture f;
  f.give(IT_STARFALL, 1);
  for (int i = 0; i < 5; i++) weapon_shockwave(f.g, 0, 0, 10.0f * (f32)i, 0.0f, 24.0f, 15.0f);
  EXPECT_FLOAT_EQ(f.g->shock_trauma_tick, 0.2f);  // 0.05 each, four of them
  EXPECT_FLOAT_EQ(f.g->trauma, 0.2f);
  // A full set of marks gives up its oldest.
  for (u32 i = 0; i < SHOCK_MARK_SLOTS; i++) f.g->shock_mark[i] = shock_mark{0, 0, i == 9 ? 5u : 1u, 1};
  weapon_shockwave(f.g, 0, 0, 77.0f, 0.0f, 24.0f, 15.0f);
  EXPECT_EQ(f.g->shock_mark[9].x, 77.0f);
  EXPECT_EQ(f.g->shock_mark[9].age, 0u);
  // A follow-up leaves no mark.
  weapon_shockwave(f.g, 0, 1, 99.0f, 0.0f, 24.0f, 15.0f);
  for (const shock_mark& m : f.g->shock_mark) EXPECT_NE(m.x, 99.0f);
}

TEST(weapons, firework_rockets_spread_or_take_a_random_offset) {
  struct rocket_case {
    u32 level;
    u32 draws;
    std::vector<f32> vx;  // at speed 1
    std::vector<f32> hue;
  };
  weapon_fixture probe;
  u32 copy = probe.g->spawn_rng;
  const f32 u = rng_float(&copy);
  const rocket_case cases[] = {{1, 1, {120.0f * u - 60.0f}, {0.7f}}, {2, 0, {-30.0f, 30.0f}, {0.7f, 0.2f}}};
  for (const rocket_case& c : cases) {
    weapon_fixture f;
    f.g->t = 10.0f;  // hue phase 0.37 t = 3.7
    f.g->y = 5.0f;
    f.give(IT_FIREWORK, c.level);
    const u32 spawn = f.g->spawn_rng;
    std::vector<projectile> born = fire_tick(f);
    EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), c.draws);
    ASSERT_EQ(born.size(), c.vx.size());
    for (size_t i = 0; i < born.size(); i++) {
      EXPECT_EQ(born[i].kind, (u32)PROJ_ROCKET);
      EXPECT_NEAR(born[i].vx, c.vx[i], 1e-3f);
      EXPECT_FLOAT_EQ(born[i].vy, -420.0f);
      EXPECT_FLOAT_EQ(born[i].aux0, 5.0f);
      EXPECT_NEAR(born[i].aux1, c.hue[i], 1e-4f);
      EXPECT_EQ(born[i].pierce, 3u);
    }
  }
}

TEST(weapons, grand_finale_sparks_spiral_out_from_where_they_started) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_FIREWORK, 8, true);
  const u32 spawn = f.g->spawn_rng;
  f.tick();
  EXPECT_EQ(f.g->spawn_rng, spawn);
  ASSERT_EQ(f.live(PROJ_SPARK), 8u);
  const projectile* first = nullptr;
  for (const projectile& p : f.g->projectile)
    if (p.kind == PROJ_SPARK) {
      if (!first) first = &p;
      EXPECT_EQ(p.aux2, -1.0f);
    }
  EXPECT_EQ(first->vx, 0.0f);
  f.g->x = 50.0f;  // the spiral keeps its centre when the player moves on
  f.tick(false);
  EXPECT_FLOAT_EQ(first->vy, DT);
  const f32 radius = DT * w->speed;
  EXPECT_FLOAT_EQ(first->x, radius * fast_cos(DT * 4.0f));
  EXPECT_FLOAT_EQ(first->y, radius * fast_sin(DT * 4.0f));
}

TEST(weapons, prism_takes_one_draw_per_prism_for_its_heading) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_PRISM, 4);  // 2 prisms at 308 px/s
  u32 copy = f.g->spawn_rng;
  const f32 a0 = WEAPON_TWO_PI * rng_float(&copy), a1 = WEAPON_TWO_PI * rng_float(&copy);
  std::vector<projectile> born = fire_tick(f);
  ASSERT_EQ(born.size(), 2u);
  EXPECT_EQ(f.g->spawn_rng, copy);
  EXPECT_FLOAT_EQ(born[0].vx, 308.0f * fast_cos(a0));
  EXPECT_FLOAT_EQ(born[1].vy, 308.0f * fast_sin(a1));
  EXPECT_EQ(born[1].aux1, 0.5f);
  EXPECT_EQ(born[0].pierce, 0u);
  EXPECT_FLOAT_EQ(w->cd, 3.0f - DT);
}

TEST(weapons, kaleidoscope_keeps_six_prisms_and_drops_the_oldest) {
  struct volley_case {
    u32 amount;
    u32 survivors_of_first;  // of the first volley after the second
  };
  const volley_case cases[] = {{3, 3}, {4, 2}, {6, 0}, {9, 0}};
  for (const volley_case& c : cases) {
    weapon_fixture f;
    weapon_slot* w = f.give(IT_PRISM, 8, true);
    w->amount = c.amount;
    f.tick();
    f.ticks(30);  // the first volley ages half a second
    w->cd = 0.0f;
    f.tick();
    u32 prisms = 0, old = 0;
    for (const projectile& p : f.g->projectile)
      if (p.kind == PROJ_PRISM) {
        prisms++;
        old += p.aux0 > 0.25f;
      }
    const u32 per_volley = c.amount < 6 ? c.amount : 6;
    EXPECT_EQ(prisms, std::min(6u, 2 * per_volley)) << c.amount;
    EXPECT_EQ(old, c.survivors_of_first) << c.amount;
  }
}

TEST(weapons, stress_swap_changes_the_first_two_slots) {
  weapon_fixture f;
  f.give(IT_LANCE, 8, true);
  f.give(IT_FLARE, 8, true);
  f.give(IT_HALO, 3);
  f.g->t = 42.0f;
  f.g->weapon_slot[0].total = 500.0f;
  stress_weapon_swap(f.g, 1);
  EXPECT_EQ(f.g->weapon_slot[0].id, (i32)IT_ARC);
  EXPECT_EQ(f.g->weapon_slot[1].id, (i32)IT_PRISM);
  for (u32 s = 0; s < 2; s++) {
    const weapon_slot& w = f.g->weapon_slot[s];
    EXPECT_EQ(w.level, 8u);
    EXPECT_EQ(w.evolved, 1u);
    EXPECT_EQ(w.side, 1);
    EXPECT_EQ(w.got_t, 42.0f);
    EXPECT_EQ(w.total, 0.0f);
  }
  EXPECT_FLOAT_EQ(f.g->weapon_slot[0].dmg, 45.0f);  // CRIMSON ARC stats
  EXPECT_EQ(f.g->weapon_slot[2].id, (i32)IT_HALO);
  EXPECT_EQ(f.g->weapon_slot[2].level, 3u);
  f.ticks(2);
  ASSERT_GT(f.live(PROJ_SLASH) + f.live(PROJ_PRISM), 0u);
  stress_weapon_swap(f.g, 0);
  EXPECT_EQ(f.g->weapon_slot[0].id, (i32)IT_LANCE);
  EXPECT_EQ(f.live(PROJ_SLASH) + f.live(PROJ_PRISM), 0u);
}

// Each weapon's draws of spawn_rng over one firing (one volley for those
// that keep volleys), with three foes close by.
TEST(weapons, draws_of_the_spawn_stream_per_weapon) {
  struct draw_case {
    u32 id, level;
    bool evolved;
    u32 ticks;
    u32 draws;
  };
  const draw_case cases[] = {
      {IT_LANCE, 8, false, 30, 0},     {IT_LANCE, 8, true, 1, 0},       // STARLANCE
      {IT_FLARE, 4, false, 30, 4},     {IT_FLARE, 8, true, 5, 2},       // a knife each
      {IT_ARC, 8, false, 20, 0},       {IT_HALO, 8, false, 1, 0},       {IT_HALO, 8, true, 1, 0},
      {IT_SATELLITES, 8, false, 60, 0}, {IT_SATELLITES, 8, true, 60, 0},
      {IT_FIREWORK, 1, false, 1, 1},   {IT_FIREWORK, 2, false, 1, 0},   {IT_FIREWORK, 8, true, 1, 0},
      {IT_STARFALL, 2, false, 1, 2},   {IT_STARFALL, 8, true, 1, 7},    // a pick per foe, two per point
      {IT_PRISM, 8, false, 1, 3},      {IT_PRISM, 8, true, 1, 3},       // one per prism
  };
  for (const draw_case& c : cases) {
    weapon_fixture f;
    f.give(c.id, c.level, c.evolved);
    for (int i = 0; i < 3; i++) f.foe(30.0f + 60.0f * (f32)i, 10.0f);
    const u32 spawn = f.g->spawn_rng;
    f.ticks(c.ticks);
    EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), c.draws) << c.id << " level " << c.level << " " << c.evolved;
  }
}

// Values that come back from run.sav never index past a pool or hold a tick.
TEST(weapons, damaged_slot_values_stay_bounded) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_LANCE, 8, true);
  w->amount = 0xFFFFFFFFu;
  f.foe(100.0f, 0.0f);
  f.tick();
  EXPECT_EQ(count_live_projectiles(f.g), PROJECTILE_SLOTS);

  weapon_fixture v;
  weapon_slot* flare = v.give(IT_FLARE, 1);
  flare->volley = 0xFFFFFFFFu;
  flare->interval = 0.0f;
  v.tick();
  EXPECT_LE(v.g->proj_drops + count_live_projectiles(v.g), PROJECTILE_SLOTS + 1);

  weapon_fixture s;
  weapon_slot* sat = s.give(IT_SATELLITES, 1);
  sat->life = -0.2f;
  sat->off = 0.0f;
  sat->phase_t = -1.0f;
  sat->ang = 1e30f;
  s.tick();  // returns: the phase steps are bounded
  EXPECT_LT(sat->ang, WEAPON_TWO_PI);

  weapon_fixture odd;
  odd.g->weapon_slot[2].id = 99;  // no weapon has it: an empty slot
  odd.tick();
  EXPECT_EQ(count_live_projectiles(odd.g), 0u);
  set_weapon_level(odd.g, IT_ARC, 1);
  EXPECT_EQ(odd.g->weapon_slot[0].id, (i32)IT_ARC);
}
