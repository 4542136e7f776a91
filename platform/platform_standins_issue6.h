// Stand-ins for platform pieces not built yet, with their final signatures;
// each goes when its component lands.
#pragma once
#include <cstdint>

// File store: reads dir/name whole into buf (cap + 1 bytes, NUL-terminated);
// the byte count, -1 when the file does not exist, -2 on any other failure
// or when it holds more than cap bytes.
int32_t read_whole_file(const char* dir, const char* name, uint8_t* buf, uint32_t cap);

// Rumble settings: step the level by delta with wrap; the new level.
int rumble_level_cycle(int delta);

// Shared drawing helpers: sine and cosine over a 1024-step table.
float fast_sin(float a);
float fast_cos(float a);
