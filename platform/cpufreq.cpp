/*
 * Boosts the CPU clock through the Linux cpufreq sysfs files and later puts back only what it
 * changed. cpufreq_probe resolves the distinct policy directories of cpu0 and cpu1, saves each
 * one's governor and min and max frequency, and builds the paths and newline-ended lines a restore
 * needs. cpufreq_set_boost writes "performance" to the governor or, failing that, the saved max
 * into the min file, and sets a changed bit for each file it writes. cpufreq_restore_core writes
 * back only the flagged files and clears each bit it restores. It runs from cpufreq_restore, from
 * cpufreq_restore_signal_safe and from the fatal-signal handler, so cpufreq_probe must fill the
 * state before any of them.
 */
#include "platform/cpufreq.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// File names relative to a policy directory; the governor and min names also choose the file named
// in failure messages.
static const char* const cpufreq_governor_file = "scaling_governor";
static const char* const cpufreq_min_file = "scaling_min_freq";
static const char* const cpufreq_max_file = "scaling_max_freq";
static const char* const cpufreq_available_file = "scaling_available_governors";

// The newline is appended in a stack buffer and written with one write call. A short write counts
// as EIO, and a close error is kept only when nothing failed before it, so the first errno is the
// one returned.
int sysfs_write(const char* dir, const char* name, const char* value) {
  char path[CPUFREQ_PATH_MAX];
  int n = snprintf(path, sizeof path, "%s/%s", dir, name);
  size_t vlen = strlen(value);
  // vlen may equal CPUFREQ_VALUE_MAX, since line holds the value, the newline and one spare byte.
  if (n < 0 || n >= (int)sizeof path || vlen > CPUFREQ_VALUE_MAX) return ENAMETOOLONG;
  char line[CPUFREQ_VALUE_MAX + 2];
  memcpy(line, value, vlen);
  line[vlen] = '\n';
  int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return errno;
  ssize_t w = write(fd, line, vlen + 1);
  int err = 0;
  if (w < 0)
    err = errno;
  else if ((size_t)w != vlen + 1)
    err = EIO;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

// out is cleared first, so every early return leaves "". A read interrupted by EINTR is retried,
// and a read error discards what was already read, so the caller sees the same "" as for a missing
// file.
void sysfs_read(const char* dir, const char* name, char out[CPUFREQ_VALUE_MAX]) {
  out[0] = 0;
  char path[CPUFREQ_PATH_MAX];
  int n = snprintf(path, sizeof path, "%s/%s", dir, name);
  if (n < 0 || n >= (int)sizeof path) return;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  int got = 0;
  while (got < CPUFREQ_VALUE_MAX - 1) {
    ssize_t r = read(fd, out + got, (size_t)(CPUFREQ_VALUE_MAX - 1 - got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) got = 0;
      break;
    }
    got += (int)r;
  }
  close(fd);
  out[got] = 0;
  // Only the first line is kept: "800000\n" becomes "800000" before trailing blanks, tabs and CRs
  // are stripped.
  char* nl = strchr(out, '\n');
  if (nl) *nl = 0;
  size_t len = strlen(out);
  while (len > 0 && (out[len - 1] == ' ' || out[len - 1] == '\t' || out[len - 1] == '\r')) out[--len] = 0;
}

// Returns snprintf's count, so a caller detects a cut path by comparing it with size.
int cpufreq_cpu0_path(const char* root, const char* name, char* out, int size) {
  return snprintf(out, (size_t)size, "%s/sys/devices/system/cpu/cpu0/cpufreq/%s", root, name);
}

// scaling_cur_freq holds kHz, read with one read of at most 31 bytes. The division truncates, so
// 1799999 kHz gives 1799 MHz. An open, read or parse failure, no digits, a negative value or one
// above INT_MAX gives 0.
int cpu_mhz() {
  const char* root = getenv("KV_SYSFS_ROOT");
  char path[CPUFREQ_PATH_MAX + 64];
  int n = cpufreq_cpu0_path(root ? root : "", "scaling_cur_freq", path, (int)sizeof path);
  if (n < 0 || n >= (int)sizeof path) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32];
  ssize_t r = read(fd, text, sizeof text - 1);
  close(fd);
  if (r <= 0) return 0;
  text[r] = 0;
  // Parsed with a range check: a value that does not fit an int is unreadable.
  char* end = nullptr;
  errno = 0;
  long khz = strtol(text, &end, 10);
  if (end == text || errno != 0 || khz < 0 || khz > INT_MAX) return 0;
  return (int)(khz / 1000);
}

