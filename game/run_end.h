// The end of a run: the RESULTS screen and the one commit of the run's
// results to the lasting progress.
#pragma once
#include "game/game_state.h"

// cause: 1 died, 2 abandoned, 3 ended after dawn.
void end_run(game_state* g, u32 cause);
// 1 while the run has a serial the lasting progress has not banked yet.
u32 run_unbanked(const game_state* g);
// Called at death and by end_run; the banked serial keeps it to once a run.
void commit_run_to_meta(game_state* g);
