// The bestiary: which enemies the COLLECTION & BESTIARY lists.
#pragma once
#include "game/game_state.h"

// Entries of the bestiary: every enemy id but 0 and the lantern.
i32 bestiary_count();
