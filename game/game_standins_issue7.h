// Stand-ins for run systems not built yet, with their final signatures, so
// the order of the run tick is fixed now. Each goes when its component lands.
#pragma once
#include "game/game_state.h"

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

// Effects and screen feedback.
void spawn_popup_text(game_state* g, u32 colour, const char* text, f32 x, f32 y);
void warp_stars_tick(game_state* g, f32 speed, f32 dt);
void fx_timers_tick(game_state* g, f32 dt);
void add_trauma(game_state* g, f32 amount);
void request_flash(game_state* g, u32 colour, u32 ticks, u32 keep_above);
void request_slowmo(game_state* g, f32 scale, u32 hold, u32 ease);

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
