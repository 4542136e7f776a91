// Level-up offers (weighted draws from the run's pool, reroll, banish) and
// chests (their roll and their payout). Every random choice here comes from
// spawn_rng, and the number of draws is part of a run's replay.
#include <cmath>
#include <cstring>

#include "game/gold.h"
#include "game/player_damage.h"
#include "game/loadout.h"

// FALLBACK_GOLD is the base of a gold offer or a gold chest item before quick_scaled; HEAL_OFFER
// is the hit points a heal offer restores.
enum : u32 { FALLBACK_GOLD = 25, HEAL_OFFER = 30 };

namespace {

// Bounds offer_n by OFFERS_MAX so that loops over offers never run past the array.
u32 offer_count(const game_state* g) { return g->offer_n < OFFERS_MAX ? g->offer_n : OFFERS_MAX; }

// An unowned item can be offered only while a slot of its kind is empty: ids below WEAPON_IDS
// check the weapon slots, and all other ids check the passive slots.
int slot_free_for(const game_state* g, u32 id) {
  if (id < WEAPON_IDS) {
    for (const weapon_slot& w : g->weapon_slot)
      if (!weapon_slot_held(&w)) return 1;
    return 0;
  }
  for (const passive_slot& p : g->passive_slot)
    if (!passive_slot_held(&p)) return 1;
  return 0;
}

// Used when nothing is left to draw: the offers become gold and a heal, and every other entry is
// zeroed.
void fallback_offers(game_state* g) {
  std::memset(g->offers, 0, sizeof g->offers);
  g->offers[0] = IT_GOLD;
  g->offers[1] = IT_HEAL;
  g->offer_n = 2;
}

// A weapon or passive one level up; a new one starts at 1.
void raise_item(game_state* g, u32 id) {
  if (id < WEAPON_IDS) set_weapon_level(g, id, item_level(g, id) + 1);
  else if (id <= ITEM_LAST_REAL) set_passive_level(g, id, item_level(g, id) + 1);
}

int any_owned(const game_state* g, const u32* ids, u32 n) {
  for (u32 i = 0; i < n; i++)
    if (item_level(g, ids[i]) > 0) return 1;
  return 0;
}

}  // namespace

// pool gets each item of the run's pool that is not excluded or banished and can still be taken,
// either unowned with a free slot or owned below its max level; owned gets only the second kind,
// so it is a subset of pool.
void build_offer_pools(const game_state* g, u32 exclude_mask, u32* pool, i32* n, u32* owned, i32* owned_n) {
  *n = 0;
  *owned_n = 0;
  for (u32 id = 0; id <= ITEM_LAST_REAL; id++) {
    u32 bit = 1u << id;
    if (!(g->snap.pool & bit) || (exclude_mask & bit) || (g->banished & bit)) continue;
    u32 level = item_level(g, id);
    if (level == 0) {
      if (slot_free_for(g, id)) pool[(*n)++] = id;
    } else if (level < item_max_level(id)) {
      pool[(*n)++] = id;
      owned[(*owned_n)++] = id;
    }
  }
}

u32 weighted_pick(game_state* g, u32* pool, i32* n) {
  if (*n <= 0) return IT_GOLD;  // nobody draws from an empty pool
  u64 total = 0;
  for (i32 i = 0; i < *n; i++) total += item_offer_weight(pool[i]);
  // Maps a 32-bit draw onto 0..total-1 by multiplying and shifting. For example, weights 3 and 1
  // give a total of 4, and a draw at three quarters of the range gives r = 3.
  u64 r = ((u64)rng_next(&g->spawn_rng) * total) >> 32;
  i32 k = 0;
  // Walks the weights until r falls inside one, and the last entry takes whatever is left. With
  // weights 3,1 and r = 3: the test 3 > 3 fails, r becomes 0, and the loop ends at k = 1.
  for (; k < *n - 1; k++) {
    u32 w = item_offer_weight(pool[k]);
    if (w > r) break;
    r -= w;
  }
  u32 id = pool[k];
  // Removes the pick by shifting the rest down in order, so later draws cannot repeat it.
  for (i32 i = k; i + 1 < *n; i++) pool[i] = pool[i + 1];
  *n -= 1;
  return id;
}

