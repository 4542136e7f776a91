#include "game/stress_path.h"

#include "platform/raster.h"

void stress_path_point(i32 tick, f32* x, f32* y) {
  f32 s = (f32)tick / 60.0f;
  // Kept as the orb's screen path minus its centre so the rounding matches
  // the title screen's orb exactly.
  *x = (320.0f + 190.0f * fast_sin(0.55f * s) - 320.0f) * 1.5789474f;
  *y = (262.0f + 30.0f * fast_sin(0.6f + 1.1f * s) - 262.0f) * 5.0f;
}
