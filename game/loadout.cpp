// Ownership of weapons and passives, and evolutions. Every change ends with
// recompute_stats. Slot ids come back from run.sav: an id outside its range
// counts as an empty slot everywhere.
#include "game/loadout.h"

#include <cstring>

// Any id outside 0..7, such as -1, marks the slot as free, and set_weapon_level will reuse it.
int weapon_slot_held(const weapon_slot* w) { return w->id >= 0 && w->id < (i32)WEAPON_IDS; }

int passive_slot_held(const passive_slot* p) { return p->id >= (i32)WEAPON_IDS && p->id <= (i32)ITEM_LAST_REAL; }

// Returns the level of the first held slot with this id. It is 0 when the item is not owned.
u32 item_level(const game_state* g, u32 id) {
  if (id > ITEM_LAST_REAL) return 0;
  if (id < WEAPON_IDS) {
    for (const weapon_slot& w : g->weapon_slot)
      if (weapon_slot_held(&w) && w.id == (i32)id) return w.level;
    return 0;
  }
  for (const passive_slot& p : g->passive_slot)
    if (passive_slot_held(&p) && p.id == (i32)id) return p.level;
  return 0;
}

void set_weapon_level(game_state* g, u32 id, u32 level) {
  if (id >= WEAPON_IDS) return;
  // A level of 0 would index the stats row before the first.
  if (level < 1) level = 1;
  if (level > WEAPON_MAX_LEVEL) level = WEAPON_MAX_LEVEL;
  weapon_slot* at = nullptr;
  for (weapon_slot& w : g->weapon_slot)
    if (!at && weapon_slot_held(&w) && w.id == (i32)id) at = &w;
  // The weapon is not owned yet: take the first free slot. The slot is zeroed so that no timer or
  // target of an earlier occupant survives. When all six slots are held, nothing changes but the
  // stats.
  if (!at) {
    for (weapon_slot& w : g->weapon_slot) {
      if (weapon_slot_held(&w)) continue;
      std::memset(&w, 0, sizeof w);
      w.id = (i32)id;
      w.got_t = g->t;
      w.side = 1;
      w.phase = 0;
      w.phase_t = 0.2f;
      at = &w;
      break;
    }
  }
  if (at) at->level = level;
  recompute_stats(g);
}

void add_weapon(game_state* g, u32 id, u32 level) {
  if (id < WEAPON_IDS && level > 0) set_weapon_level(g, id, level);
}

// Ids outside 8..20 are ignored.
void set_passive_level(game_state* g, u32 id, u32 level) {
  if (id < WEAPON_IDS || id > ITEM_LAST_REAL) return;
  u32 cap = item_max_level(id);
  // Out of range falls to the cap, not to 1. For example, TWIN asked for level 0 or 3 gets level
  // 2.
  if (level < 1 || level > cap) level = cap;
  passive_slot* at = nullptr;
  for (passive_slot& p : g->passive_slot)
    if (!at && passive_slot_held(&p) && p.id == (i32)id) at = &p;
  if (!at) {
    for (passive_slot& p : g->passive_slot) {
      if (passive_slot_held(&p)) continue;
      p.id = (i32)id;
      at = &p;
      break;
    }
  }
  if (at) at->level = level;
  recompute_stats(g);
}

// Evolving forces level 8 and clears the firing state, so the evolved weapon starts from rest.
// Stats are recomputed even for an invalid slot or one that is already evolved.
void evolve_weapon(game_state* g, u32 slot) {
  if (slot < LOADOUT_SLOTS) {
    weapon_slot* w = &g->weapon_slot[slot];
    if (weapon_slot_held(w) && !w->evolved) {
      w->evolved = 1;
      w->level = WEAPON_MAX_LEVEL;
      w->volley = 0;
      w->shots = 0;
      w->cd = 0.0f;
      w->volley_t = 0.0f;
      std::memset(w->targets, 0, sizeof w->targets);
      // Sets the phase state that the evolved satellites start from.
      if (w->id == IT_SATELLITES) {
        w->phase = 1;
        w->phase_t = 0.0f;
      }
      count_up(&g->evolutions);
    }
  }
  recompute_stats(g);
}

// A weapon at the top level whose partner passive is owned can evolve.
static int evolvable(const game_state* g, const weapon_slot* w) {
  return weapon_slot_held(w) && !w->evolved && w->level >= WEAPON_MAX_LEVEL &&
         item_level(g, (u32)evolution_partner((u32)w->id)) > 0;
}

u32 evolution_ready_mask(const game_state* g) {
  // Written as a negated >= so that a NaN night time also gives no evolutions. Bit k is set for
  // slot k.
  if (!(g->tl >= (f32)EVOLUTION_MIN_NIGHT_SECONDS)) return 0;
  u32 mask = 0;
  for (u32 k = 0; k < LOADOUT_SLOTS; k++)
    if (evolvable(g, &g->weapon_slot[k])) mask |= 1u << k;
  return mask;
}

// 1 when taking this offer would make some weapon evolvable.
u32 offer_enables_evolution(const game_state* g, u32 id) {
  if (id < WEAPON_IDS) {
    // For a weapon, the offer must lift it from 7 to 8 while its partner is already owned.
    return item_level(g, id) == WEAPON_MAX_LEVEL - 1 && item_level(g, (u32)evolution_partner(id)) > 0;
  }
  // For a passive, it must be new, and some held unevolved weapon at level 8 must name it as its
  // partner.
  if (id > ITEM_LAST_REAL || item_level(g, id) > 0) return 0;
  for (const weapon_slot& w : g->weapon_slot)
    if (weapon_slot_held(&w) && !w.evolved && w.level >= WEAPON_MAX_LEVEL &&
        evolution_partner((u32)w.id) == (i32)id)
      return 1;
  return 0;
}
