// What a defeated enemy pays out: the lantern's drop, XP motes, NOVA meter,
// particles, elite and boss rewards, the rare coin or pouch, and the
// CINDER's final blast.
#pragma once
#include "game/game_state.h"

// For a slot that is neither empty nor dead; called by enemy_damage when the
// hit points run out and by the NOVA.
void enemy_defeated(game_state* g, u32 slot);
// The lantern's drop for k = 0..99: heart, gold cache, magnet, nova shard or
// stasis by the weights 35, 30, 15, 12, 8.
u32 lantern_drop_kind(u32 k);
