// The floating origin: once the player is 4096 px from the origin on an
// axis, the whole world shifts back by 4096 on that axis, so that world
// coordinates stay small and float precision stays even.
#pragma once
#include "game/game_state.h"

enum : i32 { ORIGIN_SHIFT = 4096 };

// axis 0 is x, 1 is y.
void world_rebase(game_state* g, u32 axis);
