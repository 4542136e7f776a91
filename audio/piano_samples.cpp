#include "audio/piano_samples.h"

#include <cstddef>

#include "audio/synth.h"

const u8 piano_roots[PIANO_ROOTS] = {38, 45, 52, 57, 62, 69, 72};

// Each note is the sum of the string's partials, struck on two strings tuned
// a little apart so they beat, plus a short burst of filtered noise for the
// hammer. A partial n sits at n x f0 x sqrt(1 + B n^2) (a stiff string is
// sharp in its upper partials) and dies away on two slopes, a quick one and
// a long tail, faster the higher it is. Everything is integer arithmetic, so
// the samples do not depend on the machine's floating point.
enum : u32 {
  PARTIALS = 12,
  BEATING_PARTIALS = 6,  // above these the two strings are heard as one
  BLOCK = 32,           // envelopes advance once a block, gains ramp inside it
  RECORD_RATE = 24000,  // the recordings' nominal rate
  ATTACK_SAMPLES = 48,  // 2 ms onset, so the first sample starts from 0
  FADE_SAMPLES = 4800,  // the last 0.2 s fade to exact silence
  NYQUIST_INC = 0x73333333u,  // partials at or above 0.45 of the rate are left out
  PEAK = 26000,               // the loudest sample of the first PEAK_WINDOW
  PEAK_WINDOW = 9600,         // 0.4 s: the partials only fade after it
  HAMMER_GAIN = 16,           // the hammer's share against the partials
  HAMMER_TAU = 90,            // samples
  Q30 = 1u << 30,
};

// Loudness of each partial in permille of the fundamental: the hammer hits
// near a seventh of the string, so the 7th partial is almost missing.
static const u16 partial_amp[PARTIALS] = {1000, 700, 520, 330, 260, 170, 40, 90, 80, 60, 45, 32};
enum : u32 { FAST_PERMILLE = 700, SLOW_FACTOR = 7 };  // the tail decays 3.5 times slower: x 7 / 2

static int16_t samples[PIANO_ROOTS * PIANO_SAMPLES];
static int built;

// A full cycle of 4096 steps, made from the synthesizer's quarter table by
// integer interpolation. Read without interpolation: its error sits far below
// the 16-bit samples' own.
enum : u32 { SINE_BITS = 12, SINE_STEPS = 1u << SINE_BITS };
static int16_t sine_cycle[SINE_STEPS];

static void sine_cycle_build() {
  for (u32 i = 0; i < SINE_STEPS; i++) {
    u32 k = i >> 4, frac = i & 15u;  // 256 table steps of 16
    auto value = [](u32 j) {
      u32 m = j & 127u;
      i32 v = quarter_sine[m < 65 ? m : 128 - m];
      return (j & 128u) ? -v : v;
    };
    i32 v0 = value(k), v1 = value(k + 1);
    sine_cycle[i] = (int16_t)(v0 + (((v1 - v0) * (i32)frac) >> 4));
  }
}

