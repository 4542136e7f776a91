// Run overlays. Sections:
//   helpers        text placement, icons, numbers, the loadout rows
//   pause          the layer and the page drawn each frame
//   results        the layer (stats, weapon table, gold line, CLOSE TO) and
//                  the page (earned-achievement banners, footer)
//   READY, build view
#include "render/run_overlays.h"

#include <cstdio>
#include <cstring>

#include "game/floor_to_i32.h"
#include "game/loadout.h"
#include "game/menu_input.h"
#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "progress/achievements.h"
#include "progress/catalogue.h"
#include "render/draw_math.h"
#include "render/hud_top_bar.h"
#include "render/playfield.h"
#include "render/achievements_panel.h"
#include "render/screen_cache.h"
#include "render/ui_kit.h"

namespace {

// Colours are 0xRRGGBB, and the drawing calls take alpha as a separate argument. ACH_BITS keeps
// the low 30 bits of the run's achievement set, so both the banners and the footer count ignore
// any higher bit.
enum : u32 {
  WHITE = 0xFFFFFF, BLACK = 0x000000, DIM = 0x05040F, PANEL = 0x07061A, SOFT = 0xC9C2FF, MUTED = 0x968EC8,
  FOOTER = 0x8A82B8, DISABLED = 0x5A5280, OUTLINE = 0x2A2547, GOLD = 0xFFC23D, CYAN = 0x37E0FF,
  FAILED_RED = 0xFF8A9A, FADES_RED = 0xFF3040, SEED_GREY = 0x6A6298, SAVE_FAILED_RED = 0xFF5A5A,
  ACH_BITS = 0x3FFFFFFFu,  // achievements 0..29
};
// BANNER_FADE_IN and BANNER_HOLD_END split each banner's ticks into three phases: fade-in for
// 0..8, hold for 9..78, and fade-out from 79 up to BANNER_TICKS.
enum : i32 {
  SHADOW_OFFSET = 3, SHADOW_ALPHA = 140, PAUSE_DIM_ALPHA = 150, BUILD_DIM_ALPHA = 170,
  PAUSE_ROW_ABANDON = 3, PAUSE_ROW_X = 170, PAUSE_ROW_Y = 170, PAUSE_ROW_STEP = 36,
  STAT_LINE_STEP = 16, RESULTS_ROW_STEP = 26, WEAPON_ROW_STEP = 22, NEAR_ROW_STEP = 22, NEAR_SHOWN = 3,
  NEAR_BAR_W = 160, GOLD_LINE_WIDTH = 244, GREED_FIT_BELOW = 249, RING_TICKS = 24,
  BANNER_FADE_IN = 9, BANNER_HOLD_END = 79,
};

// The row order matches g->pause_sel and the index given to pause_row_enabled. draw_pause_page
// replaces the label of row PAUSE_ROW_ABANDON when the run's state calls for it.
const char* const pause_rows[PAUSE_ROWS] = {"RESUME", "OPTIONS", "SAVE & QUIT", "ABANDON RUN"};
// Each label lines up by index with the value built in the same slot of draw_results_stats.
const char* const stat_labels[5] = {"TIME", "LEVEL", "KILLS", "GOLD", "ORB"};
// These line up by index with the amounts array in results_gold_lines.
const char* const gold_sources[5] = {"pickups", "chests", "bosses", "clear", "other"};
// Indexed by achievement status. draw_pinned_panel uses the first word for any status of 5 or
// more.
const char* const status_words[5] = {"NOT ACTIVE", "ACTIVE", "FAILED", "COMPLETE", "EARNED"};

// ---- helpers ----------------------------------------------------------------

void text_on_line(i32 x, i32 y, const char* text, u32 colour) {
  // y goes through centred_text_top before drawing, so callers pass a line position rather than
  // the top of the glyphs.
  draw_text(&font_ui, x, centred_text_top(&font_ui, y), text, colour, 255);
}

// A large title with its shadow.
void big_text(const char* text, i32 x, i32 y, u32 colour) {
  // The shadow is drawn first, 3 px right and down at alpha 140, so the opaque title covers it.
  draw_text_centered(&font_title, x + SHADOW_OFFSET, y + SHADOW_OFFSET, text, BLACK, SHADOW_ALPHA);
  draw_text_centered(&font_title, x, y, text, colour, 255);
}

void blit_icon(const screen_cache* c, u32 id, i32 x, i32 y) {
  // An out-of-range id draws nothing instead of reading past the strip. Icons are stacked
  // vertically, so icon id starts id * ICON_PX rows down.
  if (id >= CACHE_ICON_IDS) return;
  blit(c->icons, ICON_PX, 0, (i32)(id * ICON_PX), ICON_PX, ICON_PX, x, y);
}

void blit_small_icon(const screen_cache* c, u32 id, i32 x, i32 y) {
  if (id >= CACHE_ICON_IDS) return;
  blit(c->small_icons, SMALL_ICON_PX, 0, (i32)(id * SMALL_ICON_PX), SMALL_ICON_PX, SMALL_ICON_PX, x, y);
}

// trunc(v + 0.5) within 0..2^32-1 (NaN gives 0).
u32 rounded_u32(double v) {
  // Adding 0.5 and then truncating rounds halves up: 2.5 gives 3 and 2.4 gives 2. Negative values
  // and NaN fail the v > 0 test and give 0, and very large values saturate.
  v += 0.5;
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return (u32)v;
}

void minutes_seconds(char* out, size_t size, f32 seconds) {
  // A negative time is clamped to 0 before the unsigned format.
  i32 s = floor_to_i32(seconds);
  format_minutes_seconds(out, size, s < 0 ? 0u : (u32)s);
}

// Where the two rows of six loadout slots go, and what their texts look like.
struct loadout_layout {
  i32 first_cx, step, weapon_y, passive_y;
  u32 level_colour;
  i32 show_dps;  // a damage-per-second line under each weapon
};
enum : i32 { SLOT_HALF = 20, SLOT_TEXT_DY = 50, SLOT_DPS_DY = 64 };

// The pause and build-view layouts share this code. Slot k is centred at first_cx + step * k, with
// weapons in one row and passives in another. In the pause layout (360, 46), slot 5 is centred at
// 590.
void draw_loadout_rows(const game_state* g, const screen_cache* c, const loadout_layout& l) {
  char t[24];
  for (i32 k = 0; k < (i32)LOADOUT_SLOTS; k++) {
    i32 cx = l.first_cx + l.step * k;
    const weapon_slot* w = &g->weapon_slot[k];
    if (!weapon_slot_held(w)) {
      // An empty slot shows an icon-sized outline. SLOT_HALF moves the left edge back from the
      // slot centre.
      draw_rect_outline(cx - SLOT_HALF, l.weapon_y, ICON_PX, ICON_PX, OUTLINE, 255);
    } else {
      blit_icon(c, weapon_slot_icon_id(w), cx - SLOT_HALF, l.weapon_y);
      // An evolved weapon shows EVO where its level would be.
      if (w->evolved) {
        draw_text_centered(&font_ui, cx, l.weapon_y + SLOT_TEXT_DY, "EVO", GOLD, 255);
      } else {
        std::snprintf(t, sizeof t, "LV %u", w->level);
        draw_text_centered(&font_ui, cx, l.weapon_y + SLOT_TEXT_DY, t, l.level_colour, 255);
      }
      if (l.show_dps) {
        // The rate is measured from w->got_t to the live time g->t, via overlay_dps.
        std::snprintf(t, sizeof t, "%u/s", overlay_dps(w->total, g->t, w->got_t));
        draw_text_centered(&font_ui, cx, l.weapon_y + SLOT_DPS_DY, t, SOFT, 255);
      }
    }
    const passive_slot* p = &g->passive_slot[k];
    if (!passive_slot_held(p)) {
      draw_rect_outline(cx - SLOT_HALF, l.passive_y, ICON_PX, ICON_PX, OUTLINE, 255);
    } else {
      // A passive's id is used directly as its index in the same icon strip.
      blit_icon(c, (u32)p->id, cx - SLOT_HALF, l.passive_y);
      std::snprintf(t, sizeof t, "LV %u", p->level);
      draw_text_centered(&font_ui, cx, l.passive_y + SLOT_TEXT_DY, t, l.level_colour, 255);
    }
  }
}

// The pinned achievement's panel shows outside stress runs.
u32 pinned_achievement(const game_state* g) {
  // Returns a 1-based achievement id, or 0 for no panel. Because 0 means none, the caller can test
  // the result directly in an if.
  u32 pin = g->meta.ach_pin;
  return g->stress == 0 && pin >= 1 && pin <= ACH_COUNT ? pin : 0u;
}

// ---- pause --------------------------------------------------------------------

enum : i32 {
  STATS_Y = 274, STATS_LEFT_X = 340, STATS_RIGHT_X = 484, HINTS_Y = 358, HINTS_MAX = 2,
  PIN_X = 24, PIN_Y = 310, PIN_W = 290, PIN_H = 88, PIN_TEXT_X = 36, PIN_RIGHT_X = 302, PIN_NAME_Y = 323,
  PIN_PROGRESS_Y = 343, PIN_CONDITION_Y = 365, PIN_WRAP_W = 266,
  CLOCK_Y_LOW = 428, CLOCK_Y_HIGH = 116,
};

// All ten lines are formatted first, then drawn as two columns of five. ARMOR truncates toward
// zero. MAGNET adds 0.5 before truncating, so positive values round to the nearest whole number.
void draw_pause_stats(const game_state* g) {
  char left[5][32], right[5][32];
  std::snprintf(left[0], sizeof left[0], "MIGHT x%.2f", (double)g->might);
  std::snprintf(left[1], sizeof left[1], "AREA x%.2f", (double)g->area);
  std::snprintf(left[2], sizeof left[2], "COOLDOWN x%.2f", (double)g->cooldown);
  std::snprintf(left[3], sizeof left[3], "AMOUNT +%d", g->amount);
  std::snprintf(left[4], sizeof left[4], "ARMOR %d", trunc_to_i32(g->armor));
  std::snprintf(right[0], sizeof right[0], "REGEN %.1f/s", (double)g->regen);
  std::snprintf(right[1], sizeof right[1], "SPEED x%.2f", (double)g->pspeed);
  std::snprintf(right[2], sizeof right[2], "DURATION x%.2f", (double)g->duration);
  std::snprintf(right[3], sizeof right[3], "MAGNET %d", trunc_to_i32(g->magnet + 0.5f));
  std::snprintf(right[4], sizeof right[4], "LUCK x%.2f", (double)g->luck);
  for (i32 i = 0; i < 5; i++) {
    text_on_line(STATS_LEFT_X, STATS_Y + STAT_LINE_STEP * i, left[i], SOFT);
    text_on_line(STATS_RIGHT_X, STATS_Y + STAT_LINE_STEP * i, right[i], SOFT);
  }
}

// Weapons ready to evolve first, then those whose evolution is known but
// whose partner passive is missing; two lines at most.
void draw_evolution_hints(const game_state* g) {
  char t[96];
  i32 lines = 0;
  // Bit k of the mask marks weapon slot k. Both loops share the lines counter, so the second loop
  // only fills what the first left over.
  u32 ready = evolution_ready_mask(g);
  for (u32 k = 0; k < LOADOUT_SLOTS && lines < HINTS_MAX; k++) {
    if ((ready & (1u << k)) == 0) continue;
    const weapon_slot* w = &g->weapon_slot[k];
    std::snprintf(t, sizeof t, "%s 8 + %s: open a chest", weapon_slot_name(w),
                  item_name((u32)evolution_partner((u32)w->id)));
    text_on_line(STATS_LEFT_X, HINTS_Y + STAT_LINE_STEP * lines++, t, GOLD);
  }
  for (u32 k = 0; k < LOADOUT_SLOTS && lines < HINTS_MAX; k++) {
    const weapon_slot* w = &g->weapon_slot[k];
    if (!weapon_slot_held(w) || w->evolved) continue;
    u32 id = (u32)w->id;
    // The weapon is skipped unless bit WEAPON_IDS + id of g->meta.found is set. It is also skipped
    // when the partner item's level is not 0.
    if ((g->meta.found & (1u << (WEAPON_IDS + id))) == 0) continue;
    u32 partner = (u32)evolution_partner(id);
    if (item_level(g, partner) != 0) continue;
    std::snprintf(t, sizeof t, "%s needs %s", weapon_slot_name(w), item_name(partner));
    text_on_line(STATS_LEFT_X, HINTS_Y + STAT_LINE_STEP * lines++, t, SOFT);
  }
}

void draw_pinned_panel(const game_state* g, u32 pin) {
  // pin comes 1-based from pinned_achievement. a is the 0-based index that the achievement calls
  // take.
  u32 a = pin - 1;
  achievement_progress p;
  achievement_progress_get(g, a, &p);
  // FAILED is red, statuses up to ACH_ACTIVE are cyan, and every other status is gold. The status
  // word and progress text share this colour.
  u32 colour = p.status == ACH_FAILED ? FAILED_RED : (p.status <= ACH_ACTIVE ? CYAN : GOLD);
  const char* word = p.status < 5 ? status_words[p.status] : status_words[0];
  round_rect(PIN_X, PIN_Y, PIN_W, PIN_H, 10, PANEL, 220);
  text_on_line(PIN_TEXT_X, PIN_NAME_Y, achievement_name(a), WHITE);
  draw_text_right(&font_ui, PIN_RIGHT_X, centred_text_top(&font_ui, PIN_NAME_Y), word, colour, 255);
  char progress[128];
  achievement_progress_text(a, &p, progress, sizeof progress);
  text_on_line(PIN_TEXT_X, PIN_PROGRESS_Y, progress, colour);
  // The condition text wraps to at most two lines within 266 px.
  draw_wrapped_text(PIN_TEXT_X, centred_text_top(&font_ui, PIN_CONDITION_Y), PIN_WRAP_W, 2, p.text, SOFT);
}

void draw_pause_run_line(const game_state* g) {
  char clock[16], kills[16], gold[16], line[96];
  hud_clock_text(g, clock, sizeof clock);
  format_thousands(kills, sizeof kills, g->kills);
  format_thousands(gold, sizeof gold, g->gold);
  // The seed is printed as eight zero-padded hex digits.
  std::snprintf(line, sizeof line, "%s   LV %u   K %s   G %s   SEED %08x", clock, g->level, kills, gold, g->seed);
  draw_text_centered(&font_ui, 320, 408, line, MUTED, 255);
}

// ---- results ------------------------------------------------------------------

enum : i32 {
  RESULTS_STATS_Y = 128, RESULTS_LABEL_X = 56, RESULTS_VALUE_X = 290, TABLE_X = 312, TABLE_NAME_X = 336,
  TABLE_LV_X = 470, TABLE_DAMAGE_X = 548, TABLE_DPS_X = 600, TABLE_ROW_Y = 149, GOLD_X = 56, NEAR_X = 56,
  NEAR_TITLE_Y = 296, NEAR_ROW_Y = 316, NEAR_BAR_X = 260, NEAR_BAR_DY = 5, NEAR_VALUE_X = 588, SEED_X = 596,
  SEED_Y = 446, SAVE_FAILED_X = 48, BANNER_X = 320, BANNER_Y = 392,
};

void draw_results_stats(const game_state* g) {
  char v[5][32];
  // In RUN_QUICK the time shown is t_end doubled.
  f32 secs = g->run_mode == RUN_QUICK ? g->t_end * 2.0f : g->t_end;
  minutes_seconds(v[0], sizeof v[0], secs);
  std::snprintf(v[1], sizeof v[1], "%u", g->level);
  format_thousands(v[2], sizeof v[2], g->kills);
  format_thousands(v[3], sizeof v[3], g->gold);
  std::snprintf(v[4], sizeof v[4], "%s", light_name(g->orb));
  for (i32 i = 0; i < 5; i++) {
    i32 y = RESULTS_STATS_Y + RESULTS_ROW_STEP * i;
    draw_text(&font_heading, RESULTS_LABEL_X, y, stat_labels[i], MUTED, 255);
    draw_text_right(&font_heading, RESULTS_VALUE_X, y, v[i], WHITE, 255);
  }
}

void draw_weapon_table(const game_state* g, const screen_cache* c) {
  draw_text(&font_ui, TABLE_X, RESULTS_STATS_Y, "WEAPON", MUTED, 255);
  draw_text_right(&font_ui, TABLE_LV_X, RESULTS_STATS_Y, "LV", MUTED, 255);
  draw_text_right(&font_ui, TABLE_DAMAGE_X, RESULTS_STATS_Y, "DAMAGE", MUTED, 255);
  draw_text_right(&font_ui, TABLE_DPS_X, RESULTS_STATS_Y, "DPS", MUTED, 255);
  // best ends as the held slot with the largest total. The comparison is strict, so a tie keeps
  // the earlier slot. When nothing is held, best stays -1 and no row turns gold.
  i32 best = -1;
  for (i32 k = 0; k < (i32)LOADOUT_SLOTS; k++) {
    const weapon_slot* w = &g->weapon_slot[k];
    if (weapon_slot_held(w) && (best < 0 || w->total > g->weapon_slot[best].total)) best = k;
  }
  char t[24];
  // r counts only drawn rows, so held weapons pack upward without gaps for empty slots.
  i32 r = 0;
  for (i32 k = 0; k < (i32)LOADOUT_SLOTS; k++) {
    const weapon_slot* w = &g->weapon_slot[k];
    if (!weapon_slot_held(w)) continue;
    i32 y = TABLE_ROW_Y + WEAPON_ROW_STEP * r;
    u32 colour = k == best ? GOLD : WHITE;
    // The small icon sits one pixel above the text row.
    blit_small_icon(c, weapon_slot_icon_id(w), TABLE_X, y - 1);
    draw_text(&font_ui, TABLE_NAME_X, y, weapon_slot_name(w), colour, 255);
    std::snprintf(t, sizeof t, "%u", w->level);
    draw_text_right(&font_ui, TABLE_LV_X, y, t, colour, 255);
    format_thousands(t, sizeof t, rounded_u32((double)w->total));
    draw_text_right(&font_ui, TABLE_DAMAGE_X, y, t, colour, 255);
    // Uses t_end instead of the live t, so the rate covers the span that ends when the run ended.
    std::snprintf(t, sizeof t, "%u/s", overlay_dps(w->total, g->t_end, w->got_t));
    draw_text_right(&font_ui, TABLE_DPS_X, y, t, colour, 255);
    r++;
  }
}

// Appends sep (only when the line is not empty) and piece to line, cut to fit.
void append_piece(char* line, const char* sep, const char* piece) {
  size_t n = std::strlen(line);
  // The remaining room bounds the write, so an overlong piece is cut at GOLD_LINE_MAX. line must
  // already be terminated, because strlen finds the end.
  std::snprintf(line + n, GOLD_LINE_MAX - n, "%s%s", n != 0 ? sep : "", piece);
}

// line + sep + piece as they would read, for measuring.
i32 width_with(const char* line, const char* sep, const char* piece) {
  char wider[GOLD_LINE_MAX];
  // Works on a copy, so measuring never changes the real line.
  std::snprintf(wider, sizeof wider, "%s", line);
  append_piece(wider, sep, piece);
  return text_width(&font_ui, wider);
}

void draw_gold_lines(const game_state* g) {
  // Line centres by the number of lines: a single line sits between the
  // first two rows.
  static const i32 centres[GOLD_LINES][GOLD_LINES] = {{268}, {262, 276}, {262, 276, 290}};
  char lines[GOLD_LINES][GOLD_LINE_MAX];
  u32 n = results_gold_lines(g, lines);
  // n is 1 to 3, so n - 1 is a valid row. With two lines, they are centred at 262 and 276.
  for (u32 i = 0; i < n; i++) text_on_line(GOLD_X, centres[n - 1][i], lines[i], MUTED);
}

void draw_close_to(const game_state* g) {
  // The section is hidden in stress runs and when no achievement is near.
  if (g->stress != 0 || g->res_near_n == 0) return;
  draw_text(&font_ui, NEAR_X, NEAR_TITLE_Y, "CLOSE TO", MUTED, 255);
  const u32 ids[NEAR_SHOWN] = {g->res_near0, g->res_near1, g->res_near2};
  // Shows at most three rows, however large res_near_n is.
  u32 n = g->res_near_n < (u32)NEAR_SHOWN ? g->res_near_n : (u32)NEAR_SHOWN;
  for (u32 j = 0; j < n; j++) {
    u32 a = ids[j], cur = g->res_near0_v[j], max = g->res_near0_max[j];
    i32 y = NEAR_ROW_Y + NEAR_ROW_STEP * (i32)j;
    draw_text(&font_ui, NEAR_X, y, achievement_name(a), WHITE, 255);
    round_rect(NEAR_BAR_X, y + NEAR_BAR_DY, NEAR_BAR_W, 6, 3, OUTLINE, 255);
    if (max != 0) {
      // A value past its target fills the track and no more.
      u64 w = (u64)NEAR_BAR_W * (cur < max ? cur : max) / max;
      // A width of 0 or 1 is skipped, so a tiny fraction shows only the track.
      if (w > 1) round_rect(NEAR_BAR_X, y + NEAR_BAR_DY, (i32)w, 6, 3, CYAN, 255);
    }
    char c_text[16], m_text[16], t[40];
    format_achievement_value(c_text, sizeof c_text, a, cur);
    format_achievement_value(m_text, sizeof m_text, a, max);
    std::snprintf(t, sizeof t, "%s/%s", c_text, m_text);
    draw_text_right(&font_ui, NEAR_VALUE_X, y, t, SOFT, 255);
  }
}

void draw_banner(const game_state* g, u32 rt) {
  u32 c = 0;
  // c stays 0 when no banner shows. For the first 24 ticks the ring grows from radius 20 toward
  // 160 while fading from 1 toward 0; at c = 12 the radius is 90 and the alpha 0.5.
  i32 a = results_banner(g, rt, &c);
  if (a < 0) return;
  const achievement_def* d = &achievement_defs[a];
  char t[64];
  // An achievement without an unlock shows its gold reward. One with an unlock shows the
  // unlockable's name instead.
  if (d->unlock == UNLOCK_NONE) std::snprintf(t, sizeof t, "%s +%d GOLD", d->name, (i32)d->gold);
  else std::snprintf(t, sizeof t, "UNLOCKED: %s", unlockable_name(d->unlock));
  if (c < (u32)RING_TICKS)
    ring(GOLD, 3, (f32)BANNER_X, (f32)BANNER_Y, 20.0f + 140.0f * (f32)c / (f32)RING_TICKS,
         1.0f - (f32)c / (f32)RING_TICKS);
  banner_alphas al = results_banner_alpha(c);
  // The shadow is offset one pixel and uses the phase's shadow alpha.
  draw_text_centered(&font_heading, BANNER_X + 1, BANNER_Y + 1, t, BLACK, al.shadow);
  draw_text_centered(&font_heading, BANNER_X, BANNER_Y, t, GOLD, al.text);
}

void copy_layer(u32* back, const u32* layer) {
  // The whole cached layer replaces the back buffer. Retargeting then sends the frame's moving
  // parts to the back buffer, not the cache.
  std::memcpy(back, layer, RASTER_PIXELS * sizeof(u32));
  raster_set_target(back);
}

}  // namespace

