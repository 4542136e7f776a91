// The achievements panel: the progress and reward lines, the status words,
// the progress bar's width (empty, partial, full, past the target, values
// whose product needs 64 bits), where the detail rows go, the selected
// row's frame, the footers, the empty list from RESULTS, and golden frames
// of the panel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/game_flow.h"
#include "platform/font.h"
#include "progress/achievements.h"
#include "progress/catalogue.h"
#include "render/achievements_panel.h"
#include "render/ui_kit.h"
#include "tests/golden.h"
#include "tests/raster_canvas.h"

namespace {

enum : u32 { TRACK = 0x2A2547, CYAN = 0x37E0FF, FOOTER = 0x8A82B8, BAR_ROW = 373 };

std::unique_ptr<game_state> title_record() {
  std::unique_ptr<game_state> g(new game_state());
  game_init(g.get(), nullptr, START_NO_SAVE);
  g->screen = SCREEN_ACHIEVEMENTS;
  return g;
}

achievement_progress progress(u32 current, u32 target, u32 status, const char* label) {
  achievement_progress p = {};
  p.current = current;
  p.target = target;
  p.status = status;
  std::snprintf(p.label, sizeof p.label, "%s", label);
  std::snprintf(p.text, sizeof p.text, "%s", "Some words to wrap.");
  return p;
}

int count_on_row(const canvas& c, int y, u32 colour) {
  int n = 0;
  for (int x = 0; x < RASTER_W; x++) n += (c.at(x, y) & 0xFFFFFFu) == colour;
  return n;
}

// Rows y0..y1 of two frames are the same.
bool same_rows(const std::vector<u32>& a, const std::vector<u32>& b, int y0, int y1) {
  return std::memcmp(&a[y0 * RASTER_W], &b[y0 * RASTER_W], (size_t)(y1 - y0 + 1) * RASTER_W * sizeof(u32)) == 0;
}

}  // namespace

TEST(achievements_panel, progress_text_table) {
  struct text_case {
    u32 id, current, target;
    const char* label;
    const char* want;
  };
  const text_case cases[] = {
      {3, 300, 900, "BEST NIGHT TIME", "BEST NIGHT TIME  5:00 / 15:00"},
      {24, 61, 900, "LAST RUN: NIGHT TIME", "LAST RUN: NIGHT TIME  1:01 / 15:00"},
      {2, 0, 300, "THIS RUN", "THIS RUN  0:00 / 5:00"},
      {11, 1234, 5000, "LIFETIME KILLS", "LIFETIME KILLS  1,234 / 5,000"},
      {0, 7, 10, "BEST LEVEL", "BEST LEVEL  7 / 10"},
      {7, 4294967295u, 1000, "LIFETIME KILLS", "LIFETIME KILLS  4,294,967,295 / 1,000"},
      // Not counted: the label alone, whatever current holds.
      {1, 1, 1, "THIS RUN", "THIS RUN"},
      {25, 5, 0, "NEXT RUN", "NEXT RUN"},
      {4, 900, 1, "EARNED", "EARNED"},
  };
  for (const text_case& c : cases) {
    achievement_progress p = progress(c.current, c.target, ACH_ACTIVE, c.label);
    char out[ACH_PROGRESS_TEXT];
    achievement_progress_text(c.id, &p, out, sizeof out);
    EXPECT_STREQ(out, c.want) << "achievement " << c.id;
  }
  // A short buffer is cut and terminated; none at all is left alone.
  achievement_progress p = progress(1234, 5000, ACH_ACTIVE, "LIFETIME KILLS");
  char small[9];
  achievement_progress_text(11, &p, small, sizeof small);
  EXPECT_STREQ(small, "LIFETIME");
  char untouched = 'x';
  achievement_progress_text(11, &p, &untouched, 0);
  EXPECT_EQ(untouched, 'x');
}

TEST(achievements_panel, status_words_and_colours) {
  struct status_case {
    u32 status;
    const char* word;
    u32 colour;
  };
  const status_case cases[] = {
      {ACH_NOT_ACTIVE, "NOT ACTIVE", 0x37E0FF}, {ACH_ACTIVE, "ACTIVE", 0x37E0FF}, {ACH_FAILED, "FAILED", 0xFF8A9A},
      {ACH_COMPLETE, "COMPLETE", 0xFFC23D},     {ACH_EARNED, "EARNED", 0xFFC23D}, {5, "NOT ACTIVE", 0x37E0FF},
      {0xFFFFFFFFu, "NOT ACTIVE", 0x37E0FF},
  };
  for (const status_case& c : cases) {
    EXPECT_STREQ(achievement_status_word(c.status), c.word) << c.status;
    EXPECT_EQ(achievement_status_colour(c.status), c.colour) << c.status;
  }
}

