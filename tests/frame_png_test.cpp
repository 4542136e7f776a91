/*
 * Tests for frame_png_write. One test writes a strided 32-bit pixel buffer to a temporary PNG and
 * reads it back with libpng's simplified API, checking the size and each RGB channel. The other
 * checks that a zero size, a stride below the width, null pointers and an unwritable path all
 * return -1.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/frame_png.h"

namespace {

// The process id keeps the file names of separate test processes apart.
std::string temp_png(const char* name) {
  return ::testing::TempDir() + "kv_" + std::to_string(getpid()) + "_" + name + ".png";
}

bool read_png(const std::string& path, png_uint_32* w, png_uint_32* h, std::vector<unsigned char>* rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  // PNG_IMAGE_SIZE depends on the format just set, so the format must be chosen before the buffer
  // is sized.
  rgb->resize(PNG_IMAGE_SIZE(image));
  *w = image.width;
  *h = image.height;
  // A row stride of 0 packs rows at width times 3 bytes, which the test's indexing assumes.
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

}  // namespace

TEST(frame_png, round_trip_with_stride) {
  // 5x3 pixels in rows of 7; the top bytes and the two extra columns must not show.
  std::vector<u32> px(7 * 3, 0xDEADBEEFu);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) px[y * 7 + x] = 0xAB000000u | (u32)(x * 50) << 16 | (u32)(y * 100) << 8 | 0x0F;
  std::string path = temp_png("round_trip");
  ASSERT_EQ(frame_png_write(path.c_str(), px.data(), 5, 3, 7), 0);
  png_uint_32 w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(read_png(path, &w, &h, &rgb));
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) {
      const unsigned char* p = &rgb[(y * 5 + x) * 3];
      EXPECT_EQ(p[0], x * 50);
      EXPECT_EQ(p[1], y * 100);
      EXPECT_EQ(p[2], 0x0F);
    }
  std::remove(path.c_str());
}

TEST(frame_png, refuses_bad_images_and_paths) {
  u32 px[4] = {0, 0, 0, 0};
  std::string path = temp_png("bad");
  EXPECT_EQ(frame_png_write(path.c_str(), px, 0, 1, 1), -1);
  EXPECT_EQ(frame_png_write(path.c_str(), px, 2, 2, 1), -1);  // stride below width
  EXPECT_EQ(frame_png_write(path.c_str(), nullptr, 1, 1, 1), -1);
  EXPECT_EQ(frame_png_write(nullptr, px, 1, 1, 1), -1);
  EXPECT_EQ(frame_png_write("/nonexistent-dir/x/y.png", px, 2, 2, 2), -1);
}
