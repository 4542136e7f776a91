#include "progress/progress_standins.h"

#include "game/game_state.h"

void run_image_build(const game_state*) {}
// Nothing is written yet; the requests are taken so they do not pile up.
void process_save_requests(game_state* g) { g->io_req = 0; }
void record_input(uint16_t, uint16_t) {}
void record_resume_marker() {}

uint32_t run_scene_layout() { return 0xBC36BF12u; }
uint32_t run_scene_size() { return 167024u; }
