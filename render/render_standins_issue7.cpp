/*
 * Defines playfield frame counters per level of detail and the peak guard count.
 */
#include "render/render_standins_issue7.h"

uint32_t lod_frames[3];
uint32_t peak_guard_frames;
