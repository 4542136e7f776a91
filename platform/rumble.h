// The vibration motor on GPIO 48 (sysfs, active low): a worker thread plays
// short pulse patterns with accurate timing; the main thread hands it one
// request code per tick; signal handlers can switch the motor off at once.
// Also the per-tick effect request of the simulation and the rumble level
// setting with its file settings.rumble.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "platform/base_types.h"
#include "platform/file_store.h"

// Request codes: a pattern 1..4, plus RUMBLE_SOFT for the LIGHT level's
// halved pulses (17..20); 0 stops; -1 means nothing new.
enum {
  RUMBLE_STOP = 0,
  RUMBLE_NOTHING = -1,
  RUMBLE_DAMAGE = 1,
  RUMBLE_NOVA = 2,
  RUMBLE_BOSS_DEFEAT = 3,
  RUMBLE_DEATH = 4,
  RUMBLE_SOFT = 16,
};

enum { RUMBLE_DAMAGE_INTERVAL_NS = 250000000 };

struct rumble_state {
  pthread_t thread;
  pthread_mutex_t lock;
  pthread_cond_t cond;
  std::atomic<int> ready;     // 1 while signal handlers may write the motor
  std::atomic<int> stop_now;  // set by rumble_stop_now
  std::atomic<int> fd;        // GPIO value file, -1 when closed; handlers read it
  // Everything below is guarded by lock.
  int initialised;
  int thread_started;
  int quit;
  int enabled;
  int error_logged;
  int pattern;  // 0 idle, 1..4
  int soft;
  int step;
  u64 deadline;           // CLOCK_MONOTONIC ns, 0: the pattern has not started
  u64 next_damage_start;  // earliest next start of pattern 1
};
static_assert(std::atomic<int>::is_always_lock_free, "handlers need lock-free flags");

// root NULL: KV_SYSFS_ROOT, else "". 0 when the motor is ready and the worker
// runs; -1 when vibration is disabled (the reason printed once).
int rumble_init(rumble_state* s, const char* root);
// Main thread only.
void rumble_request(rumble_state* s, int code);
// Motor off at once; async-signal-safe.
void rumble_stop_now(rumble_state* s);
void rumble_shutdown(rumble_state* s);

// Pieces of the driver, open to tests.
int gpio_write_file(const char* path, const char* text);  // 0 or an errno value
int gpio_write_level(int fd, int on);                     // 0 or an errno value
int rumble_motor_set(rumble_state* s, int on);            // lock held
// Steps 2 and 3 of a request at time now_ns; lock held.
void rumble_arbitrate(rumble_state* s, int code, u64 now_ns);
// Length in ms of a pattern's step (0 = on, 1 = off, 2 = on again), 0 after
// its last step.
int rumble_step_ms(int pattern, int soft, int step);
u64 rumble_now_ns();

// Per-tick effect request (main thread).
void rumble_frame_clear();
void rumble_frame_request(int effect);
int rumble_frame_effect();

enum { RUMBLE_OFF = 0, RUMBLE_LIGHT = 1, RUMBLE_NORMAL = 2 };

struct rumble_settings {
  int level;
  int tick_request;
  int dirty;
  int save_scheduled;
  int save_error;
  int loaded_from_backup;
  int saving_disabled;
  int path_too_long;
  char save_dir[FILE_STORE_PATH_MAX];
};

// Level setting and settings.rumble (main thread).
void rumble_settings_init(const char* dir, int no_save);
int rumble_level();
int rumble_level_cycle(int delta);
const char* rumble_level_name();
const char* rumble_settings_help();
void rumble_settings_leave();
int rumble_settings_save_pending();
void rumble_settings_save();
// Reads a settings.rumble text of n bytes (at most RUMBLE_FILE_MAX): 0 and
// the level when it is valid, else -1.
enum { RUMBLE_FILE_MAX = 256 };
int rumble_settings_parse(const uint8_t* buf, uint32_t n, int* level);
// "rumble_level", "rumble_dirty", "rumble_save_error": 0 and the value;
// other keys -1.
int rumble_settings_query(const char* key, float* out);
