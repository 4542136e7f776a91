// run.sav restore: a real checkpoint with a few scene fields patched, written
// again by the game's own writer (so the header agrees and both seals hold).
// The restore either refuses it, leaving the live record as it was, or the
// run goes on for 3,000 ticks: every float of the run stays finite, the run
// clock advances on every tick it plays, and the live run passes the checks
// a restored scene must pass, with the room those ticks of play may use (on
// each of the first ticks, then now and then).
//
// Input: one byte picks the checkpoint (run_checkpoints.h); then patches of
// {u8 length code, u24 scene offset, 1..8 bytes}, at most PATCHES_MAX.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "progress/input_log.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/run_checkpoints.h"

enum : uint32_t {
  PATCHES_MAX = 8, PATCH_HEAD = 4, PATCH_BYTES_MAX = 8,
  STEPS = 3000,
  FLOATS_EVERY = 50,   // ticks between two looks at every float
  SCENE_EVERY = 500,   // ticks between two full scene checks
  // Ticks checked one by one first: a value carried out of range in a few
  // ticks may be back within it by a later look (a trail point is
  // overwritten every other tick).
  SCENE_EARLY = 100,
  SKIP_EVERY = 14,     // ticks between two presses of Y
};

static std::vector<std::string> checkpoints;
static game_state title;  // a record on the title, as CONTINUE finds it
static game_state patched;
static game_state live;

static unsigned char* run_part(game_state* g) { return (unsigned char*)g + GAME_RUN_PART_AT; }

// The checkpoint's run as the writer had it, with the patches applied, built
// into the image again.
static void write_patched(const std::string& image, const uint8_t* data, size_t size) {
  checkpoint_scene(image, &title, &patched);
  size_t at = 1;
  for (uint32_t k = 0; k < PATCHES_MAX && at + PATCH_HEAD <= size; k++) {
    uint32_t len = 1 + data[at] % PATCH_BYTES_MAX;
    uint32_t off = (data[at + 1] | data[at + 2] << 8 | (uint32_t)data[at + 3] << 16) % RUN_SCENE_SIZE;
    at += PATCH_HEAD;
    if (len > size - at) len = (uint32_t)(size - at);
    if (len > RUN_SCENE_SIZE - off) len = RUN_SCENE_SIZE - off;
    std::memcpy(run_part(&patched) + off, data + at, len);
    at += len;
  }
  checkpoint_rewrite(image, &patched);
}

static void require_floats_finite(uint32_t tick) {
  const char* bad = run_scene_floats_bad(&live);
  if (bad) std::fprintf(stderr, "after %u ticks: %s is not finite\n", (unsigned)tick, bad);
  FUZZ_CHECK(bad == nullptr);
}

// What the restore accepted stays accepted: the values that grow with play
// get the room of the ticks played.
static void require_scene(uint32_t tick) {
  const char* bad = run_scene_check_played(&live, tick);
  if (bad) std::fprintf(stderr, "after %u ticks: %s\n", (unsigned)tick, bad);
  FUZZ_CHECK(bad == nullptr);
}

// The checkpoints' player, who also skips a level-up page now and then
// (before the A that would take an offer).
static uint32_t fuzz_keys(uint32_t t) {
  if (t % SKIP_EVERY != 0) return checkpoint_keys(t);
  return checkpoint_keys(t) | key_word((key_mask)KEY_BIT_Y, (key_mask)KEY_BIT_Y);
}

// A tick that starts and ends in plain play, with no hit-stop on either side,
// moves the run clock.
static bool plays(const game_state* g) {
  return g->screen == SCREEN_RUN && g->overlay == OVERLAY_NONE && g->rmode == RMODE_PLAYING && g->hitstop == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (checkpoints.empty()) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;  // the checks say why they refuse
    make_checkpoints(&checkpoints);
    game_init(&title, nullptr, START_NO_SAVE);
  }
  if (size < 1) return 0;
  write_patched(checkpoints[data[0] % checkpoints.size()], data, size);

  std::memcpy(&live, &title, sizeof live);
  if (run_image_restore(&live) != 0) {
    FUZZ_CHECK(std::memcmp(run_part(&live), run_part(&title), RUN_SCENE_SIZE) == 0);
    return 0;
  }
  FUZZ_CHECK(std::memcmp(run_part(&live), run_part(&patched), RUN_SCENE_SIZE) == 0);
  require_scene(0);

  live.screen = SCREEN_RUN;
  live.overlay = OVERLAY_NONE;
  frame_info frame = {0x5EED5EEDu, 20240101};
  for (uint32_t t = 0; t < STEPS && live.screen == SCREEN_RUN; t++) {
    const bool played = plays(&live);
    const f32 before = live.t;
    game_step(&live, &frame, fuzz_keys(t));
    if (played && plays(&live)) {
      if (!(live.t > before)) std::fprintf(stderr, "tick %u: run time stands at %g\n", (unsigned)t, (double)before);
      FUZZ_CHECK(live.t > before);
    }
    if (live.screen != SCREEN_RUN) break;
    if ((t + 1) % FLOATS_EVERY == 0) require_floats_finite(t + 1);
    if ((t + 1) % SCENE_EVERY == 0 || t < SCENE_EARLY) require_scene(t + 1);
  }
  if (live.screen == SCREEN_RUN) {
    require_floats_finite(STEPS);
    require_scene(STEPS);
  }
  return 0;
}
