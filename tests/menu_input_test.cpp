// Menu auto-repeat, the focus summary and the row and list queries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/game_state.h"
#include "game/menu_input.h"
#include "platform/frame_types.h"

namespace {

// Zeroes the whole record and sets menu_hold to -1, the state a screen change leaves, in which a
// direction already held is ignored until it is released.
std::unique_ptr<game_state> fresh_record() {
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof(game_state));
  g->menu_hold = -1;
  return g;
}

// Runs a script of (down, pressed) pairs through menu_nav_vertical and
// returns the ticks that moved, with their direction.
struct move {
  int tick, dy;
  bool operator==(const move&) const = default;
};
// script[t] is the (down, pressed) pair for tick t; only ticks with a nonzero dy are kept.
std::vector<move> vertical_moves(game_state* g, const std::vector<std::pair<u32, u32>>& script) {
  std::vector<move> out;
  for (int t = 0; t < (int)script.size(); t++) {
    i32 dy = menu_nav_vertical(g, key_word((key_mask)script[t].first, (key_mask)script[t].second));
    if (dy != 0) out.push_back({t, dy});
  }
  return out;
}

TEST(menu_nav, held_direction_moves_on_press_then_21_then_every_7) {
  auto g = fresh_record();
  std::vector<std::pair<u32, u32>> script = {{KEY_BIT_DOWN, KEY_BIT_DOWN}};
  for (int t = 1; t <= 40; t++) script.push_back({KEY_BIT_DOWN, 0});
  // Pressed at tick 0 it moves at once; held without a new press it moves again at tick 21 and
  // then every 7 ticks, at 28 and 35, since 42 lies past the last tick, 40.
  std::vector<move> expect = {{0, 1}, {21, 1}, {28, 1}, {35, 1}};
  EXPECT_EQ(vertical_moves(g.get(), script), expect);

  // The four-way version keeps the same cadence on the other axis.
  auto h = fresh_record();
  std::vector<int> ticks;
  for (int t = 0; t <= 40; t++) {
    i32 dx, dy;
    // Only tick 0 reports LEFT as newly pressed; later ticks report it as held.
    menu_nav(h.get(), key_word(KEY_BIT_LEFT, t == 0 ? (key_mask)KEY_BIT_LEFT : (key_mask)0), &dx, &dy);
    EXPECT_EQ(dy, 0);
    if (dx != 0) {
      EXPECT_EQ(dx, -1);
      ticks.push_back(t);
    }
  }
  EXPECT_EQ(ticks, (std::vector<int>{0, 21, 28, 35}));
}

TEST(menu_nav, pressing_the_other_direction_moves_at_once_and_restarts_the_count) {
  auto g = fresh_record();
  std::vector<std::pair<u32, u32>> script = {{KEY_BIT_DOWN, KEY_BIT_DOWN}};
  for (int t = 1; t < 10; t++) script.push_back({KEY_BIT_DOWN, 0});
  script.push_back({KEY_BIT_UP, KEY_BIT_UP});
  for (int t = 11; t <= 40; t++) script.push_back({KEY_BIT_UP, 0});
  // UP pressed at tick 10 moves at once and restarts the count from there, so its repeats fall at
  // 10 + 21 = 31 and at 38.
  std::vector<move> expect = {{0, 1}, {10, -1}, {31, -1}, {38, -1}};
  EXPECT_EQ(vertical_moves(g.get(), script), expect);
}

