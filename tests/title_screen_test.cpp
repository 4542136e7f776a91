// The TITLE screen: where the menu lines go for each number of items, what
// the selection, the abandon question, the save notice and the NEW GAME +
// question change in the picture, the texts of the best run, the suspended
// run's summary, the labels, the status line and the NEW GAME + effects, and
// golden frames of the title at two ticks and of the NEW GAME + question.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/menu_input.h"
#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "render/title_screen.h"
#include "tests/golden.h"

namespace {

struct title_fixture {
  std::unique_ptr<game_state> owner{new game_state()};
  game_state* g = owner.get();
  std::unique_ptr<screen_cache> cache{new screen_cache()};
  screen_cache* c = cache.get();
  std::vector<u32> back = std::vector<u32>(RASTER_PIXELS, 0u);
  title_fixture() { game_init(g, nullptr, START_NO_SAVE); }
  ~title_fixture() { raster_set_target(nullptr); }
  // The frame as the dispatch draws it.
  std::vector<u32> frame(const frame_stats* stats = nullptr) {
    screen_cache_update(g, c);
    draw_frame(g, c, stats, back.data());
    return back;
  }
  std::vector<u32> layer() {
    g->title_gen++;
    screen_cache_update(g, c);
    return std::vector<u32>(c->title_layer, c->title_layer + RASTER_PIXELS);
  }
  std::vector<u32> ngplus_prompt() {
    g->ng_ask = 1;
    c->ngplus_valid = 0;
    screen_cache_update(g, c);
    g->ng_ask = 0;
    return std::vector<u32>(c->overlay_layer, c->overlay_layer + RASTER_PIXELS);
  }
};

// A suspended run of 12:34, LV 17, VESPER, QUICK on THE BLOOD MOON.
void suspend(game_state* g, u32 state) {
  g->sav_state = state;
  g->sav.sav_t_ms = 754000;
  g->sav.sav_level = 17;
  g->sav.sav_orb = 2;
  g->sav.sav_packed = RUN_QUICK | 2u << 8;
  g->sav.sav_gold = 4321;
}

// Every night cleared at NEW GAME + 2: the NEW GAME + item is offered.
void new_game_plus_ready(game_state* g) {
  g->meta.meta_ng_plus = 2;
  g->meta.ng_cleared = 31;
}

struct title_box {
  i32 x0 = RASTER_W, y0 = RASTER_H, x1 = -1, y1 = -1;  // inclusive; x1 < 0 when empty
};

title_box diff_box(const std::vector<u32>& a, const std::vector<u32>& b) {
  title_box r;
  for (i32 y = 0; y < RASTER_H; y++)
    for (i32 x = 0; x < RASTER_W; x++) {
      if (a[y * RASTER_W + x] == b[y * RASTER_W + x]) continue;
      r.x0 = std::min(r.x0, x);
      r.x1 = std::max(r.x1, x);
      r.y0 = std::min(r.y0, y);
      r.y1 = std::max(r.y1, y);
    }
  return r;
}

}  // namespace

TEST(title_screen, menu_start_step_and_gap_by_item_count) {
  struct place_case {
    u32 n, first;
    i32 y, step, gap;
  };
  const place_case cases[] = {
      // The gap after CONTINUE's summary only when CONTINUE comes first.
      {1, TITLE_CHOOSE_NIGHT, 214, 34, 0}, {5, TITLE_CONTINUE, 214, 34, 18}, {5, TITLE_CHOOSE_NIGHT, 214, 34, 0},
      {6, TITLE_CONTINUE, 214, 28, 18}, {6, TITLE_BANK, 214, 28, 0},
      // Seven or more with CONTINUE first: 350 - 24 (n - 1).
      {7, TITLE_CONTINUE, 206, 24, 22}, {8, TITLE_CONTINUE, 182, 24, 22}, {9, TITLE_CONTINUE, 158, 24, 22},
      // Without: 26 x 6 = 156 < 159 fits from 214; 26 x 7 = 182 does not, 372 - 24 (n - 1).
      {7, TITLE_BANK, 214, 26, 0}, {8, TITLE_BANK, 204, 24, 0}, {9, TITLE_CHOOSE_NIGHT, 180, 24, 0},
  };
  for (const place_case& k : cases) {
    title_menu_layout at = title_menu_place(k.n, k.first);
    EXPECT_EQ(at.y, k.y) << k.n << " " << k.first;
    EXPECT_EQ(at.step, k.step) << k.n << " " << k.first;
    EXPECT_EQ(at.gap, k.gap) << k.n << " " << k.first;
  }
}

