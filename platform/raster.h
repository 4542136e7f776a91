// Software rasterizer core: the current drawing target and the frame
// operation counter that every primitive raises by the work it does.
#pragma once
#include <cstdint>

typedef uint32_t u32;
typedef int32_t i32;
typedef float f32;

enum { RASTER_W = 640, RASTER_H = 480, RASTER_HUD_ROWS = 40 };

extern u32* raster_target;      // 640x480 pixels 0x00RRGGBB, stride 640
extern u32 raster_ops;          // frame operation counter, wraps silently
extern int raster_vector_path;  // 1: glows and rings may take SIMD paths

void raster_set_target(u32* pixels);
u32* raster_get_target();
