// The loadout: what the player carries in a run (six weapons, six passives,
// each with a level), the item catalogue and the lights, the level-up offers
// with reroll, skip and banish, chests, evolutions, and the stats derived
// from passives, power-up ranks and the chosen light.
#pragma once
#include "game/game_state.h"
#include "progress/catalogue.h"  // the power-up rank slots and their values per rank

// Item ids: 0..7 weapons, 8..20 passives, 21 and 22 the fallback offers. An
// item of 256 + w in a chest is the evolution of weapon w; the evolution's
// icon and name index is 23 + w.
enum : u32 {
  IT_LANCE = 0, IT_FLARE = 1, IT_ARC = 2, IT_HALO = 3, IT_SATELLITES = 4, IT_FIREWORK = 5, IT_STARFALL = 6,
  IT_PRISM = 7, IT_EMBER_HEART = 8, IT_SHELL = 9, IT_VESSEL = 10, IT_BLOOM = 11, IT_CLOCKWORK = 12, IT_LENS = 13,
  IT_TAILWIND = 14, IT_HOURGLASS = 15, IT_TWIN = 16, IT_DRIFT = 17, IT_LODESTONE = 18, IT_CLOVER = 19,
  IT_CROWN = 20, IT_GOLD = 21, IT_HEAL = 22,
  WEAPON_IDS = 8,         // ids 0..7
  ITEM_LAST_REAL = 20,    // the last weapon or passive id
  ITEM_IDS = 23,          // with the two fallback offers
  ITEM_EVOLUTION = 256,   // chest item 256 + w: evolve weapon w
  ITEM_ICON_EVOLVED = 23, // icon and name index 23 + w
  WEAPON_MAX_LEVEL = 8,
  LOADOUT_SLOTS = 6,
  CHEST_ITEMS_MAX = 5,
  OFFERS_MAX = 4,
  EVOLUTION_MIN_NIGHT_SECONDS = 300,
};

// One constant row per light; the progress catalogue reads names and colours
// from the same table.
struct light_def {
  u32 colour;
  i32 start_item;
  f32 max_hp;
  f32 move_mod;
  f32 max_hp_mod;
  f32 armor;
  f32 regen;     // hp per second
  i32 amount;    // bonus to every weapon's amount
};
static_assert(sizeof(light_def) == 32);
extern const light_def light_defs[LIGHT_KINDS];

// ---- Catalogue ---------------------------------------------------------------
const char* item_name(u32 id);               // "?" above 22
const char* evolution_name(u32 w);           // "?" above 7
i32 evolution_partner(u32 w);                // the passive id, -1 above 7
u32 item_colour(u32 id);                     // 0xC8F4FF above 22
u32 item_max_level(u32 id);                  // 8, 2 for TWIN, 5; 0 above 20
u32 item_offer_weight(u32 id);               // 0 above 20
const char* item_level_text(u32 id, u32 level);  // "" when there is none
const char* weapon_slot_name(const weapon_slot* w);
u32 weapon_slot_icon_id(const weapon_slot* w);

// ---- Ownership -----------------------------------------------------------------
// 1 when the slot holds one of the eight weapons; any other id counts as empty.
int weapon_slot_held(const weapon_slot* w);
int passive_slot_held(const passive_slot* p);
u32 item_level(const game_state* g, u32 id);  // 0 when not owned or above 20
void set_weapon_level(game_state* g, u32 id, u32 level);
void add_weapon(game_state* g, u32 id, u32 level);
void set_passive_level(game_state* g, u32 id, u32 level);
void evolve_weapon(game_state* g, u32 slot);
u32 evolution_ready_mask(const game_state* g);
u32 offer_enables_evolution(const game_state* g, u32 id);

// ---- Offers ----------------------------------------------------------------------
// pool and owned need room for 21 ids each.
void build_offer_pools(const game_state* g, u32 exclude_mask, u32* pool, i32* n, u32* owned, i32* owned_n);
u32 weighted_pick(game_state* g, u32* pool, i32* n);
void roll_level_up_offers(game_state* g);
u32 banish_offer(game_state* g, u32 k);
void apply_offer(game_state* g, u32 id);

// ---- Chests ------------------------------------------------------------------------
u32 roll_chest(game_state* g, i32 forced_count);
void apply_chest(game_state* g);

// ---- Stats ---------------------------------------------------------------------------
void recompute_stats(game_state* g);
// The growth stat of a CROWN at crown_level beside the GROWTH power up at
// rank: what recompute_stats gives, and the restore's bound at the top of
// both.
f32 growth_of(u32 crown_level, u32 rank);
