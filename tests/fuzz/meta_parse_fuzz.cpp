// meta.txt reader: any bytes the loader could read give a record within
// every clamp, and writing that record and reading it back gives it again.
#include <cstdint>
#include <cstring>

#include "platform/file_store.h"
#include "progress/meta_progress.h"
#include "tests/fuzz/fuzz_check.h"

// Every bound a parsed record must keep whatever the text; compose then writes only values these
// allow.
static void check_clamps(const meta_progress& r) {
  FUZZ_CHECK(r.meta_gold <= META_GOLD_CAP);
  for (u32 i = 0; i < 18; i++) FUZZ_CHECK(r.shop[i] <= meta_max_rank[i]);
  FUZZ_CHECK((r.unlocks & META_UNLOCKS_FIXED) == META_UNLOCKS_FIXED);
  FUZZ_CHECK((r.unlocks & ~(u32)(META_UNLOCKS_FIXED | META_UNLOCKS_EARNED)) == 0);
  FUZZ_CHECK((r.ach & ~(u32)META_ACH_MASK) == 0);
  FUZZ_CHECK((r.found & ~(u32)META_FOUND_MASK) == 0);
  for (u32 i = 0; i < 6; i++) FUZZ_CHECK(r.opt[i] <= meta_option_cap[i]);
  FUZZ_CHECK(r.serial != 0);
  // serial stays above banked except at 0xFFFFFFFF, where nothing larger exists.
  FUZZ_CHECK(r.serial > r.banked || r.serial == 0xFFFFFFFFu);
  FUZZ_CHECK(r.pending <= 1);
  // pending_serial and pending_gold are zero unless pending is set.
  FUZZ_CHECK(r.pending || (r.pending_serial == 0 && r.pending_gold == 0));
  FUZZ_CHECK((r.enemy_seen & META_ENEMY_NEVER) == 0 && (r.enemy_slain & META_ENEMY_NEVER) == 0);
  // Slain bits are a subset of seen bits, in the low words and in the two-bit hi words alike.
  FUZZ_CHECK((r.enemy_seen & r.enemy_slain) == r.enemy_slain);
  FUZZ_CHECK(r.enemy_seen_hi <= 3 && r.enemy_slain_hi <= 3);
  FUZZ_CHECK((r.enemy_seen_hi & r.enemy_slain_hi) == r.enemy_slain_hi);
  FUZZ_CHECK(r.meta_ng_plus <= META_NG_PLUS_CAP);
  FUZZ_CHECK(r.ng_cleared <= META_NIGHTS_MASK);
  FUZZ_CHECK(r.ach_pin <= 30);
  FUZZ_CHECK(r.ach_orbs <= 15);
  // Every light meta_lights_with_dawn reports also has its orb bit set.
  FUZZ_CHECK((r.ach_orbs & meta_lights_with_dawn(&r)) == meta_lights_with_dawn(&r));
  FUZZ_CHECK(r.standard_clears <= META_NIGHTS_MASK && r.restored_chapters <= META_NIGHTS_MASK);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > META_FILE_CAP) return 0;  // the loader never reads more
  // One byte past the cap holds the zero written after the copied bytes.
  static char text[META_FILE_CAP + 1];
  std::memcpy(text, data, size);
  text[size] = 0;
  meta_progress r;
  int lines = meta_parse(text, (u32)size, &r);
  FUZZ_CHECK(lines >= 0);
  check_clamps(r);

  static char out[META_TEXT_CAP];
  u32 len = meta_compose(&r, out, sizeof out);
  FUZZ_CHECK(len > 0);  // the longest text of any record fits
  // The composed text ends in a checksum that verifies under the tag "KOLVARINE 1".
  FUZZ_CHECK(checksum_verify((const u8*)out, len, "KOLVARINE 1") == 1);
  meta_progress back;
  meta_parse(out, len, &back);
  // Reading the composed text gives back every byte of r, so compose loses nothing parse kept.
  FUZZ_CHECK(std::memcmp(&back, &r, sizeof r) == 0);
  return 0;
}
