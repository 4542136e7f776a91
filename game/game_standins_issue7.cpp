/*
 * Gives the run systems the least behaviour that the run tick reads back from the game record: a
 * NOVA's charge, counters and screen feedback, player damage and death, dawn, and a few enemy
 * predicates. Most systems here leave the record untouched. Screen feedback goes through three
 * shared helpers. add_trauma caps the shake added against trauma_tick, request_flash keeps a
 * stronger flash that is still running, and request_slowmo fills a free or the oldest slow-motion
 * slot. damage_player hands over to player_down once hp reaches zero.
 */
#include "game/game_standins_issue7.h"

#include <cstdio>
#include <cstring>

#include "game/game_standins.h"
#include "platform/platform_standins.h"

// Only the record-level outcome of a NOVA that the run tick depends on:
// the charge, the counters, hit-stop, slow motion and the shake.
void activate_nova(game_state* g, u32 free_nova) {
  rumble_frame_request(2);
  if (!free_nova) {
    // Stress runs keep their charges. A free NOVA changes neither the charges nor the nova count.
    if (!g->stress) g->charges -= 1;
    g->novas += 1;
  }
  // These only raise the value, so a longer invulnerability or hit-stop already running is kept.
  // hitstop_len is reset to 3 every time.
  if (g->invuln < 0.8f) g->invuln = 0.8f;
  if (g->hitstop < 3) g->hitstop = 3;
  g->hitstop_len = 3;
  g->nova_fx_budget = 300;
  request_slowmo(g, 0.3f, 12, 21);
  // warp_t0 is written only when warp_t is raised, so a warp already above 0.6 keeps its start
  // value.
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
  // No damage is taken outside RMODE_PLAYING, in stress runs or with god set.
  if (g->rmode != RMODE_PLAYING || g->stress || g->god) return;
  g->hp -= damage;
  // hp is clamped to zero before player_down, so it never reads negative after a death.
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
  // A death after the night was cleared records cause 3; any other death records 1.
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

void spawn_popup_text(game_state*, u32, const char*, f32, f32) {}
void warp_stars_tick(game_state* g, f32 speed, f32) { g->warp_speed = speed; }
void fx_timers_tick(game_state*, f32) {}
void add_trauma(game_state* g, f32 amount) {
  // The total added against trauma_tick is capped at 0.6. With trauma_tick at 0.4,
  // add_trauma(0.55) adds only 0.2.
  f32 a = 0.6f - g->trauma_tick;
  if (amount < a) a = amount;
  // The negated test also returns on NaN, not just on a cap already reached.
  if (!(a > 0.0f)) return;
  g->trauma_tick += a;
  g->trauma += a;
  if (g->trauma > 1.0f) g->trauma = 1.0f;
}
void request_flash(game_state* g, u32 colour, u32 ticks, u32 keep_above) {
  u32 c = g->flash_colour;
  // The strength of the running flash is its channel sum scaled by the share of ticks left. For
  // example, colour 0x102030 sums to 16 + 32 + 48 = 96, and 3 of 6 ticks left gives 48. The u64
  // product keeps flash_left * sum from overflowing.
  u32 sum = ((c >> 16) & 0xFFu) + ((c >> 8) & 0xFFu) + (c & 0xFFu);
  u32 now = (g->flash_left && g->flash_len) ? (u32)((u64)g->flash_left * sum / g->flash_len) : 0u;
  // A new flash is refused while the running one is stronger than keep_above. An idle flash counts
  // as 0, so it always gives way.
  if (now > keep_above) return;
  g->flash_colour = colour;
  g->flash_left = g->flash_len = ticks;
}
void request_slowmo(game_state* g, f32 scale, u32 hold, u32 ease) {
  slowmo_slot* pick = nullptr;
  for (slowmo_slot& s : g->slowmo)
    if (s.hold == 0) {
      pick = &s;
      break;
    }
  // When every slot is still holding, the slot with the largest age is replaced. A tie keeps the
  // earliest slot, and the new entry starts at age 0.
  if (!pick) {
    pick = &g->slowmo[0];
    for (slowmo_slot& s : g->slowmo)
      if (s.age > pick->age) pick = &s;
  }
  *pick = {scale, hold, ease, 0};
}

// The night ends: the flags and the dawn look, nothing more.
void begin_dawn(game_state* g) {
  g->dawn = 1;
  g->cleared = 1;
  g->dawn_t = 0.0f;
  // Set only when no NOVA was counted before dawn.
  g->no_nova_clear = g->novas == 0 ? 1u : 0u;
  g->backdrop = 3;
}

void fire_weapons(game_state*, f32) {}
void move_projectiles(game_state*, f32) {}
void update_weapon_areas(game_state*, f32) {}
void stress_weapon_swap(game_state*, u32) {}
u32 count_live_projectiles(const game_state* g) {
  u32 n = 0;
  // A projectile counts as live while its kind is nonzero.
  for (const projectile& p : g->projectile) n += p.kind != 0;
  return n;
}

f32 cairn_slow_factor(const game_state*) { return 1.0f; }
// Live means a nonzero type with neither flag bit 0 nor flag bit 4 set.
u32 enemy_is_live(const enemy_slot* e) { return e->type != 0 && !(e->flags & ((1u << 0) | (1u << 4))); }
// Type 10 and any slot with flag bit 2 are never foes. enemy_defeated uses this to decide whether
// alive drops.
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
  // Both counters rise together, although no enemy slot is filled.
  g->eclipses_spawned += 1;
  g->eclipses += 1;
}
u32 night_phase(f32 seconds) { return (seconds >= 240.0f) + (seconds >= 480.0f) + (seconds >= 720.0f); }

void bestiary_scan_view(game_state*) {}

void root_grow_tick(game_state*) {}
void player_trail_tick(game_state*, f32) {}
void tide_pull(game_state*, f32*, f32*, f32) {}
