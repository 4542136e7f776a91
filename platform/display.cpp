#include "platform/display.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>

#include "platform/os_seam.h"
#include "platform/presenter.h"
#include "platform/raster.h"

// Besides the mode itself, refuse geometry that would let a 640x480 present
// write past the mapping or shift a channel out of its pixel word.
static int mode_supported(const fb_var_screeninfo& v, const fb_fix_screeninfo& f) {
  if (v.xres != RASTER_W || v.yres != RASTER_H || v.bits_per_pixel != 32) return 0;
  if (f.line_length % 4 != 0 || f.line_length < RASTER_W * 4) return 0;
  if (v.yres_virtual < RASTER_H) return 0;
  const fb_bitfield* ch[3] = {&v.red, &v.green, &v.blue};
  for (const fb_bitfield* c : ch)
    if (c->offset > 24 || c->length != 8) return 0;
  return 1;
}

static int display_fail(display_state* d) {
  os.close(d->fd);
  d->fd = -1;
  return -1;
}

int display_open(display_state* d) {
  std::memset(d, 0, sizeof *d);
  d->fd = -1;
  d->pages = 1;
  d->fd = os.open(os.fb_path, O_RDWR | O_CLOEXEC);
  if (d->fd < 0) {
    std::perror("open /dev/fb0");
    return -1;
  }
  if (os.ioctl(d->fd, FBIOGET_VSCREENINFO, &d->var) < 0 || os.ioctl(d->fd, FBIOGET_FSCREENINFO, &d->fix) < 0) {
    std::perror("framebuffer ioctl");
    return display_fail(d);
  }
  const fb_var_screeninfo& v = d->var;
  std::printf("fb: %ux%u virtual %ux%u bpp %u stride %u rgb offsets %u/%u/%u alpha %u@%u yoffset %u\n", v.xres,
              v.yres, v.xres_virtual, v.yres_virtual, v.bits_per_pixel, d->fix.line_length, v.red.offset,
              v.green.offset, v.blue.offset, v.transp.length, v.transp.offset, v.yoffset);
  if (!mode_supported(v, d->fix)) {
    std::fputs("unsupported display mode\n", stderr);
    return display_fail(d);
  }
  size_t size = (size_t)v.yres_virtual * d->fix.line_length;
  void* m = os.mmap(size, d->fd);
  if (m == MAP_FAILED || m == nullptr) {
    std::perror("mmap framebuffer");
    return display_fail(d);
  }
  d->map = (uint8_t*)m;
  d->map_size = size;
  d->pages = v.yres_virtual >= 2 * RASTER_H ? 2 : 1;
  // With one page the frames go to the page on display; a driver that claims
  // an offset past the only page must not send them beyond the mapping.
  d->front = d->pages == 2 && v.yoffset >= RASTER_H ? 1 : 0;
  d->xrgb = v.red.offset == 16 && v.green.offset == 8 && v.blue.offset == 0;
  d->or_mask = ~((0xFFu << v.red.offset) | (0xFFu << v.green.offset) | (0xFFu << v.blue.offset));
  return 0;
}

uint32_t* display_back_page(const display_state* d) {
  // With one page (also after a failed pan) frames go to the page on display,
  // so a fallback while page 1 was showing does not freeze the screen.
  int page = d->pages == 2 ? (d->front ^ 1) : d->front;
  return (uint32_t*)(d->map + (size_t)page * RASTER_H * d->fix.line_length);
}

static int pan_to(display_state* d, int page) {
  d->var.yoffset = (uint32_t)page * RASTER_H;
  int r = os.ioctl(d->fd, FBIOPAN_DISPLAY, &d->var);
  if (r < 0 && errno == EINTR) r = os.ioctl(d->fd, FBIOPAN_DISPLAY, &d->var);
  return r;
}

double display_present(display_state* d, const uint32_t* back, int32_t shake_x, int32_t shake_y,
                       uint32_t flash) {
  int page = d->pages == 2 ? (d->front ^ 1) : d->front;
  uint32_t* dst = display_back_page(d);
  int32_t stride = (int32_t)(d->fix.line_length / 4);
  double t3 = monotonic_seconds();
  // A page that is repacked gets its padding bits from the repack.
  present_rows(back, dst, stride, 1, shake_x, shake_y, flash, d->xrgb ? d->or_mask : 0u);
  if (!d->xrgb)
    present_repack(dst, stride, (i32)d->var.red.offset, (i32)d->var.green.offset, (i32)d->var.blue.offset);
  double t4 = monotonic_seconds();
  if (d->pages == 2) {
    double p0 = monotonic_seconds();
    int r = pan_to(d, page);
    d->pan_time += ((monotonic_seconds() - p0) - d->pan_time) * 0.1;
    if (r == 0) {
      d->front = page;
    } else {
      std::perror("FBIOPAN_DISPLAY, falling back to a single buffer");
      d->pages = 1;
    }
  }
  return (t4 - t3) * 1000.0;
}

void display_close(display_state* d) {
  if (d->map) {
    std::memset(d->map, 0, d->map_size);
    d->var.yoffset = 0;
    (void)os.ioctl(d->fd, FBIOPAN_DISPLAY, &d->var);
    os.munmap(d->map, d->map_size);
    d->map = nullptr;
  }
  if (d->fd >= 0) os.close(d->fd);
  d->fd = -1;
}
