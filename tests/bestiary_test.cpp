// The bestiary: its entries and texts, the view scan and the defeat mark.
#include <gtest/gtest.h>

#include <cstring>

#include "game/bestiary.h"
#include "game/root_creatures.h"
#include "tests/enemy_fixture.h"

TEST(bestiary, entries_and_bits) {
  EXPECT_EQ(bestiary_count(), 32);
  const struct {
    i32 k;
    u32 id;
  } entries[] = {{-1, 0}, {0, 1}, {8, 9}, {9, 11}, {12, 14}, {22, 24}, {27, 29}, {31, 33}, {32, 0}};
  for (const auto& e : entries) EXPECT_EQ(bestiary_id_at(e.k), e.id) << e.k;
  EXPECT_EQ(bestiary_bit(0), 1ull);
  EXPECT_EQ(bestiary_bit(33), 1ull << 33);
  EXPECT_EQ(bestiary_bit(34), 0ull);
  EXPECT_EQ(bestiary_count_marked(~0ull), 32u);
  EXPECT_EQ(bestiary_count_marked(bestiary_bit(0) | bestiary_bit(10)), 0u);
  EXPECT_EQ(bestiary_count_marked(bestiary_bit(33) | bestiary_bit(11) | bestiary_bit(10)), 2u);

  meta_progress m = {};
  m.enemy_seen = 0x6;
  m.enemy_seen_hi = 2;
  m.enemy_slain = 0x4;
  m.enemy_slain_hi = 1;
  EXPECT_EQ(bestiary_mask(&m, BESTIARY_SEEN), 0x6ull | (2ull << 32));
  EXPECT_EQ(bestiary_mask(&m, BESTIARY_DEFEATED), 0x4ull | (1ull << 32));
  EXPECT_EQ(bestiary_mask(&m, 7), bestiary_mask(&m, BESTIARY_DEFEATED));
}

TEST(bestiary, texts) {
  EXPECT_STREQ(enemy_name(1), "SHADE");
  EXPECT_STREQ(enemy_name(13), "ECLIPSE");
  EXPECT_STREQ(enemy_name(28), "THE LOW BELL");
  EXPECT_STREQ(enemy_name(33), "THE FRUITBEARER");
  for (u32 id : {0u, 10u, 34u, 1000u}) {
    EXPECT_STREQ(enemy_name(id), "?") << id;
    EXPECT_STREQ(enemy_description(id), "") << id;
    EXPECT_STREQ(enemy_hint(id), "") << id;
  }
  EXPECT_STREQ(enemy_description(16), "Splits into moths when killed.");
  EXPECT_STREQ(enemy_hint(25), "Leave sideways, resist, or reach the planted shell.");
  EXPECT_STREQ(enemy_description(31), "Every gift leaves the giver thinner.");
  EXPECT_STREQ(enemy_hint(33), "Pass inside the arcs; leave the dotted roots. Grafts run dry.");
  // Every entry has a name, a description and a hint.
  for (i32 k = 0; k < bestiary_count(); k++) {
    const u32 id = bestiary_id_at(k);
    EXPECT_STRNE(enemy_name(id), "?") << id;
    EXPECT_GT(std::strlen(enemy_description(id)), 10u) << id;
    EXPECT_GT(std::strlen(enemy_hint(id)), 10u) << id;
  }
}

// The view is the 640 x 480 screen below the 40-row HUD band, and a body
// counts only when it reaches strictly into it.
TEST(bestiary_scan, strict_view_without_the_hud_band) {
  const struct {
    const char* what;
    f32 x, y;
    bool seen;
  } cases[] = {
      {"in the middle", 320.0f, 260.0f, true},
      {"touching the HUD band from inside it", 320.0f, 40.0f - 8.0f, false},
      {"reaching below the HUD band", 320.0f, 40.0f - 7.99f, true},
      {"touching the left edge", -8.0f, 260.0f, false},
      {"reaching the left edge", -7.99f, 260.0f, true},
      {"touching the right edge", 648.0f, 260.0f, false},
      {"touching the bottom edge", 320.0f, 488.0f, false},
      {"reaching the bottom edge", 320.0f, 487.99f, true},
  };
  for (const auto& c : cases) {
    run_fixture f(0);
    f.g->cam_x = 1000;
    f.g->cam_y = -500;
    enemy_spawn(f.g, EN_SHADE, 1000.0f + c.x, -500.0f + c.y);  // radius 8
    bestiary_scan_view(f.g);
    EXPECT_EQ((f.g->meta.enemy_seen >> EN_SHADE) & 1u, c.seen ? 1u : 0u) << c.what;
    EXPECT_EQ(f.g->meta_dirty, c.seen ? 1u : 0u) << c.what;
  }
}

