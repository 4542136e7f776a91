// The frame dispatch: every page of the 15 modes drawn without a write to
// the game record, the NEW GAME + prompt over any screen, the level of
// detail a playfield frame is drawn at and the peak guard that raises it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/game_flow.h"
#include "game/rings.h"
#include "platform/frame_types.h"
#include "render/frame_dispatch.h"
#include "render/hud_top_bar.h"
#include "render/screen_cache.h"
#include "tests/playfield_fixture.h"

namespace {

struct frame_fixture {
  std::unique_ptr<game_state> owner{new game_state()};
  game_state* g = owner.get();
  std::unique_ptr<screen_cache> cache{new screen_cache()};
  screen_cache* c = cache.get();
  std::vector<u32> back = std::vector<u32>(RASTER_PIXELS, 0u);
  ~frame_fixture() { raster_set_target(nullptr); }
  u32 draw(const frame_stats* stats) {
    screen_cache_update(g, c);
    return draw_frame(g, c, stats, back.data());
  }
};

// A run of the first night a few seconds in, with a weapon and some enemies.
void started_run(game_state* g) {
  game_init(g, nullptr, START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g, 0x5EED, 0, RUN_STANDARD, 0);
  step_ticks(g, 300, 0);
}

frame_stats stats_at(i32 lod) {
  frame_stats s = {};
  s.battery = 80;
  s.clock = "12:34";
  s.lod = lod;
  return s;
}

}  // namespace

// Each of the 15 modes, perf overlay on and off, with and without stats:
// the cache update and the frame leave every byte of the record alone.
TEST(frame_dispatch, every_mode_reads_the_record_only) {
  struct mode_case {
    u32 screen, overlay, rmode, mode;
  };
  const mode_case modes[] = {
      {0, 0, 0, 0},  {1, 0, 0, 1},  {1, 1, 0, 2},  {1, 2, 0, 3},  {1, 0, 1, 4},  {1, 0, 2, 5},  {1, 0, 3, 6},
      {1, 0, 4, 7},  {1, 0, 5, 8},  {2, 0, 0, 9},  {3, 0, 0, 10}, {4, 0, 0, 11}, {1, 3, 0, 12}, {6, 0, 0, 13},
      {7, 0, 0, 14},
  };
  frame_fixture f;
  started_run(f.g);
  std::unique_ptr<game_state> before(new game_state());
  frame_stats stats = stats_at(0);
  for (const mode_case& m : modes) {
    for (u32 variant = 0; variant < 4; variant++) {
      f.g->screen = m.screen;
      f.g->overlay = m.overlay;
      f.g->rmode = m.rmode;
      f.g->perf = variant & 1;
      f.g->build_view = 1;
      f.g->coll_tab = variant >> 1;
      ASSERT_EQ(game_mode_index(f.g), m.mode);
      f.g->page_gen++;
      f.g->pause_gen++;
      f.g->results_gen++;
      f.g->menu_gen++;
      f.g->title_gen++;
      std::memcpy(before.get(), f.g, sizeof(game_state));
      f.draw(variant & 2 ? nullptr : &stats);
      EXPECT_EQ(std::memcmp(before.get(), f.g, sizeof(game_state)), 0) << game_mode_names[m.mode] << " " << variant;
    }
  }
}

// With ng_ask set the frame is the prompt layer alone, whatever the screen.
TEST(frame_dispatch, new_game_plus_prompt_over_any_screen) {
  frame_fixture f;
  started_run(f.g);
  for (u32 screen : {0u, 1u, 3u, 5u}) {
    f.g->screen = screen;
    f.g->ng_ask = 1;
    f.draw(nullptr);
    EXPECT_EQ(f.c->ngplus_valid, 1u);
    EXPECT_EQ(std::memcmp(f.back.data(), f.c->overlay_layer, f.back.size() * sizeof(u32)), 0) << screen;
    f.g->ng_ask = 0;
    f.draw(nullptr);
  }
}

