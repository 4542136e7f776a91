// The small records main hands to the game and the renderer every frame.
#pragma once
#include <cstdint>

typedef uint16_t key_mask;

enum key_bit : uint32_t {
  KEY_BIT_UP = 1u << 0, KEY_BIT_DOWN = 1u << 1, KEY_BIT_LEFT = 1u << 2, KEY_BIT_RIGHT = 1u << 3,
  KEY_BIT_A = 1u << 4, KEY_BIT_B = 1u << 5, KEY_BIT_X = 1u << 6, KEY_BIT_Y = 1u << 7,
  KEY_BIT_L1 = 1u << 8, KEY_BIT_R1 = 1u << 9, KEY_BIT_L2 = 1u << 10, KEY_BIT_R2 = 1u << 11,
  KEY_BIT_SELECT = 1u << 12, KEY_BIT_START = 1u << 13, KEY_BIT_MENU = 1u << 14,
};

// The key word of one tick: down mask in bits 0..15, pressed mask in 16..31.
inline uint32_t key_word(key_mask down, key_mask pressed) {
  return (uint32_t)down | ((uint32_t)pressed << 16);
}

struct frame_info {
  uint32_t seed;
  int32_t date;  // year*10000 + month*100 + day, 0 when unknown
};

struct frame_stats {
  int32_t battery;      // percent, -1 when unknown
  const char* clock;    // "%H:%M" or "--:--"
  float fps;
  float render_ms;
  float render_peak_ms;
  float present_ms;
  int32_t lod;
  float logic_ms;
};
