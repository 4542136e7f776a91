// The playfield painter and the world and enemy painters it calls: the
// per-frame draw lists, the crowded-cell blob, pinned pixels of the health
// and boss bars, the stroke helpers, the boss-bar choice, and that a frame
// neither writes the game record nor depends on anything but it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/enemies.h"
#include "platform/raster_add.h"
#include "render/enemy_painters.h"
#include "render/playfield.h"
#include "render/stroke_painters.h"
#include "tests/playfield_fixture.h"
#include "tests/raster_canvas.h"

namespace {

struct record {
  std::unique_ptr<game_state> owner{new game_state()};
  game_state* g = owner.get();
  explicit record(u32 night = 0) { blank_run(g, night); }
};

u32 px_at(const playfield_frame& f, int x, int y) { return f.px[(size_t)y * RASTER_W + x] & 0xFFFFFFu; }

}  // namespace

// ---- Draw lists ----------------------------------------------------------------------

// Where an enemy lands in the 14 x 10 grid of 48-px cells, and the margin of
// 4 + 1.3 r (SHADE: r 8, margin 14.4) that keeps one just off screen listed.
TEST(draw_lists, cells_and_margin) {
  struct place_case {
    f32 x, y;
    i32 cell;  // -1: not listed
  };
  const place_case cases[] = {
      {0.0f, 40.0f, 0},        {47.9f, 87.9f, 0},      {48.0f, 40.0f, 1},     {0.0f, 88.0f, 14},
      {639.0f, 479.0f, 139},   {-14.3f, 200.0f, 42},   {-14.4f, 200.0f, -1},  {654.3f, 200.0f, 55},
      {654.4f, 200.0f, -1},    {320.0f, 25.7f, 6},     {320.0f, 25.6f, -1},   {320.0f, 494.3f, 132},
      {320.0f, 494.4f, -1},    {NAN, 200.0f, -1},
  };
  for (const place_case& c : cases) {
    record r;
    put_enemy(r.g, 7, EN_SHADE, c.x, c.y);
    enemy_draw_lists_build(r.g);
    const enemy_draw_lists& L = draw_lists;
    if (c.cell < 0) {
      EXPECT_EQ(L.slot_cell[7], DRAW_NOT_VISIBLE) << c.x << "," << c.y;
      EXPECT_EQ(L.cell_start[DRAW_CELLS], 0) << c.x << "," << c.y;
      continue;
    }
    EXPECT_EQ(L.slot_cell[7], c.cell) << c.x << "," << c.y;
    EXPECT_EQ(L.cell_count[c.cell], 1) << c.x << "," << c.y;
    EXPECT_EQ(L.cell_start[DRAW_CELLS], 1);
    EXPECT_EQ(L.order[0], 7);
  }
}

// Camera offsets, what is never listed, prefix sums and slot order by cell.
TEST(draw_lists, prefix_sums_and_order_by_cell) {
  record r;
  r.g->cam_x = 1000;
  r.g->cam_y = -500;
  put_enemy(r.g, 9, EN_GNAT, 1100.0f, -400.0f);  // cell 2 + 14 x 1 = 16
  put_enemy(r.g, 2, EN_GNAT, 1101.0f, -401.0f);  // cell 16
  put_enemy(r.g, 5, EN_GNAT, 1010.0f, -450.0f);  // cell 0
  put_enemy(r.g, 4, EN_GNAT, 1102.0f, -402.0f);  // cell 16
  put_enemy(r.g, 1, EN_GNAT, 1630.0f, -25.0f);   // screen (630, 475): cell 13 + 14 x 9 = 139
  put_enemy(r.g, 3, EN_LANTERN, 1300.0f, -300.0f);
  put_enemy(r.g, 6, EN_GULLET, 1300.0f, -300.0f);
  put_enemy(r.g, 8, EN_GNAT, 1300.0f, -300.0f, EF_DEAD);
  enemy_draw_lists_build(r.g);
  const enemy_draw_lists& L = draw_lists;
  EXPECT_EQ(L.cell_start[DRAW_CELLS], 5);
  EXPECT_EQ(L.cell_start[0], 0);
  EXPECT_EQ(L.cell_start[1], 1);
  EXPECT_EQ(L.cell_start[16], 1);
  EXPECT_EQ(L.cell_start[17], 4);
  EXPECT_EQ(L.cell_start[139], 4);
  const i16 want[5] = {5, 2, 4, 9, 1};
  for (int i = 0; i < 5; i++) EXPECT_EQ(L.order[i], want[i]) << i;
  for (u32 s : {3u, 6u, 8u}) EXPECT_EQ(L.slot_cell[s], DRAW_NOT_VISIBLE) << s;
  EXPECT_FLOAT_EQ(L.slot_sx[9], 100.0f);
  EXPECT_FLOAT_EQ(L.slot_sy[9], 100.0f);
}

