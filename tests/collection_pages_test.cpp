// The POWER UPS, COLLECTION & BESTIARY and ACHIEVEMENTS pages: the shop's
// pips, outline and price lines, the gear details and recipe, the bestiary
// details, the poses of the movement study, the achievements page count,
// and golden frames of each page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/bestiary.h"
#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/loadout.h"
#include "platform/raster.h"
#include "progress/catalogue.h"
#include "render/collection_pages.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "tests/golden.h"

namespace {

enum : u32 { GOLD = 0xFFC23D, PAGE_CYAN = 0x37E0FF, WARN = 0xFF8A9A, MUTED = 0x968EC8, PIP_OFF = 0x3A3160 };

std::unique_ptr<game_state> menu_record(u32 screen) {
  std::unique_ptr<game_state> g(new game_state());
  game_init(g.get(), nullptr, START_NO_SAVE);
  g->screen = screen;
  return g;
}

screen_cache* shared_cache() {
  static screen_cache* c = new screen_cache();
  return c;
}

// One frame from a zeroed cache, as draw_frame leaves the back buffer.
std::vector<u32> frame_of(const game_state* g) {
  screen_cache* c = shared_cache();
  std::memset(c, 0, sizeof *c);
  std::vector<u32> back(RASTER_PIXELS);
  draw_frame(g, c, nullptr, back.data());
  raster_set_target(nullptr);
  return back;
}

u32 px(const std::vector<u32>& f, int x, int y) { return f[(size_t)(y * RASTER_W + x)] & 0xFFFFFFu; }

void mark_seen(meta_progress* m, u32 id, bool slain) {
  u32* lo = slain ? &m->enemy_slain : &m->enemy_seen;
  u32* hi = slain ? &m->enemy_slain_hi : &m->enemy_seen_hi;
  if (id < 32) *lo |= 1u << id;
  else *hi |= 1u << (id - 32);
  if (slain) mark_seen(m, id, false);
}

// The bestiary entry of an enemy id.
i32 entry_of(u32 id) {
  for (i32 i = 0; i < bestiary_count(); i++)
    if (bestiary_id_at(i) == id) return i;
  return -1;
}

}  // namespace

// A maxed card: every pip gold and a gold outline; a card below its max
// rank: gold pips for the ranks owned, the rest dark, no outline. The pips
// of card i sit at x + 32 - ((m - 1) 9 + 6) / 2 + 9 k, y + 53.
TEST(shop_page, pips_and_outline_of_maxed_and_partial_cards) {
  auto g = menu_record(SCREEN_SHOP);
  g->meta.shop[PU_MIGHT] = 5;  // max 5: card 0 at (98, 84), pips from 109
  g->meta.shop[PU_ARMOR] = 1;  // max 3: card 1 at (174, 84), pips from 194
  g->meta.shop[PU_AMOUNT] = 1; // max 1: card 8 at (250, 166), one pip at 279
  std::vector<u32> f = frame_of(g.get());
  struct card_case {
    int first_pip_x, y;
    int pips, gold;
    bool outline;
  };
  const card_case cards[] = {{109, 84, 5, 5, true}, {194, 84, 3, 1, false}, {279, 166, 1, 1, true}};
  for (const card_case& c : cards) {
    for (int k = 0; k < c.pips; k++) {
      int x = c.first_pip_x + 9 * k;
      u32 want = k < c.gold ? GOLD : PIP_OFF;
      EXPECT_EQ(px(f, x + 2, c.y + 55), want) << c.first_pip_x << " pip " << k;
      EXPECT_EQ(px(f, x + 3, c.y + 56), want) << c.first_pip_x << " pip " << k;
    }
    int card_x = c.first_pip_x - 32 + ((c.pips - 1) * 9 + 6) / 2;
    for (int d : {0, 63}) {
      EXPECT_EQ(px(f, card_x + 32, c.y + d) == GOLD, c.outline) << card_x << " edge " << d;
      EXPECT_EQ(px(f, card_x + d, c.y + 32) == GOLD, c.outline) << card_x << " side " << d;
    }
  }
  // Card 0 is selected (shop_sel 0): the cyan double frame around it.
  EXPECT_EQ(px(f, 96, 120), PAGE_CYAN);
  EXPECT_EQ(px(f, 97, 120), PAGE_CYAN);
  EXPECT_EQ(px(f, 98 + 65, 120), PAGE_CYAN);
}

