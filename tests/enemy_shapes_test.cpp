#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/enemies.h"
#include "render/backdrops.h"
#include "render/enemy_shapes.h"
#include "tests/golden.h"
#include "tests/playfield_fixture.h"
#include "tests/raster_canvas.h"

namespace {

struct shapes_look_guard {
  explicit shapes_look_guard(i32 v) { set_backdrop_variant(v); }
  ~shapes_look_guard() { set_backdrop_variant(0); }
};

std::unique_ptr<game_state> blank(u32 night) {
  std::unique_ptr<game_state> g(new game_state());
  blank_run(g.get(), night);
  return g;
}

enemy_slot lone(u32 id, f32 r) {
  enemy_slot e = {};
  e.type = id;
  e.serial = 1;
  e.r = r;
  return e;
}

u32 fill_at(u32 colour, i32 alpha) { return raster_blend(0, colour, (u32)alpha + (u32)(alpha >> 7)); }

}  // namespace

TEST(enemy_shapes, who_draws_and_who_is_left_to_the_caller) {
  auto g = blank(0);
  {
    shapes_look_guard guard(0);
    canvas c;
    for (u32 id = 0; id < ENEMY_IDS; id++) {
      enemy_slot e = lone(id, 20.0f);
      EXPECT_EQ(draw_enemy_shape(g.get(), &e, 0, 300.0f, 240.0f, 100.0f, 100.0f), 0u) << id;
    }
    EXPECT_EQ(c.changed_from(0), 0);
  }
  shapes_look_guard guard(1);
  struct row {
    u32 id;
    f32 x, y;
    u32 result;
    bool draws;
  } rows[] = {
      {0, 300, 240, 0, false},   {9, 300, 240, 0, false},   {10, 300, 240, 0, false}, {13, 300, 240, 0, false},
      {34, 300, 240, 0, false},  {0xFFFFFFFFu, 300, 240, 0, false},
      {2, 300, 240, 1, true},    {33, 300, 240, 1, true},
      {2, -21, 240, 1, false},   {2, 660, 240, 1, false},   {2, 300, 19, 1, false},   {2, 300, 500, 1, false},
      {2, -5, 240, 1, true},
  };
  for (const row& r : rows) {
    canvas c;
    enemy_slot e = lone(r.id, 20.0f);
    EXPECT_EQ(draw_enemy_shape(g.get(), &e, 0, r.x, r.y, 100.0f, 100.0f), r.result) << r.id << " at " << r.x << "," << r.y;
    EXPECT_EQ(c.changed_from(0) > 0, r.draws) << r.id << " at " << r.x << "," << r.y;
  }
}

TEST(enemy_shapes, tints_follow_the_night_palette) {
  {
    shapes_look_guard guard(0);
    EXPECT_EQ(enemy_shape_colour(0, 3, 0x123456), 0x123456u);
  }
  shapes_look_guard guard(1);
  const u32* p = backdrop_palette(0);
  struct row {
    u32 id, want;
  } rows[] = {{3, 0xBA9EE5}, {31, 0xBA9EE5}, {2, 0xE69B91}, {29, 0xE69B91}, {9, 0x123456}, {13, 0x123456},
              {34, 0x123456}, {1, color_lerp(p[4], p[5], 0.35f)}};
  for (const row& r : rows) EXPECT_EQ(enemy_shape_colour(0, r.id, 0x123456), r.want) << r.id;
  EXPECT_EQ(enemy_shape_colour(9, 3, 0), 0xBA9EE5u);  // unknown nights use night 0
}

TEST(enemy_shapes, fade_and_hit_change_the_body) {
  shapes_look_guard guard(1);
  auto g = blank(0);
  const u32 main = 0xE69B91;  // id 2 on the first night
  // (0.4, 0) in the unit frame lies inside the diamond, clear of the dot.
  struct row {
    bool fade;
    f32 aux;
    f32 hit;
    u32 want;
  } rows[] = {
      {false, 0.0f, 0.0f, fill_at(main, 220)},
      {true, 0.3f, 0.0f, fill_at(main, 110)},
      {false, 0.0f, 0.2f, fill_at(color_lerp(main, 0xFFFFFF, 0.7f), 220)},
      {true, 0.6f, 0.0f, 0u},
      {true, 5.0f, 0.0f, 0u},
      {true, -3.0f, 0.0f, fill_at(main, 220)},
  };
  for (const row& r : rows) {
    canvas c;
    enemy_slot e = lone(2, 40.0f);
    e.flags = r.fade ? EF_FADE : 0u;
    e.aux = r.aux;
    e.hit_flash = r.hit;
    EXPECT_EQ(draw_enemy_shape(g.get(), &e, 0, 300.0f, 240.0f, 0.0f, 0.0f), 1u);
    EXPECT_EQ(c.at(300 + (int)(0.4f * 40.0f * 0.94f), 240), r.want) << r.aux << " " << r.hit;
    if (r.want == 0u) {
      EXPECT_EQ(c.changed_from(0), 0);
    }
  }
}

