// One fixed tick of 1/60 s of the whole game.
#pragma once
#include "game/game_state.h"
#include "platform/frame_types.h"

// keys: the tick's down mask in bits 0..15, its pressed mask in 16..31.
void game_step(game_state* g, const frame_info* frame, u32 keys);
