// Random-stream helpers for tests: placing a chosen next draw, and the state
// a stream reaches after k draws.
#pragma once
#include <gtest/gtest.h>

#include "game/game_state.h"

// Sets a stream so that its next draw is `value` (xorshift32 run backwards).
inline void set_next_draw(u32* s, u32 value) {
  u32 y = value;
  u32 b = y;
  for (int k = 5; k < 32; k += 5) b ^= y << k;  // undo x ^= x << 5
  u32 a = b ^ (b >> 17);                         // undo x ^= x >> 17
  u32 x = a ^ (a << 13) ^ (a << 26);             // undo x ^= x << 13
  *s = x;
  u32 check = x;
  EXPECT_EQ(rng_next(&check), value);
}

inline void set_next_float(u32* s, f32 u) { set_next_draw(s, (u32)(u * 16777216.0f) << 8); }

// The stream s stepped k times.
inline u32 stepped(u32 s, u32 k) {
  for (u32 i = 0; i < k; i++) rng_next(&s);
  return s;
}
