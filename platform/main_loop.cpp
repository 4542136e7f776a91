// The game's entry: start-up, the 60 Hz frame loop and shut-down.
//
// Sections:
//   constants and process-wide state
//   signal handlers, options
//   status, frame inputs, level of detail (read_battery, lod_update)
//   start-up (start_up, start_game, start_bench, loop_begin)
//   one frame (run_frame and its steps: frame_input, frame_gap, feed_audio,
//     render_frame, present_frame, file_work, frame_counters, pace_frame)
//   shut-down (shut_down, main_run)
#include "platform/main_loop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/audio_block.h"
#include "audio/audio_director.h"
#include "audio/audio_link.h"
#include "audio/piano_samples.h"
#include "audio/speaker_tuning.h"
#include "game/game_flow.h"
#include "game/game_queries.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "platform/bench.h"
#include "platform/build_number.h"
#include "platform/display.h"
#include "platform/frame_types.h"
#include "platform/game_dir.h"
#include "platform/input.h"
#include "platform/os_seam.h"
#include "platform/cpufreq.h"
#include "platform/raster_add.h"
#include "platform/rumble.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"

static const char game_id[] = "kolvarine";
enum : long { FRAME_NS = 16666666, NS_PER_SECOND = 1000000000 };
enum { RENDER_RING = 120 };
static const uint32_t SEED_MIX = 0x9E3779B1u;  // spreads each clock's seconds over the seed's bits
static const float MEAN_WEIGHT = 0.1f;         // weight of a new frame in the running means

// Feeding the helper, in frames of the sound stream. The queue target starts
// at four blocks and grows by a block each time the output runs empty, up to
// six. Before file work, which may hold the main thread on storage, the queue
// is topped up to 250 ms.
enum : uint32_t {
  QUEUE_TARGET_START = 4 * AUDIO_BLOCK_FRAMES,
  QUEUE_TARGET_MAX = 6 * AUDIO_BLOCK_FRAMES,
  QUEUE_BEFORE_FILE_WORK = AUDIO_RATE / 4,
  BLOCKS_PER_FRAME = 4,
  BLOCKS_BEFORE_FILE_WORK = 15,
  STARVED_AFTER_BLOCKS = 6,  // an empty queue before this many blocks is the start, not a starve
};
static_assert(QUEUE_TARGET_START == 3200 && QUEUE_TARGET_MAX == 4800 && QUEUE_BEFORE_FILE_WORK == 12000);

// Seconds between the loop's periodic chores, and the lengths that count as
// unusual.
static const double STATUS_PERIOD = 1.0, PERF_PERIOD = 5.0, FPS_WINDOW = 0.5;
static const double SLEEP_GAP_MS = 2000.0;     // a frame gap longer than this was a sleep
static const double SLOW_FILE_WORK = 0.05;     // file work this long is reported
static const double PAN_WAITS_FOR_DISPLAY = 0.002;  // a mean pan longer than this paces the loop

// Shared with the signal handlers.
static volatile sig_atomic_t running;
// Read and cleared in one step, so a SIGCONT landing between the two is not
// lost.
static std::atomic<int> resumed;
static_assert(std::atomic<int>::is_always_lock_free);
static volatile sig_atomic_t rumble_available;

struct main_options {
  int bench, spin, boost, stress2, night;
};

struct status_values {
  int32_t battery;
  char clock[8];
};

// What one frame hands to the next.
struct loop_state {
  lod_state lod;
  frame_stats stats;
  float render_ring[RENDER_RING];  // draw times in ms
  int ring_i;
  float logic_ms, present_ms, fps;
  uint32_t queue_target, blocks_written, starved;
  double start, next_status, next_perf, window_start;
  double prev_frame_start, prev_file_work;
  int window_frames, frames;
  uint32_t ops;
  struct timespec deadline;
};

// What one frame measures along the way.
struct frame_times {
  double t0;  // frame start
  float logic_ms, render_ms, present_ms;
};

static main_options opt;
static int spinning;
static display_state display;
static key_state keys;
static rumble_state motor;
static cpufreq_state cpu;
static audio_link_state helper_link;
static speaker_tuning_state tuning;
static screen_cache cache;
static status_values status;
static loop_state loop;
static uint32_t back_buffer[RASTER_PIXELS];
static int16_t block[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];
static char game_dir[GAME_DIR_MAX];

const uint32_t* main_loop_back_buffer() { return back_buffer; }

// ---------------------------------------------------------------------------
// Signal handlers, options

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

