// Painters whose work grows with a radius or a length from the game record:
// a restored record only has to hold finite values, so what lies off screen
// is not drawn (a ring left out still charges the ops the ring primitive
// would) and every count stops at a fixed bound, while reaches that play can
// give draw exactly the dots they always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "game/loadout.h"
#include "game/rings.h"
#include "game/weapons.h"
#include "platform/raster_add.h"
#include "render/draw_math.h"
#include "render/enemy_painters.h"
#include "render/enemy_shapes.h"
#include "render/backdrops.h"
#include "render/hud_top_bar.h"
#include "render/stroke_painters.h"
#include "render/world_painters.h"
#include "tests/playfield_fixture.h"
#include "tests/raster_canvas.h"

namespace {

struct record {
  std::unique_ptr<game_state> owner{new game_state()};
  game_state* g = owner.get();
  record() { blank_run(g, 0); }
};

constexpr u32 HALO_COLOUR = 0xFFE6A0, SATELLITE_COLOUR = 0xC8F4FF;

weapon_slot* give_weapon(game_state* g, u32 slot, i32 id, f32 range, u32 amount, u32 evolved) {
  weapon_slot* w = &g->weapon_slot[slot];
  w->id = id;
  w->level = 8;
  w->range = range;
  w->amount = amount;
  w->evolved = evolved;
  w->phase = 1;
  w->speed = 6.12f;
  w->ang = 0.3f;
  return w;
}

// The HALO as its description draws it, every dot of the circle: a ring of
// radius R + 3 sin(2 pi t), then max(floor(0.5 + 2 pi R / 10), 8) dots.
void reference_halo(f32 px, f32 py, f32 r, f32 t) {
  ring(HALO_COLOUR, 1, px, py, r + 3.0f * fast_sin(k_two_pi * t), 0.25f);
  i32 n = floor_to_i32(0.5f + k_two_pi * r / 10.0f);
  if (n < 8) n = 8;
  f32 step = k_two_pi / (f32)n;
  for (i32 k = 0; k < n; k++) {
    f32 a = 0.6f * t + (f32)k * step;
    stamp(1, HALO_COLOUR, px + r * fast_cos(a), py + r * fast_sin(a), 0.35f);
  }
}

// An evolved SATELLITES as its description draws it: every dot of every
// chord (floor(|B - A| / 8) steps), then the trails.
void reference_satellites(f32 px, f32 py, const weapon_slot& w) {
  u32 n = w.amount;
  f32 step = k_two_pi / (f32)n, r = w.range;
  for (u32 i = 0; i < n; i++) {
    f32 a = w.ang + (f32)i * step;
    f32 ax = px + r * fast_cos(a), ay = py + r * fast_sin(a);
    f32 bx = px + r * fast_cos(a + step), by = py + r * fast_sin(a + step);
    f32 dx = bx - ax, dy = by - ay;
    i32 m = floor_to_i32(std::sqrt(dx * dx + dy * dy) / 8.0f);
    for (i32 j = 1; m > 1 && j < m; j++) {
      f32 f = (f32)j / (f32)m;
      stamp(1, SATELLITE_COLOUR, ax + dx * f, ay + dy * f, 0.2f);
    }
    static const i32 trail_r[3] = {6, 4, 3};
    static const f32 trail_k[3] = {0.3f, 0.2f, 0.12f};
    for (int j = 1; j <= 3; j++) {
      f32 b = a - (f32)j * 0.16f;
      stamp(trail_r[j - 1], SATELLITE_COLOUR, px + r * fast_cos(b), py + r * fast_sin(b), trail_k[j - 1]);
    }
  }
}

// Two frames drawn into reused buffers: the painter's, then the reference's,
// each from a cleared target with the op count at 0.
struct frame_pair {
  std::vector<u32> got = std::vector<u32>(RASTER_PIXELS), want = std::vector<u32>(RASTER_PIXELS);
  u32 got_ops = 0, want_ops = 0;
  template <typename painter, typename reference>
  void draw(painter p, reference r) {
    raster_init_tables();
    std::fill(got.begin(), got.end(), 0u);
    std::fill(want.begin(), want.end(), 0u);
    raster_set_target(got.data());
    raster_ops = 0;
    p();
    got_ops = raster_ops;
    raster_set_target(want.data());
    raster_ops = 0;
    r();
    want_ops = raster_ops;
    raster_set_target(nullptr);
  }
};

// Player screen points: the camera's own, and near each corner so that the
// circles and chords leave the screen on every side.
const f32 player_points[][2] = {{320.0f, 260.0f}, {6.0f, 44.0f}, {634.0f, 476.0f}, {600.0f, 60.0f}, {30.0f, 450.0f}};

}  // namespace

