// Firing patterns of the eight weapons and their evolutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/raster.h"
#include "tests/weapon_fixture.h"

namespace {

// One fixture tick of 1/60 s.
const f32 k_weapons_dt = weapon_fixture::dt;

// Runs only the firing of one tick and returns the projectiles born in it.
std::vector<projectile> fire_tick(weapon_fixture& f) {
  // The grid is built first so targeting sees the enemies as they stand now.
  enemy_grid_build(f.g);
  fire_weapons(f.g, k_weapons_dt);
  std::vector<projectile> born;
  for (const projectile& p : f.g->projectile)
    if (p.kind != PROJ_FREE && p.born == f.g->run_tick) born.push_back(p);
  // Nothing else advances the tick here, so the next call's projectiles get a new born stamp;
  // enemies and projectiles never move.
  f.g->run_tick += 1;
  return born;
}

}  // namespace

TEST(weapons, lance_volley_shoots_each_target_then_the_nearest_again) {
  weapon_fixture f;
  // 0.08 s is 4.8 ticks, so the bolts fall on ticks 0, 5, 10 and 15.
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
  // After one bolt each at A and B, the rest go to A, which at 100 px is nearer than B at 150.
  const f32 want[4][2] = {{300, 0}, {0, 300}, {300, 0}, {300, 0}};  // A, B, A, A at 300 px/s
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(bolts[i].kind, (u32)PROJ_BOLT);
    EXPECT_NEAR(bolts[i].vx, want[i][0], 1e-3f) << i;
    EXPECT_NEAR(bolts[i].vy, want[i][1], 1e-3f) << i;
    EXPECT_EQ(bolts[i].pierce, 1u);
  }
  // targets keeps the serial of each distinct target in the order it was shot.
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
    // With no target in range the cooldown stays at zero rather than being spent, so the bolt goes
    // out on the first tick a foe comes in range.
    EXPECT_EQ(w->cd, 0.0f);
  }
  f.foe(-50.0f, 0.0f);
  std::vector<projectile> born = fire_tick(f);
  ASSERT_EQ(born.size(), 1u);
  EXPECT_NEAR(born[0].vx, -300.0f, 1e-3f);
  // The cooldown resets to 1.2 s and loses one dt in the same tick.
  EXPECT_FLOAT_EQ(w->cd, 1.2f - k_weapons_dt);
}

TEST(weapons, full_pool_counts_the_drop_and_the_volley_still_fires) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_LANCE, 2);  // 2 bolts
  f.foe(60.0f, 0.0f);
  // Every slot marked as a live knife leaves the pool full.
  for (projectile& p : f.g->projectile) p.kind = PROJ_KNIFE;
  enemy_grid_build(f.g);
  // With no free slot, the direct call returns 1 and counts one drop.
  EXPECT_EQ(spawn_weapon_volley(f.g, f.slot_of(w)), 1u);
  EXPECT_EQ(f.g->proj_drops, 1u);
  // Resetting shots starts a fresh volley; its bolt is dropped too, yet the volley and cooldown
  // advance as if it had flown.
  w->shots = 0;
  fire_tick(f);
  EXPECT_EQ(f.g->proj_drops, 2u);
  EXPECT_EQ(w->volley, 1u);
  EXPECT_FLOAT_EQ(w->cd, 1.2f - k_weapons_dt);
  EXPECT_EQ(count_live_projectiles(f.g), PROJECTILE_SLOTS);
}

TEST(weapons, starlance_fan_is_centred_on_the_aim_line) {
  struct fan_case {
    u32 amount;
    std::vector<f32> offsets;  // box_h 6 apart
  };
  // Bolts sit 6 px apart and centred on y = 0: four bolts give -9, -3, 3 and 9.
  const fan_case cases[] = {{1, {0}}, {2, {-3, 3}}, {3, {-6, 0, 6}}, {4, {-9, -3, 3, 9}}};
  for (const fan_case& c : cases) {
    weapon_fixture f;
    weapon_slot* w = f.give(IT_LANCE, 8, true);
    // The amount is overridden after evolving so each case sets its own fan size.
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
    EXPECT_FLOAT_EQ(w->cd, 0.1f - k_weapons_dt);
  }
}

