/*
 * Paints the TITLE screen from a cached static layer plus per-frame animation. draw_title_layer
 * fills title_layer and its row map. Each frame, draw_title calls screen_cache_update when
 * title_key differs from title_gen and copies the layer into the back buffer. It then draws the
 * stars, sparks, particles, rings, orb, menu and status line on top, in that order. The menu takes
 * its ids from title_menu_items, its placement from title_menu_place and each line from the
 * title_*_text builders, which draw_ngplus_prompt also uses over overlay_layer.
 */
#include "render/title_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/menu_input.h"
#include "game/nights.h"
#include "platform/build_number.h"
#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "progress/catalogue.h"
#include "render/screen_cache.h"
#include "render/ui_kit.h"
#include "render/world_painters.h"

namespace {

// RUN_NIGHT_SHIFT and PACK_BYTE unpack sav_packed: its low byte is compared with RUN_QUICK and its
// next byte is the night. NO_ITEM is a selection that matches no item.
enum : u32 {
  WHITE = 0xFFFFFF, BLACK = 0x000000, TITLE_CYAN = 0x37E0FF, TAGLINE = 0xC9C2FF, MUTED = 0x968EC8,
  NOTICE_RED = 0xFF5A5A, HELP_COLOUR = 0x8A82B8, VERSION_COLOUR = 0x6B64A0, STATUS_COLOUR = 0xE6E2FF,
  SPARK_GLOW = 0xFF5A2A, PILL_TEXT_DARK = 0x2A1800, TWINKLE = 0xFFE7A3,
  DIM = 0x05040F, CARD = 0x0B0A22, WARN_EDGE = 0xFF6B5A, WARN_BACK = 0x2A0D1C, WARN_TITLE = 0xFFB35A,
  WARN_TEXT = 0xFFE2D6, EFFECTS = 0xFF8A9A,
  RUN_NIGHT_SHIFT = 8, PACK_BYTE = 0xFF, THE_PREFIX = 4, NO_ITEM = 0xFFFFFFFFu,
};
enum : i32 {
  CX = 320, SHADOW_ALPHA = 140, TAGLINE_ALPHA = 220, ITEM_SHADOW_ALPHA = 170,
  // Menu
  MENU_TOP = 214, FEW_ITEMS = 5, SIX_ITEMS = 6, MANY_ITEMS = 7, FEW_STEP = 34, SIX_STEP = 28, FEW_GAP = 18,
  MANY_STEP = 24, MANY_GAP = 22, CONTINUE_BASE = 350, PLAIN_BASE = 372, PLAIN_STEP = 26, PLAIN_ROOM = 159,
  SUMMARY_DY = 23,
  // The NEW GAME + item: its pill, glow, shine and twinkles.
  NG_PAD = 36, NG_GLOW_X = 312, NG_GLOW_PAD = 52, NG_GLOW_H = 32, NG_GLOW_R = 16, NG_GLOW_ALPHA = 56,
  NG_PILL_H = 30, NG_PILL_R = 15, NG_PILL_ALPHA = 240, NG_FAINT_H = 18, NG_FAINT_R = 9, NG_FAINT_ALPHA = 40,
  SHINE_PERIOD = 120, SHINE_TICKS = 40, SHINE_INSET = 7, SHINE_TRAVEL_PAD = 6, SHINE_BARS = 8, SHINE_BAR_W = 2,
  SHINE_LEFT = 334, SHINE_RIGHT_PAD = 15, TWINKLE_OUT = 12, TWINKLE_RADIUS = 4,
  // Sparks
  SPARK_GLOW_R = 9, SPARK_CORE_R = 4,
  // Static texts
  SMALL_TITLE_X = 14, SMALL_TITLE_Y = 8, TITLE_Y = 110, TITLE_SHADOW_D = 3, TAGLINE_Y = 152, NG_LEVEL_Y = 178,
  GOLD_Y = 396, BEST_Y = 420, NOTICE_Y = 442, HELP_Y = 469, VERSION_ROOM = 294, VERSION_GAP = 24, RIGHT_X = 626,
  STATUS_Y = 8,
  // The NEW GAME + question.
  BOX_X = 48, BOX_Y = 80, BOX_W = 544, BOX_H = 320, BOX_R = 16, DIM_ALPHA = 190, ASK_TITLE_Y = 122, ASK_Y = 166,
  WARN_X = 72, WARN_Y = 186, WARN_W = 496, WARN_H = 86, WARN_R = 10, WARN_IN = 2, WARN_TITLE_Y = 206,
  WARN_LINE1_Y = 232, WARN_LINE2_Y = 252, KEEP_Y = 296, EFFECTS_Y = 320, SUSPENDED_Y = 341, BEGIN_Y = 364,
};
enum : u32 { HEALTH_PER_LEVEL = 50, DAMAGE_PER_LEVEL = 25, SPEED_PER_LEVEL = 10 };

const char* const GAME_TITLE = "KOLVARINE";
const char* const HELP_TEXT = "D-pad move  A select  MENU quit";
const char* const NO_CLOCK = "--:--";
const char* const ABANDON_QUESTION = "Abandon the suspended run? A yes  B no";

// Indexed by item id; the static_assert keeps the count equal to TITLE_ITEM_IDS.
const char* const item_labels[TITLE_ITEM_IDS] = {
    "CONTINUE", "CHOOSE A NIGHT", "POWER UPS", "COLLECTION & BESTIARY", "OPTIONS",
    "BANK",     "KEEP FILE",      "ACHIEVEMENTS", "NEW GAME +",
};
static_assert(sizeof item_labels / sizeof item_labels[0] == TITLE_ITEM_IDS);

// The version beside the small title when it would crowd the help line,
// else at the right end of the help line.
void draw_version() {
  i32 w = text_width(&font_ui, GAME_VERSION);
  // The help line is centred on 320. Right-aligned at 626, the version would start within 12 px of
  // the help line's right end whenever w exceeds 294 minus half the help width (626 - 320 = 306).
  // In that case it moves beside the small title, with y chosen so the bottoms of 'H' in both
  // fonts line up.
  if (w > VERSION_ROOM - text_width(&font_ui, HELP_TEXT) / 2) {
    const raster_glyph* big = font_glyph(&font_heading, 'H');
    const raster_glyph* small = font_glyph(&font_ui, 'H');
    i32 x = text_width(&font_heading, GAME_TITLE) + VERSION_GAP;
    i32 y = big->y_offset + SMALL_TITLE_Y + big->height - small->y_offset - small->height;
    draw_text(&font_ui, x, y, GAME_VERSION, VERSION_COLOUR, 255);
  } else {
    draw_text(&font_ui, RIGHT_X - w, centred_text_top(&font_ui, HELP_Y), GAME_VERSION, VERSION_COLOUR, 255);
  }
}

// Three passes put every glow under every core and every core under every dot. Each dot sits 3 px
// from its spark toward the orb at (g->x, g->y), and is skipped within 0.5 px or on NaN.
void draw_sparks(const game_state* g) {
  for (const title_spark& s : g->title_spark)
    if (s.active) stamp(SPARK_GLOW_R, SPARK_GLOW, s.x, s.y, 0.45f);
  for (const title_spark& s : g->title_spark)
    if (s.active) shade(SPARK_CORE_R, WHITE, s.x, s.y, 1.0f);
  for (const title_spark& s : g->title_spark) {
    if (!s.active) continue;
    f32 dx = g->x - s.x, dy = g->y - s.y;
    f32 d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0.5f)) continue;
    stamp(1, WHITE, s.x + 3.0f * dx / d, s.y + 3.0f * dy / d, 1.0f);
  }
}