// Every HALO range play can give, from LUMEN's first level to CORONA with
// LENS and AREA at their tops, draws the same pixels and does the same work
// as the full circle of dots, wherever the player stands on screen.
TEST(painter_bounds, halo_within_play_draws_every_dot) {
  const f32 ranges[] = {44.0f, 52.0f, 76.0f, 121.6f, 106.0f, HALO_RANGE_MAX};
  record rec;
  frame_pair f;
  for (const f32* p : player_points)
    for (f32 r : ranges)
      for (f32 t : {0.0f, 1.37f}) {
        rec.g->x = p[0];
        rec.g->y = p[1];
        rec.g->t = t;
        give_weapon(rec.g, 0, IT_HALO, r, 1, 0);
        f.draw([&] { draw_weapons_world(rec.g, 0.0f, 0.0f); }, [&] { reference_halo(p[0], p[1], r, t); });
        EXPECT_TRUE(f.got == f.want) << p[0] << "," << p[1] << " range " << r << " t " << t;
        EXPECT_EQ(f.got_ops, f.want_ops) << p[0] << "," << p[1] << " range " << r << " t " << t;
      }
}

// Every evolved SATELLITES play can give (2 to 8 bodies, orbit 64 to 153.6)
// draws the same chord dots and trails as the full chords.
TEST(painter_bounds, satellite_chords_within_play_draw_every_dot) {
  record rec;
  frame_pair f;
  for (const f32* p : player_points)
    for (u32 amount = 2; amount <= 8; amount++)
      for (f32 r : {64.0f, 96.0f, SATELLITE_RANGE_MAX})
        for (f32 ang : {0.3f, 2.1f}) {
          rec.g->x = p[0];
          rec.g->y = p[1];
          weapon_slot* w = give_weapon(rec.g, 0, IT_SATELLITES, r, amount, 1);
          w->ang = ang;
          f.draw([&] { draw_weapons_world(rec.g, 0.0f, 0.0f); }, [&] { reference_satellites(p[0], p[1], *w); });
          EXPECT_TRUE(f.got == f.want) << p[0] << "," << p[1] << " n " << amount << " r " << r << " ang " << ang;
          EXPECT_EQ(f.got_ops, f.want_ops) << p[0] << "," << p[1] << " n " << amount << " r " << r;
        }
}

// The counts the loops run: at most the cap for any finite or non-finite
// range, the plain formula for every range play gives.
TEST(painter_bounds, halo_dot_count_is_capped) {
  struct count_case {
    f32 range;
    i32 dots;
  };
  const count_case cases[] = {
      {0.0f, 8},       {-50.0f, 8},    {11.0f, 8},        {44.0f, 28},         {76.0f, 48},
      {169.6f, 107},   {1.0e7f, HALO_DOTS_MAX}, {1.0e12f, HALO_DOTS_MAX}, {FLT_MAX, HALO_DOTS_MAX},
      {INFINITY, HALO_DOTS_MAX}, {-INFINITY, 8}, {NAN, 8},
  };
  for (const count_case& c : cases) EXPECT_EQ(halo_dot_count(c.range), c.dots) << c.range;
}

