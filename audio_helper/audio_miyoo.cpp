// kolvarine-audio: plays the game's sound on the handheld. It loads the chip
// vendor's audio libraries at run time, sets the output up for 48000 Hz
// 16-bit stereo under the firmware's volume and mute policy, copies the PCM
// arriving on standard input to the device in 1024-frame periods and reports
// how it is doing on descriptor 3.
//
// Written as plain C in C++ clothing: the program links to libc and libdl
// only, so nothing here may need the C++ runtime (no exceptions, no RTTI, no
// allocation, no objects with constructors at namespace scope).
//
// Sections:
//   globals, small helpers (on_signal, snapshot, log_mixer, report)
//   library search and loading
//   device set-up and the mixer policy
//   the stream loop and the drain
//   summary, teardown and main
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include "audio_helper/mi_records.h"
#include "audio_helper/status_record.h"

enum { PATH_BYTES = 4096, LIBRARY_COUNT = 3 };
enum { POLL_MS = 5, SEND_TIMEOUT_MS = 100, DRAIN_TRIES = 20, DRAIN_WAIT_MS = 10 };
enum { LAUNCHER_VOLUME_MIN = -60, LAUNCHER_VOLUME_MAX = 30 };
static const uint32_t CODE_MISSING = 0xFFFFFFFFu;  // the code of a missing library or symbol

static const char* const default_library_dirs = "/customer/lib:/config/lib";
static const char* const mute_marker = "/mnt/SDCARD/.tmp_update/config/.muteVolume";

const char* const required_libraries[LIBRARY_COUNT] = {"libmi_common.so", "libmi_sys.so", "libmi_ao.so"};
int feedback = -1;                 // the status descriptor; -1 without one
volatile sig_atomic_t stopping;    // a stop signal arrived
uint32_t queued;                   // the frames last reported

// ---------------------------------------------------------------------------
// Small helpers

void on_signal(int) { stopping = 1; }

// An environment number counts only as a whole decimal number with an
// optional leading "-" inside [min, max]: no blanks, no "+", nothing after it.
// 1 and the value when it does, 0 when it is unset, empty or anything else.
int snapshot(const char* name, int min, int max, int* out) {
  const char* p = getenv(name);
  if (!p || !*p) return 0;
  int negative = *p == '-';
  if (negative) p++;
  if (!*p) return 0;
  long value = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    if (value > 1000000) return 0;  // far outside any range asked for
  }
  if (negative) value = -value;
  if (value < min || value > max) return 0;
  *out = (int)value;
  return 1;
}

void log_mixer(const char* label, int volume_known, int volume, int mute_known, uint8_t mute) {
  char v[32], m[16];
  if (volume_known) snprintf(v, sizeof v, "%d dB", volume);
  else snprintf(v, sizeof v, "unknown");
  if (mute_known) snprintf(m, sizeof m, "%u", (unsigned)mute);
  else snprintf(m, sizeof m, "unknown");
  fprintf(stderr, "audio-helper: %s volume=%s mute=%s\n", label, v, m);
}

void report(uint32_t stage, uint32_t code) {
  if (feedback >= 0) {
    status_record r = {STATUS_MAGIC, stage, queued, code};
    // The descriptor is non-blocking; a game that stopped listening is not
    // this program's failure.
    ssize_t n = write(feedback, &r, sizeof r);
    (void)n;
  }
  if (stage != STAGE_PLAYING) fprintf(stderr, "audio-helper: stage %u error 0x%08x\n", stage, code);
}

// On armhf the helper is built with the C library's 32-bit time_t (see
// cmake/armhf_helper_libc.cmake): the seconds become a double before they
// are scaled, and only differences of a few periods are ever taken, so
// nothing here overflows with 32-bit time.
static double now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

static void sleep_ms(int ms) {
  struct timespec ts = {0, (long)ms * 1000000L};
  nanosleep(&ts, nullptr);
}

// "%s/%s" into out; 0 when it does not fit.
static int join_path(char* out, const char* dir, const char* name) {
  int n = snprintf(out, PATH_BYTES, "%s/%s", dir, name);
  return n >= 0 && n < PATH_BYTES;
}

// ---------------------------------------------------------------------------
// Library search and loading

