// Level-up offers, the weighted draw, banishing, taking an offer, and
// chests: their roll, their draws of spawn_rng and their payout.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "tests/weapon_fixture.h"

namespace {

// The state of a xorshift32 stream whose next draw is x.
u32 undo_shift_left(u32 y, u32 s) {
  u32 x = y;
  for (u32 i = 0; i < 32 / s + 1; i++) x = y ^ (x << s);
  return x;
}
u32 undo_shift_right(u32 y, u32 s) {
  u32 x = y;
  for (u32 i = 0; i < 32 / s + 1; i++) x = y ^ (x >> s);
  return x;
}
u32 state_before(u32 draw) { return undo_shift_left(undo_shift_right(undo_shift_left(draw, 5), 17), 13); }

// The smallest draw x with (x W) >> 32 = r.
u32 first_draw_for(u64 r, u64 total) { return (u32)(((r << 32) + total - 1) / total); }

// A stream state whose next float draw lies in [lo, hi).
u32 seed_with_next_float(f32 lo, f32 hi) {
  for (u32 s = 1;; s++) {
    u32 c = s;
    f32 u = rng_float(&c);
    if (u >= lo && u < hi) return s;
  }
}

// Every weapon at 8 and every passive slot at its cap.
void max_everything(weapon_fixture& f) {
  for (u32 id : {IT_LANCE, IT_FLARE, IT_ARC, IT_HALO, IT_SATELLITES, IT_PRISM}) set_weapon_level(f.g, id, 8);
  for (u32 id : {IT_SHELL, IT_TWIN, IT_LENS, IT_CROWN, IT_BLOOM, IT_DRIFT}) set_passive_level(f.g, id, 5);
}

}  // namespace

TEST(offers, weighted_pick_at_the_weight_boundaries) {
  struct pick_case {
    std::vector<u32> pool;
    u64 r;
    u32 want;
  };
  const pick_case cases[] = {
      {{IT_LANCE, IT_SATELLITES}, 0, IT_LANCE},        {{IT_LANCE, IT_SATELLITES}, 99, IT_LANCE},
      {{IT_LANCE, IT_SATELLITES}, 100, IT_SATELLITES}, {{IT_LANCE, IT_SATELLITES}, 179, IT_SATELLITES},
      {{IT_TWIN, IT_LANCE, IT_ARC}, 39, IT_TWIN},      {{IT_TWIN, IT_LANCE, IT_ARC}, 40, IT_LANCE},
      {{IT_TWIN, IT_LANCE, IT_ARC}, 139, IT_LANCE},    {{IT_TWIN, IT_LANCE, IT_ARC}, 140, IT_ARC},
  };
  for (const pick_case& c : cases) {
    u64 total = 0;
    for (u32 id : c.pool) total += item_offer_weight(id);
    // Both ends of the draws that give r.
    for (u32 draw : {first_draw_for(c.r, total), first_draw_for(c.r + 1, total) - 1}) {
      if (draw == 0) continue;  // the stream never yields 0
      weapon_fixture f;
      u32 pool[21];
      i32 n = (i32)c.pool.size();
      for (i32 i = 0; i < n; i++) pool[i] = c.pool[i];
      f.g->spawn_rng = state_before(draw);
      ASSERT_EQ(((u64)(draw) * total) >> 32, c.r);
      EXPECT_EQ(weighted_pick(f.g, pool, &n), c.want) << "r " << c.r;
      EXPECT_EQ(f.g->spawn_rng, draw);
      EXPECT_EQ(n, (i32)c.pool.size() - 1);
      // The rest moved up in order.
      u32 k = 0;
      for (u32 id : c.pool) {
        if (id == c.want) continue;
        EXPECT_EQ(pool[k++], id);
      }
    }
  }
}

