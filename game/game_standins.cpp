#include "game/game_standins.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/enemy_move.h"
#include "game/game_state.h"
#include "platform/platform_standins.h"
#include "platform/raster_add.h"
#include "platform/rumble.h"


void bestiary_scan_view(game_state*) {}
void bestiary_mark_defeated(game_state*, u32) {}

void root_grow_tick(game_state*) {}
void player_trail_tick(game_state*, f32) {}
void tide_pull(game_state*, f32*, f32*, f32) {}


// Root creatures: no records yet, so every root creature chases like an
// ordinary enemy; the pick always offers a GULLET and formations do nothing.
void root_setup(game_state*, u32) {}
void root_boss_setup(game_state*, u32) {}
void root_release(game_state*, u32) {}
f32 root_damage_factor(game_state*, u32) { return 1.0f; }
u32 root_step(game_state*, u32, f32*, f32*, f32) { return 0; }
void root_post_move(game_state*, u32) {}
void root_follow_move(game_state*, u32, f32, f32) {}
u32 root_pick_kind(game_state* g, i32) {
  rng_next(&g->spawn_rng);
  return EN_GULLET;
}
void root_formation_start(game_state*, u32, i32, u32) {}
void root_formation_tick(game_state*, f32) {}
void root_on_death(game_state*, u32, u32) {}
void root_stagger(game_state*, u32) {}
void root_night_reset(game_state*) {}
void root_rebase(game_state*, f32, f32) {}
// No circles beyond the body, which the body test covers.
i32 root_hit_circles(game_state*, u32, collision_circle[], i32) { return 0; }

// Tide creatures: they chase; KNOTs never link; THE LOW BELL gets its boss hit
// points and timers and nothing more.
u32 tide_step(game_state*, u32, f32*, f32*, f32) { return 0; }
void tide_release(game_state*, u32) {}
void tide_relocate(game_state*, u32) {}
void low_bell_setup(game_state* g, u32 slot) {
  enemy_slot* e = &g->enemy_slot[slot];
  e->hp = e->hp_max = 650.0f * (f32)g->level;
  e->p0 = 2.5f;
  e->p1 = 0.0f;
  e->aux = 9.0f;
}
void low_bell_step(game_state*, u32, f32) {}
u32 knot_pair_link(game_state*, u32, u32) { return 0; }
f32 tide_contact(game_state*) { return 0.0f; }
void tide_nova(game_state*) {}
void tide_night_reset(game_state*) {}
void tide_rebase(game_state*, u32, f32) {}

// Root creatures have no records yet: their shape is the body circle alone.
u32 root_circle_hit(game_state* g, u32 slot, u32, f32 x, f32 y, f32 r) {
  if (slot >= ENEMY_SLOTS) return 0;
  const enemy_slot* e = &g->enemy_slot[slot];
  f32 dx = e->x - x, dy = e->y - y, rr = e->r + r;
  return dx * dx + dy * dy <= rr * rr;
}
u32 root_rect_hit(game_state* g, u32 slot, f32 x0, f32 y0, f32 x1, f32 y1) {
  if (slot >= ENEMY_SLOTS) return 0;
  const enemy_slot* e = &g->enemy_slot[slot];
  f32 cx = e->x < x0 ? x0 : (e->x > x1 ? x1 : e->x);
  f32 cy = e->y < y0 ? y0 : (e->y > y1 ? y1 : e->y);
  f32 dx = e->x - cx, dy = e->y - cy;
  return dx * dx + dy * dy <= e->r * e->r;
}
void root_nearest_point(game_state* g, u32 slot, f32* ox, f32* oy, f32, f32) {
  const enemy_slot* e = &g->enemy_slot[slot < ENEMY_SLOTS ? slot : 0];
  *ox = e->x;
  *oy = e->y;
}
void low_bell_part_hit(game_state*, u32, i32, f32) {}
