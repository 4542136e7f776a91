// Stand-ins for progress queries that the night catalogue needs, with their
// final signatures. Each goes when its component lands.
#pragma once
#include "game/game_records.h"

u32 nights_cleared_mask(const meta_progress* meta);
