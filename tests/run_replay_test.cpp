// A STANDARD run through the run systems: it levels up, fires NOVAs, crosses
// a floating-origin shift and reaches dawn, and replays to the same hashes
// whether stepped whole or copied into a fresh record part way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/enemies.h"
#include "game/game_step.h"
#include "platform/frame_types.h"
#include "tests/replay.h"

namespace {

// Walks right toward the shift, weaving; A now and then (a NOVA while
// playing, an offer or a chest on their pages), X for the rest.
std::vector<u32> late_night_script() {
  std::vector<u32> keys;
  for (u32 t = 0; t < 240; t++) {
    u32 down = KEY_BIT_RIGHT | ((t / 60) % 2 ? KEY_BIT_UP : KEY_BIT_DOWN);
    u32 pressed = t % 40 == 0 ? KEY_BIT_A : (t % 97 == 0 ? KEY_BIT_X : 0u);
    keys.push_back(key_word((key_mask)(down | pressed), (key_mask)pressed));
  }
  return keys;
}

// Late in the night, near the shift, crowded and ready to level.
void replay_late_night(game_state* g) {
  g->t = g->tl = 870.0f;
  g->x = 3900.0f;
  g->y = -200.0f;
  g->cam_x = 3900 - 320;
  g->cam_y = -200 - 260;
  g->move = 160.0f;
  g->god = 1;  // taking an offer recomputes hp_max, so a big one would not last
  g->magnet = 80.0f;
  g->growth = 1.0f;
  g->greed = 1.0f;
  g->luck = 1.0f;
  g->charges = 2;
  g->xp = 12.0f;
  for (int i = 0; i < 120; i++) {
    f32 a = 0.7f * (f32)i, d = 60.0f + 3.0f * (f32)i;
    enemy_spawn(g, i % 9 == 0 ? 3 : 1, g->x + d * std::cos(a), g->y + d * std::sin(a));
  }
}

const replay_start_args late_standard = {0xD15EA5Eu, 2, 0, 0, replay_late_night};

u32 ticks_to_dawn(game_state* g, const replay_script* s) {
  u32 tick = 0;
  while (!g->dawn && tick < 6000) replay_step(g, s, tick++, 1);
  return tick;
}

}  // namespace

TEST(run_replay, standard_run_levels_novas_shifts_and_reaches_dawn) {
  std::vector<u32> keys = late_night_script();
  replay_script script = {keys.data(), (u32)keys.size()};
  auto a = std::make_unique<game_state>();
  replay_start(a.get(), &late_standard);
  u32 dawn_tick = ticks_to_dawn(a.get(), &script);
  ASSERT_EQ(a->dawn, 1u) << "no dawn within 6000 ticks";
  replay_step(a.get(), &script, dawn_tick, 300);  // the dawn wave and fireworks
  const u32 total = dawn_tick + 300;
  EXPECT_GT(a->level, 2u);
  EXPECT_GT(a->novas, 0u);
  EXPECT_GT(a->rebases, 0u);
  EXPECT_GT(a->kills, 0u);
  EXPECT_GT(a->collects, 0u);
  EXPECT_GT(a->dawn_kills, 0u);
  EXPECT_EQ(a->screen, (u32)SCREEN_RUN);

  auto b = std::make_unique<game_state>();
  EXPECT_EQ(replay_run(b.get(), &late_standard, &script, total), replay_hashes_of(a.get()));

  // Copied into a fresh record at points before and after the shift and
  // dawn, the run part goes on exactly as the uninterrupted run.
  for (u32 split : {1u, 90u, dawn_tick - 1, dawn_tick + 20}) {
    auto src = std::make_unique<game_state>();
    auto dst = std::make_unique<game_state>();
    replay_start(src.get(), &late_standard);
    replay_step(src.get(), &script, 0, split);
    replay_start(dst.get(), &late_standard);
    replay_copy_run_part(dst.get(), src.get());
    replay_step(dst.get(), &script, split, total - split);
    EXPECT_EQ(replay_hashes_of(dst.get()).run, replay_hashes_of(a.get()).run) << "split at " << split;
  }
}
