// Replay harness for tests: runs the real game_step on a record from a seed
// with a script of key words and reports the two state hashes. A run that
// replays exactly gives the same hashes however it is split, copied or
// interleaved with another record.
#pragma once
#include "game/game_state.h"

struct replay_hashes {
  u64 state;
  u64 run;
};
inline bool operator==(const replay_hashes& a, const replay_hashes& b) { return a.state == b.state && a.run == b.run; }

// Key words for ticks 0, 1, 2 ...; the script repeats when it runs out, an
// empty script presses nothing.
struct replay_script {
  const u32* keys;
  u32 n;
};

// Optional changes to a freshly started run (stats, counters, overrides).
typedef void (*replay_setup)(game_state* g);

struct replay_start_args {
  u32 seed;
  u32 light;
  u32 run_mode;  // 0 STANDARD, 1 QUICK
  u32 night;
  replay_setup setup;  // may be null
};

// A cleared record without saves and with every night open, then a run
// entered as CHARSEL would.
void replay_start(game_state* g, const replay_start_args* args);
// Steps ticks [from, from + count) of the script.
void replay_step(game_state* g, const replay_script* script, u32 from, u32 count);
replay_hashes replay_hashes_of(const game_state* g);
// Start and step ticks 0..ticks-1.
replay_hashes replay_run(game_state* g, const replay_start_args* args, const replay_script* script, u32 ticks);
// Copies the run part of src over dst.
void replay_copy_run_part(game_state* dst, const game_state* src);
