// The enemy systems of one tick (grid, separation and movement, recycler,
// contact, boss patterns, director, purge) with about 300 enemies in the
// pool; then the whole run tick with the ring, mote and pickup pools kept
// full (32 rings, 400 motes, 32 pickups), and those three updates alone;
// last, a whole run tick with the pool full of the tide's or the orchard's
// creatures and their boss. The argument is the night index: 0, 3 and 4 are
// nights 1, 4 and 5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/motes.h"
#include "game/nights.h"
#include "game/pickups.h"
#include "game/rings.h"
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

// Tops the enemies up to 300 and the three pools up to full: a NOVA in slot 0 while none is live, the
// other rings blasts and weapon rings around the player; resting motes and
// coins and hearts between 100 and 600 px out, inside the recycler's reach.
static void fill_run_pools(game_state* g, u32* rng, int with_nova) {
  const i32 caps[4] = {0, 0, 0, 0};
  while (g->alive < ENEMY_ALIVE_CAP) {
    f32 x = g->x + 704.0f * rng_float(rng) - 352.0f, y = g->y + 504.0f * rng_float(rng) - 252.0f;
    u32 type = enemy_pick_type(g, 14, caps);
    if (!type || enemy_spawn(g, type, x, y) < 0) break;
  }
  g->rings_this_tick = 0;
  if (with_nova && !nova_ring_live(g)) spawn_ring(g, RING_NOVA, 0, 0, -1, g->x, g->y, 340.0f, 0.5f, 0.0f);
  for (u32 i = 0; i < RING_SLOTS; i++) {
    if (g->fx_ring[i].kind != 0) continue;
    f32 x = g->x + 500.0f * rng_float(rng) - 250.0f, y = g->y + 360.0f * rng_float(rng) - 180.0f;
    if (i % 2) spawn_ring(g, RING_BLAST, 0, 0, -1, x, y, 64.0f, 0.35f, 10.0f);
    else spawn_ring(g, RING_WEAPON, 0, 0xBFE6FF, 0, x, y, 48.0f, 0.2f, 8.0f);
  }
  g->rings_this_tick = 0;
  auto ring_point = [&](f32* x, f32* y) {
    f32 a = k_two_pi * rng_float(rng), d = 100.0f + 500.0f * rng_float(rng);
    *x = g->x + d * std::cos(a);
    *y = g->y + d * std::sin(a);
  };
  while (g->motes_n < MOTE_SLOTS) {
    f32 x, y;
    ring_point(&x, &y);
    spawn_mote(g, 1 + rng_pick(rng, 4), x, y);
  }
  for (u32 i = 0; i < PICKUP_SLOTS; i++) {
    if (g->pickup[i].kind != 0) continue;
    f32 x, y;
    ring_point(&x, &y);
    spawn_pickup(g, i % 4 ? PICKUP_COIN : PICKUP_HEART, x, y);
  }
}

static void set_up_run(game_state* g, u32 night) {
  set_up(g, night);
  g->rmode = RMODE_PLAYING;
  g->god = 1;
  g->nodawn = 1;
  g->move = 150.0f;
  g->magnet = 40.0f;
  g->growth = g->greed = g->luck = 1.0f;
  g->charges = 2;
}

// One whole PLAYING tick (no hit-stop, no level-up pages) with full pools.
static void bm_run_tick(benchmark::State& state) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  set_up_run(g, (u32)state.range(0));
  u32 rng = 0xBE7C4u;
  u64 alive = 0, rings = 0, t = 0;
  for (auto _ : state) {
    fill_run_pools(g, &rng, 1);
    g->rmode = RMODE_PLAYING;
    g->lv_pending = 0;
    g->hitstop = 0;
    g->tl = g->t = 840.0f + (f32)(t % 3000) / 60.0f;
    u32 dir = (t / 120) % 2 ? KEY_BIT_DOWN : KEY_BIT_RIGHT;
    run_sim_tick(g, key_word((key_mask)dir, (key_mask)0));
    g->run_tick += 1;
    alive += g->alive;
    for (const fx_ring& r : g->fx_ring) rings += r.kind != 0;
    t++;
  }
  state.counters["enemies"] = t ? (double)alive / (double)t : 0.0;
  state.counters["rings"] = t ? (double)rings / (double)t : 0.0;
}
BENCHMARK(bm_run_tick)->Arg(0)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// Only the ring, mote and pickup updates, with full pools over about 300
// enemies that do not die, so that every tick sees the same crowd.
static void bm_rings_motes_pickups(benchmark::State& state) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  set_up_run(g, (u32)state.range(0));
  for (enemy_slot& e : g->enemy_slot) e.hp = e.hp_max = 1e30f;
  u32 rng = 0xBE7C4u;
  const f32 dt = 1.0f / 60.0f;
  for (auto _ : state) {
    fill_run_pools(g, &rng, 0);
    g->part_new = 0;
    update_rings(g, dt);
    update_motes(g, 1, dt);
    update_pickups(g, 1, dt);
    g->run_tick += 1;
  }
}
BENCHMARK(bm_rings_motes_pickups)->Arg(0)->Unit(benchmark::kMicrosecond);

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
  set_up_run(g, night);
  std::memset(g->enemy_slot, 0, sizeof g->enemy_slot);
  std::memset(g->enemy_ext, 0, sizeof g->enemy_ext);
  g->alive = 0;
  u32 rng = 0xC4EA7u + night;
  fill_with_creatures(g, night, &rng);
  const i32 boss = enemy_spawn(g, night == 3 ? EN_LOW_BELL : EN_FRUITBEARER, g->x + 200.0f, g->y);
  if (boss >= 0) enemy_make_boss(g, (u32)boss);
  g->tl = g->t = 700.0f;
  u64 alive = 0, t = 0;
  for (auto _ : state) {
    if (g->alive < ENEMY_ALIVE_CAP - 20) fill_with_creatures(g, night, &rng);
    g->rmode = RMODE_PLAYING;
    g->lv_pending = 0;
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
