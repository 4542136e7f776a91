// Firing: each weapon slot's cooldown, volleys and patterns, the single
// shots of LANCE, FLARE and ARC, and the stress run's weapon swap. Random
// choices draw from spawn_rng before the projectile is taken from the pool,
// so a full pool never changes the draws of a run.
#include <cmath>
#include <cstring>

#include "audio/audio_director.h"
#include "game/effects.h"
#include "game/enemy_grid.h"
#include "game/loadout.h"
#include "game/weapons.h"
#include "platform/raster.h"

// LANCE remembers up to 10 targets per volley, KALEIDOSCOPE keeps up to 6 prisms, and satellites
// take at most 3 phase steps per tick.
enum : u32 { TARGET_MEMORY = 10, KALEIDOSCOPE_PRISMS = 6, SATELLITE_PHASE_STEPS_MAX = 3 };

// Shot counts are capped at the projectile pool size.
u32 weapon_shot_count(u32 amount) { return amount < PROJECTILE_SLOTS ? amount : PROJECTILE_SLOTS; }

void weapon_aim_point(game_state* g, u32 enemy, f32 px, f32 py, f32* x, f32* y) {
  // After stage 2, shots aim at an enemy's nearest point to the player, which may be a part;
  // before that they aim at its centre.
  if (g->stage > 2) {
    enemy_nearest_point(g, enemy, x, y, px, py);
    return;
  }
  *x = g->enemy_slot[enemy].x;
  *y = g->enemy_slot[enemy].y;
}

void weapon_unit(f32 dx, f32 dy, f32 fx, f32 fy, f32* ux, f32* uy) {
  f32 len = std::sqrt(dx * dx + dy * dy);
  if (len > 0.0f) {
    *ux = dx / len;
    *uy = dy / len;
  } else {
    *ux = fx;
    *uy = fy;
  }
}

void weapon_fire_sound(const game_state* g, u32 slot) {
  // Only a slot that holds a weapon asks for a fire sound.
  if (slot < LOADOUT_SLOTS && weapon_slot_held(&g->weapon_slot[slot]))
    audio_request_weapon_fire((u32)g->weapon_slot[slot].id);
}

