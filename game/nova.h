// The player's NOVA and the push-back that ends the READY overlay.
#pragma once
#include "game/game_state.h"

// free_nova 0: the player's NOVA (a charge is spent, or counted in a stress
// run); 1: the revival's blast, which costs and counts nothing.
void activate_nova(game_state* g, u32 free_nova);
// Pushes every enemy within 90 px out to 90 px, but not lanterns or bosses.
void repel_burst(game_state* g);
