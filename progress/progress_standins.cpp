#include "progress/progress_standins.h"

#include <cstring>

#include "game/game_state.h"
#include "progress/meta_progress.h"

// The save directory, empty while nothing is saved.
static char standin_save_dir[1024];

void run_save_init(const char* dir) {
  standin_save_dir[0] = 0;
  if (dir && std::strlen(dir) < sizeof standin_save_dir) std::strcpy(standin_save_dir, dir[0] ? dir : ".");
}
void load_suspended_run(game_state*, const char*) {}
void run_image_build(const game_state*) {}
// No run image is kept yet, so there is never a run to continue.
int run_image_restore(game_state*) { return -1; }
// Only the meta record is written yet; the run files are never touched, and
// a progress reset is not carried out on disk.
void process_save_requests(game_state* g) {
  enum : uint32_t { META_REQUESTS = 0x1 | 0x2 | 0x4 | 0x20 };
  uint32_t req = g->io_req;
  g->io_req = 0;
  if (!standin_save_dir[0] || !(req & META_REQUESTS)) return;
  g->meta_dirty = meta_save(standin_save_dir, &g->meta) != 0 ? 1u : 0u;
}

// The checkpoint has no slow mode yet.
void run_save_set_slow(int) {}

void input_recorder_start(uint32_t, const run_snapshot*, uint32_t, uint32_t) {}
void record_input(uint16_t, uint16_t) {}
void record_resume_marker() {}
// Nothing is recorded yet.
uint32_t input_record_count() { return 0; }
