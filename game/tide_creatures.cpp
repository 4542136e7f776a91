// The tide creatures. Sections: helpers (records, references, the common
// move); who is busy (cords, acting SIPHONs and bells); the steps of RILL,
// SIPHON, KNOT and CHORISTER; KNOT pairs; THE LOW BELL; the trail, the pull
// and the contact; the hooks (release, relocation, NOVA, night reset,
// rebase).
#include "game/tide_creatures.h"

#include <cmath>
#include <cstring>

#include "game/enemies.h"
#include "game/weapons.h"
#include "platform/raster.h"

// ---- Helpers -------------------------------------------------------------------

namespace {

const u32 TIDE_NIGHT = 3;

bool tide_kind(u32 type) { return type >= EN_RILL && type <= EN_LOW_BELL; }

// The tide creatures act only on their own night and stand down once dawn
// has come or the player has fallen.
bool tide_active(const game_state* g) { return g->stage == TIDE_NIGHT && !g->dawn && !g->died; }

f32 dist2(f32 ax, f32 ay, f32 bx, f32 by) {
  const f32 dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy;
}

// A stored reference (slot + 1) as a slot; ENEMY_SLOTS for none or one
// outside 1..320.
u32 ref_slot(u32 ref) { return ref >= 1 && ref <= ENEMY_SLOTS ? ref - 1 : (u32)ENEMY_SLOTS; }

// The live enemy of a kind that a reference names, or ENEMY_SLOTS.
u32 ref_live(const game_state* g, u32 ref, u32 serial, u32 type) {
  const u32 s = ref_slot(ref);
  if (s >= ENEMY_SLOTS) return ENEMY_SLOTS;
  const enemy_slot* e = &g->enemy_slot[s];
  return e->type == type && enemy_is_live(e) && e->serial == serial ? s : (u32)ENEMY_SLOTS;
}

// The slot's tide record, cleared and given the serial first when it was
// left by another creature.
enemy_ext_tide* fresh_record(game_state* g, u32 slot) {
  enemy_ext_tide* t = &g->enemy_ext[slot].tide;
  const u32 serial = g->enemy_slot[slot].serial;
  if (t->serial != serial) {
    std::memset(t, 0, sizeof *t);
    t->serial = serial;
  }
  return t;
}

// Toward a point at the creature's speed without overshooting it; a
// knock-back in progress replaces the move.
void common_move(enemy_slot* e, f32 tx, f32 ty, f32 dt, f32* vx, f32* vy) {
  *vx = *vy = 0.0f;
  if (e->kb_t > 0.0f) {
    *vx = e->kbx * e->kb_t / 0.15f;
    *vy = e->kby * e->kb_t / 0.15f;
    e->kb_t = e->kb_t - dt > 0.0f ? e->kb_t - dt : 0.0f;
    return;
  }
  const f32 dx = tx - e->x, dy = ty - e->y;
  const f32 d = std::sqrt(dx * dx + dy * dy);
  if (!(d > 0.001f)) return;
  f32 spd = e->speed;
  if (dt > 0.0f && d / dt < spd) spd = d / dt;
  *vx = dx / d * spd;
  *vy = dy / d * spd;
}

// The unit vector from (ax, ay) to (bx, by); (1, 0) when they are within
// `near` of each other.
void unit_toward(f32 ax, f32 ay, f32 bx, f32 by, f32 near, f32* ux, f32* uy) {
  const f32 dx = bx - ax, dy = by - ay;
  const f32 d = std::sqrt(dx * dx + dy * dy);
  if (!(d > near)) {
    *ux = 1.0f;
    *uy = 0.0f;
    return;
  }
  *ux = dx / d;
  *uy = dy / d;
}

// Squared distance from a point to the segment a..b.
f32 segment_dist2(f32 px, f32 py, f32 ax, f32 ay, f32 bx, f32 by) {
  const f32 dx = bx - ax, dy = by - ay;
  const f32 len2 = dx * dx + dy * dy;
  f32 t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  t = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
  return dist2(px, py, ax + t * dx, ay + t * dy);
}

// The ways SIPHONs are called off: by the trail tick (the acting ones), by a
// cord starting (every one) and by a release of everything (every live one,
// with a longer rest).
enum siphon_cancel_kind { CANCEL_ACTING, CANCEL_FOR_CORD, CANCEL_ALL };
void siphons_cancel(game_state* g, siphon_cancel_kind kind) {
  for (enemy_slot& e : g->enemy_slot) {
    if (e.type != EN_SIPHON || (e.flags & EF_DEAD)) continue;
    if (kind == CANCEL_ACTING && e.state != SIPHON_LOCKING && e.state != SIPHON_PULLING) continue;
    if (kind == CANCEL_ALL && !enemy_is_live(&e)) continue;
    e.state = SIPHON_IDLE;
    if (kind != CANCEL_FOR_CORD) e.aux = 0.0f;
    e.fuse = kind == CANCEL_ALL ? 3.0f : 2.0f;
  }
}

// The KNOT a KNOT is linked to: a live KNOT with the stored serial whose own
// record is its; ENEMY_SLOTS when the link is broken.
u32 knot_partner(const game_state* g, u32 slot, const enemy_ext_tide* t) {
  const u32 p = ref_live(g, t->partner, t->partner_serial, EN_KNOT);
  if (p >= ENEMY_SLOTS || p == slot || g->enemy_ext[p].tide.serial != g->enemy_slot[p].serial) return ENEMY_SLOTS;
  return p;
}

}  // namespace

