// One whole frame into the back buffer: the page the game record is on,
// from its cached layer or the playfield, its changing parts, the perf
// overlay; and the short-term peak guard that holds the playfield at a
// raised level of detail for a while after one expensive frame.
#pragma once
#include <cstdint>

#include "game/game_state.h"

struct frame_stats;
struct screen_cache;

enum : u32 {
  PEAK_GUARD_FRAMES = 60,
  PEAK_GUARD_OPS = 190000,         // at level 0
  PEAK_GUARD_OPS_RAISED = 150000,  // while the level is already raised
  LOD_LEVELS = 3,
};

// The frame's raster_ops, perf overlay included; layer builds are not counted.
uint32_t draw_frame(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back);

extern i32 lod_last;                  // level of the last playfield frame
extern uint32_t lod_frames[LOD_LEVELS];  // playfield frames by level (above 2 counts as 2)
extern uint32_t peak_guard_frames;    // playfield frames raised from 0 to 1 by the guard

// Test seams: operations added to each frame's returned count after the
// peak guard has looked at it, and the level of detail the frame's stats
// asked for (-1 without stats).
extern uint32_t draw_frame_extra_ops;
extern int32_t draw_frame_asked_lod;
