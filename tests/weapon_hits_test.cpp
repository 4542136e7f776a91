// Hit tests against enemy bodies and parts (results: -1 miss, 0 body,
// k + 1 part k), aim points and the weapon hit operations.
#include <gtest/gtest.h>

#include <vector>

#include "tests/weapon_fixture.h"

namespace {

struct part_spec {
  f32 x, y, r;
  u32 flags;
};

// THE LOW BELL (body radius 25) at the origin with the given parts.
u32 bell_with_parts(weapon_fixture& f, const std::vector<part_spec>& parts, u32 count_override = 0) {
  // The foe's huge hit points mean a damaging hit in these tests never defeats the bell unless a
  // test lowers them.
  const u32 s = f.foe(0.0f, 0.0f, EN_LOW_BELL);
  enemy_ext_tide* x = &f.g->enemy_ext[s].tide;
  // Zeroing the whole tide record leaves no parts or counts from the spawn; the serial is then
  // copied so the record counts as this enemy's, which the serial bump in the next test undoes.
  std::memset(x, 0, sizeof *x);
  x->serial = f.g->enemy_slot[s].serial;
  for (size_t k = 0; k < parts.size(); k++)
    x->ext_parts[k] = ext_part{parts[k].x, parts[k].y, parts[k].r, parts[k].flags, (u32)k + 1};
  // A zero override means the real part count; any other value lets a test store a count larger
  // than the parts it wrote.
  x->part_count = count_override ? count_override : (u32)parts.size();
  return s;
}

}  // namespace

TEST(weapon_hits, circle_on_body_and_parts) {
  // Off the body: the bell's radius 25 plus the probe's 5 reach only to x = 30, while this part
  // spans 90 to 110.
  const part_spec reported = {100.0f, 0.0f, 10.0f, PART_HITTABLE | PART_AIM_POINT | PART_REPORTED};  // 13
  const part_spec plain = {-100.0f, 0.0f, 10.0f, PART_HITTABLE};
  const part_spec plain_on_body = {20.0f, 0.0f, 10.0f, PART_HITTABLE};
  const part_spec reported_on_body = {20.0f, 0.0f, 10.0f, PART_HITTABLE | PART_REPORTED};
  const part_spec harmful = {100.0f, 0.0f, 10.0f, PART_HITTABLE | PART_HURTS | PART_AIM_POINT | PART_REPORTED};
  struct hit_case {
    const char* what;
    std::vector<part_spec> parts;
    u32 mode;
    f32 x, y;
    i32 want;
  };
  // Each point is probed with a circle of radius 5, so the body is hit up to distance 25 + 5 = 30,
  // as the last two cases check. A reported part that overlaps the body beats the body, a plain
  // one does not, and between two plain parts the first wins.
  const hit_case cases[] = {
      {"body alone", {}, HIT_WEAPON, 10.0f, 0.0f, 0},
      {"nothing", {reported, plain}, HIT_WEAPON, 0.0f, 200.0f, -1},
      {"reported part", {reported, plain}, HIT_WEAPON, 100.0f, 0.0f, 1},
      {"plain part, body missed", {reported, plain}, HIT_WEAPON, -100.0f, 0.0f, 2},
      {"plain part on the body: the body", {plain_on_body}, HIT_WEAPON, 20.0f, 0.0f, 0},
      {"reported part on the body wins", {plain_on_body, reported_on_body}, HIT_WEAPON, 20.0f, 0.0f, 2},
      {"first plain part when both plain", {plain, plain}, HIT_WEAPON, -100.0f, 0.0f, 1},
      {"part that shares no bit with the mode", {reported}, HIT_HARMFUL, 100.0f, 0.0f, -1},
      {"harmful part, harmful mode", {harmful}, HIT_HARMFUL, 100.0f, 0.0f, 1},
      {"touching at the sum of radii", {}, HIT_WEAPON, 30.0f, 0.0f, 0},
      {"just beyond it", {}, HIT_WEAPON, 30.01f, 0.0f, -1},
  };
  for (const hit_case& c : cases) {
    // A fresh fixture for each case keeps one case's enemy and parts out of the next.
    weapon_fixture f;
    const u32 s = bell_with_parts(f, c.parts);
    EXPECT_EQ(enemy_hit_circle(f.g, s, c.mode, c.x, c.y, 5.0f), c.want) << c.what;
  }
}

