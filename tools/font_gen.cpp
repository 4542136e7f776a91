// font_gen: rasterises a scalable font with FreeType into the three built-in
// coverage fonts and writes them as C++ source (platform/font_data.cpp).
//
//   font_gen FONT_FILE OUT_CPP [PREVIEW_PNG]
//
// The glyph images come from the font; the layout metrics are the game's
// own: the size is chosen so that "H" has exactly the wanted height, the
// baseline is placed so that "H" starts on the wanted row, the advances of
// space, "H", "W", the digits and the grave accent are forced, and every
// fixed metric is checked afterwards. Any mismatch fails the run, so a new
// font or FreeType version can never slip in different metrics.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_png.h"

namespace {

struct font_layout {
  const char* name;
  int pixel_size;
  int baseline;     // below the pen y; the space glyph's y offset
  int h_top;        // "H" y offset
  int h_height;     // "H" height
  int h_advance;
  int space_advance;
  int w_advance;    // widest advance, "W"
  int digit_advance[10];
  int x_offset_min;  // x offsets lie in x_offset_min..0
  int top_min;       // highest glyph top below the pen y
  int bottom_max;    // lowest glyph bottom below the pen y
};

const font_layout layouts[3] = {
    {"font_ui", 19, 16, 5, 11, 10, 3, 14, {9, 6, 9, 8, 9, 8, 9, 8, 9, 9}, -2, 3, 20},
    {"font_heading", 24, 20, 6, 14, 13, 4, 18, {12, 8, 11, 11, 12, 10, 11, 10, 12, 11}, -3, 3, 25},
    {"font_title", 66, 55, 17, 38, 37, 12, 52, {34, 23, 31, 30, 34, 29, 32, 28, 33, 32}, -6, 11, 69},
};

struct glyph {
  int w, h, xo, yo, adv;
  std::vector<uint8_t> px;  // h rows of w bytes
};

struct built_font {
  const font_layout* layout;
  glyph g[95];
  double size_px;  // FreeType char size used
};

const FT_Int32 load_flags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

bool set_size(FT_Face face, long size26_6) {
  return FT_Set_Char_Size(face, 0, size26_6, 72, 72) == 0;
}

bool load(FT_Face face, int ch) {
  FT_UInt idx = FT_Get_Char_Index(face, (FT_ULong)ch);
  if (idx == 0 && ch != ' ') return false;
  return FT_Load_Glyph(face, idx, load_flags) == 0 &&
         face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
}

int forced_advance(const font_layout* s, int ch) {
  if (ch == ' ') return s->space_advance;
  if (ch == 'H') return s->h_advance;
  if (ch == 'W') return s->w_advance;
  if (ch == '`') return 0;
  if (ch >= '0' && ch <= '9') return s->digit_advance[ch - '0'];
  return -1;
}

// Natural advances of the pinned glyphs against the wanted ones, to pick
// the size among those that give "H" its height.
int advance_error(FT_Face face, const font_layout* s) {
  int err = 0;
  const char* pinned = "HW0123456789";
  for (const char* p = pinned; *p; ++p) {
    if (!load(face, *p)) return 1 << 30;
    int adv = (int)((face->glyph->advance.x + 32) >> 6);
    err += std::abs(adv - forced_advance(s, *p));
  }
  return err;
}

bool build(FT_Face face, const font_layout* s, built_font* out, std::string* why) {
  out->layout = s;
  // Every size from 0.5x to 1.5x the pixel size in 1/64 steps whose "H" is
  // exactly h_height rows; among them the one closest in advances.
  long best = -1;
  int best_err = 1 << 30;
  for (long sz = s->pixel_size * 32; sz <= s->pixel_size * 96; ++sz) {
    if (!set_size(face, sz) || !load(face, 'H')) continue;
    if ((int)face->glyph->bitmap.rows != s->h_height) continue;
    int err = advance_error(face, s);
    if (err < best_err) {
      best_err = err;
      best = sz;
    }
  }
  if (best < 0) {
    *why = "no size gives \"H\" the wanted height";
    return false;
  }
  set_size(face, best);
  out->size_px = best / 64.0;
  if (!load(face, 'H')) return false;
  // Put the baseline where "H" starts h_top below the pen.
  int baseline = s->h_top + face->glyph->bitmap_top;
  if (baseline != s->baseline) {
    *why = "\"H\" does not sit on the baseline (top " + std::to_string(face->glyph->bitmap_top) + ")";
    return false;
  }
  for (int ch = 32; ch <= 126; ++ch) {
    glyph& g = out->g[ch - 32];
    if (!load(face, ch)) {
      *why = std::string("font has no glyph for '") + (char)ch + "'";
      return false;
    }
    FT_GlyphSlot slot = face->glyph;
    int natural = (int)((slot->advance.x + 32) >> 6);
    int adv = forced_advance(s, ch);
    int xo = slot->bitmap_left;
    if (adv >= 0) {
      // Keep the ink centred in the forced advance box.
      int shift = (int)std::floor((adv - natural) / 2.0 + 0.5);
      if (ch == '`') shift = 0;
      xo += shift;
    } else {
      adv = natural > s->w_advance ? s->w_advance : natural;
      if (adv < natural) {
        fprintf(stderr, "%s: '%c' advance %d narrowed to %d\n", s->name, ch, natural, adv);
        xo -= (natural - adv + 1) / 2;
      }
    }
    int w = (int)slot->bitmap.width, h = (int)slot->bitmap.rows;
    int yo = s->baseline - slot->bitmap_top;
    std::vector<uint8_t> px((size_t)w * (size_t)h);
    for (int y = 0; y < h; ++y)
      memcpy(&px[(size_t)y * w], slot->bitmap.buffer + (long)y * slot->bitmap.pitch, (size_t)w);
    if (ch == ' ') {
      w = adv;
      h = 0;
      xo = 0;
      yo = s->baseline;
      px.clear();
    }
    // Tall glyphs lose the rows above the highest top or below the lowest
    // bottom.
    int cut_top = yo < s->top_min ? s->top_min - yo : 0;
    int cut_bottom = yo + h > s->bottom_max ? yo + h - s->bottom_max : 0;
    if (h > 0 && (cut_top || cut_bottom)) {
      if (cut_top + cut_bottom >= h) {
        *why = std::string("glyph '") + (char)ch + "' lies outside the rows allowed";
        return false;
      }
      fprintf(stderr, "%s: '%c' loses %d top and %d bottom rows\n", s->name, ch, cut_top, cut_bottom);
      px.erase(px.begin(), px.begin() + (long)cut_top * w);
      px.resize((size_t)(h - cut_top - cut_bottom) * w);
      yo += cut_top;
      h -= cut_top + cut_bottom;
    }
    // Bitmaps start at the pen or slightly left of it: a glyph with a
    // positive bearing carries its blank columns, one too far left moves right.
    if (xo > 0 && h > 0) {
      std::vector<uint8_t> wide((size_t)(w + xo) * h, 0);
      for (int y = 0; y < h; ++y) memcpy(&wide[(size_t)y * (w + xo) + xo], &px[(size_t)y * w], (size_t)w);
      px.swap(wide);
      w += xo;
      xo = 0;
    } else if (xo > 0) {
      xo = 0;
    }
    if (xo < s->x_offset_min) {
      fprintf(stderr, "%s: '%c' moves right by %d\n", s->name, ch, s->x_offset_min - xo);
      xo = s->x_offset_min;
    }
    g.w = w;
    g.h = h;
    g.xo = xo;
    g.yo = yo;
    g.adv = adv;
    g.px.swap(px);
  }
  return true;
}

bool check(const built_font& f, std::string* why) {
  const font_layout* s = f.layout;
  auto fail = [&](const std::string& m) {
    *why = std::string(s->name) + ": " + m;
    return false;
  };
  const glyph& sp = f.g[0];
  if (sp.yo != s->baseline || sp.h != 0 || sp.w <= 0 || sp.adv != s->space_advance)
    return fail("space glyph metrics");
  const glyph& H = f.g['H' - 32];
  if (H.yo != s->h_top || H.h != s->h_height || H.adv != s->h_advance) return fail("\"H\" metrics");
  int widest = 0, top = 1 << 30, bottom = -(1 << 30), xmin = 1 << 30, xmax = -(1 << 30);
  for (int i = 0; i < 95; ++i) {
    const glyph& g = f.g[i];
    if (g.adv > widest) widest = g.adv;
    if (g.xo < xmin) xmin = g.xo;
    if (g.xo > xmax) xmax = g.xo;
    if (g.h > 0) {
      if (g.yo < top) top = g.yo;
      if (g.yo + g.h > bottom) bottom = g.yo + g.h;
    }
    if ((int)g.px.size() != g.w * g.h) return fail("glyph size");
  }
  if (f.g['W' - 32].adv != s->w_advance || widest != s->w_advance) return fail("widest advance");
  for (int d = 0; d < 10; ++d)
    if (f.g['0' + d - 32].adv != s->digit_advance[d]) return fail("digit advance");
  if (xmin < s->x_offset_min || xmax > 0) return fail("x offsets out of range");
  if (top != s->top_min) return fail("highest glyph top " + std::to_string(top));
  if (bottom > s->bottom_max) return fail("lowest glyph bottom " + std::to_string(bottom));
  if (f.g['`' - 32].adv != 0) return fail("grave accent advance");
  return true;
}

void write_font(FILE* out, const built_font& f) {
  const font_layout* s = f.layout;
  size_t total = 0;
  for (const glyph& g : f.g) total += g.px.size();
  fprintf(out, "\nstatic const u8 %s_atlas[%zu] = {\n", s->name, total);
  int col = 0;
  for (const glyph& g : f.g) {
    for (uint8_t v : g.px) {
      char buf[8];
      int n = snprintf(buf, sizeof buf, "%u,", v);
      if (col + n > 100) {
        fputc('\n', out);
        col = 0;
      }
      fputs(buf, out);
      col += n;
    }
  }
  fprintf(out, "\n};\n\nstatic const raster_glyph %s_glyphs[95] = {\n", s->name);
  size_t off = 0;
  for (int i = 0; i < 95; ++i) {
    const glyph& g = f.g[i];
    int ch = 32 + i;
    char name[16];
    snprintf(name, sizeof name, ch == '\\' ? "backslash" : ch == ' ' ? "space" : "%c", ch);
    fprintf(out, "    {%zu, %d, %d, %d, %d, %d},  // %s\n", off, g.w, g.h, g.xo, g.yo, g.adv, name);
    off += g.px.size();
  }
  fprintf(out, "};\n\nconst raster_font %s = {%s_glyphs, %s_atlas, %d};\n", s->name, s->name, s->name,
          s->pixel_size);
}

// Preview: each font's glyphs and a few lines of game text, white on black.
void draw_string(std::vector<uint8_t>& img, int iw, int ih, const built_font& f, int x, int y, const char* t) {
  for (; *t; ++t) {
    int c = (unsigned char)*t;
    const glyph& g = f.g[(c >= 32 && c <= 126) ? c - 32 : '?' - 32];
    for (int gy = 0; gy < g.h; ++gy)
      for (int gx = 0; gx < g.w; ++gx) {
        int px = x + g.xo + gx, py = y + g.yo + gy;
        if (px < 0 || py < 0 || px >= iw || py >= ih) continue;
        int v = img[(size_t)py * iw + px] + g.px[(size_t)gy * g.w + gx];
        img[(size_t)py * iw + px] = (uint8_t)(v > 255 ? 255 : v);
      }
    x += g.adv;
  }
}

void write_preview(const char* path, const built_font* fonts) {
  const int iw = 960, ih = 900;
  std::vector<uint8_t> img((size_t)iw * ih, 0);
  int y = 4;
  for (int i = 0; i < 3; ++i) {
    const built_font& f = fonts[i];
    int line = f.layout->pixel_size + 4;
    std::string all;
    for (int c = 32; c <= 126; ++c) all += (char)c;
    int per_line = i == 2 ? 24 : 48;
    for (size_t p = 0; p < all.size(); p += (size_t)per_line, y += line)
      draw_string(img, iw, ih, f, 4, y, all.substr(p, (size_t)per_line).c_str());
    draw_string(img, iw, ih, f, 4, y, i == 2 ? "KOLVARINE 0123456789" : "THE FIRST NIGHT  Level 12  Gold 4,580  HP 87/100");
    y += line;
    if (i < 2) {
      draw_string(img, iw, ih, f, 4, y, "Survive until dawn. Collect motes, open chests, evolve weapons.");
      y += line;
    }
    y += 6;
  }
  test_png::write_file(path, test_png::encode(img.data(), iw, ih, 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: font_gen FONT_FILE OUT_CPP [PREVIEW_PNG]\n");
    return 2;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
    fprintf(stderr, "font_gen: cannot open %s\n", argv[1]);
    return 1;
  }
  static built_font fonts[3];
  for (int i = 0; i < 3; ++i) {
    std::string why;
    if (!build(face, &layouts[i], &fonts[i], &why) || !check(fonts[i], &why)) {
      fprintf(stderr, "font_gen: %s: %s\n", layouts[i].name, why.c_str());
      return 1;
    }
    fprintf(stderr, "%s: %d px from size %.3f\n", layouts[i].name, layouts[i].pixel_size, fonts[i].size_px);
  }
  if (argc > 3) write_preview(argv[3], fonts);
  FILE* out = fopen(argv[2], "w");
  if (!out) {
    fprintf(stderr, "font_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  const char* base = strrchr(argv[1], '/');
  fprintf(out,
          "// Generated by tools/font_gen from %s (%s %s); licence in platform/font_licence.txt.\n"
          "// Do not edit: run tools/gen_fonts.sh.\n"
          "//\n"
          "// Sections, one per font in this order:\n"
          "//  ",
          base ? base + 1 : argv[1], face->family_name, face->style_name);
  for (int i = 0; i < 3; ++i)
    fprintf(out, " %s (%d px)%s", layouts[i].name, layouts[i].pixel_size, i < 2 ? "," : "\n");
  fprintf(out,
          "// each: the coverage atlas <font>_atlas, the 95 glyph records\n"
          "// <font>_glyphs (bytes 32..126: atlas offset, width, height, x offset,\n"
          "// y offset, advance) and the raster_font <font>.\n"
          "#include \"platform/font.h\"\n");
  for (int i = 0; i < 3; ++i) write_font(out, fonts[i]);
  if (fclose(out) != 0) {
    fprintf(stderr, "font_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return 0;
}