const enemy_ext_tide* tide_ext_get(const game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return nullptr;
  const enemy_slot* e = &g->enemy_slot[slot];
  const enemy_ext_tide* t = &g->enemy_ext[slot].tide;
  return tide_kind(e->type) && t->serial == e->serial ? t : nullptr;
}
enemy_ext_tide* tide_ext_get(game_state* g, u32 slot) {
  return const_cast<enemy_ext_tide*>(tide_ext_get(static_cast<const game_state*>(g), slot));
}

// ---- Who is busy ----------------------------------------------------------------

u32 knot_link(const game_state* g, u32 slot, f32* x0, f32* y0, f32* x1, f32* y1) {
  const enemy_ext_tide* t = tide_ext_get(g, slot);
  if (!t || g->enemy_slot[slot].type != EN_KNOT || !enemy_is_live(&g->enemy_slot[slot])) return 0;
  if (t->ext_phase != CORD_WARNING && t->ext_phase != CORD_TAUT) return 0;
  const u32 p = knot_partner(g, slot, t);
  if (p >= ENEMY_SLOTS || p < slot) return 0;
  const enemy_ext_tide* q = &g->enemy_ext[p].tide;
  *x0 = t->locked_dx;
  *y0 = t->locked_dy;
  *x1 = q->locked_dx;
  *y1 = q->locked_dy;
  return t->ext_phase;
}

namespace {

u32 cords_live(game_state* g) {
  u32 n = 0;
  f32 x0, y0, x1, y1;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) n += knot_link(g, s, &x0, &y0, &x1, &y1) != 0;
  return n;
}

// A live SIPHON or THE LOW BELL (of the given type) other than `except` in
// a state other than idle.
bool any_acting(const game_state* g, u32 type, i32 except) {
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    if ((i32)s != except && e->type == type && enemy_is_live(e) && e->state != 0) return true;
  }
  return false;
}

}  // namespace

u32 tide_cord_live(game_state* g) { return g->creatures.crossing_t > 0.0f || cords_live(g) > 0 ? 1u : 0u; }

u32 tide_busy(game_state* g, i32 except) {
  if (tide_cord_live(g)) return 1;
  return any_acting(g, EN_SIPHON, except) || any_acting(g, EN_LOW_BELL, except) ? 1u : 0u;
}

// ---- The steps -------------------------------------------------------------------

