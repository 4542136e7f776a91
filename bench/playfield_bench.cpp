// draw_playfield on the benchmark's crowded late night of each night (300
// enemies, full mote pool, every weapon evolved, the night's boss), with the
// particle and projectile pools filled up too, at level of detail 0, 1 and 2;
// and the first night's scene in the warp that follows a NOVA, whose 200
// streaking stars are thousands of one-pixel stamps.
// Counters: ops per frame and ns per op (the time per frame is the
// benchmark's own).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "game/effects.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/weapons.h"
#include "platform/raster.h"
#include "render/playfield.h"
#include "render/render_standins.h"

namespace {

void crowded_scene(game_state* g, u32 night) {
  game_init(g, nullptr, START_BENCH | START_NO_SAVE | (night << START_NIGHT_SHIFT));
  frame_info info = {};
  for (int i = 0; i < 30; i++) game_step(g, &info, 0);
  u32 rng = 0xBE7C4u + night;
  f32 cx = (f32)g->cam_x, cy = (f32)g->cam_y;
  for (particle& p : g->particle) {
    p.x = cx + 640.0f * rng_float(&rng);
    p.y = cy + 40.0f + 440.0f * rng_float(&rng);
    p.life_max = 1.0f;
    p.life = 0.05f + 0.95f * rng_float(&rng);
    p.colour = color_from_hue(rng_float(&rng));
  }
  static const u32 kinds[5] = {PROJ_BOLT, PROJ_KNIFE, PROJ_ROCKET, PROJ_SPARK, PROJ_PRISM};
  for (u32 i = 0; i < PROJECTILE_SLOTS; i++) {
    projectile& p = g->projectile[i];
    if (p.kind != PROJ_FREE) continue;
    p.kind = kinds[i % 5];
    p.slot = (i32)(i % 6);
    p.x = cx + 640.0f * rng_float(&rng);
    p.y = cy + 40.0f + 440.0f * rng_float(&rng);
    p.vx = 300.0f * rng_float(&rng) - 150.0f;
    p.vy = p.kind == PROJ_SPARK ? 0.2f : 300.0f * rng_float(&rng) - 150.0f;
    p.aux0 = p.kind == PROJ_SPARK ? p.x - 30.0f : rng_float(&rng);
    p.aux1 = p.kind == PROJ_SPARK ? p.y : rng_float(&rng);
    p.life = 1.0f;
  }
}

void bm_playfield(benchmark::State& state) {
  u32 night = (u32)state.range(0);
  i32 lod = (i32)state.range(1);
  std::unique_ptr<game_state> g(new game_state());
  std::unique_ptr<screen_cache> cache(new screen_cache());
  std::unique_ptr<u32[]> back(new u32[RASTER_PIXELS]);
  crowded_scene(g.get(), night);
  u64 ops = 0, frames = 0;
  for (auto _ : state) {
    raster_ops = 0;
    draw_playfield(g.get(), cache.get(), lod, -1, back.get());
    ops += raster_ops;
    frames++;
    benchmark::DoNotOptimize(back.get());
  }
  state.counters["ops_per_frame"] = frames ? (double)ops / (double)frames : 0.0;
  state.counters["ns_per_op"] =
      benchmark::Counter((double)ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void bm_playfield_warp(benchmark::State& state) {
  std::unique_ptr<game_state> g(new game_state());
  std::unique_ptr<screen_cache> cache(new screen_cache());
  std::unique_ptr<u32[]> back(new u32[RASTER_PIXELS]);
  crowded_scene(g.get(), 0);
  g->warp_t = g->warp_t0 = 0.6f;
  // Stars rushing past: each moved on by a long step since the last frame.
  for (warp_star& s : g->warp_star) s.z_prev = s.z + 0.25f;
  u64 ops = 0, frames = 0;
  for (auto _ : state) {
    raster_ops = 0;
    draw_playfield(g.get(), cache.get(), 0, -1, back.get());
    ops += raster_ops;
    frames++;
    benchmark::DoNotOptimize(back.get());
  }
  state.counters["ops_per_frame"] = frames ? (double)ops / (double)frames : 0.0;
  state.counters["ns_per_op"] = benchmark::Counter((double)ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(bm_playfield_warp)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_playfield)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
