// settings.rumble reader: any bytes give a reject or a level 0..2, and an
// accepted file reads as the writer's file of that level does.
#include <cstdint>
#include <cstdio>

#include "platform/file_store.h"
#include "platform/rumble.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  int level = -7;
  int rc = rumble_settings_parse(data, (uint32_t)size, &level);
  FUZZ_CHECK(rc == 0 || rc == -1);
  if (rc != 0) {
    FUZZ_CHECK(level == -7);
    return 0;
  }
  FUZZ_CHECK(level >= 0 && level <= 2);
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, "KOLVARINE-RUMBLE 1\nlevel %d\n", level);
  u32 len = checksum_append(buf, (u32)n, sizeof buf);
  int again = -1;
  FUZZ_CHECK(rumble_settings_parse((const uint8_t*)buf, len, &again) == 0 && again == level);
  return 0;
}