void draw_twinkles(i32 y, i32 pill_w, f32 t) {
  for (i32 i = 0; i < 2; i++) {
    f32 x = (f32)(i == 0 ? CX - pill_w / 2 - TWINKLE_OUT : CX + pill_w / 2 + TWINKLE_OUT);
    // The two twinkles are half a turn apart in phase. a swings between about 0.1 and 1.0, so the
    // cross arms r run from 3.5 to 8 px.
    f32 a = 0.55f + 0.45f * fast_sin(3.0f * t + (f32)i * k_pi);
    f32 r = 3.0f + 5.0f * a;
    f32 fy = (f32)y;
    stamp(TWINKLE_RADIUS, TWINKLE, x, fy, a);
    add_line(TWINKLE, x - r, fy, x + r, fy, a);
    add_line(TWINKLE, x, fy - r, x, fy + r, a);
  }
}

// A white shine sweeps the gold pill during the first 40 ticks of every 120.
void draw_shine(u32 mode_tick, i32 y, i32 w, i32 pill_w) {
  i32 p = (i32)(mode_tick % SHINE_PERIOD);
  if (p >= SHINE_TICKS) return;
  // The bars' left edge starts 7 px inside the pill and moves (w + 6) / 40 px per tick. For
  // example, w 200 at tick 20 puts it 110 px inside.
  i32 x = CX - pill_w / 2 + p * (w + SHINE_TRAVEL_PAD) / SHINE_TICKS + SHINE_INSET;
  for (i32 j = 0; j < SHINE_BARS; j++, x += SHINE_BAR_W) {
    // k runs -8..6, giving alphas 28, 60, 92, 124, 124, 92, 60, 28: brightest in the middle.
    i32 k = 2 * j - SHINE_BARS;
    // Skips bars within 14 px of the pill's left end or about 15 px of its right end.
    if (!(x > SHINE_LEFT - pill_w / 2 && x + 1 < CX + pill_w / 2 - SHINE_RIGHT_PAD)) continue;
    i32 alpha = k < 0 ? 156 + 16 * k : 124 - 16 * k;
    fill_rect(x, y - NG_PILL_H / 2, SHINE_BAR_W, NG_PILL_H, WHITE, alpha);
  }
}

