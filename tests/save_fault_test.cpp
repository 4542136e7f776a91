// The save-fault harness itself, on atomic_save: it must count every file
// call, fail the chosen one and cut a child off before it, so that the save
// tests built on it see every state a crash or an error can leave.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_store.h"
#include "platform/os_seam.h"
#include "tests/temp_dir.h"

namespace {

struct save_case {
  temp_dir* d;
  int rc;
  int err;
};

void setup_old(void* ctx) {
  save_case* c = (save_case*)ctx;
  unlink(c->d->at("f").c_str());
  unlink(c->d->at("f.bak").c_str());
  unlink(c->d->at("f.tmp").c_str());
  write_text(c->d->at("f"), "old");
}

void save_new(void* ctx) {
  save_case* c = (save_case*)ctx;
  errno = 0;
  c->rc = atomic_save(c->d->path.c_str(), "f", "f.tmp", "f.bak", (const u8*)"new!", 4, 1, nullptr, 0);
  c->err = errno;
}

// The calls of one synced save with a backup, in order: the stale temporary
// file removed, open, write, fsync, close, the two renames, and the
// directory's open, fsync and close.
const unsigned save_calls[] = {
    FILE_CALL_UNLINK, FILE_CALL_OPEN, FILE_CALL_WRITE, FILE_CALL_FSYNC, FILE_CALL_CLOSE,
    FILE_CALL_RENAME, FILE_CALL_RENAME, FILE_CALL_OPEN, FILE_CALL_FSYNC, FILE_CALL_CLOSE,
};
const unsigned save_call_count = sizeof save_calls / sizeof save_calls[0];

TEST(save_fault, counts_every_call_and_names_the_faulted_kind) {
  temp_dir d;
  save_case c = {&d, 0, 0};
  for (unsigned n = 1; n <= save_call_count + 1; n++) {
    SCOPED_TRACE(n);
    setup_old(&c);
    file_fault f = {n, FAULT_ERRNO, EROFS, 0};
    file_fault_arm(&f);
    save_new(&c);
    unsigned calls = file_fault_calls(), kind = file_fault_hit_kind();
    file_fault_disarm();
    if (n > save_call_count) {
      EXPECT_EQ(calls, save_call_count);
      EXPECT_EQ(kind, (unsigned)FILE_CALL_KINDS);
    } else {
      EXPECT_EQ(kind, save_calls[n - 1]);
    }
  }
}

// A fault limited to one kind counts only calls of that kind.
TEST(save_fault, kinds_limit_the_count) {
  temp_dir d;
  save_case c = {&d, 0, 0};
  setup_old(&c);
  file_fault f = {2, FAULT_ERRNO, EACCES, 1u << FILE_CALL_RENAME};
  file_fault_arm(&f);
  char err[64] = "";
  int rc = atomic_save(d.path.c_str(), "f", "f.tmp", "f.bak", (const u8*)"new!", 4, 1, err, sizeof err);
  int e = errno;
  file_fault_disarm();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(e, EACCES);
  EXPECT_STREQ(err, "rename f.tmp to f");
  EXPECT_EQ(read_text(d.at("f")), "old");  // the backup was moved back
  EXPECT_FALSE(exists(d.at("f.tmp")));
}

// An error at any call: a failed save keeps the old file byte for byte and
// leaves no temporary file; a save that reports success holds the new data
// (only the removal of a stale file and the directory sync may fail unseen).
TEST(save_fault, error_at_each_call_keeps_old_or_writes_new) {
  struct row {
    unsigned action;
    int err;
    unsigned kinds;
  } rows[] = {
      {FAULT_ERRNO, EIO, 0},
      {FAULT_WRITE_SHORT, ENOSPC, 1u << FILE_CALL_WRITE},
      {FAULT_WRITE_ZERO, 0, 1u << FILE_CALL_WRITE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.action);
    temp_dir d;
    save_case c = {&d, 0, 0};
    file_fault_plan plan = {setup_old, save_new,
                            [](void* ctx, unsigned n, int hit) {
                              save_case* c = (save_case*)ctx;
                              SCOPED_TRACE(n);
                              EXPECT_FALSE(exists(c->d->at("f.tmp")));
                              if (c->rc == 0) {
                                EXPECT_EQ(read_text(c->d->at("f")), "new!");
                              } else {
                                EXPECT_TRUE(hit);
                                EXPECT_NE(c->err, 0);
                                EXPECT_EQ(read_text(c->d->at("f")), "old");
                              }
                            },
                            &c, r.action, r.err, r.kinds};
    int calls = file_fault_each_error(&plan);
    EXPECT_EQ(calls, r.kinds ? 1 : (int)save_call_count);
  }
}

// Cut off before each call: the disk holds the old file, the new one, or
// (between the two renames) no final file with the old one as backup and the
// complete new one under the temporary name.
TEST(save_fault, kill_before_each_call) {
  temp_dir d;
  save_case c = {&d, 0, 0};
  int between_renames = 0;
  struct ctx_t {
    save_case* c;
    int* between;
  } ctx = {&c, &between_renames};
  file_fault_plan plan = {
      [](void* p) { setup_old(((ctx_t*)p)->c); },
      [](void* p) { save_new(((ctx_t*)p)->c); },
      [](void* p, unsigned n, int) {
        ctx_t* x = (ctx_t*)p;
        const temp_dir* d = x->c->d;
        SCOPED_TRACE(n);
        std::string f = read_text(d->at("f"));
        if (f == "<missing>") {
          (*x->between)++;
          EXPECT_EQ(read_text(d->at("f.bak")), "old");
          EXPECT_EQ(read_text(d->at("f.tmp")), "new!");
        } else {
          EXPECT_TRUE(f == "old" || f == "new!") << f;
        }
      },
      &ctx, FAULT_NONE, 0, 0};
  EXPECT_EQ(file_fault_each_kill(&plan), (int)save_call_count);
  EXPECT_EQ(between_renames, 1);
  EXPECT_EQ(read_text(d.at("f")), "new!");
}

}  // namespace
