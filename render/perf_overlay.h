// A few lines of timing and load figures over the frame while the perf
// option is on, placed by the page on screen so that they leave the page's
// own content free.
#pragma once
#include "game/game_state.h"

struct frame_stats;

// stats may be null: every time then prints as 0 and the level as 0.
void draw_perf_overlay(const game_state* g, const frame_stats* stats);
