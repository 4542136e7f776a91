#include "render/render_standins.h"

#include <cstring>

#include "platform/raster.h"

void screen_cache_update(const game_state*, screen_cache*) {}

// Clears the back buffer so the presenter has a defined frame to copy.
uint32_t draw_frame(const game_state*, screen_cache*, const frame_stats*, uint32_t* back) {
  raster_set_target(back);
  raster_ops = 0;
  std::memset(back, 0, RASTER_W * RASTER_H * sizeof(uint32_t));
  return raster_ops;
}

uint32_t lod_frames[3];
uint32_t peak_guard_frames;
