// The bestiary: which enemies the COLLECTION & BESTIARY lists, their names,
// descriptions and hints, and the seen and defeated marks kept in the
// lasting progress.
#pragma once
#include "game/game_state.h"

// Which mask bestiary_mask reads.
enum : u32 { BESTIARY_SEEN = 0, BESTIARY_DEFEATED = 1 };

// Entries of the bestiary: every enemy id but 0 and the lantern.
i32 bestiary_count();
// The enemy id of entry k (ascending ids), 0 outside the entries.
u32 bestiary_id_at(i32 k);
// Bit id of a mask, 0 for an id above 33.
u64 bestiary_bit(u32 id);
// The seen (BESTIARY_SEEN) or defeated (any other value) mask of ids 0..33.
u64 bestiary_mask(const meta_progress* m, u32 which);
// Entries whose bit is set; bits 0, 10 and above 33 count nothing.
u32 bestiary_count_marked(u64 mask);

// "?" for ids 0, 10 and above 33; "" for a missing description or hint.
const char* enemy_name(u32 id);
const char* enemy_description(u32 id);
const char* enemy_hint(u32 id);

// Marks every enemy in view as seen (a run on screen, not the scripted test
// run), and an enemy defeated in such a run as seen and defeated; each sets
// meta_dirty only when a mask changed.
void bestiary_scan_view(game_state* g);
void bestiary_mark_defeated(game_state* g, u32 id);
