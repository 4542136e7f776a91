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
void roll_level_up_offers(game_state* g) {
  g->offer_n = 3;
  for (uint32_t i = 0; i < 4; i++) g->offers[i] = i < 3 ? i : 0;
}
void apply_offer(game_state*) {}
void banish_offer(game_state*) {}
void apply_chest(game_state*) {}
uint32_t evolution_ready_mask(const game_state*) { return 0; }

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

// Only the NOVAs that already ended count; a live ring's kills are not seen.
uint32_t run_had_mega_nova(const game_state* g) { return g->megas > 0 ? 1u : 0u; }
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

void bestiary_scan_view(game_state*) {}

void root_grow_tick(game_state*) {}
void player_trail_tick(game_state*, f32) {}
void tide_pull(game_state*, f32*, f32*, f32) {}

uint32_t item_max_level(uint32_t id) {
  if (id > 20) return 0;
  if (id < 8) return 8;
  return id == 16 ? 2 : 5;  // TWIN
}
// The catalogue's names, partners and the one-line texts of levels 1; the
// weapons' later level texts are not here.
static const char* const item_names[23] = {
    "LANCE", "FLARE", "ARC", "HALO", "SATELLITES", "FIREWORK", "STARFALL", "PRISM",
    "EMBER HEART", "SHELL", "VESSEL", "BLOOM", "CLOCKWORK", "LENS", "TAILWIND", "HOURGLASS",
    "TWIN", "DRIFT", "LODESTONE", "CLOVER", "CROWN", "+25 GOLD", "HEAL 30",
};
static const char* const item_first_texts[23] = {
    "Fires at the nearest enemy", "Fires where you face", "Slashes the side you face", "Burns enemies around you",
    "Lights orbit you", "Rockets arc overhead", "Light falls on random enemies", "Bounces around the screen",
    "+10% damage", "+1 armor, +10% knockback", "+20% max HP", "+0.2 HP per second", "-8% cooldown", "+10% area",
    "+10% projectile speed", "+10% duration", "+1 to every weapon's amount", "+10% move speed",
    "+30% pickup range", "+10% luck", "+8% XP", "Adds 25 gold to this run", "Restores 30 HP",
};
const char* item_name(uint32_t id) { return id < 23 ? item_names[id] : "?"; }
int32_t evolution_partner(uint32_t w) {
  static const int32_t partner[8] = {12, 14, 10, 11, 15, 13, 16, 9};
  return w < 8 ? partner[w] : -1;
}
const char* item_level_text(uint32_t id, uint32_t level) {
  if (id >= 23) return "";
  if (id >= 8) return item_first_texts[id];
  return level == 1 ? item_first_texts[id] : "";
}
uint32_t item_level(const game_state* g, uint32_t id) {
  if (id > 20) return 0;
  for (const weapon_slot& w : g->weapon_slot)
    if (w.id >= 0 && (uint32_t)w.id == id) return w.level;
  for (const passive_slot& p : g->passive_slot)
    if (p.id >= 0 && (uint32_t)p.id == id) return p.level;
  return 0;
}
const light_def light_defs[4] = {
    {0x37E0FF, 0, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},
    {0xFFC23D, 2, 120.0f, -0.1f, 0.0f, 0.0f, 0.0f, 0},
    {0xC8F4FF, 3, 100.0f, -0.1f, 0.0f, 1.0f, 0.2f, 0},
    {0xFFFFFF, 7, 100.0f, 0.0f, -0.3f, 0.0f, 0.0f, 1},
};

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

// Hit tests on the body circle only.
i32 enemy_hit_circle(game_state* g, u32 slot, u32, f32 x, f32 y, f32 r) {
  if (slot >= ENEMY_SLOTS || !enemy_is_live(&g->enemy_slot[slot])) return -1;
  const enemy_slot* e = &g->enemy_slot[slot];
  f32 dx = e->x - x, dy = e->y - y, rr = e->r + r;
  return dx * dx + dy * dy <= rr * rr ? 0 : -1;
}
i32 enemy_hit_rect(game_state* g, u32 slot, u32, f32 x0, f32 y0, f32 x1, f32 y1) {
  if (slot >= ENEMY_SLOTS || !enemy_is_live(&g->enemy_slot[slot])) return -1;
  const enemy_slot* e = &g->enemy_slot[slot];
  f32 cx = e->x < x0 ? x0 : (e->x > x1 ? x1 : e->x);
  f32 cy = e->y < y0 ? y0 : (e->y > y1 ? y1 : e->y);
  f32 dx = e->x - cx, dy = e->y - cy;
  return dx * dx + dy * dy <= e->r * e->r ? 0 : -1;
}
f32 enemy_distance_sq(game_state* g, u32 slot, f32 px, f32 py) {
  const enemy_slot* e = &g->enemy_slot[slot < ENEMY_SLOTS ? slot : 0];
  f32 dx = e->x - px, dy = e->y - py;
  return dx * dx + dy * dy;
}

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