TEST(offers, a_pool_of_one_still_takes_one_draw) {
  weapon_fixture f;
  u32 pool[21] = {IT_CROWN};
  i32 n = 1;
  u32 expect = f.g->spawn_rng;
  rng_next(&expect);
  EXPECT_EQ(weighted_pick(f.g, pool, &n), (u32)IT_CROWN);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(f.g->spawn_rng, expect);
}

TEST(offers, pools_follow_slots_levels_pool_and_banished) {
  weapon_fixture f;
  for (u32 id : {IT_LANCE, IT_FLARE, IT_ARC, IT_HALO, IT_SATELLITES}) set_weapon_level(f.g, id, 3);
  set_weapon_level(f.g, IT_FIREWORK, 8);  // at the top: no more offers of it
  set_passive_level(f.g, IT_TWIN, 1);
  set_passive_level(f.g, IT_CROWN, 5);
  f.g->snap.pool &= ~(1u << IT_CLOVER);
  f.g->banished = 1u << IT_LENS;
  u32 pool[21], owned[21];
  i32 n, owned_n;
  build_offer_pools(f.g, 1u << IT_ARC, pool, &n, owned, &owned_n);
  std::set<u32> in(pool, pool + n), up(owned, owned + owned_n);
  EXPECT_EQ(up, (std::set<u32>{IT_LANCE, IT_FLARE, IT_HALO, IT_SATELLITES, IT_TWIN}));
  for (u32 id = 0; id <= 20; id++) {
    const bool want = id != IT_ARC && id != IT_FIREWORK && id != IT_CROWN && id != IT_CLOVER && id != IT_LENS &&
                      id != IT_STARFALL && id != IT_PRISM;  // no weapon slot free
    EXPECT_EQ(in.count(id) == 1, want) << item_name(id);
  }
  for (i32 i = 1; i < n; i++) EXPECT_LT(pool[i - 1], pool[i]);
}

TEST(offers, level_up_offers_three_or_four_without_repeats) {
  struct count_case {
    f32 luck_override;
    u32 offers, draws;
  };
  // Nothing owned: one luck draw, then one per offer.
  const count_case cases[] = {{0.0f, 3, 4}, {1e9f, 4, 5}};
  for (const count_case& c : cases) {
    for (u32 seed = 1; seed < 40; seed++) {
      weapon_fixture f(0, seed);
      f.g->luck_override = c.luck_override;
      const u32 spawn = f.g->spawn_rng;
      roll_level_up_offers(f.g);
      EXPECT_EQ(f.g->offer_n, c.offers);
      EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), c.draws);
      std::set<u32> ids(f.g->offers, f.g->offers + f.g->offer_n);
      EXPECT_EQ(ids.size(), f.g->offer_n);
      for (u32 id : ids) EXPECT_LE(id, 20u);
    }
  }
  // A pool of two gives two.
  weapon_fixture f;
  f.g->snap.pool = 1u << IT_CROWN | 1u << IT_DRIFT;
  roll_level_up_offers(f.g);
  EXPECT_EQ(f.g->offer_n, 2u);
}

TEST(offers, a_level_up_always_offers_an_upgrade_when_one_exists) {
  u32 corrected = 0;
  for (u32 seed = 1; seed < 300; seed++) {
    weapon_fixture f(0, seed);
    f.give(IT_HALO, 2);
    u32 copy = f.g->spawn_rng;
    roll_level_up_offers(f.g);
    bool halo = false;
    for (u32 i = 0; i < f.g->offer_n; i++) halo |= f.g->offers[i] == IT_HALO;
    EXPECT_TRUE(halo) << seed;
    corrected += draws_between(copy, f.g->spawn_rng) == 5;  // the last offer was redrawn
  }
  EXPECT_GT(corrected, 100u);
}

