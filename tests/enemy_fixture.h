// A fresh run record for the enemy and night tests.
#pragma once
#include <gtest/gtest.h>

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

// Sets a stream so that its next draw is `value` (xorshift32 run backwards).
inline void set_next_draw(u32* s, u32 value) {
  u32 y = value;
  u32 b = y;
  for (int k = 5; k < 32; k += 5) b ^= y << k;  // undo x ^= x << 5
  u32 a = b ^ (b >> 17);                         // undo x ^= x >> 17
  u32 x = a ^ (a << 13) ^ (a << 26);             // undo x ^= x << 13
  *s = x;
  u32 check = x;
  EXPECT_EQ(rng_next(&check), value);
}

inline void set_next_float(u32* s, f32 u) { set_next_draw(s, (u32)(u * 16777216.0f) << 8); }

// The stream s stepped k times.
inline u32 stepped(u32 s, u32 k) {
  for (u32 i = 0; i < k; i++) rng_next(&s);
  return s;
}
