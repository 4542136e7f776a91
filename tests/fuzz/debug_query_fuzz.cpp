// Debug keys from outside: any key bytes and any value give a known answer
// or a refusal, never a read past the key or a broken record. Input: a
// 4-byte f32 value, one byte choosing get (even) or set (odd), then the key.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/debug_query.h"
#include "game/floor_to_i32.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "platform/frame_types.h"
#include "tests/fuzz/fuzz_check.h"

// A run a second in, made once; every input starts from a copy.
static game_state pristine;
static void make_pristine() {
  static int made;
  if (made) return;
  made = 1;
  game_init(&game_record, "", START_BENCH | START_NO_SAVE);
  frame_info f = {1, 20260101};
  for (int i = 0; i < 60; i++) game_step(&game_record, &f, 0);
  pristine = game_record;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 200) return 0;
  make_pristine();
  float value;
  std::memcpy(&value, data, 4);
  int set = data[4] & 1;
  // The key exactly as long as the input, so a read past its end is caught.
  size_t n = size - 5;
  std::unique_ptr<char[]> key(new char[n + 1]);
  std::memcpy(key.get(), data + 5, n);
  key[n] = 0;

  game_state* g = &game_record;
  *g = pristine;
  if (!set) {
    float out = 12345.0f;
    int rc = debug_query_get(g, key.get(), &out);
    FUZZ_CHECK(rc == 0 || rc == -1);
    if (rc != 0) FUZZ_CHECK(out == 12345.0f);
    FUZZ_CHECK(std::memcmp(g, &pristine, sizeof *g) == 0);
    return 0;
  }
  int rc = debug_query_set(g, key.get(), value);
  FUZZ_CHECK(rc == 0 || rc == -1);
  if (rc != 0 || !std::isfinite(value)) {
    FUZZ_CHECK(rc == -1);
    FUZZ_CHECK(std::memcmp(g, &pristine, sizeof *g) == 0);
    return 0;
  }
  FUZZ_CHECK(g->cam_x == floor_to_i32(g->x) - CAMERA_PLAYER_X && g->cam_y == floor_to_i32(g->y) - CAMERA_PLAYER_Y);
  // The simulation goes on from what was written.
  u32 level = g->level;
  frame_info f = {2, 20260101};
  game_step(g, &f, 0);
  for (float v : {g->x, g->y, g->vx, g->vy, g->hp, g->xp, g->t, g->tl})
    FUZZ_CHECK(std::isfinite(v));
  FUZZ_CHECK(g->hp <= g->hp_max || g->hp_max <= 0);
  FUZZ_CHECK(g->level <= level + 10);
  return 0;
}
