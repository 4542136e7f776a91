// The five nights: which are open, their schedules and the night director.
#pragma once
#include "game/game_state.h"

enum { NIGHT_COUNT = 5 };

// Whether a night can be chosen, from the lasting progress alone.
u32 night_unlocked_meta(const meta_progress* m, u32 night);
// The same, with every night open when the all_nights marker was found.
u32 night_unlocked(const game_state* g, u32 night);