static void stop_spin_thread() {
  bench_spin_stop();
  spinning = 0;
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

// ---------------------------------------------------------------------------
// Status, frame inputs, level of detail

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
      // Anyone can write this file: a number out of range, or too large to
      // parse, is no reading rather than a percent the HUD cannot show.
      char* end;
      errno = 0;
      long v = std::strtol(buf, &end, 10);
      if (end != buf && errno == 0 && v >= 0 && v <= 100) value = (int32_t)v;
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
  uint32_t mono = (uint32_t)ts.tv_sec * SEED_MIX ^ (uint32_t)ts.tv_nsec;
  f->seed = mono ^ ((uint32_t)wall * SEED_MIX);
  struct tm tmv;
  f->date = localtime_r(&wall, &tmv) ? (tmv.tm_year + 1900) * 10000 + (tmv.tm_mon + 1) * 100 + tmv.tm_mday : 0;
}

void lod_update(lod_state* s, uint32_t ops, uint32_t high, uint32_t low) {
  if (ops > high) {
    s->over++;
    s->under = 0;
    if (s->over >= LOD_RAISE_FRAMES && s->level < LOD_MAX_LEVEL) {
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
  if (s->under >= LOD_LOWER_FRAMES && s->level > 0) {
    s->level--;
    s->over = 0;
    s->under = 0;
  }
}

// ---------------------------------------------------------------------------
// Start-up

static void start_game(game_state* g) {
  game_init(g, game_dir, 0);
  if (rumble_init(&motor, nullptr) == 0) rumble_available = 1;
  screen_cache_update(g, &cache);
  game_print_save_summary(g, game_dir);
  speaker_tuning_init(&tuning, AUDIO_RATE, 0);
  // The piano's recordings are made now rather than at its first note.
  piano_samples_build();
  audio_link_start(&helper_link, game_dir, game_id);
  std::printf("audio: %s\n", helper_link.status_text);
  status_refresh();
  cpufreq_set_boost(&cpu, game_wants_boost(g));
}

static void start_bench(game_state* g) {
  bench_micro_benchmarks(back_buffer, display.map ? display_back_page(&display) : nullptr,
                         display.map ? (int32_t)(display.fix.line_length / 4) : 0);
  raster_ops = 0;
  uint32_t flags = START_BENCH | START_NO_SAVE | (opt.stress2 ? START_STRESS2 : 0u) |
                   ((uint32_t)opt.night << START_NIGHT_SHIFT);
  game_init(g, game_dir, flags);
  screen_cache_update(g, &cache);
  game_print_save_summary(g, game_dir);
  speaker_tuning_init(&tuning, AUDIO_RATE, 0);
  // The piano's recordings are made now rather than at its first note.
  piano_samples_build();
  std::printf("audio: %s\n", helper_link.status_text);
  status_refresh();
}

// Options, signals, banner, cpufreq, framebuffer, input, game directory and
// the game. Returns 0 to run the loop, else the exit status.
static int start_up(game_state* g, int argc, char** argv) {
  read_options(argc, argv, &opt);
  running = 1;
  resumed = 0;
  rumble_available = 0;
  spinning = opt.spin ? bench_spin_start() : 0;

  install_signals();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%s %s build %u sat_add8 %s%s%s%s%s\n", game_id, GAME_VERSION, (unsigned)BUILD_NUMBER, "uqadd8",
              opt.bench ? " --bench" : "", spinning ? " --spin" : "", opt.boost ? " --boost" : "",
              opt.stress2 ? " --stress2" : "");
  cpufreq_probe(&cpu, nullptr);
  install_fatal_signals();
  if (opt.boost) cpufreq_set_boost(&cpu, 1);

  if (display_open(&display) != 0) {
    if (!opt.bench) {
      cpufreq_restore(&cpu);
      stop_spin_thread();
      return 1;
    }
    std::printf("bench: no framebuffer, present not measured\n");
  }
  input_open(&keys);
  game_dir_find(game_dir, sizeof game_dir);
  raster_init_tables();

  status.battery = -1;
  std::snprintf(status.clock, sizeof status.clock, "%s", "--:--");
  audio_link_init(&helper_link);
  if (opt.bench) start_bench(g);
  else start_game(g);
  return 0;
}

static void loop_begin() {
  std::memset(&loop, 0, sizeof loop);
  loop.queue_target = QUEUE_TARGET_START;
  loop.start = monotonic_seconds();
  loop.next_status = loop.start + STATUS_PERIOD;
  loop.next_perf = loop.start + PERF_PERIOD;
  loop.window_start = loop.start;
  loop.prev_frame_start = loop.start;
  os.clock_gettime(CLOCK_MONOTONIC, &loop.deadline);
}

// ---------------------------------------------------------------------------
// One frame: input

// Reads the buttons into the tick's masks. Returns 0 when MENU ends the loop
// (before the game is stepped).
static int frame_input(uint16_t* down, uint16_t* pressed) {
  if (input_read(&keys) && rumble_available) rumble_request(&motor, 0);
  if (input_menu(&keys)) return 0;
  input_masks(&keys, down, pressed);
  return 1;
}

// After a process stop or any long gap between frames (not counting the
// previous frame's file work) the motor stops and a pausable run pauses.
static void frame_gap(game_state* g, double t0, int was_resumed, uint16_t* down, uint16_t* pressed) {
  double gap_ms = (t0 - loop.prev_frame_start - loop.prev_file_work) * 1000.0;
  if (!was_resumed && !(gap_ms > SLEEP_GAP_MS)) return;
  if (rumble_available) rumble_request(&motor, 0);
  int can = game_can_pause(g);
  if (can) {
    *down |= KEY_BIT_START;
    *pressed |= KEY_BIT_START;
  }
  std::printf("sleep: %s, a %.0f ms frame gap; %s\n", was_resumed ? "SIGCONT" : "no SIGCONT", gap_ms,
              can ? "START injected" : "nothing to pause");
}

// ---------------------------------------------------------------------------
// One frame: audio feeding

// Audio of one tick: render, then the speaker tuning when its preset is on.
static void audio_tick(game_state* g) {
  audio_render_block(g, block);
  speaker_tuning_block(&tuning, block, AUDIO_BLOCK_FRAMES, (uint32_t)audio_speaker_preset());
}

static void audio_write_tick(game_state* g) {
  audio_tick(g);
  audio_link_write(&helper_link, block, AUDIO_BLOCK_FRAMES);
  audio_link_poll(&helper_link);
  loop.blocks_written++;
}

// Keeps the helper's queue near its target; a helper that does not play is
// still offered one block a frame.
static void feed_audio(game_state* g) {
  if (opt.bench) {
    audio_render_block(g, block);
    return;
  }
  audio_link_poll(&helper_link);
  if (!helper_link.playing) {
    audio_tick(g);
    audio_link_write(&helper_link, block, AUDIO_BLOCK_FRAMES);
    return;
  }
  if (helper_link.queued == 0 && loop.blocks_written > STARVED_AFTER_BLOCKS) {
    loop.starved++;
    if (loop.queue_target < QUEUE_TARGET_MAX) {
      loop.queue_target += AUDIO_BLOCK_FRAMES;
      std::printf("audio: output ran empty, queue target now %u frames\n", loop.queue_target);
    }
  }
  for (uint32_t i = 0; i < BLOCKS_PER_FRAME && helper_link.playing && helper_link.queued < loop.queue_target; i++)
    audio_write_tick(g);
}

// Before file work: a deeper queue, so sound does not run dry while the main
// thread waits on storage.
static void top_up_audio(game_state* g) {
  audio_link_poll(&helper_link);
  for (uint32_t i = 0;
       i < BLOCKS_BEFORE_FILE_WORK && helper_link.playing && helper_link.queued < QUEUE_BEFORE_FILE_WORK; i++)
    audio_write_tick(g);
}

// ---------------------------------------------------------------------------
// One frame: render and present

static void fill_frame_stats() {
  frame_stats* s = &loop.stats;
  s->battery = status.battery;
  s->clock = status.clock;
  s->fps = loop.fps;
  float sum = 0, peak = 0;
  for (float v : loop.render_ring) {
    sum += v;
    if (v > peak) peak = v;
  }
  s->render_ms = sum / (float)RENDER_RING;
  s->render_peak_ms = peak;
  s->present_ms = loop.present_ms;
  s->lod = loop.lod.level;
  s->logic_ms = loop.logic_ms;
}

// Draws the frame into the back buffer; only draw_frame is timed. The level
// of detail follows the op count inside a run and is 0 outside one.
static void render_frame(game_state* g, frame_times* t) {
  fill_frame_stats();
  screen_cache_update(g, &cache);
  double t1 = monotonic_seconds();
  loop.ops = draw_frame(g, &cache, &loop.stats, back_buffer);
  double t2 = monotonic_seconds();
  t->render_ms = (float)((t2 - t1) * 1000.0);
  loop.render_ring[loop.ring_i] = t->render_ms;
  loop.ring_i = (loop.ring_i + 1) % RENDER_RING;

  if (!game_outside_run(g)) lod_update(&loop.lod, loop.ops, LOD_OPS_HIGH, LOD_OPS_LOW);
  else loop.lod = {0, 0, 0};
}

static void present_frame(game_state* g, frame_times* t) {
  int32_t sx, sy;
  uint32_t flash;
  game_shake_flash(g, &sx, &sy, &flash);
  double present = 0;
  if (display.map) present = display_present(&display, back_buffer, sx, sy, flash);
  t->present_ms = (float)present;
  loop.present_ms += (t->present_ms - loop.present_ms) * MEAN_WEIGHT;
}

// ---------------------------------------------------------------------------
// One frame: file work, counters, pacing

// Carries out the game's pending file requests; its time is left out of the
// next frame's gap.
static double file_work(game_state* g, const frame_times* t) {
  double t5 = monotonic_seconds();
  if (opt.bench) {
    bench_frame_end(loop.ops, t->logic_ms, t->render_ms, t->present_ms);
  } else if (file_work_pending(g)) {
    top_up_audio(g);
  }
  game_flush_requests(g);
  double now = monotonic_seconds();
  loop.prev_file_work = now - t5;
  if (loop.prev_file_work >= SLOW_FILE_WORK)
    std::printf("io: file requests took %.0f ms\n", loop.prev_file_work * 1000.0);
  return now;
}

// Frames per second, the status refresh and the perf line.
static void frame_counters(game_state* g, double now) {
  loop.frames++;
  loop.window_frames++;
  if (now - loop.window_start >= FPS_WINDOW) {
    loop.fps = (float)(loop.window_frames / (now - loop.window_start));
    loop.window_frames = 0;
    loop.window_start = now;
  }
  if (now >= loop.next_status) {
    status_refresh();
    loop.next_status = now + STATUS_PERIOD;
  }
  if (now >= loop.next_perf) {
    char counts[160];
    game_format_live_counts(g, counts, sizeof counts);
    std::printf("perf render %.1fms pk %.1f present %.1f logic %.2f ops %uk %s lod %d audio queued %u target %u "
                "starved %u dropped %u\n",
                loop.stats.render_ms, loop.stats.render_peak_ms, loop.present_ms, loop.logic_ms, loop.ops / 1000,
                counts, loop.lod.level, helper_link.queued, loop.queue_target, loop.starved, helper_link.dropped);
    loop.next_perf = now + PERF_PERIOD;
  }
}

// Sleeps to an absolute deadline a frame after the last; a late frame starts
// the schedule again from now. A page flip that waits for the display paces
// the loop by itself.
static void pace_frame() {
  int sleeps = !display.map || display.pages == 1 || display.pan_time <= PAN_WAITS_FOR_DISPLAY;
  if (!sleeps) return;
  struct timespec* d = &loop.deadline;
  d->tv_nsec += FRAME_NS;
  if (d->tv_nsec >= NS_PER_SECOND) {
    d->tv_nsec -= NS_PER_SECOND;
    d->tv_sec++;
  }
  struct timespec cur;
  os.clock_gettime(CLOCK_MONOTONIC, &cur);
  if (cur.tv_sec > d->tv_sec || (cur.tv_sec == d->tv_sec && cur.tv_nsec > d->tv_nsec)) *d = cur;
  os.clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, d);
}