// LURKERs just off screen leave one edge marker per 8x8 cell; elites and
// those far out leave none.
TEST(draw_lists, lurker_markers) {
  record r;
  put_enemy(r.g, 0, EN_LURKER, -30.0f, 200.0f);   // marker (3, 200): cell (0, 25)
  put_enemy(r.g, 1, EN_LURKER, -50.0f, 203.9f);   // the same cell
  put_enemy(r.g, 2, EN_LURKER, -30.0f, 208.0f);   // cell (0, 26)
  put_enemy(r.g, 3, EN_LURKER, 700.0f, 10.0f);    // marker (636, 43)
  put_enemy(r.g, 4, EN_LURKER, -30.0f, 300.0f, EF_ELITE);
  put_enemy(r.g, 5, EN_LURKER, -80.0f, 300.0f);   // outside the wide box
  put_enemy(r.g, 6, EN_LURKER, 100.0f, 300.0f);   // on screen
  put_enemy(r.g, 7, EN_SHADE, -30.0f, 300.0f);    // not a LURKER
  enemy_draw_lists_build(r.g);
  const enemy_draw_lists& L = draw_lists;
  ASSERT_EQ(L.marker_count, 3u);
  EXPECT_FLOAT_EQ(L.marker_x[0], 3.0f);
  EXPECT_FLOAT_EQ(L.marker_y[0], 200.0f);
  EXPECT_FLOAT_EQ(L.marker_y[1], 208.0f);
  EXPECT_FLOAT_EQ(L.marker_x[2], 636.0f);
  EXPECT_FLOAT_EQ(L.marker_y[2], 43.0f);
}

// At lod 2 a cell of 12 (6 small SHADEs, 6 COLOSSI) draws one blob of
// intensity 6 x 0.08 for the small ones and the others singly; with 5 small
// ones all are drawn singly.
TEST(draw_lists, crowded_cell_blob_at_lod2) {
  for (int small : {6, 5}) {
    record r;
    f32 mx = 0.0f, my = 0.0f;
    for (int i = 0; i < small; i++) {
      put_enemy(r.g, (u32)i, EN_SHADE, 100.0f + (f32)i, 100.0f + (f32)(2 * i));
      mx += 100.0f + (f32)i;
      my += 100.0f + (f32)(2 * i);
    }
    for (int i = 0; i < 6; i++) put_enemy(r.g, (u32)(10 + i), EN_COLOSSUS, 110.0f + (f32)i, 120.0f);
    enemy_draw_lists_build(r.g);
    canvas got;
    draw_enemy_rims(r.g, 2, 320.0f, 260.0f);
    u32 got_ops = raster_ops;
    std::vector<u32> got_px = got.px;

    canvas want;
    if (small == 6) stamp(16, enemy_draw_colour(r.g, &r.g->enemy_slot[0]), mx / 6.0f, my / 6.0f, 0.48f);
    for (u32 s : {0u, 1u, 2u, 3u, 4u, 5u, 10u, 11u, 12u, 13u, 14u, 15u}) {
      const enemy_slot& e = r.g->enemy_slot[s];
      if (e.type == 0 || (small == 6 && e.type == EN_SHADE)) continue;
      draw_enemy_sprite(r.g, &e, 2, 1, e.x, e.y, 1.0f);
    }
    EXPECT_EQ(got_ops, raster_ops) << small;
    EXPECT_TRUE(got_px == want.px) << small;
  }
}