// The price line by rank and gold, and the refund line by its question
// and the spent gold. Prices: MIGHT 60 at rank 0, 123 once one rank is
// owned; AMOUNT 1500, nothing once maxed.
TEST(shop_page, price_and_refund_lines) {
  struct price_case {
    u32 s, might_rank, amount_rank, gold;
    const char* text;
    u32 colour;
  };
  const price_case prices[] = {
      {PU_MIGHT, 0, 0, 60, "NEXT 60 G", GOLD},     {PU_MIGHT, 0, 0, 59, "NEXT 60 G", WARN},
      {PU_MIGHT, 1, 0, 0, "NEXT 123 G", WARN},     {PU_MIGHT, 5, 0, 0, "MAXED", GOLD},
      {PU_AMOUNT, 0, 0, 1500, "NEXT 1,500 G", GOLD}, {PU_AMOUNT, 0, 0, 1499, "NEXT 1,500 G", WARN},
      {PU_AMOUNT, 0, 1, 999999, "MAXED", GOLD},
  };
  auto g = menu_record(SCREEN_SHOP);
  char out[PAGE_TEXT_BYTES];
  for (const price_case& c : prices) {
    std::memset(g->meta.shop, 0, sizeof g->meta.shop);
    g->meta.shop[PU_MIGHT] = c.might_rank;
    g->meta.shop[PU_AMOUNT] = c.amount_rank;
    g->meta.meta_gold = c.gold;
    EXPECT_EQ(shop_price_text(g.get(), c.s, out, sizeof out), c.colour) << c.text;
    EXPECT_STREQ(out, c.text);
  }
  struct refund_case {
    u32 ask, spent;
    const char* text;
    u32 colour;
  };
  const refund_case refunds[] = {
      {1, 1234, "REFUND ALL 1,234 G?  A yes  B no", WARN},
      {1, 0, "REFUND ALL 0 G?  A yes  B no", WARN},
      {0, 1234567, "REFUND ALL returns 1,234,567 G", MUTED},
      {0, 0, "", MUTED},
  };
  for (const refund_case& c : refunds) {
    g->shop_ask = c.ask;
    g->meta.meta_spent = c.spent;
    u32 colour = shop_refund_text(g.get(), out, sizeof out);
    EXPECT_STREQ(out, c.text);
    if (c.text[0]) {
      EXPECT_EQ(colour, c.colour) << c.text;
    }
  }
  // A selection outside the cards acts as card 0.
  for (i32 sel : {18, 99, -1}) {
    g->shop_sel = sel;
    EXPECT_EQ(shop_selected(g.get()), 0u) << sel;
  }
  g->shop_sel = 17;
  EXPECT_EQ(shop_selected(g.get()), 17u);
}

// The recipe of a weapon's cell shows the weapon, its partner and the
// evolution, each replaced by "???" while its own found bit is clear.
TEST(collection_page, recipe_hides_each_unfound_name_on_its_own) {
  auto g = menu_record(SCREEN_COLLECTION);
  for (u32 w = 0; w < 8; w++) {
    u32 p = (u32)evolution_partner(w);
    ASSERT_GE(p, 8u);
    ASSERT_LE(p, 20u);
    for (u32 mask = 0; mask < 8; mask++) {
      g->meta.found = ((mask & 1) ? 1u << w : 0u) | ((mask & 2) ? 1u << (p + 8) : 0u) | ((mask & 4) ? 1u << (8 + w) : 0u);
      std::string want = std::string((mask & 1) ? item_name(w) : "???") + " + " + ((mask & 2) ? item_name(p) : "???") +
                         " = " + ((mask & 4) ? evolution_name(w) : "???");
      gear_detail d;
      gear_detail_texts(g.get(), w, &d);  // the weapon's cell
      EXPECT_EQ(std::string(d.recipe), want) << "weapon " << w << " mask " << mask;
      gear_detail_texts(g.get(), 8 + w, &d);  // the evolution's cell
      EXPECT_EQ(std::string(d.recipe), want) << "evolution " << w << " mask " << mask;
    }
  }
  gear_detail d;
  g->meta.found = ~0u;
  gear_detail_texts(g.get(), 16, &d);  // a passive's cell has no recipe
  EXPECT_STREQ(d.recipe, "");
}

