/*
 * Hashes bytes with FNV-1a and scales packed colours. Sine and cosine come from a 1024-step table
 * built during static initialisation.
 */
#include "platform/platform_standins_issue7.h"

#include <cmath>

u64 fnv1a64(u64 state, const u8* data, u32 n) {
  // Passing the returned state back in continues the hash over more bytes.
  for (u32 i = 0; i < n; i++) state = (state ^ data[i]) * FNV1A64_PRIME;
  return state;
}

u32 color_scale(u32 colour, f32 k) {
  if (!(k > 0.0f)) return 0;
  u32 out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    // Adding 0.5 before truncation rounds to nearest: channel 101 at k 0.5 gives 50.5 + 0.5 = 51.
    f32 v = 0.5f + (f32)((colour >> shift) & 0xFFu) * k;
    u32 c = v >= 255.0f ? 255u : (u32)v;
    out |= c << shift;
  }
  return out;
}

// The simulation steers by these, so the table is built once from the same
// values on every machine.
static f32 sine_table[1025];
static int sine_table_init() {
  for (int i = 0; i <= 1024; i++) sine_table[i] = (f32)std::sin(2.0 * 3.14159265358979323846 * (double)i / 1024.0);
  sine_table[1024] = sine_table[0];
  return 1;
}
static int sine_table_ready = sine_table_init();

static f32 table_lookup(f32 u) {
  (void)sine_table_ready;
  // NaN fails u == u; it and magnitudes past 2e9 read entry 0, keeping the int conversion in
  // range.
  if (!(u == u) || u > 2.0e9f || u < -2.0e9f) u = 0.0f;
  f32 fl = std::floor(u);
  int i = (int)fl;
  f32 f = u - fl;
  int j = i & 1023;
  return sine_table[j] + (sine_table[j + 1] - sine_table[j]) * f;
}
f32 fast_sin(f32 a) { return table_lookup(a * 162.97466f); }
f32 fast_cos(f32 a) { return table_lookup(a * 162.97466f + 256.0f); }