// ---- pause ----------------------------------------------------------------------

void draw_pause(const game_state* g, screen_cache* c) {
  // The playfield is first drawn into pause_layer. That layer then becomes the target and is
  // dimmed at alpha 150 under the panels.
  draw_playfield(g, c, 0, -1, c->pause_layer);
  raster_set_target(c->pause_layer);
  fill_rect(0, 0, RASTER_W, RASTER_H, DIM, PAUSE_DIM_ALPHA);
  big_text("PAUSED", 320, 84, WHITE);
  round_rect(328, 136, 296, 252, 12, PANEL, 200);
  // Slots start at x 360 and step 46; weapons sit at y 146 and passives at 206. DPS lines are off.
  draw_loadout_rows(g, c, loadout_layout{360, 46, 146, 206, SOFT, 0});
  draw_pause_stats(g);
  draw_evolution_hints(g);
  if (u32 pin = pinned_achievement(g)) draw_pinned_panel(g, pin);
  draw_pause_run_line(g);
  draw_text_centered(&font_ui, 320, 456,
                     g->stress ? "A select   START/B resume   MENU quit"
                               : "A select   START/B resume   MENU save and quit",
                     FOOTER, 255);
  // Records the generation that was drawn. draw_pause_page asks for a rebuild only when pause_gen
  // no longer matches.
  c->pause_key = g->pause_gen;
}