// Selecting an item changes only the rows of its pill: 30 rows round its
// line (y - 15 .. y + 14), 32 for the glow of NEW GAME + (y - 16 .. y + 15).
// The menus are the title's own, from the suspended run and NEW GAME + state.
TEST(title_screen, each_selected_pill_sits_on_its_line) {
  struct menu_case {
    const char* name;
    u32 sav_state, ng;
    std::vector<i32> ys;
  };
  const menu_case cases[] = {
      {"five items", 0, 0, {214, 248, 282, 316, 350}},
      {"six, CONTINUE first", 1, 0, {214, 260, 288, 316, 344, 372}},
      {"six with NEW GAME +", 0, 1, {214, 242, 270, 298, 326, 354}},
      {"seven, CONTINUE first", 1, 1, {206, 252, 276, 300, 324, 348, 372}},
      {"seven without CONTINUE", 2, 0, {214, 240, 266, 292, 318, 344, 370}},
      {"eight without CONTINUE", 2, 1, {204, 228, 252, 276, 300, 324, 348, 372}},
  };
  for (const menu_case& k : cases) {
    title_fixture f;
    suspend(f.g, k.sav_state);
    if (k.ng) new_game_plus_ready(f.g);
    f.g->title_gen++;
    u8 ids[TITLE_ITEM_IDS];
    u32 n = title_menu_items(f.g, ids, TITLE_ITEM_IDS);
    ASSERT_EQ(n, k.ys.size()) << k.name;
    f.g->title_sel = -1;
    std::vector<u32> none = f.frame();
    for (u32 i = 0; i < n; i++) {
      f.g->title_sel = (i32)ids[i];
      title_box b = diff_box(f.frame(), none);
      i32 half = ids[i] == TITLE_NEW_GAME_PLUS ? 16 : 15;
      EXPECT_EQ(b.y0, k.ys[i] - half) << k.name << " item " << i;
      EXPECT_EQ(b.y1, k.ys[i] + half - 1) << k.name << " item " << i;
    }
  }
}

// The question takes CHOOSE A NIGHT's place in a pill as wide as itself;
// the selected POWER UPS stays plain.
TEST(title_screen, abandon_question_replaces_choose_a_night) {
  title_fixture f;
  suspend(f.g, 1);
  f.g->title_gen++;
  f.g->title_sel = -1;
  std::vector<u32> none = f.frame();
  f.g->title_sel = TITLE_POWER_UPS;
  f.g->title_ask = 1;
  title_box b = diff_box(f.frame(), none);
  const i32 choose_y = 214 + 18 + 28;
  EXPECT_EQ(b.y0, choose_y - 15);
  EXPECT_EQ(b.y1, choose_y + 14);
  i32 w = text_width(&font_heading, "Abandon the suspended run? A yes  B no") + 36;
  // Within a pixel at the ends: the rounded ends may leave their outer
  // columns uncovered.
  EXPECT_NEAR(b.x0, 320 - w / 2, 1);
  EXPECT_NEAR(b.x1, 320 - w / 2 + w - 1, 1);
}

// The notice line is the only difference a save problem makes to the layer:
// exactly its text, red, centred at (320, 442).
TEST(title_screen, save_notice_in_the_layer) {
  struct notice_case {
    u32 msg, gold;
    const char* text;  // null: no notice
  };
  const notice_case cases[] = {
      {1, 1234, "suspended run damaged - 1234 gold banked"},
      {1, 0, "suspended run damaged - 0 gold banked"},
      {2, 1234, "suspended run is from an older version"},
      {3, 1234, nullptr},
      {0xFFFFFFFFu, 1234, nullptr},
  };
  title_fixture f;
  std::vector<u32> plain = f.layer();
  for (const notice_case& k : cases) {
    f.g->title_msg = k.msg;
    f.g->title_msg_gold = k.gold;
    std::vector<u32> with = f.layer();
    std::vector<u32> want = plain;
    if (k.text) {
      raster_set_target(want.data());
      draw_text_centered(&font_ui, 320, 442, k.text, 0xFF5A5A, 255);
      raster_set_target(nullptr);
    }
    EXPECT_EQ(std::memcmp(with.data(), want.data(), want.size() * sizeof(u32)), 0) << k.msg;
    char text[TITLE_TEXT_MAX];
    title_notice_text(f.g, text, sizeof text);
    EXPECT_STREQ(text, k.text ? k.text : "") << k.msg;
  }
}

