#include "progress/save_requests.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_store.h"
#include "platform/os_seam.h"
#include "progress/meta_progress.h"
#include "progress/run_image.h"
#include "progress/run_record.h"
#include "progress/run_save.h"

enum { SAVE_ERR_CAP = 160 };

// meta_dirty stays set while meta.txt does not hold the record. 1 when saved.
static int save_meta(game_state* g) {
  g->meta_dirty = meta_save(run_save.dir, &g->meta) != 0 ? 1u : 0u;
  return !g->meta_dirty;
}

// meta.txt goes last and run.sav after its backups: cut off part-way, the
// old progress loads whole, with its run or that run's pending gold, never
// an older checkpoint of it; or the reset progress does. A file that cannot
// be moved aside stops the reset there, for the same reason: the old
// progress stays whole on disk, and the reset is tried again with the next
// requests. 0 when done.
static int reset_progress() {
  static const char* const moves[][2] = {
      {"meta.tmp", "meta.tmp.old"}, {"meta.bak", "meta.bak.old"}, {"run.bak", "run.bak.old"},
      {"run.tmp", "run.tmp.old"},   {"run.sav", "run.old"},
  };
  for (const auto& m : moves) {
    keep_file(run_save.dir, m[0], m[1]);
    if (file_exists(run_save.dir, m[0]) == 0) {
      run_save.reset_pending = 1;
      std::printf("save: progress reset waits: %s could not be moved aside; meta.txt keeps the old progress\n", m[0]);
      return -1;
    }
  }
  keep_file(run_save.dir, "meta.txt", "meta.old");
  run_save.reset_pending = 0;
  run_save.older_mask = 0;
  run_save.older_other_mask = 0;
  run_save.older_index = RUN_FILES;
  run_save.older_pending = 0;
  run_save.damaged_mask = 0;
  run_save.last_synced = 1;
  std::printf("save: progress reset: meta.txt -> meta.old, run.sav -> run.old (their .tmp and .bak: .old too)\n");
  return 0;
}

static void checkpoint(u32 req) {
  if (!run_save.sealed) run_image_seal();
  int sync = (req & IO_DURABLE) || !run_save.slow;
  // Out of slow mode every checkpoint is synced; in it run.bak is replaced
  // only by a synced copy.
  const char* backup = sync || run_save.last_synced ? run_file_names[RUN_BAK] : nullptr;
  char err[SAVE_ERR_CAP] = "";
  double start = monotonic_seconds();
  int rc = atomic_save(run_save.dir, run_file_names[RUN_SAV], run_file_names[RUN_TMP], backup, run_image_bytes(),
                       run_save.size, sync, err, sizeof err);
  double ms = (monotonic_seconds() - start) * 1000.0;
  if (rc != 0) {
    std::printf("save: checkpoint %s failed: %s\n", err, std::strerror(errno));
    return;
  }
  run_save.last_synced = sync;
  run_save.image_file = RUN_SAV;
  run_save.checkpoints++;
  if (run_save.checkpoints == 1 || ms > run_save.slowest_ms) {
    std::printf("save: checkpoint %u: run.sav %u bytes in %.1f ms%s\n", run_save.checkpoints, run_save.size, ms,
                sync ? "" : " (no fsync)");
    run_save.slowest_ms = ms;
  }
  if (ms > CHECKPOINT_SLOW_MS && !run_save.slow) {
    run_save.slow = 1;
    std::printf("save: checkpoints are slow (over %.0f ms): level-up and chest checkpoints skip fsync from now on\n",
                CHECKPOINT_SLOW_MS);
  }
}

void process_save_requests(game_state* g) {
  u32 req = g->io_req;
  g->io_req = 0;
  if (!run_save.enabled || req == 0) return;

  if ((req & IO_RESET) || run_save.reset_pending) {
    if (reset_progress() != 0) {
      // Nothing is written over the old progress or beside its run files
      // meanwhile: as far as the disk goes, the reset has not happened.
      g->meta_dirty = 1;
      if (req & IO_RESULTS) {
        g->save_failed = 1;
        g->results_gen++;
      }
      if (req & IO_LAST_RUN) write_run_record(g);
      return;
    }
    req |= IO_RESET;  // the reset progress is saved below
  }

  // The older version's gold and the damaged run's pending gold must be in
  // meta.txt before their files leave the load order.
  if (req & IO_OLD_BANKED) run_save.older_pending = 1;
  int meta_tried = 0, meta_saved = 0;
  if (run_save.older_pending || run_save.damaged_mask) {
    meta_tried = 1;
    meta_saved = save_meta(g);
    if (meta_saved) {
      run_save_keep_damaged();
    } else {
      if (run_save.older_pending)
        std::printf("save: the older version's gold is not in meta.txt yet; its run stays in the load order\n");
      if (run_save.damaged_mask)
        std::printf("save: the damaged run's pending gold is not in meta.txt yet; its files stay in place\n");
      // The checkpoint below must not write over them.
      if (req & IO_CHECKPOINT) run_save_keep_damaged();
    }
  }

  if ((req & IO_OLD_UNBANKED) || (run_save.older_pending && (meta_saved || (req & IO_CHECKPOINT)))) {
    const char* how = !run_save.older_pending ? ""
                      : meta_saved            ? " (its gold banked)"
                                              : " (its gold banked in memory; meta.txt not written yet)";
    run_save_move_older_aside();
    std::printf("save: suspended run of an older version renamed to run.old%s\n", how);
  }

  if ((req & IO_CHECKPOINT) && run_save.present) {
    run_save_protect_older();
    checkpoint(req);
  }

  if (!meta_tried && (req & (IO_RESET | IO_RESULTS | IO_META | IO_CHECKPOINT))) {
    meta_tried = 1;
    meta_saved = save_meta(g);
  }

  if (!meta_tried || meta_saved) {
    if (req & (IO_REMOVE_RUN | IO_RESULTS)) {
      for (u32 f : {RUN_SAV, RUN_BAK, RUN_TMP}) remove_save_file(run_save.dir, run_file_names[f]);
      run_save.present = 0;
      run_save.last_synced = 1;
    }
  } else if (req & IO_RESULTS) {
    g->save_failed = 1;
    g->results_gen++;
  }

  if (req & IO_LAST_RUN) write_run_record(g);
}
