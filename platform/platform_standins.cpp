#include "platform/platform_standins.h"

#include <cstring>

int rumble_init(rumble_state* s, const char*) {
  s->ready = 0;
  return -1;
}
void rumble_request(rumble_state*, int) {}
void rumble_stop_now(rumble_state*) {}
void rumble_shutdown(rumble_state*) {}
static int frame_effect;
void rumble_frame_clear() { frame_effect = 0; }
void rumble_frame_request(int effect) {
  if (effect >= 1 && effect <= 4 && effect > frame_effect) frame_effect = effect;
}
int rumble_frame_effect() { return frame_effect; }
int rumble_level() { return 2; }
void rumble_settings_init(const char*, int) {}
void rumble_settings_leave() {}
int rumble_settings_save_pending() { return 0; }
void rumble_settings_save() {}

void cpufreq_probe(cpufreq_state* s, const char*) { s->boost_on = 0; }
int cpufreq_set_boost(cpufreq_state* s, int wish) {
  s->boost_on = wish != 0;
  return 0;
}
void cpufreq_restore(cpufreq_state* s) { s->boost_on = 0; }
void cpufreq_restore_signal_safe(cpufreq_state*) {}

void raster_init_tables() {}

void bench_micro_benchmarks(uint32_t*, uint32_t*, int32_t) {}
void bench_frame_end(uint32_t, float, float, float) {}
void bench_report(const game_state*, int) {}
