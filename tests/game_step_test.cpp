#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/game_queries.h"
#include "game/game_state.h"
#include "game/game_step.h"

namespace {

std::unique_ptr<game_state> in_run(u32 rmode) {
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof *g);
  g->screen = SCREEN_RUN;
  g->rmode = rmode;
  g->menu_hold = -1;
  g->snap.snap_serial = 7;
  g->gold = 55;
  g->hp = g->hp_max = 100.0f;
  g->god = 1;  // these tests are about the state machine, not survival
  return g;
}

// A chest holding one evolution, its reveal skipped, waiting for A.
std::unique_ptr<game_state> evolution_chest_open() {
  auto g = in_run(RMODE_CHEST);
  g->chest_n = 1;
  g->chest_it[0] = 256;
  g->chest_skip = 1;
  g->rmode_tick = 30;
  return g;
}

void step(game_state* g, u32 pressed = 0, u32 down = 0) {
  frame_info f = {0x1234u, 20261214};
  game_step(g, &f, key_word((key_mask)(down | pressed), (key_mask)pressed));
}

TEST(game_step, start_opens_paused_only_in_playing_levelup_and_chest) {
  struct start_case {
    u32 rmode;
    bool pauses;
  };
  const start_case cases[] = {{RMODE_PLAYING, true},  {RMODE_LEVELUP_LEAD, false}, {RMODE_LEVELUP, true},
                              {RMODE_DYING, false},   {RMODE_RESULTS, false},      {RMODE_CHEST, true}};
  for (const start_case& c : cases) {
    auto g = in_run(c.rmode);
    step(g.get(), KEY_BIT_START);
    EXPECT_EQ(g->overlay, c.pauses ? (u32)OVERLAY_PAUSED : (u32)OVERLAY_NONE) << c.rmode;
    EXPECT_EQ(g->pause_gen, c.pauses ? 1u : 0u) << c.rmode;
    // Opening PAUSED takes a durable checkpoint with the run's gold pending.
    EXPECT_EQ(g->io_req & (IO_CHECKPOINT | IO_DURABLE), c.pauses ? (IO_CHECKPOINT | IO_DURABLE) : 0u) << c.rmode;
    EXPECT_EQ(g->meta.pending, c.pauses ? 1u : 0u) << c.rmode;
    if (c.pauses) {
      EXPECT_EQ(g->meta.pending_serial, 7u);
      EXPECT_EQ(g->meta.pending_gold, 55u);
    }
  }
}

TEST(game_step, paused_resumes_through_ready_for_60_ticks_and_repels_once_per_600) {
  auto g = in_run(RMODE_PLAYING);
  g->run_tick = 1000;
  step(g.get(), KEY_BIT_START);
  ASSERT_EQ(g->overlay, (u32)OVERLAY_PAUSED);
  step(g.get(), KEY_BIT_B);
  ASSERT_EQ(g->overlay, (u32)OVERLAY_READY);
  for (int i = 1; i < 60; i++) step(g.get());
  EXPECT_EQ(g->overlay, (u32)OVERLAY_READY);
  EXPECT_EQ(g->run_tick, 1000u);  // the run stands still under the overlay
  step(g.get());
  EXPECT_EQ(g->overlay, (u32)OVERLAY_NONE);
  EXPECT_EQ(g->ready_next, 1600u);
  EXPECT_EQ(g->run_tick, 1001u);  // READY's last tick is a run tick too
  // A second READY soon after does not push again.
  step(g.get(), KEY_BIT_START);
  step(g.get(), KEY_BIT_START);
  for (int i = 0; i < 60; i++) step(g.get());
  EXPECT_EQ(g->overlay, (u32)OVERLAY_NONE);
  EXPECT_EQ(g->ready_next, 1600u);
  // START during READY goes back to PAUSED.
  step(g.get(), KEY_BIT_START);
  step(g.get(), KEY_BIT_B);
  step(g.get(), KEY_BIT_START);
  EXPECT_EQ(g->overlay, (u32)OVERLAY_PAUSED);
}