// A chord yields only the dots that may touch the play area, never more
// than the cap however long it is; one wholly off screen yields none.
TEST(painter_bounds, satellite_chord_steps_keep_to_the_screen) {
  struct chord_case {
    f32 ax, ay, bx, by;
    i32 m, j0, j1;  // j1 < j0: no dot
  };
  const chord_case cases[] = {
      {100.0f, 200.0f, 300.0f, 200.0f, 25, 1, 24},         // on screen: every dot
      {-100.0f, 200.0f, 100.0f, 200.0f, 25, 11, 24},       // enters at x -3: f 0.485, widened by a step
      {100.0f, 100.0f, 100.0f, 0.0f, 12, 1, 9},            // leaves the play area at y 37
      {-500.0f, 20.0f, -100.0f, 20.0f, 50, 1, 0},          // left of the screen
      {700.0f, 600.0f, 900.0f, 700.0f, 27, 1, 0},          // below and right
      {320.0f, 260.0f, 320.0f, 262.0f, 0, 1, 0},           // too short for a dot
  };
  for (const chord_case& c : cases) {
    i32 m, j0, j1;
    satellite_chord_steps(c.ax, c.ay, c.bx, c.by, &m, &j0, &j1);
    EXPECT_EQ(m, c.m) << c.ax << "," << c.ay;
    if (c.j1 < c.j0) {
      EXPECT_LT(j1, j0) << c.ax << "," << c.ay;
      continue;
    }
    EXPECT_EQ(j0, c.j0) << c.ax << "," << c.ay;
    EXPECT_EQ(j1, c.j1) << c.ax << "," << c.ay;
  }
  // Through the screen from far away: a bounded run of dots at most.
  const f32 far_ends[][4] = {{-1.0e12f, 260.0f, 1.0e12f, 260.0f}, {-1.0e7f, -1.0e7f, 1.0e7f, 1.0e7f},
                             {-FLT_MAX, 100.0f, FLT_MAX, 100.0f}, {320.0f, 260.0f, 320.0f, 1.0e12f}};
  for (const f32* e : far_ends) {
    i32 m, j0, j1;
    satellite_chord_steps(e[0], e[1], e[2], e[3], &m, &j0, &j1);
    EXPECT_LE(j1 - j0 + 1, (i32)CHORD_DOTS_MAX) << e[0] << "," << e[1];
  }
  for (f32 bad : {NAN, INFINITY}) {
    i32 m, j0, j1;
    satellite_chord_steps(100.0f, 100.0f, bad, 200.0f, &m, &j0, &j1);
    EXPECT_LT(j1, j0) << bad;
  }
}

// The HUD band of a record's frame, on its own canvas: its pixels, and its
// operations in ops.
u32 hud_ops(const game_state* g) {
  canvas c;
  draw_hud_top_bar(g, test_cache(), -1);
  return raster_ops;
}

bool same_play_area(const playfield_frame& a, const playfield_frame& b) {
  return std::equal(a.px.begin() + RASTER_W * RASTER_HUD_ROWS, a.px.end(), b.px.begin() + RASTER_W * RASTER_HUD_ROWS);
}

// A whole frame with a HALO, an evolved SATELLITES, a blast ring, a NOVA and
// a wave whose reach a restored record put at 1e7, 1e12, the largest float
// or a non-finite value: nothing of them can be on screen, so below the HUD
// band (whose weapon icons differ) the frame is the frame without them. It
// costs what those icons cost, plus what its rings charge though left out:
// a finite radius beyond every ring of play charges as a ring of 1024 px,
// trunc(1024 x 2.2) = 2252 steps a layer for ring and trunc(1024 x 3.2) =
// 3276 for ring_fine: the HALO ring 1 layer, the blast and the wave 5 each,
// the NOVA 7 and its inner ring 3, so 11 x 2252 + 10 x 3276 = 57532. An
// infinite or NaN radius the primitive would not draw, so it charges nothing.
TEST(painter_bounds, frame_with_reaches_beyond_play_is_the_frame_without_them) {
  record bare;
  playfield_frame want = draw_scene(bare.g, 0);
  u32 bare_hud = hud_ops(bare.g);
  for (f32 reach : {1.0e7f, 1.0e8f, 1.0e12f, FLT_MAX, INFINITY, NAN}) {
    const u32 ring_charge = std::isfinite(reach) ? 57532u : 0u;
    record rec;
    give_weapon(rec.g, 0, IT_HALO, reach, 1, 1);
    give_weapon(rec.g, 1, IT_SATELLITES, reach, 8, 1);
    give_weapon(rec.g, 2, IT_HALO, -reach, 1, 0);
    fx_ring& r = rec.g->fx_ring[0];
    r.kind = RING_BLAST;
    r.t = 0.1f;
    r.dur = 0.3f;
    r.x = 320.0f;
    r.y = 260.0f;
    r.r = reach;
    r.r_max = reach;
    fx_ring& nova = rec.g->fx_ring[1];
    nova = r;
    nova.kind = RING_NOVA;
    fx_wave& wv = rec.g->fx_wave[0];
    wv.dur = 0.2f;
    wv.age = 0.1f;
    wv.style = 5;
    wv.colour = 0xFFFFFF;
    wv.x = 320.0f;
    wv.y = 260.0f;
    wv.r_from = reach;
    wv.r_to = reach;
    playfield_frame got = draw_scene(rec.g, 0);
    EXPECT_TRUE(same_play_area(got, want)) << reach;
    EXPECT_EQ(got.ops - hud_ops(rec.g), want.ops - bare_hud + ring_charge) << reach;
  }
}

