/*
 * Binds the os and os_files tables to direct system calls and adds a fault harness that swaps
 * os_files for wrappers. Each wrapper first calls fault_check, which counts the call when its kind
 * is selected. At the armed index it exits, fails with the armed errno, or shortens or zeroes a
 * write. Arming resets the counter, the hit kind and the short-write latch before installing the
 * wrappers; disarming restores the real table. The loops at the end rerun an operation with the
 * fault at call 1, 2, 3 and onward.
 */
#include "platform/os_seam.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

static int real_open(const char* path, int flags) { return ::open(path, flags); }
static int real_close(int fd) { return ::close(fd); }
static ssize_t real_read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
static int real_ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
static void* real_mmap(size_t length, int fd) {
  return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}
static int real_munmap(void* addr, size_t length) { return ::munmap(addr, length); }
static int real_clock_gettime(clockid_t clock, struct timespec* ts) { return ::clock_gettime(clock, ts); }
static int real_clock_nanosleep(clockid_t clock, int flags, const struct timespec* deadline) {
  return ::clock_nanosleep(clock, flags, deadline, nullptr);
}
static time_t real_time(time_t* out) { return ::time(out); }

// game_dir is null here, so os_seam_reset also clears any directory a test set.
static const os_seam real_os = {
    "/dev/fb0", "/dev/input/event0", "/tmp/percBat",
    real_open, real_close, real_read, real_ioctl, real_mmap, real_munmap,
    real_clock_gettime, real_clock_nanosleep, real_time, nullptr,
};

os_seam os = real_os;

void os_seam_reset() { os = real_os; }