TEST(game_step, lead_becomes_levelup_at_16_and_dying_becomes_results_at_90) {
  auto g = in_run(RMODE_LEVELUP_LEAD);
  for (int i = 0; i < 15; i++) step(g.get());
  EXPECT_EQ(g->rmode, (u32)RMODE_LEVELUP_LEAD);
  step(g.get());
  EXPECT_EQ(g->rmode, (u32)RMODE_LEVELUP);
  EXPECT_EQ(g->rmode_tick, 0u);
  EXPECT_EQ(g->page_gen, 1u);
  EXPECT_EQ(g->run_tick, 16u);

  struct dying_case {
    u32 no_save, stress, io;
  };
  const dying_case cases[] = {{0, 0, IO_LAST_RUN}, {1, 0, 0}, {0, 1, 0}};
  for (const dying_case& c : cases) {
    auto d = in_run(RMODE_DYING);
    d->no_save = c.no_save;
    d->stress = c.stress;
    for (int i = 0; i < 89; i++) step(d.get(), KEY_BIT_START);  // START does nothing while dying
    EXPECT_EQ(d->rmode, (u32)RMODE_DYING);
    EXPECT_EQ(d->overlay, (u32)OVERLAY_NONE);
    step(d.get());
    EXPECT_EQ(d->rmode, (u32)RMODE_RESULTS);
    EXPECT_EQ(d->results_gen, 1u);
    EXPECT_EQ(d->io_req, c.io) << c.no_save << c.stress;
  }
}

TEST(game_step, results_keys_count_from_tick_49) {
  auto g = in_run(RMODE_RESULTS);
  for (int i = 0; i < 48; i++) step(g.get(), KEY_BIT_B);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->run_tick, 48u);
  step(g.get(), KEY_BIT_B);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);

  auto x = in_run(RMODE_RESULTS);
  x->rmode_tick = 48;
  step(x.get(), KEY_BIT_X);
  EXPECT_EQ(x->screen, (u32)SCREEN_SHOP);
  EXPECT_EQ(x->menu_gen, 1u);

  // "Again" with a suspended run on file goes to the title's abandon prompt.
  auto a = in_run(RMODE_RESULTS);
  a->rmode_tick = 48;
  a->sav_state = 1;
  step(a.get(), KEY_BIT_A);
  EXPECT_EQ(a->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(a->title_ask, 1u);
}

TEST(game_step, levelup_and_chest_pages_checkpoint_once_at_their_second_tick) {
  struct page_case {
    u32 rmode, no_save, stress, checkpoints;
  };
  const page_case cases[] = {{RMODE_LEVELUP, 0, 0, 1}, {RMODE_CHEST, 0, 0, 1}, {RMODE_LEVELUP, 1, 0, 0},
                             {RMODE_CHEST, 0, 1, 0},   {RMODE_PLAYING, 0, 0, 0}};
  for (const page_case& c : cases) {
    auto g = in_run(c.rmode);
    g->no_save = c.no_save;
    g->stress = c.stress;
    g->offer_n = 3;
    u32 taken = 0;
    for (int i = 0; i < 40; i++) {
      step(g.get());
      if (g->io_req & IO_CHECKPOINT) {
        taken++;
        EXPECT_EQ(g->rmode_tick, 2u);
        EXPECT_EQ(g->io_req & IO_DURABLE, 0u);
      }
      g->io_req = 0;
    }
    EXPECT_EQ(taken, c.checkpoints) << c.rmode << " " << c.no_save << " " << c.stress;
  }
}

