#include "game/root_creatures.h"

#include "game/enemies.h"

u32 root_is_kind(u32 type) { return type >= EN_GULLET && type <= EN_FRUITBEARER ? 1u : 0u; }

enemy_ext* root_ext_get(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return nullptr;
  const enemy_slot* e = &g->enemy_slot[slot];
  enemy_ext* x = &g->enemy_ext[slot];
  if (!root_is_kind(e->type)) return nullptr;
  if (x->root.owner != slot + 1 || x->root.serial != e->serial) return nullptr;
  return x;
}
