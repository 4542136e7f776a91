// Additive primitives and text, with the parameter draws of the in-game
// benchmark: each iteration is one call, "px" counts the frame ops charged,
// so ns/px compares with the op budget of the level-of-detail controller.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/font.h"
#include "platform/raster_add.h"

namespace {

// Owns a zeroed RASTER_W by RASTER_H target for one benchmark, sets it as the raster target with
// raster_ops at 0 and the vector path on, and clears the target on destruction, so px must live as
// long as it is set.
struct bench_target {
  std::vector<u32> px = std::vector<u32>(RASTER_W * RASTER_H, 0u);
  u32 x = 0x01234567u;
  bench_target() {
    raster_init_tables();
    raster_set_target(px.data());
    raster_ops = 0;
    raster_vector_path = 1;
  }
  ~bench_target() { raster_set_target(nullptr); }
  // A 32-bit xorshift with shifts 13, 17 and 5; the nonzero seed keeps the state nonzero.
  u32 next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
  // The top 24 bits times 2^-24 give a value in [0, 1): at most 16777215 / 16777216.
  f32 unit() { return (f32)(next() >> 8) * (1.0f / 16777216.0f); }
  // Takes the high word of next() * n, giving 0 to n-1 without a modulo: n = 20 gives 0 to 19.
  u32 pick(u32 n) { return (u32)(((uint64_t)next() * n) >> 32); }
};

// raster_ops counts over every iteration; kIsRate with kInvert turns the total into time per
// charged op.
void report(benchmark::State& state) {
  state.counters["px"] = benchmark::Counter((double)raster_ops, benchmark::Counter::kIsRate |
                                                                    benchmark::Counter::kInvert);
}

void stamp_small(benchmark::State& state) {
  bench_target t;
  for (auto _ : state) {
    // The top two bits give 0 to 3, so radii run 2 to 5.
    i32 r = (i32)(t.next() >> 30) + 2;
    stamp(r, 0xFF8A3A, 40.0f + 560.0f * t.unit(), 80.0f + 360.0f * t.unit(), 0.6f);
  }
  report(state);
}
BENCHMARK(stamp_small);

void stamp_large(benchmark::State& state) {
  bench_target t;
  for (auto _ : state) {
    i32 r = (i32)t.pick(20) + 4;
    stamp(r, 0x37E0FF, 40.0f + 560.0f * t.unit(), 80.0f + 360.0f * t.unit(), 0.5f);
  }
  report(state);
}
BENCHMARK(stamp_large);

void shade_large(benchmark::State& state) {
  bench_target t;
  for (auto _ : state) {
    i32 r = (i32)t.pick(20) + 4;
    shade(r, 0xFFFFFF, 40.0f + 560.0f * t.unit(), 80.0f + 360.0f * t.unit(), 0.8f);
  }
  report(state);
}
BENCHMARK(shade_large);

void glow_box(benchmark::State& state) {
  bench_target t;
  // Set after the constructor so the argument overrides its 1.
  raster_vector_path = (int)state.range(0);
  for (auto _ : state) glow(0xFF3DF0, 60.0f + 520.0f * t.unit(), 100.0f + 320.0f * t.unit(), 30.0f, 0.5f);
  report(state);
}
BENCHMARK(glow_box)->Arg(0)->Arg(1)->ArgName("vector");

void ring_layers(benchmark::State& state) {
  bench_target t;
  raster_vector_path = (int)state.range(0);
  for (auto _ : state) {
    // Radii run 20 to 139.
    f32 r = 20.0f + (f32)t.pick(120);
    ring(0xFFC23D, 7, 100.0f + 440.0f * t.unit(), 140.0f + 240.0f * t.unit(), r, 0.8f);
  }
  report(state);
}
BENCHMARK(ring_layers)->Arg(0)->Arg(1)->ArgName("vector");

void line(benchmark::State& state) {
  bench_target t;
  for (auto _ : state) {
    f32 x0 = 640.0f * t.unit(), y0 = 40.0f + 440.0f * t.unit();
    f32 x1 = 640.0f * t.unit(), y1 = 40.0f + 440.0f * t.unit();
    add_line(0xFFE6A0, x0, y0, x1, y1, 0.8f);
  }
  report(state);
}
BENCHMARK(line);

void pixel(benchmark::State& state) {
  bench_target t;
  for (auto _ : state) {
    u32 v = t.next();
    // x is 0 to 639 and y is 40 to 479, both from one draw.
    add_px((i32)(v % 640u), 40 + (i32)((v >> 10) % 440u), 60, 90, 120);
  }
  report(state);
}
BENCHMARK(pixel);

void title_text(benchmark::State& state) {
  bench_target t;
  u32 i = 0;
  // The mask cycles y over 64 rows, 150 to 213.
  for (auto _ : state) draw_text_centered(&font_title, 320, 150 + (i32)(i++ & 63), "STRESS", 0xFFFFFF, 190);
  report(state);
}
BENCHMARK(title_text);

void ui_text(benchmark::State& state) {
  bench_target t;
  u32 i = 0;
  for (auto _ : state) draw_text(&font_ui, 8, 8 + (i32)(i++ & 255), "LV 12  XP 3400/5200  GOLD 4580", 0xC8F4FF, 230);
  report(state);
}
BENCHMARK(ui_text);

}  // namespace