TEST(menu_nav, direction_held_when_a_screen_opens_waits_for_release) {
  auto g = fresh_record();  // menu_hold -1: what every screen change leaves
  std::vector<std::pair<u32, u32>> script;
  for (int t = 0; t < 40; t++) script.push_back({KEY_BIT_DOWN, 0});
  script.push_back({0, 0});
  script.push_back({KEY_BIT_DOWN, KEY_BIT_DOWN});
  // Forty held ticks move nothing; after the release at tick 40, the press at tick 41 moves.
  std::vector<move> expect = {{41, 1}};
  EXPECT_EQ(vertical_moves(g.get(), script), expect);

  // A screen that disarms the repeat while the direction is held also stops
  // the repeat until the direction is released.
  auto h = fresh_record();
  std::vector<std::pair<u32, u32>> again = {{KEY_BIT_DOWN, KEY_BIT_DOWN}};
  for (int t = 1; t <= 40; t++) again.push_back({KEY_BIT_DOWN, 0});
  // Ticks 0 to 4 run armed; disarming before tick 5 suppresses the repeat due at 21 and every
  // later one through tick 40.
  vertical_moves(h.get(), {again.begin(), again.begin() + 5});
  h->menu_hold = -1;
  EXPECT_TRUE(vertical_moves(h.get(), {again.begin() + 5, again.end()}).empty());
}

TEST(menu_nav, both_directions_of_an_axis_move_nothing) {
  auto g = fresh_record();
  const u32 both = KEY_BIT_UP | KEY_BIT_DOWN;
  std::vector<std::pair<u32, u32>> script = {{both, both}};
  for (int t = 1; t <= 40; t++) script.push_back({both, 0});
  // UP and DOWN together cancel on every tick, pressed or held, and LEFT with RIGHT does the same
  // in menu_nav.
  EXPECT_TRUE(vertical_moves(g.get(), script).empty());

  auto h = fresh_record();
  const u32 lr = KEY_BIT_LEFT | KEY_BIT_RIGHT;
  for (int t = 0; t <= 40; t++) {
    i32 dx, dy;
    menu_nav(h.get(), key_word((key_mask)lr, t == 0 ? (key_mask)lr : (key_mask)0), &dx, &dy);
    EXPECT_EQ(dx, 0) << t;
    EXPECT_EQ(dy, 0) << t;
  }
}

TEST(menu_nav, vertical_ignores_left_and_right) {
  auto g = fresh_record();
  EXPECT_EQ(menu_nav_vertical(g.get(), key_word(KEY_BIT_RIGHT, KEY_BIT_RIGHT)), 0);
  // LEFT held alongside UP leaves the vertical result at -1.
  EXPECT_EQ(menu_nav_vertical(g.get(), key_word(KEY_BIT_UP | KEY_BIT_LEFT, KEY_BIT_UP | KEY_BIT_LEFT)), -1);
}

