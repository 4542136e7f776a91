/*
 * Takes the first ember slot whose life is not above zero, filling it with a four-second life and
 * a new serial.
 */
#include "game/embers.h"

static const f32 EMBER_LIFE = 4.0f;

i32 spawn_ember(game_state* g, f32 x, f32 y, f32 vx, f32 vy) {
  for (u32 i = 0; i < EMBER_SLOTS; i++) {
    if (g->ember[i].life > 0.0f) continue;
    g->ember[i] = ember{x, y, vx, vy, EMBER_LIFE, ++g->ember_serial};
    return (i32)i;
  }
  g->ember_drops += 1;
  return -1;
}