// Every call the program makes into the libraries, in the order they are
// looked up; the last is optional.
enum mi_symbol {
  SYM_SYS_INIT, SYM_SYS_EXIT,
  SYM_SET_PUB_ATTR, SYM_ENABLE, SYM_DISABLE, SYM_ENABLE_CHN, SYM_DISABLE_CHN, SYM_SEND_FRAME,
  SYM_QUERY_CHN_STAT, SYM_GET_VOLUME, SYM_SET_VOLUME, SYM_GET_MUTE, SYM_SET_MUTE,
  SYM_GET_PUB_ATTR,
  SYM_COUNT,
};
static const char* const symbol_names[SYM_COUNT] = {
    "MI_SYS_Init", "MI_SYS_Exit",
    "MI_AO_SetPubAttr", "MI_AO_Enable", "MI_AO_Disable", "MI_AO_EnableChn", "MI_AO_DisableChn", "MI_AO_SendFrame",
    "MI_AO_QueryChnStat", "MI_AO_GetVolume", "MI_AO_SetVolume", "MI_AO_GetMute", "MI_AO_SetMute",
    "MI_AO_GetPubAttr",
};
enum { SYS_SYMBOLS = 2 };  // the first two come from libmi_sys.so, the rest from libmi_ao.so

struct mi_calls {
  mi_sys_init_fn sys_init;
  mi_sys_exit_fn sys_exit;
  mi_ao_set_pub_attr_fn set_pub_attr;
  mi_ao_device_fn enable, disable;
  mi_ao_channel_fn enable_chn, disable_chn;
  mi_ao_send_frame_fn send_frame;
  mi_ao_query_chn_stat_fn query_chn_stat;
  mi_ao_get_volume_fn get_volume;
  mi_ao_set_volume_fn set_volume;
  mi_ao_get_mute_fn get_mute;
  mi_ao_set_mute_fn set_mute;
  mi_ao_get_pub_attr_fn get_pub_attr;  // null when the library lacks it
};

// Libraries in the order they are loaded: libpthread, then the three.
enum { LIB_PTHREAD, LIB_COMMON, LIB_SYS, LIB_AO, LIB_SLOTS };

struct helper_state {
  void* libs[LIB_SLOTS];
  int libs_loaded;
  mi_calls mi;
  int sys_ready, output_enabled, channel_enabled;  // what teardown undoes
  int volume_known, mute_known;
  int32_t volume;
  uint8_t mute;
  int trace;
  uint64_t periods, input_bytes;
  int nonzero;
};

static int libraries_readable(const char* dir) {
  char path[PATH_BYTES];
  for (int i = 0; i < LIBRARY_COUNT; i++)
    if (!join_path(path, dir, required_libraries[i]) || access(path, R_OK) != 0) return 0;
  return 1;
}

// Picks the directory to load from: the first entry of the list that holds
// all three libraries, else the first usable entry. 0 when the list names
// no usable directory.
static int choose_library_dir(char* chosen) {
  const char* list = getenv("TONEWELL_AUDIO_LIBDIR");
  if (!list || !*list) list = default_library_dirs;
  char first[PATH_BYTES] = "";
  for (const char* p = list;;) {
    const char* colon = strchr(p, ':');
    size_t len = colon ? (size_t)(colon - p) : strlen(p);
    if (len >= 1 && len < PATH_BYTES) {
      char entry[PATH_BYTES];
      memcpy(entry, p, len);
      entry[len] = 0;
      if (!first[0]) memcpy(first, entry, len + 1);
      if (libraries_readable(entry)) {
        memcpy(chosen, entry, len + 1);
        fprintf(stderr, "audio-helper: firmware library directory %s\n", chosen);
        return 1;
      }
    }
    if (!colon) break;
    p = colon + 1;
  }
  if (!first[0]) {
    fprintf(stderr, "audio-helper: TONEWELL_AUDIO_LIBDIR names no directory\n");
    return 0;
  }
  fprintf(stderr, "audio-helper: no directory in %s holds libmi_common.so, libmi_sys.so and libmi_ao.so; trying %s\n",
          list, first);
  memcpy(chosen, first, strlen(first) + 1);
  return 1;
}

// Opens one library (by name when dir is null) into the next slot.
static int load_library(helper_state* h, const char* dir, const char* name) {
  char path[PATH_BYTES];
  const char* what = name;
  if (dir) {
    if (!join_path(path, dir, name)) return 0;
    what = path;
  }
  void* lib = dlopen(what, RTLD_NOW | RTLD_GLOBAL);
  if (!lib) {
    const char* e = dlerror();
    fprintf(stderr, "audio-helper: %s\n", e ? e : what);
    return 0;
  }
  h->libs[h->libs_loaded++] = lib;
  return 1;
}

