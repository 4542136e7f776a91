#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/game_queries.h"
#include "game/level_curve.h"
#include "game/game_state.h"
#include "game/game_step.h"

namespace {

std::unique_ptr<game_state> record_in(u32 rmode) {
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
  auto g = record_in(RMODE_CHEST);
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
    auto g = record_in(c.rmode);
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
  auto g = record_in(RMODE_PLAYING);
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
  auto g = record_in(RMODE_LEVELUP_LEAD);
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
    auto d = record_in(RMODE_DYING);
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
  auto g = record_in(RMODE_RESULTS);
  for (int i = 0; i < 48; i++) step(g.get(), KEY_BIT_B);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->run_tick, 48u);
  step(g.get(), KEY_BIT_B);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);

  auto x = record_in(RMODE_RESULTS);
  x->rmode_tick = 48;
  step(x.get(), KEY_BIT_X);
  EXPECT_EQ(x->screen, (u32)SCREEN_SHOP);
  EXPECT_EQ(x->menu_gen, 1u);

  // "Again" with a suspended run on file goes to the title's abandon prompt.
  auto a = record_in(RMODE_RESULTS);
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
    auto g = record_in(c.rmode);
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
  auto g = record_in(RMODE_LEVELUP);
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
  auto g = record_in(RMODE_CHEST);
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
  auto g = record_in(RMODE_CHEST);
  g->chest_n = 1;
  g->chest_skip = 1;
  g->rmode_tick = 30;
  g->trauma = 0.2f;
  step(g.get(), KEY_BIT_A);
  ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(g->trauma, 0.2f);
}

