// Sections: state and names - keeping and removing files - choosing the
// suspended run at start.
#include "progress/run_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "progress/banking.h"
#include "progress/meta_progress.h"
#include "progress/run_image.h"

// ---- State and names ---------------------------------------------------------------

const char* const run_file_names[RUN_FILES] = {"run.sav", "run.tmp", "run.bak"};
const char* const run_file_old_names[RUN_FILES] = {"run.sav.old", "run.tmp.old", "run.bak.old"};
static const char run_bad_name[] = "run.bad";
static const char run_old_name[] = "run.old";

enum : u32 { MS_PER_MINUTE = 60000, MS_PER_SECOND = 1000, SECONDS_PER_MINUTE = 60 };

run_save_state run_save;

static u32 bit(u32 file) { return 1u << file; }

void run_save_init(const char* dir) {
  std::memset(&run_save, 0, sizeof run_save);
  run_save.older_index = RUN_FILES;
  run_save.last_synced = 1;
  if (dir && std::strlen(dir) < sizeof run_save.dir) {
    std::strcpy(run_save.dir, dir);
    run_save.enabled = 1;
  }
}

void run_save_set_slow(int on) { run_save.slow = on ? 1 : 0; }

// ---- Keeping and removing files ------------------------------------------------------

void keep_file(const char* dir, const char* name, const char* base) {
  if (file_exists(dir, name) != 0) return;
  char to[64];
  u32 k = 1;
  for (; k <= KEEP_FILE_NUMBERS; k++) {
    if (k == 1)
      std::snprintf(to, sizeof to, "%s", base);
    else
      std::snprintf(to, sizeof to, "%s.%u", base, k);
    if (file_exists(dir, to) != 0 && errno == ENOENT) break;
  }
  if (k > KEEP_FILE_NUMBERS) {
    std::printf("save: cannot keep %s: %s to %s.%d are taken; left as it is\n", name, base, base,
                (int)KEEP_FILE_NUMBERS);
    return;
  }
  if (file_rename(dir, name, to) == 0)
    std::printf("save: %s renamed to %s\n", name, to);
  else if (errno != ENOENT)
    std::printf("save: cannot rename %s to %s: %s\n", name, to, std::strerror(errno));
}

void remove_save_file(const char* dir, const char* name) {
  if (file_unlink(dir, name) != 0 && errno != ENOENT)
    std::printf("save: cannot delete %s: %s\n", name, std::strerror(errno));
}

// The load works in the directory it is given, the requests in the one
// saving was started with.
static void keep_damaged_in(const char* dir) {
  for (u32 i = 0; i < RUN_FILES; i++)
    if (run_save.damaged_mask & bit(i)) keep_file(dir, run_file_names[i], run_bad_name);
  run_save.damaged_mask = 0;
}
void run_save_keep_damaged() { keep_damaged_in(run_save.dir); }

static void keep_under_old_names(const char* dir, u32 mask) {
  for (u32 i = 0; i < RUN_FILES; i++)
    if (mask & bit(i)) keep_file(dir, run_file_names[i], run_file_old_names[i]);
}

// The offered file goes last: cut off part-way, the run is still offered as
// it was, never from one of its other files.
static void move_older_aside_in(const char* dir) {
  u32 first = run_save.older_index < RUN_FILES ? run_save.older_index : (u32)RUN_SAV;
  keep_under_old_names(dir, (run_save.older_mask | run_save.older_other_mask) & ~bit(first));
  keep_file(dir, run_file_names[first], run_old_name);
  run_save.older_mask = 0;
  run_save.older_other_mask = 0;
  run_save.older_index = RUN_FILES;
  run_save.older_pending = 0;
  run_save.last_synced = 1;
}
void run_save_move_older_aside() { move_older_aside_in(run_save.dir); }

static void protect_older_in(const char* dir) {
  keep_under_old_names(dir, run_save.older_other_mask);
  run_save.older_other_mask = 0;
}
void run_save_protect_older() { protect_older_in(run_save.dir); }

u32 run_save_bank_pending(game_state* g) {
  meta_progress* m = &g->meta;
  if (!m->pending) return 0;
  u32 gold = m->pending_serial > m->banked ? m->pending_gold : 0;
  meta_bank_run(m, m->pending_serial, m->pending_gold);
  return gold;
}

// Nothing loads: the pending gold is banked now and meta.txt saved at the
// next flush, after which the damaged files become run.bad.
static void no_run_loads(game_state* g) {
  u32 gold = run_save_bank_pending(g);
  g->title_msg = 1;
  g->title_msg_gold = gold;
  std::printf("save: no suspended run loads; %u gold banked from meta.txt's pending (the damaged files become run.bad "
              "once meta.txt holds it)\n",
              gold);
  g->io_req |= IO_META;
}

