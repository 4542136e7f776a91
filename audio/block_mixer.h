// The block mixer: renders music, stingers and feedback voices in chunks and
// mixes them into one block with smoothed levels, stereo width, balance and
// clipping.
#pragma once
#include <cstdint>

#include "audio/audio_director.h"

// The levels of one frame, all factors; balance -1 (left) .. 1 (right).
struct mix_levels {
  f32 track_fade, music_level, music, effects, width, balance, master;
};

// One stereo frame from its three sources; returns the samples clipped.
u32 mix_frame(const mix_levels* k, const int16_t* music, const int16_t* stinger, const int16_t* feedback,
              int16_t* out);

// What a block's mix needs besides the engine: the transition lengths and
// the five gain targets (master, music, effects, width, balance).
struct mix_plan {
  u32 fade_out, fade_in;
  f32 gain_target[5];
};
// Fills out with the block's 800 frames, swapping tracks at silence.
void block_mix(audio_engine* a, const game_state* g, const mix_plan* plan, int16_t* out);

// The tracks the music director plays (1..4 and 7..22).
int track_is_adaptive(i32 track);
// Loads track into the engine's song: the ABOUT song or a composed one.
void song_load(audio_engine* a, i32 track);
