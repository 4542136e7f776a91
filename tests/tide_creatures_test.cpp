#include <gtest/gtest.h>

#include "game/tide_creatures.h"
#include "tests/enemy_fixture.h"

// A KNOT pair stands 42 px either side of its point, across its direction; a
// direction too short to trust counts as (1, 0); the live cap lets the pair
// come whole, half or not at all.
TEST(knot_pair, placed_across_the_direction_up_to_the_cap) {
  const struct {
    f32 dirx, diry;
    u32 alive_before;
    u32 knots;           // KNOTs placed
    f32 ax, ay, bx, by;  // where they stand, relative to the point
  } cases[] = {
      {0.0f, -5.0f, 0, 2, 42.0f, 0.0f, -42.0f, 0.0f},
      {3.0f, 4.0f, 0, 2, -33.6f, 25.2f, 33.6f, -25.2f},
      {0.0005f, 0.0f, 0, 2, 0.0f, 42.0f, 0.0f, -42.0f},
      {0.0f, 0.0f, 0, 2, 0.0f, 42.0f, 0.0f, -42.0f},
      {0.0f, -5.0f, 299, 1, 42.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, -5.0f, 300, 0, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    run_fixture f(3);
    f.g->alive = c.alive_before;
    const f32 px = 100.0f, py = -20.0f;
    i32 first = knot_pair_spawn(f.g, px, py, c.dirx, c.diry);
    EXPECT_EQ(f.g->alive, c.alive_before + c.knots) << c.dirx << "," << c.diry << " at " << c.alive_before;
    if (c.knots == 0) {
      EXPECT_EQ(first, -1);
      EXPECT_EQ(f.g->enemy_slot[0].type, 0u);
      continue;
    }
    ASSERT_EQ(first, 0);
    const enemy_slot* e = f.g->enemy_slot;
    EXPECT_EQ(e[0].type, (u32)EN_KNOT);
    EXPECT_NEAR(e[0].x - px, c.ax, 1e-4f);
    EXPECT_NEAR(e[0].y - py, c.ay, 1e-4f);
    EXPECT_EQ(e[1].type, c.knots == 2 ? (u32)EN_KNOT : 0u);
    if (c.knots == 2) {
      EXPECT_NEAR(e[1].x - px, c.bx, 1e-4f);
      EXPECT_NEAR(e[1].y - py, c.by, 1e-4f);
    }
  }
}
