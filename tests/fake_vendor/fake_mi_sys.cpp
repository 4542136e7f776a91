#include <type_traits>

#include "audio_helper/mi_records.h"
#include "tests/fake_vendor/fake_mi.h"

extern "C" int32_t MI_SYS_Init() {
  int32_t r = 0;
  fake_mi_injected("MI_SYS_Init", &r);
  fake_mi_log("MI_SYS_Init -> %d", r);
  return r;
}

extern "C" int32_t MI_SYS_Exit() {
  int32_t r = 0;
  fake_mi_injected("MI_SYS_Exit", &r);
  fake_mi_log("MI_SYS_Exit -> %d", r);
  return r;
}

// The helper calls through these types; a mismatch must not compile.
static_assert(std::is_same_v<decltype(&MI_SYS_Init), mi_sys_init_fn>);
static_assert(std::is_same_v<decltype(&MI_SYS_Exit), mi_sys_exit_fn>);
