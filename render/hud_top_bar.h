// The in-run HUD over the top band of the playfield (XP bar, level, clock,
// HP, kills or battery, gold, NOVA pips and meter, the twelve loadout slots,
// NEW GAME +) and the pinned-achievement chip at the bottom left. Its dark
// background and slot boxes are part of the cached night image.
#pragma once
#include <cstddef>

#include "game/game_state.h"

struct screen_cache;

enum : u32 {
  HUD_XP_COLOUR = 0x37E0FF, HUD_CLOCK_LATE = 0xFF3040, HUD_HP_LOW = 0xFF8A9A, HUD_BATTERY_LOW = 0xFF5A5A,
  HUD_KILLS_COLOUR = 0xC9C2FF, HUD_GOLD = 0xFFC23D,
};
enum : i32 { HUD_XP_Y = 35, HUD_XP_H = 4, HUD_BATTERY_WARN = 14 };

void draw_hud_top_bar(const game_state* g, const screen_cache* c, i32 battery);

// The texts of the top bar, as they are drawn; each returns its colour.
u32 hud_clock_text(const game_state* g, char* out, size_t size);
u32 hud_hp_text(const game_state* g, char* out, size_t size);
u32 hud_left_text(const game_state* g, i32 battery, char* out, size_t size);  // battery or kills
// Width of the XP bar in pixels, 0..640.
i32 hud_xp_width(const game_state* g);
