// The POWER UPS shop: prices, buying, refunds, filling to a budget and the
// effect texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "progress/catalogue.h"
#include "progress/meta_progress.h"
#include "progress/powerups.h"

namespace {

meta_progress fresh_meta() {
  meta_progress m;
  meta_defaults(&m);
  return m;
}

std::string effect(const meta_progress& m, u32 i) {
  char buf[96];
  powerup_effect_text(&m, i, buf, sizeof buf);
  return buf;
}

// Each power up alone at rank 0, at rank 1 and at its maximum: the price
// ((3 S + 100) x base x (rank + 1)) / 100 with S the ranks owned, 0 when
// maxed, and the effect text.
TEST(powerups, prices_and_effect_texts_at_rank_0_1_and_max) {
  struct row {
    u32 id;
    u32 price0, price1;
    const char *text0, *text1, *text_max;
  } rows[] = {
      {0, 60, 123, "+5% damage per rank (now +0%)", "+5% damage per rank (now +5%)",
       "+5% damage per rank (now +25%)"},
      {1, 150, 309, "+1 armor per rank (now +0)", "+1 armor per rank (now +1)", "+1 armor per rank (now +3)"},
      {2, 60, 123, "+10% max HP per rank (now +0%)", "+10% max HP per rank (now +10%)",
       "+10% max HP per rank (now +30%)"},
      {3, 60, 123, "+0.1 HP/s per rank (now +0.0 HP/s)", "+0.1 HP/s per rank (now +0.1 HP/s)",
       "+0.1 HP/s per rank (now +0.5 HP/s)"},
      {4, 250, 515, "-2.5% cooldown per rank (now -0.0%)", "-2.5% cooldown per rank (now -2.5%)",
       "-2.5% cooldown per rank (now -5.0%)"},
      {5, 100, 206, "+5% area per rank (now +0%)", "+5% area per rank (now +5%)", "+5% area per rank (now +10%)"},
      {6, 80, 164, "+10% projectile speed per rank (now +0%)", "+10% projectile speed per rank (now +10%)",
       "+10% projectile speed per rank (now +20%)"},
      {7, 80, 164, "+15% duration per rank (now +0%)", "+15% duration per rank (now +15%)",
       "+15% duration per rank (now +30%)"},
      {8, 1500, 0, "+1 amount per rank (now +0)", "+1 amount per rank (now +1)", "+1 amount per rank (now +1)"},
      {9, 80, 164, "+5% move speed per rank (now +0%)", "+5% move speed per rank (now +5%)",
       "+5% move speed per rank (now +10%)"},
      {10, 60, 123, "+25% pickup range per rank (now +0%)", "+25% pickup range per rank (now +25%)",
       "+25% pickup range per rank (now +50%)"},
      {11, 150, 309, "+10% luck per rank (now +0%)", "+10% luck per rank (now +10%)",
       "+10% luck per rank (now +30%)"},
      {12, 100, 206, "+3% XP per rank (now +0%)", "+3% XP per rank (now +3%)", "+3% XP per rank (now +15%)"},
      {13, 60, 123, "+10% gold per rank (now +0%)", "+10% gold per rank (now +10%)",
       "+10% gold per rank (now +50%)"},
      {14, 2000, 0, "one revive per run (now +0)", "one revive per run (now +1)", "one revive per run (now +1)"},
      {15, 300, 618, "+1 reroll per run (now +0)", "+1 reroll per run (now +1)", "+1 reroll per run (now +2)"},
      {16, 50, 103, "+1 skip per run (now +0)", "+1 skip per run (now +1)", "+1 skip per run (now +2)"},
      {17, 50, 103, "+1 banish per run (now +0)", "+1 banish per run (now +1)", "+1 banish per run (now +2)"},
  };
  static const u32 max_rank[18] = {5, 3, 3, 5, 2, 2, 2, 2, 1, 2, 2, 3, 5, 5, 1, 2, 2, 2};
  for (const row& r : rows) {
    SCOPED_TRACE(powerup_name(r.id));
    meta_progress m = fresh_meta();
    EXPECT_EQ(powerup_price(&m, r.id), r.price0);
    EXPECT_EQ(effect(m, r.id), r.text0);
    m.shop[r.id] = 1;
    EXPECT_EQ(powerup_price(&m, r.id), r.price1);
    EXPECT_EQ(effect(m, r.id), r.text1);
    m.shop[r.id] = max_rank[r.id];
    EXPECT_EQ(powerup_price(&m, r.id), 0u);
    EXPECT_EQ(effect(m, r.id), r.text_max);
  }
  meta_progress m = fresh_meta();
  EXPECT_EQ(powerup_price(&m, 18), 0u);
  EXPECT_STREQ(powerup_name(18), "?");
}

TEST(powerups, every_rank_owned_raises_every_price) {
  meta_progress m = fresh_meta();
  m.shop[0] = 4;  // S = 4: (112 x 60 x 5) / 100
  EXPECT_EQ(powerup_price(&m, 0), 336u);
  m.shop[0] = 0;
  m.shop[15] = 2;
  m.shop[12] = 5;
  m.shop[1] = 3;  // S = 10: (130 x 60) / 100
  EXPECT_EQ(powerup_price(&m, 0), 78u);
  m.shop[0] = 2;  // S = 12: (136 x 60 x 3) / 100 = 244.8, truncated
  EXPECT_EQ(powerup_price(&m, 0), 244u);
}

TEST(powerups, buy) {
  meta_progress m = fresh_meta();
  m.meta_gold = 200;
  EXPECT_EQ(powerup_buy(&m, 0), 1u);  // 60
  EXPECT_EQ(m.meta_gold, 140u);
  EXPECT_EQ(m.meta_spent, 60u);
  EXPECT_EQ(m.shop[0], 1u);
  EXPECT_EQ(powerup_buy(&m, 0), 1u);  // 123
  EXPECT_EQ(m.meta_gold, 17u);
  EXPECT_EQ(m.meta_spent, 183u);
  EXPECT_EQ(powerup_buy(&m, 0), 0u);  // not enough gold: nothing changes
  EXPECT_EQ(m.meta_gold, 17u);
  EXPECT_EQ(m.shop[0], 2u);
  m.meta_gold = 999999;
  EXPECT_EQ(powerup_buy(&m, 8), 1u);
  EXPECT_EQ(powerup_buy(&m, 8), 0u);  // maxed
  EXPECT_EQ(m.shop[8], 1u);
  EXPECT_EQ(powerup_buy(&m, 18), 0u);
}

TEST(powerups, refund_all_returns_spent_up_to_the_cap) {
  struct row {
    u32 gold, spent, want_gold;
  } rows[] = {
      {100, 500, 600},
      {999000, 5000, 999999},             // the rest is lost
      {999999, 0xFFFFFFFFu, 999999},      // added in 64 bits, no wrap
  };
  for (const row& r : rows) {
    meta_progress m = fresh_meta();
    m.meta_gold = r.gold;
    m.meta_spent = r.spent;
    for (u32& s : m.shop) s = 1;
    powerup_refund_all(&m);
    EXPECT_EQ(m.meta_gold, r.want_gold) << r.gold;
    EXPECT_EQ(m.meta_spent, 0u);
    for (u32 s : m.shop) EXPECT_EQ(s, 0u);
  }
}

TEST(powerups, fill_budget_buys_cheapest_first_with_granted_gold) {
  meta_progress m = fresh_meta();
  m.meta_gold = 7;
  // The cheapest are SKIP and BANISH at 50 (SKIP first, lower id); after
  // SKIP (S = 1) BANISH costs 51, then 3% more each time.
  u32 last = powerup_fill_budget(&m, 101);
  EXPECT_EQ(m.shop[16], 1u);
  EXPECT_EQ(m.shop[17], 1u);
  EXPECT_EQ(m.meta_spent, 101u);
  EXPECT_EQ(m.meta_gold, 7u);
  EXPECT_EQ(last, 63u);  // MIGHT at S = 2: (106 x 60) / 100, over the budget
  u32 total = 0;
  for (u32 s : m.shop) total += s;
  EXPECT_EQ(total, 2u);

  // An unlimited budget maxes everything. REVIVAL, dearest at every S, is
  // bought last, at S = 48: (244 x 2000) / 100.
  m = fresh_meta();
  EXPECT_EQ(powerup_fill_budget(&m, 0xFFFFFFFFu), 4880u);
  for (u32 i = 0; i < POWERUP_COUNT; i++) EXPECT_EQ(m.shop[i], meta_max_rank[i]) << i;
  EXPECT_EQ(m.meta_gold, 0u);
}

}  // namespace