namespace {

const f32 RILL_FOLLOW_RANGE2 = 102400.0f;  // 320 px
const u32 TRAIL_FRESH_TICKS = 240;

// A RILL flies with its swarm, keeps its place in a shoal, scatters when its
// caller dies, and otherwise walks where the player walked a moment ago.
void rill_step(game_state* g, u32 slot, enemy_slot* e, f32 dt, f32* vx, f32* vy) {
  if (e->flags & EF_EVENT) {
    *vx = e->p0;
    *vy = e->p1;
    return;
  }
  enemy_ext_tide* t = fresh_record(g, slot);
  const u32 leader = ref_live(g, t->owner, t->leader_serial, EN_CHORISTER);
  if (leader < ENEMY_SLOTS) {
    const enemy_slot* l = &g->enemy_slot[leader];
    const f32 a = t->place * k_pi / 2.0f;
    common_move(e, l->x + 38.0f * fast_cos(a), l->y + 38.0f * fast_sin(a), dt, vx, vy);
    return;
  }
  t->owner = 0;
  t->leader_serial = 0;
  if (t->ext_phase == RILL_SCATTERING) {
    t->ext_timer -= dt;
    if (t->ext_timer > 0.0f) {
      *vx = t->ext_dx * e->speed * 1.3f;
      *vy = t->ext_dy * e->speed * 1.3f;
      return;
    }
    t->ext_phase = 0;
  }
  const creature_night_state* c = &g->creatures;
  const u32 lag = e->serial % 6 + 8;
  f32 tx = g->x, ty = g->y;
  if (c->tide_history > lag && dist2(e->x, e->y, g->x, g->y) < RILL_FOLLOW_RANGE2) {
    const u32 i = (c->tide_trail_head + (TIDE_TRAIL - 1) - lag) % TIDE_TRAIL;
    if (g->run_tick - c->tide_trail_tick[i] < TRAIL_FRESH_TICKS) {
      tx = c->tide_trail_x[i];
      ty = c->tide_trail_y[i];
    }
  }
  common_move(e, tx, ty, dt, vx, vy);
}

// A SIPHON closes in, locks onto the player's direction and then drags the
// player along it; any tide business calls it off.
void siphon_step(game_state* g, u32 slot, enemy_slot* e, f32 dt, f32* vx, f32* vy) {
  e->fuse -= dt;
  if (e->state == SIPHON_IDLE) {
    common_move(e, g->x, g->y, dt, vx, vy);
    if (e->fuse <= 0.0f && dist2(e->x, e->y, g->x, g->y) < 48400.0f && !tide_busy(g, (i32)slot)) {
      const f32 dx = g->x - e->x, dy = g->y - e->y;
      const f32 d = std::sqrt(dx * dx + dy * dy);
      e->p0 = d > 0.0f ? dx / d : 1.0f;
      e->p1 = d > 0.0f ? dy / d : 0.0f;
      e->state = SIPHON_LOCKING;
      e->aux = 1.0f;
      *vx = *vy = 0.0f;
    }
    return;
  }
  *vx = *vy = 0.0f;
  e->kb_t = 0.0f;
  e->aux -= dt;
  if (e->aux > 0.0f) return;
  if (e->state == SIPHON_LOCKING && !tide_busy(g, (i32)slot)) {
    e->state = SIPHON_PULLING;
    e->aux = 1.25f;
  } else {
    e->state = SIPHON_IDLE;
    e->fuse = 4.5f;
  }
}

// The lower slot of a pair drives the shared cord of both heads: cooldown,
// warning (1.1 s), taut (1.7 s), cooldown (3 s).
void drive_cord(game_state* g, u32 slot, enemy_ext_tide* t, u32 partner, f32 dt) {
  enemy_ext_tide* q = &g->enemy_ext[partner].tide;
  if (t->ext_phase == CORD_SLACK) {
    t->cord_cd -= dt;
    q->cord_cd -= dt;
    if (t->cord_cd > 0.0f || any_acting(g, EN_LOW_BELL, -1) || cords_live(g) >= 2) return;
    const enemy_slot* heads[2] = {&g->enemy_slot[slot], &g->enemy_slot[partner]};
    enemy_ext_tide* recs[2] = {t, q};
    for (u32 k = 0; k < 2; k++) {
      recs[k]->locked_dx = heads[k]->x;
      recs[k]->locked_dy = heads[k]->y;
      recs[k]->ext_phase = CORD_WARNING;
      recs[k]->ext_timer = 1.1f;
    }
    siphons_cancel(g, CANCEL_FOR_CORD);
    return;
  }
  t->ext_timer -= dt;
  q->ext_timer -= dt;
  if (t->ext_timer > 0.0f) return;
  const bool warning = t->ext_phase == CORD_WARNING;
  for (enemy_ext_tide* r : {t, q}) {
    r->ext_phase = warning ? CORD_TAUT : CORD_SLACK;
    if (warning) r->ext_timer = 1.7f;
    else r->cord_cd = 3.0f;
  }
}

void knot_step(game_state* g, u32 slot, enemy_slot* e, f32 dt, f32* vx, f32* vy) {
  enemy_ext_tide* t = fresh_record(g, slot);
  const u32 p = knot_partner(g, slot, t);
  if (p >= ENEMY_SLOTS) {
    t->partner = 0;
    t->partner_serial = 0;
    t->ext_phase = CORD_SLACK;
    common_move(e, g->x, g->y, dt, vx, vy);
    return;
  }
  if (slot < p) drive_cord(g, slot, t, p, dt);
  if (t->ext_phase != CORD_SLACK) {
    e->kb_t = 0.0f;
    *vx = *vy = 0.0f;
    return;
  }
  common_move(e, g->x, g->y, dt, vx, vy);
}

// RILLs that follow this CHORISTER.
u32 shoal_size(game_state* g, u32 slot) {
  const u32 serial = g->enemy_slot[slot].serial;
  u32 n = 0;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_ext_tide* t = g->enemy_slot[i].type == EN_RILL ? tide_ext_get(g, i) : nullptr;
    n += t && !(g->enemy_slot[i].flags & EF_DEAD) && t->owner == slot + 1 && t->leader_serial == serial;
  }
  return n;
}