void run_save_image_damaged(game_state* g, const char* reason) {
  u32 f = run_save.image_file < RUN_FILES ? run_save.image_file : (u32)RUN_SAV;
  std::printf("save: %s is damaged (%s)\n", run_file_names[f], reason);
  run_save.damaged_mask |= bit(f);
  run_save.present = 0;
  no_run_loads(g);
}

// ---- Choosing the suspended run at start -----------------------------------------------

static void print_damaged(u32 file, const char* why) {
  if (file == RUN_TMP) return;  // the usual leftover of an interrupted save
  std::printf("save: %s is damaged (%s)\n", run_file_names[file], why);
  run_save.damaged_mask |= bit(file);
}

static int meta_is_salvaged() {
  u32 source = meta_load_source();
  return source == META_SALVAGED_TXT || source == META_SALVAGED_BAK;
}

// A file whose run the meta record has banked is never loaded: its gold
// would be banked twice. An older version's file is kept as run.old, where
// its BANK would have moved it (a save cut off after meta.txt held its gold),
// and a salvaged record may have lost lines, so its files are kept aside too;
// only a file of this build under a trusted record is deleted.
static void already_banked(const char* dir, u32 file, u32 serial, u32 banked, int older) {
  const char* name = run_file_names[file];
  if (older) {
    std::printf("save: %s holds run %u from an older version, already banked (banked %u); kept unloaded\n", name,
                serial, banked);
    keep_file(dir, name, run_old_name);
    return;
  }
  if (meta_is_salvaged()) {
    std::printf("save: %s holds run %u, already banked by a salvaged meta.txt (banked %u); kept unloaded\n", name,
                serial, banked);
    keep_file(dir, name, run_file_old_names[file]);
    return;
  }
  std::printf("save: %s holds run %u, already banked (banked %u); deleted unloaded\n", name, serial, banked);
  remove_save_file(dir, name);
}

// The damaged and older-version files beside the chosen one go aside before
// any checkpoint could rotate them away.
static void keep_aside_beside_valid(const char* dir, u32 older) {
  keep_damaged_in(dir);
  if (!older) return;
  if (run_save.older_index < RUN_FILES) {
    run_save.older_mask = older;
    move_older_aside_in(dir);
    std::printf("save: suspended run of an older version renamed to run.old\n");
  } else {
    run_save.older_other_mask = older;
    protect_older_in(dir);
  }
}

// The older-version files seen so far: their mask, serials and the first
// one's header.
struct older_seen {
  u32 mask;
  u32 serial[RUN_FILES];
  run_save_header first;
};

enum file_scan { SCAN_MISSING, SCAN_NOT_OFFERED, SCAN_VALID };

// Reads one run file into the image and deals with what is not offered: a
// damaged file joins the damaged mask, an already banked one goes as
// already_banked says, an older version's is noted. Behind the chosen file
// (behind = 1) a valid file is left as it is.
static file_scan scan_file(game_state* g, const char* dir, u32 i, int behind, i32* size, run_save_header* h,
                           older_seen* older) {
  const char* name = run_file_names[i];
  i32 n = read_whole_file(dir, name, run_image_bytes(), RUN_IMAGE_CAP);
  *size = n;
  if (n == -1) return SCAN_MISSING;
  if (n < 0) {
    print_damaged(i, "unreadable");
    return SCAN_NOT_OFFERED;
  }
  int check = run_image_check((u32)n, h);
  if (check == RUN_IMAGE_DAMAGED) {
    print_damaged(i, "checksum, length or header");
    return SCAN_NOT_OFFERED;
  }
  if (behind && check == RUN_IMAGE_VALID) return SCAN_NOT_OFFERED;
  if (h->sav_serial <= g->meta.banked) {
    already_banked(dir, i, h->sav_serial, g->meta.banked, check == RUN_IMAGE_OLDER);
    return SCAN_NOT_OFFERED;
  }
  if (check == RUN_IMAGE_OLDER) {
    older->mask |= bit(i);
    older->serial[i] = h->sav_serial;
    if (i == RUN_TMP) return SCAN_NOT_OFFERED;
    std::printf("save: %s holds run %u from an older version (SCENE_LAYOUT %08x, scene %u bytes; this build %08x, "
                "%u bytes)\n",
                name, h->sav_serial, h->sav_layout, h->sav_scene_size, (unsigned)RUN_SCENE_LAYOUT,
                (unsigned)RUN_SCENE_SIZE);
    if (run_save.older_index == RUN_FILES) {
      run_save.older_index = i;
      older->first = *h;
    }
    return SCAN_NOT_OFFERED;
  }
  return SCAN_VALID;
}

