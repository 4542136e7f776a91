// The root creatures. Sections: the record and its validity; helpers; set-up
// and growth; the step (GULLET, RUNNER, GRAFT, the swings) and the tail; the
// hooks (release, death, stagger, night reset, rebase, relocation); shapes
// (collision circles, their tests, the warned arcs); the night (pick,
// formations, script and trickle tables).
#include "game/root_creatures.h"

#include <cmath>
#include <cstring>

#include "game/enemies.h"
#include "game/nights.h"
#include "platform/raster.h"

// ---- The record and its validity ---------------------------------------------

u32 root_is_kind(u32 type) { return type >= EN_GULLET && type <= EN_FRUITBEARER ? 1u : 0u; }

static u32 tide_is_kind(u32 type) { return type >= EN_RILL && type <= EN_LOW_BELL ? 1u : 0u; }

u32 enemy_ext_valid(const game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return 0;
  const enemy_slot* e = &g->enemy_slot[slot];
  const enemy_ext* x = &g->enemy_ext[slot];
  if (root_is_kind(e->type)) return x->root.owner == slot + 1 && x->root.serial == e->serial ? 1u : 0u;
  if (tide_is_kind(e->type)) return x->tide.serial == e->serial ? 1u : 0u;
  return 0;
}

enemy_ext* root_ext_get(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS || !root_is_kind(g->enemy_slot[slot].type) || !enemy_ext_valid(g, slot)) return nullptr;
  return &g->enemy_ext[slot];
}

// ---- Helpers -------------------------------------------------------------------

namespace {

// Once dawn has come or the player has fallen the creatures stand and harm
// nothing.
bool night_over(const game_state* g) { return g->dawn != 0 || g->died != 0; }

enemy_ext_root* record(game_state* g, u32 slot) {
  enemy_ext* x = root_ext_get(g, slot);
  return x ? &x->root : nullptr;
}

f32 dist2(f32 ax, f32 ay, f32 bx, f32 by) {
  const f32 dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy;
}

// A clamp that takes NaN to the low end.
f32 clamp01(f32 v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Segments in use; the count may come back from a save.
u32 segments(const enemy_ext_root* r) { return r->orch_count < ROOT_SEGMENTS ? r->orch_count : ROOT_SEGMENTS; }

void clear_link(enemy_ext_root* r) {
  r->orch_target = 0;
  r->target_serial = 0;
}

// Live members of a kind (type matches, not dead), as the caps count them.
u32 live_count(const game_state* g, u32 type) {
  u32 n = 0;
  for (const enemy_slot& e : g->enemy_slot) n += e.type == type && !(e.flags & EF_DEAD);
  return n;
}

// The caps on live members of each kind: the trickle's grow with the night,
// the formations use the late ones.
const i32 LATE_MINUTE = 14;
u32 kind_cap(const game_state* g, u32 type, i32 minute) {
  switch (type) {
    case EN_GULLET: return 32;
    case EN_RUNNER: return minute < 2 ? 1u : 14u;
    case EN_GRAFT: return live_count(g, EN_FRUITBEARER) > 0 ? 2u : 3u;
    case EN_PENDULUM: return minute < 8 ? 2u : 5u;
    default: return 0;
  }
}

// Swing timings of the two swinging kinds.
struct swing_kind {
  f32 reach;        // px: the player this near starts a swing
  f32 windup;       // s
  f32 swing[2];     // s, by orch_alt
  f32 recover;      // s
  f32 rest;         // s of cooldown after the recovery
  bool recover_moves;
};
const swing_kind pendulum_swing = {220.0f, 1.15f, {1.3f, 1.3f}, 0.8f, 2.2f, false};
const swing_kind fruitbearer_swing = {320.0f, 1.4f, {2.6f, 1.8f}, 1.0f, 1.75f, true};

// Geometry of the shapes, px and radians.
const f32 WEIGHT_DIST = 54.0f, WEIGHT_R = 10.0f, WEIGHT_ARC = 0.95f;
const f32 HAND_DIST = 100.0f, HAND_R = 14.0f, HAND_SPREAD = 0.65f, HAND_SWEEP = 0.7f;
const f32 BOUGH_R = 9.0f, BOUGH_SPREAD = 0.7f, BOUGH_FIRST = 34.0f, BOUGH_STEP = 16.0f;
const f32 SEGMENT_R = 5.5f, SEGMENT_GAP = 9.0f;

}  // namespace

// ---- Set-up and growth ---------------------------------------------------------

void root_setup(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  const enemy_slot* e = &g->enemy_slot[slot];
  if (!root_is_kind(e->type) || enemy_ext_valid(g, slot)) return;
  u32 records = 0;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) records += root_ext_get(g, i) != nullptr;
  if (records >= ROOT_RECORDS_MAX) return;
  enemy_ext_root* r = &g->enemy_ext[slot].root;
  std::memset(r, 0, sizeof *r);
  r->serial = e->serial;
  r->owner = slot + 1;
  r->orch_anchor_x = e->x;
  r->orch_anchor_y = e->y;
  for (u32 k = 0; k < ROOT_SEGMENTS; k++) {
    r->orch_seg_x[k] = e->x;
    r->orch_seg_y[k] = e->y;
  }
  if (e->type == EN_PENDULUM) r->orch_cooldown = 2.5f;
  if (e->type == EN_FRUITBEARER) r->orch_cooldown = 2.0f;
}

