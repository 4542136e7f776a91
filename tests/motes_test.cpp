/*
 * Checks the mote pool through spawn_mote and update_motes on a fixture game state. When the 400
 * pool slots are full, spawns go to a single overflow mote, which grows in place or moves when the
 * new point is more than 1200 px away. Every 60th tick, motes far from the player merge into that
 * overflow. Motes inside the magnet fly to the player and become xp scaled by growth and run mode,
 * and every fourth collection leaves a spark.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/motes.h"
#include "tests/enemy_fixture.h"

namespace {

// One tick at 60 per second, so one tick at 320 px/s moves a mote 320/60 px.
constexpr f32 DT = 1.0f / 60.0f;

u32 count_motes(const game_state* g) {
  u32 n = 0;
  // The overflow mote is not among these slots: with the overflow holding 7 and one pooled mote,
  // motes_n and this count are both 1.
  for (u32 i = 0; i < MOTE_SLOTS; i++) n += g->mote[i].value != 0;
  return n;
}

}  // namespace

TEST(motes, the_401st_goes_to_the_overflow_mote) {
  run_fixture f;
  game_state* g = f.g;
  for (int i = 0; i < 400; i++) spawn_mote(g, 1, 50.0f + (f32)i, 0);
  EXPECT_EQ(g->motes_n, 400u);
  spawn_mote(g, 1, 100, 7);
  mote* o = &g->mote[MOTE_OVERFLOW];
  EXPECT_EQ(o->value, 1u);
  EXPECT_EQ(o->x, 100.0f);
  // Within 1200 px it stays where it is and only grows.
  for (int i = 0; i < 50; i++) spawn_mote(g, 1, 900, 900);
  EXPECT_EQ(o->value, 51u);
  EXPECT_EQ(o->x, 100.0f);
  EXPECT_EQ(o->y, 7.0f);
  // Beyond 1200 px it jumps to the new point.
  o->x = 1201.0f;
  o->y = 0.0f;
  spawn_mote(g, 4, -30, 40);
  EXPECT_EQ(o->value, 55u);
  EXPECT_EQ(o->x, -30.0f);
  EXPECT_EQ(o->y, 40.0f);
  EXPECT_EQ(g->motes_n, 400u);
  // A value of 0 is no mote at all, in the pool or the overflow.
  g->mote[17].value = 0;
  g->motes_n = 399;
  spawn_mote(g, 0, 0, 0);
  EXPECT_EQ(g->mote[17].value, 0u);
  EXPECT_EQ(o->value, 55u);
  EXPECT_EQ(g->motes_n, count_motes(g));
}

// A miscounted motes_n (a damaged run file) still finds the free slot.
TEST(motes, free_slot_found_whatever_motes_n_says) {
  run_fixture f;
  game_state* g = f.g;
  // The pool is empty although motes_n claims it is full, so the spawn must scan the slots instead
  // of trusting the count.
  g->motes_n = 400;
  spawn_mote(g, 3, 5, 5);
  EXPECT_EQ(g->mote[0].value, 3u);
  EXPECT_EQ(g->mote[MOTE_OVERFLOW].value, 0u);
}

TEST(motes, far_motes_merge_into_the_overflow_every_60th_tick) {
  run_fixture f;
  game_state* g = f.g;
  // At 1300 and 2000 px from the player these merge, for a value of 2 + 5 = 7, while the mote 100
  // px away stays pooled.
  spawn_mote(g, 2, 1300, 0);
  spawn_mote(g, 3, 0, 100);  // near: stays
  spawn_mote(g, 5, -2000, 0);
  g->run_tick = 59;
  update_motes(g, 1, DT);
  EXPECT_EQ(g->motes_n, 3u);
  g->run_tick = 60;
  update_motes(g, 1, DT);
  mote* o = &g->mote[MOTE_OVERFLOW];
  EXPECT_EQ(g->motes_n, 1u);
  EXPECT_EQ(g->motes_n, count_motes(g));
  EXPECT_EQ(o->value, 7u);
  EXPECT_EQ(o->x, 1300.0f);  // placed at the first merged mote
  EXPECT_EQ(o->pop, 0.15f);
  EXPECT_EQ(g->mote[1].value, 3u);
}

TEST(motes, fly_inside_the_magnet_and_turn_into_xp) {
  struct row {
    u32 run_mode;
    f32 growth;
    u32 value;
    f32 xp;
  };
  const row rows[] = {
      {RUN_STANDARD, 1.0f, 3, 3.0f},
      {RUN_STANDARD, 1.5f, 2, 3.0f},
      {RUN_QUICK, 1.0f, 5, 5.0f * 1.4f},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->magnet = 40.0f;
    g->growth = r.growth;
    g->run_mode = r.run_mode;
    // 39 px is inside the 40 px magnet and 41 px is outside it.
    spawn_mote(g, r.value, 39, 0);
    spawn_mote(g, 1, 41, 0);  // outside the magnet: rests
    update_motes(g, 1, DT);
    mote* m = &g->mote[0];
    EXPECT_EQ(m->flying, 1u);
    // The speed starts at 300 and gains 1200/60 = 20 in one tick.
    EXPECT_EQ(m->v, 320.0f);  // 300, then 1200 px/s^2
    EXPECT_FLOAT_EQ(m->x, 39.0f - 320.0f / 60.0f);
    EXPECT_EQ(g->mote[1].flying, 0u);
    EXPECT_EQ(g->mote[1].x, 41.0f);
    for (int i = 0; i < 10 && m->value; i++) update_motes(g, 1, DT);
    EXPECT_EQ(m->value, 0u);
    // Value times growth, times 1.4 in quick runs: 2 x 1.5 = 3, and 5 x 1.4 = 7.
    EXPECT_FLOAT_EQ(g->xp, r.xp);
    EXPECT_EQ(g->collects, 1u);
    EXPECT_EQ(g->xp_pulse, 2u);
    EXPECT_EQ(g->motes_n, 1u);
  }
}

TEST(motes, dying_motes_fly_but_are_never_taken) {
  run_fixture f;
  game_state* g = f.g;
  g->magnet = 100.0f;
  g->growth = 1.0f;
  spawn_mote(g, 1, 50, 0);
  // With 0 as the second argument the mote still flies and reaches the player, but is not
  // collected.
  for (int i = 0; i < 30; i++) update_motes(g, 0, DT);
  EXPECT_EQ(g->mote[0].value, 1u);
  EXPECT_EQ(g->mote[0].x, 0.0f);  // sits on the player
  EXPECT_EQ(g->xp, 0.0f);
  EXPECT_EQ(g->mote[0].v, 600.0f);
  update_motes(g, 1, DT);
  EXPECT_EQ(g->mote[0].value, 0u);
  EXPECT_EQ(g->xp, 1.0f);
}

TEST(motes, every_fourth_collection_leaves_a_spark_coloured_by_value) {
  const struct {
    u32 value, colour;
  } rows[] = {{4, 0x4A8CFF}, {5, 0x7DFF5A}, {19, 0x7DFF5A}, {20, 0xFFC23D}};
  for (const auto& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    // Three earlier collections make this one the fourth; the flying flag lets a mote at distance
    // 0 be collected at once.
    g->collects = 3;
    spawn_mote(g, r.value, 0, 0);
    g->mote[0].flying = 1;
    u32 rng = g->run_rng;
    update_motes(g, 1, DT);
    EXPECT_EQ(g->collects, 4u);
    EXPECT_EQ(g->part_new, 1u);
    EXPECT_EQ(g->particle[0].colour, r.colour);
    EXPECT_NEAR(std::hypot(g->particle[0].vx, g->particle[0].vy), 80.0f, 0.01f);
    EXPECT_EQ(g->particle[0].life, g->particle[0].life_max);
    rng_next(&rng);
    rng_next(&rng);
    EXPECT_EQ(g->run_rng, rng);  // the angle, then the life
  }
}
