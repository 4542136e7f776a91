// The suspended run on disk: which of run.sav, run.tmp and run.bak loads,
// what is said about each, and which names are left; keeping files under
// numbered names; and the file requests one by one.
// Sections: the choice at start - keeping and removing - the requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/os_seam.h"
#include "progress/input_log.h"
#include "progress/meta_progress.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/save_requests.h"
#include "tests/run_files.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The names in a directory, sorted, comma-separated.
std::string names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

std::unique_ptr<game_state> title_record(u32 banked) {
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof *g);
  meta_defaults(&g->meta);
  g->meta.banked = banked;
  g->meta.serial = banked + 1;
  meta_progress scratch;
  meta_load(nullptr, &scratch);  // the record is trusted, not salvaged
  return g;
}

// ---- The choice at start ---------------------------------------------------------------

// File states: M missing, V valid run 7, W valid run 9, D damaged, O older
// version of run 7, P older version of run 9, U unreadable.
// Returns the bytes written, empty for M and U.
std::string lay(const temp_dir& d, const char* name, char state) {
  std::string path = d.at(name), bytes;
  switch (state) {
    case 'V': bytes = run_file(7, 150); break;
    case 'W': bytes = run_file(9, 40); break;
    case 'D': bytes = damaged_file(7, 150); break;
    case 'O': bytes = older_file(7, 150); break;
    case 'P': bytes = older_file(9, 40); break;
    case 'U': mkdir(path.c_str(), 0755); break;
    default: break;
  }
  if (!bytes.empty()) write_text(path, bytes);
  return bytes;
}

// The contents of the regular files in a directory.
std::vector<std::string> contents_in(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_type == DT_REG) out.push_back(read_text(dir + "/" + e->d_name));
    closedir(d);
  }
  return out;
}

const char continue7_sav[] = "save: run.sav holds run 7 (1:15, LV 3); CONTINUE\n";
const char continue7_bak[] = "save: run.bak holds run 7 (1:15, LV 3); CONTINUE from the backup\n";
const char continue9_bak[] = "save: run.bak holds run 9 (1:15, LV 3); CONTINUE from the backup\n";
const char older7_sav[] =
    "save: run.sav holds run 7 from an older version (SCENE_LAYOUT 12345678, scene 167024 bytes; this build "
    "bc36bf12, 167024 bytes)\n";
const char older7_bak[] =
    "save: run.bak holds run 7 from an older version (SCENE_LAYOUT 12345678, scene 167024 bytes; this build "
    "bc36bf12, 167024 bytes)\n";
const char older9_bak[] =
    "save: run.bak holds run 9 from an older version (SCENE_LAYOUT 12345678, scene 167024 bytes; this build "
    "bc36bf12, 167024 bytes)\n";
const char damaged_sav[] = "save: run.sav is damaged (checksum, length or header)\n";
const char damaged_bak[] = "save: run.bak is damaged (checksum, length or header)\n";
const char nothing_loads_0[] =
    "save: no suspended run loads; 0 gold banked from meta.txt's pending (the damaged files become run.bad once "
    "meta.txt holds it)\n";
const char nothing_loads_300[] =
    "save: no suspended run loads; 300 gold banked from meta.txt's pending (the damaged files become run.bad once "
    "meta.txt holds it)\n";
const char pending7_banked[] = "save: 300 gold of run 7 banked from meta.txt's pending (no run file offers it)\n";

struct choice_row {
  const char* files;  // run.sav, run.tmp, run.bak
  u32 banked;
  int pending;  // run 7 with 300 gold waits in meta.txt
  u32 sav_state, sav_bak, title_msg, title_msg_gold;
  u32 gold_banked;  // added to the meta record at load
  std::string lines;
  const char* names;
};

