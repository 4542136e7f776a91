// The screen flow outside a run: game start, the title and its animation,
// the menu screens, and the starts of runs and the return to the title.
#pragma once
#include "game/game_state.h"
#include "platform/frame_types.h"

// The fixed seed of the benchmark's run and of the title's test run.
enum : u32 { STRESS_SEED = 0x5EED0002u };

// Program start: clears the record, loads what is saved (unless flags bit 1
// turns saving off) and goes to the title, or into the benchmark's run.
void game_init(game_state* g, const char* save_dir, u32 flags);
// Go to TITLE and clear the run.
void reset_to_title(game_state* g);
// The title animation of one tick.
void title_tick(game_state* g);
// Start a run from a finished snapshot; a night above 4 is night 0.
void start_run(game_state* g, u32 seed, u32 stress, const run_snapshot* snap, u32 night);
// Build the snapshot from the choice and the lasting progress, start the run
// and take its first checkpoint.
void start_run_from_charsel(game_state* g, u32 seed, u32 light, u32 run_mode, u32 night);
// One tick of the OPTIONS page (screen 5 or the OPTIONS overlay in a run).
void options_input(game_state* g, u32 keys);
// One tick of TITLE or a menu screen (screens 0 and 2..7), after game_step's
// entry work.
void game_screen_tick(game_state* g, const frame_info* frame, u32 keys);
