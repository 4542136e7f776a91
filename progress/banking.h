// Banking a run's gold once per run serial, the end-of-run commit of a run's
// results (records, finds, achievements and their rewards), the mask of
// cleared nights and the NEW GAME + gate.
#pragma once
#include <cstdint>

#include "game/game_records.h"

struct game_state;

// Adds gold once for a serial above banked (capped); banked = serial.
void meta_bank_run(meta_progress* m, u32 serial, u32 gold);
u32 nights_cleared_mask(const meta_progress* m);
u32 new_game_plus_ready(const meta_progress* m);
// Commits run g to m unless its serial is already banked. new_bits gets the
// achievements earned now, reward_gold the gold they paid.
void meta_commit_run(meta_progress* m, const game_state* g, u32* new_bits, u32* reward_gold);

// Shared with the achievement display.
// The run's night-clock seconds at its end (doubled in QUICK), clamped.
u32 run_end_seconds(const game_state* g);
// Seconds to whole seconds: NaN and negatives 0, at most 0xFFFFFFFF.
u32 seconds_to_u32(double s);
// The best seconds of night 0..4 for a light and duration.
u32 meta_best_seconds(const meta_progress* m, u32 night, u32 light, u32 duration);
// Nights 0..2 with a STANDARD best of 900 s or more with some light.
u32 meta_standard_dawn_nights(const meta_progress* m);
