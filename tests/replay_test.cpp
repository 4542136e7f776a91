// The replay checks, on every night in both durations: every later system
// must keep them green.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/effects.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/loadout.h"
#include "game/run_tick.h"
#include "platform/frame_types.h"
#include "tests/replay.h"

namespace {

// A wandering player who uses NOVAs, anchors and takes level-up offers.
std::vector<u32> wander_script() {
  std::vector<u32> keys;
  auto hold = [&](u32 down, u32 n) {
    for (u32 i = 0; i < n; i++) keys.push_back(key_word((key_mask)down, 0));
  };
  auto press = [&](u32 down, u32 pressed) { keys.push_back(key_word((key_mask)(down | pressed), (key_mask)pressed)); };
  hold(KEY_BIT_RIGHT, 45);
  press(KEY_BIT_RIGHT, KEY_BIT_A);
  hold(KEY_BIT_RIGHT | KEY_BIT_DOWN, 30);
  hold(KEY_BIT_LEFT | KEY_BIT_B, 25);
  press(0, KEY_BIT_X);
  hold(0, 20);
  hold(KEY_BIT_UP | KEY_BIT_L1, 15);
  press(KEY_BIT_UP, KEY_BIT_A);
  hold(KEY_BIT_LEFT | KEY_BIT_UP, 40);
  press(0, KEY_BIT_A);
  hold(KEY_BIT_DOWN, 33);
  return keys;
}

// Enough health to stay in the night for the whole check, a level-up, a
// NOVA, shake and stasis under way, and the night clock at 80 s, so the
// night's first event after its lanterns comes within the check. Health and
// regeneration come from power-up ranks, so that the stats every taken offer
// recomputes keep them.
void lively_run(game_state* g) {
  g->move_override = 150.0f;
  g->snap.power[PU_MAX_HP] = 190;   // 2000 hp
  g->snap.power[PU_RECOVERY] = 5;   // 0.5 hp a second
  recompute_stats(g);
  g->hp = 1200.0f;
  g->tl = 80.0f;
  g->t = g->run_mode ? 40.0f : 80.0f;
  g->charges = 3;
  g->xp = 30.0f;
  g->trauma = 0.4f;
  g->stasis = 3.0f;
}

// Every night in both durations, with the lights taken in turn.
const replay_start_args runs[] = {
    {0xC0FFEEu, 1, 0, 0, lively_run}, {77u, 3, 1, 0, lively_run},      {0x51DEu, 0, 0, 1, lively_run},
    {9001u, 2, 1, 1, lively_run},     {0xC0FFEEu, 1, 0, 2, lively_run}, {77u, 3, 1, 2, lively_run},
    {0xBEEFu, 0, 0, 3, lively_run},   {77u, 3, 1, 3, lively_run},       {0xFACEu, 2, 0, 4, lively_run},
    {31337u, 1, 1, 4, lively_run},
};

std::string run_name(const replay_start_args& a) {
  return "night " + std::to_string(a.night) + (a.run_mode ? " QUICK" : " STANDARD");
}

// The run plays the night and duration it was started with.
void expect_night(const game_state* g, const replay_start_args& a) {
  EXPECT_EQ(g->stage, a.night) << run_name(a);
  EXPECT_EQ(g->run_mode, a.run_mode) << run_name(a);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN) << run_name(a);
}

}  // namespace

TEST(replay, same_seed_and_script_give_same_hashes) {
  std::vector<u32> keys = wander_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  std::set<u64> seen;
  for (const replay_start_args& args : runs) {
    SCOPED_TRACE(run_name(args));
    auto a = std::make_unique<game_state>();
    auto b = std::make_unique<game_state>();
    replay_start(a.get(), &args);
    expect_night(a.get(), args);
    replay_step(a.get(), &script, 0, 1500);
    expect_night(a.get(), args);
    replay_hashes ha = replay_hashes_of(a.get());
    replay_hashes hb = replay_run(b.get(), &args, &script, 1500);
    EXPECT_EQ(ha, hb);
    // A different seed or script gives another run.
    auto c = std::make_unique<game_state>();
    replay_start_args other = args;
    other.seed ^= 1;
    EXPECT_NE(replay_run(c.get(), &other, &script, 1500).run, ha.run);
    EXPECT_NE(replay_run(c.get(), &args, nullptr, 1500).run, ha.run);
    seen.insert(ha.run);
  }
  EXPECT_EQ(seen.size(), std::size(runs));  // each night and duration is a run of its own
}

