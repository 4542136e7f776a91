// The three replay checks: every later system must keep them green.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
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

void lively_run(game_state* g) {
  g->move = 150.0f;
  g->hp_max = 100.0f;
  g->hp = 60.0f;
  g->regen = 0.5f;
  g->charges = 3;
  g->xp = 30.0f;
  g->trauma = 0.4f;
  g->stasis = 3.0f;
}

const replay_start_args standard = {0xC0FFEEu, 1, 0, 2, lively_run};
const replay_start_args quick = {77u, 3, 1, 3, lively_run};

}  // namespace

TEST(replay, same_seed_and_script_give_same_hashes) {
  std::vector<u32> keys = wander_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  for (const replay_start_args* args : {&standard, &quick}) {
    auto a = std::make_unique<game_state>();
    auto b = std::make_unique<game_state>();
    replay_hashes ha = replay_run(a.get(), args, &script, 1500);
    replay_hashes hb = replay_run(b.get(), args, &script, 1500);
    EXPECT_EQ(ha, hb);
    // A different seed or script gives another run.
    auto c = std::make_unique<game_state>();
    replay_start_args other = *args;
    other.seed ^= 1;
    EXPECT_NE(replay_run(c.get(), &other, &script, 1500).run, ha.run);
    EXPECT_NE(replay_run(c.get(), args, nullptr, 1500).run, ha.run);
  }
}

TEST(replay, run_part_copied_into_fresh_record_continues_the_same) {
  std::vector<u32> keys = wander_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  for (u32 split : {1u, 47u, 400u}) {
    auto a = std::make_unique<game_state>();
    auto b = std::make_unique<game_state>();
    replay_start(a.get(), &standard);
    replay_step(a.get(), &script, 0, split);
    replay_start(b.get(), &standard);
    replay_copy_run_part(b.get(), a.get());
    replay_step(a.get(), &script, split, 900);
    replay_step(b.get(), &script, split, 900);
    EXPECT_EQ(replay_hashes_of(a.get()).run, replay_hashes_of(b.get()).run) << "split at " << split;
  }
}

TEST(replay, records_stepped_alternately_stay_equal) {
  std::vector<u32> keys = wander_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  auto a = std::make_unique<game_state>();
  auto b = std::make_unique<game_state>();
  auto alone = std::make_unique<game_state>();
  replay_start(a.get(), &quick);
  replay_start(b.get(), &quick);
  for (u32 tick = 0; tick < 1500; tick++) {
    replay_step(a.get(), &script, tick, 1);
    replay_step(b.get(), &script, tick, 1);
  }
  EXPECT_EQ(replay_hashes_of(a.get()), replay_hashes_of(b.get()));
  EXPECT_EQ(replay_hashes_of(a.get()), replay_run(alone.get(), &quick, &script, 1500));
}

// A QUICK night played through dawn and into the ECLIPSEs replays the same.
TEST(replay, through_dawn) {
  std::vector<u32> keys = wander_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  auto a = std::make_unique<game_state>();
  auto b = std::make_unique<game_state>();
  replay_start(a.get(), &quick);
  replay_start(b.get(), &quick);
  a->god = b->god = 1;
  for (u32 tick = 0; tick < 30000; tick += 1000) {
    replay_step(a.get(), &script, tick, 1000);
    replay_step(b.get(), &script, tick, 1000);
  }
  EXPECT_EQ(a->dawn, 1u);
  EXPECT_GT(a->eclipses_spawned, 0u);
  EXPECT_EQ(replay_hashes_of(a.get()), replay_hashes_of(b.get()));
}

// From the title, through the menus by buttons alone, a STANDARD night plays
// tick by tick to dawn.
TEST(replay, from_the_title_to_dawn) {
  auto g = std::make_unique<game_state>();
  game_init(g.get(), nullptr, START_NO_SAVE);
  frame_info frame = {0x0BADC0DEu, 20261214};
  auto tick = [&](u32 down, u32 pressed) {
    game_step(g.get(), &frame, key_word((key_mask)(down | pressed), (key_mask)pressed));
  };
  ASSERT_EQ(g->screen, (u32)SCREEN_TITLE);
  for (u32 key : {KEY_BIT_START, KEY_BIT_A, KEY_BIT_A}) {  // NIGHTS, CHARSEL, the run
    tick(0, key);
    tick(0, 0);
  }
  ASSERT_EQ(g->screen, (u32)SCREEN_RUN);
  ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(g->seed, 0x0BADC0DEu);
  g->god = 1;  // nobody is steering; the night must still reach its end
  u32 ticks = 0, most_alive = 0;
  while (!g->dawn && ticks < 70000) {
    if (g->alive > most_alive) most_alive = g->alive;
    // Take level-up offers and chests as they come.
    u32 a = (ticks % 20 == 0) ? KEY_BIT_A : 0u;
    tick(KEY_BIT_RIGHT * ((ticks / 600) % 2) | KEY_BIT_DOWN * ((ticks / 900) % 2), a);
    ticks++;
  }
  EXPECT_EQ(g->dawn, 1u);
  EXPECT_GE(g->t, 900.0f);
  EXPECT_LT(g->t, 901.0f);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_GT(most_alive, 100u);  // the director filled the night with enemies
}
