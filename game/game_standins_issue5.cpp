/*
 * Storage for the two global per-hit flags, both starting at zero.
 */
#include "game/game_standins_issue5.h"

uint32_t ring_source_hostile;
uint32_t weapon_crit_hit;
