#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/enemies.h"
#include "game/root_creatures.h"
#include "platform/font.h"
#include "render/backdrops.h"
#include "render/draw_math.h"
#include "render/root_drawing.h"
#include "tests/golden.h"
#include "tests/playfield_fixture.h"
#include "tests/raster_canvas.h"

namespace {

std::unique_ptr<game_state> blank_night(u32 night) {
  std::unique_ptr<game_state> g(new game_state());
  blank_run(g.get(), night);
  return g;
}

// A root creature with its own record, as the simulation sets it up.
enemy_ext_root* put_root(game_state* g, u32 slot, u32 type, f32 x, f32 y) {
  put_enemy(g, slot, type, x, y);
  enemy_ext_root* r = &g->enemy_ext[slot].root;
  r->serial = g->enemy_slot[slot].serial;
  r->owner = slot + 1;
  return r;
}

int lit_in(const canvas& c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += c.at(x, y) != 0;
  return n;
}

}  // namespace

TEST(stamp_line, stamp_count_follows_length_and_spacing) {
  // Radius-1 stamps light one pixel each; the stamps of these lines never
  // share a pixel, so lit pixels count stamps.
  struct row {
    f32 length, spacing;
    int stamps;
  } rows[] = {{100.0f, 12.0f, 10}, {24.0f, 12.0f, 4}, {600.0f, 1.0f, 81}, {11.9f, 12.0f, 2}};
  for (const row& r : rows) {
    canvas c;
    stamp_line(1, 0x808080, 10.0f, 200.0f, 10.0f + r.length, 200.0f, r.spacing, 1.0f);
    EXPECT_EQ(c.changed_from(0), r.stamps) << r.length << " / " << r.spacing;
  }
  // Length 0: two stamps on one pixel, so it holds twice the single value.
  canvas one, two;
  raster_set_target(one.px.data());
  stamp(1, 0x202020, 50.0f, 60.0f, 1.0f);
  raster_set_target(two.px.data());
  stamp_line(1, 0x202020, 50.0f, 60.0f, 50.0f, 60.0f, 3.0f, 1.0f);
  EXPECT_EQ(two.changed_from(0), 1);
  EXPECT_EQ(two.at(50, 60), 2 * one.at(50, 60));
  // A zero spacing or NaN ends stay bounded.
  canvas odd;
  stamp_line(1, 0x808080, 10.0f, 300.0f, 610.0f, 300.0f, 0.0f, 1.0f);
  EXPECT_EQ(odd.changed_from(0), 81);
  stamp_line(1, 0x808080, NAN, 100.0f, 10.0f, 100.0f, 5.0f, 1.0f);
}

TEST(root_node, ring_only_from_radius_one) {
  for (f32 r : {0.5f, 10.0f}) {
    canvas node, parts;
    raster_set_target(node.px.data());
    draw_root_node(0xFF7650, 1, 200.0f, 200.0f, r);
    raster_set_target(parts.px.data());
    stamp(clampi((i32)std::floor(1.35f * r + 2.5f), 1, 32), 0xFF7650, 200.0f, 200.0f, 1.25f);
    shade(clampi((i32)std::floor(0.82f * r + 0.5f), 1, 32), 0xFFFFFF, 200.0f, 200.0f, 0.95f);
    if (r < 1.0f) EXPECT_EQ(node.px, parts.px);
    else EXPECT_NE(node.px, parts.px);
  }
}

TEST(root_world, graft_link_needs_a_live_matching_host) {
  struct row {
    u32 target;
    bool same_serial;
    bool link;
  } rows[] = {{6, true, true}, {6, false, false}, {0, true, false}, {321, true, false}, {0xFFFFFFFFu, true, false}};
  for (const row& r : rows) {
    auto g = blank_night(4);
    g->stasis = 1.0f;  // no spark, only the dotted link
    enemy_ext_root* rec = put_root(g.get(), 0, EN_GRAFT, 100.0f, 300.0f);
    put_enemy(g.get(), 5, EN_SHADE, 500.0f, 300.0f);
    rec->orch_target = r.target;
    rec->target_serial = g->enemy_slot[5].serial + (r.same_serial ? 0u : 1u);
    canvas c;
    draw_specials_world(g.get(), 0, 0.0f, 0.0f);
    // Midway between the two bodies only the link can light pixels.
    EXPECT_EQ(lit_in(c, 250, 290, 350, 310) > 0, r.link) << "target " << r.target;
  }
}

