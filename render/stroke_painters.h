// The small stroke painters other painters share: dots round a circle, the
// beam, the chevron, the tether, the pointer to what lies off screen and the
// one-pixel additive circle.
#pragma once
#include "game/game_state.h"
#include "platform/base_types.h"
#include "platform/raster_add.h"

// Whether a circle of radius r round (cx, cy), widened by margin on either
// side, can touch the play area (x 0..640, y 40..480). Painters ask it before
// drawing anything round a circle whose radius comes from the game record:
// a restored radius only has to be finite, and what lies wholly off screen
// must not be drawn.
bool circle_meets_play_area(f32 cx, f32 cy, f32 r, f32 margin);
// The part of the segment A + f (B - A), f in 0..1, that lies within margin
// of the play area, as f0 <= f1; false when none does.
bool segment_in_play_area(f32 ax, f32 ay, f32 bx, f32 by, f32 margin, f32* f0, f32* f1);
// ring and ring_fine, not drawn when the ring cannot touch the play area, or
// when its radius is beyond every ring play makes (the dawn wave's 600 px is
// the widest): such a ring can only reach the screen from a centre far off
// it, and its steps would grow with the radius up to the primitive's bound.
// A ring left out still charges raster_ops what the primitive would have
// (ring_ops), so the level of detail sees the same load either way; one wider
// than RING_IN_VIEW_R_MAX charges as a ring of that radius.
enum : i32 { RING_IN_VIEW_R_MAX = 1024 };
void ring_in_view(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity);
void ring_fine_in_view(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity);
// Test seam: with draw_every_ring set the two above call the primitive for
// every ring. charged_skips counts the rings they found off screen (or too
// wide) that charge ops, whether or not the flag made them drawn.
struct ring_skip_seam {
  bool draw_every_ring;
  u32 charged_skips;
};
extern ring_skip_seam ring_skip_test;

// n stamps at distance dist round (cx, cy), at angles a0 + k step; nothing
// when that circle cannot touch the play area.
void stamp_orbit(i32 radius, u32 colour, f32 cx, f32 cy, f32 dist, f32 a0, f32 step, i32 n, f32 intensity);
void draw_beam(u32 active, f32 x, f32 y, f32 dx, f32 dy, f32 length, f32 spread, f32 half_width, f32 seconds);
void draw_chevron(u32 colour, f32 x, f32 y, f32 dx, f32 dy);
void draw_tether(u32 mode, u32 frozen, f32 ax, f32 ay, f32 bx, f32 by, f32 size);
void draw_offscreen_pointer(const game_state* g, u32 colour, f32 x, f32 y, f32 cam_x, f32 cam_y);
void add_circle(i32 radius, u32 colour, f32 x, f32 y, f32 intensity);

// The offsets of add_circle (add_circle_table), built with the rasterizer's
// tables at start-up; this builds them first if nothing has yet.
const add_circle_table* add_circle_offsets();
