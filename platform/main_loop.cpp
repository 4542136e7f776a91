// The game's entry: start-up, the 60 Hz frame loop and shut-down.
#include "platform/main_loop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/audio_director.h"
#include "audio/piano_samples.h"
#include "audio/speaker_tuning.h"
#include "game/game_flow.h"
#include "game/game_queries.h"
#include "game/game_standins.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "platform/display.h"
#include "platform/frame_types.h"
#include "platform/input.h"
#include "platform/os_seam.h"
#include "platform/cpufreq.h"
#include "platform/platform_standins.h"
#include "platform/raster_add.h"
#include "platform/rumble.h"
#include "platform/raster.h"
#include "render/render_standins.h"

static const char game_id[] = "kolvarine";
enum : uint32_t { BUILD_NUMBER = 2796338494u };
enum : long { FRAME_NS = 16666666 };
enum { BENCH_FRAMES = 600, RENDER_RING = 120 };

// Shared with the signal handlers.
static volatile sig_atomic_t running;
// Read and cleared in one step, so a SIGCONT landing between the two is not
// lost.
static std::atomic<int> resumed;
static_assert(std::atomic<int>::is_always_lock_free);
static volatile sig_atomic_t rumble_available;
static std::atomic<int> spin_flag;

static display_state display;
static key_state keys;
static rumble_state motor;
static cpufreq_state cpu;
static audio_link_state helper_link;
static speaker_tuning_state tuning;
static screen_cache cache;
static uint32_t back_buffer[RASTER_PIXELS];
static int16_t block[800 * 2];

struct main_options {
  int bench, spin, boost, stress2, night;
};

struct status_values {
  int32_t battery;
  char clock[8];
};
static status_values status;

static double monotonic_seconds() {
  struct timespec ts;
  os.clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void on_quit_signal(int) {
  running = 0;
  if (rumble_available) rumble_stop_now(&motor);
}

static void on_resume_signal(int) {
  resumed.store(1);
  if (rumble_available) rumble_stop_now(&motor);
}

static void on_fatal_signal(int sig) {
  if (rumble_available) rumble_stop_now(&motor);
  cpufreq_restore_signal_safe(&cpu);
  raise(sig);
}

static void* spin_thread(void*) {
  uint32_t x = 1;
  while (spin_flag.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 100000; i++) x = x * 1664525u + 1013904223u;
    // Keep the loop from being folded away.
    __asm__ volatile("" : : "r"(x));
  }
  return nullptr;
}

static void read_options(int argc, char** argv, main_options* o) {
  std::memset(o, 0, sizeof *o);
  if (argc < 2 || std::strcmp(argv[1], "--bench") != 0) return;
  o->bench = 1;
  for (int i = 2; i < argc; i++) {
    const char* w = argv[i];
    if (std::strcmp(w, "--spin") == 0) o->spin = 1;
    else if (std::strcmp(w, "--boost") == 0) o->boost = 1;
    else if (std::strcmp(w, "--stress2") == 0) o->stress2 = 1;
    else if (std::strcmp(w, "--night") == 0 && i + 1 < argc) {
      const char* d = argv[i + 1];
      if (d[0] >= '1' && d[0] <= '5' && d[1] == 0) {
        o->night = d[0] - '1';
        i++;
      }
    }
  }
}

// The battery file sits in a world-writable directory: open it without
// following links or blocking, and read it only when it is a regular file.
int32_t read_battery() {
  int fd = os.open(os.battery_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int32_t value = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buf[32];
    ssize_t n = os.read(fd, buf, sizeof buf - 1);
    if (n > 0) {
      buf[n] = 0;
      int v;
      if (std::sscanf(buf, "%d", &v) == 1) value = v;
    }
  }
  os.close(fd);
  return value;
}

static void status_refresh() {
  status.battery = read_battery();
  time_t now = os.time(nullptr);
  struct tm tmv;
  if (localtime_r(&now, &tmv) != nullptr) std::strftime(status.clock, sizeof status.clock, "%H:%M", &tmv);
}

