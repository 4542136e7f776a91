// Small questions main asks of the game record around each tick.
#pragma once
#include "game/game_state.h"

int game_can_pause(const game_state* g);
int game_wants_boost(const game_state* g);
int game_outside_run(const game_state* g);
