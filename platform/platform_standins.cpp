/*
 * Empty bodies for the benchmark hooks, so callers link and the calls do nothing.
 */
#include "platform/platform_standins.h"

#include <cstring>

void bench_micro_benchmarks(uint32_t*, uint32_t*, int32_t) {}
void bench_frame_end(uint32_t, float, float, float) {}
void bench_report(const game_state*, int) {}
