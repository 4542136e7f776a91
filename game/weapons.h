// Weapons and projectiles: the eight weapons fire by themselves from their
// slots; this component owns the firing, the 160-slot projectile pool with
// its motion and hits, the area weapons, STARFALL's strikes and shock marks,
// and the hit tests against enemy bodies and parts that every weapon and the
// rings use. Enemy lookups go through the grid queries into fixed lists.
#pragma once
#include "game/game_state.h"

enum : u32 { PROJECTILE_SLOTS = 160, WEAPON_STRIKE_SLOTS = 16, SHOCK_MARK_SLOTS = 16 };
enum : u32 {
  PROJ_FREE = 0, PROJ_BOLT = 1, PROJ_KNIFE = 2, PROJ_SLASH = 3, PROJ_ROCKET = 4, PROJ_SPARK = 5, PROJ_PRISM = 6,
};
// Hit-test modes: circles weapons can hit, circles that hurt the player.
enum : u32 { HIT_WEAPON = 1, HIT_HARMFUL = 2 };
// Flags of an enemy's extra parts.
enum : u32 { PART_HITTABLE = 1, PART_HURTS = 2, PART_AIM_POINT = 4, PART_REPORTED = 8 };
enum : u32 { ENEMY_PARTS_MAX = 8 };


// ---- Firing ----------------------------------------------------------------------
void fire_weapons(game_state* g, f32 dt);
// One shot of LANCE, FLARE or ARC (and their evolutions); 0 only when LANCE
// finds no target or the slot holds another weapon, else 1 (also when the
// pool was full).
u32 spawn_weapon_volley(game_state* g, u32 slot);
// The benchmark stress run's weapon change: 0 LANCE and FLARE, 1 ARC and PRISM.
void stress_weapon_swap(game_state* g, u32 which);

// ---- Projectiles ---------------------------------------------------------------
// The first free slot, cleared, with kind, slot and born; null (and
// proj_drops + 1) when the pool is full.
projectile* alloc_projectile(game_state* g, u32 kind, u32 slot);
void move_projectiles(game_state* g, f32 dt);
// 24 particles in the projectile's hue, then the slot is freed.
void burst_projectile(game_state* g, projectile* p);
u32 count_live_projectiles(const game_state* g);

// ---- Areas -------------------------------------------------------------------------
void update_weapon_areas(game_state* g, f32 dt);
void weapon_shockwave(game_state* g, u32 slot, u32 follow_up, f32 x, f32 y, f32 r, f32 dmg);

// ---- Hit tests (-1 miss, 0 body, k + 1 part k) -------------------------------------
i32 enemy_hit_circle(game_state* g, u32 slot, u32 mode, f32 x, f32 y, f32 r);
i32 enemy_hit_rect(game_state* g, u32 slot, u32 mode, f32 x0, f32 y0, f32 x1, f32 y1);
void enemy_nearest_point(game_state* g, u32 slot, f32* ox, f32* oy, f32 px, f32 py);
f32 enemy_distance_sq(game_state* g, u32 slot, f32 px, f32 py);
u32 enemy_has_ext(const game_state* g, u32 slot);
// The hit test with weapon mode, then enemy_damage; -1 on a miss, else
// enemy_damage's result.
i32 weapon_hit_circle(game_state* g, u32 enemy, i32 wslot, f32 dmg, f32 kb, f32 dirx, f32 diry, f32 x, f32 y, f32 r);
i32 weapon_hit_rect(game_state* g, u32 enemy, i32 wslot, f32 dmg, f32 kb, f32 dirx, f32 diry, f32 x0, f32 y0,
                    f32 x1, f32 y1);

// Set while a critical slash hit is applied; damage numbers show it as a crit.
extern u32 weapon_crit_hit;

// ---- Shared by the weapon files --------------------------------------------------
// Shots a volley or pattern may make at most: amount comes back from run.sav,
// and no pattern needs more shots than the pool holds.
u32 weapon_shot_count(u32 amount);
// Where a weapon aims at an enemy: its centre, or on nights 3 and 4 its
// nearest point to (px, py).
void weapon_aim_point(game_state* g, u32 enemy, f32 px, f32 py, f32* x, f32* y);
// (dx, dy) as a unit vector, or (fx, fy) when its length is 0.
void weapon_unit(f32 dx, f32 dy, f32 fx, f32 fy, f32* ux, f32* uy);
// The weapon-fire sound of the weapon in slot, when it holds one.
void weapon_fire_sound(const game_state* g, u32 slot);
