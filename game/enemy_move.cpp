// Enemy movement. Sections: used spawn points and the off-screen spawn point;
// separation; movement (chase, each type's behaviour and after-steps);
// recycler; damage and contact; purge.
#include "game/enemy_move.h"

#include <cmath>
#include <cstring>

#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/effects.h"
#include "game/enemy_rewards.h"
#include "game/motes.h"
#include "game/player_damage.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"
#include "game/weapons.h"
#include "platform/raster.h"

// Spawn points handed out this tick; enemy_recycle_tick empties the list at its start, so a new
// point only has to keep clear of the other points chosen in the same tick.
spawn_used_list enemy_used_points;
// Per-slot separation velocity in px/s. separation() writes it at the start of enemy_move_tick,
// and movement adds it afterwards.
f32 enemy_sep_x[ENEMY_SLOTS], enemy_sep_y[ENEMY_SLOTS];

// A negative count is reset to 0. Once 64 points are stored, further points are dropped without
// notice, so later spawns stop checking against them.
void enemy_used_add(f32 x, f32 y) {
  spawn_used_list* u = &enemy_used_points;
  if (u->n < 0) u->n = 0;
  if (u->n >= 64) return;
  u->pt[u->n][0] = x;
  u->pt[u->n][1] = y;
  u->n += 1;
}

// The heading is the player's velocity when its speed is over 1 px/s, otherwise the facing. Mode 1
// picks an angle within 60° either side of that heading and casts a ray to the border of the 704 x
// 504 box around the player, at t = min(352/|rx|, 252/|ry|). For heading (1,0) and u = 0.5 the
// angle is 0, tx = 352 and ty is huge, so the point is (x+352, y). Any other mode picks a point
// along the box perimeter.
void spawn_point_offscreen(game_state* g, u32 mode, const f32 used[][2], i32 n_used, f32* x, f32* y) {
  f32 hx = g->face_x, hy = g->face_y;
  f32 v2 = g->vx * g->vx + g->vy * g->vy;
  if (v2 > 1.0f) {
    f32 len = std::sqrt(v2);
    hx = g->vx / len;
    hy = g->vy / len;
  }
  // A null or negative list is treated as empty.
  if (n_used < 0 || !used) n_used = 0;
  f32 cx = g->x, cy = g->y;
  // Each try draws one number from spawn_rng, so how many tries are rejected changes the later
  // spawn stream.
  for (int tries = 0; tries < 8; tries++) {
    f32 u = rng_float(&g->spawn_rng);
    if (mode == 1) {
      f32 a = -k_pi / 3.0f + u * (2.0f * k_pi / 3.0f);
      f32 ca = fast_cos(a), sa = fast_sin(a);
      f32 rx = hx * ca - hy * sa, ry = hx * sa + hy * ca;
      f32 tx = std::fabs(rx) > 1e-6f ? 352.0f / std::fabs(rx) : 1e30f;
      f32 ty = std::fabs(ry) > 1e-6f ? 252.0f / std::fabs(ry) : 1e30f;
      f32 t = tx < ty ? tx : ty;
      cx = g->x + rx * t;
      cy = g->y + ry * t;
    } else {
      // The perimeter is 2 * 704 + 2 * 504 = 2416. The segments run top left to right, then the
      // right side down, then the bottom right to left, then the left side up.
      f32 s = u * 2416.0f;
      f32 left = g->x - 352.0f, top = g->y - 252.0f, right = g->x + 352.0f, bottom = g->y + 252.0f;
      if (s < 704.0f) {
        cx = left + s;
        cy = top;
      } else if (s < 1208.0f) {
        cx = right;
        cy = top + (s - 704.0f);
      } else if (s < 1912.0f) {
        cx = right - (s - 1208.0f);
        cy = bottom;
      } else {
        cx = left;
        cy = bottom - (s - 1912.0f);
      }
    }
    bool ok = true;
    for (i32 i = 0; i < n_used && ok; i++) {
      f32 dx = cx - used[i][0], dy = cy - used[i][1];
      // A candidate closer than 20 px (400 = 20²) to a used point is rejected.
      if (dx * dx + dy * dy < 400.0f) ok = false;
    }
    if (ok) {
      *x = cx;
      *y = cy;
      return;
    }
  }
  *x = g->x <= cx ? g->x + 352.0f : g->x - 352.0f;
  *y = g->y <= cy ? g->y + 252.0f : g->y - 252.0f;
}

