// The progress display of the 30 achievements (this run, the last run or
// the next one, with hint texts) and the choice of the three shown after a
// run. The tests and rewards at the end of a run are in banking.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_records.h"

struct game_state;

enum achievement_status : u32 {
  ACH_NOT_ACTIVE = 0, ACH_ACTIVE = 1, ACH_FAILED = 2, ACH_COMPLETE = 3, ACH_EARNED = 4,
};

struct achievement_progress {
  u32 current;
  u32 target;  // 1 when not counted
  u32 status;  // achievement_status
  char label[24];
  char text[96];
};
static_assert(sizeof(achievement_progress) == 132);
static_assert(offsetof(achievement_progress, label) == 12 && offsetof(achievement_progress, text) == 36);

void achievement_evaluate(const meta_progress* m, const game_state* g, u32 id, achievement_progress* out);
// Clears out, target 1, and evaluates ids 0..29 against g's own meta copy.
void achievement_progress_get(const game_state* g, u32 id, achievement_progress* out);
// Up to three achievements not earned yet, the pinned one first, then by
// progress; their ids, current values and targets. The count.
u32 achievement_pick_shown(const meta_progress* m, const game_state* g, u32 ids[3], u32 values[3], u32 targets[3]);