TEST(offers, full_weapon_slots_never_offer_a_new_weapon) {
  for (u32 seed = 1; seed < 100; seed++) {
    weapon_fixture f(0, seed);
    for (u32 id : {IT_LANCE, IT_FLARE, IT_ARC, IT_HALO, IT_SATELLITES, IT_FIREWORK}) set_weapon_level(f.g, id, 2);
    f.g->luck_override = 1e9f;
    roll_level_up_offers(f.g);
    for (u32 i = 0; i < f.g->offer_n; i++) EXPECT_NE(f.g->offers[i], (u32)IT_STARFALL);
    for (u32 i = 0; i < f.g->offer_n; i++) EXPECT_NE(f.g->offers[i], (u32)IT_PRISM);
  }
}

TEST(offers, nothing_left_to_raise_gives_gold_and_heal_without_a_draw) {
  weapon_fixture f;
  max_everything(f);
  const u32 spawn = f.g->spawn_rng;
  roll_level_up_offers(f.g);
  EXPECT_EQ(f.g->offer_n, 2u);
  EXPECT_EQ(f.g->offers[0], (u32)IT_GOLD);
  EXPECT_EQ(f.g->offers[1], (u32)IT_HEAL);
  EXPECT_EQ(f.g->spawn_rng, spawn);
}

TEST(offers, banished_ids_never_return) {
  for (u32 seed = 1; seed < 200; seed++) {
    weapon_fixture f(0, seed);
    f.give(IT_LANCE, 1);
    f.g->banished = 1u << IT_LANCE | 1u << IT_FLARE | 1u << IT_TWIN | 1u << IT_CROWN;
    f.g->luck_override = 1e9f;
    roll_level_up_offers(f.g);
    for (u32 i = 0; i < f.g->offer_n; i++) EXPECT_FALSE(f.g->banished & (1u << f.g->offers[i])) << seed;
  }
}

TEST(offers, banishing) {
  // The only offer: the fallback pair.
  {
    weapon_fixture f;
    f.g->snap.pool = 1u << IT_CROWN;
    f.g->offer_n = 1;
    f.g->offers[0] = IT_CROWN;
    f.g->banishes = 2;
    EXPECT_EQ(banish_offer(f.g, 0), 1u);
    EXPECT_EQ(f.g->offer_n, 2u);
    EXPECT_EQ(f.g->offers[0], (u32)IT_GOLD);
    EXPECT_EQ(f.g->offers[1], (u32)IT_HEAL);
    EXPECT_EQ(f.g->banished, 1u << IT_CROWN);
    EXPECT_EQ(f.g->banishes, 1u);
    EXPECT_EQ(f.g->banished_n, 1u);
  }
  // Nothing to replace it with: it goes, the later ones move up.
  {
    weapon_fixture f;
    f.g->snap.pool = 1u << IT_CROWN | 1u << IT_DRIFT | 1u << IT_BLOOM;
    f.g->offer_n = 3;
    f.g->offers[0] = IT_CROWN;
    f.g->offers[1] = IT_DRIFT;
    f.g->offers[2] = IT_BLOOM;
    f.g->sel = 2;
    f.g->banishes = 1;
    const u32 spawn = f.g->spawn_rng;
    EXPECT_EQ(banish_offer(f.g, 1), 1u);
    EXPECT_EQ(f.g->offer_n, 2u);
    EXPECT_EQ(f.g->offers[0], (u32)IT_CROWN);
    EXPECT_EQ(f.g->offers[1], (u32)IT_BLOOM);
    EXPECT_EQ(f.g->sel, 1u);
    EXPECT_EQ(f.g->spawn_rng, spawn);
  }
  // No other offer is owned: the new one is an upgrade.
  {
    weapon_fixture f;
    f.give(IT_HALO, 2);
    f.g->offer_n = 3;
    f.g->offers[0] = IT_CROWN;
    f.g->offers[1] = IT_DRIFT;
    f.g->offers[2] = IT_BLOOM;
    f.g->banishes = 1;
    const u32 spawn = f.g->spawn_rng;
    EXPECT_EQ(banish_offer(f.g, 0), 1u);
    EXPECT_EQ(f.g->offers[0], (u32)IT_HALO);
    EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), 1u);
  }
  // Another offer is owned: any item but the others and the banished one.
  for (u32 seed = 1; seed < 60; seed++) {
    weapon_fixture f(0, seed);
    f.give(IT_HALO, 2);
    f.g->offer_n = 3;
    f.g->offers[0] = IT_HALO;
    f.g->offers[1] = IT_DRIFT;
    f.g->offers[2] = IT_BLOOM;
    f.g->banishes = 1;
    EXPECT_EQ(banish_offer(f.g, 1), 1u);
    const u32 id = f.g->offers[1];
    EXPECT_TRUE(id != IT_HALO && id != IT_DRIFT && id != IT_BLOOM && id <= 20) << id;
  }
  // Refusals.
  weapon_fixture f;
  f.g->offer_n = 2;
  f.g->offers[0] = IT_GOLD;
  f.g->offers[1] = IT_CROWN;
  EXPECT_EQ(banish_offer(f.g, 1), 0u);  // none left
  f.g->banishes = 1;
  EXPECT_EQ(banish_offer(f.g, 0), 0u);  // not an item
  EXPECT_EQ(banish_offer(f.g, 2), 0u);  // beyond the offers
  f.g->offer_n = 77;                    // damaged: at most four are read
  EXPECT_EQ(banish_offer(f.g, 4), 0u);
  EXPECT_EQ(f.g->banishes, 1u);
}

