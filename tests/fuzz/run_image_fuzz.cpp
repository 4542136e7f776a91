// run.sav scene: any scene, with its night, NEW GAME + and no-NOVA clear and
// any input spans, is built and sealed as a checkpoint would be; the checks
// then refuse it, leaving the live record as it was, or the run is restored
// and steps 100 ticks without a fault, still within the checks.
//
// Input: the 167,024 scene bytes, 3 bytes (night, NEW GAME +, no-NOVA
// clear), then 6-byte spans.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "progress/input_log.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"
#include "tests/fuzz/fuzz_check.h"

static const uint32_t EXTRA_BYTES = 3, STEPS = 100;

static game_state title;  // a record on the title, as CONTINUE finds it
static game_state source;
static game_state live;
static input_span spans[INPUT_SPANS_MAX];

static unsigned char* run_part(game_state* g) { return (unsigned char*)g + GAME_RUN_PART_AT; }

// A player who moves, anchors, fires NOVAs and takes offers and chests.
static uint32_t keys_of(uint32_t t) {
  static const uint32_t dirs[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN | KEY_BIT_LEFT, KEY_BIT_UP, KEY_BIT_LEFT | KEY_BIT_B};
  uint32_t down = dirs[(t / 17) % 4];
  uint32_t pressed = t % 7 == 3 ? (uint32_t)KEY_BIT_A : t % 29 == 11 ? (uint32_t)KEY_BIT_X : 0u;
  return key_word((key_mask)(down | pressed), (key_mask)pressed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;  // the checks say why they refuse
    game_init(&title, nullptr, START_NO_SAVE);
    ready = true;
  }
  if (size < RUN_SCENE_SIZE + EXTRA_BYTES) return 0;
  size_t n = (size - RUN_SCENE_SIZE - EXTRA_BYTES) / sizeof(input_span);
  if (n > INPUT_SPANS_MAX) n = INPUT_SPANS_MAX;

  // The mutated run, checkpointed as the game would.
  std::memcpy(&source, &title, sizeof source);
  std::memcpy(run_part(&source), data, RUN_SCENE_SIZE);
  source.stage = data[RUN_SCENE_SIZE];
  source.ng_plus = data[RUN_SCENE_SIZE + 1];
  source.no_nova_clear = data[RUN_SCENE_SIZE + 2];
  std::memcpy(spans, data + RUN_SCENE_SIZE + EXTRA_BYTES, n * sizeof(input_span));
  input_recorder_restore(source.seed, &source.snap, source.stage, source.ng_plus, spans, (u32)n);
  run_save_init(nullptr);
  run_image_build(&source);
  run_image_seal();
  run_save_header h;
  int check = run_image_check(run_save.size, &h);
  FUZZ_CHECK(check == RUN_IMAGE_VALID || check == RUN_IMAGE_DAMAGED);  // damaged: a header value out of range

  std::memcpy(&live, &title, sizeof live);
  if (run_image_restore(&live) != 0) {
    FUZZ_CHECK(std::memcmp(run_part(&live), run_part(&title), RUN_SCENE_SIZE) == 0);
    return 0;
  }
  FUZZ_CHECK(check == RUN_IMAGE_VALID);
  FUZZ_CHECK(std::memcmp(run_part(&live), data, RUN_SCENE_SIZE) == 0);
  FUZZ_CHECK(run_scene_check(&live) == nullptr);

  live.screen = SCREEN_RUN;
  live.overlay = OVERLAY_NONE;
  frame_info frame = {0x5EED5EEDu, 20240101};
  for (uint32_t t = 0; t < STEPS; t++) game_step(&live, &frame, keys_of(t));
  if (live.screen == SCREEN_RUN) {
    const char* bad = run_scene_check(&live);
    if (bad) std::fprintf(stderr, "after %u ticks: %s\n", (unsigned)STEPS, bad);
    FUZZ_CHECK(bad == nullptr);
  }
  return 0;
}