static void frame_info_fill(frame_info* f) {
  struct timespec ts;
  os.clock_gettime(CLOCK_MONOTONIC, &ts);
  time_t wall = os.time(nullptr);
  uint32_t mono = (uint32_t)ts.tv_sec * 0x9E3779B1u ^ (uint32_t)ts.tv_nsec;
  f->seed = mono ^ ((uint32_t)wall * 0x9E3779B1u);
  struct tm tmv;
  f->date = localtime_r(&wall, &tmv) ? (tmv.tm_year + 1900) * 10000 + (tmv.tm_mon + 1) * 100 + tmv.tm_mday : 0;
}

void lod_update(lod_state* s, uint32_t ops, uint32_t high, uint32_t low) {
  if (ops > high) {
    s->over++;
    s->under = 0;
    if (s->over >= 30 && s->level < 2) {
      s->level++;
      s->over = 0;
      s->under = 0;
    }
    return;
  }
  s->over = 0;
  if (ops >= low) {
    s->under = 0;
    return;
  }
  s->under++;
  if (s->under > 119 && s->level > 0) {
    s->level--;
    s->over = 0;
    s->under = 0;
  }
}

static void find_game_dir(char* dir, size_t size) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (slash && slash != exe) {
      *slash = 0;
      std::snprintf(dir, size, "%s", exe);
      return;
    }
  }
  if (getcwd(dir, size) == nullptr) std::snprintf(dir, size, "%s", ".");
}

// Audio of one tick: render, then the speaker tuning when its preset is on.
static void audio_tick(game_state* g) {
  audio_render_block(g, block);
  speaker_tuning_block(&tuning, block, 800, (uint32_t)audio_speaker_preset());
}

static void audio_write_tick(game_state* g, uint32_t* blocks_written) {
  audio_tick(g);
  audio_link_write(&helper_link, block, 800);
  audio_link_poll(&helper_link);
  (*blocks_written)++;
}

static void install_signals() {
  std::signal(SIGTERM, on_quit_signal);
  std::signal(SIGINT, on_quit_signal);
  std::signal(SIGHUP, on_quit_signal);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_resume_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGCONT, &sa, nullptr);
}

static void install_fatal_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  const int sigs[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  for (int s : sigs) sigaction(s, &sa, nullptr);
}

