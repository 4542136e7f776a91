/*
 * Converts 32-bit 0x00RRGGBB pixels, row by row, into a packed 8-bit RGB buffer and writes it with
 * libpng's simplified write API. The target variant writes a whole raster whose stride equals its
 * width.
 */
#include "tools/frame_png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

int frame_png_write(const char* path, const u32* pixels, i32 width, i32 height, i32 stride) {
  // The 65536 limit keeps width * 3, passed to libpng as the row stride in bytes, well inside an
  // int.
  if (!path || !pixels || width <= 0 || height <= 0 || stride < width || width > 65536 || height > 65536) {
    std::fprintf(stderr, "png: bad image for %s\n", path ? path : "(null)");
    return -1;
  }
  std::vector<unsigned char> rgb((size_t)width * (size_t)height * 3);
  for (i32 y = 0; y < height; y++) {
    const u32* row = pixels + (size_t)y * (size_t)stride;
    unsigned char* out = rgb.data() + (size_t)y * (size_t)width * 3;
    for (i32 x = 0; x < width; x++) {
      // The top byte of each pixel is dropped; only red, green and blue are kept.
      out[3 * x + 0] = (unsigned char)(row[x] >> 16);
      out[3 * x + 1] = (unsigned char)(row[x] >> 8);
      out[3 * x + 2] = (unsigned char)row[x];
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width;
  image.height = (png_uint_32)height;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr)) {
    std::fprintf(stderr, "png: %s: %s\n", path, image.message);
    png_image_free(&image);
    return -1;
  }
  return 0;
}

int frame_png_write_target(const char* path, const u32* pixels) {
  return frame_png_write(path, pixels, RASTER_W, RASTER_H, RASTER_W);
}