// "performance" as a whole word of the governor list: after the start or a
// blank, before a blank or the end (the list was cut at its newline).
static int has_performance(const char* list) {
  const char* word = "performance";
  size_t wl = strlen(word);
  // Every occurrence is tested, so a match inside a longer word does not hide a later whole-word
  // match.
  for (const char* p = strstr(list, word); p; p = strstr(p + 1, word)) {
    // Only a space counts as a separator before the word.
    int start_ok = p == list || p[-1] == ' ';
    int end_ok = p[wl] == 0 || p[wl] == ' ' || p[wl] == '\n';
    if (start_ok && end_ok) return 1;
  }
  return 0;
}

// value + "\n" with its file, ready for a restore that may run in a handler.
static void prepare_line(char* line, const char* value) {
  // line needs strlen(value) + 2 bytes; a sysfs_read result is at most 63 characters, which fills
  // the CPUFREQ_VALUE_MAX + 1 rows exactly.
  size_t n = strlen(value);
  memcpy(line, value, n);
  line[n] = '\n';
  line[n + 1] = 0;
}

void cpufreq_probe(cpufreq_state* s, const char* root) {
  // The whole state is zeroed first, so a refused root leaves policy_count 0, and boosting and
  // restoring then write nothing.
  memset((void*)s, 0, sizeof *s);
  if (!root) root = getenv("KV_SYSFS_ROOT");
  if (!root) root = "";
  if (strlen(root) >= sizeof s->root) {
    printf("cpufreq: sysfs root too long; CPU BOOST does nothing\n");
    return;
  }
  strcpy(s->root, root);

  // Each cpuN/cpufreq path is resolved with realpath, so two CPUs whose paths lead to the same
  // directory are saved once. A missing directory, or a resolved path too long for policy_dir, is
  // skipped.
  for (int cpu = 0; cpu < CPUFREQ_MAX_POLICIES; cpu++) {
    char path[CPUFREQ_PATH_MAX];
    snprintf(path, sizeof path, "%s/sys/devices/system/cpu/cpu%d/cpufreq", s->root, cpu);
    char real[PATH_MAX];
    if (!realpath(path, real)) continue;
    if (strlen(real) >= CPUFREQ_DIR_MAX) continue;
    int seen = 0;
    for (int p = 0; p < s->policy_count; p++)
      if (strcmp(s->policy_dir[p], real) == 0) seen = 1;
    if (seen) continue;

    // The saved values are read before any boost, so they are what a restore writes back; an
    // unreadable file leaves its value empty.
    int p = s->policy_count++;
    strcpy(s->policy_dir[p], real);
    sysfs_read(real, cpufreq_governor_file, s->saved_governor[p]);
    sysfs_read(real, cpufreq_min_file, s->saved_min[p]);
    sysfs_read(real, cpufreq_max_file, s->saved_max[p]);
    char list[CPUFREQ_VALUE_MAX];
    sysfs_read(real, cpufreq_available_file, list);
    // Decides whether boosting tries the governor first or goes straight to raising the minimum.
    s->performance_available[p] = has_performance(list);
    snprintf(s->governor_path[p], CPUFREQ_PATH_MAX, "%s/%s", real, cpufreq_governor_file);
    snprintf(s->min_path[p], CPUFREQ_PATH_MAX, "%s/%s", real, cpufreq_min_file);
    prepare_line(s->governor_line[p], s->saved_governor[p]);
    prepare_line(s->min_line[p], s->saved_min[p]);
  }

  if (s->policy_count == 0) {
    printf("cpufreq: no %s/sys/devices/system/cpu/cpu0/cpufreq; CPU BOOST does nothing\n", s->root);
    return;
  }
  for (int p = 0; p < s->policy_count; p++) {
    printf("cpufreq: %s: governor %s, min %s, max %s, performance %s\n", s->policy_dir[p],
           s->saved_governor[p][0] ? s->saved_governor[p] : "(unreadable)",
           s->saved_min[p][0] ? s->saved_min[p] : "(unreadable)",
           s->saved_max[p][0] ? s->saved_max[p] : "(unreadable)",
           s->performance_available[p] ? "available" : "not available (boost raises min to max)");
  }
}

