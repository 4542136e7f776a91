// The root creatures of the fifth night drawn from additive stamps and
// shades: bodies, segment nodes, links, swing warnings with captions, the
// portraits of the collection and night card, the sprout emblem and the
// twigs of the orchard floor.
#pragma once
#include "game/game_state.h"

u32 root_enemy_colour(const game_state* g, const enemy_slot* e);
// A dotted line of n + 1 stamps, both ends included: n = floor(length /
// spacing) + 1, at most 80.
void stamp_line(i32 radius, u32 colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 spacing, f32 intensity);
void draw_root_node(u32 colour, i32 bright, f32 x, f32 y, f32 r);
void draw_root_node_culled(u32 colour, i32 bright, f32 x, f32 y, f32 r);
// ext may be null: the creature then counts as idle.
void draw_special(const game_state* g, const enemy_slot* e, const enemy_ext* ext, i32 coarse, f32 x, f32 y);
void draw_specials_world(const game_state* g, i32 coarse, f32 cam_x, f32 cam_y);
void draw_special_telegraphs(const game_state* g, f32 cam_x, f32 cam_y);
void draw_orchard_twigs(const game_state* g, f32 cam_x, f32 cam_y);
void draw_special_portrait(const game_state* g, u32 id, f32 x, f32 y);
void draw_special_emblem(f32 x, f32 y);