// ---- Separation --------------------------------------------------------------

static void separation() {
  // Reads the grid built this tick, so enemy_grid_build must run before enemy_move_tick. Fixed
  // entries (LANTERN, bosses) are skipped and keep a zero push from the memset.
  const enemy_grid* G = &enemy_grid_data;
  std::memset(enemy_sep_x, 0, sizeof enemy_sep_x);
  std::memset(enemy_sep_y, 0, sizeof enemy_sep_y);
  const u32 total = G->cell_start[GRID_CELLS];
  for (u32 i = 0; i < total; i++) {
    if (G->fixed[i]) continue;
    const u16 own = G->sslot[i];
    const f32 x = G->sx[i], y = G->sy[i], r = G->sr[i];
    const u16 cell = G->cell_of[own];
    const i32 c = cell % GRID_COLS, row = cell / GRID_COLS;
    const f32 s = r + G->max_r;
    // A neighbouring cell is searched only when the reach r + max_r crosses the exact float edge
    // of the own cell. Otherwise the search stays in that one cell.
    const i32 c0 = (c > 0 && x - s < G->edge_x[c]) ? c - 1 : c;
    const i32 c1 = (c < GRID_COLS - 1 && x + s >= G->edge_x[c + 1]) ? c + 1 : c;
    const i32 r0 = (row > 0 && y - s < G->edge_y[row]) ? row - 1 : row;
    const i32 r1 = (row < GRID_ROWS - 1 && y + s >= G->edge_y[row + 1]) ? row + 1 : row;
    f32 px = 0.0f, py = 0.0f;
    i32 examined = 0, used = 0;
    // At most 24 entries are examined and 6 overlaps used per enemy, which bounds the cost in
    // dense crowds.
    for (i32 rr = r0; rr <= r1 && examined < 24 && used < 6; rr++) {
      for (i32 cc = c0; cc <= c1 && examined < 24 && used < 6; cc++) {
        const i32 at = cc + GRID_COLS * rr;
        for (u32 q = G->cell_start[at]; q < G->cell_start[at + 1] && examined < 24 && used < 6; q++) {
          examined++;
          // LANTERN and ECLIPSE entries (no_push) push nobody.
          if (q == i || G->no_push[q]) continue;
          const f32 dx = x - G->sx[q], dy = y - G->sy[q], rs = r + G->sr[q];
          const f32 d2 = dx * dx + dy * dy;
          if (!(d2 < rs * rs)) continue;
          used++;
          const f32 d = std::sqrt(d2);
          // The push is 6 px/s per pixel of overlap, along the line between the centres. Two
          // radius-10 bodies 15 px apart overlap by 5, giving 30 px/s.
          const f32 p = rs - d;
          if (d > 0.0f) {
            px += dx / d * p * 6.0f;
            py += dy / d * p * 6.0f;
          } else {
            // With the centres coinciding, the pair is pushed apart along x, and slot order
            // decides which one goes which way.
            px += own > G->sslot[q] ? p * 6.0f : -p * 6.0f;
          }
        }
      }
    }
    const f32 m2 = px * px + py * py;
    // The total push is clamped to 60 px/s (3600 = 60²), keeping its direction.
    if (m2 > 3600.0f) {
      const f32 k = 60.0f / std::sqrt(m2);
      px *= k;
      py *= k;
    }
    enemy_sep_x[own] = px;
    enemy_sep_y[own] = py;
  }
}

// ---- Movement ----------------------------------------------------------------

static void cooldowns(enemy_slot* e, f32 dt) {
  // bite and imm count down in seconds and stop at 0. hit_flash counts down by one per tick, so
  // the 3 set by enemy_damage lasts three ticks.
  e->bite = e->bite - dt > 0.0f ? e->bite - dt : 0.0f;
  for (f32& im : e->imm) im = im - dt > 0.0f ? im - dt : 0.0f;
  if (e->hit_flash > 0.0f) e->hit_flash -= 1.0f;
}