// At the end of its call a CHORISTER gathers free RILLs within 200 px, in
// slot order, into the four places of its shoal.
void call_shoal(game_state* g, u32 slot) {
  const enemy_slot* c = &g->enemy_slot[slot];
  u32 count = shoal_size(g, slot);
  for (u32 i = 0; i < ENEMY_SLOTS && count < 4; i++) {
    const enemy_slot* r = &g->enemy_slot[i];
    if (r->type != EN_RILL || !enemy_is_live(r) || (r->flags & EF_EVENT)) continue;
    if (const enemy_ext_tide* t = tide_ext_get(g, i)) {
      if (ref_live(g, t->owner, t->leader_serial, EN_CHORISTER) < ENEMY_SLOTS) continue;
      if (t->ext_phase == RILL_SCATTERING) continue;
    }
    if (!(dist2(r->x, r->y, c->x, c->y) <= 40000.0f)) continue;
    enemy_ext_tide* t = fresh_record(g, i);
    t->owner = slot + 1;
    t->leader_serial = c->serial;
    t->place = (f32)count;
    t->ext_phase = 0;
    count++;
  }
}

// Only the first three live CHORISTERs (by slot) call.
void chorister_step(game_state* g, u32 slot, enemy_slot* e, f32 dt, f32* vx, f32* vy) {
  if (e->state == 0) {
    e->fuse -= dt;
    u32 lower = 0;
    for (u32 i = 0; i < slot; i++) lower += g->enemy_slot[i].type == EN_CHORISTER && enemy_is_live(&g->enemy_slot[i]);
    if (e->fuse <= 0.0f && lower <= 2) {
      e->state = 1;
      e->aux = 1.0f;
      *vx = *vy = 0.0f;
      return;
    }
    common_move(e, g->x, g->y, dt, vx, vy);
    return;
  }
  *vx = *vy = 0.0f;
  e->kb_t = 0.0f;
  e->aux -= dt;
  if (e->aux > 0.0f) return;
  call_shoal(g, slot);
  e->state = 0;
  e->fuse = 5.0f;
}

}  // namespace

