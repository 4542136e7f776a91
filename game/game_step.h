// One fixed tick of 1/60 s of the whole game.
#pragma once
#include "game/game_state.h"
#include "platform/frame_types.h"

// Ticks of LEVELUP_LEAD before the level-up page opens; the level check
// still runs in them.
enum : u32 { LEVELUP_LEAD_TICKS = 16 };

// keys: the tick's down mask in bits 0..15, its pressed mask in 16..31.
void game_step(game_state* g, const frame_info* frame, u32 keys);

// A run checkpoint in memory (never in a stress run or without saving): the
// run's gold is marked pending, the run image is built and main writes it
// after the frame; durable asks for a synced write.
void game_checkpoint(game_state* g, int durable);

// The menu sound the last game_step asked for: 0 move, 1 confirm, 2 back,
// -1 none. Lets tests follow the sound choice without the audio engine.
i32 game_step_menu_cue();
