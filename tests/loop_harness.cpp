/*
 * Runs main_run in this process with the os seam's open, close, ioctl, mmap, munmap and clock
 * hooks replaced by fakes that all read the one current harness. The framebuffer path opens
 * /dev/null so its descriptor can be told apart, its ioctls report the configured screen and
 * record each pan, and mmap hands back the harness's own byte vector. Key events reach the game
 * through a pipe whose read end is reopened by path under /proc/self/fd. clock_nanosleep marks the
 * end of each frame: it moves the fake clock, feeds the next frame's events and raises SIGTERM
 * once max_frames is reached.
 */
#include "tests/loop_harness.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "platform/main_loop.h"
#include "platform/os_seam.h"
#include "tests/temp_dir.h"

// State shared by the fakes for the single harness that is running; loop_run sets it up and clears
// cur and the descriptors afterwards.
static loop_harness* cur;
static int fb_fd = -1, in_r = -1, in_w = -1, in_fd = -1;
static int64_t now_ns;
static int pan_calls;
static std::string fb_path, in_path;

static void feed_frame(int frame) {
  auto it = cur->events.find(frame);
  if (it == cur->events.end()) return;
  for (const loop_event& e : it->second) {
    struct input_event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = EV_KEY;
    ev.code = e.code;
    ev.value = e.value;
    // A failed write ends only feed_frame, not the test that called it.
    ASSERT_EQ(write(in_w, &ev, sizeof ev), (ssize_t)sizeof ev);
  }
}

static int fake_open(const char* path, int flags) {
  if (fb_path == path) {
    // With no_fb the framebuffer open fails with ENOENT; otherwise the /dev/null descriptor is
    // remembered in fb_fd so close and ioctl can recognise it.
    if (cur->cfg.no_fb) {
      errno = ENOENT;
      return -1;
    }
    fb_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return fb_fd;
  }
  if (in_path == path) {
    if (cur->cfg.no_input) {
      errno = ENOENT;
      return -1;
    }
    in_fd = ::open(path, flags);
    return in_fd;
  }
  return ::open(path, flags);
}

static int fake_close(int fd) {
  if (fd == fb_fd) cur->log.push_back("close fb");
  if (fd == in_fd) cur->log.push_back("close input");
  return ::close(fd);
}

static int fake_ioctl(int fd, unsigned long req, void* arg) {
  // Only the framebuffer descriptor is faked; every other ioctl goes to the real call.
  if (fd != fb_fd) return ::ioctl(fd, req, arg);
  const loop_config& c = cur->cfg;
  if (req == FBIOGET_VSCREENINFO) {
    fb_var_screeninfo* v = (fb_var_screeninfo*)arg;
    std::memset(v, 0, sizeof *v);
    v->xres = c.xres;
    v->yres = c.yres;
    v->xres_virtual = c.xres;
    v->yres_virtual = c.yres_virtual;
    v->yoffset = c.yoffset;
    v->bits_per_pixel = c.bpp;
    v->red = {c.red, c.channel_length, 0};
    v->green = {c.green, c.channel_length, 0};
    v->blue = {c.blue, c.channel_length, 0};
    return 0;
  }
  if (req == FBIOGET_FSCREENINFO) {
    fb_fix_screeninfo* f = (fb_fix_screeninfo*)arg;
    std::memset(f, 0, sizeof *f);
    f->line_length = c.line_length;
    return 0;
  }
  if (req == FBIOPAN_DISPLAY) {
    int call = pan_calls++;
    const fb_var_screeninfo* v = (const fb_var_screeninfo*)arg;
    // The call index counts every pan, failed or not, and EINTR is checked first: if both settings
    // name the same call, that call fails once with EINTR and every later call fails with EINVAL.
    if (call == c.pan_eintr_at) {
      errno = EINTR;
      return -1;
    }
    if (c.pan_fail_at >= 0 && call >= c.pan_fail_at) {
      errno = EINVAL;
      return -1;
    }
    cur->pan_offsets.push_back(v->yoffset);
    cur->log.push_back("pan " + std::to_string(v->yoffset));
    return 0;
  }
  errno = ENOTTY;
  return -1;
}