void draw_pause_page(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back) {
  // A stale key runs the full cache update, which rebuilds the layer through draw_pause before the
  // copy.
  if (c->pause_key != g->pause_gen) screen_cache_update(g, c);
  copy_layer(back, c->pause_layer);
  for (i32 i = 0; i < PAUSE_ROWS; i++) {
    const char* label = pause_rows[i];
    // The last row shows the confirmation prompt while abandon_ask is set, END RUN on a cleared
    // run, and ABANDON RUN otherwise.
    if (i == PAUSE_ROW_ABANDON) {
      if (g->abandon_ask) label = "ABANDON?  A yes  B no";
      else if (g->cleared) label = "END RUN";
    }
    i32 y = PAUSE_ROW_Y + PAUSE_ROW_STEP * i;
    // The selected row is drawn as a pill. Other rows use SOFT, or DISABLED where
    // pause_row_enabled says no.
    if (i == g->pause_sel) draw_caption_pill(PAUSE_ROW_X, y, label);
    else draw_text_centered(&font_heading, PAUSE_ROW_X, y, label, pause_row_enabled(g, (u32)i) ? SOFT : DISABLED, 255);
  }
  char line[48];
  // stats or its clock may be null, in which case the clock shows --:--. A negative battery value
  // leaves out the battery part.
  const char* clock = stats && stats->clock ? stats->clock : "--:--";
  if (stats && stats->battery >= 0) std::snprintf(line, sizeof line, "BAT %d%%   %s", stats->battery, clock);
  else std::snprintf(line, sizeof line, "%s", clock);
  // The line sits at y 116 while a pinned panel shows and at 428 otherwise.
  draw_text_centered(&font_ui, 320, pinned_achievement(g) ? CLOCK_Y_HIGH : CLOCK_Y_LOW, line, MUTED, 255);
}