TEST(ui_focus, summary_by_screen) {
  struct focus_case {
    const char* name;
    void (*setup)(game_state*);
    ui_focus expect;
  };
  // The expected fields are, in order, valid, code, sel, sel2, value, ask and page. As these cases
  // expect it, the low byte of code follows the screen (title 0, run 1, charsel 2, shop 3,
  // collection 4, options 5, nights 6, achievements 7), bits from 8 carry the overlay and bits
  // from 16 the run mode; an open overlay is reported without the run mode under it.
  const focus_case cases[] = {
      {"title",
       [](game_state* g) {
         g->title_sel = 4;
         // With both title_ask and ng_ask set, ask is expected to be 3.
         g->title_ask = 1;
         g->ng_ask = 1;
         g->title_gen = 9;
       },
       {1, 0, 4, 0, 0, 3, 9}},
      {"charsel",
       [](game_state* g) {
         g->screen = SCREEN_CHARSEL;
         g->cs_sel = 2;
         g->cs_row = 1;
         g->cs_mode = 1;
       },
       {1, 2, 2, 1, 1, 0, 0}},
      {"shop",
       [](game_state* g) {
         g->screen = SCREEN_SHOP;
         g->shop_sel = 11;
         g->shop_ask = 1;
         g->menu_gen = 5;
       },
       {1, 3, 11, 0, 0, 1, 5}},
      {"bestiary tab",
       [](game_state* g) {
         g->screen = SCREEN_COLLECTION;
         g->coll_tab = 1;
         g->coll_sel = 3;
         // On the bestiary tab sel comes from enemy_sel, 17, and not from coll_sel.
         g->enemy_sel = 17;
       },
       {1, 4, 17, 1, 0, 0, 0}},
      {"options row of an option word",
       [](game_state* g) {
         g->screen = SCREEN_OPTIONS;
         g->opt_sel = 1;
         // value is the option word of the selected row, meta.opt[1] = 2.
         g->meta.opt[1] = 2;
         g->opt_confirm = 1;
         g->menu_gen = 7;
       },
       {1, 5, 1, 0, 2, 1, 7}},
      {"options overlay in a run",
       [](game_state* g) {
         g->screen = SCREEN_RUN;
         g->overlay = OVERLAY_OPTIONS;
         g->rmode = RMODE_LEVELUP;
         g->opt_sel = 3;
         g->meta.opt[3] = 1;
       },
       {1, 1 | 3 << 8, 3, 0, 1, 0, 0}},
      {"nights",
       [](game_state* g) {
         g->screen = SCREEN_NIGHTS;
         g->cs_stage = 3;
       },
       {1, 6, 3, 0, 0, 0, 0}},
      {"achievements",
       [](game_state* g) {
         g->screen = SCREEN_ACHIEVEMENTS;
         g->ach_sel = 12;
         g->meta.ach_pin = 13;
       },
       {1, 7, 12, 0, 13, 0, 0}},
      {"paused",
       [](game_state* g) {
         g->screen = SCREEN_RUN;
         g->overlay = OVERLAY_PAUSED;
         g->pause_sel = 3;
         g->abandon_ask = 1;
       },
       {1, 1 | 1 << 8, 3, 0, 0, 1, 0}},
      {"level-up page",
       [](game_state* g) {
         g->screen = SCREEN_RUN;
         g->rmode = RMODE_LEVELUP;
         g->sel = 2;
         g->banish_mode = 1;
         g->page_gen = 4;
       },
       {1, 1 | 2 << 16, 2, 0, 1, 0, 4}},
      {"chest",
       [](game_state* g) {
         g->screen = SCREEN_RUN;
         g->rmode = RMODE_CHEST;
         g->chest_skip = 30;
       },
       {1, 1 | 5 << 16, 0, 0, 0, 0, 30}},
      {"results", [](game_state* g) {
         g->screen = SCREEN_RUN;
         g->rmode = RMODE_RESULTS;
         // Results reports sel 0 even though g->sel is 3.
         g->sel = 3;
       },
       {1, 1 | 4 << 16, 0, 0, 0, 0, 0}},
      {"playing is not a menu", [](game_state* g) { g->screen = SCREEN_RUN; }, {0, 1, 0, 0, 0, 0, 0}},
      {"ready is not a menu",
       [](game_state* g) {
         g->screen = SCREEN_RUN;
         g->overlay = OVERLAY_READY;
         g->rmode = RMODE_LEVELUP;
       },
       {0, 1 | 2 << 8, 0, 0, 0, 0, 0}},
  };
  for (const focus_case& c : cases) {
    auto g = fresh_record();
    c.setup(g.get());
    ui_focus f;
    // The 0xCD fill makes any byte the snapshot leaves unwritten fail the memcmp.
    std::memset(&f, 0xCD, sizeof f);
    ui_focus_snapshot(&f, g.get());
    EXPECT_EQ(0, std::memcmp(&f, &c.expect, sizeof f))
        << c.name << ": valid " << f.valid << " code " << f.code << " sel " << f.sel << " sel2 " << f.sel2
        << " value " << f.value << " ask " << f.ask << " page " << f.page;
  }
}

