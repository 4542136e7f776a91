/*
 * Checks polygon filling and thick lines by drawing into a test canvas and reading pixels, counts
 * of changed pixels and raster operation counts back from it. The oracle recomputes each pixel
 * independently with four sub-scanlines per row and exact even-odd interval lengths, turning that
 * coverage into the colour a white fill at that alpha leaves on black. Coverage tests compare
 * against it channel by channel through worst_channel_gap. Each test builds a fresh canvas before
 * drawing and reads results only from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/polygon_fill.h"
#include "tests/raster_canvas.h"

namespace {

const u32 kColour = 0x40C0FF;

// The pixel a white fill at alpha a leaves on black.
u32 white_at(i32 a) { return raster_blend(0, 0xFFFFFF, (u32)a + (u32)(a >> 7)); }

// Brute-force coverage: per pixel and sub-scanline, the length of [p, p + 1]
// inside the polygon by the even-odd rule, found by testing the midpoints of
// the pieces between crossings against every edge.
std::vector<u32> oracle(const std::vector<f32>& v, i32 alpha) {
  // Rows above RASTER_HUD_ROWS keep 0, matching a fill that never writes the HUD band.
  std::vector<u32> out(RASTER_PIXELS, 0u);
  const int n = (int)v.size() / 2;
  auto inside = [&](f32 x, f32 y) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
      f32 xa = v[2 * j], ya = v[2 * j + 1], xb = v[2 * i], yb = v[2 * i + 1];
      // The two half-open comparisons skip horizontal edges, so yb - ya is never zero when the
      // division runs.
      if ((ya <= y) != (yb <= y) && x < xa + (y - ya) * (xb - xa) / (yb - ya)) in = !in;
    }
    return in;
  };
  for (int y = RASTER_HUD_ROWS; y < RASTER_H; y++) {
    std::vector<f32> cover(RASTER_W, 0.0f);
    // Sub-scanlines sit at y + 0.125, 0.375, 0.625 and 0.875, so cover per pixel ranges over 0..4.
    for (int k = 0; k < 4; k++) {
      f32 sy = (f32)y + ((f32)k + 0.5f) * 0.25f;
      std::vector<f32> xs = {0.0f, (f32)RASTER_W};
      for (int i = 0, j = n - 1; i < n; j = i++) {
        f32 ya = v[2 * j + 1], yb = v[2 * i + 1];
        // The half-open span [min, max) counts a vertex shared by two edges once and ignores
        // horizontal edges.
        if (std::fmin(ya, yb) <= sy && sy < std::fmax(ya, yb)) {
          f32 x = v[2 * j] + (sy - ya) * (v[2 * i] - v[2 * j]) / (yb - ya);
          if (x > 0.0f && x < (f32)RASTER_W) xs.push_back(x);
        }
      }
      // Adding every pixel boundary splits pieces so none crosses a pixel; floor(a) below then
      // names the single pixel each piece belongs to.
      for (int p = 1; p < RASTER_W; p++) xs.push_back((f32)p);
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i++) {
        f32 a = xs[i], b = xs[i + 1];
        // Equal neighbours from duplicate crossings give zero-length pieces, which are skipped.
        if (!(a < b) || !inside(0.5f * (a + b), sy)) continue;
        cover[(int)std::floor(a)] += b - a;
      }
    }
    for (int p = 0; p < RASTER_W; p++) {
      // Example: alpha 255 with half of each sub-scanline covered gives cover 2, so 255 x 2 x 0.25
      // + 0.5 = 128.
      i32 a = (i32)((f32)alpha * cover[p] * 0.25f + 0.5f);
      out[y * RASTER_W + p] = a > 0 ? white_at(a) : 0u;
    }
  }
  return out;
}

// Compares only the low three bytes; b must hold at least a.size() words.
int worst_channel_gap(const std::vector<u32>& a, const std::vector<u32>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); i++)
    for (int sh = 0; sh < 24; sh += 8) worst = std::max(worst, std::abs((int)((a[i] >> sh) & 255) - (int)((b[i] >> sh) & 255)));
  return worst;
}

}  // namespace

TEST(polygon_fill, axis_aligned_square_fills_its_pixels_exactly) {
  canvas c;
  const f32 sq[8] = {100, 100, 110, 100, 110, 110, 100, 110};
  fill_polygon(sq, 4, kColour, 255);
  for (int y = 95; y < 115; y++)
    for (int x = 95; x < 115; x++) {
      bool in = x >= 100 && x <= 109 && y >= 100 && y <= 109;
      ASSERT_EQ(c.at(x, y), in ? kColour : 0u) << x << "," << y;
    }
  // Ten columns 100..109 by ten rows 100..109.
  EXPECT_EQ(c.changed_from(0), 100);
  // Per row: column 100 as one pixel (1 op), 101..109 as one span ((9 + 3) >> 2).
  EXPECT_EQ(raster_ops, 40u);
}

TEST(polygon_fill, half_pixel_edges_get_half_alpha) {
  canvas c;
  const f32 sq[8] = {100.5f, 100, 110.5f, 100, 110.5f, 110, 100.5f, 110};
  fill_polygon(sq, 4, 0xFFFFFF, 255);
  // Each of the four sub-scanlines covers half of pixels 100 and 110, so cover is 2 and alpha
  // rounds to 128.
  const u32 half = white_at((i32)(255 * 2 * 0.25 + 0.5));
  for (int y = 100; y < 110; y++) {
    EXPECT_EQ(c.at(100, y), half);
    EXPECT_EQ(c.at(110, y), half);
    EXPECT_EQ(c.at(105, y), 0xFFFFFFu);
    EXPECT_EQ(c.at(99, y), 0u);
    EXPECT_EQ(c.at(111, y), 0u);
  }
}

TEST(polygon_fill, never_draws_into_the_hud_band) {
  canvas c;
  const f32 tall[8] = {50, 20, 80, 20, 80, 60, 50, 60};
  fill_polygon(tall, 4, kColour, 255);
  for (int y = 0; y < 40; y++) EXPECT_EQ(c.at(60, y), 0u);
  EXPECT_EQ(c.at(60, 40), kColour);
  EXPECT_EQ(c.at(60, 59), kColour);
  // Columns 50..79 and rows 40..59: 30 x 20, because rows 20..39 fall in the HUD band.
  EXPECT_EQ(c.changed_from(0), 30 * 20);
}

TEST(polygon_fill, bow_tie_fills_by_even_odd) {
  canvas c;
  // Two triangles meeting at (150, 150); the gap between the crossing edges
  // above and below the centre stays empty.
  const f32 bow[8] = {100, 100, 200, 200, 200, 100, 100, 200};
  fill_polygon(bow, 4, 0xFFFFFF, 255);
  EXPECT_EQ(c.at(150, 110), 0u);   // between the two edges crossing there
  EXPECT_EQ(c.at(150, 190), 0u);
  EXPECT_EQ(c.at(105, 150), 0xFFFFFFu);  // left lobe
  EXPECT_EQ(c.at(195, 150), 0xFFFFFFu);  // right lobe
  EXPECT_EQ(c.at(102, 110), 0xFFFFFFu);
  EXPECT_EQ(c.at(198, 110), 0xFFFFFFu);
  // Exact agreement with the oracle, including the lobes' partial-coverage pixels.
  EXPECT_EQ(worst_channel_gap(c.px, oracle({100, 100, 200, 200, 200, 100, 100, 200}, 255)), 0);
}

TEST(polygon_fill, refusals_draw_nothing) {
  const f32 nan = std::nanf("");
  std::vector<f32> many;
  for (int i = 0; i < 25; i++) {
    f32 a = 6.2831853f * (f32)i / 25.0f;
    many.push_back(300 + 50 * std::cos(a));
    many.push_back(300 + 50 * std::sin(a));
  }
  const f32 tri[6] = {100, 100, 200, 120, 150, 200};
  const f32 tri_nan[6] = {100, 100, nan, 120, 150, 200};
  const f32 off[6] = {-50, 100, -10, 120, -30, 200};
  // The lowest vertex is at y 39.5, so the whole triangle lies in the HUD band.
  const f32 above[6] = {100, 0, 200, 10, 150, 39.5f};
  canvas c;
  fill_polygon_checked(many.data(), 25, kColour, 255);
  fill_polygon(many.data(), 25, kColour, 255);
  fill_polygon_checked(tri, 2, kColour, 255);
  fill_polygon_checked(tri, 3, kColour, 0);
  fill_polygon(tri, 3, kColour, 0);
  fill_polygon(tri_nan, 3, kColour, 255);
  fill_polygon(off, 3, kColour, 255);
  fill_polygon(above, 3, kColour, 255);
  EXPECT_EQ(c.changed_from(0), 0);
  EXPECT_EQ(raster_ops, 0u);
  // The same 24-point circle is accepted where 25 points were refused.
  fill_polygon_checked(many.data(), 24, kColour, 255);
  EXPECT_GT(c.changed_from(0), 0);
}

TEST(polygon_fill, huge_coordinates_are_clamped_not_overflowed) {
  canvas c;
  const f32 big[8] = {-1e30f, -1e30f, 1e30f, -1e30f, 1e30f, 1e30f, -1e30f, 1e30f};
  fill_polygon(big, 4, kColour, 255);
  EXPECT_EQ(c.at(0, 40), kColour);
  EXPECT_EQ(c.at(639, 479), kColour);
  EXPECT_EQ(c.at(320, 39), 0u);
}

TEST(polygon_fill, matches_brute_force_coverage) {
  u32 seed = 0x51A7E5u;
  auto rnd = [&](f32 lo, f32 hi) { return lo + (hi - lo) * (f32)(next_random(&seed) & 0xFFFFFF) / 16777216.0f; };
  for (int shape = 0; shape < 24; shape++) {
    std::vector<f32> v;
    int kind = shape % 3;  // 0 convex, 1 star, 2 convex and clipped by the screen edges
    // shape & 4 and shape & 8 push centres across the left or right edge and the top or bottom
    // edge, and cy 20..60 straddles the HUD boundary.
    f32 cx = kind == 2 ? (shape & 4 ? rnd(-40, 40) : rnd(600, 680)) : rnd(80, 560);
    f32 cy = kind == 2 ? (shape & 8 ? rnd(20, 60) : rnd(440, 500)) : rnd(80, 400);
    int n = kind == 1 ? 10 : 3 + (int)(next_random(&seed) % 10);
    f32 angle = rnd(0, 6.28f);
    for (int i = 0; i < n; i++) {
      f32 step = 6.2831853f / (f32)n;
      // Convex outlines keep their vertices on one circle.
      f32 r = kind == 1 ? (i % 2 ? rnd(10, 25) : rnd(50, 70)) : 60.0f;
      f32 a = kind == 1 ? angle + step * (f32)i : angle + step * ((f32)i + rnd(0, 0.6f));
      v.push_back(cx + r * std::cos(a));
      v.push_back(cy + r * std::sin(a));
    }
    i32 alpha = shape % 2 ? 255 : 150;
    canvas c;
    fill_polygon(v.data(), n, 0xFFFFFF, alpha);
    // Up to 2 per channel is allowed against the oracle.
    EXPECT_LE(worst_channel_gap(c.px, oracle(v, alpha)), 2) << "shape " << shape;
  }
}

TEST(thick_line, width_two_fills_two_rows) {
  canvas c;
  thick_line(kColour, 255, 10, 50, 20, 50, 2);
  for (int y = 47; y < 53; y++)
    for (int x = 5; x < 25; x++) {
      bool in = x >= 10 && x <= 19 && (y == 49 || y == 50);
      ASSERT_EQ(c.at(x, y), in ? kColour : 0u) << x << "," << y;
    }
  // A line of length 0.0005, width 0 or alpha 0 leaves the 20 pixels from the first line as the
  // only change.
  thick_line(kColour, 255, 10, 60, 10.0005f, 60, 2);
  thick_line(kColour, 255, 10, 70, 20, 70, 0);
  thick_line(kColour, 0, 10, 80, 20, 80, 2);
  EXPECT_EQ(c.changed_from(0), 20);
}
