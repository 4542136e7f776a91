// The game's side of the link to its audio output helper: starts the helper
// as a child process, writes every block of PCM to its standard input
// without ever blocking, reads its status records, estimates how many frames
// it still holds and stops it at exit. Main thread only; the helper is never
// restarted, so a failed link leaves the game silent until exit.
#pragma once
#include <cstdint>

#include "platform/base_types.h"

enum { AUDIO_LINK_TEXT = 64, AUDIO_LINK_MAX_FRAMES = 1024 };
// Status records read by one poll; the rest wait for the next. A helper sends
// about 5 in a 60 Hz frame (200 idle wake-ups, 47 periods and up to 60
// partial reads a second), so a backlog clears within a few frames, while a
// helper that writes without pause cannot hold the frame loop.
enum { AUDIO_LINK_RECORDS_PER_POLL = 32 };
enum : u32 { AUDIO_LINK_PIPE_BYTES = 65536 };

struct audio_link_state {
  i32 pid;          // the helper; 0 when there is none
  i32 pcm_fd;       // write end of the PCM pipe; -1 once closed (end of stream, or failed)
  i32 status_fd;    // read end of the status pipe; -1 once closed
  int playing;      // the helper reported it plays and the link has not failed
  u32 queued;       // estimated frames the helper holds; 0 while not playing
  u32 dropped;      // frames of blocks dropped on a full pipe, saturating
  u32 last_queued;  // the queued field of the last valid record
  double report_time;  // CLOCK_MONOTONIC seconds of the last record; 0 before the first
  char status_text[AUDIO_LINK_TEXT];
};

// What audio_link_status hands out.
struct audio_link_info {
  const char* text;
  u32 queued;
  u32 dropped;
  int playing;
};

// The values before any start: no helper, "Offline benchmark".
void audio_link_init(audio_link_state* link);
// Starts "<dir>/<id>-audio"; the outcome is in the record.
void audio_link_start(audio_link_state* link, const char* dir, const char* id);
// Reads pending records (at most AUDIO_LINK_RECORDS_PER_POLL, and what an
// exited helper left), reaps an exited helper, refreshes the estimate.
void audio_link_poll(audio_link_state* link);
// Polls, then writes n interleaved stereo frames (n <= 1024) whole or drops
// them when the pipe is full.
void audio_link_write(audio_link_state* link, const int16_t* frames, u32 n);
// Ends the stream and the helper (SIGTERM after 250 ms, SIGKILL after 500 ms).
void audio_link_stop(audio_link_state* link);
// Marks the link failed: "%s [%08x]", a line on standard error, PCM closed.
void audio_link_fail(audio_link_state* link, const char* reason, u32 code);
void audio_link_status(audio_link_state* link, audio_link_info* out);