// ---- results ----------------------------------------------------------------------

u32 overlay_dps(f32 damage, f32 now, f32 taken) {
  // Computed in double. A zero, negative or NaN span gives 0. For example, 600 damage over 20 s
  // gives 30.
  double span = (double)now - (double)taken;
  if (!(span > 0.0)) return 0;
  return rounded_u32((double)damage / span);
}

u32 results_gold_lines(const game_state* g, char lines[GOLD_LINES][GOLD_LINE_MAX]) {
  const u32 amounts[5] = {g->gold_pickups, g->gold_chests, g->gold_bosses, g->gold_clear, g->gold_other};
  // Every line starts empty, so lines that are never filled stay valid empty strings.
  for (u32 i = 0; i < GOLD_LINES; i++) lines[i][0] = 0;
  u32 cur = 0, pieces = 0;
  char piece[48], n[16];
  for (u32 s = 0; s < 5; s++) {
    if (amounts[s] == 0) continue;
    format_thousands(n, sizeof n, amounts[s]);
    // Sources with a zero amount are skipped. Every piece after the first starts with "+ ", as in
    // "pickups 120" followed by "+ chests 30".
    std::snprintf(piece, sizeof piece, "%s%s %s", pieces ? "+ " : "", gold_sources[s], n);
    pieces++;
    // The last line takes whatever is left: only absurd amounts get there.
    if (cur + 1 < GOLD_LINES && lines[cur][0] != 0 && width_with(lines[cur], " ", piece) > GOLD_LINE_WIDTH) cur++;
    append_piece(lines[cur], " ", piece);
  }
  char greed[32];
  std::snprintf(greed, sizeof greed, "greed x%.1f", (double)g->greed);
  // The greed piece is checked with ", " and a threshold of 249 or more, rather than a space and
  // more than 244.
  if (cur + 1 < GOLD_LINES && lines[cur][0] != 0 && width_with(lines[cur], ", ", greed) >= GREED_FIT_BELOW) cur++;
  // Moved to a new line it starts it, without the comma.
  append_piece(lines[cur], ", ", greed);
  // Returns a line count from 1 to 3.
  return cur + 1;
}

