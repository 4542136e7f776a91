/*
 * Draws the changing parts of the in-run top bar each frame over the cached background.
 * draw_hud_top_bar runs the pieces in a fixed order, reusing one 40-byte buffer for the level,
 * clock, HP, left and gold texts. Each public text helper fills a caller's buffer and returns the
 * colour to draw it in. The XP bar, NOVA pips and loadout read the game record directly, the slot
 * icons come from the screen cache's small icon strip, and the pinned achievement chip draws last,
 * only while simply playing.
 */
#include "render/hud_top_bar.h"

#include <cmath>
#include <cstdio>

#include "game/floor_to_i32.h"
#include "game/loadout.h"
#include "platform/font.h"
#include "platform/raster.h"
#include "progress/achievements.h"
#include "progress/catalogue.h"
#include "render/achievements_panel.h"
#include "render/screen_cache.h"
#include "render/ui_kit.h"

namespace {

enum : u32 {
  WHITE = 0xFFFFFF, PIP_FULL = 0xD9B8FF, PIP_EMPTY = 0x3A3160, METER_COLOUR = 0x6A5C90, SLOT_EDGE = 0x5A4FA8,
  CHIP_BACK = 0x07061A, CHIP_ALPHA = 205, ACH_PIN_LAST = 30,
  METER_STEP = 80, CLOCK_LATE_S = 870, EVO_FLASH_BIT = 1u << 2,
};
enum : i32 {
  LV_X = 168, SECOND_LINE_Y = 16, CLOCK_X = 320, CLOCK_Y = 13, HP_RIGHT_X = 472, PIP_Y = 21, PIP_SIZE = 10,
  SLOT_Y = 2, SLOT_BOX = 24, SLOT_STEP = 26, WEAPON_X = 4, PASSIVE_X = 482, CHIP_X = 10, CHIP_Y = 451,
  CHIP_ROW = 462, CHIP_TEXT_X = 28, NG_PLUS_X = 626, NG_PLUS_Y = 43,
};
const i32 pip_x[2] = {301, 329};

void draw_xp_bar(const game_state* g) {
  i32 w = hud_xp_width(g);
  // A level flash paints the whole width white, hiding the fill.
  if (g->level_flash != 0) fill_rect(0, HUD_XP_Y, RASTER_W, HUD_XP_H, WHITE, 255);
  else if (w > 0) fill_rect(0, HUD_XP_Y, w, HUD_XP_H, HUD_XP_COLOUR, 255);
  // The pulse marks the bar's last 3 pixels. For w below 3 it starts at x 0, so w 2 gives a marker
  // at 0..2.
  if (w > 0 && g->xp_pulse != 0) fill_rect((w > 3 ? w : 3) - 3, HUD_XP_Y, 3, HUD_XP_H, WHITE, 255);
}

void draw_nova_pips(const game_state* g) {
  for (i32 i = 0; i < 2; i++) {
    u32 colour = PIP_EMPTY;
    // Only the highest full pip flashes white on a NOVA pulse.
    if (g->charges > i) colour = (i == g->charges - 1 && g->nova_pulse != 0) ? WHITE : PIP_FULL;
    round_rect(pip_x[i], PIP_Y, PIP_SIZE, PIP_SIZE, PIP_SIZE / 2, colour, 255);
    // The meter grows inside the next empty pip, so it never shows with both charges full. For
    // meter 240 and no charges: m is 3, the corner radius is 240/160 = 1, and a 3-pixel square
    // sits centred on (306, 26).
    if (i == g->charges && g->meter >= (i32)METER_STEP) {
      i32 m = g->meter / (i32)METER_STEP;
      i32 cx = pip_x[i] + PIP_SIZE / 2, cy = PIP_Y + PIP_SIZE / 2;
      round_rect(cx - m / 2, cy - m / 2, m, m, g->meter / (2 * (i32)METER_STEP), METER_COLOUR, 255);
    }
  }
}

// One loadout slot: its small icon, frame and level.
void draw_slot(const screen_cache* c, i32 x, u32 icon, u32 level, u32 frame, u32 double_frame, bool show_level) {
  // Icons sit one under another in the strip, icon n at row n × SMALL_ICON_PX. An id past the
  // strip still gets its frame and level.
  if (icon < CACHE_SMALL_ICON_IDS)
    blit(c->small_icons, SMALL_ICON_PX, 0, (i32)(icon * SMALL_ICON_PX), SMALL_ICON_PX, SMALL_ICON_PX, x + 2, 4);
  draw_rect_outline(x, SLOT_Y, SLOT_BOX, SLOT_BOX, frame, 255);
  if (double_frame) draw_rect_outline(x + 1, SLOT_Y + 1, SLOT_BOX - 2, SLOT_BOX - 2, frame, 255);
  if (!show_level) return;
  char t[16];
  std::snprintf(t, sizeof t, "%u", level);
  // The black copy one pixel down and right is a shadow under the white level.
  draw_text_right(&font_ui, x + 23, 10, t, 0x000000, 255);
  draw_text_right(&font_ui, x + 22, 9, t, WHITE, 255);
}

void draw_loadout(const game_state* g, const screen_cache* c) {
  for (i32 i = 0; i < 6; i++) {
    const weapon_slot* w = &g->weapon_slot[i];
    // An empty slot is skipped, but x comes from the index, so later slots keep their places.
    if (w->id < 0) continue;
    i32 x = WEAPON_X + SLOT_STEP * i;
    // Evolved weapons show a gold frame and no level. A weapon whose evo_flash has bit 2 set gets
    // a doubled gold frame with its level.
    if (w->evolved) draw_slot(c, x, weapon_slot_icon_id(w), w->level, HUD_GOLD, 0, false);
    else if (g->evo_flash[i] & EVO_FLASH_BIT) draw_slot(c, x, weapon_slot_icon_id(w), w->level, HUD_GOLD, 1, true);
    else draw_slot(c, x, weapon_slot_icon_id(w), w->level, SLOT_EDGE, 0, true);
  }
  for (i32 i = 0; i < 6; i++) {
    const passive_slot* p = &g->passive_slot[i];
    if (p->id < 0) continue;
    draw_slot(c, PASSIVE_X + SLOT_STEP * i, (u32)p->id, p->level, SLOT_EDGE, 0, true);
  }
}

void draw_pinned_chip(const game_state* g) {
  u32 pin = g->meta.ach_pin;
  // The pin is 1-based, and only pins 1..30 draw, only in a plain run with no overlay and stress
  // off.
  if (g->stress != 0 || pin < 1 || pin > ACH_PIN_LAST || g->screen != SCREEN_RUN || g->rmode != RMODE_PLAYING ||
      g->overlay != OVERLAY_NONE)
    return;
  u32 a = pin - 1;
  achievement_progress p;
  achievement_progress_get(g, a, &p);
  char text[80];
  std::snprintf(text, sizeof text, "%s: %s", achievement_name(a), achievement_status_word(p.status));
  i32 w = text_width(&font_ui, text);
  u32 colour = achievement_status_colour(p.status);
  round_rect(CHIP_X, CHIP_Y, w + 24, 22, 7, CHIP_BACK, CHIP_ALPHA);
  round_rect(18, 460, 4, 4, 2, colour, 255);
  const raster_glyph* h = font_glyph(&font_ui, 'H');
  // The text's top is set so the middle of an 'H' lands on row 462, level with the status dot.
  draw_text(&font_ui, CHIP_TEXT_X, CHIP_ROW - h->y_offset - h->height / 2, text, colour, 255);
}

}  // namespace

