// Stand-ins for game components not built yet, with their final signatures.
// Each goes when its component lands.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_state.h"

struct game_state;
struct frame_info;

// Run systems.
void end_run(game_state* g, uint32_t cause);
void repel_burst(game_state* g);

// Run systems the run tick calls in their fixed order.
// NOVA and floating origin.
void activate_nova(game_state* g, u32 free_nova);
void world_rebase(game_state* g, u32 axis);

// Rings.
uint32_t run_had_mega_nova(const game_state* g);
void spawn_ring_limited(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur,
                        f32 dmg);
void update_rings(game_state* g, f32 dt);
// A weapon ring (kind 6, not hostile) through the 8-a-tick rule.
void spawn_weapon_ring(game_state* g, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur, f32 dmg);

// Motes and pickups.
void update_motes(game_state* g, u32 collect, f32 dt);
void update_pickups(game_state* g, u32 collect, f32 dt);
// Gold: source 0 pickups, 1 chests, 2 bosses, 3 clear, any other value other.
void add_gold(game_state* g, u32 amount, i32 source);
u32 quick_scaled(const game_state* g, u32 amount);

// Player damage.
void damage_player(game_state* g, f32 damage);
void player_down(game_state* g);
void heal_player(game_state* g, f32 amount);

// Dawn.
void begin_dawn(game_state* g);

// Bestiary.
void bestiary_scan_view(game_state* g);

// Root and tide creatures.
void root_grow_tick(game_state* g);
void player_trail_tick(game_state* g, f32 dt);
void tide_pull(game_state* g, f32* dx, f32* dy, f32 speed);

// XP motes.
void spawn_mote(game_state* g, uint32_t value, float x, float y);

// What the enemies and the night director call.
// Root creatures.
void root_setup(game_state* g, u32 slot);
void root_boss_setup(game_state* g, u32 slot);
void root_release(game_state* g, u32 slot);
f32 root_damage_factor(game_state* g, u32 slot);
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
u32 knot_pair_link(game_state* g, u32 a, u32 b);
f32 tide_contact(game_state* g);

// Root creatures' own shapes for the weapons' hit tests: 1 when a circle of
// the creature overlaps (hurting_only: only circles that hurt).
u32 root_circle_hit(game_state* g, u32 slot, u32 hurting_only, f32 x, f32 y, f32 r);
u32 root_rect_hit(game_state* g, u32 slot, f32 x0, f32 y0, f32 x1, f32 y1);
void root_nearest_point(game_state* g, u32 slot, f32* ox, f32* oy, f32 x, f32 y);
// A weapon hit on THE LOW BELL's moor end 1 or 2.
void low_bell_part_hit(game_state* g, u32 slot, i32 part, f32 dmg);

// Rings and their per-tick contexts.
void spawn_enemy_shockwave(game_state* g, u32 hostile, f32 x, f32 y);
u32 ring_nova_kill_context();
u32 ring_source_context();
void ring_contexts_set(u32 nova_kill, u32 source);  // test seam of the stand-in

// Motes and rewards.
void enemy_defeated(game_state* g, u32 slot);

// Player damage and embers.
i32 spawn_ember(game_state* g, f32 x, f32 y, f32 vx, f32 vy);
