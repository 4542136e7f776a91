// The XP curve: how much XP leaves each level.
#pragma once
#include "game/game_state.h"

// XP needed to leave `level`; the levels 20 and 40 are walls.
f32 xp_to_next_level(u32 level);

// One level check gains at most this many levels, so that a corrupt xp
// cannot hold a tick; the rest waits for the next tick's check.
enum : u32 { LEVELS_PER_TICK_MAX = 1000 };

// XP needed to leave `count` levels from `level` on, summed from the lowest
// level up. With LEVELS_PER_TICK_MAX, what one level check can take at once.
f32 xp_to_leave_levels(u32 level, u32 count);
