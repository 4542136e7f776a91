#include "game/game_standins.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "platform/platform_standins.h"
#include "platform/raster_add.h"
#include "platform/rumble.h"

void end_run(game_state* g, uint32_t cause) {
  g->end_cause = cause;
  g->t_end = g->t;
  g->rmode = RMODE_RESULTS;
  g->rmode_tick = 0;
  g->results_gen++;
}
void repel_burst(game_state*) {}

// Only the record-level outcome of a NOVA that the run tick depends on:
// the charge, the counters, hit-stop, slow motion and the shake.
void activate_nova(game_state* g, u32 free_nova) {
  rumble_frame_request(2);
  if (!free_nova) {
    if (!g->stress) g->charges -= 1;
    g->novas += 1;
  }
  if (g->invuln < 0.8f) g->invuln = 0.8f;
  if (g->hitstop < 3) g->hitstop = 3;
  g->hitstop_len = 3;
  g->nova_fx_budget = 300;
  request_slowmo(g, 0.3f, 12, 21);
  if (g->warp_t < 0.6f) g->warp_t = g->warp_t0 = 0.6f;
  request_flash(g, 0x464646, 6, 210);
  add_trauma(g, 0.55f);
}
void world_rebase(game_state*, u32) {}

// Only the NOVAs that already ended count; a live ring's kills are not seen.
uint32_t run_had_mega_nova(const game_state* g) { return g->megas > 0 ? 1u : 0u; }
void spawn_ring_limited(game_state*, u32, u32, u32, i32, f32, f32, f32, f32, f32) {}
void update_rings(game_state*, f32) {}
void spawn_weapon_ring(game_state* g, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur, f32 dmg) {
  spawn_ring_limited(g, 6, 0, colour, slot, x, y, r_max, dur, dmg);
}

void update_motes(game_state*, u32, f32) {}
void update_pickups(game_state*, u32, f32) {}
// Gold lands in the run and its source counter, without the lasting cap.
void add_gold(game_state* g, u32 amount, i32 source) {
  g->gold += amount;
  u32* counter = source == 0 ? &g->gold_pickups
                 : source == 1 ? &g->gold_chests
                 : source == 2 ? &g->gold_bosses
                 : source == 3 ? &g->gold_clear
                               : &g->gold_other;
  *counter += amount;
}
u32 quick_scaled(const game_state* g, u32 amount) { return g->run_mode == RUN_QUICK ? (u32)((f32)amount * 0.6f) : amount; }

void damage_player(game_state* g, f32 damage) {
  if (g->rmode != RMODE_PLAYING || g->stress || g->god) return;
  g->hp -= damage;
  if (g->hp <= 0.0f) {
    g->hp = 0.0f;
    player_down(g);
  }
}
void heal_player(game_state* g, f32 amount) {
  if (amount > 0.0f) g->hp = g->hp + amount < g->hp_max ? g->hp + amount : g->hp_max;
}

// Death without revival, effects or the commit of the results.
void player_down(game_state* g) {
  rumble_frame_request(4);
  g->rmode = RMODE_DYING;
  g->rmode_tick = 0;
  g->end_cause = g->cleared ? 3u : 1u;
  g->died = 1;
  g->t_end = g->t;
  g->hitstop = 6;
  g->vx = g->vy = 0.0f;
  g->invuln = 0.0f;
  g->nova_buf = 0;
  g->nova_auto = 0;
  g->anchor = 0;
}

// The night ends: the flags and the dawn look, nothing more.
void begin_dawn(game_state* g) {
  g->dawn = 1;
  g->cleared = 1;
  g->dawn_t = 0.0f;
  g->no_nova_clear = g->novas == 0 ? 1u : 0u;
  g->backdrop = 3;
}

void bestiary_scan_view(game_state*) {}

void root_grow_tick(game_state*) {}
void player_trail_tick(game_state*, f32) {}
void tide_pull(game_state*, f32*, f32*, f32) {}

// Motes fill the first free slot; beyond the pool they are lost.
void spawn_mote(game_state* g, uint32_t value, float x, float y) {
  for (int i = 0; i < 400; i++) {
    mote& m = g->mote[i];
    if (m.value != 0) continue;
    std::memset(&m, 0, sizeof m);
    m.x = x;
    m.y = y;
    m.value = value;
    g->motes_n++;
    return;
  }
}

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

// Rings: nothing is started; the contexts are whatever a test sets.
static u32 nova_kill_ctx, source_ctx;
void spawn_enemy_shockwave(game_state*, u32, f32, f32) {}
u32 ring_nova_kill_context() { return nova_kill_ctx; }
u32 ring_source_context() { return source_ctx; }
void ring_contexts_set(u32 nova_kill, u32 source) {
  nova_kill_ctx = nova_kill;
  source_ctx = source;
}

// Motes land in the first free entry; a defeat keeps only its bookkeeping.
void enemy_defeated(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == 0 || (e->flags & EF_DEAD)) return;
  if (e->type == EN_LANTERN) {
    e->flags |= EF_DEAD;
    e->hp = 0.0f;
    g->lanterns_broken += 1;
    return;
  }
  if (e->type > EN_ECLIPSE && enemy_death_rules(g, slot)) return;
  root_release(g, slot);
  e->flags |= EF_DEAD;
  e->hp = 0.0f;
  if (enemy_is_foe(e) && g->alive > 0) g->alive -= 1;
  g->kills += 1;
  if (e->flags & EF_ELITE) spawn_mote(g, 20, e->x, e->y);
  else if (enemy_types[e->type].xp > 0) spawn_mote(g, (u32)enemy_types[e->type].xp, e->x, e->y);
}

i32 spawn_ember(game_state* g, f32 x, f32 y, f32 vx, f32 vy) {
  for (u32 i = 0; i < 48; i++) {
    if (g->ember[i].life <= 0.0f) {
      g->ember[i] = ember{x, y, vx, vy, 4.0f, ++g->ember_serial};
      return (i32)i;
    }
  }
  g->ember_drops += 1;
  return -1;
}
