// last_run.rec reader: any bytes are refused or read into at most the room
// given, within the record's ranges; and what was read, recorded again and
// written by the game's writer, reads back tick for tick the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "game/game_state.h"
#include "progress/input_log.h"
#include "progress/run_record.h"
#include "progress/run_save.h"
#include "tests/fuzz/fuzz_check.h"

enum : uint32_t { ROOM = 1u << 18, MAX_INPUT = 1u << 20 };

static u16 held[ROOM], pressed[ROOM], held2[ROOM], pressed2[ROOM];
static std::string dir, input_path;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (dir.empty()) {
    char tmpl[] = "/tmp/kv_fuzz_rec_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    input_path = dir + "/input.rec";
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  }
  if (size > MAX_INPUT) return 0;
  FILE* f = std::fopen(input_path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  u32 seed = 0, night = 9, ng = 999;
  run_snapshot snap;
  int n = read_run_record(input_path.c_str(), &seed, &snap, &night, &ng, held, pressed, ROOM);
  FUZZ_CHECK(n >= -1 && n <= (int)ROOM);
  if (n < 0) return 0;
  FUZZ_CHECK(night < 5 && ng <= 99);

  // Recorded again: marker ticks as markers, every other tick as the game
  // records it (bit 15 never reaches the list).
  input_recorder_start(seed, &snap, night, ng);
  for (int i = 0; i < n; i++) {
    if (held[i] == INPUT_MARKER_BIT && pressed[i] == INPUT_MARKER_BIT) {
      record_resume_marker();
    } else {
      held[i] &= (u16)~INPUT_MARKER_BIT;
      pressed[i] &= (u16)~INPUT_MARKER_BIT;
      record_input(held[i], pressed[i]);
    }
  }
  if (input_recorder_get()->overflow) return 0;  // more spans than a run keeps

  run_save_init(dir.c_str());
  game_state* g = nullptr;
  FUZZ_CHECK(write_run_record(g) == 0);
  std::string again = dir + "/last_run.rec";
  u32 seed2, night2, ng2;
  run_snapshot snap2;
  int n2 = read_run_record(again.c_str(), &seed2, &snap2, &night2, &ng2, held2, pressed2, ROOM);
  FUZZ_CHECK(n2 == n);
  FUZZ_CHECK(seed2 == seed && night2 == night && ng2 == ng && std::memcmp(&snap2, &snap, sizeof snap) == 0);
  FUZZ_CHECK(std::memcmp(held2, held, (size_t)n * 2) == 0 && std::memcmp(pressed2, pressed, (size_t)n * 2) == 0);
  return 0;
}
