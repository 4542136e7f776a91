// meta.txt: the writer's exact text, the parser's clamps, the loader's
// fallbacks and salvage, the save's rotation, and the save under a kill or
// an injected error at every file call.
// Sections: the text (writer, defaults, parser) - loading - saving - faults
// during meta_save - the queries (item_offer_state, lights with dawn).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "game/game_state.h"
#include "platform/file_store.h"
#include "platform/os_seam.h"
#include "progress/meta_progress.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Appends the "sum" line that closes every meta file: the FNV-1a 32-bit hash of the body as eight
// lowercase hex digits. The 16-byte buffer holds "sum ", eight digits, the newline and the NUL,
// which is 14 bytes.
std::string with_sum(const std::string& body) {
  char line[16];
  snprintf(line, sizeof line, "sum %08x\n", fnv1a32((const u8*)body.data(), (u32)body.size()));
  return body + line;
}

// Parses text (a copy: the parser writes into it).
int parse(const std::string& text, meta_progress* out) {
  std::string copy = text;
  return meta_parse(copy.data(), (u32)copy.size(), out);
}

// Compares raw bytes, so every field and any padding must be set on both sides. meta_defaults, or
// a parse that starts from the defaults, makes this hold for the records these tests compare.
bool same(const meta_progress& a, const meta_progress& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A record that uses every kind of line.
meta_progress full_record() {
  // Starts from the defaults so that every word has a known value before the fields below are set.
  // The values are already in the form a round trip gives back: serial 13 is above banked 12, the
  // slain bits 0x2 are among the seen bits 0x6, and ach_orbs 1 matches the 912 s best on light 0.
  meta_progress m;
  meta_defaults(&m);
  m.meta_gold = 1234;
  m.meta_spent = 567;
  m.shop[0] = 2;
  m.shop[1] = 1;
  m.shop[14] = 1;
  m.unlocks = 0x26FF1F;
  m.ach = 0x11;
  m.found = 0x10003;
  m.life_kills = 2000;
  m.best_t = 700;
  m.best_lv = 31;
  m.runs = 12;
  m.clears = 3;
  m.ach_pin = 5;
  m.ach_orbs = 1;
  m.enemy_seen = 0x6;
  m.enemy_slain = 0x2;
  m.enemy_seen_hi = 1;
  m.standard_clears = 8;
  m.restored_chapters = 8;
  m.best[0][0][0] = 912;
  m.best[0][0][1] = 31;
  m.best[2][1][0] = 100;
  m.best[2][1][1] = 12;
  m.best_night[1][1][0][0] = 455;
  m.best_night[1][1][0][1] = 20;
  m.opt[0] = 1;
  m.opt[1] = 2;
  m.opt[2] = 0;
  m.opt[3] = 1;
  m.opt[4] = 0;
  m.opt[5] = 1;
  m.meta_tips = 3;
  m.serial = 13;
  m.banked = 12;
  m.pending = 1;
  m.pending_serial = 13;
  m.pending_gold = 250;
  return m;
}

// The exact body meta_compose must give for full_record, without the sum line. Index values follow
// the writer's layout. For example, "best 0 0 912 31" is best[0][0] with time 912 and level 31.
// "best3 1 0 455 20" is best_night[1][1][0], because the key's digit is the first index plus 2.
const char full_text[] =
    "KOLVARINE 1\n"
    "gold 1234\n"
    "spent 567\n"
    "shop 2 1 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0\n"
    "unlocks 26ff1f\n"
    "ach 000011\n"
    "found 10003\n"
    "stats 2000 700 31 12 3\n"
    "ach_pin 5\n"
    "ach_orbs 1\n"
    "enemy_seen 6\n"
    "enemy_slain 2\n"
    "enemy_seen_hi 1\n"
    "enemy_slain_hi 0\n"
    "standard_clears 8\n"
    "restored_chapters 8\n"
    "best 0 0 912 31\n"
    "best 2 1 100 12\n"
    "best3 1 0 455 20\n"
    "opt 1 2 0 1 0 1\n"
    "tips 3\n"
    "serial 13\n"
    "banked 12\n"
    "pending 13 250\n";

// 24 lines before the sum, less the magic line, gives the 23 counted lines. Because full_record is
// already normalised, the parsed record must match it byte for byte.
TEST(meta_text, writer_text_is_exact_and_reads_back) {
  meta_progress m = full_record();
  char buf[META_TEXT_CAP];
  u32 len = meta_compose(&m, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, len), with_sum(full_text));
  meta_progress back;
  EXPECT_EQ(parse(std::string(buf, len), &back), 23);  // every line but the magic and the sum
  EXPECT_TRUE(same(back, m));

  // The defaults write only the lines every file has.
  meta_defaults(&m);
  // After meta_defaults, the optional lines (ach_pin, enemy_*, best*, pending and so on) are left
  // out. Only the twelve fixed lines and the sum remain.
  len = meta_compose(&m, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, len),
            with_sum("KOLVARINE 1\ngold 0\nspent 0\nshop 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nunlocks 26ff0f\n"
                     "ach 000000\nfound 0\nstats 0 0 0 0 0\nopt 0 1 0 1 0 0\ntips 0\nserial 1\nbanked 0\n"));
}

