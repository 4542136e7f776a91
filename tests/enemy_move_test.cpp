/*
 * Fixes enemy movement, separation, offscreen spawn points, recycling, damage, contact, purge and
 * pool bookkeeping with exact expected numbers. move_tick builds the grid and then runs one 1/60 s
 * movement step, and the tests that call enemy_move_tick directly also build the grid first. The
 * longer tests run whole ticks in one fixed order: grid, move, recycle, contact, boss, director
 * and purge. They check that `alive` matches a slow count and that two runs from one seed stay
 * byte-identical. Results are read from the shared arrays enemy_sep_x and enemy_sep_y, from
 * enemy_splits and from enemy_used_points, next to the slots themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/effects.h"
#include "game/nights.h"
#include "platform/raster.h"
#include "tests/enemy_fixture.h"

namespace {

// One movement step is one sixtieth of a second.
constexpr f32 k_move_dt = 1.0f / 60.0f;

void move_tick(game_state* g) {
  enemy_grid_build(g);
  enemy_move_tick(g, k_move_dt);
}

}  // namespace

// Two SHADEs on the same point still get pushed apart: the push goes along x, the lower slot to
// -x, and each push has the full 60.
TEST(enemy_separation, two_on_one_point_split_along_x) {
  run_fixture f(0);
  enemy_spawn(f.g, EN_SHADE, 100, 100);
  enemy_spawn(f.g, EN_SHADE, 100, 100);
  enemy_grid_build(f.g);
  // A zero step fills the separation arrays without moving anyone.
  enemy_move_tick(f.g, 0.0f);
  EXPECT_EQ(enemy_sep_x[0], -60.0f);
  EXPECT_EQ(enemy_sep_x[1], 60.0f);
  EXPECT_EQ(enemy_sep_y[0], 0.0f);
}

TEST(enemy_separation, only_six_neighbours_and_never_above_60) {
  run_fixture f(0);
  enemy_spawn(f.g, EN_SHADE, 10, 10);
  for (int i = 0; i < 8; i++) enemy_spawn(f.g, EN_SHADE, 25.9f, 10);
  enemy_grid_build(f.g);
  enemy_move_tick(f.g, 0.0f);
  // Each neighbour 15.9 px away pushes (16 − 15.9) · 6 = 0.6. Six of them give −3.6 on x, where
  // all eight would give −4.8.
  const f32 one = (16.0f - 15.9f) * 6.0f;
  EXPECT_NEAR(enemy_sep_x[0], -6.0f * one, 1e-3f);
  // A dense random crowd never gets a push above 60 px/s.
  run_fixture c(0);
  u32 rng = 3;
  // The crowd is 300 enemies of types 1..9 packed into an 80 px square.
  for (int i = 0; i < 300; i++) enemy_spawn(c.g, 1 + rng_pick(&rng, 9), rng_float(&rng) * 80, rng_float(&rng) * 80);
  enemy_grid_build(c.g);
  enemy_move_tick(c.g, 0.0f);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    EXPECT_LE(std::hypot(enemy_sep_x[s], enemy_sep_y[s]), 60.0001f);
  }
}

TEST(enemy_movement, bosses_double_their_speed_far_away) {
  struct row {
    u32 type;
    f32 dist, want;
  } rows[] = {{EN_WARDEN, 600, 100}, {EN_WARDEN, 500, 50}, {EN_ECLIPSE, 640, 640}, {EN_ECLIPSE, 400, 320}};
  for (const row& r : rows) {
    run_fixture f(0);
    i32 s = enemy_spawn(f.g, r.type, r.dist, 0);
    enemy_make_boss(f.g, (u32)s);
    move_tick(f.g);
    EXPECT_FLOAT_EQ(f.g->enemy_slot[s].vx, -r.want) << r.type << " " << r.dist;
  }
}

TEST(enemy_movement, recovering_hound_moves_at_five_fourteenths_of_its_speed) {
  // The slower speed is taken first and then given its direction; at this
  // position the other rounding order differs in the last bit of vx.
  run_fixture f(0);
  // State 3 with aux 0.5 sets up a recovering HOUND at (1,74). The expected velocity below is the
  // unit vector to the player at the origin times 70 · 0.35714287.
  i32 h = enemy_spawn(f.g, EN_HOUND, 1, 74);
  f.g->enemy_slot[h].state = 3;
  f.g->enemy_slot[h].aux = 0.5f;
  move_tick(f.g);
  const f32 dx = -1.0f, dy = -74.0f, d = std::sqrt(dx * dx + dy * dy);
  const f32 s = 70.0f * 0.35714287f;
  EXPECT_EQ(f.g->enemy_slot[h].vx, dx / d * s);
  EXPECT_EQ(f.g->enemy_slot[h].vy, dy / d * s);
}

TEST(enemy_movement, stasis_freezes_all_but_the_cooldowns) {
  run_fixture f(0);
  i32 c = enemy_spawn(f.g, EN_CINDER, 30, 0);
  i32 h = enemy_spawn(f.g, EN_HOUND, 200, 0);
  f.g->enemy_slot[c].state = 1;
  f.g->enemy_slot[c].fuse = 0.5f;
  f.g->enemy_slot[h].fuse = 2.0f;
  f.g->enemy_slot[h].bite = 0.5f;
  f.g->enemy_slot[h].imm[3] = 0.1f;
  f.g->enemy_slot[h].hit_flash = 3.0f;
  // The 60 steps cover one second of the two-second stasis. Position, fuse and t stay as they are,
  // while bite, imm and hit_flash count down to zero. The HOUND's fuse also stays put.
  f.g->stasis = 2.0f;
  for (int t = 0; t < 60; t++) move_tick(f.g);
  EXPECT_EQ(f.g->enemy_slot[c].x, 30.0f);
  EXPECT_EQ(f.g->enemy_slot[c].fuse, 0.5f);
  EXPECT_EQ(f.g->enemy_slot[c].t, 0.0f);
  EXPECT_EQ(f.g->enemy_slot[h].fuse, 2.0f);
  EXPECT_EQ(f.g->enemy_slot[h].bite, 0.0f);
  EXPECT_EQ(f.g->enemy_slot[h].imm[3], 0.0f);
  EXPECT_EQ(f.g->enemy_slot[h].hit_flash, 0.0f);
  EXPECT_EQ(f.g->enemy_slot[c].flags & EF_DEAD, 0u);
  f.g->stasis = 0.0f;
  // Once stasis ends, the CINDER's 0.5 s fuse runs out within these 40 steps.
  for (int t = 0; t < 40; t++) move_tick(f.g);
  EXPECT_TRUE(f.g->enemy_slot[c].flags & EF_DEAD);  // the fuse ran out after stasis
}

TEST(enemy_movement, lanterns_stand_and_go_only_beyond_1400) {
  run_fixture f(0);
  i32 s = enemy_spawn(f.g, EN_LANTERN, 1300, 0);
  for (int t = 0; t < 30; t++) move_tick(f.g);
  enemy_recycle_tick(f.g);
  EXPECT_EQ(f.g->enemy_slot[s].x, 1300.0f);
  EXPECT_EQ(f.g->enemy_slot[s].flags & EF_DEAD, 0u);
  // At x 1401 the recycler drops the lantern. At 1300 it neither moved nor died.
  f.g->enemy_slot[s].x = 1401;
  enemy_recycle_tick(f.g);
  EXPECT_TRUE(f.g->enemy_slot[s].flags & EF_DEAD);
}

TEST(enemy_movement, hound_pack_dashes_at_once_and_ignores_separation) {
  run_fixture f(1);
  i32 a = enemy_spawn(f.g, EN_HOUND, 400, 0);
  i32 b = enemy_spawn(f.g, EN_HOUND, 400, 0);  // on the same point: separation pushes
  f.g->enemy_slot[a].flags |= EF_EVENT;
  f.g->enemy_slot[b].flags |= EF_EVENT;
  // Both HOUNDs carry EF_EVENT and stand on one point. One step is enough to aim them (state 1)
  // along −x, even at 400 px.
  move_tick(f.g);
  EXPECT_EQ(f.g->enemy_slot[a].state, 1u);  // aimed at once although 400 px away
  EXPECT_EQ(f.g->enemy_slot[a].p0, -1.0f);
  int t = 0;
  while (f.g->enemy_slot[a].state != 2 && t++ < 100) move_tick(f.g);
  // The loop runs until the dash state, at which point aux is about 1.1.
  EXPECT_NEAR(f.g->enemy_slot[a].aux, 1.1f, 1e-4f);
  move_tick(f.g);
  // The dash runs at 70 · 4.571429 straight along −x. vy stays 0 although the two share a point,
  // so no separation enters.
  EXPECT_FLOAT_EQ(f.g->enemy_slot[a].vx, -70.0f * 4.571429f);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[a].vy, 0.0f);
  // A lone HOUND further than 170 px keeps chasing.
  run_fixture g(1);
  i32 c = enemy_spawn(g.g, EN_HOUND, 300, 0);
  move_tick(g.g);
  // Without EF_EVENT, a HOUND at 300 px stays in state 0.
  EXPECT_EQ(g.g->enemy_slot[c].state, 0u);
}

// The blink length is clamp((player - position) . aim - 60, 0, 64): at most
// 64 px, and never closer than 60 px short of the player's projection on
// the aim line. It is taken as the flicker time runs out and applied by the
// purge at the end of that tick.
TEST(enemy_movement, flicker_blinks_at_most_64_px_and_stops_60_short) {
  struct blink_case {
    f32 x, y;        // the FLICKER, aiming along (p0, p1)
    f32 p0, p1;
    f32 px, py;      // the player
    f32 blink;       // the length by the rule above
  };
  // Each blink is the player's projection on the aim minus 60, clamped to 0..64. From (100,0)
  // aiming −x that is 100 − 60 = 40. From (0,−90) aiming +y it is 90 − 60 = 30. Aiming away gives
  // −160, which clamps to 0.
  const blink_case cases[] = {
      {100.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 40.0f},
      {123.5f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 63.5f},
      {124.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 64.0f},
      {400.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 64.0f},
      {60.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {50.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {100.0f, 0.0f, -1.0f, 0.0f, 0.0f, 30.0f, 40.0f},  // only the projection counts
      {0.0f, -90.0f, 0.0f, 1.0f, 0.0f, 0.0f, 30.0f},
      {100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // aimed away: no blink
  };
  for (const blink_case& c : cases) {
    run_fixture f(2);
    f.g->x = c.px;
    f.g->y = c.py;
    i32 s = enemy_spawn(f.g, EN_FLICKER, c.x, c.y);
    enemy_slot& e = f.g->enemy_slot[s];
    e.state = 1;  // flickering, its last tick to go
    e.aux = 0.01f;
    e.p0 = c.p0;
    e.p1 = c.p1;
    move_tick(f.g);
    ASSERT_EQ(e.state, 2u) << c.x << " " << c.y;
    EXPECT_EQ(e.aux, c.blink) << c.x << " " << c.y;
    EXPECT_EQ(e.fuse, 3.0f);
    EXPECT_EQ(e.x, c.x);  // it stands while it flickers
    EXPECT_EQ(e.y, c.y);
    // The purge applies the stored blink along (p0, p1) and resets state and aux.
    enemy_purge_dead(f.g);
    EXPECT_EQ(e.x, c.x + c.blink * c.p0) << c.x << " " << c.y;
    EXPECT_EQ(e.y, c.y + c.blink * c.p1) << c.x << " " << c.y;
    EXPECT_EQ(e.state, 0u);
    EXPECT_EQ(e.aux, 0.0f);
  }
  // From the chase: the aim is taken where the fuse ran out, toward the player.
  for (f32 dist : {100.0f, 130.0f, 400.0f, 50.0f}) {
    run_fixture f(2);
    i32 s = enemy_spawn(f.g, EN_FLICKER, dist, 0);
    // A fuse of 0.01 ends the chase on the first step, so the aim is taken from the spawn side, −x
    // toward the player at the origin.
    f.g->enemy_slot[s].fuse = 0.01f;
    enemy_slot& e = f.g->enemy_slot[s];
    int t = 0;
    while (e.state != 2 && t++ < 200) move_tick(f.g);
    ASSERT_EQ(e.state, 2u);
    EXPECT_EQ(e.p0, -1.0f);
    f32 before = e.x;
    // The expected blink is worked out from where the FLICKER stood once the blink was taken, with
    // the same clamp.
    f32 want = before - 60.0f < 0.0f ? 0.0f : (before - 60.0f > 64.0f ? 64.0f : before - 60.0f);
    enemy_purge_dead(f.g);
    EXPECT_EQ(before - e.x, want) << dist;
    EXPECT_EQ(e.state, 0u);
  }
}

TEST(spawn_point, around_follows_the_border_clockwise) {
  run_fixture f(0);
  f.g->x = 1000;
  f.g->y = -500;
  struct row {
    f32 s, x, y;
  } rows[] = {{0, -352, -252},   {352, 0, -252},  {703.9f, 351.9f, -252}, {704.1f, 352, -251.9f},
              {956, 352, 0},     {1208.1f, 351.9f, 252}, {1560, 0, 252}, {1912.1f, -352, 251.9f},
              {2164, -352, 0},   {2415.9f, -352, -251.9f}};
  for (const row& r : rows) {
    // The spawn stream is set so that its next float is s / 2416, which picks the point s along
    // the perimeter.
    set_next_float(&f.g->spawn_rng, r.s / 2416.0f);
    f32 x, y;
    spawn_point_offscreen(f.g, 0, nullptr, 0, &x, &y);
    EXPECT_NEAR(x - f.g->x, r.x, 0.05f) << r.s;
    EXPECT_NEAR(y - f.g->y, r.y, 0.05f) << r.s;
  }
}

TEST(spawn_point, ahead_stays_within_60_degrees_on_the_border) {
  run_fixture f(0);
  f.g->face_x = -1.0f;
  f.g->face_y = 0.0f;
  for (int i = 0; i < 500; i++) {
    f32 x, y;
    spawn_point_offscreen(f.g, 1, nullptr, 0, &x, &y);
    f32 dx = x - f.g->x, dy = y - f.g->y;
    bool on_border = std::fabs(std::fabs(dx) - 352.0f) < 0.01f || std::fabs(std::fabs(dy) - 252.0f) < 0.01f;
    EXPECT_TRUE(on_border);
    EXPECT_LE(std::fabs(dx), 352.01f);
    EXPECT_LE(std::fabs(dy), 252.01f);
    // −dx >= 0.5 · hypot means the angle to the −x facing is at most 60 degrees.
    EXPECT_GE(-dx, 0.5f * std::hypot(dx, dy) - 0.01f);
  }
  // Moving overrides the facing.
  f.g->vx = 0.0f;
  f.g->vy = 50.0f;
  f32 x, y;
  // With a nonzero velocity, the points go ahead of the motion (+y here) rather than along the
  // facing.
  spawn_point_offscreen(f.g, 1, nullptr, 0, &x, &y);
  EXPECT_GT(y - f.g->y, 0.0f);
}

TEST(spawn_point, used_points_push_candidates_away) {
  run_fixture f(0);
  static f32 used[400][2];
  u32 s0 = f.g->spawn_rng;
  f32 x0, y0;
  spawn_point_offscreen(f.g, 0, nullptr, 0, &x0, &y0);
  // Restoring the stream makes the next call draw the same candidate, now 19 px from a used point.
  // The answer must end at least 20 px away, since 400 is 20².
  f.g->spawn_rng = s0;
  used[0][0] = x0 + 19.0f;
  used[0][1] = y0;
  f32 x, y;
  spawn_point_offscreen(f.g, 0, used, 1, &x, &y);
  EXPECT_GE((x - used[0][0]) * (x - used[0][0]) + (y - used[0][1]) * (y - used[0][1]), 400.0f);
  // With every border point taken the answer is a corner of the rectangle.
  i32 n = 0;
  // Points every 8 px along the perimeter fill it: 2416 / 8 = 302 entries, fewer than 400. Each
  // corner of the rectangle is then the only answer left.
  for (f32 s = 0; s < 2416.0f && n < 400; s += 8.0f, n++) {
    f32 px = s < 704 ? -352 + s : s < 1208 ? 352 : s < 1912 ? 352 - (s - 1208) : -352;
    f32 py = s < 704 ? -252 : s < 1208 ? -252 + (s - 704) : s < 1912 ? 252 : 252 - (s - 1912);
    used[n][0] = f.g->x + px;
    used[n][1] = f.g->y + py;
  }
  spawn_point_offscreen(f.g, 0, used, n, &x, &y);
  EXPECT_EQ(std::fabs(x - f.g->x), 352.0f);
  EXPECT_EQ(std::fabs(y - f.g->y), 252.0f);
}

TEST(enemy_recycler, relocates_far_enemies_and_drops_spent_fliers) {
  run_fixture f(0);
  i32 far = enemy_spawn(f.g, EN_SHADE, 900, 0);
  f.g->enemy_slot[far].kb_t = 0.1f;
  i32 near = enemy_spawn(f.g, EN_SHADE, 480, 380);
  i32 wisp = enemy_spawn(f.g, EN_WISP, -900, 0);
  i32 passed = enemy_spawn(f.g, EN_GNAT, -900, 0);
  f.g->enemy_slot[passed].flags |= EF_EVENT;
  f.g->enemy_slot[passed].p0 = -110.0f;  // flying away from the player
  i32 coming = enemy_spawn(f.g, EN_GNAT, -900, 0);
  f.g->enemy_slot[coming].flags |= EF_EVENT;
  f.g->enemy_slot[coming].p0 = 110.0f;
  i32 pack = enemy_spawn(f.g, EN_HOUND, 0, 900);
  f.g->enemy_slot[pack].flags |= EF_EVENT;
  i32 ring = enemy_spawn(f.g, EN_SHADE, 0, -900);
  f.g->enemy_slot[ring].flags |= EF_EVENT;
  i32 boss = enemy_spawn(f.g, EN_WARDEN, 3000, 0);
  enemy_make_boss(f.g, (u32)boss);
  // Only the far SHADE is relocated onto the border, with its knockback cleared and one used point
  // recorded. The SHADE at (480,380) stays. The WISP, the GNAT flying away and the EF_EVENT SHADE
  // die. The incoming GNAT and the pack HOUND stay, and the boss at 3000 is left alone.
  enemy_recycle_tick(f.g);
  const enemy_slot* e = f.g->enemy_slot;
  EXPECT_EQ(f.g->relocations, 1u);
  EXPECT_EQ(e[far].kb_t, 0.0f);
  EXPECT_TRUE(std::fabs(std::fabs(e[far].x) - 352.0f) < 0.01f || std::fabs(std::fabs(e[far].y) - 252.0f) < 0.01f);
  EXPECT_EQ(enemy_used_points.n, 1);
  EXPECT_EQ(e[near].x, 480.0f);
  EXPECT_TRUE(e[wisp].flags & EF_DEAD);
  EXPECT_TRUE(e[passed].flags & EF_DEAD);
  EXPECT_FALSE(e[coming].flags & EF_DEAD);
  EXPECT_FALSE(e[pack].flags & EF_DEAD);
  EXPECT_TRUE(e[ring].flags & EF_DEAD);
  EXPECT_EQ(e[boss].x, 3000.0f);
}

TEST(enemy_damage, shield_knockback_and_kill) {
  run_fixture f(2);
  i32 b = enemy_spawn(f.g, EN_BULWARK, 100, 0);
  f32 hp = f.g->enemy_slot[b].hp;
  // The arguments after the weapon index −1 are damage, knockback and the hit direction. A hit
  // travelling away from the player does half damage to the BULWARK (2 of 4). A hit toward the
  // player, or one with no direction, does the full 4.
  enemy_damage(f.g, (u32)b, -1, 4.0f, 0.0f, 1.0f, 0.0f);  // travelling away from the player
  EXPECT_FLOAT_EQ(f.g->enemy_slot[b].hp, hp - 2.0f);
  enemy_damage(f.g, (u32)b, -1, 4.0f, 0.0f, -1.0f, 0.0f);  // towards the player
  EXPECT_FLOAT_EQ(f.g->enemy_slot[b].hp, hp - 6.0f);
  enemy_damage(f.g, (u32)b, -1, 4.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[b].hp, hp - 10.0f);
  EXPECT_EQ(f.g->enemy_slot[b].hit_flash, 3.0f);

  i32 c = enemy_spawn(f.g, EN_HUSK, 50, 0);
  f.g->enemy_slot[c].resist = 0.9f;
  // With resist 0.9 and knockback 1, the HUSK gets kbx 12 for 0.15 s. Bosses get no knockback. A
  // lantern with resist 0 survives the 0.5 hit, so the call returns 0, and it gets no knockback
  // either.
  enemy_damage(f.g, (u32)c, -1, 1.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[c].kbx, 12.0f);
  EXPECT_EQ(f.g->enemy_slot[c].kb_t, 0.15f);
  i32 boss = enemy_spawn(f.g, EN_WARDEN, 50, 0);
  enemy_make_boss(f.g, (u32)boss);
  enemy_damage(f.g, (u32)boss, -1, 1.0f, 5.0f, 1.0f, 0.0f);
  EXPECT_EQ(f.g->enemy_slot[boss].kb_t, 0.0f);
  i32 l = enemy_spawn(f.g, EN_LANTERN, 50, 0);
  f.g->enemy_slot[l].resist = 0.0f;
  EXPECT_EQ(enemy_damage(f.g, (u32)l, -1, 0.5f, 5.0f, 1.0f, 0.0f), 0u);
  EXPECT_EQ(f.g->enemy_slot[l].kb_t, 0.0f);

  f.g->weapon_slot[2].total = 0.0f;
  i32 k = enemy_spawn(f.g, EN_SHADE, 0, 50);
  f32 khp = f.g->enemy_slot[k].hp;
  // A kill returns 1, and the weapon's total gains only the hp the SHADE had, not the 1000 dealt.
  EXPECT_EQ(enemy_damage(f.g, (u32)k, 2, 1000.0f, 0.0f, 0.0f, 1.0f), 1u);
  EXPECT_FLOAT_EQ(f.g->weapon_slot[2].total, khp);
  EXPECT_TRUE(f.g->enemy_slot[k].flags & EF_DEAD);
  game_state before = *f.g;
  // A dead slot, a free slot and the out-of-range slot 5000 are all ignored, and memcmp confirms
  // that no byte of the state changed.
  EXPECT_EQ(enemy_damage(f.g, (u32)k, 2, 10.0f, 0.0f, 0.0f, 1.0f), 0u);  // dead: ignored
  EXPECT_EQ(enemy_damage(f.g, 319, 2, 10.0f, 0.0f, 0.0f, 1.0f), 0u);     // free: ignored
  EXPECT_EQ(enemy_damage(f.g, 5000, 2, 10.0f, 0.0f, 0.0f, 1.0f), 0u);
  EXPECT_EQ(std::memcmp(&before, f.g, sizeof before), 0);
  f.g->stress = 1;
  // With stress set, a 1e6 hit leaves the boss at 1 hp.
  enemy_damage(f.g, (u32)boss, -1, 1e6f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(f.g->enemy_slot[boss].hp, 1.0f);
}

TEST(enemy_contact, strongest_touch_once_then_both_wait) {
  run_fixture f(0);
  f.g->armor = 3.0f;
  i32 a = enemy_spawn(f.g, EN_SHADE, 5, 0);
  i32 b = enemy_spawn(f.g, EN_SHADE, -5, 0);
  f.g->enemy_slot[a].contact = 8.0f;
  f.g->enemy_slot[b].contact = 12.0f;
  enemy_grid_build(f.g);
  // Only the strongest touch lands, once: 12 − 3 armor = 9, so hp goes to 91. The player gets 0.2
  // contact immunity and both toucher's get a 0.5 bite wait.
  player_contact_tick(f.g);
  EXPECT_EQ(f.g->hp, 91.0f);
  EXPECT_EQ(f.g->contact_imm, 0.2f);
  EXPECT_EQ(f.g->enemy_slot[a].bite, 0.5f);
  EXPECT_EQ(f.g->enemy_slot[b].bite, 0.5f);
  player_contact_tick(f.g);
  EXPECT_EQ(f.g->hp, 91.0f);
  f.g->contact_imm = 0.0f;
  player_contact_tick(f.g);  // both still wait
  EXPECT_EQ(f.g->hp, 91.0f);
  f.g->enemy_slot[a].bite = 0.0f;
  f.g->enemy_slot[a].contact = 2.0f;
  // Contact 2 minus armor 3 is still clamped to 1 damage.
  player_contact_tick(f.g);
  EXPECT_EQ(f.g->hp, 90.0f);  // at least 1
  f.g->contact_imm = 0.0f;
  f.g->enemy_slot[a].bite = 0.0f;
  // Stasis blocks contact even when immunity and bite are clear.
  f.g->stasis = 1.0f;
  player_contact_tick(f.g);
  EXPECT_EQ(f.g->hp, 90.0f);
}

TEST(enemy_purge, brood_split_and_free_slots) {
  run_fixture f(1);
  for (int i = 0; i < 298; i++) enemy_spawn(f.g, EN_SHADE, 5000, 0);
  i32 br = enemy_spawn(f.g, EN_BROOD, 10, 20);
  // 298 SHADEs plus the BROOD fill 299 slots.
  ASSERT_EQ(f.g->alive, 299u);
  enemy_damage(f.g, (u32)br, -1, 1e6f, 0.0f, 0.0f, 0.0f);
  // The kill queues one split and removes the BROOD from `alive` right away.
  EXPECT_EQ(enemy_splits.n, 1);
  EXPECT_EQ(f.g->alive, 298u);
  f.g->alive = 299;  // as if one more foe came this tick
  // With `alive` at 299, one MOTH takes the freed BROOD slot, knocked along +x at 180 for 0.15 s,
  // and the first mote has value 2. In the empty pool below, the split leaves three live foes and
  // the mote value stays 0.
  enemy_purge_dead(f.g);
  EXPECT_EQ(f.g->enemy_slot[br].type, (u32)EN_MOTH);  // the freed slot is reused by the split
  EXPECT_EQ(f.g->enemy_slot[br].kbx, 180.0f * fast_cos(0.0f));
  EXPECT_EQ(f.g->enemy_slot[br].kb_t, 0.15f);
  EXPECT_EQ(f.g->mote[0].value, 2u);
  EXPECT_EQ(enemy_splits.n, 0);
  run_fixture g(1);
  i32 s = enemy_spawn(g.g, EN_BROOD, 0, 0);
  enemy_damage(g.g, (u32)s, -1, 1e6f, 0.0f, 0.0f, 0.0f);
  enemy_purge_dead(g.g);
  EXPECT_EQ(g.g->alive, 3u);
  EXPECT_EQ(g.g->mote[0].value, 0u);
}

// `alive` stays the count of live ordinary foes through whole ticks of
// movement, damage, director and purge.
TEST(enemy_pool, alive_holds_through_ticks) {
  for (u32 night = 0; night < 5; night++) {
    run_fixture f(night, 99 + night);
    u32 rng = 1234 + night;
    for (int t = 0; t < 3000; t++) {
      // Run time t advances five times faster than the movement step, so the director gets through
      // more of the night in 3000 ticks.
      f.g->t = f.g->tl = (f32)t / 60.0f * 5.0f;
      enemy_grid_build(f.g);
      enemy_move_tick(f.g, k_move_dt);
      enemy_recycle_tick(f.g);
      for (int h = 0; h < 6; h++) {
        // Damage, elite and despawn hit random slots, free and dead ones included, with weapon
        // indices −1..5.
        u32 s = rng_pick(&rng, ENEMY_SLOTS);
        enemy_damage(f.g, s, (i32)rng_pick(&rng, 7) - 1, rng_float(&rng) * 60.0f, 1.0f, 1.0f, 0.0f);
      }
      if (rng_pick(&rng, 50) == 0) enemy_make_elite(f.g, rng_pick(&rng, ENEMY_SLOTS));
      if (rng_pick(&rng, 200) == 0) enemy_despawn(f.g, rng_pick(&rng, ENEMY_SLOTS));
      player_contact_tick(f.g);
      boss_tick(f.g, k_move_dt);
      night_director_tick(f.g, k_move_dt);
      ASSERT_EQ(f.g->alive, f.count_alive()) << night << " " << t;
      // `alive` is checked both before and after the purge.
      enemy_purge_dead(f.g);
      ASSERT_EQ(f.g->alive, f.count_alive()) << night << " " << t;
    }
  }
}

// Two runs from one seed step through identical enemy ticks byte for byte.
TEST(enemy_pool, whole_enemy_ticks_replay_exactly) {
  for (u32 night = 0; night < 5; night++) {
    run_fixture a(night, 4242), b(night, 4242);
    // Each run is 7200 steps, which is 120 s. Both states take the same player path and the same
    // calls, in the same order.
    for (int t = 0; t < 60 * 120; t++) {
      for (game_state* g : {a.g, b.g}) {
        g->vx = 100.0f * std::cos((f32)t * 0.013f);
        g->vy = 100.0f * std::sin((f32)t * 0.017f);
        g->x += g->vx * k_move_dt;
        g->y += g->vy * k_move_dt;
        g->t += k_move_dt;
        g->tl = g->t * 7.0f;
        enemy_grid_build(g);
        enemy_move_tick(g, k_move_dt);
        enemy_recycle_tick(g);
        player_contact_tick(g);
        boss_tick(g, k_move_dt);
        night_director_tick(g, k_move_dt);
        enemy_purge_dead(g);
      }
    }
    EXPECT_EQ(std::memcmp(a.g, b.g, sizeof(game_state)), 0) << night;
    // Nothing dies here; the orchard's kinds stop at their caps (54 live
    // together), so its night spawns fewer.
    EXPECT_GT(a.g->en_spawned, night == 4 ? 60u : 200u) << night;
    EXPECT_GT(a.g->bosses_spawned, 1u) << night;
  }
}

TEST(enemy_movement, type_behaviours) {
  run_fixture f(0);
  i32 wisp = enemy_spawn(f.g, EN_WISP, 200, 200);
  // The WISP flies at its p0 of 150 along x.
  f.g->enemy_slot[wisp].p0 = 150.0f;
  i32 thorn = enemy_spawn(f.g, EN_THORN, 130, -200);
  // The THORN's ring centre is (100,−200).
  f.g->enemy_slot[thorn].p0 = 100.0f;  // ring centre 30 px away: it holds
  f.g->enemy_slot[thorn].p1 = -200.0f;
  i32 cinder = enemy_spawn(f.g, EN_CINDER, -40, 0);
  i32 gnat = enemy_spawn(f.g, EN_GNAT, 0, 300);
  f.g->enemy_slot[gnat].flags |= EF_EVENT;
  f.g->enemy_slot[gnat].p0 = 110.0f;
  i32 lurker = enemy_spawn(f.g, EN_LURKER, -300, 100);
  f.g->vx = 0.0f;
  f.g->vy = 200.0f;  // the LURKER aims 30 px ahead of the player
  move_tick(f.g);
  const enemy_slot* e = f.g->enemy_slot;
  EXPECT_EQ(e[wisp].vx, 150.0f);
  EXPECT_EQ(e[wisp].vy, 0.0f);
  EXPECT_EQ(e[thorn].vx, 0.0f);
  EXPECT_EQ(e[cinder].state, 1u);
  // At 40 px the CINDER arms on its first step, and its 1 s fuse has already lost one step.
  EXPECT_FLOAT_EQ(e[cinder].fuse, 1.0f - k_move_dt);  // armed, and its fuse already runs
  EXPECT_EQ(e[gnat].vx, 110.0f);
  // The LURKER's aim point is the player plus 30 px along the velocity (0,30). It runs toward that
  // point from (−300,100) at 80.
  f32 ax = 300.0f, ay = 30.0f - 100.0f, al = std::hypot(ax, ay);
  EXPECT_NEAR(e[lurker].vx, ax / al * 80.0f, 1e-3f);
  EXPECT_NEAR(e[lurker].vy, ay / al * 80.0f, 1e-3f);
  for (int t = 0; t < 240; t++) move_tick(f.g);
  // 240 steps are 4 s, after which the swarm GNAT has lost EF_EVENT and the CINDER has detonated.
  EXPECT_FALSE(e[gnat].flags & EF_EVENT);  // after 4 s a swarm member chases
  EXPECT_TRUE(e[cinder].flags & EF_DEAD);  // detonated after its 1 s fuse

  // HARRIERs circle within 140 px, the way set by the serial's parity.
  for (u32 serial : {1u, 2u}) {
    run_fixture h(2);
    // en_serial starts one below the serial under test.
    h.g->en_serial = serial - 1;
    i32 s = enemy_spawn(h.g, EN_HARRIER, 100, 0);
    move_tick(h.g);
    f32 sgn = (serial & 1u) ? 1.0f : -1.0f;
    EXPECT_NEAR(h.g->enemy_slot[s].vx, -18.0f, 1e-3f);
    // Each HARRIER closes in at −18 on x. On y it goes −95 for an odd serial and +95 for an even
    // one.
    EXPECT_NEAR(h.g->enemy_slot[s].vy, -95.0f * sgn, 1e-3f);
  }
}