TEST(replay, run_part_copied_into_fresh_record_continues_the_same) {
  std::vector<u32> keys = wander_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  for (const replay_start_args& args : runs) {
    for (u32 split : {1u, 47u, 400u}) {
      auto a = std::make_unique<game_state>();
      auto b = std::make_unique<game_state>();
      replay_start(a.get(), &args);
      replay_step(a.get(), &script, 0, split);
      replay_start(b.get(), &args);
      replay_copy_run_part(b.get(), a.get());
      replay_step(a.get(), &script, split, 900);
      replay_step(b.get(), &script, split, 900);
      expect_night(b.get(), args);
      EXPECT_EQ(replay_hashes_of(a.get()).run, replay_hashes_of(b.get()).run) << run_name(args) << " split at " << split;
    }
  }
}

TEST(replay, records_stepped_alternately_stay_equal) {
  std::vector<u32> keys = wander_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  for (const replay_start_args& args : runs) {
    SCOPED_TRACE(run_name(args));
    auto a = std::make_unique<game_state>();
    auto b = std::make_unique<game_state>();
    auto alone = std::make_unique<game_state>();
    replay_start(a.get(), &args);
    replay_start(b.get(), &args);
    for (u32 tick = 0; tick < 1500; tick++) {
      replay_step(a.get(), &script, tick, 1);
      replay_step(b.get(), &script, tick, 1);
    }
    expect_night(a.get(), args);
    EXPECT_EQ(replay_hashes_of(a.get()), replay_hashes_of(b.get()));
    EXPECT_EQ(replay_hashes_of(a.get()), replay_run(alone.get(), &args, &script, 1500));
  }
}

namespace {

struct night_case {
  u32 night, run_mode, seed;
  bool from_title;  // through the menus by buttons alone
  bool twin;
  u32 fill;  // the night's target in its last minute
};
const night_case whole_nights[] = {
    {0, 0, 0x0BADC0DEu, true, false, 260}, {1, 1, 0x1111u, false, false, 240}, {2, 1, 0x2222u, false, false, 240},
    {3, 1, 77u, false, true, 165},          {4, 1, 0x4444u, false, false, 46},
};

// Nobody steers: the player drifts about and takes level-up offers and
// chests as they come.
u32 drift_keys(u32 tick) {
  u32 pressed = (tick % 20 == 0) ? (u32)KEY_BIT_A : 0u;
  u32 down = KEY_BIT_RIGHT * ((tick / 600) % 2) | KEY_BIT_DOWN * ((tick / 900) % 2);
  return key_word((key_mask)(down | pressed), (key_mask)pressed);
}

struct whole_night : testing::TestWithParam<night_case> {};

}  // namespace