TEST(weapons, flare_knife_leaves_beside_the_facing_with_one_draw) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_FLARE, 1);
  f.g->face_x = 0.0f;
  // The facing need not be unit length.
  f.g->face_y = 3.0f;  // normalised to straight down
  // A copy of the stream predicts the single draw: an offset o from -6 up to 6.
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
  // Clearing the cooldown makes it throw again on the next tick.
  w->cd = 0.0f;
  born = fire_tick(f);
  ASSERT_EQ(born.size(), 1u);
  EXPECT_FLOAT_EQ(born[0].vx, 500.0f);
}

TEST(weapons, arc_slashes_the_facing_side_then_behind_and_higher) {
  weapon_fixture f;
  // The player faces left.
  f.g->hface = -1;
  f.give(IT_ARC, 2);  // 2 slashes, 0.12 s apart
  std::vector<projectile> slashes;
  for (int t = 0; t < 12; t++)
    for (const projectile& p : fire_tick(f)) slashes.push_back(p);
  ASSERT_EQ(slashes.size(), 2u);
  // The first slash goes to the facing side, the second behind it, 8 px higher.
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

TEST(weapons, firework_rockets_spread_or_take_a_random_offset) {
  struct rocket_case {
    u32 level;
    u32 draws;
    std::vector<f32> vx;  // at speed 1
    std::vector<f32> hue;
  };
  // The probe has the default seed like every case fixture, so its first draw predicts the level-1
  // rocket's.
  weapon_fixture probe;
  u32 copy = probe.g->spawn_rng;
  const f32 u = rng_float(&copy);
  // Level 1 fires one rocket offset by 120u - 60 with one draw; level 2 fires two at -30 and 30
  // with no draw.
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
      // aux0 takes the player's y of 5 at launch.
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
  // The eight sparks take no draws.
  EXPECT_EQ(f.g->spawn_rng, spawn);
  ASSERT_EQ(f.live(PROJ_SPARK), 8u);
  const projectile* first = nullptr;
  for (const projectile& p : f.g->projectile)
    if (p.kind == PROJ_SPARK) {
      if (!first) first = &p;
      EXPECT_EQ(p.aux2, -1.0f);
    }
  // The first spark starts with vx 0.
  EXPECT_EQ(first->vx, 0.0f);
  f.g->x = 50.0f;  // the spiral keeps its centre when the player moves on
  // Enemies are skipped; only the spark motion is under test.
  f.tick(false);
  // After one tick, vy has grown by exactly one dt.
  EXPECT_FLOAT_EQ(first->vy, k_weapons_dt);
  // The spark sits at distance dt × speed and angle 4 × dt around the origin, even though the
  // player is now at x = 50.
  const f32 radius = k_weapons_dt * w->speed;
  EXPECT_FLOAT_EQ(first->x, radius * fast_cos(k_weapons_dt * 4.0f));
  EXPECT_FLOAT_EQ(first->y, radius * fast_sin(k_weapons_dt * 4.0f));
}

TEST(weapons, prism_takes_one_draw_per_prism_for_its_heading) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_PRISM, 4);  // 2 prisms at 308 px/s
  u32 copy = f.g->spawn_rng;
  // Each prism takes one draw for its heading of 2π u.
  const f32 a0 = k_two_pi * rng_float(&copy), a1 = k_two_pi * rng_float(&copy);
  std::vector<projectile> born = fire_tick(f);
  ASSERT_EQ(born.size(), 2u);
  // Exactly two draws, one per prism.
  EXPECT_EQ(f.g->spawn_rng, copy);
  EXPECT_FLOAT_EQ(born[0].vx, 308.0f * fast_cos(a0));
  EXPECT_FLOAT_EQ(born[1].vy, 308.0f * fast_sin(a1));
  EXPECT_EQ(born[1].aux1, 0.5f);
  EXPECT_EQ(born[0].pierce, 0u);
  EXPECT_FLOAT_EQ(w->cd, 3.0f - k_weapons_dt);
}

