/*
 * Returns fixed values equal to RUN_SCENE_LAYOUT and RUN_SCENE_SIZE in run_image.h.
 */
#include "progress/progress_standins_issue7.h"

uint32_t run_scene_layout() { return 0xBC36BF12u; }
uint32_t run_scene_size() { return 167024u; }
