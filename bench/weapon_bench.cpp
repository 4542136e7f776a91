// The weapon systems of one tick (firing, projectiles, areas) with 300
// enemies that nothing defeats, a full pool of 160 bouncing prisms and
// every area weapon: CORONA, CRIMSON ARC, CONSTELLATION and SUPERNOVA, with
// GRAND FINALE and KALEIDOSCOPE firing into the full pool. The first
// argument is the night index (0, or 3 whose queries test every enemy's
// whole shape); the second is 1 when the area weapons are re-armed every
// tick (the worst case), 0 for their own cooldowns.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/loadout.h"
#include "game/weapons.h"
#include "platform/raster.h"

static void set_up(game_state* g, u32 night) {
  std::memset(g, 0, sizeof *g);
  game_seed_streams(g, 0xBE9C4u + night);
  g->screen = SCREEN_RUN;
  g->stage = night;
  g->level = 30;
  g->face_x = 1.0f;
  g->hface = 1;
  g->cam_x = -320;
  g->cam_y = -260;
  g->t = g->tl = 600.0f;
  for (weapon_slot& w : g->weapon_slot) w.id = -1;
  for (passive_slot& p : g->passive_slot) p.id = -1;
  const u32 weapons[6] = {IT_HALO, IT_ARC, IT_SATELLITES, IT_STARFALL, IT_FIREWORK, IT_PRISM};
  for (u32 i = 0; i < 6; i++) set_weapon_level(g, weapons[i], 8);
  for (u32 slot = 0; slot < 6; slot++) evolve_weapon(g, slot);
  g->hp = g->hp_max;
  // Enemies over the view and a ring around the player.
  for (int i = 0; i < 300; i++) {
    f32 x, y;
    if (i < 200) {
      x = 640.0f * rng_float(&g->spawn_rng) - 320.0f;
      y = 440.0f * rng_float(&g->spawn_rng) - 220.0f;
    } else {
      const f32 a = k_two_pi * (f32)i / 100.0f;
      x = 100.0f * fast_cos(a);
      y = 100.0f * fast_sin(a);
    }
    i32 s = enemy_spawn(g, EN_SHADE, x, y);
    g->enemy_slot[s].hp = g->enemy_slot[s].hp_max = 1e12f;
  }
  // The pool full of prisms that bounce about the view for good (of another
  // slot than KALEIDOSCOPE, which would trim them to six).
  for (int i = 0; i < (int)PROJECTILE_SLOTS; i++) {
    projectile* p = alloc_projectile(g, PROJ_PRISM, 4);
    const f32 a = k_two_pi * rng_float(&g->run_rng);
    p->x = 600.0f * rng_float(&g->run_rng) - 300.0f;
    p->y = 400.0f * rng_float(&g->run_rng) - 200.0f;
    p->vx = 396.0f * fast_cos(a);
    p->vy = 396.0f * fast_sin(a);
    p->life = 1e9f;
    p->dmg = 30.0f;
    p->hit_r = 8.0f;
    p->kb = 0.5f;
    p->rehit = 0.35f;
    p->aux1 = (f32)i / 160.0f;
    p->aux2 = -1.0f;
  }
  g->run_tick = 1;
  enemy_grid_build(g);
}

static void bm_weapon_tick(benchmark::State& state) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  set_up(g, (u32)state.range(0));
  const bool rearm = state.range(1) != 0;
  const f32 dt = 1.0f / 60.0f;
  u64 live = 0, ticks = 0;
  for (auto _ : state) {
    // What the enemy tick does for the weapons: the grid and the re-hit
    // timers running down.
    enemy_grid_build(g);
    for (enemy_slot& e : g->enemy_slot)
      for (f32& t : e.imm) t = t > dt ? t - dt : 0.0f;
    if (rearm)
      for (weapon_slot& w : g->weapon_slot)
        if (w.id == IT_HALO || w.id == IT_STARFALL || w.id == IT_ARC) w.cd = 0.0f;
    g->part_new = 0;
    g->shock_trauma_tick = 0.0f;
    fire_weapons(g, dt);
    move_projectiles(g, dt);
    update_weapon_areas(g, dt);
    g->run_tick += 1;
    live += count_live_projectiles(g);
    ticks++;
  }
  state.counters["projectiles"] = ticks ? (double)live / (double)ticks : 0.0;
}
BENCHMARK(bm_weapon_tick)->Args({0, 0})->Args({0, 1})->Args({3, 0})->Args({3, 1})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
