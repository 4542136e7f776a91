/*
 * Checks the speaker tuning stage from its filter design up to whole presets. Each biquad section
 * is compared with the textbook low- and high-pass formulas. Presets are then checked for their
 * stored values and names, and preset 0 must pass samples through untouched. Full-scale bass must
 * stay below the clip, DC must decay to silence, and a split block must match a whole one. Golden
 * hashes pin the exact output. Tests that call speaker_tuning_block or speaker_tuning_process need
 * a state from speaker_tuning_init first.
 */
#include "audio/speaker_tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

enum { FRAMES = 800 };

// Fills 2 x frames interleaved samples from a linear congruential generator, taking the top 16
// bits of each state. The seed is advanced through the pointer, so each call yields fresh noise.
void noise_block(int16_t* pcm, int frames, u32* seed) {
  for (int i = 0; i < 2 * frames; i++) {
    *seed = *seed * 1664525u + 1013904223u;
    pcm[i] = (int16_t)(*seed >> 16);
  }
}

TEST(speaker_tuning, biquad_follows_the_cookbook) {
  const double pi = 3.14159265358979323846;
  for (int hp = 0; hp < 2; hp++)
    for (f32 f : {35.0f, 110.0f, 1500.0f}) {
      biquad_section s;
      // Nonzero history on purpose, so the test also proves that biquad_design clears it.
      s.z1 = s.z2 = 5.0f;
      biquad_design(&s, 48000, hp, f);
      // alpha = sin w / sqrt 2 is the Q of 1/sqrt 2 design.
      double w = 2 * pi * f / 48000, alpha = std::sin(w) / std::sqrt(2.0), a0 = 1 + alpha, c = std::cos(w);
      double edge = hp ? 1 + c : 1 - c;
      EXPECT_NEAR(s.b0, edge / 2 / a0, 1e-7);
      EXPECT_NEAR(s.b1, (hp ? -edge : edge) / a0, 1e-7);
      EXPECT_EQ(s.b2, s.b0);
      EXPECT_NEAR(s.a1, -2 * c / a0, 1e-7);
      EXPECT_NEAR(s.a2, (1 - alpha) / a0, 1e-7);
      EXPECT_EQ(s.z1, 0.0f);
      EXPECT_EQ(s.z2, 0.0f);
      // A low-pass passes DC whole, a high-pass passes the top whole.
      double dc = (s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2);
      double top = (s.b0 - s.b1 + s.b2) / (1.0 - s.a1 + s.a2);
      EXPECT_NEAR(hp ? top : dc, 1.0, 5e-3) << f;
      if (hp) {
        // Exact zero, not merely near, so a high-pass lets no DC through at all.
        EXPECT_EQ(s.b0 + s.b1 + s.b2, 0.0f) << f;
      }
    }
}

TEST(speaker_tuning, presets_and_names) {
  static speaker_tuning_state s;
  const struct {
    u32 preset, stored;
    f32 gain, mix;
    const char* name;
  } cases[] = {
      {0, 0, 0.0f, 0.0f, "OFF"},    {1, 1, 1.3f, 1.0f, "LIGHT"},  {2, 2, 1.8f, 2.0f, "MEDIUM"},
      {3, 3, 2.4f, 3.0f, "STRONG"}, {7, 0, 0.0f, 0.0f, "OFF"},
  };
  for (const auto& c : cases) {
    speaker_tuning_init(&s, 48000, c.preset);
    EXPECT_EQ(s.preset, c.stored);
    EXPECT_EQ(s.gain, c.gain);
    EXPECT_EQ(s.mix, c.mix);
    EXPECT_STREQ(speaker_preset_name(c.preset), c.name);
  }
  // Preset 7 designs preset 0's corners: the enhancer low-pass at 140 Hz.
  static speaker_tuning_state zero;
  speaker_tuning_init(&zero, 48000, 0);
  speaker_tuning_init(&s, 48000, 7);
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

TEST(speaker_tuning, preset_zero_leaves_the_block_as_it_is) {
  static speaker_tuning_state s;
  speaker_tuning_init(&s, 48000, 0);
  int16_t in[2 * FRAMES], out[2 * FRAMES];
  u32 seed = 3;
  // Preset 9 passes the block through unchanged, like preset 0.
  for (u32 preset : {0u, 9u}) {
    noise_block(in, FRAMES, &seed);
    std::memcpy(out, in, sizeof in);
    speaker_tuning_block(&s, out, FRAMES, preset);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0) << preset;
  }
  // Any other preset shapes it, and a change of preset starts afresh.
  speaker_tuning_block(&s, out, FRAMES, 2);
  EXPECT_EQ(s.preset, 2u);
  EXPECT_NE(std::memcmp(in, out, sizeof in), 0);
}

