/*
 * Checks the dawn that ends a night, the warning before each eclipse and the end of a run, each
 * test building its game_state from a run_fixture, setting a few fields, calling begin_dawn,
 * eclipse_warning, update_rings or end_run, and reading the state back. Most tests walk a table of
 * rows, one case per row. begin_dawn is expected to add the wave ring, the title card and the
 * clear bonus, to clear the night's jobs, spawn debt and boss state, and to record the chapters of
 * nights 3 and 4. end_run is expected to show the results and commit the run's gold at most once.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/dawn.h"
#include "game/enemies.h"
#include "game/rings.h"
#include "game/run_end.h"
#include "tests/enemy_fixture.h"

// The bonus follows the mode alone (250 for STANDARD, 150 for QUICK, whatever the stage), while
// the subtitle follows the stage, with stages 0 and 1 sharing one line.
TEST(dawn, begins_with_the_wave_the_card_and_the_clear_bonus) {
  struct row {
    u32 stage, run_mode, novas;
    u32 bonus;
    const char* subtitle;
  };
  const row rows[] = {
      {0, RUN_STANDARD, 0, 250, "the night is over"},
      {1, RUN_QUICK, 2, 150, "the night is over"},
      {3, RUN_STANDARD, 0, 250, "the water finds its way"},
      {4, RUN_QUICK, 1, 150, "something new can grow"},
  };
  for (const row& r : rows) {
    run_fixture f(r.stage);
    game_state* g = f.g;
    // Greed is held at 1.0, and with it the expected gold equals the listed bonus.
    g->greed = 1.0f;
    g->run_mode = r.run_mode;
    g->novas = r.novas;
    // The player's x is where the wave ring is expected to be centred, checked below as
    // fx_ring[0].x.
    g->x = 30.0f;
    g->rings_this_tick = 8;  // the dawn wave is never held back
    // A job, a night job kind, spawn debt and a boss state and fuse are all made nonzero, so the
    // checks can see begin_dawn zero each of them.
    g->jobs = 2;
    g->night_job[1].kind = 3;
    g->spawn_debt = 9;
    i32 boss = enemy_spawn(g, EN_WARDEN, 300, 0);
    enemy_make_boss(g, (u32)boss);
    g->enemy_slot[boss].state = 1;
    g->enemy_slot[boss].fuse = 0.5f;
    begin_dawn(g);
    EXPECT_EQ(g->dawn, 1u);
    EXPECT_EQ(g->cleared, 1u);
    // The no-nova flag is set only for a clear with zero novas used; the rows with 2 and 1 novas
    // expect 0.
    EXPECT_EQ(g->no_nova_clear, r.novas == 0 ? 1u : 0u);
    EXPECT_EQ(g->fx_ring[0].kind, (u32)RING_DAWN);
    EXPECT_EQ(g->fx_ring[0].r_max, 600.0f);
    EXPECT_EQ(g->fx_ring[0].x, 30.0f);
    EXPECT_STREQ((const char*)g->title_card.text, "DAWN");
    EXPECT_STREQ((const char*)g->title_card.text2, r.subtitle);
    EXPECT_EQ(g->title_card.hold, 120u);
    EXPECT_EQ(g->gold, r.bonus);
    EXPECT_EQ(g->gold_clear, r.bonus);
    EXPECT_EQ(g->popup[0].number, 1u);
    EXPECT_EQ(g->backdrop, 3u);
    EXPECT_EQ(g->jobs, 0u);
    EXPECT_EQ(g->night_job[1].kind, 0u);
    EXPECT_EQ(g->spawn_debt, 0u);
    EXPECT_EQ(g->enemy_slot[boss].state, 0u);
    EXPECT_EQ(g->enemy_slot[boss].fuse, 0.0f);
    EXPECT_EQ(g->warp_t, 1.2f);
    EXPECT_EQ(g->flash_colour, 0x504632u);
  }
}

// A full pool and a full queue on the dawn tick: the wave takes the slot of
// the widest live ring (the lower slot of two equal ones), which ends as any
// ring ends; nothing waits, nothing is dropped, and the boss still falls.
TEST(dawn, wave_takes_the_widest_ring_when_pool_and_queue_are_full) {
  run_fixture f;
  game_state* g = f.g;
  g->greed = 1.0f;
  // Thirty-two spawns fill the pool; the radii set next are all different (10 to 41), so the
  // widest ring is chosen by radius alone.
  for (u32 i = 0; i < 32; i++) spawn_ring(g, RING_PUSH, 0, 0, -1, 0, 0, 180.0f, 100.0f, 0.0f);
  for (u32 i = 0; i < 32; i++) g->fx_ring[i].r = 10.0f + (f32)i;
  // Slots 5 and 9 tie as the widest, so the lower slot 5 must be taken. Making it a NOVA also
  // checks that the replaced ring runs the ending a NOVA ring gets.
  g->fx_ring[5].r = g->fx_ring[9].r = 150.0f;
  g->fx_ring[5].kind = RING_NOVA;
  // With the pool full, these sixteen spawns are expected to go to the queue; the asserts confirm
  // that none were dropped before dawn.
  for (u32 i = 0; i < 16; i++) spawn_ring(g, RING_PUSH, 0, 0, -1, 0, 0, 180.0f, 0.35f, 0.0f);
  ASSERT_EQ(g->ring_queue_n, 16u);
  ASSERT_EQ(g->ring_drops, 0u);
  i32 elite = enemy_spawn(g, EN_SHADE, 5000, 0);
  // The elite carries a nova mark only so the test can see it cleared once the NOVA in slot 5 is
  // replaced.
  g->enemy_slot[elite].flags |= EF_NOVA_MARK;
  i32 boss = enemy_spawn(g, EN_WARDEN, 3000, 0);
  enemy_make_boss(g, (u32)boss);
  g->enemy_slot[boss].state = 1;
  // The run tick is read back as the wave's born tick.
  g->run_tick = 100;
  g->rings_this_tick = 8;

  begin_dawn(g);
  const fx_ring* w = &g->fx_ring[5];
  EXPECT_EQ(w->kind, (u32)RING_DAWN);
  EXPECT_EQ(w->born, 100u);
  EXPECT_EQ(w->r, 0.0f);
  EXPECT_EQ(w->r_max, 600.0f);
  EXPECT_EQ(g->fx_ring[9].kind, (u32)RING_PUSH);
  EXPECT_EQ(g->fx_ring[9].r, 150.0f);
  EXPECT_EQ(g->ring_queue_n, 16u);
  EXPECT_EQ(g->ring_drops, 0u);
  // The NOVA it replaced ended: its marks on the enemies are gone.
  EXPECT_FALSE(g->enemy_slot[elite].flags & EF_NOVA_MARK);
  EXPECT_EQ(g->enemy_slot[boss].state, 0u);

  // The boss falls in the update whose age reaches 1.2 s: the 73rd, as 72
  // float sixtieths sum to just under 1.2.
  for (u32 i = 0; i < 73; i++) {
    EXPECT_FALSE(g->enemy_slot[boss].flags & EF_DEAD) << i;
    g->run_tick += 1;
    g->rings_this_tick = 0;
    g->dawn_bursts = 0;
    update_rings(g, 1.0f / 60.0f);
  }
  EXPECT_TRUE(g->enemy_slot[boss].flags & EF_DEAD);
  EXPECT_EQ(g->ring_drops, 0u);
}

// Night 3 maps to bit 3 and night 4 to bit 4. The rows show that a stress run or night 2 records
// nothing, a QUICK run records the chapter but no standard clear, and a chapter already restored
// is recorded again without a banner.
TEST(dawn, chapters_of_nights_3_and_4_are_recorded_at_once) {
  struct row {
    u32 stage, run_mode, ng_plus, meta_ng_plus, restored_before, stress, no_save;
    u32 restored, standard, ng_cleared;
    const char* line1;
    const char* line2;
  };
  const u32 b3 = 1u << 3, b4 = 1u << 4;
  const row rows[] = {
      {3, RUN_STANDARD, 0, 0, 0, 0, 0, b3, b3, 0, "In the shallow pool,", "something hatches."},
      {4, RUN_QUICK, 0, 0, 0, 0, 0, b4, 0, 0, "The branch is lighter.", "Beneath it, a seed opens."},
      {4, RUN_STANDARD, 0, 0, b4, 0, 0, b4, b4, 0, nullptr, nullptr},  // a second clear: no banner
      {3, RUN_STANDARD, 2, 2, 0, 0, 0, b3, b3, b3, "In the shallow pool,", "something hatches."},
      {3, RUN_QUICK, 2, 2, 0, 0, 0, b3, 0, 0, "In the shallow pool,", "something hatches."},  // NG+ needs STANDARD
      {3, RUN_STANDARD, 1, 2, 0, 0, 1, b3, b3, 0, "In the shallow pool,", "something hatches."},
      {2, RUN_STANDARD, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
      {3, RUN_STANDARD, 0, 0, 0, 1, 0, 0, 0, 0, nullptr, nullptr},
  };
  for (const row& r : rows) {
    run_fixture f(r.stage);
    game_state* g = f.g;
    g->run_mode = r.run_mode;
    g->ng_plus = r.ng_plus;
    g->meta.meta_ng_plus = r.meta_ng_plus;
    g->meta.restored_chapters = r.restored_before;
    g->stress = r.stress;
    g->no_save = r.no_save;
    begin_dawn(g);
    // Only a label for failure messages: rows without a banner have no line1.
    const char* what = r.line1 ? r.line1 : "no banner";
    EXPECT_EQ(g->meta.restored_chapters, r.restored) << what << " stage " << r.stage;
    EXPECT_EQ(g->meta.standard_clears, r.standard) << what;
    EXPECT_EQ(g->meta.ng_cleared, r.ng_cleared) << what;
    // The record is marked dirty exactly when a chapter bit is expected. A meta write is requested
    // only when, in addition, the run is not marked no_save.
    u32 recorded = r.restored != 0;
    EXPECT_EQ(g->meta_dirty, recorded);
    EXPECT_EQ((g->io_req & IO_META) != 0, recorded && !r.no_save);
    if (r.line1) {
      EXPECT_STREQ((const char*)g->banner.text, r.line1);
      EXPECT_STREQ((const char*)g->banner.text2, r.line2);
      EXPECT_EQ(g->banner.hold, 300u);
      EXPECT_EQ(g->banner.active, 1u);
    } else {
      EXPECT_EQ(g->banner.active, 0u);
    }
  }
}

// The rows show the first eclipse due at dawn_t 4, and each later one 60 s after the one before in
// STANDARD and 30 s after in QUICK. With one spawned, STANDARD's next is at 64, so 63 gives 0.5;
// QUICK's is at 34, so 33 gives 0.5. The warning rises from 0 at two seconds before to 1, and is
// -1 elsewhere, when not in a run, or after death.
TEST(dawn, eclipse_warning_ramps_over_the_two_seconds_before_each_eclipse) {
  struct row {
    u32 dawn, screen, died, run_mode, spawned;
    f32 dawn_t, warning;
  };
  const row rows[] = {
      {1, SCREEN_RUN, 0, RUN_STANDARD, 0, 3.0f, 0.5f},
      {1, SCREEN_RUN, 0, RUN_STANDARD, 0, 2.0f, 0.0f},
      {1, SCREEN_RUN, 0, RUN_STANDARD, 0, 1.9f, -1.0f},
      {1, SCREEN_RUN, 0, RUN_STANDARD, 0, 4.0f, -1.0f},  // due: no warning
      {1, SCREEN_RUN, 0, RUN_STANDARD, 1, 63.0f, 0.5f},
      {1, SCREEN_RUN, 0, RUN_QUICK, 1, 33.0f, 0.5f},
      {1, SCREEN_RUN, 0, RUN_QUICK, 2, 63.0f, 0.5f},
      {0, SCREEN_RUN, 0, RUN_STANDARD, 0, 3.0f, -1.0f},
      {1, SCREEN_TITLE, 0, RUN_STANDARD, 0, 3.0f, -1.0f},
      {1, SCREEN_RUN, 1, RUN_STANDARD, 0, 3.0f, -1.0f},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->dawn = r.dawn;
    g->screen = r.screen;
    g->died = r.died;
    g->run_mode = r.run_mode;
    g->eclipses_spawned = r.spawned;
    g->dawn_t = r.dawn_t;
    EXPECT_FLOAT_EQ(eclipse_warning(g), r.warning) << r.dawn_t << " spawned " << r.spawned;
  }
}

// A commit happens only when the snapshot serial is past the banked one and the run is not a
// stress run. no_save still commits but requests no IO, and IO_RESULTS joins IO_LAST_RUN only when
// committing.
TEST(run_end, results_and_the_one_commit) {
  struct row {
    u32 stress, no_save, serial, banked;
    u32 commits, io;
  };
  const row rows[] = {
      {0, 0, 6, 5, 1, IO_LAST_RUN | IO_RESULTS},
      {0, 0, 5, 5, 0, IO_LAST_RUN},  // already banked at death
      {0, 0, 0, 0, 0, IO_LAST_RUN},  // a run that is never banked
      {0, 1, 6, 5, 1, 0},
      {1, 0, 6, 5, 0, 0},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->stress = r.stress;
    g->no_save = r.no_save;
    g->snap.snap_serial = r.serial;
    g->meta.banked = r.banked;
    g->t = 321.5f;
    g->gold = 70;
    // Both save flags start at 1 so that a commit can be seen clearing them.
    g->sav_state = 1;
    g->save_failed = 1;
    end_run(g, 2);
    EXPECT_EQ(g->end_cause, 2u);
    EXPECT_EQ(g->t_end, 321.5f);
    EXPECT_EQ(g->rmode, (u32)RMODE_RESULTS);
    EXPECT_EQ(g->results_gen, 1u);
    EXPECT_EQ(g->io_req, r.io) << r.serial << " " << r.stress;
    EXPECT_EQ(g->title_gen, r.commits);
    // Each commit adds the run's 70 gold to the lasting gold, so a row with no commit leaves it at
    // 0.
    EXPECT_EQ(g->meta.meta_gold, r.commits * 70);
    EXPECT_EQ(g->sav_state, r.commits ? 0u : 1u);
    EXPECT_EQ(g->save_failed, r.commits ? 0u : 1u);
    // A second end finds the run banked.
    end_run(g, 3);
    EXPECT_EQ(g->title_gen, r.commits);
  }
}
