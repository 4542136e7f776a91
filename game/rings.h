// Rings and blasts: expanding circles that act on the world while they grow
// (the NOVA, the level-up push ring, blasts, hostile shockwaves, the dawn
// wave and weapon rings); the start rules (8 a tick, a 16-entry queue, a
// drop counter); the per-tick update with its 64-px column broad phase; the
// NOVA's kills and MEGA NOVA; the reward-free kill of the dawn wave.
#pragma once
#include "game/game_state.h"

enum : u32 { RING_SLOTS = 32, RING_QUEUE = 16, RINGS_PER_TICK = 8 };
enum : u32 {
  RING_NOVA = 1, RING_PUSH = 2, RING_BLAST = 3, RING_SHOCKWAVE = 4, RING_DAWN = 5, RING_WEAPON = 6,
};
// Broad phase: 32 columns of 64 px, column 16 starting at the player.
enum : i32 { RING_COLUMNS = 32, RING_COLUMN_PX = 64 };

// Starts a ring now in the first free slot, however many started this tick;
// with none free it waits in the queue (or counts in ring_drops).
void spawn_ring(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur,
                f32 dmg);
// Starts a ring this tick, always: with no free slot it takes the slot of
// the live ring with the largest radius (the lowest of equal ones), which
// ends first as any ring ends. The dawn wave must never wait or be lost.
void spawn_ring_now(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur,
                    f32 dmg);
// The same under the rule of at most 8 starts a tick.
void spawn_ring_limited(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max,
                        f32 dur, f32 dmg);
// An exploding enemy's blast: 64 px, 0.35 s, scaled with the night's hit points.
void spawn_enemy_shockwave(game_state* g, u32 hostile, f32 x, f32 y);
void spawn_weapon_ring(game_state* g, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur, f32 dmg);
void update_rings(game_state* g, f32 dt);
// Removes an enemy without rewards (the dawn wave).
void kill_enemy(game_state* g, u32 slot);
u32 run_had_mega_nova(const game_state* g);
// A NOVA ring in the pool or waiting in the queue: a second NOVA never
// starts while one is pending, so no elite takes the once-only hit twice.
u32 nova_ring_live(const game_state* g);

// ---- Column broad phase ------------------------------------------------------
// Builds the column index of the live enemies around the player; returns
// their number. update_rings builds it at its first use in a call.
i32 build_enemy_columns(game_state* g);
// The enemy's reach for the broad phase: its body radius, widened to cover a
// root creature's hit circles or the hittable parts of a special record.
f32 enemy_bounding_radius(game_state* g, u32 slot);
// Slots, ascending, of the indexed enemies whose bounding circle overlaps the
// circle (x, y, r) at build time. At most 320.
i32 ring_column_candidates(u16 out[], f32 x, f32 y, f32 r);

// ---- Contexts ----------------------------------------------------------------
// While a NOVA defeats or damages an enemy the NOVA-kill context is set; while
// a blast or weapon ring applies its hits the ring-source context holds the
// ring's hostile value. The scope sets both and restores what was there, so
// starts nested inside a hit (a CINDER's blast, a revival NOVA) stay safe.
struct ring_context_scope {
  u32 saved_nova_kill, saved_source;
  ring_context_scope(u32 nova_kill, u32 source);
  ~ring_context_scope();
  ring_context_scope(const ring_context_scope&) = delete;
  ring_context_scope& operator=(const ring_context_scope&) = delete;
};
u32 ring_nova_kill_context();
// Non-zero only inside the hits of a hostile ring.
u32 ring_source_context();
