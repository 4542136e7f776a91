// The run simulation tick of PLAYING, LEVELUP_LEAD and DYING: the fixed
// order in which the run's systems run, the time step, the player's
// movement, the camera, NOVA input, embers, the level-up check, the night
// clock and dawn. game_step's run tail (mode transitions, run_tick) follows
// it, also on hit-stop ticks.
#pragma once
#include "game/game_state.h"

void run_sim_tick(game_state* g, u32 keys);

// The six dawn fireworks: bit k set when burst k's time lies in
// [old_dawn_t, new_dawn_t).
u32 run_fireworks_due(f32 old_dawn_t, f32 new_dawn_t);
