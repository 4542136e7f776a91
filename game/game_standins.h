// Stand-ins for game components not built yet, with their final signatures.
// Each goes when its component lands.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_state.h"

struct game_state;
struct frame_info;

// Bestiary.
void bestiary_scan_view(game_state* g);
void bestiary_mark_defeated(game_state* g, u32 id);

// Root and tide creatures.
void root_grow_tick(game_state* g);
void player_trail_tick(game_state* g, f32 dt);
void tide_pull(game_state* g, f32* dx, f32* dy, f32 speed);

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

// Root creatures' own shapes for the weapons' hit tests: 1 when a circle of
// the creature overlaps (hurting_only: only circles that hurt).
u32 root_circle_hit(game_state* g, u32 slot, u32 hurting_only, f32 x, f32 y, f32 r);
u32 root_rect_hit(game_state* g, u32 slot, f32 x0, f32 y0, f32 x1, f32 y1);
void root_nearest_point(game_state* g, u32 slot, f32* ox, f32* oy, f32 x, f32 y);
// A weapon hit on THE LOW BELL's moor end 1 or 2.
void low_bell_part_hit(game_state* g, u32 slot, i32 part, f32 dmg);

