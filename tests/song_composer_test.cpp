// The song composer: every id built alike twice, shapes and tempos of the
// night tracks, the base song's cells and its echo, the hand-written songs'
// instruments, the styles' merge onto the base rhythm, the variants' mix
// and the editing primitives.
#include "audio/song_composer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/layer_arranger.h"
#include "audio/music_director.h"

namespace {

song* built(u32 id, int fill) {
  static song s[2];
  song* x = &s[fill & 1];
  std::memset(x, fill, sizeof *x);
  song_build(x, id);
  return x;
}

u16 cell_mask_of(const song* s, u32 track, u32 pattern) { return *song_cells_read(&s->tracks[track], pattern).mask; }

TEST(song_build, every_id_builds_the_same_bytes_whatever_was_there) {
  // Built over zeros and over a pattern: a byte left unwritten differs.
  for (u32 id = 0; id < SONG_IDS; id++) {
    song* a = built(id, 0x00);
    song* b = built(id, 0xA5);
    EXPECT_EQ(std::memcmp(a, b, sizeof *a), 0) << "song " << id;
    EXPECT_NE(song_title(id), nullptr) << id;
  }
  song* s = built(23, 0x5A);
  for (size_t i = 0; i < sizeof *s; i++) ASSERT_EQ(((const u8*)s)[i], 0x5A) << "song 23 wrote byte " << i;
  song_build(nullptr, 1);
  EXPECT_EQ(song_title(23), nullptr);
  EXPECT_STREQ(song_title(0), "ONE SMALL LIGHT");
  EXPECT_STREQ(song_title(15), "TWO SHORES, ONE BELL");
  EXPECT_STREQ(song_title(22), "NOTHING LEAVES THE ROOT");
}

TEST(song_build, pattern_counts_and_tempos) {
  // Night tracks by layer play at the tempo of their axes: (0,0,0) 96,
  // (1,0,0) 128, (0.5,1,0) 128, (1,0,1) 148; the composed songs at their own.
  const i32 layer_tempo[4] = {96, 128, 128, 148};
  for (u32 id = 0; id < SONG_IDS; id++) {
    song* s = built(id, 0);
    if (id == 0 || id == 5 || id == 6) continue;
    u32 layer = id <= 4 ? id - 1 : (id - 7) % 4;
    EXPECT_EQ(s->pattern_count, 16) << id;
    EXPECT_EQ(s->tempo, layer_tempo[layer]) << id;
  }
  const struct {
    u32 id;
    i32 tempo, patterns;
  } composed[] = {{0, 84, 16}, {5, 84, 8}, {6, 72, 8}};
  for (const auto& c : composed) {
    EXPECT_EQ(built(c.id, 0)->tempo, c.tempo) << c.id;
    EXPECT_EQ(built(c.id, 0)->pattern_count, c.patterns) << c.id;
  }
  static song base;
  song_base(&base);
  EXPECT_EQ(base.tempo, 112);
  EXPECT_EQ(base.pattern_count, 16);
  EXPECT_EQ(base.volume, 80);
}

struct cell_row {
  u32 track, pattern;
  u16 mask;
  struct {
    u32 step;
    i32 offset;
    u8 velocity;
  } cells[4];
};

void expect_cells(const song* s, const cell_row* rows, size_t n, const char* what) {
  for (size_t r = 0; r < n; r++) {
    const cell_row& row = rows[r];
    song_cells_const c = song_cells_read(&s->tracks[row.track], row.pattern);
    EXPECT_EQ(*c.mask, row.mask) << what << " track " << row.track << " pattern " << row.pattern;
    for (const auto& cell : row.cells) {
      if (cell.velocity == 0) continue;
      EXPECT_EQ(c.notes[cell.step], cell.offset) << what << " " << row.track << "/" << row.pattern << "/" << cell.step;
      EXPECT_EQ(c.velocities[cell.step], cell.velocity)
          << what << " " << row.track << "/" << row.pattern << "/" << cell.step;
    }
  }
}

TEST(song_base, lead_echo_drums_and_bass) {
  static song s;
  song_base(&s);
  const cell_row rows[] = {
      // Lead p0: 74:3 81:3 76:4 77:2 over base note 74, 100 on the beat.
      {4, 0, 0x0449, {{0, 0, 100}, {3, 7, 87}, {6, 2, 87}, {10, 3, 87}}},
      // Its echo three steps later at velocity 68.
      {5, 0, 0x2248, {{3, 0, 68}, {6, 7, 68}, {9, 2, 68}, {13, 3, 68}}},
      // Drums outside the breakdown: kick 31, snare and hat 42 on base notes.
      {0, 0, 0x0101, {{0, 0, 94}, {8, 0, 82}}},
      {1, 0, 0x1010, {{4, 0, 82}, {12, 0, 82}}},
      {2, 0, 0x4444, {{2, 0, 66}, {6, 0, 45}, {10, 0, 66}, {14, 0, 45}}},
      {2, 7, 0xC444, {{15, 0, 45}}},
      // Bass on 0, 6, 8; odd patterns add the fifth on 14 (p1 root 38).
      {3, 1, 0x4141, {{0, 0, 96}, {6, 0, 74}, {8, 0, 96}, {14, 7, 73}}},
      {3, 2, 0x0141, {{0, -4, 96}}},
      // The breakdown: bass on 0 and 8, a kick only in 10 and 11, a hat on 10.
      {3, 9, 0x0101, {{0, -7, 96}, {8, -7, 96}}},
      {0, 9, 0x0000, {}},
      {0, 10, 0x0001, {{0, 0, 76}}},
      {2, 8, 0x0400, {{10, 0, 49}}},
      {6, 8, 0x0001, {{0, 58 - 62, 68}}},
      {7, 8, 0x0001, {{0, 69 - 69, 65}}},
      {6, 0, 0x0001, {{0, 65 - 62, 82}}},
  };
  expect_cells(&s, rows, sizeof rows / sizeof rows[0], "base");
}

TEST(song_base, echo_wraps_at_the_pattern_count) {
  const struct {
    i32 patterns;
    u32 pattern, step, echo_pattern, echo_step;
  } cases[] = {{16, 15, 13, 0, 0}, {16, 3, 14, 4, 1}, {8, 7, 15, 0, 2}, {2, 1, 14, 0, 1}, {2, 0, 12, 0, 15}};
  static song s;
  for (const auto& c : cases) {
    std::memset(&s, 0, sizeof s);
    s.pattern_count = c.patterns;
    s.tracks[4].base_note = 70;
    s.tracks[5].base_note = 60;
    song_set_cell(&s, 4, c.pattern, c.step, 77, 90);
    song_echo_lead(&s, -12, 40);
    song_cells_const e = song_cells_read(&s.tracks[5], c.echo_pattern);
    EXPECT_EQ(*e.mask, 1u << c.echo_step) << c.patterns << "/" << c.pattern << "/" << c.step;
    EXPECT_EQ(e.notes[c.echo_step], 77 - 12 - 60);
    EXPECT_EQ(e.velocities[c.echo_step], 40);
  }
}

TEST(song_compose, hand_written_instruments) {
  // Track 1 of song 0 is a bell; songs 5 and 6 state only some fields of a
  // patch: the rest are 0, low-pass at duty 500, as song_set_track makes.
  static song s;
  song_build(&s, 0);
  const patch bell0 = {WAVE_SINE, 5, 450, 0, 350, 550, 0, 0, 9000, FILTER_LOWPASS, 500, 0, 0, 280, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&s.tracks[1].patch, &bell0, sizeof bell0), 0);
  EXPECT_EQ(s.tracks[1].base_note, 84);
  EXPECT_EQ(s.tracks[3].patch.filter, FILTER_OFF);
  const cell_row title_rows[] = {{1, 3, 0x1000, {{12, 81 - 84, 60}}},
                                 {3, 1, 0x0000, {}},
                                 {3, 12, 0x0001, {{0, 38 - 38, 90}}},
                                 {0, 12, 0x0001, {{0, 0, 65}}}};
  expect_cells(&s, title_rows, 4, "song 0");
  EXPECT_EQ(s.tracks[6].patch.gate, 240000 / 84 - 220);