static void* fake_mmap(size_t length, int) {
  // Every byte starts as 0xAB, so pixels the game never wrote can be told apart.
  cur->fb.assign(length, 0xAB);
  return cur->fb.data();
}

static int fake_munmap(void*, size_t) {
  cur->log.push_back("munmap");
  return 0;
}

static int fake_clock_gettime(clockid_t clock, struct timespec* ts) {
  if (clock != CLOCK_MONOTONIC) return ::clock_gettime(clock, ts);
  ts->tv_sec = now_ns / 1000000000;
  ts->tv_nsec = now_ns % 1000000000;
  return 0;
}

// Pacing is the end of a frame: move the clock to the deadline, then make
// the next frame's events and clock jumps happen.
static int fake_clock_nanosleep(clockid_t, int, const struct timespec* deadline) {
  int64_t d = (int64_t)deadline->tv_sec * 1000000000 + deadline->tv_nsec;
  // The clock never goes back: a deadline already passed leaves now_ns as it is.
  if (d > now_ns) now_ns = d;
  int next = ++cur->frames;
  auto g = cur->gap_ms.find(next);
  // The gap is in milliseconds and is added after reaching the deadline, so the next frame sees
  // the clock that far past its deadline.
  if (g != cur->gap_ms.end()) now_ns += g->second * 1000000;
  feed_frame(next);
  if (cur->on_frame) cur->on_frame(next);
  if (next >= cur->max_frames) raise(SIGTERM);
  return 0;
}

void loop_run(loop_harness* h, std::vector<std::string> args) {
  cur = h;
  pan_calls = 0;
  // The fake monotonic clock starts at 1000 s rather than at 0.
  now_ns = 1000LL * 1000000000;
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  in_r = p[0];
  in_w = p[1];
  fb_path = "/kv-test/fb0";
  in_path = "/proc/self/fd/" + std::to_string(in_r);
  os.fb_path = fb_path.c_str();
  os.input_path = in_path.c_str();
  os.battery_path = "/nonexistent/percBat";
  os.open = fake_open;
  os.close = fake_close;
  os.ioctl = fake_ioctl;
  os.mmap = fake_mmap;
  os.munmap = fake_munmap;
  os.clock_gettime = fake_clock_gettime;
  os.clock_nanosleep = fake_clock_nanosleep;
  // Frame 0's events are written before main_run starts, so they are already waiting in the pipe
  // on the first read.
  feed_frame(0);
  // The saves go to a directory of their own, never beside the test program.
  temp_dir game_dir;
  os.game_dir = h->game_dir.empty() ? game_dir.path.c_str() : h->game_dir.c_str();
  if (!h->helper.empty()) symlink(h->helper.c_str(), (std::string(os.game_dir) + "/kolvarine-audio").c_str());
  // The motor and cpufreq see an empty tree of their own, never the real /sys.
  char sysfs[] = "/tmp/kv_loop_sysfs_XXXXXX";
  ASSERT_NE(mkdtemp(sysfs), nullptr);
  setenv("KV_SYSFS_ROOT", sysfs, 1);

  std::vector<std::string> words = {"kolvarine"};
  for (auto& a : args) words.push_back(a);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  h->exit_status = main_run((int)words.size(), argv.data());
  fflush(stdout);
  fflush(stderr);
  h->out = testing::internal::GetCapturedStdout();
  h->err = testing::internal::GetCapturedStderr();
  os_seam_reset();
  unsetenv("KV_SYSFS_ROOT");
  rmdir(sysfs);
  ::close(in_r);
  ::close(in_w);
  fb_fd = in_fd = -1;
  cur = nullptr;
}

uint32_t loop_fb_pixel(const loop_harness* h, int page, int x, int y) {
  // Pages are taken as 480 rows each: with the default line length 2560, page 1 at (0, 0) starts
  // at byte 480 × 2560 = 1228800; memcpy reads the 4 bytes without needing an aligned load.
  size_t off = ((size_t)page * 480 + (size_t)y) * h->cfg.line_length + (size_t)x * 4;
  uint32_t v;
  std::memcpy(&v, h->fb.data() + off, 4);
  return v;
}
