// Speaker tuning: the last stage before a block goes to the helper. A steep
// high-pass takes away the bass the handheld's small speaker cannot play,
// harmonics made from the rectified bass put back the impression of it, and a
// soft knee with a hard clip limits the result.
#pragma once
#include <cstdint>

#include "platform/base_types.h"

enum : u32 { SPEAKER_PRESETS = 4, SPEAKER_SECTIONS = 14 };

// One second-order section in transposed direct form II (a0 is 1).
struct biquad_section {
  f32 b0, b1, b2, a1, a2;
  f32 z1, z2;
};

// Sections 0, 1: channel 0's main high-pass pair; 2, 3: channel 1's; then for
// k = 0..4 enhancer section k of channel 0 followed by that of channel 1.
struct speaker_tuning_state {
  u32 preset;  // 0..3
  f32 gain;    // enhancer gain
  f32 mix;     // rectifier mix
  biquad_section sec[SPEAKER_SECTIONS];
};

// The Butterworth (Q = 1/sqrt 2) low-pass or high-pass at f Hz.
void biquad_design(biquad_section* s, int rate, int highpass, f32 f);
// A preset above 3 acts, and is stored, as 0.
void speaker_tuning_init(speaker_tuning_state* s, int rate, u32 preset);
// Interleaved stereo in place; nothing for frames < 1.
void speaker_tuning_process(speaker_tuning_state* s, int16_t* pcm, int frames);
// The stage as the frame loop runs it on each block: a new preset (above 3
// counts as 0) re-designs the sections at 48000 Hz, and preset 0 leaves the
// block untouched.
void speaker_tuning_block(speaker_tuning_state* s, int16_t* pcm, int frames, u32 preset);
// Clears the history, keeps the coefficients.
void speaker_tuning_reset(speaker_tuning_state* s);
// "OFF", "LIGHT", "MEDIUM", "STRONG"; "OFF" above 3.
const char* speaker_preset_name(u32 preset);
