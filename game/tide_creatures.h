// The tide creatures of THE STILL TIDE (RILL, SIPHON, KNOT, CHORISTER and
// THE LOW BELL).
#pragma once
#include "game/game_state.h"

// Two KNOTs 84 px apart across the direction (dirx, diry) ((1, 0) when it is
// shorter than 0.001), centred on (x, y), linked when both came: nothing at
// the live cap, and only the first when it reaches the cap. The first KNOT's
// slot, or -1.
i32 knot_pair_spawn(game_state* g, f32 x, f32 y, f32 dirx, f32 diry);
