// settings.audio reader: any bytes give a reject, or values inside their
// ranges that the writer writes as a file the reader reads back the same.
#include <cstdint>
#include <cstring>

#include "audio/audio_settings.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  i32 values[AUDIO_SETTING_COUNT];
  std::memset(values, 0x5A, sizeof values);
  int version = audio_settings_parse(data, (uint32_t)size, values);
  FUZZ_CHECK(version >= 0 && version <= 2);
  if (version == 0) {
    for (i32 v : values) FUZZ_CHECK(v == 0x5A5A5A5A);  // a reject writes nothing
    return 0;
  }
  for (int i = 0; i < AUDIO_SETTING_COUNT; i++) {
    FUZZ_CHECK(values[i] <= 100);
    FUZZ_CHECK(values[i] >= (i == AS_BALANCE ? -100 : 0));
  }
  FUZZ_CHECK(values[AS_SPEAKER] <= 3 && values[AS_BOSS_LEAD] <= 8 && values[AS_TRANSITION] <= 2);
  FUZZ_CHECK(values[AS_ADAPTIVE] <= 1 && values[AS_BOSS_HOLD] <= 1);
  char buf[AUDIO_SETTINGS_FILE_MAX];
  u32 len = audio_settings_compose(values, buf, sizeof buf);
  FUZZ_CHECK(len > 0);
  i32 again[AUDIO_SETTING_COUNT];
  FUZZ_CHECK(audio_settings_parse((const uint8_t*)buf, len, again) == 2);
  FUZZ_CHECK(std::memcmp(again, values, sizeof values) == 0);
  return 0;
}
