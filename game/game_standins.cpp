#include "game/game_standins.h"

#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "platform/platform_standins.h"


int game_rumble_effect(const game_state*) { return 0; }
void game_shake_flash(const game_state*, int32_t* dx, int32_t* dy, uint32_t* flash) {
  *dx = 0;
  *dy = 0;
  *flash = 0;
}
void game_flush_requests(game_state* g) { g->io_req = 0; }
void game_format_live_counts(const game_state*, char* buf, size_t size) {
  std::snprintf(buf, size, "en %d proj %d motes %d parts %d rings %d+%d", 0, 0, 0, 0, 0, 0);
}
void game_print_save_summary(const game_state* g, const char* data_dir) {
  if (g->no_save) std::printf("save: none (no-save), data %s\n", data_dir);
  else std::printf("save: meta.txt gold %u serial %u banked %u; run.sav %s; data %s\n", g->meta.meta_gold,
                   g->meta.serial, g->meta.banked, "none", data_dir);
}
void game_shutdown(game_state*) { rumble_frame_clear(); }

// The run tick advances only its own tick counter.
void run_sim_tick(game_state* g, uint32_t) { g->rmode_tick++; }

void end_run(game_state* g, uint32_t cause) {
  g->end_cause = cause;
  g->t_end = g->t;
  g->rmode = RMODE_RESULTS;
  g->rmode_tick = 0;
  g->results_gen++;
}
void repel_burst(game_state*) {}
void roll_level_up_offers(game_state* g) {
  g->offer_n = 3;
  for (uint32_t i = 0; i < 4; i++) g->offers[i] = i < 3 ? i : 0;
}
void apply_offer(game_state*) {}
void banish_offer(game_state*) {}
void apply_chest(game_state*) {}
uint32_t evolution_ready_mask(const game_state*) { return 0; }
void spawn_popup_number(game_state*, uint32_t, float, float) {}
void spawn_fx_wave(game_state*, uint32_t, uint32_t, uint32_t, float, float, float, float, float, float) {}
void spawn_particles(game_state*, uint32_t, int32_t, float, float, float, float, float, float) {}
void show_tip(game_state*, const char*) {}
uint32_t color_from_hue(float) { return 0xFFFFFF; }

