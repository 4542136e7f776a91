// The moment a night is survived, and the warning before each ECLIPSE of
// the dawn phase that follows.
#pragma once
#include "game/game_state.h"

void begin_dawn(game_state* g);
// Dawn time at which the next ECLIPSE comes: 4 s, then every 60 s (30 s in
// QUICK).
f32 eclipse_due_time(const game_state* g);
// -1, or a fraction in [0, 1) over the 2 s before the next ECLIPSE.
f32 eclipse_warning(const game_state* g);
