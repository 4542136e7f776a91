// The night and light select pages: the lights' modifier texts, the best
// lines read from the meta record's words, the goal and status texts, where
// the per-frame selection lands, and golden frames of both pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/loadout.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "render/select_pages.h"
#include "render/ui_kit.h"
#include "tests/golden.h"

namespace {

// Meta word numbers of the bests: the first night from word 28, nights 2..5
// in blocks of 16 from word 56; within a block light-major, STANDARD then
// QUICK, {seconds, level}.
u32 best_word(u32 night, u32 light, u32 duration) {
  return (night == 0 ? 28u : 56u + 16u * (night - 1u)) + 4u * light + 2u * duration;
}

u32* meta_words(game_state* g) { return reinterpret_cast<u32*>(&g->meta); }

std::unique_ptr<game_state> select_record(u32 screen) {
  std::unique_ptr<game_state> g(new game_state());
  game_init(g.get(), nullptr, START_NO_SAVE);
  g->screen = screen;
  return g;
}

enum : u32 { ACH_DAWN_BIT = 1u << 4, ACH_LONG_COLD_BIT = 1u << 24, ACH_BLOOD_MOON_BIT = 1u << 26, LIGHTS_ALL = 0xFu << 21 };

struct split_lines {
  u32 n;
  std::string first, second;
};

split_lines split(const char* text) {
  char out[2][SPLIT_TITLE_LINE];
  u32 n = split_title(text, out);
  return {n, out[0], out[1]};
}

}  // namespace

// The four lights as the CHARSEL cards show them, and rows made up to reach
// every piece of the text: order, signs, the trailing spaces and the limit.
TEST(select_pages, light_modifier_texts) {
  struct light_case {
    u32 light;
    u32 lines;
    const char* first;
    const char* second;
  };
  const light_case lights[] = {
      {0, 1, "no modifiers", ""},
      {1, 1, "+20 HP -10% move", ""},
      {2, 2, "+1 armor +0.2/s", "-10% move"},
      {3, 1, "-30% HP +1 amount", ""},
  };
  char text[LIGHT_MODIFIER_TEXT];
  for (const light_case& c : lights) {
    light_modifier_text(&light_defs[c.light], text);
    split_lines s = split(text);
    EXPECT_EQ(s.n, c.lines) << c.light;
    EXPECT_EQ(s.first, c.first) << c.light;
    EXPECT_EQ(s.second, c.second) << c.light;
  }

  struct row_case {
    light_def row;
    const char* text;
  };
  const row_case rows[] = {
      {{0, 0, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0}, "no modifiers"},
      {{0, 0, 100.0f, 0.0f, -0.15f, 0.0f, 0.0f, 0}, "-15% HP"},
      {{0, 0, 100.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0}, "+0.2/s"},
      {{0, 0, 80.0f, -0.2f, -0.25f, 2.0f, 0.5f, 2}, "-20 HP  -25% HP  +2 armor  +0.5/s  +2 amount  -20% move"},
  };
  for (const row_case& c : rows) {
    light_modifier_text(&c.row, text);
    EXPECT_STREQ(text, c.text);
  }

  // Every piece at its widest: the text stops inside its 64 bytes and ends
  // without a space.
  const light_def wide = {0, 0, 3.0e9f, -3.0e7f, -3.0e7f, 3.0e9f, 1.0e30f, 2147483647};
  std::memset(text, 'x', sizeof text);
  light_modifier_text(&wide, text);
  size_t n = strnlen(text, sizeof text);
  ASSERT_LT(n, sizeof text);
  EXPECT_EQ(std::string(text, 14), "+1000000000 HP");
  EXPECT_NE(text[n - 1], ' ');
}

