/*
 * Checks read_battery against os.battery_path. Only a plain regular file whose text is a percent
 * from 0 to 100 gives a reading. A symlink, a fifo, a directory, a missing path or text that is
 * not a number all give -1. The test finishes by restoring the seam with os_seam_reset and
 * removing its temporary files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/main_loop.h"
#include "platform/os_seam.h"

namespace {

TEST(status, battery_file_is_read_only_when_it_is_a_plain_file) {
  char tmpl[] = "/tmp/kv_battery_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string plain = dir + "/plain", link = dir + "/link", fifo = dir + "/fifo", junk = dir + "/junk";
  FILE* f = std::fopen(plain.c_str(), "w");
  std::fputs("87\n", f);
  std::fclose(f);
  f = std::fopen(junk.c_str(), "w");
  std::fputs("full\n", f);
  std::fclose(f);
  // The link points at a valid file, yet it must still read as -1.
  ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct battery_case {
    std::string path;
    int32_t value;
  };
  const battery_case cases[] = {
      {plain, 87}, {link, -1}, {fifo, -1}, {junk, -1}, {dir + "/missing", -1}, {dir, -1},
  };
  for (const battery_case& c : cases) {
    // The pointer stays valid because cases outlives the loop.
    os.battery_path = c.path.c_str();
    EXPECT_EQ(read_battery(), c.value) << c.path;
  }
  // What the firmware writes is a percent; anything that is not a number in
  // 0..100 (also one too large for an int) is no reading.
  struct text_case {
    const char* text;
    int32_t value;
  };
  // Leading spaces and a trailing % are accepted, and -0 reads as 0.
  const text_case texts[] = {
      {"0\n", 0},          {"100\n", 100},        {"  42\n", 42},       {"57%\n", 57},
      {"101\n", -1},       {"-1\n", -1},          {"-0\n", 0},          {"2147483647\n", -1},
      {"2147483648\n", -1}, {"99999999999999999999999\n", -1},            {"-2147483649\n", -1},
      {"\n", -1},          {"", -1},               {"x12\n", -1},
  };
  os.battery_path = plain.c_str();
  for (const text_case& c : texts) {
    f = std::fopen(plain.c_str(), "w");
    std::fputs(c.text, f);
    std::fclose(f);
    EXPECT_EQ(read_battery(), c.value) << c.text;
  }
  // The seam is reset before the files go, so no later test reads the deleted path.
  os_seam_reset();
  unlink(plain.c_str());
  unlink(link.c_str());
  unlink(fifo.c_str());
  unlink(junk.c_str());
  rmdir(dir.c_str());
}

}  // namespace