static int load_symbols(helper_state* h) {
  void* sym[SYM_COUNT];
  for (int i = 0; i < SYM_COUNT; i++) {
    sym[i] = dlsym(h->libs[i < SYS_SYMBOLS ? LIB_SYS : LIB_AO], symbol_names[i]);
    if (sym[i] || i == SYM_GET_PUB_ATTR) continue;
    fprintf(stderr, "audio-helper: missing %s\n", symbol_names[i]);
    return 0;
  }
  if (!sym[SYM_GET_PUB_ATTR])
    fprintf(stderr, "audio-helper: MI_AO_GetPubAttr unavailable; format readback unknown\n");
  mi_calls* m = &h->mi;
  m->sys_init = reinterpret_cast<mi_sys_init_fn>(sym[SYM_SYS_INIT]);
  m->sys_exit = reinterpret_cast<mi_sys_exit_fn>(sym[SYM_SYS_EXIT]);
  m->set_pub_attr = reinterpret_cast<mi_ao_set_pub_attr_fn>(sym[SYM_SET_PUB_ATTR]);
  m->enable = reinterpret_cast<mi_ao_device_fn>(sym[SYM_ENABLE]);
  m->disable = reinterpret_cast<mi_ao_device_fn>(sym[SYM_DISABLE]);
  m->enable_chn = reinterpret_cast<mi_ao_channel_fn>(sym[SYM_ENABLE_CHN]);
  m->disable_chn = reinterpret_cast<mi_ao_channel_fn>(sym[SYM_DISABLE_CHN]);
  m->send_frame = reinterpret_cast<mi_ao_send_frame_fn>(sym[SYM_SEND_FRAME]);
  m->query_chn_stat = reinterpret_cast<mi_ao_query_chn_stat_fn>(sym[SYM_QUERY_CHN_STAT]);
  m->get_volume = reinterpret_cast<mi_ao_get_volume_fn>(sym[SYM_GET_VOLUME]);
  m->set_volume = reinterpret_cast<mi_ao_set_volume_fn>(sym[SYM_SET_VOLUME]);
  m->get_mute = reinterpret_cast<mi_ao_get_mute_fn>(sym[SYM_GET_MUTE]);
  m->set_mute = reinterpret_cast<mi_ao_set_mute_fn>(sym[SYM_SET_MUTE]);
  m->get_pub_attr = reinterpret_cast<mi_ao_get_pub_attr_fn>(sym[SYM_GET_PUB_ATTR]);
  return 1;
}

// Finds and loads the libraries and their calls; 0 after a failure, which
// has been reported.
static int load_vendor(helper_state* h) {
  char dir[PATH_BYTES];
  if (!choose_library_dir(dir)) {
    report(STAGE_LIBRARIES, CODE_MISSING);
    return 0;
  }
  // The vendor's libraries use threads without linking libpthread themselves.
  int ok = load_library(h, nullptr, "libpthread.so.0");
  for (int i = 0; ok && i < LIBRARY_COUNT; i++) ok = load_library(h, dir, required_libraries[i]);
  if (!ok || !load_symbols(h)) {
    report(STAGE_LIBRARIES, CODE_MISSING);
    return 0;
  }
  fprintf(stderr, "audio-helper: firmware libraries and required symbols loaded\n");
  return 1;
}

// ---------------------------------------------------------------------------
// Device set-up and the mixer policy

enum marker_state { MARKER_ABSENT, MARKER_PRESENT, MARKER_UNKNOWN };

static const char* marker_path() {
#ifdef KV_HELPER_TEST_SEAMS
  // Test builds only: the marker somewhere a test may create it.
  const char* p = getenv("KV_TEST_MUTE_MARKER");
  if (p) return p;
#endif
  return mute_marker;
}

static marker_state read_marker() {
  if (access(marker_path(), F_OK) == 0) {
    fprintf(stderr, "audio-helper: Onion user mute marker=enabled\n");
    return MARKER_PRESENT;
  }
  if (errno == ENOENT || errno == ENOTDIR) {
    fprintf(stderr, "audio-helper: Onion user mute marker=disabled\n");
    return MARKER_ABSENT;
  }
  fprintf(stderr, "audio-helper: Onion user mute marker=unknown\n");
  return MARKER_UNKNOWN;
}

