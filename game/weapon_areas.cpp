// The area weapons of each tick: HALO and CORONA pulses, ARC slashes and
// their crits, satellites, STARFALL strikes with SUPERNOVA's follow-ups, and
// the shockwave with its shock marks. Each query below fills a list of its
// own, so a shockwave inside STARFALL's volley, or a defeat inside a hit
// loop, never overwrites the list its caller is walking.
#include <cstring>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/player_damage.h"
#include "game/loadout.h"
#include "game/weapons.h"
#include "platform/raster.h"

namespace {

// Each list holds ENEMY_SLOTS entries, so a query can return every enemy slot without being cut
// short.
u16 halo_hits[ENEMY_SLOTS];
u16 slash_hits[ENEMY_SLOTS];
u16 satellite_hits[ENEMY_SLOTS];
u16 shock_hits[ENEMY_SLOTS];
// The on-screen aim points gathered by starfall; a point is removed once it is picked, so each
// enemy is struck at most once per volley.
f32 starfall_x[ENEMY_SLOTS], starfall_y[ENEMY_SLOTS];

// CORONA heals 0.4 for each non-LANTERN enemy a pulse hits, up to 2.7 a pulse: 5 hits heal 2.0,
// while 7 hits would make 2.8 and are held to 2.7.
const f32 CORONA_HEAL_PER_HIT = 0.4f;
const f32 CORONA_HEAL_MAX = 2.7f;
const f32 HALO_RESIST_LOSS = 0.1f;
const f32 CRIT_CHANCE = 0.3f;
// The most one slash can heal through its crits, at 1 per crit, summed in the projectile's aux2.
const f32 CRIT_HEAL_PER_SLASH = 8.0f;
// Each shockwave adds 0.05 trauma, and shock_trauma_tick holds the total at 0.2, so once it
// reaches 0.2 further shockwaves add none.
const f32 SHOCK_TRAUMA = 0.05f;
const f32 SHOCK_TRAUMA_TICK_MAX = 0.2f;
const u32 SHOCK_COLOUR = 0xBFE6FF;

// Unit vector from the player to the enemy, or (fx, fy) when both stand on the same point.
void direction_from_player(const game_state* g, const enemy_slot* e, f32 fx, f32 fy, f32* dx, f32* dy) {
  weapon_unit(e->x - g->x, e->y - g->y, fx, fy, dx, dy);
}

void halo_pulse(game_state* g, u32 slot, weapon_slot* w) {
  // Clears the flag that fire_weapons set when the cooldown ran out, so the pulse fires once per
  // cooldown.
  w->volley = 0;
  weapon_fire_sound(g, slot);
  const int corona = w->evolved != 0;
  const i32 n = enemy_query_circle(g, halo_hits, (i32)ENEMY_SLOTS, g->x, g->y, w->range);
  u32 healing_hits = 0;
  for (i32 j = 0; j < n; j++) {
    enemy_slot* e = &g->enemy_slot[halo_hits[j]];
    if (e->flags & EF_DEAD) continue;
    f32 dx, dy;
    direction_from_player(g, e, 0.0f, 0.0f, &dx, &dy);
    const i32 hit = weapon_hit_circle(g, halo_hits[j], (i32)slot, w->dmg, w->kb, dx, dy, g->x, g->y, w->range);
    // Resist drops by 0.1 for every enemy the query returned that is not dead, whether or not the
    // hit landed, and never goes below zero.
    e->resist = e->resist > HALO_RESIST_LOSS ? e->resist - HALO_RESIST_LOSS : 0.0f;
    // A result of -1 means the circle missed, so only hits that landed count toward the heal.
    if (corona && hit >= 0 && e->type != EN_LANTERN) healing_hits++;
  }
  if (healing_hits > 0) {
    const f32 heal = CORONA_HEAL_PER_HIT * (f32)healing_hits;
    heal_player(g, heal < CORONA_HEAL_MAX ? heal : CORONA_HEAL_MAX);
  }
  spawn_fx_wave(g, corona ? 0xFFF2C8 : 0xFFE6A0, 2, 0, g->x, g->y, w->range, w->range + 4.0f, 0.12f, 0.0f);
}

// One slash beside the player: each enemy in its box once, CRIMSON ARC with
// its crits. The slash lives from the tick after its birth.
void slash_tick(game_state* g, u32 slot, const weapon_slot* w, projectile* p, f32 dt) {
  // A slash is skipped on the tick it was born and starts hitting on the next one.
  if (p->born == g->run_tick) return;
  // The box runs along p->vx (±1) from 8 px beside the player to hit_r + 8 px out. Facing left
  // with hit_r 60 gives x0 = x - 8 and x1 = x - 68, which the swap puts back in order.
  f32 x0 = g->x + 8.0f * p->vx, x1 = g->x + (p->hit_r + 8.0f) * p->vx;
  if (x1 < x0) {
    const f32 t = x0;
    x0 = x1;
    x1 = t;
  }
  // p->vy holds the slash's vertical offset from arc_shot, and aux0 its height, so the box is
  // centred there.
  const f32 y0 = g->y + p->vy - p->aux0 / 2.0f, y1 = g->y + p->vy + p->aux0 / 2.0f;
  const i32 n = enemy_query_rect(g, slash_hits, (i32)ENEMY_SLOTS, x0, y0, x1, y1);
  for (i32 j = 0; j < n; j++) {
    const u32 s = slash_hits[j];
    enemy_slot* e = &g->enemy_slot[s];
    if ((e->flags & EF_DEAD) || e->imm[slot] > 0.0f) continue;
    // The enemy stays immune to this slot for the rest of the slash's life, so one slash hits each
    // enemy only once.
    e->imm[slot] = p->life;
    f32 dmg = p->dmg;
    // Because of short-circuiting, spawn_rng is drawn from only for evolved slashes on non-LANTERN
    // enemies.
    const int crit = w->evolved && e->type != EN_LANTERN && rng_float(&g->spawn_rng) < CRIT_CHANCE;
    if (crit) {
      dmg *= 2.0f;
      // With 7.5 already healed, room is 0.5 and the crit heals 0.5; after that room is 0 and
      // later crits heal nothing.
      const f32 room = CRIT_HEAL_PER_SLASH - p->aux2;
      const f32 heal = room < 1.0f ? room : 1.0f;
      if (heal > 0.0f) {
        heal_player(g, heal);
        p->aux2 += heal;
      }
      spawn_particles_budgeted(g, 0xFFFFFF, 6, e->x, e->y, 60.0f, 200.0f, 0.0f, 0.0f);
    }
    f32 dx, dy;
    direction_from_player(g, e, p->vx, 0.0f, &dx, &dy);
    // The crit flag is set only for this one hit and cleared right after, so no other hit sees it.
    weapon_crit_hit = crit ? 1u : 0u;
    weapon_hit_rect(g, s, (i32)slot, dmg, p->kb, dx, dy, x0, y0, x1, y1);
    weapon_crit_hit = 0;
  }
  p->life -= dt;
  // The negated test also ends a slash whose life is NaN; zeroing the entry frees its projectile
  // slot.
  if (!(p->life > 0.0f)) std::memset(p, 0, sizeof *p);
}

void satellites(game_state* g, u32 slot, const weapon_slot* w) {
  const u32 n = weapon_shot_count(w->amount);
  for (u32 i = 0; i < n; i++) {
    // n satellites spaced evenly from w->ang on a circle of radius range; with 4 they sit a
    // quarter turn apart.
    const f32 a = w->ang + k_two_pi * (f32)i / (f32)n;
    const f32 sx = g->x + w->range * fast_cos(a), sy = g->y + w->range * fast_sin(a);
    const i32 m = enemy_query_circle(g, satellite_hits, (i32)ENEMY_SLOTS, sx, sy, w->hit_r);
    for (i32 j = 0; j < m; j++) {
      enemy_slot* e = &g->enemy_slot[satellite_hits[j]];
      if ((e->flags & EF_DEAD) || e->imm[slot] > 0.0f) continue;
      weapon_fire_sound(g, slot);
      // Enemies stay immune to this slot for rehit seconds after a satellite hits them.
      e->imm[slot] = w->rehit;
      f32 dx, dy;
      direction_from_player(g, e, 0.0f, 0.0f, &dx, &dy);
      weapon_hit_circle(g, satellite_hits[j], (i32)slot, w->dmg, w->kb, dx, dy, sx, sy, w->hit_r);
    }
  }
}

// SUPERNOVA's follow-ups of this slot count down and strike again.
void strikes_tick(game_state* g, u32 slot, f32 dt) {
  for (weapon_strike& s : g->strike) {
    if (!s.live || s.slot != (i32)slot) continue;
    s.t -= dt;
    if (s.t > 0.0f) continue;
    // The strike is copied because its entry is zeroed, and so freed, before the shockwave reads
    // its values.
    const weapon_strike done = s;
    std::memset(&s, 0, sizeof s);
    // A follow-up gives a white wave and leaves no shock mark.
    weapon_shockwave(g, slot, 1, done.x, done.y, done.r, done.dmg);
  }
}

void add_strike(game_state* g, u32 slot, f32 x, f32 y, f32 r, f32 dmg) {
  for (weapon_strike& s : g->strike) {
    if (s.live) continue;
    // A new follow-up strikes 0.25 s later in the first free entry.
    s = weapon_strike{x, y, 0.25f, r, dmg, (i32)slot, 1};
    return;
  }
  // When every entry is live, the follow-up is dropped and counted.
  g->strike_drops += 1;
}

// Light falls on enemies on screen, each taken once; with none left, on
// random points around the player.
void starfall(game_state* g, u32 slot, weapon_slot* w) {
  w->volley = 0;
  u32 count = 0;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    // Only live enemies that are not LANTERNs can be picked as targets.
    if (!enemy_is_live(e) || e->type == EN_LANTERN) continue;
    f32 x, y;
    weapon_aim_point(g, s, g->x, g->y, &x, &y);
    const f32 sx = x - (f32)g->cam_x, sy = y - (f32)g->cam_y;
    // The target must be on screen in the 640×480 view, below its top 40 rows.
    if (!(sx >= 0.0f && sx < 640.0f && sy >= 40.0f && sy < 480.0f)) continue;
    starfall_x[count] = x;
    starfall_y[count] = y;
    count++;
  }
  const u32 n = weapon_shot_count(w->amount);
  for (u32 i = 0; i < n; i++) {
    // Every shot takes exactly one rng_next, whichever branch follows.
    const u32 draw = rng_next(&g->spawn_rng);
    f32 x, y;
    if (count == 0) {
      // The top 24 bits of the draw scaled to [0, 1) give the angle; the distance ranges from 40
      // to 200 px.
      const f32 a = k_two_pi * ((f32)(draw >> 8) * (1.0f / 16777216.0f));
      const f32 d = 40.0f + 160.0f * rng_float(&g->spawn_rng);
      x = g->x + d * fast_cos(a);
      y = g->y + d * fast_sin(a);
    } else {
      // Multiply-and-shift maps the draw onto 0..count-1: a draw of 0x80000000 with count 3 gives
      // k = 1.
      const u32 k = (u32)(((u64)draw * count) >> 32);
      x = starfall_x[k];
      y = starfall_y[k];
      // Shifting the tail down drops the picked point. Once every point is used, the remaining
      // shots fall on random points.
      for (u32 j = k; j + 1 < count; j++) {
        starfall_x[j] = starfall_x[j + 1];
        starfall_y[j] = starfall_y[j + 1];
      }
      count--;
    }
    weapon_shockwave(g, slot, 0, x, y, w->range, w->dmg);
    // SUPERNOVA queues a follow-up at the same spot with radius box_h.
    if (w->evolved) add_strike(g, slot, x, y, w->box_h, w->dmg);
  }
}

}  // namespace

