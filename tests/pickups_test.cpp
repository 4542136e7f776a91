/*
 * Tests the pickup pool through spawn_pickup, which places a pickup or counts a drop, and
 * update_pickups, which ages, attracts, collects or removes pickups each tick. Table tests build a
 * fresh run_fixture for each row, so no row sees another row's pool, gold or mode. The tests cover
 * replacement in a full pool, when a chest opens, greed-scaled gold, the magnet, removal of far
 * pickups, each lantern drop's effect and the stasis banner.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/effects.h"
#include "game/motes.h"
#include "game/pickups.h"
#include "tests/enemy_fixture.h"

namespace {

// One tick at 60 steps a second; an unopened chest's age must be exactly three of these.
constexpr f32 k_pickups_dt = 1.0f / 60.0f;

// Fills the pool with `kind` everywhere (serials 100 down to 69, so slot 31
// is the oldest), then applies the overrides {slot, kind, serial}.
struct override_entry {
  i32 slot;
  u32 kind, serial;
};

void fill(game_state* g, u32 kind, std::initializer_list<override_entry> changes) {
  for (u32 i = 0; i < PICKUP_SLOTS; i++) {
    g->pickup[i] = pickup{};
    g->pickup[i].kind = kind;
    g->pickup[i].serial = 100 - i;
    g->pickup[i].x = 500.0f;
  }
  for (const override_entry& c : changes) {
    // A negative slot marks an unused override, so rows can pass {-1, 0, 0} for no change.
    if (c.slot < 0) continue;
    g->pickup[c.slot].kind = c.kind;
    g->pickup[c.slot].serial = c.serial;
  }
  // With the counter at 200, the next spawn must stamp serial 201, which the replacement test
  // checks.
  g->pickup_serial = 200;
}

}  // namespace

TEST(pickups, replacement_rules_of_a_full_pool) {
  struct row {
    const char* what;
    u32 fill_kind;
    override_entry a, b;
    u32 new_kind;
    i32 slot;
    u32 drops;
  };
  // Each row gives the base kind, two overrides, the kind spawned, the expected slot (-1 for none)
  // and the drop count. In the heart row, slot 5 (a coin, serial 50) and slot 9 (a pouch, serial
  // 20) compete, and the heart lands in 9, the lower serial. In the first chest row, slot 31 is
  // already a chest, so the new chest takes slot 30 (serial 70). A kind of 0 leaves slot 6 free.
  const row rows[] = {
      {"free slot", PICKUP_HEART, {6, 0, 0}, {-1, 0, 0}, PICKUP_COIN, 6, 0},
      {"heart into hearts", PICKUP_HEART, {-1, 0, 0}, {-1, 0, 0}, PICKUP_HEART, -1, 1},
      {"chest takes the oldest non-chest", PICKUP_HEART, {31, PICKUP_CHEST, 1}, {-1, 0, 0}, PICKUP_CHEST, 30, 0},
      {"heart takes the oldest coin", PICKUP_HEART, {5, PICKUP_COIN, 50}, {9, PICKUP_POUCH, 20}, PICKUP_HEART, 9, 0},
      {"chest prefers a coin", PICKUP_MAGNET, {5, PICKUP_COIN, 50}, {-1, 0, 0}, PICKUP_CHEST, 5, 0},
      {"coin into a full pool", PICKUP_COIN, {-1, 0, 0}, {-1, 0, 0}, PICKUP_COIN, -1, 1},
      {"pouch into a full pool", PICKUP_HEART, {-1, 0, 0}, {-1, 0, 0}, PICKUP_POUCH, -1, 1},
      {"chest into chests", PICKUP_CHEST, {-1, 0, 0}, {-1, 0, 0}, PICKUP_CHEST, -1, 1},
      {"stasis into chests", PICKUP_CHEST, {-1, 0, 0}, {-1, 0, 0}, PICKUP_STASIS, -1, 1},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    fill(g, r.fill_kind, {r.a, r.b});
    // The return is the slot used, or -1 when the pickup is dropped and pickup_drops rises.
    i32 slot = spawn_pickup(g, r.new_kind, 10, 20);
    EXPECT_EQ(slot, r.slot) << r.what;
    EXPECT_EQ(g->pickup_drops, r.drops) << r.what;
    if (slot >= 0) {
      const pickup* p = &g->pickup[slot];
      EXPECT_EQ(p->kind, r.new_kind) << r.what;
      EXPECT_EQ(p->serial, 201u) << r.what;
      EXPECT_EQ(p->x, 10.0f);
      EXPECT_EQ(p->age, 0.0f);
      EXPECT_EQ(p->aux, 0u);
    }
  }
}

TEST(pickups, a_chest_opens_only_when_playing_outside_stress_runs) {
  struct row {
    u32 rmode, stress, collect;
    f32 x;
    u32 aux, opened, chest_n;
  };
  // At x 24.0 the chest opens and at 24.5 it does not, so the reach lies between the two.
  const row rows[] = {
      {RMODE_PLAYING, 0, 1, 24.0f, 3, 1, 3},     {RMODE_PLAYING, 0, 1, 24.5f, 3, 0, 0},
      {RMODE_LEVELUP_LEAD, 0, 1, 0.0f, 3, 0, 0}, {RMODE_DYING, 0, 0, 0.0f, 3, 0, 0},
      {RMODE_PLAYING, 1, 1, 0.0f, 3, 0, 0},
      {RMODE_PLAYING, 0, 1, 0.0f, 1000, 1, 5},  // a damaged count asks for no more than 5
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->rmode = r.rmode;
    g->stress = r.stress;
    // A buffered nova lets the opened rows show that opening a chest clears nova_buf.
    g->nova_buf = 5;
    i32 s = spawn_pickup(g, PICKUP_CHEST, r.x, 0);
    g->pickup[s].aux = r.aux;
    for (int i = 0; i < 3; i++) update_pickups(g, r.collect, k_pickups_dt);
    EXPECT_EQ(g->chests_opened, r.opened) << r.rmode << " " << r.x;
    EXPECT_EQ(g->pickup[s].kind, r.opened ? 0u : (u32)PICKUP_CHEST);
    if (r.opened) {
      EXPECT_EQ(g->rmode, (u32)RMODE_CHEST);
      EXPECT_EQ(g->chest_n, r.chest_n);  // the chest's count reached the roll
      EXPECT_EQ(g->rmode_tick, 0u);
      EXPECT_EQ(g->page_gen, 1u);
      EXPECT_EQ(g->nova_buf, 0);
      EXPECT_EQ(g->menu_hold, -1);
    } else {
      EXPECT_EQ(g->pickup[s].age, 3.0f * k_pickups_dt);  // chests never expire
    }
  }
}

TEST(pickups, coins_and_pouches_pay_greed_scaled_gold) {
  struct row {
    u32 kind, run_mode;
    f32 greed;
    u32 gold;
  };
  // The rows fit floor(base x factor x greed), with base 1 for a coin, base 10 for a pouch and a
  // QUICK factor of 0.6. A QUICK pouch pays 6, a QUICK coin at greed 2 pays floor(1.2) = 1, and a
  // STANDARD pouch at greed 1.55 pays floor(15.5) = 15.
  const row rows[] = {
      {PICKUP_COIN, RUN_STANDARD, 1.0f, 1},
      {PICKUP_COIN, RUN_QUICK, 1.0f, 0},  // floor(0.6): nothing, as written
      {PICKUP_COIN, RUN_QUICK, 2.0f, 1},
      {PICKUP_POUCH, RUN_STANDARD, 1.0f, 10},
      {PICKUP_POUCH, RUN_QUICK, 1.0f, 6},
      {PICKUP_POUCH, RUN_STANDARD, 1.55f, 15},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->run_mode = r.run_mode;
    g->greed = r.greed;
    // A magnet radius of 40 covers the pickup spawned 30 px out, so it is drawn in and taken
    // within the ten ticks allowed.
    g->magnet = 40.0f;
    spawn_pickup(g, r.kind, 30, 0);
    for (int i = 0; i < 10 && g->pickup[0].kind; i++) update_pickups(g, 1, k_pickups_dt);
    EXPECT_EQ(g->pickup[0].kind, 0u) << r.kind << " " << r.run_mode << " " << r.greed;
    EXPECT_EQ(g->gold, r.gold) << r.kind << " " << r.run_mode << " " << r.greed;
    EXPECT_EQ(g->gold_pickups, r.gold);
    // Only a pouch raises a popup.
    EXPECT_EQ(g->popup[0].life > 0.0f, r.kind == PICKUP_POUCH);
  }
}

TEST(pickups, coins_rest_outside_the_magnet_and_only_fly_while_dying) {
  run_fixture f;
  game_state* g = f.g;
  g->greed = 1.0f;
  g->magnet = 40.0f;
  spawn_pickup(g, PICKUP_COIN, 45, 0);
  spawn_pickup(g, PICKUP_COIN, 0, 20);
  // With collect 0, neither coin pays. The coin 45 px out, beyond the magnet of 40, keeps its x.
  // The coin 20 px away still moves to y 0 but is not taken.
  for (int i = 0; i < 20; i++) update_pickups(g, 0, k_pickups_dt);
  EXPECT_EQ(g->pickup[0].x, 45.0f);
  EXPECT_EQ(g->pickup[1].kind, (u32)PICKUP_COIN);
  EXPECT_EQ(g->pickup[1].y, 0.0f);
  EXPECT_EQ(g->gold, 0u);
  // Far away everything but a chest is gone.
  spawn_pickup(g, PICKUP_HEART, 1401, 0);
  spawn_pickup(g, PICKUP_CHEST, 5000, 0);
  // One tick removes the heart 1401 px away but keeps the chest at 5000.
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->pickup[2].kind, 0u);
  EXPECT_EQ(g->pickup[3].kind, (u32)PICKUP_CHEST);
}

TEST(pickups, lantern_drops_take_effect_within_20_px) {
  run_fixture f;
  game_state* g = f.g;
  g->greed = 1.0f;
  g->hp = 80.0f;
  spawn_pickup(g, PICKUP_HEART, 20.5f, 0);
  // At 20.5 px the heart is not taken; moved to 20.0 it is, so the reach of 20 px is inclusive.
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->hp, 80.0f);
  g->pickup[0].x = 20.0f;
  update_pickups(g, 0, k_pickups_dt);  // not while dying
  EXPECT_EQ(g->hp, 80.0f);
  // Healing 80 + 30 would give 110; hp is held at 100, yet the popup shows the full +30 and 16
  // particles are added.
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->hp, 100.0f);  // capped at hp_max
  EXPECT_STREQ((const char*)g->popup[0].text, "+30 HP");
  EXPECT_EQ(g->part_new, 16u);

  // Gold cache: 10 + the top 4 bits of one spawn draw.
  set_next_draw(&g->spawn_rng, 0xF0000000u);
  // after is the generator state one draw later. The cache must use exactly that one draw, whose
  // top 4 bits, 15, make 10 + 15 = 25 gold.
  u32 after = stepped(g->spawn_rng, 1);
  spawn_pickup(g, PICKUP_GOLD_CACHE, 0, 0);
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->gold, 25u);
  EXPECT_EQ(g->spawn_rng, after);

  // Nova shard: a charge below 2, else 25 gold.
  g->charges = 1;
  spawn_pickup(g, PICKUP_NOVA_SHARD, 0, 0);
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->charges, 2);
  EXPECT_EQ(g->nova_pulse, 30u);
  spawn_pickup(g, PICKUP_NOVA_SHARD, 0, 0);
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->charges, 2);
  EXPECT_EQ(g->gold, 50u);

  // Magnet: every mote flies to the player, wherever it rests.
  spawn_mote(g, 1, 900, 0);
  spawn_mote(g, 1, 0, -700);
  // This mote is already flying at 450, so the magnet is seen to keep that speed while the resting
  // mote gets 300.
  g->mote[1].flying = 1;
  g->mote[1].v = 450.0f;
  spawn_pickup(g, PICKUP_MAGNET, 0, 0);
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->mote[0].flying, 2u);
  EXPECT_EQ(g->mote[0].v, 300.0f);
  EXPECT_EQ(g->mote[1].flying, 2u);
  EXPECT_EQ(g->mote[1].v, 450.0f);
  update_motes(g, 1, k_pickups_dt);
  EXPECT_LT(g->mote[0].x, 900.0f);
}

TEST(pickups, stasis_holds_its_banner_until_it_runs_out) {
  run_fixture f;
  game_state* g = f.g;
  show_tip(g, "first");
  // A tip is already showing, so the stasis banner goes into banner_queue (minor_qn 1) with a hold
  // of 351, while stasis itself is set to 6.
  spawn_pickup(g, PICKUP_STASIS, 0, 0);
  update_pickups(g, 1, k_pickups_dt);
  EXPECT_EQ(g->stasis, 6.0f);
  EXPECT_EQ(g->flash_colour, 0x14323Cu);
  ASSERT_EQ(g->minor_qn, 1u);
  EXPECT_STREQ((const char*)g->banner_queue[0].text, "STASIS 6");
  EXPECT_EQ(g->banner_queue[0].hold, 351u);
  EXPECT_EQ(g->banner.hold, 60u);  // the other banner keeps its own hold
}
