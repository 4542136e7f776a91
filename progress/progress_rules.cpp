/*
 * Changes a meta_progress record's gold and bank state, and derives the cleared-night mask and the
 * NEW GAME + gate from it; each gold addition here goes through capped_gold.
 */
#include "progress/progress_rules.h"

#include "game/nights.h"
#include "progress/progress_standins.h"

// Achievements whose first clear of a night counts outside NEW GAME +:
// DAWN (night 0), THE LONG COLD (night 1) and BLOOD MOON (night 2).
enum : u32 { ACH_DAWN = 4, ACH_THE_LONG_COLD = 24, ACH_BLOOD_MOON = 26 };
// Nights 3 and 4 count through their STANDARD clears.
enum : u32 { STANDARD_CLEARS_COUNTED = 0x18u, NG_PLUS_LAST = 99u };

static u32 capped_gold(u64 gold) { return gold > META_GOLD_MAX ? META_GOLD_MAX : (u32)gold; }

u32 powerup_buy(meta_progress* m, u32 i) {
  u32 price = powerup_price(m, i);
  if (price == 0 || m->meta_gold < price) return 0;
  m->meta_gold -= price;
  m->meta_spent += price;
  m->shop[i] += 1;
  return 1;
}

void powerup_refund_all(meta_progress* m) {
  m->meta_gold = capped_gold((u64)m->meta_gold + m->meta_spent);
  m->meta_spent = 0;
  for (u32& r : m->shop) r = 0;
}

void meta_bank_run(meta_progress* m, u32 serial, u32 gold) {
  // banked is a high-water mark: once serial 7 is banked, a late serial 5 adds nothing.
  if (m->banked >= serial) return;
  m->meta_gold = capped_gold((u64)m->meta_gold + gold);
  m->banked = serial;
  if (m->pending && m->pending_serial <= serial) {
    m->pending = 0;
    m->pending_serial = 0;
    m->pending_gold = 0;
  }
  // Keeps the next serial above the banked one, e.g. banked 7 with serial 4 gives serial 8.
  if (m->serial <= m->banked) m->serial = m->banked + 1;
}

u32 nights_cleared_mask(const meta_progress* m) {
  u32 mask;
  if (m->meta_ng_plus > 0) {
    mask = m->ng_cleared;
  } else {
    // Example outside NEW GAME +: ach bit 24 alone, with no clears, gives mask 2 (night 1).
    mask = m->ng_cleared | (m->standard_clears & STANDARD_CLEARS_COUNTED) | ((m->ach >> ACH_DAWN) & 1u) |
           (((m->ach >> ACH_THE_LONG_COLD) & 1u) << 1) | (((m->ach >> ACH_BLOOD_MOON) & 1u) << 2);
  }
  return mask & night_all_mask();
}

u32 new_game_plus_ready(const meta_progress* m) {
  // Both the level limit and a full mask are needed; at level 99 this stays 0 whatever is cleared.
  return m->meta_ng_plus < NG_PLUS_LAST && nights_cleared_mask(m) == night_all_mask() ? 1u : 0u;
}
