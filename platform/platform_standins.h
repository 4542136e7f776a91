// Stand-ins for platform components not built yet, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

// Benchmark mode.
struct game_state;
void bench_micro_benchmarks(uint32_t* back, uint32_t* fb_page, int32_t fb_stride);
void bench_frame_end(uint32_t ops, float logic_ms, float render_ms, float present_ms);
void bench_report(const game_state* g, int frames);
