// Writes raster images (0x00RRGGBB pixels) as 8-bit RGB PNG files, so that
// tests and tools can show what was drawn. Not part of the game program.
#pragma once
#include "platform/raster.h"

// stride in pixels. Returns 0 on success, -1 on bad arguments or a failed
// write (the reason on standard error).
int frame_png_write(const char* path, const u32* pixels, i32 width, i32 height, i32 stride);

// A whole 640x480 raster target.
int frame_png_write_target(const char* path, const u32* pixels);
