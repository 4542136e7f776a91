// The game's entry and frame loop.
#pragma once
#include <cstdint>

struct lod_state {
  int32_t level;  // 0..2
  int32_t over;   // frames in a row above the high mark
  int32_t under;  // frames in a row below the low mark
};

// Level-of-detail hysteresis on the frame's operation count.
void lod_update(lod_state* s, uint32_t ops, uint32_t high, uint32_t low);

// The battery percent 0..100 from the firmware's file, -1 when it cannot be
// read or holds anything else.
int32_t read_battery();

// The whole program: options, start-up, frame loop, shut-down; returns the
// exit status.
int main_run(int argc, char** argv);
