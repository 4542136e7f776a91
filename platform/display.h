// The Linux framebuffer: open, map one or two pages, present, pan, release.
#pragma once
#include <linux/fb.h>
#include <cstddef>
#include <cstdint>

struct display_state {
  int fd;                        // -1 when closed
  fb_var_screeninfo var;
  fb_fix_screeninfo fix;
  uint8_t* map;                  // null when there is no framebuffer
  size_t map_size;               // yres_virtual * line_length
  int pages;                     // 1 or 2
  int front;                     // page on display
  int xrgb;                      // channel offsets are 16/8/0
  uint32_t or_mask;              // pixel bits no colour channel uses
  double pan_time;               // mean pan seconds, factor 0.1
};

// Opens and maps the framebuffer; 0 on success, -1 after printing why.
int display_open(display_state* d);
// The page the next frame is drawn into.
uint32_t* display_back_page(const display_state* d);
// Copies the back buffer into the page not on display, repacks channels when
// needed and pans it in. Returns the present time in ms (before the pan).
double display_present(display_state* d, const uint32_t* back, int32_t shake_x, int32_t shake_y,
                       uint32_t flash);
// Clears the mapping, shows page 0, unmaps and closes.
void display_close(display_state* d);