// One tick of a level-up page, from the state each row sets. The offers come
// from the loadout's own roll (three real offers unless a row says
// otherwise); what is checked is what the page does with the keys: the
// selection, the lock, banish mode, rerolls, skips and taking an offer.
TEST(game_step, levelup_page) {
  const u32 A = KEY_BIT_A, B = KEY_BIT_B, X = KEY_BIT_X, Y = KEY_BIT_Y, L1 = KEY_BIT_L1;
  const u32 UP = KEY_BIT_UP, DOWN = KEY_BIT_DOWN;
  struct page_case {
    const char* name;
    u32 tick = 30;  // rmode_tick before the tick
    u32 pressed = 0, down = 0;
    // start
    u32 sel = 0, offer_n = 3, offers[4] = {0, 1, 2, 0};
    u32 banish_mode = 0, lock0 = 0, rerolls = 0, skips = 0, banishes = 0, lv_pending = 1, tips = 0;
    i32 held = -1;  // an item already in weapon slot 0
    // after the tick
    u32 rmode = RMODE_LEVELUP, e_sel = 0, e_banish = 0, e_lock0 = 0, pages = 0, e_rerolls = 0, rerolled = 0;
    u32 e_skips = 0, skipped = 0, e_lv_pending = 1, taken = 0;
    u32 e_tick = 0;  // rmode_tick after on the same page, when not tick + 1
    bool tip = false, new_page = false;
  };
  const u32 top = 0xFFFFFFFFu, half = 0x80000000u;
  const page_case cases[] = {
      {.name = "no navigation before tick 13", .tick = 11, .pressed = DOWN},
      {.name = "down moves from tick 13", .tick = 12, .pressed = DOWN, .e_sel = 1},
      {.name = "down stops at the last offer", .pressed = DOWN, .sel = 2, .e_sel = 2},
      {.name = "up stops at the first offer", .pressed = UP},
      {.name = "a move in banish mode redraws the page", .pressed = DOWN, .banish_mode = 1, .banishes = 1,
       .e_sel = 1, .e_banish = 1, .pages = 1},
      {.name = "A is locked for 18 ticks", .tick = 17, .pressed = A},
      {.name = "A takes on tick 19 and the run plays on", .tick = 18, .pressed = A, .rmode = RMODE_PLAYING,
       .e_lv_pending = 0, .taken = 1},
      {.name = "A with a level still pending opens a new page", .pressed = A, .sel = 2, .offers = {5, 6, 7, 0},
       .lv_pending = 2,
       .e_sel = 0, .pages = 1, .e_lv_pending = 1, .taken = 1, .new_page = true},
      {.name = "a first weapon 1 shows the facing tip", .pressed = A, .sel = 1, .rmode = RMODE_PLAYING,
       .e_sel = 1, .e_lv_pending = 0, .taken = 1, .tip = true},
      {.name = "no tip for weapon 2 already held", .pressed = A, .sel = 2, .held = 2, .rmode = RMODE_PLAYING,
       .e_sel = 2, .e_lv_pending = 0, .taken = 1},
      {.name = "the tip shows once a run", .pressed = A, .sel = 1, .tips = 2, .rmode = RMODE_PLAYING, .e_sel = 1,
       .e_lv_pending = 0, .taken = 1},
      {.name = "holding A takes the only fallback offer", .down = A, .offer_n = 1, .offers = {21, 0, 0, 0},
       .rmode = RMODE_PLAYING, .e_lv_pending = 0, .taken = 1},
      {.name = "holding A takes no real offer", .down = A},
      {.name = "X rerolls and locks the keys again", .pressed = X, .sel = 3, .offer_n = 4, .offers = {5, 6, 7, 8},
       .banish_mode = 1, .rerolls = 2, .banishes = 1, .e_sel = 2, .e_lock0 = 31, .pages = 1, .e_rerolls = 1,
       .rerolled = 1},
      {.name = "X without rerolls does nothing", .pressed = X},
      {.name = "X with only the fallback offer does nothing", .pressed = X, .offer_n = 1, .offers = {21, 0, 0, 0},
       .rerolls = 2, .e_rerolls = 2},
      {.name = "Y skips the page", .pressed = Y, .skips = 1, .rmode = RMODE_PLAYING, .skipped = 1,
       .e_lv_pending = 0},
      {.name = "Y without skips does nothing", .pressed = Y},
      {.name = "L1 opens banish mode", .pressed = L1, .banishes = 1, .e_banish = 1, .pages = 1},
      {.name = "L1 closes banish mode", .pressed = L1, .banish_mode = 1, .banishes = 1, .pages = 1},
      {.name = "L1 without banishes does nothing", .pressed = L1},
      {.name = "L1 with only the fallback offer does nothing", .pressed = L1, .offer_n = 1,
       .offers = {21, 0, 0, 0}, .banishes = 1},
      {.name = "B leaves banish mode even while locked", .tick = 4, .pressed = B, .banish_mode = 1,
       .banishes = 1, .pages = 1},
      {.name = "A in banish mode banishes and locks the keys", .tick = 18, .pressed = A, .banish_mode = 1,
       .banishes = 1, .e_lock0 = 19, .pages = 1},
      {.name = "keys stay locked 18 ticks after a banish", .tick = 36, .pressed = A, .lock0 = 19, .e_lock0 = 19},
      {.name = "and come back on the 19th", .tick = 37, .pressed = A, .lock0 = 19, .rmode = RMODE_PLAYING,
       .e_lock0 = 19, .e_lv_pending = 0, .taken = 1},
      // A page left open 2^32 ticks: its clock folds back by half with the
      // lock, so the lock keeps its distance and nothing reads it as new.
      {.name = "the clock folds back at its top, a lock begun there with it", .tick = top, .pressed = A,
       .lock0 = top, .e_lock0 = half - 1, .e_tick = half},
      {.name = "a lock from before the top still holds 18 ticks", .tick = top, .pressed = A, .lock0 = top - 17,
       .e_lock0 = half - 18, .e_tick = half},
      {.name = "and ends on its 19th, across the top", .tick = top, .pressed = A, .lock0 = top - 18,
       .rmode = RMODE_PLAYING, .e_lock0 = half - 19, .e_lv_pending = 0, .taken = 1},
      {.name = "a page open since before the top takes A", .tick = top, .pressed = A, .lock0 = 1,
       .rmode = RMODE_PLAYING, .e_lv_pending = 0, .taken = 1},
      {.name = "and moves at once", .tick = top, .pressed = DOWN, .e_sel = 1, .e_tick = half},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = record_in(RMODE_LEVELUP);
    for (weapon_slot& w : g->weapon_slot) w.id = -1;
    for (passive_slot& p : g->passive_slot) p.id = -1;
    if (c.held >= 0) g->weapon_slot[0].id = c.held;
    g->rmode_tick = c.tick;
    g->level = 5;
    g->xp = 3.0f;
    g->snap.pool = 0x1FFFFFu;  // every item can come up
    g->luck = 1.0f;
    g->sel = c.sel;
    g->offer_n = c.offer_n;
    for (int i = 0; i < 4; i++) g->offers[i] = c.offers[i];
    g->banish_mode = c.banish_mode;
    g->lock0 = c.lock0;
    g->rerolls = c.rerolls;
    g->skips = c.skips;
    g->banishes = c.banishes;
    g->lv_pending = c.lv_pending;
    g->tips = c.tips;
    step(g.get(), c.pressed, c.down);
    EXPECT_EQ(g->rmode, c.rmode);
    EXPECT_EQ(g->sel, c.e_sel);
    EXPECT_EQ(g->banish_mode, c.e_banish);
    EXPECT_EQ(g->lock0, c.e_lock0);
    EXPECT_EQ(g->page_gen, c.pages);
    EXPECT_EQ(g->rerolls, c.e_rerolls);
    EXPECT_EQ(g->rerolled, c.rerolled);
    EXPECT_EQ(g->skips, c.e_skips);
    EXPECT_EQ(g->skipped, c.skipped);
    EXPECT_EQ(g->lv_pending, c.e_lv_pending);
    EXPECT_EQ(g->taken, c.taken);
    EXPECT_EQ(g->run_tick, 1u);
    EXPECT_EQ((g->tips & 2u) != 0, c.tip || (c.tips & 2u));
    EXPECT_STREQ((const char*)g->banner.text, c.tip ? "hold B = keep facing" : "");
    // A skip is worth a tenth of the level.
    EXPECT_EQ(g->xp, c.skipped ? 3.0f + 0.1f * xp_to_next_level(5) : 3.0f);
    if (c.rmode == RMODE_PLAYING) {
      EXPECT_EQ(g->rmode_tick, 0u);
      EXPECT_EQ(g->invuln, 0.2f);
      EXPECT_EQ(g->nova_buf, -30);
    } else if (c.new_page) {
      EXPECT_EQ(g->rmode_tick, 0u);
      EXPECT_EQ(g->offer_n, 3u);
      EXPECT_EQ(g->nova_buf, 0);
      EXPECT_EQ(g->menu_hold, -1);
    } else {
      EXPECT_EQ(g->rmode_tick, c.e_tick != 0 ? c.e_tick : c.tick + 1);
    }
  }
}