void roll_level_up_offers(game_state* g) {
  u32 pool[ITEM_LAST_REAL + 1], owned[ITEM_LAST_REAL + 1];
  i32 n, owned_n;
  build_offer_pools(g, 0, pool, &n, owned, &owned_n);
  if (n == 0) {
    fallback_offers(g);
    return;
  }
  // An override above zero replaces luck. Luck 1 gives p = 0, so there are always three offers;
  // luck 2 gives p = 0.5, so a fourth offer comes half the time.
  f32 luck = g->luck_override > 0.0f ? g->luck_override : g->luck;
  f32 p = 1.0f - 1.0f / luck;
  // This draw happens on every roll, before any pick, so it is always part of the spawn_rng
  // sequence.
  u32 target = p > rng_float(&g->spawn_rng) ? 4u : 3u;
  std::memset(g->offers, 0, sizeof g->offers);
  u32 drawn = 0;
  while (drawn < target && n > 0) g->offers[drawn++] = weighted_pick(g, pool, &n);
  // A level-up always offers an upgrade when anything owned can still rise.
  if (!any_owned(g, g->offers, drawn) && owned_n > 0) g->offers[drawn - 1] = weighted_pick(g, owned, &owned_n);
  g->offer_n = drawn;
}

// Returns 0 and changes nothing for an index out of range, when no banishes are left, or for a
// gold or heal entry. Otherwise the item is banished for the run and its slot is redrawn.
u32 banish_offer(game_state* g, u32 k) {
  u32 count = offer_count(g);
  if (k >= count || g->banishes == 0 || g->offers[k] > ITEM_LAST_REAL) return 0;
  u32 id = g->offers[k];
  g->banished |= 1u << id;
  g->banishes -= 1;
  g->banished_n += 1;

  // The other real offers are excluded from the redraw so that the replacement cannot duplicate
  // them.
  u32 exclude = 0, others[OFFERS_MAX], others_n = 0;
  for (u32 j = 0; j < count; j++) {
    if (j == k || g->offers[j] > ITEM_LAST_REAL) continue;
    exclude |= 1u << g->offers[j];
    others[others_n++] = g->offers[j];
  }
  u32 pool[ITEM_LAST_REAL + 1], owned[ITEM_LAST_REAL + 1];
  i32 n, owned_n;
  build_offer_pools(g, exclude, pool, &n, owned, &owned_n);
  // With nothing left to draw, the banished entry is removed and the later entries move up; a lone
  // offer becomes the gold and heal fallback instead. The selection is then pulled back onto the
  // last remaining offer.
  if (n == 0) {
    if (count <= 1) {
      fallback_offers(g);
    } else {
      for (u32 j = k; j + 1 < count; j++) g->offers[j] = g->offers[j + 1];
      g->offers[count - 1] = 0;
      g->offer_n = count - 1;
    }
    if (g->sel >= g->offer_n) g->sel = g->offer_n - 1;
    return 1;
  }
  // Keeps the upgrade rule of the roll: if none of the remaining offers is owned, the replacement
  // comes from the owned list.
  if (!any_owned(g, others, others_n) && owned_n > 0) g->offers[k] = weighted_pick(g, owned, &owned_n);
  else g->offers[k] = weighted_pick(g, pool, &n);
  return 1;
}

// Any id that is not a real item, gold or heal only triggers the stat recompute.
void apply_offer(game_state* g, u32 id) {
  if (id <= ITEM_LAST_REAL) {
    raise_item(g, id);
  } else if (id == IT_GOLD) {
    add_gold(g, quick_scaled(g, FALLBACK_GOLD), GOLD_OTHER);
  } else if (id == IT_HEAL) {
    heal_player(g, (f32)HEAL_OFFER);
  }
  recompute_stats(g);
}

// ---- Chests ---------------------------------------------------------------------