TEST(meta_text, defaults) {
  meta_progress m;
  // Filling the record with 0xAB first shows that meta_defaults writes every checked word. Any
  // word it skipped would keep 0xABABABAB and fail.
  std::memset(&m, 0xAB, sizeof m);
  meta_defaults(&m);
  // Reads the first 130 u32 words. Word 20 must hold the same unlock set that "unlocks 0" parses
  // to. Words 45, 47 and 51 must be 1, and all the others 0.
  u32 words[130];
  std::memcpy(words, &m, sizeof words);
  for (u32 w = 0; w < 130; w++) {
    u32 want = w == 20 ? 0x26FF0Fu : (w == 45 || w == 47 || w == 51) ? 1u : 0u;
    EXPECT_EQ(words[w], want) << "word " << w;
  }
}

// The longest text any record can give (every word at its largest, every
// optional line present) fits the writer's buffer: 1983 bytes and the NUL.
// A buffer without room for the whole text gets nothing.
TEST(meta_text, longest_text_fits) {
  meta_progress m;
  // 0xFF in every byte gives each field its largest value, so each number prints at full width and
  // every optional line is written. ach_pin is set to 30, the largest value the parser keeps,
  // because 31 reads back as 0.
  std::memset(&m, 0xFF, sizeof m);
  m.ach_pin = 30;
  char buf[META_TEXT_CAP];
  u32 len = meta_compose(&m, buf, sizeof buf);
  EXPECT_EQ(len, 1983u);
  EXPECT_EQ(checksum_verify((const u8*)buf, len, "KOLVARINE 1"), 1);
  // The buffer needs room for the text and its NUL. len+1 bytes succeed. len bytes, one short,
  // give 0, and so does a much smaller buffer.
  EXPECT_EQ(meta_compose(&m, buf, len + 1), len);
  EXPECT_EQ(meta_compose(&m, buf, len), 0u);
  EXPECT_EQ(meta_compose(&m, buf, 100), 0u);
}

