// Stand-ins for the per-hit contexts that the rings and the weapons own, until
// those components land. Both are static flags outside game_state.
#pragma once
#include <cstdint>

// The hostile value of the ring whose hits are being applied (0 for none or a
// friendly ring).
extern uint32_t ring_source_hostile;
// Set around a critical slash hit.
extern uint32_t weapon_crit_hit;
