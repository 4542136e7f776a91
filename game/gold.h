// Gold bookkeeping of a run: every gain goes to `gold` and to the counter of
// its source, and QUICK runs are paid 0.6 of the STANDARD amounts.
#pragma once
#include "game/game_state.h"
#include "progress/meta_progress.h"

enum : i32 { GOLD_PICKUPS = 0, GOLD_CHESTS = 1, GOLD_BOSSES = 2, GOLD_CLEAR = 3, GOLD_OTHER = 4 };
// Every gain is capped like the lasting gold.
enum : u32 { GOLD_CAP = META_GOLD_CAP };

// Adds to `gold` and the source's counter, each capped at 999999.
void add_gold(game_state* g, u32 amount, i32 source);
// amount x 0.6 truncated in QUICK, else amount.
u32 quick_scaled(const game_state* g, u32 amount);
// floor(base x greed), in QUICK floor(base x (greed x 0.6)); 0 for anything
// not positive.
u32 greed_gold(const game_state* g, f32 base);
