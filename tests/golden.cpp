/*
 * Compares a drawn frame with the PNG golden of the same name, or overwrites that golden when an
 * update is requested. The golden is read into 0x00RRGGBB pixels and compared with the frame's low
 * 24 bits. On any mismatch it writes the actual frame and a diff image next to each other and
 * names both in the failure message.
 */
#include "tests/golden.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "tools/frame_png.h"

namespace {

// Only the exact value "1" turns updating on; any other value, or none, compares instead.
bool update_requested() {
  const char* v = std::getenv("KV_UPDATE_GOLDEN");
  return v && std::strcmp(v, "1") == 0;
}

// The golden's pixels as 0x00RRGGBB, or false when it is missing, unreadable
// or not 640x480.
bool read_golden(const std::string& path, std::vector<u32>* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  if (image.width != (png_uint_32)RASTER_W || image.height != (png_uint_32)RASTER_H) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  out->resize(RASTER_PIXELS);
  // Packs each RGB triple into one word, e.g. bytes 0x12, 0x34, 0x56 become 0x00123456.
  for (size_t i = 0; i < (size_t)RASTER_PIXELS; i++)
    (*out)[i] = (u32)rgb[3 * i] << 16 | (u32)rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
  return true;
}

}  // namespace

::testing::AssertionResult golden_match(const char* name, const u32* pixels) {
  const std::string golden = std::string(KV_GOLDEN_DIR) + "/" + name + ".png";
  if (update_requested()) {
    if (frame_png_write_target(golden.c_str(), pixels) != 0)
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "updated " << golden;
  }
  std::vector<u32> want;
  bool have = read_golden(golden, &want);
  std::vector<u32> diff(RASTER_PIXELS);
  size_t bad = 0;
  // Index of the first mismatching pixel, -1 until one is found.
  i32 first = -1;
  for (i32 i = 0; i < RASTER_PIXELS; i++) {
    u32 got = pixels[i] & 0xFFFFFFu;
    // Without a readable golden every pixel counts as different, and the short-circuit keeps the
    // empty want from being indexed.
    bool same = have && got == want[(size_t)i];
    // Matching pixels are dimmed to a quarter: 0xFFFFFF becomes 0x3F3F3F, the mask dropping bits
    // shifted in from the next channel.
    diff[(size_t)i] = same ? (got >> 2) & 0x3F3F3Fu : 0xFF0000u;
    if (!same) {
      if (first < 0) first = i;
      bad++;
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  const std::string out_dir = KV_GOLDEN_OUT;
  mkdir(out_dir.c_str(), 0755);
  const std::string actual = out_dir + "/" + name + ".actual.png";
  const std::string diff_path = out_dir + "/" + name + ".diff.png";
  frame_png_write_target(actual.c_str(), pixels);
  frame_png_write_target(diff_path.c_str(), diff.data());
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  if (!have) r << "no readable 640x480 golden " << golden << " (KV_UPDATE_GOLDEN=1 writes it)";
  else
    r << bad << " pixels differ from " << golden << ", first at (" << first % RASTER_W << ", " << first / RASTER_W
      << "): got 0x" << std::hex << (pixels[first] & 0xFFFFFFu) << ", want 0x" << want[(size_t)first] << std::dec;
  return r << "; actual " << actual << ", diff " << diff_path;
}