const choice_row choice_rows[] = {
    {"VMM", 5, 0, 1, 0, 0, 0, 0, continue7_sav, "run.sav"},
    {"MVM", 5, 0, 1, 1, 0, 0, 0,
     "save: run.tmp holds run 7 (1:15, LV 3); CONTINUE from run.tmp\nsave: promoted run.tmp to run.sav\n", "run.sav"},
    {"MMV", 5, 0, 1, 2, 0, 0, 0, continue7_bak, "run.bak"},
    {"DMV", 5, 0, 1, 2, 0, 0, 0, std::string(damaged_sav) + continue7_bak + "save: run.sav renamed to run.bad\n",
     "run.bad,run.bak"},
    {"UMV", 5, 0, 1, 2, 0, 0, 0,
     std::string("save: run.sav is damaged (unreadable)\n") + continue7_bak + "save: run.sav renamed to run.bad\n",
     "run.bad,run.bak"},
    {"VDW", 5, 0, 1, 0, 0, 0, 0, continue7_sav, "run.bak,run.sav,run.tmp"},
    {"OMV", 5, 0, 1, 2, 0, 0, 0,
     std::string(older7_sav) + continue7_bak +
         "save: run.sav renamed to run.old\nsave: suspended run of an older version renamed to run.old\n",
     "run.bak,run.old"},
    {"OMM", 5, 0, 2, 0, 2, 0, 0, older7_sav, "run.sav"},
    {"OOO", 5, 0, 2, 0, 2, 0, 0, std::string(older7_sav) + older7_bak, "run.bak,run.sav,run.tmp"},
    {"OMP", 5, 0, 2, 0, 2, 0, 0, std::string(older7_sav) + older9_bak, "run.bak,run.sav"},
    {"DMM", 5, 1, 0, 0, 1, 300, 300, std::string(damaged_sav) + nothing_loads_300, "run.sav"},
    {"DMM", 7, 1, 0, 0, 1, 0, 0, std::string(damaged_sav) + nothing_loads_0, "run.sav"},
    {"DDD", 5, 0, 0, 0, 1, 0, 0, std::string(damaged_sav) + damaged_bak + nothing_loads_0, "run.bak,run.sav,run.tmp"},
    {"UUU", 5, 0, 0, 0, 1, 0, 0,
     "save: run.sav is damaged (unreadable)\nsave: run.bak is damaged (unreadable)\n" + std::string(nothing_loads_0),
     "run.bak,run.sav,run.tmp"},
    {"VMM", 7, 0, 0, 0, 0, 0, 0, "save: run.sav holds run 7, already banked (banked 7); deleted unloaded\n", ""},
    {"VMW", 7, 0, 1, 2, 0, 0, 0,
     "save: run.sav holds run 7, already banked (banked 7); deleted unloaded\n" + std::string(continue9_bak),
     "run.bak"},
    {"OMM", 7, 0, 0, 0, 0, 0, 0,
     "save: run.sav holds run 7 from an older version, already banked (banked 7); kept unloaded\nsave: run.sav "
     "renamed to run.old\n",
     "run.old"},
    {"MDM", 5, 0, 0, 0, 0, 0, 0, "", "run.tmp"},
    {"MUV", 5, 0, 1, 2, 0, 0, 0, continue7_bak, "run.bak,run.tmp"},
    {"MOM", 5, 0, 0, 0, 0, 0, 0, "", "run.tmp"},
    {"OMW", 5, 0, 1, 2, 0, 0, 0,
     std::string(older7_sav) + continue9_bak +
         "save: run.sav renamed to run.old\nsave: suspended run of an older version renamed to run.old\n",
     "run.bak,run.old"},
    {"MMM", 5, 0, 0, 0, 0, 0, 0, "", ""},
    {"WVM", 5, 0, 1, 0, 0, 0, 0, "save: run.sav holds run 9 (1:15, LV 3); CONTINUE\n", "run.sav,run.tmp"},
    {"MWV", 5, 0, 1, 1, 0, 0, 0,
     "save: run.tmp holds run 9 (1:15, LV 3); CONTINUE from run.tmp\nsave: promoted run.tmp to run.sav\n",
     "run.bak,run.sav"},
    // The damaged run.sav is kept before run.tmp takes its name.
    {"DVM", 5, 0, 1, 1, 0, 0, 0,
     std::string(damaged_sav) +
         "save: run.tmp holds run 7 (1:15, LV 3); CONTINUE from run.tmp\nsave: run.sav renamed to run.bad\n"
         "save: promoted run.tmp to run.sav\n",
     "run.bad,run.sav"},
    {"MVM", 7, 0, 0, 0, 0, 0, 0, "save: run.tmp holds run 7, already banked (banked 7); deleted unloaded\n", ""},
    {"VMW", 8, 0, 1, 2, 0, 0, 0,
     "save: run.sav holds run 7, already banked (banked 8); deleted unloaded\n" + std::string(continue9_bak),
     "run.bak"},
    {"MMM", 5, 1, 0, 0, 0, 0, 300, pending7_banked, ""},
    {"VMM", 5, 1, 1, 0, 0, 0, 0, continue7_sav, "run.sav"},
    {"MMW", 5, 1, 1, 2, 0, 0, 300, std::string(continue9_bak) + pending7_banked, "run.bak"},
    {"OMM", 5, 1, 2, 0, 2, 0, 0, older7_sav, "run.sav"},
    // Damaged and older-version files behind the chosen one go aside too,
    // before a checkpoint rotates run.sav onto run.bak or writes run.tmp.
    {"VMO", 5, 0, 1, 0, 0, 0, 0,
     std::string(continue7_sav) + older7_bak +
         "save: run.bak renamed to run.old\nsave: suspended run of an older version renamed to run.old\n",
     "run.old,run.sav"},
    {"VMD", 5, 0, 1, 0, 0, 0, 0, std::string(continue7_sav) + damaged_bak + "save: run.bak renamed to run.bad\n",
     "run.bad,run.sav"},
    {"VMU", 5, 0, 1, 0, 0, 0, 0,
     std::string(continue7_sav) + "save: run.bak is damaged (unreadable)\nsave: run.bak renamed to run.bad\n",
     "run.bad,run.sav"},
    {"VOM", 5, 0, 1, 0, 0, 0, 0, std::string(continue7_sav) + "save: run.tmp renamed to run.tmp.old\n",
     "run.sav,run.tmp.old"},
    {"VOD", 5, 0, 1, 0, 0, 0, 0,
     std::string(continue7_sav) + damaged_bak +
         "save: run.bak renamed to run.bad\nsave: run.tmp renamed to run.tmp.old\n",
     "run.bad,run.sav,run.tmp.old"},
    // A damaged run.tmp is the leftover of an interrupted save: left as it is.
    {"VDM", 5, 0, 1, 0, 0, 0, 0, continue7_sav, "run.sav,run.tmp"},
    {"WMO", 7, 0, 1, 0, 0, 0, 0,
     "save: run.sav holds run 9 (1:15, LV 3); CONTINUE\nsave: run.bak holds run 7 from an older version, already "
     "banked (banked 7); kept unloaded\nsave: run.bak renamed to run.old\n",
     "run.old,run.sav"},
    {"MVP", 5, 0, 1, 1, 0, 0, 0,
     "save: run.tmp holds run 7 (1:15, LV 3); CONTINUE from run.tmp\nsave: promoted run.tmp to run.sav\n" +
         std::string(older9_bak) +
         "save: run.bak renamed to run.old\nsave: suspended run of an older version renamed to run.old\n",
     "run.old,run.sav"},
};