// The default chase toward the player (or ahead of the player for a LURKER).
static void chase(game_state* g, enemy_slot* e, f32* vx, f32* vy) {
  // A LURKER aims at where the player will be in 0.15 s.
  f32 tx = g->x, ty = g->y;
  if (e->type == EN_LURKER) {
    tx += g->vx * 0.15f;
    ty += g->vy * 0.15f;
  }
  const f32 dx = tx - e->x, dy = ty - e->y;
  const f32 d = std::sqrt(dx * dx + dy * dy);
  f32 spd = e->speed;
  // A boss more than 500 px away moves at double speed to catch up.
  if ((e->flags & EF_BOSS) && d > 500.0f) spd *= 2.0f;
  if (d > 0.0f) {
    const f32 ux = dx / d, uy = dy / d;
    const f32 n_plus = (f32)g->ng_plus;
    // Ids below MOTH (SHADE through ECLIPSE) chase straight. A GNAT adds a ±25 px/s sideways
    // wobble at 5 Hz, its phase taken from the serial.
    if (e->type < EN_MOTH) {
      *vx = ux * spd;
      *vy = uy * spd;
      if (e->type == EN_GNAT) {
        const f32 w = fast_sin((f32)e->serial + g->t * k_two_pi * 5.0f);
        *vx += -uy * w * 25.0f;
        *vy += ux * w * 25.0f;
      }
    } else if (e->type == EN_MOTH) {
      // A MOTH's speed swings between 0.55 and 1.45 times its base.
      const f32 s = spd * (0.55f + 0.9f * std::fabs(fast_sin((f32)e->serial + g->t * k_two_pi * 1.5f)));
      *vx = ux * s;
      *vy = uy * s;
    } else if (e->type == EN_HARRIER) {
      *vx = ux * spd;
      *vy = uy * spd;
      // Within 140 px the velocity becomes a sideways circling at full speed plus an inward pull
      // of 18 px/s (10% more per ng_plus). Serial parity picks the turning direction.
      if (d <= 140.0f) {
        const f32 s = (e->serial & 1u) ? 1.0f : -1.0f;
        const f32 o = 18.0f * (1.0f + 0.1f * n_plus);
        const f32 nx = ux * o - *vy * s, ny = uy * o + *vx * s;
        *vx = nx;
        *vy = ny;
      }
    } else if (e->type == EN_HOUND && e->state == 3) {
      const f32 s = spd * 0.35714287f;  // a recovering HOUND keeps 5/14 of its speed
      *vx = ux * s;
      *vy = uy * s;
    } else {
      *vx = ux * spd;
      *vy = uy * spd;
    }
  }
  // A CINDER within 40 px (1600 = 40²) of the player lights a 1 s fuse. behave() then stops
  // calling chase, so the fuse is set only once.
  if (e->type == EN_CINDER) {
    const f32 cx = g->x - e->x, cy = g->y - e->y;
    if (cx * cx + cy * cy <= 1600.0f) {
      e->fuse = 1.0f;
      e->state = 1;
    }
  }
}

