// Projectile motion and hits: pierce, re-hit timers, the rocket's reach,
// prism bounces, bursts, and what a damaged pool entry does.
#include <gtest/gtest.h>

#include <vector>

#include "game/rings.h"
#include "platform/raster.h"
#include "tests/weapon_fixture.h"

namespace {

// A still projectile of weapon slot 0 sitting on (x, y), born last tick.
projectile* place(weapon_fixture& f, u32 kind, f32 x, f32 y, u32 pierce) {
  f.g->run_tick = 10;
  projectile* p = alloc_projectile(f.g, kind, 0);
  p->born = 9;
  p->x = x;
  p->y = y;
  p->pierce = pierce;
  p->life = 1.0f;
  p->dmg = 7.0f;
  p->hit_r = 4.0f;
  p->rehit = 0.25f;
  return p;
}

}  // namespace

TEST(projectiles, pierce_ends_at_the_lowest_slots_hit_and_zero_passes_through) {
  struct pierce_case {
    u32 pierce;
    u32 hit;  // of the three stacked foes, from the lowest slot
    bool alive;
  };
  const pierce_case cases[] = {{1, 1, false}, {2, 2, false}, {3, 3, false}, {0, 3, true}, {5, 3, true}};
  for (const pierce_case& c : cases) {
    weapon_fixture f;
    f.give(IT_FLARE, 1);
    u32 foes[3];
    for (u32& e : foes) e = f.foe(100.0f, 50.0f);
    projectile* p = place(f, PROJ_KNIFE, 100.0f, 50.0f, c.pierce);
    enemy_grid_build(f.g);
    move_projectiles(f.g, weapon_fixture::dt);
    for (u32 i = 0; i < 3; i++) EXPECT_EQ(f.lost(foes[i]), i < c.hit ? 7.0f : 0.0f) << c.pierce << " foe " << i;
    EXPECT_EQ(p->kind != PROJ_FREE, c.alive) << c.pierce;
    if (c.alive && c.pierce) {
      EXPECT_EQ(p->pierce, c.pierce - 3);
    }
  }
}

TEST(projectiles, a_foe_is_hit_again_only_when_its_timer_for_the_slot_ran_out) {
  weapon_fixture f;
  f.give(IT_FLARE, 1);
  f.g->face_x = 0.0f;
  f.g->face_y = -1.0f;  // the weapon's own knives fly away upward
  const u32 e = f.foe(100.0f, 50.0f);
  projectile* p = place(f, PROJ_KNIFE, 100.0f, 50.0f, 0);
  p->life = 2.0f;
  f.ticks(60);  // one second at a re-hit of 0.25 s
  EXPECT_FLOAT_EQ(f.lost(e), 4 * 7.0f);
  EXPECT_EQ(f.g->enemy_slot[e].imm[1], 0.0f);  // other slots' timers untouched
}

TEST(projectiles, a_projectile_is_not_moved_in_the_tick_it_is_born) {
  weapon_fixture f;
  f.give(IT_FLARE, 1);
  projectile* p = alloc_projectile(f.g, PROJ_KNIFE, 0);
  p->vx = 600.0f;
  p->life = 1.0f;
  move_projectiles(f.g, weapon_fixture::dt);
  EXPECT_EQ(p->x, 0.0f);
  EXPECT_EQ(p->life, 1.0f);
  f.g->run_tick += 1;
  move_projectiles(f.g, weapon_fixture::dt);
  EXPECT_FLOAT_EQ(p->x, 10.0f);
}

// One step of 1/16 s (exact in binary): straight fliers move by their
// velocity; a rocket moves first and then falls faster by 900 px/s^2; a
// prism also ages.
TEST(projectiles, each_kind_moves_by_its_own_rule) {
  struct motion_case {
    u32 kind;
    f32 vx, vy;
    f32 x, y, vx_after, vy_after, aux0_after;
  };
  const motion_case cases[] = {
      {PROJ_BOLT, 160.0f, -80.0f, 10.0f, -5.0f, 160.0f, -80.0f, 0.0f},
      {PROJ_KNIFE, -48.0f, 32.0f, -3.0f, 2.0f, -48.0f, 32.0f, 0.0f},
      {PROJ_ROCKET, 16.0f, -420.0f, 1.0f, -26.25f, 16.0f, -363.75f, 0.0f},
      {PROJ_PRISM, 160.0f, 80.0f, 10.0f, 5.0f, 160.0f, 80.0f, 0.0625f},
  };
  for (const motion_case& c : cases) {
    weapon_fixture f;
    f.give(IT_PRISM, 1);
    projectile* p = place(f, c.kind, 0.0f, 0.0f, 0);
    p->vx = c.vx;
    p->vy = c.vy;
    move_projectiles(f.g, 0.0625f);
    EXPECT_EQ(p->x, c.x) << c.kind;
    EXPECT_EQ(p->y, c.y) << c.kind;
    EXPECT_EQ(p->vx, c.vx_after) << c.kind;
    EXPECT_EQ(p->vy, c.vy_after) << c.kind;
    EXPECT_EQ(p->aux0, c.aux0_after) << c.kind;
    EXPECT_EQ(p->life, 0.9375f) << c.kind;
  }
}