TEST(root_world, graft_spark_runs_along_the_link_and_stops_under_stasis) {
  // frac(0.8 t) = 0.5: the spark sits midway, at (300, 300). A link stamp
  // of radius 1 lies there too and lights that one pixel; the spark, of
  // radius 2, lights its neighbours as well.
  for (f32 stasis : {0.0f, 1.0f}) {
    auto g = blank_night(4);
    g->t = 0.625f;
    g->stasis = stasis;
    enemy_ext_root* rec = put_root(g.get(), 0, EN_GRAFT, 100.0f, 300.0f);
    put_enemy(g.get(), 5, EN_SHADE, 500.0f, 300.0f);
    rec->orch_target = 6;
    rec->target_serial = g->enemy_slot[5].serial;
    canvas c;
    draw_specials_world(g.get(), 0, 0.0f, 0.0f);
    EXPECT_EQ(c.at(301, 300) != 0, stasis == 0.0f) << stasis;
    EXPECT_EQ(c.at(300, 301) != 0, stasis == 0.0f) << stasis;
  }
}

TEST(root_body, gullet_mouth_pulses_while_it_feeds) {
  // The mouth is a stamp of radius floor(0.48 r p + 0.5) below the centre,
  // p = 1 + (sin(9 t) + 1) x 0.15 while feeding or fed, else 1.
  const f32 r = 14.0f, half_pi = 1.5707964f;
  struct row {
    u32 phase;
    f32 t, p, k;
  } rows[] = {
      {ROOT_FEEDING, half_pi / 9.0f, 1.3f, 1.1f},
      {ROOT_FED, 3.0f * half_pi / 9.0f, 1.0f, 1.1f},
      {ROOT_IDLE, half_pi / 9.0f, 1.0f, 0.55f},
  };
  for (const row& w : rows) {
    auto g = blank_night(4);
    g->t = w.t;
    enemy_ext_root* rec = put_root(g.get(), 0, EN_GULLET, 300.0f, 250.0f);
    rec->orch_phase = w.phase;
    enemy_slot* e = &g->enemy_slot[0];
    e->r = r;
    const u32 colour = 0xFF7650;
    canvas want;
    stamp((i32)std::floor(0.48f * r * w.p + 0.5f), colour, 300.0f, 250.0f + 0.25f * r, w.k);
    canvas c;
    draw_special(g.get(), e, &g->enemy_ext[0], 1, 300.0f, 250.0f);  // coarse: no eyes
    // Below the brow only the mouth is drawn.
    for (int y = 248; y < 280; y++)
      for (int x = 280; x < 320; x++) ASSERT_EQ(c.at(x, y), want.at(x, y)) << w.phase << " at " << x << "," << y;
  }
}

TEST(root_world, telegraphs_pale_under_stasis) {
  for (f32 stasis : {0.0f, 2.0f}) {
    auto g = blank_night(4);
    g->stasis = stasis;
    g->t = 3.0f;
    enemy_ext_root* rec = put_root(g.get(), 0, EN_PENDULUM, 320.0f, 260.0f);
    rec->orch_phase = ROOT_WINDUP;
    canvas c;
    draw_special_telegraphs(g.get(), 0.0f, 0.0f);
    u32 red = 0, blue = 0;
    for (u32 p : c.px) {
      red += p >> 16 & 255;
      blue += p & 255;
    }
    ASSERT_GT(red + blue, 0u);
    if (stasis > 0.0f) EXPECT_GT(blue, red);
    else EXPECT_GT(red, 2 * blue);
  }
  // Idle creatures warn of nothing.
  auto g = blank_night(4);
  put_root(g.get(), 0, EN_PENDULUM, 320.0f, 260.0f);
  canvas c;
  draw_special_telegraphs(g.get(), 0.0f, 0.0f);
  EXPECT_EQ(c.changed_from(0), 0);
}

