// The steering point of the benchmark's stress run: the title orb's path
// about its centre, stretched to 300 x 150 px.
#pragma once
#include "game/game_state.h"

void stress_path_point(i32 tick, f32* x, f32* y);
