/*
 * Drives an active-low vibration motor through a sysfs GPIO value file, and keeps the rumble level
 * setting. rumble_init opens and configures the pin, then starts a worker thread. The main thread
 * passes request codes through rumble_request, which arbitrates them under the lock and wakes the
 * worker; the worker times each pulse step with condition waits on CLOCK_MONOTONIC deadlines.
 * Signal handlers reach the motor only through the atomic ready, stop_now and fd fields: they
 * write the off level directly, and stop_now makes the worker and the arbitration end the pattern.
 * The settings half records the strongest effect of each tick and loads, cycles and saves the
 * level through a checksummed settings.rumble file with temporary and backup copies.
 */
#include "platform/rumble.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/file_store.h"


// Nanoseconds on CLOCK_MONOTONIC, the clock the worker's condition variable uses, so deadlines
// built from this value go straight to pthread_cond_timedwait.
u64 rumble_now_ns() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (u64)ts.tv_sec * 1000000000ull + (u64)ts.tv_nsec;
}

// Writes the whole text, retrying short writes and EINTR. Returns 0, the errno of a failed open or
// write, or EIO when write reports zero bytes.
int gpio_write_file(const char* path, const char* text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  size_t len = strlen(text), done = 0;
  int err = 0;
  while (done < len) {
    ssize_t n = write(fd, text + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n == 0 ? EIO : errno;
      break;
    }
    done += (size_t)n;
  }
  close(fd);
  return err;
}

// Safe in a signal handler: pwrite only.
int gpio_write_level(int fd, int on) {
  const char byte = on ? '0' : '1';  // the motor is active low
  for (;;) {
    // Writing at offset 0 replaces the value from its start each time and never depends on a file
    // position.
    ssize_t n = pwrite(fd, &byte, 1, 0);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write, or a failure that leaves errno 0, reports EIO, so a failure never returns
    // 0.
    return (n < 0 && errno != 0) ? errno : EIO;
  }
}

// Only the first failure of a state is printed; error_logged is cleared only by rumble_init.
static void rumble_report(rumble_state* s, const char* reason, int err) {
  if (s->error_logged) return;
  s->error_logged = 1;
  printf("rumble: %s: %s; vibration disabled\n", reason, strerror(err));
}

// The lock is held. With a stop pending, a switch-on becomes a switch-off. Any write error
// disables vibration: enabled and pattern are cleared so the worker goes back to waiting, and one
// more off write is tried so the motor is not left on.
int rumble_motor_set(rumble_state* s, int on) {
  int fd = s->fd.load();
  int err;
  if (on && s->stop_now.load()) {
    err = gpio_write_level(fd, 0);
  } else {
    err = gpio_write_level(fd, on);
    // A stop that arrived while switching on must still win.
    if (err == 0 && on && s->stop_now.load()) err = gpio_write_level(fd, 0);
  }
  if (err != 0) {
    rumble_report(s, "GPIO write failed", err);
    s->enabled = 0;
    s->pattern = 0;
    s->deadline = 0;
    gpio_write_level(fd, 0);
  }
  return err;
}

// Step 0 is the pulse: 50, 100, 80 or 180 ms for patterns 1..4, halved when soft. Only pattern 3
// has a 70 ms gap and a second pulse; for example, a soft boss defeat runs 40, 70, 40, and the 0
// that follows ends it.
int rumble_step_ms(int pattern, int soft, int step) {
  static const int on_ms[5] = {0, 50, 100, 80, 180};
  if (pattern < 1 || pattern > 4) return 0;
  int on = soft ? on_ms[pattern] / 2 : on_ms[pattern];
  if (step == 0) return on;
  if (pattern != RUMBLE_BOSS_DEFEAT) return 0;
  if (step == 1) return 70;
  if (step == 2) return on;
  return 0;
}

// pattern 0 is idle, and a deadline of 0 means no step has started yet.
static void rumble_end_pattern(rumble_state* s) {
  s->pattern = 0;
  s->deadline = 0;
  rumble_motor_set(s, 0);
}

