// Stand-ins for progress and saves not built yet, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

struct game_state;
struct run_snapshot;

// Suspended run and file requests.
void run_save_init(const char* dir);
void load_suspended_run(game_state* g, const char* dir);
void run_image_build(const game_state* g);
int run_image_restore(game_state* g);
void process_save_requests(game_state* g);
// Forces the checkpoint's slow mode on or off.
void run_save_set_slow(int on);

// Input log.
void input_recorder_start(uint32_t seed, const run_snapshot* snap, uint32_t night, uint32_t ng_plus);
void record_input(uint16_t held, uint16_t pressed);
void record_resume_marker();
// Spans recorded in the input log.
uint32_t input_record_count();
