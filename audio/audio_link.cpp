#include "audio/audio_link.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_helper/status_record.h"
#include "platform/child_process.h"
#include "platform/os_seam.h"

enum { LINK_PATH_BYTES = 4096 };
// Records an ended helper can have left in the status pipe: it adds no more,
// and the pipe (64 KiB, the default size) holds at most this many.
enum { RECORDS_AFTER_EXIT = 65536 / sizeof(status_record) };
// Stopping: the wait between two checks, and the checks before SIGTERM and
// before SIGKILL (250 ms and 500 ms).
enum { STOP_POLL_MS = 10, STOP_TERM_AFTER = 26, STOP_KILL_AFTER = 50 };

static const char* const default_library_dir = "/customer/lib";
static const char* const library_path_name = "LD_LIBRARY_PATH=";
static const char* const preload_name = "LD_PRELOAD=";

// The helper's messages by stage; stage 1 is playing and has none.
static const char* const stage_messages[] = {
    "Audio helper failed",    "Audio helper failed",   "MI libraries missing", "MI system init failed",
    "MI format rejected",     "MI output init failed", "MI channel init failed", "MI playback failed",
    "Audio stream failed",    "Audio helper stopped",
};
static_assert(sizeof stage_messages / sizeof stage_messages[0] == STAGE_STOPPED + 1);

static const char* stage_message(u32 stage) {
  return stage <= STAGE_STOPPED ? stage_messages[stage] : "Audio helper failed";
}

static void set_text(audio_link_state* link, const char* text) {
  std::snprintf(link->status_text, sizeof link->status_text, "%s", text);
}

static void set_text_code(audio_link_state* link, const char* text, u32 code) {
  std::snprintf(link->status_text, sizeof link->status_text, "%s [%08x]", text, code);
}

// Ends the stream; the helper drains what it has and exits.
static void end_stream(audio_link_state* link, const char* text) {
  if (text) set_text(link, text);
  link->playing = 0;
  fd_close(&link->pcm_fd);
}

void audio_link_init(audio_link_state* link) {
  std::memset(link, 0, sizeof *link);
  link->pcm_fd = -1;
  link->status_fd = -1;
  set_text(link, "Offline benchmark");
}

void audio_link_fail(audio_link_state* link, const char* reason, u32 code) {
  set_text_code(link, reason, code);
  std::fprintf(stderr, "audio: %s\n", link->status_text);
  end_stream(link, nullptr);
}

// ---------------------------------------------------------------------------
// Starting

// The child's arguments and environment, built before the fork.
static char helper_path[LINK_PATH_BYTES];
static char library_path_entry[LINK_PATH_BYTES + 32];
static char arg_status_fd[] = "--status-fd";
static char arg_three[] = "3";
static char* child_argv[] = {helper_path, arg_status_fd, arg_three, nullptr};

static const char* env_value(char** env, const char* name) {
  size_t n = std::strlen(name);
  for (char** e = env; e && *e; e++)
    if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
  return nullptr;
}

// Appends the non-empty elements of the colon-separated list to the path of
// len bytes in out, colon-separated. An empty element, wherever it comes
// from, would make the loader search the current directory. 0 when the path
// does not fit in cap bytes.
static int append_elements(char* out, size_t cap, size_t* len, const char* list) {
  for (const char* p = list; *p;) {
    const char* end = std::strchr(p, ':');
    size_t n = end ? (size_t)(end - p) : std::strlen(p);
    if (n > 0) {
      size_t sep = *len > 0 ? 1 : 0;
      if (*len + sep + n >= cap) return 0;
      if (sep) out[(*len)++] = ':';
      std::memcpy(out + *len, p, n);
      *len += n;
      out[*len] = 0;
    }
    if (!end) break;
    p = end + 1;
  }
  return 1;
}