// An elite whose restored radius is absurd is still listed (its margin grows
// with it), but its halo ring keeps to the largest body play gives: round a
// centre on screen or one far off it, the ring costs at most its few hundred
// steps. Every kind, made elite and grown, stays within that radius.
TEST(painter_bounds, elite_halo_keeps_to_the_largest_body) {
  const f32 centres[][2] = {{200.0f, 200.0f}, {-1.0e6f + 300.0f, 260.0f}, {320.0f, 1.0e12f - 1.0e6f}};
  for (f32 r : {1.0e6f, 1.0e12f, FLT_MAX, INFINITY, NAN})
    for (const f32* c : centres) {
      record rec;
      put_enemy(rec.g, 0, EN_SHADE, c[0], c[1], EF_ELITE);
      rec.g->enemy_slot[0].r = r;
      canvas got;
      draw_enemy_details(rec.g, &rec.g->enemy_slot[0], 0, c[0], c[1], 320.0f, 260.0f);
      EXPECT_LT(raster_ops, 2048u) << r << " at " << c[0] << "," << c[1];
    }
  for (u32 id = 1; id < ENEMY_IDS; id++) EXPECT_LE(enemy_types[id].r * 1.8f * 1.35f, ENEMY_R_DRAWN_MAX) << id;
}

// With the textured look an enemy's shape scales with its radius; one whose
// restored radius is beyond play is drawn at the largest body play gives
// instead of filling the screen with its polygons. Each kind with a shape,
// elite and not.
TEST(painter_bounds, textured_shape_keeps_to_the_largest_body) {
  set_backdrop_variant(1);
  record rec;
  frame_pair f;
  for (u32 id = 1; id < ENEMY_IDS; id++)
    for (u32 flags : {0u, (u32)EF_ELITE}) {
      put_enemy(rec.g, 0, id, 200.0f, 200.0f, flags);
      enemy_slot big = rec.g->enemy_slot[0], capped = big;
      big.r = 1.0e12f;
      capped.r = ENEMY_R_DRAWN_MAX;
      f.draw([&] { draw_enemy_shape(rec.g, &big, 0, 200.0f, 200.0f, 320.0f, 260.0f); },
             [&] { draw_enemy_shape(rec.g, &capped, 0, 200.0f, 200.0f, 320.0f, 260.0f); });
      EXPECT_TRUE(f.got == f.want) << id << " flags " << flags;
      EXPECT_EQ(f.got_ops, f.want_ops) << id << " flags " << flags;
    }
  set_backdrop_variant(0);
}

// A shock mark's bolt runs from its strike point up to the HUD band. Drawn
// from far below the screen it is the column of the same 8 px steps that
// starts just below the screen: a mark at 1e12 or the largest float (both
// multiples of 8 as floats) draws what one at 488 draws, and one at 500.5
// the column from 484.5.
TEST(painter_bounds, shock_bolt_from_far_below_keeps_its_steps) {
  auto frame_with_mark = [](f32 y) {
    record rec;
    rec.g->shock_mark[0] = shock_mark{200.0f, y, 2, 1};
    return draw_scene(rec.g, 0);
  };
  playfield_frame want = frame_with_mark(488.0f);
  for (f32 y : {1.0e12f, FLT_MAX}) {
    playfield_frame got = frame_with_mark(y);
    EXPECT_TRUE(got.px == want.px) << y;
    EXPECT_EQ(got.ops, want.ops) << y;
  }
  EXPECT_TRUE(frame_with_mark(500.5f).px == frame_with_mark(484.5f).px);
  EXPECT_FALSE(frame_with_mark(500.5f).px == want.px);
}