void weapon_shockwave(game_state* g, u32 slot, u32 follow_up, f32 x, f32 y, f32 r, f32 dmg) {
  // The range check keeps the loadout array from being indexed with an out-of-range slot.
  if (slot < LOADOUT_SLOTS && g->weapon_slot[slot].id == IT_STARFALL) weapon_fire_sound(g, slot);
  const i32 n = enemy_query_circle(g, shock_hits, (i32)ENEMY_SLOTS, x, y, r);
  for (i32 j = 0; j < n; j++) {
    if (g->enemy_slot[shock_hits[j]].flags & EF_DEAD) continue;
    // Shockwaves deal no knockback.
    weapon_hit_circle(g, shock_hits[j], (i32)slot, dmg, 0.0f, 0.0f, 0.0f, x, y, r);
  }
  if (follow_up) {
    spawn_fx_wave(g, 0xFFFFFF, 5, 3, x, y, 0.0f, r, 0.2f, 0.0f);
  } else {
    // Takes the first inactive mark, or else replaces the one with the greatest age.
    shock_mark* mark = nullptr;
    for (shock_mark& m : g->shock_mark)
      if (!m.active) {
        mark = &m;
        break;
      }
    if (!mark) {
      mark = &g->shock_mark[0];
      for (shock_mark& m : g->shock_mark)
        if (m.age > mark->age) mark = &m;
    }
    *mark = shock_mark{x, y, 0, 1};
    spawn_fx_wave(g, SHOCK_COLOUR, 3, 0, x, y, 0.0f, r, 0.2f, 0.0f);
  }
  spawn_particles_budgeted(g, SHOCK_COLOUR, 12, x, y, 60.0f, 220.0f, 0.0f, 0.0f);
  // Each shockwave's trauma is limited to what is left of the 0.2 per-tick budget.
  const f32 room = SHOCK_TRAUMA_TICK_MAX - g->shock_trauma_tick;
  const f32 trauma = room < SHOCK_TRAUMA ? room : SHOCK_TRAUMA;
  if (trauma > 0.0f) {
    g->shock_trauma_tick += trauma;
    add_trauma(g, trauma);
  }
}

void update_weapon_areas(game_state* g, f32 dt) {
  for (u32 slot = 0; slot < LOADOUT_SLOTS; slot++) {
    weapon_slot* w = &g->weapon_slot[slot];
    switch (w->id) {
      case IT_HALO:
        // HALO and STARFALL act only on the tick fire_weapons arms volley; satellites hit only in
        // phase 1.
        if (w->volley) halo_pulse(g, slot, w);
        break;
      case IT_ARC:
        for (projectile& p : g->projectile)
          if (p.kind == PROJ_SLASH && p.slot == (i32)slot) slash_tick(g, slot, w, &p, dt);
        break;
      case IT_SATELLITES:
        if (w->phase == 1) satellites(g, slot, w);
        break;
      case IT_STARFALL:
        strikes_tick(g, slot, dt);
        if (w->volley) starfall(g, slot, w);
        break;
      default:
        break;
    }
  }
}