void draw_results(const game_state* g, screen_cache* c) {
  draw_playfield(g, c, 0, -1, c->results_layer);
  raster_set_target(c->results_layer);
  round_rect(32, 48, 576, 416, 18, PANEL, 215);
  // end_cause 2 and 3 have their own titles. Any other value shows THE LIGHT FADES.
  if (g->end_cause == 2) big_text("ABANDONED", 320, 88, MUTED);
  else if (g->end_cause == 3) big_text("DAWN", 320, 88, GOLD);
  else big_text("THE LIGHT FADES", 320, 88, FADES_RED);
  draw_results_stats(g);
  draw_weapon_table(g, c);
  draw_gold_lines(g);
  draw_close_to(g);
  char t[24];
  std::snprintf(t, sizeof t, "SEED %08x", g->seed);
  draw_text_right(&font_ui, SEED_X, centred_text_top(&font_ui, SEED_Y), t, SEED_GREY, 255);
  if (g->save_failed) text_on_line(SAVE_FAILED_X, SEED_Y, "SAVE FAILED", SAVE_FAILED_RED);
  // Stores the generation drawn, which draw_results_page compares against results_gen.
  c->results_key = g->results_gen;
}

i32 results_banner(const game_state* g, u32 rt, u32* phase) {
  // Returns -1 when nothing is earned or rt is before BANNER_START_TICK.
  u32 earned = g->res_ach & ACH_BITS;
  if (earned == 0 || rt < BANNER_START_TICK) return -1;
  // k picks the k-th set bit in ascending id order. For example, with bits 2 and 5 earned and rt
  // 130: (130 - 24) / 90 = 1 and the phase is 16, so achievement 5 shows. Past the last banner,
  // the loop runs out and returns -1.
  u32 k = (rt - BANNER_START_TICK) / BANNER_TICKS;
  *phase = (rt - BANNER_START_TICK) % BANNER_TICKS;
  for (u32 a = 0; a < ACH_COUNT; a++) {
    if ((earned & (1u << a)) == 0) continue;
    if (k == 0) return (i32)a;
    k--;
  }
  return -1;
}