// The environment of the helper: the game's, without LD_PRELOAD, with
// LD_LIBRARY_PATH leading to the vendor's libraries and then to whatever it
// held before. Made before the fork, as large as the game's environment
// needs (the child may not allocate); the caller frees it after the fork.
// nullptr when the library path does not fit or there is no memory.
static char** build_child_env() {
  char** env = process_environment();
  const char* dir = env_value(env, "TONEWELL_AUDIO_LIBDIR");
  if (!dir || !*dir) dir = default_library_dir;
  const char* prev = env_value(env, "LD_LIBRARY_PATH");
  size_t name_len = std::strlen(library_path_name);
  std::memcpy(library_path_entry, library_path_name, name_len);
  char* value = library_path_entry + name_len;
  size_t len = 0;
  value[0] = 0;
  if (!append_elements(value, LINK_PATH_BYTES, &len, dir) ||
      !append_elements(value, LINK_PATH_BYTES, &len, "/config/lib") ||
      !append_elements(value, LINK_PATH_BYTES, &len, prev ? prev : ""))
    return nullptr;

  size_t count = 0;
  for (char** e = env; e && *e; e++) count++;
  // Every inherited entry at most, the library path and the end marker.
  char** out = (char**)std::malloc((count + 2) * sizeof *out);
  if (!out) return nullptr;
  size_t n = 0;
  for (char** e = env; e && *e; e++) {
    if (std::strncmp(*e, library_path_name, name_len) == 0 ||
        std::strncmp(*e, preload_name, std::strlen(preload_name)) == 0)
      continue;
    out[n++] = *e;
  }
  out[n++] = library_path_entry;
  out[n] = nullptr;
  return out;
}

static void close_pipes(int pcm[2], int status[2]) {
  for (int i = 0; i < 2; i++) {
    fd_close(&pcm[i]);
    fd_close(&status[i]);
  }
}

void audio_link_start(audio_link_state* link, const char* dir, const char* id) {
  audio_link_init(link);
  set_text(link, "Starting MI audio");
  int n = std::snprintf(helper_path, sizeof helper_path, "%s/%s-audio", dir, id);
  if (n < 0 || n >= (int)sizeof helper_path) {
    set_text(link, "Audio helper path too long");
    return;
  }
  int e = child_executable(helper_path);
  if (e != 0) {
    std::fprintf(stderr, "audio: helper %s: %s\n", helper_path, std::strerror(e));
    audio_link_fail(link, "Audio helper unavailable", (u32)e);
    return;
  }
  std::fprintf(stderr, "audio: starting helper %s\n", helper_path);

  int pcm[2] = {-1, -1}, status[2] = {-1, -1};
  if (child_pipe(pcm) != 0 || child_pipe(status) != 0) {
    set_text(link, "Audio pipe failed");
    close_pipes(pcm, status);
    return;
  }
  pipe_set_size(pcm[1], AUDIO_LINK_PIPE_BYTES);
  fd_set_nonblocking(pcm[1]);
  fd_set_nonblocking(status[0]);
  fd_set_nonblocking(status[1]);  // stays so in the helper
  ignore_sigpipe();

  child_launch launch;
  std::memset(&launch, 0, sizeof launch);
  launch.path = helper_path;
  launch.argv = child_argv;
  char** env = build_child_env();
  launch.envp = env;
  launch.input_fd = pcm[0];
  launch.report_fd = status[1];
  launch.close_to = child_close_limit();
  launch.prepared = env != nullptr;
  launch.exec_failed[0] = STATUS_MAGIC;
  launch.exec_failed[1] = STAGE_LIBRARIES;
  pid_t pid = child_start(&launch);
  std::free(env);  // the child has its own copy
  if (pid < 0) {
    set_text(link, "Audio process failed");
    close_pipes(pcm, status);
    return;
  }
  link->pid = pid;
  link->pcm_fd = pcm[1];
  link->status_fd = status[0];
  fd_close(&pcm[0]);
  fd_close(&status[1]);
}

// ---------------------------------------------------------------------------
// Polling

// The records of one read of the status pipe. As large as what an ended
// helper can have left, so that is taken in one read, not one per record.
static status_record record_block[RECORDS_AFTER_EXIT];

// A stream out of step cannot be trusted again: it is not read further.
static void give_up_stream(audio_link_state* link) {
  end_stream(link, "Invalid audio helper");
  fd_close(&link->status_fd);
}

// Acts on one record; 0 when it is malformed and the stream is given up.
static int take_record(audio_link_state* link, const status_record* r, double now) {
  if (r->magic != STATUS_MAGIC) {
    give_up_stream(link);
    return 0;
  }
  link->last_queued = r->queued;
  link->report_time = now;
  if (r->stage == STAGE_PLAYING) {
    // A failed link stays failed: the helper may still report it plays
    // while it drains.
    if (link->pcm_fd >= 0) {
      link->playing = 1;
      set_text(link, "MI AO 48k stereo");
    }
    return 1;
  }
  set_text_code(link, stage_message(r->stage), r->code);
  std::fprintf(stderr, "audio: %s\n", link->status_text);
  end_stream(link, nullptr);
  return 1;
}

