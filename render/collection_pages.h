// The pages of what the player has gathered: POWER UPS (the shop's cards
// with their rank pips), COLLECTION & BESTIARY (the gear cells with their
// details and recipe, the bestiary cells and the movement study of the
// selected creature) and ACHIEVEMENTS (the list, eight rows a page). Each
// has a static part drawn into the menu layer by the screen cache and, for
// the shop and the collection, a part drawn over the copied layer every
// frame; the achievements page's per-frame part is the achievements panel.
// The texts and the study's pose are computed by functions of their own,
// which the painters and the tests share.
#pragma once
#include "game/game_state.h"
#include "game/menu_input.h"
#include "platform/base_types.h"

struct screen_cache;

enum : u32 {
  SHOP_CARDS = 18,
  GEAR_CELLS = 29,
  ACH_ROWS_PER_PAGE = 8,
  PAGE_TEXT_BYTES = 128,  // room for the longest detail line
};

// Static parts, into the menu layer (the current target).
void draw_shop_layer(const game_state* g, screen_cache* c);
void draw_collection_layer(const game_state* g, screen_cache* c);
void draw_achievements_layer(const game_state* g, screen_cache* c);
// Per-frame parts, over the copied menu layer (the current target).
void draw_shop_page(const game_state* g, const screen_cache* c);
void draw_collection_page(const game_state* g, const screen_cache* c);

// The shop's selected card: shop_sel, 0 outside the cards.
u32 shop_selected(const game_state* g);
// The price line of power up s ("MAXED" or "NEXT <price> G"); returns its colour.
u32 shop_price_text(const game_state* g, u32 s, char* out, u32 size);
// The refund line; "" when there is none to show. Returns its colour.
u32 shop_refund_text(const game_state* g, char* out, u32 size);

// The three detail lines of GEAR cell k (0..28); an empty recipe for
// passives.
struct gear_detail {
  char name[PAGE_TEXT_BYTES];
  u32 name_colour;
  char line[PAGE_TEXT_BYTES];
  u32 line_colour;
  char recipe[PAGE_TEXT_BYTES];
};
void gear_detail_texts(const game_state* g, u32 k, gear_detail* out);
// The icon id a found GEAR cell shows.
u32 gear_icon_id(u32 k);

// What the ENEMIES detail shows of a seen kind.
struct enemy_detail {
  char status[16];
  u32 status_colour;
  char hp_line[64];
  char speed_line[32];
};
void enemy_detail_texts(const game_state* g, u32 kind, enemy_detail* out);
// The ENEMIES tab's selected entry: enemy_sel, 0 outside the entries.
i32 bestiary_selected(const game_state* g);
// The accent colour of the COLLECTION page in menu look `look`.
u32 collection_accent(u32 look);

// Where the movement study puts a creature of `kind` at mode_tick and what
// its record holds then.
struct study_pose {
  f32 x, y;
  u32 state;
  f32 fuse;    // the secondary scale
  f32 vx, vy;
};
study_pose movement_study_pose(u32 kind, u32 mode_tick);

// The page of the achievements list that holds ach_sel: its first index in
// the list, its number (from 1) and the number of pages (at least 1).
struct achievement_page {
  u32 ids[ACHIEVEMENT_COUNT];
  u32 n;
  u32 start;
  u32 page;
  u32 pages;
};
void achievements_page_of(const game_state* g, achievement_page* out);