TEST(enemy_shapes, arrows_turn_to_their_heading) {
  shapes_look_guard guard(2);
  auto g = blank(0);
  // The arrowhead's tip lies at 0.9 of the size along the heading.
  struct row {
    f32 vx, vy, tx, ty;
    int dx, dy;
  } rows[] = {
      {-50, 0, 300, 240, -1, 0},  // moving left
      {0, 0, 200, 240, -1, 0},    // still, the player 100 px to the left
      {0, 0, 300, 340, 0, 1},     // still, the player below
      {0, 0, 300, 240, 1, 0},     // still on the player: unrotated
      {0, 60, 500, 240, 0, 1},    // moving down, whatever the target
  };
  for (const row& r : rows) {
    canvas c;
    enemy_slot e = lone(4, 40.0f);
    e.vx = r.vx;
    e.vy = r.vy;
    draw_enemy_shape(g.get(), &e, 0, 300.0f, 240.0f, r.tx, r.ty);
    int reach = (int)(0.7f * 40.0f * 0.94f);
    EXPECT_NE(c.at(300 + r.dx * reach, 240 + r.dy * reach), 0u) << r.vx << "," << r.vy;
    EXPECT_EQ(c.at(300 - r.dx * reach, 240 - r.dy * reach), 0u) << r.vx << "," << r.vy;
  }
}

TEST(enemy_shapes, own_headings_of_hounds_bulwarks_and_siphons) {
  shapes_look_guard guard(2);
  auto g = blank(0);
  // u: a point of the unit frame on the body's axis that the body covers,
  // while the point -u stays clear (arrowhead 0.7, P20 0.5, H25's long
  // back -0.75).
  struct row {
    u32 id, state;
    f32 vx, vy, p0, p1, tx, ty;
    f32 u;
    int dx, dy;
  } rows[] = {
      {EN_HOUND, 0, 60, 0, 0, -1, 300, 240, 0.7f, 1, 0},    // moving: its velocity
      {EN_HOUND, 1, 60, 0, 0, -1, 300, 240, 0.7f, 0, -1},   // dashing: its locked aim
      {EN_HOUND, 2, 60, 0, 0, -1, 300, 240, 0.7f, 0, -1},
      {EN_HOUND, 3, 60, 0, 0, -1, 300, 240, 0.7f, 1, 0},
      {EN_BULWARK, 0, 60, 0, 0, 0, 200, 240, 0.5f, -1, 0},  // the target, not the velocity
      {EN_BULWARK, 0, -60, 0, 0, 0, 300, 340, 0.5f, 0, 1},
      {EN_BULWARK, 0, -60, 0, 0, 0, 300, 240, 0.5f, 1, 0},  // on its target: unrotated
      {EN_SIPHON, 0, 60, 0, 0, 1, 300, 240, -0.75f, 1, 0},
      {EN_SIPHON, 1, 60, 0, 0, 1, 300, 240, -0.75f, 0, 1},
      {EN_SIPHON, 4, 60, 0, -1, 0, 300, 240, -0.75f, -1, 0},
  };
  for (const row& r : rows) {
    canvas c;
    enemy_slot e = lone(r.id, 40.0f);
    e.state = r.state;
    e.vx = r.vx;
    e.vy = r.vy;
    e.p0 = r.p0;
    e.p1 = r.p1;
    EXPECT_EQ(draw_enemy_shape(g.get(), &e, 0, 300.0f, 240.0f, r.tx, r.ty), 1u);
    int reach = (int)(r.u * 40.0f * 0.94f);
    EXPECT_NE(c.at(300 + r.dx * reach, 240 + r.dy * reach), 0u) << r.id << " state " << r.state;
    EXPECT_EQ(c.at(300 - r.dx * reach, 240 - r.dy * reach), 0u) << r.id << " state " << r.state;
  }
}

// Every enemy id in the three vector looks, one band of rows per look, in
// the third night's palette, all heading down and to the right.
TEST(enemy_shapes, golden_every_id_in_every_look) {
  auto g = blank(2);
  g->t = 1.25f;
  canvas c;
  for (i32 look = 1; look <= 3; look++) {
    shapes_look_guard guard(look);
    for (u32 id = 0; id < ENEMY_IDS; id++) {
      int cell = (int)id, col = cell % 12, row = (look - 1) * 3 + cell / 12;
      f32 x = 27.0f + 53.0f * (f32)col, y = 68.0f + 48.0f * (f32)row;
      enemy_slot e = lone(id, 18.0f);
      e.serial = id + 1;
      e.vx = 40.0f;
      e.vy = 30.0f;
      draw_enemy_shape(g.get(), &e, 0, x, y, x + 100.0f, y);
    }
  }
  EXPECT_TRUE(golden_match("enemy_shapes_every_look", c.px.data()));
}