// Name and second line of a cell: found (white name, description), or
// "???" with the way to discover it: evolutions by evolving, items that are
// still locked and an achievement's reward by that achievement, the rest
// by taking them in a run.
TEST(collection_page, gear_names_and_second_lines) {
  auto g = menu_record(SCREEN_COLLECTION);
  struct gear_case {
    const char* what;
    u32 k, found, unlocks;
    std::string name, line;
    u32 name_colour, line_colour;
  };
  const std::string take = "take it in a run to discover it";
  // SATELLITES (item 4) rewards KINDLED (achievement 0); TWIN (item 16,
  // cell 24) rewards DEEP NIGHT (achievement 3), CROWN (item 20, cell 28)
  // RADIANT (achievement 6).
  const gear_case cases[] = {
      {"found weapon", 0, 1u << 0, 0, item_name(0), weapon_blurb(0), 0xFFFFFF, 0xC9C2FF},
      {"found evolution", 11, 1u << 11, 0, evolution_name(3), evolution_blurb(3), 0xFFFFFF, 0xC9C2FF},
      {"found passive", 20, 1u << 20, 0, item_name(12), weapon_blurb(12), 0xFFFFFF, 0xC9C2FF},
      {"unfound evolution", 9, 0, ~0u, "???", "evolve a weapon to discover it", MUTED, MUTED},
      {"locked reward weapon", 4, 0, 0, "???", std::string("locked: ") + achievement_condition(0), MUTED, MUTED},
      {"unlocked reward weapon", 4, 0, 1u << 4, "???", take, MUTED, MUTED},
      {"locked reward passive", 24, 0, 0, "???", std::string("locked: ") + achievement_condition(3), MUTED, MUTED},
      {"locked last passive", 28, 0, 0, "???", std::string("locked: ") + achievement_condition(6), MUTED, MUTED},
      {"no achievement's reward", 16, 0, 0, "???", take, MUTED, MUTED},
      {"starting weapon", 0, 0, 0, "???", take, MUTED, MUTED},
  };
  for (const gear_case& c : cases) {
    g->meta.found = c.found;
    g->meta.unlocks = c.unlocks;
    gear_detail d;
    gear_detail_texts(g.get(), c.k, &d);
    EXPECT_EQ(std::string(d.name), c.name) << c.what;
    EXPECT_EQ(std::string(d.line), c.line) << c.what;
    EXPECT_EQ(d.name_colour, c.name_colour) << c.what;
    EXPECT_EQ(d.line_colour, c.line_colour) << c.what;
  }
}

