#include "game/game_standins.h"

#include <cstdio>
#include <cstring>

#include "game/effects.h"
#include "game/game_state.h"
#include "platform/platform_standins.h"
#include "platform/raster_add.h"
#include "platform/rumble.h"

// The run tick advances only its own tick counter.

void end_run(game_state* g, uint32_t cause) {
  g->end_cause = cause;
  g->t_end = g->t;
  g->rmode = RMODE_RESULTS;
  g->rmode_tick = 0;
  g->results_gen++;
}
void repel_burst(game_state*) {}
void roll_level_up_offers(game_state* g) {
  g->offer_n = 3;
  for (uint32_t i = 0; i < 4; i++) g->offers[i] = i < 3 ? i : 0;
}
void apply_offer(game_state*) {}
void banish_offer(game_state*) {}
void apply_chest(game_state*) {}
uint32_t evolution_ready_mask(const game_state*) { return 0; }

uint32_t ring_source_hostile;
uint32_t weapon_crit_hit;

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

void spawn_ring_limited(game_state*, u32, u32, u32, i32, f32, f32, f32, f32, f32) {}
void update_rings(game_state*, f32) {}

void update_motes(game_state*, u32, f32) {}
void update_pickups(game_state*, u32, f32) {}

void damage_player(game_state* g, f32 damage) {
  if (g->rmode != RMODE_PLAYING || g->stress || g->god) return;
  g->hp -= damage;
  if (g->hp <= 0.0f) {
    g->hp = 0.0f;
    player_down(g);
  }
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

void fire_weapons(game_state*, f32) {}
void move_projectiles(game_state*, f32) {}
void update_weapon_areas(game_state*, f32) {}
void stress_weapon_swap(game_state*, u32) {}
u32 count_live_projectiles(const game_state* g) {
  u32 n = 0;
  for (const projectile& p : g->projectile) n += p.kind != 0;
  return n;
}

f32 cairn_slow_factor(const game_state*) { return 1.0f; }
u32 enemy_is_live(const enemy_slot* e) { return e->type != 0 && !(e->flags & ((1u << 0) | (1u << 4))); }
u32 enemy_is_foe(const enemy_slot* e) { return e->type != 10 && !(e->flags & (1u << 2)); }
void enemy_grid_build(game_state*) {}
void enemy_move_tick(game_state*, f32) {}
void enemy_recycle_tick(game_state*) {}
void player_contact_tick(game_state*) {}
void enemy_purge_dead(game_state*) {}

void boss_tick(game_state*, f32) {}
void night_director_tick(game_state*, f32) {}
void night_event_start(game_state*, u32, u32, i32, u32) {}
// Counts the ECLIPSE as placed; nothing enters the pool.
void eclipse_spawn(game_state* g) {
  g->eclipses_spawned += 1;
  g->eclipses += 1;
}
u32 night_phase(f32 seconds) { return (seconds >= 240.0f) + (seconds >= 480.0f) + (seconds >= 720.0f); }

void bestiary_scan_view(game_state*) {}

void root_grow_tick(game_state*) {}
void player_trail_tick(game_state*, f32) {}
void tide_pull(game_state*, f32*, f32*, f32) {}

uint32_t item_max_level(uint32_t id) {
  if (id > 20) return 0;
  if (id < 8) return 8;
  return 5;
}
// Weapons take the first empty slot; nothing of their stats is filled yet.
void set_weapon_level(game_state* g, uint32_t id, uint32_t level) {
  if (level > 8) level = 8;
  for (weapon_slot& w : g->weapon_slot)
    if (w.id == (int32_t)id) {
      w.level = level;
      return;
    }
  for (weapon_slot& w : g->weapon_slot)
    if (w.id < 0) {
      std::memset(&w, 0, sizeof w);
      w.id = (int32_t)id;
      w.level = level;
      w.side = 1;
      return;
    }
}
void add_weapon(game_state* g, uint32_t id, uint32_t level) { set_weapon_level(g, id, level); }
void set_passive_level(game_state* g, uint32_t id, uint32_t level) {
  uint32_t cap = item_max_level(id);
  if (level < 1 || level > cap) level = cap;
  for (passive_slot& p : g->passive_slot)
    if (p.id == (int32_t)id) {
      p.level = level;
      return;
    }
  for (passive_slot& p : g->passive_slot)
    if (p.id < 0) {
      p.id = (int32_t)id;
      p.level = level;
      return;
    }
}
void evolve_weapon(game_state* g, uint32_t slot) {
  if (slot >= 6 || g->weapon_slot[slot].id < 0 || g->weapon_slot[slot].evolved) return;
  g->weapon_slot[slot].evolved = 1;
  g->weapon_slot[slot].level = 8;
  g->evolutions++;
}
void recompute_stats(game_state* g) {
  g->hp_max = 100.0f;
  g->greed = 1.0f;
}

// No enemy is placed yet.
int32_t enemy_spawn(game_state*, uint32_t, float, float) { return -1; }
void enemy_make_elite(game_state*, uint32_t) {}
void enemy_make_boss(game_state*, uint32_t) {}
uint32_t enemy_pick_type(game_state*, uint32_t, const int32_t*) { return 1; }
int32_t bestiary_count() { return 32; }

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