void draw_new_game_plus_item(const game_state* g, i32 y, const char* label, u32 selected, f32 t) {
  i32 w = text_width(&font_heading, label);
  i32 pill_w = w + NG_PAD;
  // A selected item gets a glow 8 px wider than the pill on each side, the solid pill, the shine
  // and dark text. Otherwise it gets a thinner faint pill with gold text. Twinkles are drawn
  // either way.
  if (selected) {
    round_rect(NG_GLOW_X - pill_w / 2, y - NG_GLOW_H / 2, w + NG_GLOW_PAD, NG_GLOW_H, NG_GLOW_R, TITLE_GOLD,
               NG_GLOW_ALPHA);
    round_rect(CX - pill_w / 2, y - NG_PILL_H / 2, pill_w, NG_PILL_H, NG_PILL_R, TITLE_GOLD, NG_PILL_ALPHA);
    draw_shine(g->mode_tick, y, w, pill_w);
    draw_text_centered(&font_heading, CX, y, label, PILL_TEXT_DARK, 255);
  } else {
    round_rect(CX - pill_w / 2, y - NG_FAINT_H / 2, pill_w, NG_FAINT_H, NG_FAINT_R, TITLE_GOLD, NG_FAINT_ALPHA);
    draw_text_centered(&font_heading, CX, y, label, TITLE_GOLD, 255);
  }
  draw_twinkles(y, pill_w, t);
}

