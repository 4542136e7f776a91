// The painters of everything in the world that is not an enemy body: the
// ground, warp stars, XP motes, lanterns and pickups, particles, rings and
// waves, projectiles, the weapons round the player, the player's orb and the
// light orb of the menus. They read game_state and draw into the current
// raster target; positions are world positions less the camera.
#pragma once
#include "game/game_state.h"

void draw_ground(const game_state* g, i32 image);
void draw_warp_stars(const game_state* g, f32 k);
void draw_mote_gems(const game_state* g, i32 lod, f32 cam_x, f32 cam_y);
void draw_world_objects(const game_state* g, f32 cam_x, f32 cam_y);
void draw_particles(const game_state* g, i32 lod, f32 cam_x, f32 cam_y);
void draw_rings_and_waves(const game_state* g, i32 lod, f32 cam_x, f32 cam_y);
void draw_projectiles(const game_state* g, u32 draw_arcs, f32 cam_x, f32 cam_y);
void draw_weapons_world(const game_state* g, f32 cam_x, f32 cam_y);
void draw_player_orb(const game_state* g, u32 run_tick, f32 px, f32 py, f32 cam_x, f32 cam_y, f32 seconds);
void draw_light_orb(u32 colour, f32 x, f32 y, f32 scale, f32 seconds);

// SATELLITES' strength: 1 while its bodies are out, fading over 0.2 s while
// they are drawn in, 0 otherwise.
f32 satellite_strength(const weapon_slot* w);
