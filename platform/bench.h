// Benchmark mode: the rasterizer's micro-benchmarks and self-tests, the
// bookkeeping of the 600 measured frames, the report after them, and the
// optional spin thread that keeps a second core busy.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base_types.h"

struct game_state;
struct cpufreq_state;

enum { BENCH_FRAMES = 600 };

// One call of a primitive, its parameters drawn from the xorshift32 state.
typedef void (*bench_kernel)(u32* state, u32 call);

// Best of three repetitions of n calls, in ns per unit: units are n x scale
// when scale > 0, else the raster operations the calls counted. No units
// give 0. units_out (may be null) gets the last repetition's units.
double time_kernel(bench_kernel kernel, u32 n, u32* units_out, double scale);

// Ascending order of floats, for qsort.
int float_compare(const void* a, const void* b);

// The micro-benchmarks and self-tests, printed line by line. back is the
// 640x480 back buffer; fb_page the framebuffer page not on display (null
// without a framebuffer) with its stride in pixels.
void bench_micro_benchmarks(u32* back, u32* fb_page, i32 fb_stride);

// What the measured frames leave for the report.
struct bench_stats {
  int frames;  // frames stored, at most BENCH_FRAMES
  float logic_ms[BENCH_FRAMES];
  float render_ms[BENCH_FRAMES];
  double ops_sum, present_sum, mhz_sum, mcycles_sum;
  u32 ops_max;
  int mhz_min;
};
extern bench_stats bench_record;

void bench_stats_reset(bench_stats* s);
// One frame after its present; mhz is cpu0's clock at that moment.
void bench_stats_add(bench_stats* s, u32 ops, float logic_ms, float render_ms, float present_ms, int mhz);
// The loop's call after each present: bench_stats_add with cpu_mhz.
void bench_frame_end(u32 ops, float logic_ms, float render_ms, float present_ms);

// What the report prints beside the frame figures.
struct bench_report_extra {
  const char* drop_stats;  // game_format_drop_stats
  u64 state_hash, run_hash;
  const char* boost_line;  // bench_boost_line, newline included
};
// The report as text; the number of bytes written (cut to size - 1). s is
// not changed: the sorting works on copies.
size_t bench_report_write(const bench_stats* s, const bench_report_extra* x, char* out, size_t size);
// The CPU boost line of the report.
void bench_boost_line(const cpufreq_state* cpu, int boost, char* out, size_t size);
// Prints the whole report of the frames in bench_record.
void bench_report(const game_state* g, const cpufreq_state* cpu, int boost);

// The spin thread: started at most once; 1 when it runs.
int bench_spin_start();
// Clears the spin flag and joins the thread when it runs.
void bench_spin_stop();
