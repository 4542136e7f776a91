// The lasting progress record (meta_progress, laid out beside the other
// records in game/game_records.h): its defaults.
#pragma once
#include "game/game_records.h"

// What a new record has unlocked: the four first weapons, passives 8..15,
// DRIFT, LODESTONE and LUMEN.
inline constexpr u32 META_UNLOCKS_DEFAULT = 0x26FF0Fu;

// Every word 0, then the starting unlocks, DAMAGE NUMBERS and FLASHES on, and
// the first run serial 1.
void meta_defaults(meta_progress* m);
