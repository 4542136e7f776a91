// The UI kit: number formatting, title splitting, the rounded-square path,
// word wrapping, the gradient backdrop and the menu-layer predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/bestiary.h"
#include "platform/font.h"
#include "render/screen_cache.h"
#include "render/ui_kit.h"
#include "tests/raster_canvas.h"

TEST(ui_kit, format_thousands_table) {
  struct fmt_case {
    u32 value;
    i32 size;
    const char* want;
  };
  const fmt_case cases[] = {
      {0, 16, "0"},           {999999, 16, "999,999"},   {1000, 16, "1,000"},
      {1234567, 16, "1,234,567"}, {999, 16, "999"},     {4294967295u, 16, "4,294,967,295"},
      {12345, 16, "12,345"},
      // Copying stops when the next position + 3 reaches the size.
      {1234567, 6, "1,2"},    {1234567, 3, ""},          {7, 4, "7"},
  };
  for (const fmt_case& c : cases) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    format_thousands(out, c.size, c.value);
    EXPECT_STREQ(out, c.want) << c.value << " size " << c.size;
    EXPECT_LT(std::strlen(out), (size_t)c.size);
  }
  char untouched = 'x';
  format_thousands(&untouched, 0, 5);
  EXPECT_EQ(untouched, 'x');
}

TEST(ui_kit, achievement_values_as_times_or_counts) {
  struct value_case {
    u32 id, value;
    const char* want;
  };
  const value_case cases[] = {
      {2, 900, "15:00"}, {3, 300, "5:00"}, {4, 59, "0:59"}, {24, 61, "1:01"}, {26, 3600, "60:00"},
      {1, 900, "900"},   {5, 1234, "1,234"}, {25, 5000, "5,000"}, {0, 0, "0"},
  };
  for (const value_case& c : cases) {
    char out[24];
    format_achievement_value(out, sizeof out, c.id, c.value);
    EXPECT_STREQ(out, c.want) << "achievement " << c.id;
  }
  for (u32 id = 0; id < 64; id++)
    EXPECT_EQ(achievement_is_timed(id), (u32)(id == 2 || id == 3 || id == 4 || id == 24 || id == 26)) << id;
}

TEST(ui_kit, split_title_table) {
  struct split_case {
    const char* text;
    u32 lines;
    const char* first;
    const char* second;
  };
  const split_case cases[] = {
      {"THE UNFALLEN ORCHARD", 2, "THE UNFALLEN", "ORCHARD"},
      {"", 1, "", ""},
      {"   LUMEN", 1, "LUMEN", ""},
      {"THE FIRST NIGHT", 1, "THE FIRST NIGHT", ""},
      // 18 characters fit on the first line, 19 do not.
      {"ABCDEFGHI JKLMNOPQ", 1, "ABCDEFGHI JKLMNOPQ", ""},
      {"ABCDEFGHI JKLMNOPQR", 2, "ABCDEFGHI", "JKLMNOPQR"},
      // Words beyond the second line are dropped.
      {"AAAAAAAAAA BBBBBBBBBB CCCCCCCCCC DDDDDDDDDD", 2, "AAAAAAAAAA", "BBBBBBBBBB"},
      // A word is cut after 23 characters and the rest is a word of its own.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, "ABCDEFGHIJKLMNOPQRSTUVW", "XYZ"},
  };
  for (const split_case& c : cases) {
    char out[2][SPLIT_TITLE_LINE];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(split_title(c.text, out), c.lines) << c.text;
    EXPECT_STREQ(out[0], c.first) << c.text;
    EXPECT_STREQ(out[1], c.second) << c.text;
  }
}