void root_boss_setup(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS || g->enemy_slot[slot].type != EN_FRUITBEARER) return;
  root_setup(g, slot);
  creature_night_state* c = &g->creatures;
  if (c->orchard_set) return;
  const enemy_slot* e = &g->enemy_slot[slot];
  c->orchard_set = 1;
  c->orchard_serial = e->serial;
  c->orchard_budget = 0.15f * e->hp_max;
}

f32 root_damage_factor(game_state* g, u32 slot) {
  const enemy_ext_root* r = record(g, slot);
  return r && g->enemy_slot[slot].type == EN_GULLET && r->orch_grown ? 0.8f : 1.0f;
}

// A fed GULLET grows at the start of the next tick: tougher and larger, but
// never healed.
void root_grow_tick(game_state* g) {
  if (night_over(g) || g->stasis > 0.0f) return;
  for (u32 slot = 0; slot < ENEMY_SLOTS; slot++) {
    enemy_ext_root* r = record(g, slot);
    enemy_slot* e = &g->enemy_slot[slot];
    if (!r || (e->flags & EF_DEAD) || r->orch_phase != ROOT_FED) continue;
    e->hp_max *= 1.25f;
    e->r *= 1.35f;
    const f32 resist = e->resist + 0.18f;
    e->resist = resist < 0.8f ? resist : 0.8f;
    r->orch_phase = ROOT_IDLE;
    r->orch_grown = 1;
    g->creatures.orchard_grows += 1;
  }
}

// ---- The step ----------------------------------------------------------------

namespace {

void chase_velocity(const game_state* g, const enemy_slot* e, f32* vx, f32* vy) {
  const f32 dx = g->x - e->x, dy = g->y - e->y;
  const f32 d = std::sqrt(dx * dx + dy * dy);
  *vx = *vy = 0.0f;
  if (!(d > 0.0f)) return;  // on the player: no direction to chase in
  f32 spd = e->speed;
  if ((e->flags & EF_BOSS) && d > 500.0f) spd *= 2.0f;
  *vx = dx / d * spd;
  *vy = dy / d * spd;
}

// 1 when the GULLET stands (feeding or fed).
bool gullet_step(enemy_slot* e, enemy_ext_root* r, f32 dt) {
  if (r->orch_phase == ROOT_FEEDING) {
    e->kb_t = 0.0f;
    r->orch_timer -= dt;
    if (r->orch_timer <= 0.0f) r->orch_phase = ROOT_FED;
    return true;
  }
  return r->orch_phase == ROOT_FED;
}

void runner_step(enemy_ext_root* r, f32 dt) {
  r->orch_timer += dt;
  if (r->orch_timer >= 0.18f && r->orch_count < ROOT_SEGMENTS) {
    r->orch_count += 1;
    r->orch_timer -= 0.18f;
  }
}

// How many GRAFTs other than `except` hold a link to the slot.
u32 grafts_linked_to(game_state* g, u32 host, u32 except) {
  const u32 serial = g->enemy_slot[host].serial;
  u32 n = 0;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    if (i == except || g->enemy_slot[i].type != EN_GRAFT) continue;
    const enemy_ext_root* r = record(g, i);
    n += r && r->orch_target == host + 1 && r->target_serial == serial;
  }
  return n;
}

