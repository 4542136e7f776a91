#include "game/pickups.h"

u32 chest_reveal_ticks(const game_state* g) {
  // chest_n comes back from run.sav: bound it before it meets the float.
  u32 n = g->chest_n < 1 ? 1 : (g->chest_n > 1000 ? 1000 : g->chest_n);
  f32 seconds = 1.4000001f + 0.3f + 0.25f * (f32)(n - 1);
  f32 ticks = 0.5f + 60.0f * seconds;
  return (u32)ticks;  // positive and small: truncation is the floor
}