// A GRAND FINALE spark starts a weapon ring when it hits, at most every
// 0.2 s of its age; a KALEIDOSCOPE prism when it bounces, at most every
// 0.25 s (a plain PRISM never). Steps of 1/16 s put the prism's second ring
// exactly 0.25 s after its first.
TEST(projectiles, spark_and_kaleidoscope_rings_keep_their_spacing) {
  struct ring_case {
    const char* what;
    u32 weapon;
    bool evolved;
    u32 kind;
    std::vector<u32> ring_steps;  // 1-based steps that start a ring
    f32 r_max, dur, dmg, hue;     // of the first ring
  };
  const ring_case cases[] = {
      {"spark", IT_FIREWORK, true, PROJ_SPARK, {1, 5, 9, 13}, 40.0f, 0.15f, 10.0f, 0.5f * 0.0625f},
      {"kaleidoscope", IT_PRISM, true, PROJ_PRISM, {1, 5, 9, 13}, 48.0f, 0.2f, 20.0f, 0.5f + 0.8f * 0.0625f},
      {"prism", IT_PRISM, false, PROJ_PRISM, {}, 0, 0, 0, 0},
  };
  for (const ring_case& c : cases) {
    weapon_fixture f;
    weapon_slot* w = f.give(c.weapon, 8, c.evolved);
    w->speed = 0.0f;  // the spark's spiral stands still on its centre
    w->range = 0.0f;
    f.foe(0.0f, 0.0f);
    projectile* p = place(f, c.kind, 0.0f, 0.0f, 0);
    p->rehit = 0.0f;  // the spark hits the foe every step
    p->life = 2.0f;
    p->hit_r = 8.0f;
    p->aux1 = c.kind == PROJ_PRISM ? 0.5f : 0.0f;
    p->aux2 = -1.0f;
    enemy_grid_build(f.g);
    std::vector<u32> steps;
    u32 rings = 0;
    for (u32 step = 1; step <= 16; step++) {
      if (c.kind == PROJ_PRISM) p->x = 1000.0f;  // beyond the right edge: a bounce every step
      move_projectiles(f.g, 0.0625f);
      u32 now = 0;
      for (const fx_ring& r : f.g->fx_ring) now += r.kind == RING_WEAPON;
      if (now > rings) steps.push_back(step);
      rings = now;
    }
    EXPECT_EQ(steps, c.ring_steps) << c.what;
    if (c.ring_steps.empty()) continue;
    const fx_ring& first = f.g->fx_ring[0];
    EXPECT_EQ(first.kind, (u32)RING_WEAPON) << c.what;
    EXPECT_EQ(first.slot, 0) << c.what;
    EXPECT_EQ(first.hostile, 0u) << c.what;
    EXPECT_FLOAT_EQ(first.r_max, c.r_max) << c.what;
    EXPECT_FLOAT_EQ(first.dur, c.dur) << c.what;
    EXPECT_FLOAT_EQ(first.dmg, c.dmg) << c.what;
    EXPECT_EQ(first.colour, color_from_hue(c.hue)) << c.what;
    EXPECT_EQ(first.x, c.kind == PROJ_PRISM ? 312.0f : 0.0f) << c.what;
  }
}

TEST(projectiles, a_rocket_far_below_its_launch_stops_hitting_but_still_bursts) {
  struct reach_case {
    f32 below;
    bool hits;
  };
  const reach_case cases[] = {{200.0f, true}, {260.0f, true}, {261.0f, false}};
  for (const reach_case& c : cases) {
    weapon_fixture f;
    f.give(IT_FIREWORK, 1);
    const u32 e = f.foe(0.0f, c.below);
    projectile* p = place(f, PROJ_ROCKET, 0.0f, c.below, 3);
    p->aux0 = 0.0f;  // launched at y 0
    p->aux1 = 0.25f;
    enemy_grid_build(f.g);
    move_projectiles(f.g, weapon_fixture::dt);
    EXPECT_EQ(f.lost(e) > 0.0f, c.hits) << c.below;
    // At the end of its life it bursts into 24 particles.
    p->life = 0.01f;
    p->vy = 0.0f;
    f.g->part_new = 0;
    move_projectiles(f.g, weapon_fixture::dt);
    EXPECT_EQ(p->kind, (u32)PROJ_FREE);
    EXPECT_EQ(f.g->part_new, 24u);
  }
}