// Each case that returns without setting a velocity leaves the caller's zero velocity, which holds
// the enemy in place (apart from separation).
static void behave(game_state* g, u32 slot, enemy_slot* e, f32 dt, f32* vx, f32* vy) {
  const bool event = e->flags & EF_EVENT;
  const f32 n_plus = (f32)g->ng_plus;
  switch (e->type) {
    case EN_WISP:
      *vx = e->p0;
      *vy = e->p1;
      return;
    case EN_GNAT:
    case EN_MOTH:
    case EN_HARRIER:
      if (event) {
        *vx = e->p0;
        *vy = e->p1;
        return;
      }
      break;
    case EN_THORN: {
      const f32 dx = e->p0 - e->x, dy = e->p1 - e->y;
      const f32 d = std::sqrt(dx * dx + dy * dy);
      if (d > 40.0f && dt > 0.0f) {
        // The speed is capped so one tick cannot carry a THORN inside the 40 px ring around its
        // anchor (p0, p1). At d = 50 and dt = 1/60 the cap is 600 px/s, so its own speed usually
        // wins.
        const f32 step = (d - 40.0f) / dt;
        const f32 s = e->speed < step ? e->speed : step;
        *vx = dx / d * s;
        *vy = dy / d * s;
      }
      return;
    }
    case EN_CINDER:
    case EN_WARDEN:
      if (e->state == 1) return;
      break;
    case EN_HOUND:
      if (e->state == 1) return;
      if (e->state == 2) {
        *vx = e->p0 * e->speed * 4.571429f - enemy_sep_x[slot];
        *vy = e->p1 * e->speed * 4.571429f - enemy_sep_y[slot];
        return;
      }
      break;
    case EN_FLICKER:
      if (e->state != 0) return;
      break;
    case EN_PALE_STAG:
    case EN_RED_MOON:
      if (e->state != 0) {
        if (e->type == EN_PALE_STAG && e->state == 2) {
          *vx = e->kbx * 420.0f * (1.0f + 0.1f * n_plus);
          *vy = e->kby * 420.0f * (1.0f + 0.1f * n_plus);
        }
        return;
      }
      break;
    default: break;
  }
  chase(g, e, vx, vy);
}

// A dash keeps the direction it locked in p0, p1 as a unit vector; standing
// on the target it dashes right.
static void lock_heading(enemy_slot* e, f32 ax, f32 ay) {
  const f32 d = std::sqrt(ax * ax + ay * ay);
  if (d > 0.0f) {
    ax /= d;
    ay /= d;
  } else {
    ax = 1.0f;
    ay = 0.0f;
  }
  e->p0 = ax;
  e->p1 = ay;
}

// Runs after each move and may despawn the enemy.
static void after_steps(game_state* g, u32 slot, enemy_slot* e, f32 dt) {
  const bool event = e->flags & EF_EVENT;
  switch (e->type) {
    case EN_WISP:
      if (e->t >= 6.0f) enemy_despawn(g, slot);
      return;
    case EN_THORN:
      if (e->t >= 25.0f) enemy_despawn(g, slot);
      return;
    case EN_GNAT:
    case EN_MOTH:
    case EN_HARRIER:
    case EN_RILL:
      // Event fliers lose EF_EVENT after 4 s and go back to chasing.
      if (event && e->t >= 4.0f) e->flags &= ~EF_EVENT;
      return;
    case EN_CINDER:
      if (e->state == 1) {
        e->fuse -= dt;
        if (e->fuse <= 0.0f) {
          enemy_despawn(g, slot);
          spawn_enemy_shockwave(g, 1, e->x, e->y);
        }
      }
      return;
    case EN_HOUND: {
      if (e->flags & EF_FADE) return;
      if (e->fuse > 0.0f) e->fuse -= dt;
      // The HOUND cycle runs through five steps. It waits out the fuse cooldown. It locks a
      // heading 0.2 s ahead of the player once within 170 px (28900 = 170²), or at once for an
      // event HOUND. It winds up for 0.6 s, dashes for 0.45 s (1.1 s for an event HOUND) and
      // recovers for 0.9 s. Then it rests for 4 s.
      if (e->state == 0) {
        if (e->fuse > 0.0f) return;
        const f32 dx = g->x - e->x, dy = g->y - e->y;
        if (!event && dx * dx + dy * dy > 28900.0f) return;
        const f32 lead = event ? 0.0f : 0.2f;
        lock_heading(e, g->x + g->vx * lead - e->x, g->y + g->vy * lead - e->y);
        e->aux = 0.6f;
        e->state = 1;
      } else {
        e->aux -= dt;
        if (e->aux <= 0.0f) {
          if (e->state == 1) {
            e->state = 2;
            e->aux = event ? 1.1f : 0.45f;
          } else if (e->state == 2) {
            e->state = 3;
            e->aux = 0.9f;
            e->flags &= ~EF_EVENT;
          } else {
            e->state = 0;
            e->aux = 0.0f;
            e->fuse = 4.0f;
          }
        }
      }
      return;
    }
    case EN_FLICKER: {
      if (e->flags & EF_FADE) return;
      if (e->state == 0) {
        e->fuse -= dt;
        if (e->fuse <= 0.0f) {
          lock_heading(e, g->x - e->x, g->y - e->y);
          e->aux = 0.4f;
          e->state = 1;
        }
      } else if (e->state == 1) {
        e->aux -= dt;
        if (e->aux <= 0.0f) {
          e->state = 2;
          // The blink distance is how far the player lies ahead along the heading, less 60,
          // clamped to 0..64. A player 100 px ahead gives 40 px. enemy_purge_dead applies the
          // jump.
          f32 reach = (g->x - e->x) * e->p0 + (g->y - e->y) * e->p1 - 60.0f;
          e->aux = reach < 0.0f ? 0.0f : (reach > 64.0f ? 64.0f : reach);
          e->fuse = 3.0f;
          enemy_blink_pending = 1;
        }
      }
      return;
    }
    default: return;
  }
}