u32 tide_step(game_state* g, u32 slot, f32* vx, f32* vy, f32 dt) {
  if (slot >= ENEMY_SLOTS || !tide_active(g)) return 0;
  enemy_slot* e = &g->enemy_slot[slot];
  switch (e->type) {
    case EN_RILL: rill_step(g, slot, e, dt, vx, vy); return 1;
    case EN_SIPHON: siphon_step(g, slot, e, dt, vx, vy); return 1;
    case EN_KNOT: knot_step(g, slot, e, dt, vx, vy); return 1;
    case EN_CHORISTER: chorister_step(g, slot, e, dt, vx, vy); return 1;
    default: return 0;
  }
}

// ---- KNOT pairs -------------------------------------------------------------------

i32 knot_pair_spawn(game_state* g, f32 x, f32 y, f32 dirx, f32 diry) {
  f32 len = std::sqrt(dirx * dirx + diry * diry);
  f32 ux = 1.0f, uy = 0.0f;
  if (len >= 0.001f) {
    ux = dirx / len;
    uy = diry / len;
  }
  if (g->alive >= ENEMY_ALIVE_CAP) return -1;
  i32 a = enemy_spawn(g, EN_KNOT, x + 42.0f * -uy, y + 42.0f * ux);
  i32 b = -1;
  if (g->alive < ENEMY_ALIVE_CAP) b = enemy_spawn(g, EN_KNOT, x - 42.0f * -uy, y - 42.0f * ux);
  if (a >= 0 && b >= 0) knot_pair_link(g, (u32)a, (u32)b);
  return a;
}

// At most four pairs are linked at once; a KNOT that already has a partner
// keeps it.
u32 knot_pair_link(game_state* g, u32 a, u32 b) {
  if (a >= ENEMY_SLOTS || b >= ENEMY_SLOTS || a == b) return 0;
  for (u32 s : {a, b})
    if (g->enemy_slot[s].type != EN_KNOT || !enemy_is_live(&g->enemy_slot[s])) return 0;
  u32 pairs = 0;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_ext_tide* t = g->enemy_slot[s].type == EN_KNOT ? tide_ext_get(g, s) : nullptr;
    if (!t) continue;
    const u32 p = knot_partner(g, s, t);
    if (p < ENEMY_SLOTS && (s == a || s == b)) return 0;
    pairs += p < ENEMY_SLOTS && s < p;
  }
  if (pairs >= 4) return 0;
  enemy_ext_tide* ta = fresh_record(g, a);
  enemy_ext_tide* tb = fresh_record(g, b);
  ta->partner = b + 1;
  ta->partner_serial = g->enemy_slot[b].serial;
  tb->partner = a + 1;
  tb->partner_serial = g->enemy_slot[a].serial;
  ta->cord_cd = tb->cord_cd = 1.8f;
  return 1;
}

// ---- THE LOW BELL -------------------------------------------------------------------

namespace {

enemy_slot* bell_slot(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS || g->enemy_slot[slot].type != EN_LOW_BELL) return nullptr;
  return &g->enemy_slot[slot];
}

// Its answer aims at the player and fixes a target point 100 px ahead; its
// moor lays a line of two breakable ends across that point.
void bell_act(game_state* g, enemy_slot* e, enemy_ext_tide* t) {
  unit_toward(e->x, e->y, g->x, g->y, 0.0001f, &t->ext_dx, &t->ext_dy);
  t->locked_dx = e->x + 100.0f * t->ext_dx;
  t->locked_dy = e->y + 100.0f * t->ext_dy;
  if (e->p1 == 0.0f) {
    e->state = BELL_ANSWER_WINDUP;
    e->p0 = 1.15f;
    t->part_count = 0;
    return;
  }
  e->state = BELL_MOOR_WINDUP;
  e->p0 = 1.3f;
  const f32 ax = 84.0f * t->ext_dy, ay = 84.0f * -t->ext_dx;
  for (u32 k = 0; k < 2; k++) {
    const f32 side = k == 0 ? 1.0f : -1.0f;
    t->ext_parts[k] = ext_part{t->locked_dx + side * ax, t->locked_dy + side * ay, 10.0f,
                               PART_HITTABLE | PART_AIM_POINT | PART_REPORTED, k + 1};
    t->part_hp[k] = 10.0f;
  }
  t->part_count = 2;
}

