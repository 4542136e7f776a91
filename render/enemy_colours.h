// The drawing colour of every enemy id, one table for the glow painters and
// the vector looks alike.
#pragma once
#include "game/game_state.h"

extern const u32 enemy_draw_colours[ENEMY_IDS];

// The id's colour; white for an id outside the table.
u32 enemy_base_colour(u32 id);
