#include "game/bestiary.h"

#include "game/enemies.h"

i32 bestiary_count() { return (i32)ENEMY_IDS - 2; }

u64 bestiary_mask(const meta_progress* m, u32 which) {
  if (which == 0) return (u64)m->enemy_seen | (u64)m->enemy_seen_hi << 32;
  return (u64)m->enemy_slain | (u64)m->enemy_slain_hi << 32;
}

u32 bestiary_count_marked(u64 mask) {
  u32 n = 0;
  for (u32 id = 1; id < ENEMY_IDS; id++) n += id != EN_LANTERN && ((mask >> id) & 1u);
  return n;
}
