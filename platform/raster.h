// Software rasterizer core: the current drawing target and the frame
// operation counter that every primitive raises by the work it does, the
// colour helpers and table sine shared with the simulation, and the
// primitives that replace or blend pixels.
#pragma once
#include <cstdint>

#include "platform/base_types.h"

enum { RASTER_W = 640, RASTER_H = 480, RASTER_HUD_ROWS = 40, RASTER_PIXELS = RASTER_W * RASTER_H };

extern u32* raster_target;      // 640x480 pixels 0x00RRGGBB, stride 640
extern u32 raster_ops;          // frame operation counter, wraps silently
extern int raster_vector_path;  // 1: glows and rings may take SIMD paths

void raster_set_target(u32* pixels);
u32* raster_get_target();

// The standard blend: weight w 0..256 (alpha + (alpha >> 7)); the top byte of
// the result is always 0. Fills, rounded rectangles and text share it.
inline u32 raster_blend(u32 d, u32 colour, u32 w) {
  u32 rb = ((w * (colour & 0xFF00FFu) + (256u - w) * (d & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  u32 g = ((w * (colour & 0xFF00u) + (256u - w) * (d & 0xFF00u)) >> 8) & 0xFF00u;
  return rb | g;
}

// Colours are 0xRRGGBB; every result has a top byte of 0.
u32 color_from_hue(f32 hue);            // hue in turns: 0 red, 1/3 green, 2/3 blue
u32 color_lerp(u32 a, u32 b, f32 t);    // t is not clamped; channels are
u32 color_scale(u32 colour, f32 k);     // k <= 0 gives black

// Table sine and cosine; the simulation steers by them, so their results are
// part of a run's replay and must not change. The table is constant data
// (platform/sine_table.cpp, written by tools/sine_gen): nothing has to run
// before the first lookup.
enum { RASTER_SINE_STEPS = 1024 };
extern const f32 raster_sine_table[RASTER_SINE_STEPS + 1];  // entry 1024 equals entry 0
f32 fast_sin(f32 a);
f32 fast_cos(f32 a);

// Blending and copying primitives. All clip to 640x480 and may draw into the
// HUD band; fill_rect, round_rect and darken_rect count their work in
// raster_ops (area, 3 x area, area / 4), blit area / 4. blit also copies
// only the part of its source rectangle that lies inside the source image's
// columns (0..stride-1) and from its row 0 down; none of them reports an error.
void fill_rect(i32 x, i32 y, i32 w, i32 h, u32 colour, i32 alpha);
void round_rect(i32 x, i32 y, i32 w, i32 h, i32 radius, u32 colour, i32 alpha);
void darken_rect(i32 x, i32 y, i32 w, i32 h, u32 colour);
void blit(const u32* src, i32 stride, i32 sx, i32 sy, i32 w, i32 h, i32 dx, i32 dy);

// Whole-image helpers for the cached full-screen backdrops (both images
// 640x480, stride 640); they count nothing.
void row_uniform_map(const u32* image, unsigned char* map);  // map: 480 bytes
void backdrop_copy(u32* dst, const u32* src, const unsigned char* map);

// Coverage weights of small rounded rectangles, kept so that the buttons and
// bars redrawn every frame do not recompute their square roots.
enum { ROUND_RECT_CACHE_ENTRIES = 8, ROUND_RECT_CACHE_PIXELS = 1024 };
struct round_rect_cache_entry {
  i32 width;   // -1: empty
  i32 height;
  i32 radius;
  i32 alpha;
  i16 weights[ROUND_RECT_CACHE_PIXELS];  // row by row, -1 where skipped
};
struct round_rect_cache_set {
  round_rect_cache_entry entry[ROUND_RECT_CACHE_ENTRIES];
  i32 cursor;  // entry the next miss replaces
};
extern round_rect_cache_set round_rect_cache;

// Number of doubled corner offsets where the two distance formulas of the
// rounded rectangle disagree (0 on a sound build).
i32 round_rect_selftest();

// Test seams. raster_simd_rows 0 forces the scalar row kernels, which must
// give the same pixels as the vector ones. raster_reset_state puts every
// rasterizer global back to its start value.
extern int raster_simd_rows;
void raster_reset_state();
