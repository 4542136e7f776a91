// The XP curve: how much XP leaves each level.
#pragma once
#include "game/game_state.h"

// XP needed to leave `level`; the levels 20 and 40 are walls.
f32 xp_to_next_level(u32 level);
