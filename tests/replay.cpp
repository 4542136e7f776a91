/*
 * Replay driver for tests: replay_start clears a record and enters a run, replay_step feeds script
 * keys to game_step, and replay_run chains the two before hashing.
 */
#include "tests/replay.h"

#include <cstring>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/state_hash.h"

void replay_start(game_state* g, const replay_start_args* args) {
  game_init(g, "", START_NO_SAVE);
  // Every night open, as the all_nights marker opens them: a run asked for
  // night 3 plays night 3, not the fallback night 0.
  g->start_flags |= START_ALL_NIGHTS;
  start_run_from_charsel(g, args->seed, args->light, args->run_mode, args->night);
  if (args->setup) args->setup(g);
}

void replay_step(game_state* g, const replay_script* script, u32 from, u32 count) {
  frame_info frame = {0x5EED5EEDu, 20240101};
  for (u32 i = 0; i < count; i++) {
    u32 tick = from + i;
    // Keys are chosen by absolute tick modulo the script length, so split calls with matching from
    // values feed the same keys; a null or empty script presses nothing.
    u32 keys = script && script->n ? script->keys[tick % script->n] : 0u;
    game_step(g, &frame, keys);
  }
}

replay_hashes replay_hashes_of(const game_state* g) { return {bench_state_hash(g), bench_run_hash(g)}; }

replay_hashes replay_run(game_state* g, const replay_start_args* args, const replay_script* script, u32 ticks) {
  replay_start(g, args);
  replay_step(g, script, 0, ticks);
  return replay_hashes_of(g);
}

// Only the GAME_RUN_PART_SIZE bytes at GAME_RUN_PART_AT are overwritten; the rest of dst is kept.
void replay_copy_run_part(game_state* dst, const game_state* src) {
  std::memcpy((unsigned char*)dst + GAME_RUN_PART_AT, (const unsigned char*)src + GAME_RUN_PART_AT,
              GAME_RUN_PART_SIZE);
}