// One parsed line (or a few) against the words it must leave.
TEST(meta_text, parse_rules_and_clamps) {
  // Each row names one u32 by its offset. Only the 4 bytes there are checked, so for an array
  // field only its first word is seen. "lines" is the count meta_parse returns, which excludes the
  // magic and sum lines.
  struct row {
    const char* what;
    const char* text;
    int lines;
    size_t offset;  // word to check
    u32 want;
  } rows[] = {
      {"gold capped", "gold 5000000\n", 1, offsetof(meta_progress, meta_gold), 999999},
      {"spent as read", "spent 4294967295\n", 1, offsetof(meta_progress, meta_spent), 0xFFFFFFFFu},
      {"unlocks 0 keeps the fixed set", "unlocks 0\n", 1, offsetof(meta_progress, unlocks), 0x26FF0F},
      {"unlocks keeps only earnable bits", "unlocks ffffffff\n", 1, offsetof(meta_progress, unlocks), 0x01FFFFFF},
      {"ach 30 bits", "ach ffffffff\n", 1, offsetof(meta_progress, ach), 0x3FFFFFFF},
      {"found 29 bits", "found FFFFFFFF\n", 1, offsetof(meta_progress, found), 0x1FFFFFFF},
      {"tips hex", "tips ff\n", 1, offsetof(meta_progress, meta_tips), 255},
      {"serial 0 loads as 1", "serial 0\n", 1, offsetof(meta_progress, serial), 1},
      {"banked 7 serial 5 gives 8", "serial 5\nbanked 7\n", 2, offsetof(meta_progress, serial), 8},
      {"banked equal to serial", "serial 9\nbanked 9\n", 2, offsetof(meta_progress, serial), 10},
      {"serial above banked kept", "serial 30\nbanked 7\n", 2, offsetof(meta_progress, serial), 30},
      {"banked at the top never wraps serial", "banked 4294967295\n", 1, offsetof(meta_progress, serial),
       0xFFFFFFFFu},
      {"banked one below the top", "banked 4294967294\n", 1, offsetof(meta_progress, serial), 0xFFFFFFFFu},
      {"pending flag", "pending 12 300\n", 1, offsetof(meta_progress, pending), 1},
      {"pending serial", "pending 12 300\n", 1, offsetof(meta_progress, pending_serial), 12},
      {"pending gold", "pending 12 300\n", 1, offsetof(meta_progress, pending_gold), 300},
      {"ach_pin 31 becomes 0", "ach_pin 31\n", 1, offsetof(meta_progress, ach_pin), 0},
      {"ach_pin 30 kept", "ach_pin 30\n", 1, offsetof(meta_progress, ach_pin), 30},
      {"ach_orbs 4 bits", "ach_orbs 255\n", 1, offsetof(meta_progress, ach_orbs), 15},
      {"ng_plus capped", "ng_plus 150\n", 1, offsetof(meta_progress, meta_ng_plus), 99},
      {"ng_cleared 5 bits", "ng_cleared 255\n", 1, offsetof(meta_progress, ng_cleared), 31},
      {"standard_clears 5 bits", "standard_clears 100\n", 1, offsetof(meta_progress, standard_clears), 4},
      {"restored_chapters 5 bits", "restored_chapters 63\n", 1, offsetof(meta_progress, restored_chapters), 31},
      {"slain drops no-enemy and lantern", "enemy_slain 403\n", 1, offsetof(meta_progress, enemy_slain), 2},
      {"seen takes the slain", "enemy_slain 403\nenemy_seen 10\n", 2, offsetof(meta_progress, enemy_seen), 0x12},
      {"seen drops no-enemy and lantern", "enemy_seen fff\n", 1, offsetof(meta_progress, enemy_seen), 0xBFE},
      {"hi masks 2 bits", "enemy_slain_hi 7\n", 1, offsetof(meta_progress, enemy_seen_hi), 3},
      {"shop rank capped", "shop 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n", 1, offsetof(meta_progress, shop[8]), 1},
      {"shop rank capped (last)", "shop 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n", 1, offsetof(meta_progress, shop[17]),
       2},
      {"shop of 17 values ignored", "shop 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", 0, offsetof(meta_progress, shop[0]), 0},
      {"opt of 4 values ignored", "opt 1 2 2 1\n", 0, offsetof(meta_progress, opt[0]), 0},
      {"opt of 5 values", "opt 1 2 2 1 1\n", 1, offsetof(meta_progress, opt[4]), 1},
      {"opt of 5 values leaves CPU BOOST", "opt 1 2 2 1 1\n", 1, offsetof(meta_progress, opt[5]), 0},
      {"opt capped", "opt 9 9 9 9 9 9\n", 1, offsetof(meta_progress, opt[2]), 2},
      {"opt capped (boost)", "opt 9 9 9 9 9 9\n", 1, offsetof(meta_progress, opt[5]), 1},
      {"stats", "stats 1 2 3 4 5\n", 1, offsetof(meta_progress, clears), 5},
      {"best entry", "best 3 1 77 9\n", 1, offsetof(meta_progress, best[3][1][1]), 9},
      {"best5 entry", "best5 2 0 66 4\n", 1, offsetof(meta_progress, best_night[3][2][0][0]), 66},
      {"best light 4 dropped", "best 4 0 77 9\n", 0, offsetof(meta_progress, best), 0},
      {"best duration 2 dropped", "best2 0 2 77 9\n", 0, offsetof(meta_progress, best_night), 0},
      {"best6 unknown", "best6 0 0 77 9\n", 0, offsetof(meta_progress, best), 0},
      {"a dawn best adds its light to ach_orbs", "best2 2 1 900 9\n", 1, offsetof(meta_progress, ach_orbs), 4},
      {"an 899 s best does not", "best 2 1 899 9\n", 1, offsetof(meta_progress, ach_orbs), 0},
      {"a key twice takes the last", "gold 5\ngold 6\n", 2, offsetof(meta_progress, meta_gold), 6},
      {"CR before the line end dropped", "gold 5\r\n", 1, offsetof(meta_progress, meta_gold), 5},
      {"blanks and tabs separate", " gold\t\t 7 \n", 1, offsetof(meta_progress, meta_gold), 7},
      {"last line without line end unread", "gold 5\ngold 7", 1, offsetof(meta_progress, meta_gold), 5},
      {"extra value ignores the line", "gold 5 6\n", 0, offsetof(meta_progress, meta_gold), 0},
      {"decimal key with hex digits", "gold 1f\n", 0, offsetof(meta_progress, meta_gold), 0},
      {"a prefix is not a number", "ach 0x1\n", 0, offsetof(meta_progress, ach), 0},
      {"11 digits refused", "gold 00000000001\n", 0, offsetof(meta_progress, meta_gold), 0},
      {"10 digits read", "gold 0000000001\n", 1, offsetof(meta_progress, meta_gold), 1},
      {"one bad value drops the line", "stats 1 2 x 4 5\n", 0, offsetof(meta_progress, life_kills), 0},
      {"unknown key", "goldx 5\n", 0, offsetof(meta_progress, meta_gold), 0},
      {"key alone", "gold\n", 0, offsetof(meta_progress, meta_gold), 0},
      {"magic and sum lines are not counted", "KOLVARINE 1\nsum 0000abcd\n", 0, offsetof(meta_progress, meta_gold), 0},
  };
  // m is left uninitialised. Expected zeros such as the "unknown key" row therefore show that
  // meta_parse resets the record to the defaults before it reads lines.
  for (const row& r : rows) {
    meta_progress m;
    int lines = parse(r.text, &m);
    u32 got;
    // memcpy reads the word at the offset without casting a field pointer to u32.
    std::memcpy(&got, (const unsigned char*)&m + r.offset, 4);
    EXPECT_EQ(lines, r.lines) << r.what;
    EXPECT_EQ(got, r.want) << r.what;
  }
}

