// The root creatures of THE UNFALLEN ORCHARD (GULLET, RUNNER, GRAFT, PENDULUM and
// THE FRUITBEARER) and the enemy_ext record that every special creature keeps
// beside its enemy slot.
#pragma once
#include "game/game_state.h"

// 1 for the ids GULLET .. THE FRUITBEARER.
u32 root_is_kind(u32 type);
// The slot's root record, or null unless the slot holds a root creature and
// the record was set up for that very creature (owner and serial match): a
// record left by an earlier occupant of the slot is never handed out.
enemy_ext* root_ext_get(game_state* g, u32 slot);
