/*
 * Tests the key script parser: each table entry is parsed against a frame count and either must
 * fail with a message containing the given text, or must succeed and give the expected packed
 * button word at chosen frames. A second test checks the entry limit and how a long message is cut
 * to fit its buffer. Every case parses into one reused key_script and reads it back with
 * key_script_word.
 */
#include "tools/key_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/frame_types.h"

namespace {

struct probe {
  uint32_t frame, word;
};

struct script_case {
  const char* text;
  uint32_t frames;
  const char* error;  // a part of the message, null for a good script
  probe probes[4];    // frame 0 ends the list
};

// Packs a frame's word as the tests expect it, held buttons in the low 16 bits and newly pressed
// ones in the high 16, so W(KEY_BIT_A, KEY_BIT_A) sets the A bit in both halves.
constexpr uint32_t W(uint32_t down, uint32_t pressed) { return down | pressed << 16; }

const script_case script_cases[] = {
    {"", 10, nullptr, {{1, 0}, {10, 0}}},
    {"1:A", 10, nullptr, {{1, W(KEY_BIT_A, KEY_BIT_A)}, {2, 0}}},
    {"3:RIGHT+A/3", 10, nullptr,
     {{2, 0}, {3, W(KEY_BIT_RIGHT | KEY_BIT_A, KEY_BIT_RIGHT | KEY_BIT_A)}, {5, W(KEY_BIT_RIGHT | KEY_BIT_A, 0)},
      {6, 0}}},
    // Overlapping entries add; the later one is pressed only at its own first frame.
    {"2:LEFT/4,4:B", 10, nullptr,
     {{2, W(KEY_BIT_LEFT, KEY_BIT_LEFT)}, {4, W(KEY_BIT_LEFT | KEY_BIT_B, KEY_BIT_B)}, {5, W(KEY_BIT_LEFT, 0)},
      {6, 0}}},
    {"1:UP+DOWN+LEFT+RIGHT+A+B+X+Y+L1+R1+L2+R2+SELECT+START", 1, nullptr, {{1, W(0x3FFF, 0x3FFF)}}},
    {"10:START/1", 10, nullptr, {{10, W(KEY_BIT_START, KEY_BIT_START)}}},  // last frame, held to the end
    {"1:X/100000000", 100000000, nullptr, {{100000000, W(KEY_BIT_X, 0)}}},
    {"5:FOO", 10, "'5:FOO': unknown button", {}},
    {"5:a", 10, "'5:a': unknown button", {}},
    {"5:MENU", 10, "'5:MENU': unknown button", {}},  // MENU quits the game; a script cannot press it
    {"5:A+", 10, "'5:A+': a button name is missing", {}},
    {"5:", 10, "'5:': a button name is missing", {}},
    {"5:A,", 10, "'': empty entry", {}},
    {",5:A", 10, "'': empty entry", {}},
    {"5A", 10, "'5A': expected FRAME:KEYS", {}},
    {":A", 10, "':A': the frame is not a number", {}},
    {"-1:A", 10, "'-1:A': the frame is not a number", {}},
    {"4294967297:A", 10, "the frame is not a number", {}},  // would wrap to 1 in 32 bits
    {"5:A/0", 10, "'5:A/0': the hold", {}},
    {"5:A/", 10, "'5:A/': the hold", {}},
    {"5:A/x", 10, "'5:A/x': the hold", {}},
    {"0:A", 10, "'0:A': frame out of range 1..10", {}},
    {"11:A", 10, "'11:A': frame out of range 1..10", {}},
    {"8:A/4", 10, "'8:A/4': held past the last frame 10", {}},
    {"1:A/100000000", 99999999, "held past the last frame", {}},
    {"1:A, 2:B", 10, "' 2:B': the frame is not a number", {}},
    {"1:A,2:B,3:Q", 10, "'3:Q': unknown button", {}},
};

}  // namespace

TEST(key_script, parses_good_scripts_and_names_the_bad_entry) {
  // One object serves every case, so an error case after a good one also checks that a refused
  // parse leaves no entries behind.
  static key_script s;
  for (const script_case& c : script_cases) {
    SCOPED_TRACE(c.text);
    char err[256];
    // Filling the buffer with 'x' first means text left from an earlier case can never match the
    // expected message.
    std::memset(err, 'x', sizeof err);
    int r = key_script_parse(c.text, c.frames, &s, err, sizeof err);
    if (c.error) {
      EXPECT_EQ(r, -1);
      EXPECT_NE(std::strstr(err, c.error), nullptr) << err;
      EXPECT_EQ(s.n, 0u);  // a refused script holds no keys
      continue;
    }
    ASSERT_EQ(r, 0) << err;
    // Frame 0 and the frame after the last both lie outside 1..frames, so no button may show
    // there.
    EXPECT_EQ(key_script_word(&s, 0), 0u);
    EXPECT_EQ(key_script_word(&s, c.frames + 1), 0u);
    for (const probe& p : c.probes) {
      if (p.frame == 0) break;
      EXPECT_EQ(key_script_word(&s, p.frame), p.word) << "frame " << p.frame;
    }
  }
}

TEST(key_script, refuses_too_many_entries_and_truncates_long_messages) {
  static key_script s;
  std::string text;
  // Repeating "1:A," KEY_SCRIPT_MAX times and adding "1:B" gives one entry too many, and the
  // message must name that extra entry.
  for (int i = 0; i < KEY_SCRIPT_MAX; i++) text += "1:A,";
  char err[256];
  EXPECT_EQ(key_script_parse((text + "1:B").c_str(), 1, &s, err, sizeof err), -1);
  EXPECT_NE(std::strstr(err, "'1:B': too many entries"), nullptr) << err;
  // Dropping the trailing comma leaves exactly KEY_SCRIPT_MAX entries, which must be accepted,
  // whereas a trailing comma would be an empty entry.
  text.pop_back();
  EXPECT_EQ(key_script_parse(text.c_str(), 1, &s, err, sizeof err), 0) << err;
  EXPECT_EQ(s.n, (uint32_t)KEY_SCRIPT_MAX);

  // A huge bad entry still gives a short, terminated message in a small buffer.
  std::string huge = "1:" + std::string(5000, 'Q');
  char small[40];
  EXPECT_EQ(key_script_parse(huge.c_str(), 1, &s, small, sizeof small), -1);
  // A length of 39 shows the message filled the 40-byte buffer and still ended in a terminator.
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
}
