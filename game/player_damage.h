// Harm to the player and its end: every hit goes through damage_player;
// at 0 hit points player_down spends the run's one revival (with a free
// NOVA) or starts DYING and commits the run's results.
#pragma once
#include "game/game_state.h"

// Ignored outside PLAYING, in a stress run and with the god override: not
// even the rumble.
void damage_player(game_state* g, f32 damage);
void heal_player(game_state* g, f32 amount);
void player_down(game_state* g);
