// The file requests under the kill model: for each set of requests the game
// raises, the program is cut off before every file call in turn (its load
// at start included), started again on what is left on disk, and then:
// meta.txt holds the old or the new record; the run offered is the old or
// the new one, or its gold was banked; the gold of meta.txt and of the run
// offered adds up to the old or the new total, so no gold is banked twice or
// lost; and every damaged or older-version file still exists under some
// name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include <algorithm>

#include "game/game_flow.h"
#include "game/game_queries.h"
#include "game/game_step.h"
#include "platform/os_seam.h"
#include "progress/banking.h"
#include "progress/meta_progress.h"
#include "progress/run_save.h"
#include "progress/save_requests.h"
#include "tests/run_files.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::string meta_text(u32 gold, u32 banked, u32 pending_gold) {
  meta_progress m;
  meta_defaults(&m);
  m.meta_gold = gold;
  m.banked = banked;
  m.serial = 8;
  if (pending_gold) {
    m.pending = 1;
    m.pending_serial = 7;
    m.pending_gold = pending_gold;
  }
  char buf[META_TEXT_CAP];
  return std::string(buf, meta_compose(&m, buf, sizeof buf));
}

struct scenario {
  const char* name;
  void (*lay)(const temp_dir& d);
  void (*act)(game_state* g);  // what the game did in memory before the flush
  int slow;
  std::vector<std::string> (*kept)();  // contents that must not be lost
};

// A suspended run 7 with its backup, 100 gold pending in meta.txt.
void lay_run(const temp_dir& d) {
  write_text(d.at("meta.txt"), meta_text(1000, 5, 100));
  write_text(d.at("run.sav"), run_file(7, 100));
  write_text(d.at("run.bak"), run_file(7, 50));
}
// An older version's run 7 with its backup.
std::vector<std::string> older_files() { return {older_file(7, 80), older_file(7, 60)}; }
void lay_older(const temp_dir& d) {
  write_text(d.at("meta.txt"), meta_text(1000, 5, 0));
  write_text(d.at("run.sav"), older_files()[0]);
  write_text(d.at("run.bak"), older_files()[1]);
}
// Two damaged files of run 7, its 300 gold pending in meta.txt.
std::vector<std::string> damaged_files() { return {damaged_file(7, 300), damaged_file(7, 250)}; }
void lay_damaged(const temp_dir& d) {
  write_text(d.at("meta.txt"), meta_text(1000, 5, 300));
  write_text(d.at("run.sav"), damaged_files()[0]);
  write_text(d.at("run.bak"), damaged_files()[1]);
}
std::vector<std::string> nothing_kept() { return {}; }

// CONTINUE, then a checkpoint of the run with 150 gold.
void continue_and_checkpoint(game_state* g, int durable) {
  ASSERT_EQ(run_image_restore(g), 0);
  g->screen = SCREEN_RUN;
  g->gold = 150;
  game_checkpoint(g, durable);
}

const scenario scenarios[] = {
    {"0x101: a durable checkpoint", lay_run, [](game_state* g) { continue_and_checkpoint(g, 1); }, 0, nothing_kept},
    {"0x01 in slow mode", lay_run, [](game_state* g) { continue_and_checkpoint(g, 0); }, 1, nothing_kept},
    {"0x04|0x08: the run's results",
     lay_run,
     [](game_state* g) {
       continue_and_checkpoint(g, 1);
       g->io_req = 0;
       meta_bank_run(&g->meta, 7, 150);
       g->io_req |= IO_RESULTS | IO_LAST_RUN;
     },
     0, nothing_kept},
    {"0x12: the suspended run abandoned at the title",
     lay_run,
     [](game_state* g) {
       meta_bank_run(&g->meta, g->sav.sav_serial, g->sav.sav_gold);
       g->sav_state = 0;
       g->io_req |= IO_META | IO_REMOVE_RUN;
     },
     0, nothing_kept},
    {"0x20: an older version's run banked",
     lay_older,
     [](game_state* g) {
       meta_bank_run(&g->meta, g->sav.sav_serial, g->sav.sav_gold);
       g->io_req |= IO_OLD_BANKED;
     },
     0, older_files},
    {"0x40|0x101: a new run beside an older version's",
     lay_older, [](game_state* g) { start_run_from_charsel(g, 0x1234u, 0, 0, 0); }, 0, older_files},
    {"0x80: progress reset",
     [](const temp_dir& d) {
       lay_run(d);
       write_text(d.at("meta.bak"), meta_text(900, 5, 0));
     },
     [](game_state* g) {
       meta_defaults(&g->meta);
       g->sav_state = 0;
       g->io_req |= IO_RESET;
     },
     0, nothing_kept},
    {"0x02: damaged files wait for meta.txt", lay_damaged, [](game_state*) {}, 0, damaged_files},
    {"0x02|0x101: damaged files and a new run", lay_damaged,
     [](game_state* g) { start_run_from_charsel(g, 0x1234u, 0, 0, 0); }, 0, damaged_files},
};

