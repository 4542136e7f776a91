// Stand-ins for raster core functions that are not in the tree yet. They
// follow the final algorithm exactly; delete each one when the real one lands.
#include <cmath>

#include "platform/raster_add.h"

static float sine_table[1025];
static int sine_table_built = 0;

static void sine_table_build() {
  for (int i = 0; i < 1024; ++i) sine_table[i] = (float)sin(2.0 * 3.14159265358979323846 * i / 1024.0);
  sine_table[1024] = sine_table[0];
  sine_table_built = 1;
}

static float sine_lookup(float u) {
  if (!sine_table_built) sine_table_build();
  float i = floorf(u);
  float f = u - i;
  // Huge or NaN angles: clamp in float before the conversion.
  int ii = i >= -2147483648.0f && i < 2147483648.0f ? (int)i : 0;
  unsigned j = (unsigned)ii & 1023u;
  return sine_table[j] + (sine_table[j + 1] - sine_table[j]) * f;
}

float fast_sin(float a) { return sine_lookup(a * 162.97466f); }

float fast_cos(float a) { return sine_lookup(a * 162.97466f + 256.0f); }