// A found cell shows its icon (weapons 0..7, evolutions 23..30, passives
// 8..20), an unfound one its dimmed icon; the cells stand 66 px apart in
// rows 53 px apart from (56, 116), the last five in the row at y 275.
TEST(collection_page, gear_cells_show_icons_or_dimmed_icons) {
  auto g = menu_record(SCREEN_COLLECTION);
  g->meta.found = (1u << 0) | (1u << 15) | (1u << 16) | (1u << 28);
  std::vector<u32> f = frame_of(g.get());
  const screen_cache* c = shared_cache();
  struct cell_case {
    u32 k, icon;
    int x, y;
  };
  const cell_case cells[] = {{0, 0, 56, 116},   {15, 30, 518, 169}, {16, 8, 56, 222},   {28, 20, 320, 275},
                             {1, 1, 122, 116},  {8, 23, 56, 169},   {23, 15, 518, 222}, {24, 16, 56, 275}};
  for (const cell_case& cc : cells) {
    bool found = (g->meta.found >> cc.k) & 1u;
    EXPECT_EQ(gear_icon_id(cc.k), cc.icon) << cc.k;
    const u32* src = found ? c->icons + cc.icon * 1600 : c->dim_icons + cc.k * 1600;
    int bad = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++)
        // The selection frame of cell 0 lies outside the 40 x 40 icon.
        bad += px(f, cc.x + 4 + x, cc.y + 4 + y) != (src[y * 40 + x] & 0xFFFFFFu);
    EXPECT_EQ(bad, 0) << "cell " << cc.k;
  }
}

// The bestiary detail: status word, hit points and speed. ECLIPSE must be
// survived and shows its fixed HP with a lethal hit; the bosses show hit
// points per level; every other kind its base hit points.
TEST(collection_page, bestiary_status_and_hit_point_lines) {
  struct enemy_case {
    u32 kind;
    bool slain;
    const char* status;
    u32 colour;
    const char* hp;
    const char* speed;
  };
  const enemy_case cases[] = {
      {EN_ECLIPSE, false, "SURVIVE", PAGE_CYAN, "HP 655350   HIT lethal", "SPEED 320 px/s"},
      {EN_ECLIPSE, true, "SURVIVE", GOLD, "HP 655350   HIT lethal", "SPEED 320 px/s"},
      {EN_SHADE, false, "OBSERVED", PAGE_CYAN, "BASE HP 12   HIT 6", "SPEED 60 px/s"},
      {EN_SHADE, true, "DEFEATED", GOLD, "BASE HP 12   HIT 6", "SPEED 60 px/s"},
      {EN_CINDER, false, "OBSERVED", PAGE_CYAN, "BASE HP 25   HIT 0", "SPEED 55 px/s"},
      {EN_WARDEN, true, "DEFEATED", GOLD, "HP 50 x LV   HIT 14", "SPEED 50 px/s"},
      {EN_HOLLOW_KING, false, "OBSERVED", PAGE_CYAN, "HP 700 x LV   HIT 25", "SPEED 70 px/s"},
      {EN_PALE_STAG, false, "OBSERVED", PAGE_CYAN, "HP 600 x LV   HIT 22", "SPEED 75 px/s"},
      {EN_RED_MOON, false, "OBSERVED", PAGE_CYAN, "HP 650 x LV   HIT 25", "SPEED 45 px/s"},
      {EN_LOW_BELL, false, "OBSERVED", PAGE_CYAN, "HP 650 x LV   HIT 22", "SPEED 40 px/s"},
      {EN_FRUITBEARER, false, "OBSERVED", PAGE_CYAN, "HP 450 x LV   HIT 22", "SPEED 22 px/s"},
      {EN_COLOSSUS, false, "OBSERVED", PAGE_CYAN, "BASE HP 400   HIT 20", "SPEED 40 px/s"},
  };
  auto g = menu_record(SCREEN_COLLECTION);
  for (const enemy_case& c : cases) {
    g->meta.enemy_seen = g->meta.enemy_slain = g->meta.enemy_seen_hi = g->meta.enemy_slain_hi = 0;
    mark_seen(&g->meta, c.kind, c.slain);
    enemy_detail d;
    enemy_detail_texts(g.get(), c.kind, &d);
    EXPECT_STREQ(d.status, c.status) << c.kind;
    EXPECT_EQ(d.status_colour, c.colour) << c.kind;
    EXPECT_STREQ(d.hp_line, c.hp) << c.kind;
    EXPECT_STREQ(d.speed_line, c.speed) << c.kind;
  }
  // A selection outside the entries acts as entry 0.
  for (i32 sel : {-1, bestiary_count(), 1000}) {
    g->enemy_sel = sel;
    EXPECT_EQ(bestiary_selected(g.get()), 0) << sel;
  }
}

