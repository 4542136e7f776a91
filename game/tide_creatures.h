// The tide creatures of THE STILL TIDE (RILL, SIPHON, KNOT, CHORISTER and
// THE LOW BELL): the player trail they follow, their steps, the pull they
// exert on the player and the contact of their cords and moor lines. They
// keep their state in the tide layout of enemy_ext and in their slot's
// state, p0, p1, aux and fuse.
#pragma once
#include "game/game_state.h"

enum : u32 { TIDE_TRAIL = 128 };

// SIPHON states; THE LOW BELL's.
enum : u32 { SIPHON_IDLE = 0, SIPHON_LOCKING = 1, SIPHON_PULLING = 2 };
enum : u32 {
  BELL_IDLE = 0, BELL_ANSWER_WINDUP = 1, BELL_ANSWER_DRAW = 2, BELL_MOOR_WINDUP = 3, BELL_MOOR_SWEEP = 4,
};
// A KNOT cord's phases (ext_phase); a RILL's scatter.
enum : u32 { CORD_SLACK = 0, CORD_WARNING = 1, CORD_TAUT = 2, RILL_SCATTERING = 1 };

// The slot's tide record, or null unless the slot holds a tide creature and
// the record carries its serial.
enemy_ext_tide* tide_ext_get(game_state* g, u32 slot);
const enemy_ext_tide* tide_ext_get(const game_state* g, u32 slot);

// 1 when the slot is a RILL, SIPHON, KNOT or CHORISTER and was moved here.
u32 tide_step(game_state* g, u32 slot, f32* vx, f32* vy, f32 dt);

// THE LOW BELL: set-up from enemy_make_boss, its pattern from boss_tick, the
// reset that ends an action, and a weapon hit on moor end 1 or 2.
void low_bell_setup(game_state* g, u32 slot);
void low_bell_step(game_state* g, u32 slot, f32 dt);
void low_bell_reset(game_state* g, u32 slot);
void low_bell_part_hit(game_state* g, u32 slot, i32 part, f32 dmg);

// The trail pre-tick (after the grid build), the pull on the player's motion
// and the cords' and moor lines' contact damage.
void player_trail_tick(game_state* g, f32 dt);
void tide_pull(game_state* g, f32* dx, f32* dy, f32 speed);
f32 tide_contact(game_state* g);

// KNOT pairs: for the lower slot of a linked pair whose cord is warning or
// taut, the cord's ends and its phase, else 0; the pair spawn (two KNOTs 84 px
// apart across the direction ((1, 0) when shorter than 0.001), centred on the
// point, linked when both came: nothing at the live cap, only the first when
// it reaches the cap; the first KNOT's slot or -1) and the link.
u32 knot_link(const game_state* g, u32 slot, f32* x0, f32* y0, f32* x1, f32* y1);
i32 knot_pair_spawn(game_state* g, f32 x, f32 y, f32 dirx, f32 diry);
u32 knot_pair_link(game_state* g, u32 a, u32 b);

// 1 while a crossing cools down, a cord is live, or a live SIPHON or THE LOW
// BELL other than `except` acts; tide_cord_live leaves out the acting ones.
u32 tide_busy(game_state* g, i32 except);
u32 tide_cord_live(game_state* g);

// Hooks: despawn, defeat and relocation; the recycler's and the READY push's
// relocation; everything released; the NOVA; dawn and death; the floating
// origin (shift added on axis 0 x, any other y).
void tide_release(game_state* g, u32 slot);
void tide_relocate(game_state* g, u32 slot);
void tide_release_all(game_state* g);
void tide_nova(game_state* g);
void tide_night_reset(game_state* g);
void tide_rebase(game_state* g, u32 axis, f32 shift);
