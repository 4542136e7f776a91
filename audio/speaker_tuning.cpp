/*
 * Shapes stereo output for a small speaker, one channel at a time. A main path removes what lies
 * under 110 Hz with two Butterworth high-pass sections. An enhancer takes the bass band, rectifies
 * it to create harmonics and band-limits them before adding them back at the preset's gain.
 * speaker_tuning_block re-designs every section when the preset changes, and at preset 0 it leaves
 * the audio untouched. The sum is soft-kneed, then clipped and rounded to 16 bits.
 */
#include "audio/speaker_tuning.h"

#include <cmath>
#include <cstring>

#include "audio/audio_block.h"

// f_lo bounds the bass band and f_hi the harmonics. gain scales the enhancer output, and mix
// weights the rectified band after its 35 Hz high-pass.
struct speaker_preset_row {
  f32 f_lo, f_hi, gain, mix;
  const char* name;
};
static const speaker_preset_row speaker_presets[SPEAKER_PRESETS] = {
    {140.0f, 900.0f, 0.0f, 0.0f, "OFF"},
    {140.0f, 900.0f, 1.3f, 1.0f, "LIGHT"},
    {155.0f, 1200.0f, 1.8f, 2.0f, "MEDIUM"},
    {170.0f, 1500.0f, 2.4f, 3.0f, "STRONG"},
};

enum : u32 { MAIN_SECTIONS = 2, ENHANCER_SECTIONS = 5 };
static const f32 MAIN_HZ = 110.0f;  // below this the speaker gives nothing back
static const f32 BASS_HP_HZ = 35.0f;
static const f32 HARMONIC_HP_HZ = 160.0f;
static const f32 KNEE = 0.85f, KNEE_SLOPE = 0.25f;
static const f32 CLIP = 0.9999f, CLIP_VALUE = 32763.723f;
// Filter history this close to 0 is 0: subnormal floats are slow on the
// handheld's FPU, and flushing them by hand keeps every build alike.
static const f32 DENORMAL_FLOOR = 1e-20f;

// Main sections fill sec[0..3] as channel x 2 + k. Enhancer sections follow from index 4,
// interleaved by channel, so section k of channel 1 sits at 4 + 2k + 1. The indices reach 13.
static u32 main_index(u32 channel, u32 k) { return MAIN_SECTIONS * channel + k; }
static u32 enhancer_index(u32 channel, u32 k) { return 2 * MAIN_SECTIONS + 2 * k + channel; }

// Sine and cosine by their series in double: only +, -, x and /, so the
// coefficients come out the same on every machine, whatever its libm.
static void series_sin_cos(double w, double* s, double* c) {
  double sum_s = 0.0, sum_c = 0.0, term_s = w, term_c = 1.0;
  // For w up to pi, a filter at the Nyquist frequency, the thirtieth term is far below double
  // precision, so the sums have converged.
  for (int k = 0; k < 30; k++) {
    sum_s += term_s;
    sum_c += term_c;
    double n = 2.0 * k;
    term_s = -term_s * w * w / ((n + 2.0) * (n + 3.0));
    term_c = -term_c * w * w / ((n + 1.0) * (n + 2.0));
  }
  *s = sum_s;
  *c = sum_c;
}

void biquad_design(biquad_section* s, int rate, int highpass, f32 f) {
  const double pi = 3.14159265358979323846;
  double w = 2.0 * pi * (double)f / (double)rate;
  double sn, cs;
  series_sin_cos(w, &sn, &cs);
  // Q is 1/sqrt(2), which gives a Butterworth section with alpha = sin w / (2Q). All taps are
  // divided by a0, so a0 is not stored.
  double alpha = sn / std::sqrt(2.0);
  double a0 = 1.0 + alpha;
  double edge = highpass ? (1.0 + cs) : (1.0 - cs);
  s->b0 = (f32)(edge / 2.0 / a0);
  // b1 is exactly -2 b0 (or 2 b0), also once rounded to f32: the taps of a
  // high-pass then sum to exactly 0, so no trace of a DC input leaks through.
  s->b1 = highpass ? -2.0f * s->b0 : 2.0f * s->b0;
  s->b2 = s->b0;
  s->a1 = (f32)(-2.0 * cs / a0);
  s->a2 = (f32)((1.0 - alpha) / a0);
  // Designing a section also clears its history.
  s->z1 = s->z2 = 0.0f;
}

