// The rasterizer core: blends and fills, rounded rectangles and their
// cache, colours and the table sine, darkened rectangles, blit and the
// backdrop copy.
//
// Sections:
//   fixture, the rounded-rectangle reference and edge-byte images
//   blends, and the vector row kernels against their scalar twins
//   op counts and the counter
//   rounded rectangles and their cache
//   colours and the table sine
//   darken, blit and the backdrop copy
//   the distance self-test
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/raster.h"
#include "tests/raster_canvas.h"

namespace {

const int CANVAS_PIXELS = RASTER_W * RASTER_H;

void fill_random(std::vector<u32>& img, u32 seed) {
  for (u32& p : img) p = next_random(&seed);
}

struct raster_fixture : ::testing::Test {
  std::vector<u32> img = std::vector<u32>(CANVAS_PIXELS, 0);
  void SetUp() override {
    raster_reset_state();
    raster_set_target(img.data());
  }
  void TearDown() override { raster_reset_state(); }
  u32 at(int x, int y) const { return img[y * RASTER_W + x]; }
};

// Coverage weight of one pixel, written straight from the rule: doubled
// offsets from the corner centres, f32 distance; *skip set when not drawn.
int64_t reference_weight(int64_t i, int64_t j, int64_t w, int64_t h, int64_t r, int64_t alpha, bool* skip) {
  *skip = false;
  int64_t dx = 0, dy = 0;
  if (i < r) dx = 2 * (i - r) + 1;
  else if (i >= w - r) dx = 2 * (i - (w - r)) + 1;
  if (j < r) dy = 2 * (j - r) + 1;
  else if (j >= h - r) dy = 2 * (j - (h - r)) + 1;
  int64_t full = alpha + (alpha >> 7);
  if (dx == 0 && dy == 0) return full;
  float d = (std::llabs(dx) <= 128 && std::llabs(dy) <= 128)
                ? std::sqrt((float)(dx * dx + dy * dy) * 0.25f)
                : std::hypot((float)dx / 2.0f, (float)dy / 2.0f);
  float c = (float)r - d + 0.5f;
  if (c <= 0.0f) {
    *skip = true;
    return 0;
  }
  if (c < 1.0f) {
    int64_t a = (int64_t)((float)alpha * c);
    return a + (a >> 7);
  }
  return full;
}

// The whole image as round_rect must leave it, pixel by pixel.
std::vector<u32> reference_round_rect(std::vector<u32> img, int64_t x, int64_t y, int64_t w, int64_t h,
                                      int64_t r, u32 colour, int64_t alpha) {
  for (int py = 0; py < RASTER_H; py++) {
    for (int px = 0; px < RASTER_W; px++) {
      if (px < x || px >= x + w || py < y || py >= y + h) continue;
      bool skip;
      int64_t wt = reference_weight(px - x, py - y, w, h, r, alpha, &skip);
      if (!skip) img[py * RASTER_W + px] = raster_blend(img[py * RASTER_W + px], colour, (u32)wt);
    }
  }
  return img;
}

const round_rect_cache_entry* cache_find(i32 w, i32 h, i32 r, i32 alpha) {
  for (const round_rect_cache_entry& e : round_rect_cache.entry)
    if (e.width == w && e.height == h && e.radius == r && e.alpha == alpha) return &e;
  return nullptr;
}

}  // namespace

TEST_F(raster_fixture, blend_fixtures) {
  struct blend_case {
    u32 dst, colour;
    i32 alpha;
    u32 expect;
  } cases[] = {
      {0x00102030, 0xF0E0D0, 128, 0x808080},
      {0x00102030, 0xF0E0D0, 64, 0x485058},
      {0xAA102030, 0xF0E0D0, 255, 0xF0E0D0},       // full replace, top byte cleared
      {0xAA102030, 0xF0E0D0, 0, 0x102030},         // channels kept, top byte cleared
      {0x00000000, 0xFFFFFF, 128, 0x808080},       // weight 129, not 128 (which gives 0x7F)
      {0x00000000, 0x77FFFFFF, 255, 0xFFFFFF},     // the colour's top byte is ignored
  };
  // Whole rows so that the vector kernel and its scalar tail both run.
  for (int simd = 0; simd <= 1; simd++) {
    raster_simd_rows = simd;
    for (const blend_case& c : cases) {
      std::fill(img.begin(), img.begin() + 2 * RASTER_W, c.dst);
      fill_rect(0, 0, RASTER_W, 1, c.colour, c.alpha);
      fill_rect(3, 1, 13, 1, c.colour, c.alpha);
      for (int x = 0; x < RASTER_W; x++) ASSERT_EQ(at(x, 0), c.expect) << c.alpha << " x " << x << " simd " << simd;
      for (int x = 3; x < 16; x++) ASSERT_EQ(at(x, 1), c.expect) << c.alpha;
      EXPECT_EQ(at(2, 1), c.dst);
      EXPECT_EQ(at(16, 1), c.dst);
      EXPECT_EQ(raster_blend(c.dst, c.colour, (u32)(c.alpha + (c.alpha >> 7))), c.expect);
    }
  }
}

