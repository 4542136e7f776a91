// The enemy grid: once a tick every live enemy is sorted into a 30 x 24 grid
// of 48-px cells around the player, so that nearness queries read a few cells
// instead of the whole pool. Static scratch, rebuilt every tick, never saved.
#pragma once
#include "game/game_state.h"

enum : i32 { GRID_COLS = 30, GRID_ROWS = 24, GRID_CELLS = GRID_COLS * GRID_ROWS };
enum : u16 { GRID_NO_CELL = 65535 };

struct enemy_grid {
  i32 ox, oy;  // origin cell
  u32 edges_valid;
  i32 edge_ox, edge_oy;
  f32 edge_x[GRID_COLS + 1];
  f32 edge_y[GRID_ROWS + 1];
  u16 cell_count[GRID_CELLS];
  f32 max_r;
  u16 cell_of[ENEMY_SLOTS];
  u16 cell_start[GRID_CELLS + 1];
  // One entry per live enemy, by cell, by slot inside a cell.
  f32 sx[ENEMY_SLOTS], sy[ENEMY_SLOTS], sr[ENEMY_SLOTS];
  u16 sslot[ENEMY_SLOTS];
  u8 no_push[ENEMY_SLOTS];
  u8 fixed[ENEMY_SLOTS];
};
extern enemy_grid enemy_grid_data;

void enemy_grid_cell(f32 x, f32 y, i32* col, i32* row);
f32 enemy_grid_edge(i32 i);
void enemy_grid_build(game_state* g);
i32 enemy_query_circle(game_state* g, u16 out[], i32 max, f32 x, f32 y, f32 r);
i32 enemy_query_rect(game_state* g, u16 out[], i32 max, f32 x0, f32 y0, f32 x1, f32 y1);
i32 enemy_query_nearest(game_state* g, const u32 skip_serials[], i32 n_skip, f32 x, f32 y, f32 range);
