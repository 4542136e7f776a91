// XP motes: 400 in the pool plus one overflow mote that gathers whatever
// does not fit; they fly to the player inside the magnet radius and turn into
// XP when taken.
#pragma once
#include "game/game_state.h"

enum : u32 { MOTE_SLOTS = 400, MOTE_OVERFLOW = 400 };
// A QUICK run's motes give this much more XP.
inline constexpr f32 QUICK_XP = 1.4f;
// Speed at which a mote or coin starts to fly, px/s.
inline constexpr f32 FLY_START_SPEED = 300.0f;

// A mote of value at (x, y); a value of 0 is ignored. With no free slot below
// 400 the value goes to the overflow mote. motes_n always counts the
// non-zero values of slots 0..399.
void spawn_mote(game_state* g, u32 value, f32 x, f32 y);
// collect is 0 while the player is DYING: motes fly but are not taken.
void update_motes(game_state* g, u32 collect, f32 dt);

// One tick of a flying mote, coin or pouch: speeds up to 600 px/s and moves
// toward the player; 1 when it is taken (collect set and within 10 px after
// this tick's step), without moving it.
u32 fly_to_player(const game_state* g, f32* x, f32* y, f32* v, f32 dt, u32 collect);
// A resting mote or coin starts flying inside the magnet radius.
u32 inside_magnet(const game_state* g, f32 x, f32 y);
