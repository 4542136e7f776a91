// The ACHIEVEMENTS screen's per-frame part over its copied layer: the
// selection frame, the detail lines, the bar and the footer, for a counted
// achievement from the title and one from a run's results.
// Counter: raster ops per frame.
#include <benchmark/benchmark.h>

#include "game/game_flow.h"
#include "platform/raster.h"
#include "render/achievements_panel.h"

namespace {

game_state record;
u32 back[RASTER_PIXELS];

void bm_panel(benchmark::State& state) {
  game_init(&record, nullptr, START_NO_SAVE);
  record.screen = SCREEN_ACHIEVEMENTS;
  record.meta.life_kills = 3456;
  record.ach_sel = 11;
  if (state.range(0) == 1) {
    record.ach_from_results = 1;
    record.res_ach = (1u << 4) | (1u << 11);
  }
  raster_set_target(back);
  u64 ops = 0, frames = 0;
  for (auto _ : state) {
    raster_ops = 0;
    draw_achievement_panel(&record);
    ops += raster_ops;
    frames++;
    benchmark::DoNotOptimize(back);
  }
  state.counters["ops_per_frame"] = frames ? (double)ops / (double)frames : 0.0;
}

}  // namespace

BENCHMARK(bm_panel)->ArgName("from_results")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
