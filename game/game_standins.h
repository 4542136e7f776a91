// Stand-ins for game components not built yet, with their final signatures.
// Each goes when its component lands.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_state.h"

struct game_state;
struct frame_info;

// Run systems.
void roll_level_up_offers(game_state* g);
void apply_offer(game_state* g);
void banish_offer(game_state* g);
void apply_chest(game_state* g);
u32 roll_chest(game_state* g, i32 forced_count);
uint32_t evolution_ready_mask(const game_state* g);

// The flag the weapons set around a critical slash hit.
extern uint32_t weapon_crit_hit;

// Weapons.
// A weapon's hit on one enemy: the hit test with mode 1, then enemy_damage;
// -1 on a miss, else enemy_damage's result.
i32 weapon_hit_circle(game_state* g, u32 enemy, i32 wslot, f32 dmg, f32 kb, f32 dirx, f32 diry, f32 x, f32 y, f32 r);
void fire_weapons(game_state* g, f32 dt);
void move_projectiles(game_state* g, f32 dt);
void update_weapon_areas(game_state* g, f32 dt);
void stress_weapon_swap(game_state* g, u32 which);
u32 count_live_projectiles(const game_state* g);

// Bestiary.
void bestiary_scan_view(game_state* g);
void bestiary_mark_defeated(game_state* g, u32 id);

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
// What the run systems call: a defeat (may_feed 0 under a NOVA), the NOVA's
// hit on an elite or boss, dawn and death, the floating origin ((dx, dy) is
// subtracted), and the hit circles.
struct collision_circle {
  f32 x, y, r;
  u32 hurts;
};
static_assert(sizeof(collision_circle) == 16);
void root_on_death(game_state* g, u32 slot, u32 may_feed);
void root_stagger(game_state* g, u32 slot);
void root_night_reset(game_state* g);
void root_rebase(game_state* g, f32 dx, f32 dy);
i32 root_hit_circles(game_state* g, u32 slot, collision_circle out[], i32 max);
u32 root_circle_hit(game_state* g, u32 slot, u32 hurting_only, f32 x, f32 y, f32 r);

// Tide creatures.
u32 tide_step(game_state* g, u32 slot, f32* vx, f32* vy, f32 dt);
void tide_release(game_state* g, u32 slot);
void tide_relocate(game_state* g, u32 slot);
void low_bell_setup(game_state* g, u32 slot);
void low_bell_step(game_state* g, u32 slot, f32 dt);
u32 knot_pair_link(game_state* g, u32 a, u32 b);
f32 tide_contact(game_state* g);
void tide_nova(game_state* g);
void tide_night_reset(game_state* g);
void tide_rebase(game_state* g, u32 axis, f32 shift);

// Weapons' hit tests (-1 miss, 0 body, k + 1 part k).
i32 enemy_hit_circle(game_state* g, u32 slot, u32 mode, f32 x, f32 y, f32 r);
i32 enemy_hit_rect(game_state* g, u32 slot, u32 mode, f32 x0, f32 y0, f32 x1, f32 y1);
f32 enemy_distance_sq(game_state* g, u32 slot, f32 px, f32 py);


// Effects.
