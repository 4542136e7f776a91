// Every stored world position moves with the shift; what is kept in screen
// space (the "+N" number popups) or is a direction rather than a point stays.
#include "game/floating_origin.h"

#include "game/enemies.h"
#include "game/nights.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"

namespace {

// Projectile kinds whose aux fields hold positions.
enum : u32 { PROJ_ROCKET = 4, PROJ_SPARK = 5 };

// Adds s to x for axis 0 or to y for axis 1.
void nudge(f32& x, f32& y, u32 axis, f32 s) { (axis ? y : x) += s; }

void shift_effects(game_state* g, u32 axis, f32 s) {
  // The 12 trail entries always move, live or not.
  for (u32 i = 0; i < 12; i++) (axis ? g->trail_y : g->trail_x)[i] += s;
  for (particle& p : g->particle)
    if (p.life > 0.0f) nudge(p.x, p.y, axis, s);
  for (fx_wave& w : g->fx_wave)
    if (w.dur > 0.0f) nudge(w.x, w.y, axis, s);
  for (popup& p : g->popup)
    if (p.life > 0.0f && p.number == 0) nudge(p.x, p.y, axis, s);
  for (damage_number& d : g->dn)
    if (d.value != 0) nudge(d.x, d.y, axis, s);
}

void shift_enemies_and_jobs(game_state* g, u32 axis, f32 s) {
  for (enemy_slot& e : g->enemy_slot) {
    if (e.type == 0) continue;
    nudge(e.x, e.y, axis, s);
    // A THORN's p0/p1 pair is a second point and moves with it.
    if (e.type == EN_THORN) nudge(e.p0, e.p1, axis, s);
  }
  for (pickup& p : g->pickup)
    if (p.kind != 0) nudge(p.x, p.y, axis, s);
  // The job count is clamped to NIGHT_JOBS so a larger count never reads past the array.
  u32 jobs = g->jobs < NIGHT_JOBS ? g->jobs : NIGHT_JOBS;
  for (u32 i = 0; i < jobs; i++) {
    night_job* j = &g->night_job[i];
    nudge(j->start_x, j->start_y, axis, s);
    // Swarms and tide jobs keep a travel direction there, not a point.
    if (j->kind != EV_SWARM && j->kind != EV_TIDE_INTRO && j->kind != EV_CROSSING) nudge(j->aim_x, j->aim_y, axis, s);
  }
}

void shift_weapons_and_rings(game_state* g, u32 axis, f32 s) {
  for (projectile& p : g->projectile) {
    if (p.kind == 0) continue;
    nudge(p.x, p.y, axis, s);
    // A spark's aux0/aux1 hold a point.
    if (p.kind == PROJ_SPARK) nudge(p.aux0, p.aux1, axis, s);
    // A rocket's aux0 is a y value, so it moves only on a y shift.
    if (p.kind == PROJ_ROCKET && axis == 1) p.aux0 += s;  // its launch height
  }
  for (ember& e : g->ember)
    if (e.life > 0.0f) nudge(e.x, e.y, axis, s);
  for (weapon_strike& w : g->strike)
    if (w.live) nudge(w.x, w.y, axis, s);
  for (shock_mark& m : g->shock_mark)
    if (m.active) nudge(m.x, m.y, axis, s);
  for (mote& m : g->mote)
    if (m.value != 0) nudge(m.x, m.y, axis, s);
  for (fx_ring& r : g->fx_ring)
    if (r.kind != 0) nudge(r.x, r.y, axis, s);
  // At most 16 queued ring requests are moved.
  u32 queued = g->ring_queue_n < 16 ? g->ring_queue_n : 16;
  for (u32 i = 0; i < queued; i++) nudge(g->ring_request[i].x, g->ring_request[i].y, axis, s);
}

}  // namespace

void world_rebase(game_state* g, u32 axis) {
  axis = axis ? 1u : 0u;
  f32 p = axis ? g->y : g->x;
  // Rebasing happens only at 4096 or more from the origin. For example, x = 4100 shifts by -4096
  // to x = 4 and origin_x goes up by 1, and NaN never passes this test.
  if (g->no_rebase || !(p <= -(f32)ORIGIN_SHIFT || p >= (f32)ORIGIN_SHIFT)) return;
  i32 shift = p > 0.0f ? -ORIGIN_SHIFT : ORIGIN_SHIFT;
  f32 s = (f32)shift;
  if (axis) {
    // origin_x and origin_y count the shifts made, one per call, in the direction of the player.
    g->origin_y += p > 0.0f ? 1 : -1;
    g->cam_y += shift;
    g->y += s;
  } else {
    g->origin_x += p > 0.0f ? 1 : -1;
    g->cam_x += shift;
    g->x += s;
  }
  shift_effects(g, axis, s);
  shift_enemies_and_jobs(g, axis, s);
  shift_weapons_and_rings(g, axis, s);
  tide_rebase(g, axis, s);
  // root_rebase takes the shift with its sign reversed, per axis.
  root_rebase(g, axis ? 0.0f : -s, axis ? -s : 0.0f);
  g->rebases += 1;
}
