// A cleared raster target for the drawing tests, and the xorshift32 their
// random test images are drawn from.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/raster.h"
#include "platform/raster_add.h"

// Makes its zeroed pixels the target with the op count at 0 and the vector
// paths on; leaves no target and the vector paths on behind it.
struct canvas {
  std::vector<u32> px = std::vector<u32>(RASTER_W * RASTER_H, 0u);
  canvas() {
    raster_set_target(px.data());
    raster_ops = 0;
    raster_vector_path = 1;
    raster_init_tables();
  }
  ~canvas() {
    raster_set_target(nullptr);
    raster_vector_path = 1;
  }
  u32 at(int x, int y) const { return px[y * RASTER_W + x]; }
  void fill(u32 v) { std::fill(px.begin(), px.end(), v); }
  int changed_from(u32 v) const {
    int n = 0;
    for (u32 p : px) n += p != v;
    return n;
  }
};

inline u32 next_random(u32* s) {
  u32 x = *s;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return *s = x;
}