static void log_failure(cpufreq_state* s, const char* verb, const char* dir, const char* name, int err) {
  // Only the first failure in the state's life is printed; callers still count every failure in
  // failure_count.
  if (s->failure_logged) return;
  s->failure_logged = 1;
  printf("cpufreq: cannot %s %s/%s: %s (further cpufreq failures are not logged)\n", verb, dir, name,
         strerror(err));
}

// open, write, close only: safe in a signal handler.
static int write_prepared(const char* path, const char* line) {
  // The line already carries its newline. Error handling matches sysfs_write: a short write is EIO
  // and the first errno wins.
  size_t n = 0;
  while (line[n]) n++;
  int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return errno;
  ssize_t w = write(fd, line, n);
  int err = 0;
  if (w < 0)
    err = errno;
  else if ((size_t)w != n)
    err = EIO;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

// For each policy the governor is written before the minimum. A failed write keeps its bit set, so
// a later restore retries it. Only the first failure's errno, policy index and bit are stored, and
// any out pointer may be null, as the signal paths pass. The loop is bounded by the array size as
// well as policy_count.
int cpufreq_restore_core(cpufreq_state* s, int* first_error, int* first_policy, int* first_bit) {
  int failures = 0;
  for (int p = 0; p < s->policy_count && p < CPUFREQ_MAX_POLICIES; p++) {
    static const int bits[2] = {CPUFREQ_CHANGED_GOVERNOR, CPUFREQ_CHANGED_MIN};
    for (int b : bits) {
      if (!(s->changed[p] & b)) continue;
      int err = b == CPUFREQ_CHANGED_GOVERNOR ? write_prepared(s->governor_path[p], s->governor_line[p])
                                              : write_prepared(s->min_path[p], s->min_line[p]);
      if (err == 0) {
        s->changed[p] = s->changed[p] & ~b;
        continue;
      }
      if (failures == 0) {
        if (first_error) *first_error = err;
        if (first_policy) *first_policy = p;
        if (first_bit) *first_bit = b;
      }
      failures++;
    }
  }
  return failures;
}

// Records which policies had changes before the core runs, so it can then print a line for each
// one that is now fully restored. boost_on drops to 0 even when a write fails, and the failed bits
// stay set for a retry.
void cpufreq_restore(cpufreq_state* s) {
  if (s->policy_count == 0) {
    s->boost_on = 0;
    return;
  }
  int had[CPUFREQ_MAX_POLICIES] = {0, 0};
  int any = 0;
  for (int p = 0; p < s->policy_count; p++) {
    had[p] = s->changed[p] != 0;
    any |= had[p];
  }
  s->boost_on = 0;
  if (!any) return;
  int err = 0, policy = 0, bit = 0;
  int failures = cpufreq_restore_core(s, &err, &policy, &bit);
  if (failures > 0) {
    s->failure_count += failures;
    // With failures above 0 the core has set policy and bit, so they name the first failing file.
    log_failure(s, "restore", s->policy_dir[policy],
                bit == CPUFREQ_CHANGED_GOVERNOR ? cpufreq_governor_file : cpufreq_min_file, err);
  }
  for (int p = 0; p < s->policy_count; p++)
    if (had[p] && s->changed[p] == 0)
      printf("cpufreq: boost off: %s restored (governor %s, min %s)\n", s->policy_dir[p],
             s->saved_governor[p], s->saved_min[p]);
}

void cpufreq_restore_signal_safe(cpufreq_state* s) {
  // errno is saved and put back because the writes may change it under the interrupted code.
  int saved_errno = errno;
  if (s) cpufreq_restore_core(s, nullptr, nullptr, nullptr);
  errno = saved_errno;
}

// A wish equal to boost_on returns 0 without writing. Turning boost off delegates to
// cpufreq_restore.
int cpufreq_set_boost(cpufreq_state* s, int wish) {
  wish = wish != 0;
  if (wish == s->boost_on) return 0;
  if (!wish) {
    int before = s->failure_count;
    cpufreq_restore(s);
    // -1 only when the restore raised failure_count: a governor write that fails leaves its bit
    // set and returns -1.
    return s->failure_count > before ? -1 : 0;
  }
  s->boost_on = 1;
  int result = 0;
  for (int p = 0; p < s->policy_count; p++) {
    const char* dir = s->policy_dir[p];
    // A policy already on "performance" has nothing to change, so no bit is set.
    if (strcmp(s->saved_governor[p], "performance") == 0) continue;
    // A non-empty saved governor is required, so a restore has a value to write back.
    if (s->performance_available[p] && s->saved_governor[p][0]) {
      int err = sysfs_write(dir, cpufreq_governor_file, "performance");
      if (err == 0) {
        s->changed[p] = s->changed[p] | CPUFREQ_CHANGED_GOVERNOR;
        printf("cpufreq: boost on: %s governor %s -> performance\n", dir, s->saved_governor[p]);
        continue;
      }
      // A failed governor write is counted but does not set result; control falls through to
      // raising the minimum instead.
      s->failure_count++;
      log_failure(s, "write performance to", dir, cpufreq_governor_file, err);
    }
    const char* min = s->saved_min[p];
    const char* max = s->saved_max[p];
    if (min[0] && max[0]) {
      // min equal to max means the clock is already pinned at the top, so nothing is written and
      // nothing fails.
      if (strcmp(min, max) == 0) continue;
      int err = sysfs_write(dir, cpufreq_min_file, max);
      if (err == 0) {
        s->changed[p] = s->changed[p] | CPUFREQ_CHANGED_MIN;
        printf("cpufreq: boost on: %s min freq %s -> %s (governor %s kept)\n", dir, min, max,
               s->saved_governor[p]);
      } else {
        s->failure_count++;
        log_failure(s, "raise the min freq in", dir, cpufreq_min_file, err);
        result = -1;
      }
    } else {
      // With min or max unreadable there is nothing to write; the message names the max file when
      // min was read and the min file otherwise, with ENOENT as the error.
      s->failure_count++;
      log_failure(s, "raise the min freq in", dir, min[0] ? cpufreq_max_file : cpufreq_min_file, ENOENT);
      result = -1;
    }
  }
  return result;
}

static std::atomic<cpufreq_state*> cpufreq_fatal_state{nullptr};
// The handler loads this pointer, and a lock-free atomic keeps that load from taking a lock inside
// the handler.
static_assert(std::atomic<cpufreq_state*>::is_always_lock_free);

// After restoring, the signal is raised again; SA_RESETHAND has reinstated the default action, so
// the process ends as the signal would have ended it.
static void cpufreq_on_fatal(int sig) {
  cpufreq_state* s = cpufreq_fatal_state.load();
  if (s) cpufreq_restore_core(s, nullptr, nullptr, nullptr);
  raise(sig);
}

void cpufreq_install_fatal_handlers(cpufreq_state* s) {
  // The state is stored before any handler is installed, so a handler that runs never sees a stale
  // pointer.
  cpufreq_fatal_state.store(s);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = cpufreq_on_fatal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  const int sigs[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  for (int sig : sigs) sigaction(sig, &sa, nullptr);
}
