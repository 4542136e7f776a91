// Stand-ins for game components not built yet, with their final signatures.
// Each goes when its component lands.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_state.h"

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

// Menu input and screen queries.
int32_t menu_nav_vertical(game_state* g, uint32_t keys);
void ui_focus_snapshot(ui_focus* out, const game_state* g);
uint32_t achievement_list(const game_state* g, uint32_t out[30]);

// Per-hit contexts that the rings and the weapons own: the hostile value of
// the ring whose hits are being applied (0 for none or a friendly ring), and
// the flag set around a critical slash hit.
extern uint32_t ring_source_hostile;
extern uint32_t weapon_crit_hit;

// Run systems the run tick calls in their fixed order.
// NOVA and floating origin.
void activate_nova(game_state* g, u32 free_nova);
void world_rebase(game_state* g, u32 axis);

// Rings.
void spawn_ring_limited(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur,
                        f32 dmg);
void update_rings(game_state* g, f32 dt);

// Motes and pickups.
void update_motes(game_state* g, u32 collect, f32 dt);
void update_pickups(game_state* g, u32 collect, f32 dt);

// Player damage.
void damage_player(game_state* g, f32 damage);
void player_down(game_state* g);


// Dawn.
void begin_dawn(game_state* g);

// Weapons.
void fire_weapons(game_state* g, f32 dt);
void move_projectiles(game_state* g, f32 dt);
void update_weapon_areas(game_state* g, f32 dt);
void stress_weapon_swap(game_state* g, u32 which);
u32 count_live_projectiles(const game_state* g);

// Enemy pool, grid, movement.
f32 cairn_slow_factor(const game_state* g);
u32 enemy_is_live(const enemy_slot* e);
u32 enemy_is_foe(const enemy_slot* e);
void enemy_grid_build(game_state* g);
void enemy_move_tick(game_state* g, f32 dt);
void enemy_recycle_tick(game_state* g);
void player_contact_tick(game_state* g);
void enemy_purge_dead(game_state* g);

// Nights and the event director.
void boss_tick(game_state* g, f32 dt);
void night_director_tick(game_state* g, f32 dt);
void night_event_start(game_state* g, u32 kind, u32 id, i32 count, u32 side);
void eclipse_spawn(game_state* g);
u32 night_phase(f32 seconds);

// Bestiary.
void bestiary_scan_view(game_state* g);

// Root and tide creatures.
void root_grow_tick(game_state* g);
void player_trail_tick(game_state* g, f32 dt);
void tide_pull(game_state* g, f32* dx, f32* dy, f32 speed);