TEST(run_save, which_file_loads) {
  for (const choice_row& r : choice_rows) {
    SCOPED_TRACE(std::string(r.files) + " banked " + std::to_string(r.banked) + (r.pending ? " pending" : ""));
    temp_dir d;
    std::string laid[RUN_FILES];
    for (u32 i = 0; i < RUN_FILES; i++) laid[i] = lay(d, run_file_names[i], r.files[i]);
    auto g = title_record(r.banked);
    if (r.pending) {
      g->meta.pending = 1;
      g->meta.pending_serial = 7;
      g->meta.pending_gold = 300;
    }
    u32 gold_before = g->meta.meta_gold;
    run_save_init(d.path.c_str());
    CaptureStdout();
    load_suspended_run(g.get(), d.path.c_str());
    EXPECT_EQ(GetCapturedStdout(), r.lines);
    EXPECT_EQ(g->sav_state, r.sav_state);
    if (r.sav_state) {
      EXPECT_EQ(g->sav_bak, r.sav_bak);
    }
    EXPECT_EQ(g->title_msg, r.title_msg);
    EXPECT_EQ(g->title_msg_gold, r.title_msg_gold);
    EXPECT_EQ(names_in(d.path), r.names);
    // The title panel's header is the chosen file's.
    if (r.sav_state) {
      EXPECT_EQ(std::string((const char*)g->sav.sav_magic, 8), "KVRUN001");
      EXPECT_TRUE(g->sav.sav_serial == 7 || g->sav.sav_serial == 9);
      EXPECT_EQ(g->sav.sav_t_ms, 75500u);
      EXPECT_EQ(g->sav.sav_level, 3u);
    }
    // Gold reached the meta record once, and a save of it is asked for.
    EXPECT_EQ(g->meta.meta_gold, gold_before + r.gold_banked);
    EXPECT_EQ((g->io_req & IO_META) != 0, r.title_msg == 1 || r.gold_banked > 0);
    // A valid run continues.
    if (r.sav_state == 1) {
      auto live = std::make_unique<game_state>();
      std::memset(live.get(), 0, sizeof *live);
      EXPECT_EQ(run_image_restore(live.get()), 0);
      EXPECT_EQ(live->snap.snap_serial, g->sav.sav_serial);
      // After a checkpoint every damaged or older-version file still
      // exists under some name (a damaged run.tmp aside).
      live->meta = g->meta;
      run_image_build(live.get());
      live->io_req |= IO_CHECKPOINT | IO_DURABLE;
      CaptureStdout();
      process_save_requests(live.get());
      GetCapturedStdout();
      const std::vector<std::string> left = contents_in(d.path);
      for (u32 i = 0; i < RUN_FILES; i++) {
        char state = r.files[i];
        if (state == 'O' || state == 'P' || (state == 'D' && i != RUN_TMP)) {
          EXPECT_NE(std::find(left.begin(), left.end(), laid[i]), left.end()) << run_file_names[i] << " lost";
        }
      }
    }
  }
}