void draw_menu(const game_state* g, f32 t) {
  u8 ids[TITLE_ITEM_IDS];
  u32 n = title_menu_items(g, ids, TITLE_ITEM_IDS);
  if (n == 0) return;
  title_menu_layout at = title_menu_place(n, ids[0]);
  i32 y = at.y;
  // While the abandon question is open it takes CHOOSE A NIGHT's place.
  u32 selected_id = g->title_ask ? (u32)TITLE_CHOOSE_NIGHT : (g->title_sel >= 0 ? (u32)g->title_sel : NO_ITEM);
  char label[TITLE_TEXT_MAX];
  for (u32 i = 0; i < n; i++) {
    u32 id = ids[i];
    u32 selected = id == selected_id;
    if (g->title_ask && id == TITLE_CHOOSE_NIGHT) std::snprintf(label, sizeof label, "%s", ABANDON_QUESTION);
    else title_item_label(g, id, label, sizeof label);
    if (!selected) draw_text_centered(&font_heading, CX + 1, y + 1, label, BLACK, ITEM_SHADOW_ALPHA);
    if (id == TITLE_NEW_GAME_PLUS) draw_new_game_plus_item(g, y, label, selected, t);
    else if (selected) draw_caption_pill(CX, y, label);
    else draw_text_centered(&font_heading, CX, y, label, TAGLINE, 255);
    // CONTINUE adds the suspended run's summary 23 px below and moves later items down by the
    // layout's gap.
    if (id == TITLE_CONTINUE) {
      char summary[TITLE_TEXT_MAX];
      title_summary_text(g, summary, sizeof summary);
      draw_text_centered(&font_ui, CX, y + SUMMARY_DY, summary, MUTED, 255);
      y += at.gap;
    }
    y += at.step;
  }
}

}  // namespace

// Up to five items start at 214 with step 34, and six with step 28. From seven items, CONTINUE
// first gives y 350 - 24 * (n - 1) with step 24 and gap 22 (seven items: 206). Otherwise step 26
// from 214 holds while the span stays under 159 (seven items: 156); eight items give 372 - 24 * 7
// = 204.
title_menu_layout title_menu_place(u32 n, u32 first_id) {
  i32 lines = (i32)n - 1;
  i32 few_gap = first_id == TITLE_CONTINUE ? FEW_GAP : 0;
  if (n <= (u32)FEW_ITEMS) return {MENU_TOP, FEW_STEP, few_gap};
  if (n == (u32)SIX_ITEMS) return {MENU_TOP, SIX_STEP, few_gap};
  if (first_id == TITLE_CONTINUE) return {CONTINUE_BASE - MANY_STEP * lines, MANY_STEP, MANY_GAP};
  if (PLAIN_STEP * lines < PLAIN_ROOM) return {MENU_TOP, PLAIN_STEP, 0};
  return {PLAIN_BASE - MANY_STEP * lines, MANY_STEP, 0};
}

// The best first-night run over the 8 entries (light by light, STANDARD then
// QUICK): the longest, on equal time the higher level; empty entries skipped.
void title_best_text(const meta_progress* m, char* out, size_t size) {
  i32 best_light = -1;
  u32 best_s = 0, best_lv = 0;
  for (u32 light = 0; light < 4; light++) {
    for (u32 mode = 0; mode < 2; mode++) {
      u32 s = m->best[light][mode][0], lv = m->best[light][mode][1];
      if (s == 0 && lv == 0) continue;
      // Strict comparisons keep the earlier light on a full tie. An entry whose time and level are
      // both zero counts as empty.
      if (best_light < 0 || s > best_s || (s == best_s && lv > best_lv)) {
        best_light = (i32)light;
        best_s = s;
        best_lv = lv;
      }
    }
  }
  if (best_light < 0) {
    std::snprintf(out, size, "no runs yet");
    return;
  }
  char time[24];
  format_minutes_seconds(time, sizeof time, best_s);
  std::snprintf(out, size, "BEST %s  LV %u  %s", time, best_lv, light_name((u32)best_light));
}

void title_notice_text(const game_state* g, char* out, size_t size) {
  if (g->title_msg == 1) std::snprintf(out, size, "suspended run damaged - %u gold banked", g->title_msg_gold);
  else if (g->title_msg == 2) std::snprintf(out, size, "suspended run is from an older version");
  else if (size > 0) out[0] = 0;
}

void title_item_label(const game_state* g, u32 id, char* out, size_t size) {
  if (id == TITLE_BANK) {
    char gold[24];
    format_thousands(gold, (i32)sizeof gold, g->sav.sav_gold);
    std::snprintf(out, size, "BANK %s GOLD", gold);
  } else if (id == TITLE_NEW_GAME_PLUS) {
    // The label names the next level, meta_ng_plus + 1, added in unsigned long long so it cannot
    // wrap; ids past the table give an empty label.
    std::snprintf(out, size, "NEW GAME + %llu", (unsigned long long)g->meta.meta_ng_plus + 1ull);
  } else {
    std::snprintf(out, size, "%s", id < TITLE_ITEM_IDS ? item_labels[id] : "");
  }
}

