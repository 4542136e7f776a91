#include "progress/progress_standins.h"

#include "game/game_state.h"
#include "progress/meta_progress.h"

// No files are read yet: a fresh record.
void meta_load(const char*, meta_progress* out) { meta_defaults(out); }

// Every power up has five ranks at a flat price per rank until the
// catalogue lands.
uint32_t powerup_price(const meta_progress* m, uint32_t i) {
  if (i > 17 || m->shop[i] >= 5) return 0;
  return 100u * (m->shop[i] + 1u);
}

void run_save_init(const char*) {}
void load_suspended_run(game_state*, const char*) {}
void run_image_build(const game_state*) {}
// No run image is kept yet, so there is never a run to continue.
int run_image_restore(game_state*) { return -1; }
// Nothing is written yet; the requests are taken so they do not pile up.
void process_save_requests(game_state* g) { g->io_req = 0; }

void input_recorder_start(uint32_t, const run_snapshot*, uint32_t, uint32_t) {}
void record_input(uint16_t, uint16_t) {}
void record_resume_marker() {}