namespace {

// The fields every fired projectile takes from its weapon.
void copy_shot_stats(projectile* p, const weapon_slot* w) {
  p->pierce = w->pierce;
  p->life = w->life;
  p->dmg = w->dmg;
  p->hit_r = w->hit_r;
  p->kb = w->kb;
  p->rehit = w->rehit;
}

// A projectile at (x, y) flying along (dx, dy) at the weapon's speed.
void fire_along(game_state* g, u32 slot, u32 kind, f32 x, f32 y, f32 dx, f32 dy) {
  const weapon_slot* w = &g->weapon_slot[slot];
  // When the pool is full the shot is lost and nothing else changes.
  projectile* p = alloc_projectile(g, kind, slot);
  if (!p) return;
  copy_shot_stats(p, w);
  p->x = x;
  p->y = y;
  p->vx = dx * w->speed;
  p->vy = dy * w->speed;
}

u32 lance_shot(game_state* g, u32 slot, weapon_slot* w) {
  // The volley's earlier targets are left out, so successive bolts spread over different enemies;
  // when every enemy in range was already shot, the plain nearest one is used.
  const i32 remembered = (i32)(w->shots < TARGET_MEMORY ? w->shots : TARGET_MEMORY);
  i32 target = enemy_query_nearest(g, w->targets, remembered, g->x, g->y, w->range);
  if (target < 0) target = enemy_query_nearest(g, nullptr, 0, g->x, g->y, w->range);
  if (target < 0) return 0;
  // Serials are stored only for the first 10 shots, but shots keeps counting.
  if (w->shots < TARGET_MEMORY) w->targets[w->shots] = g->enemy_slot[target].serial;
  w->shots += 1;
  f32 tx, ty, dx, dy;
  weapon_aim_point(g, (u32)target, g->x, g->y, &tx, &ty);
  weapon_unit(tx - g->x, ty - g->y, 1.0f, 0.0f, &dx, &dy);
  fire_along(g, slot, PROJ_BOLT, g->x, g->y, dx, dy);
  return 1;
}

void flare_shot(game_state* g, u32 slot, weapon_slot* w) {
  f32 dx, dy;
  weapon_unit(g->face_x, g->face_y, 1.0f, 0.0f, &dx, &dy);
  // The knife starts up to 6 px to either side of the facing line.
  const f32 o = 12.0f * rng_float(&g->spawn_rng) - 6.0f;
  w->shots += 1;
  fire_along(g, slot, PROJ_KNIFE, g->x + -dy * o, g->y + dx * o, dx, dy);
}

void arc_shot(game_state* g, u32 slot, weapon_slot* w) {
  const u32 n = w->shots;
  w->shots += 1;
  // The first slash of a volley fixes the side from hface; later slashes alternate.
  if (n == 0) w->side = g->hface < 0 ? -1 : 1;
  const f32 side = w->side < 0 ? -1.0f : 1.0f;  // the stored side may come from run.sav
  projectile* p = alloc_projectile(g, PROJ_SLASH, slot);
  if (!p) return;
  copy_shot_stats(p, w);
  p->x = g->x;
  p->y = g->y;
  // vx holds the side and vy the vertical offset, which slash_tick reads. Slash 0 goes to side at
  // 0 px, slash 1 to the other side at -8, slash 2 back to side at -16.
  p->vx = n % 2 == 0 ? side : -side;
  p->vy = -8.0f * (f32)n;
  p->hit_r = w->range;
  p->aux0 = w->box_h;
  p->aux1 = w->life;
}

// LANCE, FLARE, ARC and the two evolutions that keep volleys.
void fire_volleys(game_state* g, u32 slot, weapon_slot* w, f32 dt) {
  // Queued volley shots fire as their interval elapses. A new volley starts only when the cooldown
  // has run out and no shots are still queued.
  w->cd -= dt;
  if (w->volley > PROJECTILE_SLOTS) w->volley = PROJECTILE_SLOTS;
  if (w->volley > 0) {
    w->volley_t -= dt;
    // A long tick can fire several shots. With interval 0.1, volley_t 0.05 and dt 0.2, volley_t
    // becomes -0.15, so two shots fire and 0.05 is carried over.
    while (w->volley > 0 && w->volley_t <= 0.0f) {
      spawn_weapon_volley(g, slot);
      w->volley_t += w->interval;
      w->volley -= 1;
    }
  }
  if (!(w->cd <= 0.0f) || w->volley != 0) return;
  // Clears the target memory so the new volley can aim at any enemy.
  std::memset(w->targets, 0, sizeof w->targets);
  w->shots = 0;
  if (!spawn_weapon_volley(g, slot)) {
    w->cd = 0.0f;  // no target: try again next tick
    return;
  }
  w->volley_t = w->interval;
  // The first shot is already fired, so amount 4 queues 3 more, and an amount of 0 counts as 1.
  // Adding cooldown keeps the overshoot.
  w->volley = weapon_shot_count(w->amount > 1 ? w->amount : 1) - 1;
  w->cd += w->cooldown;
}

// STARLANCE: a fan of parallel bolts at the nearest enemy.
void fire_starlance(game_state* g, u32 slot, weapon_slot* w, f32 dt) {
  w->cd -= dt;
  if (!(w->cd <= 0.0f)) return;
  const i32 target = enemy_query_nearest(g, nullptr, 0, g->x, g->y, w->range);
  if (target < 0) {
    w->cd = 0.0f;
    return;
  }
  f32 tx, ty, dx, dy;
  weapon_aim_point(g, (u32)target, g->x, g->y, &tx, &ty);
  weapon_unit(tx - g->x, ty - g->y, 1.0f, 0.0f, &dx, &dy);
  const u32 n = weapon_shot_count(w->amount);
  for (u32 i = 0; i < n; i++) {
    // Real division: an even fan is centred on the aim line.
    const f32 k = (f32)i - ((f32)n - 1.0f) / 2.0f;
    fire_along(g, slot, PROJ_BOLT, g->x + -dy * k * w->box_h, g->y + dx * k * w->box_h, dx, dy);
  }
  w->cd += w->cooldown;
}

// The cooldown of the patterns that re-arm on their own; 1 when it ran out.
int pattern_due(weapon_slot* w, f32 dt) {
  w->cd -= dt;
  if (!(w->cd <= 0.0f)) return 0;
  // Adding keeps the overshoot. If cd is still not above zero, it restarts at a full cooldown, so
  // a pattern fires at most once per tick.
  w->cd += w->cooldown;
  if (w->cd <= 0.0f) w->cd = w->cooldown;
  return 1;
}

void fire_satellites(weapon_slot* w, f32 dt) {
  // One subtraction wraps normal steps; fmod handles large values, and a non-finite angle resets
  // to 0.
  f32 a = w->ang + dt * w->speed;
  if (a >= k_two_pi) a -= k_two_pi;
  if (!(a < k_two_pi)) a = std::isfinite(a) ? std::fmod(a, k_two_pi) : 0.0f;
  w->ang = a;
  if (w->evolved) return;  // a constellation never rests
  w->phase_t -= dt;
  // A cycle lasts seconds, so one step a tick is all play needs; the bound
  // keeps damaged timings from holding the tick.
  for (u32 steps = 0; steps < SATELLITE_PHASE_STEPS_MAX && w->phase_t <= 0.0f; steps++) {
    // The cycle goes phase 1 (hitting) for life seconds, then phase 2 for off seconds, then phase
    // 0 for 0.2 s.
    if (w->phase == 0) {
      w->phase = 1;
      w->phase_t += w->life;
    } else if (w->phase == 1) {
      w->phase = 2;
      w->phase_t += w->off;
    } else {
      w->phase = 0;
      w->phase_t += 0.2f;
    }
  }
}

void fire_rockets(game_state* g, u32 slot, weapon_slot* w) {
  const u32 n = weapon_shot_count(w->amount > 1 ? w->amount : 1);
  for (u32 i = 0; i < n; i++) {
    // A single rocket gets a random offset from 0 to 120. Several are spread evenly: with n = 3
    // they get 20, 60 and 100, so vx is -40, 0 and 40 times speed.
    const f32 o = w->amount < 2 ? 120.0f * rng_float(&g->spawn_rng) : ((f32)i + 0.5f) * 120.0f / (f32)n;
    projectile* p = alloc_projectile(g, PROJ_ROCKET, slot);
    if (!p) continue;
    copy_shot_stats(p, w);
    p->x = g->x;
    p->y = g->y;
    p->vx = (o - 60.0f) * w->speed;
    p->vy = -420.0f * w->speed;
    // aux0 keeps the launch height; aux1 is a hue in [0, 1) that shifts with time.
    p->aux0 = g->y;
    const f32 hue = (f32)i / (f32)n + 0.37f * g->t;
    p->aux1 = hue - std::floor(hue);
  }
}

void fire_sparks(game_state* g, u32 slot, weapon_slot* w) {
  const u32 n = weapon_shot_count(w->amount > 1 ? w->amount : 1);
  for (u32 i = 0; i < n; i++) {
    projectile* p = alloc_projectile(g, PROJ_SPARK, slot);
    if (!p) continue;
    copy_shot_stats(p, w);
    // aux0 and aux1 keep the origin, and vx holds each spark's angle, i/n of a full turn, rather
    // than a velocity.
    p->x = p->aux0 = g->x;
    p->y = p->aux1 = g->y;
    p->vx = k_two_pi * (f32)i / (f32)n;
    p->vy = 0.0f;
    p->aux2 = -1.0f;
  }
}

// KALEIDOSCOPE keeps at most six prisms: the oldest make room for a volley.
void make_room_for_prisms(game_state* g, u32 slot, u32 n) {
  u32 live = 0;
  for (const projectile& p : g->projectile) live += p.kind == PROJ_PRISM && p.slot == (i32)slot;
  // With 5 live and 3 new, the two prisms with the largest aux0 are removed. The live > 0 test
  // means oldest is never null when used.
  while (live > 0 && live + n > KALEIDOSCOPE_PRISMS) {
    projectile* oldest = nullptr;
    for (projectile& p : g->projectile)
      if (p.kind == PROJ_PRISM && p.slot == (i32)slot && (!oldest || p.aux0 > oldest->aux0)) oldest = &p;
    spawn_fx_wave(g, color_from_hue(oldest->aux1 + 0.8f * oldest->aux0), 1, 0, oldest->x, oldest->y, 4.0f, 20.0f,
                  0.15f, 0.0f);
    std::memset(oldest, 0, sizeof *oldest);
    live--;
  }
}

void fire_prisms(game_state* g, u32 slot, weapon_slot* w) {
  u32 n = weapon_shot_count(w->amount);
  if (w->evolved) {
    if (n > KALEIDOSCOPE_PRISMS) n = KALEIDOSCOPE_PRISMS;
    make_room_for_prisms(g, slot, n);
  }
  for (u32 i = 0; i < n; i++) {
    const f32 a = k_two_pi * rng_float(&g->spawn_rng);
    projectile* p = alloc_projectile(g, PROJ_PRISM, slot);
    if (!p) continue;
    copy_shot_stats(p, w);
    p->x = g->x;
    p->y = g->y;
    p->vx = w->speed * fast_cos(a);
    p->vy = w->speed * fast_sin(a);
    // Each new prism starts with aux0 at 0 and a share i/n in aux1.
    p->pierce = 0;
    p->aux0 = 0.0f;
    p->aux1 = (f32)i / (f32)n;
    p->aux2 = -1.0f;
  }
}

}  // namespace