// A host a GRAFT may feed: live, damaged, near, never a lantern, an ECLIPSE
// or another GRAFT, and of the boss class only the orchard's FRUITBEARER
// while its budget lasts. Search and link test share the bound, so a host
// exactly at the edge is both found and kept.
const f32 GRAFT_REACH2 = 26896.0f;  // 164 px
bool graft_host_ok(const game_state* g, const enemy_slot* graft, u32 host, u32 serial, u32 graft_slot) {
  if (host >= ENEMY_SLOTS || host == graft_slot) return false;
  const enemy_slot* h = &g->enemy_slot[host];
  if (!enemy_is_live(h) || h->serial != serial) return false;
  if (h->type == EN_ECLIPSE || h->type == EN_LANTERN || h->type == EN_GRAFT) return false;
  if (!(h->hp < h->hp_max) || !(dist2(graft->x, graft->y, h->x, h->y) <= GRAFT_REACH2)) return false;
  if (h->flags & EF_BOSS) {
    const creature_night_state* c = &g->creatures;
    return h->type == EN_FRUITBEARER && h->serial == c->orchard_serial && c->orchard_budget > 0.0f;
  }
  return true;
}

void graft_search(game_state* g, u32 slot, const enemy_slot* e, enemy_ext_root* r) {
  i32 best = -1;
  f32 best_d = GRAFT_REACH2;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot* h = &g->enemy_slot[i];
    if (!graft_host_ok(g, e, i, h->serial, slot)) continue;
    const f32 d = dist2(e->x, e->y, h->x, h->y);
    if (best >= 0 && !(d < best_d)) continue;
    if (h->type == EN_FRUITBEARER && grafts_linked_to(g, i, slot) >= 2) continue;
    best = (i32)i;
    best_d = d;
  }
  if (best >= 0) {
    r->orch_target = (u32)best + 1;
    r->target_serial = g->enemy_slot[best].serial;
  }
}

// 1 when the GRAFT stands (linked).
bool graft_step(game_state* g, u32 slot, enemy_slot* e, enemy_ext_root* r, f32 dt) {
  if (!(e->hp > 1.0f)) {
    clear_link(r);
    return false;
  }
  if (r->orch_target != 0 && !graft_host_ok(g, e, r->orch_target - 1, r->target_serial, slot)) clear_link(r);
  r->orch_cooldown -= dt;
  if (r->orch_cooldown < 0.0f) r->orch_cooldown = 0.0f;
  if (r->orch_target == 0 && r->orch_cooldown <= 0.0f) {
    graft_search(g, slot, e, r);
    r->orch_cooldown = 0.4f;
  }
  if (r->orch_target == 0) return false;
  e->kb_t = 0.0f;
  enemy_slot* h = &g->enemy_slot[r->orch_target - 1];
  creature_night_state* c = &g->creatures;
  const bool orchard = h->type == EN_FRUITBEARER && (h->flags & EF_BOSS);
  f32 t = e->hp - 1.0f;
  if (h->hp_max - h->hp < t) t = h->hp_max - h->hp;
  if (8.0f * dt < t) t = 8.0f * dt;
  if (orchard && c->orchard_budget < t) t = c->orchard_budget;
  if (t > 0.0f) {
    e->hp -= t;
    h->hp += t;
    c->orchard_transfers += 1;
    if (orchard) {
      const f32 left = c->orchard_budget - t;
      c->orchard_budget = left > 0.0f ? left : 0.0f;
      c->orchard_healed += t;
    }
  } else {
    clear_link(r);
  }
  return true;
}

// Of the 64 directions k 2 pi / 64, the one nearest the vector (the first on
// a tie).
f32 swing_aim(f32 dx, f32 dy) {
  u32 best_k = 0;
  f32 best = 0.0f;
  for (u32 k = 0; k < 64; k++) {
    const f32 a = (f32)k * k_two_pi / 64.0f;
    const f32 dot = fast_cos(a) * dx + fast_sin(a) * dy;
    if (k == 0 || dot > best) {
      best = dot;
      best_k = k;
    }
  }
  return (f32)best_k * k_two_pi / 64.0f;
}

// 1 when the swinging creature stands this tick.
bool swing_step(const game_state* g, enemy_slot* e, enemy_ext_root* r, f32 dt) {
  const swing_kind* s = e->type == EN_FRUITBEARER ? &fruitbearer_swing : &pendulum_swing;
  switch (r->orch_phase) {
    case ROOT_IDLE: {
      r->orch_cooldown -= dt;
      const f32 dx = g->x - e->x, dy = g->y - e->y;
      if (!(r->orch_cooldown <= 0.0f) || !(dx * dx + dy * dy <= s->reach * s->reach)) return false;
      r->orch_aim = swing_aim(dx, dy);
      r->orch_phase = ROOT_WINDUP;
      r->orch_timer = s->windup;
      return true;
    }
    case ROOT_WINDUP:
    case ROOT_SWING:
      e->kb_t = 0.0f;
      r->orch_timer -= dt;
      if (r->orch_timer <= 0.0f) {
        if (r->orch_phase == ROOT_WINDUP) {
          r->orch_phase = ROOT_SWING;
          r->orch_timer = s->swing[r->orch_alt ? 1 : 0];
        } else {
          r->orch_phase = ROOT_RECOVER;
          r->orch_timer = s->recover;
          if (e->type == EN_FRUITBEARER) r->orch_alt = r->orch_alt ? 0u : 1u;
        }
      }
      return true;
    case ROOT_RECOVER:
      r->orch_timer -= dt;
      if (r->orch_timer <= 0.0f) {
        r->orch_phase = ROOT_IDLE;
        r->orch_cooldown = s->rest;
      }
      return !s->recover_moves;
    default: return false;  // a phase of another kind: it chases
  }
}

}  // namespace