// ---- Pinned pixels -------------------------------------------------------------------

TEST(playfield, health_bar_pixels) {
  struct bar_case {
    f32 hp, hp_max;
    u32 hurt_len;
    int red_to;  // last column of the fill, or -1
    u32 colour;
  };
  const bar_case cases[] = {
      {100.0f, 100.0f, 0, 334, 0xFF3040}, {100.0f, 100.0f, 5, 334, 0xFFFFFF}, {50.0f, 100.0f, 0, 319, 0xFF3040},
      {10.0f, 0.0f, 0, 334, 0xFF3040},    {0.0f, 100.0f, 0, -1, 0},           {NAN, 100.0f, 0, -1, 0},
  };
  for (const bar_case& c : cases) {
    record r;
    r.g->hp = c.hp;
    r.g->hp_max = c.hp_max;
    r.g->hurt_len = c.hurt_len;
    playfield_frame f = draw_scene(r.g, 0);
    for (int y = 278; y <= 281; y++) {
      for (int x = 305; x <= c.red_to; x++) {
        ASSERT_EQ(px_at(f, x, y), c.colour) << x << "," << y << " hp " << c.hp;
      }
      if (c.red_to < 334) {
        EXPECT_NE(px_at(f, c.red_to + 1, y), 0xFF3040u) << c.hp;
      }
    }
  }
}

TEST(playfield, boss_bar_track_and_fill) {
  record r;
  put_enemy(r.g, 3, EN_WARDEN, 320.0f, 2000.0f, EF_BOSS);
  r.g->enemy_slot[3].hp = 80.0f;
  r.g->enemy_slot[3].hp_max = 160.0f;
  playfield_frame f = draw_scene(r.g, 0);
  // Both bars have rounded ends: the straight stretches are pinned, and the
  // fill's rounded end still covers column 319 in the middle rows.
  for (int y = 48; y <= 53; y++) {
    for (int x = 123; x <= 316; x++) {
      ASSERT_EQ(px_at(f, x, y), 0xFF3040u) << x << "," << y;
    }
    for (int x = 320; x <= 516; x++) {
      ASSERT_EQ(px_at(f, x, y), 0x2A2547u) << x << "," << y;
    }
  }
  for (int y = 50; y <= 51; y++) EXPECT_NE(px_at(f, 319, y), 0x2A2547u) << y;
  // No boss bar without a candidate.
  record none;
  playfield_frame g = draw_scene(none.g, 0);
  EXPECT_NE(px_at(g, 400, 50), 0x2A2547u);
}

// Paused, or on the LEVELUP, CHEST and RESULTS pages, the boss bar is left
// out; in DYING and in RESULTS after a death the player's orb and its health
// bar are; floating texts are drawn in every case.
TEST(playfield, what_each_run_mode_leaves_out) {
  const struct {
    const char* what;
    u32 rmode, overlay, died;
    bool boss_bar, orb;
  } cases[] = {
      {"playing", RMODE_PLAYING, OVERLAY_NONE, 0, true, true},
      {"paused", RMODE_PLAYING, OVERLAY_PAUSED, 0, false, true},
      {"level-up lead-in", RMODE_LEVELUP_LEAD, OVERLAY_NONE, 0, true, true},
      {"level-up page", RMODE_LEVELUP, OVERLAY_NONE, 0, false, true},
      {"chest page", RMODE_CHEST, OVERLAY_NONE, 0, false, true},
      {"results at dawn", RMODE_RESULTS, OVERLAY_NONE, 0, false, true},
      {"results after death", RMODE_RESULTS, OVERLAY_NONE, 1, false, false},
      {"dying", RMODE_DYING, OVERLAY_NONE, 1, true, false},
  };
  for (const auto& c : cases) {
    record r;
    r.g->rmode = c.rmode;
    r.g->overlay = c.overlay;
    r.g->died = c.died;
    put_enemy(r.g, 3, EN_WARDEN, 320.0f, 2000.0f, EF_BOSS);
    r.g->enemy_slot[3].hp = 50.0f;  // the track shows right of the middle
    playfield_frame without = draw_scene(r.g, 0);
    EXPECT_EQ(px_at(without, 400, 50) == 0x2A2547u, c.boss_bar) << c.what;
    EXPECT_EQ(px_at(without, 310, 279) == 0xFF3040u, c.orb) << c.what;
    popup& p = r.g->popup[0];
    p.x = 100.0f;
    p.y = 300.0f;
    p.age = 0.1f;
    p.life = 1.0f;
    p.colour = 0xFFFFFF;
    std::memcpy(p.text, "HI", 3);
    playfield_frame with = draw_scene(r.g, 0);
    EXPECT_TRUE(with.px != without.px) << c.what;
  }
}

