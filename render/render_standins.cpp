#include "render/render_standins.h"

#include <cstring>

#include "platform/frame_types.h"
#include "platform/raster.h"

void screen_cache_update(const game_state*, screen_cache*) {}

// Until the renderer lands: a black frame with the HUD band and one marker
// pixel, so what reaches the screen can be checked end to end.
uint32_t draw_frame(const game_state*, screen_cache*, const frame_stats* stats, uint32_t* back) {
  raster_set_target(back);
  raster_ops = 0;
  std::memset(back, 0, RASTER_W * RASTER_H * sizeof(uint32_t));
  fill_rect(0, 0, RASTER_W, RASTER_HUD_ROWS, DRAW_STANDIN_HUD, 255);
  back[(int)DRAW_STANDIN_MARK_Y * (int)RASTER_W + (int)DRAW_STANDIN_MARK_X] = DRAW_STANDIN_MARK;
  draw_standin_seen_lod = stats ? stats->lod : -1;
  return raster_ops + draw_standin_extra_ops;
}

uint32_t draw_standin_extra_ops;
int32_t draw_standin_seen_lod;

uint32_t lod_frames[3];
uint32_t peak_guard_frames;
