// Two 64-bit fingerprints of the game record, printed by the benchmark so
// that two builds or two runs can be compared byte for byte. Stretches that
// are usually all zero are hashed only when they hold something, so adding
// such a stretch to the record never changes the value of a record that
// leaves it zero.
#pragma once
#include "game/game_state.h"

// The whole record.
u64 bench_state_hash(const game_state* g);
// The run part (byte 980 to the end); the run serial is hashed as zero.
u64 bench_run_hash(const game_state* g);
