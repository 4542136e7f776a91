// The rules of lasting progress that act on the meta record alone.
#include <gtest/gtest.h>

#include "progress/meta_progress.h"
#include "progress/progress_rules.h"

namespace {

meta_progress fresh() {
  meta_progress m;
  meta_defaults(&m);
  return m;
}

}  // namespace

TEST(meta_defaults, fresh_record) {
  meta_progress m = fresh();
  EXPECT_EQ(m.unlocks, 0x26FF0Fu);
  EXPECT_EQ(m.opt[1], 1u);  // DAMAGE NUMBERS
  EXPECT_EQ(m.opt[3], 1u);  // FLASHES
  EXPECT_EQ(m.opt[0] + m.opt[2] + m.opt[4] + m.opt[5], 0u);
  EXPECT_EQ(m.serial, 1u);
  EXPECT_EQ(m.meta_gold + m.banked + m.ach + m.meta_ng_plus, 0u);
}

// Outside NEW GAME + a night counts as cleared through its achievement
// (nights 0..2) or its STANDARD clear (nights 3 and 4); under NEW GAME + only
// the clears at that level count. NEW GAME + opens with every night cleared,
// up to level 99.
TEST(cleared_nights, mask_and_new_game_plus_gate) {
  const struct {
    const char* name;
    u32 ach, standard_clears, ng_plus, ng_cleared;
    u32 mask, ng_ready;
  } cases[] = {
      {"fresh", 0, 0, 0, 0, 0, 0},
      {"achievements 4, 24, 26", (1u << 4) | (1u << 24) | (1u << 26), 0, 0, 0, 0b00111, 0},
      {"standard clears count for nights 3 and 4 only", 0, 0b11111, 0, 0, 0b11000, 0},
      {"all five outside NEW GAME +", (1u << 4) | (1u << 24) | (1u << 26), 0b11000, 0, 0, 0b11111, 1},
      {"the NEW GAME + word counts outside it too", 0, 0, 0, 0b10101, 0b10101, 0},
      {"under NEW GAME + only its clears", (1u << 4) | (1u << 24) | (1u << 26), 0b11000, 3, 0b00110, 0b00110, 0},
      {"stray high bits dropped", 0, 0, 2, 0xFFFFFFFFu, 0b11111, 1},
      {"level 98 may still rise", 0, 0, 98, 0b11111, 0b11111, 1},
      {"level 99 is the last", 0, 0, 99, 0b11111, 0b11111, 0},
  };
  for (const auto& c : cases) {
    meta_progress m = fresh();
    m.ach = c.ach;
    m.standard_clears = c.standard_clears;
    m.meta_ng_plus = c.ng_plus;
    m.ng_cleared = c.ng_cleared;
    EXPECT_EQ(nights_cleared_mask(&m), c.mask) << c.name;
    EXPECT_EQ(new_game_plus_ready(&m), c.ng_ready) << c.name;
  }
}

// A run's gold is banked once, whatever path tries again, and never above the
// cap; a pending entry it covers is cleared and the next serial moves past it.
TEST(banking, once_per_serial) {
  meta_progress m = fresh();
  m.meta_gold = 999000;
  m.serial = 5;
  m.banked = 3;
  m.pending = 1;
  m.pending_serial = 4;
  m.pending_gold = 70;
  meta_bank_run(&m, 7, 500);
  EXPECT_EQ(m.meta_gold, 999500u);
  EXPECT_EQ(m.banked, 7u);
  EXPECT_EQ(m.serial, 8u);
  EXPECT_EQ(m.pending + m.pending_serial + m.pending_gold, 0u);
  meta_bank_run(&m, 7, 500);
  meta_bank_run(&m, 6, 500);
  EXPECT_EQ(m.meta_gold, 999500u);
  meta_bank_run(&m, 9, 4000000000u);
  EXPECT_EQ(m.meta_gold, 999999u);
  EXPECT_EQ(m.serial, 10u);

  // A pending entry of a later run stays.
  meta_progress p = fresh();
  p.pending = 1;
  p.pending_serial = 12;
  p.pending_gold = 30;
  meta_bank_run(&p, 11, 10);
  EXPECT_EQ(p.pending_serial, 12u);
  EXPECT_EQ(p.meta_gold, 10u);
}

TEST(power_ups, buy_and_refund) {
  meta_progress m = fresh();
  EXPECT_EQ(powerup_buy(&m, 0), 0u);  // no gold
  m.meta_gold = 1000000;
  ASSERT_EQ(powerup_buy(&m, 3), 1u);
  EXPECT_EQ(m.shop[3], 1u);
  EXPECT_EQ(m.meta_gold + m.meta_spent, 1000000u);
  EXPECT_EQ(powerup_buy(&m, 18), 0u);  // no such power up
  m.meta_gold = 999990;
  powerup_refund_all(&m);
  EXPECT_EQ(m.meta_gold, 999999u);
  EXPECT_EQ(m.meta_spent, 0u);
  for (u32 r : m.shop) EXPECT_EQ(r, 0u);
}
