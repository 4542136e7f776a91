// Carries out the file requests the game raises in io_req, after the frame
// and at exit, in a fixed order: progress reset, the older-version and
// damaged run files, the checkpoint, the meta save, the removal of the run
// files and last_run.rec. Main thread only.
#pragma once
#include "game/game_state.h"

// A checkpoint slower than this turns the ordinary checkpoints' fsync off.
static const double CHECKPOINT_SLOW_MS = 150.0;

// Reads and clears io_req and carries the bits out; nothing more while
// saving is off.
void process_save_requests(game_state* g);
