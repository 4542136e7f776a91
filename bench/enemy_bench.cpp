// The enemy systems of one tick (grid, separation and movement, recycler,
// contact, boss patterns, director, purge) with about 300 enemies in the
// pool. The argument is the night index: 0, 3 and 4 are nights 1, 4 and 5.
// Last, a whole run tick with the pool full of the tide's or the orchard's
// creatures and their boss.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/nights.h"
#include "game/root_creatures.h"
#include "game/run_tick.h"
#include "game/tide_creatures.h"
#include "platform/frame_types.h"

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

// 300 creatures of the night around the player. The costly
// kinds come first so that they hold the orchard's 64 records: GRAFTs that
// search for the damaged GULLETs, PENDULUMs that swing, RUNNERs with tails.
// The tide gets its SIPHONs, CHORISTERs and KNOT pairs (four of them linked)
// among RILLs.
static void fill_with_creatures(game_state* g, u32 night, u32* rng) {
  struct mix_row {
    u32 type, n;
  };
  static const mix_row tide[] = {{EN_SIPHON, 10}, {EN_CHORISTER, 10}, {EN_KNOT, 40}, {EN_RILL, 240}};
  static const mix_row orchard[] = {{EN_GRAFT, 16}, {EN_PENDULUM, 24}, {EN_RUNNER, 24}, {EN_GULLET, 236}};
  const mix_row* mix = night == 3 ? tide : orchard;
  for (u32 i = 0; i < 4; i++) {
    for (u32 k = 0; k < mix[i].n && g->alive < ENEMY_ALIVE_CAP; k++) {
      f32 x = g->x + 640.0f * rng_float(rng) - 320.0f, y = g->y + 440.0f * rng_float(rng) - 220.0f;
      if (mix[i].type == EN_KNOT) {
        knot_pair_spawn(g, x, y, g->x - x, g->y - y);
        k++;
        continue;
      }
      i32 s = enemy_spawn(g, mix[i].type, x, y);
      if (s >= 0 && mix[i].type == EN_GULLET) g->enemy_slot[s].hp *= 0.5f;
    }
  }
}

// One whole PLAYING tick on the tide's or the orchard's night with a full
// pool of its creatures; the player walks a square so that creatures swing,
// pull, follow the trail and get relocated.
static void bm_creature_run_tick(benchmark::State& state) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  const u32 night = (u32)state.range(0);
  set_up(g, night);
  std::memset(g->enemy_slot, 0, sizeof g->enemy_slot);
  std::memset(g->enemy_ext, 0, sizeof g->enemy_ext);
  g->alive = 0;
  u32 rng = 0xC4EA7u + night;
  fill_with_creatures(g, night, &rng);
  const i32 boss = enemy_spawn(g, night == 3 ? EN_LOW_BELL : EN_FRUITBEARER, g->x + 200.0f, g->y);
  if (boss >= 0) enemy_make_boss(g, (u32)boss);
  g->rmode = RMODE_PLAYING;
  g->god = 1;
  g->nodawn = 1;
  g->move = 150.0f;
  g->tl = g->t = 700.0f;
  u64 alive = 0, t = 0;
  for (auto _ : state) {
    if (g->alive < ENEMY_ALIVE_CAP - 20) fill_with_creatures(g, night, &rng);
    g->rmode = RMODE_PLAYING;
    g->hitstop = 0;
    g->tl = g->t = 700.0f + (f32)(t % 6000) / 60.0f;
    static const u32 dirs[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
    const u32 dir = (t / 240) % 8 < 4 ? dirs[(t / 240) % 4] : 0u;
    run_sim_tick(g, key_word((key_mask)dir, (key_mask)0));
    g->run_tick += 1;
    alive += g->alive;
    t++;
  }
  state.counters["enemies"] = t ? (double)alive / (double)t : 0.0;
}
BENCHMARK(bm_creature_run_tick)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// What one weapon query costs on the orchard's night, where every query asks
// each enemy's whole shape: one pass of the shape test over a full pool with
// the swingers mid-swing.
static void bm_root_shape_scan(benchmark::State& state) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  set_up(g, 4);
  std::memset(g->enemy_slot, 0, sizeof g->enemy_slot);
  g->alive = 0;
  u32 rng = 0x5CA9u;
  fill_with_creatures(g, 4, &rng);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    enemy_ext* x = root_ext_get(g, s);
    if (!x) continue;
    x->root.orch_phase = ROOT_SWING;
    x->root.orch_count = ROOT_SEGMENTS;
    x->root.orch_timer = 0.5f;
  }
  u64 hits = 0;
  for (auto _ : state) {
    const f32 qx = g->x + 600.0f * rng_float(&rng) - 300.0f, qy = g->y + 400.0f * rng_float(&rng) - 200.0f;
    for (u32 s = 0; s < ENEMY_SLOTS; s++) hits += root_circle_hit(g, s, 0, qx, qy, 24.0f);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(bm_root_shape_scan)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