TEST_F(raster_fixture, vector_rows_match_scalar_rows) {
  std::vector<u32> base(CANVAS_PIXELS), scalar_img;
  fill_random(base, 12345);
  struct shape {
    i32 x, y, w, h, r;
  } shapes[] = {{0, 0, 640, 480, 0}, {1, 2, 1, 3, 0}, {5, 7, 7, 9, 3}, {-3, 100, 129, 40, 20},
                {600, 470, 100, 100, 6}, {17, 33, 300, 200, 60}, {2, 3, 33, 32, 16}};
  u32 seed = 99;
  for (const shape& s : shapes) {
    for (int rep = 0; rep < 6; rep++) {
      u32 colour = next_random(&seed);
      i32 alpha = rep == 0 ? 255 : (rep == 1 ? 0 : (i32)(next_random(&seed) & 0xFF));
      for (int simd = 0; simd <= 1; simd++) {
        img = base;
        raster_simd_rows = simd;
        fill_rect(s.x, s.y, s.w, s.h, colour, alpha);
        round_rect(s.x + 11, s.y + 5, s.w, s.h, s.r, colour >> 3, alpha);
        darken_rect(s.x + 1, s.y + 1, s.w, s.h, colour & 0x3F3F3F);
        if (simd == 0) scalar_img = img;
      }
      ASSERT_EQ(img, scalar_img) << s.x << "," << s.y << " " << s.w << "x" << s.h << " alpha " << alpha;
    }
  }
}

