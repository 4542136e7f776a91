// The checks a scene from run.sav must pass before it becomes the live run:
// every index, count, id and enum within the range its owning system
// documents, every float finite and within the range the rules can give it,
// the stats equal to what the loadout gives, and every timer or count that
// would stall the run when huge within what the rules can set. Seals only
// prove the file is the one that was written; these prove it holds a run the
// game can step.
#pragma once
#include "game/game_state.h"

// nullptr when the run part of g passes, else the name of the first check it
// fails.
const char* run_scene_check(const game_state* g);

// The same checks on a run that has played up to `ticks` ticks since it
// passed run_scene_check: the values that only grow (the clocks, ages and
// damage dealt) and the stored world points (which move with the enemies and
// with every shift of the floating origin) get that much play's room beyond
// their bounds, so that what a restore accepts stays accepted while it
// plays. run_scene_check is this with 0 ticks.
const char* run_scene_check_played(const game_state* g, u32 ticks);
// For tools that measure how far play stays inside the bound on the XP: the
// XP held with all it can still gain before a level check (the motes at the
// largest growth, the skips left), as a share of what the restore accepts.
double run_scene_xp_share(const game_state* g);

// nullptr when every float of the run part is finite (of the enemies'
// extension records, those that belong to their enemy), else the name of the
// first that is not. The first of run_scene_check's checks.
const char* run_scene_floats_bad(const game_state* g);

// The floats the range table bounds, for tools that look at them: the name
// the checks report ("enemy_slot vx"), the byte of game_state where the
// first lies, how many there are and the bytes between them, the range a
// restore accepts, and whether play moves the value past that range (a
// clock, a countdown without a floor, a world point: the room of
// run_scene_check_played).
enum : u32 { SCENE_FLOAT_FIELDS_MAX = 192 };
struct scene_float_field {
  const char* what;
  u32 at, count, stride;
  f32 lo, hi;
  u32 grows;  // 0: play keeps the value within lo..hi
};
u32 scene_float_field_count();
scene_float_field scene_float_field_at(u32 i);
