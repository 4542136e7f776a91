/*
 * Tests play_run, which steps the game from a key script for a set number of frames, writes PNG
 * shots and prints summary lines; also tests play_summary's line format. Each run leaves its final
 * state in the global game_record, which the tests read right after play_run returns. play_setup
 * is filled by position, and the first test reuses one setup with a larger shot_n to make a shot
 * fail.
 */
#include "tools/play_run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/game_state.h"
#include "game/state_hash.h"
#include "tools/key_script.h"

TEST(play_run, steps_the_game_and_writes_the_shot) {
  static key_script s;
  char err[256];
  ASSERT_EQ(key_script_parse("2:START,3:RIGHT/2", 5, &s, err, sizeof err), 0) << err;
  std::string dir = ::testing::TempDir();
  // The process id keeps the file name apart from other test processes sharing the temporary
  // directory.
  std::string path = dir + "kv_play_" + std::to_string(getpid()) + ".png";
  // This directory is never created, so writing the second shot must fail.
  std::string bad = dir + "kv_play_missing_" + std::to_string(getpid()) + "/x.png";
  // Shots are at frames 3 and 4; with shot_n 1, only the first is taken on this run.
  play_shot shots[2] = {{3, path.c_str()}, {4, bad.c_str()}};
  play_setup setup = {7, 5, &s, shots, 1, dir.c_str(), 0, 0, nullptr};
  ASSERT_EQ(play_run(&setup), 0);
  EXPECT_EQ(game_record.tick, 5u);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // libpng's simplified API reads only the header here, which is enough to check the 640 x 480
  // size.
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  png_image_free(&image);
  std::remove(path.c_str());

  // A shot that cannot be written fails the run, but every frame still runs.
  setup.shot_n = 2;
  EXPECT_EQ(play_run(&setup), 1);
  EXPECT_EQ(game_record.tick, 5u);
  std::remove(path.c_str());
}

TEST(play_run, summary_names_screen_night_time_enemies_hp_and_both_hashes) {
  static game_state g;
  struct summary_case {
    u32 screen, rmode, stage, run_mode, alive;
    f32 t, hp;
    const char* text;  // the line up to the hashes
  } cases[] = {
      {SCREEN_TITLE, 0, 0, 0, 0, 0.0f, 100.0f, "frame 1 TITLE night 1 STANDARD time 0.00 enemies 0 hp 100.00"},
      {SCREEN_RUN, RMODE_PLAYING, 2, 1, 7, 12.5f, 42.25f,
       "frame 9000 PLAYING night 3 QUICK time 12.50 enemies 7 hp 42.25"},
      {SCREEN_RUN, RMODE_RESULTS, 4, 0, 300, 918.004f, 0.0f,
       "frame 55200 RESULTS night 5 STANDARD time 918.00 enemies 300 hp 0.00"},
  };
  // The night printed is stage + 1, and run_mode 1 prints QUICK. Time and hp keep two decimals, so
  // 918.004 prints as 918.00.
  u32 frame[] = {1, 9000, 55200};
  for (size_t i = 0; i < std::size(cases); i++) {
    const summary_case& c = cases[i];
    // The record is zeroed for each case, so both hashes depend only on the fields set below.
    std::memset(&g, 0, sizeof g);
    g.screen = c.screen;
    g.rmode = c.rmode;
    g.stage = c.stage;
    g.run_mode = c.run_mode;
    g.alive = c.alive;
    g.t = c.t;
    g.hp = c.hp;
    char want[PLAY_SUMMARY_MAX], got[PLAY_SUMMARY_MAX];
    std::snprintf(want, sizeof want, "%s state %016llx run %016llx", c.text,
                  (unsigned long long)bench_state_hash(&g), (unsigned long long)bench_run_hash(&g));
    play_summary(&g, frame[i], got, sizeof got);
    EXPECT_STREQ(got, want);
  }
}

