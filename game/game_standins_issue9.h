// Stand-ins for the game components that the enemy pool, the grid, enemy
// movement and the night director call but that are not built yet. Each has
// its final signature and goes when its component lands.
#pragma once
#include "game/game_state.h"

// Root creatures.
void root_setup(game_state* g, u32 slot);
void root_boss_setup(game_state* g, u32 slot);
void root_release(game_state* g, u32 slot);
f32 root_damage_factor(game_state* g, u32 slot);
enemy_ext* root_ext_get(game_state* g, u32 slot);
u32 root_step(game_state* g, u32 slot, f32* vx, f32* vy, f32 dt);
void root_post_move(game_state* g, u32 slot);
void root_follow_move(game_state* g, u32 slot, f32 old_x, f32 old_y);
u32 root_pick_kind(game_state* g, i32 minute);
void root_formation_start(game_state* g, u32 formation, i32 count, u32 side);
void root_formation_tick(game_state* g, f32 dt);

// Tide creatures.
u32 tide_step(game_state* g, u32 slot, f32* vx, f32* vy, f32 dt);
void tide_release(game_state* g, u32 slot);
void tide_relocate(game_state* g, u32 slot);
void low_bell_setup(game_state* g, u32 slot);
void low_bell_step(game_state* g, u32 slot, f32 dt);
i32 knot_pair_spawn(game_state* g, f32 x, f32 y, f32 dirx, f32 diry);
f32 tide_contact(game_state* g);

// Weapons' hit tests (-1 miss, 0 body, k + 1 part k).
i32 enemy_hit_circle(game_state* g, u32 slot, u32 mode, f32 x, f32 y, f32 r);
i32 enemy_hit_rect(game_state* g, u32 slot, u32 mode, f32 x0, f32 y0, f32 x1, f32 y1);
f32 enemy_distance_sq(game_state* g, u32 slot, f32 px, f32 py);

// Rings and their per-tick contexts.
void spawn_ring_limited(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max,
                        f32 dur, f32 dmg);
void spawn_enemy_shockwave(game_state* g, u32 hostile, f32 x, f32 y);
u32 ring_nova_kill_context();
u32 ring_source_context();
void ring_contexts_set(u32 nova_kill, u32 source);  // test seam of the stand-in

// Motes and rewards.
void spawn_mote(game_state* g, u32 value, f32 x, f32 y);
void enemy_defeated(game_state* g, u32 slot);

// Player damage and embers.
void damage_player(game_state* g, f32 damage);
i32 spawn_ember(game_state* g, f32 x, f32 y, f32 vx, f32 vy);

// Effects.
void spawn_particles_budgeted(game_state* g, u32 colour, i32 n, f32 x, f32 y, f32 speed_min, f32 speed_max,
                              f32 vx0, f32 vy0);
void spawn_damage_number(game_state* g, enemy_slot* e, f32 amount);
void show_banner(game_state* g, const char* text);
void show_title_card(game_state* g, const char* title, const char* subtitle, u32 hold);
