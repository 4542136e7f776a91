// Stand-ins for frame dispatch statics not on this branch yet. They go when
// frame dispatch lands.
#pragma once
#include <cstdint>

// Playfield frames drawn at each level of detail, and those raised by the
// peak guard.
extern uint32_t lod_frames[3];
extern uint32_t peak_guard_frames;
