/*
 * Tests the backdrop module: choosing a look and its palette rows, gradient colours scaled by
 * image brightness, the blob falloff that wraps across the tile's edges, tile generation with its
 * cache key and seamless borders, camera-scrolled drawing below the HUD, and a golden image of
 * every textured look. Each test picks a look through look_guard, which puts look 0 back when it
 * goes out of scope. The drawing tests build a game_state with blank_run and read pixels back from
 * a canvas. Tile contents are read directly from backdrop_tile after generation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "render/backdrops.h"
#include "tests/golden.h"
#include "tests/playfield_fixture.h"
#include "tests/raster_canvas.h"

namespace {

// Every test leaves the game's look, 0, behind it.
struct look_guard {
  // Because the reset is in the destructor, a failed expectation or an early return inside a scope
  // still restores look 0.
  explicit look_guard(i32 v) { set_backdrop_variant(v); }
  ~look_guard() { set_backdrop_variant(0); }
};

// Gives the largest absolute difference over the three low bytes of two packed pixels; the top
// byte is ignored. E.g. 0x102030 against 0x0F2535 gives max(5, 5, 1) = 5.
int channel_gap(u32 a, u32 b) {
  int worst = 0;
  for (int sh = 0; sh < 24; sh += 8) worst = std::max(worst, std::abs((int)(a >> sh & 255) - (int)(b >> sh & 255)));
  return worst;
}

}  // namespace

TEST(backdrops, look_setting_and_palette_rows) {
  struct row {
    i32 set, want;
  } rows[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {7, 0}, {-1, 0}, {2, 2}};
  for (const row& r : rows) {
    look_guard guard(r.set);
    EXPECT_EQ(backdrop_variant(), r.want) << r.set;
  }
  {
    look_guard guard(0);
    EXPECT_EQ(backdrop_palette(0)[0], 0x101426u);  // look 1's row in look 0
  }
  look_guard guard(2);
  EXPECT_EQ(backdrop_palette(4)[6], 0xF5DED5u);
  // Out-of-range palette indices resolve to the same row as index 0.
  EXPECT_EQ(backdrop_palette(7), backdrop_palette(0));
  EXPECT_EQ(backdrop_palette(-1), backdrop_palette(0));
}

TEST(backdrops, gradient_colours_scale_by_image_brightness) {
  look_guard guard(1);
  i32 out[6];
  // Night 0, image 3 under look 1 fills all six entries of out.
  backdrop_gradient_colours(0, 3, out);
  const i32 want[6] = {12, 15, 28, 15, 18, 32};
  for (int i = 0; i < 6; i++) EXPECT_EQ(out[i], want[i]) << i;
  i32 clamped[6];
  backdrop_gradient_colours(9, 17, clamped);  // night 0, image 3
  for (int i = 0; i < 6; i++) EXPECT_EQ(clamped[i], want[i]) << i;
  // Image 0 gives 0x10 and 0x2C at the ends, against 12 and 32 for image 3, so the image index
  // changes the result.
  backdrop_gradient_colours(0, 0, out);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[5], 0x2C);
}

TEST(backdrops, blob_wraps_round_the_torus) {
  // A sample at the blob's centre gets the full weight of 1.
  EXPECT_FLOAT_EQ(backdrop_blob(0.3f, 0.3f, 0.3f, 0.3f, 0.2f, 0.2f), 1.0f);
  // 0.95 and 0.05 are 0.1 apart across the seam: k = 1 - 0.25 = 0.75.
  EXPECT_NEAR(backdrop_blob(0.95f, 0.5f, 0.05f, 0.5f, 0.2f, 0.2f), 0.75f * 0.75f * 0.75f, 1e-5f);
  // Each axis is 0.5 away from the centre even with wrapping, which is beyond the 0.2 radius, so
  // the weight is exactly 0.
  EXPECT_EQ(backdrop_blob(0.5f, 0.5f, 0.0f, 0.0f, 0.2f, 0.2f), 0.0f);
}

TEST(backdrops, look_zero_builds_and_draws_nothing) {
  look_guard guard(0);
  std::unique_ptr<game_state> g(new game_state());
  blank_run(g.get(), 1);
  // The key is captured before and compared after, so look 0 must not regenerate the tile.
  i32 key = backdrop_tile_key;
  generate_backdrop_tile(1, 0);
  EXPECT_EQ(backdrop_tile_key, key);
  canvas c;
  draw_backdrop(g.get(), 0);
  EXPECT_EQ(c.changed_from(0), 0);
}

TEST(backdrops, tiles_are_seamless_and_keyed) {
  for (i32 night = 0; night < 5; night++)
    for (i32 v = 1; v <= 3; v++) {
      look_guard guard(v);
      generate_backdrop_tile(night, 1);
      // With a second argument of 1 the key is 2 + 4 x (night x 3 + look - 1); e.g. night 2, look
      // 3 gives 2 + 4 x 8 = 34.
      EXPECT_EQ(backdrop_tile_key, 2 + 4 * (night * 3 + v - 1));
      // Across each seam the step is no larger than the largest step
      // between neighbours inside the tile, plus rounding.
      int inside = 0, seam = 0;
      // inside becomes the largest horizontal or vertical step between neighbouring pixels within
      // the tile.
      for (int j = 0; j < BACKDROP_TILE; j++)
        for (int i = 1; i < BACKDROP_TILE; i++) {
          inside = std::max(inside, channel_gap(backdrop_tile[j * BACKDROP_TILE + i], backdrop_tile[j * BACKDROP_TILE + i - 1]));
          inside = std::max(inside, channel_gap(backdrop_tile[i * BACKDROP_TILE + j], backdrop_tile[(i - 1) * BACKDROP_TILE + j]));
        }
      // seam compares column 0 with the last column and row 0 with the last row, which are the
      // pixels that meet when the tile repeats.
      for (int k = 0; k < BACKDROP_TILE; k++) {
        seam = std::max(seam, channel_gap(backdrop_tile[k * BACKDROP_TILE], backdrop_tile[k * BACKDROP_TILE + BACKDROP_TILE - 1]));
        seam = std::max(seam, channel_gap(backdrop_tile[k], backdrop_tile[(BACKDROP_TILE - 1) * BACKDROP_TILE + k]));
      }
      EXPECT_LE(seam, inside + 1) << "night " << night << " look " << v;
      // The inner steps are also bounded at 4 per channel, so the seam check cannot pass simply
      // because the tile is noisy everywhere.
      EXPECT_LE(inside, 4) << "night " << night << " look " << v;
    }
}

TEST(backdrops, draw_scrolls_with_the_camera_below_the_hud) {
  look_guard guard(3);
  std::unique_ptr<game_state> g(new game_state());
  blank_run(g.get(), 2);
  g->cam_x = -1;
  g->cam_y = -1000;  // rows start at (-1000 + 384) mod 768 = 152
  canvas c;
  c.fill(0xABCDEF);
  draw_backdrop(g.get(), 2);
  // Drawing night 2 in look 3 keys the tile as 3 + 4 x 8 = 35.
  EXPECT_EQ(backdrop_tile_key, 3 + 4 * (2 * 3 + 2));
  // The first 40 rows lie in the HUD band and keep the fill colour.
  for (int y = 0; y < 40; y++) EXPECT_EQ(c.at(0, y), 0xABCDEFu);
  for (int y : {40, 300, 479}) {
    // Canvas x = 0 maps to tile column (-1 + 384) = 383. Column 384 reaches 767, 385 wraps to 0,
    // and 639 gives 383 + 639 - 768 = 254.
    const u32* row = backdrop_tile + ((152 + y) % BACKDROP_TILE) * BACKDROP_TILE;
    EXPECT_EQ(c.at(0, y), row[383]);
    EXPECT_EQ(c.at(384, y), row[767]);
    EXPECT_EQ(c.at(385, y), row[0]);
    EXPECT_EQ(c.at(639, y), row[254]);
  }
  // A far origin wraps the same way.
  g->origin_x = -3;
  g->cam_x = 0;
  draw_backdrop(g.get(), 2);
  // The origin is scaled by 4096: -3 x 4096 + 384 = -11904. Its C++ remainder by 768 is -384, so
  // adding 768 gives column 384.
  i64 x0 = ((i64)-3 * 4096 + 384) % 768;
  if (x0 < 0) x0 += 768;
  EXPECT_EQ(c.at(0, 100), backdrop_tile[((152 + 100) % 768) * 768 + x0]);
}

// The orchard's texture in each textured look, one third of the screen each.
TEST(backdrops, golden_orchard_textures) {
  // Look v fills columns (v - 1) x 213 up to v x 213, and look 3 runs on to the right edge. Rows
  // above 40 stay 0 in out.
  std::unique_ptr<game_state> g(new game_state());
  blank_run(g.get(), 4);
  canvas c;
  std::vector<u32> out(RASTER_PIXELS, 0u);
  for (i32 v = 1; v <= 3; v++) {
    look_guard guard(v);
    draw_backdrop(g.get(), 0);
    for (int y = 40; y < RASTER_H; y++)
      for (int x = (v - 1) * 213; x < (v == 3 ? RASTER_W : v * 213); x++) out[y * RASTER_W + x] = c.at(x, y);
  }
  EXPECT_TRUE(golden_match("backdrop_orchard_looks", out.data()));
}
