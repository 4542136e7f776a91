// Stand-ins for progress and saves not built yet, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

struct game_state;

void run_image_build(const game_state* g);
void process_save_requests(game_state* g);
void record_input(uint16_t held, uint16_t pressed);
void record_resume_marker();

uint32_t run_scene_layout();
uint32_t run_scene_size();

struct game_state;
struct meta_progress;
struct run_snapshot;

// Meta progress and meta.txt.
void meta_defaults(meta_progress* m);
void meta_load(const char* dir, meta_progress* out);

// Power ups, banking and cleared nights.
uint32_t powerup_price(const meta_progress* m, uint32_t i);
uint32_t powerup_buy(meta_progress* m, uint32_t i);
void powerup_refund_all(meta_progress* m);
void meta_bank_run(meta_progress* m, uint32_t serial, uint32_t gold);
uint32_t nights_cleared_mask(const meta_progress* m);
uint32_t new_game_plus_ready(const meta_progress* m);
// The end-of-run commit; new_bits and reward_gold report the achievements
// newly earned and their gold.
void meta_commit_run(meta_progress* m, const game_state* g, uint32_t* new_bits, uint32_t* reward_gold);
// Up to three achievements to show after a run; returns their count.
uint32_t achievement_pick_shown(const meta_progress* m, const game_state* g, uint32_t ids[3], uint32_t values[3],
                                uint32_t targets[3]);

// Suspended run.
void run_save_init(const char* dir);
void load_suspended_run(game_state* g, const char* dir);
int run_image_restore(game_state* g);

// Input log.
void input_recorder_start(uint32_t seed, const run_snapshot* snap, uint32_t night, uint32_t ng_plus);