// The path starts at the top middle and runs clockwise round (319.5, 237.5);
// a negative t wraps to the same place as t + 1.
TEST(ui_kit, rounded_square_point_table) {
  const f32 h = 100.0f, r = 20.0f, pi = 3.14159265f;
  const f32 q = 2.0f * (h - r) + r * pi / 2.0f;  // one quarter of the path
  struct point_case {
    f32 t;
    f32 x, y;
  };
  const f32 k = r * std::sqrt(0.5f);  // the middle of a corner arc
  const point_case cases[] = {
      {0.0f, 319.5f, 137.5f},
      {0.25f, 419.5f, 237.5f},
      {0.5f, 319.5f, 337.5f},
      {0.75f, 219.5f, 237.5f},
      {-0.25f, 219.5f, 237.5f},
      {1.0f, 319.5f, 137.5f},
      {3.5f, 319.5f, 337.5f},
      {40.0f / (4.0f * q), 359.5f, 137.5f},                              // on the top straight
      {(80.0f + r * pi / 4.0f) / (4.0f * q), 319.5f + 80.0f + k, 237.5f - 80.0f - k},  // mid corner
      {(q - 30.0f) / (4.0f * q), 419.5f, 207.5f},                         // on the right side
  };
  for (const point_case& c : cases) {
    f32 x = 0, y = 0;
    rounded_square_point(&x, &y, c.t, h, r);
    EXPECT_NEAR(x, c.x, 0.05f) << c.t;
    EXPECT_NEAR(y, c.y, 0.05f) << c.t;
  }
  f32 x = 0, y = 0;
  rounded_square_point(&x, &y, NAN, h, r);
  EXPECT_NEAR(x, 319.5f, 0.01f);
  EXPECT_NEAR(y, 137.5f, 0.01f);
  rounded_square_point(&x, &y, 0.125f, 50.0f, 0.0f);  // square corners: the top right corner
  EXPECT_NEAR(x, 369.5f, 0.01f);
  EXPECT_NEAR(y, 187.5f, 0.01f);
}

// Rows are the gradient's colours at t = y / 479 under the top bar.
TEST(ui_kit, gradient_backdrop_rows_and_top_bar) {
  std::vector<u32> img(RASTER_PIXELS, 0xABCDEFu);
  canvas keep;
  draw_gradient_backdrop(img.data(), 10, 8, 30, 40, 16, 66);
  EXPECT_EQ(raster_get_target(), img.data());
  EXPECT_EQ(img[479 * RASTER_W + 5] & 0xFFFFFFu, 0x281042u);  // (40, 16, 66)
  EXPECT_EQ(img[240 * RASTER_W + 600] & 0xFFFFFFu, (u32)(25 << 16 | 12 << 8 | 48));
  EXPECT_EQ(img[40 * RASTER_W] & 0xFFFFFFu, (u32)(12 << 16 | 8 << 8 | 33));
  // Row 0 is the top colour under the bar (0x07061A at 210); row 39 under the edge.
  u32 w = 210 + (210 >> 7);
  EXPECT_EQ(img[0], raster_blend(0x0A081Eu, 0x07061A, w));
  u32 row39 = raster_blend(raster_blend(0x0C0820u, 0x07061A, w), 0x5A4FA8, 140 + (140 >> 7));
  EXPECT_EQ(img[39 * RASTER_W + 320], row39);
  // Channels saturate.
  draw_gradient_backdrop(img.data(), -50, 300, 0, -50, 300, 0);
  EXPECT_EQ(img[300 * RASTER_W] & 0xFFFFFFu, 0x00FF00u);
}

TEST(ui_kit, outline_is_four_one_pixel_edges) {
  canvas c;
  draw_rect_outline(10, 20, 5, 4, 0xFF0000, 255);
  EXPECT_EQ(c.changed_from(0), 14);
  for (int x = 10; x < 15; x++) {
    EXPECT_EQ(c.at(x, 20), 0xFF0000u);
    EXPECT_EQ(c.at(x, 23), 0xFF0000u);
  }
  EXPECT_EQ(c.at(10, 21), 0xFF0000u);
  EXPECT_EQ(c.at(14, 22), 0xFF0000u);
  EXPECT_EQ(c.at(12, 21), 0u);
}

