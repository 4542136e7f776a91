// Stand-ins for the rasterizer's colour and table-sine functions, with their
// final signatures, until the raster core lands.
#pragma once
#include <cstdint>

uint32_t color_lerp(uint32_t a, uint32_t b, float t);
float fast_sin(float a);
float fast_cos(float a);