// A pending stop is consumed here by exchange, so it ends the current pattern once and later
// requests play again. Only a strictly stronger pattern replaces the one playing, so damage never
// cuts a NOVA short.
void rumble_arbitrate(rumble_state* s, int code, u64 now_ns) {
  if (s->stop_now.exchange(0)) {
    rumble_end_pattern(s);
    return;
  }
  if (!s->enabled || s->quit) return;
  if (code == RUMBLE_STOP) {
    if (s->pattern != 0) rumble_end_pattern(s);
    return;
  }
  // Codes 17..20 are the soft forms of 1..4. Code 16 itself, and any other code outside 1..4, is
  // dropped below.
  int soft = code > RUMBLE_SOFT && code <= RUMBLE_SOFT + RUMBLE_DEATH;
  int pattern = soft ? code - RUMBLE_SOFT : code;
  if (pattern < RUMBLE_DAMAGE || pattern > RUMBLE_DEATH || pattern <= s->pattern) return;
  // Damage starts are at least 250 ms apart. A hit at 1.00 s sets the next allowed start to 1.25
  // s, so a hit at 1.10 s is dropped.
  if (pattern == RUMBLE_DAMAGE) {
    if (now_ns < s->next_damage_start) return;
    s->next_damage_start = now_ns + RUMBLE_DAMAGE_INTERVAL_NS;
  }
  // Clearing deadline makes the worker begin at step 0 and switch the motor on, even when the
  // previous pattern was in the middle of a pulse.
  s->pattern = pattern;
  s->soft = soft;
  s->step = 0;
  s->deadline = 0;
}

// Does nothing before rumble_init succeeds. RUMBLE_NOTHING is skipped unless a stop is pending, so
// a handler's stop is still consumed under the lock and the worker is woken.
void rumble_request(rumble_state* s, int code) {
  if (!s->initialised) return;
  if (code == RUMBLE_NOTHING && !s->stop_now.load()) return;
  pthread_mutex_lock(&s->lock);
  rumble_arbitrate(s, code, rumble_now_ns());
  pthread_cond_signal(&s->cond);
  pthread_mutex_unlock(&s->lock);
}

void rumble_stop_now(rumble_state* s) {
  // Signal-handler path: it takes no lock, uses only atomics and pwrite, and restores errno so the
  // interrupted code sees the value it had.
  int saved_errno = errno;
  if (s && s->ready.load()) {
    s->stop_now.store(1);
    gpio_write_level(s->fd.load(), 0);
  }
  errno = saved_errno;
}

static void* rumble_worker(void* arg) {
  rumble_state* s = (rumble_state*)arg;
  // Blocking these signals in the worker means a process-directed delivery goes to a thread that
  // has not blocked them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  // The worker holds the lock at all times except while waiting on cond.
  pthread_mutex_lock(&s->lock);
  while (!s->quit) {
    // stop_now is left set here because rumble_arbitrate consumes it. Until then the worker only
    // ends a playing pattern or sleeps.
    if (s->stop_now.load()) {
      if (s->pattern == 0)
        pthread_cond_wait(&s->cond, &s->lock);
      else
        rumble_end_pattern(s);
      continue;
    }
    if (s->pattern == 0 || !s->enabled) {
      pthread_cond_wait(&s->cond, &s->lock);
      continue;
    }
    // Each pass does one of three things: it starts the pattern, advances a step whose deadline
    // has passed, or waits again after an early wake-up.
    u64 now = rumble_now_ns();
    if (s->deadline == 0) {
      // A failed write has already cleared pattern and enabled, so the next pass sleeps.
      if (rumble_motor_set(s, 1) != 0) continue;
      s->deadline = now + (u64)rumble_step_ms(s->pattern, s->soft, 0) * 1000000ull;
    } else if (now >= s->deadline) {
      int next = s->step + 1;
      int ms = rumble_step_ms(s->pattern, s->soft, next);
      if (ms == 0) {
        rumble_end_pattern(s);
        continue;
      }
      s->step = next;
      // Steps 1 and 2 exist only for pattern 3: step 1 switches off and step 2 switches on again.
      if (rumble_motor_set(s, next == 2) != 0) continue;
      s->deadline = now + (u64)ms * 1000000ull;
    }
    // This is an absolute time on the same monotonic clock set on the condattr in rumble_init. A
    // new request ends the wait early.
    struct timespec until;
    until.tv_sec = (time_t)(s->deadline / 1000000000ull);
    until.tv_nsec = (long)(s->deadline % 1000000000ull);
    int rc = pthread_cond_timedwait(&s->cond, &s->lock, &until);
    // Any error other than a timeout disables vibration and forces the motor off rather than
    // looping again.
    if (rc != 0 && rc != ETIMEDOUT) {
      rumble_report(s, "worker wait failed", rc);
      s->enabled = 0;
      s->pattern = 0;
      s->deadline = 0;
      gpio_write_level(s->fd.load(), 0);
    }
  }
  // The motor is switched off before the lock is released on the way out.
  rumble_motor_set(s, 0);
  pthread_mutex_unlock(&s->lock);
  return nullptr;
}

