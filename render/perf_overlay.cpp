/*
 * Draws the perf figures as one, two or three text lines, choosing both the content and the
 * position from the screen, the overlay and the run mode. A null stats record is replaced by a
 * local zeroed one. The pause page, the menu-layer screens, the title, and the level-up, chest and
 * results modes each get a fixed placement and return early. Only the live playfield reaches the
 * three-line form, which adds the present time, the LOD, the live object counts and the camera
 * origin.
 */
#include "render/perf_overlay.h"

#include <cstdio>

#include "game/game_queries.h"
#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/ui_kit.h"

namespace {

enum : u32 { PERF_COLOUR = 0x9F98D0, ACH_PIN_LAST = 30 };
enum : i32 { PERF_X = 14, PERF_RIGHT_X = 626, PERF_LINE = 18 };

void line_at(i32 x, i32 y, const char* text) { draw_text(&font_ui, x, y, text, PERF_COLOUR, 255); }

}  // namespace

void draw_perf_overlay(const game_state* g, const frame_stats* stats) {
  // Used when stats is null, so every figure prints as 0; its battery field is set to -1.
  frame_stats zero = {};
  zero.battery = -1;
  const frame_stats* s = stats ? stats : &zero;
  // Shown in whole thousands and truncated, so 12345 operations print as "12k".
  u32 ops_k = raster_ops / 1000u;
  char a[160];
  std::snprintf(a, sizeof a, "%.0f FPS  render %.1f/%.1f ms  ops %uk  logic %.2fms", (double)s->fps,
                (double)s->render_ms, (double)s->render_peak_ms, ops_k, (double)s->logic_ms);

  // On the pause page the single full line is centred near the bottom only when stress is off and
  // the pin is 1..30. Otherwise the figures are split into two shorter left-aligned lines.
  if (g->screen == SCREEN_RUN && g->overlay == OVERLAY_PAUSED) {
    if (g->stress == 0 && g->meta.ach_pin >= 1 && g->meta.ach_pin <= ACH_PIN_LAST) {
      draw_text_centered(&font_ui, 320, 432, a, PERF_COLOUR, 255);
    } else {
      char l1[96], l2[96];
      std::snprintf(l1, sizeof l1, "%.0f FPS  render %.1f/%.1f ms", (double)s->fps, (double)s->render_ms,
                    (double)s->render_peak_ms);
      std::snprintf(l2, sizeof l2, "ops %uk  logic %.2fms", ops_k, (double)s->logic_ms);
      line_at(PERF_X, 330, l1);
      line_at(PERF_X, 348, l2);
    }
    return;
  }
  if (screen_uses_menu_layer(g)) {
    draw_text_right(&font_ui, PERF_RIGHT_X, 12, a, PERF_COLOUR, 255);
    return;
  }
  if (g->screen == SCREEN_TITLE) {
    line_at(PERF_X, 46, a);
    return;
  }
  switch (g->rmode) {
    case RMODE_LEVELUP: line_at(PERF_X, 422, a); return;
    case RMODE_CHEST: line_at(PERF_X, 46, a); return;
    case RMODE_RESULTS: line_at(56, 440, a); return;
    default: break;
  }
  // The slots are read in this order below: 0 parts, 1 and 2 rings, 3 en, 4 vis, 5 proj, 6 motes.
  u32 live[7];
  game_live_counts(g, live);
  // Read from stats itself, not from the zeroed record, so a null stats gives LOD 0.
  i32 lod = stats ? stats->lod : 0;
  char l1[128], l2[128], l3[160];
  std::snprintf(l1, sizeof l1, "%.0f FPS  render %.1f/%.1f ms  present %.1f  LOD %d", (double)s->fps,
                (double)s->render_ms, (double)s->render_peak_ms, (double)s->present_ms, lod);
  std::snprintf(l2, sizeof l2, "ops %uk  rings %d+%d  origin %d,%d", ops_k, (i32)live[2], (i32)live[1], g->origin_x,
                g->origin_y);
  std::snprintf(l3, sizeof l3, "en %d/vis %d  proj %d  motes %d  parts %d  logic %.2fms", (i32)live[3], (i32)live[4],
                (i32)live[5], (i32)live[6], (i32)live[0], (double)s->logic_ms);
  line_at(PERF_X, 46, l1);
  line_at(PERF_X, 46 + PERF_LINE, l2);
  line_at(PERF_X, 46 + 2 * PERF_LINE, l3);
}
