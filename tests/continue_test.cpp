// CONTINUE through the real frame loop: a run paused (which saves it) and
// then killed goes on, after the game is started again and CONTINUE taken on
// the title, exactly as the run that was never interrupted: the same run
// hash at every run tick, the same last_run.rec.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "game/game_state.h"
#include "game/state_hash.h"
#include "platform/os_seam.h"
#include "tests/loop_harness.h"
#include "tests/temp_dir.h"

namespace {

// The wall clock is part of a run's seed; the two programs that play the
// same frames must see the same one.
time_t fixed_time(time_t* out) {
  if (out) *out = 1700000000;
  return 1700000000;
}

const int PAUSE_FRAME = 240;

// The title to a run on THE FIRST NIGHT with LUMEN, a walk and a NOVA, then
// START: the run is paused and saved.
void play_to_pause(loop_harness* h) {
  h->events[3] = {{KEY_ENTER, 1}, {KEY_ENTER, 0}};  // NIGHTS
  h->events[6] = {{KEY_SPACE, 1}, {KEY_SPACE, 0}};  // CHARSEL
  h->events[9] = {{KEY_SPACE, 1}, {KEY_SPACE, 0}};  // the run
  h->events[12] = {{KEY_RIGHT, 1}};
  h->events[90] = {{KEY_RIGHT, 0}, {KEY_DOWN, 1}};
  h->events[150] = {{KEY_DOWN, 0}, {KEY_LEFTSHIFT, 1}, {KEY_LEFTSHIFT, 0}};  // X: a NOVA
  h->events[160] = {{KEY_LEFT, 1}, {KEY_E, 1}};                                // left, anchored
  h->events[230] = {{KEY_LEFT, 0}, {KEY_E, 0}};
  h->events[PAUSE_FRAME] = {{KEY_ENTER, 1}, {KEY_ENTER, 0}};
}

// The run hash at every run tick played without an overlay.
void watch_run(loop_harness* h, std::map<u32, u64>* hashes) {
  h->on_frame = [hashes](int) {
    if (game_record.screen == SCREEN_RUN && game_record.overlay == OVERLAY_NONE)
      (*hashes)[game_record.run_tick] = bench_run_hash(&game_record);
  };
}

TEST(continue_run, after_a_kill_it_goes_on_as_if_never_stopped) {
  temp_dir killed, uninterrupted;

  // The program that is killed a few frames after the pause was saved.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    os.time = fixed_time;
    loop_harness h;
    h.game_dir = killed.path;
    play_to_pause(&h);
    h.max_frames = PAUSE_FRAME + 100;
    h.on_frame = [](int f) {
      if (f == PAUSE_FRAME + 4) raise(SIGKILL);
    };
    loop_run(&h);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_TRUE(exists(killed.at("run.sav")));

  // The same play, never interrupted: resumed 10 frames after the pause.
  const int tail = 900;
  std::map<u32, u64> want;
  {
    os.time = fixed_time;
    loop_harness h;
    h.game_dir = uninterrupted.path;
    play_to_pause(&h);
    h.events[PAUSE_FRAME + 10] = {{KEY_ENTER, 1}, {KEY_ENTER, 0}};  // READY
    h.max_frames = PAUSE_FRAME + 10 + tail;
    watch_run(&h, &want);
    loop_run(&h);
  }
  u32 want_end = game_record.run_tick;

  // Started again on what the kill left: CONTINUE, then READY.
  std::map<u32, u64> got;
  {
    loop_harness h;
    h.game_dir = killed.path;
    h.events[3] = {{KEY_SPACE, 1}, {KEY_SPACE, 0}};  // CONTINUE: PAUSED
    h.events[6] = {{KEY_ENTER, 1}, {KEY_ENTER, 0}};  // READY
    h.max_frames = 6 + tail;
    watch_run(&h, &got);
    loop_run(&h);
    EXPECT_NE(h.out.find("save: run.sav holds run 1 ("), std::string::npos) << h.out;
    EXPECT_NE(h.out.find("; CONTINUE\n"), std::string::npos);
  }
  EXPECT_EQ(game_record.run_tick, want_end);

  u32 compared = 0;
  for (const auto& [tick, hash] : got) {
    auto it = want.find(tick);
    ASSERT_NE(it, want.end()) << "run tick " << tick;
    EXPECT_EQ(hash, it->second) << "run tick " << tick;
    compared++;
  }
  EXPECT_GT(compared, 600u);
  // Both programs wrote the same replay record: the spans before the pause
  // came back with the run, and the resume marker sits at the same tick.
  std::string rec = read_text(uninterrupted.at("last_run.rec"));
  EXPECT_NE(rec.find("\nresume "), std::string::npos);
  EXPECT_EQ(read_text(killed.at("last_run.rec")), rec);
}

}  // namespace
