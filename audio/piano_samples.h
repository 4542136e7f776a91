// The piano's recordings: one note for each of seven roots, as if sampled at
// 24000 Hz. They are synthesized here, with integer arithmetic only, so every
// build makes the same samples bit for bit.
#pragma once
#include <cstdint>

#include "platform/base_types.h"

enum : u32 {
  PIANO_ROOTS = 7,
  PIANO_SAMPLES = 96001,   // the last sample only serves interpolation
  PIANO_PLAYABLE = 96000,  // a head ends when its position reaches this
};

// MIDI notes of the roots, lowest first.
extern const u8 piano_roots[PIANO_ROOTS];

// Makes all seven recordings the first time; later calls return at once.
void piano_samples_build();
// Root k's 96001 samples (k above 6 reads root 6), made on first use.
const int16_t* piano_sample(u32 root);
