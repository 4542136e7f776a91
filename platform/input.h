// Buttons from the evdev device: held flags, pressed latches and the tap
// counters that keep a quick tap down for 6 frames.
#pragma once
#include <cstdint>

enum { KEY_COUNT = 15 };

struct key_state {
  int fd;  // -1 when closed
  int held[KEY_COUNT];
  int pressed[KEY_COUNT];
  int tap[KEY_COUNT];
  int resync;  // 1 from SYN_DROPPED until the next SYN_REPORT
};

// Linux key code of each button, in bit order.
extern const uint16_t key_codes[KEY_COUNT];

void input_open(key_state* k);
void input_close(key_state* k);
// Clears the pressed latches and reads every pending event; after the kernel
// reports dropped events the held keys are read back from the device
// (EVIOCGKEY). Returns 1 when KEY_POWER was pressed (the caller stops the
// motor).
int input_read(key_state* k);
int input_menu(const key_state* k);
// Builds the tick's down and pressed masks and advances the tap counters.
void input_masks(key_state* k, uint16_t* down, uint16_t* pressed);
