#include "platform/os_seam.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

static int real_open(const char* path, int flags) { return ::open(path, flags); }
static int real_close(int fd) { return ::close(fd); }
static ssize_t real_read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
static int real_ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
static void* real_mmap(size_t length, int fd) {
  return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}
static int real_munmap(void* addr, size_t length) { return ::munmap(addr, length); }
static int real_clock_gettime(clockid_t clock, struct timespec* ts) { return ::clock_gettime(clock, ts); }
static int real_clock_nanosleep(clockid_t clock, int flags, const struct timespec* deadline) {
  return ::clock_nanosleep(clock, flags, deadline, nullptr);
}
static time_t real_time(time_t* out) { return ::time(out); }

static const os_seam real_os = {
    "/dev/fb0", "/dev/input/event0", "/tmp/percBat",
    real_open, real_close, real_read, real_ioctl, real_mmap, real_munmap,
    real_clock_gettime, real_clock_nanosleep, real_time,
};

os_seam os = real_os;

void os_seam_reset() { os = real_os; }

double monotonic_seconds() {
  struct timespec ts;
  os.clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}
