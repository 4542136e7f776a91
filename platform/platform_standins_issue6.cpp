/*
 * Reads a file whole, stubs the rumble cycle to return level 0, and gives table sine and cosine.
 */
#include "platform/platform_standins_issue6.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

int32_t read_whole_file(const char* dir, const char* name, uint8_t* buf, uint32_t cap) {
  char path[1024];
  int n = std::snprintf(path, sizeof path, "%s/%s", dir && dir[0] ? dir : ".", name);
  // A path cut off by snprintf counts as a failure rather than opening a shorter name.
  if (n < 0 || (size_t)n >= sizeof path) return -2;
  FILE* f = std::fopen(path, "rb");
  if (!f) return errno == ENOENT ? -1 : -2;
  size_t got = std::fread(buf, 1, cap, f);
  int bad = std::ferror(f);
  // Once fread has taken up to cap bytes, any further byte means the file is too big, and getc
  // then returns it instead of EOF.
  int more = std::getc(f);
  std::fclose(f);
  if (bad || more != EOF) return -2;
  buf[got] = 0;
  return (int32_t)got;
}

int rumble_level_cycle(int) { return 0; }

static float sine_table[1025];
static int sine_ready;
static float table_lookup(float u) {
  if (!sine_ready) {
    for (int i = 0; i <= 1024; i++) sine_table[i] = (float)std::sin(2.0 * 3.14159265358979323846 * i / 1024.0);
    sine_table[1024] = sine_table[0];
    sine_ready = 1;
  }
  // NaN and huge inputs read entry 0, keeping the int conversion in range.
  if (!(u > -2147483520.0f && u < 2147483520.0f)) u = 0.0f;
  float fi = std::floor(u);
  float f = u - fi;
  int j = (int)(long)fi & 1023;
  return sine_table[j] + (sine_table[j + 1] - sine_table[j]) * f;
}
float fast_sin(float a) { return table_lookup(a * 162.97466f); }
float fast_cos(float a) { return table_lookup(a * 162.97466f + 256.0f); }