banner_alphas results_banner_alpha(u32 c) {
  // The fade-in lasts 9 ticks, with the shadow at half the text alpha. At c = 0 the text alpha is
  // 28 and the shadow 14; at c = 8 they are 255 and 127.
  if (c < (u32)BANNER_FADE_IN) return {(i32)((c + 1) * 255 / 9), (i32)((c + 1) * 255 / 18)};
  if (c < (u32)BANNER_HOLD_END) return {255, 127};
  // The fade-out uses left = 90 - c. At c = 79, left is 11, giving text 233 and shadow 116. From
  // 90 on both alphas are 0.
  u32 left = c < BANNER_TICKS ? BANNER_TICKS - c : 0;
  return {(i32)(left * 255 / 12), (i32)(left * 255 / 24)};
}

void draw_results_page(const game_state* g, screen_cache* c, uint32_t* back) {
  if (c->results_key != g->results_gen) screen_cache_update(g, c);
  copy_layer(back, c->results_layer);
  u32 rt = g->rmode_tick;
  // The footer is drawn at alpha 80 until tick 49, then fully opaque.
  i32 footer_alpha = rt < RESULTS_FOOTER_TICK ? 80 : 255;
  draw_banner(g, rt);
  draw_text_centered(&font_heading, 320, 418, g->stress ? "A again   B title" : "A again   B title   X power ups",
                     WHITE, footer_alpha);
  u32 earned = g->res_ach & ACH_BITS;
  if (g->stress == 0 && earned != 0) {
    char t[40];
    // The popcount of the masked set is the number of achievements earned this run.
    std::snprintf(t, sizeof t, "L1 earned this run: %d", __builtin_popcount(earned));
    draw_text_centered(&font_ui, 320, 465, t, CYAN, footer_alpha);
  }
}

