// Runs the real frame loop in-process against a framebuffer in memory, a
// pipe of button events and a fake monotonic clock.
#pragma once
#include <linux/fb.h>
#include <linux/input-event-codes.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct loop_event {
  uint16_t code;
  int32_t value;  // 1 press, 0 release, 2 repeat
};

struct loop_config {
  uint32_t xres = 640, yres = 480, bpp = 32;
  uint32_t yres_virtual = 960;  // 960: two pages, 480: one
  uint32_t yoffset = 0;
  uint32_t line_length = 2560;
  uint32_t red = 16, green = 8, blue = 0, channel_length = 8;
  bool no_fb = false;             // opening the framebuffer fails
  int pan_eintr_at = -1;          // this pan call fails once with EINTR
  int pan_fail_at = -1;           // this pan call and every later one fails
  bool no_input = false;
};

struct loop_harness {
  loop_config cfg;
  std::map<int, std::vector<loop_event>> events;  // frame -> events read in it
  std::map<int, int64_t> gap_ms;                  // frame -> extra clock jump before it
  int max_frames = 200;                           // safety stop: SIGTERM-like end
  std::function<void(int frame)> on_frame;        // called before each frame from 1 on
  std::string game_dir;  // where the game keeps its files; empty: a scratch directory of the run's own
  std::string helper;                             // a program put in the game directory as its audio helper
  // Observed.
  std::vector<uint8_t> fb;  // the mapping
  std::vector<std::string> log;  // "pan 480", "munmap", "close fb", "close input"
  std::vector<uint32_t> pan_offsets;
  int frames = 0;  // frames that reached pacing
  int exit_status = -1;
  std::string out, err;
};

// Runs main_run with argv words against the harness; fills the observed
// fields. Only one harness runs at a time.
void loop_run(loop_harness* h, std::vector<std::string> args = {});

// The pixel at (x, y) of a framebuffer page as the display shows it.
uint32_t loop_fb_pixel(const loop_harness* h, int page, int x, int y);
