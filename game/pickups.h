// XP motes, pickups and chests.
#pragma once
#include "game/game_state.h"

// Length of the CHEST reveal in ticks; it grows with the number of items.
u32 chest_reveal_ticks(const game_state* g);
