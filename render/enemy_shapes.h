// The vector looks of the enemies: flat polygons, strokes and glowing dots
// in a unit frame (x along the heading, y to its right), rotated, scaled to
// the enemy and tinted from the night's palette. In the glow look (look 0)
// nothing here draws and callers draw the enemy their own way.
#pragma once
#include "game/game_state.h"

struct shape_ctx {
  f32 x, y;      // screen centre
  f32 size;      // the enemy's r x 0.94
  f32 cos, sin;  // heading
  f32 fade;      // 0..1
  u32 main, accent, dot, inner;
  i32 look;      // 1..3
  i32 coarse;    // arcs of 6 strokes instead of 10
};

u32 enemy_shape_colour(u32 night, u32 id, u32 colour);
// The enemy's main colour: its base colour tinted by the night palette, then
// pale under stasis in a run and toward white while hit.
u32 enemy_shape_main(const game_state* g, const enemy_slot* e);
// The enemy's context at (x, y), unrotated, sized to r: its main colour, the
// palette's accent, dot and inner colours, and its fade.
shape_ctx enemy_shape_ctx(const game_state* g, const enemy_slot* e, i32 coarse, f32 x, f32 y, f32 r);
// 1 when the enemy was drawn (or lies wholly off screen), 0 when the caller
// must draw it: look 0, ids 0, 9, 10, 13 and ids beyond the table.
u32 draw_enemy_shape(const game_state* g, const enemy_slot* e, i32 coarse, f32 sx, f32 sy, f32 tx, f32 ty);

void shape_polygon(const shape_ctx* c, const f32* vertices, i32 n, u32 colour, i32 alpha);
void shape_polygon_inset(const shape_ctx* c, const f32* vertices, i32 n, f32 scale);
void shape_stroke(const shape_ctx* c, u32 colour, i32 alpha, f32 ua, f32 va, f32 ub, f32 vb, f32 width);
void shape_arc(const shape_ctx* c, u32 colour, i32 alpha, f32 cu, f32 cv, f32 ru, f32 rv, f32 a0, f32 a1);
void shape_octagon(const shape_ctx* c, u32 colour, i32 alpha, f32 cu, f32 cv, f32 ru, f32 rv);
void shape_point(const shape_ctx* c, i32 radius, f32 u, f32 v);