void enemy_move_tick(game_state* g, f32 dt) {
  separation();
  for (u32 slot = 0; slot < ENEMY_SLOTS; slot++) {
    enemy_slot* e = &g->enemy_slot[slot];
    if (e->type == 0 || e->type == EN_LANTERN || (e->flags & EF_DEAD)) continue;
    // Under stasis, enemies are frozen and e->t is not advanced, but cooldowns still run.
    // after_steps is skipped, so no timers in it advance.
    if (g->stasis > 0.0f) {
      e->vx = e->vy = 0.0f;
      cooldowns(e, dt);
      continue;
    }
    f32 vx = 0.0f, vy = 0.0f;
    // A fading enemy moves only by separation until aux runs out.
    if (e->flags & EF_FADE) {
      e->aux -= dt;
      if (e->aux <= 0.0f) {
        e->aux = 0.0f;
        e->flags &= ~EF_FADE;
      }
    } else if (root_step(g, slot, &vx, &vy, dt) || tide_step(g, slot, &vx, &vy, dt)) {
      // moved by the special creatures
    } else if (e->type == EN_LOW_BELL && e->state != 0) {
      // THE LOW BELL's pattern holds it in place
    } else if (e->kb_t > 0.0f) {
      // The knock-back speed falls linearly from its full value at kb_t = 0.15 to zero. It takes
      // precedence over behave().
      vx = e->kbx * e->kb_t / 0.15f;
      vy = e->kby * e->kb_t / 0.15f;
      e->kb_t = e->kb_t - dt > 0.0f ? e->kb_t - dt : 0.0f;
    } else {
      behave(g, slot, e, dt, &vx, &vy);
    }
    // Creatures with a root extension never take separation. Neither do event RILLs, SIPHONs and
    // CHORISTERs in a nonzero state, or a KNOT in a nonzero tide phase.
    if (!root_ext_get(g, slot)) {
      bool skip = false;
      if (e->type == EN_RILL && (e->flags & EF_EVENT)) skip = true;
      if ((e->type == EN_SIPHON || e->type == EN_CHORISTER) && e->state != 0) skip = true;
      if (e->type == EN_KNOT) {
        const enemy_ext_tide* t = tide_ext_get(g, slot);
        if (t && t->ext_phase != 0) skip = true;
      }
      if (!skip) {
        vx += enemy_sep_x[slot];
        vy += enemy_sep_y[slot];
      }
    }
    e->x += vx * dt;
    e->y += vy * dt;
    e->vx = vx;
    e->vy = vy;
    root_post_move(g, slot);
    e->t += dt;
    cooldowns(e, dt);
    after_steps(g, slot, e, dt);
  }
}

// ---- Recycler ----------------------------------------------------------------