// The reward line by what the achievement gives and whether the screen was
// opened from a run's results; the two night clears name the night they open.
TEST(achievements_panel, reward_lines) {
  struct reward_case {
    u32 id, from_results;
    const char* want;
  };
  const reward_case cases[] = {
      {0, 0, "UNLOCKS SATELLITES"},
      {0, 1, "UNLOCKED SATELLITES"},
      {1, 0, "UNLOCKS SOL"},
      {10, 0, "REWARD +300 GOLD"},
      {28, 1, "AWARDED +1,000 GOLD"},
      {4, 0, "UNLOCKS PRISMA   OPENS THE LONG COLD"},
      {4, 1, "UNLOCKED PRISMA   OPENED THE LONG COLD"},
      {24, 0, "REWARD +500 GOLD   OPENS THE BLOOD MOON"},
      {24, 1, "AWARDED +500 GOLD   OPENED THE BLOOD MOON"},
      {26, 1, "AWARDED +800 GOLD"},
  };
  auto g = title_record();
  for (const reward_case& c : cases) {
    g->ach_from_results = c.from_results;
    char out[ACH_PROGRESS_TEXT];
    achievement_reward_text(g.get(), c.id, out, sizeof out);
    EXPECT_STREQ(out, c.want) << "achievement " << c.id;
  }
  char small[12];
  g->ach_from_results = 0;
  achievement_reward_text(g.get(), 4, small, sizeof small);  // cut inside the first part
  EXPECT_STREQ(small, "UNLOCKS PRI");
}

// Bar width min(current, target) x 560 / target, drawn when above 1 px, on
// a full-width track; no bar at all when the achievement is not counted.
TEST(achievements_panel, progress_bar_width) {
  struct bar_case {
    u32 current, target;
    int want_fill, want_track;
  };
  const bar_case cases[] = {
      {0, 10, 0, 560},                    // the empty bar only
      {5, 10, 280, 280},
      {10, 10, 560, 0},
      {50, 10, 560, 0},                   // past the target: full
      {1, 560, 0, 560},                   // one pixel is not drawn
      {2, 560, 2, 558},
      {2000000000u, 4000000000u, 280, 280},  // the product needs 64 bits
      {4000000000u, 3000000000u, 560, 0},
      {4294967295u, 4294967295u, 560, 0},
      {3, 1, 0, 0},                       // not counted: no bar
      {0, 0, 0, 0},
  };
  auto g = title_record();
  for (const bar_case& c : cases) {
    canvas cv;
    achievement_progress p = progress(c.current, c.target, ACH_ACTIVE, "THIS RUN");
    draw_achievement_details(g.get(), 11, &p);
    EXPECT_EQ(count_on_row(cv, BAR_ROW, CYAN), c.want_fill) << c.current << "/" << c.target;
    EXPECT_EQ(count_on_row(cv, BAR_ROW, TRACK), c.want_track) << c.current << "/" << c.target;
    if (c.want_fill > 0) {
      EXPECT_EQ(cv.at(40, BAR_ROW) & 0xFFFFFFu, (u32)CYAN);
      EXPECT_EQ(cv.at(40 + c.want_fill - 1, BAR_ROW) & 0xFFFFFFu, (u32)CYAN);
    }
    EXPECT_EQ(cv.at(600, BAR_ROW), 0u);
    EXPECT_EQ(cv.at(39, BAR_ROW), 0u);
  }
}

// The detail area as laid out: the condition on row 333 in lilac, the
// progress line at x 40 and the status word ending at x 600 on row 355 in
// the status colour, the bar at y 371, the description wrapped from row 391
// and the reward line on row 432 in gold. A row is centred on Y when the
// capital H's middle sits on Y.
TEST(achievements_panel, detail_area_rows_and_colours) {
  const raster_glyph* h = font_glyph(&font_ui, 'H');
  auto top = [h](i32 row) { return row - h->y_offset - h->height / 2; };
  auto g = title_record();
  achievement_progress p = progress(1234, 5000, ACH_FAILED, "THIS RUN");
  canvas got;
  draw_achievement_details(g.get(), 11, &p);
  std::vector<u32> panel = got.px;

  got.fill(0);
  const u32 lilac = 0xC9C2FF, failed = 0xFF8A9A;
  draw_text(&font_ui, 40, top(333), achievement_condition(11), lilac, 255);
  draw_text(&font_ui, 40, top(355), "THIS RUN  1,234 / 5,000", failed, 255);
  draw_text_right(&font_ui, 600, top(355), "FAILED", failed, 255);
  round_rect(40, 371, 560, 5, 2, TRACK, 255);
  round_rect(40, 371, 1234 * 560 / 5000, 5, 2, failed, 255);
  draw_wrapped_text(40, top(391), 560, 2, "Some words to wrap.", lilac);
  draw_text(&font_ui, 40, top(432), "REWARD +500 GOLD", 0xFFC23D, 255);
  EXPECT_TRUE(same_rows(panel, got.px, 0, 479));
  EXPECT_EQ(count_on_row(got, BAR_ROW, failed), 138);
}

