// The ember pool: small hostile projectiles that bosses throw. The run tick
// moves them and applies their hits; the NOVA and the dawn wave clear them.
#pragma once
#include "game/game_state.h"

enum : u32 { EMBER_SLOTS = 48 };

// The slot used, or -1 (counted in ember_drops) when all 48 fly.
i32 spawn_ember(game_state* g, f32 x, f32 y, f32 vx, f32 vy);
