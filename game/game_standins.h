// Stand-ins for game components not built yet, with their final signatures.
// Each goes when its component lands.
#pragma once
#include <cstddef>
#include <cstdint>

struct game_state;
struct frame_info;

// Main-loop queries.
int game_rumble_effect(const game_state* g);
void game_shake_flash(const game_state* g, int32_t* dx, int32_t* dy, uint32_t* flash);
void game_flush_requests(game_state* g);
void game_format_live_counts(const game_state* g, char* buf, size_t size);
void game_print_save_summary(const game_state* g, const char* data_dir);
void game_shutdown(game_state* g);

// The run tick of PLAYING, LEVELUP_LEAD and DYING.
void run_sim_tick(game_state* g, uint32_t keys);

// Run systems.
void end_run(game_state* g, uint32_t cause);
void repel_burst(game_state* g);
void roll_level_up_offers(game_state* g);
void apply_offer(game_state* g);
void banish_offer(game_state* g);
void apply_chest(game_state* g);
uint32_t evolution_ready_mask(const game_state* g);
void spawn_popup_number(game_state* g, uint32_t amount, float x, float y);
void spawn_fx_wave(game_state* g, uint32_t colour, uint32_t style, uint32_t flag, float x, float y, float r_from,
                   float r_to, float dur, float delay);
void show_tip(game_state* g, const char* text);
uint32_t color_from_hue(float hue);
void spawn_particles(game_state* g, uint32_t colour, int32_t n, float x, float y, float speed_min, float speed_max,
                     float vx0, float vy0);
