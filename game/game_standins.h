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

// What the screen flow calls.
// Loadout.
uint32_t item_max_level(uint32_t id);
void add_weapon(game_state* g, uint32_t id, uint32_t level);
void set_weapon_level(game_state* g, uint32_t id, uint32_t level);
void set_passive_level(game_state* g, uint32_t id, uint32_t level);
void evolve_weapon(game_state* g, uint32_t slot);
void recompute_stats(game_state* g);

// Enemies, nights and the bestiary.
int32_t enemy_spawn(game_state* g, uint32_t type, float x, float y);
void enemy_make_elite(game_state* g, uint32_t slot);
void enemy_make_boss(game_state* g, uint32_t slot);
uint32_t enemy_pick_type(game_state* g, uint32_t minute, const int32_t caps[4]);
int32_t bestiary_count();

// XP motes.
void spawn_mote(game_state* g, uint32_t value, float x, float y);