// The scripted runs that compare builds read these lines: one per shot, the
// last one telling the record as the run left it.
TEST(play_run, prints_one_summary_per_shot) {
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // Shots with null paths still give one summary line each, and the EOF check shows nothing else
  // is printed.
  play_shot shots[2] = {{2, nullptr}, {4, nullptr}};
  std::string dir = ::testing::TempDir();
  play_setup setup = {7, 4, nullptr, shots, 2, dir.c_str(), 0, 0, out};
  ASSERT_EQ(play_run(&setup), 0);
  std::rewind(out);
  char line[2][PLAY_SUMMARY_MAX + 16] = {};
  ASSERT_NE(std::fgets(line[0], sizeof line[0], out), nullptr);
  ASSERT_NE(std::fgets(line[1], sizeof line[1], out), nullptr);
  EXPECT_EQ(std::fgetc(out), EOF);
  std::fclose(out);
  // The 28 characters cover the line up to the run mode, the part fixed at frame 2 of a fresh
  // start.
  EXPECT_EQ(std::strncmp(line[0], "play: frame 2 TITLE night 1 ", 28), 0) << line[0];
  char want[PLAY_SUMMARY_MAX];
  // The run was set for 4 frames, so the last shot's line must equal the summary of the record it
  // left.
  play_summary(&game_record, 4, want, sizeof want);
  EXPECT_EQ(std::string(line[1]), std::string("play: ") + want + "\n");
}

// Runs on later nights need them open; the stress run starts without keys.
TEST(play_run, start_flags_open_the_nights_and_reach_the_stress_run) {
  struct start_case {
    const char* keys;
    u32 frames, flags, god;
    u32 screen, stage, run_mode, stress;
  } cases[] = {
      // Night 2 is locked on a fresh start: A leaves the night page as it is.
      {"10:START,20:RIGHT,30:A,40:A", 50, 0, 0, SCREEN_NIGHTS, 0, 0, 0},
      {"10:START,20:RIGHT,30:A,40:A", 50, START_ALL_NIGHTS, 0, SCREEN_RUN, 1, 0, 0},
      {"10:START,20:RIGHT,30:RIGHT,40:RIGHT,50:RIGHT,60:A,70:DOWN,80:RIGHT,90:A", 100, START_ALL_NIGHTS, 1,
       SCREEN_RUN, 4, 1, 0},
      {"", 5, START_BENCH | 2u << START_NIGHT_SHIFT, 0, SCREEN_RUN, 2, 0, 1},
  };
  // Case three moves right four times to stage 4, and DOWN then RIGHT picks run_mode 1, with god
  // passed through. The bench flag, with 2 in the night bits, starts a stress run on stage 2 with
  // no keys.
  for (const start_case& c : cases) {
    static key_script s;
    char err[256];
    ASSERT_EQ(key_script_parse(c.keys, c.frames, &s, err, sizeof err), 0) << err;
    std::string dir = ::testing::TempDir();
    play_setup setup = {3, c.frames, &s, nullptr, 0, dir.c_str(), c.flags, c.god, nullptr};
    ASSERT_EQ(play_run(&setup), 0);
    const game_state* g = &game_record;
    EXPECT_EQ(g->screen, c.screen) << c.keys;
    EXPECT_EQ(g->stage, c.stage) << c.keys;
    EXPECT_EQ(g->run_mode, c.run_mode) << c.keys;
    EXPECT_EQ(g->stress, c.stress) << c.keys;
    EXPECT_EQ(g->god, c.god) << c.keys;
    // Every case ends with no_save set, whatever the flags.
    EXPECT_EQ(g->no_save, 1u) << c.keys;
  }
}

// The example the README gives a newcomer must start a run: START on the
// title opens the night page, A takes THE FIRST NIGHT, A the first light.
TEST(play_run, readme_example_starts_a_run) {
  static key_script s;
  char err[256];
  ASSERT_EQ(key_script_parse("10:START,40:A,70:A", 300, &s, err, sizeof err), 0) << err;
  std::string dir = ::testing::TempDir();
  play_setup setup = {1, 300, &s, nullptr, 0, dir.c_str(), 0, 0, nullptr};
  ASSERT_EQ(play_run(&setup), 0);
  EXPECT_EQ(game_record.screen, (u32)SCREEN_RUN);
  EXPECT_EQ(game_record.overlay, (u32)OVERLAY_NONE);
  EXPECT_EQ(game_record.rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(game_record.stage, 0u);
  // run_tick above 200 and t above 3 s show that the run kept playing after the last key at frame
  // 70.
  EXPECT_GT(game_record.run_tick, 200u);
  EXPECT_GT(game_record.t, 3.0f);
}