u32 spawn_weapon_volley(game_state* g, u32 slot) {
  // FLARE and ARC return 1 even when the pool had no room; LANCE returns 0 when no enemy is in
  // range.
  if (slot >= LOADOUT_SLOTS) return 0;
  weapon_slot* w = &g->weapon_slot[slot];
  switch (w->id) {
    case IT_LANCE:
      return lance_shot(g, slot, w);
    case IT_FLARE:
      flare_shot(g, slot, w);
      return 1;
    case IT_ARC:
      arc_shot(g, slot, w);
      return 1;
    default:
      return 0;
  }
}

void fire_weapons(game_state* g, f32 dt) {
  for (u32 slot = 0; slot < LOADOUT_SLOTS; slot++) {
    weapon_slot* w = &g->weapon_slot[slot];
    switch (w->id) {
      case IT_LANCE:
        if (w->evolved) fire_starlance(g, slot, w, dt);
        else fire_volleys(g, slot, w, dt);
        break;
      case IT_FLARE:
      case IT_ARC:
        fire_volleys(g, slot, w, dt);
        break;
      case IT_HALO:
      case IT_STARFALL:
        // The flag stays set until update_weapon_areas uses it.
        if (pattern_due(w, dt)) w->volley = 1;  // armed for the areas
        break;
      case IT_SATELLITES:
        fire_satellites(w, dt);
        break;
      case IT_FIREWORK:
        if (!pattern_due(w, dt)) break;
        if (w->evolved) fire_sparks(g, slot, w);
        else fire_rockets(g, slot, w);
        break;
      case IT_PRISM:
        if (pattern_due(w, dt)) fire_prisms(g, slot, w);
        break;
      default:  // empty, or an id no weapon has
        break;
    }
  }
}

void stress_weapon_swap(game_state* g, u32 which) {
  // which = 0 puts LANCE and FLARE in slots 0 and 1; any other value puts ARC and PRISM there. A
  // slot that already holds its weapon is left alone.
  static const i32 swaps[2][2] = {{IT_LANCE, IT_FLARE}, {IT_ARC, IT_PRISM}};
  const i32* ids = swaps[which ? 1 : 0];
  for (u32 slot = 0; slot < 2; slot++) {
    weapon_slot* w = &g->weapon_slot[slot];
    if (w->id == ids[slot]) continue;
    for (projectile& p : g->projectile)
      if (p.slot == (i32)slot && (p.kind == PROJ_SLASH || p.kind == PROJ_PRISM)) std::memset(&p, 0, sizeof p);
    std::memset(w, 0, sizeof *w);
    w->id = ids[slot];
    w->level = WEAPON_MAX_LEVEL;
    w->evolved = 1;
    w->side = 1;
    w->got_t = g->t;
  }
  recompute_stats(g);
}
