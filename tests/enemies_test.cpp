/*
 * Checks the enemy layer: the fixed type table, hit-point scaling by night and run time, spawning
 * into pool slots with serials, elite and boss promotion, far culling, per-type death rules, and
 * the `alive` count. Each test builds a `run_fixture` from `tests/enemy_fixture.h` and works on
 * its `g`. `enemy_splits` is a global that death rules append to, so tests that kill brood members
 * reset its `n` themselves. `ring_context_scope` sets the NOVA or hostile-ring context only until
 * the end of its scope, and `enemy_death_rules` reads that context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/enemies.h"
#include "game/effects.h"
#include "game/enemy_rewards.h"
#include "game/rings.h"
#include "tests/enemy_fixture.h"

// The radius loop starts at 1 because id 0 is refused by `enemy_spawn` (see the refusal test), so
// only ids 1 to `ENEMY_IDS - 1` are real rows.
TEST(enemy_table, rows_as_transcribed) {
  const enemy_type& husk = enemy_types[EN_HUSK];
  EXPECT_EQ(husk.hp, 20.0f);
  EXPECT_EQ(husk.speed, 45.0f);
  EXPECT_EQ(husk.r, 11.0f);
  EXPECT_EQ(husk.resist, 0.6f);
  EXPECT_EQ(husk.xp, 2);
  EXPECT_EQ(husk.colour, 0xB25CFFu);
  EXPECT_EQ(husk.draw_scale, 0.855f);
  const enemy_type& bell = enemy_types[EN_LOW_BELL];
  EXPECT_EQ(bell.r, 25.0f);
  EXPECT_EQ(bell.shadow_r, 15);
  EXPECT_EQ(enemy_types[EN_PENDULUM].contact, 10.0f);
  EXPECT_EQ(enemy_types[EN_FRUITBEARER].hp, 450.0f);
  for (u32 id = 1; id < ENEMY_IDS; id++) {
    EXPECT_GT(enemy_types[id].r, 0.0f) << id;
  }
  // Stress hit points exist only for husk and lurker. Every other id holds 0, which the stress
  // spawn below relies on.
  EXPECT_EQ(enemy_stress_hp[EN_HUSK], 45.0f);
  EXPECT_EQ(enemy_stress_hp[EN_LURKER], 110.0f);
  for (u32 id = 0; id < ENEMY_IDS; id++) {
    if (id != EN_HUSK && id != EN_LURKER) { EXPECT_EQ(enemy_stress_hp[id], 0.0f); }
  }
}

// An id at or past `ENEMY_IDS` falls back to white instead of reading past the table. `EF_FADE`
// removes liveness, while `EF_BOSS` or the lantern type only remove foe status.
TEST(enemy_table, colour_and_predicates) {
  enemy_slot e{};
  e.type = EN_SHADE;
  EXPECT_EQ(enemy_colour(&e), 0xFF5A2Au);
  e.type = ENEMY_IDS;
  EXPECT_EQ(enemy_colour(&e), 0xFFFFFFu);
  e.type = EN_SHADE;
  EXPECT_TRUE(enemy_is_live(&e));
  EXPECT_TRUE(enemy_is_foe(&e));
  e.flags = EF_FADE;
  EXPECT_FALSE(enemy_is_live(&e));
  e.flags = EF_BOSS;
  EXPECT_FALSE(enemy_is_foe(&e));
  e.flags = 0;
  e.type = EN_LANTERN;
  EXPECT_FALSE(enemy_is_foe(&e));
}

// Each row gives whole minutes of `tl` times a per-night step, added to 1. On night 0 the step is
// 0.08, so 59.99 s gives 1.0, 60 s gives 1.08, and 870 s (minute 14) gives 2.12. Night 2 steps
// 0.09 (600 s gives 1.9), night 3 steps 0.075, and night 4 steps 0.07 (899 s is minute 14, giving
// 1.98).
TEST(enemy_hp_scale, by_night_and_minute) {
  struct row {
    u32 night;
    f32 tl, want;
  } rows[] = {{0, 59.99f, 1.0f}, {0, 60.0f, 1.08f}, {0, 870.0f, 2.12f}, {2, 600.0f, 1.9f},
              {3, 600.0f, 1.75f}, {4, 899.0f, 1.98f}, {1, 0.0f, 1.0f}};
  for (const row& r : rows) {
    run_fixture f(r.night);
    f.g->tl = r.tl;
    EXPECT_FLOAT_EQ(enemy_hp_scale(f.g), r.want) << r.night << " " << r.tl;
  }
}

// At 120 s on night 0 the scale is 1.16, so a husk gets 20 x 1.16 = 23.2. With `stress` set, the
// stress value 45 replaces the base before the same scale.
TEST(enemy_spawn, sets_up_the_slot) {
  run_fixture f(0);
  f.g->tl = 120.0f;
  i32 s = enemy_spawn(f.g, EN_HUSK, 10.0f, -5.0f);
  ASSERT_EQ(s, 0);
  const enemy_slot& e = f.g->enemy_slot[0];
  EXPECT_EQ(e.serial, 1u);
  EXPECT_EQ(e.x, 10.0f);
  EXPECT_EQ(e.y, -5.0f);
  EXPECT_FLOAT_EQ(e.hp, 20.0f * 1.16f);
  EXPECT_EQ(e.hp, e.hp_max);
  EXPECT_EQ(e.r, 11.0f);
  EXPECT_EQ(f.g->alive, 1u);
  EXPECT_EQ(f.g->en_spawned, 1u);
  f.g->stress = 1;
  s = enemy_spawn(f.g, EN_HUSK, 0, 0);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[s].hp, 45.0f * 1.16f);
}

// A refused id must leave every byte of the state unchanged. The fill loop cycles ids 1 to 9 and
// expects slots to be handed out in index order, and once all `ENEMY_SLOTS` are taken a spawn
// returns -1, again without writing.
TEST(enemy_spawn, refuses_unknown_ids_and_a_full_pool) {
  run_fixture f(0);
  for (u32 bad : {0u, 34u, 1000u, 0xFFFFFFFFu}) {
    game_state before = *f.g;
    EXPECT_EQ(enemy_spawn(f.g, bad, 0, 0), -1);
    EXPECT_EQ(enemy_spawn_checked(f.g, bad, 0, 0), -1);
    EXPECT_EQ(std::memcmp(&before, f.g, sizeof before), 0) << bad;
  }
  for (u32 i = 0; i < ENEMY_SLOTS; i++) ASSERT_EQ(enemy_spawn(f.g, 1 + i % 9, (f32)i, 0), (i32)i);
  game_state before = *f.g;
  EXPECT_EQ(enemy_spawn(f.g, EN_SHADE, 0, 0), -1);
  EXPECT_EQ(std::memcmp(&before, f.g, sizeof before), 0);
}

// A despawned slot stays taken until it is cleared. Here slot 0 is skipped and the third spawn
// lands in slot 2.
TEST(enemy_spawn, dead_slot_is_not_reused_before_the_purge) {
  run_fixture f(0);
  enemy_spawn(f.g, EN_SHADE, 0, 0);
  enemy_spawn(f.g, EN_SHADE, 0, 0);
  enemy_despawn(f.g, 0);
  EXPECT_EQ(enemy_spawn(f.g, EN_SHADE, 0, 0), 2);
}

// A lantern takes a serial and counts in `en_spawned` but never in `alive`, so its despawn must
// not decrement `alive` either. Its hit points stay 1 whatever the scale.
TEST(enemy_spawn, lantern_is_not_counted_alive) {
  run_fixture f(0);
  i32 s = enemy_spawn(f.g, EN_LANTERN, 0, 0);
  EXPECT_EQ(f.g->alive, 0u);
  EXPECT_EQ(f.g->en_spawned, 1u);
  EXPECT_EQ(f.g->enemy_slot[s].hp, 1.0f);
  enemy_despawn(f.g, (u32)s);
  EXPECT_EQ(f.g->alive, 0u);
}

// Eclipse keeps its speed of 320 and, as a boss, a fixed 655350 hit points. A hollow king boss at
// level 3 with `ng_plus` 2 gets 700 x 3 x 2 = 4200.
TEST(enemy_spawn, new_game_plus_scales_all_but_eclipse) {
  run_fixture f(0);
  f.g->ng_plus = 2;
  i32 s = enemy_spawn(f.g, EN_SHADE, 0, 0);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[s].hp, 24.0f);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[s].speed, 72.0f);
  s = enemy_spawn(f.g, EN_ECLIPSE, 0, 0);
  EXPECT_EQ(f.g->enemy_slot[s].speed, 320.0f);
  enemy_make_boss(f.g, (u32)s);
  EXPECT_EQ(f.g->enemy_slot[s].hp, 655350.0f);
  f.g->level = 3;
  s = enemy_spawn(f.g, EN_HOLLOW_KING, 0, 0);
  enemy_make_boss(f.g, (u32)s);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[s].hp_max, 700.0f * 3 * 2);
}

// The first fuse is a hash of the serial: the top 16 bits of `serial * 0x9E3779B1` form a
// fraction, and the fuse is 3 x (0.25 + 0.75 x fraction). That keeps it in 0.75 to 3. The check is
// exact, so the spawn code must compute it in the same float order.
TEST(enemy_spawn, flicker_first_blink_follows_the_serial) {
  for (u32 serial = 1; serial < 200; serial++) {
    run_fixture f(2);
    f.g->en_serial = serial - 1;
    i32 s = enemy_spawn(f.g, EN_FLICKER, 0, 0);
    f32 fuse = f.g->enemy_slot[s].fuse;
    EXPECT_GE(fuse, 0.75f);
    EXPECT_LE(fuse, 3.0f);
    f32 frac = (f32)((serial * 0x9E3779B1u) >> 16) / 65536.0f;
    EXPECT_EQ(fuse, 3.0f * (0.25f + 0.75f * frac));
  }
}

// Serials count up from the last one handed out; 0 means "no enemy" to every
// reference, so the counter's wrap skips it.
TEST(enemy_spawn, serial_wraps_past_zero) {
  // The lantern spawn also takes a serial, and `en_serial` keeps the last one handed out. So
  // 0xFFFFFFFE is followed by 0xFFFFFFFF and then 1.
  struct serial_case {
    u32 en_serial, first, second;
  };
  const serial_case cases[] = {
      {0u, 1u, 2u},
      {41u, 42u, 43u},
      {0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu},
      {0xFFFFFFFEu, 0xFFFFFFFFu, 1u},
      {0xFFFFFFFFu, 1u, 2u},
  };
  for (const serial_case& c : cases) {
    run_fixture f(0);
    f.g->en_serial = c.en_serial;
    i32 a = enemy_spawn(f.g, EN_SHADE, 0, 0);
    i32 b = enemy_spawn(f.g, EN_LANTERN, 0, 0);
    EXPECT_EQ(f.g->enemy_slot[a].serial, c.first) << c.en_serial;
    EXPECT_EQ(f.g->enemy_slot[b].serial, c.second) << c.en_serial;
    EXPECT_EQ(f.g->en_serial, c.second) << c.en_serial;
  }
}

// Minute 16 is held at 14, so elite hit points are 40 x level x (1 + 0.15 x 14) = 40 x 5 x 3.1 =
// 620. Speed gets x1.1, radius x1.8, contact becomes 16 and resist becomes 0.9.
TEST(enemy_make, elite_formula) {
  run_fixture f(0);
  f.g->level = 5;
  f.g->tl = 1000.0f;  // minute 16, held at 14
  i32 s = enemy_spawn(f.g, EN_HUSK, 0, 0);
  enemy_make_elite(f.g, (u32)s);
  const enemy_slot& e = f.g->enemy_slot[s];
  EXPECT_FLOAT_EQ(e.hp, 40.0f * 5 * (1.0f + 0.15f * 14));
  EXPECT_FLOAT_EQ(e.speed, 45.0f * 1.1f);
  EXPECT_FLOAT_EQ(e.contact, 16.0f);
  EXPECT_FLOAT_EQ(e.r, 11.0f * 1.8f);
  EXPECT_EQ(e.resist, 0.9f);
  EXPECT_TRUE(e.flags & EF_ELITE);
  EXPECT_EQ(f.g->elites_spawned, 1u);
}

// At level 4 the boss hit points are level multiples for most rows, such as hollow king 700 x 4 =
// 2800 and fruitbearer 450 x 4 = 1800. Promotion takes the enemy out of `alive`. An eclipse counts
// in `eclipses`, not in `bosses_spawned`.
TEST(enemy_make, boss_set_up_and_counts) {
  run_fixture f(0);
  f.g->level = 4;
  struct row {
    u32 type;
    f32 hp, p0, p1;
  } rows[] = {{EN_WARDEN, 200, 5, 10}, {EN_HOLLOW_KING, 2800, 6, 4}, {EN_PALE_STAG, 2400, 7, 12},
              {EN_RED_MOON, 2600, 7, 12}, {EN_FRUITBEARER, 1800, 0, 0}};
  u32 n = 0;
  for (const row& r : rows) {
    i32 s = enemy_spawn(f.g, r.type, 0, 0);
    EXPECT_EQ(f.g->alive, 1u);
    enemy_make_boss(f.g, (u32)s);
    EXPECT_EQ(f.g->alive, 0u);
    const enemy_slot& e = f.g->enemy_slot[s];
    EXPECT_EQ(e.hp, r.hp);
    EXPECT_EQ(e.hp_max, r.hp);
    EXPECT_EQ(e.p0, r.p0);
    EXPECT_EQ(e.p1, r.p1);
    EXPECT_EQ(e.resist, 1.0f);
    EXPECT_TRUE(e.flags & EF_BOSS);
    EXPECT_EQ(f.g->bosses_spawned, ++n);
  }
  EXPECT_TRUE(boss_alive(f.g));
  i32 s = enemy_spawn(f.g, EN_ECLIPSE, 0, 0);
  enemy_make_boss(f.g, (u32)s);
  EXPECT_EQ(f.g->eclipses, 1u);
  EXPECT_EQ(f.g->bosses_spawned, n);
  EXPECT_EQ(f.g->alive, 0u);
  // A lantern made boss-class keeps its single hit point.
  s = enemy_spawn(f.g, EN_LANTERN, 0, 0);
  enemy_make_boss(f.g, (u32)s);
  EXPECT_EQ(f.g->enemy_slot[s].hp, 1.0f);
  EXPECT_EQ(f.g->alive, 0u);
}

// `boss_alive` skips eclipse bosses and despawned slots, so one boss-class eclipse alone reads as
// no boss.
TEST(enemy_make, boss_alive_ignores_dead_and_eclipse) {
  run_fixture f(0);
  i32 s = enemy_spawn(f.g, EN_ECLIPSE, 0, 0);
  enemy_make_boss(f.g, (u32)s);
  EXPECT_FALSE(boss_alive(f.g));
  s = enemy_spawn(f.g, EN_WARDEN, 0, 0);
  enemy_make_boss(f.g, (u32)s);
  EXPECT_TRUE(boss_alive(f.g));
  enemy_despawn(f.g, (u32)s);
  EXPECT_FALSE(boss_alive(f.g));
}

// Enemies at 400 are too near and those at 600 or 700 are far enough. Elites, lanterns and
// `EF_EVENT` members are never taken. Each call kills only the candidate with the lowest serial,
// drops `alive`, bumps `evicted`, and returns 0 once no candidate is left.
TEST(enemy_cull, takes_the_oldest_far_ordinary_enemy) {
  run_fixture f(0);
  enemy_spawn(f.g, EN_SHADE, 400, 0);   // 0: too near
  enemy_spawn(f.g, EN_SHADE, 600, 0);   // 1: candidate (serial 2)
  i32 e = enemy_spawn(f.g, EN_SHADE, 900, 0);  // 2: elite
  enemy_make_elite(f.g, (u32)e);
  enemy_spawn(f.g, EN_LANTERN, 900, 0);  // 3: lantern
  i32 ev = enemy_spawn(f.g, EN_GNAT, 900, 0);  // 4: event member
  f.g->enemy_slot[ev].flags |= EF_EVENT;
  enemy_spawn(f.g, EN_SHADE, 0, 700);   // 5: candidate (serial 6)
  u32 alive = f.g->alive;
  EXPECT_EQ(enemy_cull_far(f.g), 1u);
  EXPECT_TRUE(f.g->enemy_slot[1].flags & EF_DEAD);
  EXPECT_EQ(f.g->alive, alive - 1);
  EXPECT_EQ(f.g->evicted, 1u);
  EXPECT_EQ(enemy_cull_far(f.g), 1u);
  EXPECT_TRUE(f.g->enemy_slot[5].flags & EF_DEAD);
  EXPECT_EQ(enemy_cull_far(f.g), 0u);
  EXPECT_EQ(f.g->evicted, 2u);
}

// The first death returns 1 and revives the revenant at half its maximum hit points, fading, with
// `aux` 1.2. A second death returns 0. Under a NOVA context even the first death returns 0.
TEST(enemy_rules, revenant_rises_once_unless_a_nova_killed_it) {
  run_fixture f(2);
  i32 s = enemy_spawn(f.g, EN_REVENANT, 0, 0);
  enemy_slot& e = f.g->enemy_slot[s];
  EXPECT_EQ(enemy_death_rules(f.g, (u32)s), 1u);
  EXPECT_EQ(e.state, 1u);
  EXPECT_EQ(e.hp, 0.5f * e.hp_max);
  EXPECT_TRUE(e.flags & EF_FADE);
  EXPECT_EQ(e.aux, 1.2f);
  EXPECT_EQ(enemy_death_rules(f.g, (u32)s), 0u);
  s = enemy_spawn(f.g, EN_REVENANT, 0, 0);
  ring_context_scope nova(1, 0);
  EXPECT_EQ(enemy_death_rules(f.g, (u32)s), 0u);
}

// On night 1 the first four brood deaths each queue a split. The fifth, at x = 4, drops a value-3
// mote at its own position instead.
TEST(enemy_rules, brood_queues_four_splits_then_drops_motes) {
  run_fixture f(1);
  enemy_splits.n = 0;
  for (int i = 0; i < 5; i++) {
    i32 s = enemy_spawn(f.g, EN_BROOD, (f32)i, 0);
    EXPECT_EQ(enemy_death_rules(f.g, (u32)s), 0u);
  }
  EXPECT_EQ(enemy_splits.n, 4);
  EXPECT_EQ(f.g->mote[0].value, 3u);
  EXPECT_EQ(f.g->mote[0].x, 4.0f);
  enemy_splits.n = 0;
  // Killed by a NOVA or inside a hostile blast: a mote, no split; an elite drops nothing.
  for (u32 ctx = 0; ctx < 2; ctx++) {
    run_fixture h(1);
    ring_context_scope ring(ctx == 0, ctx == 1);
    i32 s = enemy_spawn(h.g, EN_BROOD, 0, 0);
    enemy_death_rules(h.g, (u32)s);
    EXPECT_EQ(enemy_splits.n, 0);
    EXPECT_EQ(h.g->mote[0].value, 3u);
    s = enemy_spawn(h.g, EN_BROOD, 0, 0);
    enemy_make_elite(h.g, (u32)s);
    enemy_death_rules(h.g, (u32)s);
    EXPECT_EQ(h.g->mote[1].value, 0u);
  }
}

// With the cairn at x = 100 the factor is 0.75, and at 101 it is 1. An elite still slows at 180.
// `EF_FADE` or `stage` 0 turn the slowing off.
TEST(enemy_rules, cairn_slows_on_night_1_only) {
  run_fixture f(1);
  EXPECT_EQ(cairn_slow_factor(f.g), 1.0f);
  i32 s = enemy_spawn(f.g, EN_CAIRN, 100, 0);
  EXPECT_EQ(cairn_slow_factor(f.g), 0.75f);
  f.g->enemy_slot[s].x = 101;
  EXPECT_EQ(cairn_slow_factor(f.g), 1.0f);
  f.g->enemy_slot[s].flags |= EF_ELITE;
  f.g->enemy_slot[s].x = 180;
  EXPECT_EQ(cairn_slow_factor(f.g), 0.75f);
  f.g->enemy_slot[s].flags |= EF_FADE;
  EXPECT_EQ(cairn_slow_factor(f.g), 1.0f);
  f.g->enemy_slot[s].flags &= ~EF_FADE;
  f.g->stage = 0;
  EXPECT_EQ(cairn_slow_factor(f.g), 1.0f);
}

// `alive` must always equal the live ordinary foes, whatever mix of spawns,
// promotions, removals and defeats a run goes through.
TEST(enemy_pool, alive_matches_the_live_foes) {
  // Twenty fixed seeds of 3000 random operations each. Spawns use ids 0 to 35, so refused ids
  // occur too. Slots are picked blindly, so promotions, despawns and defeats also hit empty or
  // dead slots. The last branch zeroes dead slots to let them be reused. Fixed seeds keep any
  // failure reproducible from the seed, step and operation in the message.
  for (u32 seed = 1; seed <= 20; seed++) {
    run_fixture f(seed % 5, seed);
    u32 rng = seed * 2654435761u | 1u;
    for (int step = 0; step < 3000; step++) {
      u32 op = rng_pick(&rng, 100);
      u32 slot = rng_pick(&rng, ENEMY_SLOTS);
      if (op < 45) {
        enemy_spawn(f.g, rng_pick(&rng, 36), (f32)rng_pick(&rng, 2000), 0);
      } else if (op < 52) {
        enemy_make_elite(f.g, slot);
      } else if (op < 58) {
        enemy_make_boss(f.g, slot);
      } else if (op < 72) {
        enemy_despawn(f.g, slot);
      } else if (op < 90) {
        enemy_defeated(f.g, slot);
      } else if (op < 95) {
        enemy_cull_far(f.g);
      } else {
        for (enemy_slot& e : f.g->enemy_slot) {
          if (e.type && (e.flags & EF_DEAD)) std::memset(&e, 0, sizeof e);
        }
      }
      ASSERT_EQ(f.g->alive, f.count_alive()) << "seed " << seed << " step " << step << " op " << op;
    }
    // Brood deaths in the run append to the global `enemy_splits`, so it is emptied before the
    // next seed.
    enemy_splits.n = 0;
  }
}
