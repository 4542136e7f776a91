#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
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

struct script_event {
  uint16_t code;
  int32_t value;
  uint16_t type = EV_KEY;
};
typedef std::vector<std::vector<script_event>> event_script;  // events read in each frame

// Feeds each frame's events, then reads and builds the masks as the loop does.
std::vector<frame_keys> run_input(const event_script& frames) {
  int p[2];
  EXPECT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
  std::string path = "/proc/self/fd/" + std::to_string(p[0]);
  os.input_path = path.c_str();
  key_state k;
  input_open(&k);
  EXPECT_GE(k.fd, 0);
  std::vector<frame_keys> out;
  for (const auto& events : frames) {
    for (const script_event& e : events) {
      struct input_event ev;
      std::memset(&ev, 0, sizeof ev);
      ev.type = e.type;
      ev.code = e.code;
      ev.value = e.value;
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
  event_script frames;             // frame 0 reads nothing
  std::vector<int> down_frames;     // frames with A down
  std::vector<int> pressed_frames;  // frames with A pressed
};

void check_a_frames(const input_case& c) {
  std::vector<frame_keys> got = run_input(c.frames);
  std::vector<int> down, pressed;
  for (size_t i = 0; i < got.size(); i++) {
    if (got[i].down & (1u << 4)) down.push_back((int)i);
    if (got[i].pressed & (1u << 4)) pressed.push_back((int)i);
  }
  EXPECT_EQ(down, c.down_frames) << c.name;
  EXPECT_EQ(pressed, c.pressed_frames) << c.name;
}

TEST(input, scripts_give_down_and_pressed_frames) {
  const uint16_t A = KEY_SPACE;
  const std::vector<input_case> cases = {
      {"tap within one frame", {{}, {{A, 1}, {A, 0}}, {}, {}, {}, {}, {}, {}, {}, {}}, {1, 2, 3, 4, 5, 6}, {1}},
      {"hold with repeats", {{}, {{A, 1}}, {{A, 2}}, {{A, 2}}, {}, {{A, 0}}, {}, {}}, {1, 2, 3, 4}, {1}},
      {"press release press in one frame", {{}, {{A, 1}, {A, 0}, {A, 1}}, {}, {{A, 0}}, {}}, {1, 2}, {1}},
      {"release then press next frame", {{}, {{A, 1}}, {{A, 0}}, {{A, 1}}, {{A, 0}}}, {1, 3}, {1, 3}},
  };
  for (const input_case& c : cases) check_a_frames(c);
}

// The device as EVIOCGKEY reports it after a queue overflow: the keys down,
// or a failing query.
std::vector<uint16_t> device_down;
bool device_query_fails;
int device_queries;

int fake_key_query(int fd, unsigned long request, void* arg) {
  if (_IOC_TYPE(request) != 'E' || _IOC_NR(request) != _IOC_NR(EVIOCGKEY(0)) || _IOC_DIR(request) != _IOC_READ)
    return ::ioctl(fd, request, arg);
  device_queries++;
  if (device_query_fails) {
    errno = ENOTTY;
    return -1;
  }
  size_t len = _IOC_SIZE(request);
  uint8_t* bits = (uint8_t*)arg;
  std::memset(bits, 0, len);
  for (uint16_t code : device_down) {
    EXPECT_LT(code / 8u, len) << "the query must cover every button's code";
    if (code / 8u < len) bits[code / 8] |= (uint8_t)(1u << (code % 8));
  }
  return (int)len;
}

struct overflow_case {
  input_case c;
  std::vector<uint16_t> down_after;  // what the device reports when asked
  bool query_fails;
  int queries;
};

// After SYN_DROPPED the events up to the next SYN_REPORT are incomplete: they
// are skipped and the held keys are taken from the device instead, by the
// same rule as an event (a key found down that was not held is a press; one
// still held is not pressed again). When the device cannot be asked, every
// key is let go: a button stuck down is worse than one pressed again.
TEST(input, queue_overflow_resynchronises_the_held_keys) {
  const uint16_t A = KEY_SPACE;
  const script_event DROPPED = {SYN_DROPPED, 0, EV_SYN}, REPORT = {SYN_REPORT, 0, EV_SYN};
  const std::vector<overflow_case> cases = {
      {{"release lost", {{}, {{A, 1}, REPORT}, {DROPPED, REPORT}, {}, {}}, {1}, {1}}, {}, false, 1},
      {{"press lost", {{}, {DROPPED, REPORT}, {}, {{A, 0}, REPORT}, {}}, {1, 2}, {1}}, {A}, false, 1},
      {{"still held is no new press", {{}, {{A, 1}, REPORT}, {DROPPED, {A, 0}, {A, 1}, REPORT}, {}}, {1, 2, 3}, {1}},
       {A},
       false,
       1},
      {{"report in the next frame", {{}, {{A, 1}, REPORT}, {DROPPED, {A, 0}}, {REPORT}, {}}, {1, 2}, {1}}, {}, false, 1},
      {{"events after the report count", {{}, {{A, 1}, REPORT}, {DROPPED, REPORT, {A, 0}, REPORT}, {}}, {1}, {1}},
       {A},
       false,
       1},
      {{"query fails: keys let go", {{}, {{A, 1}, REPORT}, {DROPPED, REPORT}, {}}, {1}, {1}}, {A}, true, 1},
      {{"no overflow, no query", {{}, {{A, 1}, REPORT}, {{A, 0}, REPORT}, {}}, {1}, {1}}, {}, false, 0},
  };
  for (const overflow_case& oc : cases) {
    device_down = oc.down_after;
    device_query_fails = oc.query_fails;
    device_queries = 0;
    os.ioctl = fake_key_query;
    check_a_frames(oc.c);
    EXPECT_EQ(device_queries, oc.queries) << oc.c.name;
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
