// The rules of lasting progress that act on a meta_progress record: buying
// and refunding power ups, banking a run's gold once, the cleared nights and
// the NEW GAME + gate.
#pragma once
#include "game/game_records.h"

// Gold is never held above this.
inline constexpr u32 META_GOLD_MAX = 999999u;

// 1 when power up i was bought: its price was above 0 and within the gold.
u32 powerup_buy(meta_progress* m, u32 i);
// Every rank back to 0 and the gold spent returned, up to the cap.
void powerup_refund_all(meta_progress* m);
// Banks a run's gold once per run serial: a serial at or below `banked` adds
// nothing. Clears a pending entry it covers and keeps `serial` past it.
void meta_bank_run(meta_progress* m, u32 serial, u32 gold);
// Bit n set when night n counts as cleared.
u32 nights_cleared_mask(const meta_progress* m);
// 1 when NEW GAME + may be raised: every night cleared, and a level left.
u32 new_game_plus_ready(const meta_progress* m);