static u64 isqrt64(u64 x) {
  u64 r = 0, bit = 1ull << 62;
  while (bit > x) bit >>= 2;
  while (bit) {
    if (x >= r + bit) {
      x -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return r;
}

// Per-sample decay factor for a time constant of tau samples, Q30, raised to
// the block's 32 samples by squaring.
static u64 block_decay(u32 tau) {
  u64 d = Q30 - Q30 / (tau ? tau : 1);
  for (int i = 0; i < 5; i++) d = (d * d + (Q30 >> 1)) >> 30;
  return d;
}

struct partial_state {
  u32 inc[2], phase[2];
  u64 fast, slow, fast_step, slow_step;  // Q30 envelopes and their block factors
  i64 gain, gain_step;
};

struct piano_string_set {
  partial_state ps[PARTIALS];
  u32 n_used;
  u32 noise;
  i32 hammer_lp, hammer_coef, hammer_env;
  u32 t;
};

static void strings_strike(piano_string_set* s, u32 r) {
  // The fundamental at the recording rate: twice its phase step at 48000 Hz.
  u32 inc0 = 2u * midi_phase_inc[piano_roots[r]];
  u32 inharm_ppm = 120 + 80 * r;
  u32 tau_ms = 900 - 65 * r;
  s->n_used = 0;
  for (u32 n = 1; n <= PARTIALS; n++) {
    u64 stretch = isqrt64((((u64)1000000 + (u64)inharm_ppm * n * n) << 32) / 1000000);  // Q16
    u64 inc = ((u64)inc0 * n * stretch) >> 16;
    if (inc >= NYQUIST_INC) break;
    partial_state* p = &s->ps[s->n_used++];
    p->inc[0] = (u32)inc;
    p->inc[1] = (u32)(inc + (inc >> 10));  // the second string about 1.7 cents sharp
    p->phase[0] = 0;
    p->phase[1] = n * 0x9E3779B9u;
    u32 tau = tau_ms * (RECORD_RATE / 1000) * 1000 / (1000 + 180 * (n - 1));
    p->fast = p->slow = Q30;
    p->fast_step = block_decay(tau);
    p->slow_step = block_decay(tau * SLOW_FACTOR / 2);
    p->gain = 0;
    p->gain_step = 0;
  }
  s->noise = 0x9E3779B9u ^ (piano_roots[r] * 0x01000193u);
  s->hammer_lp = 0;
  s->hammer_coef = 9000 + 3000 * (i32)r;  // Q16: brighter for higher notes
  s->hammer_env = 32767;                  // Q15
  s->t = 0;
}

// The next sample before normalisation: the fundamental alone peaks near
// 2^22, the hammer near an eighth of that.
__attribute__((always_inline)) static inline i64 strings_next(piano_string_set* s) {
  if (s->t % BLOCK == 0) {
    for (u32 i = 0; i < s->n_used; i++) {
      partial_state* p = &s->ps[i];
      u64 env = (FAST_PERMILLE * p->fast + (1000 - FAST_PERMILLE) * p->slow) / 1000;
      i64 target = (i64)partial_amp[i] * (i64)(env >> 14);
      p->gain_step = (target - p->gain) / BLOCK;
      p->fast = (p->fast * p->fast_step) >> 30;
      p->slow = (p->slow * p->slow_step) >> 30;
    }
  }
  enum : u32 { SHIFT = 32 - SINE_BITS };
  i64 acc = 0;
  u32 beating = s->n_used < BEATING_PARTIALS ? s->n_used : (u32)BEATING_PARTIALS;
  for (u32 i = 0; i < beating; i++) {
    partial_state* p = &s->ps[i];
    acc += (i64)(sine_cycle[p->phase[0] >> SHIFT] + sine_cycle[p->phase[1] >> SHIFT]) * p->gain;
    p->phase[0] += p->inc[0];
    p->phase[1] += p->inc[1];
    p->gain += p->gain_step;
  }
  for (u32 i = beating; i < s->n_used; i++) {
    partial_state* p = &s->ps[i];
    acc += (i64)(2 * sine_cycle[p->phase[0] >> SHIFT]) * p->gain;
    p->phase[0] += p->inc[0];
    p->gain += p->gain_step;
  }
  i64 v = acc >> 20;

  s->noise ^= s->noise << 13;
  s->noise ^= s->noise >> 17;
  s->noise ^= s->noise << 5;
  i32 x = (i32)(s->noise >> 16) - 32768;
  s->hammer_lp += (i32)(((i64)(x - s->hammer_lp) * s->hammer_coef) >> 16);
  v += ((i64)s->hammer_lp * s->hammer_env >> 15) * HAMMER_GAIN;
  s->hammer_env = (i32)(((i64)s->hammer_env * (32768 - 32768 / HAMMER_TAU)) >> 15);

  u32 t = s->t++;
  if (t < ATTACK_SAMPLES) v = v * t / ATTACK_SAMPLES;
  u32 last = PIANO_PLAYABLE - 1;
  if (t >= last) return 0;
  if (last - t < FADE_SAMPLES) v = v * (last - t) / FADE_SAMPLES;
  return v;
}

// The note is struck twice: once to find the loudest moment of its start,
// where every partial is at its strongest, and once to write it scaled so
// that moment reaches PEAK.
static void build_root(u32 r, int16_t* out) {
  static piano_string_set set;
  strings_strike(&set, r);
  i64 peak = 1;
  for (u32 t = 0; t < PEAK_WINDOW; t++) {
    i64 v = strings_next(&set);
    if (v < 0) v = -v;
    if (v > peak) peak = v;
  }
  i64 scale = ((i64)PEAK << 16) / peak;
  strings_strike(&set, r);
  for (u32 t = 0; t < PIANO_SAMPLES; t++) {
    i64 v = (strings_next(&set) * scale) >> 16;
    out[t] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
}

void piano_samples_build() {
  if (built) return;
  sine_cycle_build();
  for (u32 r = 0; r < PIANO_ROOTS; r++) build_root(r, samples + (size_t)r * PIANO_SAMPLES);
  built = 1;
}

const int16_t* piano_sample(u32 root) {
  piano_samples_build();
  return samples + (size_t)(root < PIANO_ROOTS ? root : PIANO_ROOTS - 1) * PIANO_SAMPLES;
}