// Two RILLs on opposite sides, each only where it would not land on the
// player.
void bell_summon(game_state* g, const enemy_slot* e) {
  for (u32 k = 0; k < 2; k++) {
    if (g->alive >= ENEMY_ALIVE_CAP) return;
    const f32 a = (f32)e->serial + (f32)k * k_pi;
    const f32 x = e->x + 140.0f * fast_cos(a), y = e->y + 140.0f * fast_sin(a);
    if (dist2(x, y, g->x, g->y) >= 10000.0f) enemy_spawn(g, EN_RILL, x, y);
  }
}

}  // namespace

void low_bell_setup(game_state* g, u32 slot) {
  enemy_slot* e = bell_slot(g, slot);
  if (!e) return;
  enemy_ext_tide* t = &g->enemy_ext[slot].tide;
  std::memset(t, 0, sizeof *t);
  t->serial = e->serial;
  t->locked_dx = e->x;
  t->locked_dy = e->y;
  e->hp = e->hp_max = 650.0f * (f32)g->level;
  e->state = BELL_IDLE;
  e->p0 = 2.5f;
  e->p1 = 0.0f;
  e->aux = 9.0f;
}

// After an answer the next action is a moor and after a moor an answer.
void low_bell_reset(game_state* g, u32 slot) {
  enemy_slot* e = bell_slot(g, slot);
  if (!e) return;
  enemy_ext_tide* t = fresh_record(g, slot);
  if (e->state == BELL_ANSWER_WINDUP || e->state == BELL_ANSWER_DRAW) e->p1 = 1.0f;
  if (e->state == BELL_MOOR_WINDUP || e->state == BELL_MOOR_SWEEP) e->p1 = 0.0f;
  e->state = BELL_IDLE;
  e->p0 = 2.8f;
  t->part_count = 0;
  std::memset(t->ext_parts, 0, sizeof t->ext_parts);
  std::memset(t->part_hp, 0, sizeof t->part_hp);
}

void low_bell_step(game_state* g, u32 slot, f32 dt) {
  enemy_slot* e = bell_slot(g, slot);
  if (!e || (e->flags & EF_DEAD) || g->dawn || g->stasis > 0.0f) return;
  enemy_ext_tide* t = fresh_record(g, slot);
  if (tide_cord_live(g)) {
    if (e->state != BELL_IDLE) low_bell_reset(g, slot);
    else e->p0 -= dt;
    return;
  }
  if (e->state == BELL_IDLE && any_acting(g, EN_LOW_BELL, (i32)slot)) return;
  e->p0 -= dt;
  if (e->state == BELL_MOOR_SWEEP) {
    const f32 mx = 26.0f * dt * t->ext_dx, my = 26.0f * dt * t->ext_dy;
    const u32 n = t->part_count < ENEMY_PARTS_MAX ? t->part_count : ENEMY_PARTS_MAX;
    for (u32 k = 0; k < n; k++) {
      t->ext_parts[k].x += mx;
      t->ext_parts[k].y += my;
    }
    t->locked_dx += mx;
    t->locked_dy += my;
  }
  if (e->p0 <= 0.0f) {
    switch (e->state) {
      case BELL_IDLE: bell_act(g, e, t); break;
      case BELL_ANSWER_WINDUP:
        e->state = BELL_ANSWER_DRAW;
        e->p0 = 1.6f;
        break;
      case BELL_MOOR_WINDUP:
        e->state = BELL_MOOR_SWEEP;
        e->p0 = 2.2f;
        for (u32 k = 0; k < 2; k++) t->ext_parts[k].flags |= PART_HURTS;
        break;
      default: low_bell_reset(g, slot); break;
    }
  }
  e->aux -= dt;
  if (e->aux <= 0.0f && e->state == BELL_IDLE) {
    e->aux = 12.0f;
    bell_summon(g, e);
  }
}

// Breaking either moor end (10 hit points) ends the moor at once.
void low_bell_part_hit(game_state* g, u32 slot, i32 part, f32 dmg) {
  const enemy_slot* e = bell_slot(g, slot);
  enemy_ext_tide* t = tide_ext_get(g, slot);
  if (!e || !t || (e->flags & EF_DEAD) || !(dmg > 0.0f)) return;
  if (e->state != BELL_MOOR_WINDUP && e->state != BELL_MOOR_SWEEP) return;
  if (part < 1 || part > 2 || (u32)part > t->part_count) return;
  t->part_hp[part - 1] -= dmg;
  if (t->part_hp[part - 1] <= 0.0f) low_bell_reset(g, slot);
}

