/*
 * Blends packed colours channel by channel, leaving the top byte zero. Sine and cosine come from a
 * 1024-step table built on first use and read with linear interpolation.
 */
#include "platform/platform_standins_issue5.h"

#include <cmath>

// Per channel a + round((b - a) t), clamped; the same arithmetic as the real one.
uint32_t color_lerp(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int ca = (int)((a >> shift) & 0xFFu), cb = (int)((b >> shift) & 0xFFu);
    // Rounds the step half up: ca 10, cb 20, t 0.25 gives floor(2.5 + 0.5) = 3, so the channel is
    // 13.
    float d = std::floor((float)(cb - ca) * t + 0.5f);
    float c = (float)ca + d;
    if (!(c > 0.0f)) c = 0.0f;
    if (c > 255.0f) c = 255.0f;
    out |= (uint32_t)c << shift;
  }
  return out;
}

static float table_lookup(float u) {
  static float table[1025];
  static int ready;
  if (!ready) {
    for (int i = 0; i <= 1024; i++) table[i] = (float)std::sin(6.283185307179586 * i / 1024.0);
    table[1024] = table[0];
    ready = 1;
  }
  float i = std::floor(u);
  float f = u - i;
  if (!(i > -2147483648.0f && i < 2147483647.0f)) i = 0.0f;
  int j = (int)((unsigned)(int)i & 1023u);
  return table[j] + (table[j + 1] - table[j]) * f;
}
// 162.97466 is 1024 / (2 pi), turning radians into table steps; cosine adds 256 steps, a quarter
// turn.
float fast_sin(float a) { return table_lookup(a * 162.97466f); }
float fast_cos(float a) { return table_lookup(a * 162.97466f + 256.0f); }
