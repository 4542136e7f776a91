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

// What the weapons round the player draw, bounded for any finite record. The
// largest reaches play gives: area is at most 1 + 0.1 x 5 (LENS at its cap)
// + 0.05 x 2 (AREA at its top rank) = 1.6, so CORONA's range (106 x area) is
// at most 169.6 px and CONSTELLATION's orbit (96 x area) 153.6 px.
constexpr f32 AREA_STAT_MAX = 1.6f;
constexpr f32 HALO_RANGE_MAX = 106.0f * AREA_STAT_MAX;
constexpr f32 SATELLITE_RANGE_MAX = 96.0f * AREA_STAT_MAX;
// A HALO's dots: one per 10 px of its circle, at least 8. That widest halo
// needs 107; a restored range beyond play draws no more than the cap.
enum : i32 { HALO_DOTS_MIN = 8, HALO_DOTS_MAX = 128 };
static_assert((i32)(0.5f + 6.2831855f * HALO_RANGE_MAX / 10.0f) <= HALO_DOTS_MAX, "halo dots");
// An evolved SATELLITES' chord: a dot every 8 px between neighbouring
// bodies; only the dots within CHORD_DOT_MARGIN of the play area are drawn.
// The longest chord play gives, two bodies opposite at the widest orbit,
// needs 37 dots; a chord of any length crosses the widened play area along
// at most its diagonal (785 px, 99 dots, with one more step either way for
// rounding), so the cap never cuts what can be seen.
enum : i32 { CHORD_DOTS_MAX = 104 };
constexpr f32 CHORD_DOT_MARGIN = 3.0f;
static_assert((i32)(2.0f * SATELLITE_RANGE_MAX / 8.0f) - 1 <= CHORD_DOTS_MAX, "chord dots");
static_assert((f32)((CHORD_DOTS_MAX - 5) * 8) * (f32)((CHORD_DOTS_MAX - 5) * 8) >=
                  (640.0f + 2.0f * CHORD_DOT_MARGIN) * (640.0f + 2.0f * CHORD_DOT_MARGIN) +
                      (440.0f + 2.0f * CHORD_DOT_MARGIN) * (440.0f + 2.0f * CHORD_DOT_MARGIN),
              "a chord across the whole play area");

// The HALO's dot count for a range.
i32 halo_dot_count(f32 range);
// The dots of the chord from A to B: m steps, of which dots j0..j1 (none when
// j1 < j0) may touch the play area.
void satellite_chord_steps(f32 ax, f32 ay, f32 bx, f32 by, i32* m, i32* j0, i32* j1);
void draw_satellite_chord(f32 ax, f32 ay, f32 bx, f32 by);
