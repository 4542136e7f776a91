// Software rasterizer core: the current drawing target and the frame
// operation counter that every primitive raises by the work it does.
#pragma once
#include <cstdint>

typedef uint32_t u32;
typedef int32_t i32;
typedef float f32;

enum { RASTER_W = 640, RASTER_H = 480, RASTER_HUD_ROWS = 40, RASTER_PIXELS = 640 * 480 };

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