void enemy_recycle_tick(game_state* g) {
  enemy_used_points.n = 0;
  for (u32 slot = 0; slot < ENEMY_SLOTS; slot++) {
    enemy_slot* e = &g->enemy_slot[slot];
    // Bosses and dead enemies are never recycled.
    if (e->type == 0 || (e->flags & (EF_DEAD | EF_BOSS))) continue;
    const f32 dx = e->x - g->x, dy = e->y - g->y;
    if (e->type == EN_LANTERN) {
      // A LANTERN is despawned beyond 1400 px (1.96e6 = 1400²) instead of being moved.
      if (dx * dx + dy * dy > 1.96e6f) enemy_despawn(g, slot);
      continue;
    }
    // Anything inside the 480 x 380 half-box around the player stays put.
    if (std::fabs(dx) <= 480.0f && std::fabs(dy) <= 380.0f) continue;
    if (e->type == EN_WISP || e->type == EN_THORN) {
      enemy_despawn(g, slot);
      continue;
    }
    const bool event = e->flags & EF_EVENT;
    if (event && e->type == EN_HOUND) continue;
    if (event) {
      const bool flier = e->type == EN_GNAT || e->type == EN_MOTH || e->type == EN_HARRIER || e->type == EN_RILL;
      // An event flier that is still heading toward the player is kept. One moving away (position
      // offset along p0, p1 not negative) is despawned, as is any event enemy that is not a flier.
      // Event HOUNDs are exempt from this rule.
      if (!flier || dx * e->p0 + dy * e->p1 >= 0.0f) enemy_despawn(g, slot);
      continue;
    }
    tide_relocate(g, slot);
    const f32 old_x = e->x, old_y = e->y;
    f32 x, y;
    // Others are moved to a fresh mode-1 point ahead of the player. The point is recorded so that
    // later relocations in this tick keep 20 px from it, and knock-back is cleared.
    spawn_point_offscreen(g, 1, enemy_used_points.pt, enemy_used_points.n, &x, &y);
    e->x = x;
    e->y = y;
    enemy_used_add(x, y);
    root_follow_move(g, slot, old_x, old_y);
    e->kb_t = 0.0f;
    g->relocations += 1;
  }
}

// ---- Damage and contact --------------------------------------------------------

u32 enemy_damage(game_state* g, u32 slot, i32 weapon_slot, f32 dmg, f32 kb, f32 dirx, f32 diry) {
  if (slot >= ENEMY_SLOTS) return 0;
  enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == 0 || (e->flags & EF_DEAD)) return 0;
  // A BULWARK takes half damage when the hit direction makes more than 120° with the line from it
  // to the player. A zero direction, or the player standing on it, gives no halving.
  if (e->type == EN_BULWARK && (dirx != 0.0f || diry != 0.0f)) {
    const f32 px = g->x - e->x, py = g->y - e->y;
    if (px != 0.0f || py != 0.0f) {
      if (dirx * px + diry * py < -0.5f * std::sqrt(px * px + py * py)) dmg *= 0.5f;
    }
  }
  if (e->type == EN_GULLET) dmg *= root_damage_factor(g, slot);
  const f32 before = e->hp;
  e->hp -= dmg;
  // The weapon is credited only up to the hp that was left, so 12 damage on 5 hp counts as 5.
  if (weapon_slot >= 0 && weapon_slot < 6) g->weapon_slot[weapon_slot].total += dmg < before ? dmg : before;
  spawn_damage_number(g, e, dmg);
  e->hit_flash = 3.0f;
  // For resist 0.25 and kb 1, the knock-back is 90 px/s along the hit direction. Bosses, LANTERNs
  // and enemies with full resist never move.
  if (kb > 0.0f && !(e->flags & EF_BOSS) && e->resist < 1.0f && e->type != EN_LANTERN) {
    e->kbx = dirx * kb * 120.0f * (1.0f - e->resist);
    e->kby = diry * kb * 120.0f * (1.0f - e->resist);
    e->kb_t = 0.15f;
  }
  if (e->hp <= 0.0f) {
    // In a stress run, bosses are held at 1 hp and never die.
    if (g->stress && (e->flags & EF_BOSS)) {
      e->hp = 1.0f;
      return 0;
    }
    enemy_defeated(g, slot);
    // Returns 1 only when enemy_defeated actually marked the enemy dead.
    return (e->flags & EF_DEAD) ? 1u : 0u;
  }
  return 0;
}

