// Stand-ins for the renderer's components not built yet, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

#include "game/game_state.h"
#include "platform/raster.h"

struct frame_stats;

// Screen cache: only the fields the playfield reads so far.
struct screen_cache {
  uint32_t title_key;
  uint32_t night_key;  // 0 = never built
  uint32_t night_images[4][RASTER_PIXELS];
  unsigned char night_rows[4][RASTER_H];
};
void screen_cache_update(const game_state* g, screen_cache* c);

// Frame dispatch: run screens show the playfield; every other screen a
// black frame with the HUD band and one marker pixel, so what reaches the
// screen can be checked end to end.
enum : uint32_t {
  DRAW_STANDIN_HUD = 0x203040, DRAW_STANDIN_MARK = 0xFF8000, DRAW_STANDIN_MARK_X = 10, DRAW_STANDIN_MARK_Y = 100,
};
uint32_t draw_frame(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back);
// Test seams of the stand-in: operations added to every frame's count, and
// the level of detail the last frame was asked to draw at.
extern uint32_t draw_standin_extra_ops;
extern int32_t draw_standin_seen_lod;

// Playfield frames drawn at each level of detail, and those raised by the
// peak guard.
extern uint32_t lod_frames[3];
extern uint32_t peak_guard_frames;

// HUD top bar.
void draw_hud_top_bar(const game_state* g, screen_cache* c, i32 battery);
