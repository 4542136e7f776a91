// The layer arranger: layer 0 is the base, the drum and bass masks of
// layers 1 and 2 with their fills, the bass's added steps, the velocity
// table, style 0's volumes and envelopes, and the guards.
#include "audio/layer_arranger.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/song_composer.h"

namespace {

const song* style_base(u32 style) {
  static song s[5];
  song_style_base(&s[style], style);
  return &s[style];
}

const song* arranged(u32 style, u32 layer) {
  static song s;
  song_layer_arrange(&s, style_base(style), style, layer);
  return &s;
}

u16 mask_of(const song* s, u32 track, u32 p) { return *song_cells_read(&s->tracks[track], p).mask; }

TEST(layer_arrange, layer_0_is_the_base) {
  for (u32 style = 0; style < 5; style++)
    EXPECT_EQ(std::memcmp(arranged(style, 0), style_base(style), sizeof(song)), 0) << style;
}

TEST(layer_arrange, drum_and_bass_masks_with_fills) {
  // By pattern: kick, snare, hat; the bass adds its steps to the base's.
  // Every fourth pattern (3, 7, 11, 15) fills: snare 0xC000 and hat 0x8000,
  // the boss layer also snare 0x0400 and hat 0x6000.
  const struct {
    u32 layer, pattern;
    u16 kick, snare, hat, bass_added;
  } cases[] = {
      {2, 0, 0x1111, 0x1010, 0x5555, 0x5555},  {2, 1, 0x1111, 0x1010, 0x5555, 0x5555},
      {2, 3, 0x1111, 0xD410, 0xF555, 0x5555},  {2, 12, 0x1111, 0x1010, 0x5555, 0x5555},
      {2, 15, 0x1111, 0xD410, 0xF555, 0x5555}, {2, 8, 0x0101, 0x1000, 0x4444, 0x1111},
      {2, 11, 0x0101, 0xD400, 0xE444, 0x1111}, {1, 0, 0x0101, 0x1010, 0x4444, 0x1111},
      {1, 1, 0x0501, 0x1010, 0x5444, 0x1111},  {1, 7, 0x0501, 0xD010, 0xD444, 0x1111},
      {1, 8, 0x0101, 0x1000, 0x4444, 0x1111},  {1, 9, 0x0001, 0x1000, 0x4444, 0x1111},
      {1, 11, 0x0001, 0xD000, 0xC444, 0x1111}, {1, 14, 0x0101, 0x1010, 0x4444, 0x1111},
  };
  for (u32 style = 0; style < 5; style++)
    for (const auto& c : cases) {
      const song* s = arranged(style, c.layer);
      EXPECT_EQ(mask_of(s, 0, c.pattern), c.kick) << style << "/" << c.layer << "/" << c.pattern;
      EXPECT_EQ(mask_of(s, 1, c.pattern), c.snare) << style << "/" << c.layer << "/" << c.pattern;
      EXPECT_EQ(mask_of(s, 2, c.pattern), c.hat) << style << "/" << c.layer << "/" << c.pattern;
      EXPECT_EQ(mask_of(s, 3, c.pattern), mask_of(style_base(style), 3, c.pattern) | c.bass_added)
          << style << "/" << c.layer << "/" << c.pattern;
    }
}

TEST(layer_arrange, fills_only_every_fourth_pattern) {
  for (u32 layer = 1; layer <= 2; layer++) {
    const song* s = arranged(0, layer);
    for (u32 p = 0; p < 16; p++)
      EXPECT_EQ((mask_of(s, 1, p) & 0xC000) != 0, p % 4 == 3) << layer << "/" << p;
  }
}

TEST(layer_arrange, bass_keeps_its_notes_and_repeats_the_first) {
  // Base pattern 1 of style 0: root 38 on 0, 6, 8 and the fifth on 14;
  // pattern 2: root 34. Added steps take the step-0 note.
  const song* base = style_base(0);
  const song* s = arranged(0, 2);
  const struct {
    u32 pattern, step;
    i32 note;
  } cases[] = {{1, 14, 45}, {1, 0, 38}, {1, 6, 38}, {1, 2, 38}, {1, 12, 38}, {2, 4, 34}, {2, 10, 34}, {9, 4, 31}};
  for (const auto& c : cases) {
    song_cells_const x = song_cells_read(&s->tracks[3], c.pattern);
    EXPECT_TRUE(*x.mask & (1u << c.step)) << c.pattern << "/" << c.step;
    EXPECT_EQ(s->tracks[3].base_note + x.notes[c.step], c.note) << c.pattern << "/" << c.step;
  }
  EXPECT_EQ(std::memcmp(&s->tracks[3].patch, &base->tracks[3].patch, sizeof(patch)), 0);
  EXPECT_EQ(s->tracks[3].volume, base->tracks[3].volume);
  EXPECT_EQ(std::memcmp(&s->tracks[4], &base->tracks[4], sizeof(song_track)), 0) << "the lead is untouched";
  // Drum offsets all go to the track's base note.
  for (u32 t = 0; t < 3; t++)
    for (u32 p = 0; p < 16; p++)
      for (u32 st = 0; st < 16; st++) ASSERT_EQ(song_cells_read(&s->tracks[t], p).notes[st], 0);
}

TEST(layer_arrange, velocities_by_step) {
  const struct {
    u32 layer, track, pattern, step;
    u8 velocity;
  } cases[] = {
      {1, 0, 1, 0, 100},  {1, 0, 1, 10, 72}, {2, 0, 0, 4, 92},   {2, 0, 0, 8, 100},
      {1, 1, 0, 4, 94},   {2, 1, 0, 12, 100}, {2, 1, 3, 10, 51},  {1, 1, 3, 14, 54},  {2, 1, 3, 15, 41},
      {1, 2, 1, 12, 45},  {1, 2, 9, 2, 58},  {2, 2, 11, 14, 63},   {2, 2, 3, 13, 34},  {1, 2, 3, 15, 34},
      {2, 2, 0, 2, 63},   {1, 3, 0, 0, 100}, {1, 3, 0, 4, 88},   {2, 3, 0, 12, 94},  {1, 3, 0, 6, 74},
      {2, 3, 1, 14, 82},  {2, 3, 0, 8, 100},
  };
  for (const auto& c : cases) {
    song_cells_const x = song_cells_read(&arranged(0, c.layer)->tracks[c.track], c.pattern);
    ASSERT_TRUE(*x.mask & (1u << c.step)) << c.layer << "/" << c.track << "/" << c.pattern << "/" << c.step;
    EXPECT_EQ(x.velocities[c.step], c.velocity) << c.layer << "/" << c.track << "/" << c.pattern << "/" << c.step;
  }
}

TEST(layer_arrange, style_0_volumes_and_envelopes) {
  // From the base volumes kick 43, snare 27, hat 17, bass 58, lead 62,
  // answer 25, pads 29 and 22: layer 1 / layer 2.
  const u8 volumes[2][8] = {
      {51, 32, 16, 58, 62, 19, 22, 17},  // (43+3) x 1.10, (27+2) x 1.12, 17 x 0.95 truncated, .., x 0.75
      {58, 39, 15, 58, 62, 14, 16, 12},  // (43+6) x 1.18, (27+5) x 1.22, 17 x 0.90 truncated, .., x 0.55
  };
  // attack, decay, release, gate of snare, hat, answer, pads; the snare cutoff.
  const struct {
    u32 track;
    i32 attack, decay, release, gate;
  } shapes[2][5] = {
      {{1, 1, 55, 15, 60}, {2, 1, 12, 8, 18}, {5, 5, 160, 120, 140}, {6, 180, 700, 260, 1000}, {7, 240, 750, 260, 1000}},
      {{1, 1, 70, 15, 71}, {2, 1, 12, 8, 18}, {5, 5, 160, 80, 115}, {6, 180, 700, 180, 850}, {7, 240, 750, 180, 850}},
  };
  const i32 snare_cutoff[2] = {2380, 1960};  // 2800 x 0.85, x 0.70
  for (u32 layer = 1; layer <= 2; layer++) {
    const song* s = arranged(0, layer);
    for (u32 t = 0; t < 8; t++) EXPECT_EQ(s->tracks[t].volume, volumes[layer - 1][t]) << layer << "/" << t;
    for (const auto& sh : shapes[layer - 1]) {
      const patch& p = s->tracks[sh.track].patch;
      EXPECT_EQ(p.attack, sh.attack) << layer << "/" << sh.track;
      EXPECT_EQ(p.decay, sh.decay) << layer << "/" << sh.track;
      EXPECT_EQ(p.release, sh.release) << layer << "/" << sh.track;
      EXPECT_EQ(p.gate, sh.gate) << layer << "/" << sh.track;
    }
    EXPECT_EQ(s->tracks[1].patch.cutoff, snare_cutoff[layer - 1]);
    EXPECT_EQ(s->tracks[0].patch.attack, 1);
  }
}

TEST(layer_arrange, other_styles_keep_their_limits) {
  // Style 2's high-pass snare at 2600 Hz; style 3's low-pass hat is not a
  // snare and keeps its cutoff; volumes never pass 100.
  EXPECT_EQ(arranged(2, 1)->tracks[1].patch.cutoff, 2210);
  EXPECT_EQ(arranged(2, 2)->tracks[1].patch.cutoff, 1820);
  EXPECT_EQ(arranged(3, 2)->tracks[2].patch.cutoff, 1300);
  EXPECT_EQ(arranged(3, 2)->tracks[2].patch.attack, 1);
  EXPECT_EQ(arranged(3, 2)->tracks[2].patch.gate, 35);
  for (u32 style = 0; style < 5; style++)
    for (u32 t = 0; t < 8; t++) EXPECT_LE(arranged(style, 2)->tracks[t].volume, 100);
}

TEST(layer_arrange, guards_and_arranging_in_place) {
  static song out, base;
  song_style_base(&base, 1);
  const struct {
    u32 style, layer;
    i32 patterns;
  } refused[] = {{5, 1, 16}, {1, 3, 16}, {1, 1, 8}, {1, 1, 0}};
  for (const auto& c : refused) {
    std::memset(&out, 0x3C, sizeof out);
    base.pattern_count = c.patterns;
    song_layer_arrange(&out, &base, c.style, c.layer);
    for (size_t i = 0; i < sizeof out; i++) ASSERT_EQ(((const u8*)&out)[i], 0x3C) << c.style << "/" << c.layer;
  }
  base.pattern_count = 16;
  song_layer_arrange(nullptr, &base, 1, 1);
  song_layer_arrange(&out, nullptr, 1, 1);

  song_layer_arrange(&out, &base, 1, 2);
  song_layer_arrange(&base, &base, 1, 2);
  EXPECT_EQ(std::memcmp(&out, &base, sizeof out), 0);
}

}  // namespace