u32 root_step(game_state* g, u32 slot, f32* vx, f32* vy, f32 dt) {
  enemy_ext_root* r = record(g, slot);
  if (!r) return 0;
  enemy_slot* e = &g->enemy_slot[slot];
  *vx = *vy = 0.0f;
  if (night_over(g) || (e->flags & (EF_DEAD | EF_FADE)) || g->stasis > 0.0f) return 1;
  bool stand = false;
  switch (e->type) {
    case EN_GULLET: stand = gullet_step(e, r, dt); break;
    case EN_RUNNER: runner_step(r, dt); break;
    case EN_GRAFT: stand = graft_step(g, slot, e, r, dt); break;
    default: stand = swing_step(g, e, r, dt); break;
  }
  if (stand) return 1;
  if (e->kb_t > 0.0f && !(e->flags & EF_BOSS)) {
    *vx = e->kbx * e->kb_t / 0.15f;
    *vy = e->kby * e->kb_t / 0.15f;
    e->kb_t = e->kb_t - dt > 0.0f ? e->kb_t - dt : 0.0f;
    return 1;
  }
  chase_velocity(g, e, vx, vy);
  return 1;
}

// A RUNNER's tail follows the body link by link; the anchor keeps the
// position after the move.
void root_post_move(game_state* g, u32 slot) {
  enemy_ext_root* r = record(g, slot);
  if (!r) return;
  const enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == EN_RUNNER) {
    f32 lx = e->x, ly = e->y;
    for (u32 k = 0; k < segments(r); k++) {
      const f32 dx = r->orch_seg_x[k] - lx, dy = r->orch_seg_y[k] - ly;
      const f32 d = std::sqrt(dx * dx + dy * dy);
      if (d > SEGMENT_GAP) {
        r->orch_seg_x[k] = lx + dx / d * SEGMENT_GAP;
        r->orch_seg_y[k] = ly + dy / d * SEGMENT_GAP;
      }
      lx = r->orch_seg_x[k];
      ly = r->orch_seg_y[k];
    }
  }
  r->orch_anchor_x = e->x;
  r->orch_anchor_y = e->y;
}

// ---- Hooks -------------------------------------------------------------------

void root_release(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  if (enemy_ext* x = root_ext_get(g, slot)) std::memset(x, 0, sizeof *x);
  const u32 serial = g->enemy_slot[slot].serial;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    // Only a root creature has a record; the kind is the cheap test, and on
    // the other nights every death runs this loop.
    if (!root_is_kind(g->enemy_slot[i].type)) continue;
    enemy_ext_root* r = record(g, i);
    if (r && r->orch_target == slot + 1 && r->target_serial == serial) clear_link(r);
  }
}

// A GULLET near an ordinary death starts to feed; never more than two feed
// at once, and a NOVA's kills feed nobody.
void root_on_death(game_state* g, u32 slot, u32 may_feed) {
  if (slot >= ENEMY_SLOTS) return;
  const enemy_slot* dying = &g->enemy_slot[slot];
  if ((dying->flags & (EF_ELITE | EF_BOSS)) || dying->type == EN_LANTERN || !may_feed || night_over(g) ||
      g->stasis > 0.0f) {
    root_release(g, slot);
    return;
  }
  // The release (the record cleared, then every link to the slot cut) and
  // the search for a GULLET to feed share one pass over the pool: a death
  // burst under a NOVA runs this for every foe. Cutting a link touches
  // nothing the search reads.
  if (enemy_ext* x = root_ext_get(g, slot)) std::memset(x, 0, sizeof *x);
  const u32 serial = dying->serial;
  u32 busy = 0;
  i32 best = -1;
  f32 best_d = 10816.0f;  // 104 px, exclusive
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot* e = &g->enemy_slot[i];
    if (!root_is_kind(e->type)) continue;
    enemy_ext_root* r = record(g, i);
    if (!r) continue;
    if (r->orch_target == slot + 1 && r->target_serial == serial) clear_link(r);
    if (e->type != EN_GULLET) continue;
    if (r->orch_phase == ROOT_FEEDING || r->orch_phase == ROOT_FED) busy++;
    if (i == slot || (e->flags & (EF_DEAD | EF_BOSS | EF_FADE)) || r->orch_phase != ROOT_IDLE || r->orch_grown)
      continue;
    const f32 d = dist2(e->x, e->y, dying->x, dying->y);
    if (d < best_d) {
      best = (i32)i;
      best_d = d;
    }
  }
  if (best < 0 || busy >= 2) return;
  enemy_ext_root* r = &g->enemy_ext[best].root;
  r->orch_phase = ROOT_FEEDING;
  r->orch_timer = 1.35f;
  g->enemy_slot[best].kb_t = 0.0f;
  g->creatures.orchard_feeds += 1;
}