  song_build(&s, 5);
  const patch bell5 = {WAVE_SINE, 5, 500, 0, 450, 600, 0, 0, 9000, FILTER_LOWPASS, 500, 0, 0, 280, 0, 0, 0};
  const patch bass5 = {WAVE_SINE, 35, 650, 420, 450, 1300, 0, 0, 20000, FILTER_LOWPASS, 500, 0, 0, 360, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&s.tracks[1].patch, &bell5, sizeof bell5), 0);
  EXPECT_EQ(std::memcmp(&s.tracks[3].patch, &bass5, sizeof bass5), 0);
  EXPECT_EQ(s.tracks[6].patch.release, 650);
  EXPECT_EQ(s.tracks[7].patch.release, 650);

  song_build(&s, 6);
  for (u32 t = 0; t < 3; t++) EXPECT_EQ(s.tracks[t].volume, 0) << t;
  const patch answer6 = {WAVE_TRIANGLE, 15, 340, 0, 530, 400, 0, 0, 2100, FILTER_LOWPASS, 500, 0, 0, 300, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&s.tracks[5].patch, &answer6, sizeof answer6), 0);
  EXPECT_EQ(s.tracks[4].base_note, 65);
  // Lead p0 74:4 over 65, and its echo three steps later, untransposed.
  const cell_row defeat_rows[] = {{4, 0, 0x1111, {{0, 9, 100}, {4, 4, 100}}}, {5, 0, 0x8888, {{3, 9, 57}}}};
  expect_cells(&s, defeat_rows, 2, "song 6");
}

