#include "game/nights.h"

#include "progress/progress_standins.h"

// ---- Which nights are open ---------------------------------------------------
// Night 0 is always open; nights 3 and 4 follow night 2's clear; nights 1 and
// 2 follow the achievements of the nights before them, or under NEW GAME +
// the clears at that level.
u32 night_unlocked_meta(const meta_progress* m, u32 night) {
  if (night == 0) return 1;
  if (night >= NIGHT_COUNT) return 0;
  u32 cleared = nights_cleared_mask(m);
  if (night >= 3) return (cleared >> 2) & 1u;
  if (m->meta_ng_plus != 0) return (cleared >> (night - 1)) & 1u;
  return night == 1 ? (m->ach >> 4) & 1u : (m->ach >> 24) & 1u;
}

u32 night_unlocked(const game_state* g, u32 night) {
  if (night >= NIGHT_COUNT) return 0;
  if (g->start_flags & START_ALL_NIGHTS) return 1;
  return night_unlocked_meta(&g->meta, night);
}
