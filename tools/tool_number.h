// The numbers of the tools' command lines: whole decimal numbers, nothing
// else, within the range an option takes.
#pragma once
#include <cstdint>

// 0 and the number in *out when s is all digits and lo <= s <= hi; -1 else.
inline int tool_number(const char* s, uint64_t lo, uint64_t hi, uint64_t* out) {
  if (!s || !*s) return -1;
  uint64_t v = 0;
  for (const char* p = s; *p; p++) {
    if (*p < '0' || *p > '9' || v > hi) return -1;
    v = v * 10 + (uint64_t)(*p - '0');
  }
  if (v < lo || v > hi) return -1;
  *out = v;
  return 0;
}