// The best first-night run: the longest of the 8 entries, on equal time the
// higher level, the first of equals kept; the words after them (options,
// tips, later nights' bests) are never read as bests.
TEST(title_screen, best_run_text) {
  struct best_case {
    const char* name;
    std::function<void(meta_progress*)> set;
    const char* text;
  };
  auto entry = [](meta_progress* m, u32 light, u32 mode, u32 s, u32 lv) {
    m->best[light][mode][0] = s;
    m->best[light][mode][1] = lv;
  };
  const best_case cases[] = {
      {"nothing played", [](meta_progress*) {}, "no runs yet"},
      {"QUICK only", [&](meta_progress* m) { entry(m, 2, 1, 75, 9); }, "BEST 1:15  LV 9  VESPER"},
      {"level only", [&](meta_progress* m) { entry(m, 0, 1, 0, 3); }, "BEST 0:00  LV 3  LUMEN"},
      {"longer wins",
       [&](meta_progress* m) {
         entry(m, 1, 0, 901, 1);
         entry(m, 2, 1, 900, 40);
       },
       "BEST 15:01  LV 1  SOL"},
      {"equal time, higher level",
       [&](meta_progress* m) {
         entry(m, 1, 0, 600, 20);
         entry(m, 3, 1, 600, 22);
       },
       "BEST 10:00  LV 22  PRISMA"},
      {"equal entries keep the first",
       [&](meta_progress* m) {
         entry(m, 0, 0, 600, 22);
         entry(m, 3, 1, 600, 22);
       },
       "BEST 10:00  LV 22  LUMEN"},
      {"words beyond the first night",
       [](meta_progress* m) {
         for (u32& o : m->opt) o = 1;
         m->meta_tips = 0xFFFFu;
         m->serial = 7;
         m->best_night[0][1][0][0] = 999;
         m->best_night[0][1][0][1] = 50;
       },
       "no runs yet"},
  };
  for (const best_case& k : cases) {
    meta_progress m = {};
    k.set(&m);
    char text[TITLE_TEXT_MAX];
    title_best_text(&m, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.name;
  }
}

// The summary under CONTINUE, from the copy of the run file's header. Light
// and night are bytes of a file: one outside the known ones names nothing.
TEST(title_screen, continue_summary_text) {
  struct summary_case {
    u32 t_ms, level, light, packed;
    const char* text;
  };
  const summary_case cases[] = {
      {65000, 7, 1, 0, "1:05  LV 7  SOL"},  // night 0 adds nothing
      {65999, 7, 1, RUN_QUICK, "1:05  LV 7  SOL  QUICK"},
      {754000, 17, 2, RUN_QUICK | 2u << 8, "12:34  LV 17  VESPER  QUICK  BLOOD MOON"},
      {0, 1, 3, 4u << 8, "0:00  LV 1  PRISMA  UNFALLEN ORCHARD"},
      {600000, 30, 0, 3u << 8, "10:00  LV 30  LUMEN  STILL TIDE"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 7, 2u | 9u << 8, "71582:47  LV 4294967295  ?"},
  };
  title_fixture f;
  for (const summary_case& k : cases) {
    f.g->sav.sav_t_ms = k.t_ms;
    f.g->sav.sav_level = k.level;
    f.g->sav.sav_orb = k.light;
    f.g->sav.sav_packed = k.packed;
    char text[TITLE_TEXT_MAX];
    title_summary_text(f.g, text, sizeof text);
    EXPECT_STREQ(text, k.text);
  }
  // A small buffer gets the start of the text, terminated.
  char small[8];
  title_summary_text(f.g, small, sizeof small);
  EXPECT_STREQ(small, "71582:4");
}

TEST(title_screen, labels_status_and_new_game_plus_texts) {
  title_fixture f;
  f.g->sav.sav_gold = 1234567;
  f.g->meta.meta_ng_plus = 2;
  struct label_case {
    u32 id;
    const char* text;
  };
  const label_case labels[] = {
      {TITLE_CONTINUE, "CONTINUE"}, {TITLE_COLLECTION, "COLLECTION & BESTIARY"},
      {TITLE_BANK, "BANK 1,234,567 GOLD"}, {TITLE_NEW_GAME_PLUS, "NEW GAME + 3"},
  };
  char text[TITLE_TEXT_MAX];
  for (const label_case& k : labels) {
    title_item_label(f.g, k.id, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.id;
  }

  struct status_case {
    bool stats;
    i32 battery;
    const char* clock;
    const char* text;
  };
  const status_case status[] = {
      {false, 0, nullptr, "--:--"},       {true, 80, "12:34", "BAT 80%   12:34"},
      {true, 0, "07:05", "BAT 0%   07:05"}, {true, -1, "12:34", "12:34"},
      {true, 55, nullptr, "BAT 55%   --:--"}, {true, -1, nullptr, "--:--"},
  };
  for (const status_case& k : status) {
    frame_stats s = {};
    s.battery = k.battery;
    s.clock = k.clock;
    title_status_text(k.stats ? &s : nullptr, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.battery;
  }

  struct effects_case {
    u32 ng;
    const char* text;
  };
  const effects_case effects[] = {
      {0, "Enemies and bosses: +50% health   +25% damage   +10% speed"},
      {3, "Enemies and bosses: +200% health   +100% damage   +40% speed"},
      {99, "Enemies and bosses: +5000% health   +2500% damage   +1000% speed"},
  };
  for (const effects_case& k : effects) {
    f.g->meta.meta_ng_plus = k.ng;
    title_ngplus_effects_text(f.g, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.ng;
  }
}

// The clock and battery go right-aligned into the top bar, ending at x 626.
TEST(title_screen, status_line_in_the_top_bar) {
  title_fixture f;
  std::vector<u32> without = f.frame(nullptr);
  frame_stats s = {};
  s.battery = 80;
  s.clock = "12:34";
  title_box b = diff_box(f.frame(&s), without);
  ASSERT_GE(b.x1, 0);
  EXPECT_LE(b.x1, 625);
  EXPECT_GE(b.x0, 626 - text_width(&font_heading, "BAT 80%   12:34"));
  EXPECT_LT(b.y1, 40);
}

// The line about the suspended run is the only part of the question that
// depends on it, centred on y 341.
TEST(title_screen, ngplus_prompt_mentions_a_suspended_run) {
  title_fixture f;
  new_game_plus_ready(f.g);
  f.g->title_gen++;
  std::vector<u32> without = f.ngplus_prompt();
  suspend(f.g, 1);
  title_box b = diff_box(f.ngplus_prompt(), without);
  ASSERT_GE(b.x1, 0);
  EXPECT_GE(b.y0, 341 - 12);
  EXPECT_LE(b.y1, 341 + 12);
  i32 w = text_width(&font_ui, "Your suspended run stays as it was: CONTINUE resumes it.");
  EXPECT_GE(b.x0, 320 - w / 2 - 1);
  EXPECT_LE(b.x1, 320 + w / 2 + 1);
}

// The title with a suspended run, NEW GAME + on offer and some bests, as
// the game steps it: NEW GAME + selected while its shine sweeps the pill,
// then four seconds later CONTINUE selected. And the NEW GAME + question.
TEST(title_screen, golden_frames) {
  title_fixture f;
  suspend(f.g, 1);
  new_game_plus_ready(f.g);
  f.g->meta.meta_gold = 123456;
  f.g->meta.best[1][0][0] = 754;
  f.g->meta.best[1][0][1] = 21;
  f.g->meta.best[3][1][0] = 431;
  f.g->meta.best[3][1][1] = 12;
  reset_to_title(f.g);
  ASSERT_EQ(f.g->title_sel, (i32)TITLE_CONTINUE);
  frame_info info = {};
  auto step = [&](u32 keys) { game_step(f.g, &info, keys | keys << 16); };
  step(KEY_BIT_DOWN);
  for (u32 i = 0; i < 20; i++) step(0);
  step(KEY_BIT_DOWN);
  while (f.g->mode_tick % 120 != 20) step(0);  // the shine half way
  ASSERT_EQ(f.g->title_sel, (i32)TITLE_NEW_GAME_PLUS);
  frame_stats s = {};
  s.battery = 64;
  s.clock = "21:07";
  EXPECT_TRUE(golden_match("title_ngplus_shine", f.frame(&s).data()));

  step(KEY_BIT_UP);
  for (u32 i = 0; i < 20; i++) step(0);
  step(KEY_BIT_UP);
  for (u32 i = 0; i < 200; i++) step(0);
  ASSERT_EQ(f.g->title_sel, (i32)TITLE_CONTINUE);
  EXPECT_TRUE(golden_match("title_continue_later", f.frame(&s).data()));

  step(KEY_BIT_DOWN);
  for (u32 i = 0; i < 20; i++) step(0);
  step(KEY_BIT_DOWN);
  step(KEY_BIT_A);
  ASSERT_EQ(f.g->ng_ask, 1u);
  EXPECT_TRUE(golden_match("title_ngplus_prompt", f.frame(&s).data()));
}
