/*
 * Ends a run by switching to the RESULTS screen. Outside a stress run it banks the run into
 * lasting progress and requests saves; commit_run_to_meta also records the newly earned
 * achievement bits, their gold and up to three shown achievements.
 */
#include "game/run_end.h"

#include "progress/achievements.h"
#include "progress/banking.h"

u32 run_unbanked(const game_state* g) {
  // A serial of 0 means nothing to bank, and a serial at or below banked was already committed.
  return g->snap.snap_serial != 0 && g->snap.snap_serial > g->meta.banked;
}

void end_run(game_state* g, u32 cause) {
  g->end_cause = cause;
  g->t_end = g->t;
  g->rmode = RMODE_RESULTS;
  g->rmode_tick = 0;
  // A stress run still bumps results_gen but never banks or saves.
  if (g->stress) {
    g->results_gen += 1;
    return;
  }
  if (run_unbanked(g)) commit_run_to_meta(g);
  g->results_gen += 1;
  if (!g->no_save) g->io_req |= IO_LAST_RUN;
}

void commit_run_to_meta(game_state* g) {
  u32 new_bits = 0, reward_gold = 0;
  meta_commit_run(&g->meta, g, &new_bits, &reward_gold);
  g->res_ach = new_bits;
  g->res_ach_gold = reward_gold;
  u32 ids[3] = {}, values[3] = {}, targets[3] = {};
  u32 n = achievement_pick_shown(&g->meta, g, ids, values, targets);
  // The arrays hold three entries, so n is clamped to 3.
  g->res_near_n = n < 3 ? n : 3;
  g->res_near0 = ids[0];
  g->res_near1 = ids[1];
  g->res_near2 = ids[2];
  for (u32 i = 0; i < 3; i++) {
    g->res_near0_v[i] = values[i];
    g->res_near0_max[i] = targets[i];
  }
  g->title_gen += 1;
  g->save_failed = 0;
  g->sav_state = 0;
  if (!g->no_save) g->io_req |= IO_RESULTS;
}