// Whole nights, tick by tick through the real game_step, to dawn and on into
// the ECLIPSEs, on every night. Dawn comes the tick the night clock reaches
// 900 s (450 run seconds in QUICK) and turns the backdrop to its last phase;
// its six fireworks burst once each; the ECLIPSEs come 4 s into dawn and then
// every 60 s of dawn time (30 s in QUICK), each with a slow motion of 0.5 held
// 30 ticks and eased over 10; the director fills the night at least to its
// last target; a twin record given the same keys ends with the same hashes.
TEST_P(whole_night, to_dawn_and_the_eclipses) {
  const night_case& c = GetParam();
  auto g = std::make_unique<game_state>();
  const replay_start_args args = {c.seed, c.night % 4, c.run_mode, c.night, nullptr};
  frame_info frame = {c.seed, 20261214};
  if (c.from_title) {
    game_init(g.get(), nullptr, START_NO_SAVE);
    ASSERT_EQ(g->screen, (u32)SCREEN_TITLE);
    for (u32 key : {KEY_BIT_START, KEY_BIT_A, KEY_BIT_A}) {  // NIGHTS, CHARSEL, the run
      game_step(g.get(), &frame, key_word((key_mask)key, (key_mask)key));
      game_step(g.get(), &frame, 0);
    }
    ASSERT_EQ(g->screen, (u32)SCREEN_RUN);
    ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);
    EXPECT_EQ(g->seed, c.seed);
  } else {
    replay_start(g.get(), &args);
  }
  EXPECT_EQ(g->stage, c.night);
  EXPECT_EQ(g->run_mode, c.run_mode);
  g->god = 1;  // the night must reach its end
  u32 ticks = 0, most_alive = 0;
  auto tick = [&]() {
    game_step(g.get(), &frame, drift_keys(ticks));
    ticks++;
    if (g->alive > most_alive) most_alive = g->alive;
  };

  f32 tl_before = -1.0f;
  while (!g->dawn && ticks < 70000) {
    tl_before = g->tl;
    tick();
  }
  ASSERT_EQ(g->dawn, 1u);
  EXPECT_LT(tl_before, 900.0f);
  EXPECT_GE(g->tl, 900.0f);
  EXPECT_NEAR(g->t, c.run_mode ? 450.0f : 900.0f, 0.02f);
  EXPECT_EQ(g->backdrop, 3u);
  EXPECT_GE(most_alive, c.fill);
  // The first firework's wave "4, 40, 0.3": plain style, no delay.
  const fx_wave* w = nullptr;
  for (const fx_wave& x : g->fx_wave)
    if (x.dur > 0.0f && x.r_to == 40.0f) w = &x;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->style, 1u);
  EXPECT_EQ(w->flag, 0u);
  EXPECT_FLOAT_EQ(w->r_from, 4.0f);
  EXPECT_EQ(w->delay, 0.0f);

  const f32 every = c.run_mode ? 30.0f : 60.0f;
  u32 fireworks = run_fireworks_due(0.0f, g->dawn_t);  // the dawn tick itself
  EXPECT_EQ(fireworks, 0x01u);
  std::vector<f32> eclipse_at;
  while (eclipse_at.size() < 3 && ticks < 80000) {
    f32 before = g->dawn_t;
    u32 spawned = g->eclipses_spawned;
    tick();
    u32 due = run_fireworks_due(before, g->dawn_t);
    EXPECT_EQ(fireworks & due, 0u);
    fireworks |= due;
    if (g->eclipses_spawned != spawned) {
      EXPECT_EQ(g->eclipses_spawned, spawned + 1);
      eclipse_at.push_back(g->dawn_t);
      EXPECT_LT(before, 4.0f + every * (f32)spawned);
      bool slow = false;
      for (const slowmo_slot& s : g->slowmo) slow |= s.scale == 0.5f && s.hold == 30 && s.ease == 10;
      EXPECT_TRUE(slow);
    }
  }
  ASSERT_EQ(eclipse_at.size(), 3u);
  EXPECT_EQ(fireworks, 0x3Fu);
  for (u32 k = 0; k < 3; k++) EXPECT_NEAR(eclipse_at[k], 4.0f + every * (f32)k, 0.02f) << k;
  EXPECT_EQ(g->stage, c.night);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);

  if (c.twin) {
    auto b = std::make_unique<game_state>();
    replay_start(b.get(), &args);
    b->god = 1;
    for (u32 t = 0; t < ticks; t++) game_step(b.get(), &frame, drift_keys(t));
    EXPECT_EQ(replay_hashes_of(b.get()), replay_hashes_of(g.get()));
  }
}

INSTANTIATE_TEST_SUITE_P(replay, whole_night, testing::ValuesIn(whole_nights),
                         [](const testing::TestParamInfo<night_case>& p) {
                           return "night_" + std::to_string(p.param.night) + (p.param.run_mode ? "_quick" : "_standard");
                         });