namespace {

// What a chest may raise, on a copy of the slots so that one chest can raise
// the same item twice and an evolution counts for the items after it.
struct chest_copy {
  weapon_slot w[LOADOUT_SLOTS];
  passive_slot p[LOADOUT_SLOTS];
};

// Searches only the copied passives; it is used to find a weapon's evolution partner.
u32 copy_owns(const chest_copy* c, i32 id) {
  for (const passive_slot& p : c->p)
    if (passive_slot_held(&p) && p.id == id) return 1;
  return 0;
}

// The evolution a chest item yields, or -1.
i32 chest_evolution(const game_state* g, chest_copy* c) {
  // No evolution happens before the night clock reaches EVOLUTION_MIN_NIGHT_SECONDS; the negated
  // test also gives -1 when tl is NaN.
  if (!(g->tl >= (f32)EVOLUTION_MIN_NIGHT_SECONDS)) return -1;
  for (weapon_slot& w : c->w) {
    // Marking the weapon evolved on the copy stops a later item in the same chest from evolving it
    // again or levelling it.
    if (!weapon_slot_held(&w) || w.evolved || w.level < WEAPON_MAX_LEVEL) continue;
    if (!copy_owns(c, evolution_partner((u32)w.id))) continue;
    w.evolved = 1;
    return w.id;
  }
  return -1;
}

// Precedence: a nonzero override capped at CHEST_ITEMS_MAX, then a forced count clamped to
// 1..CHEST_ITEMS_MAX (negative values give 1), then one item for the run's first chest, then a
// luck roll. At luck 1, u below 0.05 gives 5 items, below 0.2 gives 3, and otherwise 1.
u32 chest_count(game_state* g, i32 forced) {
  if (g->chest_n_override != 0) return g->chest_n_override < CHEST_ITEMS_MAX ? g->chest_n_override : CHEST_ITEMS_MAX;
  if (forced != 0) return forced < 1 ? 1u : (forced > (i32)CHEST_ITEMS_MAX ? CHEST_ITEMS_MAX : (u32)forced);
  if (g->chests_opened == 0) return 1;
  f32 u = rng_float(&g->spawn_rng);
  if (u < 0.05f * g->luck) return 5;
  if (u < 0.2f * g->luck) return 3;
  return 1;
}

}  // namespace

u32 roll_chest(game_state* g, i32 forced_count) {
  u32 count = chest_count(g, forced_count);
  chest_copy c;
  std::memcpy(c.w, g->weapon_slot, sizeof c.w);
  std::memcpy(c.p, g->passive_slot, sizeof c.p);
  // Both result arrays are cleared, so entries past count read as zero.
  std::memset(g->chest_it, 0, sizeof g->chest_it);
  std::memset(g->chest_lv, 0, sizeof g->chest_lv);
  for (u32 i = 0; i < count; i++) {
    i32 evo = chest_evolution(g, &c);
    if (evo >= 0) {
      g->chest_it[i] = ITEM_EVOLUTION + (u32)evo;
      g->chest_lv[i] = WEAPON_MAX_LEVEL;
      continue;
    }
    // Candidates in slot order, weapons first: a slot's level field.
    u32* levels[2 * LOADOUT_SLOTS];
    i32 ids[2 * LOADOUT_SLOTS];
    u32 n = 0;
    for (weapon_slot& w : c.w) {
      if (!weapon_slot_held(&w) || w.evolved || w.level >= WEAPON_MAX_LEVEL) continue;
      levels[n] = &w.level;
      ids[n++] = w.id;
    }
    for (passive_slot& p : c.p) {
      if (!passive_slot_held(&p) || p.level >= item_max_level((u32)p.id)) continue;
      levels[n] = &p.level;
      ids[n++] = p.id;
    }
    // No slot can rise, so the item becomes gold, paid out by apply_chest.
    if (n == 0) {
      g->chest_it[i] = IT_GOLD;
      g->chest_lv[i] = 0;
      continue;
    }
    u32 k = rng_pick(&g->spawn_rng, n);
    g->chest_it[i] = (u32)ids[k];
    // chest_lv records the level before this item. Raising the copy lets a later item in the same
    // chest take the same slot one level higher.
    g->chest_lv[i] = *levels[k];
    *levels[k] += 1;
  }
  g->chest_n = count;
  // Bonus gold between 20 and 60 before greed, drawn after all the item rolls.
  g->chest_gold = greed_gold(g, 20.0f + 40.0f * rng_float(&g->spawn_rng));
  return count;
}

// Pays out what roll_chest stored. An evolution finds its weapon by id in the live slots, and the
// bonus gold is paid after every item. chest_n is bounded first because it can come back from a
// saved run.
void apply_chest(game_state* g) {
  u32 n = g->chest_n < CHEST_ITEMS_MAX ? g->chest_n : CHEST_ITEMS_MAX;
  for (u32 i = 0; i < n; i++) {
    u32 it = g->chest_it[i];
    if (it >= ITEM_EVOLUTION && it < ITEM_EVOLUTION + WEAPON_IDS) {
      for (u32 s = 0; s < LOADOUT_SLOTS; s++)
        if (g->weapon_slot[s].id == (i32)(it - ITEM_EVOLUTION)) {
          evolve_weapon(g, s);
          break;
        }
    } else if (it == IT_GOLD) {
      add_gold(g, quick_scaled(g, FALLBACK_GOLD), GOLD_CHESTS);
    } else {
      raise_item(g, it);
    }
  }
  add_gold(g, g->chest_gold, GOLD_CHESTS);
  recompute_stats(g);
}