static u16 contact_list[ENEMY_SLOTS];

// Contact is a single hit per check. The strongest ready toucher sets the damage, and contacts are
// not added together.
void player_contact_tick(game_state* g) {
  if (g->invuln > 0.0f || g->contact_imm > 0.0f || g->stress || g->god || g->stasis > 0.0f) return;
  // The grid query gives candidates. enemy_hit_circle then tests each one's full shape against the
  // player's 8 px circle.
  const i32 n = enemy_query_circle(g, contact_list, ENEMY_SLOTS, g->x, g->y, 8.0f);
  // Tide contact sets the floor for c. If only that is positive, the player is hurt with no enemy
  // put on bite.
  f32 c = tide_contact(g);
  for (i32 i = 0; i < n; i++) {
    const enemy_slot* e = &g->enemy_slot[contact_list[i]];
    if (e->bite <= 0.0f && enemy_hit_circle(g, contact_list[i], 2, g->x, g->y, 8.0f) >= 0 && e->contact > c)
      c = e->contact;
  }
  if (c <= 0.0f) return;
  // Every touching, ready enemy with positive contact goes on a 0.5 s bite, not only the
  // strongest.
  for (i32 i = 0; i < n; i++) {
    enemy_slot* e = &g->enemy_slot[contact_list[i]];
    if (e->bite <= 0.0f && e->contact > 0.0f && enemy_hit_circle(g, contact_list[i], 2, g->x, g->y, 8.0f) >= 0)
      e->bite = 0.5f;
  }
  g->contact_imm = 0.2f;
  const f32 hurt = c - g->armor;
  // Armor cannot bring a hit below 1. Contact 12 against armor 4 deals 8, and contact 3 against
  // armor 5 deals 1.
  damage_player(g, hurt > 1.0f ? hurt : 1.0f);
}

// ---- Purge -------------------------------------------------------------------

void enemy_purge_dead(game_state* g) {
  for (enemy_slot& e : g->enemy_slot) {
    // Zeroing a dead slot returns it to the free state (type 0).
    if (e.type != 0 && (e.flags & EF_DEAD)) std::memset(&e, 0, sizeof e);
  }
  i32 splits = enemy_splits.n < 0 ? 0 : (enemy_splits.n > 4 ? 4 : enemy_splits.n);
  for (i32 i = 0; i < splits; i++) {
    const f32 x = enemy_splits.x[i], y = enemy_splits.y[i];
    u32 made = 0;
    // Each queued BROOD yields up to 3 MOTHs spaced 120° apart, 12 px from its death point. The
    // angles are offset by the queue index, and each MOTH is thrown outward at 180 px/s for 0.15
    // s. Spawning stops at the alive cap or on a failed spawn.
    for (u32 k = 0; k < 3 && g->alive < ENEMY_ALIVE_CAP; k++) {
      const f32 a = (f32)i + (f32)k * 2.0943952f;
      const f32 ca = fast_cos(a), sa = fast_sin(a);
      const i32 s = enemy_spawn(g, EN_MOTH, x + 12.0f * ca, y + 12.0f * sa);
      if (s < 0) break;
      enemy_slot* m = &g->enemy_slot[s];
      m->kbx = 180.0f * ca;
      m->kby = 180.0f * sa;
      m->kb_t = 0.15f;
      made++;
    }
    // Each MOTH that could not be spawned becomes one mote instead.
    if (made < 3) spawn_mote(g, 3 - made, x, y);
  }
  enemy_splits.n = 0;
  if (enemy_blink_pending) {
    // Every FLICKER in state 2 jumps aux px along its heading and starts waiting again.
    for (enemy_slot& e : g->enemy_slot) {
      if (e.type != EN_FLICKER || e.state != 2) continue;
      e.x += e.aux * e.p0;
      e.y += e.aux * e.p1;
      e.state = 0;
      e.aux = 0.0f;
    }
    enemy_blink_pending = 0;
  }
}
