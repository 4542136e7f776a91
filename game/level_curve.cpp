/*
 * Gives the XP cost of each level, linear within each band with fixed wall costs at levels 20 and
 * 40, and sums those costs over several levels.
 */
#include "game/level_curve.h"

f32 xp_to_next_level(u32 level) {
  f32 l = (f32)level;
  if (level == 0) return 5.0f;
  if (level < 20) return 10.0f * l - 5.0f;
  if (level == 20) return 795.0f;
  if (level < 40) return 13.0f * l - 65.0f;
  if (level == 40) return 2842.0f;
  return 16.0f * l - 198.0f;
}

f32 xp_to_leave_levels(u32 level, u32 count) {
  f32 sum = 0.0f;
  for (u32 k = 0; k < count; k++) sum += xp_to_next_level(level + k);
  return sum;
}
