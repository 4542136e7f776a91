// Painting the 53 icon cards, the work the screen cache does once at
// start-up before it reduces them. Counter: raster ops for the whole set.
#include <benchmark/benchmark.h>

#include "platform/raster.h"
#include "platform/raster_add.h"
#include "render/item_icons.h"

namespace {

u32 canvas[RASTER_PIXELS];

void bm_paint_every_icon(benchmark::State& state) {
  raster_init_tables();
  raster_set_target(canvas);
  u32 ops = 0;
  for (auto _ : state) {
    raster_ops = 0;
    for (u32 id = 0; id <= ICON_PRISMA; id++) {
      if (id >= ICON_FIRST_COMPOSITE && id <= ICON_LAST_COMPOSITE) draw_item_icon_detail(id - ICON_FIRST_COMPOSITE);
      else draw_item_icon(id);
    }
    ops = raster_ops;
    benchmark::DoNotOptimize(canvas);
  }
  state.counters["ops"] = (double)ops;
}

}  // namespace

BENCHMARK(bm_paint_every_icon)->Unit(benchmark::kMicrosecond);
