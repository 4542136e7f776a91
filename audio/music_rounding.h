// The two ways the music code turns a double into an integer: rounded, half
// away from zero, and truncated, toward zero. Both clamp to the i32 range in
// double first and give 0 for NaN; neither calls libm, so every build rounds
// alike.
#pragma once
#include "platform/base_types.h"

inline double music_clamp_i32_range(double x) {
  if (!(x == x)) return 0.0;
  if (x > 2147483647.0) return 2147483647.0;
  if (x < -2147483647.0) return -2147483647.0;
  return x;
}

inline i32 trunc_i32(double x) { return (i32)music_clamp_i32_range(x); }

inline i32 round_i32(double x) {
  x = music_clamp_i32_range(x);
  i32 i = (i32)x;
  double frac = x - (double)i;  // exact: x and i share their integer part
  if (frac >= 0.5 && i < 2147483647) return i + 1;
  if (frac <= -0.5 && i > -2147483647) return i - 1;
  return i;
}
