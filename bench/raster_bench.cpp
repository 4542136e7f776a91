// kv_raster_bench: fill_rect and present_rows on one 640x480 frame against
// memset, memcpy and pixman's OVER of a solid colour, then each pair's ratio
// (reference time / kernel time: 1.0 means as fast); also the other row
// kernels over a whole frame (darken, backdrop copy, repack, shaken present).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/presenter.h"
#include "platform/raster.h"

namespace {

// The byte size of one whole frame at sizeof(u32) per pixel. The memset and memcpy references move
// exactly as much memory as a full-frame kernel.
const size_t FRAME_BYTES = (size_t)RASTER_W * RASTER_H * sizeof(u32);
// Both buffers start on a 64-byte boundary, so every kernel and library call sees the same
// alignment.
alignas(64) u32 frame[RASTER_W * RASTER_H];
alignas(64) u32 page[RASTER_W * RASTER_H];

// A fixed-seed xorshift (shifts 13, 17, 5) gives every run the same varied pixels, so blending is
// not timed on a uniform frame.
void seed_frame() {
  u32 s = 0x1234567u;
  for (u32& p : frame) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Only the low 24 bits are kept, which leaves the top byte zero. PIXMAN_x8r8g8b8 ignores that
    // byte anyway.
    p = s & 0xFFFFFFu;
  }
}

void bm_memset(benchmark::State& st) {
  for (auto _ : st) {
    std::memset(frame, 0x20, FRAME_BYTES);
    // Makes the stores count as observed so the optimiser cannot drop the fill.
    benchmark::ClobberMemory();
  }
}

void bm_fill_opaque(benchmark::State& st) {
  raster_set_target(frame);
  for (auto _ : st) {
    // Alpha 255 is the opaque case, which main compares with memset against an aim of 0.8.
    fill_rect(0, 0, RASTER_W, RASTER_H, 0x203040, 255);
    benchmark::ClobberMemory();
  }
}

void bm_fill_blend(benchmark::State& st) {
  seed_frame();
  raster_set_target(frame);
  for (auto _ : st) {
    fill_rect(0, 0, RASTER_W, RASTER_H, 0x203040, 128);
    benchmark::ClobberMemory();
  }
}

void bm_pixman_over(benchmark::State& st) {
  seed_frame();
  // Wraps frame itself with a stride of RASTER_W * 4 bytes, so pixman composites into the same
  // memory that fill_rect uses.
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, RASTER_W, RASTER_H, frame, RASTER_W * 4);
  // pixman channels are 16 bits wide, so 0x8080 is the 8-bit value 0x80 repeated.
  pixman_color_t c = {0x2020, 0x3030, 0x4040, 0x8080};  // alpha 128, premultiplied
  pixman_image_t* solid = pixman_image_create_solid_fill(&c);
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, RASTER_W, RASTER_H);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  pixman_image_unref(dst);
}

void bm_memcpy(benchmark::State& st) {
  seed_frame();
  for (auto _ : st) {
    std::memcpy(page, frame, FRAME_BYTES);
    benchmark::ClobberMemory();
  }
}

void bm_present(benchmark::State& st) {
  seed_frame();
  // The registered arguments 0 and 0x202020 name the runs bm_present/0 and bm_present/2105376,
  // since 0x202020 is 2105376 in decimal.
  u32 flash = (u32)st.range(0);
  for (auto _ : st) {
    present_rows(frame, page, RASTER_W, 1, 0, 0, flash, 0xFF000000u);
    benchmark::ClobberMemory();
  }
}

void bm_darken(benchmark::State& st) {
  seed_frame();
  raster_set_target(frame);
  for (auto _ : st) {
    darken_rect(0, 0, RASTER_W, RASTER_H, 0x010101);
    benchmark::ClobberMemory();
  }
}

void bm_backdrop_copy(benchmark::State& st) {
  seed_frame();
  for (auto _ : st) {
    backdrop_copy(page, frame, nullptr);
    benchmark::ClobberMemory();
  }
}

void bm_present_shaken(benchmark::State& st) {
  seed_frame();
  for (auto _ : st) {
    present_rows(frame, page, RASTER_W, 1, 3, -2, 0x202020, 0xFF000000u);
    benchmark::ClobberMemory();
  }
}

void bm_repack(benchmark::State& st) {
  seed_frame();
  for (auto _ : st) {
    present_repack(frame, RASTER_W, 0, 8, 16);
    benchmark::ClobberMemory();
  }
}

// Keeps each run's time per iteration for the ratios printed at the end.
struct ratio_reporter : benchmark::ConsoleReporter {
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Only iteration runs are stored, so aggregate rows do not overwrite a time. With repetitions,
    // the last run of each name wins.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    // Passes the runs on so console output is unchanged.
    ConsoleReporter::ReportRuns(runs);
  }
};

void print_ratio(ratio_reporter& rep, const char* what, const char* kernel, const char* reference, double aim) {
  // A ratio is silently skipped when either run was filtered out. Otherwise, a memset of 50 µs
  // against a fill of 60 µs gives 0.83, which meets a 0.8 aim.
  if (!rep.ns.count(kernel) || !rep.ns.count(reference)) return;
  double ratio = rep.ns[reference] / rep.ns[kernel];
  std::printf("%-44s %5.2f  (aim >= %.1f) %s\n", what, ratio, aim, ratio >= aim ? "ok" : "BELOW AIM");
}

}  // namespace

BENCHMARK(bm_memset);
BENCHMARK(bm_fill_opaque);
BENCHMARK(bm_pixman_over);
BENCHMARK(bm_fill_blend);
BENCHMARK(bm_memcpy);
BENCHMARK(bm_present)->Arg(0)->Arg(0x202020);
BENCHMARK(bm_darken);
BENCHMARK(bm_backdrop_copy);
BENCHMARK(bm_present_shaken);
BENCHMARK(bm_repack);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter rep;
  // The reporter collects the times here, so the ratios can be printed only after every benchmark
  // has run.
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  std::printf("\nratios (reference time / kernel time, one 640x480 frame):\n");
  print_ratio(rep, "fill_rect alpha 255 vs memset", "bm_fill_opaque", "bm_memset", 0.8);
  print_ratio(rep, "fill_rect alpha 128 vs pixman OVER solid", "bm_fill_blend", "bm_pixman_over", 1.0);
  print_ratio(rep, "present_rows vs memcpy", "bm_present/0", "bm_memcpy", 0.7);
  // The kernel name has to match the decimal argument in the run's name.
  print_ratio(rep, "present_rows with flash vs memcpy", "bm_present/2105376", "bm_memcpy", 0.7);
  return 0;
}