TEST(weapon_hits, rectangles_parts_and_records_that_do_not_belong) {
  // 13 is the flag word marked beside the reported part in the first test.
  const part_spec reported = {100.0f, 0.0f, 10.0f, 13};
  weapon_fixture f;
  const u32 s = bell_with_parts(f, {reported});
  // The rectangle from 85 to 95 overlaps the part's circle (90 to 110) but not the body, which
  // ends at 25.
  EXPECT_EQ(enemy_hit_rect(f.g, s, HIT_WEAPON, 85.0f, -5.0f, 95.0f, 5.0f), 1);
  // Spanning x = 25 makes it touch the body's edge.
  EXPECT_EQ(enemy_hit_rect(f.g, s, HIT_WEAPON, 20.0f, -5.0f, 40.0f, 5.0f), 0);
  // Starting at 26 it clears the body and stops short of the part at 90.
  EXPECT_EQ(enemy_hit_rect(f.g, s, HIT_WEAPON, 26.0f, -5.0f, 40.0f, 5.0f), -1);
  EXPECT_EQ(enemy_hit_circle(f.g, s, HIT_WEAPON, 200.0f, 0.0f, 5.0f), -1);

  // A record left by an earlier enemy in the slot is not this enemy's.
  f.g->enemy_ext[s].tide.serial += 1;
  // After the serial bump the record still holds its part at 100, but neither the check nor the
  // hit test accepts it.
  EXPECT_EQ(enemy_has_ext(f.g, s), 0u);
  EXPECT_EQ(enemy_hit_circle(f.g, s, HIT_WEAPON, 100.0f, 0.0f, 5.0f), -1);

  // A damaged part count reads only the eight parts there are.
  weapon_fixture d;
  // The count is far past the one part written, yet part 1 is still found and a distant point
  // still misses.
  const u32 t = bell_with_parts(d, {reported}, 100000);
  EXPECT_EQ(enemy_hit_circle(d.g, t, HIT_WEAPON, 100.0f, 0.0f, 5.0f), 1);
  EXPECT_EQ(enemy_hit_circle(d.g, t, HIT_WEAPON, 0.0f, 300.0f, 5.0f), -1);

  // Dead, fading or free slots and slots beyond the pool are never hit.
  weapon_fixture e;
  const u32 foe = e.foe(0.0f, 0.0f);
  // EF_FADE makes a living foe miss even at its own centre.
  e.g->enemy_slot[foe].flags |= EF_FADE;
  EXPECT_EQ(enemy_hit_circle(e.g, foe, HIT_WEAPON, 0.0f, 0.0f, 5.0f), -1);
  // Neither a free slot index nor an index past the pool may report a hit.
  EXPECT_EQ(enemy_hit_circle(e.g, 319, HIT_WEAPON, 0.0f, 0.0f, 5.0f), -1);
  EXPECT_EQ(enemy_hit_circle(e.g, 320, HIT_WEAPON, 0.0f, 0.0f, 5.0f), -1);
}

