// Run files for the save tests: real run images made by the game's own
// writer from a started run, and their older-version and damaged variants.
#pragma once
#include <cstring>
#include <memory>
#include <string>

#include "game/game_flow.h"
#include "game/game_state.h"
#include "platform/file_store.h"
#include "progress/meta_progress.h"
#include "progress/run_image.h"
#include "progress/run_save.h"

// A record at the start of a run of the given serial, holding gold.
inline std::unique_ptr<game_state> run_of(u32 serial, u32 gold, u32 level = 3) {
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof *g);
  meta_defaults(&g->meta);
  run_snapshot snap;
  std::memset(&snap, 0, sizeof snap);
  snap.pool = 0x1FFFFF;
  snap.snap_serial = serial;
  start_run(g.get(), 0xC0FFEEu + serial, 0, &snap, 0);
  g->gold = gold;
  g->level = level;
  g->t = 75.5f;  // 1:15 into the run
  return g;
}

// The sealed image of a record, as run.sav holds it.
inline std::string image_of(const game_state* g) {
  run_image_build(g);
  run_image_seal();
  return std::string((const char*)run_image_bytes(), run_save.size);
}

inline std::string run_file(u32 serial, u32 gold) { return image_of(run_of(serial, gold).get()); }

// The header hash again after the header was changed.
inline void reseal_header(std::string* img) {
  u32 h = fnv1a32((const u8*)img->data(), RUN_HEAD_HASHED);
  std::memcpy(&(*img)[RUN_HEAD_HASHED], &h, 4);
}

// The same run written by a build of another scene layout.
inline std::string older_file(u32 serial, u32 gold) {
  std::string img = run_file(serial, gold);
  u32 layout = 0x12345678u;
  std::memcpy(&img[12], &layout, 4);
  reseal_header(&img);
  return img;
}

// One scene byte changed after sealing.
inline std::string damaged_file(u32 serial, u32 gold) {
  std::string img = run_file(serial, gold);
  img[RUN_HEADER_SIZE + 1000] ^= 0x40;
  return img;
}

inline u32 header_word(const std::string& img, u32 at) {
  u32 v;
  std::memcpy(&v, img.data() + at, 4);
  return v;
}
