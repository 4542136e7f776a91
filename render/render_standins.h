// Stand-ins for the screen cache and frame dispatch, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

struct game_state;
struct frame_stats;

struct screen_cache {
  uint32_t title_key;
};
void screen_cache_update(const game_state* g, screen_cache* c);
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
