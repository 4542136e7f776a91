// Menu input shared by every screen: the d-pad auto-repeat, the focus
// summary the menu sounds are derived from, and which rows of a menu exist
// or can be chosen.
#pragma once
#include "game/game_state.h"

// What a menu screen has in focus; game_step derives the menu sounds from
// the change between two snapshots.
struct ui_focus {
  u32 valid, code, sel, sel2, value, ask, page;
};
static_assert(sizeof(ui_focus) == 28);

enum { TITLE_MENU_MAX = 8, ACHIEVEMENT_COUNT = 30, OPTIONS_ROWS = 10, PAUSE_ROWS = 4 };

// Title item ids (the title stores ids, not rows).
enum title_item : u32 {
  TITLE_CONTINUE = 0, TITLE_CHOOSE_NIGHT = 1, TITLE_POWER_UPS = 2, TITLE_COLLECTION = 3, TITLE_OPTIONS = 4,
  TITLE_BANK = 5, TITLE_KEEP_FILE = 6, TITLE_ACHIEVEMENTS = 7, TITLE_NEW_GAME_PLUS = 8,
};

// keys: down mask in bits 0..15, pressed mask in 16..31. A direction moves
// on the tick it is pressed, again on the 21st tick it stays held and then
// every 7 ticks; menu_hold = -1 disarms the repeat until the next press.
void menu_nav(game_state* g, u32 keys, i32* dx, i32* dy);
// The same on UP/DOWN only; returns the vertical move.
i32 menu_nav_vertical(game_state* g, u32 keys);

void ui_focus_snapshot(ui_focus* out, const game_state* g);

// Fills out (room for cap ids) with the title items in display order;
// returns how many were written.
u32 title_menu_items(const game_state* g, u8* out, u32 cap);
// 1 when the row can be chosen.
u32 pause_row_enabled(const game_state* g, u32 row);
u32 options_row_enabled(const game_state* g, u32 row);
// The achievement ids the list shows; returns their count.
u32 achievement_list(const game_state* g, u32 out[ACHIEVEMENT_COUNT]);
