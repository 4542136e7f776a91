/*
 * Tests the queries that turn a game record into what a frame or the shutdown path needs: screen
 * shake and flash, rumble codes, whether pausing and CPU boost apply, live entity counts, the
 * stats and save summary lines, and the IO requests made on shutdown. Each test builds a record
 * with run_record, sets only the fields the query under test reads, and checks the result row by
 * row against a table. Queries that depend on a mode are fed every run mode, an overlay and other
 * screens, so a change to the mode rules shows up as a failing row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/game_queries.h"
#include "render/frame_dispatch.h"

namespace {

// A record on the run screen in the given rmode; callers then set the screen, overlay and option
// fields each row names.
std::unique_ptr<game_state> run_record(u32 rmode) {
  auto g = std::make_unique<game_state>();
  g->screen = SCREEN_RUN;
  g->rmode = rmode;
  return g;
}

}  // namespace

// Play, the levelup lead and dying pass the shake through: option 0 keeps (-3, 5), option 1 halves
// it toward zero (-1.5 to -1, 2.5 to 2), option 2 removes it unless stress is set. Level-up,
// chest, results, any overlay and other screens give none.
TEST(game_queries, shake_by_option_and_mode) {
  struct row {
    u32 screen, overlay, rmode, stress, option;
    i32 dx, dy;
  };
  const row rows[] = {
      {SCREEN_RUN, OVERLAY_NONE, RMODE_PLAYING, 0, 0, -3, 5},
      {SCREEN_RUN, OVERLAY_NONE, RMODE_PLAYING, 0, 1, -1, 2},  // 50 %: toward zero
      {SCREEN_RUN, OVERLAY_NONE, RMODE_PLAYING, 0, 2, 0, 0},
      {SCREEN_RUN, OVERLAY_NONE, RMODE_PLAYING, 1, 2, -3, 5},  // a stress run always shakes fully
      {SCREEN_RUN, OVERLAY_NONE, RMODE_LEVELUP_LEAD, 0, 0, -3, 5},
      {SCREEN_RUN, OVERLAY_NONE, RMODE_DYING, 0, 1, -1, 2},
      {SCREEN_RUN, OVERLAY_NONE, RMODE_LEVELUP, 0, 0, 0, 0},
      {SCREEN_RUN, OVERLAY_NONE, RMODE_CHEST, 0, 0, 0, 0},
      {SCREEN_RUN, OVERLAY_NONE, RMODE_RESULTS, 0, 0, 0, 0},
      {SCREEN_RUN, OVERLAY_PAUSED, RMODE_PLAYING, 0, 0, 0, 0},
      {SCREEN_RUN, OVERLAY_READY, RMODE_PLAYING, 0, 0, 0, 0},
      {SCREEN_TITLE, OVERLAY_NONE, RMODE_PLAYING, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    auto g = run_record(r.rmode);
    g->screen = r.screen;
    g->overlay = r.overlay;
    g->stress = r.stress;
    g->meta.opt[OPT_SHAKE] = r.option;
    g->shake_x = -3;
    g->shake_y = 5;
    i32 dx = 99, dy = 99;
    // No row sets a flash, so every row must report 0 over the 99 preset.
    u32 flash = 99;
    game_shake_flash(g.get(), &dx, &dy, &flash);
    EXPECT_EQ(dx, r.dx) << "rmode " << r.rmode << " option " << r.option;
    EXPECT_EQ(dy, r.dy) << "rmode " << r.rmode << " option " << r.option;
    EXPECT_EQ(flash, 0u);
  }
}

TEST(game_queries, flash_scaled_by_what_is_left) {
  auto g = run_record(RMODE_PLAYING);
  g->flash_colour = 0x464646;
  g->flash_left = 3;
  g->flash_len = 6;
  i32 dx, dy;
  u32 flash;
  g->meta.opt[OPT_FLASHES] = 1;
  game_shake_flash(g.get(), &dx, &dy, &flash);
  // flash_left 3 of flash_len 6 halves each byte: 0x46 is 70, half is 35, which is 0x23.
  EXPECT_EQ(flash, 0x232323u);
  g->meta.opt[OPT_FLASHES] = 0;  // FLASHES off
  game_shake_flash(g.get(), &dx, &dy, &flash);
  EXPECT_EQ(flash, 0u);
  g->stress = 1;  // the stress run flashes regardless
  game_shake_flash(g.get(), &dx, &dy, &flash);
  EXPECT_EQ(flash, 0x232323u);
  // With flash_len 0 there is nothing to scale by, so even a stress run gives 0.
  g->flash_len = 0;
  game_shake_flash(g.get(), &dx, &dy, &flash);
  EXPECT_EQ(flash, 0u);
}

// Level 0, a pause, a stress run and every mode but play, the levelup lead and dying give 0, as do
// the title and shop; in play, effect 0 gives -1. In these rows level 2 gives the effect itself
// and level 1 the effect plus 16 (2 to 18, 4 to 20).
TEST(game_queries, rumble_code_by_mode_and_level) {
  struct row {
    u32 screen, overlay, rmode, stress;
    int level, effect, code;
  };
  const row rows[] = {
      {SCREEN_RUN, 0, RMODE_PLAYING, 0, 2, 1, 1},
      {SCREEN_RUN, 0, RMODE_PLAYING, 0, 1, 2, 18},
      {SCREEN_RUN, 0, RMODE_PLAYING, 0, 0, 2, 0},
      {SCREEN_RUN, 0, RMODE_PLAYING, 0, 2, 0, -1},
      {SCREEN_RUN, 0, RMODE_PLAYING, 0, 1, 0, -1},
      {SCREEN_RUN, 0, RMODE_LEVELUP_LEAD, 0, 2, 3, 3},
      {SCREEN_RUN, 0, RMODE_DYING, 0, 1, 4, 20},
      {SCREEN_RUN, 0, RMODE_LEVELUP, 0, 2, 3, 0},
      {SCREEN_RUN, 0, RMODE_RESULTS, 0, 2, 4, 0},
      {SCREEN_RUN, 0, RMODE_CHEST, 0, 2, 0, 0},
      {SCREEN_RUN, OVERLAY_PAUSED, RMODE_PLAYING, 0, 2, 1, 0},
      {SCREEN_RUN, 0, RMODE_PLAYING, 1, 2, 2, 0},
      {SCREEN_TITLE, 0, RMODE_PLAYING, 0, 2, 0, 0},  // 0, not -1, on the title
      {SCREEN_SHOP, 0, RMODE_PLAYING, 0, 2, 0, 0},
  };
  for (const row& r : rows) {
    auto g = run_record(r.rmode);
    g->screen = r.screen;
    g->overlay = r.overlay;
    g->stress = r.stress;
    EXPECT_EQ(game_rumble_code(g.get(), r.level, r.effect), r.code)
        << "screen " << r.screen << " rmode " << r.rmode << " level " << r.level << " effect " << r.effect;
  }
  auto title = std::make_unique<game_state>();
  EXPECT_EQ(game_rumble_effect(title.get()), 0);
}

// Pausing needs plain play: a level-up page, a stress run or the READY overlay each refuse it. On
// the options screen the record is outside the run, and boost follows OPT_CPU_BOOST.
TEST(game_queries, pause_boost_and_outside_run) {
  auto g = run_record(RMODE_PLAYING);
  EXPECT_EQ(game_can_pause(g.get()), 1);
  EXPECT_EQ(game_outside_run(g.get()), 0);
  g->rmode = RMODE_LEVELUP;
  EXPECT_EQ(game_can_pause(g.get()), 0);
  g->rmode = RMODE_PLAYING;
  g->stress = 1;
  EXPECT_EQ(game_can_pause(g.get()), 0);
  g->stress = 0;
  g->overlay = OVERLAY_READY;
  EXPECT_EQ(game_can_pause(g.get()), 0);
  g->screen = SCREEN_OPTIONS;
  EXPECT_EQ(game_outside_run(g.get()), 1);
  EXPECT_EQ(game_wants_boost(g.get()), 0);
  g->meta.opt[OPT_CPU_BOOST] = 1;
  EXPECT_EQ(game_wants_boost(g.get()), 1);
}

TEST(game_queries, live_counts_skip_lanterns_and_dying_enemies) {
  auto g = run_record(RMODE_PLAYING);
  g->cam_x = 1000;
  g->cam_y = -200;
  g->parts = 17;
  g->fx_wave[3].dur = 0.3f;
  g->fx_wave[9].dur = 0.0f;
  g->fx_ring[0].kind = 1;
  g->fx_ring[31].kind = 6;
  struct foe {
    u32 type, flags;
    f32 x, y, r;
  };
  // Eight foes go in slots 0, 7 .. 49 with empty slots between; the foes' notes take the screen
  // position as x - cam_x and y - cam_y, so x 1300 lands at sx 300.
  const foe foes[] = {
      {1, 0, 1300, 0, 10},      // on screen
      {1, 0, 995, 0, 10},       // left edge, overlapping
      {1, 0, 990, 0, 10},       // just off the left (sx = -10 = -r)
      {2, 0, 1300, -162, 2},    // under the HUD rows: sy 38 is not above 40 - r
      {2, 0, 1300, 285, 8},     // bottom edge, overlapping
      {10, 0, 1300, 0, 10},     // lantern
      {3, 1, 1300, 0, 10},      // dead
      {4, 2, 5000, 5000, 10},   // elite, far away
  };
  for (u32 i = 0; i < sizeof foes / sizeof foes[0]; i++) {
    enemy_slot& e = g->enemy_slot[i * 7];
    e.type = foes[i].type;
    e.flags = foes[i].flags;
    e.x = foes[i].x;
    e.y = foes[i].y;
    e.r = foes[i].r;
  }
  g->projectile[5].kind = 2;
  g->projectile[150].kind = 5;
  g->motes_n = 400;
  g->mote[400].value = 2500;
  u32 out[7];
  // Expected: 17 parts, one wave with dur above 0, two rings with a kind, six enemies (the lantern
  // and the dead one left out, the far elite kept), three of them on screen, two projectiles and
  // 401 motes. The formatted line prints rings as rings+waves, 2+1.
  EXPECT_EQ(game_live_counts(g.get(), out), 2u);
  const u32 want[7] = {17, 1, 2, 6, 3, 2, 401};
  for (int i = 0; i < 7; i++) EXPECT_EQ(out[i], want[i]) << "entry " << i;
  char buf[128];
  game_format_live_counts(g.get(), buf, sizeof buf);
  EXPECT_STREQ(buf, "en 6 proj 2 motes 401 parts 17 rings 2+1");
}

TEST(game_queries, drop_stats_line) {
  auto g = run_record(RMODE_PLAYING);
  g->proj_drops = 3;
  g->ring_drops = 1;
  g->en_max = 288;
  g->kills = 1234;
  g->novas = 2;
  // The frame counters are the renderer's, counted by every frame any test
  // of this process drew: set for the check, then put back.
  uint32_t lod_kept[LOD_LEVELS], guard_kept = peak_guard_frames;
  std::memcpy(lod_kept, lod_frames, sizeof lod_kept);
  lod_frames[0] = 7;
  lod_frames[1] = 0;
  lod_frames[2] = 12;
  peak_guard_frames = 3;
  char buf[160];
  game_format_drop_stats(g.get(), buf, sizeof buf);
  EXPECT_STREQ(buf,
               "proj_drops 3; ring_drops 1; en_max 288; kills 1234; novas 2; frames at LOD 0/1/2 7/0/12 (peak guard 3)");
  std::memcpy(lod_frames, lod_kept, sizeof lod_kept);
  peak_guard_frames = guard_kept;
}

TEST(game_queries, save_summary_line) {
  auto g = std::make_unique<game_state>();
  g->meta.meta_gold = 1520;
  g->meta.serial = 12;
  g->meta.banked = 11;
  const struct {
    u32 sav_state;
    const char* text;
  } rows[] = {{1, "CONTINUE"}, {2, "older version"}, {0, "none"}, {7, "none"}};
  // States 1 and 2 have their own words; 0 and any other value, 7 here, print none.
  for (const auto& r : rows) {
    g->sav_state = r.sav_state;
    testing::internal::CaptureStdout();
    game_print_save_summary(g.get(), "/mnt/SDCARD/App/kolvarine");
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(line, std::string("save: meta.txt gold 1520 serial 12 banked 11; run.sav ") + r.text +
                        "; SCENE_LAYOUT bc36bf12 scene 167024 bytes; data /mnt/SDCARD/App/kolvarine\n");
  }
  // With no_save set the line drops the gold, serial and scene parts and keeps only the data path.
  g->no_save = 1;
  testing::internal::CaptureStdout();
  game_print_save_summary(g.get(), "/tmp/kv");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "save: none (no-save), data /tmp/kv\n");
}

// A live run mode (play, level-up, chest, a paused lead) asks for checkpoint, last run and durable
// write and marks the run's gold pending under its snap_serial; dying asks only for the last run.
// Meta is asked for where meta_dirty is set, except under no_save, which asks for nothing; a
// stress run drops the checkpoint.
TEST(game_queries, shutdown_requests_by_mode) {
  struct row {
    u32 screen, rmode, overlay, stress, no_save, meta_dirty;
    u32 io_req, pending;
  };
  const u32 live = IO_CHECKPOINT | IO_LAST_RUN | IO_DURABLE;
  const row rows[] = {
      {SCREEN_RUN, RMODE_PLAYING, 0, 0, 0, 0, live, 1},
      {SCREEN_RUN, RMODE_LEVELUP, 0, 0, 0, 1, live | IO_META, 1},
      {SCREEN_RUN, RMODE_CHEST, 0, 0, 0, 0, live, 1},
      {SCREEN_RUN, RMODE_LEVELUP_LEAD, OVERLAY_PAUSED, 0, 0, 0, live, 1},
      {SCREEN_RUN, RMODE_DYING, 0, 0, 0, 0, IO_LAST_RUN, 0},
      {SCREEN_RUN, RMODE_RESULTS, 0, 0, 0, 1, IO_META, 0},
      {SCREEN_RUN, RMODE_PLAYING, 0, 1, 0, 1, IO_META, 0},  // stress run: no checkpoint
      {SCREEN_RUN, RMODE_PLAYING, 0, 0, 1, 1, 0, 0},        // no-save: nothing
      {SCREEN_TITLE, RMODE_PLAYING, 0, 0, 0, 0, 0, 0},
      {SCREEN_SHOP, RMODE_PLAYING, 0, 0, 0, 1, IO_META, 0},
  };
  for (const row& r : rows) {
    auto g = run_record(r.rmode);
    g->screen = r.screen;
    g->overlay = r.overlay;
    g->stress = r.stress;
    g->no_save = r.no_save;
    g->meta_dirty = r.meta_dirty;
    // Fixed serial and gold so the pending copy can be checked in the rows that set pending.
    g->snap.snap_serial = 41;
    g->gold = 230;
    game_shutdown_requests(g.get());
    EXPECT_EQ(g->io_req, r.io_req) << "screen " << r.screen << " rmode " << r.rmode;
    EXPECT_EQ(g->meta.pending, r.pending) << "screen " << r.screen << " rmode " << r.rmode;
    if (r.pending) {
      EXPECT_EQ(g->meta.pending_serial, 41u);
      EXPECT_EQ(g->meta.pending_gold, 230u);
    }
  }
}
