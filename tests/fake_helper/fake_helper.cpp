// A stand-in for kolvarine-audio in the tests of the game's side of the
// link. It writes down how it was started, sends the status records a test
// asks for and then behaves as asked:
//
//   FAKE_HELPER_REPORT=path  write its arguments, its open descriptors and
//                            its LD_LIBRARY_PATH and LD_PRELOAD there
//   FAKE_HELPER_COUNT=prefix also write how many of its environment entries
//                            begin with prefix
//   FAKE_HELPER_SEND=list    records sent at start, comma-separated:
//                            "stage:code[:queued]", "short" (7 bytes) or
//                            "magic" (a record with a wrong magic)
//   FAKE_HELPER_THEN=what    read:   copy standard input to FAKE_HELPER_PCM
//                                    until its end, send FAKE_HELPER_AT_END
//                                    (a list as above) and exit with
//                                    FAKE_HELPER_EXIT (0)
//                            hold:   wait; SIGTERM ends it
//                            ignore_term: wait, ignoring SIGTERM
//                            crash:  abort
//                            flood:  send "playing" records without pause,
//                                    retrying while the pipe is full
//                            fill:N  send N "playing" records whose queued
//                                    fields count 0, 1, ... N - 1, then
//                                    FAKE_HELPER_AT_END, and exit with
//                                    FAKE_HELPER_EXIT (0)
//                            exit:N  exit with status N
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "audio_helper/status_record.h"

static void send_list(const char* list) {
  for (const char* p = list; p && *p;) {
    status_record r = {STATUS_MAGIC, 0, 0, 0};
    size_t n = sizeof r;
    if (strncmp(p, "short", 5) == 0) {
      n = 7;
    } else if (strncmp(p, "magic", 5) == 0) {
      r.magic = 0x12345678u;
      r.stage = STAGE_PLAYING;
    } else {
      char* end;
      r.stage = (uint32_t)strtoul(p, &end, 0);
      if (*end == ':') r.code = (uint32_t)strtoul(end + 1, &end, 0);  // long is 32 bits on armhf
      if (*end == ':') r.queued = (uint32_t)strtoul(end + 1, &end, 0);
    }
    if (write(3, &r, n) != (ssize_t)n) _exit(99);
    p = strchr(p, ',');
    if (p) p++;
  }
}

static void write_report(const char* path, int argc, char** argv) {
  // The descriptors are listed before the report file adds one.
  DIR* d = opendir("/proc/self/fd");
  int own = d ? dirfd(d) : -1;
  // Sorted by number, so the line can be compared as a whole.
  int fds[64], count = 0;
  while (struct dirent* e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] == '.') continue;
    int fd = atoi(e->d_name);
    if (fd != own && count < 64) fds[count++] = fd;
  }
  if (d) closedir(d);
  for (int i = 0; i < count; i++)
    for (int j = i + 1; j < count; j++)
      if (fds[j] < fds[i]) {
        int t = fds[i];
        fds[i] = fds[j];
        fds[j] = t;
      }
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "argv:");
  for (int i = 0; i < argc; i++) fprintf(f, " [%s]", argv[i]);
  fprintf(f, "\nfds:");
  for (int i = 0; i < count; i++) fprintf(f, " %d", fds[i]);
  const char* lib = getenv("LD_LIBRARY_PATH");
  fprintf(f, "\nLD_LIBRARY_PATH=%s\n", lib ? lib : "<unset>");
  fprintf(f, "LD_PRELOAD %s\n", getenv("LD_PRELOAD") ? "set" : "unset");
  fprintf(f, "status non-blocking %d\n", (fcntl(3, F_GETFL) & O_NONBLOCK) != 0);
  const char* prefix = getenv("FAKE_HELPER_COUNT");
  if (prefix) {
    int entries = 0;
    for (char** e = environ; *e; e++) entries += strncmp(*e, prefix, strlen(prefix)) == 0;
    fprintf(f, "entries %s %d\n", prefix, entries);
  }
  fclose(f);
}

int main(int argc, char** argv) {
  const char* report = getenv("FAKE_HELPER_REPORT");
  if (report) write_report(report, argc, argv);
  send_list(getenv("FAKE_HELPER_SEND"));
  const char* then = getenv("FAKE_HELPER_THEN");
  if (!then) then = "read";
  if (strcmp(then, "read") == 0) {
    const char* pcm = getenv("FAKE_HELPER_PCM");
    int out = pcm ? open(pcm, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    char buf[4096];
    ssize_t n;
    while ((n = read(0, buf, sizeof buf)) > 0)
      if (out >= 0 && write(out, buf, (size_t)n) != n) _exit(98);
    if (out >= 0) close(out);
    send_list(getenv("FAKE_HELPER_AT_END"));
    const char* code = getenv("FAKE_HELPER_EXIT");
    return code ? atoi(code) : 0;
  }
  if (strcmp(then, "ignore_term") == 0) signal(SIGTERM, SIG_IGN);
  if (strcmp(then, "hold") == 0 || strcmp(then, "ignore_term") == 0)
    for (;;) pause();
  if (strcmp(then, "crash") == 0) abort();
  if (strcmp(then, "flood") == 0) {
    status_record r = {STATUS_MAGIC, STAGE_PLAYING, 0, 0};
    for (;;)
      if (write(3, &r, sizeof r) < 0 && errno != EAGAIN) return 0;
  }
  if (strncmp(then, "fill:", 5) == 0) {
    long n = atol(then + 5);
    for (long i = 0; i < n; i++) {
      status_record r = {STATUS_MAGIC, STAGE_PLAYING, (uint32_t)i, 0};
      if (write(3, &r, sizeof r) != (ssize_t)sizeof r) _exit(99);
    }
    send_list(getenv("FAKE_HELPER_AT_END"));
    const char* code = getenv("FAKE_HELPER_EXIT");
    return code ? atoi(code) : 0;
  }
  if (strncmp(then, "exit:", 5) == 0) return atoi(then + 5);
  return 97;
}