// The general helpers: a circle touches the play area when some point of it
// within the margin lies inside; a segment keeps the part within the margin.
TEST(painter_bounds, circle_and_segment_against_the_play_area) {
  struct circle_case {
    f32 cx, cy, r, margin;
    bool meets;
  };
  const circle_case circles[] = {
      {320.0f, 260.0f, 100.0f, 1.0f, true},    {320.0f, 260.0f, 1000.0f, 1.0f, false},
      {-50.0f, 260.0f, 45.0f, 1.0f, false},    {-50.0f, 260.0f, 49.0f, 1.0f, true},
      {320.0f, 0.0f, 36.0f, 1.0f, false},      {320.0f, 0.0f, 39.0f, 1.0f, true},
      {320.0f, 260.0f, 1.0e12f, 7.0f, false},  {-1.0e12f, 260.0f, 1.0e12f, 7.0f, true},
      {320.0f, 260.0f, NAN, 1.0f, false},      {320.0f, 260.0f, INFINITY, 1.0f, false},
      {NAN, 260.0f, 10.0f, 1.0f, false},       {320.0f, 260.0f, -100.0f, 1.0f, true},
  };
  for (const circle_case& c : circles)
    EXPECT_EQ(circle_meets_play_area(c.cx, c.cy, c.r, c.margin), c.meets) << c.cx << "," << c.cy << " r " << c.r;

  // Rings of thickness 5: one that touches the play area draws as the
  // primitive does (the corners lie 388 px from the player); one wholly off
  // it, like the dawn wave at its full 600 px (5 x trunc(600 x 2.2) = 6600),
  // or one only a far centre could bring to the screen, draws nothing but
  // charges what the primitive would, at most what a ring of 1024 px charges
  // (5 x trunc(1024 x 2.2) = 11260).
  struct ring_case {
    f32 cx, cy, r;
    bool drawn;
    u32 ops;  // when not drawn
  };
  const ring_case rings[] = {
      {320.0f, 260.0f, 380.0f, true, 0},           {320.0f, 260.0f, 26.0f, true, 0},
      {320.0f, 260.0f, 600.0f, false, 6600},
      {-600.0f, 260.0f, 610.0f, true, 0},          {320.0f, 260.0f, 2000.0f, false, 11260},
      {-1.0e6f + 300.0f, 260.0f, 1.0e6f, false, 11260}, {-2000.0f, 260.0f, 2300.0f, false, 11260},
      {320.0f, -400.0f, 300.0f, false, 3300},
  };
  const std::vector<u32> blank(RASTER_PIXELS, 0u);
  for (const ring_case& c : rings) {
    frame_pair f;
    f.draw([&] { ring_in_view(0xFFFFFF, 5, c.cx, c.cy, c.r, 1.0f); },
           [&] { ring(0xFFFFFF, 5, c.cx, c.cy, c.r, 1.0f); });
    if (c.drawn) {
      EXPECT_TRUE(f.got == f.want) << c.cx << "," << c.cy << " r " << c.r;
      EXPECT_EQ(f.got_ops, f.want_ops) << c.cx << "," << c.cy << " r " << c.r;
    } else {
      EXPECT_TRUE(f.got == blank) << c.cx << "," << c.cy << " r " << c.r;
      EXPECT_EQ(f.got_ops, c.ops) << c.cx << "," << c.cy << " r " << c.r;
    }
  }

  f32 f0 = -1.0f, f1 = -1.0f;
  ASSERT_TRUE(segment_in_play_area(-640.0f, 260.0f, 1280.0f, 260.0f, 0.0f, &f0, &f1));
  EXPECT_FLOAT_EQ(f0, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(f1, 2.0f / 3.0f);
  ASSERT_TRUE(segment_in_play_area(100.0f, 100.0f, 200.0f, 200.0f, 0.0f, &f0, &f1));
  EXPECT_FLOAT_EQ(f0, 0.0f);
  EXPECT_FLOAT_EQ(f1, 1.0f);
  EXPECT_FALSE(segment_in_play_area(100.0f, 10.0f, 500.0f, 30.0f, 2.0f, &f0, &f1));
  EXPECT_TRUE(segment_in_play_area(100.0f, 10.0f, 500.0f, 39.0f, 2.0f, &f0, &f1));
}
