// The frame loop reaches the devices and clocks through this one table, so
// tests can run the real loop against a framebuffer in memory, a pipe of
// button events and a fake clock. The default entries are the real system.
#pragma once
#include <sys/types.h>
#include <ctime>

// Clocks and files reach past 2038 and 2 GiB on the 32-bit handheld too: the
// build asks glibc for 64-bit time_t and off_t everywhere.
static_assert(sizeof(time_t) == 8, "time_t must be 64 bits (build with -D_TIME_BITS=64)");
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits (build with -D_FILE_OFFSET_BITS=64)");

struct os_seam {
  const char* fb_path;       // "/dev/fb0"
  const char* input_path;    // "/dev/input/event0"
  const char* battery_path;  // "/tmp/percBat"
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buf, size_t n);
  int (*ioctl)(int fd, unsigned long request, void* arg);
  void* (*mmap)(size_t length, int fd);  // shared, read-write, offset 0
  int (*munmap)(void* addr, size_t length);
  int (*clock_gettime)(clockid_t clock, struct timespec* ts);
  int (*clock_nanosleep)(clockid_t clock, int flags, const struct timespec* deadline);
  time_t (*time)(time_t* out);
};

extern os_seam os;

// CLOCK_MONOTONIC through the seam, in seconds.
double monotonic_seconds();

// Puts every entry back to the real system.
void os_seam_reset();
