/*
 * Shared pieces of the menu screens. It decides when the cached menu layer is used and when it is
 * stale, paints the gradient backdrop with its top bar, and draws outlines and caption pills. It
 * also formats numbers and times, splits titles and wraps text word by word through next_word, and
 * places points on a rounded square path. menu_layer_stale compares the cache's keys with
 * menu_backdrop_variant and menu_thumb_key.
 */
#include "render/ui_kit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/bestiary.h"
#include "platform/font.h"
#include "platform/raster.h"
#include "render/backdrops.h"
#include "render/screen_cache.h"

namespace {

enum : u32 {
  TOP_BAR_COLOUR = 0x07061A, TOP_BAR_ALPHA = 210, TOP_EDGE_COLOUR = 0x5A4FA8, TOP_EDGE_ALPHA = 140,
  MENU_TITLE_COLOUR = 0x37E0FF, PILL_COLOUR = 0x37E0FF, PILL_ALPHA = 230, PILL_TEXT = 0x100E1E,
};
enum : i32 { TITLE_X = 14, TITLE_Y = 8, PILL_PAD = 36, PILL_H = 30 };

i32 saturate_channel(i32 v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The next word of text from *p (leading spaces skipped), at most max bytes;
// the rest of a longer word stays for the next call. 0 at the end.
u32 next_word(const char** p, char* word, u32 max) {
  const char* s = *p;
  while (*s == ' ') s++;
  u32 n = 0;
  while (s[n] && s[n] != ' ' && n < max) {
    word[n] = s[n];
    n++;
  }
  word[n] = 0;
  *p = s + n;
  return n;
}

void copy_cut(char* out, const char* text, size_t max) {
  size_t n = std::strlen(text);
  if (n > max) n = max;
  std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

// Relies on the screens from CHARSEL to ACHIEVEMENTS being consecutive in the enum.
u32 screen_uses_menu_layer(const game_state* g) {
  if (g->screen >= SCREEN_CHARSEL && g->screen <= SCREEN_ACHIEVEMENTS) return 1;
  return g->screen == SCREEN_RUN && g->overlay == OVERLAY_OPTIONS ? 1u : 0u;
}

u32 menu_backdrop_variant(const game_state* g) {
  if (g->screen != SCREEN_COLLECTION || g->coll_tab == 0) return 0;
  u32 id = bestiary_id_at(g->enemy_sel);
  if (id == 0 || (bestiary_mask(&g->meta, BESTIARY_SEEN) & bestiary_bit(id)) == 0) return 0;
  if (id <= 13) return 1;
  if (id <= 17 || id == 22) return 2;
  if (id <= 21 || id == 23) return 3;
  if (id <= 28) return 4;
  return id <= 33 ? 5u : 0u;
}

u32 menu_thumb_key(const game_state* g) {
  i32 variant = backdrop_variant();
  if (variant == 0) return 1;
  // Each variant v uses keys 5v + 1 to 5v + 5, and variant 0 alone gives 1. For example, variant 2
  // at stage 3 gives 14. Stages above 4 share stage 0's key.
  return 5u * (u32)variant + (g->stage <= 4 ? g->stage : 0u) + 1u;
}

u32 menu_layer_stale(const game_state* g, const screen_cache* c) {
  if (c->menu_gen_key != g->menu_gen || c->menu_mode_key != game_mode_index(g) ||
      c->menu_look != menu_backdrop_variant(g))
    return 1;
  if (g->screen == SCREEN_COLLECTION && g->coll_tab != 0 && c->thumb_key != menu_thumb_key(g)) return 1;
  return 0;
}

void draw_gradient_backdrop(u32* image, i32 r0, i32 g0, i32 b0, i32 r1, i32 g1, i32 b1) {
  raster_set_target(image);
  for (i32 y = 0; y < RASTER_H; y++) {
    // Dividing by 479 makes the last row reach the end colour exactly. Channels are truncated, so
    // red going from 10 to 40 is 25 at row 240.
    f32 t = (f32)y / 479.0f;
    i32 r = saturate_channel(r0 + (i32)(t * (f32)(r1 - r0)));
    i32 gr = saturate_channel(g0 + (i32)(t * (f32)(g1 - g0)));
    i32 b = saturate_channel(b0 + (i32)(t * (f32)(b1 - b0)));
    u32 colour = (u32)r << 16 | (u32)gr << 8 | (u32)b;
    u32* row = image + y * RASTER_W;
    for (i32 x = 0; x < RASTER_W; x++) row[x] = colour;
  }
  // The image is still the target, so the bar and its 1 px edge land on it over the HUD rows.
  fill_rect(0, 0, RASTER_W, RASTER_HUD_ROWS, TOP_BAR_COLOUR, TOP_BAR_ALPHA);
  fill_rect(0, RASTER_HUD_ROWS - 1, RASTER_W, 1, TOP_EDGE_COLOUR, TOP_EDGE_ALPHA);
}

void build_menu_backdrop(screen_cache* c) {
  draw_gradient_backdrop(c->menu_backdrop, 10, 8, 30, 40, 16, 66);
  draw_text(&font_heading, TITLE_X, TITLE_Y, "KOLVARINE", MENU_TITLE_COLOUR, 255);
  row_uniform_map(c->menu_backdrop, c->menu_backdrop_rows);
  c->menu_backdrop_valid = 1;
}

void draw_rect_outline(i32 x, i32 y, i32 w, i32 h, u32 colour, i32 alpha) {
  fill_rect(x, y, w, 1, colour, alpha);
  fill_rect(x, y + h - 1, w, 1, colour, alpha);
  // The sides skip the corner rows, so no pixel is blended twice at partial alpha.
  fill_rect(x, y + 1, 1, h - 2, colour, alpha);
  fill_rect(x + w - 1, y + 1, 1, h - 2, colour, alpha);
}

void draw_caption_pill(i32 cx, i32 cy, const char* text) {
  i32 w = text_width(&font_heading, text) + PILL_PAD;
  round_rect(cx - w / 2, cy - PILL_H / 2, w, PILL_H, PILL_H / 2, PILL_COLOUR, PILL_ALPHA);
  draw_text_centered(&font_heading, cx, cy, text, PILL_TEXT, 255);
}

void format_thousands(char* out, i32 size, u32 value) {
  if (size <= 0) return;
  char digits[16];
  i32 n = std::snprintf(digits, sizeof digits, "%u", value);
  i32 pos = 0;
  for (i32 i = 0; i < n; i++) {
    // Stops unless a digit, a comma and the terminator still fit. 1234567 gives 1,234,567, while a
    // short buffer keeps only the leading digits.
    if (pos + 3 >= size) break;
    out[pos++] = digits[i];
    i32 right = n - 1 - i;
    if (right > 0 && right % 3 == 0) out[pos++] = ',';
  }
  out[pos] = 0;
}

void format_minutes_seconds(char* out, size_t size, u32 seconds) {
  std::snprintf(out, size, "%u:%02u", seconds / 60u, seconds % 60u);
}

i32 centred_text_top(const raster_font* font, i32 y) {
  const raster_glyph* h = font_glyph(font, 'H');
  // Centres the height of 'H' on y and returns the top for draw_text.
  return y - h->y_offset - h->height / 2;
}

u32 achievement_is_timed(u32 id) { return id == 2 || id == 3 || id == 4 || id == 24 || id == 26; }

void format_achievement_value(char* out, i32 size, u32 id, u32 value) {
  if (size <= 0) return;
  if (achievement_is_timed(id))
    format_minutes_seconds(out, (size_t)size, value);
  else
    format_thousands(out, size, value);
}

u32 split_title(const char* text, char out[2][SPLIT_TITLE_LINE]) {
  out[0][0] = out[1][0] = 0;
  u32 line = 0;
  char word[SPLIT_TITLE_WORD_MAX + 1];
  const char* p = text;
  u32 n;
  // Words join the first line while they fit SPLIT_TITLE_FIT, and a line's first word always goes
  // in. The first word that does not fit starts line two; once line two overflows, the rest is
  // dropped.
  while ((n = next_word(&p, word, SPLIT_TITLE_WORD_MAX)) != 0) {
    char* cur = out[line];
    size_t len = std::strlen(cur);
    if (len == 0) {
      std::memcpy(cur, word, n + 1);
    } else if (len + 1 + n <= SPLIT_TITLE_FIT) {
      cur[len] = ' ';
      std::memcpy(cur + len + 1, word, n + 1);
    } else if (line == 0) {
      line = 1;
      std::memcpy(out[1], word, n + 1);
    } else {
      break;
    }
  }
  return out[1][0] ? 2u : 1u;
}

void draw_wrapped_text(i32 x, i32 y, i32 max_width, i32 max_lines, const char* text, u32 colour) {
  char word[WRAP_WORD_MAX + 1];
  char candidate[WRAP_CANDIDATE_MAX + 1];
  char line[WRAP_LINE_MAX + 1];
  line[0] = 0;
  i32 drawn = 0;
  const char* p = text;
  // A word that would widen a non-empty line past max_width draws that line and starts the next,
  // so a single over-wide word still gets a line to itself. The last partial line is drawn only if
  // lines remain.
  while (drawn < max_lines && next_word(&p, word, WRAP_WORD_MAX) != 0) {
    std::snprintf(candidate, sizeof candidate, "%s%s%s", line, line[0] ? " " : "", word);
    if (line[0] && text_width(&font_ui, candidate) > max_width) {
      draw_text(&font_ui, x, y + WRAP_LINE_PITCH * drawn, line, colour, 255);
      drawn++;
      copy_cut(line, word, WRAP_LINE_MAX);
    } else {
      copy_cut(line, candidate, WRAP_LINE_MAX);
    }
  }
  if (line[0] && drawn < max_lines) draw_text(&font_ui, x, y + WRAP_LINE_PITCH * drawn, line, colour, 255);
}

// The fraction of t walks the rounded square's outline clockwise on screen, starting at top
// middle. Each quarter runs from top middle to right middle and is then rotated by 90 degrees per
// quarter. For example, u 0.25 gives quarter 1 and the right middle.
void rounded_square_point(f32* out_x, f32* out_y, f32 t, f32 half_side, f32 corner_radius) {
  const f32 half_pi = 1.57079632679f;
  f32 h = half_side, r = corner_radius, straight = h - r;
  f32 u = t - std::floor(t);
  if (!(u >= 0.0f && u < 1.0f)) u = 0.0f;  // NaN, or a tiny negative t whose t - floor(t) rounds to 1
  f32 q = 2.0f * straight + r * half_pi;
  f32 d = 4.0f * u * q;
  i32 quarter = 0;
  // A zero q skips the division. The clamp to 3 covers u just below 1 when d / q rounds up to 4.
  if (q > 0.0f) {
    quarter = (i32)(d / q);
    if (quarter > 3) quarter = 3;
    d -= (f32)quarter * q;
  }
  f32 x, y;
  if (d < straight) {
    x = d;
    y = -h;
  } else if (d < straight + r * half_pi) {
    f32 a = (d - straight) / r;
    x = straight + r * fast_sin(a);
    y = -straight - r * fast_cos(a);
  } else {
    x = h;
    y = d - 2.0f * straight - r * half_pi;
  }
  for (i32 i = 0; i < quarter; i++) {
    f32 nx = -y;
    y = x;
    x = nx;
  }
  *out_x = 319.5f + x;
  *out_y = 237.5f + y;
}