// ---- The trail, the pull and the contact ---------------------------------------------

void player_trail_tick(game_state* g, f32 dt) {
  if (g->stage != TIDE_NIGHT) return;
  if (g->dawn || g->died) {
    tide_release_all(g);
    return;
  }
  creature_night_state* c = &g->creatures;
  if (g->stasis > 0.0f || any_acting(g, EN_LOW_BELL, -1) || tide_cord_live(g)) siphons_cancel(g, CANCEL_ACTING);
  if (g->stasis > 0.0f) return;
  c->crossing_t = c->crossing_t - dt > 0.0f ? c->crossing_t - dt : 0.0f;
  c->tide_trail_acc += dt;
  if (c->tide_trail_acc >= 0.1f) {
    c->tide_trail_acc -= 0.1f;
    const u32 i = c->tide_trail_head % TIDE_TRAIL;
    c->tide_trail_x[i] = g->x;
    c->tide_trail_y[i] = g->y;
    c->tide_trail_tick[i] = g->run_tick;
    c->tide_trail_head = (i + 1) % TIDE_TRAIL;
    if (c->tide_history < TIDE_TRAIL) c->tide_history += 1;
  }
}

// A pulling SIPHON drags a player who stands in its widening cone; only when
// no SIPHON pulls does an answering bell draw the player in.
void tide_pull(game_state* g, f32* dx, f32* dy, f32 speed) {
  if (!tide_active(g) || g->stasis > 0.0f || tide_cord_live(g)) return;
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type != EN_SIPHON || (e.flags & EF_DEAD) || e.state != SIPHON_PULLING) continue;
    const f32 ax = g->x - e.x, ay = g->y - e.y;
    const f32 a = ax * e.p0 + ay * e.p1;
    const f32 c = std::fabs(ax * e.p1 - ay * e.p0);
    if (a >= 0.0f && a <= 220.0f && c <= 12.0f + 0.55f * a) {
      *dx += -e.p0 * 0.4f * speed;
      *dy += -e.p1 * 0.4f * speed;
    }
    return;
  }
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    const enemy_ext_tide* t = e->type == EN_LOW_BELL ? tide_ext_get(g, s) : nullptr;
    if (!t || (e->flags & EF_DEAD) || e->state != BELL_ANSWER_DRAW) continue;
    const f32 d2 = dist2(g->x, g->y, e->x, e->y);
    if (!(d2 > 1.0f && d2 <= 62500.0f)) continue;
    if (!(t->ext_dx * (g->x - e->x) + t->ext_dy * (g->y - e->y) >= 0.7f * std::sqrt(d2))) continue;
    *dx += -t->ext_dx * 0.4f * speed;
    *dy += -t->ext_dy * 0.4f * speed;
    return;
  }
}

f32 tide_contact(game_state* g) {
  if (!tide_active(g) || g->stasis > 0.0f) return 0.0f;
  f32 c = 0.0f;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    enemy_slot* e = &g->enemy_slot[s];
    const enemy_ext_tide* t = e->type == EN_LOW_BELL ? tide_ext_get(g, s) : nullptr;
    if (!t || (e->flags & EF_DEAD) || e->state != BELL_MOOR_SWEEP || t->part_count != 2 || e->bite > 0.0f) continue;
    const ext_part* a = &t->ext_parts[0];
    const ext_part* b = &t->ext_parts[1];
    if (!(segment_dist2(g->x, g->y, a->x, a->y, b->x, b->y) <= 144.0f)) continue;
    e->bite = 0.5f;
    if (e->contact > c) c = e->contact;
  }
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    f32 x0, y0, x1, y1;
    enemy_slot* e = &g->enemy_slot[s];
    if (knot_link(g, s, &x0, &y0, &x1, &y1) != CORD_TAUT || e->bite > 0.0f) continue;
    if (!(segment_dist2(g->x, g->y, x0, y0, x1, y1) <= 121.0f)) continue;
    e->bite = 0.5f;
    if (e->contact > c) c = e->contact;
  }
  return c;
}

