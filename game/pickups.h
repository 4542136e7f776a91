// The pickup pool: coins and pouches that fly to the player like motes,
// chests, and the lantern's drops (heart, gold cache, magnet, nova shard,
// stasis), with the rules for a full pool.
#pragma once
#include "game/game_state.h"

enum : u32 { PICKUP_SLOTS = 32 };
enum : u32 {
  PICKUP_COIN = 1, PICKUP_POUCH = 2, PICKUP_CHEST = 3, PICKUP_HEART = 4, PICKUP_GOLD_CACHE = 5, PICKUP_MAGNET = 6,
  PICKUP_NOVA_SHARD = 7, PICKUP_STASIS = 8,
};

// The slot used, or -1. In a full pool a coin or pouch is dropped; any other
// kind takes the oldest coin or pouch; with none of those a chest takes the
// oldest pickup that is not a chest and anything else is dropped.
i32 spawn_pickup(game_state* g, u32 kind, f32 x, f32 y);
// collect is 0 while the player is DYING.
void update_pickups(game_state* g, u32 collect, f32 dt);
// Length of the CHEST reveal in ticks; it grows with the number of items.
u32 chest_reveal_ticks(const game_state* g);