// The volume and mute the output starts with: the device's, replaced by the
// launcher's where it gave valid ones, then the firmware's mute policy.
static void choose_mixer(helper_state* h) {
  int32_t v = 0;
  uint8_t m = 0;
  h->volume_known = h->mi.get_volume(MI_AO_DEVICE, &v) == 0;
  h->mute_known = h->mi.get_mute(MI_AO_DEVICE, &m) == 0;
  h->volume = v;
  h->mute = m;
  log_mixer("mixer before AO initialization", h->volume_known, h->volume, h->mute_known, h->mute);

  int lv = 0, lm = 0;
  int lv_known = snapshot("TONEWELL_AUDIO_VOLUME", LAUNCHER_VOLUME_MIN, LAUNCHER_VOLUME_MAX, &lv);
  int lm_known = snapshot("TONEWELL_AUDIO_MUTE", 0, 1, &lm);
  log_mixer("launcher mixer snapshot", lv_known, lv, lm_known, (uint8_t)lm);
  if (lv_known) {
    h->volume_known = 1;
    h->volume = lv;
  }
  if (lm_known) {
    h->mute_known = 1;
    h->mute = (uint8_t)lm;
  }

  marker_state marker = read_marker();
  const char* policy = "preserve unknown state";
  int mute_to = -1;
  if (marker == MARKER_PRESENT) {
    mute_to = 1;
    policy = "explicit Onion mute";
  } else if (!h->volume_known) {
  } else if (h->volume <= LAUNCHER_VOLUME_MIN) {
    mute_to = 1;
    policy = "zero volume";
  } else if (marker == MARKER_ABSENT) {
    mute_to = 0;
    policy = "unmute audible volume";
  }
  if (mute_to >= 0) {
    h->mute_known = 1;
    h->mute = (uint8_t)mute_to;
  }
  fprintf(stderr, "audio-helper: startup mute policy=%s\n", policy);
  log_mixer("mixer selected for initialization", h->volume_known, h->volume, h->mute_known, h->mute);
}

// System init, mixer policy, output format, enable, volume and mute. 0 after
// a failure, which has been reported.
static int set_up_output(helper_state* h) {
  mi_calls* mi = &h->mi;
  int32_t r = mi->sys_init();
  if (r != 0) {
    report(STAGE_SYSTEM, (uint32_t)r);
    return 0;
  }
  h->sys_ready = 1;
  fprintf(stderr, "audio-helper: MI_SYS_Init succeeded\n");

  choose_mixer(h);

  mi_ao_attr attr;
  memset(&attr, 0, sizeof attr);
  attr.sample_rate = MI_SAMPLE_RATE_48000;
  attr.bit_width = MI_BIT_WIDTH_16;
  attr.work_mode = MI_WORK_MODE_MASTER;
  attr.sound_mode = MI_SOUND_MODE_STEREO;
  attr.frame_count = 6;
  attr.points_per_frame = PCM_PERIOD_FRAMES;
  attr.codec_channels = 0;
  attr.channels = 2;
  r = mi->set_pub_attr(MI_AO_DEVICE, &attr);
  if (r != 0) {
    if ((uint32_t)r == MI_AO_ERR_BUSY)
      fprintf(stderr, "audio-helper: the output is still enabled by another process (audioserver, MainUI or Tweaks "
                      "keep /dev/mi_ao open); it is released once they have exited\n");
    report(STAGE_FORMAT, (uint32_t)r);
    return 0;
  }
  fprintf(stderr, "audio-helper: MI_AO_SetPubAttr succeeded (48000 Hz, 16-bit stereo, 1024 frames)\n");

  if (mi->get_pub_attr) {
    mi_ao_attr back;
    memset(&back, 0, sizeof back);
    r = mi->get_pub_attr(MI_AO_DEVICE, &back);
    if (r != 0)
      fprintf(stderr, "audio-helper: format readback unknown (MI_AO_GetPubAttr 0x%08x)\n", (uint32_t)r);
    else
      fprintf(stderr, "audio-helper: format readback rate=%d bit_width_enum=%d sound_mode=%d channels=%u points=%u\n",
              back.sample_rate, back.bit_width, back.sound_mode, back.channels, back.points_per_frame);
  }

  r = mi->enable(MI_AO_DEVICE);
  if (r != 0) {
    report(STAGE_OUTPUT, (uint32_t)r);
    return 0;
  }
  h->output_enabled = 1;
  fprintf(stderr, "audio-helper: MI_AO_Enable succeeded\n");
  r = mi->enable_chn(MI_AO_DEVICE, MI_AO_CHANNEL);
  if (r != 0) {
    report(STAGE_CHANNEL, (uint32_t)r);
    return 0;
  }
  h->channel_enabled = 1;
  fprintf(stderr, "audio-helper: MI_AO_EnableChn succeeded\n");

  if (h->volume_known && (r = mi->set_volume(MI_AO_DEVICE, h->volume)) != 0) {
    fprintf(stderr, "audio-helper: MI_AO_SetVolume failed (0x%08x)\n", (uint32_t)r);
    report(STAGE_OUTPUT, (uint32_t)r);
    return 0;
  }
  if (h->mute_known && (r = mi->set_mute(MI_AO_DEVICE, h->mute)) != 0) {
    fprintf(stderr, "audio-helper: MI_AO_SetMute failed (0x%08x)\n", (uint32_t)r);
    report(STAGE_OUTPUT, (uint32_t)r);
    return 0;
  }

  int32_t v = 0;
  uint8_t m = 0;
  int32_t rv = mi->get_volume(MI_AO_DEVICE, &v);
  int32_t rm = mi->get_mute(MI_AO_DEVICE, &m);
  log_mixer("effective mixer", rv == 0, v, rm == 0, m);
  if (rv != 0 || rm != 0)
    fprintf(stderr, "audio-helper: mixer readback results volume=0x%08x mute=0x%08x\n", (uint32_t)rv, (uint32_t)rm);
  return 1;
}