// What a program started on the directory finds.
struct found {
  meta_progress meta;  // as meta.txt and its fallbacks give it, before the run files are looked at
  u32 sav_state, serial, gold, banked;
  u64 total;  // meta gold after the load, plus the gold of the run offered
  bool kept_all;
};
bool same_meta(const meta_progress& a, const meta_progress& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_offer(const found& a, const found& b) {
  return a.sav_state == b.sav_state && (a.sav_state == 0 || (a.serial == b.serial && a.gold == b.gold));
}

std::vector<std::string> crash_contents_in(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(read_text(dir + "/" + e->d_name));
    closedir(d);
  }
  return out;
}

found start_on(const temp_dir& d, const scenario& s) {
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof *g);
  found f;
  CaptureStdout();
  meta_load(d.path.c_str(), &g->meta);
  f.meta = g->meta;
  run_save_init(d.path.c_str());
  load_suspended_run(g.get(), d.path.c_str());
  GetCapturedStdout();
  f.sav_state = g->sav_state;
  f.serial = g->sav_state ? g->sav.sav_serial : 0;
  f.gold = g->sav_state ? g->sav.sav_gold : 0;
  f.banked = g->meta.banked;
  f.total = g->meta.meta_gold + (u64)f.gold;
  std::vector<std::string> there = crash_contents_in(d.path);
  f.kept_all = true;
  for (const std::string& c : s.kept())
    if (std::find(there.begin(), there.end(), c) == there.end()) f.kept_all = false;
  return f;
}

struct crash_case {
  const scenario* s;
  temp_dir* d;
  std::vector<found> seen;
};

void setup(void* p) {
  crash_case* c = (crash_case*)p;
  for (const char* n : {"meta.txt", "meta.tmp", "meta.bak", "meta.bad", "meta.old", "meta.tmp.old", "meta.bak.old",
                        "run.sav", "run.tmp", "run.bak", "run.bad", "run.bad.2", "run.old", "run.sav.old",
                        "run.tmp.old", "run.bak.old", "last_run.rec", "last_run.tmp"})
    unlink(c->d->at(n).c_str());
  c->s->lay(*c->d);
}

// The program: start on the directory, do what the game did, flush.
void program_steps(crash_case* c) {
  static game_state g;
  game_init(&g, c->d->path.c_str(), 0);
  if (c->s->slow) run_save_set_slow(1);
  c->s->act(&g);
  game_flush_requests(&g);
}
// Cut off in a child of its own, which says nothing.
void program(void* p) {
  if (!std::freopen("/dev/null", "w", stdout)) return;
  program_steps((crash_case*)p);
}
// Failing calls in this process: the program goes on after each.
void program_here(void* p) {
  CaptureStdout();
  program_steps((crash_case*)p);
  GetCapturedStdout();
}

// Runs the scenario once for each file call, cut off before it (kill) or
// failing at it, and starts again on what is left each time.
void every_call(const scenario& s, bool kill) {
  temp_dir d;
  crash_case c = {&s, &d, {}};
  setup(&c);
  const found before = start_on(d, s);
  ASSERT_TRUE(before.kept_all);
  file_fault_plan plan = {setup, kill ? program : program_here,
                          [](void* p, unsigned, int) {
                            crash_case* c = (crash_case*)p;
                            c->seen.push_back(start_on(*c->d, *c->s));
                          },
                          &c, kill ? FAULT_NONE : FAULT_ERRNO, EIO, 0};
  int calls = kill ? file_fault_each_kill(&plan) : file_fault_each_error(&plan);
  ASSERT_GT(calls, 3);
  const found after = c.seen.back();  // the program that ran to its end
  EXPECT_FALSE(same_meta(after.meta, before.meta));
  for (size_t n = 0; n < c.seen.size(); n++) {
    SCOPED_TRACE(std::string(kill ? "killed before" : "failed at") + " file call " + std::to_string(n + 1));
    const found& f = c.seen[n];
    EXPECT_TRUE(same_meta(f.meta, before.meta) || same_meta(f.meta, after.meta)) << "gold " << f.meta.meta_gold;
    // Nothing offered is the run banked, kept aside or not written yet;
    // the totals below say its gold went nowhere.
    EXPECT_TRUE(same_offer(f, before) || same_offer(f, after) || f.sav_state == 0)
        << "offered " << f.sav_state << " run " << f.serial << " with " << f.gold;
    EXPECT_TRUE(f.total == before.total || f.total == after.total) << "total " << f.total;
    EXPECT_TRUE(f.kept_all);
  }
}

struct save_crash : testing::TestWithParam<size_t> {};

TEST_P(save_crash, every_kill_leaves_old_or_new) {
  SCOPED_TRACE(scenarios[GetParam()].name);
  every_call(scenarios[GetParam()], true);
}

// An error at any file call is reported and the program goes on; the disk
// holds what a kill could have left.
TEST_P(save_crash, every_error_leaves_old_or_new) {
  SCOPED_TRACE(scenarios[GetParam()].name);
  every_call(scenarios[GetParam()], false);
}

INSTANTIATE_TEST_SUITE_P(requests, save_crash, testing::Range((size_t)0, std::size(scenarios)));

}  // namespace