// ABANDON RUN on PAUSED: after dawn it ends the run at once (cause 3);
// before dawn it asks first, and only A on the prompt ends it (cause 2).
TEST(game_step, abandon_run) {
  struct abandon_case {
    const char* name;
    u32 cleared;
    u32 keys[2];  // pressed on two ticks, 0: none
    u32 overlay, ask, end_cause, rmode;
  };
  const abandon_case cases[] = {
      {"after dawn at once", 1, {KEY_BIT_A, 0}, OVERLAY_NONE, 0, 3, RMODE_RESULTS},
      {"before dawn asks", 0, {KEY_BIT_A, 0}, OVERLAY_PAUSED, 1, 0, RMODE_PLAYING},
      // The prompt's flag is left as it was; PAUSED clears it when it opens.
      {"A on the prompt ends the run", 0, {KEY_BIT_A, KEY_BIT_A}, OVERLAY_NONE, 1, 2, RMODE_RESULTS},
      {"B on the prompt keeps it", 0, {KEY_BIT_A, KEY_BIT_B}, OVERLAY_PAUSED, 0, 0, RMODE_PLAYING},
      {"START on the prompt keeps it", 0, {KEY_BIT_A, KEY_BIT_START}, OVERLAY_PAUSED, 0, 0, RMODE_PLAYING},
  };
  for (const abandon_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = record_in(RMODE_PLAYING);
    g->cleared = c.cleared;
    g->dawn = c.cleared;
    g->overlay = OVERLAY_PAUSED;
    g->pause_sel = 3;
    for (u32 k : c.keys) step(g.get(), k);
    EXPECT_EQ(g->overlay, c.overlay);
    EXPECT_EQ(g->abandon_ask, c.ask);
    EXPECT_EQ(g->end_cause, c.end_cause);
    EXPECT_EQ(g->rmode, c.rmode);
    EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  }
}

