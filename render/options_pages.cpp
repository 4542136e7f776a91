// Sections: text helpers; the option rows; the audio settings page; the
// ABOUT page (path points, the lap start, comets, the page); the face chooser.
#include "render/options_pages.h"

#include <cmath>
#include <cstdio>

#include "audio/audio_settings.h"
#include "game/menu_input.h"
#include "platform/build_number.h"
#include "platform/font.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "platform/rumble.h"
#include "progress/catalogue.h"
#include "render/draw_math.h"
#include "render/qr_badge.h"
#include "render/qr_matrices.h"
#include "render/ui_kit.h"
#include "render/world_painters.h"

namespace {

// ---------------------------------------------------------------------------
// Text helpers

enum : u32 {
  WHITE = 0xFFFFFF,
  ACCENT = 0x37E0FF,
  LABEL = 0xC9C2FF,
  LABEL_OFF = 0x5A5280,
  HINT = 0x8A82B8,
  AUDIO_HINT = 0x968EC8,
  GOLD = 0xFFC23D,
  ERASE = 0xFF3040,
  CONFIRM_RED = 0xFF8A9A,
  COMET_HEAD = 0xFF5A2A,
  ROW_PANEL = 0x0B0A22,
  HELP_PANEL = 0x07061A,
  SLIDER_TRACK = 0x3A3359,
  SLIDER_FILL = 0x8275C0,
};


// Only two alignments are handled; centred text goes through draw_text_centered directly.
enum text_align { ALIGN_LEFT, ALIGN_RIGHT };

// A text whose capital letters are centred on row y.
void draw_text_on_row(const raster_font* font, i32 x, i32 y, const char* text, u32 colour, text_align align) {
  i32 top = centred_text_top(font, y);
  if (align == ALIGN_RIGHT) draw_text_right(font, x, top, text, colour, 255);
  else draw_text(font, x, top, text, colour, 255);
}

// ---------------------------------------------------------------------------
// The option rows

enum : i32 {
  ROW_Y0 = 92, ROW_PITCH = 32, ROW_LABEL_X = 120, ROW_VALUE_X = 520,
  // Row numbers in the options list. Rows up to OPT_CPU_BOOST have a value table, and the named
  // ones get special value text or help.
  ROW_AUTO_NOVA = 4, ROW_RESET = 6, ROW_AUDIO = 7, ROW_RUMBLE = 8, ROW_ABOUT = 9,
  FOOTER_Y = 462,
};

const char* const option_labels[OPTIONS_ROWS] = {
    "PERF OVERLAY", "DAMAGE NUMBERS", "SCREEN SHAKE", "FLASHES", "AUTO NOVA",
    "CPU BOOST", "RESET PROGRESS", "AUDIO SETTINGS", "RUMBLE", "ABOUT",
};

// Indexed by row, then by stored value. Only rows 0..OPT_CPU_BOOST are covered, which is why
// draw_option_value checks the row first.
const char* const option_values[OPT_CPU_BOOST + 1][OPTIONS_VALUE_TEXTS] = {
    {"OFF", "ON", ""}, {"OFF", "BIG", "ALL"}, {"100%", "50%", "0%"},
    {"OFF", "ON", ""}, {"OFF", "ON", ""},    {"OFF", "ON", ""},
};

void draw_option_value(const game_state* g, i32 row, i32 y, u32 colour, u32 enabled) {
  // Rows without a value of their own, such as AUDIO SETTINGS and ABOUT, show ">" to mark that
  // they open a page.
  const char* text = ">";
  if (row <= (i32)OPT_CPU_BOOST) {
    // When the AUTO NOVA row is disabled it shows a hint in the small font in place of its value.
    if (row == ROW_AUTO_NOVA && !enabled) {
      draw_text_on_row(&font_ui, ROW_VALUE_X, y, "set on the title", colour, ALIGN_RIGHT);
      return;
    }
    u32 v = g->meta.opt[row];
    text = option_values[row][v < (u32)OPTIONS_VALUE_TEXTS ? v : 0];  // a damaged value shows as 0
  } else if (row == ROW_RESET) {
    // RESET PROGRESS shows nothing until confirmation starts, and then it shows the two stages of
    // the prompt in red.
    if (g->opt_confirm == 0) return;
    text = g->opt_confirm == 1 ? "YES, ERASE" : "REALLY ERASE";
    colour = ERASE;
  } else if (row == ROW_RUMBLE) {
    text = rumble_level_name();
  }
  draw_text_on_row(&font_heading, ROW_VALUE_X, y, text, colour, ALIGN_RIGHT);
}

void draw_option_help(i32 row) {
  // Only four rows have help text; every other row draws nothing here.
  switch (row) {
    case OPT_CPU_BOOST:
      draw_text_centered(&font_ui, 320, 418, "full CPU speed while you play: smoother, uses more battery", HINT, 255);
      break;
    case ROW_AUDIO:
      draw_text_centered(&font_ui, 320, 410, "Mix levels, music behavior and individual event sounds.", LABEL, 255);
      draw_text_centered(&font_ui, 320, 430, "Tune your output and preview every track and cue.", HINT, 255);
      break;
    case ROW_RUMBLE: draw_text_centered(&font_ui, 320, 418, rumble_settings_help(), HINT, 255); break;
    case ROW_ABOUT:
      draw_text_centered(&font_ui, 320, 418, "The version and a QR code for the KOLVARINE website.", HINT, 255);
      break;
    default: break;
  }
}

const char* option_footer(const game_state* g) {
  // Any pending confirmation overrides the row-specific footers.
  if (g->opt_confirm != 0) return "A confirm   B cancel";
  if (g->opt_sel == ROW_AUDIO) return "A audio settings   B back";
  if (g->opt_sel == ROW_ABOUT) return "A about   B back";
  return "Left/Right change   B back";
}

// ---------------------------------------------------------------------------
// The audio settings page

enum : i32 {
  AUDIO_ROW_Y0 = 140, AUDIO_ROW_PITCH = 46, AUDIO_LABEL_X = 42, AUDIO_RIGHT_X = 600,
  SLIDER_X = 368, SLIDER_W = 170, VALUE_WIDE = 218, AUDIO_TEXT_BYTES = 128,
  AUDIO_HELP_ROW = 389, AUDIO_HELP_WIDTH = 560,
};

void draw_audio_row(i32 k, i32 y, bool selected) {
  u32 colour = selected ? WHITE : LABEL;
  if (selected) {
    // The selected row gets an accent panel and a solid bar at its left edge; other rows get a dim
    // panel.
    round_rect(24, y - 20, 592, 40, 10, ACCENT, 65);
    fill_rect(25, y - 10, 3, 20, ACCENT, 255);
  } else {
    round_rect(24, y - 20, 592, 40, 10, ROW_PANEL, 165);
  }
  draw_text_on_row(&font_heading, AUDIO_LABEL_X, y, audio_screen_row_label(k), colour, ALIGN_LEFT);

  // A negative level means the row has no slider. A level p fills SLIDER_W * p / 100 px; p = 50
  // gives 85 px, with the knob centred on the fill's end.
  i32 p = audio_screen_row_level(k);
  if (p >= 0) {
    round_rect(SLIDER_X, y - 3, SLIDER_W, 6, 3, SLIDER_TRACK, 255);
    i32 w = SLIDER_W * p / 100;
    // The fill is skipped at 0 so no empty rounded rectangle is drawn, and the knob alone marks
    // the start of the track.
    if (p != 0) round_rect(SLIDER_X, y - 3, w, 6, 3, selected ? ACCENT : SLIDER_FILL, 255);
    round_rect(SLIDER_X - 3 + w, y - 7, 6, 14, 3, colour, 255);
  }

  char value[AUDIO_TEXT_BYTES];
  audio_screen_value_text(k, value, sizeof value);
  // A value wider than 218 px falls back to the smaller UI font, so it stays clear of the slider.
  const raster_font* font = text_width(&font_heading, value) > VALUE_WIDE ? &font_ui : &font_heading;
  u32 value_colour = selected && audio_screen_confirm_pending() ? CONFIRM_RED : colour;
  draw_text_on_row(font, AUDIO_RIGHT_X, y, value, value_colour, ALIGN_RIGHT);
}

const char* audio_footer(i32 row) {
  if (audio_screen_confirm_pending()) return "A confirm   B cancel";
  if (row == AUDIO_ROW_RESTORE) return "Up/Down select   A restore defaults   B back";
  // Rows 0..6 adjust only. The remaining rows also offer X preview.
  if (row >= 0 && row <= 6) return "Up/Down select   Left/Right adjust   B back";
  return "Up/Down select   Left/Right adjust   X preview   B back";
}

// ---------------------------------------------------------------------------
// The ABOUT page

enum : i32 {
  // One lap is 300 ticks, which is 5 seconds at 60 ticks per second. The lap-start effects run for
  // its first 60 ticks.
  LAP_TICKS = 300, LAP_START_TICKS = 60, RING_STAMPS = 160, SPARKS = 10, TWINKLES = 12, COINS = 5,
  TAIL_POINTS = 16, COMET_FLASH_TICKS = 14, COIN_SPREAD_TICKS = 12, COIN_GLOW_AFTER = 33,
};
const f32 two_pi = 6.28318530718f;
const f32 centre_x = 319.5f, centre_y = 237.5f;
const f32 orb_half_side = 147.5f, orb_corner = 18.0f;

struct point {
  f32 x, y;
};

point path_point(f32 phase, f32 half_side, f32 corner) {
  point p;
  rounded_square_point(&p.x, &p.y, phase, half_side, corner);
  return p;
}

// The orb's place on its lap at a tick of the 300-tick lap. Phases below 0
// (the tail behind the start) wrap through rounded_square_point's t - floor(t).
point orb_point(f32 lap_tick) { return path_point(lap_tick / (f32)LAP_TICKS, orb_half_side, orb_corner); }

void draw_twinkles(f32 t) {
  for (i32 i = 0; i < TWINKLES; i++) {
    // Each twinkle shows only while its sine is positive, with alpha s squared. The three size
    // groups pulse at speeds 2, 3 and 4.
    f32 s = fast_sin(1.7f * (f32)i + (f32)(2 + i % 3) * t);
    if (s <= 0.0f) continue;
    // Twelve points spread evenly around squares slightly outside the orb's path, with half sides
    // 153.5, 157.5 and 161.5 by i % 3.
    point p = path_point((f32)i / 12.0f + 0.04f, 153.5f + 4.0f * (f32)(i % 3), 24.0f);
    stamp(3, GOLD, p.x, p.y, s * s);
  }
}

// A ring of light expanding from the badge and ten sparks from the version
// text during the first 60 ticks of each lap.
void draw_lap_start(u32 lap_tick, u32 colour) {
  f32 f = (f32)lap_tick / (f32)LAP_START_TICKS;
  for (i32 j = 0; j < RING_STAMPS; j++) {
    // Over the 60 ticks, the ring's half side grows from 133.5 to 173.5 and its corner from 8 to
    // 34 while the ring fades out.
    point p = path_point((f32)j / (f32)RING_STAMPS, 133.5f + 40.0f * f, 8.0f + 26.0f * f);
    stamp(4, colour, p.x, p.y, 0.9f * (1.0f - f));
  }
  for (i32 j = 0; j < SPARKS; j++) {
    f32 a = two_pi * ((f32)j + 0.5f) / (f32)SPARKS;
    // The sparks leave (319.5, 90). Using sin for x and -cos for y measures the angle from
    // straight up. They reach between 49 and 70 px by the end.
    f32 d = (0.7f + 0.06f * (f32)(j % 6)) * 70.0f * f;
    stamp(3, j & 1 ? WHITE : GOLD, 319.5f + d * fast_sin(a), 90.0f - d * fast_cos(a), 1.0f - f);
  }
}

struct comet {
  point s;   // where it strikes the orb's path
  point n;   // outward from the badge's centre
  point m;   // across n
  u32 hash;
};

comet comet_of(i64 e) {
  comet k;
  // Comet e lands at tick ABOUT_COMET_PERIOD * e, and its strike point is the orb's lap position
  // at that tick. The comet therefore meets the orb where the orb is at that moment.
  k.s = orb_point((f32)((i64)ABOUT_COMET_PERIOD * e % (i64)LAP_TICKS));
  f32 dx = k.s.x - centre_x, dy = k.s.y - centre_y;
  f32 len = std::sqrt(dx * dx + dy * dy);  // at least the path's inner reach, never 0
  k.n = {dx / len, dy / len};
  k.m = {-k.n.y, k.n.x};
  // The per-comet hash feeds the wobble phase, the spark rotation and the coin angles and reaches.
  k.hash = (u32)e * 0x9E3779B1u;
  return k;
}

point comet_head(const comet& k, i32 age) {
  // r runs from 1 at the start of the approach to 0 at impact. The head starts 300 px out along n,
  // weaves up to 14 r px across it, and arrives exactly at s.
  f32 r = 1.0f - (f32)age / (f32)ABOUT_COMET_APPROACH;
  f32 side = 14.0f * r * fast_sin((f32)(k.hash >> 26) + 0.07f * (f32)age);
  return {k.s.x + 300.0f * r * k.n.x + side * k.m.x, k.s.y + 300.0f * r * k.n.y + side * k.m.y};
}

void draw_comet_approach(const comet& k, i32 age, point orb) {
  // Three ghosts trail the head at 7, 14 and 21 ticks behind, clamped to the start. The further
  // back a ghost is, the smaller and fainter it is.
  for (i32 j = 3; j >= 1; j--) {
    i32 back = age - 7 * j;
    point p = comet_head(k, back > 0 ? back : 0);
    shade(8 - j, WHITE, p.x, p.y, 0.75f - 0.18f * (f32)j);
  }
  point h = comet_head(k, age);
  stamp(15, COMET_HEAD, h.x, h.y, 0.6f);
  shade(8, WHITE, h.x, h.y, 1.0f);
  f32 dx = orb.x - h.x, dy = orb.y - h.y;
  f32 len = std::sqrt(dx * dx + dy * dy);
  // The eyes are two dots 3 px ahead of the head, toward the orb, set 3 px to each side. They are
  // skipped when the orb is within half a pixel, where the direction would be undefined.
  if (len > 0.5f) {  // eyes looking at the orb
    f32 ux = dx / len, uy = dy / len;
    f32 ex = h.x + 3.0f * ux, ey = h.y + 3.0f * uy;
    stamp(1, WHITE, ex - 3.0f * uy, ey + 3.0f * ux, 1.0f);
    stamp(1, WHITE, ex + 3.0f * uy, ey - 3.0f * ux, 1.0f);
  }
}

void draw_comet_impact(const comet& k, i32 q, point orb, u32 colour) {
  const point s = k.s;
  if (q < COMET_FLASH_TICKS) {
    f32 fade = 1.0f - (f32)q / (f32)COMET_FLASH_TICKS;
    // During the first 14 ticks the flash shrinks from radius 26 and fades. The ring of sparks
    // expands from 10 to 62 px, rotated by the hash's top 3 bits.
    stamp(26 - q, WHITE, s.x, s.y, 0.9f * fade);
    stamp(30, colour, s.x, s.y, 0.5f * fade);
    f32 d = 10.0f + 52.0f * (f32)q / (f32)COMET_FLASH_TICKS;
    for (i32 j = 0; j < SPARKS; j++) {
      f32 a = two_pi * (f32)j / (f32)SPARKS + (f32)(k.hash >> 29);
      stamp(3, j & 1 ? WHITE : colour, s.x + d * fast_sin(a), s.y - d * fast_cos(a), fade);
    }
  }
  // "+1" sits 26 px outward from the strike point and rises 22 px over the impact period.
  f32 rise = 22.0f * (f32)q / (f32)ABOUT_COMET_IMPACT;
  draw_text_centered(&font_ui, floor_to_i32(s.x + 26.0f * k.n.x + 0.5f), floor_to_i32(s.y + 26.0f * k.n.y - rise + 0.5f),
                     "+1", GOLD, 255);

  f32 spread = 1.0f;
  // The coins first burst outward with an easing spread over 12 ticks. Then a quadratic pull draws
  // them into the orb's current position by the end of the impact period.
  if (q < COIN_SPREAD_TICKS) {
    f32 u = 1.0f - (f32)q / (f32)COIN_SPREAD_TICKS;
    spread = 1.0f - u * u;
  }
  f32 pull = 0.0f;
  if (q >= COIN_SPREAD_TICKS) {
    f32 u = (f32)(q - COIN_SPREAD_TICKS) / ((f32)ABOUT_COMET_IMPACT - (f32)COIN_SPREAD_TICKS);
    pull = u * u;
  }
  for (i32 j = 0; j < COINS; j++) {
    // Each coin's angle is jittered by 3 hash bits, and its reach is 24..39 px from 4 hash bits.
    f32 a = two_pi * ((f32)j + (f32)(k.hash >> (3 * j + 8) & 7u) / 8.0f) / (f32)COINS;
    f32 reach = (f32)(k.hash >> (4 * j) & 15u) + 24.0f;
    f32 x = s.x + (k.n.x + fast_sin(a)) * reach * spread;
    f32 y = s.y + (k.n.y - fast_cos(a)) * reach * spread;
    x += (orb.x - x) * pull;
    y += (orb.y - y) * pull;
    stamp(4, GOLD, x, y, 0.9f);
    stamp(1, WHITE, x, y, 0.9f);
  }
  // After tick 33 of the impact, a glow grows on the orb by 0.07 alpha per tick.
  if (q > COIN_GLOW_AFTER) stamp(20, WHITE, orb.x, orb.y, 0.07f * (f32)(q - COIN_GLOW_AFTER));
}

void draw_comets(u32 tick, point orb, u32 colour) {
  i64 first, last;
  about_comet_span(tick, &first, &last);
  for (i64 e = first; e <= last; e++) {
    i64 age = (i64)tick - (ABOUT_COMET_PERIOD * e - ABOUT_COMET_APPROACH);
    // A comet draws its approach during its first ABOUT_COMET_APPROACH ticks and its impact after
    // them. about_comet_span only bounds the range, so this test selects the live comets.
    if (age < 0 || age >= ABOUT_COMET_APPROACH + ABOUT_COMET_IMPACT) continue;
    comet k = comet_of(e);
    if (age < ABOUT_COMET_APPROACH) draw_comet_approach(k, (i32)age, orb);
    else draw_comet_impact(k, (i32)(age - ABOUT_COMET_APPROACH), orb, colour);
  }
}

void draw_orb_tail(u32 lap_tick, u32 colour) {
  for (i32 i = 1; i <= TAIL_POINTS; i++) {
    // Sixteen points trail the orb from 45 lap ticks behind up to its own position. Their radius
    // grows from 5 to 13 and their alpha from 1/64 to 1/4. Negative phases wrap around the lap.
    point p = orb_point((f32)lap_tick - (f32)(48 - 3 * i));
    stamp(floor_to_i32(4.5f + 9.0f * (f32)i / 16.0f), colour, p.x, p.y, (f32)i / 64.0f);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The faces

void draw_option_rows(const game_state* g) {
  draw_text_centered(&font_heading, 320, 60, "OPTIONS", WHITE, 255);
  for (i32 i = 0; i < (i32)OPTIONS_ROWS; i++) {
    i32 y = ROW_Y0 + ROW_PITCH * i;
    u32 enabled = options_row_enabled(g, (u32)i);
    u32 colour = enabled ? LABEL : LABEL_OFF;
    if (g->opt_sel == i) {
      // A disabled selected row keeps a half-strength panel and its dim label.
      round_rect(100, y - 16, 440, 32, 16, ACCENT, enabled ? 70 : 35);
      colour = enabled ? WHITE : LABEL_OFF;
    }
    draw_text_on_row(&font_heading, ROW_LABEL_X, y, option_labels[i], colour, ALIGN_LEFT);
    draw_option_value(g, i, y, colour, enabled);
  }
  draw_option_help(g->opt_sel);
  draw_text_centered(&font_ui, 320, FOOTER_Y, option_footer(g), HINT, 255);
}

i32 audio_page_first_row(i32 selected, i32 count) {
  // Keeps the selection two rows from the top, unless that would leave the window short at the
  // end. Near the end the window pins to the last AUDIO_PAGE_SHOWN rows, or starts at 0 when all
  // rows fit. For example, with 12 rows, selecting row 5 starts at 3.
  i32 f = selected - 2 > 0 ? selected - 2 : 0;
  if (f >= count - 4) f = (count > AUDIO_PAGE_SHOWN ? count : AUDIO_PAGE_SHOWN) - AUDIO_PAGE_SHOWN;
  return f;
}

void draw_audio_page() {
  i32 r = audio_screen_row(), n = audio_screen_row_count();
  i32 first = audio_page_first_row(r, n);
  i32 last = first + AUDIO_PAGE_SHOWN - 1 < n - 1 ? first + AUDIO_PAGE_SHOWN - 1 : n - 1;

  char text[AUDIO_TEXT_BYTES];
  draw_text_centered(&font_heading, 320, 60, "AUDIO SETTINGS", WHITE, 255);
  // The counter is 1-based, so it shows the selected row out of the total.
  std::snprintf(text, sizeof text, "%d / %d", r + 1, n);
  draw_text_on_row(&font_ui, AUDIO_RIGHT_X, 60, text, AUDIO_HINT, ALIGN_RIGHT);
  draw_text_on_row(&font_ui, 40, 100, "Changes apply immediately.", AUDIO_HINT, ALIGN_LEFT);
  audio_screen_status_text(text, sizeof text);
  draw_text_on_row(&font_ui, AUDIO_RIGHT_X, 100, text, GOLD, ALIGN_RIGHT);

  for (i32 k = first; k <= last; k++) draw_audio_row(k, AUDIO_ROW_Y0 + AUDIO_ROW_PITCH * (k - first), k == r);

  round_rect(24, 376, 592, 60, 10, HELP_PANEL, 220);
  draw_wrapped_text(40, centred_text_top(&font_ui, AUDIO_HELP_ROW), AUDIO_HELP_WIDTH, 2, audio_screen_row_help(r),
                    LABEL);
  draw_text_centered(&font_ui, 320, FOOTER_Y, audio_footer(r), AUDIO_HINT, 255);
}

void about_comet_span(u32 tick, i64* first, i64* last) {
  // Comet e is on screen while 0 <= tick - (42 e - 252) < 292, that is for
  // tick - 39 <= 42 e <= tick + 252: seven comets at most.
  const i64 period = ABOUT_COMET_PERIOD;
  i64 low = (i64)tick - (ABOUT_COMET_IMPACT - 1);
  // A ceiling division gives the first comet still inside its impact. Comets numbered 0 or lower
  // never draw. For example, tick 100 gives low = 61, so first = 2 and last = 352 / 42 = 8.
  i64 e0 = low <= 0 ? 1 : (low + period - 1) / period;
  *first = e0 < 1 ? 1 : e0;
  *last = ((i64)tick + ABOUT_COMET_APPROACH) / period;
}

void draw_about_page(const game_state* g) {
  u32 k = g->tick;
  f32 t = (f32)k / 60.0f;
  // The orb's colour moves through four lights, one per lap: laps 0..3 of every four.
  u32 colour = light_colour((k / LAP_TICKS) & 3u, t);
  u32 lap_tick = k % LAP_TICKS;
  point orb = orb_point((f32)lap_tick);

  draw_twinkles(t);
  if (lap_tick < LAP_START_TICKS) draw_lap_start(lap_tick, colour);
  draw_comets(k, orb, colour);
  draw_orb_tail(lap_tick, colour);

  // The version falls back to the heading font when it is wider than 600 px. It is drawn with a
  // black shadow 3 px down and to the right.
  const raster_font* big = text_width(&font_title, GAME_VERSION) > 600 ? &font_heading : &font_title;
  draw_text_centered(big, 323, 73, GAME_VERSION, 0x000000, 140);
  draw_text_centered(big, 320, 70, GAME_VERSION, WHITE, 255);
  draw_text_centered(&font_heading, 320, 418, qr_address, LABEL, 255);
  draw_text_centered(&font_ui, 320, FOOTER_Y, "B back", HINT, 255);

  // The orb and the QR code are drawn last, so the comets, tail and sparks pass beneath them.
  draw_light_orb(colour, orb.x, orb.y, 0.9f, t);
  draw_qr_checked(qr_matrix_about, QR_ABOUT_MODULES, 190, 108, 7);
}

void draw_options_page(const game_state* g, const screen_cache*) {
  // The audio page takes priority. The ABOUT page shows while the ABOUT row is selected and
  // opt_confirm is non-zero; otherwise the option list is drawn.
  if (audio_screen_is_open()) draw_audio_page();
  else if (g->opt_sel == ROW_ABOUT && g->opt_confirm != 0) draw_about_page(g);
  else draw_option_rows(g);
}