// A null frame_stats draws the playfield at level 0 with no battery (the
// HUD shows the kills); levels from the stats are counted, above 2 as 2.
TEST(frame_dispatch, playfield_level_from_the_stats) {
  frame_fixture f;
  started_run(f.g);
  f.c->peak_guard = 0;
  u32 counted[3];
  std::memcpy(counted, lod_frames, sizeof counted);
  f.draw(nullptr);
  EXPECT_EQ(lod_last, 0);
  EXPECT_EQ(lod_frames[0], counted[0] + 1);
  std::vector<u32> with_null = f.back;
  frame_stats no_battery = stats_at(0);
  no_battery.battery = -1;
  f.draw(&no_battery);
  EXPECT_EQ(std::memcmp(with_null.data(), f.back.data(), f.back.size() * sizeof(u32)), 0);
  frame_stats low = stats_at(0);
  low.battery = 9;
  f.draw(&low);
  EXPECT_NE(std::memcmp(with_null.data(), f.back.data(), f.back.size() * sizeof(u32)), 0);  // "BAT 9%"
  for (i32 lod : {1, 2, 5, -3}) {
    frame_stats s = stats_at(lod);
    f.draw(&s);
    EXPECT_EQ(lod_last, lod > 2 ? 2 : (lod < 0 ? 0 : lod));
  }
  EXPECT_EQ(lod_frames[0], counted[0] + 4);
  EXPECT_EQ(lod_frames[1], counted[1] + 1);
  EXPECT_EQ(lod_frames[2], counted[2] + 2);
}

// One frame above 190000 ops at level 0 holds the next 60 playfield frames
// at level 1 (counted as raised); menu and pause frames leave the guard
// alone; at level 1 a frame above 150000 ops arms it again.
TEST(frame_dispatch, peak_guard) {
  frame_fixture heavy;
  crowded_run(heavy.g, 0, 30);
  // Every particle alive on screen makes the crowded frame heavier still.
  for (int i = 0; i < 400; i++) {
    particle& p = heavy.g->particle[i];
    p.x = (f32)heavy.g->cam_x + 20.0f + (f32)(i % 20) * 30.0f;
    p.y = (f32)heavy.g->cam_y + 60.0f + (f32)(i / 20) * 20.0f;
    p.life = p.life_max = 1.0f;
    p.colour = 0x80A0FF;
  }
  for (int i = 0; i < 24; i++) {
    fx_ring& r = heavy.g->fx_ring[i];
    r.kind = RING_NOVA;
    r.x = (f32)heavy.g->cam_x + 320.0f;
    r.y = (f32)heavy.g->cam_y + 260.0f;
    r.r = 40.0f + 8.0f * (f32)i;
    r.r_max = 400.0f;
    r.t = 0.2f;
    r.dur = 0.5f;
    r.colour = 0x80FF80;
  }
  frame_fixture light;
  started_run(light.g);
  light.c->peak_guard = 0;
  frame_stats l0 = stats_at(0), l1 = stats_at(1);

  // The crowded frame, drawn with the light fixture's cache.
  screen_cache_update(heavy.g, light.c);
  u32 ops = draw_frame(heavy.g, light.c, &l0, light.back.data());
  ASSERT_GT(ops, (u32)PEAK_GUARD_OPS);
  EXPECT_EQ(lod_last, 0);
  EXPECT_EQ(light.c->peak_guard, 60);

  u32 raised = peak_guard_frames;
  for (int i = 0; i < 30; i++) {
    ASSERT_LT(light.draw(&l0), (u32)PEAK_GUARD_OPS_RAISED);
    EXPECT_EQ(lod_last, 1) << i;
  }
  // Pages that are not the playfield neither count down nor count as raised.
  for (u32 screen : {SCREEN_SHOP, SCREEN_TITLE}) {
    light.g->screen = screen;
    light.draw(&l0);
  }
  light.g->screen = SCREEN_RUN;
  light.g->overlay = OVERLAY_PAUSED;
  light.draw(&l0);
  light.g->overlay = OVERLAY_NONE;
  EXPECT_EQ(light.c->peak_guard, 30);
  for (int i = 0; i < 30; i++) {
    light.draw(&l0);
    EXPECT_EQ(lod_last, 1) << i;
  }
  EXPECT_EQ(peak_guard_frames, raised + 60);
  EXPECT_EQ(light.c->peak_guard, 0);
  light.draw(&l0);
  EXPECT_EQ(lod_last, 0);
  EXPECT_EQ(peak_guard_frames, raised + 60);

  // At level 1 the lower threshold: the crowded frame at level 1 re-arms it.
  screen_cache_update(heavy.g, light.c);
  ops = draw_frame(heavy.g, light.c, &l1, light.back.data());
  ASSERT_GT(ops, (u32)PEAK_GUARD_OPS_RAISED);
  EXPECT_EQ(light.c->peak_guard, 60);
  EXPECT_EQ(peak_guard_frames, raised + 60);  // asked for level 1: not raised by the guard
}