// ---- READY, build view --------------------------------------------------------------

i32 ready_number(u32 overlay_tick) {
  // The digit drops by one every 20 ticks: ticks 0-19 show 3, 20-39 show 2, and 40 onward show 1
  // after the clamp. The u64 product stays correct for large ticks, and the signed result may fall
  // below 1 before the clamp.
  i64 n = 3 - (i64)(3 * (u64)overlay_tick / 60);
  return n < 1 ? 1 : (i32)n;
}

void draw_ready_countdown(const game_state* g) {
  char t[8];
  std::snprintf(t, sizeof t, "%d", ready_number(g->overlay_tick));
  // In level-up and chest modes the digit goes top right, with no ring.
  if (g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST) {
    big_text(t, 580, 70, WHITE);
    return;
  }
  // The ring is centred at g->x, g->y minus the camera. Its radius goes from 120 at tick 0 to 20
  // at tick 60; at tick 30 it is 70.
  ring(CYAN, 3, g->x - (f32)g->cam_x, g->y - (f32)g->cam_y, 120.0f - 100.0f * (f32)g->overlay_tick / 60.0f, 1.0f);
  big_text(t, 320, 160, WHITE);
}

void draw_build_view(const game_state* g, const screen_cache* c) {
  // Dims a box behind the rows. The rows then start at x 172 with a step of 56, show white levels
  // and include the DPS line.
  fill_rect(140, 100, 360, 200, DIM, BUILD_DIM_ALPHA);
  draw_loadout_rows(g, c, loadout_layout{172, 56, 112, 196, WHITE, 1});
}
