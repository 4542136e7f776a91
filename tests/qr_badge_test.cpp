// The QR symbol and its framed badge: where the modules land, which calls
// draw nothing at all, the badge's breathing brackets and scan dashes, and
// the built-in matrices: their finder patterns, and a scan of the drawn
// badge that must read back the game's web address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "render/qr_badge.h"
#include "render/qr_matrices.h"
#include "tests/qr_scan.h"
#include "tests/raster_canvas.h"

namespace {

const u32 background = 0x123456;

u32 rgb(u32 p) { return p & 0xFFFFFFu; }

}  // namespace

// The ABOUT page's call: 29 modules plus 4 of quiet zone on each side at 7 px
// make a 259-px white square at (190, 108), and the top-left finder pattern's
// corner module starts 4 modules in, at (218, 136).
TEST(qr_badge, about_symbol_square_and_finder_corner) {
  canvas cv;
  cv.fill(background);
  draw_qr_checked(qr_matrix_about, QR_ABOUT_MODULES, 190, 108, 7);
  EXPECT_EQ(rgb(cv.at(190, 108)), 0xFFFFFFu);
  EXPECT_EQ(rgb(cv.at(190 + 258, 108 + 258)), 0xFFFFFFu);
  EXPECT_EQ(rgb(cv.at(189, 108)), background);
  EXPECT_EQ(rgb(cv.at(190, 107)), background);
  EXPECT_EQ(rgb(cv.at(190 + 259, 200)), background);
  EXPECT_EQ(rgb(cv.at(200, 108 + 259)), background);
  EXPECT_EQ(cv.changed_from(background), 259 * 259);
  EXPECT_EQ(rgb(cv.at(218, 136)), 0x101820u);
  EXPECT_EQ(rgb(cv.at(217, 136)), 0xFFFFFFu);  // quiet zone
  EXPECT_EQ(rgb(cv.at(218, 135)), 0xFFFFFFu);
  // The finder's light ring one module in, and its dark centre two in.
  EXPECT_EQ(rgb(cv.at(218 + 7, 136 + 7)), 0xFFFFFFu);
  EXPECT_EQ(rgb(cv.at(218 + 14, 136 + 14)), 0x101820u);
}

// Bit c of row r is the module in column c of row r: one dark module of a
// hand-made matrix lands where the quiet zone and its column and row put it.
TEST(qr_badge, bit_c_of_row_r_is_column_c) {
  u32 m[21] = {};
  m[3] = 1u << 5;
  canvas cv;
  cv.fill(background);
  draw_qr(m, 21, 10, 20, 2);
  const int x = 10 + 2 * (4 + 5), y = 20 + 2 * (4 + 3);
  for (int dy = 0; dy < 2; dy++)
    for (int dx = 0; dx < 2; dx++) EXPECT_EQ(rgb(cv.at(x + dx, y + dy)), 0x101820u);
  int dark = 0;
  for (u32 p : cv.px) dark += rgb(p) == 0x101820u;
  EXPECT_EQ(dark, 4);
  EXPECT_EQ(cv.changed_from(background), (21 + 8) * 2 * (21 + 8) * 2);
}

// Calls that must leave the target as it was, beside ones just inside the
// limits that draw.
TEST(qr_badge, refused_calls_leave_the_target_alone) {
  u32 wide[33] = {};
  struct qr_case {
    const char* what;
    bool checked;
    const u32* matrix;
    i32 n, x, y, module;
    bool draws;
  };
  const qr_case cases[] = {
      {"module 13 for 29 modules (480 / 37 = 12)", true, qr_matrix_about, 29, 0, 0, 13, false},
      {"module 12 for 29 modules fits", true, qr_matrix_about, 29, 0, 0, 12, true},
      {"null matrix", true, nullptr, 29, 190, 108, 7, false},
      {"n = 20", true, qr_matrix_about, 20, 190, 108, 7, false},
      {"n = 33", true, wide, 33, 190, 108, 7, false},
      {"n = 21", true, qr_matrix_about, 21, 190, 108, 7, true},
      {"module 0", true, qr_matrix_about, 29, 190, 108, 0, false},
      {"module -1", false, qr_matrix_about, 29, 190, 108, -1, false},
      {"x = 640", false, qr_matrix_about, 29, 640, 108, 7, false},
      {"y = 480", false, qr_matrix_about, 29, 190, 480, 7, false},
      {"x = -side", false, qr_matrix_about, 29, -259, 108, 7, false},
      {"y = -side", false, qr_matrix_about, 29, 190, -259, 7, false},
      {"x = 1 - side shows one column", false, qr_matrix_about, 29, -258, 108, 7, true},
      {"unchecked null matrix", false, nullptr, 29, 190, 108, 7, false},
      {"unchecked n = 0", false, qr_matrix_about, 0, 190, 108, 7, false},
      {"unchecked n = -8", false, qr_matrix_about, -8, 190, 108, 7, false},
      {"unchecked n = 33", false, wide, 33, 0, 0, 1, false},
  };
  for (const qr_case& k : cases) {
    canvas cv;
    cv.fill(background);
    if (k.checked) draw_qr_checked(k.matrix, k.n, k.x, k.y, k.module);
    else draw_qr(k.matrix, k.n, k.x, k.y, k.module);
    EXPECT_EQ(cv.changed_from(background) != 0, k.draws) << k.what;
  }
  canvas cv;
  cv.fill(background);
  draw_qr(qr_matrix_about, 29, -258, 108, 7);
  EXPECT_EQ(cv.changed_from(background), 259);  // one pixel column of the quiet zone
}

