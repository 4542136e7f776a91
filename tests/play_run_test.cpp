#include "tools/play_run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/game_state.h"
#include "tools/key_script.h"

TEST(play_run, steps_the_game_and_writes_the_shot) {
  static key_script s;
  char err[256];
  ASSERT_EQ(key_script_parse("2:START,3:RIGHT/2", 5, &s, err, sizeof err), 0) << err;
  std::string dir = ::testing::TempDir();
  std::string path = dir + "kv_play_" + std::to_string(getpid()) + ".png";
  std::string bad = dir + "kv_play_missing_" + std::to_string(getpid()) + "/x.png";
  play_shot shots[2] = {{3, path.c_str()}, {4, bad.c_str()}};
  play_setup setup = {7, 5, &s, shots, 1, dir.c_str()};
  ASSERT_EQ(play_run(&setup), 0);
  EXPECT_EQ(game_record.tick, 5u);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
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

// The example the README gives a newcomer must start a run: START on the
// title opens the night page, A takes THE FIRST NIGHT, A the first light.
TEST(play_run, readme_example_starts_a_run) {
  static key_script s;
  char err[256];
  ASSERT_EQ(key_script_parse("10:START,40:A,70:A", 300, &s, err, sizeof err), 0) << err;
  std::string dir = ::testing::TempDir();
  play_setup setup = {1, 300, &s, nullptr, 0, dir.c_str()};
  ASSERT_EQ(play_run(&setup), 0);
  EXPECT_EQ(game_record.screen, (u32)SCREEN_RUN);
  EXPECT_EQ(game_record.overlay, (u32)OVERLAY_NONE);
  EXPECT_EQ(game_record.rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(game_record.stage, 0u);
  EXPECT_GT(game_record.run_tick, 200u);
  EXPECT_GT(game_record.t, 3.0f);
}