// A salvaged meta.txt may have lost its newer lines: a run file it calls
// banked is kept aside, not deleted.
TEST(run_save, salvaged_meta_keeps_banked_run_files) {
  temp_dir d;
  write_text(d.at("meta.txt"), "KOLVARINE 1\ngold 10\nserial 8\nbanked 7\nsum 00000000\n");
  lay(d, "run.sav", 'V');
  lay(d, "run.bak", 'V');
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof *g);
  CaptureStdout();
  meta_load(d.path.c_str(), &g->meta);
  run_save_init(d.path.c_str());
  load_suspended_run(g.get(), d.path.c_str());
  std::string out = GetCapturedStdout();
  ASSERT_EQ(meta_load_source(), (u32)META_SALVAGED_TXT);
  EXPECT_NE(out.find("save: run.sav holds run 7, already banked by a salvaged meta.txt (banked 7); kept unloaded\n"
                     "save: run.sav renamed to run.sav.old\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(g->sav_state, 0u);
  EXPECT_EQ(names_in(d.path), "meta.txt,run.bak.old,run.sav.old");
  EXPECT_EQ(read_text(d.at("run.sav.old")), run_file(7, 150));
}

// ---- Keeping and removing ----------------------------------------------------------------

TEST(run_save, keep_file_takes_the_first_free_number) {
  temp_dir d;
  write_text(d.at("run.sav"), "a");
  write_text(d.at("run.bad"), "old");
  write_text(d.at("run.bad.3"), "older");
  CaptureStdout();
  keep_file(d.path.c_str(), "run.sav", "run.bad");
  keep_file(d.path.c_str(), "run.tmp", "run.bad");  // missing: nothing
  EXPECT_EQ(GetCapturedStdout(), "save: run.sav renamed to run.bad.2\n");
  EXPECT_EQ(read_text(d.at("run.bad.2")), "a");
  EXPECT_EQ(read_text(d.at("run.bad")), "old");
  EXPECT_FALSE(exists(d.at("run.sav")));
}

TEST(run_save, keep_file_with_every_name_taken_leaves_the_file) {
  temp_dir d;
  write_text(d.at("run.sav"), "a");
  write_text(d.at("run.bad"), "");
  for (int k = 2; k <= 9999; k++) write_text(d.at("run.bad." + std::to_string(k)), "");
  CaptureStdout();
  keep_file(d.path.c_str(), "run.sav", "run.bad");
  EXPECT_EQ(GetCapturedStdout(), "save: cannot keep run.sav: run.bad to run.bad.9999 are taken; left as it is\n");
  EXPECT_EQ(read_text(d.at("run.sav")), "a");
}

TEST(run_save, failed_rename_and_delete_are_reported) {
  temp_dir d;
  write_text(d.at("run.sav"), "a");
  file_fault f = {1, FAULT_ERRNO, EACCES, 1u << FILE_CALL_RENAME};
  file_fault_arm(&f);
  CaptureStdout();
  keep_file(d.path.c_str(), "run.sav", "run.bad");
  file_fault_disarm();
  remove_save_file(d.path.c_str(), "run.tmp");  // missing: silent
  mkdir(d.at("run.bak").c_str(), 0755);
  write_text(d.at("run.bak/x"), "");
  remove_save_file(d.path.c_str(), "run.bak");
  EXPECT_EQ(GetCapturedStdout(), std::string("save: cannot rename run.sav to run.bad: ") + std::strerror(EACCES) +
                                     "\nsave: cannot delete run.bak: " + std::strerror(EISDIR) + "\n");
  EXPECT_TRUE(exists(d.at("run.sav")));
}

// ---- The requests ----------------------------------------------------------------------

// The clock stands still, so a checkpoint never counts as slow by chance
// (on an emulated CPU one can take over 150 ms).
int still_clock(clockid_t, struct timespec* ts) {
  ts->tv_sec = 1000;
  ts->tv_nsec = 0;
  return 0;
}

struct request_fixture {
  temp_dir d;
  std::unique_ptr<game_state> g;
  std::string out;

  request_fixture() {
    g = run_of(7, 150);
    g->meta.banked = 5;
    g->meta.serial = 8;
    run_save_init(d.path.c_str());
    os.clock_gettime = still_clock;
  }
  ~request_fixture() { os_seam_reset(); }
  // Carries out io_req |= req, capturing what is said.
  void flush(u32 req) {
    g->io_req |= req;
    CaptureStdout();
    process_save_requests(g.get());
    out = GetCapturedStdout();
  }
  void checkpoint(u32 gold, u32 req) {
    g->gold = gold;
    g->meta.pending = 1;
    g->meta.pending_serial = 7;
    g->meta.pending_gold = gold;
    run_image_build(g.get());
    flush(req);
  }
  u32 gold_in(const char* name) { return header_word(read_text(d.at(name)), 52); }
  // meta.txt will fail to save: its temporary name is taken by a directory.
  void block_meta() { mkdir(d.at("meta.tmp").c_str(), 0755); }
  void unblock_meta() { rmdir(d.at("meta.tmp").c_str()); }
};

TEST(save_requests, nothing_happens_with_saving_off) {
  request_fixture f;
  run_save_init(nullptr);
  run_image_build(f.g.get());
  f.flush(0x1FF);
  EXPECT_EQ(f.g->io_req, 0u);
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(names_in(f.d.path), "");
}

// Every checkpoint is synced and keeps the previous run.sav as run.bak,
// until slow mode: then only durable ones sync, and run.bak is replaced only
// by a synced copy.
TEST(save_requests, checkpoints_and_slow_mode) {
  request_fixture f;
  f.checkpoint(10, IO_CHECKPOINT | IO_DURABLE);
  EXPECT_EQ(f.out.substr(0, 42), "save: checkpoint 1: run.sav 167092 bytes i");
  EXPECT_EQ(f.gold_in("run.sav"), 10u);
  EXPECT_NE(read_text(f.d.at("meta.txt")).find("pending 7 10\n"), std::string::npos);
  f.checkpoint(20, IO_CHECKPOINT);
  EXPECT_EQ(f.gold_in("run.sav"), 20u);
  EXPECT_EQ(f.gold_in("run.bak"), 10u);

  run_save_set_slow(1);
  f.checkpoint(30, IO_CHECKPOINT);  // after a synced one: keeps run.bak
  EXPECT_EQ(f.gold_in("run.sav"), 30u);
  EXPECT_EQ(f.gold_in("run.bak"), 20u);
  f.checkpoint(40, IO_CHECKPOINT);  // after an unsynced one: no backup
  EXPECT_EQ(f.gold_in("run.sav"), 40u);
  EXPECT_EQ(f.gold_in("run.bak"), 20u);
  f.checkpoint(50, IO_CHECKPOINT | IO_DURABLE);  // durable: synced, with backup
  EXPECT_EQ(f.gold_in("run.sav"), 50u);
  EXPECT_EQ(f.gold_in("run.bak"), 40u);
  f.checkpoint(60, IO_CHECKPOINT);
  EXPECT_EQ(f.gold_in("run.bak"), 50u);
  EXPECT_FALSE(exists(f.d.at("run.tmp")));
}

// A checkpoint that takes more than 150 ms turns slow mode on, once.
double fake_now;
int slow_clock(clockid_t, struct timespec* ts) {
  fake_now += 0.2;  // every reading 200 ms later
  ts->tv_sec = (time_t)fake_now;
  ts->tv_nsec = (long)((fake_now - (double)ts->tv_sec) * 1e9);
  return 0;
}

TEST(save_requests, a_slow_checkpoint_turns_slow_mode_on) {
  request_fixture f;
  os.clock_gettime = slow_clock;
  f.checkpoint(10, IO_CHECKPOINT | IO_DURABLE);
  os_seam_reset();
  EXPECT_EQ(f.out,
            "save: checkpoint 1: run.sav 167092 bytes in 200.0 ms\n"
            "save: checkpoints are slow (over 150 ms): level-up and chest checkpoints skip fsync from now on\n");
  EXPECT_EQ(run_save.slow, 1);
  f.checkpoint(20, IO_CHECKPOINT);  // not slower: nothing said
  EXPECT_EQ(f.out, "");
}

TEST(save_requests, a_failed_checkpoint_keeps_the_files) {
  request_fixture f;
  f.checkpoint(10, IO_CHECKPOINT | IO_DURABLE);
  file_fault fault = {1, FAULT_WRITE_SHORT, ENOSPC, 1u << FILE_CALL_WRITE};
  file_fault_arm(&fault);
  f.checkpoint(20, IO_CHECKPOINT);
  file_fault_disarm();
  EXPECT_EQ(f.out.substr(0, f.out.find('\n') + 1),
            std::string("save: checkpoint write run.tmp failed: ") + std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(f.gold_in("run.sav"), 10u);
  EXPECT_FALSE(exists(f.d.at("run.tmp")));
}

TEST(save_requests, results_remove_the_run_files_once_meta_holds_the_gold) {
  request_fixture f;
  f.checkpoint(10, IO_CHECKPOINT | IO_DURABLE);
  f.checkpoint(20, IO_CHECKPOINT);
  // The run ends: its gold is banked in memory.
  f.g->meta.meta_gold += 20;
  f.g->meta.banked = 7;
  f.g->meta.pending = 0;
  f.block_meta();
  u32 gen = f.g->results_gen;
  f.flush(IO_RESULTS | IO_LAST_RUN);
  EXPECT_EQ(f.g->save_failed, 1u);
  EXPECT_EQ(f.g->results_gen, gen + 1);
  EXPECT_EQ(f.g->meta_dirty, 1u);
  EXPECT_EQ(names_in(f.d.path), "last_run.rec,meta.bak,meta.tmp,meta.txt,run.bak,run.sav");
  f.unblock_meta();
  f.g->save_failed = 0;
  f.flush(IO_RESULTS);
  EXPECT_EQ(f.g->save_failed, 0u);
  EXPECT_EQ(f.g->results_gen, gen + 1);
  EXPECT_EQ(names_in(f.d.path), "last_run.rec,meta.bak,meta.txt");
  EXPECT_EQ(run_save.present, 0);
}

// Damaged files wait for meta.txt to hold the pending gold, unless a
// checkpoint in the same flush would write over them.
TEST(save_requests, damaged_files_wait_for_meta) {
  request_fixture f;
  write_text(f.d.at("run.sav"), damaged_file(7, 150));
  write_text(f.d.at("run.bak"), damaged_file(7, 100));
  auto g = title_record(5);
  g->meta.pending = 1;
  g->meta.pending_serial = 7;
  g->meta.pending_gold = 300;
  CaptureStdout();
  load_suspended_run(g.get(), f.d.path.c_str());
  GetCapturedStdout();
  f.g = std::move(g);
  f.block_meta();
  f.flush(0);  // the IO_META that the load raised
  EXPECT_EQ(f.out, "meta: open meta.tmp failed: " + std::string(std::strerror(EEXIST)) +
                       "; meta.txt not saved\nsave: the damaged run's pending gold is not in meta.txt yet; its files "
                       "stay in place\n");
  EXPECT_EQ(names_in(f.d.path), "meta.tmp,run.bak,run.sav");
  f.unblock_meta();
  f.flush(IO_META);
  EXPECT_EQ(names_in(f.d.path), "meta.txt,run.bad,run.bad.2");
  EXPECT_EQ(read_text(f.d.at("run.bad")), damaged_file(7, 150));

  // Again, with a run started in the same flush.
  request_fixture h;
  write_text(h.d.at("run.sav"), damaged_file(7, 150));
  CaptureStdout();
  load_suspended_run(h.g.get(), h.d.path.c_str());
  GetCapturedStdout();
  h.block_meta();
  h.checkpoint(5, IO_CHECKPOINT | IO_DURABLE);
  EXPECT_EQ(read_text(h.d.at("run.bad")), damaged_file(7, 150));
  EXPECT_EQ(h.gold_in("run.sav"), 5u);
}

// BANK: the older version's run leaves the load order only once meta.txt
// holds its gold, or when a checkpoint would write over it; KEEP FILE moves
// it at once.
TEST(save_requests, older_version_files_move_aside) {
  struct row {
    const char* what;
    u32 req;
    bool block_meta;
    const char* line;
    const char* names;
  } rows[] = {
      {"BANK", IO_OLD_BANKED, false, "save: suspended run of an older version renamed to run.old (its gold banked)\n",
       "meta.txt,run.bak.old,run.old"},
      {"BANK, meta.txt not written", IO_OLD_BANKED, true,
       "save: the older version's gold is not in meta.txt yet; its run stays in the load order\n",
       "meta.tmp,run.bak,run.sav"},
      {"BANK, meta.txt not written, a run started", IO_OLD_BANKED | IO_OLD_UNBANKED | IO_CHECKPOINT | IO_DURABLE,
       true,
       "save: suspended run of an older version renamed to run.old (its gold banked in memory; meta.txt not written "
       "yet)\n",
       "meta.tmp,run.bak.old,run.old,run.sav"},
      {"KEEP FILE", IO_OLD_UNBANKED, false, "save: suspended run of an older version renamed to run.old\n",
       "run.bak.old,run.old"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    request_fixture f;
    write_text(f.d.at("run.sav"), older_file(7, 150));
    write_text(f.d.at("run.bak"), older_file(7, 100));
    CaptureStdout();
    load_suspended_run(f.g.get(), f.d.path.c_str());
    GetCapturedStdout();
    ASSERT_EQ(f.g->sav_state, 2u);
    if (r.block_meta) f.block_meta();
    if (r.req & IO_CHECKPOINT) run_image_build(f.g.get());
    f.flush(r.req);
    EXPECT_NE(f.out.find(r.line), std::string::npos) << f.out;
    EXPECT_EQ(names_in(f.d.path), r.names);
    if (exists(f.d.at("run.old"))) {
      EXPECT_EQ(read_text(f.d.at("run.old")), older_file(7, 150));
    }
  }
}

// An older run.sav beside a valid run.bak: the run continues from the backup
// and the older file is out of the way before any checkpoint rotates.
TEST(save_requests, older_file_beside_a_valid_backup_survives_checkpoints) {
  request_fixture f;
  const std::string older = older_file(4, 999);
  write_text(f.d.at("run.sav"), older);
  write_text(f.d.at("run.bak"), run_file(7, 150));
  CaptureStdout();
  load_suspended_run(f.g.get(), f.d.path.c_str());
  GetCapturedStdout();
  ASSERT_EQ(f.g->sav_state, 1u);
  ASSERT_EQ(run_image_restore(f.g.get()), 0);
  f.checkpoint(160, IO_CHECKPOINT | IO_DURABLE);
  f.checkpoint(170, IO_CHECKPOINT);
  f.checkpoint(180, IO_CHECKPOINT);
  EXPECT_EQ(read_text(f.d.at("run.old")), older);
  EXPECT_EQ(f.gold_in("run.sav"), 180u);
  EXPECT_EQ(f.gold_in("run.bak"), 170u);
}

// An older version's run.tmp alone is not offered; the first checkpoint,
// which writes run.tmp, keeps it as run.tmp.old first.
TEST(save_requests, an_older_run_tmp_is_kept_before_a_checkpoint_writes_there) {
  request_fixture f;
  const std::string older = older_file(6, 70);
  write_text(f.d.at("run.tmp"), older);
  CaptureStdout();
  load_suspended_run(f.g.get(), f.d.path.c_str());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(f.g->sav_state, 0u);
  f.checkpoint(10, IO_CHECKPOINT | IO_DURABLE);
  EXPECT_EQ(f.out.substr(0, f.out.find('\n') + 1), "save: run.tmp renamed to run.tmp.old\n");
  EXPECT_EQ(read_text(f.d.at("run.tmp.old")), older);
  EXPECT_EQ(f.gold_in("run.sav"), 10u);
}

// RESET PROGRESS keeps every meta and run file under its .old name (numbered
// when taken) and writes fresh progress.
TEST(save_requests, progress_reset) {
  request_fixture f;
  for (const char* n : {"meta.txt", "meta.tmp", "meta.bak", "run.sav", "run.tmp", "run.bak", "meta.old"})
    write_text(f.d.at(n), n);
  meta_defaults(&f.g->meta);
  f.flush(IO_RESET);
  EXPECT_EQ(f.out.substr(0, f.out.find("save: progress reset")),
            "save: meta.tmp renamed to meta.tmp.old\nsave: meta.bak renamed to meta.bak.old\n"
            "save: run.bak renamed to run.bak.old\nsave: run.tmp renamed to run.tmp.old\n"
            "save: run.sav renamed to run.old\nsave: meta.txt renamed to meta.old.2\n");
  EXPECT_NE(f.out.find("save: progress reset: meta.txt -> meta.old, run.sav -> run.old (their .tmp and .bak: .old "
                       "too)\n"),
            std::string::npos);
  EXPECT_EQ(names_in(f.d.path),
            "meta.bak.old,meta.old,meta.old.2,meta.tmp.old,meta.txt,run.bak.old,run.old,run.tmp.old");
  EXPECT_EQ(read_text(f.d.at("meta.old.2")), "meta.txt");
  meta_progress back;
  CaptureStdout();
  meta_load(f.d.path.c_str(), &back);
  GetCapturedStdout();
  EXPECT_EQ(back.meta_gold, 0u);
  EXPECT_EQ(back.serial, 1u);
}

// A run file that cannot be moved aside stops the reset before meta.txt:
// the old progress stays whole on disk with nothing written over it, and the
// next requests finish the reset.
TEST(save_requests, a_reset_that_cannot_move_a_run_file_waits) {
  request_fixture f;
  for (const char* n : {"meta.txt", "run.sav", "run.bak"}) write_text(f.d.at(n), n);
  meta_defaults(&f.g->meta);
  file_fault fault = {2, FAULT_ERRNO, EACCES, 1u << FILE_CALL_RENAME};  // run.sav's
  file_fault_arm(&fault);
  f.flush(IO_RESET | IO_CHECKPOINT);
  file_fault_disarm();
  EXPECT_EQ(f.out, std::string("save: run.bak renamed to run.bak.old\nsave: cannot rename run.sav to run.old: ") +
                       std::strerror(EACCES) +
                       "\nsave: progress reset waits: run.sav could not be moved aside; meta.txt keeps the old "
                       "progress\n");
  EXPECT_EQ(names_in(f.d.path), "meta.txt,run.bak.old,run.sav");
  EXPECT_EQ(read_text(f.d.at("meta.txt")), "meta.txt");
  EXPECT_EQ(read_text(f.d.at("run.sav")), "run.sav");
  EXPECT_EQ(f.g->meta_dirty, 1u);

  f.flush(IO_META);
  EXPECT_EQ(f.out.substr(0, f.out.find("save: progress reset:")),
            "save: run.sav renamed to run.old\nsave: meta.txt renamed to meta.old\n");
  EXPECT_EQ(names_in(f.d.path), "meta.old,meta.txt,run.bak.old,run.old");
  EXPECT_EQ(f.g->meta_dirty, 0u);
  EXPECT_EQ(run_save.reset_pending, 0);
  meta_progress back;
  CaptureStdout();
  meta_load(f.d.path.c_str(), &back);
  GetCapturedStdout();
  EXPECT_EQ(back.serial, 1u);
}

}  // namespace