// ---- Stroke helpers -------------------------------------------------------------------

TEST(strokes, pointer_draws_only_for_near_targets_off_screen) {
  record r;  // player on screen at (320, 260), camera at 0
  struct pointer_case {
    f32 x, y;
    bool drawn;
  };
  const pointer_case cases[] = {
      {0.0f, 40.0f, false},   {639.9f, 479.9f, false}, {320.0f, 39.9f, true}, {-10.0f, 260.0f, true},
      {1219.0f, 260.0f, true}, {1220.1f, 260.0f, false}, {320.0f, -700.0f, false}, {NAN, 260.0f, false},
  };
  for (const pointer_case& c : cases) {
    canvas cv;
    draw_offscreen_pointer(r.g, 0xFF3040, c.x, c.y, 0.0f, 0.0f);
    EXPECT_EQ(raster_ops > 0, c.drawn) << c.x << "," << c.y;
    EXPECT_EQ(cv.changed_from(0) > 0, c.drawn) << c.x << "," << c.y;
  }
}

// However far apart its ends, a tether is at most 161 stamps plus its two
// end caps: taut radius-1 stamps cost one op each.
TEST(strokes, tether_is_capped_at_161_stamps) {
  canvas cv;
  draw_tether(2, 0, 20.0f, 240.0f, 620.0f, 240.0f, 1.0f);
  EXPECT_EQ(raster_ops, 161u + 2u * (u32)disc_masks.nonzero[4]);
  canvas short_one;
  draw_tether(2, 0, 20.0f, 240.0f, 50.0f, 240.0f, 1.0f);  // 30 px at 3 px a step: 11 + 1 stamps
  EXPECT_EQ(raster_ops, 12u + 2u * (u32)disc_masks.nonzero[4]);
}

TEST(strokes, add_circle_rings) {
  const add_circle_table* t = add_circle_offsets();
  EXPECT_EQ(t->start[ADD_CIRCLE_MAX_R + 1], (u16)ADD_CIRCLE_OFFSETS);
  {
    canvas cv;
    add_circle(0, 0xFFFFFF, 320.0f, 240.0f, 1.0f);
    add_circle(-3, 0xFFFFFF, 320.0f, 240.0f, 1.0f);
    add_circle(5, 0xFFFFFF, 320.0f, 240.0f, 0.0f);
    EXPECT_EQ(raster_ops, 0u);
    EXPECT_EQ(cv.changed_from(0), 0);
  }
  {
    // Radius 1: the 8 neighbours, not the centre; above 40 acts as 40.
    canvas cv;
    add_circle(1, 0x102030, 100.5f, 100.9f, 1.0f);
    EXPECT_EQ(raster_ops, 8u);
    EXPECT_EQ(cv.at(100, 100), 0u);
    EXPECT_EQ(cv.at(101, 101), 0x102030u);
    EXPECT_EQ(cv.at(99, 99), 0x102030u);
    canvas big, forty;
    raster_set_target(big.px.data());
    add_circle(99, 0x101010, 320.0f, 240.0f, 1.0f);
    raster_set_target(forty.px.data());
    add_circle(40, 0x101010, 320.0f, 240.0f, 1.0f);
    EXPECT_TRUE(big.px == forty.px);
  }
  {
    // Clipped at the HUD band: only rows 40 and below, and only those counted.
    canvas cv;
    add_circle(10, 0x111111, 320.0f, 42.0f, 1.0f);
    int drawn = cv.changed_from(0);
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(raster_ops, (u32)drawn);
    for (int y = 0; y < 40; y++) {
      ASSERT_EQ(cv.at(320, y), 0u);
    }
  }
}

