// draw_frame on the LEVELUP and CHEST pages with a warm screen cache: the
// layer copy plus the moving parts (the offers' selection and footer; the
// chest's light, fireworks, banner and sliding cards at chosen moments of the
// reveal), and the layer builds of both pages, which come only in the frame
// of a change. Counters: ops per frame (layer builds are not counted).
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/level_curve.h"
#include "game/loadout.h"
#include "game/pickups.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"

namespace {

game_state record;
screen_cache cache;
u32 back[RASTER_PIXELS];

void step(game_state* g, u32 pressed) {
  frame_info info = {};
  game_step(g, &info, pressed | pressed << 16);
}

// A run of the first night 40 s in, walking a square.
void running_night(game_state* g) {
  game_init(g, nullptr, START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g, 0x600DF00Du, 0, RUN_STANDARD, 0);
  static const u32 sides[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  frame_info info = {};
  for (u32 i = 0; i < 40 * 60 || g->rmode != RMODE_PLAYING; i++) {
    u32 held = sides[(i / 120) % 4];
    u32 pressed = (g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST) && i % 20 == 0 ? KEY_BIT_A : 0u;
    game_step(g, &info, held | pressed << 16);
  }
}

void open_levelup(game_state* g) {
  running_night(g);
  g->xp = xp_to_next_level(g->level) + 0.5f;
  for (int i = 0; i < 120 && g->rmode != RMODE_LEVELUP; i++) step(g, 0);
}

void open_chest(game_state* g) {
  running_night(g);
  i32 slot = spawn_pickup(g, PICKUP_CHEST, g->x, g->y);
  if (slot >= 0) g->pickup[slot].aux = 3;
  for (int i = 0; i < 120 && g->rmode != RMODE_CHEST; i++) step(g, 0);
  // An evolution among the items, so that the banner and frame are drawn.
  g->chest_it[0] = ITEM_EVOLUTION + IT_LANCE;
  g->page_gen++;
}

void frames(benchmark::State& state) {
  std::memset(&cache, 0, sizeof cache);
  screen_cache_update(&record, &cache);
  u64 ops = 0, n = 0;
  for (auto _ : state) {
    ops += draw_frame(&record, &cache, nullptr, back);
    n++;
    benchmark::DoNotOptimize(back);
  }
  state.counters["ops_per_frame"] = n ? (double)ops / (double)n : 0.0;
}

void bm_levelup_frame(benchmark::State& state) {
  open_levelup(&record);
  record.rmode_tick = 40;
  frames(state);
}

// The reveal at tick 0 (light only), 45 (light and the first burst), 96
// (fireworks, banner, a sliding card) and 200 (all cards in place).
void bm_chest_frame(benchmark::State& state) {
  open_chest(&record);
  record.rmode_tick = (u32)state.range(0);
  frames(state);
}

void bm_page_layer_build(benchmark::State& state) {
  if (state.range(0) == 0)
    open_levelup(&record);
  else
    open_chest(&record);
  std::memset(&cache, 0, sizeof cache);
  screen_cache_update(&record, &cache);
  for (auto _ : state) {
    record.page_gen++;
    screen_cache_update(&record, &cache);
    benchmark::DoNotOptimize(&cache);
  }
}

}  // namespace

BENCHMARK(bm_levelup_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_chest_frame)->ArgName("tick")->Arg(0)->Arg(45)->Arg(96)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_page_layer_build)->ArgName("chest")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