// Where the movement study puts each kind, from its 3.2 s cycle P, the
// cycle fraction u = P / 3.2, T = mode_tick / 60 and the walking lane
// frac(T v / 192).
TEST(collection_page, movement_study_poses) {
  struct pose_case {
    const char* what;
    u32 kind, tick;
    f32 x, y;
    u32 state;
    f32 fuse;
  };
  const f32 stag_dash = 454.0f + 74.0f * (1.1f / 1.15f);
  const pose_case cases[] = {
      {"HOUND winding up", EN_HOUND, 18, 454, 193, 1, 0},
      {"HOUND dashing", EN_HOUND, 45, 454 + 74.0f / 3.0f, 193, 2, 0},
      {"HOUND done", EN_HOUND, 120, 528, 193, 3, 0},
      {"HOUND next cycle", EN_HOUND, 192 + 18, 454, 193, 1, 0},
      {"STAG winding up", EN_PALE_STAG, 48, 454, 193, 1, 0},
      {"STAG dashing", EN_PALE_STAG, 120, stag_dash, 193, 2, 0},
      {"FLICKER waits", EN_FLICKER, 30, 457, 193, 0, 0},
      {"FLICKER blinks", EN_FLICKER, 72, 457, 193, 1, 0},
      {"FLICKER arrived", EN_FLICKER, 102, 523, 193, 0, 0},
      {"THORN halfway", EN_THORN, 27, 480, 193, 0, 0},
      {"THORN arrived", EN_THORN, 120, 494, 193, 0, 0},
      {"THORN next cycle", EN_THORN, 192 + 27, 480, 193, 0, 0},
      {"CINDER half cycle", EN_CINDER, 96, 494, 193, 1, 0.5f},
      {"CAIRN half cycle", EN_CAIRN, 96, 487, 193, 0, 0},
      {"WARDEN sways", EN_WARDEN, 0, 491, 193, 0, 0},
      {"ECLIPSE sways", EN_ECLIPSE, 0, 491, 193, 0, 0},
      {"SHADE walks", EN_SHADE, 60, 453 + 76 * 0.3125f, 193, 0, 0},
      {"SHADE walks on", EN_SHADE, 240, 453 + 76 * 0.25f, 193, 0, 0},
      {"GNAT bobs", EN_GNAT, 3, 453 + 76 * (0.05f * 75 / 192), 202, 0, 0},
      {"MOTH bobs", EN_MOTH, 10, 453 + 76 * (55.0f / 6.0f / 192.0f), 202, 0, 0},
      {"HARRIER orbit start", EN_HARRIER, 0, 532, 193, 0, 0},
      {"SIPHON aims", EN_SIPHON, 30, 456, 193, 1, 0},
      {"SIPHON fires", EN_SIPHON, 90, 456, 193, 2, 0},
      {"SIPHON rests", EN_SIPHON, 150, 456, 193, 0, 0},
      {"KNOT", EN_KNOT, 77, 470, 169, 0, 0},
      {"CHORISTER", EN_CHORISTER, 77, 492, 193, 0, 0},
  };
  for (const pose_case& c : cases) {
    study_pose p = movement_study_pose(c.kind, c.tick);
    EXPECT_NEAR(p.x, c.x, 0.02f) << c.what;
    EXPECT_NEAR(p.y, c.y, 0.02f) << c.what;
    EXPECT_EQ(p.state, c.state) << c.what;
    EXPECT_NEAR(p.fuse, c.fuse, 1e-4f) << c.what;
  }
  // HARRIER moves along its orbit at its speed: (-v sin a, v cos a).
  study_pose h = movement_study_pose(EN_HARRIER, 0);
  EXPECT_NEAR(h.vx, 0.0f, 0.01f);
  EXPECT_NEAR(h.vy, 95.0f, 0.01f);
  // However long the page stays open the walkers stay on their lane.
  for (u32 tick : {0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu, 123456789u}) {
    for (u32 kind : {EN_SHADE, EN_WISP, EN_RILL}) {
      study_pose p = movement_study_pose(kind, tick);
      EXPECT_TRUE(p.x >= 453.0f && p.x <= 529.0f) << kind << " tick " << tick << " x " << p.x;
      EXPECT_TRUE(p.y >= 181.0f && p.y <= 205.0f) << kind << " tick " << tick << " y " << p.y;
    }
  }
}

