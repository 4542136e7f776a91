// Stand-ins for the suspended-run component not on this branch yet, with
// their final signatures.
#pragma once
#include <cstdint>

uint32_t run_scene_layout();
uint32_t run_scene_size();
