// The POWER UPS shop: prices that rise 3% with every rank owned, buying,
// the full refund, filling ranks up to a budget, and the effect texts.
#pragma once
#include <cstdint>

#include "game/game_records.h"

// 0 when i is not a power up or is at its maximum rank.
u32 powerup_price(const meta_progress* m, u32 i);
// 1 when bought (gold paid, rank raised).
u32 powerup_buy(meta_progress* m, u32 i);
// Every rank back to 0 and the spent gold returned, up to the gold cap.
void powerup_refund_all(meta_progress* m);
// Buys the cheapest rank (lower id on a tie), paid for by granted gold,
// while the spent total stays within budget; the last price looked at.
u32 powerup_fill_budget(meta_progress* m, u32 budget);
// "<per rank> per rank (now <total>)"; the number of characters wanted, as
// snprintf.
int powerup_effect_text(const meta_progress* m, u32 i, char* out, u32 cap);
