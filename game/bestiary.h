// The bestiary: which enemies the COLLECTION & BESTIARY lists.
#pragma once
#include "game/game_state.h"

// Entries of the bestiary: every enemy id but 0 and the lantern.
i32 bestiary_count();
// The seen mask (which 0) or the defeated mask (any other value); bit i
// stands for enemy id i.
u64 bestiary_mask(const meta_progress* m, u32 which);
// Entries whose bit is set; the bits of id 0 and the lantern are no entries.
u32 bestiary_count_marked(u64 mask);