// ---- Hooks -------------------------------------------------------------------------

void tide_release(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS || !tide_kind(g->enemy_slot[slot].type)) return;
  const enemy_slot* e = &g->enemy_slot[slot];
  enemy_ext_tide* t = fresh_record(g, slot);
  if (e->type == EN_CHORISTER) {
    for (u32 i = 0; i < ENEMY_SLOTS; i++) {
      const enemy_slot* r = &g->enemy_slot[i];
      enemy_ext_tide* f = r->type == EN_RILL && !(r->flags & EF_DEAD) ? tide_ext_get(g, i) : nullptr;
      if (!f || f->owner != slot + 1 || f->leader_serial != e->serial) continue;
      f->owner = 0;
      f->leader_serial = 0;
      f->ext_phase = RILL_SCATTERING;
      f->ext_timer = 1.25f;
      unit_toward(e->x, e->y, r->x, r->y, 0.001f, &f->ext_dx, &f->ext_dy);
    }
  } else if (e->type == EN_KNOT) {
    const u32 p = ref_slot(t->partner);
    enemy_ext_tide* q = p < ENEMY_SLOTS && p != slot && g->enemy_slot[p].type == EN_KNOT ? tide_ext_get(g, p) : nullptr;
    if (q && q->partner == slot + 1 && q->partner_serial == e->serial) {
      q->partner = 0;
      q->partner_serial = 0;
      q->ext_phase = CORD_SLACK;
      q->ext_timer = 0.0f;
      q->cord_cd = 0.0f;
    }
  } else if (e->type == EN_LOW_BELL) {
    low_bell_reset(g, slot);
  }
  std::memset(t, 0, sizeof *t);
}

void tide_relocate(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  tide_release(g, slot);
  enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == EN_SIPHON || e->type == EN_CHORISTER) {
    e->state = 0;
    e->aux = 0.0f;
    e->fuse = 2.0f;
  }
}

void tide_release_all(game_state* g) {
  siphons_cancel(g, CANCEL_ALL);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    if (e->flags & EF_DEAD) continue;
    if (e->type == EN_LOW_BELL) low_bell_reset(g, s);
    enemy_ext_tide* t = e->type == EN_KNOT ? tide_ext_get(g, s) : nullptr;
    if (!t) continue;
    t->ext_phase = CORD_SLACK;
    t->ext_timer = 0.0f;
    t->cord_cd = 3.0f;
  }
}

void tide_nova(game_state* g) {
  if (g->stage == TIDE_NIGHT) tide_release_all(g);
}

void tide_night_reset(game_state* g) {
  if (g->stage != TIDE_NIGHT) return;
  tide_release_all(g);
  for (u32 s = 0; s < ENEMY_SLOTS; s++)
    if (enemy_ext_tide* t = tide_ext_get(g, s)) std::memset(t, 0, sizeof *t);
  g->creatures.crossing_t = 0.0f;
}

// Trail samples, cord anchors, the bell's target point and its parts move
// with the world.
void tide_rebase(game_state* g, u32 axis, f32 shift) {
  if (g->stage != TIDE_NIGHT) return;
  creature_night_state* c = &g->creatures;
  f32* trail = axis == 0 ? c->tide_trail_x : c->tide_trail_y;
  const u32 n = c->tide_history < TIDE_TRAIL ? c->tide_history : TIDE_TRAIL;
  for (u32 i = 0; i < n; i++) trail[i] += shift;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    enemy_ext_tide* t = tide_ext_get(g, s);
    if (!t || (g->enemy_slot[s].flags & EF_DEAD)) continue;
    (axis == 0 ? t->locked_dx : t->locked_dy) += shift;
    const u32 parts = t->part_count < ENEMY_PARTS_MAX ? t->part_count : ENEMY_PARTS_MAX;
    for (u32 k = 0; k < parts; k++) (axis == 0 ? t->ext_parts[k].x : t->ext_parts[k].y) += shift;
  }
}
