// Stand-ins for platform components not built yet, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

// Motor driver.
struct rumble_state {
  int ready;
};
int rumble_init(rumble_state* s, const char* root);
void rumble_request(rumble_state* s, int code);
void rumble_stop_now(rumble_state* s);
void rumble_shutdown(rumble_state* s);
void rumble_frame_clear();
void rumble_frame_request(int effect);
int rumble_frame_effect();
int rumble_level();
void rumble_settings_init(const char* dir, int no_save);
void rumble_settings_leave();
int rumble_settings_save_pending();
void rumble_settings_save();

// CPU boost.
struct cpufreq_state {
  int boost_on;
};
void cpufreq_probe(cpufreq_state* s, const char* root);
int cpufreq_set_boost(cpufreq_state* s, int wish);
void cpufreq_restore(cpufreq_state* s);
void cpufreq_restore_signal_safe(cpufreq_state* s);

// Additive primitives' tables.
void raster_init_tables();

// Benchmark mode.
struct game_state;
void bench_micro_benchmarks(uint32_t* back, uint32_t* fb_page, int32_t fb_stride);
void bench_frame_end(uint32_t ops, float logic_ms, float render_ms, float present_ms);
void bench_report(const game_state* g, int frames);
