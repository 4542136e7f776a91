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
  int all_nights;        // every night open on the night page, as the all_nights marker does
  int god;               // the player takes no damage (the game record's debug flag)
};

// A WAV file's sizes are 32-bit: at most this many ticks of 800 frames.
enum : uint32_t { AUDIO_RUN_TICKS_MAX = 1300000, AUDIO_RUN_MINUTES_MAX = AUDIO_RUN_TICKS_MAX / 3600 + 1 };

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
  uint64_t clipped_frames;   // frames with a sample at -32768 or 32767
  uint32_t minutes;          // minutes begun
  double minute_rms[AUDIO_RUN_MINUTES_MAX];  // of full scale, both channels, per minute begun
};

// Returns 0, or 1 when the WAV file could not be written (the reason on
// standard error; the run itself still completes).
int audio_run(const audio_run_setup* s, audio_run_result* r);

// The 44-byte header of a 16-bit stereo 48000 Hz WAV file of frames frames.
void wav_header(uint8_t out[44], uint32_t frames);
