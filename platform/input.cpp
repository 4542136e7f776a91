#include "platform/input.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>

#include "platform/frame_types.h"
#include "platform/os_seam.h"

const uint16_t key_codes[KEY_COUNT] = {
    KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_LEFTALT,
    KEY_E,  KEY_T,    KEY_TAB,  KEY_BACKSPACE, KEY_RIGHTCTRL, KEY_ENTER, KEY_ESC,
};
enum { TAP_FRAMES = 6 };
static const int menu_index = std::countr_zero((uint32_t)KEY_BIT_MENU);

void input_open(key_state* k) {
  std::memset(k, 0, sizeof *k);
  k->fd = os.open(os.input_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (k->fd < 0) std::perror("open /dev/input/event0");
}

void input_close(key_state* k) {
  if (k->fd >= 0) os.close(k->fd);
  k->fd = -1;
}

// The latch rule: a press of a key not held sets its latch; a repeat (2)
// keeps it held without a latch.
static void key_event(key_state* k, int i, int32_t value) {
  if (value == 1 && !k->held[i]) k->pressed[i] = 1;
  k->held[i] = value != 0;
}

// After the kernel dropped events (its queue for us overflowed) a release may
// be lost, leaving a button held for good. Ask the device which keys are down
// and apply that as one event per button, so a key found down that was not
// held counts as the press that was lost, and one still held is not pressed
// again. When the device cannot be asked, let every key go: one that is
// really still down comes back with its next press.
static void input_resync(key_state* k) {
  uint8_t bits[KEY_MAX / 8 + 1];
  if (os.ioctl(k->fd, EVIOCGKEY(sizeof bits), bits) < 0) {
    for (int i = 0; i < KEY_COUNT; i++) k->held[i] = 0;
    return;
  }
  for (int i = 0; i < KEY_COUNT; i++) key_event(k, i, (bits[key_codes[i] / 8] >> (key_codes[i] % 8)) & 1);
}

int input_read(key_state* k) {
  int power = 0;
  std::memset(k->pressed, 0, sizeof k->pressed);
  if (k->fd < 0) return 0;
  // Records are the native input_event: 16 bytes on the 32-bit handheld,
  // 24 on a 64-bit host.
  struct input_event ev;
  while (os.read(k->fd, &ev, sizeof ev) == (ssize_t)sizeof ev) {
    if (ev.type == EV_SYN && ev.code == SYN_DROPPED) {
      k->resync = 1;
      continue;
    }
    if (k->resync) {
      // The events up to the next report belong to a packet the kernel cut.
      if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
        k->resync = 0;
        input_resync(k);
      }
      continue;
    }
    if (ev.type != EV_KEY) continue;
    if (ev.code == KEY_POWER && ev.value == 1) power = 1;
    for (int i = 0; i < KEY_COUNT; i++)
      if (ev.code == key_codes[i]) key_event(k, i, ev.value);
  }
  return power;
}

int input_menu(const key_state* k) { return k->pressed[menu_index] || k->held[menu_index]; }

void input_masks(key_state* k, uint16_t* down, uint16_t* pressed) {
  uint16_t d = 0, p = 0;
  for (int i = 0; i < KEY_COUNT; i++) {
    int is_down;
    if (k->pressed[i] && !k->held[i]) {
      k->tap[i] = TAP_FRAMES - 1;
      is_down = 1;
    } else if (k->held[i]) {
      if (k->tap[i] > 0) k->tap[i]--;
      is_down = 1;
    } else if (k->tap[i] > 0) {
      k->tap[i]--;
      is_down = 1;
    } else {
      is_down = 0;
    }
    if (is_down) d |= (uint16_t)(1u << i);
    if (k->pressed[i]) p |= (uint16_t)(1u << i);
  }
  *down = d;
  *pressed = p;
}