// fd is swapped to -1 before the descriptor is closed, so nothing reading fd afterwards gets the
// closed one. Always returns -1.
static int rumble_init_fail(rumble_state* s, const char* reason, int err) {
  rumble_report(s, reason, err);
  s->enabled = 0;
  s->pattern = 0;
  s->deadline = 0;
  int fd = s->fd.exchange(-1);
  if (fd >= 0) {
    gpio_write_level(fd, 0);
    close(fd);
  }
  return -1;
}

// Every field is reset first, so a failed init leaves vibration disabled with ready at 0. An empty
// root gives the real /sys paths; another root prefixes them.
int rumble_init(rumble_state* s, const char* root) {
  s->ready.store(0);
  s->stop_now.store(0);
  s->fd.store(-1);
  s->initialised = s->thread_started = s->quit = s->enabled = s->error_logged = 0;
  s->pattern = s->soft = s->step = 0;
  s->deadline = s->next_damage_start = 0;
  if (!root) root = getenv("KV_SYSFS_ROOT");
  if (!root) root = "";

  char export_path[FILE_STORE_PATH_MAX], direction_path[FILE_STORE_PATH_MAX], value_path[FILE_STORE_PATH_MAX];
  int n1 = snprintf(export_path, sizeof export_path, "%s/sys/class/gpio/export", root);
  int n2 = snprintf(direction_path, sizeof direction_path, "%s/sys/class/gpio/gpio48/direction", root);
  int n3 = snprintf(value_path, sizeof value_path, "%s/sys/class/gpio/gpio48/value", root);
  // snprintf returns the length it needed, so a value at or above the buffer size means the path
  // was cut short.
  if (n1 < 0 || n2 < 0 || n3 < 0 || n1 >= FILE_STORE_PATH_MAX || n2 >= FILE_STORE_PATH_MAX || n3 >= FILE_STORE_PATH_MAX)
    return rumble_init_fail(s, "sysfs path too long", ENAMETOOLONG);

  // The pin is exported only when its value file cannot be opened. EBUSY from export counts as
  // success, since the pin is already exported.
  int fd = open(value_path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = gpio_write_file(export_path, "48");
    if (err != 0 && err != EBUSY) return rumble_init_fail(s, "GPIO 48 unavailable", err);
    fd = open(value_path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return rumble_init_fail(s, "GPIO 48 value unavailable", errno);
  }
  s->fd.store(fd);

  // Writing "high" makes the pin an output that starts high, which is off for this active-low
  // motor. Off is then written again through the value file.
  int err = gpio_write_file(direction_path, "high");
  if (err == 0) err = gpio_write_level(fd, 0);
  if (err != 0) return rumble_init_fail(s, "GPIO 48 initialization failed", err);

  int rc = pthread_mutex_init(&s->lock, nullptr);
  if (rc != 0) return rumble_init_fail(s, "worker initialization failed", rc);
  pthread_condattr_t attr;
  rc = pthread_condattr_init(&attr);
  if (rc == 0) {
    rc = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    if (rc == 0) rc = pthread_cond_init(&s->cond, &attr);
    pthread_condattr_destroy(&attr);
  }
  if (rc != 0) {
    pthread_mutex_destroy(&s->lock);
    return rumble_init_fail(s, "worker initialization failed", rc);
  }

  // enabled and initialised are set before the thread starts, so its first pass sees them. Setting
  // ready opens the signal-handler path.
  s->enabled = 1;
  s->initialised = 1;
  s->ready.store(1);
  rc = pthread_create(&s->thread, nullptr, rumble_worker, s);
  // ready is cleared before rumble_init_fail closes fd.
  if (rc != 0) {
    s->ready.store(0);
    pthread_cond_destroy(&s->cond);
    pthread_mutex_destroy(&s->lock);
    s->initialised = 0;
    return rumble_init_fail(s, "worker initialization failed", rc);
  }
  s->thread_started = 1;
  printf("rumble: GPIO 48 ready\n");
  return 0;
}

// Shutdown order: switch the motor off through the handler path, set quit under the lock and wake
// the worker, then join it. Only after that is ready dropped, fd swapped out and closed, and the
// lock and cond destroyed.
void rumble_shutdown(rumble_state* s) {
  if (!s->initialised) return;
  rumble_stop_now(s);
  pthread_mutex_lock(&s->lock);
  s->pattern = 0;
  s->quit = 1;
  s->deadline = 0;
  rumble_motor_set(s, 0);
  pthread_cond_signal(&s->cond);
  pthread_mutex_unlock(&s->lock);
  if (s->thread_started) pthread_join(s->thread, nullptr);
  s->ready.store(0);
  int fd = s->fd.exchange(-1);
  if (fd >= 0) close(fd);
  pthread_cond_destroy(&s->cond);
  pthread_mutex_destroy(&s->lock);
  s->enabled = 0;
  s->initialised = 0;
  s->thread_started = 0;
}

// ---- per-tick effect request and the level setting ------------------------

static rumble_settings rumble_cfg = {RUMBLE_NORMAL, 0, 0, 0, 0, 0, 0, 0, {0}};

// The magic text is the first line of the file and is also what checksum_verify is given.
static const char* const rumble_magic = "KOLVARINE-RUMBLE 1";
static const char* const rumble_file = "settings.rumble";
static const char* const rumble_tmp_file = "settings.rumble.tmp";
static const char* const rumble_bak_file = "settings.rumble.bak";
static const char* const rumble_bad_file = "settings.rumble.bad";

// tick_request holds the strongest effect asked for in the current tick; clearing it starts the
// next tick at 0.
void rumble_frame_clear() { rumble_cfg.tick_request = 0; }

// Codes outside 1..4 are ignored and the highest code wins: damage followed by death in one tick
// leaves 4.
void rumble_frame_request(int effect) {
  if (effect < RUMBLE_DAMAGE || effect > RUMBLE_DEATH) return;
  if (effect > rumble_cfg.tick_request) rumble_cfg.tick_request = effect;
}

int rumble_frame_effect() { return rumble_cfg.tick_request; }

// Copies the line starting at p (up to its "\n" or end) into out and splits
// it; -1 when it does not fit.
static int rumble_split_line(const char* p, const char* end, char* out, int out_size, char** tok, int max) {
  // len must be below out_size to leave room for the terminating NUL.
  int len = (int)(end - p);
  if (len >= out_size) return -1;
  memcpy(out, p, (size_t)len);
  out[len] = 0;
  return split_tokens(out, tok, max);
}

// Accepts only this layout: the magic line, "level N" with N from 0 to 2, then a "sum" line with
// at most one final newline. Any byte after that newline rejects the file.
int rumble_settings_parse(const u8* buf, u32 n, int* level) {
  if (!checksum_verify(buf, n, rumble_magic)) return -1;
  // A NUL byte would end a line early and hide what follows it.
  if (memchr(buf, 0, (size_t)n)) return -1;
  const char* text = (const char*)buf;
  const char* end = text + n;
  const char* p = (const char*)memchr(text, '\n', (size_t)n) + 1;  // after the magic line

  const char* nl = (const char*)memchr(p, '\n', (size_t)(end - p));
  if (!nl) return -1;
  // Any line of a file that fits the read fits here, however many blanks
  // separate its tokens.
  char line[RUMBLE_FILE_MAX + 1];
  char* tok[3];
  u32 value = 0;
  // The level line must split into exactly two tokens.
  if (rumble_split_line(p, nl, line, sizeof line, tok, 3) != 2) return -1;
  if (strcmp(tok[0], "level") != 0 || parse_number(tok[1], 10, 1, &value) != 0 || value > 2) return -1;

  p = nl + 1;
  nl = (const char*)memchr(p, '\n', (size_t)(end - p));
  // The sum line may end the buffer with or without a newline.
  if (rumble_split_line(p, nl ? nl : end, line, sizeof line, tok, 3) != 2) return -1;
  if (strcmp(tok[0], "sum") != 0) return -1;
  if (nl && nl + 1 != end) return -1;
  *level = (int)value;
  return 0;
}

static int rumble_settings_load(const char* dir, const char* name, int* level) {
  u8 buf[RUMBLE_FILE_MAX + 1];
  // A negative result from read_whole_file is treated as a file that cannot be loaded.
  i32 n = read_whole_file(dir, name, buf, RUMBLE_FILE_MAX);
  if (n < 0) return -1;
  return rumble_settings_parse(buf, (u32)n, level);
}

// Resets everything, tick_request included. A dir too long for save_dir leaves the level at NORMAL
// and sets save_error and path_too_long, so every later save reports failure. With no_save the
// file is never read.
void rumble_settings_init(const char* dir, int no_save) {
  memset(&rumble_cfg, 0, sizeof rumble_cfg);
  rumble_cfg.level = RUMBLE_NORMAL;
  rumble_cfg.saving_disabled = no_save != 0;
  if (dir && strlen(dir) >= sizeof rumble_cfg.save_dir) {
    rumble_cfg.save_error = 1;
    rumble_cfg.path_too_long = 1;
    return;
  }
  // A null or empty dir means the current directory.
  if (!dir || !dir[0]) dir = ".";
  strcpy(rumble_cfg.save_dir, dir);
  if (rumble_cfg.saving_disabled) return;

  int level = RUMBLE_NORMAL;
  if (rumble_settings_load(dir, rumble_file, &level) == 0) {
    rumble_cfg.level = level;
    return;
  }
  // A save cut off between its two renames leaves the new text as the
  // temporary file and the old one as the backup: the newer copy first.
  if (rumble_settings_load(dir, rumble_tmp_file, &level) == 0 ||
      rumble_settings_load(dir, rumble_bak_file, &level) == 0) {
    // A level recovered from a copy is marked for saving at once, so the main file is rewritten
    // from it.
    rumble_cfg.level = level;
    rumble_cfg.dirty = 1;
    rumble_cfg.loaded_from_backup = 1;
    rumble_cfg.save_scheduled = 1;
  }
}

int rumble_level() { return rumble_cfg.level; }

// delta % 3 keeps the sum small for any delta, and the +3 lifts C's negative remainder. Level 0
// with delta -1 gives (-1 + 3) % 3 = 2, NORMAL; delta -4 gives the same.
int rumble_level_cycle(int delta) {
  rumble_cfg.level = ((rumble_cfg.level + delta % 3) % 3 + 3) % 3;
  rumble_cfg.dirty = 1;
  return rumble_cfg.level;
}

const char* rumble_level_name() {
  static const char* const names[3] = {"OFF", "LIGHT", "NORMAL"};
  int l = rumble_cfg.level;
  // A level out of range reads as NORMAL's name.
  return (l >= 0 && l < 3) ? names[l] : names[RUMBLE_NORMAL];
}

const char* rumble_settings_help() {
  return rumble_cfg.save_error ? "Rumble setting could not save. B back retries."
                               : "Handheld feedback for damage, NOVA, boss defeats and death.";
}

// Leaving the settings screen turns an unsaved change into a scheduled save; after a failed save,
// this is how the save is tried again.
void rumble_settings_leave() {
  if (!rumble_cfg.saving_disabled && rumble_cfg.dirty) rumble_cfg.save_scheduled = 1;
}

int rumble_settings_save_pending() { return rumble_cfg.save_scheduled && !rumble_cfg.saving_disabled; }

void rumble_settings_save() {
  if (!rumble_cfg.save_scheduled || rumble_cfg.saving_disabled) return;
  // The flag is cleared before writing, so a failed save is not repeated on every call and waits
  // for the next rumble_settings_leave.
  rumble_cfg.save_scheduled = 0;
  char buf[128];
  int n = snprintf(buf, sizeof buf, "%s\nlevel %d\n", rumble_magic, rumble_cfg.level);
  // checksum_append returns the new length, or 0 when it fails.
  u32 len = checksum_append(buf, (u32)n, sizeof buf);
  if (rumble_cfg.path_too_long || len == 0) {
    rumble_cfg.save_error = 1;
    return;
  }
  // After a recovery the main file did not load, so its old contents go under the .bad name
  // instead of replacing the .bak copy.
  const char* backup = rumble_cfg.loaded_from_backup ? rumble_bad_file : rumble_bak_file;
  if (atomic_save(rumble_cfg.save_dir, rumble_file, rumble_tmp_file, backup, (const u8*)buf, len, 1,
                  nullptr, 0) == 0) {
    rumble_cfg.dirty = 0;
    rumble_cfg.save_error = 0;
    rumble_cfg.loaded_from_backup = 0;
  } else {
    rumble_cfg.save_error = 1;
  }
}

// An unknown key returns -1 and leaves *out unchanged.
int rumble_settings_query(const char* key, float* out) {
  int v;
  if (strcmp(key, "rumble_level") == 0)
    v = rumble_cfg.level;
  else if (strcmp(key, "rumble_dirty") == 0)
    v = rumble_cfg.dirty;
  else if (strcmp(key, "rumble_save_error") == 0)
    v = rumble_cfg.save_error;
  else
    return -1;
  *out = (float)v;
  return 0;
}