// What the save gives back: the record itself, but with serial past banked,
// the slain enemies among the seen and every light with a dawn best in
// ach_orbs.
TEST(meta_text, round_trip_normalises_the_record) {
  // Sets fields that the parser normalises. serial 4 is not above banked 9, so it loads as 10. The
  // slain bits 0x6 and slain_hi 2 are copied into seen and seen_hi. ach_orbs is 0, yet bests of
  // 900 s or more on lights 0 (912) and 3 (1000) give 1|8.
  meta_progress m = full_record();
  m.serial = 4;
  m.banked = 9;
  m.enemy_seen = 0;
  m.enemy_slain = 0x6;
  m.enemy_seen_hi = 0;
  m.enemy_slain_hi = 2;
  m.ach_orbs = 0;
  m.best_night[3][3][1][0] = 1000;
  char buf[META_TEXT_CAP];
  u32 len = meta_compose(&m, buf, sizeof buf);
  meta_progress back;
  // want starts as a copy of m, so only the four normalised fields differ from what was written.
  parse(std::string(buf, len), &back);
  meta_progress want = m;
  want.serial = 10;
  want.enemy_seen = 0x6;
  want.enemy_seen_hi = 2;
  want.ach_orbs = 1u | 8u;
  EXPECT_TRUE(same(back, want));
}

// Each instance owns a fresh temporary directory. get gives "<missing>" for an absent file, as the
// meta.bad check in the promotion test relies on.
struct meta_files {
  temp_dir d;
  const char* dir() const { return d.path.c_str(); }
  void put(const char* name, const std::string& text) const { write_text(d.at(name), text); }
  std::string get(const char* name) const { return read_text(d.at(name)); }
};

// The exact bytes a save of m would put in meta.txt, sum line included.
std::string file_of(const meta_progress& m) {
  char buf[META_TEXT_CAP];
  u32 len = meta_compose(&m, buf, sizeof buf);
  return std::string(buf, len);
}

// Gold and serial are the only fields that differ from the defaults, so the loaded gold shows
// which file was read.
meta_progress record_with_gold(u32 gold, u32 serial) {
  meta_progress m;
  meta_defaults(&m);
  m.meta_gold = gold;
  m.serial = serial;
  return m;
}

// A file with a good line and a wrong sum.
const std::string damaged_text = "KOLVARINE 1\ngold 77\nserial 3\nsum 00000000\n";

// ---- Loading ---------------------------------------------------------------------

TEST(meta_load, fallbacks_salvage_and_lines) {
  // Three valid files with distinct gold (100, 200, 300) mark meta.txt, meta.tmp and meta.bak in
  // the rows below.
  std::string a = file_of(record_with_gold(100, 2)), b = file_of(record_with_gold(200, 3)),
              c = file_of(record_with_gold(300, 4));
  // Has the magic but no sum and no known key, so neither checking nor salvage gets anything from
  // it.
  std::string garbage = "KOLVARINE 1\nnothing here\n";
  struct row {
    const char* what;
    // Each row fixes the loader's order. A valid meta.txt comes first, then a valid meta.tmp, then
    // a valid meta.bak. After that, salvage of meta.txt is tried and then salvage of meta.bak.
    // meta.tmp is never salvaged. "2 lines" are the gold and serial lines of damaged_text.
    const char *txt, *tmp, *bak;  // null: absent
    u32 want_gold;
    u32 want_source;
    const char* want_line;
  } rows[] = {
      {"meta.txt valid", a.c_str(), b.c_str(), c.c_str(), 100, META_FROM_TXT,
       "meta: loaded meta.txt (gold 100, serial 2, banked 0)\n"},
      {"meta.txt missing, meta.tmp valid", nullptr, b.c_str(), c.c_str(), 200, META_FROM_TMP,
       "meta: meta.txt missing; loaded meta.tmp\n"},
      {"meta.txt damaged, meta.tmp valid", damaged_text.c_str(), b.c_str(), c.c_str(), 200, META_FROM_TMP,
       "meta: meta.txt invalid; loaded meta.tmp\n"},
      {"meta.txt damaged, meta.tmp damaged, meta.bak valid", damaged_text.c_str(), damaged_text.c_str(), c.c_str(),
       300, META_FROM_BAK, "meta: meta.txt invalid; loaded meta.bak\n"},
      {"salvage of meta.txt", damaged_text.c_str(), nullptr, nullptr, 77, META_SALVAGED_TXT,
       "meta: meta.txt is damaged; salvaged 2 lines (it becomes meta.bad at the next save)\n"},
      {"salvage of meta.txt before meta.bak", damaged_text.c_str(), nullptr, garbage.c_str(), 77, META_SALVAGED_TXT,
       "meta: meta.txt is damaged; salvaged 2 lines (it becomes meta.bad at the next save)\n"},
      {"salvage of meta.bak", garbage.c_str(), nullptr, damaged_text.c_str(), 77, META_SALVAGED_BAK,
       "meta: no valid meta file; salvaged 2 lines from meta.bak\n"},
      {"meta.tmp is never salvaged", nullptr, damaged_text.c_str(), nullptr, 0, META_FROM_DEFAULTS,
       "meta: no meta.txt; a fresh start\n"},
      {"nothing at all", nullptr, nullptr, nullptr, 0, META_FROM_DEFAULTS, "meta: no meta.txt; a fresh start\n"},
      {"nothing recognised", garbage.c_str(), nullptr, nullptr, 0, META_FROM_DEFAULTS,
       "meta: meta.txt is unreadable; starting from the defaults\n"},
  };
  // A fresh directory per row keeps files from one row out of the next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    meta_files f;
    if (r.txt) f.put("meta.txt", r.txt);
    if (r.tmp) f.put("meta.tmp", r.tmp);
    if (r.bak) f.put("meta.bak", r.bak);
    meta_progress m;
    // The loader reports its choice as exactly one printed line, which is compared in full.
    CaptureStdout();
    meta_load(f.dir(), &m);
    EXPECT_EQ(GetCapturedStdout(), r.want_line);
    EXPECT_EQ(m.meta_gold, r.want_gold);
    EXPECT_EQ(meta_load_source(), r.want_source);
  }
}

