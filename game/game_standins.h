// Stand-ins for game components not built yet, with their final signatures.
// Each goes when its component lands.
#pragma once
#include <cstddef>
#include <cstdint>

struct game_state;
struct frame_info;

// What a menu screen has in focus; game_step derives the menu sounds from
// the change between two snapshots.
struct ui_focus {
  uint32_t valid, code, sel, sel2, value, ask, page;
};

// Screen flow.
void game_init(game_state* g, const char* save_dir, uint32_t flags);
void reset_to_title(game_state* g);
void start_run_from_charsel(game_state* g, uint32_t seed, uint32_t light, uint32_t run_mode, uint32_t night);
void options_input(game_state* g, uint32_t keys);
// One tick of the screens outside a run (TITLE and the menu screens).
void game_screen_tick(game_state* g, const frame_info* frame, uint32_t keys);

// Main-loop queries.

// The run tick of PLAYING, LEVELUP_LEAD and DYING.

// Run systems.
void end_run(game_state* g, uint32_t cause);
void repel_burst(game_state* g);
void roll_level_up_offers(game_state* g);
void apply_offer(game_state* g);
void banish_offer(game_state* g);
void apply_chest(game_state* g);
uint32_t evolution_ready_mask(const game_state* g);
float xp_to_next_level(uint32_t level);
uint32_t chest_reveal_ticks(const game_state* g);
void spawn_popup_number(game_state* g, uint32_t amount, float x, float y);
void spawn_fx_wave(game_state* g, uint32_t colour, uint32_t style, uint32_t flag, float x, float y, float r_from,
                   float r_to, float dur, float delay);
void show_tip(game_state* g, const char* text);
uint32_t color_from_hue(float hue);
void spawn_particles(game_state* g, uint32_t colour, int32_t n, float x, float y, float speed_min, float speed_max,
                     float vx0, float vy0);

// Menu input and screen queries.
int32_t menu_nav_vertical(game_state* g, uint32_t keys);
void ui_focus_snapshot(ui_focus* out, const game_state* g);
uint32_t achievement_list(const game_state* g, uint32_t out[30]);
