// Steps the real game from a key script, as kv_play does, and keeps the
// sound of every tick: one block rendered after each step, through the
// speaker tuning, into a WAV file and a few measurements.
#pragma once
#include <cstdint>

#include "tools/key_script.h"

struct audio_run_setup {
  uint32_t seed;
  uint32_t frames;
  const key_script* keys;
  const char* data_dir;
  int32_t speaker;       // the speaker preset 0..3, or -1 for the setting's
  const char* wav_path;  // null: measure only
};

struct audio_run_result {
  uint64_t frames;           // stereo frames rendered
  uint32_t peak[2];          // largest magnitude per channel
  double rms[2];             // per channel, of full scale
  uint64_t full_scale;       // samples at -32768 or 32767 after the tuning
  uint32_t mix_clipped;      // samples the mixer clipped
  uint32_t stingers;         // stingers started
  int32_t last_stinger;      // -1 none
  uint32_t feedback[4];      // menu, shard, kill, weapon voices
  uint32_t feedback_dropped;
  uint32_t silent_seconds;   // whole seconds in which every sample was 0
};

// Returns 0, or 1 when the WAV file could not be written (the reason on
// standard error; the run itself still completes).
int audio_run(const audio_run_setup* s, audio_run_result* r);

// The 44-byte header of a 16-bit stereo 48000 Hz WAV file of frames frames.
void wav_header(uint8_t out[44], uint32_t frames);