TEST(offers, taking_an_offer) {
  struct take_case {
    const char* what;
    u32 id;
    u32 run_mode;
    u32 level_after;
    u32 gold;
    f32 hp;
  };
  const take_case cases[] = {
      {"new weapon", IT_ARC, 0, 1, 0, 50},    {"weapon up", IT_HALO, 0, 4, 0, 50},
      {"new passive", IT_LENS, 0, 1, 0, 50},  {"TWIN to its cap", IT_TWIN, 0, 2, 0, 50},
      {"gold", IT_GOLD, 0, 0, 25, 50},        {"gold in QUICK", IT_GOLD, 1, 0, 15, 50},
      {"heal", IT_HEAL, 0, 0, 0, 80},
  };
  for (const take_case& c : cases) {
    weapon_fixture f;
    f.g->run_mode = c.run_mode;
    f.give(IT_HALO, 3);
    set_passive_level(f.g, IT_TWIN, 1);
    f.g->hp = 50.0f;
    apply_offer(f.g, c.id);
    if (c.id <= 20) {
      EXPECT_EQ(item_level(f.g, c.id), c.level_after) << c.what;
    }
    EXPECT_EQ(f.g->gold, c.gold) << c.what;
    EXPECT_EQ(f.g->gold_other, c.gold) << c.what;
    EXPECT_FLOAT_EQ(f.g->hp, c.hp) << c.what;
  }
  weapon_fixture f;
  f.g->hp = 90.0f;
  apply_offer(f.g, IT_HEAL);
  EXPECT_FLOAT_EQ(f.g->hp, 100.0f);
  set_passive_level(f.g, IT_TWIN, 2);
  apply_offer(f.g, IT_TWIN);
  EXPECT_EQ(item_level(f.g, IT_TWIN), 2u);
}

