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
float xp_to_next_level(uint32_t level);
uint32_t chest_reveal_ticks(const game_state* g);

// Menu input and screen queries.
int32_t menu_nav_vertical(game_state* g, uint32_t keys);
void ui_focus_snapshot(ui_focus* out, const game_state* g);
uint32_t achievement_list(const game_state* g, uint32_t out[30]);

// Per-hit contexts that the rings and the weapons own: the hostile value of
// the ring whose hits are being applied (0 for none or a friendly ring), and
// the flag set around a critical slash hit.
extern uint32_t ring_source_hostile;
extern uint32_t weapon_crit_hit;