void root_stagger(game_state* g, u32 slot) {
  enemy_ext_root* r = record(g, slot);
  if (!r) return;
  clear_link(r);
  if (g->enemy_slot[slot].type == EN_GULLET) {
    r->orch_phase = ROOT_IDLE;
    r->orch_timer = 0.0f;
    return;
  }
  r->orch_phase = ROOT_RECOVER;
  r->orch_timer = 1.0f;
  r->orch_cooldown = 2.0f;
}

void root_night_reset(game_state* g) {
  creature_night_state* c = &g->creatures;
  c->formation = FORMATION_NONE;
  c->form_done = 0;
  c->form_t = 0.0f;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    enemy_ext_root* r = record(g, i);
    if (!r) continue;
    clear_link(r);
    r->orch_count = 0;
    r->orch_timer = 0.0f;
  }
}

namespace {

// Moves a record's anchor and all six segment points.
void shift_points(enemy_ext_root* r, f32 dx, f32 dy) {
  r->orch_anchor_x += dx;
  r->orch_anchor_y += dy;
  for (u32 k = 0; k < ROOT_SEGMENTS; k++) {
    r->orch_seg_x[k] += dx;
    r->orch_seg_y[k] += dy;
  }
}

}  // namespace

void root_rebase(game_state* g, f32 dx, f32 dy) {
  creature_night_state* c = &g->creatures;
  if (c->formation != FORMATION_NONE) {
    c->form_x -= dx;
    c->form_y -= dy;
  }
  for (u32 i = 0; i < ENEMY_SLOTS; i++)
    if (enemy_ext_root* r = record(g, i)) shift_points(r, -dx, -dy);
}

void root_follow_move(game_state* g, u32 slot, f32 old_x, f32 old_y) {
  enemy_ext_root* r = record(g, slot);
  if (!r) return;
  const enemy_slot* e = &g->enemy_slot[slot];
  shift_points(r, e->x - old_x, e->y - old_y);
  clear_link(r);
  if (r->orch_phase != ROOT_IDLE) {
    r->orch_phase = ROOT_IDLE;
    r->orch_timer = 0.0f;
    r->orch_cooldown = 2.0f;
  }
}

// ---- Shapes ------------------------------------------------------------------

namespace {

struct circle_sink {
  collision_circle* out;
  i32 max;
  i32 n;
};

void put(circle_sink* s, f32 x, f32 y, f32 r, u32 hurts) {
  if (s->n < s->max) s->out[s->n++] = collision_circle{x, y, r, hurts};
}

// A circle at distance d from the body along angle a.
void put_at(circle_sink* s, const enemy_slot* e, f32 a, f32 d, f32 r, u32 hurts) {
  put(s, e->x + d * fast_cos(a), e->y + d * fast_sin(a), r, hurts);
}

// THE FRUITBEARER's two boughs: six circles along each of two lines.
void put_boughs(circle_sink* s, const enemy_slot* e, f32 aim, u32 hurts) {
  for (f32 a : {aim - BOUGH_SPREAD, aim + BOUGH_SPREAD}) {
    const f32 ca = fast_cos(a), sa = fast_sin(a);
    for (u32 k = 0; k < 6; k++) {
      const f32 d = BOUGH_FIRST + BOUGH_STEP * (f32)k;
      put(s, e->x + d * ca, e->y + d * sa, BOUGH_R, hurts);
    }
  }
}

// The hands' sweep: -0.7 before, 0.7 after, linear between.
f32 hand_sweep(f32 u) {
  if (u < 0.0f) return -HAND_SWEEP;
  if (u > 1.0f) return HAND_SWEEP;
  return HAND_SWEEP * (2.0f * u - 1.0f);
}

}  // namespace