TEST(offers, chest_count) {
  struct count_case {
    const char* what;
    u32 opened;
    f32 luck;
    i32 forced;
    u32 override_n;
    u32 seed;
    u32 count;
    bool count_draw;
  };
  const u32 mid = seed_with_next_float(0.05f, 0.1f), low = seed_with_next_float(0.0f, 0.05f);
  const u32 high = seed_with_next_float(0.2f, 1.0f);
  const count_case cases[] = {
      {"first chest", 0, 1e9f, 0, 0, mid, 1, false}, {"five", 1, 1.0f, 0, 0, low, 5, true},
      {"three", 1, 1.0f, 0, 0, mid, 3, true},        {"one", 1, 1.0f, 0, 0, high, 1, true},
      {"lucky", 1, 2.0f, 0, 0, mid, 5, true},        {"forced", 1, 1.0f, 3, 0, mid, 3, false},
      {"forced above 5", 1, 1.0f, 9, 0, mid, 5, false}, {"debug override", 0, 1.0f, 1, 4, mid, 4, false},
      {"override above 5", 1, 1.0f, 0, 8, mid, 5, false},
  };
  for (const count_case& c : cases) {
    weapon_fixture f;
    f.g->chests_opened = c.opened;
    f.g->chest_n_override = c.override_n;
    f.g->spawn_rng = c.seed;
    recompute_stats(f.g);
    f.g->luck = c.luck;
    EXPECT_EQ(roll_chest(f.g, c.forced), c.count) << c.what;
    EXPECT_EQ(f.g->chest_n, c.count) << c.what;
    // No candidate to raise: each item is gold without a draw; one draw pays.
    EXPECT_EQ(draws_between(c.seed, f.g->spawn_rng), (c.count_draw ? 2u : 1u)) << c.what;
    for (u32 i = 0; i < c.count; i++) EXPECT_EQ(f.g->chest_it[i], (u32)IT_GOLD) << c.what;
  }
}

TEST(offers, chest_evolutions_need_300_s_and_come_first) {
  struct evo_case {
    f32 tl;
    i32 forced;
    bool flare_ready;        // FLARE's partner owned as well as LANCE's
    std::vector<u32> items;  // 999: any upgrade
  };
  const evo_case cases[] = {
      {299.9f, 1, true, {999}},
      {300.0f, 1, true, {ITEM_EVOLUTION + IT_LANCE}},
      {300.0f, 3, false, {ITEM_EVOLUTION + IT_LANCE, 999, 999}},  // once, then two other items
      {300.0f, 3, true, {ITEM_EVOLUTION + IT_LANCE, ITEM_EVOLUTION + IT_FLARE, 999}},
      {300.0f, 5, true, {ITEM_EVOLUTION + IT_LANCE, ITEM_EVOLUTION + IT_FLARE, 999, 999, 999}},
  };
  for (const evo_case& c : cases) {
    weapon_fixture f;
    f.give(IT_HALO, 3);
    f.give(IT_LANCE, 8);
    f.give(IT_FLARE, 8);
    f.give(IT_ARC, 8);  // its partner is not owned
    set_passive_level(f.g, IT_CLOCKWORK, 1);
    if (c.flare_ready) set_passive_level(f.g, IT_TAILWIND, 1);
    f.g->chests_opened = 2;
    f.g->tl = c.tl;
    ASSERT_EQ(roll_chest(f.g, c.forced), c.items.size());
    for (size_t i = 0; i < c.items.size(); i++) {
      const u32 it = f.g->chest_it[i];
      if (c.items[i] != 999) {
        EXPECT_EQ(it, c.items[i]) << c.tl << " item " << i;
        EXPECT_EQ(f.g->chest_lv[i], 8u);
      } else {
        // Weapons at 8 are no candidates; only HALO and the passives below their cap.
        EXPECT_TRUE(it == IT_HALO || it == IT_CLOCKWORK || (c.flare_ready && it == IT_TAILWIND)) << it;
      }
    }
    // The copy rose, the slots did not.
    EXPECT_EQ(f.g->weapon_slot[1].evolved, 0u);
  }
}

