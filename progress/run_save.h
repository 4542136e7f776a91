// The suspended run on disk: the state of the run files (which are damaged,
// which hold an older version, where the image came from), the choice among
// run.sav, run.tmp and run.bak at start, and the keeping of files under
// other names. Main thread only.
#pragma once
#include <cstdint>

#include "game/game_state.h"
#include "platform/file_store.h"

enum run_file : u32 { RUN_SAV = 0, RUN_TMP = 1, RUN_BAK = 2, RUN_FILES = 3 };
extern const char* const run_file_names[RUN_FILES];      // run.sav, run.tmp, run.bak
extern const char* const run_file_old_names[RUN_FILES];  // run.sav.old, run.tmp.old, run.bak.old

struct run_save_state {
  int enabled;
  char dir[FILE_STORE_PATH_MAX];
  int slow;              // level-up and chest checkpoints skip fsync
  u32 checkpoints;       // written this program run
  double slowest_ms;
  int last_synced;       // the previous checkpoint was synced (1 at start)
  u32 size;              // of the image
  int present;
  int sealed;
  u32 damaged_mask;      // bit per run_file
  u32 older_mask;        // the offered older-version run's files
  u32 older_index;       // the first older-version file, RUN_FILES when none
  int older_pending;     // its run waits to be moved aside after meta.txt holds its gold
  int reset_pending;     // a progress reset could not move every run file aside yet
  // Older-version files that are not offered (another serial, or run.tmp
  // alone): moved aside before a checkpoint could rotate them away.
  u32 older_other_mask;
  u32 image_file;        // the run file the image stands for
};
extern run_save_state run_save;

enum : u32 { KEEP_FILE_NUMBERS = 9999 };

void run_save_init(const char* dir);
void run_save_set_slow(int on);
void load_suspended_run(game_state* g, const char* dir);
// Moves dir/name to the first free name of base, base.2 .. base.9999.
void keep_file(const char* dir, const char* name, const char* base);
// Unlinks dir/name; a missing file is silent.
void remove_save_file(const char* dir, const char* name);

// Keeps every file of the damaged mask as run.bad and clears the mask.
void run_save_keep_damaged();
// Keeps the offered older-version run as run.old (the first file) and its
// other files, and every other older-version file, under their .old names.
void run_save_move_older_aside();
// Keeps the older-version files that are not offered under their .old names,
// before a checkpoint could rotate them away.
void run_save_protect_older();
// Banks the meta record's pending entry (tested before banking raises
// banked) and returns the gold it stood for: pending_gold when its serial was
// above banked, else 0.
u32 run_save_bank_pending(game_state* g);
// The image's file failed the scene checks at restore: it is damaged, kept
// as run.bad once meta.txt holds the pending gold.
void run_save_image_damaged(game_state* g, const char* reason);
