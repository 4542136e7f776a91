/*
 * Prices, buys and refunds shop ranks on a meta_progress record and formats their effect text.
 * Every price comes from powerup_price, which powerup_buy and powerup_fill_budget both call, so
 * the rising price applies everywhere. Gold and meta_spent move together on each purchase, which
 * is what lets powerup_refund_all return the whole spend.
 */
#include "progress/powerups.h"

#include <cmath>
#include <cstdio>

#include "progress/catalogue.h"
#include "progress/meta_progress.h"

static u64 rank_sum(const meta_progress* m) {
  u64 s = 0;
  for (u32 r : m->shop) s += r;
  return s;
}

u32 powerup_price(const meta_progress* m, u32 i) {
  if (i >= POWERUP_COUNT || m->shop[i] >= powerup_defs[i].max_rank) return 0;
  // Each rank owned in any power up adds 3% of base_cost, and the division truncates. Example: 10
  // ranks owned, base_cost 50, current rank 2 gives (30 + 100) x 50 x 3 / 100 = 195.
  u64 price = (3ull * rank_sum(m) + 100ull) * powerup_defs[i].base_cost * (m->shop[i] + 1ull) / 100ull;
  return price > 0xFFFFFFFFull ? 0xFFFFFFFFu : (u32)price;
}

u32 powerup_buy(meta_progress* m, u32 i) {
  u32 price = powerup_price(m, i);
  if (price == 0 || m->meta_gold < price) return 0;
  m->meta_gold -= price;
  m->meta_spent += price;
  m->shop[i] += 1;
  return 1;
}

void powerup_refund_all(meta_progress* m) {
  // meta_add_gold caps at META_GOLD_CAP, so any refund past the cap is lost rather than kept in
  // meta_spent.
  m->meta_gold = meta_add_gold(m->meta_gold, m->meta_spent);
  m->meta_spent = 0;
  for (u32& r : m->shop) r = 0;
}

u32 powerup_fill_budget(meta_progress* m, u32 budget) {
  u32 last = 0;
  for (;;) {
    u32 best = POWERUP_COUNT, price = 0;
    for (u32 i = 0; i < POWERUP_COUNT; i++) {
      u32 p = powerup_price(m, i);
      // The strict < keeps the lower id when two prices are equal.
      if (p != 0 && (best == POWERUP_COUNT || p < price)) {
        best = i;
        price = p;
      }
    }
    if (best == POWERUP_COUNT) return last;
    last = price;
    // budget bounds the running meta_spent, so ranks bought before this call count against it too;
    // the 64-bit sum cannot wrap.
    if ((u64)m->meta_spent + price > budget) return last;
    m->meta_gold += price;  // granted, then paid at once: gold ends unchanged
    powerup_buy(m, best);
  }
}

int powerup_effect_text(const meta_progress* m, u32 i, char* out, u32 cap) {
  if (i >= POWERUP_COUNT) return cap ? (out[0] = 0, 0) : 0;
  const powerup_def& d = powerup_defs[i];
  u32 rank = m->shop[i];
  f32 total = (f32)rank * d.per_rank;
  char now[24];
  switch (d.style) {
    case PU_SHOW_RANK: std::snprintf(now, sizeof now, "+%u", rank); break;
    case PU_SHOW_HP_PER_S: std::snprintf(now, sizeof now, "+%.1f HP/s", (double)total); break;
    case PU_SHOW_MINUS_TENTH_PERCENT: std::snprintf(now, sizeof now, "-%.1f%%", (double)(100.0f * total)); break;
    default: {
      // Rounds half up: rank 3 at 0.05 per rank shows 15.
      f32 percent = std::floor(100.0f * total + 0.5f);
      // NaN also fails this test and is replaced, which keeps the int cast defined.
      if (!(percent < 2.0e9f)) percent = 2.0e9f;  // ranks held in memory are not capped
      std::snprintf(now, sizeof now, "+%d%%", (int)percent);
      break;
    }
  }
  return std::snprintf(out, cap, d.per_run ? "%s (now %s)" : "%s per rank (now %s)", d.rank_text, now);
}
