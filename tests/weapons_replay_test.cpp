// Whole runs with every weapon owned and evolved, on every night: the same
// seed and keys give the same hashes, also across a copy of the run part;
// and the level-up page takes and banishes the offers it shows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/loadout.h"
#include "platform/frame_types.h"
#include "tests/replay.h"

namespace {

// Six evolved weapons with their partners; two loadouts cover all eight.
void evolved_loadout(game_state* g, const u32 weapons[6]) {
  for (weapon_slot& w : g->weapon_slot) w.id = -1;
  for (passive_slot& p : g->passive_slot) p.id = -1;
  for (u32 i = 0; i < 6; i++) {
    set_weapon_level(g, weapons[i], 8);
    set_passive_level(g, (u32)evolution_partner(weapons[i]), 1);
  }
  for (u32 slot = 0; slot < 6; slot++) evolve_weapon(g, slot);
  g->god = 1;  // nobody steers well enough to live through every night
  g->hp = g->hp_max;
}
void first_six(game_state* g) {
  static const u32 weapons[6] = {IT_LANCE, IT_FLARE, IT_ARC, IT_HALO, IT_SATELLITES, IT_FIREWORK};
  evolved_loadout(g, weapons);
}
void last_six(game_state* g) {
  static const u32 weapons[6] = {IT_STARFALL, IT_PRISM, IT_ARC, IT_HALO, IT_SATELLITES, IT_FIREWORK};
  evolved_loadout(g, weapons);
}

// Wanders in a square, taking whatever level-up page or chest comes.
std::vector<u32> square_script() {
  std::vector<u32> keys;
  const u32 dirs[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  for (u32 d : dirs) {
    for (u32 i = 0; i < 90; i++) keys.push_back(key_word((key_mask)d, 0));
    keys.push_back(key_word((key_mask)(d | KEY_BIT_A), (key_mask)KEY_BIT_A));
  }
  return keys;
}

// Every night open, as the all_nights marker does.
void start_on_night(game_state* g, const replay_start_args* a) {
  game_init(g, "", START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g, a->seed, a->light, a->run_mode, a->night);
  a->setup(g);
}

replay_hashes run_on_night(game_state* g, const replay_start_args* a, const replay_script* script, u32 ticks) {
  start_on_night(g, a);
  replay_step(g, script, 0, ticks);
  return replay_hashes_of(g);
}

}  // namespace

TEST(weapons_replay, every_night_with_every_weapon_evolved_replays_exactly) {
  std::vector<u32> keys = square_script();
  const replay_script script = {keys.data(), (u32)keys.size()};
  const u32 ticks = 1500, split = 700;
  f32 dealt[8] = {};
  for (u32 night = 0; night < 5; night++) {
    for (replay_setup setup : {first_six, last_six}) {
      const replay_start_args args = {0xA11CE5u + night, night % 4, night == 2 ? 1u : 0u, night, setup};
      auto a = std::make_unique<game_state>();
      auto b = std::make_unique<game_state>();
      start_on_night(a.get(), &args);
      ASSERT_EQ(a->stage, night);
      replay_step(a.get(), &script, 0, split);
      // b continues from a copy of a's run part.
      start_on_night(b.get(), &args);
      replay_copy_run_part(b.get(), a.get());
      replay_step(a.get(), &script, split, ticks - split);
      replay_step(b.get(), &script, split, ticks - split);
      EXPECT_EQ(replay_hashes_of(a.get()).run, replay_hashes_of(b.get()).run) << "night " << night;
      auto c = std::make_unique<game_state>();
      EXPECT_EQ(run_on_night(c.get(), &args, &script, ticks), replay_hashes_of(a.get())) << "night " << night;
      // The weapons did their work.
      EXPECT_GT(a->kills, 50u) << "night " << night;
      for (const weapon_slot& w : a->weapon_slot) {
        EXPECT_EQ(w.evolved, 1u);
        dealt[w.id] += w.total;
      }
    }
  }
  // Every evolved weapon hit something over the nights.
  for (u32 id = 0; id < 8; id++) EXPECT_GT(dealt[id], 0.0f) << evolution_name(id);
}

TEST(weapons_replay, the_level_up_page_takes_or_banishes_the_selected_offer) {
  auto g = std::make_unique<game_state>();
  const replay_start_args args = {99u, 0, 0, 0, nullptr};
  replay_start(g.get(), &args);
  g->banishes = 1;
  g->xp = 1e6f;  // a level now
  frame_info frame = {1u, 0};
  auto step = [&](u32 pressed) { game_step(g.get(), &frame, key_word((key_mask)pressed, (key_mask)pressed)); };
  for (int i = 0; i < 40 && g->rmode != RMODE_LEVELUP; i++) step(0);
  ASSERT_EQ(g->rmode, (u32)RMODE_LEVELUP);
  ASSERT_GE(g->offer_n, 3u);
  for (int i = 0; i < 20; i++) step(0);  // past the key lock
  step(KEY_BIT_DOWN);
  ASSERT_EQ(g->sel, 1u);
  const u32 banished = g->offers[1];
  step(KEY_BIT_L1);
  step(KEY_BIT_A);
  EXPECT_EQ(g->banished, 1u << banished);
  EXPECT_NE(g->offers[1], banished);
  for (int i = 0; i < 20; i++) step(0);
  const u32 taken = g->offers[g->sel];
  const u32 before = item_level(g.get(), taken);
  step(KEY_BIT_A);
  EXPECT_EQ(item_level(g.get(), taken), before + 1);
  EXPECT_EQ(g->taken, 1u);
}

// The benchmark's stress run swaps its first two weapons at 5 s and 10 s and
// replays the same.
TEST(weapons_replay, stress_run_swaps_weapons_and_replays) {
  auto a = std::make_unique<game_state>();
  auto b = std::make_unique<game_state>();
  game_init(a.get(), nullptr, START_BENCH | START_NO_SAVE);
  game_init(b.get(), nullptr, START_BENCH | START_NO_SAVE);
  ASSERT_EQ(a->stress, 1u);
  EXPECT_EQ(a->weapon_slot[0].id, (i32)IT_LANCE);
  replay_step(a.get(), nullptr, 0, 320);
  EXPECT_EQ(a->weapon_slot[0].id, (i32)IT_ARC);
  EXPECT_EQ(a->weapon_slot[1].id, (i32)IT_PRISM);
  replay_step(a.get(), nullptr, 320, 330);
  EXPECT_EQ(a->weapon_slot[0].id, (i32)IT_LANCE);
  EXPECT_EQ(a->weapon_slot[1].id, (i32)IT_FLARE);
  EXPECT_EQ(a->weapon_slot[5].id, (i32)IT_STARFALL);
  replay_step(b.get(), nullptr, 0, 650);
  EXPECT_EQ(replay_hashes_of(a.get()), replay_hashes_of(b.get()));
  EXPECT_GT(a->kills, 0u);
}
