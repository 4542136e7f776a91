// Enemy movement: crowd separation, every type's steps, the recycler that
// keeps the fight near the player, off-screen spawn points, the damage entry
// point of enemies, their contact damage and the end-of-tick purge.
#pragma once
#include "game/game_state.h"

// Points handed out by spawn_point_offscreen this tick (recycler and
// director), so that two spawns do not land on one spot.
struct spawn_used_list {
  f32 pt[64][2];
  i32 n;
};
extern spawn_used_list enemy_used_points;
void enemy_used_add(f32 x, f32 y);

// Separation pushes of this tick, px/s.
extern f32 enemy_sep_x[ENEMY_SLOTS], enemy_sep_y[ENEMY_SLOTS];

void enemy_move_tick(game_state* g, f32 dt);
void enemy_recycle_tick(game_state* g);
void spawn_point_offscreen(game_state* g, u32 mode, const f32 used[][2], i32 n_used, f32* x, f32* y);
u32 enemy_damage(game_state* g, u32 slot, i32 weapon_slot, f32 dmg, f32 kb, f32 dirx, f32 diry);
void player_contact_tick(game_state* g);
void enemy_purge_dead(game_state* g);
