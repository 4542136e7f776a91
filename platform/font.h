// Built-in bitmap fonts of 8-bit coverage and the text drawing on top of
// them: one colour, an overall alpha, left, centred or right aligned, no
// wrapping. Text may draw anywhere on the target, the HUD band included.
#pragma once
#include <cstdint>

#include "platform/raster.h"

enum { FONT_FIRST_BYTE = 32, FONT_LAST_BYTE = 126, FONT_GLYPHS = 95, FONT_FALLBACK_GLYPH = '?' - 32 };
enum { FONT_UI = 0, FONT_HEADING = 1, FONT_TITLE = 2, FONT_COUNT = 3 };

// Offsets are relative to the pen (x, y); the atlas stores each glyph as
// height rows of width bytes, glyph after glyph in byte order.
struct raster_glyph {
  i32 atlas_offset;
  i32 width;
  i32 height;
  i32 x_offset;
  i32 y_offset;
  i32 advance;
};
static_assert(sizeof(raster_glyph) == 24, "six i32 fields");

struct raster_font {
  const raster_glyph* glyphs;  // bytes 32..126
  const u8* atlas;
  i32 pixel_size;
};

extern const raster_font font_ui;       // 19 px
extern const raster_font font_heading;  // 24 px
extern const raster_font font_title;    // 66 px
extern const raster_font* const raster_fonts[FONT_COUNT];

// Coverage-to-weight table of the last alpha drawn (alpha -1: none yet).
struct text_alpha_weights {
  u16 weight[256];
  i32 alpha;
  u32 builds;  // how often it was rebuilt
};
extern text_alpha_weights text_alpha_table;

// Glyph of a byte: 32..126 their own, anything else "?".
const raster_glyph* font_glyph(const raster_font* font, unsigned char b);
i32 text_width(const raster_font* font, const char* text);
void draw_text(const raster_font* font, i32 x, i32 y, const char* text, u32 colour, i32 alpha);
void draw_text_centered(const raster_font* font, i32 x, i32 y, const char* text, u32 colour, i32 alpha);
void draw_text_right(const raster_font* font, i32 x, i32 y, const char* text, u32 colour, i32 alpha);
