#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/presenter.h"
#include "tests/raster_canvas.h"

namespace {

const int PIXELS = RASTER_W * RASTER_H;
const u32 CANARY = 0xA5A55A5Au;
const int GUARD = 16;  // canary words before and after the page

std::vector<u32> random_image(u32 seed) {
  std::vector<u32> img(PIXELS);
  for (u32& p : img) p = next_random(&seed) & 0x00FFFFFFu;
  return img;
}

u32 bytes_sat_add(u32 a, u32 b) {
  u32 out = 0;
  for (int k = 0; k < 32; k += 8) {
    u32 s = ((a >> k) & 0xFF) + ((b >> k) & 0xFF);
    out |= (s > 255 ? 255 : s) << k;
  }
  return out;
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One destination pixel as the presenter must produce it, rule by rule.
u32 reference_pixel(const u32* src, int mirror, int64_t sx, int64_t sy, u32 flash, u32 mask, int r, int x) {
  int64_t s = mirror ? 479 - r : r;
  if (s <= 39) return src[s * 640 + (mirror ? 639 - x : x)] | mask;
  s = clamp64(s - sy, 40, 479);
  int64_t col = mirror ? clamp64(639 - x - sx, 0, 639) : clamp64(x - sx, 0, 639);
  return bytes_sat_add(src[s * 640 + col], flash & 0xFFFFFF) | mask;
}

struct page_buffer {
  std::vector<u32> words;
  i32 stride;
  explicit page_buffer(i32 stride_) : words((size_t)stride_ * RASTER_H + 2 * GUARD, CANARY), stride(stride_) {}
  u32* page() { return words.data() + GUARD; }
  u32 at(int x, int r) const { return words[GUARD + (size_t)r * stride + x]; }
  // Every word outside the 640 written pixels of each row is untouched.
  int spoiled() const {
    int bad = 0;
    for (int k = 0; k < GUARD; k++) bad += (words[k] != CANARY) + (words[words.size() - 1 - k] != CANARY);
    for (int r = 0; r < RASTER_H; r++)
      for (int x = RASTER_W; x < stride; x++) bad += at(x, r) != CANARY;
    return bad;
  }
};

}  // namespace

TEST(presenter, rows_match_reference_over_case_table) {
  std::vector<u32> src = random_image(2024);
  // Saturation shows only with bright pixels: make part of the image bright.
  for (int k = 0; k < PIXELS; k += 3) src[k] |= 0x00F0E0F8u;
  const i32 shakes_x[] = {0, 1, -1, 3, -3, 639, 640, -640, 10000, INT_MIN, INT_MAX};
  const i32 shakes_y[] = {0, 30, -30, 439, 500, -500, INT_MIN};
  const u32 flashes[] = {0, 0x202020, 0xFF000000, 0x7F10FF01};
  const u32 masks[] = {0xFF000000u, 0};
  const i32 strides[] = {640, 641, 672, 704};
  int n = 0;
  for (int mirror = 0; mirror <= 1; mirror++)
    for (i32 sx : shakes_x)
      for (i32 sy : shakes_y)
        for (u32 flash : flashes) {
          u32 mask = masks[n % 2];
          page_buffer out(strides[(n / 2) % 4]);
          present_simd = (n / 8) % 2;  // both kernels over the table
          n++;
          present_rows(src.data(), out.page(), out.stride, mirror, sx, sy, flash, mask);
          int bad = 0;
          for (int r = 0; r < RASTER_H; r++)
            for (int x = 0; x < RASTER_W; x++)
              bad += out.at(x, r) != reference_pixel(src.data(), mirror, sx, sy, flash, mask, r, x);
          ASSERT_EQ(bad, 0) << "mirror " << mirror << " shake " << sx << "," << sy << " flash " << std::hex
                            << flash << " mask " << mask << std::dec << " stride " << out.stride;
          ASSERT_EQ(out.spoiled(), 0) << "stride " << out.stride;
        }
  present_simd = 1;
}

TEST(presenter, row_kernel_lengths) {
  std::vector<u32> src = random_image(55);
  for (u32& p : src) p |= (p & 0x3) << 24;  // some top bytes set: they go through the add too
  for (i32 n : {1, 7, 8, 9, 639, 640}) {
    for (int reverse = 0; reverse <= 1; reverse++) {
      for (u32 flash : {0u, 0x202020u, 0x01FF0080u}) {
        for (u32 mask : {0u, 0xFF000000u}) {
          for (int simd = 0; simd <= 1; simd++) {
            present_simd = simd;
            std::vector<u32> dst(n + 2 * GUARD, CANARY);
            present_row_kernel(dst.data() + GUARD, src.data() + 3, n, reverse, flash, mask);
            for (i32 i = 0; i < n; i++) {
              u32 p = src[3 + (reverse ? n - 1 - i : i)];
              ASSERT_EQ(dst[GUARD + i], bytes_sat_add(p, flash) | mask)
                  << "n " << n << " i " << i << " reverse " << reverse << " simd " << simd;
            }
            for (int k = 0; k < GUARD; k++) {
              ASSERT_EQ(dst[k], CANARY);
              ASSERT_EQ(dst[GUARD + n + k], CANARY);
            }
          }
        }
      }
    }
  }
  present_simd = 1;
}

// The vector row kernel against the scalar one: every start offset from a
// vector boundary on both sides, lengths around the step of eight, flashes
// and masks whose bytes sit on the saturation edges.
TEST(presenter, vector_row_kernel_matches_scalar) {
  std::vector<u32> src(700);
  u32 seed = 404;
  static const u32 edges[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  for (size_t k = 0; k < src.size(); k++) {
    u32 v = next_random(&seed);
    if (k % 3 != 2)
      for (int j = 0; j < 4; j++) v = (v & ~(0xFFu << (8 * j))) | (edges[(k * 5 + j * 7 + (v >> 29)) % 6] << (8 * j));
    src[k] = v;
  }
  struct kernel_case {
    i32 n;
    u32 flash, mask;
  } cases[] = {
      {1, 0, 0xFF000000u},          {2, 0x202020, 0},        {7, 0xFFFFFF, 0xFF000000u}, {8, 0x010101, 0},
      {9, 0x80FF01, 0xFF000000u},   {15, 0x7F7F7F, 0x000000FFu}, {16, 0, 0},          {17, 0xFE0180, 0xFF000000u},
      {31, 0x202020, 0xFF000000u},  {33, 0xFFFFFFFFu, 0},     {63, 0x800000, 0xFF000000u}, {632, 0x202020, 0xFF000000u},
      {633, 0, 0xFF000000u},        {639, 0x010203, 0xFF00FF00u}, {640, 0x202020, 0xFF000000u}, {640, 0, 0},
  };
  for (const kernel_case& c : cases)
    for (int reverse = 0; reverse <= 1; reverse++)
      for (int so = 0; so < 8; so++)
        for (int dof = 0; dof < 8; dof += 3) {
          std::vector<u32> scalar(c.n + 2 * GUARD, CANARY), vec(c.n + 2 * GUARD, CANARY);
          present_simd = 0;
          present_row_kernel(scalar.data() + GUARD, src.data() + so, c.n, reverse, c.flash, c.mask);
          present_simd = 1;
          present_row_kernel(vec.data() + GUARD + dof % 4, src.data() + so, c.n, reverse, c.flash, c.mask);
          int bad = 0;
          for (i32 i = 0; i < c.n; i++) bad += vec[GUARD + dof % 4 + i] != scalar[GUARD + i];
          for (int k = 0; k < GUARD + dof % 4; k++) bad += vec[k] != CANARY;
          for (size_t k = GUARD + dof % 4 + c.n; k < vec.size(); k++) bad += vec[k] != CANARY;
          ASSERT_EQ(bad, 0) << "n " << c.n << " reverse " << reverse << " src offset " << so << " dst offset "
                            << dof % 4 << std::hex << " flash " << c.flash << " mask " << c.mask;
        }
  // The scalar kernel is the rule: the saturating byte add, then the mask.
  present_simd = 0;
  std::vector<u32> out(640);
  present_row_kernel(out.data(), src.data(), 640, 1, 0x80FF01, 0xFF000000u);
  for (int i = 0; i < 640; i++) ASSERT_EQ(out[i], bytes_sat_add(src[639 - i], 0x80FF01) | 0xFF000000u) << i;
  present_simd = 1;
}

// Shakes whose kernel run and edge fill fall just around the step of eight,
// in both directions, with and without mirror and flash.
TEST(presenter, shaken_rows_at_the_step_edges) {
  std::vector<u32> src = random_image(321);
  for (int k = 0; k < PIXELS; k += 2) src[k] |= 0x00F0E0F8u;
  const i32 shakes_x[] = {7, -7, 8, -8, 9, -9, 632, -632, 633, -633, 639, -639};
  int n = 0;
  for (int mirror = 0; mirror <= 1; mirror++)
    for (i32 sx : shakes_x)
      for (u32 flash : {0u, 0x202020u}) {
        page_buffer out(n % 2 ? 644 : 640);
        n++;
        present_rows(src.data(), out.page(), out.stride, mirror, sx, 5, flash, 0xFF000000u);
        int bad = 0;
        for (int r = 0; r < RASTER_H; r++)
          for (int x = 0; x < RASTER_W; x++)
            bad += out.at(x, r) != reference_pixel(src.data(), mirror, sx, 5, flash, 0xFF000000u, r, x);
        ASSERT_EQ(bad, 0) << "mirror " << mirror << " shake " << sx << " flash " << std::hex << flash;
        ASSERT_EQ(out.spoiled(), 0);
      }
}

TEST(presenter, edge_cases_of_the_turn_shake_and_flash) {
  std::vector<u32> src = random_image(7);
  page_buffer out(640);
  // The turn: pixel (x, r) is source (639 - x, 479 - r) with the mask.
  present_rows(src.data(), out.page(), 640, 1, 0, 0, 0, 0xFF000000u);
  EXPECT_EQ(out.at(0, 0), src[479 * 640 + 639] | 0xFF000000u);
  EXPECT_EQ(out.at(639, 479), src[0] | 0xFF000000u);
  EXPECT_EQ(out.at(10, 200), src[279 * 640 + 629] | 0xFF000000u);
  // The HUD lands in rows 440..479 untouched by shake and flash.
  present_rows(src.data(), out.page(), 640, 1, 17, -23, 0x404040, 0);
  for (int r = 440; r < 480; r++)
    for (int x = 0; x < 640; x++) ASSERT_EQ(out.at(x, r), src[(479 - r) * 640 + 639 - x]);
  // Shake y 30 without mirror: source rows 40..69 all show row 40.
  present_rows(src.data(), out.page(), 640, 0, 0, 30, 0, 0);
  for (int r = 40; r < 70; r++) EXPECT_EQ(out.at(5, r), src[40 * 640 + 5]) << r;
  EXPECT_EQ(out.at(5, 70), src[40 * 640 + 5]);
  EXPECT_EQ(out.at(5, 71), src[41 * 640 + 5]);
  // Shake x 3 without mirror.
  present_rows(src.data(), out.page(), 640, 0, 3, 0, 0, 0);
  for (int x = 0; x < 4; x++) EXPECT_EQ(out.at(x, 100), src[100 * 640]);
  EXPECT_EQ(out.at(639, 100), src[100 * 640 + 636]);
  // Flash saturates per channel; the flash's own top byte is ignored.
  src[300 * 640 + 9] = 0x00F0F0F0u;
  present_rows(src.data(), out.page(), 640, 0, 0, 0, 0xFF202020u, 0xFF000000u);
  EXPECT_EQ(out.at(9, 300), 0xFFFFFFFFu);
}

TEST(presenter, repack_layouts) {
  std::vector<u32> src = random_image(90);
  struct layout {
    i32 red, green, blue;
    u32 mask;
  } layouts[] = {{16, 8, 0, 0xFF000000u}, {0, 8, 16, 0xFF000000u}, {24, 16, 8, 0x000000FFu}, {8, 16, 24, 0x000000FFu}};
  for (const layout& l : layouts) {
    EXPECT_EQ(present_or_mask(l.red, l.green, l.blue), l.mask);
    page_buffer out(672);
    // A page to be repacked is presented without a mask; the repack sets it.
    present_rows(src.data(), out.page(), out.stride, 1, -5, 12, 0x101010, 0);
    present_repack(out.page(), out.stride, l.red, l.green, l.blue);
    int bad = 0;
    for (int r = 0; r < RASTER_H; r++) {
      for (int x = 0; x < RASTER_W; x++) {
        u32 shown = reference_pixel(src.data(), 1, -5, 12, 0x101010, 0, r, x);
        u32 p = out.at(x, r);
        // Read back through the layout: the same colour as the usual one.
        u32 rr = (p >> l.red) & 0xFF, gg = (p >> l.green) & 0xFF, bb = (p >> l.blue) & 0xFF;
        bad += ((rr << 16) | (gg << 8) | bb) != (shown & 0xFFFFFF);
        bad += (p & l.mask) != l.mask;
      }
    }
    EXPECT_EQ(bad, 0) << l.red << "/" << l.green << "/" << l.blue;
    EXPECT_EQ(out.spoiled(), 0);
  }
  // Offsets the kernel should never report place their channel nowhere.
  EXPECT_EQ(present_or_mask(40, -1, 0), 0xFFFFFF00u);
}

// The vector repack against the scalar one, over layouts with byte and odd
// offsets, fields that run off the top of the word, and offsets outside
// 0..31; top bytes of the page set so that the mask shows.
TEST(presenter, vector_repack_matches_scalar) {
  std::vector<u32> src = random_image(17);
  for (int k = 0; k < PIXELS; k += 5) src[k] |= 0xFF000000u;
  struct layout {
    i32 red, green, blue;
  } layouts[] = {{16, 8, 0}, {0, 8, 16}, {24, 16, 8}, {3, 11, 19}, {28, 1, 14}, {40, -1, 0}, {31, 30, -7}};
  for (const layout& l : layouts) {
    page_buffer scalar(648), vec(648);
    for (page_buffer* b : {&scalar, &vec})
      for (int r = 0; r < RASTER_H; r++)
        for (int x = 0; x < RASTER_W; x++) b->page()[r * b->stride + x] = src[r * RASTER_W + x];
    present_simd = 0;
    present_repack(scalar.page(), scalar.stride, l.red, l.green, l.blue);
    present_simd = 1;
    present_repack(vec.page(), vec.stride, l.red, l.green, l.blue);
    int bad = 0;
    for (size_t k = 0; k < vec.words.size(); k++) bad += vec.words[k] != scalar.words[k];
    EXPECT_EQ(bad, 0) << l.red << "/" << l.green << "/" << l.blue;
    // Spot check of the rule on the scalar page.
    u32 v = src[7 * RASTER_W + 9], want = present_or_mask(l.red, l.green, l.blue);
    const i32 offs[3] = {l.red, l.green, l.blue};
    for (int c = 0; c < 3; c++)
      if (offs[c] >= 0 && offs[c] <= 31) want |= (u32)((uint64_t)((v >> (16 - 8 * c)) & 0xFF) << offs[c]);
    EXPECT_EQ(scalar.at(9, 7), want) << l.red << "/" << l.green << "/" << l.blue;
  }
}
