// The game's entry and frame loop.
#pragma once
#include <cstdint>

struct lod_state {
  int32_t level;  // 0..2
  int32_t over;   // frames in a row above the high mark
  int32_t under;  // frames in a row below the low mark
};

// The loop raises the level of detail after LOD_RAISE_FRAMES frames in a row
// above LOD_OPS_HIGH operations and lowers it after LOD_LOWER_FRAMES frames
// in a row below LOD_OPS_LOW.
enum : uint32_t { LOD_OPS_HIGH = 230000, LOD_OPS_LOW = 170000 };
enum { LOD_MAX_LEVEL = 2, LOD_RAISE_FRAMES = 30, LOD_LOWER_FRAMES = 120 };

// Level-of-detail hysteresis on the frame's operation count.
void lod_update(lod_state* s, uint32_t ops, uint32_t high, uint32_t low);

// The battery percent 0..100 from the firmware's file, -1 when it cannot be
// read or holds anything else.
int32_t read_battery();

// The whole program: options, start-up, frame loop, shut-down; returns the
// exit status.
int main_run(int argc, char** argv);

// Test seam: the back buffer the last frame was drawn into (640 x 480).
const uint32_t* main_loop_back_buffer();
