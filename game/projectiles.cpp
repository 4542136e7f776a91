// The 160-slot projectile pool: taking a slot, the motion of every kind but
// the slash (which the areas drive), hits with pierce and re-hit timers,
// prism bounces, spark rings and rocket bursts.
#include <cstring>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/rings.h"
#include "game/loadout.h"
#include "game/weapons.h"
#include "platform/raster.h"

namespace {

// Hits of one projectile; an enemy defeated inside the loop must not reuse it.
u16 projectile_hits[ENEMY_SLOTS];

const f32 ROCKET_GRAVITY = 900.0f;
const f32 ROCKET_REACH_BELOW_LAUNCH = 260.0f;
const f32 SPARK_RING_EVERY = 0.2f;
const f32 PRISM_RING_EVERY = 0.25f;
const u32 BOLT_SPARK_COLOUR = 0x37E0FF;

void free_projectile(projectile* p) { std::memset(p, 0, sizeof *p); }

// A coordinate kept within [lo, hi], its velocity turned inward; 1 when it
// bounced.
int bounce_axis(f32* pos, f32* vel, f32 lo, f32 hi) {
  if (*pos < lo) {
    *pos = lo;
    if (*vel < 0.0f) *vel = -*vel;
    return 1;
  }
  if (*pos > hi) {
    *pos = hi;
    if (*vel > 0.0f) *vel = -*vel;
    return 1;
  }
  return 0;
}

// A prism stays inside the view; a bounce shows and, for KALEIDOSCOPE,
// starts a ring at most every quarter second.
void bounce_prism(game_state* g, projectile* p, const weapon_slot* w) {
  const f32 lo_x = (f32)g->cam_x + p->hit_r, hi_x = (f32)g->cam_x + 640.0f - p->hit_r;
  const f32 lo_y = (f32)g->cam_y + 40.0f + p->hit_r, hi_y = (f32)g->cam_y + 480.0f - p->hit_r;
  const int bounced_x = bounce_axis(&p->x, &p->vx, lo_x, hi_x);
  const int bounced = bounce_axis(&p->y, &p->vy, lo_y, hi_y) | bounced_x;
  if (!bounced) return;
  for (int k = 0; k < 8; k++)
    spawn_particles_budgeted(g, color_from_hue(p->aux0 * 0.8f + (f32)k / 8.0f), 1, p->x, p->y, 40.0f, 160.0f, 0.0f,
                             0.0f);
  const u32 colour = color_from_hue(p->aux1 + 0.8f * p->aux0);
  spawn_fx_wave(g, colour, 1, 0, p->x, p->y, 4.0f, 20.0f, 0.15f, 0.0f);
  if (w->id == IT_PRISM && w->evolved && (p->aux2 < 0.0f || p->aux0 - p->aux2 >= PRISM_RING_EVERY)) {
    spawn_weapon_ring(g, colour, p->slot, p->x, p->y, w->box_h, 0.2f, w->off);
    p->aux2 = p->aux0;
  }
}

// The spark's motion on its widening spiral; returns its direction of motion.
void move_spark(projectile* p, const weapon_slot* w, f32 dt, f32* dirx, f32* diry) {
  p->vy += dt;
  const f32 age = p->vy;
  const f32 a = p->vx + age * w->range;
  const f32 radius = age * w->speed;
  const f32 c = fast_cos(a), s = fast_sin(a);
  p->x = p->aux0 + radius * c;
  p->y = p->aux1 + radius * s;
  weapon_unit(w->speed * c - radius * w->range * s, w->speed * s + radius * w->range * c, 0.0f, 0.0f, dirx, diry);
}

// Every enemy the projectile touches whose re-hit timer for its slot ran out.
void projectile_hit_enemies(game_state* g, projectile* p, const weapon_slot* w, f32 dirx, f32 diry) {
  const u32 slot = (u32)p->slot;
  const i32 n = enemy_query_circle(g, projectile_hits, (i32)ENEMY_SLOTS, p->x, p->y, p->hit_r);
  for (i32 j = 0; j < n; j++) {
    const u32 s = projectile_hits[j];
    enemy_slot* e = &g->enemy_slot[s];
    if ((e->flags & EF_DEAD) || e->imm[slot] > 0.0f) continue;
    e->imm[slot] = p->rehit;
    if (p->kind == PROJ_BOLT) spawn_particles_budgeted(g, BOLT_SPARK_COLOUR, 3, p->x, p->y, 40.0f, 140.0f, 0.0f, 0.0f);
    if (p->kind == PROJ_SPARK && (p->aux2 < 0.0f || p->vy - p->aux2 >= SPARK_RING_EVERY)) {
      spawn_weapon_ring(g, color_from_hue(p->vx / k_two_pi + 0.5f * p->vy), p->slot, p->x, p->y, w->box_h,
                        0.15f, w->off);
      p->aux2 = p->vy;
    }
    weapon_hit_circle(g, s, p->slot, p->dmg, p->kb, dirx, diry, p->x, p->y, p->hit_r);
    if (p->pierce > 0) {
      p->pierce -= 1;
      if (p->pierce == 0) {
        if (p->kind == PROJ_ROCKET) burst_projectile(g, p);
        else free_projectile(p);
        return;
      }
    }
  }
}

}  // namespace

projectile* alloc_projectile(game_state* g, u32 kind, u32 slot) {
  for (projectile& p : g->projectile) {
    if (p.kind != PROJ_FREE) continue;
    std::memset(&p, 0, sizeof p);
    p.kind = kind;
    p.slot = (i32)slot;
    p.born = g->run_tick;
    weapon_fire_sound(g, slot);
    return &p;
  }
  g->proj_drops += 1;
  return nullptr;
}

void burst_projectile(game_state* g, projectile* p) {
  spawn_particles_budgeted(g, color_from_hue(p->aux1), 24, p->x, p->y, 40.0f, 220.0f, 0.0f, 0.0f);
  free_projectile(p);
}

u32 count_live_projectiles(const game_state* g) {
  u32 n = 0;
  for (const projectile& p : g->projectile) n += p.kind != PROJ_FREE;
  return n;
}

void move_projectiles(game_state* g, f32 dt) {
  for (projectile& p : g->projectile) {
    if (p.kind == PROJ_FREE || p.kind == PROJ_SLASH) continue;
    // Kind and slot come back from run.sav and index the pools below.
    if (p.kind > PROJ_PRISM || p.slot < 0 || p.slot >= (i32)LOADOUT_SLOTS) {
      free_projectile(&p);
      continue;
    }
    if (p.born == g->run_tick) continue;
    const weapon_slot* w = &g->weapon_slot[p.slot];
    f32 dirx, diry;
    if (p.kind == PROJ_SPARK) {
      move_spark(&p, w, dt, &dirx, &diry);
    } else {
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      if (p.kind == PROJ_ROCKET) p.vy += ROCKET_GRAVITY * dt;
      if (p.kind == PROJ_PRISM) {
        p.aux0 += dt;
        bounce_prism(g, &p, w);
      }
      weapon_unit(p.vx, p.vy, 0.0f, 0.0f, &dirx, &diry);
    }
    p.life -= dt;
    if (p.life > 0.0f && (p.kind != PROJ_ROCKET || p.y <= p.aux0 + ROCKET_REACH_BELOW_LAUNCH))
      projectile_hit_enemies(g, &p, w, dirx, diry);
    if (p.kind == PROJ_FREE || p.life > 0.0f) continue;
    if (p.kind == PROJ_ROCKET || p.kind == PROJ_SPARK) burst_projectile(g, &p);
    else free_projectile(&p);
  }
}
