// The pages drawn over a run that is not simply being played: PAUSED and
// RESULTS, each a cached layer (the dimmed playfield with the page's static
// panels) plus what changes every frame, and the two things drawn over a
// run's page: the READY countdown and the build view panel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_state.h"

struct frame_stats;
struct screen_cache;

enum : u32 {
  BANNER_START_TICK = 24,  // results tick of the first earned-achievement banner
  BANNER_TICKS = 90,       // how long each banner shows
  RESULTS_FOOTER_TICK = 49,  // the footer is dim before this results tick
  GOLD_LINE_MAX = 160,
  GOLD_LINES = 3,
};

// Layer builds, called by screen_cache_update only: they draw into the
// cache's pause_layer / results_layer and set its key.
void draw_pause(const game_state* g, screen_cache* c);
void draw_results(const game_state* g, screen_cache* c);

// Per-frame pages: copy the layer into the back buffer (building it first
// when stale), make the back buffer the target and draw what moves.
void draw_pause_page(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back);
void draw_results_page(const game_state* g, screen_cache* c, uint32_t* back);
// Over whatever run page is on the current target.
void draw_ready_countdown(const game_state* g);
void draw_build_view(const game_state* g, const screen_cache* c);

// Damage per second rounded, 0 when the span from `taken` to `now` is not
// positive or the result is not a number.
u32 overlay_dps(f32 damage, f32 now, f32 taken);
// The READY digit at an overlay tick: 3, 2, 1 and then 1.
i32 ready_number(u32 overlay_tick);
// The earned achievement whose banner shows at results tick rt (its id), with
// the tick within its 90 in *phase; -1 when none shows.
i32 results_banner(const game_state* g, u32 rt, u32* phase);
struct banner_alphas {
  i32 text, shadow;
};
banner_alphas results_banner_alpha(u32 phase);
// The gold line of the results page in one to three lines, each kept within
// 244 px while a next line is left; returns the count.
u32 results_gold_lines(const game_state* g, char lines[GOLD_LINES][GOLD_LINE_MAX]);
