#include "game/tide_creatures.h"

#include <cmath>

#include "game/enemies.h"
#include "game/game_standins.h"

i32 knot_pair_spawn(game_state* g, f32 x, f32 y, f32 dirx, f32 diry) {
  f32 len = std::sqrt(dirx * dirx + diry * diry);
  f32 ux = 1.0f, uy = 0.0f;
  if (len >= 0.001f) {
    ux = dirx / len;
    uy = diry / len;
  }
  if (g->alive >= ENEMY_ALIVE_CAP) return -1;
  i32 a = enemy_spawn(g, EN_KNOT, x + 42.0f * -uy, y + 42.0f * ux);
  i32 b = -1;
  if (g->alive < ENEMY_ALIVE_CAP) b = enemy_spawn(g, EN_KNOT, x - 42.0f * -uy, y - 42.0f * ux);
  if (a >= 0 && b >= 0) knot_pair_link(g, (u32)a, (u32)b);
  return a;
}