// ---------------------------------------------------------------------------
// The stream loop and the drain

static int peak_of(const uint8_t* period) {
  int peak = 0;
  for (uint32_t i = 0; i < PCM_PERIOD_BYTES; i += 2) {
    int16_t s;
    memcpy(&s, period + i, sizeof s);
    int a = s < 0 ? -(int)s : (int)s;
    if (a > peak) peak = a;
  }
  return peak;
}

static int32_t query_channel(helper_state* h, mi_ao_chn_state* st) {
  memset(st, 0, sizeof *st);
  return h->mi.query_chn_stat(MI_AO_DEVICE, MI_AO_CHANNEL, st);
}

// Sends one full period; 0 after a failure, which has been reported.
static int send_period(helper_state* h, uint8_t* period, double* last_send_ms) {
  uint32_t seq = (uint32_t)h->periods;
  mi_ao_chn_state st;
  double start = now_ms();
  if (h->trace) {
    int32_t q = query_channel(h, &st);
    double since = h->periods == 0 ? 0.0 : start - *last_send_ms;
    fprintf(stderr, "audio-trace: seq %u +%.1f ms before send: query 0x%08x total %u free %u busy %u\n", seq, since,
            (uint32_t)q, st.total, st.free, st.busy);
  }
  *last_send_ms = start;
  mi_ao_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.bit_width = MI_BIT_WIDTH_16;
  frame.sound_mode = MI_SOUND_MODE_STEREO;
  frame.data = period;
  frame.sequence = seq;
  frame.length = PCM_PERIOD_BYTES;
  int32_t r = h->mi.send_frame(MI_AO_DEVICE, MI_AO_CHANNEL, &frame, SEND_TIMEOUT_MS);
  if (h->trace) {
    double took = now_ms() - start;
    int32_t q = query_channel(h, &st);
    fprintf(stderr, "audio-trace: seq %u send took %.1f ms; after: query 0x%08x total %u free %u busy %u\n", seq, took,
            (uint32_t)q, st.total, st.free, st.busy);
  }
  if (r != 0) {
    report(STAGE_SEND, (uint32_t)r);
    return 0;
  }
  h->periods++;
  if (!h->nonzero) {
    int peak = peak_of(period);
    if (peak > 0) {
      h->nonzero = 1;
      fprintf(stderr, "audio-helper: first nonzero block accepted sequence=%u peak=%d/32768\n", seq, peak);
    }
  }
  return 1;
}