// SAVE & QUIT fills the title's copy of the run.sav header from the run:
// the time in whole milliseconds (0 unless above 0), the packed word
// ng_plus << 16 | stage << 8 | run_mode, and, only when no_nova_clear differs
// from "cleared without a NOVA", that flag in bits 24.. with version 4.
TEST(game_step, save_and_quit_packs_the_title_header) {
  struct header_case {
    f32 t;
    u32 ng_plus, stage, run_mode, cleared, novas, no_nova_clear, no_save;
    u32 t_ms, packed, version;
  };
  const header_case cases[] = {
      {83.5f, 0, 0, 0, 0, 0, 0, 0, 83500, 0x000000, 0},
      {600.25f, 2, 3, 1, 0, 0, 0, 0, 600250, 0x020301, 0},
      {900.5f, 1, 4, 0, 1, 0, 1, 0, 900500, 0x010400, 0},  // cleared without a NOVA, as expected
      {900.5f, 0, 2, 1, 1, 3, 0, 0, 900500, 0x000201, 0},  // cleared with NOVAs, as expected
      {900.5f, 0, 1, 0, 1, 0, 0, 0, 900500, 0x000100, 4},  // differs: version 4, top byte 0
      {12.0f, 0, 1, 1, 0, 0, 1, 0, 12000, 0x01000101, 4},
      {0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-3.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {NAN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {83.5f, 0, 3, 1, 0, 0, 0, 1, 83500, 0x000301, 0},  // without saves the copy is filled all the same
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " " << c.stage << " " << c.no_nova_clear << " " << c.no_save);
    auto g = record_in(RMODE_PLAYING);
    g->t = c.t;
    g->ng_plus = c.ng_plus;
    g->stage = c.stage;
    g->run_mode = c.run_mode;
    g->cleared = c.cleared;
    g->novas = c.novas;
    g->no_nova_clear = c.no_nova_clear;
    g->no_save = c.no_save;
    g->level = 17;
    g->kills = 4321;
    g->orb = 2;
    g->gold = 999;
    g->ready_next = 777;
    g->sav.sav_rec_runs = 55;  // a stale value from the file loaded at start
    g->overlay = OVERLAY_PAUSED;
    g->pause_sel = 2;
    step(g.get(), KEY_BIT_A);
    ASSERT_EQ(g->screen, (u32)SCREEN_TITLE);
    const run_save_header& h = g->sav;
    EXPECT_EQ(h.sav_serial, 7u);
    EXPECT_EQ(h.sav_t_ms, c.t_ms);
    EXPECT_EQ(h.sav_level, 17u);
    EXPECT_EQ(h.sav_kills, 4321u);
    EXPECT_EQ(h.sav_orb, 2u);
    EXPECT_EQ(h.sav_packed, c.packed);
    EXPECT_EQ(h.sav_version, c.version);
    EXPECT_EQ(h.sav_gold, 999u);
    EXPECT_EQ(h.sav_rec_runs, 0u);  // the copy is cleared before it is filled
    EXPECT_EQ(g->sav_state, 1u);
    EXPECT_EQ(g->ready_sus, 777u);
    EXPECT_EQ(g->io_req, c.no_save ? IO_LAST_RUN : (IO_CHECKPOINT | IO_DURABLE | IO_LAST_RUN));
  }
}

// A run file can hold any rmode. One outside 0..5 reads as PLAYING, so it
// must also play as PLAYING: the player moves, START pauses, main may pause.
TEST(game_step, unknown_rmode_plays_as_it_reads) {
  for (u32 rmode : {6u, 7u, 255u, 0x80000000u, 0xFFFFFFFFu}) {
    auto g = record_in(rmode);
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
  auto p = record_in(9);
  p->move = 150.0f;
  p->overlay = OVERLAY_PAUSED;
  step(p.get(), KEY_BIT_B);
  for (int i = 0; i < 70; i++) step(p.get(), 0, KEY_BIT_RIGHT);
  EXPECT_EQ(p->overlay, (u32)OVERLAY_NONE);
  EXPECT_EQ(p->rmode, (u32)RMODE_PLAYING);
  EXPECT_GT(p->x, 0.0f);
}

TEST(game_step, select_toggles_perf_outside_the_title_with_l2) {
  auto g = record_in(RMODE_PLAYING);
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
