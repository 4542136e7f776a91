// The run.sav image: a 68-byte header, the scene (the run part of game_state
// byte for byte) and the recorder's input spans, sealed by an FNV-1a 64 of
// everything after the header and an FNV-1a 32 of the header. Built, sealed,
// checked and restored in one static buffer. Main thread only.
//
// Layout (little-endian): 0 "KVRUN001", 8 format 1..4, 12 scene layout,
// 16 build number, 20 run serial, 24 scene size, 28 span count, 32 elapsed
// ms, 36 level, 40 kills, 44 light, 48 packed run mode / night / NEW GAME + /
// no-NOVA clear, 52 gold, 56 scene hash (64-bit), 64 header hash; 68 the
// scene; 167,092 the spans, 6 bytes each.
#pragma once
#include <cstdint>

#include "game/game_state.h"

enum : u32 {
  RUN_HEADER_SIZE = 68,
  RUN_SCENE_SIZE = 167024,
  RUN_SCENE_LAYOUT = 0xBC36BF12u,
  RUN_SPANS_AT = RUN_HEADER_SIZE + RUN_SCENE_SIZE,        // 167,092
  RUN_IMAGE_CAP = RUN_SPANS_AT + 6u * 65536u,            // 560,308
  RUN_HEAD_HASHED = 64,                                  // the header hash covers bytes 0..63
  RUN_FORMAT_MAX = 4,
};
static_assert((size_t)RUN_SCENE_SIZE == (size_t)GAME_RUN_PART_SIZE);

// run_image_check results.
enum : int { RUN_IMAGE_VALID = 0, RUN_IMAGE_DAMAGED = 1, RUN_IMAGE_OLDER = 2 };

u32 run_scene_size();
u32 run_scene_layout();

// The run's elapsed ms as the header and the title show it: t x 1000,
// truncated, clamped in float first; 0 when t is not above 0 (or NaN).
u32 run_elapsed_ms(f32 t);

// The buffer files are read into: RUN_IMAGE_CAP + 1 bytes.
u8* run_image_bytes();

// Fills the image from the live run and the recorder: both hashes 0, present,
// not sealed.
void run_image_build(const game_state* g);
void run_image_seal();
// Copies the image's first 68 bytes to out and validates the first size
// bytes: RUN_IMAGE_VALID, RUN_IMAGE_DAMAGED or RUN_IMAGE_OLDER.
int run_image_check(u32 size, run_save_header* out);
// Continues the suspended run: 0, or -1 when there is no image, it no longer
// checks, or its scene holds a value no run can reach (the file it came from
// is then treated as damaged).
int run_image_restore(game_state* g);