TEST(weapons, kaleidoscope_keeps_six_prisms_and_drops_the_oldest) {
  struct volley_case {
    u32 amount;
    u32 survivors_of_first;  // of the first volley after the second
  };
  // Each volley holds at most six prisms and six are kept, the oldest dropped first: amount 4
  // gives 8, cut to 6, leaving 2 old; 6 or more replaces the whole first volley.
  const volley_case cases[] = {{3, 3}, {4, 2}, {6, 0}, {9, 0}};
  for (const volley_case& c : cases) {
    weapon_fixture f;
    weapon_slot* w = f.give(IT_PRISM, 8, true);
    w->amount = c.amount;
    f.tick();
    // 30 ticks is half a second.
    f.ticks(30);  // the first volley ages half a second
    // Clearing the cooldown forces the second volley on the next tick.
    w->cd = 0.0f;
    f.tick();
    u32 prisms = 0, old = 0;
    for (const projectile& p : f.g->projectile)
      if (p.kind == PROJ_PRISM) {
        prisms++;
        // aux0 above 0.25 marks a prism of the first volley, about 0.5 s older than the new ones.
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
  // Mode 1 puts an evolved level-8 ARC and PRISM into the first two slots with side 1, got_t set
  // to the run time and a zeroed total.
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
  // Slot 2 keeps its HALO and level.
  EXPECT_EQ(f.g->weapon_slot[2].id, (i32)IT_HALO);
  EXPECT_EQ(f.g->weapon_slot[2].level, 3u);
  // Two ticks let the swapped weapons put slashes or prisms in the air.
  f.ticks(2);
  ASSERT_GT(f.live(PROJ_SLASH) + f.live(PROJ_PRISM), 0u);
  stress_weapon_swap(f.g, 0);
  EXPECT_EQ(f.g->weapon_slot[0].id, (i32)IT_LANCE);
  // Mode 0 restores LANCE, and no slash or prism is left alive.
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
    // The three foes stand at x = 30, 90 and 150, 10 px below the player.
    for (int i = 0; i < 3; i++) f.foe(30.0f + 60.0f * (f32)i, 10.0f);
    const u32 spawn = f.g->spawn_rng;
    f.ticks(c.ticks);
    // Each case runs enough ticks for one firing, or one whole volley for weapons with volleys.
    EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), c.draws) << c.id << " level " << c.level << " " << c.evolved;
  }
}

// Values that come back from run.sav never index past a pool or hold a tick.
TEST(weapons, damaged_slot_values_stay_bounded) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_LANCE, 8, true);
  // A huge amount fills the pool but never goes past it.
  w->amount = 0xFFFFFFFFu;
  f.foe(100.0f, 0.0f);
  f.tick();
  EXPECT_EQ(count_live_projectiles(f.g), PROJECTILE_SLOTS);

  weapon_fixture v;
  weapon_slot* flare = v.give(IT_FLARE, 1);
  flare->volley = 0xFFFFFFFFu;
  // A huge volley with a zero interval stays within the pool plus one drop in a single tick.
  flare->interval = 0.0f;
  v.tick();
  EXPECT_LE(v.g->proj_drops + count_live_projectiles(v.g), PROJECTILE_SLOTS + 1);

  weapon_fixture s;
  weapon_slot* sat = s.give(IT_SATELLITES, 1);
  sat->life = -0.2f;
  sat->off = 0.0f;
  sat->phase_t = -1.0f;
  // A negative life, phase time and a huge angle must not trap the tick; the angle comes back
  // below 2π.
  sat->ang = 1e30f;
  s.tick();  // returns: the phase steps are bounded
  EXPECT_LT(sat->ang, k_two_pi);

  weapon_fixture arc;
  weapon_slot* a = arc.give(IT_ARC, 2);
  a->shots = 1;  // the slash behind, on a side no slash has
  // Even with side INT32_MIN, the slash behind comes out at vx 1.
  a->side = INT32_MIN;
  spawn_weapon_volley(arc.g, arc.slot_of(a));
  EXPECT_EQ(arc.g->projectile[0].vx, 1.0f);

  weapon_fixture odd;
  odd.g->weapon_slot[2].id = 99;  // no weapon has it: an empty slot
  odd.tick();
  // The tick fires nothing for the unknown id.
  EXPECT_EQ(count_live_projectiles(odd.g), 0u);
  // ARC lands in slot 0, the first slot, which the fixture left empty.
  set_weapon_level(odd.g, IT_ARC, 1);
  EXPECT_EQ(odd.g->weapon_slot[0].id, (i32)IT_ARC);
}
