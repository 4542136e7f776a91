// The suspended run, run.sav: the identity of this build's scene format.
#pragma once
#include "game/game_state.h"

// The scene layout this build writes and accepts; it changes whenever the
// run part of game_state changes.
inline constexpr u32 SCENE_LAYOUT = 0xBC36BF12u;

u32 run_scene_layout();
// Bytes of the scene: the whole run part of game_state.
u32 run_scene_size();
