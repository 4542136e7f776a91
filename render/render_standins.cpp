#include "render/render_standins.h"

#include <cstring>

#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/backdrops.h"
#include "render/playfield.h"

// Until the cache lands: each night image is one flat colour under the HUD
// band, the same for all four brightness steps.
void screen_cache_update(const game_state* g, screen_cache* c) {
  static const u32 flat[5] = {0x0A0820, 0x061220, 0x1A050A, 0x041615, 0x180E05};
  u32 stage = g->stage <= 4 ? g->stage : 0;
  u32 key = 5u * (u32)backdrop_variant() + stage + 1u;
  if (c->night_key == key) return;
  for (int i = 0; i < 4; i++) {
    u32* img = c->night_images[i];
    for (int p = 0; p < RASTER_PIXELS; p++) img[p] = p < RASTER_W * RASTER_HUD_ROWS ? DRAW_STANDIN_HUD : flat[stage];
    row_uniform_map(img, c->night_rows[i]);
  }
  c->night_key = key;
}

uint32_t draw_frame(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back) {
  raster_ops = 0;
  draw_standin_seen_lod = stats ? stats->lod : -1;
  if (g->screen == SCREEN_RUN) {
    i32 lod = stats ? stats->lod : 0;
    draw_playfield(g, c, lod < 0 ? 0 : lod, stats ? stats->battery : -1, back);
    return raster_ops + draw_standin_extra_ops;
  }
  raster_set_target(back);
  std::memset(back, 0, RASTER_W * RASTER_H * sizeof(uint32_t));
  fill_rect(0, 0, RASTER_W, RASTER_HUD_ROWS, DRAW_STANDIN_HUD, 255);
  back[(int)DRAW_STANDIN_MARK_Y * (int)RASTER_W + (int)DRAW_STANDIN_MARK_X] = DRAW_STANDIN_MARK;
  return raster_ops + draw_standin_extra_ops;
}

uint32_t draw_standin_extra_ops;
int32_t draw_standin_seen_lod;

uint32_t lod_frames[3];
uint32_t peak_guard_frames;

void draw_hud_top_bar(const game_state*, screen_cache*, i32) {}
