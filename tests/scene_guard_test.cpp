// The scene guard: real runs, played by the bot from the title through
// game_step with a player's keys, must never be refused by the restore's scene
// check. Every weapon and every evolution at its strongest build, on every
// light, night and duration, at NEW GAME + 0 and 99 and from several points of
// the night: after every tick the live run passes the check, every checkpoint
// the game builds (pause, level-up page, chest) checks and restores as
// CONTINUE would restore it, and the last one, restored into another record,
// goes on tick for tick like the live run.
//
// One case per weapon (its plain and evolved builds, two passes each) so ctest
// runs them side by side.
#include <gtest/gtest.h>

#include <string>

#include "tools/scene_bot.h"

namespace {

// Three minutes of game a configuration (fewer when the player falls, as
// NEW GAME + 99 players soon do).
constexpr u32 scene_guard_ticks = 3 * 60 * 60;

struct scene_guard_totals {
  u32 runs, ticks, checkpoints, pauses, taken, continued;
};

void scene_guard_play(u32 weapon, scene_guard_totals* sum) {
  *sum = {};
  const u32 rows = scene_guard_config_count();
  for (u32 i = 0; i < rows; i++) {
    scene_bot_config c;
    scene_guard_config(i, scene_guard_ticks, &c);
    if (c.weapon != weapon) continue;
    char text[SCENE_CONFIG_TEXT_MAX];
    scene_config_text(&c, text, sizeof text);
    SCOPED_TRACE(text);
    scene_result r;
    scene_play(&c, 0, &r);
    for (u32 k = 0; k < r.refusal_n; k++) {
      const scene_refusal& x = r.refusal[k];
      ADD_FAILURE() << (x.checkpoint ? "the game's checkpoint was refused" : "the live run was refused")
                    << " at run tick " << x.tick << ": " << x.what << " (" << x.value << ")";
    }
    // The menus were walked into the run (its first checkpoint is the
    // start's), and it was played to its end or to the player's fall.
    EXPECT_GT(r.checkpoints, 0u);
    EXPECT_TRUE(r.run_ticks == scene_guard_ticks || r.died) << r.run_ticks << " ticks";
    EXPECT_EQ(r.restored, r.checkpoints);
    // The last checkpoint after the build was handed over goes on like the
    // live run (a player who falls before any has none).
    EXPECT_NE(r.continued, 0) << r.continue_note;
    sum->continued += r.continued == 1;
    sum->runs++;
    sum->ticks += r.run_ticks;
    sum->checkpoints += r.checkpoints;
    sum->pauses += r.pauses;
    sum->taken += r.taken;
  }
}

struct scene_guard : testing::TestWithParam<u32> {};

TEST_P(scene_guard, bot_runs_are_never_refused) {
  scene_guard_totals sum;
  scene_guard_play(GetParam(), &sum);
  // Four configurations a weapon, and each exercised what a checkpoint must
  // carry: pauses, level-up pages, the offers taken.
  EXPECT_EQ(sum.runs, 4u);
  EXPECT_GT(sum.pauses, 0u);
  EXPECT_GT(sum.taken, 0u);
  EXPECT_GT(sum.continued, 0u);
  EXPECT_GT(sum.ticks, 4u * 600u);
}

std::string scene_guard_name(const testing::TestParamInfo<u32>& info) {
  static const char* const names[] = {"lance", "flare", "arc", "halo", "satellites", "firework", "starfall", "prism"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(weapon, scene_guard, testing::Range(0u, 8u), scene_guard_name);

// The configurations cover every value of each dimension, every (light, NEW
// GAME +, duration) triple in each pass, and every build at both NEW GAME +
// levels and in both durations.
TEST(scene_guard_configs, cover_every_value) {
  const u32 rows = scene_guard_config_count();
  u32 builds = 0, lights = 0, nights = 0, modes = 0, ng0 = 0, ng99 = 0, late = 0;
  u32 triples[2] = {0, 0};
  u32 build_ng[16] = {}, build_mode[16] = {};
  for (u32 i = 0; i < rows; i++) {
    scene_bot_config c;
    scene_guard_config(i, 100, &c);
    u32 top[SCENE_POWER_UPS];
    scene_top_ranks(top);
    for (u32 k = 0; k < SCENE_POWER_UPS; k++) EXPECT_EQ(c.ranks[k], top[k]);
    builds |= 1u << (c.weapon + 8 * c.evolved);
    lights |= 1u << c.light;
    nights |= 1u << c.night;
    modes |= 1u << c.run_mode;
    ng0 += c.ng_plus == 0;
    ng99 += c.ng_plus == 99;
    late += c.night_clock > 0.0f;
    triples[i * 2 / rows] |= 1u << (c.light * 4 + (c.ng_plus ? 2 : 0) + c.run_mode);
    build_ng[c.weapon + 8 * c.evolved] |= c.ng_plus ? 2u : 1u;
    build_mode[c.weapon + 8 * c.evolved] |= 1u << c.run_mode;
    EXPECT_EQ(c.ticks, 100u);
  }
  EXPECT_EQ(builds, 0xFFFFu);
  EXPECT_EQ(lights, 0xFu);
  EXPECT_EQ(nights, 0x1Fu);
  EXPECT_EQ(modes, 3u);
  EXPECT_EQ(ng0 + ng99, rows);
  EXPECT_GT(ng0, 0u);
  EXPECT_GT(ng99, 0u);
  EXPECT_GT(late, 0u);
  EXPECT_EQ(triples[0], 0xFFFFu);
  EXPECT_EQ(triples[1], 0xFFFFu);
  for (u32 b = 0; b < 16; b++) {
    EXPECT_EQ(build_ng[b], 3u) << b;
    EXPECT_EQ(build_mode[b], 3u) << b;
  }
}

}  // namespace