// Lanterns and dead enemies are never seen; fading ones and the ECLIPSE are.
// A root creature counts by any of its circles: a RUNNER whose body is out of
// view but whose tail reaches in is seen.
TEST(bestiary_scan, who_counts_as_seen) {
  run_fixture f(4);
  f.g->cam_x = 0;
  f.g->cam_y = 0;
  enemy_spawn(f.g, EN_LANTERN, 100.0f, 100.0f);
  const i32 dead = enemy_spawn(f.g, EN_HUSK, 120.0f, 100.0f);
  f.g->enemy_slot[dead].flags |= EF_DEAD;
  const i32 fading = enemy_spawn(f.g, EN_WISP, 140.0f, 100.0f);
  f.g->enemy_slot[fading].flags |= EF_FADE;
  enemy_make_boss(f.g, (u32)enemy_spawn(f.g, EN_ECLIPSE, 200.0f, 200.0f));
  const i32 runner = enemy_spawn(f.g, EN_RUNNER, -20.0f, 200.0f);
  enemy_ext_root* r = &root_ext_get(f.g, (u32)runner)->root;
  r->orch_count = 3;
  r->orch_seg_x[2] = 3.0f;
  r->orch_seg_y[2] = 200.0f;
  bestiary_scan_view(f.g);
  const u64 seen = bestiary_mask(&f.g->meta, BESTIARY_SEEN);
  EXPECT_EQ(seen, bestiary_bit(EN_WISP) | bestiary_bit(EN_ECLIPSE) | bestiary_bit(EN_RUNNER));
  EXPECT_EQ(f.g->meta.enemy_seen_hi, 0u);
  const i32 fb = enemy_spawn(f.g, EN_FRUITBEARER, 300.0f, 300.0f);
  enemy_make_boss(f.g, (u32)fb);
  bestiary_scan_view(f.g);
  EXPECT_EQ(f.g->meta.enemy_seen_hi, 2u);  // id 33 is bit 1 of the high word
}

// Only a run on screen outside the scripted test run leaves marks, and
// meta_dirty rises only when a mask changes.
TEST(bestiary_scan, only_real_runs_and_only_changes) {
  const struct {
    u32 screen, stress;
    u32 preset_seen;
    bool marks;
  } cases[] = {
      {SCREEN_RUN, 0, 0, true},
      {SCREEN_RUN, 1, 0, false},
      {SCREEN_COLLECTION, 0, 0, false},
      {SCREEN_RUN, 0, 1u << EN_GNAT, false},
  };
  for (const auto& c : cases) {
    run_fixture f(0);
    f.g->screen = c.screen;
    f.g->stress = c.stress;
    f.g->meta.enemy_seen = c.preset_seen;
    enemy_spawn(f.g, EN_GNAT, 320.0f, 260.0f);
    bestiary_scan_view(f.g);
    EXPECT_EQ(f.g->meta.enemy_seen, c.marks ? 1u << EN_GNAT : c.preset_seen) << c.screen << c.stress;
    EXPECT_EQ(f.g->meta_dirty, c.marks ? 1u : 0u);
  }
}

// A defeat marks its id as seen and defeated, once; lanterns, unknown ids,
// the scripted test run and other screens mark nothing.
TEST(bestiary, mark_defeated) {
  run_fixture f(0);
  bestiary_mark_defeated(f.g, EN_FRUITBEARER);
  EXPECT_EQ(f.g->meta.enemy_seen_hi, 2u);
  EXPECT_EQ(f.g->meta.enemy_slain_hi, 2u);
  EXPECT_EQ(f.g->meta_dirty, 1u);
  f.g->meta_dirty = 0;
  bestiary_mark_defeated(f.g, EN_FRUITBEARER);
  EXPECT_EQ(f.g->meta_dirty, 0u);
  f.g->meta.enemy_seen = 1u << EN_HUSK;  // seen already, not yet defeated
  bestiary_mark_defeated(f.g, EN_HUSK);
  EXPECT_EQ(f.g->meta.enemy_slain, 1u << EN_HUSK);
  EXPECT_EQ(f.g->meta_dirty, 1u);

  const meta_progress before = f.g->meta;
  f.g->meta_dirty = 0;
  for (u32 id : {0u, 10u, 34u}) bestiary_mark_defeated(f.g, id);
  f.g->stress = 1;
  bestiary_mark_defeated(f.g, EN_SHADE);
  f.g->stress = 0;
  f.g->screen = SCREEN_TITLE;
  bestiary_mark_defeated(f.g, EN_SHADE);
  EXPECT_EQ(std::memcmp(&before, &f.g->meta, sizeof before), 0);
  EXPECT_EQ(f.g->meta_dirty, 0u);
}
