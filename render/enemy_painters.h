// The enemy painters: an ordinary enemy in three additive passes (a rim
// stamp with its kind marks, the darkening shade drawn by the playfield, and
// the details), the enemy's drawing colour, the portrait of the COLLECTION
// page and the choice of the enemy the boss bar shows.
#pragma once
#include "game/game_state.h"

// The slot the boss bar shows and its class (0 boss, 1 ECLIPSE, 2 elite;
// 3 with -1 when none).
i32 hud_priority_enemy(const game_state* g, u32* class_out);
u32 enemy_draw_colour(const game_state* g, const enemy_slot* e);
// The fade of an enemy rising into the world: 1 unless fading in.
f32 enemy_fade(const enemy_slot* e);
void draw_enemy_sprite(const game_state* g, const enemy_slot* e, i32 lod, u32 far, f32 sx, f32 sy, f32 density);
void draw_enemy_details(const game_state* g, const enemy_slot* e, i32 lod, f32 sx, f32 sy, f32 look_x, f32 look_y);
void draw_portrait(const game_state* g, const enemy_slot* e, f32 sx, f32 sy, f32 look_x, f32 look_y);

// The largest body radius play gives an enemy: the widest kind (30) made
// elite (x 1.8) and grown as a root creature (x 1.35). An elite's halo ring
// and an enemy's textured shape keep to it, so a restored radius beyond play
// costs no more than it.
constexpr f32 ENEMY_R_DRAWN_MAX = 30.0f * 1.8f * 1.35f;