// The header was checked whole when the file was read, but its light and
// night are still only bytes from a file: names come from range-checked ids.
void title_summary_text(const game_state* g, char* out, size_t size) {
  const run_save_header* h = &g->sav;
  char time[24];
  // Milliseconds become whole seconds, so 125000 prints 2:05. An orb id out of range prints ?. A
  // night of 0 or at least NIGHTS prints no name, and a name longer than four bytes loses its
  // first four.
  format_minutes_seconds(time, sizeof time, h->sav_t_ms / 1000u);
  const char* light = h->sav_orb < LIGHT_KINDS ? light_name(h->sav_orb) : "?";
  const char* quick = (h->sav_packed & PACK_BYTE) == RUN_QUICK ? "  QUICK" : "";
  u32 night = (h->sav_packed >> RUN_NIGHT_SHIFT) & PACK_BYTE;
  const char* gap = "";
  const char* name = "";
  if (night != 0 && night < NIGHTS) {
    name = night_name(night);
    if (std::strlen(name) > (size_t)THE_PREFIX) name += THE_PREFIX;
    gap = "  ";
  }
  std::snprintf(out, size, "%s  LV %u  %s%s%s%s", time, h->sav_level, light, quick, gap, name);
}

void title_status_text(const frame_stats* stats, char* out, size_t size) {
  if (!stats) {
    std::snprintf(out, size, "%s", NO_CLOCK);
    return;
  }
  // With no stats or no clock the line shows --:--; a negative battery drops the BAT part.
  const char* clock = stats->clock ? stats->clock : NO_CLOCK;
  if (stats->battery >= 0) std::snprintf(out, size, "BAT %d%%   %s", stats->battery, clock);
  else std::snprintf(out, size, "%s", clock);
}

void title_ngplus_effects_text(const game_state* g, char* out, size_t size) {
  // For example, meta_ng_plus 1 gives n 2: +100% health, +50% damage, +20% speed.
  unsigned long long n = (unsigned long long)g->meta.meta_ng_plus + 1ull;
  std::snprintf(out, size, "Enemies and bosses: +%llu%% health   +%llu%% damage   +%llu%% speed", HEALTH_PER_LEVEL * n,
                DAMAGE_PER_LEVEL * n, SPEED_PER_LEVEL * n);
}

void draw_title_layer(const game_state* g, screen_cache* c) {
  char text[TITLE_TEXT_MAX];
  // draw_gradient_backdrop makes title_layer the target, so everything below lands in the layer.
  // row_uniform_map runs last, over the finished pixels.
  draw_gradient_backdrop(c->title_layer, 10, 8, 30, 40, 16, 66);
  draw_text(&font_heading, SMALL_TITLE_X, SMALL_TITLE_Y, GAME_TITLE, TITLE_CYAN, 255);
  draw_text_centered(&font_title, CX + TITLE_SHADOW_D, TITLE_Y + TITLE_SHADOW_D, GAME_TITLE, BLACK, SHADOW_ALPHA);
  draw_text_centered(&font_title, CX, TITLE_Y, GAME_TITLE, WHITE, 255);
  draw_text_centered(&font_heading, CX, TAGLINE_Y, "the dark is endless - so are you", TAGLINE, TAGLINE_ALPHA);
  if (g->meta.meta_ng_plus != 0) {
    // Shows the current level, while the menu item names the next one.
    std::snprintf(text, sizeof text, "NEW GAME + %u", g->meta.meta_ng_plus);
    draw_text_centered(&font_ui, CX, NG_LEVEL_Y, text, TITLE_GOLD, 255);
  }
  char gold[24];
  format_thousands(gold, (i32)sizeof gold, g->meta.meta_gold);
  std::snprintf(text, sizeof text, "GOLD %s", gold);
  draw_text_centered(&font_heading, CX, GOLD_Y, text, TITLE_GOLD, 255);
  title_best_text(&g->meta, text, sizeof text);
  draw_text_centered(&font_ui, CX, BEST_Y, text, MUTED, 255);
  title_notice_text(g, text, sizeof text);
  if (text[0]) draw_text_centered(&font_ui, CX, NOTICE_Y, text, NOTICE_RED, 255);
  draw_text_centered(&font_ui, CX, HELP_Y, HELP_TEXT, HELP_COLOUR, 255);
  draw_version();
  row_uniform_map(c->title_layer, c->title_rows);
}

