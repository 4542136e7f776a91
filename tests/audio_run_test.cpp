// The sound of the real game as kv_audio renders it: the first two minutes
// of the title and of each night (every night open, the player kept from
// harm so the night goes on), stepped by game_step with one block a tick.
// Each minute must carry music, and hardly a frame may reach full scale.
#include "tools/audio_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "audio/audio_director.h"
#include "game/game_state.h"
#include "tools/key_script.h"

namespace {

enum : u32 { TWO_MINUTES = 7200 };
// About -50 dBFS: far below any music, far above a stray click.
const double MINUTE_RMS_MIN = 0.003;
const double CLIPPED_SHARE_MAX = 0.001;
// Two minutes less the menus and the level-up pages.
const f32 NIGHT_CLOCK_MIN = 100.0f;

struct render_case {
  const char* name;
  int night;  // -1 the title
};

class music_render : public ::testing::TestWithParam<render_case> {};

// START opens the night page, RIGHT moves to the night, A takes it and A
// the first light. Then A once a second: it takes each level-up offer and
// chest, which would otherwise hold the night still under a ducked song, and
// in play sets off a NOVA when one is charged.
std::string night_keys(int night) {
  std::string k = "10:START";
  u32 f = 20;
  for (int i = 0; i < night; i++, f += 10) k += "," + std::to_string(f) + ":RIGHT";
  k += "," + std::to_string(f + 15) + ":A," + std::to_string(f + 45) + ":A";
  for (u32 t = f + 105; t <= TWO_MINUTES; t += 60) k += "," + std::to_string(t) + ":A";
  return k;
}

TEST_P(music_render, every_minute_sounds_and_hardly_clips) {
  const render_case& c = GetParam();
  static key_script keys;
  char err[256];
  std::string script = c.night < 0 ? "" : night_keys(c.night);
  ASSERT_EQ(key_script_parse(script.c_str(), TWO_MINUTES, &keys, err, sizeof err), 0) << err;
  std::string dir = ::testing::TempDir();
  std::string wav = dir + "kv_audio_" + c.name + "_" + std::to_string(getpid()) + ".wav";
  audio_run_setup setup = {1, TWO_MINUTES, &keys, dir.c_str(), -1, wav.c_str(), 1, 1};
  static audio_run_result r;
  ASSERT_EQ(audio_run(&setup, &r), 0);

  struct stat st;
  ASSERT_EQ(stat(wav.c_str(), &st), 0);
  EXPECT_EQ((u64)st.st_size, 44u + r.frames * 4);
  std::remove(wav.c_str());

  EXPECT_EQ(r.frames, (u64)TWO_MINUTES * AUDIO_BLOCK_FRAMES);
  ASSERT_EQ(r.minutes, 2u);
  for (u32 m = 0; m < r.minutes; m++) EXPECT_GT(r.minute_rms[m], MINUTE_RMS_MIN) << c.name << " minute " << m;
  EXPECT_EQ(r.silent_seconds, 0u) << c.name;
  EXPECT_LT((double)r.clipped_frames, CLIPPED_SHARE_MAX * (double)r.frames) << c.name;
  std::printf("%s: peak %u/%u, rms %.4f/%.4f, clipped frames %llu, mixer clipped %u\n", c.name, r.peak[0], r.peak[1],
              r.rms[0], r.rms[1], (unsigned long long)r.clipped_frames, r.mix_clipped);

  // What sounds at the end: the title song, or the night's own director.
  if (c.night < 0) {
    EXPECT_EQ(audio_record.music_track, (i32)TRACK_TITLE);
    EXPECT_EQ(audio_record.music_source, 0u);
  } else {
    EXPECT_EQ(audio_record.music_source, 1u) << c.name;
    EXPECT_EQ(audio_record.director.style, (u32)c.night) << c.name;
    EXPECT_GT(audio_record.director.lead_notes, 0u) << c.name;
    // The night went on: its clock ran for nearly all of the two minutes.
    EXPECT_GT(game_record.tl, NIGHT_CLOCK_MIN) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(first_two_minutes, music_render,
                         ::testing::Values(render_case{"title", -1}, render_case{"night_0", 0},
                                           render_case{"night_1", 1}, render_case{"night_2", 2},
                                           render_case{"night_3", 3}, render_case{"night_4", 4}),
                         [](const ::testing::TestParamInfo<render_case>& i) { return std::string(i.param.name); });

}  // namespace
