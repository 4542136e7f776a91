// The LEVELUP and CHEST pages: runs played by the real game_step up to a
// level-up or an opened chest, drawn through draw_frame. Texts are checked by
// their fully covered pixels, which carry the text's colour exactly on any
// background: a page shows the right words at the right place when those
// pixels match the same words drawn alone on black.
#include "render/levelup_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/level_curve.h"
#include "game/loadout.h"
#include "game/pickups.h"
#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "tests/golden.h"

namespace {

enum : u32 {
  SEED = 0x600DF00Du,
  LV_WHITE = 0xFFFFFF,
  SOFT = 0xC9C2FF,
  DIM = 0x5A5280,
  LV_GOLD = 0xFFC23D,
  RED = 0xFF3040,
  LV_CYAN = 0x37E0FF,
};

struct page {
  std::unique_ptr<game_state> g{new game_state()};
  std::unique_ptr<screen_cache> c{new screen_cache()};
  std::vector<u32> frame = std::vector<u32>(RASTER_PIXELS, 0u);

  const u32* draw() {
    draw_frame(g.get(), c.get(), nullptr, frame.data());
    raster_set_target(nullptr);
    return frame.data();
  }
  // The layers as they are for the record now.
  void build() {
    screen_cache_update(g.get(), c.get());
    raster_set_target(nullptr);
  }
};

void page_step(game_state* g, u32 pressed) {
  frame_info info = {};
  game_step(g, &info, pressed | pressed << 16);
}

// Light LUMEN on the first night, 20 s walked round a square by the real
// game, taking the first offer of every page on the way.
void play_a_while(game_state* g) {
  game_init(g, nullptr, START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g, SEED, 0, RUN_STANDARD, 0);
  static const u32 sides[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  frame_info info = {};
  for (u32 i = 0; i < 30 * 60 && (i < 20 * 60 || g->rmode != RMODE_PLAYING); i++) {
    u32 held = sides[(i / 120) % 4];
    u32 pressed = (i % 120) == 0 ? held : 0u;
    if ((g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST) && i % 20 == 0) pressed |= KEY_BIT_A;
    game_step(g, &info, held | pressed << 16);
  }
}

// XP for `levels` more levels at once, then ticks until the offers are up.
void level_up(game_state* g, u32 levels) {
  f32 xp = 0.5f;
  for (u32 k = 0; k < levels; k++) xp += xp_to_next_level(g->level + k);
  g->xp = xp;
  for (int i = 0; i < 120 && g->rmode != RMODE_LEVELUP; i++) page_step(g, 0);
  ASSERT_EQ(g->rmode, (u32)RMODE_LEVELUP);
}

// A chest of n items dropped on the player and opened by the real game.
void open_chest(game_state* g, u32 n) {
  i32 slot = spawn_pickup(g, PICKUP_CHEST, g->x, g->y);
  ASSERT_GE(slot, 0);
  g->pickup[slot].aux = n;
  for (int i = 0; i < 120 && g->rmode != RMODE_CHEST; i++) page_step(g, 0);
  ASSERT_EQ(g->rmode, (u32)RMODE_CHEST);
  ASSERT_EQ(g->chest_n, n);
}

// Replaces the chest's items; the page is drawn anew as after any change.
void set_chest(game_state* g, std::initializer_list<std::pair<u32, u32>> items) {
  g->chest_n = (u32)items.size();
  u32 i = 0;
  for (auto [code, lv] : items) {
    g->chest_it[i] = code;
    g->chest_lv[i++] = lv;
  }
  g->page_gen++;
}

void set_offers(game_state* g, std::initializer_list<u32> ids) {
  g->offer_n = (u32)ids.size();
  u32 i = 0;
  for (u32 id : ids) g->offers[i++] = id;
  g->page_gen++;
}

enum align { AL_LEFT, AL_CENTRED, AL_RIGHT };
struct text_piece {
  const raster_font* font;
  align how;
  i32 x, y;
  std::string text;
  u32 colour;
};
struct box {
  i32 x0, y0, x1, y1;  // x1, y1 excluded
};
using point = std::pair<i32, i32>;

// Inside `b`, the pixels of each piece's colour are where the pieces drawn
// alone on black give that colour: the same words at the same places.
::testing::AssertionResult shows_texts(const u32* frame, box b, const std::vector<text_piece>& pieces) {
  std::vector<u32> want(RASTER_PIXELS, 0u);
  raster_set_target(want.data());
  for (const text_piece& p : pieces) {
    if (p.how == AL_LEFT)
      draw_text(p.font, p.x, p.y, p.text.c_str(), p.colour, 255);
    else if (p.how == AL_CENTRED)
      draw_text_centered(p.font, p.x, p.y, p.text.c_str(), p.colour, 255);
    else
      draw_text_right(p.font, p.x, p.y, p.text.c_str(), p.colour, 255);
  }
  raster_set_target(nullptr);
  for (const text_piece& p : pieces) {
    i32 hits = 0;
    for (i32 y = b.y0; y < b.y1; y++)
      for (i32 x = b.x0; x < b.x1; x++) {
        bool got = (frame[y * RASTER_W + x] & 0xFFFFFFu) == p.colour, expect = want[y * RASTER_W + x] == p.colour;
        if (got != expect)
          return ::testing::AssertionFailure() << "\"" << p.text << "\" colour " << std::hex << p.colour << std::dec
                                               << " at " << x << "," << y << (got ? " not expected" : " missing");
        hits += expect;
      }
    if (hits == 0) return ::testing::AssertionFailure() << "\"" << p.text << "\" has no solid pixel in the box";
  }
  return ::testing::AssertionSuccess();
}

// Pixels of `colour` inside `b`.
i32 count_colour(const u32* frame, box b, u32 colour) {
  i32 n = 0;
  for (i32 y = b.y0; y < b.y1; y++)
    for (i32 x = b.x0; x < b.x1; x++) n += (frame[y * RASTER_W + x] & 0xFFFFFFu) == colour;
  return n;
}

bool same_rows(const u32* a, i32 ay, const u32* b, i32 by, i32 x0, i32 x1, i32 rows) {
  for (i32 r = 0; r < rows; r++)
    if (std::memcmp(a + (ay + r) * RASTER_W + x0, b + (by + r) * RASTER_W + x0, (size_t)(x1 - x0) * sizeof(u32)) != 0)
      return false;
  return true;
}

i32 offer_y(u32 i) { return 110 + 78 * (i32)i; }

}  // namespace

// ---- LEVELUP ----------------------------------------------------------------------------

// Two level-ups at once from level 4: the first page names level 5 with one
// more to come, the next one (after taking an offer) is a plain LEVEL UP!.
TEST(levelup_page, heading_counts_the_pending_level_ups) {
  page p;
  play_a_while(p.g.get());
  p.g->level = 4;
  level_up(p.g.get(), 2);
  ASSERT_EQ(p.g->level, 6u);
  ASSERT_EQ(p.g->lv_pending, 2u);
  const box heading = {0, 30, RASTER_W, 110};
  EXPECT_TRUE(shows_texts(p.draw(), heading, {{&font_title, AL_CENTRED, 320, 70, "LEVEL 5 (+1)", LV_WHITE}}));
  for (int i = 0; i < 30; i++) page_step(p.g.get(), i == 25 ? KEY_BIT_A : 0u);
  ASSERT_EQ(p.g->rmode, (u32)RMODE_LEVELUP);
  ASSERT_EQ(p.g->lv_pending, 1u);
  EXPECT_TRUE(shows_texts(p.draw(), heading, {{&font_title, AL_CENTRED, 320, 70, "LEVEL UP!", LV_WHITE}}));

  struct heading_case {
    u32 level, pending;
    const char* text;
  };
  const heading_case cases[] = {
      {6, 0, "LEVEL UP!"},
      {9, 4, "LEVEL 6 (+3)"},
      {2, 7, "LEVEL 1 (+6)"},  // more pending than levels (a damaged run file) stays at level 1
  };
  for (const heading_case& h : cases) {
    game_state g = {};
    g.level = h.level;
    g.lv_pending = h.pending;
    char out[48];
    levelup_heading(&g, out, sizeof out);
    EXPECT_STREQ(out, h.text) << h.level << " " << h.pending;
  }
}

// What each card says at its right: the fallback offers 21 and 22 no level
// change at all, an owned item its levels, a new one NEW!, the card chosen
// for banishing BANISH?; the second line is the next level's text.
TEST(levelup_page, offer_cards_name_the_level_change) {
  page p;
  play_a_while(p.g.get());
  level_up(p.g.get(), 1);
  game_state* g = p.g.get();
  set_passive_level(g, IT_SHELL, 2);
  u32 lance = item_level(g, IT_LANCE);
  ASSERT_GT(lance, 0u);  // the light's own weapon
  ASSERT_EQ(item_level(g, IT_BLOOM), 0u);
  struct offer_case {
    u32 id;
    const char* right;  // nullptr: nothing
    u32 colour;
  };
  char lance_text[32];
  std::snprintf(lance_text, sizeof lance_text, "LV %u > %u", lance, lance + 1);
  const offer_case cases[] = {
      {IT_GOLD, nullptr, 0},        {IT_HEAL, nullptr, 0},    {IT_SHELL, "LV 2 > 3", SOFT},
      {IT_LANCE, lance_text, SOFT}, {IT_BLOOM, "NEW!", LV_GOLD}, {IT_BLOOM, "BANISH?", RED},
  };
  for (u32 first = 0; first < 6; first += 3) {
    set_offers(g, {cases[first].id, cases[first + 1].id, cases[first + 2].id});
    g->banish_mode = first == 3;
    g->sel = 2;
    const u32* f = p.draw();
    for (u32 i = 0; i < 3; i++) {
      const offer_case& k = cases[first + i];
      i32 y = offer_y(i);
      box right = {340, y + 2, 536, y + 34};
      for (u32 colour : {SOFT, LV_GOLD, RED})
        if (k.right == nullptr || colour != k.colour) {
          EXPECT_EQ(count_colour(f, right, colour), 0) << k.id << " " << std::hex << colour;
        }
      std::vector<text_piece> want = {{&font_heading, AL_LEFT, 166, y + 8, item_name(k.id), LV_WHITE}};
      if (k.right) want.push_back({&font_heading, AL_RIGHT, 528, y + 8, k.right, k.colour});
      EXPECT_TRUE(shows_texts(f, {160, y + 2, 536, y + 34}, want)) << k.id;
      u32 v = item_level(g, k.id);
      EXPECT_TRUE(shows_texts(f, {160, y + 34, 536, y + 62},
                              {{&font_ui, AL_LEFT, 166, y + 36, item_level_text(k.id, v + 1), SOFT}}))
          << k.id;
    }
  }
}

// The selection frame in cyan, red while banishing; the confirmation bar
// grows over 18 ticks after lock0 on the two rows just inside the frame's
// lower edge, so it shows in either colour; an EVO badge on each offer that
// would make an evolution possible.
TEST(levelup_page, selection_bar_and_evo_badge) {
  page p;
  play_a_while(p.g.get());
  level_up(p.g.get(), 1);
  game_state* g = p.g.get();
  u32 partner = (u32)evolution_partner(IT_LANCE);
  set_weapon_level(g, IT_LANCE, WEAPON_MAX_LEVEL - 1);
  set_passive_level(g, partner, 1);
  set_offers(g, {IT_LANCE, IT_BLOOM, IT_GOLD});
  ASSERT_TRUE(offer_enables_evolution(g, IT_LANCE));
  g->rmode_tick = 40;

  struct select_case {
    u32 sel, banish, lock0;
    i32 bar;  // width of the bar in pixels
  };
  const select_case cases[] = {
      {1, 0, 0, 0}, {2, 1, 40, 0}, {1, 1, 31, 220}, {0, 1, 22, 440}, {2, 1, 21, 0}, {1, 1, 39, 24},
  };
  for (const select_case& s : cases) {
    g->sel = s.sel;
    g->banish_mode = s.banish;
    g->lock0 = s.lock0;
    g->page_gen++;
    const u32* f = p.draw();
    u32 c = s.banish ? RED : LV_CYAN;
    i32 y = offer_y(s.sel);
    for (auto [x, yy] : std::initializer_list<point>{
             {100, y}, {539, y}, {539, y + 50}, {101, y + 1}, {320, y + 1}, {538, y + 30}, {100, y + 35}})
      EXPECT_EQ(f[yy * RASTER_W + x] & 0xFFFFFFu, c) << s.sel << " " << x << "," << yy;
    for (u32 other = 0; other < 3; other++)
      if (other != s.sel) {
        EXPECT_NE(f[offer_y(other) * RASTER_W + 320] & 0xFFFFFFu, c) << other;
      }
    // The same frame without a bar (d = 0): the bar blends cyan at alpha 200
    // over rows y + 66 and y + 67 from x 100, and changes nothing else.
    const std::vector<u32> bar_frame(f, f + RASTER_PIXELS);
    g->lock0 = g->rmode_tick;
    const u32* plain = p.draw();
    i32 changed = 0, wrong = 0;
    for (i32 yy = 0; yy < RASTER_H; yy++)
      for (i32 x = 0; x < RASTER_W; x++) {
        u32 was = plain[yy * RASTER_W + x] & 0xFFFFFFu, now = bar_frame[yy * RASTER_W + x] & 0xFFFFFFu;
        bool in_bar = (yy == y + 66 || yy == y + 67) && x >= 100 && x < 100 + s.bar;
        u32 want = in_bar ? raster_blend(was, LV_CYAN, 200 + (200 >> 7)) & 0xFFFFFFu : was;
        changed += now != was;
        wrong += now != want;
      }
    EXPECT_EQ(wrong, 0) << s.sel << " " << s.lock0;
    // Inside both outlines the bar is seen in the selection's own colour too.
    if (s.bar > 4) {
      EXPECT_GE(changed, 2 * (s.bar - 4)) << s.sel << " " << s.lock0;
    }
  }

  // The badge and its text sit on the first card only.
  g->sel = 2;
  g->banish_mode = 0;
  const u32* f = p.draw();
  for (u32 i = 0; i < 3; i++) {
    box badge = {486, offer_y(i) + 34, 528, offer_y(i) + 52};
    bool same = true;
    for (i32 y = badge.y0; y < badge.y1; y++)
      for (i32 x = badge.x0; x < badge.x1; x++) same &= f[y * RASTER_W + x] == p.c->overlay_layer[y * RASTER_W + x];
    EXPECT_EQ(same, i != 0) << i;
  }
  EXPECT_TRUE(shows_texts(f, {488, offer_y(0) + 36, 526, offer_y(0) + 50},
                          {{&font_ui, AL_CENTRED, 507, offer_y(0) + 43, "EVO", 0x100E1E}}));
}

// The footer's pieces side by side, centred as one line: a count of 0 dims
// its piece.
TEST(levelup_page, footer_dims_spent_choices) {
  page p;
  play_a_while(p.g.get());
  level_up(p.g.get(), 1);
  game_state* g = p.g.get();
  struct footer_case {
    u32 rerolls, skips, banishes;
  };
  for (const footer_case& k : {footer_case{2, 0, 1}, footer_case{0, 13, 0}}) {
    g->rerolls = k.rerolls;
    g->skips = k.skips;
    g->banishes = k.banishes;
    std::string piece[4] = {"A take   ", "X reroll " + std::to_string(k.rerolls) + "   ",
                            "Y skip " + std::to_string(k.skips) + "   ", "L1 banish " + std::to_string(k.banishes)};
    u32 colour[4] = {SOFT, k.rerolls ? SOFT : DIM, k.skips ? SOFT : DIM, k.banishes ? SOFT : DIM};
    i32 total = 0;
    for (const std::string& s : piece) total += text_width(&font_ui, s.c_str());
    const raster_glyph* h = font_glyph(&font_ui, 'H');
    i32 x = 320 - total / 2, y = 452 - h->y_offset - h->height / 2;
    std::vector<text_piece> want;
    for (int i = 0; i < 4; i++) {
      want.push_back({&font_ui, AL_LEFT, x, y, piece[i], colour[i]});
      x += text_width(&font_ui, piece[i].c_str());
    }
    EXPECT_TRUE(shows_texts(p.draw(), {0, 436, RASTER_W, 470}, want)) << k.rerolls << " " << k.skips;
  }
}

// ---- CHEST -----------------------------------------------------------------------------

// Card tops and heights by the number of items: 70-px cards 78 px apart
// centred on 250 up to three items, 52-px cards from 160 every 58 px for four
// and five. The cards go into chest_cards only; overlay_layer keeps the
// dimmed playfield alone.
TEST(chest_page, cards_stand_where_the_count_puts_them) {
  struct layout_case {
    u32 n;
    i32 tops[5];
    i32 height;
  };
  const layout_case cases[] = {
      {1, {250}, 70},
      {2, {211, 289}, 70},
      {3, {172, 250, 328}, 70},
      {4, {160, 218, 276, 334}, 52},
      {5, {160, 218, 276, 334, 392}, 52},
  };
  page p;
  play_a_while(p.g.get());
  open_chest(p.g.get(), 3);
  game_state* g = p.g.get();
  std::vector<u32> dimmed;
  for (const layout_case& k : cases) {
    set_chest(g, {{IT_SHELL, 1}, {IT_VESSEL, 2}, {IT_BLOOM, 3}, {IT_LENS, 1}, {IT_TWIN, 0}});
    g->chest_n = k.n;
    p.build();
    const u32* cards = p.c->chest_cards;
    const u32* layer = p.c->overlay_layer;
    if (dimmed.empty()) dimmed.assign(layer, layer + RASTER_PIXELS);
    EXPECT_EQ(std::memcmp(dimmed.data(), layer, RASTER_PIXELS * sizeof(u32)), 0) << k.n;
    for (i32 y = 0; y < RASTER_H; y++) {
      bool on_card = false;
      for (u32 i = 0; i < k.n; i++) on_card |= y >= k.tops[i] && y < k.tops[i] + k.height;
      EXPECT_EQ(cards[y * RASTER_W + 320] != layer[y * RASTER_W + 320], on_card) << k.n << " row " << y;
      EXPECT_TRUE(same_rows(cards, y, layer, y, 0, 100, 1) && same_rows(cards, y, layer, y, 540, RASTER_W, 1))
          << k.n << " row " << y;
    }
    for (u32 i = 0; i < k.n; i++) {
      chest_card_box b = chest_card_layout(k.n, i);
      EXPECT_EQ(b.top, k.tops[i]);
      EXPECT_EQ(b.height, k.height);
    }
  }
}

// What a card says, wide (up to three items) and compact (four or five,
// without the second line): an item with its level change, the gold, an
// evolution with its recipe.
TEST(chest_page, cards_name_their_items) {
  page p;
  play_a_while(p.g.get());
  open_chest(p.g.get(), 3);
  game_state* g = p.g.get();
  const u32 evo = ITEM_EVOLUTION + IT_ARC;
  const std::string recipe = std::string(item_name(IT_ARC)) + " + " + item_name((u32)evolution_partner(IT_ARC));
  struct card_case {
    u32 n, i;
    std::vector<text_piece> texts;
    bool no_second_line = false;  // no text in the soft colour at all
  };
  const card_case cases[] = {
      {3,
       0,
       {{&font_heading, AL_LEFT, 166, 180, item_name(IT_SHELL), LV_WHITE},
        {&font_heading, AL_RIGHT, 528, 180, "LV 1 > 2", SOFT},
        {&font_ui, AL_LEFT, 166, 208, item_level_text(IT_SHELL, 2), SOFT}}},
      {3,
       1,
       {{&font_heading, AL_LEFT, 166, 258, "+25 GOLD", LV_WHITE},
        {&font_ui, AL_LEFT, 166, 286, "Adds 25 gold to this run", SOFT}}},
      {3,
       2,
       {{&font_heading, AL_LEFT, 166, 336, evolution_name(IT_ARC), LV_WHITE}, {&font_ui, AL_LEFT, 166, 364, recipe, SOFT}}},
      {5,
       0,
       {{&font_heading, AL_LEFT, 158, 174, item_name(IT_SHELL), LV_WHITE},
        {&font_heading, AL_RIGHT, 528, 174, "LV 1 > 2", SOFT}}},
      {5, 1, {{&font_heading, AL_LEFT, 158, 232, "+25 GOLD", LV_WHITE}}, true},
      {5, 2, {{&font_heading, AL_LEFT, 158, 290, evolution_name(IT_ARC), LV_WHITE}}, true},
      {5,
       4,
       {{&font_heading, AL_LEFT, 158, 406, item_name(IT_ARC), LV_WHITE}, {&font_heading, AL_RIGHT, 528, 406, "LV 6 > 7", SOFT}}},
  };
  for (const card_case& k : cases) {
    set_chest(g, {{IT_SHELL, 1}, {IT_GOLD, 0}, {evo, 8}, {IT_LENS, 3}, {IT_ARC, 6}});
    g->chest_n = k.n;
    p.build();
    chest_card_box b = chest_card_layout(k.n, k.i);
    // Right of the icon: icons may hold pure white.
    box right_of_icon = {156, b.top, 540, b.top + b.height};
    EXPECT_TRUE(shows_texts(p.c->chest_cards, right_of_icon, k.texts)) << k.n << " " << k.i;
    if (k.no_second_line) {
      EXPECT_EQ(count_colour(p.c->chest_cards, right_of_icon, SOFT), 0) << k.n << " " << k.i;
    }
  }
}

// The reveal: no card before 1.4 s, then each slides up from the bottom over
// 0.3 s, 0.25 s after the one before (its top eased by (1 - p)^2), copied
// from its place in chest_cards.
TEST(chest_page, cards_slide_in_one_after_another) {
  struct slide_case {
    u32 n, tick, i;
    i32 top;  // -1: not shown yet
  };
  const slide_case cases[] = {
      {3, 83, 0, -1},  {3, 90, 0, 308},  {3, 90, 1, -1},   {3, 102, 0, 172}, {3, 102, 1, 409},
      {3, 102, 2, -1}, {5, 108, 0, 160}, {5, 108, 1, 283}, {5, 108, 2, -1},
  };
  page p;
  play_a_while(p.g.get());
  open_chest(p.g.get(), 3);
  game_state* g = p.g.get();
  for (const slide_case& k : cases) {
    set_chest(g, {{IT_SHELL, 1}, {IT_VESSEL, 2}, {IT_BLOOM, 3}, {IT_LENS, 1}, {IT_TWIN, 0}});
    g->chest_n = k.n;
    g->rmode_tick = k.tick;
    const u32* f = p.draw();
    chest_card_box b = chest_card_layout(k.n, k.i);
    if (k.top < 0) {
      EXPECT_FALSE(same_rows(f, b.top, p.c->chest_cards, b.top, 100, 540, b.height))
          << k.n << " " << k.tick << " " << k.i;
    } else {
      i32 rows = std::min(b.height, 448 - k.top);  // the footer is drawn over the bottom rows
      EXPECT_TRUE(same_rows(f, k.top, p.c->chest_cards, b.top, 100, 540, rows)) << k.n << " " << k.tick << " " << k.i;
    }
  }
}

// chest_skip jumps to the end: every card in place and the page otherwise
// the dimmed playfield, but for the gold line and "A collect" (no light, no
// sparks). Before the skip the footer reads "A skip", faint for 19 ticks.
TEST(chest_page, skip_ends_the_reveal_at_once) {
  page p;
  play_a_while(p.g.get());
  open_chest(p.g.get(), 3);
  game_state* g = p.g.get();
  const std::pair<u32, u32> items[5] = {{IT_SHELL, 1}, {IT_GOLD, 0}, {IT_BLOOM, 3}, {IT_LENS, 1}, {IT_TWIN, 0}};
  g->chest_gold = 1234;
  const box gold = {0, 110, RASTER_W, 150}, footer = {0, 448, RASTER_W, RASTER_H};
  for (u32 n = 1; n <= 5; n++) {
    set_chest(g, {items[0], items[1], items[2], items[3], items[4]});
    g->chest_n = n;
    g->rmode_tick = 30;
    g->chest_skip = 30;
    const u32* f = p.draw();
    const u32* layer = p.c->overlay_layer;
    std::vector<bool> row_on_card(RASTER_H, false);
    for (u32 i = 0; i < n; i++) {
      chest_card_box b = chest_card_layout(n, i);
      EXPECT_TRUE(same_rows(f, b.top, p.c->chest_cards, b.top, 100, 540, b.height)) << n << " card " << i;
      for (i32 y = b.top; y < b.top + b.height; y++) row_on_card[(size_t)y] = true;
    }
    for (i32 y = 0; y < RASTER_H; y++) {
      if ((y >= gold.y0 && y < gold.y1) || y >= footer.y0) continue;
      bool plain = row_on_card[(size_t)y]
                       ? same_rows(f, y, layer, y, 0, 100, 1) && same_rows(f, y, layer, y, 540, RASTER_W, 1)
                       : same_rows(f, y, layer, y, 0, RASTER_W, 1);
      EXPECT_TRUE(plain) << n << " row " << y;
    }
    EXPECT_TRUE(shows_texts(f, gold, {{&font_heading, AL_CENTRED, 320, 130, "+1234 GOLD", LV_GOLD}})) << n;
    EXPECT_TRUE(shows_texts(f, footer, {{&font_ui, AL_CENTRED, 320, 462, "A collect", SOFT}})) << n;
  }
  // Unskipped and early: "A skip" at alpha 80 leaves no pixel of full colour;
  // from tick 19 on it is drawn solid.
  g->chest_skip = 0;
  g->rmode_tick = 10;
  EXPECT_EQ(count_colour(p.draw(), footer, SOFT), 0);
  g->rmode_tick = 19;
  EXPECT_TRUE(shows_texts(p.draw(), footer, {{&font_ui, AL_CENTRED, 320, 462, "A skip", SOFT}}));
  // Taken through the real game: A after tick 19 skips, a second A collects.
  g->rmode_tick = 0;
  for (int i = 0; i < 25; i++) page_step(g, i == 22 ? KEY_BIT_A : 0u);
  EXPECT_EQ(g->chest_skip, 23u);
  EXPECT_TRUE(shows_texts(p.draw(), footer, {{&font_ui, AL_CENTRED, 320, 462, "A collect", SOFT}}));
}

// The light rises from y 300 to 220 over the first half second (eased by
// 1 - (1 - 2t)^2) with its trail of five glows 20 px apart above it; the
// bursts start at 0.6, 0.9 and 1.2 s, and a spark lives 0.5 s plus up to
// 63/90 s by its hash, so the last burst still shows at 2.15 s and every
// spark is gone by 2.45 s, while that burst's age is still under 1.3 s.
TEST(chest_page, light_rises_and_fireworks_burn_out) {
  page p;
  play_a_while(p.g.get());
  open_chest(p.g.get(), 1);
  game_state* g = p.g.get();
  set_chest(g, {{IT_SHELL, 1}});
  struct reveal_case {
    u32 tick;
    i32 light_y;     // -1: no light
    bool fireworks;  // anything drawn away from the light
  };
  const reveal_case cases[] = {
      {0, 300, false},  {15, 240, false},  {30, 220, false}, {35, 220, false},
      {37, 220, true},  {129, -1, true},   {147, -1, false}, {150, -1, false},
  };
  const chest_card_box card = chest_card_layout(1, 0);
  for (const reveal_case& k : cases) {
    g->rmode_tick = k.tick;
    const u32* f = p.draw();
    const u32* layer = p.c->overlay_layer;
    bool cards_out = k.tick >= 84;  // the card and the gold line from 1.4 s
    i32 away = 0;
    for (i32 y = 40; y < 448; y++)
      for (i32 x = 0; x < RASTER_W; x++) {
        if (cards_out && ((y >= 110 && y < 150) || (y >= card.top && y < card.top + card.height && x >= 100 && x < 540)))
          continue;
        if (f[y * RASTER_W + x] == layer[y * RASTER_W + x]) continue;
        bool in_light = k.light_y >= 0 && x >= 298 && x <= 342 && y >= k.light_y - 114 && y <= k.light_y + 22;
        away += !in_light;
      }
    if (k.light_y >= 0) {
      EXPECT_NE(f[k.light_y * RASTER_W + 320], layer[k.light_y * RASTER_W + 320]) << k.tick;
      EXPECT_NE(f[(k.light_y - 100) * RASTER_W + 320], layer[(k.light_y - 100) * RASTER_W + 320]) << k.tick;
    }
    EXPECT_EQ(away > 0, k.fireworks) << k.tick << ": " << away << " pixels away from the light";
  }
}

// The evolution banner over the first 2 s, fading out from 1.4 s: the rows
// above the cards differ from the same chest without an evolution exactly
// while it shows. An evolution card wears a frame that changes hue with time.
TEST(chest_page, evolution_banner_and_frame) {
  page p;
  play_a_while(p.g.get());
  open_chest(p.g.get(), 2);
  game_state* g = p.g.get();
  struct banner_case {
    u32 tick;
    bool shown;
  };
  const banner_case cases[] = {{0, true}, {30, true}, {110, true}, {119, true}, {120, false}, {200, false}};
  for (const banner_case& k : cases) {
    g->rmode_tick = k.tick;
    set_chest(g, {{IT_SHELL, 1}, {IT_VESSEL, 1}});
    p.draw();
    std::vector<u32> plain = p.frame;
    set_chest(g, {{IT_SHELL, 1}, {ITEM_EVOLUTION + IT_HALO, 8}});
    EXPECT_EQ(!same_rows(p.draw(), 40, plain.data(), 40, 0, RASTER_W, 160), k.shown) << k.tick;
  }
  // Card 1 (211 + 78) in place at 2.4 s: the frame in the hue 0.7 t.
  g->rmode_tick = 144;
  const u32* f = p.draw();
  u32 edge = color_from_hue(0.7f * 2.4f);
  for (auto [x, y] : std::initializer_list<point>{{100, 289}, {539, 289 + 69}, {101, 290}, {320, 290}, {100, 320}})
    EXPECT_EQ(f[y * RASTER_W + x] & 0xFFFFFFu, edge) << x << "," << y;
  EXPECT_NE(f[211 * RASTER_W + 320] & 0xFFFFFFu, edge);
}

// The firework sparks' fixed hashes.
TEST(chest_page, spark_hashes) {
  struct hash_case {
    u32 burst, spark, hash;
  };
  const hash_case cases[] = {{0, 0, 0x948BA1E6u}, {1, 0, 0x8448F8B8u}, {2, 69, 0x25BFE3A4u}, {1, 33, 0x6D01F39Au}};
  for (hash_case k : cases) EXPECT_EQ(chest_spark_hash(k.burst, k.spark), k.hash) << k.burst << " " << k.spark;
}

// ---- Over both pages --------------------------------------------------------------------

// A run continued on one of these pages counts down READY in the corner:
// the digit centred at (580, 70), nothing in the middle of the screen.
TEST(levelup_chest_pages, ready_counts_down_in_the_corner) {
  page p;
  play_a_while(p.g.get());
  level_up(p.g.get(), 1);
  game_state* g = p.g.get();
  for (u32 mode : {(u32)RMODE_LEVELUP, (u32)RMODE_CHEST}) {
    if (mode == RMODE_CHEST) {
      for (int i = 0; i < 30; i++) page_step(g, i == 25 ? KEY_BIT_A : 0u);
      open_chest(g, 2);
    }
    g->overlay = OVERLAY_NONE;
    p.draw();
    std::vector<u32> plain = p.frame;
    g->overlay = OVERLAY_READY;
    struct ready_case {
      u32 tick;
      const char* digit;
    };
    const ready_case cases[] = {{0, "3"}, {20, "2"}, {40, "1"}, {59, "1"}};
    for (ready_case k : cases) {
      g->overlay_tick = k.tick;
      const u32* f = p.draw();
      ASSERT_NE(std::memcmp(f, plain.data(), RASTER_PIXELS * sizeof(u32)), 0) << "no countdown at " << k.tick;
      EXPECT_TRUE(shows_texts(f, {500, 20, RASTER_W, 130}, {{&font_title, AL_CENTRED, 580, 70, k.digit, LV_WHITE}}))
          << k.tick;
      EXPECT_TRUE(same_rows(f, 130, plain.data(), 130, 0, RASTER_W, 300)) << k.tick;
    }
    g->overlay = OVERLAY_NONE;
  }
}

// ---- Golden frames -------------------------------------------------------------------------

TEST(levelup_chest_golden, pages) {
  page p;
  play_a_while(p.g.get());
  game_state* g = p.g.get();
  level_up(g, 1);
  g->rerolls = 2;
  g->skips = 0;
  g->banishes = 1;
  // Three offers: one new, one levelled, the second selected 9 ticks into
  // its confirmation.
  set_passive_level(g, IT_SHELL, 2);
  set_offers(g, {IT_BLOOM, IT_SHELL, IT_LANCE});
  g->sel = 1;
  g->rmode_tick = 40;
  g->lock0 = 31;
  EXPECT_TRUE(golden_match("levelup_three_offers", p.draw()));
  // Four offers with an EVO badge, the third marked for banishing.
  set_weapon_level(g, IT_LANCE, WEAPON_MAX_LEVEL - 1);
  set_passive_level(g, (u32)evolution_partner(IT_LANCE), 1);
  set_offers(g, {IT_LANCE, IT_SHELL, IT_BLOOM, IT_GOLD});
  g->sel = 2;
  g->banish_mode = 1;
  g->rmode_tick = 75;
  g->lv_pending = 2;
  g->page_gen++;
  EXPECT_TRUE(golden_match("levelup_four_offers", p.draw()));
  g->lv_pending = 1;
  g->banish_mode = 0;
  for (int i = 0; i < 30; i++) page_step(g, i == 25 ? KEY_BIT_A : 0u);
  ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);

  open_chest(g, 3);
  set_chest(g, {{ITEM_EVOLUTION + IT_LANCE, 8}, {IT_SHELL, 3}, {IT_GOLD, 0}});
  g->chest_gold = 57;
  g->rmode_tick = 45;
  EXPECT_TRUE(golden_match("chest_light_rising", p.draw()));
  g->rmode_tick = 96;
  EXPECT_TRUE(golden_match("chest_mid_reveal", p.draw()));
  set_chest(g, {{IT_SHELL, 3}, {IT_BLOOM, 0}, {ITEM_EVOLUTION + IT_LANCE, 8}, {IT_GOLD, 0}, {IT_LENS, 1}});
  g->rmode_tick = 50;
  g->chest_skip = 50;
  EXPECT_TRUE(golden_match("chest_after_skip", p.draw()));
}
