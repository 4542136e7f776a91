// Steps the real game frame by frame, as the frame loop does, with buttons
// from a key script and a fixed seed, and writes chosen frames as PNG.
#pragma once
#include <cstdint>

#include "tools/key_script.h"

enum { PLAY_SHOTS_MAX = 64 };

struct play_shot {
  uint32_t frame;  // 1..frames: the picture drawn after that frame's step
  const char* path;
};

struct play_setup {
  uint32_t seed;
  uint32_t frames;
  const key_script* keys;
  const play_shot* shots;
  uint32_t shot_n;
  const char* data_dir;
};

// Inits game_record from data_dir without saves, then runs the frames.
// Returns 0, or 1 when a PNG could not be written (the reason on standard
// error; the remaining frames still run and their shots are still written).
int play_run(const play_setup* s);
