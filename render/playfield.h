// One frame of a running night: the backdrop, the ground, every world
// object, the enemies, warnings, the player's orb, pointers, damage numbers,
// floating texts, banners, the boss bar and last the HUD top bar, in fixed
// layers. Reads game_state and never writes it.
#pragma once
#include "game/game_state.h"
#include "platform/base_types.h"

struct screen_cache;

enum : u32 {
  DRAW_CELL_PX = 48, DRAW_CELL_COLS = 14, DRAW_CELL_ROWS = 10, DRAW_CELLS = DRAW_CELL_COLS * DRAW_CELL_ROWS,
  MARKER_CELL_PX = 8, MARKER_COLS = 80, MARKER_ROWS = 60, MARKER_CELLS = MARKER_COLS * MARKER_ROWS,
  DRAW_NOT_VISIBLE = 0xFFFF,
};

// The per-frame enemy draw lists: visible enemies by 48-pixel screen cell
// (row-major from screen row 40), and the edge markers of LURKERs. Rebuilt by
// every draw_playfield; valid only during it (and after it, for tests).
struct enemy_draw_lists {
  u16 cell_count[DRAW_CELLS];
  u16 cell_start[DRAW_CELLS + 1];  // exclusive prefix sums; [140] = visible
  u16 slot_cell[ENEMY_SLOTS];      // DRAW_NOT_VISIBLE when not drawn
  f32 slot_sx[ENEMY_SLOTS];
  f32 slot_sy[ENEMY_SLOTS];
  i16 order[ENEMY_SLOTS];          // visible slots by cell, ascending within one
  u32 marker_bits[MARKER_CELLS / 32];
  f32 marker_x[ENEMY_SLOTS];
  f32 marker_y[ENEMY_SLOTS];
  u32 marker_count;
};
extern enemy_draw_lists draw_lists;

void enemy_draw_lists_build(const game_state* g);
// The rim pass over the built lists ((px, py): the player on screen).
void draw_enemy_rims(const game_state* g, i32 lod, f32 px, f32 py);
void draw_playfield(const game_state* g, screen_cache* c, i32 lod, i32 battery, u32* target);