void speaker_tuning_init(speaker_tuning_state* s, int rate, u32 preset) {
  // An unknown preset falls back to OFF.
  u32 p = preset < SPEAKER_PRESETS ? preset : 0;
  const speaker_preset_row* row = &speaker_presets[p];
  std::memset(s, 0, sizeof *s);
  s->preset = p;
  s->gain = row->gain;
  s->mix = row->mix;
  // Sections 0 and 1 make the bass band: a 35 Hz high-pass, then a low-pass at f_lo. Section 2
  // high-passes the rectified band. Sections 3 and 4 band-limit the harmonics: a 160 Hz high-pass,
  // then a low-pass at f_hi.
  const struct {
    int highpass;
    f32 hz;
  } enhancer[ENHANCER_SECTIONS] = {
      {1, BASS_HP_HZ}, {0, row->f_lo}, {1, BASS_HP_HZ}, {1, HARMONIC_HP_HZ}, {0, row->f_hi},
  };
  for (u32 ch = 0; ch < 2; ch++) {
    for (u32 k = 0; k < MAIN_SECTIONS; k++) biquad_design(&s->sec[main_index(ch, k)], rate, 1, MAIN_HZ);
    for (u32 k = 0; k < ENHANCER_SECTIONS; k++)
      biquad_design(&s->sec[enhancer_index(ch, k)], rate, enhancer[k].highpass, enhancer[k].hz);
  }
}

static inline f32 flush(f32 z) { return std::fabs(z) < DENORMAL_FLOOR ? 0.0f : z; }

static inline f32 section_run(biquad_section* q, f32 x) {
  // In transposed direct form II, two state values per section carry the past into the next
  // sample.
  f32 y = q->b0 * x + q->z1;
  q->z1 = flush(q->b1 * x - q->a1 * y + q->z2);
  q->z2 = flush(q->b2 * x - q->a2 * y);
  return y;
}

static inline int16_t tune_sample(speaker_tuning_state* s, u32 ch, int16_t in) {
  biquad_section* sec = s->sec;
  f32 x = (f32)in / 32768.0f;
  f32 b = section_run(&sec[enhancer_index(ch, 1)], section_run(&sec[enhancer_index(ch, 0)], x));
  f32 h = section_run(&sec[enhancer_index(ch, 2)], std::fabs(b));
  // Full-wave rectifying the band folds it into even harmonics. |b| counts twice, and the
  // rectified, high-passed band adds mix times more.
  f32 r = 2.0f * std::fabs(b) + s->mix * std::fabs(h);
  f32 e = section_run(&sec[enhancer_index(ch, 4)], section_run(&sec[enhancer_index(ch, 3)], r));
  f32 m = section_run(&sec[main_index(ch, 1)], section_run(&sec[main_index(ch, 0)], x));
  f32 y = m + s->gain * e;
  // Above 0.85 the rise is quartered: 1.05 becomes 0.85 + 0.2 x 0.25 = 0.9.
  if (y > KNEE) y = KNEE + (y - KNEE) * KNEE_SLOPE;
  else if (y < -KNEE) y = -KNEE + (y + KNEE) * KNEE_SLOPE;
  f32 v;
  // A NaN compares unequal to itself and comes out as silence. CLIP_VALUE is 0.9999 x 32767, so
  // the clipped value meets the linear range without a jump.
  if (y != y) v = 0.0f;
  else if (y > CLIP) v = CLIP_VALUE;
  else if (y < -CLIP) v = -CLIP_VALUE;
  else v = y * 32767.0f;
  // lrintf rounds in the current rounding mode, which is to nearest by default.
  return (int16_t)lrintf(v);
}

void speaker_tuning_process(speaker_tuning_state* s, int16_t* pcm, int frames) {
  if (!s || !pcm || frames < 1) return;
  for (int f = 0; f < frames; f++) {
    // Left and right samples alternate, and each channel keeps its own filter history.
    pcm[2 * f] = tune_sample(s, 0, pcm[2 * f]);
    pcm[2 * f + 1] = tune_sample(s, 1, pcm[2 * f + 1]);
  }
}

void speaker_tuning_block(speaker_tuning_state* s, int16_t* pcm, int frames, u32 preset) {
  u32 p = preset < SPEAKER_PRESETS ? preset : 0;
  // A preset change re-designs every section at AUDIO_RATE, which also clears the history. A
  // repeated preset keeps both.
  if (p != s->preset) speaker_tuning_init(s, (int)AUDIO_RATE, p);
  // Preset 0 returns the buffer exactly as it came.
  if (s->preset != 0) speaker_tuning_process(s, pcm, frames);
}

void speaker_tuning_reset(speaker_tuning_state* s) {
  // Only the history is cleared. The coefficients and the preset stay, and the next sample starts
  // from silence.
  for (biquad_section& q : s->sec) q.z1 = q.z2 = 0.0f;
}

// A preset out of range gets the name of row 0.
const char* speaker_preset_name(u32 preset) { return speaker_presets[preset < SPEAKER_PRESETS ? preset : 0].name; }