// The badge: plate, brackets whose alpha is a triangle wave between 155 and
// 215 over 120 ticks, scan dashes moving (tick / 2) mod (side - 12) pixels,
// and the 25 x 25 symbol inside.
TEST(qr_badge, badge_brackets_dashes_and_symbol) {
  const i32 x = 100, y = 60, module = 5, side = 33 * module;
  const u32 colour = 0x37E0FF;
  struct tick_case {
    u32 tick;
    i32 alpha, dash;
  };
  const tick_case ticks[] = {
      {0, 155, 0}, {30, 185, 15}, {60, 215, 30}, {90, 185, 45}, {119, 156, 59}, {120, 155, 60},
      {2 * (side - 12), 209, 0},  // 306: the dash is back at the start, p = 66
  };
  for (const tick_case& k : ticks) {
    canvas cv;
    cv.fill(background);
    draw_qr_badge(x, y, module, k.tick, colour);
    u32 wa = (u32)k.alpha + (u32)(k.alpha >> 7);
    // Brackets over the plate, away from the corners where two of them overlap.
    EXPECT_EQ(rgb(cv.at(x + 6, y - 6)), raster_blend(QR_BADGE_PLATE, colour, wa)) << k.tick;
    EXPECT_EQ(rgb(cv.at(x + side + 5, y + side - 6)), raster_blend(QR_BADGE_PLATE, colour, wa)) << k.tick;
    // The top dash starts at x + 2 + s, the bottom one ends at x + side - 3 - s.
    EXPECT_EQ(rgb(cv.at(x + 2 + k.dash, y - 4)), colour) << k.tick;
    EXPECT_EQ(rgb(cv.at(x + 11 + k.dash, y - 3)), colour) << k.tick;
    EXPECT_EQ(rgb(cv.at(x + 12 + k.dash, y - 4)), QR_BADGE_PLATE) << k.tick;
    EXPECT_EQ(rgb(cv.at(x + side - 12 - k.dash, y + side + 2)), colour) << k.tick;
    EXPECT_EQ(rgb(cv.at(x + side - 13 - k.dash, y + side + 2)), QR_BADGE_PLATE) << k.tick;
    // The symbol: quiet zone white, finder corner dark; the plate 8 px round it.
    EXPECT_EQ(rgb(cv.at(x, y)), 0xFFFFFFu);
    EXPECT_EQ(rgb(cv.at(x + 4 * module, y + 4 * module)), QR_DARK);
    EXPECT_EQ(rgb(cv.at(x - 1, y + side / 2)), QR_BADGE_PLATE);
    EXPECT_EQ(rgb(cv.at(x - 9, y + side / 2)), background);
    EXPECT_EQ(rgb(cv.at(x + side + 8, y + side / 2)), background);
  }
  for (i32 m : {0, 15, -3}) {
    canvas cv;
    cv.fill(background);
    draw_qr_badge(x, y, m, 0, colour);
    EXPECT_EQ(cv.changed_from(background), 0) << "module " << m;
  }
  // Placed wholly past a screen edge, beyond its 8-px plate, it draws nothing.
  const i32 away[4][2] = {{649, 0}, {0, 489}, {-9 - side, 0}, {0, -9 - side}};
  for (const auto& p : away) {
    canvas cv;
    cv.fill(background);
    draw_qr_badge(p[0], p[1], module, 0, colour);
    EXPECT_EQ(cv.changed_from(background), 0) << p[0] << "," << p[1];
  }
}

// Both built-in matrices carry the three finder patterns in their corners
// (a 7 x 7 dark ring round a 3 x 3 dark centre, a light separator) and the
// timing pattern along row and column 6.
TEST(qr_badge, built_in_matrices_have_finders_and_timing) {
  struct matrix_case {
    const u32* m;
    i32 n;
  };
  for (const matrix_case& k : {matrix_case{qr_matrix_about, QR_ABOUT_MODULES}, matrix_case{qr_matrix_badge, QR_BADGE_MODULES}}) {
    auto dark = [&](i32 r, i32 c) { return (k.m[r] >> c & 1u) != 0; };
    for (i32 r = 0; r < k.n; r++) EXPECT_EQ(k.m[r] >> k.n, 0u) << "row " << r << " wider than " << k.n;
    const i32 corners[3][2] = {{0, 0}, {0, k.n - 7}, {k.n - 7, 0}};
    for (const auto& o : corners)
      for (i32 r = -1; r <= 7; r++)
        for (i32 c = -1; c <= 7; c++) {
          i32 rr = o[0] + r, cc = o[1] + c;
          if (rr < 0 || cc < 0 || rr >= k.n || cc >= k.n) continue;
          i32 ring = std::max(std::abs(r - 3), std::abs(c - 3));
          bool want = ring == 3 || ring <= 1;
          EXPECT_EQ(dark(rr, cc), want) << k.n << ": module " << rr << "," << cc;
        }
    for (i32 i = 8; i < k.n - 8; i++) {
      EXPECT_EQ(dark(6, i), i % 2 == 0) << k.n << ": timing row at " << i;
      EXPECT_EQ(dark(i, 6), i % 2 == 0) << k.n << ": timing column at " << i;
    }
  }
}

// The framed badge scans as the game's web address.
TEST(qr_badge, badge_scans_as_the_address) {
  QR_SCAN_OR_SKIP();
  canvas cv;
  cv.fill(0x0B0A22);
  draw_qr_badge(200, 100, 7, 17, 0x37E0FF);
  std::string text;
  ASSERT_TRUE(qr_scan(cv.px.data(), &text));
  EXPECT_EQ(text, qr_address);
}