TEST(weapon_hits, nearest_point_takes_aim_parts_only) {
  const part_spec aim = {100.0f, 0.0f, 10.0f, 13};
  const part_spec plain = {-100.0f, 0.0f, 10.0f, PART_HITTABLE};
  weapon_fixture f;
  const u32 s = bell_with_parts(f, {aim, plain});
  f32 x, y;
  // From (150, 0) the aim part at 100 is nearer than the body centre.
  enemy_nearest_point(f.g, s, &x, &y, 150.0f, 0.0f);
  EXPECT_EQ(x, 100.0f);
  enemy_nearest_point(f.g, s, &x, &y, -150.0f, 0.0f);
  // The plain part at -100 is not an aim point, so from (-150, 0) the nearest point is the body
  // centre.
  EXPECT_EQ(x, 0.0f);
  // The distance runs to the chosen point, not to a part's edge: 50² = 2500 and 150² = 22500.
  EXPECT_EQ(enemy_distance_sq(f.g, s, 150.0f, 0.0f), 2500.0f);
  EXPECT_EQ(enemy_distance_sq(f.g, s, -150.0f, 0.0f), 22500.0f);
}

// On night 4 LANCE aims at a moor end nearer than the bell; on night 1 at
// its centre. The whole-shape queries of those nights find it by a part.
TEST(weapon_hits, weapons_aim_at_the_nearest_point_on_the_tide_nights) {
  for (u32 night : {0u, 3u}) {
    weapon_fixture f(night);
    f.give(IT_LANCE, 1);
    const u32 s = bell_with_parts(f, {{100.0f, 100.0f, 10.0f, 13}});
    // With the bell moved to (200, 0), its part at (100, 100), about 141 px from the player, is
    // nearer than the body.
    f.g->enemy_slot[s].x = 200.0f;
    f.g->enemy_slot[s].y = 0.0f;
    // The grid is rebuilt after the move so firing sees the bell where it now stands.
    enemy_grid_build(f.g);
    fire_weapons(f.g, weapon_fixture::dt);
    const projectile& bolt = f.g->projectile[0];
    ASSERT_EQ(bolt.kind, (u32)PROJ_BOLT);
    if (night == 3) {
      EXPECT_NEAR(bolt.vx, bolt.vy, 1e-3f);  // toward (100, 100)
      u16 out[4];
      // A radius-1 query at the part finds the bell only through the part, because the body is 200
      // px away.
      EXPECT_EQ(enemy_query_circle(f.g, out, 4, 100.0f, 100.0f, 1.0f), 1);
    } else {
      // Here the bolt aims at the body centre (200, 0), straight along x.
      EXPECT_NEAR(bolt.vy, 0.0f, 1e-3f);
    }
  }
}

TEST(weapon_hits, weapon_hit_damages_on_a_hit_and_reports_a_miss) {
  weapon_fixture f;
  weapon_slot* w = f.give(IT_LANCE, 1);
  const u32 s = bell_with_parts(f, {{100.0f, 0.0f, 10.0f, 13}});
  // The circle at (0, 300) touches neither body nor part, so it reports a miss and deals nothing.
  EXPECT_EQ(weapon_hit_circle(f.g, s, 0, 12.0f, 0.0f, 1.0f, 0.0f, 0.0f, 300.0f, 5.0f), -1);
  EXPECT_EQ(f.lost(s), 0.0f);
  // A part hit damages the whole enemy, and the 12 damage also lands in the weapon's total.
  EXPECT_EQ(weapon_hit_circle(f.g, s, 0, 12.0f, 0.0f, 1.0f, 0.0f, 100.0f, 0.0f, 5.0f), 0);  // a part, not defeated
  EXPECT_EQ(f.lost(s), 12.0f);
  EXPECT_EQ(w->total, 12.0f);
  const u32 weak = f.foe(-50.0f, 0.0f);
  f.g->enemy_slot[weak].hp = 5.0f;
  // The weak foe has 5 hp left, so the total rises by 5, to 17, not by the full 12.
  EXPECT_EQ(weapon_hit_rect(f.g, weak, 0, 12.0f, 0.0f, 1.0f, 0.0f, -60.0f, -5.0f, -40.0f, 5.0f), 1);  // defeated
  EXPECT_EQ(w->total, 17.0f);
}
