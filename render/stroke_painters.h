// The small stroke painters other painters share: dots round a circle, the
// beam, the chevron, the tether, the pointer to what lies off screen and the
// one-pixel additive circle.
#pragma once
#include "game/game_state.h"
#include "platform/base_types.h"
#include "platform/raster_add.h"

// n stamps at distance dist round (cx, cy), at angles a0 + k step.
void stamp_orbit(i32 radius, u32 colour, f32 cx, f32 cy, f32 dist, f32 a0, f32 step, i32 n, f32 intensity);
void draw_beam(u32 active, f32 x, f32 y, f32 dx, f32 dy, f32 length, f32 spread, f32 half_width, f32 seconds);
void draw_chevron(u32 colour, f32 x, f32 y, f32 dx, f32 dy);
void draw_tether(u32 mode, u32 frozen, f32 ax, f32 ay, f32 bx, f32 by, f32 size);
void draw_offscreen_pointer(const game_state* g, u32 colour, f32 x, f32 y, f32 cam_x, f32 cam_y);
void add_circle(i32 radius, u32 colour, f32 x, f32 y, f32 intensity);

// The offsets of add_circle (add_circle_table), built with the rasterizer's
// tables at start-up; this builds them first if nothing has yet.
const add_circle_table* add_circle_offsets();