i32 root_hit_circles(game_state* g, u32 slot, collision_circle out[], i32 max) {
  if (slot >= ENEMY_SLOTS || max < 1) return 0;
  const enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == 0 || (e->flags & EF_DEAD)) return 0;
  circle_sink s = {out, max, 0};
  if (night_over(g)) {
    put(&s, e->x, e->y, e->r, 0);
    return s.n;
  }
  const enemy_ext_root* r = record(g, slot);
  const u32 phase = r ? r->orch_phase : ROOT_IDLE;
  const bool pendulum_swinging = r && e->type == EN_PENDULUM && phase >= ROOT_WINDUP && phase <= ROOT_RECOVER;
  put(&s, e->x, e->y, e->r, pendulum_swinging ? 0u : 1u);
  if (!r) return s.n;
  if (e->type == EN_RUNNER) {
    for (u32 k = 0; k < segments(r); k++) put(&s, r->orch_seg_x[k], r->orch_seg_y[k], SEGMENT_R, 1);
  } else if (pendulum_swinging) {
    if (phase == ROOT_WINDUP) {
      put_at(&s, e, r->orch_aim - WEIGHT_ARC, WEIGHT_DIST, WEIGHT_R, 0);
    } else if (phase == ROOT_SWING) {
      const f32 f = clamp01(1.0f - r->orch_timer / 1.3f);
      put_at(&s, e, r->orch_aim + WEIGHT_ARC * (2.0f * f - 1.0f), WEIGHT_DIST, WEIGHT_R, 1);
    } else {
      put_at(&s, e, r->orch_aim + WEIGHT_ARC, WEIGHT_DIST, WEIGHT_R, 0);
    }
  } else if (e->type == EN_FRUITBEARER && (phase == ROOT_WINDUP || phase == ROOT_SWING)) {
    const bool swing = phase == ROOT_SWING;
    if (r->orch_alt) {
      if (swing) put_boughs(&s, e, r->orch_aim, 1);
    } else {
      const f32 u = swing ? 2.0f * clamp01(1.0f - r->orch_timer / 2.6f) : 0.0f;
      put_at(&s, e, r->orch_aim - HAND_SPREAD + hand_sweep(u), HAND_DIST, HAND_R, swing && u < 1.0f);
      put_at(&s, e, r->orch_aim + HAND_SPREAD + hand_sweep(u - 1.0f), HAND_DIST, HAND_R, swing && u >= 1.0f);
    }
  }
  return s.n;
}

// The disc (x, y, r) touches the circle (cx, cy, cr).
static bool circle_touches(f32 cx, f32 cy, f32 cr, f32 x, f32 y, f32 r) {
  const f32 rr = r + cr;
  return dist2(cx, cy, x, y) <= rr * rr;
}

u32 root_circle_hit(game_state* g, u32 slot, u32 hurting_only, f32 x, f32 y, f32 r) {
  // The RUNNERs, the night's most numerous creature with more than a body,
  // straight from the record: before dawn their body and segments all hurt,
  // so the answer is the one the list below would give, without the list.
  if (slot < ENEMY_SLOTS && g->enemy_slot[slot].type == EN_RUNNER && !night_over(g)) {
    const enemy_slot* e = &g->enemy_slot[slot];
    if (e->flags & EF_DEAD) return 0;
    if (circle_touches(e->x, e->y, e->r, x, y, r)) return 1;
    const enemy_ext_root* rec = record(g, slot);
    if (!rec) return 0;
    for (u32 k = 0; k < segments(rec); k++)
      if (circle_touches(rec->orch_seg_x[k], rec->orch_seg_y[k], SEGMENT_R, x, y, r)) return 1;
    return 0;
  }
  collision_circle c[ROOT_CIRCLES_MAX];
  const i32 n = root_hit_circles(g, slot, c, ROOT_CIRCLES_MAX);
  for (i32 i = 0; i < n; i++) {
    if (hurting_only && !c[i].hurts) continue;
    if (circle_touches(c[i].x, c[i].y, c[i].r, x, y, r)) return 1;
  }
  return 0;
}

u32 root_rect_hit(game_state* g, u32 slot, f32 x0, f32 y0, f32 x1, f32 y1) {
  collision_circle c[ROOT_CIRCLES_MAX];
  const i32 n = root_hit_circles(g, slot, c, ROOT_CIRCLES_MAX);
  for (i32 i = 0; i < n; i++) {
    const f32 px = c[i].x < x0 ? x0 : (c[i].x > x1 ? x1 : c[i].x);
    const f32 py = c[i].y < y0 ? y0 : (c[i].y > y1 ? y1 : c[i].y);
    if (dist2(c[i].x, c[i].y, px, py) <= c[i].r * c[i].r) return 1;
  }
  return 0;
}