// Lines break before the word that would make them wider than the limit and
// stop after max_lines; a word wider than the limit still stands alone.
TEST(ui_kit, wrapped_text_lines) {
  struct wrap_case {
    const char* text;
    i32 max_width, max_lines;
    int lines;  // rows of 17 px that get ink
  };
  i32 word = text_width(&font_ui, "WORD");
  i32 two = text_width(&font_ui, "WORD WORD");
  const wrap_case cases[] = {
      {"WORD WORD WORD", two, 5, 2},
      {"WORD WORD WORD", two - 1, 5, 3},
      {"WORD WORD WORD", two - 1, 2, 2},
      {"WORD", word / 2, 3, 1},
      {"", 100, 3, 0},
      {"WORD WORD WORD", 1000, 0, 0},
  };
  for (const wrap_case& w : cases) {
    canvas c;
    draw_wrapped_text(0, 100, w.max_width, w.max_lines, w.text, 0xFFFFFF);
    // Ink across the middle of the capitals of each line.
    const raster_glyph* cap = font_glyph(&font_ui, 'W');
    int lines = 0;
    for (int n = 0; n < 6; n++) {
      int y = 100 + 17 * n + cap->y_offset + cap->height / 2;
      bool ink = false;
      for (int x = 0; x < RASTER_W && !ink; x++) ink = c.at(x, y) != 0;
      lines += ink;
    }
    EXPECT_EQ(lines, w.lines) << w.text << " " << w.max_width << " " << w.max_lines;
  }
}

TEST(ui_kit, menu_layer_predicates) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  struct screen_case {
    u32 screen, overlay, uses;
  };
  const screen_case screens[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 1}, {2, 0, 1},
                                 {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}, {8, 0, 0}};
  for (const screen_case& s : screens) {
    g->screen = s.screen;
    g->overlay = s.overlay;
    EXPECT_EQ(screen_uses_menu_layer(g), s.uses) << s.screen << "/" << s.overlay;
  }

  // The COLLECTION look follows the selected enemy once it has been seen.
  std::memset(g, 0, sizeof *g);
  g->screen = SCREEN_COLLECTION;
  g->coll_tab = 1;
  struct look_case {
    u32 id, look;
  };
  const look_case looks[] = {{1, 1},  {13, 1}, {14, 2}, {17, 2}, {22, 2}, {18, 3}, {21, 3},
                             {23, 3}, {24, 4}, {28, 4}, {29, 5}, {33, 5}};
  for (const look_case& l : looks) {
    i32 k = 0;
    while (k < bestiary_count() && bestiary_id_at(k) != l.id) k++;
    ASSERT_LT(k, bestiary_count()) << l.id;
    g->enemy_sel = k;
    g->meta.enemy_seen = 0;
    g->meta.enemy_seen_hi = 0;
    EXPECT_EQ(menu_backdrop_variant(g), 0u) << "unseen " << l.id;
    if (l.id < 32) g->meta.enemy_seen = 1u << l.id;
    else g->meta.enemy_seen_hi = 1u << (l.id - 32);
    EXPECT_EQ(menu_backdrop_variant(g), l.look) << l.id;
    g->coll_tab = 0;
    EXPECT_EQ(menu_backdrop_variant(g), 0u) << "gear page " << l.id;
    g->coll_tab = 1;
  }

  // Stale after a change of menu_gen, of the mode, of the look, and on the
  // enemies page of the thumbnails' key.
  std::unique_ptr<screen_cache> cache(new screen_cache());
  screen_cache* c = cache.get();
  std::memset(g, 0, sizeof *g);
  g->screen = SCREEN_COLLECTION;
  g->menu_gen = 7;
  c->menu_gen_key = 7;
  c->menu_mode_key = game_mode_index(g);
  c->menu_look = 0;
  c->thumb_key = 0;
  EXPECT_EQ(menu_layer_stale(g, c), 0u);
  g->menu_gen = 8;
  EXPECT_EQ(menu_layer_stale(g, c), 1u);
  g->menu_gen = 7;
  g->screen = SCREEN_SHOP;
  EXPECT_EQ(menu_layer_stale(g, c), 1u);
  g->screen = SCREEN_COLLECTION;
  g->coll_tab = 1;  // enemies page, thumbnails never built
  EXPECT_EQ(menu_layer_stale(g, c), 1u);
  c->thumb_key = 1;
  EXPECT_EQ(menu_layer_stale(g, c), 0u);
  g->enemy_sel = 0;
  g->meta.enemy_seen = 1u << bestiary_id_at(0);
  EXPECT_EQ(menu_layer_stale(g, c), 1u);  // the look turned to 1
}