TEST(game_step, levelup_takes_an_offer_after_the_lock) {
  auto g = in_run(RMODE_LEVELUP);
  g->lv_pending = 2;
  g->offer_n = 3;
  for (int i = 0; i < 18; i++) step(g.get(), KEY_BIT_A);  // locked for 18 ticks
  EXPECT_EQ(g->taken, 0u);
  step(g.get(), KEY_BIT_A);
  EXPECT_EQ(g->taken, 1u);
  EXPECT_EQ(g->lv_pending, 1u);
  EXPECT_EQ(g->rmode, (u32)RMODE_LEVELUP);  // a new page for the level still pending
  EXPECT_EQ(g->rmode_tick, 0u);
  for (int i = 0; i < 19; i++) step(g.get(), KEY_BIT_A);
  EXPECT_EQ(g->taken, 2u);
  EXPECT_EQ(g->rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(g->nova_buf, -30);
}

TEST(game_step, chest_first_a_skips_the_reveal_and_the_second_collects) {
  auto g = in_run(RMODE_CHEST);
  g->chest_n = 1;
  for (int i = 0; i < 18; i++) step(g.get(), KEY_BIT_A);
  EXPECT_EQ(g->chest_skip, 0u);
  step(g.get(), KEY_BIT_A);
  EXPECT_EQ(g->chest_skip, 19u);
  EXPECT_EQ(g->rmode, (u32)RMODE_CHEST);
  step(g.get(), KEY_BIT_A);
  EXPECT_EQ(g->rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(g->nova_buf, -30);
  EXPECT_GE(g->invuln, 0.2f);
}

// An evolution in the chest: the white wave "0, 240, 0.6, 7, 2" and eight
// bursts of 10 through the budget, counted from this tick only.
TEST(game_step, chest_evolution_bursts_follow_the_particle_budget) {
  struct burst_case {
    i32 parts;
    u32 stale_spawned;
    u32 spawned;
  };
  const burst_case cases[] = {{0, 0, 80}, {0, 90, 80}, {301, 90, 40}};
  for (const burst_case& c : cases) {
    auto g = evolution_chest_open();
    g->parts = c.parts;
    g->part_new = c.stale_spawned;  // left by the PLAYING tick that found the chest
    step(g.get(), KEY_BIT_A);
    ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);
    EXPECT_EQ(g->part_new, c.spawned) << c.parts << " " << c.stale_spawned;
    EXPECT_EQ(g->fx_wave[0].style, 2u);
    EXPECT_EQ(g->fx_wave[0].flag, 0u);
    EXPECT_FLOAT_EQ(g->fx_wave[0].r_to, 240.0f);
    EXPECT_FLOAT_EQ(g->fx_wave[0].delay, 7.0f);
  }
}

// The evolution shake adds 0.3 through this tick's trauma budget, not what
// was left of the budget of the PLAYING tick that found the chest.
TEST(game_step, chest_evolution_shake_counts_from_this_tick) {
  struct shake_case {
    f32 trauma, stale_tick, expect;
  };
  const shake_case cases[] = {{0.0f, 0.0f, 0.3f}, {0.2f, 0.6f, 0.5f}, {0.2f, 0.45f, 0.5f}, {0.9f, 0.6f, 1.0f}};
  for (const shake_case& c : cases) {
    auto g = evolution_chest_open();
    g->trauma = c.trauma;
    g->trauma_tick = c.stale_tick;
    step(g.get(), KEY_BIT_A);
    ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);
    EXPECT_FLOAT_EQ(g->trauma, c.expect) << c.trauma << " " << c.stale_tick;
    EXPECT_FLOAT_EQ(g->trauma_tick, 0.3f) << c.trauma << " " << c.stale_tick;
  }
  // Without an evolution the chest adds no shake.
  auto g = in_run(RMODE_CHEST);
  g->chest_n = 1;
  g->chest_skip = 1;
  g->rmode_tick = 30;
  g->trauma = 0.2f;
  step(g.get(), KEY_BIT_A);
  ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(g->trauma, 0.2f);
}

// A run file can hold any rmode. One outside 0..5 reads as PLAYING, so it
// must also play as PLAYING: the player moves, START pauses, main may pause.
TEST(game_step, unknown_rmode_plays_as_it_reads) {
  for (u32 rmode : {6u, 7u, 255u, 0x80000000u, 0xFFFFFFFFu}) {
    auto g = in_run(rmode);
    g->move = 150.0f;
    EXPECT_EQ(game_mode_index(g.get()), 1u) << rmode;
    step(g.get(), 0, KEY_BIT_RIGHT);
    EXPECT_EQ(g->rmode, (u32)RMODE_PLAYING) << rmode;
    EXPECT_EQ(game_mode_index(g.get()), 1u) << rmode;
    EXPECT_GT(g->x, 0.0f) << rmode;
    EXPECT_EQ(game_can_pause(g.get()), 1) << rmode;
    step(g.get(), KEY_BIT_START);
    EXPECT_EQ(g->overlay, (u32)OVERLAY_PAUSED) << rmode;
  }
  // Restored straight into PAUSED: the run plays once READY is over.
  auto p = in_run(9);
  p->move = 150.0f;
  p->overlay = OVERLAY_PAUSED;
  step(p.get(), KEY_BIT_B);
  for (int i = 0; i < 70; i++) step(p.get(), 0, KEY_BIT_RIGHT);
  EXPECT_EQ(p->overlay, (u32)OVERLAY_NONE);
  EXPECT_EQ(p->rmode, (u32)RMODE_PLAYING);
  EXPECT_GT(p->x, 0.0f);
}

TEST(game_step, select_toggles_perf_outside_the_title_with_l2) {
  auto g = in_run(RMODE_PLAYING);
  step(g.get(), KEY_BIT_SELECT);
  EXPECT_EQ(g->perf, 1u);
  EXPECT_EQ(g->meta.opt[OPT_PERF], 1u);
  EXPECT_EQ(g->meta_dirty, 1u);
  g->screen = SCREEN_TITLE;
  step(g.get(), KEY_BIT_SELECT, KEY_BIT_L2);
  EXPECT_EQ(g->perf, 1u);
  step(g.get(), KEY_BIT_SELECT);
  EXPECT_EQ(g->perf, 0u);
}

}  // namespace
