// The area weapons of each tick: slashes and crits, HALO and CORONA,
// satellites, STARFALL with SUPERNOVA's follow-ups, and the shockwave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/effects.h"
#include "platform/raster.h"
#include "tests/weapon_fixture.h"

namespace {

const f32 k_areas_dt = weapon_fixture::dt;

f32 dist(f32 x0, f32 y0, f32 x1, f32 y1) { return std::hypot(x1 - x0, y1 - y0); }

}  // namespace

TEST(weapon_areas, an_arc_slash_hits_each_enemy_once) {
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

TEST(weapon_areas, crimson_arc_crits_double_heal_and_mark_the_number) {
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
  // A lantern is slashed without a crit roll: the one draw is its drop.
  weapon_fixture f;
  f.give(IT_ARC, 8, true);
  f.tick();
  i32 lantern = enemy_spawn(f.g, EN_LANTERN, 40.0f, 0.0f);
  const u32 spawn = f.g->spawn_rng;
  f.tick();
  EXPECT_TRUE(f.g->enemy_slot[lantern].flags & EF_DEAD);
  EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), 1u);
  EXPECT_EQ(f.g->lanterns_broken, 1u);
}

TEST(weapon_areas, halo_pulse_burns_what_is_in_reach_and_weakens_its_footing) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_HALO, 1);  // radius 44, 5 damage, every 1.3 s
  const u32 in = f.foe(30.0f, 0.0f, EN_HUSK), out = f.foe(60.0f, 0.0f, EN_HUSK);
  f.tick();
  EXPECT_FLOAT_EQ(f.lost(in), 5.0f);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[in].resist, 0.5f);
  EXPECT_EQ(f.lost(out), 0.0f);
  EXPECT_EQ(w->volley, 0u);
  EXPECT_FLOAT_EQ(w->cd, 1.3f - k_areas_dt);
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

TEST(weapon_areas, corona_heals_per_foe_hit_up_to_its_cap) {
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
    bool corona_wave = false;  // a broken lantern adds its own wave
    for (const fx_wave& w : f.g->fx_wave) corona_wave |= w.colour == 0xFFF2C8u && w.style == 2u;
    EXPECT_TRUE(corona_wave) << c.foes;
  }
}

TEST(weapon_areas, satellites_show_and_hit_only_in_phase_one) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_SATELLITES, 1);  // 3 s out, 3 s resting, then 0.2 s
  for (int i = 0; i < 32; i++) {
    const f32 a = k_two_pi * (f32)i / 32.0f;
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
  EXPECT_LT(w->ang, k_two_pi);
}

// Satellites stand evenly spaced on their orbit, the first at the angle
// `ang`: with a ring of foes every 30 degrees at the orbit's 64 px, each
// satellite hits the one foe it sits on.
TEST(weapon_areas, satellites_are_evenly_spaced_from_their_angle) {
  struct orbit_case {
    u32 amount;
    u32 ang_steps;         // the angle in 30 degree steps
    std::vector<u32> hit;  // foes (by 30 degree step) that are hit
  };
  const orbit_case cases[] = {
      {1, 0, {0}}, {2, 0, {0, 6}}, {3, 0, {0, 4, 8}}, {4, 0, {0, 3, 6, 9}}, {3, 1, {1, 5, 9}}, {2, 3, {3, 9}},
  };
  for (const orbit_case& c : cases) {
    weapon_fixture f;
    weapon_slot* w = f.give(IT_SATELLITES, 2);  // orbit 64, hit_r 8, 10 damage
    w->amount = c.amount;
    w->speed = 0.0f;  // the orbit stands still for the test
    w->ang = k_two_pi * (f32)c.ang_steps / 12.0f;
    w->phase = 1;
    w->phase_t = 100.0f;
    u32 foes[12];
    for (u32 k = 0; k < 12; k++) {
      const f32 a = k_two_pi * (f32)k / 12.0f;
      foes[k] = f.foe(64.0f * std::cos(a), 64.0f * std::sin(a));
    }
    f.tick();
    for (u32 k = 0; k < 12; k++) {
      const bool hit = std::find(c.hit.begin(), c.hit.end(), k) != c.hit.end();
      EXPECT_FLOAT_EQ(f.lost(foes[k]), hit ? 10.0f : 0.0f) << c.amount << " satellites, foe " << k;
    }
  }
}

TEST(weapon_areas, constellation_never_rests) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_SATELLITES, 8, true);
  EXPECT_EQ(w->phase, 1u);
  for (int i = 0; i < 48; i++) {
    const f32 a = k_two_pi * (f32)i / 48.0f;
    f.foe(96.0f * std::cos(a), 96.0f * std::sin(a));
  }
  for (int second = 0; second < 10; second++) {
    const f32 before = w->total;
    f.ticks(60);
    EXPECT_EQ(w->phase, 1u);
    EXPECT_GT(w->total, before) << second;
  }
}

TEST(weapon_areas, starfall_without_foes_on_screen_strikes_40_to_200_px_away) {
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

TEST(weapon_areas, starfall_takes_each_foe_on_screen_once_then_random_points) {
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

TEST(weapon_areas, supernova_strikes_again_after_a_quarter_second) {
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

TEST(weapon_areas, shockwave_trauma_and_marks) {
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

