// A fresh run record for the enemy and night tests.
#pragma once
#include <cstring>
#include <memory>

#include "game/enemies.h"
#include "game/game_state.h"

struct run_fixture {
  std::unique_ptr<game_state> owner{new game_state()};
  game_state* g = owner.get();
  explicit run_fixture(u32 night = 0, u32 seed = 12345) {
    std::memset(g, 0, sizeof *g);
    game_seed_streams(g, seed);
    g->screen = SCREEN_RUN;
    g->rmode = RMODE_PLAYING;
    g->stage = night;
    g->level = 1;
    g->face_x = 1.0f;
    g->hp = g->hp_max = 100.0f;
  }
  // Ordinary live foes counted the slow way.
  u32 count_alive() const {
    u32 n = 0;
    for (const enemy_slot& e : g->enemy_slot)
      if (e.type != 0 && !(e.flags & EF_DEAD) && enemy_is_foe(&e)) n++;
    return n;
  }
};