// The frame goes round the selected achievement's row of its list page; a
// selection beyond the list or not in it frames the first entry.
TEST(achievements_panel, selection_frame_row) {
  struct frame_case {
    u32 from_results, earned;
    i32 sel;
    int row;
  };
  const frame_case cases[] = {
      {0, 0, 0, 0}, {0, 0, 2, 2}, {0, 0, 7, 7}, {0, 0, 9, 1}, {0, 0, 29, 5},
      {0, 0, 30, 0}, {0, 0, 45, 0}, {0, 0, -3, 0},
      {1, (1u << 3) | (1u << 12) | (1u << 20), 12, 1}, {1, (1u << 3) | (1u << 12) | (1u << 20), 20, 2},
      {1, (1u << 3) | (1u << 12), 5, 0},  // not in the list
  };
  auto g = title_record();
  for (const frame_case& c : cases) {
    g->ach_from_results = c.from_results;
    g->res_ach = c.earned;
    g->ach_sel = c.sel;
    canvas cv;
    draw_achievement_panel(g.get());
    for (int row = 0; row < 8; row++) {
      int top = 79 + 27 * row;
      bool want = row == c.row;
      EXPECT_EQ((cv.at(23, top + 1) & 0xFFFFFFu) == CYAN, want) << "sel " << c.sel << " row " << row;
      EXPECT_EQ((cv.at(616, top + 1) & 0xFFFFFFu) == CYAN, want) << "sel " << c.sel << " row " << row;
    }
    int top = 79 + 27 * c.row;
    for (int x : {23, 300, 616}) {
      EXPECT_EQ(cv.at(x, top) & 0xFFFFFFu, (u32)CYAN) << "sel " << c.sel;
      EXPECT_EQ(cv.at(x, top + 26) & 0xFFFFFFu, (u32)CYAN) << "sel " << c.sel;
    }
  }
}

// The footer by where the screen was opened from and whether the selected
// achievement is the pinned one; an empty list from RESULTS shows only
// "B results".
TEST(achievements_panel, footers_and_the_empty_list) {
  struct footer_case {
    u32 from_results, earned, pin;
    i32 sel;
    const char* want;
  };
  const footer_case cases[] = {
      {0, 0, 0, 6, "Up/Down browse   Left/Right page   A pin   B back"},
      {0, 0, 7, 6, "Up/Down browse   Left/Right page   A unpin   B back"},
      {0, 0, 8, 6, "Up/Down browse   Left/Right page   A pin   B back"},  // another one pinned
      {1, 1u << 6, 7, 6, "Up/Down browse   Left/Right page   B results"},
  };
  auto g = title_record();
  for (const footer_case& c : cases) {
    g->ach_from_results = c.from_results;
    g->res_ach = c.earned;
    g->meta.ach_pin = c.pin;
    g->ach_sel = c.sel;
    canvas got;
    draw_achievement_panel(g.get());
    std::vector<u32> panel = got.px;
    got.fill(0);
    draw_text_centered(&font_ui, 320, 466, c.want, FOOTER, 255);
    EXPECT_TRUE(same_rows(panel, got.px, 450, 479)) << c.want;
  }

  g->ach_from_results = 1;
  g->res_ach = 0;
  g->ach_sel = 3;
  canvas got;
  draw_achievement_panel(g.get());
  std::vector<u32> panel = got.px;
  got.fill(0);
  draw_text_centered(&font_ui, 320, 466, "B results", FOOTER, 255);
  EXPECT_TRUE(same_rows(panel, got.px, 0, 479));
  EXPECT_GT(got.changed_from(0), 0);
}

// The panel over the plain menu backdrop: from the title with MULTITUDE
// partly done and not pinned, and from RESULTS with DAWN just earned and
// pinned.
TEST(achievements_panel, golden_panels) {
  auto g = title_record();
  {
    canvas c;
    draw_gradient_backdrop(c.px.data(), 10, 8, 30, 40, 16, 66);
    g->meta.life_kills = 3456;
    g->ach_sel = 11;
    draw_achievement_panel(g.get());
    EXPECT_TRUE(golden_match("achievements_panel_next_run", c.px.data()));
  }
  {
    canvas c;
    draw_gradient_backdrop(c.px.data(), 10, 8, 30, 40, 16, 66);
    g->ach_from_results = 1;
    g->res_ach = (1u << 0) | (1u << 4) | (1u << 11);
    g->meta.ach |= 1u << 4;
    g->meta.ach_pin = 5;
    g->ach_sel = 4;
    draw_achievement_panel(g.get());
    EXPECT_TRUE(golden_match("achievements_panel_results", c.px.data()));
  }
}