void draw_ngplus_prompt(const game_state* g, screen_cache* c) {
  char text[TITLE_TEXT_MAX];
  raster_set_target(c->overlay_layer);
  fill_rect(0, 0, RASTER_W, RASTER_H, DIM, DIM_ALPHA);
  round_rect(BOX_X, BOX_Y, BOX_W, BOX_H, BOX_R, CARD, 255);
  draw_rect_outline(BOX_X, BOX_Y, BOX_W, BOX_H, TITLE_GOLD, 255);
  title_item_label(g, TITLE_NEW_GAME_PLUS, text, sizeof text);
  draw_text_centered(&font_title, CX, ASK_TITLE_Y, text, TITLE_GOLD, 255);
  draw_text_centered(&font_heading, CX, ASK_Y, "Start again from THE FIRST NIGHT?", WHITE, 255);
  // Drawing the inner back 2 px in, with a radius 1 smaller, leaves a 2 px border in the edge
  // colour.
  round_rect(WARN_X, WARN_Y, WARN_W, WARN_H, WARN_R, WARN_EDGE, 255);
  round_rect(WARN_X + WARN_IN, WARN_Y + WARN_IN, WARN_W - 2 * WARN_IN, WARN_H - 2 * WARN_IN, WARN_R - 1, WARN_BACK,
             255);
  draw_text_centered(&font_heading, CX, WARN_TITLE_Y, "Only THE FIRST NIGHT stays open.", WARN_TITLE, 255);
  draw_text_centered(&font_ui, CX, WARN_LINE1_Y, "Every later night locks again until you clear", WARN_TEXT, 255);
  draw_text_centered(&font_ui, CX, WARN_LINE2_Y, "the night that opens it in STANDARD.", WARN_TEXT, 255);
  draw_text_centered(&font_ui, CX, KEEP_Y, "You keep all POWER UPS, gold, orbs, unlocks and records.", TAGLINE, 255);
  title_ngplus_effects_text(g, text, sizeof text);
  draw_text_centered(&font_ui, CX, EFFECTS_Y, text, EFFECTS, 255);
  if (g->sav_state == 1)
    draw_text_centered(&font_ui, CX, SUSPENDED_Y, "Your suspended run stays as it was: CONTINUE resumes it.", MUTED,
                       255);
  draw_text_centered(&font_heading, CX, BEGIN_Y, "A begin   B cancel", WHITE, 255);
}

void draw_title(const game_state* g, screen_cache* c, const frame_stats* stats, u32* back) {
  // The update has to come before backdrop_copy so the copy takes the current layer. back becomes
  // the target only after the copy.
  if (c->title_key != g->title_gen) screen_cache_update(g, c);
  backdrop_copy(back, c->title_layer, c->title_rows);
  raster_set_target(back);
  // For example, tick 180 gives t 3.0, which drives the twinkle phases.
  f32 t = (f32)g->mode_tick / 60.0f;
  draw_warp_stars(g, 1.0f);
  draw_sparks(g);
  draw_particles(g, 0, 0.0f, 0.0f);
  draw_rings_and_waves(g, 0, 0.0f, 0.0f);
  draw_player_orb(g, g->mode_tick, g->x, g->y, 0.0f, 0.0f, t);
  draw_menu(g, t);
  char status[TITLE_TEXT_MAX];
  title_status_text(stats, status, sizeof status);
  draw_text_right(&font_heading, RIGHT_X, STATUS_Y, status, STATUS_COLOUR, 255);
}