TEST(projectiles, a_rocket_whose_pierce_runs_out_bursts_others_just_end) {
  struct end_case {
    u32 kind;
    u32 particles;  // from the end alone
  };
  const end_case cases[] = {{PROJ_ROCKET, 24}, {PROJ_KNIFE, 0}, {PROJ_PRISM, 0}};
  for (const end_case& c : cases) {
    weapon_fixture f;
    f.give(IT_FIREWORK, 1);
    f.foe(0.0f, 0.0f);
    projectile* p = place(f, c.kind, 0.0f, 0.0f, 1);
    enemy_grid_build(f.g);
    f.g->part_new = 0;
    move_projectiles(f.g, weapon_fixture::dt);
    EXPECT_EQ(p->kind, (u32)PROJ_FREE);
    EXPECT_EQ(f.g->part_new, c.particles) << c.kind;
  }
}

TEST(projectiles, bolts_spark_on_each_hit) {
  weapon_fixture f;
  f.give(IT_LANCE, 1);
  f.foe(0.0f, 0.0f);
  f.foe(0.0f, 0.0f);
  place(f, PROJ_BOLT, 0.0f, 0.0f, 0);
  enemy_grid_build(f.g);
  f.g->part_new = 0;
  move_projectiles(f.g, weapon_fixture::dt);
  EXPECT_EQ(f.g->part_new, 6u);
}

TEST(projectiles, prisms_bounce_inside_the_view) {
  struct bounce_case {
    f32 x, y, vx, vy;
    f32 want_x, want_y, want_vx, want_vy;
  };
  // The view is x -320..320 and y -220..220 below the HUD band; hit_r 8.
  const bounce_case cases[] = {
      {330.0f, 0.0f, 100.0f, 0.0f, 312.0f, 0.0f, -100.0f, 0.0f},
      {-330.0f, 0.0f, 100.0f, 0.0f, -312.0f, 0.0f, 100.0f, 0.0f},
      {0.0f, -230.0f, 0.0f, -50.0f, 0.0f, -212.0f, 0.0f, 50.0f},
      {330.0f, 230.0f, 60.0f, 60.0f, 312.0f, 212.0f, -60.0f, -60.0f},
  };
  for (bool evolved : {false, true}) {
    for (const bounce_case& c : cases) {
      weapon_fixture f;
      f.give(IT_PRISM, 8, evolved);
      projectile* p = place(f, PROJ_PRISM, c.x, c.y, 0);
      p->vx = c.vx;
      p->vy = c.vy;
      p->hit_r = 8.0f;
      p->aux0 = 1.0f;
      p->aux2 = -1.0f;
      f.g->part_new = 0;
      move_projectiles(f.g, 0.0f);  // a zero step: only the bounce moves it
      EXPECT_EQ(p->x, c.want_x);
      EXPECT_EQ(p->y, c.want_y);
      EXPECT_EQ(p->vx, c.want_vx);
      EXPECT_EQ(p->vy, c.want_vy);
      EXPECT_EQ(f.g->part_new, 8u);
      EXPECT_EQ(f.g->fx_wave[0].style, 1u);
      // KALEIDOSCOPE rings on the bounce and remembers when.
      EXPECT_EQ(p->aux2, evolved ? 1.0f : -1.0f);
    }
  }
}

TEST(projectiles, damaged_pool_entries_are_freed_not_followed) {
  weapon_fixture f;
  f.give(IT_LANCE, 1);
  f.g->run_tick = 3;
  f.g->projectile[0] = projectile{9, 0, 0, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0};
  f.g->projectile[1] = projectile{PROJ_KNIFE, 6, 0, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0};
  f.g->projectile[2] = projectile{PROJ_SPARK, -1, 0, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0};
  f.g->projectile[3] = projectile{PROJ_KNIFE, 5, 0, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0};
  enemy_grid_build(f.g);
  move_projectiles(f.g, weapon_fixture::dt);
  EXPECT_EQ(count_live_projectiles(f.g), 1u);
  EXPECT_EQ(f.g->projectile[3].kind, (u32)PROJ_KNIFE);
}
