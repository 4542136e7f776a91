// draw_frame with a warm screen cache, page by page: the steady frames of
// the menus, the title, PAUSED and a running night, each one layer copy plus
// its live parts; beside them a menu frame whose layer is rebuilt every
// frame (menu_gen raised) and a whole cache built from zero, the work that
// happens only in the frame of a change.
// Counters: ops per frame (layer builds are not counted in ops).
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"

namespace {

game_state record;
screen_cache cache;
u32 back[RASTER_PIXELS];

// A run of the first night 40 s in, walking a square.
void running_night(game_state* g) {
  game_init(g, nullptr, START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g, 0x600DF00Du, 0, RUN_STANDARD, 0);
  static const u32 sides[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  frame_info info = {};
  for (u32 i = 0; i < 40 * 60; i++) {
    u32 held = sides[(i / 120) % 4];
    u32 pressed = (g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST) && i % 20 == 0 ? KEY_BIT_A : 0u;
    game_step(g, &info, held | pressed << 16);
  }
}

enum page_id {
  PAGE_TITLE, PAGE_SHOP, PAGE_OPTIONS, PAGE_COLLECTION_ENEMIES, PAGE_PAUSED, PAGE_PLAYFIELD, PAGE_NIGHTS, PAGE_CHARSEL,
  PAGE_LAST = PAGE_CHARSEL,
};

void set_page(game_state* g, int page) {
  running_night(g);
  g->overlay = OVERLAY_NONE;
  switch (page) {
    case PAGE_TITLE: g->screen = SCREEN_TITLE; break;
    case PAGE_SHOP: g->screen = SCREEN_SHOP; break;
    case PAGE_OPTIONS: g->screen = SCREEN_OPTIONS; break;
    case PAGE_COLLECTION_ENEMIES:
      g->screen = SCREEN_COLLECTION;
      g->coll_tab = 1;
      break;
    case PAGE_PAUSED: g->overlay = OVERLAY_PAUSED; break;
    case PAGE_NIGHTS: g->screen = SCREEN_NIGHTS; break;
    case PAGE_CHARSEL:  // every light open: four orbs
      g->screen = SCREEN_CHARSEL;
      g->meta.unlocks |= 0xFu << 21;
      break;
    default: break;
  }
}

void bm_steady_frame(benchmark::State& state) {
  set_page(&record, (int)state.range(0));
  frame_stats stats = {};
  stats.battery = 80;
  stats.clock = "12:00";
  std::memset(&cache, 0, sizeof cache);
  screen_cache_update(&record, &cache);
  u64 ops = 0, frames = 0;
  for (auto _ : state) {
    screen_cache_update(&record, &cache);
    cache.peak_guard = 0;
    ops += draw_frame(&record, &cache, &stats, back);
    frames++;
    benchmark::DoNotOptimize(back);
  }
  state.counters["ops_per_frame"] = frames ? (double)ops / (double)frames : 0.0;
}

void bm_menu_rebuilt_every_frame(benchmark::State& state) {
  set_page(&record, PAGE_SHOP);
  std::memset(&cache, 0, sizeof cache);
  screen_cache_update(&record, &cache);
  for (auto _ : state) {
    record.menu_gen++;
    screen_cache_update(&record, &cache);
    draw_frame(&record, &cache, nullptr, back);
    benchmark::DoNotOptimize(back);
  }
}

void bm_cache_from_zero(benchmark::State& state) {
  set_page(&record, PAGE_TITLE);
  for (auto _ : state) {
    std::memset(&cache, 0, sizeof cache);
    screen_cache_update(&record, &cache);
    benchmark::DoNotOptimize(&cache);
  }
}

}  // namespace

BENCHMARK(bm_steady_frame)
    ->ArgName("page")
    ->DenseRange(PAGE_TITLE, PAGE_LAST)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_menu_rebuilt_every_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_cache_from_zero)->Unit(benchmark::kMicrosecond);
// The same frames a fixed 100 times, for instruction counts under callgrind:
// collect inside draw_frame and divide by 100. The layer copy is a memcpy
// that glibc does with rep movsb for a block this size, which callgrind
// counts once per byte, so a menu frame shows some 1.2 million for it.
BENCHMARK(bm_steady_frame)
    ->Name("bm_steady_frame_x100")
    ->ArgName("page")
    ->DenseRange(PAGE_TITLE, PAGE_LAST)
    ->Iterations(100);