int main_run(int argc, char** argv) {
  game_state* g = &game_record;
  main_options opt;
  read_options(argc, argv, &opt);
  running = 1;
  resumed = 0;
  rumble_available = 0;
  spin_flag = 1;
  pthread_t spinner;
  int spinning = 0;
  if (opt.spin) spinning = pthread_create(&spinner, nullptr, spin_thread, nullptr) == 0;

  install_signals();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%s %s build %u sat_add8 %s%s%s%s%s\n", game_id, "v1.0.1", (unsigned)BUILD_NUMBER, "uqadd8",
              opt.bench ? " --bench" : "", spinning ? " --spin" : "", opt.boost ? " --boost" : "",
              opt.stress2 ? " --stress2" : "");
  cpufreq_probe(&cpu, nullptr);
  install_fatal_signals();
  if (opt.boost) cpufreq_set_boost(&cpu, 1);

  if (display_open(&display) != 0) {
    if (!opt.bench) {
      cpufreq_restore(&cpu);
      if (spinning) {
        spin_flag = 0;
        pthread_join(spinner, nullptr);
      }
      return 1;
    }
    std::printf("bench: no framebuffer, present not measured\n");
  }
  input_open(&keys);
  static char dir[4096];
  find_game_dir(dir, sizeof dir);
  raster_init_tables();

  status.battery = -1;
  std::snprintf(status.clock, sizeof status.clock, "%s", "--:--");
  std::memset(&helper_link, 0, sizeof helper_link);
  if (!opt.bench) {
    game_init(g, dir, 0);
    if (rumble_init(&motor, nullptr) == 0) rumble_available = 1;
    screen_cache_update(g, &cache);
    game_print_save_summary(g, dir);
    speaker_tuning_init(&tuning, 48000, 0);
    // The piano's recordings are made now rather than at its first note.
    piano_samples_build();
    audio_link_start(&helper_link, dir, game_id);
    std::printf("audio: %s\n", helper_link.status);
    status_refresh();
    cpufreq_set_boost(&cpu, game_wants_boost(g));
  } else {
    bench_micro_benchmarks(back_buffer, display.map ? display_back_page(&display) : nullptr,
                           display.map ? (int32_t)(display.fix.line_length / 4) : 0);
    raster_ops = 0;
    uint32_t flags = (opt.stress2 ? 7u : 3u) | ((uint32_t)opt.night << 8);
    game_init(g, dir, flags);
    screen_cache_update(g, &cache);
    game_print_save_summary(g, dir);
    speaker_tuning_init(&tuning, 48000, 0);
    // The piano's recordings are made now rather than at its first note.
    piano_samples_build();
    std::snprintf(helper_link.status, sizeof helper_link.status, "%s", "Offline benchmark");
    std::printf("audio: %s\n", helper_link.status);
    status_refresh();
  }

  // Loop state.
  lod_state lod = {0, 0, 0};
  frame_stats stats;
  std::memset(&stats, 0, sizeof stats);
  float render_ring[RENDER_RING] = {};
  int ring_i = 0;
  float logic_ms = 0, present_ms = 0, fps = 0;
  uint32_t queue_target = 3200, blocks_written = 0, starved = 0;
  double loop_start = monotonic_seconds();
  double next_status = loop_start + 1.0, next_perf = loop_start + 5.0;
  double window_start = loop_start, prev_frame_start = loop_start, prev_file_work = 0;
  int window_frames = 0, frames = 0;
  uint32_t ops = 0;
  struct timespec deadline;
  os.clock_gettime(CLOCK_MONOTONIC, &deadline);

  while (running) {
    // 1-3: input; MENU ends the loop before the game is stepped.
    if (input_read(&keys) && rumble_available) rumble_request(&motor, 0);
    if (input_menu(&keys)) break;
    uint16_t down, pressed;
    input_masks(&keys, &down, &pressed);
    frame_info info;
    frame_info_fill(&info);
    double t0 = monotonic_seconds();
    int was_resumed = resumed.exchange(0);

    if (!opt.bench) {
      double gap_ms = (t0 - prev_frame_start - prev_file_work) * 1000.0;
      if (was_resumed || gap_ms > 2000.0) {
        if (rumble_available) rumble_request(&motor, 0);
        int can = game_can_pause(g);
        if (can) {
          down |= KEY_BIT_START;
          pressed |= KEY_BIT_START;
        }
        std::printf("sleep: %s, a %.0f ms frame gap; %s\n", was_resumed ? "SIGCONT" : "no SIGCONT", gap_ms,
                    can ? "START injected" : "nothing to pause");
      }
    }

    game_step(g, &info, key_word(down, pressed));
    if (rumble_available && running && !resumed.load()) rumble_request(&motor, game_rumble_effect(g));

    if (opt.bench) {
      audio_render_block(g, block);
    } else {
      audio_link_poll(&helper_link);
      if (!helper_link.playing) {
        audio_tick(g);
        audio_link_write(&helper_link, block, 800);
      } else {
        if (helper_link.queued == 0 && blocks_written > 6) {
          starved++;
          if (queue_target < 4800) {
            queue_target += 800;
            std::printf("audio: output ran empty, queue target now %u frames\n", queue_target);
          }
        }
        for (int i = 0; i < 4 && helper_link.playing && helper_link.queued < queue_target; i++)
          audio_write_tick(g, &blocks_written);
      }
    }
    double logic = (monotonic_seconds() - t0) * 1000.0;
    logic_ms += ((float)logic - logic_ms) * 0.1f;
    if (!opt.bench) cpufreq_set_boost(&cpu, game_wants_boost(g));

    stats.battery = status.battery;
    stats.clock = status.clock;
    stats.fps = fps;
    float sum = 0, peak = 0;
    for (float v : render_ring) {
      sum += v;
      if (v > peak) peak = v;
    }
    stats.render_ms = sum / (float)RENDER_RING;
    stats.render_peak_ms = peak;
    stats.present_ms = present_ms;
    stats.lod = lod.level;
    stats.logic_ms = logic_ms;

    screen_cache_update(g, &cache);
    double t1 = monotonic_seconds();
    ops = draw_frame(g, &cache, &stats, back_buffer);
    double t2 = monotonic_seconds();
    float render = (float)((t2 - t1) * 1000.0);
    render_ring[ring_i] = render;
    ring_i = (ring_i + 1) % RENDER_RING;

    if (!game_outside_run(g)) lod_update(&lod, ops, 230000, 170000);
    else lod = {0, 0, 0};

    int32_t sx, sy;
    uint32_t flash;
    game_shake_flash(g, &sx, &sy, &flash);
    double present = 0;
    if (display.map) present = display_present(&display, back_buffer, sx, sy, flash);
    present_ms += ((float)present - present_ms) * 0.1f;

    double t5 = monotonic_seconds();
    if (opt.bench) {
      bench_frame_end(ops, (float)logic, render, (float)present);
      game_flush_requests(g);
    } else {
      if (file_work_pending(g)) {
        audio_link_poll(&helper_link);
        for (int i = 0; i < 15 && helper_link.playing && helper_link.queued <= 11999; i++) audio_write_tick(g, &blocks_written);
      }
      game_flush_requests(g);
    }
    double now = monotonic_seconds();
    prev_file_work = now - t5;
    if (prev_file_work >= 0.05) std::printf("io: file requests took %.0f ms\n", prev_file_work * 1000.0);

    frames++;
    window_frames++;
    if (now - window_start >= 0.5) {
      fps = (float)(window_frames / (now - window_start));
      window_frames = 0;
      window_start = now;
    }
    if (now >= next_status) {
      status_refresh();
      next_status = now + 1.0;
    }
    if (now >= next_perf) {
      char counts[160];
      game_format_live_counts(g, counts, sizeof counts);
      std::printf("perf render %.1fms pk %.1f present %.1f logic %.2f ops %uk %s lod %d audio queued %u target %u "
                  "starved %u dropped %u\n",
                  stats.render_ms, stats.render_peak_ms, present_ms, logic_ms, ops / 1000, counts, lod.level,
                  helper_link.queued, queue_target, starved, helper_link.dropped);
      next_perf = now + 5.0;
    }
    if (opt.bench && frames >= BENCH_FRAMES) break;

    if (!display.map || display.pages == 1 || display.pan_time <= 0.002) {
      deadline.tv_nsec += FRAME_NS;
      if (deadline.tv_nsec > 999999999) {
        deadline.tv_nsec -= 1000000000;
        deadline.tv_sec++;
      }
      struct timespec cur;
      os.clock_gettime(CLOCK_MONOTONIC, &cur);
      if (cur.tv_sec > deadline.tv_sec || (cur.tv_sec == deadline.tv_sec && cur.tv_nsec > deadline.tv_nsec))
        deadline = cur;
      os.clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline);
    }
    prev_frame_start = t0;
  }

  if (opt.bench && frames > 0) bench_report(g, frames);

  if (rumble_available) {
    rumble_shutdown(&motor);
    rumble_available = 0;
  }
  std::printf("exiting after %.1fs\n", monotonic_seconds() - loop_start);
  if (spinning) {
    spin_flag = 0;
    pthread_join(spinner, nullptr);
  }
  audio_link_stop(&helper_link);
  game_shutdown(g);
  display_close(&display);
  input_close(&keys);
  cpufreq_restore(&cpu);
  return 0;
}