// Without circles (a free or dead slot) the answer is the slot's stored
// centre, and outside the pool the point itself.
void root_nearest_point(game_state* g, u32 slot, f32* ox, f32* oy, f32 x, f32 y) {
  collision_circle c[ROOT_CIRCLES_MAX];
  const i32 n = root_hit_circles(g, slot, c, ROOT_CIRCLES_MAX);
  *ox = slot < ENEMY_SLOTS ? g->enemy_slot[slot].x : x;
  *oy = slot < ENEMY_SLOTS ? g->enemy_slot[slot].y : y;
  f32 best = 0.0f;
  for (i32 i = 0; i < n; i++) {
    const f32 d = dist2(c[i].x, c[i].y, x, y);
    if (i == 0 || d < best) {
      best = d;
      *ox = c[i].x;
      *oy = c[i].y;
    }
  }
}

// The shapes' extent, from the constants root_hit_circles places its
// circles with: no circle centre lies farther than `centre` from the body's
// centre, and no circle reaches farther than `edge`, in any phase. A RUNNER's
// segments are stored points, not placed from the body, so it has no bound.
u32 root_shape_bound(const enemy_slot* e, f32* centre, f32* edge) {
  f32 c = 0.0f, reach = 0.0f;
  switch (e->type) {
    case EN_GULLET:
    case EN_GRAFT: break;
    case EN_PENDULUM:
      c = WEIGHT_DIST;
      reach = WEIGHT_DIST + WEIGHT_R;
      break;
    case EN_FRUITBEARER: {
      const f32 bough = BOUGH_FIRST + 5.0f * BOUGH_STEP;
      c = bough > HAND_DIST ? bough : HAND_DIST;
      reach = bough + BOUGH_R > HAND_DIST + HAND_R ? bough + BOUGH_R : HAND_DIST + HAND_R;
      break;
    }
    default: return 0;
  }
  *centre = c;
  *edge = e->r > reach ? e->r : reach;
  return 1;
}

// The warned arc of a winding-up or swinging creature. These circles only
// warn, so none of them hurts.
i32 root_swing_circles(game_state* g, u32 slot, collision_circle out[], i32 max) {
  const enemy_ext_root* r = record(g, slot);
  if (!r || max < 1 || night_over(g)) return 0;
  const enemy_slot* e = &g->enemy_slot[slot];
  if (r->orch_phase != ROOT_WINDUP && r->orch_phase != ROOT_SWING) return 0;
  circle_sink s = {out, max, 0};
  if (e->type == EN_PENDULUM) {
    for (u32 k = 0; k < 7; k++)
      put_at(&s, e, r->orch_aim - WEIGHT_ARC + (f32)k * 0.31666666f, WEIGHT_DIST, WEIGHT_R, 0);
  } else if (e->type == EN_FRUITBEARER && r->orch_alt) {
    put_boughs(&s, e, r->orch_aim, 0);
  } else if (e->type == EN_FRUITBEARER) {
    for (f32 side : {-HAND_SPREAD, HAND_SPREAD})
      for (u32 k = 0; k < 7; k++)
        put_at(&s, e, r->orch_aim + side - HAND_SWEEP + (f32)k * 0.23333333f, HAND_DIST, HAND_R, 0);
  }
  return s.n;
}

// ---- The night -----------------------------------------------------------------

namespace {

// The trickle's kinds in pick order, with their weight and the minute from
// which they come.
struct pick_row {
  u32 type;
  u32 weight;
  i32 from_minute;
};
const pick_row pick_rows[4] = {
    {EN_GULLET, 65, 0}, {EN_RUNNER, 25, 1}, {EN_GRAFT, 7, 4}, {EN_PENDULUM, 10, 6}};

// A formation member, unless the pool or the kind is full.
void place_member(game_state* g, u32 type, f32 x, f32 y) {
  if (g->alive >= ENEMY_ALIVE_CAP || live_count(g, type) >= kind_cap(g, type, LATE_MINUTE)) return;
  enemy_spawn_checked(g, type, x, y);
}

const f32 side_dx[4] = {0.0f, 1.0f, 0.0f, -1.0f};
const f32 side_dy[4] = {-1.0f, 0.0f, 1.0f, 0.0f};

}  // namespace

u32 root_pick_kind(game_state* g, i32 minute) {
  u32 w[4];
  u32 total = 0;
  for (u32 i = 0; i < 4; i++) {
    const pick_row& p = pick_rows[i];
    const bool open = minute >= p.from_minute && live_count(g, p.type) < kind_cap(g, p.type, minute);
    w[i] = open ? p.weight : 0u;
    total += w[i];
  }
  if (total == 0) return 0;
  u32 r = rng_pick(&g->spawn_rng, total);
  for (u32 i = 0; i < 4; i++) {
    if (w[i] > r) return pick_rows[i].type;
    r -= w[i];
  }
  return 0;
}