namespace {

// Pixels whose bytes sit on the saturation and rounding edges (0, 1, 0x7F,
// 0x80, 0xFE, 0xFF, top byte included), mixed with random ones.
void fill_edge_bytes(u32* p, int n, u32 seed) {
  static const u32 edges[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  for (int k = 0; k < n; k++) {
    u32 v = next_random(&seed);
    if (k % 3 != 2)
      for (int j = 0; j < 4; j++) v = (v & ~(0xFFu << (8 * j))) | (edges[(k * 7 + j * 5 + (v >> 29)) % 6] << (8 * j));
    p[k] = v;
  }
}

// Runs one drawing with the scalar row kernels and once with the vector ones
// from the same start rows, and counts the pixels of rows 0..rows-1 where the
// two differ.
template <typename F>
int vector_scalar_mismatches(std::vector<u32>& img, int rows, u32 seed, F draw) {
  const int n = rows * RASTER_W;
  fill_edge_bytes(img.data(), n, seed);
  std::vector<u32> start(img.begin(), img.begin() + n);
  raster_simd_rows = 0;
  draw();
  std::vector<u32> scalar(img.begin(), img.begin() + n);
  std::copy(start.begin(), start.end(), img.begin());
  raster_simd_rows = 1;
  draw();
  int bad = 0;
  for (int k = 0; k < n; k++) bad += img[k] != scalar[k];
  return bad;
}

// Start columns 0..7 put the first pixel at every offset from a 16- or
// 32-byte boundary; widths cover the vector steps of 4 and 8 and every tail.
struct row_span {
  i32 x, w;
};
const row_span kernel_spans[] = {{0, 1},  {1, 2},   {2, 3},   {3, 4},   {5, 7},   {6, 8},    {7, 9},
                                 {1, 11}, {3, 13},  {0, 15},  {4, 16},  {5, 17},  {7, 31},   {2, 33},
                                 {1, 63}, {0, 640}, {1, 639}, {3, 637}, {600, 40}, {633, 7}, {-5, 14}};

}  // namespace

TEST_F(raster_fixture, fill_rect_vector_matches_scalar_for_every_alpha) {
  // The colour's bytes, including its ignored top byte, also sit on edges.
  const u32 colours[] = {0xFFFFFFFFu, 0x00000000u, 0x0180FE7Fu, 0x7F01FF80u, 0x00123456u};
  u32 seed = 5;
  for (const row_span& sp : kernel_spans)
    for (i32 alpha = 0; alpha <= 255; alpha++) {
      u32 colour = colours[(alpha + sp.w) % 5];
      int bad = vector_scalar_mismatches(img, 3, seed++, [&] { fill_rect(sp.x, 0, sp.w, 3, colour, alpha); });
      ASSERT_EQ(bad, 0) << "x " << sp.x << " w " << sp.w << " alpha " << alpha << " colour " << std::hex << colour;
    }
  // The scalar rows themselves follow the standard blend.
  fill_edge_bytes(img.data(), RASTER_W, 77);
  std::vector<u32> before(img.begin(), img.begin() + RASTER_W);
  raster_simd_rows = 1;
  fill_rect(3, 0, 637, 1, 0x0180FE7Fu, 77);
  for (int x = 0; x < RASTER_W; x++)
    ASSERT_EQ(at(x, 0), x < 3 ? before[x] : raster_blend(before[x], 0x0180FE7Fu, 77)) << x;
}

TEST_F(raster_fixture, darken_rect_vector_matches_scalar) {
  const u32 colours[] = {0xFFFFFF, 0x010101, 0x808080, 0x7F0180, 0xFE00FF, 0x000001, 0x123456};
  u32 seed = 11;
  for (const row_span& sp : kernel_spans)
    for (u32 colour : colours) {
      int bad = vector_scalar_mismatches(img, 2, seed++, [&] { darken_rect(sp.x, 0, sp.w, 2, colour); });
      ASSERT_EQ(bad, 0) << "x " << sp.x << " w " << sp.w << " colour " << std::hex << colour;
    }
  // Per channel max(d - c, 0), top byte kept.
  img[0] = 0xFF7F0180u;
  raster_simd_rows = 1;
  darken_rect(0, 0, 8, 1, 0x800201);
  EXPECT_EQ(at(0, 0), 0xFF00007Fu);
}

TEST_F(raster_fixture, blit_vector_matches_scalar) {
  // Source columns 0..7 and destination columns 0..7 cover every pair of
  // offsets from a vector boundary.
  std::vector<u32> src(700 * 4);
  fill_edge_bytes(src.data(), (int)src.size(), 4321);
  u32 seed = 21;
  for (const row_span& sp : kernel_spans)
    for (i32 sx = 0; sx < 8; sx++) {
      int bad = vector_scalar_mismatches(img, 4, seed++, [&] { blit(src.data(), 700, sx, 0, sp.w, 4, sp.x, 0); });
      ASSERT_EQ(bad, 0) << "x " << sp.x << " w " << sp.w << " sx " << sx;
      // And the copy is the source, word for word.
      for (int y = 0; y < 4; y++)
        for (int x = std::max(sp.x, 0); x < std::min(sp.x + sp.w, (i32)RASTER_W); x++)
          ASSERT_EQ(at(x, y), src[y * 700 + sx + (x - sp.x)]) << x << "," << y;
    }
}

TEST_F(raster_fixture, blit_from_the_target_onto_an_overlapping_row) {
  // A source row shifted within the same row: copied as if through a buffer.
  for (int simd = 0; simd <= 1; simd++) {
    raster_simd_rows = simd;
    for (int k = 0; k < RASTER_W; k++) img[k] = (u32)k;
    blit(img.data(), RASTER_W, 0, 0, 100, 1, 3, 0);
    for (int x = 3; x < 103; x++) ASSERT_EQ(at(x, 0), (u32)(x - 3)) << x << " simd " << simd;
    for (int k = 0; k < RASTER_W; k++) img[k] = (u32)k;
    blit(img.data(), RASTER_W, 5, 0, 100, 1, 0, 0);
    for (int x = 0; x < 100; x++) ASSERT_EQ(at(x, 0), (u32)(x + 5)) << x << " simd " << simd;
  }
}

TEST(raster_backdrop, vector_copy_matches_scalar) {
  std::vector<u32> src(PIXELS), scalar(PIXELS), vec(PIXELS);
  fill_edge_bytes(src.data(), PIXELS, 999);
  unsigned char map[RASTER_H];
  for (int row = 0; row < RASTER_H; row++) map[row] = (unsigned char)(row % 3 == 0 ? 0 : row);  // mixed rows
  for (const unsigned char* m : {(const unsigned char*)nullptr, (const unsigned char*)map}) {
    raster_simd_rows = 0;
    backdrop_copy(scalar.data(), src.data(), m);
    raster_simd_rows = 1;
    backdrop_copy(vec.data(), src.data(), m);
    EXPECT_EQ(vec, scalar);
    for (int row = 0; row < RASTER_H; row++)
      for (int x = 0; x < RASTER_W; x++)
        ASSERT_EQ(vec[row * RASTER_W + x], src[row * RASTER_W + (m && m[row] ? 0 : x)]) << x << "," << row;
  }
}

TEST_F(raster_fixture, op_counts_per_primitive) {
  static u32 src[64 * 64];
  struct op_case {
    const char* what;
    int kind;  // 0 fill, 1 round, 2 darken, 3 blit
    i32 x, y, w, h;
    u32 colour;
    u32 expect;
  } cases[] = {
      {"fill off right", 0, 640, 0, 10, 10, 0xFF, 0},
      {"fill off top-left", 0, -20, -20, 10, 10, 0xFF, 0},
      {"fill off bottom", 0, 0, 480, 5, 5, 0xFF, 0},
      {"fill zero width", 0, 10, 10, 0, 5, 0xFF, 0},
      {"fill negative height", 0, 10, 10, 5, -5, 0xFF, 0},
      {"fill half off", 0, -10, -10, 20, 20, 0xFF, 100},
      {"fill whole screen and more", 0, -100, -100, INT_MAX, INT_MAX, 0xFF, RASTER_W * RASTER_H},
      {"fill x + w past i32", 0, INT_MAX - 5, 0, 100, 10, 0xFF, 0},
      {"fill from INT_MIN", 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFF, 0},
      {"round half off", 1, -10, -10, 20, 20, 0xFF, 300},
      {"round off screen", 1, 700, 10, 20, 20, 0xFF, 0},
      {"round zero width", 1, 10, 10, 0, 20, 0xFF, 0},
      {"round negative width", 1, 10, 10, -4, 20, 0xFF, 0},
      {"round 32x32", 1, 100, 100, 32, 32, 0xFF, 3 * 1024},
      {"darken half off", 2, -10, -10, 20, 20, 0x101010, 25},
      {"darken colour 0", 2, 0, 0, 20, 20, 0, 0},
      {"darken top byte only", 2, 0, 0, 20, 20, 0xFF000000, 0},
      {"darken 3x3", 2, 0, 0, 3, 3, 0x010101, 2},
      {"blit half off", 3, -10, -10, 20, 20, 0, 25},
      {"blit clipped right and bottom", 3, 630, 470, 20, 20, 0, 25},
      {"blit off screen", 3, 640, 0, 20, 20, 0, 0},
      {"blit zero size", 3, 0, 0, 0, 20, 0, 0},
      {"blit from INT_MIN", 3, INT_MIN, 0, INT_MAX, 20, 0, 0},
  };
  for (const op_case& c : cases) {
    raster_ops = 7;
    switch (c.kind) {
      case 0: fill_rect(c.x, c.y, c.w, c.h, c.colour, 200); break;
      case 1: round_rect(c.x, c.y, c.w, c.h, 5, c.colour, 200); break;
      case 2: darken_rect(c.x, c.y, c.w, c.h, c.colour); break;
      case 3: blit(src + 32 * 64 + 32, 64, 0, 0, c.w, c.h, c.x, c.y); break;
    }
    EXPECT_EQ(raster_ops - 7, c.expect) << c.what;
  }
  // Nothing drawn is nothing changed: the empty cases left the image alone.
  raster_reset_state();
  raster_set_target(img.data());
  fill_rect(0, 0, 0, 0, 0xFFFFFF, 255);
  round_rect(5, 5, 0, 7, 2, 0xFFFFFF, 255);
  EXPECT_EQ(round_rect_cache.cursor, 0);
  EXPECT_EQ(raster_ops, 0u);
}

TEST_F(raster_fixture, counter_wraps_silently) {
  raster_ops = 0xFFFFFFF0u;
  fill_rect(0, 0, 10, 10, 1, 255);
  EXPECT_EQ(raster_ops, 84u);
}

TEST_F(raster_fixture, round_rect_corner_weights) {
  round_rect(10, 20, 4, 4, 2, 0xFFFFFF, 255);
  const round_rect_cache_entry* e = cache_find(4, 4, 2, 255);
  ASSERT_NE(e, nullptr);
  const i16 expect[16] = {96, 235, 235, 96, 235, 256, 256, 235, 235, 256, 256, 235, 96, 235, 235, 96};
  for (int k = 0; k < 16; k++) EXPECT_EQ(e->weights[k], expect[k]) << k;
  // A corner skipped outright: 6x6 radius 3 leaves its very corner pixels out.
  round_rect(0, 0, 6, 6, 3, 0xFFFFFF, 255);
  e = cache_find(6, 6, 3, 255);
  ASSERT_NE(e, nullptr);
  bool skip;
  reference_weight(0, 0, 6, 6, 3, 255, &skip);
  EXPECT_TRUE(skip);
  EXPECT_EQ(e->weights[0], -1);
}

TEST_F(raster_fixture, round_rect_paths_agree_with_reference) {
  struct rr_case {
    const char* what;
    i32 x, y, w, h, r, alpha;
    bool cached;
  } cases[] = {
      {"small, cached", 100, 50, 20, 30, 7, 200, true},
      {"4x4 radius 2", 3, 4, 4, 4, 2, 255, true},
      {"cached, half off left top", -9, -5, 25, 40, 9, 77, true},
      {"cached, radius above half", 400, 300, 10, 6, 8, 255, true},
      {"32x32 is cached", 600, 460, 32, 32, 16, 128, true},
      {"33x32 is not", 600, 460, 33, 32, 16, 128, false},
      {"large", 17, 33, 300, 200, 60, 190, false},
      {"large, radius above half", 100, 100, 60, 40, 50, 255, false},
      {"large, radius 0", 10, 10, 100, 100, 0, 99, false},
      {"large, negative radius", 10, 10, 100, 100, -5, 99, false},
      {"far left and top", -3000000, -2000000, 3000300, 2000200, 9, 180, false},
      {"far right and bottom", 500, 400, 3000000, 2000000, 40, 140, false},
      {"huge radius", -1000000, 100, 1000500, 300, 700000, 255, false},
      {"invalid alpha is never cached", 5, 5, 10, 10, 3, -1, false},
  };
  std::vector<u32> base(CANVAS_PIXELS);
  fill_random(base, 777);
  for (const rr_case& c : cases) {
    for (int simd = 0; simd <= 1; simd++) {
      raster_reset_state();
      raster_simd_rows = simd;
      img = base;
      raster_set_target(img.data());
      round_rect(c.x, c.y, c.w, c.h, c.r, 0x3C8AF0, c.alpha);
      EXPECT_EQ(cache_find(c.w, c.h, c.r, c.alpha) != nullptr, c.cached) << c.what;
      std::vector<u32> ref = reference_round_rect(base, c.x, c.y, c.w, c.h, c.r, 0x3C8AF0, c.alpha);
      int bad = 0;
      for (int k = 0; k < CANVAS_PIXELS; k++) bad += img[k] != ref[k];
      EXPECT_EQ(bad, 0) << c.what << " simd " << simd;
      // A second draw of a cached shape reads the weights back.
      if (c.cached) {
        img = base;
        round_rect(c.x, c.y, c.w, c.h, c.r, 0x3C8AF0, c.alpha);
        EXPECT_EQ(img, ref) << c.what << " from the cache";
      }
    }
  }
}

TEST_F(raster_fixture, round_rect_radius_zero_is_fill_rect) {
  std::vector<u32> base(CANVAS_PIXELS);
  fill_random(base, 4242);
  img = base;
  raster_ops = 0;
  round_rect(-4, 7, 50, 20, 0, 0x123456, 140);
  EXPECT_EQ(raster_ops, 3u * 46 * 20);
  std::vector<u32> rounded = img;
  img = base;
  fill_rect(-4, 7, 50, 20, 0x123456, 140);
  EXPECT_EQ(img, rounded);
}

TEST_F(raster_fixture, ninth_key_evicts_round_robin) {
  for (int k = 0; k < 8; k++) round_rect(0, 0, 10 + k, 10, 2, 0xFFFFFF, 255);
  for (int k = 0; k < 8; k++) EXPECT_EQ(round_rect_cache.entry[k].width, 10 + k);
  EXPECT_EQ(round_rect_cache.cursor, 0);
  round_rect(0, 0, 30, 10, 2, 0xFFFFFF, 255);  // ninth key: replaces the first entry
  EXPECT_EQ(round_rect_cache.entry[0].width, 30);
  EXPECT_EQ(round_rect_cache.cursor, 1);
  round_rect(0, 0, 12, 10, 2, 0xFFFFFF, 255);  // a hit moves nothing
  EXPECT_EQ(round_rect_cache.cursor, 1);
  round_rect(0, 0, 10, 10, 2, 0xFFFFFF, 255);  // the evicted key misses: next in turn goes
  EXPECT_EQ(round_rect_cache.entry[1].width, 10);
  EXPECT_EQ(round_rect_cache.cursor, 2);
  EXPECT_EQ(cache_find(11, 10, 2, 255), nullptr);
  // Alpha and radius are part of the key.
  round_rect(0, 0, 12, 10, 2, 0xFFFFFF, 254);
  round_rect(0, 0, 12, 10, 3, 0xFFFFFF, 255);
  EXPECT_EQ(round_rect_cache.cursor, 4);
}

TEST(raster_colour, colour_functions) {
  struct hue_case {
    f32 hue;
    u32 expect;
  } hues[] = {{0.0f, 0xFF0000}, {1.0f / 3.0f, 0x00FF00}, {2.0f / 3.0f, 0x0000FF}, {0.25f, 0x7FFF00},
              {1.25f, 0x7FFF00}, {-0.75f, 0x7FFF00}, {0.5f, 0x00FFFF}, {1e30f, 0xFF0000},
              {INFINITY, 0xFF0000}, {NAN, 0x000000}};
  for (const hue_case& c : hues) EXPECT_EQ(color_from_hue(c.hue), c.expect) << c.hue;

  EXPECT_EQ(color_lerp(0, 0xFFFFFF, 0.5f), 0x808080u);
  EXPECT_EQ(color_lerp(0x102030, 0xF0E0D0, 0.0f), 0x102030u);
  EXPECT_EQ(color_lerp(0x102030, 0xF0E0D0, 1.0f), 0xF0E0D0u);
  EXPECT_EQ(color_lerp(0x000000, 0x808080, 2.5f), 0xFFFFFFu);   // extrapolates up to the clamp
  EXPECT_EQ(color_lerp(0x808080, 0xFFFFFF, -2.0f), 0x000000u);
  EXPECT_EQ(color_lerp(0x102030, 0xF0E0D0, 1e30f), 0xFFFFFFu);  // huge t: clamped, not overflowed
  EXPECT_EQ(color_lerp(0x102030, 0xF0E0D0, -1e30f), 0x000000u);
  EXPECT_EQ(color_lerp(0x102030, 0x1020D0, INFINITY), 0x1020FFu);  // 0 x inf steps nowhere
  EXPECT_EQ(color_lerp(0x102030, 0xF0E0D0, NAN), 0x102030u);
  EXPECT_EQ(color_lerp(0xFF000000, 0xFF000000, 0.5f), 0u);      // top bytes ignored

  EXPECT_EQ(color_scale(0x808080, 0.5f), 0x404040u);
  EXPECT_EQ(color_scale(0x808080, 2.0f), 0xFFFFFFu);
  EXPECT_EQ(color_scale(0x010203, 1e30f), 0xFFFFFFu);
  EXPECT_EQ(color_scale(0x808080, 0.0f), 0u);
  EXPECT_EQ(color_scale(0x808080, -1.0f), 0u);
  EXPECT_EQ(color_scale(0x808080, NAN), 0u);
  EXPECT_EQ(color_scale(0x030303, 0.5f), 0x020202u);  // trunc(0.5 + 1.5)
}

TEST(raster_colour, sine_table_and_lookup) {
  for (int i = 0; i < 1024; i++)
    ASSERT_EQ(raster_sine_table[i], (f32)std::sin(2.0 * M_PI * i / 1024.0)) << i;
  EXPECT_EQ(raster_sine_table[1024], raster_sine_table[0]);
  EXPECT_EQ(fast_sin(0.0f), 0.0f);
  EXPECT_EQ(fast_cos(0.0f), 1.0f);
  EXPECT_EQ(fast_sin(-(f32)M_PI / 2.0f), -1.0f);
  EXPECT_EQ(fast_sin((f32)M_PI / 2.0f), 1.0f);
  // The simulation steers by these values: pinned bit for bit.
  EXPECT_EQ(fast_sin(1.0f), 0x1.aed53cp-1f);
  EXPECT_EQ(fast_cos(1.0f), 0x1.14a276p-1f);
  EXPECT_EQ(fast_sin(-2.5f), -0x1.326a94p-1f);
  EXPECT_EQ(fast_cos(100.0f), 0x1.b980cap-1f);
  for (f32 a = -100.0f; a < 100.0f; a += 0.01f) {
    ASSERT_NEAR(fast_sin(a), std::sin((double)a), 1e-4) << a;
    ASSERT_NEAR(fast_cos(a), std::cos((double)a), 1e-4) << a;
  }
  // Far from zero the step is whole; its place in the table is the step
  // modulo 1024, also beyond the range of i32.
  for (f32 a : {3e7f, -3e7f, 1e9f, -7.5e12f, 1e30f}) {
    double u = std::floor((double)(a * 162.97466f));
    int j = (int)(int64_t)std::fmod(u, 1024.0);
    j &= 1023;
    EXPECT_EQ(fast_sin(a), raster_sine_table[j]) << a;
  }
  // Nearer zero the step is the floor of the angle in steps, below zero too,
  // and the fraction is what lies above it.
  for (f32 a : {-0.0f, -0.001f, -0.5f, -1.0f, -3.14159f, -6.2831855f, 1e5f, -1e5f, 1e6f, -1e6f, 6.5e6f, -6.5e6f}) {
    f32 u = a * 162.97466f;
    f32 fi = std::floor(u);
    int j = (int)(int64_t)fi & 1023;
    f32 want = raster_sine_table[j] + (raster_sine_table[j + 1] - raster_sine_table[j]) * (u - fi);
    EXPECT_EQ(fast_sin(a), want) << a;
  }
  EXPECT_EQ(fast_sin(NAN), 0.0f);
  EXPECT_EQ(fast_sin(INFINITY), 0.0f);
  EXPECT_EQ(fast_cos(-INFINITY), 0.0f);
}

TEST_F(raster_fixture, darken_saturates_and_keeps_top_byte) {
  for (int simd = 0; simd <= 1; simd++) {
    raster_simd_rows = simd;
    std::fill(img.begin(), img.end(), 0xAA102030u);
    darken_rect(0, 0, 9, 2, 0xFF203010);  // the colour's top byte is ignored
    for (int x = 0; x < 9; x++) EXPECT_EQ(at(x, 0), 0xAA000020u);
    EXPECT_EQ(at(9, 0), 0xAA102030u);
    EXPECT_EQ(at(0, 2), 0xAA102030u);
  }
}

TEST_F(raster_fixture, blit_clips_and_copies_whole_words) {
  std::vector<u32> src(100 * 50);
  for (int k = 0; k < 100 * 50; k++) src[k] = 0xC0000000u | (u32)k;
  std::fill(img.begin(), img.end(), 7u);
  blit(src.data(), 100, 5, 6, 40, 30, -10, -4);  // source moves by the clipped amount
  EXPECT_EQ(raster_ops, (30u * 26u) >> 2);
  for (int y = 0; y < 26; y++)
    for (int x = 0; x < 30; x++) ASSERT_EQ(at(x, y), src[(10 + y) * 100 + 15 + x]) << x << "," << y;
  EXPECT_EQ(at(30, 0), 7u);
  EXPECT_EQ(at(0, 26), 7u);
  blit(src.data(), 100, 0, 0, 50, 50, 620, 470);
  EXPECT_EQ(at(639, 479), src[9 * 100 + 19]);
  raster_ops = 0;
  blit(nullptr, 100, 0, 0, 10, 10, 0, 0);
  blit(src.data(), 100, 0, 0, -1, 10, 0, 0);
  blit(src.data(), 100, 0, 0, 10, 10, 640, 0);
  EXPECT_EQ(raster_ops, 0u);
}

// The source image is 16 x 8 pixels inside a larger block whose rows above
// and below hold a poison value, so a read outside the image shows up as
// poison in the target. Only the image's own columns and rows are copied;
// the rest of the rectangle is left untouched, in every build.
TEST_F(raster_fixture, blit_clips_a_source_rectangle_outside_its_image) {
  const int SW = 16, SH = 8, GUARD = 4;
  const u32 POISON = 0xDEADBEEFu, BACK = 7u;
  std::vector<u32> block((size_t)SW * (SH + 2 * GUARD), POISON);
  const u32* src = block.data() + GUARD * SW;
  for (int y = 0; y < SH; y++)
    for (int x = 0; x < SW; x++) block[(size_t)(GUARD + y) * SW + x] = 0x100u * (u32)y + (u32)x;
  struct source_case {
    const char* name;
    i32 stride, sx, sy, w, h, dx, dy;
    u32 ops;  // a quarter of the area actually copied
  };
  const source_case cases[] = {
      {"left of the image", SW, -3, 0, 6, 4, 100, 50, (3u * 4u) >> 2},
      {"above the image", SW, 2, -2, 4, 5, 100, 50, (4u * 3u) >> 2},
      {"past the right edge", SW, 14, 1, 6, 3, 100, 50, (2u * 3u) >> 2},
      {"starts past the right edge", SW, 16, 0, 4, 4, 100, 50, 0},
      {"left and above, clipped on screen too", SW, -5, -1, 8, 4, -3, 10, (3u * 3u) >> 2},
      {"far left", SW, INT_MIN, 0, 4, 4, 100, 50, 0},
      {"zero stride", 0, 0, 0, 4, 4, 100, 50, 0},
      {"negative stride", -SW, 0, 0, 4, 4, 100, 50, 0},
  };
  for (const source_case& c : cases) {
    std::fill(img.begin(), img.end(), BACK);
    raster_ops = 0;
    blit(src, c.stride, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    EXPECT_EQ(raster_ops, c.ops) << c.name;
    int wrong = 0;
    for (int y = 0; y < RASTER_H; y++) {
      for (int x = 0; x < RASTER_W; x++) {
        int64_t u = (int64_t)x - c.dx, v = (int64_t)y - c.dy;  // offset inside the rectangle
        int64_t ix = c.sx + u, iy = c.sy + v;                     // source pixel
        bool inside = u >= 0 && u < c.w && v >= 0 && v < c.h && ix >= 0 && ix < c.stride && ix < SW &&
                      iy >= 0 && iy < SH;
        u32 want = inside ? src[iy * SW + ix] : BACK;
        wrong += at(x, y) != want;
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(raster_backdrop, uniform_rows_and_copy) {
  std::vector<u32> a(CANVAS_PIXELS), b(CANVAS_PIXELS, 0);
  fill_random(a, 31337);
  for (int row : {0, 5, 479}) std::fill(a.begin() + row * RASTER_W, a.begin() + (row + 1) * RASTER_W, 0x00123456u);
  std::fill(a.begin() + 7 * RASTER_W, a.begin() + 8 * RASTER_W, 9u);
  a[7 * RASTER_W + 639] = 0x01000009u;  // differs only in the top byte: not uniform
  unsigned char map[RASTER_H];
  row_uniform_map(a.data(), map);
  for (int row = 0; row < RASTER_H; row++) EXPECT_EQ(map[row], row == 0 || row == 5 || row == 479) << row;

  backdrop_copy(b.data(), a.data(), nullptr);
  EXPECT_EQ(a, b);
  // With a map, a marked row takes its first pixel throughout.
  unsigned char all[RASTER_H];
  std::memset(all, 1, sizeof all);
  backdrop_copy(b.data(), a.data(), all);
  for (int row = 0; row < RASTER_H; row++)
    for (int x = 0; x < RASTER_W; x++) ASSERT_EQ(b[row * RASTER_W + x], a[row * RASTER_W]);
  std::fill(b.begin(), b.end(), 0u);
  backdrop_copy(b.data(), a.data(), map);
  EXPECT_EQ(a, b);
}

TEST(raster_selftest, distance_formulas_agree) { EXPECT_EQ(round_rect_selftest(), 0); }
