// Small numeric helpers shared by the painters: clamping, finite checks and
// float-to-integer conversions that clamp in float first (NaN gives 0).
#pragma once
#include <cmath>

#include "game/floor_to_i32.h"
#include "game/game_state.h"

inline f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline f32 minf(f32 a, f32 b) { return a < b ? a : b; }
inline f32 maxf(f32 a, f32 b) { return a > b ? a : b; }
inline i32 clampi(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline bool finite2(f32 x, f32 y) { return std::isfinite(x) && std::isfinite(y); }

// trunc(v) as i32, clamped to +-1e9 first; NaN gives 0.
inline i32 trunc_to_i32(f32 v) {
  if (!(v == v)) return 0;
  if (v < -1.0e9f) v = -1.0e9f;
  if (v > 1.0e9f) v = 1.0e9f;
  return (i32)v;
}

// a / b, or `none` when b is not above 0: the ratios of health bars.
inline f32 ratio_or(f32 a, f32 b, f32 none) { return b > 0.0f ? a / b : none; }
