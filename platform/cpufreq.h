// CPU boost through the Linux cpufreq files: probe each policy's governor and
// frequency limits at start, raise the clock on request, and put back exactly
// what was changed at exit, also from a fatal-signal handler.
#pragma once
#include <csignal>

enum {
  CPUFREQ_MAX_POLICIES = 2,
  CPUFREQ_DIR_MAX = 512,     // root and policy directory buffers
  CPUFREQ_PATH_MAX = 576,    // directory + "/" + file name
  CPUFREQ_VALUE_MAX = 64,    // a value as read, NUL included
  CPUFREQ_CHANGED_GOVERNOR = 1,
  CPUFREQ_CHANGED_MIN = 2,
};

struct cpufreq_state {
  char root[CPUFREQ_DIR_MAX];
  int policy_count;
  char policy_dir[CPUFREQ_MAX_POLICIES][CPUFREQ_DIR_MAX];
  char saved_governor[CPUFREQ_MAX_POLICIES][CPUFREQ_VALUE_MAX];
  char saved_min[CPUFREQ_MAX_POLICIES][CPUFREQ_VALUE_MAX];
  char saved_max[CPUFREQ_MAX_POLICIES][CPUFREQ_VALUE_MAX];
  int performance_available[CPUFREQ_MAX_POLICIES];
  // Read by the fatal-signal handler.
  volatile sig_atomic_t changed[CPUFREQ_MAX_POLICIES];
  int boost_on;
  int failure_count;
  int failure_logged;
  // Built at probe time so that a restore from a signal handler only opens,
  // writes and closes: the two files it may write and their saved values
  // with the line end.
  char governor_path[CPUFREQ_MAX_POLICIES][CPUFREQ_PATH_MAX];
  char min_path[CPUFREQ_MAX_POLICIES][CPUFREQ_PATH_MAX];
  char governor_line[CPUFREQ_MAX_POLICIES][CPUFREQ_VALUE_MAX + 1];
  char min_line[CPUFREQ_MAX_POLICIES][CPUFREQ_VALUE_MAX + 1];
};

// root NULL: KV_SYSFS_ROOT, else "". A root too long for its buffer is
// refused (no policy) rather than cut.
void cpufreq_probe(cpufreq_state* s, const char* root);
// 0 on success or when the wish is unchanged, -1 when a step failed.
int cpufreq_set_boost(cpufreq_state* s, int wish);
void cpufreq_restore(cpufreq_state* s);
// Async-signal-safe: no allocation, no output; opens, writes and closes.
void cpufreq_restore_signal_safe(cpufreq_state* s);
// Writes back the governor, then the minimum, of each changed policy; each
// success clears its bit. The number of failures; the first one reported.
int cpufreq_restore_core(cpufreq_state* s, int* first_error, int* first_policy, int* first_bit);
// Registers s and installs a one-shot restoring handler for SIGSEGV, SIGBUS,
// SIGILL, SIGFPE and SIGABRT. The game installs its own combined handler.
void cpufreq_install_fatal_handlers(cpufreq_state* s);

// value + "\n" to dir/name; 0 or an errno value.
int sysfs_write(const char* dir, const char* name, const char* value);
// At most 63 bytes of dir/name, cut at the first newline, trailing blanks,
// tabs and CRs stripped; "" when unreadable.
void sysfs_read(const char* dir, const char* name, char out[CPUFREQ_VALUE_MAX]);
int cpufreq_cpu0_path(const char* root, const char* name, char* out, int size);
// Current clock of cpu0 in MHz, 0 when unreadable.
int cpu_mhz();
