#include "game/gold.h"

static void add_capped(u32* v, u32 amount) {
  u64 sum = (u64)*v + amount;
  *v = sum < GOLD_CAP ? (u32)sum : GOLD_CAP;
}

void add_gold(game_state* g, u32 amount, i32 source) {
  add_capped(&g->gold, amount);
  switch (source) {
    case GOLD_PICKUPS: add_capped(&g->gold_pickups, amount); break;
    case GOLD_CHESTS: add_capped(&g->gold_chests, amount); break;
    case GOLD_BOSSES: add_capped(&g->gold_bosses, amount); break;
    case GOLD_CLEAR: add_capped(&g->gold_clear, amount); break;
    default: add_capped(&g->gold_other, amount); break;
  }
}

// In whole numbers: 3/5 truncated is exactly "x 0.6 truncated".
u32 quick_scaled(const game_state* g, u32 amount) {
  return g->run_mode == RUN_QUICK ? (u32)((u64)amount * 3 / 5) : amount;
}

u32 greed_gold(const game_state* g, f32 base) {
  // QUICK scales greed itself; scaling the product instead rounds some
  // chest amounts one lower.
  f32 greed = g->run_mode == RUN_QUICK ? g->greed * 0.6f : g->greed;
  f32 v = base * greed;
  if (!(v >= 1.0f)) return 0;  // NaN too
  if (v >= (f32)GOLD_CAP) return GOLD_CAP;
  return (u32)v;  // positive: truncation is the floor
}
