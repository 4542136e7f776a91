/*
 * Tests the built-in raster fonts and the text drawing on top of them: pinned metrics per font,
 * gap-free packing of the coverage atlas, text width, drawing bytes outside printable ASCII as
 * '?', the per-alpha weight table and when it is rebuilt, clipping, centring and right alignment,
 * and a whole-sheet comparison with a golden PNG. Drawing goes into the canvas helper. raster_ops
 * counts every glyph pixel visited, clipped or not, and text_alpha_table holds the weights for the
 * last alpha drawn, rebuilt only when the alpha changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/font.h"
#include "tests/raster_canvas.h"
#include "tests/test_png.h"

namespace {

// Expected values for one font: baseline is the space glyph's y_offset, and the h_ fields belong
// to 'H'.
struct font_metrics {
  const raster_font* font;
  int pixel_size, baseline, h_top, h_height, h_advance, space_advance, widest;
  int digits[10];
  // x_offset_min bounds every glyph's x_offset from below, top is the smallest y_offset of any
  // glyph with height, and bottom_max bounds the lowest inked row.
  int x_offset_min, top, bottom_max;
};

// Listed in raster_fonts order: ui, heading, title.
const font_metrics pinned[3] = {
    {&font_ui, 19, 16, 5, 11, 10, 3, 14, {9, 6, 9, 8, 9, 8, 9, 8, 9, 9}, -2, 3, 20},
    {&font_heading, 24, 20, 6, 14, 13, 4, 18, {12, 8, 11, 11, 12, 10, 11, 10, 12, 11}, -3, 3, 25},
    {&font_title, 66, 55, 17, 38, 37, 12, 52, {34, 23, 31, 30, 34, 29, 32, 28, 33, 32}, -6, 11, 69},
};

}  // namespace

TEST(font, pinned_metrics_of_every_font) {
  for (int f = 0; f < FONT_COUNT; ++f) {
    const font_metrics& m = pinned[f];
    const raster_font* font = m.font;
    // The pixel size tells apart which font a failure belongs to.
    SCOPED_TRACE(m.pixel_size);
    EXPECT_EQ(raster_fonts[f], font);
    EXPECT_EQ(font->pixel_size, m.pixel_size);
    // Glyphs are indexed by character code minus 32, so glyph 0 is the space.
    const raster_glyph* g = font->glyphs;
    EXPECT_EQ(g[0].y_offset, m.baseline);
    // The space has no rows yet a positive width, and its y_offset is the baseline.
    EXPECT_EQ(g[0].height, 0);
    EXPECT_GT(g[0].width, 0);
    EXPECT_EQ(g[0].advance, m.space_advance);
    const raster_glyph& h = g['H' - 32];
    EXPECT_EQ(h.y_offset, m.h_top);
    EXPECT_EQ(h.height, m.h_height);
    EXPECT_EQ(h.advance, m.h_advance);
    EXPECT_EQ(g['W' - 32].advance, m.widest);
    EXPECT_EQ(g['`' - 32].advance, 0);
    for (int d = 0; d < 10; ++d) EXPECT_EQ(g['0' + d - 32].advance, m.digits[d]) << "digit " << d;
    int offset = 0, widest = 0, top = 1000, bottom = -1000;
    for (int i = 0; i < FONT_GLYPHS; ++i) {
      // Offsets are a running sum of width x height, so each glyph starts where the one before it
      // ends.
      EXPECT_EQ(g[i].atlas_offset, offset) << "glyph " << i;  // packed without gaps
      offset += g[i].width * g[i].height;
      widest = g[i].advance > widest ? g[i].advance : widest;
      EXPECT_GE(g[i].x_offset, m.x_offset_min);
      EXPECT_LE(g[i].x_offset, 0);
      // Glyphs with no rows are left out of the top and bottom bounds.
      if (g[i].height > 0) {
        top = g[i].y_offset < top ? g[i].y_offset : top;
        bottom = g[i].y_offset + g[i].height > bottom ? g[i].y_offset + g[i].height : bottom;
      }
    }
    EXPECT_EQ(widest, m.widest);
    EXPECT_EQ(top, m.top);
    EXPECT_LE(bottom, m.bottom_max);
  }
}

TEST(font, text_width_sums_advances) {
  // For ui, "10" is 6 + 9 = 15, the advances of '1' and '0'.
  EXPECT_EQ(text_width(&font_ui, "10"), 15);
  EXPECT_EQ(text_width(&font_ui, ""), 0);
  EXPECT_EQ(text_width(&font_title, "0123456789"), 34 + 23 + 31 + 30 + 34 + 29 + 32 + 28 + 33 + 32);
  int q = font_ui.glyphs['?' - 32].advance;
  // A tab, bytes of 0x7F and above, and codes below 32 each measure as one '?'.
  EXPECT_EQ(text_width(&font_ui, "\t"), q);
  EXPECT_EQ(text_width(&font_ui, "\xC3"), q);
  EXPECT_EQ(text_width(&font_ui, "a\x7F\xFF"), font_ui.glyphs['a' - 32].advance + 2 * q);
  EXPECT_EQ(font_glyph(&font_heading, 0xC3), &font_heading.glyphs['?' - 32]);
  EXPECT_EQ(font_glyph(&font_heading, 31), &font_heading.glyphs['?' - 32]);
  // Code 126 maps to index 94, the last glyph.
  EXPECT_EQ(font_glyph(&font_heading, 126), &font_heading.glyphs[94]);
}

TEST(font, bytes_outside_ascii_draw_as_question_mark) {
  canvas a;
  draw_text(&font_heading, 10, 100, "x\xC3\xA9\t", 0xFFFFFF, 255);
  u32 ops_a = raster_ops;
  std::vector<u32> first = a.px;
  canvas b;
  draw_text(&font_heading, 10, 100, "x???", 0xFFFFFF, 255);
  EXPECT_EQ(first, b.px);
  EXPECT_EQ(ops_a, raster_ops);
}

// Every alpha's whole table: weight = q + (q >> 7) with q = floor(c x
// alpha / 255).
TEST(font, alpha_tables_for_every_alpha) {
  for (i32 alpha = 1; alpha <= 255; alpha++) {
    // Drawn off screen only to rebuild the table for each alpha.
    draw_text(&font_ui, -100, -100, "a", 0xFFFFFF, alpha);
    ASSERT_EQ(text_alpha_table.alpha, alpha);
    for (u32 c = 0; c < 256; c++) {
      const u32 q = c * (u32)alpha / 255u;
      // For alpha 255 and coverage 255, q = 255 and 255 >> 7 = 1, so the weight is 256.
      ASSERT_EQ(text_alpha_table.weight[c], q + (q >> 7)) << "alpha " << alpha << " coverage " << c;
    }
  }
}

TEST(font, alpha_weights_and_rebuilds) {
  canvas c;
  draw_text(&font_ui, 10, 100, "A", 0xFFFFFF, 190);
  EXPECT_EQ(text_alpha_table.alpha, 190);
  // 190 + (190 >> 7) = 191.
  EXPECT_EQ(text_alpha_table.weight[255], 191);
  EXPECT_EQ(text_alpha_table.weight[0], 0);
  EXPECT_EQ(text_alpha_table.weight[128], 95);  // floor(128 x 190 / 255) = 95
  draw_text(&font_ui, 10, 100, "A", 0xFFFFFF, 255);
  EXPECT_EQ(text_alpha_table.weight[255], 256);

  u32 builds = text_alpha_table.builds;
  draw_text(&font_ui, 10, 100, "A", 0xFFFFFF, 200);
  draw_text(&font_ui, 10, 100, "B", 0xFFFFFF, 200);
  // The second draw at 200 reuses the table, so only one build is counted.
  EXPECT_EQ(text_alpha_table.builds, builds + 1);
  draw_text(&font_ui, 10, 100, "A", 0xFFFFFF, 201);
  EXPECT_EQ(text_alpha_table.builds, builds + 2);
  draw_text(&font_ui, 10, 100, "A", 0xFFFFFF, 999);  // acts as 255
  EXPECT_EQ(text_alpha_table.alpha, 255);

  // Alpha below 1 draws, counts and builds nothing.
  c.fill(0);
  raster_ops = 0;
  builds = text_alpha_table.builds;
  draw_text(&font_ui, 10, 100, "ABC", 0xFFFFFF, 0);
  draw_text(&font_ui, 10, 100, "ABC", 0xFFFFFF, -5);
  EXPECT_EQ(raster_ops, 0u);
  // changed_from(0) counts the pixels that differ from 0.
  EXPECT_EQ(c.changed_from(0), 0);
  EXPECT_EQ(text_alpha_table.builds, builds);
}

TEST(font, full_coverage_at_alpha_255_is_the_colour) {
  canvas c;
  // The background has a nonzero top byte so any write to a pixel can be seen.
  c.fill(0xAB123456u);
  draw_text(&font_title, 20, 100, "HW8", 0x37E0FF, 255);
  const raster_glyph& h = font_title.glyphs['H' - 32];
  const u8* cov = font_title.atlas + h.atlas_offset;
  int full = 0;
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x) {
      // Each glyph pixel lands at the pen plus the glyph's x_offset and y_offset.
      u32 p = c.at(20 + h.x_offset + x, 100 + h.y_offset + y);
      u8 v = cov[y * h.width + x];
      if (v == 255) {
        EXPECT_EQ(p, 0x0037E0FFu);
        ++full;
      } else if (v == 0) {
        EXPECT_EQ(p, 0xAB123456u);  // untouched, top byte too
      } else {
        EXPECT_EQ(p >> 24, 0u);  // blended pixels get a zero top byte
      }
    }
  // More than 100 full-coverage pixels keep the check above from passing on nothing.
  EXPECT_GT(full, 100);
  u32 area = 0;
  for (char ch : std::string("HW8")) {
    const raster_glyph& g = font_title.glyphs[ch - 32];
    area += (u32)(g.width * g.height);
  }
  // Every glyph pixel is counted, zero coverage included, so the count is the sum of the three
  // glyph areas.
  EXPECT_EQ(raster_ops, area);
}

TEST(font, clipped_text_still_counts_whole_glyphs) {
  canvas c;
  const char* text = "MMMM";
  // A pen near the bottom-right corner leaves the glyphs partly off the canvas.
  draw_text(&font_heading, 630, 470, text, 0xFFFFFF, 255);
  const raster_glyph& m = font_heading.glyphs['M' - 32];
  EXPECT_EQ(raster_ops, 4u * (u32)(m.width * m.height));
  int lit = 0;
  for (int y = 470; y < RASTER_H; ++y)
    for (int x = 630; x < RASTER_W; ++x) lit += c.at(x, y) != 0;
  EXPECT_GT(lit, 0);
  // Every changed pixel lies right of and below the pen, so nothing was drawn anywhere else.
  EXPECT_EQ(lit, c.changed_from(0));

  // Wholly off screen on every side, with extreme pens.
  c.fill(0);
  raster_ops = 0;
  draw_text(&font_ui, -10000, 100, "abc", 0xFFFFFF, 255);
  draw_text(&font_ui, 100, -10000, "abc", 0xFFFFFF, 255);
  // Pens at the ends of the int range, where adding advances or centring offsets passes the range,
  // must still draw nothing.
  draw_text(&font_ui, 2147483600, 100, "WWWWWWWW", 0xFFFFFF, 255);
  draw_text_centered(&font_ui, -2147483647 - 1, 100, "WWWW", 0xFFFFFF, 255);
  draw_text_right(&font_ui, -2147483647 - 1, -2147483647 - 1, "WWWW", 0xFFFFFF, 255);
  EXPECT_EQ(c.changed_from(0), 0);
  auto area = [](const char* t) {
    u32 a = 0;
    for (; *t; ++t) a += (u32)(font_ui.glyphs[*t - 32].width * font_ui.glyphs[*t - 32].height);
    return a;
  };
  // Glyphs that are wholly clipped are still counted in full.
  EXPECT_EQ(raster_ops, 2 * area("abc") + area("WWWWWWWW") + 2 * area("WWWW"));  // counted, drew nothing
}

TEST(font, text_draws_over_the_hud_band) {
  canvas c;
  // Drawing at (0, 0) is not kept out of the top rows.
  draw_text(&font_ui, 0, 0, "HUD", 0xFFFFFF, 255);
  int lit = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) lit += c.at(x, y) != 0;
  EXPECT_GT(lit, 0);
}

TEST(font, centred_and_right_aligned) {
  canvas c;
  draw_text_centered(&font_ui, 320, 100, "H", 0xFFFFFF, 255);
  int first = -1, last = -1;
  for (int y = 0; y < RASTER_H; ++y)
    for (int x = 0; x < RASTER_W; ++x)
      if (c.at(x, y)) {
        if (first < 0) first = y;
        last = y;
      }
  // For ui, 'H' has y_offset 5 and height 11, so the pen y is 100 - 5 - 11/2 = 90 and the lit rows
  // are 95 to 105.
  EXPECT_EQ(first, 95);
  EXPECT_EQ(last, 105);

  // Centred text equals left text moved by half its width and the capital's
  // middle; right-aligned text ends at x.
  for (const raster_font* f : {&font_ui, &font_heading, &font_title}) {
    canvas a;
    draw_text_centered(f, 300, 200, "Level 12", 0x808080, 200);
    std::vector<u32> centred = a.px;
    a.fill(0);
    const raster_glyph& h = f->glyphs['H' - 32];
    // Centring moves the pen left by half the text width and up by the 'H' top plus half its
    // height.
    draw_text(f, 300 - text_width(f, "Level 12") / 2, 200 - h.y_offset - h.height / 2, "Level 12", 0x808080, 200);
    EXPECT_EQ(centred, a.px);
    a.fill(0);
    draw_text_right(f, 600, 200, "Gold 4580", 0x808080, 200);
    std::vector<u32> right = a.px;
    a.fill(0);
    draw_text(f, 600 - text_width(f, "Gold 4580"), 200, "Gold 4580", 0x808080, 200);
    EXPECT_EQ(right, a.px);
  }

  c.fill(0);
  raster_ops = 0;
  // Empty text draws and counts nothing in either alignment.
  draw_text_right(&font_ui, 300, 200, "", 0xFFFFFF, 255);
  draw_text_centered(&font_ui, 300, 200, "", 0xFFFFFF, 255);
  EXPECT_EQ(raster_ops, 0u);
  EXPECT_EQ(c.changed_from(0), 0);
}

// All 95 glyphs of the three fonts, white on black, compared with a golden
// image that was checked by eye. KV_UPDATE_GOLDEN=1 rewrites the golden.
TEST(font, glyph_sheet_matches_golden) {
  std::vector<u8> sheet;
  std::string all;
  // Builds the 95 printable characters, 32 to 126.
  for (int ch = 32; ch <= 126; ++ch) all += (char)ch;
  for (int page = 0; page < 2; ++page) {
    canvas c;
    int y = 6;
    // Draws the characters per_line at a time, moving down step pixels per line.
    auto lines = [&](const raster_font* f, int per_line, int step) {
      for (size_t p = 0; p < all.size(); p += (size_t)per_line, y += step)
        draw_text(f, 6, y, all.substr(p, (size_t)per_line).c_str(), 0xFFFFFF, 255);
    };
    if (page == 0) {
      lines(&font_ui, 48, 22);
      draw_text(&font_ui, 6, y, "THE FIRST NIGHT  Level 12  Gold 4,580  HP 87/100  x1.5", 0xFFFFFF, 255);
      y += 22;
      draw_text(&font_ui, 6, y, "Survive until dawn. Collect motes, open chests, evolve weapons.", 0xFFFFFF, 255);
      y += 34;
      lines(&font_heading, 40, 28);
      draw_text(&font_heading, 6, y, "POWER UPS  COLLECTION & BESTIARY  00:15:00", 0xFFFFFF, 255);
      y += 28;
      draw_text(&font_heading, 6, y, "Alpha 128:", 0xFFFFFF, 128);
      draw_text(&font_heading, 160, y, "Quick brown fox 42", 0xFFFFFF, 128);
    } else {
      lines(&font_title, 16, 72);
    }
    // White text on black makes the low byte a grey value, so one byte per pixel is kept.
    for (u32 p : c.px) sheet.push_back((u8)(p & 0xFF));
  }
  // Two pages stacked into one greyscale PNG, twice the canvas height.
  std::vector<u8> png = test_png::encode(sheet.data(), RASTER_W, 2 * RASTER_H, 1);
  std::string src = __FILE__;
  // The golden file sits in data/ beside this source file, found through __FILE__.
  std::string golden = src.substr(0, src.find_last_of('/')) + "/data/font_sheet.png";
  if (getenv("KV_UPDATE_GOLDEN")) {
    ASSERT_TRUE(test_png::write_file(golden, png));
    return;
  }
  std::vector<u8> want;
  ASSERT_TRUE(test_png::read_file(golden, &want)) << golden;
  // The encoded bytes are compared, and the actual sheet is written out for inspection when they
  // differ.
  if (want != png) {
    test_png::write_file("font_sheet_actual.png", png);
    FAIL() << "glyph sheet differs from " << golden << "; see font_sheet_actual.png";
  }
}
