// Flat polygons in float screen coordinates, anti-aliased by exact
// horizontal coverage on four sub-scanlines per pixel row, and segments with
// a width turned into such polygons. Nothing here draws into rows 0..39.
#pragma once
#include "game/game_state.h"

enum : i32 { POLYGON_MAX_VERTICES = 24 };

// vertices: n (x, y) pairs, either winding, closed from the last back to the
// first; self-crossing outlines fill by the even-odd rule. More than 24
// vertices, NaN coordinates or alpha <= 0 draw nothing.
void fill_polygon(const f32* vertices, i32 n, u32 colour, i32 alpha);
// Fills only when 3 <= n <= 24 and alpha > 0.
void fill_polygon_checked(const f32* vertices, i32 n, u32 colour, i32 alpha);
// The segment's rectangle of the given width, square ends flush with the end
// points; nothing for a segment shorter than 0.001 or width <= 0.
void thick_line(u32 colour, i32 alpha, f32 x0, f32 y0, f32 x1, f32 y1, f32 width);