// The best line follows the cursor's night, light and duration through the
// meta words; the first night's block starts at word 28.
TEST(select_pages, charsel_best_line_reads_the_meta_words) {
  auto g = select_record(SCREEN_CHARSEL);
  u32* w = meta_words(g.get());
  w[best_word(0, 0, 0)] = 125;  // word 28
  w[best_word(0, 0, 0) + 1] = 7;
  w[best_word(0, 0, 1)] = 61;
  w[best_word(0, 0, 1) + 1] = 3;
  w[best_word(0, 2, 1)] = 0;  // a level without seconds still counts as a run
  w[best_word(0, 2, 1) + 1] = 2;
  w[best_word(2, 1, 1)] = 905;
  w[best_word(2, 1, 1) + 1] = 31;
  w[best_word(4, 3, 0)] = 36000;
  w[best_word(4, 3, 0) + 1] = 99;
  ASSERT_EQ(best_word(4, 3, 0), 116u);

  struct best_case {
    u32 stage;
    i32 sel;
    u32 mode;
    const char* text;
    u32 colour;
  };
  const best_case cases[] = {
      {0, 0, 0, "BEST 2:05  LV 7", 0xFFC23D},
      {0, 0, 1, "BEST 1:01  LV 3", 0xFFC23D},
      {0, 1, 0, "no runs yet", 0x968EC8},
      {0, 2, 1, "BEST 0:00  LV 2", 0xFFC23D},
      {0, 2, 0, "no runs yet", 0x968EC8},
      {2, 1, 1, "BEST 15:05  LV 31", 0xFFC23D},
      {2, 1, 0, "no runs yet", 0x968EC8},
      {1, 1, 1, "no runs yet", 0x968EC8},
      {4, 3, 0, "BEST 600:00  LV 99", 0xFFC23D},
      {9, 0, 0, "BEST 2:05  LV 7", 0xFFC23D},   // another night counts as the first
      {0, -1, 0, "BEST 2:05  LV 7", 0xFFC23D},  // another light counts as LUMEN
      {0, 4, 1, "BEST 1:01  LV 3", 0xFFC23D},
      {0, 0, 2, "BEST 2:05  LV 7", 0xFFC23D},   // any mode but 1 is STANDARD
  };
  for (const best_case& c : cases) {
    g->cs_stage = c.stage;
    g->cs_sel = c.sel;
    g->cs_mode = c.mode;
    char text[64];
    u32 colour = charsel_best_text(g.get(), text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.stage << " " << c.sel << " " << c.mode;
    EXPECT_EQ(colour, c.colour) << c.text;
  }
}

// The goal line: why a night is locked, or the greatest STANDARD best of
// the four lights; and the blurbs that change once a chapter is restored.
TEST(select_pages, nights_goal_and_blurb) {
  auto g = select_record(SCREEN_NIGHTS);
  u32* w = meta_words(g.get());
  struct goal_case {
    u32 ach;
    u32 night;
    const char* text;
  };
  const goal_case locked[] = {
      {0, 1, "UNLOCK: clear THE FIRST NIGHT in STANDARD."},
      {ACH_DAWN_BIT, 2, "UNLOCK: clear THE LONG COLD in STANDARD."},
      {ACH_DAWN_BIT | ACH_LONG_COLD_BIT, 3, "UNLOCK: clear THE BLOOD MOON in STANDARD."},
      {ACH_DAWN_BIT | ACH_LONG_COLD_BIT, 4, "UNLOCK: clear THE BLOOD MOON in STANDARD."},
      {0, 0, "GOAL: reach dawn at 15:00 in STANDARD."},
      {0, 7, "GOAL: reach dawn at 15:00 in STANDARD."},
      {ACH_DAWN_BIT, 1, "GOAL: reach dawn at 15:00 in STANDARD."},
      {ACH_DAWN_BIT | ACH_LONG_COLD_BIT | ACH_BLOOD_MOON_BIT, 4, "GOAL: reach dawn at 15:00 in STANDARD."},
  };
  char text[128];
  for (const goal_case& c : locked) {
    g->meta.ach = c.ach;
    nights_goal_text(g.get(), c.night, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.night << " ach " << std::hex << c.ach;
  }

  // STANDARD seconds of the four lights; QUICK entries and levels do not count.
  g->meta.ach = ACH_DAWN_BIT;
  w[best_word(1, 0, 0)] = 300;
  w[best_word(1, 2, 0)] = 905;
  w[best_word(1, 3, 0) + 1] = 40;
  w[best_word(1, 1, 1)] = 1000;
  nights_goal_text(g.get(), 1, text, sizeof text);
  EXPECT_STREQ(text, "GOAL: reach dawn at 15:00 in STANDARD.   BEST 15:05");
  w[best_word(0, 3, 0)] = 59;
  nights_goal_text(g.get(), 0, text, sizeof text);
  EXPECT_STREQ(text, "GOAL: reach dawn at 15:00 in STANDARD.   BEST 0:59");

  struct blurb_case {
    u32 restored;
    u32 night;
    const char* text;
  };
  const blurb_case blurbs[] = {
      {0, 0, "A gathering horde. A hollow king. Reach your first dawn."},
      {0, 1, "Lunging hounds, slowing cairns, and the Pale Stag await."},
      {0, 2, "Blinking hunters, rising dead, and the Red Moon await."},
      {0, 3, "The crossing waits. Beyond it, the nursery pools dry."},
      {0, 4, "The fruit is ripe. Nothing beneath it can begin."},
      {1u << 3, 3, "In the shallow pool, something hatches."},
      {1u << 4, 3, "The crossing waits. Beyond it, the nursery pools dry."},
      {1u << 4, 4, "The branch is lighter. Beneath it, a seed opens."},
      {31, 2, "Blinking hunters, rising dead, and the Red Moon await."},
      {31, 5, "A gathering horde. A hollow king. Reach your first dawn."},
  };
  for (const blurb_case& c : blurbs) {
    g->meta.restored_chapters = c.restored;
    EXPECT_STREQ(nights_blurb(g.get(), c.night), c.text) << c.night << " " << c.restored;
  }
}

// A card's status word and colour, and its outline in the layer: gold for a
// conquered night, plain otherwise; a locked night in its dimmed colour.
TEST(select_pages, night_card_status_and_outline) {
  const u32 colours[5] = {0x66CFFF, 0xA6EDEC, 0xFF7E96, 0xABCDD2, 0xE8B3CB};
  auto g = select_record(SCREEN_NIGHTS);
  g->meta.ach = ACH_DAWN_BIT;  // the first night conquered, the second open
  struct status_case {
    const char* word;
    u32 colour;
    u32 edge;
  };
  const status_case cards[5] = {
      {"CONQUERED", 0xFFC23D, 0x8A6E38},
      {"AWAITING", colours[1], 0x302C4C},
      {"LOCKED", color_scale(colours[2], 0.55f), 0x302C4C},
      {"LOCKED", color_scale(colours[3], 0.55f), 0x302C4C},
      {"LOCKED", color_scale(colours[4], 0.55f), 0x302C4C},
  };
  std::unique_ptr<screen_cache> c(new screen_cache());
  std::vector<u32> back(RASTER_PIXELS);
  draw_frame(g.get(), c.get(), nullptr, back.data());
  raster_set_target(nullptr);
  for (u32 i = 0; i < 5; i++) {
    u32 colour = 0;
    EXPECT_STREQ(night_status_text(g.get(), i, &colour), cards[i].word) << i;
    EXPECT_EQ(colour, cards[i].colour) << i;
    EXPECT_EQ(night_colour(i), colours[i]);
    // The card's bottom edge (the selection frame of night 0 covers its own
    // edge in the frame, so the layer is read).
    EXPECT_EQ(c->menu_layer[(119 + 215) * RASTER_W + 24 + 120 * (i32)i + 56] & 0xFFFFFFu, cards[i].edge) << i;
  }
  EXPECT_EQ(night_colour(5), 0x66CFFFu);
  u32 colour = 0;
  EXPECT_STREQ(night_status_text(g.get(), 5, &colour), "TO COME");
}

// The per-frame parts land on the card under the cursor: the NIGHTS frame
// in the night's own colour (an out-of-range night frames the first card),
// the CHARSEL frame in cyan on the light row and violet on the duration row,
// and an orb only for unlocked lights.
TEST(select_pages, selection_frames_and_orbs) {
  std::unique_ptr<screen_cache> c(new screen_cache());
  std::vector<u32> back(RASTER_PIXELS);
  auto nights = select_record(SCREEN_NIGHTS);
  const u32 colours[5] = {0x66CFFF, 0xA6EDEC, 0xFF7E96, 0xABCDD2, 0xE8B3CB};
  for (u32 stage : {0u, 2u, 4u, 6u}) {
    nights->cs_stage = stage;
    draw_frame(nights.get(), c.get(), nullptr, back.data());
    u32 s = stage < 5 ? stage : 0;
    for (u32 i = 0; i < 5; i++) {
      u32 top = back[119 * RASTER_W + 24 + 120 * i + 56] & 0xFFFFFFu;
      if (i == s) EXPECT_EQ(top, colours[i]) << stage;
      else EXPECT_NE(top, colours[i]) << stage << " card " << i;
    }
  }

  auto charsel = select_record(SCREEN_CHARSEL);
  charsel->meta.unlocks = (charsel->meta.unlocks & ~LIGHTS_ALL) | (0x5u << 21);  // LUMEN and VESPER
  struct frame_case {
    i32 sel, row;
    u32 frame;
  };
  const frame_case frames[] = {{0, 0, 0x37E0FF}, {2, 1, 0x5A4FA8}, {3, 0, 0x37E0FF}, {-1, 0, 0}};
  for (const frame_case& f : frames) {
    charsel->cs_sel = f.sel;
    charsel->cs_row = f.row;
    draw_frame(charsel.get(), c.get(), nullptr, back.data());
    for (i32 i = 0; i < 4; i++) {
      i32 cx = 95 + 150 * i;
      u32 top = back[90 * RASTER_W + cx] & 0xFFFFFFu, inner = back[91 * RASTER_W + cx] & 0xFFFFFFu;
      if (i == f.sel) {
        EXPECT_EQ(top, f.frame) << f.sel;
        EXPECT_EQ(inner, f.frame) << f.sel;
      } else {
        EXPECT_EQ(top, c->menu_layer[90 * RASTER_W + cx] & 0xFFFFFFu) << f.sel << " card " << i;
      }
      bool orb = (back[150 * RASTER_W + cx] & 0xFFFFFFu) != (c->menu_layer[150 * RASTER_W + cx] & 0xFFFFFFu);
      EXPECT_EQ(orb, i == 0 || i == 2) << f.sel << " card " << i;
    }
  }
  raster_set_target(nullptr);
}

// Golden frames. The cache's small icons are filled with plain squares in
// each item's colour beforehand, so the pages' frames do not change with the
// icon painter.
namespace {

void plain_small_icons(screen_cache* c) {
  c->icons_built = 1;
  for (u32 id = 0; id < CACHE_SMALL_ICON_IDS; id++) {
    u32* icon = c->small_icons + id * SMALL_ICON_PX * SMALL_ICON_PX;
    for (u32 p = 0; p < SMALL_ICON_PX * SMALL_ICON_PX; p++) {
      u32 x = p % SMALL_ICON_PX, y = p / SMALL_ICON_PX;
      bool inside = x >= 4 && x < 16 && y >= 4 && y < 16;
      icon[p] = inside ? item_colour(id) : (u32)CARD_COLOUR;
    }
  }
}

::testing::AssertionResult golden_page(const char* name, const game_state* g) {
  std::unique_ptr<screen_cache> c(new screen_cache());
  plain_small_icons(c.get());
  std::vector<u32> back(RASTER_PIXELS);
  draw_frame(g, c.get(), nullptr, back.data());
  raster_set_target(nullptr);
  return golden_match(name, back.data());
}

}  // namespace

TEST(select_pages, golden_frames) {
  // The first night conquered with LUMEN, the second open and chosen, the
  // later ones locked.
  auto progress = select_record(SCREEN_NIGHTS);
  progress->meta.ach = ACH_DAWN_BIT | 0x7u;
  progress->cs_stage = 1;
  progress->mode_tick = 50;
  meta_words(progress.get())[best_word(1, 0, 0)] = 412;
  EXPECT_TRUE(golden_page("nights_progress", progress.get()));

  // NEW GAME + 2 with every night open, the first two conquered again, both
  // chapters restored, the orchard chosen.
  auto ng = select_record(SCREEN_NIGHTS);
  ng->meta.meta_ng_plus = 2;
  ng->meta.ng_cleared = 0x3;
  ng->meta.restored_chapters = 0x18;
  ng->start_flags |= START_ALL_NIGHTS;
  ng->meta.ach = 0x3FFFFFFFu;
  ng->cs_stage = 4;
  ng->mode_tick = 200;
  EXPECT_TRUE(golden_page("nights_ng_plus_restored", ng.get()));

  // Three lights open, SOL chosen on the light row, a STANDARD best.
  auto three = select_record(SCREEN_CHARSEL);
  three->meta.unlocks = (three->meta.unlocks & ~LIGHTS_ALL) | (0x7u << 21);
  three->cs_stage = 0;
  three->cs_sel = 1;
  three->cs_row = 0;
  three->mode_tick = 30;
  meta_words(three.get())[best_word(0, 1, 0)] = 754;
  meta_words(three.get())[best_word(0, 1, 0) + 1] = 24;
  EXPECT_TRUE(golden_page("charsel_three_lights", three.get()));

  // Every light open in NEW GAME + 1 on the tide night, PRISMA chosen and
  // the duration row on QUICK without a run.
  auto all = select_record(SCREEN_CHARSEL);
  all->meta.unlocks |= LIGHTS_ALL;
  all->meta.meta_ng_plus = 1;
  all->cs_stage = 3;
  all->cs_sel = 3;
  all->cs_row = 1;
  all->cs_mode = 1;
  all->mode_tick = 90;
  EXPECT_TRUE(golden_page("charsel_quick_all_lights", all.get()));
}
