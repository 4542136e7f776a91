#include "game/game_standins.h"

#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "platform/platform_standins.h"

// Screen flow: a fresh record on the title; runs start with their seed and
// nothing more.
void game_init(game_state* g, const char*, uint32_t flags) {
  std::memset(g, 0, sizeof *g);
  raster_init_tables();
  g->start_flags = flags;
  g->no_save = (flags >> 1) & 1u;
  g->menu_hold = -1;
}
static void clear_run_part(game_state* g) {
  std::memset((unsigned char*)g + GAME_RUN_PART_AT, 0, GAME_RUN_PART_SIZE);
}
void reset_to_title(game_state* g) {
  clear_run_part(g);
  g->screen = SCREEN_TITLE;
  g->overlay = OVERLAY_NONE;
  g->mode_tick = 0;
  g->menu_hold = -1;
  g->title_gen++;
}
void start_run_from_charsel(game_state* g, uint32_t seed, uint32_t light, uint32_t run_mode, uint32_t night) {
  clear_run_part(g);
  game_seed_streams(g, seed);
  g->screen = SCREEN_RUN;
  g->overlay = OVERLAY_NONE;
  g->orb = light;
  g->run_mode = run_mode;
  g->stage = night;
  g->mode_tick = 0;
  g->menu_hold = -1;
}
void options_input(game_state* g, uint32_t keys) {
  if ((keys >> 16) & (1u << 5)) {  // B returns to PAUSED
    g->overlay = OVERLAY_PAUSED;
    g->overlay_tick = 0;
  }
}
void game_screen_tick(game_state*, const frame_info*, uint32_t) {}


// The run tick advances only its own tick counter.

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
float xp_to_next_level(uint32_t level) { return 5.0f + 10.0f * (float)level; }
uint32_t chest_reveal_ticks(const game_state* g) {
  uint32_t n = g->chest_n > 1 ? g->chest_n : 1;
  return (uint32_t)(0.5f + 60.0f * (1.4000001f + 0.3f + 0.25f * (float)(n - 1)));
}
void spawn_popup_number(game_state*, uint32_t, float, float) {}
void spawn_fx_wave(game_state*, uint32_t, uint32_t, uint32_t, float, float, float, float, float, float) {}
void spawn_particles(game_state*, uint32_t, int32_t, float, float, float, float, float, float) {}
void show_tip(game_state*, const char*) {}
uint32_t color_from_hue(float) { return 0xFFFFFF; }

int32_t menu_nav_vertical(game_state*, uint32_t keys) {
  uint32_t pressed = keys >> 16;
  return (int32_t)((pressed >> 1) & 1u) - (int32_t)(pressed & 1u);
}
void ui_focus_snapshot(ui_focus* out, const game_state*) { std::memset(out, 0, sizeof *out); }
uint32_t achievement_list(const game_state*, uint32_t*) { return 0; }