// ---- Boss bar choice -------------------------------------------------------------------

TEST(enemy_painters, hud_priority) {
  struct slot_setup {
    u32 slot, type, flags;
  };
  struct priority_case {
    std::vector<slot_setup> enemies;
    i32 slot;
    u32 cls;
  };
  const priority_case cases[] = {
      {{{3, EN_SHADE, EF_ELITE}, {5, EN_ECLIPSE, EF_BOSS}, {7, EN_WARDEN, EF_BOSS}}, 7, 0},
      {{}, -1, 3},
      {{{3, EN_SHADE, EF_ELITE}, {5, EN_ECLIPSE, EF_BOSS}}, 5, 1},
      {{{3, EN_SHADE, EF_ELITE}, {4, EN_GNAT, EF_ELITE}}, 3, 2},
      {{{2, EN_LOW_BELL, EF_BOSS}, {9, EN_FRUITBEARER, EF_BOSS}}, 2, 0},
      {{{2, EN_WARDEN, EF_BOSS | EF_DEAD}, {4, EN_SHADE, 0}}, -1, 3},
  };
  for (const priority_case& c : cases) {
    record r;
    for (const slot_setup& s : c.enemies) put_enemy(r.g, s.slot, s.type, 100.0f, 100.0f, s.flags);
    u32 cls = 99;
    EXPECT_EQ(hud_priority_enemy(r.g, &cls), c.slot);
    EXPECT_EQ(cls, c.cls);
  }
}

// Two GNATs on consecutive serials flicker in opposite phase; an elite's
// rim grows to 1.8 times and is 1.5 times as bright once that reaches 30.
TEST(enemy_painters, gnat_flicker_and_elite_brightness) {
  record r;
  put_enemy(r.g, 0, EN_GNAT, 100.0f, 100.0f);
  put_enemy(r.g, 1, EN_GNAT, 200.0f, 100.0f);
  canvas a;
  draw_enemy_sprite(r.g, &r.g->enemy_slot[0], 0, 0, 100.0f, 100.0f, 1.0f);
  draw_enemy_sprite(r.g, &r.g->enemy_slot[1], 0, 0, 200.0f, 100.0f, 1.0f);
  EXPECT_NE(a.at(100, 100), a.at(200, 100));

  record b;
  put_enemy(b.g, 0, EN_COLOSSUS, 100.0f, 100.0f, EF_ELITE);  // draw size 20: 36 -> 32
  canvas got;
  draw_enemy_sprite(b.g, &b.g->enemy_slot[0], 0, 0, 100.0f, 100.0f, 0.7f);
  canvas want;
  stamp(32, enemy_draw_colour(b.g, &b.g->enemy_slot[0]), 100.0f, 100.0f, 1.5f * enemy_types[EN_COLOSSUS].draw_scale);
  EXPECT_TRUE(got.px == want.px);
}

