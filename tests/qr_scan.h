// Reads QR symbols back from a drawn 640x480 frame with Debian's zbarimg
// (zbar-tools): the frame is written as a PNG into a scratch directory and
// the host program scans it, also when the tests themselves run under an
// emulator. CI installs the scanner (tools/deps.sh) and must run these
// tests; elsewhere a missing scanner skips them with a stated reason.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tests/test_png.h"
#include "tools/frame_png.h"

inline bool qr_scanner_present() { return std::system("command -v zbarimg >/dev/null 2>&1") == 0; }

#define QR_SCAN_OR_SKIP()                                                                          \
  do {                                                                                             \
    if (!qr_scanner_present()) {                                                                   \
      if (std::getenv("CI") != nullptr) FAIL() << "zbarimg is missing: CI installs zbar-tools";    \
      GTEST_SKIP() << "zbarimg (Debian's zbar-tools) is not installed; tools/deps.sh installs it"; \
    }                                                                                              \
  } while (0)

// The text of the QR symbols found in the frame, one a line, without the
// last line end; false when the frame could not be written or zbarimg found
// nothing, with zbarimg's complaints in the text.
inline bool qr_scan(const u32* pixels, std::string* text) {
  temp_dir dir;
  const std::string png = dir.at("frame.png");
  if (dir.path.empty() || frame_png_write_target(png.c_str(), pixels) != 0) return false;
  const std::string errors = dir.at("errors.txt");
  const std::string command = "zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + png + "' 2>'" + errors + "'";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  text->clear();
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text->append(buf, n);
  int status = pclose(p);
  if (status != 0) {
    std::vector<uint8_t> err;
    if (test_png::read_file(errors, &err)) text->append(err.begin(), err.end());
  }
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return status == 0;
}
