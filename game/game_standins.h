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
void roll_level_up_offers(game_state* g);
void apply_offer(game_state* g);
void banish_offer(game_state* g);
void apply_chest(game_state* g);
uint32_t evolution_ready_mask(const game_state* g);

// The flag the weapons set around a critical slash hit.
extern uint32_t weapon_crit_hit;

// Run systems the run tick calls in their fixed order.
// NOVA and floating origin.
void activate_nova(game_state* g, u32 free_nova);
void world_rebase(game_state* g, u32 axis);

// Rings.
uint32_t run_had_mega_nova(const game_state* g);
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

// Bestiary.
void bestiary_scan_view(game_state* g);

// Root and tide creatures.
void root_grow_tick(game_state* g);
void player_trail_tick(game_state* g, f32 dt);
void tide_pull(game_state* g, f32* dx, f32* dy, f32 speed);

// What the screen flow calls.
// Loadout.
uint32_t item_max_level(uint32_t id);
// Catalogue and ownership of the loadout, read by the progress rules.
const char* item_name(uint32_t id);
int32_t evolution_partner(uint32_t w);
const char* item_level_text(uint32_t id, uint32_t level);
uint32_t item_level(const game_state* g, uint32_t id);
// The four lights' starting set-up; one table for the loadout and the
// progress catalogue.
struct light_def {
  u32 colour;
  i32 start_item;
  f32 max_hp;
  f32 move;
  f32 max_hp_mod;
  f32 armor;
  f32 regen;
  i32 amount;
};
static_assert(sizeof(light_def) == 32);
extern const light_def light_defs[4];
void add_weapon(game_state* g, uint32_t id, uint32_t level);
void set_weapon_level(game_state* g, uint32_t id, uint32_t level);
void set_passive_level(game_state* g, uint32_t id, uint32_t level);
void evolve_weapon(game_state* g, uint32_t slot);
void recompute_stats(game_state* g);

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

// Weapons' hit tests (-1 miss, 0 body, k + 1 part k).
i32 enemy_hit_circle(game_state* g, u32 slot, u32 mode, f32 x, f32 y, f32 r);
i32 enemy_hit_rect(game_state* g, u32 slot, u32 mode, f32 x0, f32 y0, f32 x1, f32 y1);
f32 enemy_distance_sq(game_state* g, u32 slot, f32 px, f32 py);

// Rings and their per-tick contexts.
void spawn_enemy_shockwave(game_state* g, u32 hostile, f32 x, f32 y);
u32 ring_nova_kill_context();
u32 ring_source_context();
void ring_contexts_set(u32 nova_kill, u32 source);  // test seam of the stand-in

// Motes and rewards.
void enemy_defeated(game_state* g, u32 slot);

// Player damage and embers.
i32 spawn_ember(game_state* g, f32 x, f32 y, f32 vx, f32 vy);