// One displayed frame and one tick. Returns 0 when the loop ends here (MENU,
// or the benchmark's last frame).
static int run_frame(game_state* g) {
  uint16_t down, pressed;
  if (!frame_input(&down, &pressed)) return 0;
  frame_info info;
  frame_info_fill(&info);
  frame_times t = {};
  t.t0 = monotonic_seconds();
  int was_resumed = resumed.exchange(0);
  if (!opt.bench) frame_gap(g, t.t0, was_resumed, &down, &pressed);

  game_step(g, &info, key_word(down, pressed));
  if (rumble_available && running && !resumed.load()) rumble_request(&motor, game_rumble_effect(g));

  feed_audio(g);
  t.logic_ms = (float)((monotonic_seconds() - t.t0) * 1000.0);
  loop.logic_ms += (t.logic_ms - loop.logic_ms) * MEAN_WEIGHT;
  if (!opt.bench) cpufreq_set_boost(&cpu, game_wants_boost(g));

  render_frame(g, &t);
  present_frame(g, &t);
  double now = file_work(g, &t);
  frame_counters(g, now);
  if (opt.bench && loop.frames >= BENCH_FRAMES) return 0;

  pace_frame();
  loop.prev_frame_start = t.t0;
  return 1;
}

// ---------------------------------------------------------------------------
// Shut-down

static void shut_down(game_state* g) {
  if (rumble_available) {
    rumble_shutdown(&motor);
    rumble_available = 0;
  }
  std::printf("exiting after %.1fs\n", monotonic_seconds() - loop.start);
  stop_spin_thread();
  audio_link_stop(&helper_link);
  game_shutdown(g);
  display_close(&display);
  input_close(&keys);
  cpufreq_restore(&cpu);
}

int main_run(int argc, char** argv) {
  game_state* g = &game_record;
  int status_code = start_up(g, argc, argv);
  if (status_code != 0) return status_code;
  loop_begin();
  while (running && run_frame(g)) {
  }
  if (opt.bench && loop.frames > 0) bench_report(g, &cpu, opt.boost);
  shut_down(g);
  return 0;
}
