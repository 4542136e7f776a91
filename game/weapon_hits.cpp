// Hit tests against enemy bodies and their extra parts, and the weapon hit
// operations that turn a confirmed hit into damage. Root creatures answer
// with their own circles; THE LOW BELL's moor ends are parts.
#include "game/enemies.h"
#include "game/enemy_move.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"
#include "game/weapons.h"

u32 weapon_crit_hit;

namespace {

const enemy_slot* live_enemy(const game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS || !enemy_is_live(&g->enemy_slot[slot])) return nullptr;
  return &g->enemy_slot[slot];
}

f32 dist2(f32 ax, f32 ay, f32 bx, f32 by) {
  f32 dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy;
}

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A test shape: the disc around (x0, y0) of radius r, or with is_rect the box
// x0..x1, y0..y1, where a circle counts when its centre lies within its own
// radius of the box.
struct hit_shape {
  bool is_rect;
  f32 x0, y0, x1, y1, r;
};

int shape_touches(const hit_shape* q, f32 cx, f32 cy, f32 cr) {
  if (q->is_rect) return dist2(cx, cy, clampf(cx, q->x0, q->x1), clampf(cy, q->y0, q->y1)) <= cr * cr;
  f32 rr = cr + q->r;
  return dist2(cx, cy, q->x0, q->y0) <= rr * rr;
}

// The parts of an enemy with a valid record; only THE LOW BELL's record has
// them (its moor ends), so no other enemy's record is read: on the tide and
// orchard nights every query tests every enemy this way. The count comes
// back from run.sav, so it is bounded by the array.
u32 part_count(const game_state* g, u32 slot) {
  if (g->enemy_slot[slot].type != EN_LOW_BELL || !enemy_has_ext(g, slot)) return 0;
  u32 n = g->enemy_ext[slot].tide.part_count;
  return n < ENEMY_PARTS_MAX ? n : ENEMY_PARTS_MAX;
}

// Body first; a part whose flags share a bit with mode is tested the same
// way. A reported part that is hit wins at once; another part counts only
// when the body was missed.
i32 shape_hit(const game_state* g, u32 slot, u32 mode, const enemy_slot* e, const hit_shape* q) {
  const int body = shape_touches(q, e->x, e->y, e->r);
  i32 first_part = -1;
  const u32 n = part_count(g, slot);
  for (u32 k = 0; k < n; k++) {
    const ext_part* p = &g->enemy_ext[slot].tide.ext_parts[k];
    if (!(p->flags & mode) || !shape_touches(q, p->x, p->y, p->r)) continue;
    if (p->flags & PART_REPORTED) return (i32)k + 1;
    if (first_part < 0) first_part = (i32)k + 1;
  }
  if (body) return 0;
  return first_part;
}

}  // namespace

u32 enemy_has_ext(const game_state* g, u32 slot) { return live_enemy(g, slot) && enemy_ext_valid(g, slot) ? 1u : 0u; }

i32 enemy_hit_circle(game_state* g, u32 slot, u32 mode, f32 x, f32 y, f32 r) {
  const enemy_slot* e = live_enemy(g, slot);
  if (!e) return -1;
  if (root_is_kind(e->type)) return root_circle_hit(g, slot, mode == HIT_HARMFUL ? 1u : 0u, x, y, r) ? 0 : -1;
  // Most enemies are their body alone; on two nights every query asks this
  // of every enemy.
  if (e->type != EN_LOW_BELL) {
    const f32 rr = e->r + r;
    return dist2(e->x, e->y, x, y) <= rr * rr ? 0 : -1;
  }
  const hit_shape q = {false, x, y, x, y, r};
  return shape_hit(g, slot, mode, e, &q);
}

i32 enemy_hit_rect(game_state* g, u32 slot, u32 mode, f32 x0, f32 y0, f32 x1, f32 y1) {
  const enemy_slot* e = live_enemy(g, slot);
  if (!e) return -1;
  if (root_is_kind(e->type)) return root_rect_hit(g, slot, x0, y0, x1, y1) ? 0 : -1;
  const hit_shape q = {true, x0, y0, x1, y1, 0.0f};
  return shape_hit(g, slot, mode, e, &q);
}

void enemy_nearest_point(game_state* g, u32 slot, f32* ox, f32* oy, f32 px, f32 py) {
  const enemy_slot* e = &g->enemy_slot[slot < ENEMY_SLOTS ? slot : 0];
  if (slot < ENEMY_SLOTS && root_is_kind(e->type)) {
    root_nearest_point(g, slot, ox, oy, px, py);
    return;
  }
  f32 bx = e->x, by = e->y, best = dist2(e->x, e->y, px, py);
  const u32 n = slot < ENEMY_SLOTS ? part_count(g, slot) : 0;
  for (u32 k = 0; k < n; k++) {
    const ext_part* p = &g->enemy_ext[slot].tide.ext_parts[k];
    if (!(p->flags & PART_AIM_POINT)) continue;
    f32 d = dist2(p->x, p->y, px, py);
    if (d < best) {
      best = d;
      bx = p->x;
      by = p->y;
    }
  }
  *ox = bx;
  *oy = by;
}

f32 enemy_distance_sq(game_state* g, u32 slot, f32 px, f32 py) {
  f32 x, y;
  enemy_nearest_point(g, slot, &x, &y, px, py);
  return dist2(x, y, px, py);
}

// A part hit on THE LOW BELL first wears down that moor end; the same hit
// then damages the bell.
static i32 apply_weapon_hit(game_state* g, u32 enemy, i32 hit, i32 wslot, f32 dmg, f32 kb, f32 dirx, f32 diry) {
  if (hit < 0) return -1;
  if (hit > 0 && g->enemy_slot[enemy].type == EN_LOW_BELL)
    low_bell_part_hit(g, enemy, (i32)g->enemy_ext[enemy].tide.ext_parts[hit - 1].number, dmg);
  return (i32)enemy_damage(g, enemy, wslot, dmg, kb, dirx, diry);
}

i32 weapon_hit_circle(game_state* g, u32 enemy, i32 wslot, f32 dmg, f32 kb, f32 dirx, f32 diry, f32 x, f32 y,
                      f32 r) {
  return apply_weapon_hit(g, enemy, enemy_hit_circle(g, enemy, HIT_WEAPON, x, y, r), wslot, dmg, kb, dirx, diry);
}

i32 weapon_hit_rect(game_state* g, u32 enemy, i32 wslot, f32 dmg, f32 kb, f32 dirx, f32 diry, f32 x0, f32 y0,
                    f32 x1, f32 y1) {
  return apply_weapon_hit(g, enemy, enemy_hit_rect(g, enemy, HIT_WEAPON, x0, y0, x1, y1), wslot, dmg, kb, dirx,
                          diry);
}