double monotonic_seconds() {
  struct timespec ts;
  os.clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// ---- File calls ----------------------------------------------------------------

static int real_file_open(const char* path, int flags, int mode) { return ::open(path, flags, mode); }
static ssize_t real_file_write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
static int real_file_fsync(int fd) { return ::fsync(fd); }
static int real_file_close(int fd) { return ::close(fd); }
static int real_file_rename(const char* from, const char* to) { return ::rename(from, to); }
static int real_file_unlink(const char* path) { return ::unlink(path); }

static const os_file_ops real_files = {
    real_file_open, real_file_write, real_file_fsync, real_file_close, real_file_rename, real_file_unlink,
};

os_file_ops os_files = real_files;

// ---- Save-fault harness -----------------------------------------------------------

static file_fault armed;
static unsigned fault_calls;
static unsigned fault_hit = FILE_CALL_KINDS;
static int writes_failing;  // set by FAULT_WRITE_SHORT

// Counts one call of kind k; the action to take for it (FAULT_NONE to pass).
static unsigned fault_check(unsigned k) {
  // With a kind mask, calls of unselected kinds pass uncounted and never fault.
  if (armed.kinds && !((armed.kinds >> k) & 1u)) return FAULT_NONE;
  fault_calls++;
  // An at of 0 only counts, which lets a run measure how many calls an operation makes.
  if (armed.at == 0 || fault_calls != armed.at) return FAULT_NONE;
  fault_hit = k;
  if (armed.action == FAULT_EXIT) _exit(FILE_FAULT_KILLED);
  // A write-only action that lands on another kind of call makes that call fail with err instead.
  if ((armed.action == FAULT_WRITE_SHORT || armed.action == FAULT_WRITE_ZERO) && k != FILE_CALL_WRITE)
    return FAULT_ERRNO;
  return armed.action;
}

static int fail_with(int e) {
  errno = e;
  return -1;
}

static int fault_open(const char* path, int flags, int mode) {
  if (fault_check(FILE_CALL_OPEN) != FAULT_NONE) return fail_with(armed.err);
  return real_file_open(path, flags, mode);
}
static ssize_t fault_write(int fd, const void* buf, size_t n) {
  unsigned a = fault_check(FILE_CALL_WRITE);
  // This is checked after fault_check, so writes after a short write are still counted.
  if (writes_failing) return fail_with(armed.err);
  if (a == FAULT_WRITE_ZERO) return 0;
  // The faulted write stores half, so 100 requested bytes become 50, and it latches every later
  // write into failing.
  if (a == FAULT_WRITE_SHORT) {
    writes_failing = 1;
    return real_file_write(fd, buf, n / 2);
  }
  if (a != FAULT_NONE) return fail_with(armed.err);
  return real_file_write(fd, buf, n);
}
static int fault_fsync(int fd) {
  if (fault_check(FILE_CALL_FSYNC) != FAULT_NONE) return fail_with(armed.err);
  return real_file_fsync(fd);
}
// A failed close still releases the descriptor, as close does on Linux.
static int fault_close(int fd) {
  if (fault_check(FILE_CALL_CLOSE) != FAULT_NONE) {
    real_file_close(fd);
    return fail_with(armed.err);
  }
  return real_file_close(fd);
}
static int fault_rename(const char* from, const char* to) {
  if (fault_check(FILE_CALL_RENAME) != FAULT_NONE) return fail_with(armed.err);
  return real_file_rename(from, to);
}
static int fault_unlink(const char* path) {
  if (fault_check(FILE_CALL_UNLINK) != FAULT_NONE) return fail_with(armed.err);
  return real_file_unlink(path);
}

static const os_file_ops fault_files = {
    fault_open, fault_write, fault_fsync, fault_close, fault_rename, fault_unlink,
};

void file_fault_arm(const file_fault* f) {
  // Resetting the state here means each arming counts again from call 1.
  armed = *f;
  fault_calls = 0;
  fault_hit = FILE_CALL_KINDS;
  writes_failing = 0;
  os_files = fault_files;
}

void file_fault_disarm() {
  os_files = real_files;
  // fault_calls and fault_hit are kept, so the counts stay readable after a run.
  armed = file_fault{};
  writes_failing = 0;
}

void os_files_reset() { file_fault_disarm(); }

unsigned file_fault_calls() { return fault_calls; }
unsigned file_fault_hit_kind() { return fault_hit; }

int file_fault_kill_at(unsigned n, unsigned kinds, void (*op)(void* ctx), void* ctx) {
  fflush(nullptr);  // the child must not write the parent's buffered output again
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // err is 0 because FAULT_EXIT fails no call; it ends the child before call n.
    file_fault f = {n, FAULT_EXIT, 0, kinds};
    file_fault_arm(&f);
    op(ctx);
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (!WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) == FILE_FAULT_KILLED) return 1;
  // A child that exited with any code other than 0 or FILE_FAULT_KILLED gives -1.
  return WEXITSTATUS(status) == 0 ? 0 : -1;
}

int file_fault_each_kill(const file_fault_plan* p) {
  for (unsigned n = 1;; n++) {
    if (p->setup) p->setup(p->ctx);
    int hit = file_fault_kill_at(n, p->kinds, p->op, p->ctx);
    if (hit < 0) return -1;
    p->check(p->ctx, n, hit);
    // The first n that completes ends the loop: an op making 3 calls is cut off at n = 1, 2, 3,
    // runs whole at n = 4 and returns 3.
    if (!hit) return (int)n - 1;
  }
}

int file_fault_each_error(const file_fault_plan* p) {
  for (unsigned n = 1;; n++) {
    if (p->setup) p->setup(p->ctx);
    file_fault f = {n, p->action, p->err, p->kinds};
    file_fault_arm(&f);
    p->op(p->ctx);
    unsigned calls = file_fault_calls();
    // The count keeps running after the faulted call, so reaching call n means calls >= n.
    int hit = calls >= n;
    file_fault_disarm();
    p->check(p->ctx, n, hit);
    // The run that never reached n made exactly calls counted calls, which is the count of a
    // complete run.
    if (!hit) return (int)calls;
  }
}
