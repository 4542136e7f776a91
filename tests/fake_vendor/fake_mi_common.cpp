/*
 * Shared by the fake MI libraries: appends log lines and PCM bytes to files named in the
 * environment, looks up injected failure codes and parses numeric settings.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tests/fake_vendor/fake_mi.h"

static void append(const char* env, const void* data, size_t n) {
  const char* path = getenv(env);
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char* p = (const char*)data;
  // The file is reopened with O_APPEND for each call; an unset or empty variable writes nothing,
  // and the loop resumes after EINTR or a short write.
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    n -= (size_t)w;
  }
  close(fd);
}

extern "C" void fake_mi_log(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof line - 1, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf kept at most 510 characters, so a longer line is cut there and the newline lands at
  // index 510.
  if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
  line[n++] = '\n';
  append("FAKE_MI_LOG", line, (size_t)n);
}

extern "C" void fake_mi_record_pcm(const void* data, uint32_t n) { append("FAKE_MI_PCM", data, n); }

extern "C" int fake_mi_injected(const char* call, int32_t* code) {
  const char* list = getenv("FAKE_MI_FAIL");
  size_t len = strlen(call);
  for (const char* p = list; p && *p;) {
    // The '=' check stops a prefix match, so MI_AO_Enable does not pick up an entry for
    // MI_AO_EnableChn.
    if (strncmp(p, call, len) == 0 && p[len] == '=') {
      *code = (int32_t)strtoul(p + len + 1, nullptr, 0);
      return 1;
    }
    p = strchr(p, ',');
    if (p) p++;
  }
  return 0;
}

extern "C" long fake_mi_env_number(const char* name, long fallback) {
  const char* v = getenv(name);
  if (!v || !*v) return fallback;
  char* end;
  long n = strtol(v, &end, 0);
  return *end ? fallback : n;
}
