/*
 * Checks the enemy grid against brute-force scans. Random populations are spawned around the
 * player, the grid is built once with enemy_grid_build, and each circle, rectangle and nearest
 * query must return the same slots, in the same order, as a plain loop over every slot. The
 * brute_* helpers treat each enemy as a disc of radius e.r. On nights 3 and 4 the whole_* helpers
 * instead ask each enemy's own hit tests, so multi-part shapes are compared too. Cell edges are
 * checked against floor division by 48, and one test fixes the limits, ties, fading and lantern
 * rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/enemy_grid.h"
#include "game/root_creatures.h"
#include "game/weapons.h"
#include "tests/enemy_fixture.h"

namespace {

// A random population around the player: near and far enemies, some fading,
// some dead, lanterns and boss-class ones.
void populate(run_fixture& f, u32 seed, u32 n) {
  // Setting the low bit keeps the seed nonzero, because a xorshift stream started at zero stays at
  // zero.
  u32 rng = seed | 1u;
  // The added fraction moves the player off whole coordinates.
  f.g->x = (f32)rng_pick(&rng, 4000) - 2000.0f + rng_float(&rng);
  f.g->y = (f32)rng_pick(&rng, 4000) - 2000.0f + rng_float(&rng);
  for (u32 i = 0; i < n; i++) {
    // About one enemy in ten (a pick of 10 that comes out 0) spreads over ±2600 px instead of
    // ±600, so the population has far enemies as well as a near crowd.
    f32 spread = rng_pick(&rng, 10) == 0 ? 2600.0f : 600.0f;
    f32 x = f.g->x + (rng_float(&rng) * 2.0f - 1.0f) * spread;
    f32 y = f.g->y + (rng_float(&rng) * 2.0f - 1.0f) * spread;
    // Types run from 1 to 33 inclusive.
    u32 type = 1 + rng_pick(&rng, 33);
    // A negative slot means the pool is full, so populating stops there.
    i32 s = enemy_spawn(f.g, type, x, y);
    if (s < 0) break;
    // The roll runs from 0 to 19. Values 0 to 3 each mark about one enemy in twenty as fading,
    // despawned, elite or boss, and the other sixteen values leave it plain.
    u32 roll = rng_pick(&rng, 20);
    if (roll == 0) f.g->enemy_slot[s].flags |= EF_FADE;
    if (roll == 1) enemy_despawn(f.g, (u32)s);
    if (roll == 2) enemy_make_elite(f.g, (u32)s);
    if (roll == 3) enemy_make_boss(f.g, (u32)s);
  }
}

// An enemy counts when its disc touches the query circle, that is when the centre distance is at
// most r + e.r, compared squared. For example r 10, e.r 8 and an enemy 18 px away give 324 <= 324,
// so it is included. The result is in ascending slot order, which the grid query must reproduce.
std::vector<u16> brute_circle(const game_state* g, f32 x, f32 y, f32 r) {
  std::vector<u16> v;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot& e = g->enemy_slot[s];
    if (!enemy_is_live(&e)) continue;
    f32 dx = e.x - x, dy = e.y - y, rr = r + e.r;
    if (dx * dx + dy * dy <= rr * rr) v.push_back((u16)s);
  }
  return v;
}

// The enemy centre is clamped into the rectangle to find the nearest rectangle point. The enemy
// counts if that point lies within e.r. With rectangle 0..10 and an enemy at (15,5) with r 6, the
// nearest point is (10,5) at distance 5, so it is included.
std::vector<u16> brute_rect(const game_state* g, f32 x0, f32 y0, f32 x1, f32 y1) {
  std::vector<u16> v;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot& e = g->enemy_slot[s];
    if (!enemy_is_live(&e)) continue;
    f32 cx = std::fmin(std::fmax(e.x, x0), x1), cy = std::fmin(std::fmax(e.y, y0), y1);
    f32 dx = e.x - cx, dy = e.y - cy;
    if (dx * dx + dy * dy <= e.r * e.r) v.push_back((u16)s);
  }
  return v;
}

// Lanterns and skipped serials are passed over. The strict < keeps the lowest slot among equal
// distances. Because best starts at range², the d == best case still takes an enemy lying exactly
// at the range when nothing has been taken yet: with range 0 and an enemy on the point, d = 0 is
// taken.
i32 brute_nearest(const game_state* g, const u32* skip, i32 n_skip, f32 x, f32 y, f32 range) {
  i32 taken = -1;
  f32 best = range * range;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot& e = g->enemy_slot[s];
    if (!enemy_is_live(&e) || e.type == EN_LANTERN) continue;
    bool skipped = false;
    for (i32 i = 0; i < n_skip; i++) skipped |= skip[i] == e.serial;
    if (skipped) continue;
    f32 dx = e.x - x, dy = e.y - y, d = dx * dx + dy * dy;
    if (d < best || (d == best && taken < 0)) {
      best = d;
      taken = (i32)s;
    }
  }
  return taken;
}

void check_queries(run_fixture& f, u32 seed) {
  // The query stream comes from its own seed, so its draws are separate from those of the
  // population.
  u32 rng = seed * 7919u | 1u;
  u16 out[ENEMY_SLOTS];
  // Each of the 60 rounds asks one circle, one rectangle and one nearest query near the player.
  for (int q = 0; q < 60; q++) {
    f32 x = f.g->x + (rng_float(&rng) * 2.0f - 1.0f) * 900.0f;
    f32 y = f.g->y + (rng_float(&rng) * 2.0f - 1.0f) * 900.0f;
    f32 r = rng_float(&rng) * 200.0f;
    i32 n = enemy_query_circle(f.g, out, ENEMY_SLOTS, x, y, r);
    // The output array holds ENEMY_SLOTS entries, so the max argument never cuts these answers
    // short.
    EXPECT_EQ(std::vector<u16>(out, out + n), brute_circle(f.g, x, y, r)) << "circle " << q;
    f32 w = rng_float(&rng) * 300.0f, h = rng_float(&rng) * 300.0f;
    // The rectangle grows from (x, y) by non-negative w and h, so x0 <= x1 and y0 <= y1.
    n = enemy_query_rect(f.g, out, ENEMY_SLOTS, x, y, x + w, y + h);
    EXPECT_EQ(std::vector<u16>(out, out + n), brute_rect(f.g, x, y, x + w, y + h)) << "rect " << q;
    // Skip serials are drawn from 1..100, so some match spawned enemies and some match nothing.
    u32 skip[3] = {1 + rng_pick(&rng, 100), 1 + rng_pick(&rng, 100), 1 + rng_pick(&rng, 100)};
    f32 range = rng_float(&rng) * 700.0f;
    EXPECT_EQ(enemy_query_nearest(f.g, skip, 3, x, y, range), brute_nearest(f.g, skip, 3, x, y, range))
        << "nearest " << q;
  }
}

}  // namespace

TEST(enemy_grid, edges_agree_with_floor_division) {
  for (i32 i = -200; i <= 200; i++) {
    // The edge of cell i must be the first float that floor division by 48 puts in cell i or
    // above. The float just below it must still fall below i. For example enemy_grid_edge(1) is
    // 48.
    f32 e = enemy_grid_edge(i);
    EXPECT_GE(std::floor(e / 48.0f), (f32)i);
    EXPECT_LT(std::floor(std::nextafter(e, -INFINITY) / 48.0f), (f32)i);
  }
  EXPECT_EQ(enemy_grid_edge(1), 48.0f);
  run_fixture f(0);
  f.g->x = 1000.3f;
  f.g->y = -777.7f;
  enemy_grid_build(f.g);
  u32 rng = 99;
  for (int k = 0; k < 20000; k++) {
    i32 line = (i32)rng_pick(&rng, 31);
    f32 x = enemy_grid_data.edge_x[line];
    // A stored x edge is nudged by four ulps in random directions, which probes the lookup just
    // around boundaries where float rounding decides the column.
    for (int j = 0; j < 4; j++) x = std::nextafter(x, rng_pick(&rng, 2) ? INFINITY : -INFINITY);
    i32 c, r;
    enemy_grid_cell(x, f.g->y, &c, &r);
    // The expected column is floor(x / 48) minus the grid origin ox. It is checked only when it
    // falls inside 0..GRID_COLS-1.
    i32 want = (i32)std::floor(x / 48.0f) - enemy_grid_data.ox;
    if (want >= 0 && want < GRID_COLS) {
      EXPECT_EQ(c, want);
      // The column found must also bracket x between its own stored edges, so the lookup and the
      // edge table agree.
      EXPECT_LE(enemy_grid_data.edge_x[c], x);
      EXPECT_LT(x, enemy_grid_data.edge_x[c + 1]);
    }
  }
}

TEST(enemy_grid, build_sorts_live_enemies_by_cell_then_slot) {
  run_fixture f(0);
  populate(f, 5, 300);
  enemy_grid_build(f.g);
  const enemy_grid& G = enemy_grid_data;
  u32 live = 0;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    live += enemy_is_live(&f.g->enemy_slot[s]);
    // A slot has a cell exactly when it is live.
    EXPECT_EQ(G.cell_of[s] != GRID_NO_CELL, (bool)enemy_is_live(&f.g->enemy_slot[s]));
  }
  // The final entry of cell_start, at index GRID_CELLS, is the total number of sorted slots.
  EXPECT_EQ(G.cell_start[GRID_CELLS], live);
  for (u32 k = 1; k < live; k++) {
    u16 a = G.sslot[k - 1], b = G.sslot[k];
    // sslot is ordered by cell, and by slot number within a cell.
    EXPECT_TRUE(G.cell_of[a] < G.cell_of[b] || (G.cell_of[a] == G.cell_of[b] && a < b));
  }
}

TEST(enemy_grid, queries_match_brute_force) {
  // The test covers nights 0 to 4 with twelve seeds each, and populations grow from 80 to 300
  // spawn attempts.
  for (u32 night : {0u, 1u, 2u, 3u, 4u}) {
    for (u32 seed = 1; seed <= 12; seed++) {
      run_fixture f(night, seed);
      populate(f, seed * 31u + night, 60 + 20 * seed);
      enemy_grid_build(f.g);
      check_queries(f, seed);
      // Enemies move up to 16 px after the build; the queries still agree.
      u32 rng = seed | 1u;
      // Every slot is moved, free and dead ones included. Those stay out of the answers because
      // both sides filter on enemy_is_live.
      for (enemy_slot& e : f.g->enemy_slot) {
        f32 a = rng_float(&rng) * k_two_pi, d = rng_float(&rng) * 16.0f;
        e.x += d * std::cos(a);
        e.y += d * std::sin(a);
      }
      // A different query seed gives new query points after the move.
      check_queries(f, seed + 100);
    }
  }
}

TEST(enemy_grid, limits_ties_and_fading) {
  run_fixture f(0);
  enemy_spawn(f.g, EN_SHADE, 30, 0);    // 0
  enemy_spawn(f.g, EN_SHADE, -30, 0);   // 1: same distance, lower slot wins
  enemy_spawn(f.g, EN_SHADE, 0, 0);     // 2: fading
  f.g->enemy_slot[2].flags |= EF_FADE;
  enemy_spawn(f.g, EN_LANTERN, 5, 0);   // 3: lantern, not a target
  enemy_spawn(f.g, EN_SHADE, 2000, 0);  // 4: far away, in a border cell
  enemy_grid_build(f.g);
  // Slots 0 and 1 tie at 30 px and the lower slot wins. The fading slot 2 at 0 px and the lantern
  // at 5 px are never chosen as nearest.
  EXPECT_EQ(enemy_query_nearest(f.g, nullptr, 0, 0, 0, 100), 0);
  u32 skip0 = f.g->enemy_slot[0].serial;
  EXPECT_EQ(enemy_query_nearest(f.g, &skip0, 1, 0, 0, 100), 1);
  // With range 0, the query from (30,0) lands exactly on slot 0, and distance 0 equals range², so
  // slot 0 is taken. From (31,0) nothing lies within range.
  EXPECT_EQ(enemy_query_nearest(f.g, nullptr, 0, 30, 0, 0), 0);
  EXPECT_EQ(enemy_query_nearest(f.g, nullptr, 0, 31, 0, 0), -1);
  u16 out[8];
  // A zero or negative max returns 0 and writes nothing.
  EXPECT_EQ(enemy_query_circle(f.g, out, 0, 0, 0, 100), 0);
  EXPECT_EQ(enemy_query_circle(f.g, out, -3, 0, 0, 100), 0);
  // The circle query leaves out the fading slot 2 but includes the lantern, unlike the nearest
  // query.
  i32 n = enemy_query_circle(f.g, out, 8, 0, 0, 100);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 3);
  // A max of 1 keeps only the first answer in slot order.
  n = enemy_query_circle(f.g, out, 1, 0, 0, 100);
  EXPECT_EQ(n, 1);
  // The enemy at x 2000 is still found with a 1 px circle.
  n = enemy_query_circle(f.g, out, 8, 2000, 0, 1);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(enemy_query_nearest(f.g, nullptr, 0, 1990, 0, 20), 4);
}

// ---- The last two nights: every enemy's whole shape ---------------------------

namespace {

// Root creatures in every phase of their swings, with aims and timers drawn
// at random, RUNNERs whose segments trail anywhere, THE LOW BELL with moor
// ends, among plain enemies; on the bell's night the same pool.
void populate_shapes(run_fixture& f, u32 seed) {
  u32 rng = seed | 1u;
  f.g->x = (f32)rng_pick(&rng, 2000) - 1000.0f + rng_float(&rng);
  f.g->y = (f32)rng_pick(&rng, 2000) - 1000.0f + rng_float(&rng);
  // The eight kinds are drawn evenly, so each comes up about one spawn in eight.
  const u32 kinds[] = {EN_GULLET, EN_RUNNER, EN_GRAFT, EN_PENDULUM, EN_FRUITBEARER, EN_LOW_BELL, EN_SHADE, EN_RILL};
  for (u32 i = 0; i < 90; i++) {
    const f32 x = f.g->x + (rng_float(&rng) * 2.0f - 1.0f) * 400.0f;
    const f32 y = f.g->y + (rng_float(&rng) * 2.0f - 1.0f) * 400.0f;
    const i32 s = enemy_spawn(f.g, kinds[rng_pick(&rng, 8)], x, y);
    if (s < 0) break;
    enemy_slot* e = &f.g->enemy_slot[s];
    // About one enemy in twelve is set fading and about one in six is made a boss.
    if (rng_pick(&rng, 12) == 0) e->flags |= EF_FADE;
    if (rng_pick(&rng, 6) == 0) enemy_make_boss(f.g, (u32)s);
    // When root_ext_get yields an extension, its swing state is drawn at random. The phase is
    // 0..5, the timer 0..3, the aim is in [-2π, 2π), the count is 0..ROOT_SEGMENTS, and every
    // segment lies within ±150 px.
    if (enemy_ext* x = root_ext_get(f.g, (u32)s)) {
      enemy_ext_root* r = &x->root;
      r->orch_phase = rng_pick(&rng, 6);
      r->orch_alt = rng_pick(&rng, 2);
      r->orch_timer = rng_float(&rng) * 3.0f;
      r->orch_aim = rng_float(&rng) * 2.0f * k_two_pi - k_two_pi;
      r->orch_count = rng_pick(&rng, ROOT_SEGMENTS + 1);
      for (u32 k = 0; k < ROOT_SEGMENTS; k++) {
        r->orch_seg_x[k] = e->x + (rng_float(&rng) * 2.0f - 1.0f) * 150.0f;
        r->orch_seg_y[k] = e->y + (rng_float(&rng) * 2.0f - 1.0f) * 150.0f;
      }
    } else if (e->type == EN_LOW_BELL) {
      // The LOW_BELL's tide extension gets this enemy's serial and two parts placed within ±120 px
      // of it.
      enemy_ext_tide* t = &f.g->enemy_ext[s].tide;
      t->serial = e->serial;
      t->part_count = 2;
      for (u32 k = 0; k < 2; k++) {
        t->ext_parts[k] = {e->x + (rng_float(&rng) * 2.0f - 1.0f) * 120.0f,
                           e->y + (rng_float(&rng) * 2.0f - 1.0f) * 120.0f, 10.0f, 13u, k + 1};
      }
    }
  }
}

// The answers asked of each enemy alone, in slot order.
std::vector<u16> whole_circle(game_state* g, f32 x, f32 y, f32 r) {
  // A non-negative result from enemy_hit_circle counts as a hit. Slots are visited in ascending
  // order.
  std::vector<u16> v;
  for (u32 s = 0; s < ENEMY_SLOTS; s++)
    if (enemy_is_live(&g->enemy_slot[s]) && enemy_hit_circle(g, s, 1, x, y, r) >= 0) v.push_back((u16)s);
  return v;
}

std::vector<u16> whole_rect(game_state* g, f32 x0, f32 y0, f32 x1, f32 y1) {
  std::vector<u16> v;
  for (u32 s = 0; s < ENEMY_SLOTS; s++)
    if (enemy_is_live(&g->enemy_slot[s]) && enemy_hit_rect(g, s, 1, x0, y0, x1, y1) >= 0) v.push_back((u16)s);
  return v;
}

// This uses the same tie rule as brute_nearest, but the distance comes from enemy_distance_sq,
// which covers the enemy's whole shape. There is no skip list.
i32 whole_nearest(game_state* g, f32 x, f32 y, f32 range) {
  i32 taken = -1;
  f32 best = range * range;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot& e = g->enemy_slot[s];
    if (!enemy_is_live(&e) || e.type == EN_LANTERN) continue;
    const f32 d = enemy_distance_sq(g, s, x, y);
    if (d < best || (d == best && taken < 0)) {
      best = d;
      taken = (i32)s;
    }
  }
  return taken;
}

}  // namespace

// On the tide and orchard nights a query asks each enemy for its whole shape
// (the swinging weights, hands and boughs, the RUNNER's segments, the moor
// ends): the answers, their order and the cut at max are those of asking
// every enemy in slot order. Query points are also put right at the edge of
// some creature's reach, where a bound in front of the circles would err.
TEST(enemy_grid, whole_shape_nights_match_asking_each_enemy) {
  for (u32 night : {3u, 4u}) {
    for (u32 seed = 1; seed <= 16; seed++) {
      run_fixture f(night, seed);
      populate_shapes(f, seed * 977u + night);
      enemy_grid_build(f.g);
      u32 rng = seed * 131u | 1u;
      u16 out[ENEMY_SLOTS];
      for (int q = 0; q < 300; q++) {
        f32 x, y, r = rng_float(&rng) * 60.0f;
        // s may be any slot, free or dead. When root_hit_circles gives no circles, the query falls
        // back to a random point.
        const u32 s = rng_pick(&rng, ENEMY_SLOTS);
        collision_circle c[ROOT_CIRCLES_MAX];
        const i32 nc = root_hit_circles(f.g, s, c, ROOT_CIRCLES_MAX);
        if (q % 2 == 0 && nc > 0) {
          // Just inside or just outside one of its circles.
          const collision_circle& k = c[rng_pick(&rng, (u32)nc)];
          // The query circle's centre is placed k.r + r away from circle k, give or take 0.005 px,
          // so it barely touches or barely misses. Any early distance cutoff that is too tight
          // shows up here.
          const f32 a = rng_float(&rng) * k_two_pi, d = k.r + r + (rng_float(&rng) - 0.5f) * 0.01f;
          x = k.x + d * std::cos(a);
          y = k.y + d * std::sin(a);
        } else {
          x = f.g->x + (rng_float(&rng) * 2.0f - 1.0f) * 500.0f;
          y = f.g->y + (rng_float(&rng) * 2.0f - 1.0f) * 500.0f;
        }
        const std::vector<u16> want = whole_circle(f.g, x, y, r);
        i32 n = enemy_query_circle(f.g, out, ENEMY_SLOTS, x, y, r);
        ASSERT_EQ(std::vector<u16>(out, out + n), want) << "circle " << night << " " << seed << " " << q;
        // Cutting at max 2 must keep the first two answers of the full list, in slot order.
        n = enemy_query_circle(f.g, out, 2, x, y, r);
        EXPECT_EQ(std::vector<u16>(out, out + n), std::vector<u16>(want.begin(), want.begin() + (want.size() < 2 ? want.size() : 2)));
        const f32 w = rng_float(&rng) * 120.0f, h = rng_float(&rng) * 120.0f;
        // The rectangle ends at (x, y) and reaches back by w and h, which puts the near-edge point
        // at its corner.
        n = enemy_query_rect(f.g, out, ENEMY_SLOTS, x - w, y - h, x, y);
        ASSERT_EQ(std::vector<u16>(out, out + n), whole_rect(f.g, x - w, y - h, x, y))
            << "rect " << night << " " << seed << " " << q;
        const f32 range = rng_float(&rng) * 300.0f;
        EXPECT_EQ(enemy_query_nearest(f.g, nullptr, 0, x, y, range), whole_nearest(f.g, x, y, range))
            << "nearest " << night << " " << seed << " " << q;
      }
    }
  }
}
