// The frame loop reaches the devices and clocks through this one table, so
// tests can run the real loop against a framebuffer in memory, a pipe of
// button events and a fake clock. The default entries are the real system.
#pragma once
#include <sys/types.h>
#include <ctime>

// Clocks and files reach past 2038 and 2 GiB on the 32-bit handheld too: the
// build asks glibc for 64-bit time_t and off_t everywhere.
static_assert(sizeof(time_t) == 8, "time_t must be 64 bits (build with -D_TIME_BITS=64)");
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits (build with -D_FILE_OFFSET_BITS=64)");

struct os_seam {
  const char* fb_path;       // "/dev/fb0"
  const char* input_path;    // "/dev/input/event0"
  const char* battery_path;  // "/tmp/percBat"
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buf, size_t n);
  int (*ioctl)(int fd, unsigned long request, void* arg);
  void* (*mmap)(size_t length, int fd);  // shared, read-write, offset 0
  int (*munmap)(void* addr, size_t length);
  int (*clock_gettime)(clockid_t clock, struct timespec* ts);
  int (*clock_nanosleep)(clockid_t clock, int flags, const struct timespec* deadline);
  time_t (*time)(time_t* out);
  const char* game_dir;  // where the game keeps its files; null: the program's own directory
};

extern os_seam os;

// CLOCK_MONOTONIC through the seam, in seconds.
double monotonic_seconds();

// Puts every entry back to the real system.
void os_seam_reset();

// ---- File calls of the saves ------------------------------------------------
// Every save (atomic_save and the renames and removals around it) makes its
// mutating file calls through this table, so a test can fail or cut short any
// one of them. Reads are not in it: a read changes nothing on disk, so a
// crash before a read is the same as a crash before the next call here.
struct os_file_ops {
  int (*open)(const char* path, int flags, int mode);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
};
extern os_file_ops os_files;

// Puts every file call back to the real system and disarms any fault.
void os_files_reset();

// ---- Save-fault harness -------------------------------------------------------
// Counts the file calls above (1, 2, 3, ... from the arming) and makes call
// number `at` fail. Used by the tests of every save, in three ways:
//
//   Injected error: fill a file_fault {at, action, err}, file_fault_arm it,
//   run the save, file_fault_disarm. The save must report the failure with
//   errno kept and leave the old files readable.
//
//   Kill: file_fault_kill_at(n, kinds, op, ctx) forks; the child runs op(ctx) with
//   every file call counted and _exits just before call n, as a crash or a
//   power cut with the kernel's caches written would leave the disk; the
//   parent waits and the test then loads what is on disk.
//
//   Every call: file_fault_each_kill / file_fault_each_error run n = 1, 2,
//   ... until the operation finishes without reaching call n, calling a
//   check after each n (for a kill: in the parent, after the child is gone).
//   The check sees n and the outcome; the caller sets up the files again
//   before each n in its set-up hook.
//
// A fault applies to one call kind when `kinds` is set (bits of file_call),
// else to whichever call comes n-th.
enum file_call : unsigned {
  FILE_CALL_OPEN = 0, FILE_CALL_WRITE, FILE_CALL_FSYNC, FILE_CALL_CLOSE, FILE_CALL_RENAME, FILE_CALL_UNLINK,
  FILE_CALL_KINDS,
};
enum file_fault_action : unsigned {
  FAULT_NONE = 0,
  FAULT_ERRNO,       // the call fails with err and does nothing
  FAULT_WRITE_SHORT, // a write stores half its bytes; every later write fails with err (a disk that fills)
  FAULT_WRITE_ZERO,  // a write returns 0 and stores nothing
  FAULT_EXIT,        // _exit(FILE_FAULT_KILLED) before the call
};
enum { FILE_FAULT_KILLED = 86 };

struct file_fault {
  unsigned at;      // 1-based index of the faulted call among the counted ones; 0 counts only
  unsigned action;  // file_fault_action
  int err;          // errno of FAULT_ERRNO and of the writes after FAULT_WRITE_SHORT
  unsigned kinds;   // bit mask of file_call kinds counted; 0 means all
};

void file_fault_arm(const file_fault* f);
void file_fault_disarm();
// Calls counted since the arming, and the kind of the faulted call (or
// FILE_CALL_KINDS when none was reached).
unsigned file_fault_calls();
unsigned file_fault_hit_kind();

// 1 when the child was cut off before call n, 0 when op finished first,
// -1 when the child could not be started or ended some other way.
int file_fault_kill_at(unsigned n, unsigned kinds, void (*op)(void* ctx), void* ctx);

// Runs setup, then the operation cut off before call n (kill) or failing at
// call n (error, in this process), then check(ctx, n, outcome), for n = 1, 2,
// ... until op finishes without reaching n. The outcome is 1 when the fault
// was hit, 0 for the final run that completed. Returns the number of counted
// calls of a complete run, or -1 when a child failed to start.
struct file_fault_plan {
  void (*setup)(void* ctx);
  void (*op)(void* ctx);
  void (*check)(void* ctx, unsigned n, int hit);
  void* ctx;
  unsigned action;  // FAULT_ERRNO, FAULT_WRITE_SHORT or FAULT_WRITE_ZERO for file_fault_each_error
  int err;
  unsigned kinds;
};
int file_fault_each_kill(const file_fault_plan* p);
int file_fault_each_error(const file_fault_plan* p);
