// Sections: tables and fixed arithmetic (synth_tables); voices: glide,
// envelope, refusals, stealing (synth_voice); rendering: rounding, noise, the
// block renderer against the per-sample definition, a golden scene
// (synth_render); the bus (synth_bus); the piano (synth_piano).
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/piano_samples.h"

namespace {

// A patch that holds its note at full level until released.
patch held_patch(i32 wave) {
  patch p = {};
  p.wave = wave;
  p.sustain = 1000;
  p.release = 10;
  p.cutoff = 20000;
  p.duty = 500;
  p.level = 1000;
  return p;
}

TEST(synth_tables, fixtures_and_formulas) {
  EXPECT_EQ(midi_phase_inc[69], 39370533u);
  EXPECT_EQ(midi_phase_inc[60], 23409859u);
  EXPECT_EQ(midi_phase_inc[127], 1122405051u);
  EXPECT_EQ(cents_to_ratio(100), 17774841u);
  EXPECT_EQ(cents_to_ratio(-1200), 8388608u);
  EXPECT_EQ(cents_to_ratio(12000), 17179869184ull);
  EXPECT_EQ(cents_to_ratio(0), 1u << 24);

  // Every entry of the literal tables against its formula.
  for (int n = 0; n < 128; n++) {
    long double v = 440.0L * std::pow(2.0L, (n - 69) / 12.0L) * 4294967296.0L / 48000.0L;
    EXPECT_EQ(midi_phase_inc[n], (u32)std::floor(v)) << "note " << n;
  }
  for (int k = 0; k <= 12; k++)
    EXPECT_EQ(semitone_ratio[k], (u32)std::llround(std::pow(2.0L, k / 12.0L) * 16777216.0L)) << k;
  for (int i = 0; i <= 64; i++)
    EXPECT_EQ(quarter_sine[i], (int16_t)std::lround(32767.0L * std::sin(3.14159265358979323846L / 2 * i / 64)))
        << i;

  // The quarter points of the 256-step sine.
  const f32 full = 32767.0f * 3.051851e-5f;
  EXPECT_EQ(sine_lookup(0), 0.0f);
  EXPECT_EQ(sine_lookup(1u << 30), full);
  EXPECT_EQ(sine_lookup(2u << 30), 0.0f);
  EXPECT_EQ(sine_lookup(3u << 30), -full);
  EXPECT_NEAR(sine_lookup(0x20000000u), std::sin(3.14159265358979 / 4), 1e-4);
}

TEST(synth_tables, cents_between_semitones_and_octaves) {
  const struct {
    i32 cents;
    u64 ratio;
  } cases[] = {
      {50, 16777216u + (17774841u - 16777216u) * 50 / 100},
      {1250, (u64)(16777216u + (17774841u - 16777216u) * 50 / 100) << 1},
      {-700, 22394897u >> 1},
      {-12000, 16777216u >> 10},
      {1199, 31671166u + (33554432u - 31671166u) * 99 / 100},
  };
  for (const auto& c : cases) EXPECT_EQ(cents_to_ratio(c.cents), c.ratio) << c.cents;
}

TEST(synth_tables, patch_clamp_and_presets) {
  patch p = held_patch(WAVE_SINE);
  EXPECT_EQ(patch_clamp(&p), 0);
  // Each field pushed below and above its range lands on its bound.
  const i32 lo[PATCH_FIELDS] = {0, 0, 0, 0, 1, 0, -120, 0, 20, 0, 50, -1200, 0, 0, 0, 0, 0};
  const i32 hi[PATCH_FIELDS] = {6, 2000, 4000, 1000, 4000, 8000, 120, 8000, 20000, 2, 950, 1200, 1000, 1000, 24, 24, 200};
  for (u32 f = 0; f < PATCH_FIELDS; f++) {
    patch q = held_patch(WAVE_SINE);
    patch_set(&q, f, lo[f] - 1);
    EXPECT_EQ(patch_clamp(&q), 1) << f;
    EXPECT_EQ(patch_get(&q, f), lo[f]) << f;
    patch_set(&q, f, hi[f] + 1);
    EXPECT_EQ(patch_clamp(&q), 1) << f;
    EXPECT_EQ(patch_get(&q, f), hi[f]) << f;
  }
  patch_preset(&p, 9);
  EXPECT_EQ(std::memcmp(&p, &builtin_patches[4], sizeof p), 0);
  patch_preset(&p, 7);
  EXPECT_EQ(p.detune, 1200);
  EXPECT_EQ(p.level, 330);
}

TEST(synth_tables, onepole_coefficient) {
  // The series for 1 - cos w stops at w^10: close below a few kHz, a little
  // off near the top.
  const struct {
    i32 hz;
    double tolerance;
  } cases[] = {{20, 1e-6}, {150, 1e-6}, {1000, 1e-6}, {5000, 1e-6}, {20000, 2e-3}};
  for (const auto& c : cases) {
    double k = 1.0 - std::cos(2.0 * 3.14159265358979 * c.hz / 48000.0);
    EXPECT_NEAR(onepole_coef(c.hz), -k + std::sqrt(k * k + 2.0 * k), c.tolerance) << c.hz;
  }
  EXPECT_EQ(onepole_coef_checked(NAN), 1.0f);
  EXPECT_EQ(onepole_coef_checked(INFINITY), 1.0f);
  EXPECT_EQ(onepole_coef_checked(-5.0f), 1.0f);
  EXPECT_EQ(onepole_coef_checked(0.0f), 1.0f);
  EXPECT_EQ(onepole_coef_checked(5.0f), onepole_coef(20));
  EXPECT_EQ(onepole_coef_checked(1000.7f), onepole_coef(1000));
  EXPECT_EQ(onepole_coef_checked(90000.0f), onepole_coef(20000));
}

TEST(synth_tables, oscillator_points) {
  const u32 slow = 1000;  // a tiny step: no band-limiting correction
  const struct {
    u32 wave;
    u32 phase;
    f32 expect;
  } cases[] = {
      {WAVE_TRIANGLE, 0, 0.0f},         {WAVE_TRIANGLE, 1u << 30, 1.0f}, {WAVE_TRIANGLE, 3u << 30, -1.0f},
      {WAVE_SAW, 1u << 31, 0.0f},       {WAVE_SAW, 1u << 30, -0.5f},     {WAVE_PULSE, 1u << 30, 1.0f},
      {WAVE_PULSE, 3u << 30, -1.0f},    {WAVE_WHITE, 12345, 0.0f},       {WAVE_SINE, 1u << 30, sine_lookup(1u << 30)},
  };
  for (const auto& c : cases) EXPECT_NEAR(osc_sample(c.wave, c.phase, slow, 500), c.expect, 1e-6) << c.wave;
  // The pulse's DC term keeps a narrow pulse centred on zero.
  double sum = 0.0;
  const u32 inc = midi_phase_inc[60];
  for (u32 p = 0, i = 0; i < 4096; i++, p += 1u << 20) sum += osc_sample(WAVE_PULSE, p, inc, 250);
  EXPECT_NEAR(sum / 4096.0, 0.0, 0.01);
  // Just past the jump the saw is pulled back towards the middle.
  EXPECT_LT(std::fabs(osc_sample(WAVE_SAW, 1u << 8, midi_phase_inc[100], 500)), 0.9f);
}

TEST(synth_voice, glide_reaches_the_target_exactly_at_its_end) {
  static synth s;
  synth_init(&s, 1);
  patch p = held_patch(WAVE_SINE);
  p.glide_semitones = -7;
  p.glide_ms = 100;
  i32 v = synth_note_on_midi(&s, &p, 69, 0, 1.0f, 0.0f);
  ASSERT_GE(v, 0);
  voice* vc = &s.voices[v];
  const u32 target = 39370533u;
  const u32 start = (u32)(((u64)target * (22394897u >> 1)) >> 24);
  EXPECT_EQ(vc->inc[0], start);
  u32 last = 0;
  for (u32 k = 0; k < 4800; k++) {
    voice_step(vc);
    ASSERT_GE(vc->inc[0], last) << k;
    ASSERT_LT(vc->inc[0], target) << k;
    last = vc->inc[0];
  }
  EXPECT_EQ(vc->glide_inc, target);
  voice_step(vc);  // sample 4800
  EXPECT_EQ(vc->inc[0], target);
}

TEST(synth_voice, glide_start_saturates_without_overflow) {
  static synth s;
  const struct {
    i32 note, semitones;
    u32 start;
  } cases[] = {
      {127, 120, 0x70000000u},                      // 1122405051 x 2^34 would not fit in 64 bits
      {0, 120, 731558u * 1024u},                    // ten octaves up, still in range
      {69, -120, 39370533u / 1024u},                // ten octaves down
      {69, 12, 2u * 39370533u},
      {115, 24, 0x70000000u},
  };
  for (const auto& c : cases) {
    synth_init(&s, 1);
    patch p = held_patch(WAVE_SAW);
    p.glide_semitones = c.semitones;
    p.glide_ms = 50;
    i32 v = synth_note_on_midi(&s, &p, c.note, 0, 1.0f, 0.0f);
    ASSERT_GE(v, 0);
    EXPECT_EQ(s.voices[v].glide_start, c.start) << c.note << " " << c.semitones;
  }
  EXPECT_EQ(ratio_apply(0xFFFFFFFFu, ~0ull), 0x70000000u);
  EXPECT_EQ(ratio_apply(0, ~0ull), 0u);
}

TEST(synth_voice, envelope_ends_and_holds) {
  static synth s;
  // Sustain 0 ends at the end of the decay; a gate releases by itself.
  synth_init(&s, 1);
  patch p = held_patch(WAVE_SINE);
  p.attack = 2;
  p.decay = 3;
  p.sustain = 0;
  i32 v = synth_note_on_midi(&s, &p, 60, 0, 1.0f, 0.0f);
  for (u32 k = 0; k < 5 * 48; k++) voice_step(&s.voices[v]);
  EXPECT_EQ(s.voices[v].active, 1u);
  voice_step(&s.voices[v]);
  EXPECT_EQ(s.voices[v].active, 0u);

  synth_init(&s, 1);
  p = held_patch(WAVE_SINE);
  p.gate = 10;
  p.release = 5;
  v = synth_note_on_midi(&s, &p, 60, 0, 1.0f, 0.0f);
  for (u32 k = 0; k < 10 * 48; k++) voice_step(&s.voices[v]);
  EXPECT_EQ(s.voices[v].released, 0u);
  for (u32 k = 0; k < 5 * 48; k++) voice_step(&s.voices[v]);
  EXPECT_EQ(s.voices[v].released, 1u);
  EXPECT_EQ(s.voices[v].active, 1u);
  voice_step(&s.voices[v]);
  EXPECT_EQ(s.voices[v].active, 0u);

  // Gate 0 holds until the channel is released; only that channel goes.
  synth_init(&s, 1);
  p = held_patch(WAVE_SINE);
  i32 a = synth_note_on_midi(&s, &p, 60, 3, 1.0f, 0.0f);
  i32 b = synth_note_on_midi(&s, &p, 64, 4, 1.0f, 0.0f);
  int16_t out[2 * 480];
  for (int i = 0; i < 20; i++) synth_render(&s, out, 480);
  EXPECT_EQ(synth_active_voices(&s), 2);
  synth_release_channel(&s, 3);
  synth_release_channel(&s, 99);
  synth_render(&s, out, 480);
  EXPECT_EQ(s.voices[a].active, 1u);  // the last of its 480 release samples
  synth_render(&s, out, 1);
  EXPECT_EQ(s.voices[a].active, 0u);
  EXPECT_EQ(s.voices[b].active, 1u);
  // A fade takes exactly 192 samples.
  synth_fade_channel(&s, 4);
  synth_render(&s, out, 191);
  EXPECT_EQ(s.voices[b].active, 1u);
  synth_render(&s, out, 1);
  EXPECT_EQ(s.voices[b].active, 0u);
}

TEST(synth_voice, refusals_and_mutes) {
  static synth s;
  synth_init(&s, 0);
  EXPECT_EQ(s.noise_seed, 0x051A7D10u);
  patch p = held_patch(WAVE_TRIANGLE);
  patch silent = p;
  silent.level = 0;
  const struct {
    const patch* p;
    i32 channel;
    f32 velocity, pan;
  } refused[] = {
      {nullptr, 0, 1.0f, 0.0f}, {&silent, 0, 1.0f, 0.0f}, {&p, 32, 1.0f, 0.0f},   {&p, -2, 1.0f, 0.0f},
      {&p, 0, 0.0f, 0.0f},      {&p, 0, -1.0f, 0.0f},     {&p, 0, NAN, 0.0f},     {&p, 0, 1.0f, INFINITY},
  };
  for (const auto& r : refused) EXPECT_EQ(synth_note_on_midi(&s, r.p, 60, r.channel, r.velocity, r.pan), -1);
  EXPECT_EQ(synth_active_voices(&s), 0);

  synth_mute_channel(&s, 5, 1);
  EXPECT_EQ(synth_note_on_midi(&s, &p, 60, 5, 1.0f, 0.0f), -1);
  // Channel -1 has no mute bit, whatever the mask holds.
  s.mute_mask = 0xFFFFFFFFu;
  EXPECT_GE(synth_note_on_midi(&s, &p, 60, -1, 1.0f, 0.0f), 0);
  s.mute_mask = 1u << 5;
  synth_mute_channel(&s, 5, 0);
  EXPECT_GE(synth_note_on_midi(&s, &p, 60, 5, 1.0f, 0.0f), 0);
  synth_mute_channel(&s, 40, 1);
  EXPECT_EQ(s.mute_mask, 0u);
  // Muting fades what already sounds on the channel.
  synth_mute_channel(&s, 5, 1);
  int16_t out[2 * 192];
  synth_render(&s, out, 192);
  EXPECT_EQ(synth_active_voices(&s), 1);  // the channel -1 voice
}

TEST(synth_voice, a_seventeenth_note_steals_the_quietest_with_a_tail) {
  static synth s;
  synth_init(&s, 1);
  patch p = held_patch(WAVE_SINE);
  for (int i = 0; i < 16; i++) ASSERT_EQ(synth_note_on_midi(&s, &p, 60 + i, 0, i == 9 ? 0.1f : 0.5f, 0.0f), i);
  int16_t out[2 * 64];
  synth_render(&s, out, 37);
  f32 last_l = s.voices[9].out_l, last_r = s.voices[9].out_r;
  ASSERT_NE(last_l, 0.0f);
  EXPECT_EQ(synth_note_on_midi(&s, &p, 90, 0, 0.5f, 0.0f), 9);
  const voice* v = &s.voices[9];
  EXPECT_EQ(v->tail, 192u);
  EXPECT_EQ(v->tail_l, last_l);
  EXPECT_EQ(v->tail_r, last_r);
  // The new note starts from phase 0, so the slot's first output is the
  // old voice's last sample, then the tail falls away linearly.
  synth_render(&s, out, 1);
  EXPECT_EQ(s.voices[9].out_l, last_l);
  for (int i = 1; i < 192; i++) synth_render(&s, out, 1);
  EXPECT_EQ(s.voices[9].tail, 0u);
  EXPECT_EQ(s.voices[9].active, 1u);
  // Equal scores: the first one goes.
  synth_init(&s, 1);
  for (int i = 0; i < 16; i++) synth_note_on_midi(&s, &p, 60, 0, 0.5f, 0.0f);
  EXPECT_EQ(synth_note_on_midi(&s, &p, 61, 0, 0.5f, 0.0f), 0);
}

TEST(synth_render, gain_rounding_and_clipping) {
  const struct {
    f32 y;
    i32 value;
    int clipped;
  } cases[] = {
      {1.0f, 32767, 1},
      {32766.5f / 32768.0f, 32767, 1},
      {32766.25f / 32768.0f, 32766, 0},
      {1.5f, 32767, 1},
      {-1.0f, -32768, 1},
      {-1.5f, -32768, 1},
      {0.5f / 32768.0f, 1, 0},
      {-0.5f / 32768.0f, -1, 0},
      {0.49999997f / 32768.0f, 0, 0},
      {NAN, 0, 0},
  };
  for (const auto& c : cases) {
    int clipped = 0;
    EXPECT_EQ(synth_quantize(c.y, &clipped), c.value) << c.y;
    EXPECT_EQ(clipped, c.clipped) << c.y;
  }

  // A master gain of 2 renders as 1: a DC-like full-level note clips.
  static synth s;
  synth_init(&s, 1);
  s.master_gain = 2.0f;
  patch p = held_patch(WAVE_PULSE);
  p.duty = 50;
  synth_note_on_midi(&s, &p, 30, 0, 1.0f, 0.0f);
  synth_note_on_midi(&s, &p, 30, 0, 1.0f, 0.0f);
  int16_t out[2 * 256];
  synth_render(&s, out, 256);
  EXPECT_GT(s.clipped, 0u);
  EXPECT_EQ(s.peak_l, 32767.0f / 32768.0f);
  EXPECT_EQ(s.frames_rendered, 256u);
  s.master_gain = NAN;
  synth_render(&s, out, 16);
  for (int i = 0; i < 32; i++) EXPECT_EQ(out[i], 0);
  EXPECT_EQ(s.rms_l, 0.0f);
  // Nothing for a null buffer or no frames.
  synth_render(&s, nullptr, 16);
  synth_render(&s, out, 0);
  EXPECT_EQ(s.frames_rendered, 272u);
}

TEST(synth_render, noise_is_its_own_per_seed) {
  static synth a, b;
  patch p = held_patch(WAVE_WHITE);
  int16_t oa[2 * 128], ob[2 * 128];
  synth_init(&a, 7);
  synth_init(&b, 7);
  synth_note_on_midi(&a, &p, 60, 0, 1.0f, 0.0f);
  synth_note_on_midi(&b, &p, 60, 0, 1.0f, 0.0f);
  synth_render(&a, oa, 128);
  synth_render(&b, ob, 128);
  EXPECT_EQ(std::memcmp(oa, ob, sizeof oa), 0);
  synth_init(&b, 8);
  synth_note_on_midi(&b, &p, 60, 0, 1.0f, 0.0f);
  synth_render(&b, ob, 128);
  EXPECT_NE(std::memcmp(oa, ob, sizeof oa), 0);
  // Pink noise sounds, within range.
  synth_init(&b, 8);
  p.wave = WAVE_PINK;
  synth_note_on_midi(&b, &p, 60, 1, 1.0f, 0.0f);
  synth_render(&b, ob, 128);
  EXPECT_EQ(b.clipped, 0u);
  EXPECT_GT(b.rms_l, 0.01f);
}

// The renderer as its definition reads: frame after frame, voice after
// voice, one voice_step each. synth_render runs voice after voice and takes
// a shorter path through steady stretches; it must give the same samples.
void reference_render(synth* s, int16_t* out, i32 frames) {
  f32 g = s->master_gain;
  if (!(g >= 0.0f) || !std::isfinite(g)) g = 0.0f;
  if (g > 1.0f) g = 1.0f;
  for (i32 f = 0; f < frames; f++) {
    f32 sum_l = 0.0f, sum_r = 0.0f;
    for (voice& v : s->voices) {
      if (!v.active && v.tail == 0) {
        v.out_l = v.out_r = 0.0f;
        continue;
      }
      f32 x = v.active ? voice_step(&v) : 0.0f;
      f32 tf = (f32)v.tail / 192.0f;
      f32 l = tf * v.tail_l + x * v.gain_l, r = tf * v.tail_r + x * v.gain_r;
      v.out_l = l;
      v.out_r = r;
      sum_l += l;
      sum_r += r;
      if (v.tail) v.tail--;
    }
    int clipped = 0;
    out[2 * f] = (int16_t)synth_quantize(sum_l * g, &clipped);
    out[2 * f + 1] = (int16_t)synth_quantize(sum_r * g, &clipped);
  }
}

void expect_same_voices(const synth* a, const synth* b, i32 at) {
  for (u32 i = 0; i < SYNTH_VOICES; i++) {
    const voice& x = a->voices[i];
    const voice& y = b->voices[i];
    ASSERT_EQ(x.active, y.active) << i << " at " << at;
    ASSERT_EQ(x.age, y.age) << i << " at " << at;
    ASSERT_EQ(x.phase[0], y.phase[0]) << i << " at " << at;
    ASSERT_EQ(x.phase[1], y.phase[1]) << i << " at " << at;
    ASSERT_EQ(x.inc[0], y.inc[0]) << i << " at " << at;
    ASSERT_EQ(x.noise_state, y.noise_state) << i << " at " << at;
    ASSERT_EQ(x.level, y.level) << i << " at " << at;
    ASSERT_EQ(x.filter_state, y.filter_state) << i << " at " << at;
    ASSERT_EQ(x.pink[2], y.pink[2]) << i << " at " << at;
    ASSERT_EQ(x.piano_pos[1], y.piano_pos[1]) << i << " at " << at;
    ASSERT_EQ(x.tail, y.tail) << i << " at " << at;
    ASSERT_EQ(x.out_l, y.out_l) << i << " at " << at;
  }
}

TEST(synth_render, block_renderer_equals_the_sample_definition) {
  static synth a, b;
  synth_init(&a, 99);
  synth_init(&b, 99);
  a.master_gain = b.master_gain = 0.35f;
  struct start {
    i32 wave, attack, decay, sustain, release, gate, glide_st, glide_ms, filter, detune, noise, arp_ms;
    i32 note;
    f32 velocity, pan;
  };
  // Every waveform; steady and moving envelopes; glide, arpeggio, noise,
  // both filters and detune; a gate that ends a steady stretch mid-block.
  const start starts[] = {
      {WAVE_SINE, 0, 0, 800, 30, 0, 0, 0, 0, 0, 0, 0, 45, 0.9f, -0.3f},
      {WAVE_TRIANGLE, 5, 40, 500, 50, 37, 0, 0, 1, 7, 0, 0, 57, 0.7f, 0.2f},
      {WAVE_SAW, 2, 10, 600, 20, 0, 12, 30, 1, -9, 150, 0, 64, 0.8f, 0.0f},
      {WAVE_PULSE, 1, 0, 700, 10, 61, 0, 0, 2, 0, 400, 0, 50, 0.6f, 0.9f},
      {WAVE_WHITE, 0, 20, 300, 40, 0, 0, 0, 2, 0, 0, 0, 70, 0.5f, -1.0f},
      {WAVE_PINK, 3, 0, 900, 25, 0, 0, 0, 1, 0, 0, 0, 70, 0.5f, 0.5f},
      {WAVE_PIANO, 0, 0, 1000, 30, 0, 0, 0, 0, 5, 0, 0, 62, 0.7f, 0.1f},
      {WAVE_SAW, 0, 30, 0, 20, 0, 0, 0, 0, 1200, 0, 0, 38, 0.9f, -0.5f},
      {WAVE_PULSE, 4, 10, 650, 30, 0, -5, 20, 1, 3, 0, 12, 69, 0.7f, 0.0f},
      {WAVE_SINE, 1, 5, 400, 15, 80, 0, 0, 1, 0, 50, 0, 81, 1.0f, 0.3f},
      {WAVE_TRIANGLE, 0, 0, 700, 20, 0, 7, 15, 0, 0, 0, 0, 60, 0.5f, 0.0f},
  };
  for (const start& st : starts) {
    patch p = {st.wave, st.attack, st.decay, st.sustain, st.release, st.gate, st.glide_st, st.glide_ms, 2500,
               st.filter, 300, st.detune, st.noise, 600, 4, 7, st.arp_ms};
    ASSERT_EQ(synth_note_on_midi(&a, &p, st.note, 3, st.velocity, st.pan),
              synth_note_on_midi(&b, &p, st.note, 3, st.velocity, st.pan));
  }
  // Rendered in uneven pieces, with a channel release, more notes that
  // steal, and a stop along the way.
  const i32 pieces[] = {777, 1, 256, 300, 2049, 13, 640, 1500, 999, 4800};
  static int16_t oa[2 * 4800], ob[2 * 4800];
  i32 at = 0;
  for (int i = 0; i < 10; i++) {
    if (i == 3) {
      synth_release_channel(&a, 3);
      synth_release_channel(&b, 3);
    }
    if (i == 4 || i == 5) {
      for (i32 n = 0; n < 8; n++) {
        patch p = builtin_patches[(u32)(n + i) % 8];
        p.gate = 0;
        p.sustain = 500;
        ASSERT_EQ(synth_note_on_midi(&a, &p, 40 + 3 * n, n, 0.6f, 0.0f),
                  synth_note_on_midi(&b, &p, 40 + 3 * n, n, 0.6f, 0.0f));
      }
    }
    if (i == 8) {
      synth_stop_all(&a);
      synth_stop_all(&b);
    }
    synth_render(&a, oa, pieces[i]);
    reference_render(&b, ob, pieces[i]);
    ASSERT_EQ(std::memcmp(oa, ob, sizeof(int16_t) * 2 * (size_t)pieces[i]), 0) << "piece " << i;
    at += pieces[i];
    expect_same_voices(&a, &b, at);
  }
  EXPECT_EQ(synth_active_voices(&a), 0);
}

u32 fnv_bytes(u32 h, const void* p, size_t n) {
  const u8* b = (const u8*)p;
  for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
  return h;
}

TEST(synth_render, golden_scene) {
  // Every waveform with and without detune, a glide, an arpeggio, noise and
  // the filters, through the 16-bit renderer and the bus with a ramp. The
  // hash is the same on every build that plays the game: the armhf build
  // runs this test too.
  static synth s;
  static mix_bus bus;
  synth_init(&s, 5);
  mix_bus_init(&bus);
  for (int w = 0; w < 7; w++)
    for (int d = 0; d < 2; d++) {
      patch p = builtin_patches[w];
      p.wave = w;
      p.detune = d ? 7 : 0;
      p.noise = w == 3 ? 200 : 0;
      p.gate = 0;
      p.sustain = 500;
      p.glide_semitones = w == 2 ? -12 : 0;
      p.glide_ms = w == 2 ? 40 : 0;
      p.arp_ms = w == 1 ? 30 : 0;
      p.arp_1 = 4;
      p.arp_2 = 7;
      synth_note_on_midi(&s, &p, 40 + w * 6 + d, (w + d) % 10, 0.7f, (f32)(w - 3) / 3.0f);
    }
  const f32 g[8] = {1, 0.5f, 2, 1, 1, 0.3f, 1, 1}, c[8] = {1, 0.2f, 0.05f, 1, 0.5f, 1, 0.01f, 1};
  static int16_t out[1600];
  static f32 fo[1600];
  u32 h = 2166136261u;
  for (int k = 0; k < 300; k++) {
    if (k == 10) mix_bus_ramp(&bus, g, c, 500);
    synth_render_bus(&s, &bus, fo, 800);
    h = fnv_bytes(h, fo, sizeof fo);
    synth_render(&s, out, 800);
    h = fnv_bytes(h, out, sizeof out);
  }
  EXPECT_EQ(h, 3786115511u);
}

TEST(synth_bus, gains_filters_and_ramps) {
  static synth s;
  static mix_bus bus;
  mix_bus_init(&bus);
  for (u32 i = 0; i < MIX_BUS_CHANNELS; i++) {
    EXPECT_EQ(bus.gain[i], 1.0f);
    EXPECT_EQ(bus.coef[i], 1.0f);
  }
  f32 gains[8] = {0.0f, 1.0f, 9.0f, NAN, 1, 1, 1, 1}, coefs[8] = {1, 0.5f, 1, 1, -2.0f, NAN, 1, 1};
  mix_bus_ramp(&bus, gains, coefs, 0);
  EXPECT_EQ(bus.gain[0], 0.0f);
  EXPECT_EQ(bus.gain[2], 4.0f);
  EXPECT_EQ(bus.gain[3], 0.0f);
  EXPECT_EQ(bus.coef[4], 0.0f);
  EXPECT_EQ(bus.coef[5], 1.0f);

  // A silenced bus channel takes its voices out; channel -1 goes direct.
  synth_init(&s, 1);
  s.master_gain = 1.0f;
  patch p = held_patch(WAVE_TRIANGLE);
  synth_note_on_midi(&s, &p, 60, 0, 1.0f, 0.0f);
  f32 out[2 * 64];
  synth_render_bus(&s, &bus, out, 64);
  for (f32 v : out) EXPECT_EQ(v, 0.0f);
  synth_note_on_midi(&s, &p, 60, -1, 1.0f, 0.0f);
  synth_render_bus(&s, &bus, out, 64);
  EXPECT_GT(s.peak_l, 0.1f);

  // A ramp of 4 frames arrives at its targets on the fourth.
  f32 g1[8] = {1, 1, 1, 1, 1, 1, 1, 1}, c1[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  mix_bus_ramp(&bus, g1, c1, 4);
  EXPECT_EQ(bus.ramp_left, 4u);
  synth_render_bus(&s, &bus, out, 3);
  EXPECT_GT(bus.gain[0], 0.7f);
  EXPECT_LT(bus.gain[0], 1.0f);
  synth_render_bus(&s, &bus, out, 1);
  EXPECT_EQ(bus.gain[0], 1.0f);
  EXPECT_EQ(bus.gain[2], 1.0f);
  EXPECT_EQ(bus.gain_step[0], 0.0f);
  EXPECT_EQ(bus.ramp_left, 0u);
}

TEST(synth_piano, nearest_root_and_length) {
  static synth s;
  patch p = held_patch(WAVE_PIANO);
  const struct {
    i32 note;
    u8 root;
  } cases[] = {
      {0, 0},  {41, 0}, {42, 1}, {48, 1}, {49, 2}, {54, 2}, {55, 3},   {59, 3},
      {60, 4}, {65, 4}, {66, 5}, {70, 5}, {71, 6}, {90, 6}, {127, 6},
  };
  for (const auto& c : cases) {
    synth_init(&s, 1);
    i32 v = synth_note_on_midi(&s, &p, c.note, 0, 1.0f, 0.0f);
    ASSERT_GE(v, 0);
    EXPECT_EQ(s.voices[v].piano_root, c.root) << c.note;
  }
  // At its root's pitch a head moves half a sample per output sample, so the
  // recording lasts twice its length; an octave above root 72, half as long.
  const struct {
    i32 note, detune;
    u32 samples;
  } lengths[] = {{69, 0, 192000}, {84, 0, 96000}, {69, -1200, 384000}};
  for (const auto& c : lengths) {
    synth_init(&s, 1);
    p.detune = c.detune;
    i32 v = synth_note_on_midi(&s, &p, c.note, 0, 1.0f, 0.0f);
    u32 n = 0;
    while (s.voices[v].active && n < 400000) {
      voice_step(&s.voices[v]);
      n++;
    }
    EXPECT_NEAR((double)n, (double)c.samples, 2.0) << c.note;
  }
}

// Power of x at f Hz (of a 24000 Hz recording) by the Goertzel recurrence.
double goertzel(const int16_t* x, u32 n, double f) {
  double w = 2.0 * 3.14159265358979 * f / 24000.0, k = 2.0 * std::cos(w), s1 = 0, s2 = 0;
  for (u32 i = 0; i < n; i++) {
    double s0 = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

TEST(synth_piano, recordings_are_in_tune_and_end_silent) {
  for (u32 r = 0; r < PIANO_ROOTS; r++) {
    const int16_t* x = piano_sample(r);
    i32 peak = 0;
    for (u32 i = 0; i < PIANO_SAMPLES; i++) peak = std::max(peak, std::abs((i32)x[i]));
    EXPECT_GT(peak, 16000) << r;
    EXPECT_LT(peak, 32767) << r;
    EXPECT_EQ(x[0], 0) << r;
    EXPECT_EQ(x[PIANO_PLAYABLE - 1], 0) << r;
    EXPECT_EQ(x[PIANO_PLAYABLE], 0) << r;
    for (u32 i = PIANO_PLAYABLE - 480; i < PIANO_PLAYABLE; i++) ASSERT_LT(std::abs((i32)x[i]), 200) << r;
    // Most energy at the root's own pitch, little a fifth above it.
    double f0 = 440.0 * std::pow(2.0, (piano_roots[r] - 69) / 12.0);
    double at = goertzel(x, 12000, f0), off = goertzel(x, 12000, f0 * 1.5);
    EXPECT_GT(at, 20.0 * off) << r;
  }
  // Golden: the recordings are part of what every build must play alike.
  u32 h = 2166136261u;
  const int16_t* all = piano_sample(0);
  for (u32 i = 0; i < PIANO_ROOTS * PIANO_SAMPLES; i++) {
    h = (h ^ (u8)all[i]) * 16777619u;
    h = (h ^ (u8)((u16)all[i] >> 8)) * 16777619u;
  }
  EXPECT_EQ(h, 441213079u);
}

}  // namespace
