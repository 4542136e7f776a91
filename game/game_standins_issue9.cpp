/*
 * Gives root and tide creatures, weapon hit tests, rings, motes, defeats, embers and text overlays
 * their least behaviour over the game record. Root data sits in enemy_ext and is reached through
 * root_ext_get. knot_pair_spawn, low_bell_setup and enemy_defeated write enemy slots directly, and
 * enemy_defeated pays rewards through spawn_mote. The two ring contexts are file-static values.
 * ring_contexts_set writes them and the two getters return them, so a test must set them before
 * the code that reads them runs.
 */
#include "game/game_standins_issue9.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/enemies.h"
#include "game/game_standins.h"

// Root creatures: no records yet, so every root creature chases like an
// ordinary enemy; the pick always offers a GULLET and formations do nothing.
void root_setup(game_state*, u32) {}
void root_boss_setup(game_state*, u32) {}
void root_release(game_state*, u32) {}
f32 root_damage_factor(game_state*, u32) { return 1.0f; }
// The record is returned only when the slot holds a type from EN_GULLET to EN_FRUITBEARER and the
// record names slot + 1 as owner with the matching serial. This rejects data left by an earlier
// occupant of the slot. A zeroed record never matches, because slot + 1 is at least 1.
enemy_ext* root_ext_get(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return nullptr;
  const enemy_slot* e = &g->enemy_slot[slot];
  enemy_ext* x = &g->enemy_ext[slot];
  if (e->type < EN_GULLET || e->type > EN_FRUITBEARER) return nullptr;
  if (x->root.owner != slot + 1 || x->root.serial != e->serial) return nullptr;
  return x;
}
u32 root_step(game_state*, u32, f32*, f32*, f32) { return 0; }
void root_post_move(game_state*, u32) {}
void root_follow_move(game_state*, u32, f32, f32) {}
u32 root_pick_kind(game_state* g, i32) {
  // The draw is discarded, but spawn_rng still advances once per pick.
  rng_next(&g->spawn_rng);
  return EN_GULLET;
}
void root_formation_start(game_state*, u32, i32, u32) {}
void root_formation_tick(game_state*, f32) {}

// Tide creatures: they chase; a KNOT pair is two unlinked KNOTs; THE LOW BELL
// gets its boss hit points and nothing more.
u32 tide_step(game_state*, u32, f32*, f32*, f32) { return 0; }
void tide_release(game_state*, u32) {}
void tide_relocate(game_state*, u32) {}
void low_bell_setup(game_state* g, u32 slot) {
  enemy_slot* e = &g->enemy_slot[slot];
  // Hit points scale with the run level, so level 3 gives 1950 and level 0 gives none.
  e->hp = e->hp_max = 650.0f * (f32)g->level;
  e->p0 = 2.5f;
  e->p1 = 0.0f;
  e->aux = 9.0f;
}
void low_bell_step(game_state*, u32, f32) {}
i32 knot_pair_spawn(game_state* g, f32 x, f32 y, f32 dirx, f32 diry) {
  f32 len = std::sqrt(dirx * dirx + diry * diry);
  f32 ux = 1.0f, uy = 0.0f;
  // A direction shorter than 0.001 falls back to +x instead of dividing by nearly zero.
  if (len >= 0.001f) {
    ux = dirx / len;
    uy = diry / len;
  }
  // No KNOT is placed at 300 alive. alive is checked again before the second spawn, so the pair
  // can come out as a single KNOT.
  if (g->alive >= 300) return -1;
  // The KNOTs sit 42 units on either side of (x, y), across the heading. Heading (0, 5) gives u =
  // (0, 1), which puts them at (x - 42, y) and (x + 42, y). Only the first spawn's result is
  // returned.
  i32 a = enemy_spawn(g, EN_KNOT, x + 42.0f * -uy, y + 42.0f * ux);
  if (g->alive < 300) enemy_spawn(g, EN_KNOT, x - 42.0f * -uy, y - 42.0f * ux);
  return a;
}
f32 tide_contact(game_state*) { return 0.0f; }

// Hit tests on the body circle only.
i32 enemy_hit_circle(game_state* g, u32 slot, u32, f32 x, f32 y, f32 r) {
  // Returns 0 when the circles touch or overlap. For example, an enemy at (0, 0) with r 10 and a
  // probe at (15, 0) with r 5 give 225 <= 225, a hit. It returns -1 for a miss, a dead enemy or an
  // out-of-range slot. The mode argument is ignored.
  if (slot >= ENEMY_SLOTS || !enemy_is_live(&g->enemy_slot[slot])) return -1;
  const enemy_slot* e = &g->enemy_slot[slot];
  f32 dx = e->x - x, dy = e->y - y, rr = e->r + r;
  return dx * dx + dy * dy <= rr * rr ? 0 : -1;
}
i32 enemy_hit_rect(game_state* g, u32 slot, u32, f32 x0, f32 y0, f32 x1, f32 y1) {
  if (slot >= ENEMY_SLOTS || !enemy_is_live(&g->enemy_slot[slot])) return -1;
  const enemy_slot* e = &g->enemy_slot[slot];
  // Clamping the enemy centre into the rectangle gives the rectangle's nearest point, which
  // assumes x0 <= x1 and y0 <= y1. A centre inside the rectangle is at distance 0 and always hits.
  f32 cx = e->x < x0 ? x0 : (e->x > x1 ? x1 : e->x);
  f32 cy = e->y < y0 ? y0 : (e->y > y1 ? y1 : e->y);
  f32 dx = e->x - cx, dy = e->y - cy;
  return dx * dx + dy * dy <= e->r * e->r ? 0 : -1;
}
f32 enemy_distance_sq(game_state* g, u32 slot, f32 px, f32 py) {
  // An out-of-range slot reads slot 0 instead, and liveness is not checked.
  const enemy_slot* e = &g->enemy_slot[slot < ENEMY_SLOTS ? slot : 0];
  f32 dx = e->x - px, dy = e->y - py;
  return dx * dx + dy * dy;
}

