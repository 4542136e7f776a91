// The enemy systems of one tick (grid, separation and movement, recycler,
// contact, boss patterns, director, purge) with about 300 enemies in the
// pool. The argument is the night index: 0, 3 and 4 are nights 1, 4 and 5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/nights.h"

static void set_up(game_state* g, u32 night) {
  std::memset(g, 0, sizeof *g);
  game_seed_streams(g, 0xC0FFEEu + night);
  g->screen = SCREEN_RUN;
  g->stage = night;
  g->level = 10;
  g->face_x = 1.0f;
  g->hp = g->hp_max = 1e9f;
  g->tl = g->t = 14.0f * 60.0f;
  g->ev_ann = g->ev_next = NIGHT_EVENT_ROWS;
  const i32 caps[4] = {0, 0, 0, 0};
  for (int i = 0; i < 300; i++) {
    f32 x = g->x + 704.0f * rng_float(&g->spawn_rng) - 352.0f;
    f32 y = g->y + 504.0f * rng_float(&g->spawn_rng) - 252.0f;
    u32 type = enemy_pick_type(g, 14, caps);
    if (type) enemy_spawn(g, type, x, y);
  }
}

static void bm_enemy_tick(benchmark::State& state) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  set_up(g, (u32)state.range(0));
  const f32 dt = 1.0f / 60.0f;
  u32 t = 0;
  u64 alive = 0;
  for (auto _ : state) {
    // The player walks a slow circle so that grid edges and the recycler work.
    g->vx = 120.0f * std::cos((f32)t * 0.01f);
    g->vy = 120.0f * std::sin((f32)t * 0.01f);
    g->x += g->vx * dt;
    g->y += g->vy * dt;
    enemy_grid_build(g);
    enemy_move_tick(g, dt);
    enemy_recycle_tick(g);
    player_contact_tick(g);
    boss_tick(g, dt);
    night_director_tick(g, dt);
    enemy_purge_dead(g);
    g->t += dt;
    g->tl = g->tl + dt < 899.0f ? g->tl + dt : 840.0f;
    alive += g->alive;
    t++;
  }
  state.counters["enemies"] = t ? (double)alive / t : 0.0;
}
BENCHMARK(bm_enemy_tick)->Arg(0)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