TEST(meta_load, crlf_file_and_size_limit) {
  // CRLF line ends whose sum covers the CR bytes load; the CR is dropped.
  meta_files f;
  // The sum is computed over the text with its CR bytes. It loads, so the checksum covers the
  // bytes as stored and the CR is stripped only when each line is parsed.
  f.put("meta.txt", with_sum("KOLVARINE 1\r\ngold 42\r\nserial 6\r\n"));
  meta_progress m;
  CaptureStdout();
  meta_load(f.dir(), &m);
  EXPECT_EQ(GetCapturedStdout(), "meta: loaded meta.txt (gold 42, serial 6, banked 0)\n");
  EXPECT_EQ(m.meta_gold, 42u);

  // A valid file over 4096 bytes is not read, not even for salvage.
  std::string big = "KOLVARINE 1\ngold 9\n";
  while (big.size() < META_FILE_CAP) big += "# padding line of no meaning\n";
  // The padding reaches META_FILE_CAP before the sum line is added, so the file is over the cap.
  // It is then treated as unreadable rather than damaged, and gold falls back to the default 0.
  f.put("meta.txt", with_sum(big));
  CaptureStdout();
  meta_load(f.dir(), &m);
  EXPECT_EQ(GetCapturedStdout(), "meta: meta.txt is unreadable; starting from the defaults\n");
  EXPECT_EQ(m.meta_gold, 0u);

  // No directory: the defaults, nothing read or printed.
  CaptureStdout();
  // A null directory gives a record equal to meta_defaults and prints nothing.
  meta_load(nullptr, &m);
  EXPECT_EQ(GetCapturedStdout(), "");
  meta_progress d;
  meta_defaults(&d);
  EXPECT_TRUE(same(m, d));
}

// ---- Saving ----------------------------------------------------------------------

TEST(meta_save, rotation_of_backups) {
  meta_files f;
  meta_progress one = record_with_gold(10, 2), two = record_with_gold(20, 3), three = record_with_gold(30, 4);
  // One capture spans all three saves. The single expected line therefore shows that the first two
  // saves print nothing.
  CaptureStdout();
  // First save: no backup.
  ASSERT_EQ(meta_save(f.dir(), &one), 0);
  EXPECT_EQ(f.get("meta.txt"), file_of(one));
  // No meta.txt existed before the first save, so there was nothing to rotate into meta.bak.
  EXPECT_FALSE(exists(f.d.at("meta.bak")));
  // A normal save keeps the last good file as meta.bak.
  ASSERT_EQ(meta_save(f.dir(), &two), 0);
  EXPECT_EQ(f.get("meta.bak"), file_of(one));
  // Over a damaged meta.txt: it becomes meta.bad, meta.bak stays.
  f.put("meta.txt", damaged_text);
  // The damaged meta.txt goes to meta.bad rather than meta.bak. meta.bak still holds "one", so a
  // damaged file never replaces a good backup.
  ASSERT_EQ(meta_save(f.dir(), &three), 0);
  EXPECT_EQ(GetCapturedStdout(), "meta: meta.txt was damaged; kept as meta.bad\n");
  EXPECT_EQ(f.get("meta.txt"), file_of(three));
  EXPECT_EQ(f.get("meta.bad"), damaged_text);
  EXPECT_EQ(f.get("meta.bak"), file_of(one));
  // meta.tmp was renamed into meta.txt, so none is left.
  EXPECT_FALSE(exists(f.d.at("meta.tmp")));
  // No directory: success, nothing written.
  EXPECT_EQ(meta_save(nullptr, &one), 0);
}

