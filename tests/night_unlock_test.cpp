// Which nights can be chosen, from the lasting progress and the marker.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/game_state.h"
#include "game/nights.h"

namespace {

// Each row sets the four meta fields and expects a set of open nights.
struct unlock_case {
  const char* name;
  u32 ach, standard_clears, ng_plus, ng_cleared;
  // Bit n is set when night n can be chosen, so 0b11001 opens nights 0, 3 and 4.
  u32 open;  // bit per night 0..4
};

TEST(night_unlock, follows_the_meta_masks) {
  const unlock_case cases[] = {
      {"fresh", 0, 0, 0, 0, 0b00001},
      {"DAWN opens night 1", 1u << 4, 0, 0, 0, 0b00011},
      {"THE LONG COLD opens night 2", 1u << 24, 0, 0, 0, 0b00101},
      {"BLOOD MOON opens nights 3 and 4", 1u << 26, 0, 0, 0, 0b11001},
      {"everything", (1u << 4) | (1u << 24) | (1u << 26), 0x18, 0, 0, 0b11111},
      {"standard clears of 3 and 4 alone open nothing more", 0, 0x18, 0, 0, 0b00001},
      {"NEW GAME + ignores the achievements", (1u << 4) | (1u << 24) | (1u << 26), 0x18, 1, 0, 0b00001},
      {"NEW GAME + follows its own clears", 0, 0, 2, 0b00011, 0b00111},
      {"NEW GAME + night 2 cleared opens 3 and 4", 0, 0, 2, 0b00100, 0b11001},
  };
  for (const unlock_case& c : cases) {
    auto g = std::make_unique<game_state>();
    // Zeroes the whole state, so only the meta fields set below differ between cases.
    std::memset(g.get(), 0, sizeof(game_state));
    g->meta.ach = c.ach;
    g->meta.standard_clears = c.standard_clears;
    g->meta.meta_ng_plus = c.ng_plus;
    g->meta.ng_cleared = c.ng_cleared;
    for (u32 night = 0; night < 5; night++) {
      // Without the marker, the meta-only check and the full-state check must agree night by
      // night.
      EXPECT_EQ(night_unlocked_meta(&g->meta, night), (c.open >> night) & 1u) << c.name << " night " << night;
      EXPECT_EQ(night_unlocked(g.get(), night), (c.open >> night) & 1u) << c.name << " night " << night;
    }
    // Night 5 and the largest u32 are out of range and stay closed for every progress.
    EXPECT_EQ(night_unlocked_meta(&g->meta, 5), 0u);
    EXPECT_EQ(night_unlocked(g.get(), 0xFFFFFFFFu), 0u);

    // The all_nights marker opens every night, and no more.
    g->start_flags |= START_ALL_NIGHTS;
    // The marker opens nights 0 to 4 whatever the meta says, while night 5 stays closed.
    for (u32 night = 0; night < 5; night++) EXPECT_EQ(night_unlocked(g.get(), night), 1u) << c.name;
    EXPECT_EQ(night_unlocked(g.get(), 5), 0u);
  }
}

}  // namespace