TEST(root_world, fruitbearer_captions_and_reach_marks) {
  // THE FRUITBEARER reaches with its hands (orch_alt 0) or swings its
  // boughs (1); only the wind-up names it.
  struct row {
    u32 alt, phase;
    const char* caption;
  } rows[] = {{0, ROOT_WINDUP, "REACH"}, {1, ROOT_WINDUP, "HEAVY BOUGHS"}, {0, ROOT_SWING, nullptr}, {1, ROOT_SWING, nullptr}};
  for (const row& r : rows) {
    auto g = blank_night(4);
    enemy_ext_root* rec = put_root(g.get(), 0, EN_FRUITBEARER, 320.0f, 300.0f);
    rec->orch_alt = r.alt;
    rec->orch_phase = r.phase;
    rec->orch_timer = 1.0f;
    rec->orch_aim = 1.5707964f;  // swinging below, clear of the caption
    const f32 top = 300.0f - g->enemy_slot[0].r - 18.0f;
    canvas text;
    if (r.caption) draw_text_centered(&font_ui, 320, (i32)std::floor(top), r.caption, 0xFF596D, 255);
    canvas c;
    draw_special_telegraphs(g.get(), 0.0f, 0.0f);
    // The caption band holds exactly the caption, or nothing.
    for (int y = (int)top - 16; y <= (int)top + 16; y++)
      for (int x = 200; x < 440; x++) ASSERT_EQ(c.at(x, y), text.at(x, y)) << r.alt << " " << r.phase << " at " << x << "," << y;

    // Reaching hands get a mark on each warned circle's centre and across
    // the arc; swung boughs get marks along each bough, none on a centre.
    collision_circle circles[64];
    i32 n = root_swing_circles(g.get(), 0, circles, 64);
    ASSERT_EQ(n, r.alt == 0 ? 14 : 12);
    for (i32 k = 0; k < n; k++) {
      const collision_circle& q = circles[k];
      f32 dx = q.x - 320.0f, dy = q.y - 300.0f, len = std::sqrt(dx * dx + dy * dy);
      dx /= len;
      dy /= len;
      bool centre = c.at((int)q.x, (int)q.y) != 0;
      bool outward = c.at((int)(q.x + q.r * dx), (int)(q.y + q.r * dy)) != 0;
      EXPECT_EQ(centre, r.alt == 0) << "circle " << k;
      EXPECT_EQ(outward, r.alt == 1) << "circle " << k;
    }
  }
}

TEST(root_world, fruit_hangs_on_the_hands_in_the_vector_looks) {
  // The inner copy of a fruit is opaque, so the centre of a hand that bears
  // one takes the palette's inner colour: colours 0 and 1 of the fifth night
  // in look 1 (0x241322, 0x2D192A) mixed at 0.35.
  const u32 inner = color_lerp(0x241322, 0x2D192A, 0.35f);
  struct row {
    u32 type, alt;
    i32 look;
    bool fruit;
  } rows[] = {
      {EN_PENDULUM, 0, 1, true},     {EN_PENDULUM, 0, 3, true},     {EN_PENDULUM, 0, 0, false},
      {EN_FRUITBEARER, 1, 1, true},  {EN_FRUITBEARER, 0, 1, false},  // reaching hands bear none
      {EN_FRUITBEARER, 1, 0, false},
  };
  for (const row& r : rows) {
    set_backdrop_variant(r.look);
    auto g = blank_night(4);
    enemy_ext_root* rec = put_root(g.get(), 0, r.type, 320.0f, 300.0f);
    rec->orch_phase = ROOT_SWING;
    rec->orch_alt = r.alt;
    rec->orch_timer = 0.5f;
    collision_circle circles[ROOT_CIRCLES_MAX];
    i32 n = root_hit_circles(g.get(), 0, circles, ROOT_CIRCLES_MAX);
    ASSERT_GT(n, 1);
    canvas c;
    draw_specials_world(g.get(), 0, 0.0f, 0.0f);
    // The weight, or the far end of each bough or hand, clear of the body.
    for (i32 k = 1; k < n; k++) {
      f32 dx = circles[k].x - 320.0f, dy = circles[k].y - 300.0f;
      if (dx * dx + dy * dy < 50.0f * 50.0f) continue;
      u32 at = c.at((int)circles[k].x, (int)circles[k].y);
      if (r.look == 3) EXPECT_EQ(at, color_lerp(0x1E1528, 0x271D33, 0.35f)) << r.type << " circle " << k;
      else EXPECT_EQ(at == inner, r.fruit) << r.type << " look " << r.look << " circle " << k;
    }
    set_backdrop_variant(0);
  }
}