TEST(meta_save, promotes_a_complete_leftover_tmp) {
  meta_progress left = record_with_gold(55, 5), now = record_with_gold(66, 6);
  struct row {
    const char* what;
    bool txt_damaged;  // else absent
    const char* want_lines;
  } rows[] = {
      {"meta.txt absent", false, "meta: promoted meta.tmp to meta.txt\n"},
      {"meta.txt damaged", true,
       "meta: meta.txt was damaged; kept as meta.bad\nmeta: promoted meta.tmp to meta.txt\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    meta_files f;
    if (r.txt_damaged) f.put("meta.txt", damaged_text);
    f.put("meta.tmp", file_of(left));
    CaptureStdout();
    ASSERT_EQ(meta_save(f.dir(), &now), 0);
    EXPECT_EQ(GetCapturedStdout(), r.want_lines);
    EXPECT_EQ(f.get("meta.txt"), file_of(now));
    EXPECT_EQ(f.get("meta.bak"), file_of(left));
    EXPECT_EQ(f.get("meta.bad"), r.txt_damaged ? damaged_text : "<missing>");
    EXPECT_FALSE(exists(f.d.at("meta.tmp")));
  }
}

TEST(meta_save, failed_promotion_keeps_files) {
  meta_progress old = record_with_gold(1, 2);
  std::string old_text = file_of(old);
  // A damaged meta.txt that cannot become meta.bad stops the save.
  meta_files g;
  g.put("meta.txt", damaged_text);
  g.put("meta.tmp", old_text);
  // In the fault tables, the first number picks which matching call fails. Here 1 picks the first
  // rename, meta.txt to meta.bad, and the bit mask selects the kind of call.
  file_fault fault = {1, FAULT_ERRNO, EACCES, 1u << FILE_CALL_RENAME};
  file_fault_arm(&fault);
  CaptureStdout();
  int rc = meta_save(g.dir(), &old);
  // errno is saved at once, before the calls that end the capture and disarm the fault can change
  // it.
  int e = errno;
  std::string line = GetCapturedStdout();
  file_fault_disarm();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(e, EACCES);
  EXPECT_EQ(line, std::string("meta: cannot rename meta.txt to meta.bad: ") + strerror(EACCES) + "; not saving\n");
  // The save stops before touching anything. The damaged meta.txt and the complete meta.tmp both
  // stay exactly as they were.
  EXPECT_EQ(g.get("meta.txt"), damaged_text);
  EXPECT_EQ(g.get("meta.tmp"), old_text);
}

// ---- Faults during meta_save -------------------------------------------------

struct fault_case {
  // Shared state for the fault plan's callbacks, which receive it through a void pointer. The case
  // stores the layout to rebuild, the record to save, what the files loaded before the save, the
  // save's result, and "checked", the number of checks run.
  meta_files* f;
  const char* txt;  // "valid", "absent", "damaged"
  bool tmp_valid;
  bool bak_valid;
  meta_progress in;
  meta_progress old_rec, new_rec;
  u32 old_source;
  std::string old_txt;
  int rc, err;
  int checked;
};

// A distinct gold for each starting file shows which one a load came from.
const meta_progress txt_rec = record_with_gold(111, 11), tmp_rec = record_with_gold(222, 22),
                    bak_rec = record_with_gold(333, 33);

// Runs as the plan's reset before every injected run. It removes all four names, ignoring any that
// are absent, so each run starts from the same layout.
void lay_files(void* p) {
  fault_case* c = (fault_case*)p;
  for (const char* n : {"meta.txt", "meta.tmp", "meta.bak", "meta.bad"}) unlink(c->f->d.at(n).c_str());
  if (!std::strcmp(c->txt, "valid")) c->f->put("meta.txt", file_of(txt_rec));
  if (!std::strcmp(c->txt, "damaged")) c->f->put("meta.txt", damaged_text);
  if (c->tmp_valid) c->f->put("meta.tmp", file_of(tmp_rec));
  if (c->bak_valid) c->f->put("meta.bak", file_of(bak_rec));
}

void save_meta_case(void* p) {
  fault_case* c = (fault_case*)p;
  // errno is cleared so that err reflects only what meta_save left.
  errno = 0;
  c->rc = meta_save(c->f->dir(), &c->in);
  c->err = errno;
}

// Loads with the loader's line captured and thrown away, so checks in loops print nothing.
void load_quiet(const meta_files* f, meta_progress* m) {
  CaptureStdout();
  meta_load(f->dir(), m);
  GetCapturedStdout();
}

// The files laid out as named, the record they load before the save, and
// the record the save writes.
std::unique_ptr<fault_case> fault_case_on(meta_files* f, const char* txt, bool tmp_valid, bool bak_valid) {
  auto c = std::make_unique<fault_case>();
  c->f = f;
  c->txt = txt;
  c->tmp_valid = tmp_valid;
  c->bak_valid = bak_valid;
  // Serial 40 is above every laid file's serial (11, 22 and 33). The saved record therefore never
  // matches an old one.
  c->in = record_with_gold(999, 40);
  c->new_rec = c->in;
  lay_files(c.get());
  // old_rec is what the files load before any save runs. The checks treat it, and the record being
  // saved, as the only acceptable outcomes.
  load_quiet(f, &c->old_rec);
  c->old_source = meta_load_source();
  return c;
}

// Killed before any file call of meta_save, the next load gives exactly the
// record the files held before the save, or the new one.
TEST(meta_save_faults, kill_before_each_call_loads_old_or_new) {
  // Three meta.txt states, a valid meta.tmp or none, and a valid meta.bak or none give 12 layouts.
  for (const char* txt : {"valid", "absent", "damaged"})
    for (bool tmp : {true, false})
      for (bool bak : {false, true}) {
        SCOPED_TRACE(std::string("meta.txt ") + txt + (tmp ? ", meta.tmp valid" : ", no meta.tmp") +
                     (bak ? ", meta.bak valid" : ""));
        meta_files f;
        auto c = fault_case_on(&f, txt, tmp, bak);
        file_fault_plan plan = {
            lay_files, save_meta_case,
            [](void* p, unsigned n, int hit) {
              fault_case* c = (fault_case*)p;
              SCOPED_TRACE(n);
              meta_progress now;
              load_quiet(c->f, &now);
              bool is_new = same(now, c->new_rec);
              // The old record may come back from another file (a promoted
              // meta.tmp), but never newly from salvage or the defaults.
              u32 src = meta_load_source();
              // Defaults and the salvage sources are the weakest results; the comparison relies on
              // the salvage sources being numbered at or above META_SALVAGED_TXT. An old record
              // that loads that way is accepted only if it loaded the same way before the save.
              bool degraded = src == META_FROM_DEFAULTS || src >= META_SALVAGED_TXT;
              bool is_old = same(now, c->old_rec) && (!degraded || src == c->old_source);
              EXPECT_TRUE(is_new || is_old) << "gold " << now.meta_gold << " from source " << meta_load_source();
              if (!hit) {
                EXPECT_TRUE(is_new);
              }
              c->checked++;
            },
            c.get(), FAULT_NONE, 0, 0};
        int calls = file_fault_each_kill(&plan);
        EXPECT_GT(calls, 5);
        // One check per killed call plus one for the full run where nothing was hit.
        EXPECT_EQ(c->checked, calls + 1);
      }
}

// An injected failure: -1 with the failing call's errno, a line naming the
// file, meta.txt byte for byte as it was, and no meta.tmp left behind.
TEST(meta_save_faults, injected_errors) {
  // Each row starts from a valid meta.txt alone. After the second rename fails, meta.txt must
  // still hold the old text and no meta.bak may remain, so the first rename has to be undone.
  struct row {
    const char* what;
    file_fault fault;
    int want_errno;
    const char* want_text;
  } rows[] = {
      {"short write, then a full disk", {1, FAULT_WRITE_SHORT, ENOSPC, 1u << FILE_CALL_WRITE}, ENOSPC,
       "write meta.tmp"},
      {"write returning 0", {1, FAULT_WRITE_ZERO, 0, 1u << FILE_CALL_WRITE}, EIO, "write meta.tmp"},
      {"fsync EIO", {1, FAULT_ERRNO, EIO, 1u << FILE_CALL_FSYNC}, EIO, "fsync meta.tmp"},
      {"close EIO", {1, FAULT_ERRNO, EIO, 1u << FILE_CALL_CLOSE}, EIO, "close meta.tmp"},
      {"rename to meta.bak EACCES", {1, FAULT_ERRNO, EACCES, 1u << FILE_CALL_RENAME}, EACCES,
       "rename meta.txt to meta.bak"},
      {"rename into meta.txt EACCES", {2, FAULT_ERRNO, EACCES, 1u << FILE_CALL_RENAME}, EACCES,
       "rename meta.tmp to meta.txt"},
      {"open EMFILE", {1, FAULT_ERRNO, EMFILE, 1u << FILE_CALL_OPEN}, EMFILE, "open meta.tmp"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    meta_files f;
    std::string old_text = file_of(txt_rec);
    f.put("meta.txt", old_text);
    meta_progress in = record_with_gold(5, 50);
    file_fault_arm(&r.fault);
    CaptureStdout();
    errno = 0;
    int rc = meta_save(f.dir(), &in);
    int e = errno;
    std::string line = GetCapturedStdout();
    file_fault_disarm();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(e, r.want_errno) << strerror(e);
    EXPECT_EQ(line, std::string("meta: ") + r.want_text + " failed: " + strerror(r.want_errno) +
                        "; meta.txt not saved\n");
    EXPECT_EQ(f.get("meta.txt"), old_text);
    EXPECT_FALSE(exists(f.d.at("meta.tmp")));
    EXPECT_FALSE(exists(f.d.at("meta.bak")));
  }
}

// An error at every call in turn: either the save reports success and the
// new record loads, or it fails and the files load as before.
TEST(meta_save_faults, error_at_each_call) {
  // Six layouts, none with a meta.bak, so a failed save cannot fall back on an old backup.
  for (const char* txt : {"valid", "absent", "damaged"})
    for (bool tmp : {true, false}) {
      SCOPED_TRACE(std::string("meta.txt ") + txt + (tmp ? ", meta.tmp valid" : ""));
      meta_files f;
      auto c = fault_case_on(&f, txt, tmp, false);
      file_fault_plan plan = {
          lay_files,
          [](void* p) {
            CaptureStdout();
            save_meta_case(p);
            GetCapturedStdout();
          },
          [](void* p, unsigned n, int) {
            fault_case* c = (fault_case*)p;
            SCOPED_TRACE(n);
            meta_progress now;
            load_quiet(c->f, &now);
            // A reported success must load the new record. A failure must set errno. The check
            // also accepts the new record after a failure, since the failing call may come after
            // meta.txt already holds it.
            if (c->rc == 0) {
              EXPECT_TRUE(same(now, c->new_rec));
            } else {
              EXPECT_NE(c->err, 0);
              EXPECT_TRUE(same(now, c->old_rec) || same(now, c->new_rec)) << "gold " << now.meta_gold;
            }
          },
          c.get(), FAULT_ERRNO, EIO, 0};
      // file_fault_each_error gives the number of file calls it tried, each failed with EIO in
      // turn.
      EXPECT_GT(file_fault_each_error(&plan), 5);
    }
}

// ---- Queries -----------------------------------------------------------------------

TEST(meta_queries, item_offer_state) {
  // Zeroed on the heap. An id of -1 marks an empty slot. The pool holds items 0 to 20 except item
  // 5. Item 6 is banished. Slot 0 holds item 2.
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof *g);
  for (auto& w : g->weapon_slot) w.id = -1;
  for (auto& p : g->passive_slot) p.id = -1;
  g->snap.pool = 0x1FFFFF & ~(1u << 5);
  g->banished = 1u << 6;
  g->weapon_slot[0].id = 2;
  g->weapon_slot[0].level = 3;
  struct row {
    const char* what;
    u32 item;
    int fill_weapons, fill_passives;
    u32 want;
  } rows[] = {
      {"owned", 2, 1, 1, OFFER_OK},
      {"not in the pool", 5, 0, 0, OFFER_NOT_IN_POOL},
      {"beyond the mask", 40, 0, 0, OFFER_NOT_IN_POOL},
      {"banished", 6, 0, 0, OFFER_BANISHED},
      {"weapon with a free slot", 1, 0, 0, OFFER_OK},
      {"weapon slots full", 1, 1, 0, OFFER_WEAPONS_FULL},
      {"passive with weapon slots full", 9, 1, 0, OFFER_OK},
      {"passive slots full", 9, 0, 1, OFFER_PASSIVES_FULL},
  };
  for (const row& r : rows) {
    // A copy per row keeps the slots filled for one row out of the next.
    game_state copy = *g;
    if (r.fill_weapons)
      for (int i = 1; i < 6; i++) copy.weapon_slot[i] = {}, copy.weapon_slot[i].id = 3, copy.weapon_slot[i].level = 1;
    if (r.fill_passives)
      for (auto& p : copy.passive_slot) p.id = 8, p.level = 1;
    EXPECT_EQ(item_offer_state(&copy, r.item), r.want) << r.what;
  }
}

TEST(meta_queries, lights_with_dawn) {
  meta_progress m;
  meta_defaults(&m);
  EXPECT_EQ(meta_lights_with_dawn(&m), 0u);
  // Light 1 reaches dawn at exactly 900 s in best. Light 3 reaches it through best_night. Light
  // 2's 5000 is in the level field and light 0's 899 is below 900, so only bits 1 and 3 are set.
  m.best[1][1][0] = 900;
  m.best_night[3][3][0][0] = 1200;
  m.best[2][0][1] = 5000;  // a level, not seconds
  m.best[0][0][0] = 899;
  EXPECT_EQ(meta_lights_with_dawn(&m), (1u << 1) | (1u << 3));
}

}  // namespace