// Rings: nothing is started; the contexts are whatever a test sets.
static u32 nova_kill_ctx, source_ctx;
void spawn_ring_limited(game_state*, u32, u32, u32, i32, f32, f32, f32, f32, f32) {}
void spawn_enemy_shockwave(game_state*, u32, f32, f32) {}
u32 ring_nova_kill_context() { return nova_kill_ctx; }
u32 ring_source_context() { return source_ctx; }
void ring_contexts_set(u32 nova_kill, u32 source) {
  nova_kill_ctx = nova_kill;
  source_ctx = source;
}

// Motes land in the first free entry; a defeat keeps only its bookkeeping.
void spawn_mote(game_state* g, u32 value, f32 x, f32 y) {
  // A zero value is dropped before the scan, because value 0 marks a free entry. When all 400
  // entries are taken, the mote is lost.
  if (value == 0) return;
  for (u32 i = 0; i < 400; i++) {
    if (g->mote[i].value == 0) {
      std::memset(&g->mote[i], 0, sizeof g->mote[i]);
      g->mote[i].value = value;
      g->mote[i].x = x;
      g->mote[i].y = y;
      return;
    }
  }
}
void enemy_defeated(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  enemy_slot* e = &g->enemy_slot[slot];
  // Empty slots and slots already EF_DEAD return, so a second call for the same defeat changes
  // nothing.
  if (e->type == 0 || (e->flags & EF_DEAD)) return;
  // A LANTERN only breaks: alive, kills and motes are left as they are.
  if (e->type == EN_LANTERN) {
    e->flags |= EF_DEAD;
    e->hp = 0.0f;
    g->lanterns_broken += 1;
    return;
  }
  // Types above EN_ECLIPSE go to enemy_death_rules first. A nonzero result ends the defeat before
  // the slot is marked dead.
  if (e->type > EN_ECLIPSE && enemy_death_rules(g, slot)) return;
  root_release(g, slot);
  e->flags |= EF_DEAD;
  e->hp = 0.0f;
  // alive drops only for foes and never below zero.
  if (enemy_is_foe(e) && g->alive > 0) g->alive -= 1;
  g->kills += 1;
  // An elite drops a 20-value mote in place of its type's xp. A type with xp of 0 or less drops
  // nothing.
  if (e->flags & EF_ELITE) spawn_mote(g, 20, e->x, e->y);
  else if (enemy_types[e->type].xp > 0) spawn_mote(g, (u32)enemy_types[e->type].xp, e->x, e->y);
}

void damage_player(game_state* g, f32 damage) {
  if (g->rmode != RMODE_PLAYING || g->stress || g->god) return;
  // hp is lowered without a clamp, and nothing follows when it reaches zero.
  g->hp -= damage;
}
i32 spawn_ember(game_state* g, f32 x, f32 y, f32 vx, f32 vy) {
  // The first entry whose life is at or below zero is reused, and the new ember gets the next
  // ember_serial. With all 48 in use, ember_drops counts the loss and -1 is returned.
  for (u32 i = 0; i < 48; i++) {
    if (g->ember[i].life <= 0.0f) {
      g->ember[i] = ember{x, y, vx, vy, 4.0f, ++g->ember_serial};
      return (i32)i;
    }
  }
  g->ember_drops += 1;
  return -1;
}

void spawn_particles_budgeted(game_state*, u32, i32, f32, f32, f32, f32, f32, f32) {}
void spawn_damage_number(game_state*, enemy_slot*, f32) {}
void show_banner(game_state* g, const char* text) {
  // A new banner is ignored while one is active. snprintf cuts the text to fit the buffer and
  // keeps it zero-terminated.
  if (g->banner.active) return;
  std::memset(&g->banner, 0, sizeof g->banner);
  g->banner.active = 1;
  g->banner.hold = 60;
  std::snprintf((char*)g->banner.text, sizeof g->banner.text, "%s", text);
}
void show_title_card(game_state* g, const char* title, const char* subtitle, u32 hold) {
  std::memset(&g->title_card, 0, sizeof g->title_card);
  g->title_card.active = 1;
  g->title_card.hold = hold;
  std::snprintf((char*)g->title_card.text, sizeof g->title_card.text, "%s", title);
  // A null subtitle leaves text2 as zeroed by the memset above.
  if (subtitle) std::snprintf((char*)g->title_card.text2, sizeof g->title_card.text2, "%s", subtitle);
}