TEST(song_style, bass_follows_the_base_rhythm_from_the_style_root) {
  // Roots differ from the base's bass in these patterns; the line keeps the
  // base's shape (root on 0, 6, 8, the fifth on 14 in odd patterns).
  const struct {
    u32 style, pattern;
    i32 root;
  } cases[] = {{2, 5, 38}, {3, 9, 34}, {4, 5, 40}, {3, 13, 41}, {1, 2, 34}, {0, 3, 36}};
  static song base, s;
  song_base(&base);
  for (const auto& c : cases) {
    song_style_base(&s, c.style);
    song_cells_const b = song_cells_read(&base.tracks[3], c.pattern);
    song_cells_const x = song_cells_read(&s.tracks[3], c.pattern);
    EXPECT_EQ(*x.mask, *b.mask) << c.style << "/" << c.pattern;
    for (u32 step = 0; step < SONG_STEPS; step++) {
      if (!(*b.mask & (1u << step))) continue;
      EXPECT_EQ(s.tracks[3].base_note + x.notes[step], c.root + (b.notes[step] - b.notes[0]))
          << c.style << "/" << c.pattern << "/" << step;
      EXPECT_EQ(x.velocities[step], b.velocities[step]);
    }
    for (u32 t = 0; t < 3; t++) EXPECT_EQ(cell_mask_of(&s, t, c.pattern), cell_mask_of(&base, t, c.pattern)) << t;
    EXPECT_EQ(s.tempo, 112);
    EXPECT_EQ(std::memcmp(&s.tracks[4].extra, &base.tracks[4].extra, sizeof base.tracks[4].extra), 0)
        << "the lead melody stays";
  }
}