// The files behind the chosen one are only looked at, so that a damaged or
// older one is kept aside like one before it. Their reads overwrite the
// image, which is read again from the chosen file; a file that no longer
// reads back the same is treated as damaged.
static void scan_files_behind(game_state* g, const char* dir, u32 chosen) {
  older_seen later;
  std::memset(&later, 0, sizeof later);
  int overwritten = 0;
  for (u32 i = chosen + 1; i < RUN_FILES; i++) {
    run_save_header h;
    i32 n;
    if (scan_file(g, dir, i, 1, &n, &h, &later) != SCAN_MISSING) overwritten = 1;
  }
  keep_aside_beside_valid(dir, later.mask);
  if (!overwritten) return;
  run_save_header h;
  i32 n = read_whole_file(dir, run_file_names[run_save.image_file], run_image_bytes(), RUN_IMAGE_CAP);
  if (n >= 0 && (u32)n == run_save.size && run_image_check((u32)n, &h) == RUN_IMAGE_VALID &&
      h.sav_head_hash == g->sav.sav_head_hash)
    return;
  g->sav_state = 0;
  run_save_image_damaged(g, "unreadable");
}

// The chosen file is the suspended run; the files beside it are kept aside
// as needed, and a run continued from run.tmp becomes run.sav.
static void take_valid(game_state* g, const char* dir, u32 file, u32 size, const run_save_header* h, u32 older) {
  g->sav = *h;
  g->sav_bak = file;
  g->sav_state = 1;
  run_save.size = size;
  run_save.present = 1;
  run_save.sealed = 1;
  run_save.image_file = file;
  static const char* const from[RUN_FILES] = {"", " from run.tmp", " from the backup"};
  std::printf("save: %s holds run %u (%u:%02u, LV %u); CONTINUE%s\n", run_file_names[file], h->sav_serial,
              h->sav_t_ms / MS_PER_MINUTE, h->sav_t_ms / MS_PER_SECOND % SECONDS_PER_MINUTE, h->sav_level,
              from[file]);
  keep_aside_beside_valid(dir, older);
  if (file == RUN_TMP) {
    if (file_rename(dir, run_file_names[RUN_TMP], run_file_names[RUN_SAV]) == 0) {
      run_save.image_file = RUN_SAV;
      std::printf("save: promoted run.tmp to run.sav\n");
    } else {
      std::printf("save: cannot rename run.tmp to run.sav: %s\n", std::strerror(errno));
    }
  }
}

void load_suspended_run(game_state* g, const char* dir) {
  g->sav_state = 0;
  g->title_msg = 0;
  g->title_msg_gold = 0;
  run_save.size = 0;
  run_save.present = 0;
  run_save.sealed = 0;
  run_save.damaged_mask = 0;
  run_save.older_mask = 0;
  run_save.older_other_mask = 0;
  run_save.older_index = RUN_FILES;
  run_save.older_pending = 0;
  if (!dir) return;

  older_seen before;
  std::memset(&before, 0, sizeof before);
  u32 chosen = RUN_FILES;
  for (u32 i = 0; i < RUN_FILES && chosen == RUN_FILES; i++) {
    run_save_header h;
    i32 n;
    if (scan_file(g, dir, i, 0, &n, &h, &before) != SCAN_VALID) continue;
    chosen = i;
    take_valid(g, dir, i, (u32)n, &h, before.mask);
    scan_files_behind(g, dir, i);
  }

  if (chosen == RUN_FILES) {
    if (run_save.older_index < RUN_FILES) {
      keep_damaged_in(dir);
      u32 serial = before.serial[run_save.older_index];
      for (u32 i = 0; i < RUN_FILES; i++)
        if ((before.mask & bit(i)) && before.serial[i] == serial) run_save.older_mask |= bit(i);
      run_save.older_other_mask = before.mask & ~run_save.older_mask;
      g->sav = before.first;
      g->sav_bak = run_save.older_index;
      g->sav_state = 2;
      g->title_msg = 2;
    } else {
      run_save.older_other_mask = before.mask;
      if (run_save.damaged_mask) no_run_loads(g);
    }
  }

  // A pending entry whose run no file offers any more (its files were lost,
  // or the run was abandoned and meta.txt not written after) is banked now.
  meta_progress* m = &g->meta;
  if (m->pending && m->pending_serial > m->banked && !(g->sav_state != 0 && g->sav.sav_serial == m->pending_serial)) {
    u32 serial = m->pending_serial, gold = run_save_bank_pending(g);
    std::printf("save: %u gold of run %u banked from meta.txt's pending (no run file offers it)\n", gold, serial);
    g->io_req |= IO_META;
  }
}