TEST(orchard_twigs, cells_found_by_floor_division_left_of_the_origin) {
  // World corner (-440, -440): cells -2..1 across and down; twigs where
  // 17 i + 29 j is a multiple of 3 lie at screen (224 i + 511, 224 j + 543).
  auto g = blank_night(4);
  canvas c;
  draw_orchard_twigs(g.get(), -440.0f, -440.0f);
  const int twigs[2][2] = {{63, 319}, {287, 95}};
  int inside = 0;
  for (const auto& t : twigs) {
    int n = lit_in(c, t[0] - 19, t[1] - 15, t[0] + 18, t[1] + 8);
    EXPECT_GT(n, 0) << t[0] << "," << t[1];
    inside += n;
  }
  EXPECT_EQ(c.changed_from(0), inside);

  for (u32 night : {0u, 3u}) {
    auto other = blank_night(night);
    canvas none;
    draw_orchard_twigs(other.get(), -440.0f, -440.0f);
    EXPECT_EQ(none.changed_from(0), 0);
  }
}

// The five root creatures as the collection shows them, one of them lit by
// a hit, and the sprout emblem.
TEST(root_golden, portraits_and_emblem) {
  auto g = blank_night(4);
  g->screen = SCREEN_COLLECTION;
  g->mode_tick = 75;
  canvas c;
  c.fill(0x101018);
  for (u32 id = EN_GULLET; id <= EN_FRUITBEARER; id++) draw_special_portrait(g.get(), id, 70.0f + 120.0f * (f32)(id - EN_GULLET), 140.0f);
  draw_special_emblem(320.0f, 300.0f);
  draw_special_portrait(g.get(), EN_SHADE, 320.0f, 400.0f);  // not a root creature: nothing
  EXPECT_TRUE(golden_match("root_portraits_emblem", c.px.data()));
}

// The fifth night's creatures in the world in the second vector look: a
// swinging PENDULUM with fruit on its weight, THE FRUITBEARER swinging its
// fruit-laden boughs and another reaching with bare hands, a GRAFT linked
// to a GULLET that feeds, a RUNNER with its tail, and their swing warnings.
TEST(root_golden, creatures_in_a_vector_look) {
  set_backdrop_variant(2);
  auto g = blank_night(4);
  g->t = 2.5f;
  enemy_ext_root* pendulum = put_root(g.get(), 0, EN_PENDULUM, 120.0f, 150.0f);
  pendulum->orch_phase = ROOT_SWING;
  pendulum->orch_aim = 1.2f;
  pendulum->orch_timer = 0.4f;
  enemy_ext_root* boughs = put_root(g.get(), 1, EN_FRUITBEARER, 420.0f, 170.0f);
  boughs->orch_phase = ROOT_SWING;
  boughs->orch_alt = 1;
  boughs->orch_aim = 1.5707964f;
  boughs->orch_timer = 1.0f;
  enemy_ext_root* hands = put_root(g.get(), 2, EN_FRUITBEARER, 470.0f, 390.0f);
  hands->orch_phase = ROOT_SWING;
  hands->orch_alt = 0;
  hands->orch_aim = 3.1415927f;
  hands->orch_timer = 1.3f;
  enemy_ext_root* gullet = put_root(g.get(), 3, EN_GULLET, 200.0f, 330.0f);
  gullet->orch_phase = ROOT_FEEDING;
  enemy_ext_root* graft = put_root(g.get(), 4, EN_GRAFT, 110.0f, 420.0f);
  graft->orch_target = 4;
  graft->target_serial = g->enemy_slot[3].serial;
  enemy_ext_root* runner = put_root(g.get(), 5, EN_RUNNER, 260.0f, 440.0f);
  g->enemy_slot[5].vx = 50.0f;
  runner->orch_count = 4;
  for (int k = 0; k < 4; k++) {
    runner->orch_seg_x[k] = 260.0f - 9.0f * (f32)(k + 1);
    runner->orch_seg_y[k] = 440.0f;
  }
  canvas c;
  c.fill(0x101018);
  draw_specials_world(g.get(), 0, 0.0f, 0.0f);
  draw_special_telegraphs(g.get(), 0.0f, 0.0f);
  set_backdrop_variant(0);
  EXPECT_TRUE(golden_match("root_creatures_vector_look", c.px.data()));
}