TEST(speaker_tuning, full_scale_bass_stays_inside_the_clip) {
  static speaker_tuning_state s;
  speaker_tuning_init(&s, 48000, 3);
  int16_t pcm[2 * FRAMES];
  int peak = 0;
  for (int block = 0; block < 120; block++) {
    for (int f = 0; f < FRAMES; f++) {
      int t = block * FRAMES + f;
      // The sign flips every 480 frames, so one period is 960 frames, which is 50 Hz at 48000. The
      // right channel gets -v - 1, the opposite full-scale value.
      int16_t v = (t / 480) % 2 ? -32768 : 32767;  // 50 Hz
      pcm[2 * f] = v;
      pcm[2 * f + 1] = (int16_t)(-v - 1);
    }
    speaker_tuning_process(&s, pcm, FRAMES);
    for (int16_t v : pcm) peak = std::max(peak, std::abs((int)v));
  }
  // The output never pins at full scale, yet it is not simply turned down (at least 30000).
  EXPECT_LE(peak, 32764);
  EXPECT_GE(peak, 30000);
}

// The largest output magnitude over the last second of 4 s of constant input.
int dc_residue(speaker_tuning_state* s, u32 preset, int16_t level) {
  speaker_tuning_init(s, 48000, preset);
  int16_t pcm[2 * FRAMES];
  int peak = 0;
  for (int block = 0; block < 240; block++) {
    for (int i = 0; i < 2 * FRAMES; i++) pcm[i] = i % 2 ? (int16_t)(-level - 1) : level;
    speaker_tuning_process(s, pcm, FRAMES);
    if (block >= 180)
      for (int16_t v : pcm) peak = std::max(peak, std::abs((int)v));
  }
  return peak;
}

TEST(speaker_tuning, dc_decays_to_silence) {
  static speaker_tuning_state s;
  for (u32 preset = 1; preset <= 3; preset++) {
    for (int16_t level : {32767, 1000, 0}) EXPECT_EQ(dc_residue(&s, preset, level), 0) << preset << " " << level;
    // At some levels the f32 sections settle into a rounding cycle of a few
    // steps of the last bit rather than exact silence.
    for (int level = 500; level < 32767; level += 3001)
      EXPECT_LE(dc_residue(&s, preset, (int16_t)level), 4) << preset << " " << level;
    // Silence after it leaves no subnormal history behind.
    int16_t pcm[2 * FRAMES] = {};
    for (int block = 0; block < 240; block++) speaker_tuning_process(&s, pcm, FRAMES);
    for (const biquad_section& q : s.sec) {
      // Each history value is either exactly zero or far above the subnormal range.
      EXPECT_TRUE(q.z1 == 0.0f || std::fabs(q.z1) >= 1e-20f);
      EXPECT_TRUE(q.z2 == 0.0f || std::fabs(q.z2) >= 1e-20f);
    }
  }
}

TEST(speaker_tuning, blocks_split_anywhere_give_the_same_samples) {
  static speaker_tuning_state one, two;
  static int16_t a[2 * 2 * FRAMES], b[2 * 2 * FRAMES];
  u32 seed = 11;
  noise_block(a, 2 * FRAMES, &seed);
  std::memcpy(b, a, sizeof a);
  speaker_tuning_init(&one, 48000, 2);
  speaker_tuning_init(&two, 48000, 2);
  speaker_tuning_process(&one, a, 2 * FRAMES);
  // The second half starts 2 x FRAMES samples in, because the samples are interleaved stereo.
  speaker_tuning_process(&two, b, FRAMES);
  speaker_tuning_process(&two, b + 2 * FRAMES, FRAMES);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  // Reset keeps the coefficients and drops the history.
  speaker_tuning_reset(&two);
  for (const biquad_section& q : two.sec) {
    EXPECT_EQ(q.z1, 0.0f);
    EXPECT_EQ(q.z2, 0.0f);
  }
  EXPECT_EQ(two.sec[0].b0, one.sec[0].b0);
  // Zero frames and a null buffer must simply return.
  speaker_tuning_process(&two, b, 0);
  speaker_tuning_process(&two, nullptr, FRAMES);
}

TEST(speaker_tuning, golden_output) {
  // Noise of changing loudness through each preset; the hashes are the same
  // on every build that plays the game (the armhf build runs this too).
  const u32 golden[4] = {0, 1386032016u, 2301282727u, 3735840035u};
  for (u32 p = 1; p <= 3; p++) {
    static speaker_tuning_state t;
    speaker_tuning_init(&t, 48000, p);
    static int16_t out[2 * FRAMES];
    u32 h = 2166136261u, x = p;
    for (int k = 0; k < 300; k++) {
      for (int16_t& v : out) {
        x = x * 1664525u + 1013904223u;
        // The divisor cycles from 1 to 7 with the block index, which changes the loudness from
        // block to block.
        v = (int16_t)((int)(int16_t)(x >> 16) / (1 + k % 7));
      }
      speaker_tuning_process(&t, out, FRAMES);
      const u8* b = (const u8*)out;
      for (size_t i = 0; i < sizeof out; i++) h = (h ^ b[i]) * 16777619u;
    }
    EXPECT_EQ(h, golden[p]) << p;
  }
}

}  // namespace