i32 hud_xp_width(const game_state* g) {
  f32 v = g->xp_disp;
  // Written as a negated comparison so NaN, for which every comparison fails, is caught too.
  if (!(v > 0.0f)) v = 0.0f;  // NaN too
  if (v > 1.0f) v = 1.0f;
  // For example, xp_disp 0.5 gives 320 pixels.
  return (i32)(640.0f * v);
}

u32 hud_clock_text(const game_state* g, char* out, size_t size) {
  // Quick runs count up with t, other runs show tl; a negative time shows as 0:00. The late colour
  // always follows tl, from 870 s (14:30) on.
  i32 s = floor_to_i32(g->run_mode == RUN_QUICK ? g->t : g->tl);
  format_minutes_seconds(out, size, s < 0 ? 0u : (u32)s);
  return g->tl >= (f32)CLOCK_LATE_S ? (u32)HUD_CLOCK_LATE : (u32)WHITE;
}

u32 hud_hp_text(const game_state* g, char* out, size_t size) {
  // A fraction above 0 and below 1 shows as 1 instead of flooring to 0. The low colour starts
  // below a quarter of the maximum, so 24 of 100 is tinted and 25 is not.
  i32 hp = (g->hp > 0.0f && g->hp < 1.0f) ? 1 : floor_to_i32(g->hp);
  std::snprintf(out, size, "%d/%d", hp, floor_to_i32(g->hp_max));
  return g->hp < g->hp_max / 4.0f ? (u32)HUD_HP_LOW : (u32)WHITE;
}

u32 hud_left_text(const game_state* g, i32 battery, char* out, size_t size) {
  // The battery replaces the kill count only for 0..14; -1, as sent without stats, shows kills.
  if (battery >= 0 && battery <= HUD_BATTERY_WARN) {
    std::snprintf(out, size, "BAT %d%%", battery);
    return HUD_BATTERY_LOW;
  }
  char n[16];
  format_thousands(n, sizeof n, g->kills);
  std::snprintf(out, size, "K %s", n);
  return HUD_KILLS_COLOUR;
}

void draw_hud_top_bar(const game_state* g, const screen_cache* c, i32 battery) {
  draw_xp_bar(g);
  char t[40];
  std::snprintf(t, sizeof t, "LV %u", g->level);
  draw_text(&font_heading, LV_X, -1, t, WHITE, 255);
  u32 colour = hud_clock_text(g, t, sizeof t);
  draw_text_centered(&font_heading, CLOCK_X, CLOCK_Y, t, colour, 255);
  colour = hud_hp_text(g, t, sizeof t);
  draw_text_right(&font_heading, HP_RIGHT_X, -1, t, colour, 255);
  colour = hud_left_text(g, battery, t, sizeof t);
  draw_text(&font_ui, LV_X, SECOND_LINE_Y, t, colour, 255);
  char n[16];
  format_thousands(n, sizeof n, g->gold);
  std::snprintf(t, sizeof t, "G %s", n);
  draw_text_right(&font_ui, HP_RIGHT_X, SECOND_LINE_Y, t, HUD_GOLD, 255);
  draw_nova_pips(g);
  draw_loadout(g, c);
  if (g->ng_plus > 0) {
    std::snprintf(t, sizeof t, "NG+%u", g->ng_plus);
    draw_text_right(&font_ui, NG_PLUS_X, NG_PLUS_Y, t, HUD_GOLD, 255);
  }
  draw_pinned_chip(g);
}
