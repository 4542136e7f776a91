#include "progress/run_save.h"

static_assert(GAME_RUN_PART_SIZE == 167024);

u32 run_scene_layout() { return SCENE_LAYOUT; }
u32 run_scene_size() { return GAME_RUN_PART_SIZE; }
