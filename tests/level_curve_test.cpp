// The XP curve with its two walls, and the length of the chest reveal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/game_state.h"
#include "game/level_curve.h"
#include "game/pickups.h"

TEST(level_curve, xp_to_next_level_with_walls_at_20_and_40) {
  const struct {
    u32 level;
    f32 xp;
  } cases[] = {{0, 5},      {1, 5},      {2, 15},     {3, 25},     {19, 185},  {20, 795},
               {21, 208},   {39, 442},   {40, 2842},  {41, 458},   {55, 682},  {1000, 15802}};
  for (const auto& c : cases) EXPECT_EQ(xp_to_next_level(c.level), c.xp) << c.level;
  EXPECT_GT(xp_to_next_level(0xFFFFFFFFu), 0.0f);
}

TEST(chest_reveal, ticks_grow_with_items_and_survive_any_count) {
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof(game_state));
  const struct {
    u32 chest_n, ticks;
  } cases[] = {{0, 102}, {1, 102}, {2, 117}, {3, 132}, {4, 147}, {5, 162}};
  for (const auto& c : cases) {
    g->chest_n = c.chest_n;
    EXPECT_EQ(chest_reveal_ticks(g.get()), c.ticks) << c.chest_n;
  }
  // A count restored from a damaged save stays a finite, bounded length.
  g->chest_n = 0xFFFFFFFFu;
  u32 huge = chest_reveal_ticks(g.get());
  EXPECT_GE(huge, 162u);
  EXPECT_LT(huge, 100000u);
}