// Copies standard input to the device until the end of input or a stop
// signal. 1 when it ended at the end of input, 0 on a stop signal, -1 after
// a failure, which has been reported.
static int stream(helper_state* h) {
  static uint8_t period[PCM_PERIOD_BYTES];
  uint32_t fill = 0;
  uint32_t device_frames = 0;  // the device's queue at the last good query
  double last_send = 0;
  while (!stopping) {
    struct pollfd p = {0, POLLIN, 0};
    int ready = poll(&p, 1, POLL_MS);
    if (ready < 0) {
      if (errno == EINTR) continue;
      report(STAGE_STREAM, (uint32_t)errno);
      return -1;
    }
    int ended = 0;
    // A hung-up or broken input is read too, so its end is seen rather than
    // polled for again and again.
    if (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      ssize_t n = read(0, period + fill, PCM_PERIOD_BYTES - fill);
      if (n < 0) {
        if (errno == EINTR) continue;
        report(STAGE_STREAM, (uint32_t)errno);
        return -1;
      }
      if (n == 0) {
        if (fill == 0) return 1;
        if (fill % PCM_FRAME_BYTES != 0) {
          report(STAGE_STREAM, EINVAL);
          return -1;
        }
        memset(period + fill, 0, PCM_PERIOD_BYTES - fill);
        fill = PCM_PERIOD_BYTES;
        ended = 1;
      } else {
        fill += (uint32_t)n;
        h->input_bytes += (uint64_t)n;
      }
    }
    if (fill == PCM_PERIOD_BYTES) {
      if (!send_period(h, period, &last_send)) return -1;
      fill = 0;
    }
    mi_ao_chn_state st;
    if (query_channel(h, &st) == 0) device_frames = st.busy / PCM_FRAME_BYTES;
    queued = device_frames + fill / PCM_FRAME_BYTES;
    report(STAGE_PLAYING, 0);
    if (ended) return 1;
  }
  return 0;
}

// Lets the device play out what it holds, for at most about 200 ms.
static void drain(helper_state* h) {
  for (int i = 0; i < DRAIN_TRIES; i++) {
    mi_ao_chn_state st;
    if (query_channel(h, &st) != 0 || st.busy == 0) return;
    sleep_ms(DRAIN_WAIT_MS);
  }
}

// ---------------------------------------------------------------------------
// Summary, teardown and main

static void tear_down(helper_state* h) {
  if (h->channel_enabled) h->mi.disable_chn(MI_AO_DEVICE, MI_AO_CHANNEL);
  if (h->output_enabled) h->mi.disable(MI_AO_DEVICE);
  if (h->sys_ready) h->mi.sys_exit();
  while (h->libs_loaded > 0) dlclose(h->libs[--h->libs_loaded]);
}

static void summary(const helper_state* h, int result) {
  fprintf(stderr,
          "audio-helper: playback summary accepted_blocks=%llu accepted_frames=%llu input_bytes=%llu nonzero=%d "
          "result=%d\n",
          (unsigned long long)h->periods, (unsigned long long)(h->periods * PCM_PERIOD_FRAMES),
          (unsigned long long)h->input_bytes, h->nonzero, result);
}

// 1 when the parent has already gone: its id changed between the two reads
// around the death-signal request, or the process was handed to init.
static int parent_gone() {
  pid_t before = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  pid_t after = getppid();
  return after != before || after == 1;
}

static void install_signals() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;  // no SA_RESTART: poll returns at once with EINTR
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
}

int main(int argc, char** argv) {
  int probe = 0;
  if (argc == 2 && strcmp(argv[1], "--probe") == 0) {
    probe = 1;
  } else if (argc == 3 && strcmp(argv[1], "--status-fd") == 0 && strcmp(argv[2], "3") == 0) {
    feedback = 3;
  } else if (argc != 1) {
    fprintf(stderr, "usage: tonewell-audio [--probe | --status-fd 3]\n");
    return 2;
  }
  install_signals();
  if (parent_gone()) return 1;
  if (feedback >= 0) {
    int on = 1;
    ioctl(feedback, FIONBIO, &on);
  }

  static helper_state h;
  if (probe) {
    int ok = load_vendor(&h);
    tear_down(&h);
    return ok ? 0 : 1;
  }
  int result = 1;
  if (load_vendor(&h) && set_up_output(&h)) {
    report(STAGE_PLAYING, 0);
    h.trace = getenv("TONEWELL_AUDIO_TRACE") != nullptr;
    int ended = stream(&h);
    if (ended == 1 && !stopping) drain(&h);
    result = ended < 0 ? 1 : 0;
  }
  summary(&h, result);
  tear_down(&h);
  return result;
}
