/*
 * Draws one-colour text from 8-bit coverage glyph atlases onto the raster target, and measures and
 * aligns it. Every byte reaches a glyph through font_glyph. draw_text clips each glyph to the
 * target and blends its covered pixels with weights from text_alpha_table, which is rebuilt only
 * when the alpha differs from the last one drawn. Widths and pen positions are kept in 64 bits and
 * clamped to i32, so long strings and far offsets cannot overflow.
 */
#include "platform/font.h"

#include <cstring>

const raster_font* const raster_fonts[FONT_COUNT] = {&font_ui, &font_heading, &font_title};

// Alpha -1 never equals a clamped alpha of 1..255, so the first draw always builds the table.
text_alpha_weights text_alpha_table = {{0}, -1, 0};

const raster_glyph* font_glyph(const raster_font* font, unsigned char b) {
  // A byte outside 32..126, such as 200, takes the glyph of '?', index 31.
  int i = (b >= FONT_FIRST_BYTE && b <= FONT_LAST_BYTE) ? b - FONT_FIRST_BYTE : FONT_FALLBACK_GLYPH;
  return &font->glyphs[i];
}

static i32 clamp_i32(i64 v) {
  if (v < INT32_MIN) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return (i32)v;
}

static i64 text_width_wide(const raster_font* font, const char* text) {
  i64 w = 0;
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) w += font_glyph(font, *p)->advance;
  return w;
}

i32 text_width(const raster_font* font, const char* text) { return clamp_i32(text_width_wide(font, text)); }

// Damage numbers fade, each drawn with a shadow at another alpha, so the
// table is rebuilt many times a frame. Everything fits 16 bits (c x alpha is
// at most 65025), and floor(x / 255) = (y + (y >> 8)) >> 8 with y = x + 1
// for every such x, so the loop runs on 16-bit lanes without a division.
static void text_alpha_build(i32 alpha) {
  const u16 a = (u16)alpha;
  for (u32 c = 0; c < 256; ++c) {
    const u16 y = (u16)((u16)(c * a) + 1u);
    const u16 q = (u16)((y + (y >> 8)) >> 8);
    // The weight is q, plus one from q = 128 up. For c = 255 at alpha 255, y is 65026 and q is
    // 255, so the weight is 256. Coverage 0 always gives weight 0, and blend_coverage skips those
    // pixels.
    text_alpha_table.weight[c] = (u16)(q + (q >> 7));
  }
  text_alpha_table.alpha = alpha;
  ++text_alpha_table.builds;
}

static inline void blend_coverage(u32* d, u8 coverage, u32 colour) {
  u32 w = text_alpha_table.weight[coverage];
  if (w) *d = raster_blend(*d, colour, w);
}

void draw_text(const raster_font* font, i32 x, i32 y, const char* text, u32 colour, i32 alpha) {
  if (alpha < 1) return;
  if (alpha > 255) alpha = 255;
  if (text_alpha_table.alpha != alpha) text_alpha_build(alpha);
  i64 pen = x;
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    const raster_glyph* g = font_glyph(font, *p);
    // The whole glyph area is counted, even when clipping draws only part of it or none.
    raster_ops += (u32)(g->width * g->height);
    i64 gx = pen + g->x_offset, gy = (i64)y + g->y_offset;
    pen += g->advance;
    // The visible columns are c0..c1 and the visible rows r0..r1. A glyph 10 wide at gx = -3 draws
    // columns 3..9. A glyph wholly off the target ends with an empty range and is skipped.
    i64 c0 = gx < 0 ? -gx : 0, c1 = g->width;
    if (gx + c1 > RASTER_W) c1 = RASTER_W - gx;
    i64 r0 = gy < 0 ? -gy : 0, r1 = g->height;
    if (gy + r1 > RASTER_H) r1 = RASTER_H - gy;
    if (c0 >= c1 || r0 >= r1) continue;
    const u8* src = font->atlas + g->atlas_offset;
    for (i64 r = r0; r < r1; ++r) {
      const u8* s = src + r * g->width;
      u32* d = raster_target + (gy + r) * RASTER_W + gx;
      i64 c = c0;
      for (; c + 4 <= c1; c += 4) {
        u32 four;
        // memcpy reads four coverage bytes at any alignment, so the test for an all-blank run is a
        // single compare.
        memcpy(&four, s + c, 4);
        if (!four) continue;  // blank runs are common between strokes
        for (int k = 0; k < 4; ++k)
          if (s[c + k]) blend_coverage(d + c + k, s[c + k], colour);
      }
      for (; c < c1; ++c)
        if (s[c]) blend_coverage(d + c, s[c], colour);
    }
  }
}

void draw_text_centered(const raster_font* font, i32 x, i32 y, const char* text, u32 colour, i32 alpha) {
  const raster_glyph* h = &font->glyphs['H' - FONT_FIRST_BYTE];
  i64 cx = (i64)x - text_width_wide(font, text) / 2;
  // This puts the middle of 'H' on y. With y_offset -14 and height 14, cy is y + 7, so the top of
  // 'H' sits at y - 7.
  i64 cy = (i64)y - h->y_offset - h->height / 2;
  draw_text(font, clamp_i32(cx), clamp_i32(cy), text, colour, alpha);
}

void draw_text_right(const raster_font* font, i32 x, i32 y, const char* text, u32 colour, i32 alpha) {
  draw_text(font, clamp_i32((i64)x - text_width_wide(font, text)), y, text, colour, alpha);
}