void root_formation_start(game_state* g, u32 formation, i32 count, u32 side) {
  creature_night_state* c = &g->creatures;
  if (c->formation != FORMATION_NONE || g->dawn) return;
  if (formation != FORMATION_GULLET_ROWS && formation != FORMATION_RUNNER_LINE) return;
  const i32 lo = formation == FORMATION_GULLET_ROWS ? 8 : 2, hi = formation == FORMATION_GULLET_ROWS ? 14 : 4;
  c->form_done = 0;
  c->formation = formation;
  c->form_side = side & 3;
  c->form_count = (u32)(count < lo ? lo : (count > hi ? hi : count));
  c->form_t = 0.0f;
  c->form_x = g->x;
  c->form_y = g->y;
}

// Members come from the middle of the formation's side of the view, spread
// across it.
void root_formation_tick(game_state* g, f32 dt) {
  creature_night_state* c = &g->creatures;
  if (c->formation == FORMATION_NONE || g->stasis > 0.0f || g->dawn) return;
  c->form_t -= dt;
  if (c->form_t > 0.0f) return;
  const f32 dx = side_dx[c->form_side & 3], dy = side_dy[c->form_side & 3];
  const f32 sx = c->form_x + 352.0f * dx, sy = c->form_y + 252.0f * dy;
  const i64 count = c->form_count, done = c->form_done;
  if (c->formation == FORMATION_GULLET_ROWS) {
    const i64 n = count - done < 4 ? (count - done > 0 ? count - done : 0) : 4;
    for (i64 k = 0; k < n; k++) {
      const f32 o = ((f32)k - 1.5f) * 38.0f;
      place_member(g, EN_GULLET, sx - dy * o, sy + dx * o);
    }
    c->form_done = (u32)(done + n);
    c->form_t = 0.7f;
    if (done + n >= count) c->formation = FORMATION_NONE;
  } else if (c->formation == FORMATION_RUNNER_LINE) {
    if (done < count) {
      const f32 o = ((f32)done - ((f32)count - 1.0f) / 2.0f) * 105.0f;
      place_member(g, EN_RUNNER, sx - dy * o, sy + dx * o);
      c->form_t = done + 1 < count ? 1.2f : 3.0f;
    } else {
      const f32 o = done == count ? -145.0f : 145.0f;
      place_member(g, EN_PENDULUM, sx - dy * o, sy + dx * o);
      c->form_t = 1.5f;
    }
    c->form_done = (u32)(done + 1);
    if (done + 1 >= count + 2) c->formation = FORMATION_NONE;
  } else {
    c->formation = FORMATION_NONE;
  }
}

namespace {

#define NE_FILL {1e9f, 0, 0, 0}
constexpr night_event orchard_script[NIGHT_EVENT_ROWS] = {
    {0, EV_LANTERNS, EN_LANTERN, 3}, {75, EV_ELITE, EN_GULLET, 1},      {150, EV_SWARM, EN_GULLET, 8},
    {240, EV_ELITE, EN_GRAFT, 1},    {300, EV_BOSS, EN_WARDEN, 1},      {390, EV_ELITE, EN_PENDULUM, 1},
    {450, EV_PACK, EN_RUNNER, 3},    {525, EV_SWARM, EN_GULLET, 12},    {600, EV_BOSS, EN_FRUITBEARER, 1},
    {660, EV_ELITE, EN_RUNNER, 1},   {705, EV_SWARM, EN_GULLET, 14},    {765, EV_PACK, EN_RUNNER, 4},
    {840, EV_PACK, EN_RUNNER, 4},    NE_FILL, NE_FILL, NE_FILL, NE_FILL, NE_FILL, NE_FILL, NE_FILL, NE_FILL,
    NE_FILL, NE_FILL,
};
#undef NE_FILL
static_assert(night_schedule_rows_used(orchard_script) == 13);
static_assert(night_schedule_sane(orchard_script));

constexpr i32 orchard_target[15] = {8, 10, 14, 18, 20, 22, 24, 28, 30, 34, 26, 36, 40, 44, 46};

}  // namespace

const night_event* root_night_script() { return orchard_script; }

i32 root_target(i32 minute) { return orchard_target[minute < 0 ? 0 : (minute > 14 ? 14 : minute)]; }

f32 root_interval(i32 minute) { return minute < 4 ? 1.3f : (minute <= 9 ? 1.1f : 0.9f); }
