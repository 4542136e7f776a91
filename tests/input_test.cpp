#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/os_seam.h"

namespace {

struct frame_keys {
  uint16_t down, pressed;
  int power;
};

// Feeds each frame's events, then reads and builds the masks as the loop does.
std::vector<frame_keys> run_input(const std::vector<std::vector<std::pair<uint16_t, int32_t>>>& frames) {
  int p[2];
  EXPECT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
  std::string path = "/proc/self/fd/" + std::to_string(p[0]);
  os.input_path = path.c_str();
  key_state k;
  input_open(&k);
  EXPECT_GE(k.fd, 0);
  std::vector<frame_keys> out;
  for (const auto& events : frames) {
    for (auto [code, value] : events) {
      struct input_event ev;
      std::memset(&ev, 0, sizeof ev);
      ev.type = EV_KEY;
      ev.code = code;
      ev.value = value;
      EXPECT_EQ(write(p[1], &ev, sizeof ev), (ssize_t)sizeof ev);
    }
    frame_keys f;
    f.power = input_read(&k);
    input_masks(&k, &f.down, &f.pressed);
    out.push_back(f);
  }
  input_close(&k);
  close(p[0]);
  close(p[1]);
  os_seam_reset();
  return out;
}

struct input_case {
  const char* name;
  std::vector<std::vector<std::pair<uint16_t, int32_t>>> frames;  // frame 0 reads nothing
  std::vector<int> down_frames;                                    // frames with A down
  std::vector<int> pressed_frames;                                 // frames with A pressed
};

TEST(input, scripts_give_down_and_pressed_frames) {
  const uint16_t A = KEY_SPACE;
  const std::vector<input_case> cases = {
      {"tap within one frame", {{}, {{A, 1}, {A, 0}}, {}, {}, {}, {}, {}, {}, {}, {}}, {1, 2, 3, 4, 5, 6}, {1}},
      {"hold with repeats", {{}, {{A, 1}}, {{A, 2}}, {{A, 2}}, {}, {{A, 0}}, {}, {}}, {1, 2, 3, 4}, {1}},
      {"press release press in one frame", {{}, {{A, 1}, {A, 0}, {A, 1}}, {}, {{A, 0}}, {}}, {1, 2}, {1}},
      {"release then press next frame", {{}, {{A, 1}}, {{A, 0}}, {{A, 1}}, {{A, 0}}}, {1, 3}, {1, 3}},
  };
  for (const input_case& c : cases) {
    std::vector<frame_keys> got = run_input(c.frames);
    std::vector<int> down, pressed;
    for (size_t i = 0; i < got.size(); i++) {
      if (got[i].down & (1u << 4)) down.push_back((int)i);
      if (got[i].pressed & (1u << 4)) pressed.push_back((int)i);
    }
    EXPECT_EQ(down, c.down_frames) << c.name;
    EXPECT_EQ(pressed, c.pressed_frames) << c.name;
  }
}

TEST(input, each_key_code_sets_its_bit_and_power_sets_none) {
  const uint16_t codes[15] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_LEFTCTRL, KEY_LEFTSHIFT,
                              KEY_LEFTALT, KEY_E, KEY_T, KEY_TAB, KEY_BACKSPACE, KEY_RIGHTCTRL, KEY_ENTER, KEY_ESC};
  for (int bit = 0; bit < 15; bit++) {
    std::vector<frame_keys> got = run_input({{{codes[bit], 1}}});
    EXPECT_EQ(got[0].pressed, 1u << bit) << bit;
    EXPECT_EQ(got[0].down, 1u << bit) << bit;
    EXPECT_EQ(got[0].power, 0);
  }
  std::vector<frame_keys> got = run_input({{{KEY_POWER, 1}}, {{KEY_POWER, 0}}});
  EXPECT_EQ(got[0].power, 1);
  EXPECT_EQ(got[0].down | got[0].pressed | got[1].down | got[1].pressed, 0);
  EXPECT_EQ(got[1].power, 0);
}

TEST(input, missing_device_gives_no_buttons) {
  os.input_path = "/nonexistent/event0";
  key_state k;
  ::testing::internal::CaptureStderr();
  input_open(&k);
  std::string err = ::testing::internal::GetCapturedStderr();
  os_seam_reset();
  EXPECT_EQ(k.fd, -1);
  EXPECT_NE(err.find("open /dev/input/event0"), std::string::npos);
  uint16_t d = 1, p = 1;
  EXPECT_EQ(input_read(&k), 0);
  input_masks(&k, &d, &p);
  EXPECT_EQ(d | p, 0);
}

}  // namespace