TEST(song_style, merge_scales_times_and_limits_the_bass) {
  static song s;
  // Style 1 at 88 BPM: drums louder (27 x 1.45, 13 x 1.75, 8 x 1.5), the
  // bass {attack 35, decay 420, release 180, gate 550} scaled by 88/112 and
  // limited; the lead's times scaled too.
  song_style_base(&s, 1);
  EXPECT_EQ(s.tracks[0].volume, 39);
  EXPECT_EQ(s.tracks[1].volume, 23);
  EXPECT_EQ(s.tracks[2].volume, 12);
  const patch& bass = s.tracks[3].patch;
  EXPECT_EQ(bass.gate, 165);
  EXPECT_EQ(bass.release, 80);
  EXPECT_EQ(bass.attack, (88 * 35 + 56) / 112);
  EXPECT_EQ(bass.decay, 165 - (88 * 35 + 56) / 112);
  EXPECT_EQ(s.tracks[4].patch.decay, (88 * 240 + 56) / 112);
  EXPECT_EQ(s.tracks[6].patch.gate, (88 * 2247 + 56) / 112);

  // Style 2 at 132 BPM keeps its drum volumes.
  song_style_base(&s, 2);
  EXPECT_EQ(s.tracks[0].volume, 46);
  EXPECT_EQ(s.tracks[1].volume, 29);
  EXPECT_EQ(s.tracks[2].volume, 11);
  EXPECT_EQ(s.tracks[1].patch.noise, 650);
  EXPECT_EQ(s.tracks[1].patch.duty, 210);

  // Style 0 is the base, merged as well: the bass gate limited, decay fitted.
  song_style_base(&s, 0);
  EXPECT_EQ(s.tracks[3].patch.gate, 165);
  EXPECT_EQ(s.tracks[3].patch.release, 75);
  EXPECT_EQ(s.tracks[3].patch.attack, 6);
  EXPECT_EQ(s.tracks[3].patch.decay, 159);

  // A song merged with itself, or with a base that is not the base song,
  // stays as it was.
  static song base, before;
  song_base(&base);
  before = base;
  song_style_merge(&base, &base);
  EXPECT_EQ(std::memcmp(&base, &before, sizeof base), 0);
  song_build(&s, 0);
  before = s;
  song_style_merge(&s, &s);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  static song other;
  song_build(&other, 0);  // 84 BPM: not a base
  song_style_merge(&s, &other);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST(song_style, patch_scale_times) {
  const struct {
    i32 tempo, in[4], out[4];  // attack, decay, release, gate
  } cases[] = {
      {112, {5, 100, 1, 2000}, {5, 100, 1, 2000}},
      {56, {1, 3, 100, 0}, {1, 2, 50, 0}},   // (56 + 56) / 112 = 1; 0 stays 0
      {88, {2, 105, 30, 125}, {2, 83, 24, 98}},
      {224, {-5, 1, 7, 1000}, {-5, 2, 14, 2000}},
  };
  for (const auto& c : cases) {
    patch p = {};
    p.attack = c.in[0];
    p.decay = c.in[1];
    p.release = c.in[2];
    p.gate = c.in[3];
    p.level = 77;
    patch_scale_times(&p, c.tempo);
    EXPECT_EQ(p.attack, c.out[0]) << c.tempo;
    EXPECT_EQ(p.decay, c.out[1]) << c.tempo;
    EXPECT_EQ(p.release, c.out[2]) << c.tempo;
    EXPECT_EQ(p.gate, c.out[3]) << c.tempo;
    EXPECT_EQ(p.level, 77);
  }
}

TEST(song_variant, mix_of_the_night_tracks) {
  static song s, layer;
  // Track 1 (style 0, plain, axes 0): each volume times its plain gain at
  // intensity 0; the song volume x 0.88; the lead's patch from the axes,
  // low-passed at the style's lead cutoff.
  static song base;
  song_style_base(&base, 0);
  song_build(&s, 1);
  EXPECT_EQ(s.volume, 70);  // 80 x 0.88 = 70.4
  const double plain_gain[8] = {0.78 * 0.58, 0.72 * 0.45, 0.64 * 0.3, 0.68 * 0.75, 1.0, 0.92 * 0.9, 1.02 * 0.94,
                                0.98 * 0.9};
  for (u32 t = 0; t < 8; t++) {
    double v = base.tracks[t].volume * plain_gain[t];
    EXPECT_NEAR(s.tracks[t].volume, v, 0.5) << t;
  }
  EXPECT_EQ(s.tracks[0].volume, 19);  // 43 x 0.4524 = 19.45
  patch lead;
  music_lead_patch(&lead, 0, 0, 0, 0);
  lead.filter = FILTER_LOWPASS;
  lead.cutoff = 1600;
  EXPECT_EQ(std::memcmp(&s.tracks[4].patch, &lead, sizeof lead), 0);

  // Track 4 (style 0, boss, axes 1, 0, 1): the boss layer at full gains,
  // the lead at the boss cutoff, volumes at most 100.
  song_build(&s, 4);
  song_layer_arrange(&layer, &base, 0, 2);
  EXPECT_EQ(s.tracks[4].patch.cutoff, 7000);
  EXPECT_EQ(s.tracks[0].volume, 94);  // 58 x 1.62 = 93.96
  EXPECT_EQ(s.tracks[2].volume, 24);  // 15 x 1.6
  for (u32 t = 0; t < 8; t++) EXPECT_LE(s.tracks[t].volume, 100) << t;
  EXPECT_EQ(std::memcmp(&s.tracks[3].extra, &layer.tracks[3].extra, sizeof layer.tracks[3].extra), 0);
}

TEST(song_edit, primitives) {
  static song s;
  std::memset(&s, 0, sizeof s);
  song_set_track(&s.tracks[2], 50, 70, -20, WAVE_SAW, 1, 2, 3, 4, 5, 6000, 300);
  const patch want = {WAVE_SAW, 1, 2, 3, 4, 5, 0, 0, 6000, FILTER_LOWPASS, 500, 0, 0, 300, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&s.tracks[2].patch, &want, sizeof want), 0);
  EXPECT_EQ(s.tracks[2].base_note, 50);
  EXPECT_EQ(s.tracks[2].volume, 70);
  EXPECT_EQ(s.tracks[2].pan, -20);

  song_fill_mask(&s, 2, 5, 53, 0x8101, 0x0100, 99, 44);
  song_pattern p;
  song_get_pattern(&p, &s.tracks[2], 5);
  EXPECT_EQ(p.mask, 0x8101);
  EXPECT_EQ(p.notes[0], 3);
  EXPECT_EQ(p.notes[15], 3);
  EXPECT_EQ(p.velocities[8], 99);
  EXPECT_EQ(p.velocities[0], 44);
  EXPECT_EQ(p.velocities[15], 44);
  EXPECT_EQ(s.tracks[2].extra[4].mask, 0x8101);  // pattern 5 lives after the patch
  song_get_pattern(&p, &s.tracks[2], 0);
  EXPECT_EQ(p.mask, 0);

  // Indices out of range are a programming error.
  EXPECT_DEATH(song_set_cell(&s, 8, 0, 0, 60, 100), "");
  EXPECT_DEATH(song_set_cell(&s, 0, 16, 0, 60, 100), "");
  EXPECT_DEATH(song_set_cell(&s, 0, 0, 16, 60, 100), "");
}

}  // namespace
