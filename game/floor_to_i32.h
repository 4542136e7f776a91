// floor(v) as i32 for positions: clamped in float first (NaN gives 0) to
// +-1e9, which leaves room for the camera's offsets and any sum of two
// screen sizes without leaving the i32 range.
#pragma once
#include <cmath>

#include "game/game_state.h"

inline i32 floor_to_i32(f32 v) {
  if (!(v == v)) return 0;
  f32 f = std::floor(v);
  if (f < -1.0e9f) f = -1.0e9f;
  if (f > 1.0e9f) f = 1.0e9f;
  return (i32)f;
}
