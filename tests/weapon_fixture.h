// A run record for the weapon and loadout tests: PLAYING on night 0, the
// player at the origin with the camera on it, empty slots, neutral stats.
#pragma once
#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/game_state.h"
#include "game/loadout.h"
#include "game/weapons.h"
#include "tests/enemy_fixture.h"

struct weapon_fixture {
  run_fixture run;
  game_state* g = run.g;
  static constexpr f32 dt = 1.0f / 60.0f;

  explicit weapon_fixture(u32 night = 0, u32 seed = 0x1234567u) : run(night, seed) {
    g->hface = 1;
    g->cam_x = -320;
    g->cam_y = -260;
    g->snap.pool = 0x1FFFFFu;
    for (weapon_slot& w : g->weapon_slot) w.id = -1;
    for (passive_slot& p : g->passive_slot) p.id = -1;
    recompute_stats(g);
    g->hp = g->hp_max;
  }

  // The weapon in its slot, at a level, evolved or not.
  weapon_slot* give(u32 id, u32 level, bool evolved = false) {
    set_weapon_level(g, id, level);
    u32 slot = 0;
    while (slot < 6 && g->weapon_slot[slot].id != (i32)id) slot++;
    if (evolved) evolve_weapon(g, slot);
    return &g->weapon_slot[slot];
  }
  u32 slot_of(const weapon_slot* w) const { return (u32)(w - g->weapon_slot); }

  // A sturdy foe that nothing defeats by accident.
  u32 foe(f32 x, f32 y, u32 type = EN_SHADE) {
    i32 s = enemy_spawn(g, type, x, y);
    g->enemy_slot[s].hp = g->enemy_slot[s].hp_max = 1e6f;
    return (u32)s;
  }
  f32 lost(u32 slot) const { return 1e6f - g->enemy_slot[slot].hp; }

  // One PLAYING tick of the weapon systems in their order. Stasis keeps
  // enemies standing while their re-hit timers still run down.
  void tick(bool with_enemies = true) {
    if (with_enemies) {
      enemy_grid_build(g);
      f32 stasis = g->stasis;
      g->stasis = 1.0f;
      enemy_move_tick(g, dt);
      g->stasis = stasis;
    }
    fire_weapons(g, dt);
    move_projectiles(g, dt);
    update_weapon_areas(g, dt);
    g->t += dt;
    g->tl = g->t;
    g->run_tick += 1;
  }
  void ticks(u32 n) {
    for (u32 i = 0; i < n; i++) tick();
  }
  u32 live(u32 kind) const {
    u32 n = 0;
    for (const projectile& p : g->projectile) n += p.kind == kind;
    return n;
  }
};

// Draws a stream made between two of its states (at most 10000).
inline u32 draws_between(u32 from, u32 to) {
  u32 n = 0;
  while (from != to && n < 10000) {
    rng_next(&from);
    n++;
  }
  return n;
}
