/*
 * Tests world_rebase, which moves the world by 4096 on one axis once the player reaches ±4096 on
 * it. It shifts the player, the camera and every stored world point by the same amount, steps
 * origin_x or origin_y by one and counts the move in rebases. fill_pools writes a point into each
 * pool and records which axes it should follow; the first test snapshots all of them, rebases,
 * then checks that each point moved by exactly the shift on its axes and not at all on the others.
 * The second test pins the threshold, the no_rebase switch and the one-step-per-call result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/enemies.h"
#include "game/floating_origin.h"
#include "game/nights.h"
#include "tests/enemy_fixture.h"

namespace {

// One stored point: which axes it moves with (bit 0 x, bit 1 y); a
// direction, or a point kept in screen space, moves with neither.
struct point_ref {
  // Label streamed into each failure message.
  std::string name;
  f32* x;
  f32* y;
  // Bitmask of X_ONLY and Y_ONLY giving the axes this point must follow.
  u32 moves;
};
// Bit values for point_ref::moves; BOTH is X_ONLY | Y_ONLY.
enum : u32 { NONE = 0, X_ONLY = 1, Y_ONLY = 2, BOTH = 3 };

// Fills one or more entries of every pool the floating origin moves, all
// on a 1/8-px grid near the player so every shift is exact.
std::vector<point_ref> fill_pools(game_state* g) {
  std::vector<point_ref> pts;
  // Counter that spaces the points apart so each one is distinct.
  f32 k = 0.0f;
  // For k = 1 the point lands at (player x - 36.875, player y + 18.5); the steps 3.125 and 1.5 are
  // multiples of 1/8.
  auto near = [&](f32* x, f32* y) {
    k += 1.0f;
    *x = g->x + 3.125f * k - 40.0f;
    *y = g->y - 1.5f * k + 20.0f;
  };
  auto add = [&](const std::string& name, f32* x, f32* y, u32 moves) {
    near(x, y);
    pts.push_back({name, x, y, moves});
  };
  // All 12 trail entries are filled.
  for (u32 i = 0; i < 12; i++) add("trail", &g->trail_x[i], &g->trail_y[i], BOTH);
  g->particle[3].life = 0.5f;
  add("particle", &g->particle[3].x, &g->particle[3].y, BOTH);
  g->fx_wave[2].dur = 0.3f;
  add("wave", &g->fx_wave[2].x, &g->fx_wave[2].y, BOTH);
  g->popup[0].life = 0.8f;
  add("text popup", &g->popup[0].x, &g->popup[0].y, BOTH);
  g->popup[1].life = 0.8f;
  g->popup[1].number = 1;
  // A popup with number set must stay put under the rebase, while the text popup above moves.
  add("number popup", &g->popup[1].x, &g->popup[1].y, NONE);
  g->dn[5].value = 12;
  add("damage number", &g->dn[5].x, &g->dn[5].y, BOTH);

  // enemy_spawn returns the slot index used below.
  i32 shade = enemy_spawn(g, EN_SHADE, 0, 0);
  add("enemy", &g->enemy_slot[shade].x, &g->enemy_slot[shade].y, BOTH);
  // The shade's p0 and p1 must not change.
  add("shade p0", &g->enemy_slot[shade].p0, &g->enemy_slot[shade].p1, NONE);
  i32 thorn = enemy_spawn(g, EN_THORN, 0, 0);
  add("thorn", &g->enemy_slot[thorn].x, &g->enemy_slot[thorn].y, BOTH);
  // The thorn's p0 and p1 form an anchor point that follows both axes.
  add("thorn anchor", &g->enemy_slot[thorn].p0, &g->enemy_slot[thorn].p1, BOTH);
  i32 dead = enemy_spawn(g, EN_HUSK, 0, 0);
  g->enemy_slot[dead].flags |= EF_DEAD;  // not yet purged: still in the pool
  add("dead enemy", &g->enemy_slot[dead].x, &g->enemy_slot[dead].y, BOTH);

  g->pickup[7].kind = 3;
  add("pickup", &g->pickup[7].x, &g->pickup[7].y, BOTH);

  const u32 job_kinds[4] = {EV_FLOCK, EV_SWARM, EV_TIDE_INTRO, EV_CROSSING};
  // jobs = 4 so all four filled jobs are in range.
  g->jobs = 4;
  for (u32 i = 0; i < 4; i++) {
    night_job* j = &g->night_job[i];
    j->kind = job_kinds[i];
    add("job start", &j->start_x, &j->start_y, BOTH);
    // A flock flies at a point; swarms and tide jobs keep a direction.
    add("job aim " + std::to_string(j->kind), &j->aim_x, &j->aim_y, j->kind == EV_FLOCK ? BOTH : NONE);
  }

  const u32 proj_kinds[4] = {1, 2, 4, 5};
  for (u32 i = 0; i < 4; i++) {
    // Projectiles of kinds 1, 2, 4 and 5 go in slots 10 to 13.
    projectile* p = &g->projectile[10 + i];
    p->kind = proj_kinds[i];
    add("projectile", &p->x, &p->y, BOTH);
    // A spark circles its anchor (aux0, aux1); a rocket keeps its launch
    // height in aux0 (its hue in aux1), which follows the y axis only.
    if (p->kind == 4) add("rocket launch height", &p->aux1, &p->aux0, Y_ONLY);
    else add("projectile aux " + std::to_string(p->kind), &p->aux0, &p->aux1, p->kind == 5 ? BOTH : NONE);
  }
  g->ember[40].life = 2.0f;
  add("ember", &g->ember[40].x, &g->ember[40].y, BOTH);
  g->strike[3].live = 1;
  add("strike", &g->strike[3].x, &g->strike[3].y, BOTH);
  g->shock_mark[9].active = 1;
  add("shock mark", &g->shock_mark[9].x, &g->shock_mark[9].y, BOTH);
  g->mote[0].value = 1;
  add("mote", &g->mote[0].x, &g->mote[0].y, BOTH);
  g->mote[400].value = 50;
  add("overflow mote", &g->mote[400].x, &g->mote[400].y, BOTH);
  g->fx_ring[31].kind = 3;
  add("ring", &g->fx_ring[31].x, &g->fx_ring[31].y, BOTH);
  // ring_queue_n = 2 puts both queued requests in range.
  g->ring_queue_n = 2;
  add("queued ring", &g->ring_request[0].x, &g->ring_request[0].y, BOTH);
  add("queued ring", &g->ring_request[1].x, &g->ring_request[1].y, BOTH);
  return pts;
}

}  // namespace

TEST(floating_origin, every_pool_keeps_its_place_around_player_and_camera) {
  struct row {
    f32 x, y;
    u32 axis;
    i32 origin_x, origin_y;
    f32 shift;
  };
  // For x = 4096 on axis 0 the shift is -4096: the player ends at 0, cam_x at -320 and origin_x at
  // 1.
  const row rows[] = {
      {4096.0f, 100.0f, 0, 1, 0, -4096.0f},
      {-4096.0f, 100.0f, 0, -1, 0, 4096.0f},
      {-30.0f, 4100.5f, 1, 0, 1, -4096.0f},
      {-30.0f, -5000.25f, 1, 0, -1, 4096.0f},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->x = r.x;
    g->y = r.y;
    g->cam_x = 3776;
    g->cam_y = -160;
    std::vector<point_ref> pts = fill_pools(g);
    std::vector<f32> bx, by;
    for (const point_ref& p : pts) {
      bx.push_back(*p.x);
      by.push_back(*p.y);
    }
    world_rebase(g, r.axis);
    // Only the axis being rebased gets the shift; the other stays at zero.
    f32 sx = r.axis == 0 ? r.shift : 0.0f, sy = r.axis == 1 ? r.shift : 0.0f;
    EXPECT_EQ(g->x, r.x + sx);
    EXPECT_EQ(g->y, r.y + sy);
    // The integer camera moves by the same whole amount as the player.
    EXPECT_EQ(g->cam_x, 3776 + (i32)sx);
    EXPECT_EQ(g->cam_y, -160 + (i32)sy);
    EXPECT_EQ(g->origin_x, r.origin_x);
    EXPECT_EQ(g->origin_y, r.origin_y);
    EXPECT_EQ(g->rebases, 1u);
    for (size_t i = 0; i < pts.size(); i++) {
      const point_ref& p = pts[i];
      // Each point is expected at its snapshot plus the shift on just the axes its mask names.
      f32 ex = bx[i] + ((p.moves & X_ONLY) ? sx : 0.0f);
      f32 ey = by[i] + ((p.moves & Y_ONLY) ? sy : 0.0f);
      EXPECT_EQ(*p.x, ex) << p.name << " x, axis " << r.axis;
      EXPECT_EQ(*p.y, ey) << p.name << " y, axis " << r.axis;
    }
  }
}

TEST(floating_origin, only_at_4096_and_not_with_no_rebase) {
  struct row {
    f32 x;
    u32 no_rebase;
    f32 x_after;
    i32 origin_x;
  };
  // 4095.9 stays where it is, no_rebase blocks a move even at 4096, and 9000 moves by a single
  // step to 4904 with origin_x at 1.
  const row rows[] = {
      {4096.0f, 0, 0.0f, 1},         {-4096.0f, 0, 0.0f, -1},     {4095.9f, 0, 4095.9f, 0},
      {-4095.9f, 0, -4095.9f, 0},    {4096.0f, 1, 4096.0f, 0},    {9000.0f, 0, 4904.0f, 1},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->x = r.x;
    g->no_rebase = r.no_rebase;
    g->mote[0].value = 1;
    // A mote 8 units ahead of the player must stay 8 ahead whether or not the rebase happens.
    g->mote[0].x = r.x + 8.0f;
    world_rebase(g, 0);
    EXPECT_EQ(g->x, r.x_after) << r.x;
    EXPECT_EQ(g->origin_x, r.origin_x) << r.x;
    EXPECT_EQ(g->mote[0].x - g->x, 8.0f) << r.x;
    // rebases counts only the calls that moved the world.
    EXPECT_EQ(g->rebases, r.origin_x != 0 ? 1u : 0u);
    world_rebase(g, 1);  // y is near 0: nothing
    EXPECT_EQ(g->origin_y, 0);
  }
}
