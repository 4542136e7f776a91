// Additive and darkening primitives: the light-on-dark look of the game.
// Every primitive here adds (or, for shade, subtracts) with per-channel
// saturation, never touches the HUD band (rows 0..39) and raises raster_ops.
#pragma once
#include <cstdint>
#include "platform/raster.h"

enum {
  DISC_MAX_RADIUS = 32,
  DISC_PAD_MAX_RADIUS = 16,
  DISC_MASK_BYTES = 43680,        // sum of (2R - 1)^2 for R = 1..32
  DISC_PADDED_BYTES = 5952,       // sum of (2R - 1) x pad4(2R - 1) for R = 1..16
  RING_MAX_STEPS = 1 << 18,       // bound of the steps around one ring
  RING_DOTTED_MAX = 1 << 13,      // bound of the squares of a dotted ring
  LINE_MAX_SPAN = 2048,           // longer lines keep their ends and get sparser
  RING_MIN_STEPS = 24,            // the fewest steps round a ring
  RING_TABLE_MAX_STEPS = 1024,    // rings of up to this many steps read stored sines
  RING_TABLE_FLOATS = 1049048,    // 2 x (24 + 25 + ... + 1024): a cosine and a sine a step
  ADD_CIRCLE_MAX_R = 40,          // largest one-pixel additive circle
  ADD_CIRCLE_OFFSETS = 5168,      // offsets of its rings 1..40
};

// Precomputed disc falloff: mask of radius R is (2R - 1)^2 bytes centred on
// its middle entry; half_extent[R][row] is the largest |dx| whose entry is
// non-zero (-1 for an empty row). Radii up to 16 also have a copy whose rows
// are padded with zeros to a multiple of four bytes.
struct disc_mask_table {
  u8 mask[DISC_MASK_BYTES];
  u32 mask_offset[DISC_MAX_RADIUS + 1];
  i8 half_extent[DISC_MAX_RADIUS + 1][2 * DISC_MAX_RADIUS - 1];
  alignas(4) u8 padded[DISC_PADDED_BYTES];  // whole groups of four load aligned
  u32 padded_offset[DISC_PAD_MAX_RADIUS + 1];
  i32 padded_stride[DISC_PAD_MAX_RADIUS + 1];
  i32 nonzero[DISC_PAD_MAX_RADIUS + 1];
  int built;
};
extern disc_mask_table disc_masks;

// The cosine and sine of every step of a ring of n steps (24..1024), the
// very values fast_cos and fast_sin give for the angle s x (2 pi / n): the
// cosine of step s at value[offset[n] + s], its sine n entries further on.
struct ring_trig_table {
  u32 offset[RING_TABLE_MAX_STEPS + 1];
  f32 value[RING_TABLE_FLOATS];
};
extern ring_trig_table ring_trig;

// The offsets of the one-pixel additive circles: ring k (1..40) holds every
// (dx, dy) whose distance rounds to k, from start[k] up to start[k + 1].
struct add_circle_table {
  i8 dx[ADD_CIRCLE_OFFSETS];
  i8 dy[ADD_CIRCLE_OFFSETS];
  u16 start[ADD_CIRCLE_MAX_R + 2];
};
extern add_circle_table add_circle_rings;

// Per-byte saturating add and subtract of two pixels (all four bytes).
u32 raster_sat_add8(u32 a, u32 b);
u32 raster_sat_sub8(u32 a, u32 b);
// Each channel trunc(c x k + 0.5) clamped to 0..255; top byte 0.
u32 raster_scaled_colour(u32 colour, f32 k);

// Builds the disc masks, the ring sines and the circle offsets, once: main
// calls it at start-up so that no frame pays for it; later calls return.
void raster_init_tables();

void add_px(i32 x, i32 y, i32 r, i32 g, i32 b);
void add_square(i32 x, i32 y, i32 size, u32 colour);
void glow(u32 colour, f32 cx, f32 cy, f32 radius, f32 intensity);
void stamp(i32 radius, u32 colour, f32 cx, f32 cy, f32 intensity);
void shade(i32 radius, u32 colour, f32 cx, f32 cy, f32 intensity);
void add_line(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 intensity);
void ring_kernel(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity,
                 f32 steps_per_px);
// The steps per pixel of radius of ring and of ring_fine.
constexpr f32 RING_STEPS_PER_PX = 2.2f, RING_FINE_STEPS_PER_PX = 3.2f;
// Layers a ring draws either side of its middle one: a thickness above 15
// acts as 15, below 1 as 1.
i32 ring_half(i32 thickness);
// What ring_kernel adds to raster_ops for these arguments: layers x steps, or
// 0 when it draws nothing. Whoever leaves out a ring it knows cannot reach
// the screen charges this instead, so a frame's ops do not depend on it.
u32 ring_ops(i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity, f32 steps_per_px);
void ring(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity);
void ring_fine(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity);
void ring_dotted(u32 colour, i32 size, f32 cx, f32 cy, f32 radius, f32 spacing, f32 intensity);

// Self-tests run by the benchmark; each returns the number of mismatches.
i32 sat_add8_selftest(i32 n);
i32 sat_sub8_selftest(i32 n);
i32 glow_ring_selftest(u32* image_a, u32* image_b, i32 n);

// Test seams: the disc kernel over n pixels from d with the mask bytes m,
// each channel gaining (subtract: losing) (m x c) >> 8 with saturation; the
// top byte of c is ignored. The scalar form is the rule; stamps and shades
// take the vector form, which must give the same pixels.
void disc_span_scalar(u32* d, const u8* m, i32 n, u32 c, int subtract);
void disc_span_vector(u32* d, const u8* m, i32 n, u32 c, int subtract);