TEST(title_menu_items, list_for_each_save_state_with_and_without_new_game_plus) {
  struct list_case {
    u32 sav_state;
    bool ng_ready;
    std::vector<u8> expect;
  };
  // The base list is 1, 2, 3, 7, 4; save state 1 puts 0 in front, save state 2 puts 5 and 6 in
  // front, and a ready new game plus inserts 8 right after 1.
  const list_case cases[] = {
      {0, false, {1, 2, 3, 7, 4}},    {0, true, {1, 8, 2, 3, 7, 4}},    {1, false, {0, 1, 2, 3, 7, 4}},
      {1, true, {0, 1, 8, 2, 3, 7, 4}}, {2, false, {5, 6, 1, 2, 3, 7, 4}}, {2, true, {5, 6, 1, 8, 2, 3, 7, 4}},
  };
  for (const list_case& c : cases) {
    auto g = fresh_record();
    g->sav_state = c.sav_state;
    if (c.ng_ready) {
      g->meta.meta_ng_plus = 1;
      g->meta.ng_cleared = 31;
    }
    u8 out[TITLE_MENU_MAX + 1];
    std::memset(out, 0xEE, sizeof out);
    u32 n = title_menu_items(g.get(), out, TITLE_MENU_MAX);
    EXPECT_EQ(std::vector<u8>(out, out + n), c.expect) << "sav_state " << c.sav_state << " ng " << c.ng_ready;
    // The byte after the last id keeps its 0xEE fill, so nothing is written past the returned
    // count.
    EXPECT_EQ(out[n], 0xEE);
  }

  // A smaller buffer gets the first ids only, never more than it holds.
  auto g = fresh_record();
  g->sav_state = 2;
  u8 small[3 + 1];
  std::memset(small, 0xEE, sizeof small);
  EXPECT_EQ(title_menu_items(g.get(), small, 3), 3u);
  EXPECT_EQ(std::vector<u8>(small, small + 3), (std::vector<u8>{5, 6, 1}));
  EXPECT_EQ(small[3], 0xEE);
}

TEST(row_queries, pause_and_options_rows) {
  auto g = fresh_record();
  // Pause rows 0 to 3 are enabled and rows 4 and 5 are not; stress turns row 2 off while row 3
  // stays on.
  for (u32 row = 0; row < 6; row++) EXPECT_EQ(pause_row_enabled(g.get(), row), row < 4 ? 1u : 0u) << row;
  g->stress = 1;
  EXPECT_EQ(pause_row_enabled(g.get(), 2), 0u);
  EXPECT_EQ(pause_row_enabled(g.get(), 3), 1u);

  auto o = fresh_record();
  o->screen = SCREEN_OPTIONS;
  for (u32 row = 0; row < 12; row++) EXPECT_EQ(options_row_enabled(o.get(), row), row < 10 ? 1u : 0u) << row;
  o->screen = SCREEN_RUN;
  o->overlay = OVERLAY_OPTIONS;
  // Inside a run, the options overlay also turns off rows 4 and 6; a row of 0xFFFFFFFF is always
  // off.
  for (u32 row = 0; row < 12; row++)
    EXPECT_EQ(options_row_enabled(o.get(), row), (row < 10 && row != 4 && row != 6) ? 1u : 0u) << row;
  EXPECT_EQ(options_row_enabled(o.get(), 0xFFFFFFFFu), 0u);
}

TEST(achievement_list, all_ids_or_the_runs_earned_ones) {
  auto g = fresh_record();
  u32 ids[ACHIEVEMENT_COUNT];
  // Without the results flag, the list is every id from 0 to 29 in order.
  ASSERT_EQ(achievement_list(g.get(), ids), 30u);
  for (u32 i = 0; i < 30; i++) EXPECT_EQ(ids[i], i);

  g->ach_from_results = 1;
  g->res_ach = (1u << 2) | (1u << 17) | (1u << 29) | (1u << 31);  // bit 31 is no achievement
  // From results, only the set bits that name an id below 30 are listed, in ascending order, and a
  // zero mask lists nothing.
  ASSERT_EQ(achievement_list(g.get(), ids), 3u);
  EXPECT_EQ(ids[0], 2u);
  EXPECT_EQ(ids[1], 17u);
  EXPECT_EQ(ids[2], 29u);

  g->res_ach = 0;
  EXPECT_EQ(achievement_list(g.get(), ids), 0u);
}

}  // namespace
