// Presenter: copies the finished back buffer into a framebuffer page, turned
// by 180 degrees, with the screen shake and flash on the play area and the
// framebuffer's padding bits set; repacks the page for other channel layouts.
#pragma once
#include "platform/raster.h"

// n pixels: pixel i is src[n - 1 - i] when reverse is set, else src[i]; a
// non-zero flash is added per byte with saturation; then the OR mask.
void present_row_kernel(u32* dst, const u32* src, i32 n, i32 reverse, u32 flash, u32 or_mask);

// src: the 640x480 back buffer (stride 640). dst: the first pixel of the page,
// dst_stride its row stride in pixels; only the first 640 pixels of each of
// the 480 rows are written. Rows 0..39 of src (the HUD) are neither shaken nor
// flashed. flash is 0xRRGGBB, its top byte is ignored.
void present_rows(const u32* src, u32* dst, i32 dst_stride, i32 mirror, i32 shake_x, i32 shake_y, u32 flash,
                  u32 or_mask);

// Every bit of a pixel word that no colour channel of the layout uses.
u32 present_or_mask(i32 red_offset, i32 green_offset, i32 blue_offset);

// Rewrites the 480 rows of 640 presented pixels of a page (0x??RRGGBB) for a
// framebuffer whose channels sit at the given bit offsets, and sets the bits
// outside the channels. The padding bits are set here and not by
// present_rows: a page to be repacked must be presented with OR mask 0,
// because a mask covering bits 0..23 would overwrite the channels read here.
void present_repack(u32* page, i32 stride, i32 red_offset, i32 green_offset, i32 blue_offset);

// Test seam: 0 forces the scalar row kernel and repack, which must give the
// same pixels.
extern int present_simd;