// The page that holds ach_sel, and the page count ceil(n / 8), at least 1.
TEST(achievements_page, page_of_the_selection_and_page_count) {
  struct page_case {
    u32 from_results, earned_run;
    i32 sel;
    u32 n, start, page, pages;
  };
  const page_case cases[] = {
      {0, 0, 0, 30, 0, 1, 4},         {0, 0, 7, 30, 0, 1, 4},           {0, 0, 8, 30, 8, 2, 4},
      {0, 0, 29, 30, 24, 4, 4},       {0, 0, 30, 30, 0, 1, 4},          {0, 0, -1, 30, 0, 1, 4},
      {1, 0, 0, 0, 0, 1, 1},          {1, 0xFFu, 3, 8, 0, 1, 1},        {1, 0x1FFu, 8, 9, 8, 2, 2},
      {1, 0x1FFu, 20, 9, 0, 1, 2},    {1, 0x3FFFFFFFu, 17, 30, 16, 3, 4}, {1, 1u << 29, 29, 1, 0, 1, 1},
      {1, 0xFFFFu << 8, 23, 16, 8, 2, 2},
  };
  auto g = menu_record(SCREEN_ACHIEVEMENTS);
  for (const page_case& c : cases) {
    g->ach_from_results = c.from_results;
    g->res_ach = c.earned_run;
    g->ach_sel = c.sel;
    achievement_page p;
    achievements_page_of(g.get(), &p);
    EXPECT_EQ(p.n, c.n) << c.earned_run << " sel " << c.sel;
    EXPECT_EQ(p.start, c.start) << c.earned_run << " sel " << c.sel;
    EXPECT_EQ(p.page, c.page) << c.earned_run << " sel " << c.sel;
    EXPECT_EQ(p.pages, c.pages) << c.earned_run << " sel " << c.sel;
  }
}

// The dot of each row: gold when earned (pinned or not), cyan when pinned
// and not earned, dark otherwise; from the results nothing counts as pinned.
// Row j's dot is the 7 x 7 pill at (38, 92 + 27 j - 3).
TEST(achievements_page, row_dots_by_earned_and_pinned) {
  enum : u32 { DOT_LOCKED = 0x5A5280 };
  struct dot_case {
    const char* what;
    u32 ach, pin, from_results, res_ach;
    u32 dots[4];  // rows 0..3
  };
  const dot_case cases[] = {
      {"pinned, not earned", 0x5u, 2, 0, 0, {GOLD, PAGE_CYAN, GOLD, DOT_LOCKED}},
      {"pinned and earned", 0x1u, 1, 0, 0, {GOLD, DOT_LOCKED, DOT_LOCKED, DOT_LOCKED}},
      {"no pin", 0x8u, 0, 0, 0, {DOT_LOCKED, DOT_LOCKED, DOT_LOCKED, GOLD}},
      {"pin ignored from the results", 0x1u, 2, 1, 0xFu, {GOLD, DOT_LOCKED, DOT_LOCKED, DOT_LOCKED}},
  };
  auto g = menu_record(SCREEN_ACHIEVEMENTS);
  for (const dot_case& c : cases) {
    g->meta.ach = c.ach;
    g->meta.ach_pin = c.pin;
    g->ach_from_results = c.from_results;
    g->res_ach = c.res_ach;
    g->ach_sel = 0;
    std::vector<u32> f = frame_of(g.get());
    for (int j = 0; j < 4; j++) EXPECT_EQ(px(f, 41, 92 + 27 * j), c.dots[j]) << c.what << " row " << j;
  }
}

