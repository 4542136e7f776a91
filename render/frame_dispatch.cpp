/*
 * Draws one whole frame into the back buffer and returns its raster operation count. The page is
 * picked from the game record. The NEW GAME+ question and the menu pages are copied from the
 * cache's prebuilt layers, which are rebuilt first when stale. Title and run pages are drawn
 * directly, and a run page is either a still page or the playfield. Only the playfield path reads
 * and updates the peak guard kept in the screen cache, so menus and still pages neither trigger
 * nor count it down.
 */
#include "render/frame_dispatch.h"

#include <cstring>

#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/perf_overlay.h"
#include "render/playfield.h"
#include "render/render_standins.h"
#include "render/screen_cache.h"
#include "render/select_pages.h"
#include "render/ui_kit.h"

i32 lod_last;
uint32_t lod_frames[LOD_LEVELS];
uint32_t peak_guard_frames;
uint32_t draw_frame_extra_ops;
int32_t draw_frame_asked_lod;

namespace {

// The back buffer is made the raster target after the copy, so the page's changing parts drawn
// next land on top of the copied layer.
void copy_layer(u32* back, const u32* layer) {
  std::memcpy(back, layer, RASTER_PIXELS * sizeof(u32));
  raster_set_target(back);
}

void draw_menu_page(const game_state* g, screen_cache* c, u32* back) {
  // Rebuilding before the copy means the copied layer always matches the current game record.
  if (menu_layer_stale(g, c)) screen_cache_update(g, c);
  copy_layer(back, c->menu_layer);
  switch (g->screen) {
    case SCREEN_NIGHTS: draw_nights_page(g, c); break;
    case SCREEN_CHARSEL: draw_charsel_page(g, c); break;
    case SCREEN_SHOP: draw_shop_page(g, c); break;
    case SCREEN_COLLECTION: draw_collection_page(g, c); break;
    case SCREEN_ACHIEVEMENTS: draw_achievement_panel(g); break;
    default: draw_options_page(g, c); break;  // OPTIONS, and the OPTIONS overlay of a run
  }
}

// The READY countdown, or the build view while simply playing.
void draw_over_run_page(const game_state* g, const screen_cache* c) {
  if (g->overlay == OVERLAY_READY) draw_ready_countdown(g);
  else if (g->build_view != 0 && g->overlay == OVERLAY_NONE && g->rmode == RMODE_PLAYING) draw_build_view(g, c);
}

void draw_playfield_page(const game_state* g, screen_cache* c, const frame_stats* stats, u32* back) {
  // Clamped to 0..2 so the level can index lod_frames. Without stats the playfield draws at level
  // 0.
  i32 level = stats ? stats->lod : 0;
  if (level < 0) level = 0;
  if (level > 2) level = 2;
  // The guard only lifts level 0 to 1. Levels 1 and 2 asked for by stats stand as they are.
  if (level == 0 && c->peak_guard != 0) {
    level = 1;
    peak_guard_frames++;
  }
  draw_playfield(g, c, level, stats ? stats->battery : -1, back);
  lod_last = level;
  lod_frames[level]++;
  draw_over_run_page(g, c);
  // The threshold is lower while the level is already raised, so a raised frame renews the guard
  // more easily. A level 1 frame of 160000 ops resets the countdown to 60, but at level 0 the same
  // count only lets it tick down. The ops counted here include the over-run page but not the perf
  // overlay.
  u32 threshold = lod_last > 0 ? PEAK_GUARD_OPS_RAISED : PEAK_GUARD_OPS;
  if (raster_ops > threshold) c->peak_guard = PEAK_GUARD_FRAMES;
  else if (c->peak_guard != 0) c->peak_guard--;
}

void draw_run_page(const game_state* g, screen_cache* c, const frame_stats* stats, u32* back) {
  // The pause page covers the whole run, so no countdown or build view is drawn over it.
  if (g->overlay == OVERLAY_PAUSED) {
    draw_pause_page(g, c, stats, back);
    return;
  }
  switch (g->rmode) {
    case RMODE_LEVELUP: draw_offer_footer(g, c, back); break;
    case RMODE_CHEST: draw_chest_reveal(g, c, back); break;
    case RMODE_RESULTS: draw_results_page(g, c, back); break;
    // Return rather than break, because draw_playfield_page already draws the over-run page and it
    // would otherwise be drawn twice.
    default: draw_playfield_page(g, c, stats, back); return;
  }
  draw_over_run_page(g, c);
}

}  // namespace

uint32_t draw_frame(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back) {
  // Zeroed first so the returned count covers only this frame.
  raster_ops = 0;
  draw_frame_asked_lod = stats ? stats->lod : -1;
  // The NEW GAME+ question is checked before any screen, the title included.
  if (g->ng_ask != 0) {
    if (c->ngplus_valid == 0) screen_cache_update(g, c);
    copy_layer(back, c->overlay_layer);
  } else if (g->screen == SCREEN_TITLE) {
    draw_title(g, c, stats, back);
  } else if (screen_uses_menu_layer(g)) {
    draw_menu_page(g, c, back);
  } else {
    draw_run_page(g, c, stats, back);
  }
  if (g->perf != 0) draw_perf_overlay(g, stats);
  raster_ops += draw_frame_extra_ops;
  return raster_ops;
}