// Reads at most limit of the records waiting in the status pipe. A read
// asks for whole records only, so no more than limit leave the pipe and the
// rest wait in it, whole. The helper writes each record in one call, which
// a pipe delivers whole; a read that ends inside a record means a stream out
// of step, and its whole records before that are still taken.
static void read_records(audio_link_state* link, u32 limit) {
  while (limit > 0 && link->status_fd >= 0) {
    u32 want = limit < (u32)RECORDS_AFTER_EXIT ? limit : (u32)RECORDS_AFTER_EXIT;
    ssize_t n = fd_read(link->status_fd, record_block, (size_t)want * sizeof(status_record));
    if (n < 1) return;
    double now = monotonic_seconds();
    u32 whole = (u32)((size_t)n / sizeof(status_record));
    for (u32 i = 0; i < whole; i++)
      if (!take_record(link, &record_block[i], now)) return;
    if ((size_t)n % sizeof(status_record) != 0) {
      give_up_stream(link);
      return;
    }
    limit -= whole;
  }
}

// Reaps the helper when it has ended. The records it sent last are read
// before its exit is judged, so a final failure record is not lost.
static void reap(audio_link_state* link) {
  child_end end = {0, 0};
  int r = child_reap(link->pid, &end);
  if (r == 0) return;
  link->pid = 0;  // also when it is gone without a trace: its id may be reused
  read_records(link, RECORDS_AFTER_EXIT);
  if (r > 0 && end.exit_status >= 0) {
    std::fprintf(stderr, "audio: helper exit %d\n", end.exit_status);
    if (link->pcm_fd >= 0) audio_link_fail(link, "Audio helper exited", (u32)end.exit_status);
  } else if (r > 0) {
    std::fprintf(stderr, "audio: helper signal %d\n", end.signal);
    if (link->pcm_fd >= 0) audio_link_fail(link, "Audio helper signal", (u32)end.signal);
  }
  fd_close(&link->status_fd);
}

static void estimate(audio_link_state* link) {
  u32 bytes = link->pcm_fd >= 0 ? fd_pending_bytes(link->pcm_fd) : 0;
  if (!link->playing) {
    link->queued = 0;
    return;
  }
  double left = link->last_queued;
  if (link->report_time != 0) {
    left -= (monotonic_seconds() - link->report_time) * (double)PCM_RATE;
    if (!(left > 0)) left = 0;  // clamped before it becomes an integer
  }
  u64 q = (u64)left + bytes / PCM_FRAME_BYTES;
  link->queued = q > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)q;
}

void audio_link_poll(audio_link_state* link) {
  read_records(link, AUDIO_LINK_RECORDS_PER_POLL);
  if (link->pid > 0) reap(link);
  estimate(link);
}

// ---------------------------------------------------------------------------
// Writing, stopping, status

void audio_link_write(audio_link_state* link, const int16_t* frames, u32 n) {
  audio_link_poll(link);
  if (link->pcm_fd < 0) return;
  if (n > AUDIO_LINK_MAX_FRAMES) {
    end_stream(link, "Audio tick too large");
    return;
  }
  size_t len = (size_t)n * PCM_FRAME_BYTES;
  for (;;) {
    ssize_t w = fd_write(link->pcm_fd, frames, len);
    if (w == (ssize_t)len) return;
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      // At most 4096 bytes go into a pipe whole or not at all: the block
      // is dropped whole.
      link->dropped = link->dropped > 0xFFFFFFFFu - n ? 0xFFFFFFFFu : link->dropped + n;
      return;
    }
    end_stream(link, "Audio pipe closed");
    return;
  }
}

void audio_link_stop(audio_link_state* link) {
  fd_close(&link->pcm_fd);
  if (link->pid > 0) {
    child_end end;
    for (int misses = 0;;) {
      if (child_reap(link->pid, &end) != 0) break;
      misses++;
      if (misses == STOP_TERM_AFTER) child_signal(link->pid, SIGTERM);
      if (misses > STOP_KILL_AFTER) {
        child_signal(link->pid, SIGKILL);
        child_wait(link->pid);
        break;
      }
      child_sleep_ms(STOP_POLL_MS);
    }
    link->pid = 0;
  }
  read_records(link, RECORDS_AFTER_EXIT);
  fd_close(&link->status_fd);
  link->playing = 0;
  link->queued = 0;
}

void audio_link_status(audio_link_state* link, audio_link_info* out) {
  audio_link_poll(link);
  out->text = link->status_text;
  out->queued = link->queued;
  out->dropped = link->dropped;
  out->playing = link->playing;
}