TEST(offers, one_chest_can_raise_the_same_item_twice) {
  weapon_fixture f;
  f.give(IT_FLARE, 6);
  f.g->chests_opened = 1;
  const u32 spawn = f.g->spawn_rng;
  EXPECT_EQ(roll_chest(f.g, 3), 3u);
  EXPECT_EQ(f.g->chest_it[0], (u32)IT_FLARE);
  EXPECT_EQ(f.g->chest_lv[0], 6u);
  EXPECT_EQ(f.g->chest_it[1], (u32)IT_FLARE);
  EXPECT_EQ(f.g->chest_lv[1], 7u);
  EXPECT_EQ(f.g->chest_it[2], (u32)IT_GOLD);  // at 8 it is no candidate any more
  EXPECT_EQ(f.g->chest_lv[2], 0u);
  EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), 3u);  // two picks and the gold
  EXPECT_EQ(item_level(f.g, IT_FLARE), 6u);
}

// floor((20 + 40 u) x greed), in QUICK floor((20 + 40 u) x (greed x 0.6)),
// with u the 24-bit draw m / 2^24 and greed 1 + 0.1 x the GREED rank. The
// QUICK factor scales greed first: ((20 + 40 u) x greed) x 0.6 would give 15
// and 53 for the last two draws.
TEST(offers, chest_gold_scales_with_greed_and_quick) {
  struct gold_case {
    u32 run_mode, greed_rank, m;
    u32 gold;
  };
  const gold_case cases[] = {
      {RUN_STANDARD, 0, 1, 20},
      {RUN_QUICK, 0, 1, 12},
      {RUN_STANDARD, 3, 215092, 26},
      {RUN_QUICK, 3, 215092, 16},
      {RUN_QUICK, 5, 16777215, 54},
  };
  for (const gold_case& c : cases) {
    weapon_fixture f;  // empty slots: one gold item, and the gold is the only draw
    f.g->run_mode = c.run_mode;
    f.g->snap.power[PU_GREED] = c.greed_rank;
    recompute_stats(f.g);
    set_next_draw(&f.g->spawn_rng, c.m << 8);
    const u32 spawn = f.g->spawn_rng;
    EXPECT_EQ(roll_chest(f.g, 0), 1u);
    EXPECT_EQ(draws_between(spawn, f.g->spawn_rng), 1u);
    EXPECT_EQ(f.g->chest_gold, c.gold) << c.run_mode << " rank " << c.greed_rank << " m " << c.m;
  }
}

TEST(offers, opening_a_chest_pays_every_item_and_the_gold) {
  for (u32 run_mode : {0u, 1u}) {
    weapon_fixture f;
    f.g->run_mode = run_mode;
    f.give(IT_LANCE, 8);
    f.give(IT_FLARE, 2);
    set_passive_level(f.g, IT_CLOCKWORK, 4);
    f.g->chest_n = 5;
    const u32 items[5] = {ITEM_EVOLUTION + IT_LANCE, IT_FLARE, IT_FLARE, IT_GOLD, IT_CLOCKWORK};
    for (u32 i = 0; i < 5; i++) f.g->chest_it[i] = items[i];
    f.g->chest_gold = 30;
    apply_chest(f.g);
    EXPECT_EQ(f.g->weapon_slot[0].evolved, 1u);
    EXPECT_FLOAT_EQ(f.g->weapon_slot[0].dmg, 15.0f);  // the stats follow: STARLANCE
    EXPECT_EQ(item_level(f.g, IT_FLARE), 4u);
    EXPECT_EQ(item_level(f.g, IT_CLOCKWORK), 5u);
    const u32 gold = (run_mode ? 15u : 25u) + 30u;
    EXPECT_EQ(f.g->gold, gold);
    EXPECT_EQ(f.g->gold_chests, gold);
    EXPECT_EQ(f.g->evolutions, 1u);
  }
  // An empty chest pays only its gold; a damaged count reads five items.
  weapon_fixture f;
  f.g->chest_gold = 12;
  apply_chest(f.g);
  EXPECT_EQ(f.g->gold, 12u);
  f.g->chest_n = 1000;
  for (u32& it : f.g->chest_it) it = IT_GOLD;
  apply_chest(f.g);
  EXPECT_EQ(f.g->gold, 12u + 5 * 25u + 12u);
}