// ---- Golden frames -----------------------------------------------------------------

TEST(collection_pages_golden, shop) {
  auto g = menu_record(SCREEN_SHOP);
  const u32 ranks[POWERUP_COUNT] = {5, 1, 3, 2, 0, 2, 1, 0, 1, 0, 2, 3, 4, 5, 0, 1, 2, 0};
  std::memcpy(g->meta.shop, ranks, sizeof ranks);
  g->meta.meta_gold = 12345;
  g->meta.meta_spent = 9870;
  g->shop_sel = 0;  // maxed: MAXED
  EXPECT_TRUE(golden_match("shop_maxed_selected", frame_of(g.get()).data()));
  g->shop_sel = 14;  // REVIVAL, more than the gold holds, while the refund question is open
  g->meta.meta_gold = 120;
  g->shop_flash = 5;
  g->shop_ask = 1;
  EXPECT_TRUE(golden_match("shop_refund_question", frame_of(g.get()).data()));
}

TEST(collection_pages_golden, collection_gear) {
  auto g = menu_record(SCREEN_COLLECTION);
  g->meta.found = (1u << 0) | (1u << 1) | (1u << 8) | (1u << 16) | (1u << 17) | (1u << 22);
  g->coll_sel = 0;  // LANCE found, its evolution found, its partner not
  EXPECT_TRUE(golden_match("collection_gear", frame_of(g.get()).data()));
  g->meta.unlocks = 0;
  g->coll_sel = 24;  // a locked passive that an achievement gives
  EXPECT_TRUE(golden_match("collection_gear_locked", frame_of(g.get()).data()));
}

TEST(collection_pages_golden, collection_bestiary) {
  auto g = menu_record(SCREEN_COLLECTION);
  g->coll_tab = 1;
  for (u32 id : {1u, 2u, 3u, 5u, 11u, 14u, 15u, 17u, 19u, 26u, 29u, 31u}) mark_seen(&g->meta, id, false);
  for (u32 id : {1u, 2u, 11u, 15u}) mark_seen(&g->meta, id, true);
  g->enemy_sel = entry_of(EN_WISP);  // not seen yet
  g->mode_tick = 100;
  EXPECT_TRUE(golden_match("collection_bestiary_undiscovered", frame_of(g.get()).data()));

  // Movement studies: HOUND in its dash (look 2), ECLIPSE (look 1), the
  // linked pair with its tether, and a root creature's portrait (look 5).
  struct study_case {
    const char* golden;
    u32 kind, tick;
  };
  const study_case studies[] = {
      {"collection_study_hound", EN_HOUND, 45},
      {"collection_study_eclipse", EN_ECLIPSE, 30},
      {"collection_study_knot", EN_KNOT, 100},
      {"collection_study_graft", EN_GRAFT, 50},
  };
  mark_seen(&g->meta, EN_ECLIPSE, false);
  for (const study_case& s : studies) {
    g->enemy_sel = entry_of(s.kind);
    g->mode_tick = s.tick;
    EXPECT_TRUE(golden_match(s.golden, frame_of(g.get()).data())) << s.golden;
  }
}

TEST(collection_pages_golden, achievements) {
  auto g = menu_record(SCREEN_ACHIEVEMENTS);
  g->meta.ach = (1u << 8) | (1u << 10) | (1u << 12) | (1u << 0);
  g->meta.ach_pin = 12 + 1;  // pinned and earned
  g->ach_sel = 11;           // page 2: ids 8..15
  EXPECT_TRUE(golden_match("achievements_page2", frame_of(g.get()).data()));
  g->meta.ach_pin = 27 + 1;  // pinned, not earned
  g->ach_sel = 29;
  EXPECT_TRUE(golden_match("achievements_last_page", frame_of(g.get()).data()));
  g->ach_from_results = 1;
  g->res_ach = 0;
  EXPECT_TRUE(golden_match("achievements_none_this_run", frame_of(g.get()).data()));
}
