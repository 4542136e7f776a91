/*
 * Checks what enemy_defeated pays for each kind of enemy: lantern pickups, an ordinary kill's rare
 * coin or pouch with its XP and meter, the meter turning into charges, boss and elite rewards, and
 * a cinder's blast. Each row builds a fresh run_fixture, spawns with enemy_spawn, forces the next
 * spawn_rng result with set_next_draw or set_next_float, then reads counters and the first pickup,
 * mote or ring slots.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/enemy_rewards.h"
#include "game/pickups.h"
#include "game/rings.h"
#include "platform/rumble.h"
#include "tests/enemy_fixture.h"

namespace {

// A draw whose pick in [0, 100) is k.
u32 draw_for_pick(u32 k) { return (u32)((((u64)k << 32) + 99) / 100); }

}  // namespace

// The rows sit on both edges of each band: hearts for picks 0–34, gold caches 35–64, magnets
// 65–79, nova shards 80–91 and stasis 92–99, so moving any bound by one fails a row.
TEST(enemy_rewards, lantern_drop_kinds_at_their_boundaries) {
  const struct {
    u32 k, kind;
  } rows[] = {
      {0, PICKUP_HEART},      {34, PICKUP_HEART},      {35, PICKUP_GOLD_CACHE}, {64, PICKUP_GOLD_CACHE},
      {65, PICKUP_MAGNET},    {79, PICKUP_MAGNET},     {80, PICKUP_NOVA_SHARD}, {91, PICKUP_NOVA_SHARD},
      {92, PICKUP_STASIS},    {99, PICKUP_STASIS},
  };
  for (const auto& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    i32 s = enemy_spawn(g, EN_LANTERN, 40, 50);
    set_next_draw(&g->spawn_rng, draw_for_pick(r.k));
    // The pick is checked on a copy, so g->spawn_rng still holds the forced draw for
    // enemy_defeated, and a failure here points at the draw, not the drop table.
    u32 check = g->spawn_rng;
    ASSERT_EQ(rng_pick(&check, 100), r.k);
    u32 alive = g->alive;
    enemy_defeated(g, (u32)s);
    EXPECT_EQ(g->pickup[0].kind, r.kind) << "k " << r.k;
    EXPECT_EQ(g->pickup[0].x, 40.0f);
    EXPECT_EQ(g->lanterns_broken, 1u);
    // Nothing else: no kill, no XP, no meter.
    EXPECT_EQ(g->kills, 0u);
    EXPECT_EQ(g->motes_n, 0u);
    EXPECT_EQ(g->meter, 0);
    // A broken lantern leaves the alive count unchanged, unlike an ordinary kill, which lowers it
    // by one, yet its slot is still marked EF_DEAD.
    EXPECT_EQ(g->alive, alive);
    EXPECT_TRUE(g->enemy_slot[s].flags & EF_DEAD);
  }
}

// At luck 1 a float below 0.02 pays a coin, one from 0.02 to 0.021 a pouch and one above that
// nothing; at luck 2, 0.039 still pays a coin.
TEST(enemy_rewards, ordinary_defeat_pays_xp_meter_and_the_rare_coin) {
  struct row {
    f32 u, luck;
    u32 coins, pouches;
  };
  const row rows[] = {
      {0.019f, 1.0f, 1, 0}, {0.0201f, 1.0f, 0, 1}, {0.0209f, 1.0f, 0, 1}, {0.0211f, 1.0f, 0, 0},
      {0.039f, 2.0f, 1, 0},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->luck = r.luck;
    i32 s = enemy_spawn(g, EN_HUSK, 70, 0);  // xp 2
    u32 alive = g->alive;
    set_next_float(&g->spawn_rng, r.u);
    enemy_defeated(g, (u32)s);
    EXPECT_EQ(g->coins_rolled, r.coins) << r.u;
    EXPECT_EQ(g->pouches_rolled, r.pouches) << r.u;
    // Kind stays 0 when nothing drops, and pickup_serial rises by one per drop.
    EXPECT_EQ(g->pickup[0].kind, r.coins ? (u32)PICKUP_COIN : (r.pouches ? (u32)PICKUP_POUCH : 0u));
    EXPECT_EQ(g->mote[0].value, 2u);
    EXPECT_EQ(g->kills, 1u);
    EXPECT_EQ(g->alive, alive - 1);
    EXPECT_EQ(g->meter, 1);
    EXPECT_EQ(g->pickup_serial, r.coins + r.pouches);
  }
}

// Each shade kill adds one meter point. From 799 at 0 charges it reaches 800, which becomes a
// charge, resets the meter to 0 and sets nova_pulse to 30; from 798 it only reaches 799; at 2
// charges the meter stays at 799.
TEST(enemy_rewards, the_meter_fills_a_charge_at_800_below_two) {
  const struct {
    i32 charges, meter;
    i32 charges_after, meter_after;
    u32 pulse;
  } rows[] = {{0, 799, 1, 0, 30}, {1, 798, 1, 799, 0}, {2, 799, 2, 799, 0}};
  for (const auto& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->charges = r.charges;
    g->meter = r.meter;
    enemy_defeated(g, (u32)enemy_spawn(g, EN_SHADE, 0, 0));
    EXPECT_EQ(g->charges, r.charges_after);
    EXPECT_EQ(g->meter, r.meter_after);
    EXPECT_EQ(g->nova_pulse, r.pulse);
  }
}

// With greed 1 the Warden pays 50, the Hollow King 100 and the Pale Stag 60. An Eclipse pays 5000
// in a standard run or 3000 in a quick one, drops no chest, counts no boss kill and takes one from
// g->eclipses.
TEST(enemy_rewards, bosses_pay_gold_a_chest_and_the_big_feedback) {
  struct row {
    u32 type, run_mode;
    u32 gold, chests, warden, king, eclipse;
  };
  const row rows[] = {
      {EN_WARDEN, RUN_STANDARD, 50, 1, 1, 0, 0},
      {EN_HOLLOW_KING, RUN_STANDARD, 100, 1, 0, 1, 0},
      {EN_PALE_STAG, RUN_QUICK, 60, 1, 0, 0, 0},
      {EN_ECLIPSE, RUN_STANDARD, 5000, 0, 0, 0, 1},
      {EN_ECLIPSE, RUN_QUICK, 3000, 0, 0, 0, 1},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->greed = 1.0f;
    g->run_mode = r.run_mode;
    g->level = 4;
    i32 s = enemy_spawn(g, r.type, 120, -30);
    enemy_make_boss(g, (u32)s);
    u32 eclipses = g->eclipses;
    // Cleared just before the defeat, so rumble_frame_effect reads only this kill's effect.
    rumble_frame_clear();
    enemy_defeated(g, (u32)s);
    EXPECT_EQ(g->gold, r.gold) << r.type;
    EXPECT_EQ(g->gold_bosses, r.gold);
    EXPECT_EQ(g->chests_dropped, r.chests);
    if (r.chests) {
      EXPECT_EQ(g->pickup[0].kind, (u32)PICKUP_CHEST);
      EXPECT_EQ(g->pickup[0].aux, 3u);
    }
    EXPECT_EQ(g->warden_kills, r.warden);
    EXPECT_EQ(g->king_kills, r.king);
    EXPECT_EQ(g->eclipse_kills, r.eclipse);
    EXPECT_EQ(g->boss_kills, 1u - r.eclipse);
    EXPECT_EQ(g->eclipses, eclipses - r.eclipse);
    EXPECT_EQ(rumble_frame_effect(), (int)RUMBLE_BOSS_DEFEAT);
    EXPECT_EQ(g->hitstop, 6u);
    EXPECT_EQ(g->flash_colour, 0x3C2D0Au);
    EXPECT_EQ(g->slowmo[0].scale, 0.3f);
    EXPECT_FLOAT_EQ(g->trauma, 0.6f);  // 0.8 asked, 0.6 a tick
    EXPECT_EQ(g->fx_wave[2].delay, 12.0f);
    EXPECT_EQ(g->fx_wave[2].r_to, 200.0f);
    EXPECT_EQ(g->mote[0].value, (u32)enemy_types[r.type].xp);
  }
  // Cleared again so the last row's rumble does not carry into later tests.
  rumble_frame_clear();
}

// Elites pay a chest and a 20-point mote each; the chest tip sets bit 4 and its banner, and their
// slow-motion is 0.4, not a boss's 0.3.
TEST(enemy_rewards, elites_drop_a_chest_and_the_tip_shows_once) {
  run_fixture f;
  game_state* g = f.g;
  for (int i = 0; i < 2; i++) {
    i32 s = enemy_spawn(g, EN_SHADE, 10.0f * (f32)i, 0);
    enemy_make_elite(g, (u32)s);
    enemy_defeated(g, (u32)s);
  }
  EXPECT_EQ(g->elite_kills, 2u);
  EXPECT_EQ(g->chests_dropped, 2u);
  EXPECT_EQ(g->pickup[1].kind, (u32)PICKUP_CHEST);
  EXPECT_EQ(g->pickup[1].aux, 0u);
  EXPECT_EQ(g->mote[0].value, 20u);
  EXPECT_EQ(g->mote[1].value, 20u);
  EXPECT_TRUE(g->tips & 4u);
  EXPECT_STREQ((const char*)g->banner.text, "walk over chests");
  EXPECT_EQ(g->minor_qn, 0u);
  EXPECT_EQ(g->slowmo[0].scale, 0.4f);
  // A chest that finds no room counts nothing and shows no tip.
  run_fixture h;
  // With every pickup slot already holding a chest the elite's chest finds no room: pickup_drops
  // still reaches 1 while chests_dropped and the tip bit stay clear.
  for (pickup& p : h.g->pickup) p.kind = PICKUP_CHEST;
  i32 s = enemy_spawn(h.g, EN_SHADE, 0, 0);
  enemy_make_elite(h.g, (u32)s);
  enemy_defeated(h.g, (u32)s);
  EXPECT_EQ(h.g->chests_dropped, 0u);
  EXPECT_EQ(h.g->pickup_drops, 1u);
  EXPECT_FALSE(h.g->tips & 4u);
}

TEST(enemy_rewards, a_cinder_bursts_in_the_allegiance_of_what_killed_it) {
  for (u32 hostile = 0; hostile < 2; hostile++) {
    run_fixture f;
    game_state* g = f.g;
    i32 s = enemy_spawn(g, EN_CINDER, 200, 0);
    {
      // The scope sets the source's allegiance only around the defeat; the blast copies it and
      // deals 40 scaled by enemy_hp_scale out to radius 64.
      ring_context_scope source(0, hostile);
      enemy_defeated(g, (u32)s);
    }
    EXPECT_EQ(g->fx_ring[0].kind, (u32)RING_BLAST);
    EXPECT_EQ(g->fx_ring[0].hostile, hostile);
    EXPECT_EQ(g->fx_ring[0].r_max, 64.0f);
    EXPECT_FLOAT_EQ(g->fx_ring[0].dmg, 40.0f * enemy_hp_scale(g));
    EXPECT_EQ(g->blasts_hostile, hostile);
  }
}

TEST(enemy_rewards, empty_dead_or_outside_slots_pay_nothing) {
  run_fixture f;
  game_state* g = f.g;
  i32 s = enemy_spawn(g, EN_SHADE, 0, 0);
  g->enemy_slot[s].flags |= EF_DEAD;
  enemy_defeated(g, (u32)s);
  // Slot 7 was never spawned into and ENEMY_SLOTS is one past the last slot; with the dead slot
  // above, none of the three calls adds a kill or a particle.
  enemy_defeated(g, 7);  // empty
  enemy_defeated(g, ENEMY_SLOTS);
  EXPECT_EQ(g->kills, 0u);
  EXPECT_EQ(g->part_new, 0u);
}
