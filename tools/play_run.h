// Steps the real game frame by frame, as the frame loop does, with buttons
// from a key script and a fixed seed, and prints a one-line summary of the
// game (and writes the picture as PNG, when asked) after chosen frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tools/key_script.h"

struct game_state;

enum { PLAY_SHOTS_MAX = 64, PLAY_SUMMARY_MAX = 192 };

struct play_shot {
  uint32_t frame;    // 1..frames: the state and picture after that frame's step
  const char* path;  // the PNG to write, or null for the summary alone
};

struct play_setup {
  uint32_t seed;
  uint32_t frames;
  const key_script* keys;
  const play_shot* shots;
  uint32_t shot_n;
  const char* data_dir;
  uint32_t start_flags;  // game_init's flags; START_NO_SAVE is always added
  uint32_t god;          // the debug override god, set after game_init
  FILE* out;             // where the summaries go; null for standard output
};

// One line (no newline) telling what the game is doing: the frame, the
// screen, the night and duration, the run time, the live enemies, the hit
// points and both state hashes. Two builds that replay a run alike print the
// same lines.
void play_summary(const game_state* g, uint32_t frame, char* out, size_t size);

// Inits game_record from data_dir without saves, then runs the frames,
// printing the summary of every shot frame. The frames are drawn only when a
// shot asks for a picture. Returns 0, or 1 when a PNG could not be written
// (the reason on standard error; the remaining frames still run and their
// shots are still taken).
int play_run(const play_setup* s);
