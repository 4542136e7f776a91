#include "game/game_queries.h"

int game_can_pause(const game_state* g) {
  return g->screen == SCREEN_RUN && g->overlay == OVERLAY_NONE && g->rmode == RMODE_PLAYING && !g->stress;
}

int game_wants_boost(const game_state* g) { return g->meta.opt[OPT_CPU_BOOST] != 0; }

int game_outside_run(const game_state* g) { return g->screen != SCREEN_RUN; }