// A WISP's trail of radii 5, 4, 3 at 0.3, 0.2, 0.1 x density lies 6, 12 and
// 18 px behind the mark direction: the motion when faster than 1 px/s,
// (1, 0) when slower, none at all when standing still.
TEST(enemy_painters, wisp_trail_behind_the_mark_direction) {
  const struct {
    f32 vx, vy;
    f32 ux, uy;
    bool trail;
  } cases[] = {
      {0.0f, 50.0f, 0.0f, 1.0f, true},
      {-30.0f, -40.0f, -0.6f, -0.8f, true},
      {0.0f, 0.8f, 1.0f, 0.0f, true},
      {0.0f, 0.0f, 0.0f, 0.0f, false},
  };
  const f32 density = 0.9f;
  for (const auto& c : cases) {
    record r;
    put_enemy(r.g, 0, EN_WISP, 200.0f, 200.0f);
    r.g->enemy_slot[0].vx = c.vx;
    r.g->enemy_slot[0].vy = c.vy;
    const u32 colour = enemy_draw_colour(r.g, &r.g->enemy_slot[0]);
    canvas got;
    draw_enemy_sprite(r.g, &r.g->enemy_slot[0], 0, 0, 200.0f, 200.0f, density);
    canvas want;
    stamp((i32)enemy_types[EN_WISP].draw_size, colour, 200.0f, 200.0f, enemy_types[EN_WISP].draw_scale * density);
    const i32 radii[3] = {5, 4, 3};
    const f32 ks[3] = {0.3f, 0.2f, 0.1f};
    for (int j = 1; c.trail && j <= 3; j++)
      stamp(radii[j - 1], colour, 200.0f - 6.0f * (f32)j * c.ux, 200.0f - 6.0f * (f32)j * c.uy, ks[j - 1] * density);
    EXPECT_TRUE(got.px == want.px) << c.vx << "," << c.vy;
  }
}

// ---- Whole frames -----------------------------------------------------------------------

TEST(playfield, frame_leaves_the_record_untouched_and_repeats_exactly) {
  std::unique_ptr<game_state> owner(new game_state());
  game_state* g = owner.get();
  crowded_run(g, 2, 30);
  std::unique_ptr<game_state> before(new game_state(*g));
  u32 ops[3];
  for (i32 lod = 0; lod < 3; lod++) {
    playfield_frame a = draw_scene(g, lod);
    playfield_frame b = draw_scene(g, lod);
    EXPECT_TRUE(a.px == b.px) << lod;
    EXPECT_EQ(a.ops, b.ops) << lod;
    ops[lod] = a.ops;
  }
  EXPECT_EQ(std::memcmp(before.get(), g, sizeof *g), 0);
  EXPECT_GE(ops[0], ops[1]);
  EXPECT_GE(ops[1], ops[2]);
  EXPECT_GT(ops[0], ops[2]);
}

// A damage number is drawn by the option (OFF, BIG, ALL) at level 0 only,
// not while paused, and hidden under the boss bar only while one is shown.
TEST(playfield, damage_numbers_by_option_level_bar_and_pause) {
  struct number_case {
    u32 option, kind;
    i32 lod;
    bool boss, paused;
    f32 screen_y;  // 93.36: the number's centre row is 70, under the bar
    bool drawn;
  };
  const number_case cases[] = {
      {2, 0, 0, false, false, 200.0f, true},  {1, 0, 0, false, false, 200.0f, false},
      {1, 1, 0, false, false, 200.0f, true},  {0, 1, 0, false, false, 200.0f, false},
      {2, 1, 1, false, false, 200.0f, false}, {2, 1, 0, false, true, 200.0f, false},
      {2, 1, 0, true, false, 93.36f, false},  {2, 1, 0, false, false, 93.36f, true},
      {2, 1, 0, true, false, 200.0f, true},
  };
  for (const number_case& c : cases) {
    record r;
    r.g->meta.opt[OPT_DAMAGE_NUMBERS] = c.option;
    if (c.boss) put_enemy(r.g, 5, EN_WARDEN, 320.0f, 2000.0f, EF_BOSS);
    if (c.paused) r.g->overlay = OVERLAY_PAUSED;
    playfield_frame without = draw_scene(r.g, c.lod);
    damage_number& d = r.g->dn[3];
    d.x = 200.0f;
    d.y = c.screen_y;
    d.t = 0.4f;
    d.value = 123;
    d.kind = c.kind;
    playfield_frame with = draw_scene(r.g, c.lod);
    EXPECT_EQ(with.px != without.px, c.drawn) << c.option << " " << c.kind << " " << c.lod << " " << c.boss << " "
                                              << c.paused << " " << c.screen_y;
  }
}
