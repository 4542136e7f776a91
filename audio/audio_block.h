// The shape of the game's sound stream: one block per tick, 800 interleaved
// stereo frames of signed 16-bit samples at 48000 Hz.
#pragma once
#include <cstdint>

enum : uint32_t { AUDIO_RATE = 48000, AUDIO_BLOCK_FRAMES = 800, AUDIO_CHANNELS = 2 };
static_assert(AUDIO_BLOCK_FRAMES * 60 == AUDIO_RATE, "one block is one tick of 1/60 s");
