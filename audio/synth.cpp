// Sections: tables; fixed-point helpers; oscillators; patches; voices
// (allocation, note on, one sample); channel operations; rendering (voice
// after voice, with a direct path through stretches of one envelope phase);
// the bus.
#include "audio/synth.h"

#include <cmath>
#include <cstring>

#include "audio/piano_samples.h"

// ---------------------------------------------------------------------------
// Tables. Literal, so every build plays the same pitches.

// floor(440 x 2^((n - 69) / 12) x 2^32 / 48000)
const u32 midi_phase_inc[128] = {
    731558u, 775058u, 821146u, 869974u, 921705u, 976512u, 1034579u, 1096098u,
    1161276u, 1230329u, 1303488u, 1380997u, 1463116u, 1550117u, 1642292u, 1739948u,
    1843410u, 1953025u, 2069158u, 2192197u, 2322552u, 2460658u, 2606976u, 2761995u,
    2926232u, 3100235u, 3284584u, 3479896u, 3686821u, 3906051u, 4138317u, 4384394u,
    4645104u, 4921316u, 5213953u, 5523991u, 5852464u, 6200470u, 6569169u, 6959792u,
    7373643u, 7812103u, 8276635u, 8768789u, 9290208u, 9842633u, 10427906u, 11047982u,
    11704929u, 12400940u, 13138339u, 13919585u, 14747287u, 15624206u, 16553270u, 17537578u,
    18580417u, 19685266u, 20855813u, 22095964u, 23409859u, 24801881u, 26276678u, 27839171u,
    29494574u, 31248413u, 33106540u, 35075157u, 37160835u, 39370533u, 41711627u, 44191929u,
    46819718u, 49603763u, 52553357u, 55678342u, 58989149u, 62496826u, 66213081u, 70150315u,
    74321670u, 78741067u, 83423254u, 88383859u, 93639437u, 99207527u, 105106714u, 111356684u,
    117978298u, 124993652u, 132426162u, 140300631u, 148643341u, 157482134u, 166846509u, 176767718u,
    187278874u, 198415055u, 210213429u, 222713369u, 235956596u, 249987305u, 264852324u, 280601262u,
    297286682u, 314964268u, 333693018u, 353535437u, 374557748u, 396830111u, 420426858u, 445426739u,
    471913192u, 499974610u, 529704648u, 561202525u, 594573364u, 629928536u, 667386036u, 707070875u,
    749115497u, 793660223u, 840853716u, 890853479u, 943826384u, 999949221u, 1059409296u, 1122405051u,
};

// round(2^(k / 12) x 2^24)
const u32 semitone_ratio[13] = {
    16777216u, 17774841u, 18831788u, 19951585u, 21137968u, 22394897u, 23726566u,
    25137421u, 26632170u, 28215802u, 29893600u, 31671166u, 33554432u,
};

// round(32767 x sin(pi / 2 x i / 64))
constexpr int16_t quarter_sine[65] = {
    0, 804, 1608, 2410, 3212, 4011, 4808, 5602, 6393, 7179, 7962, 8739, 9512,
    10278, 11039, 11793, 12539, 13279, 14010, 14732, 15446, 16151, 16846, 17530, 18204, 18868,
    19519, 20159, 20787, 21403, 22005, 22594, 23170, 23731, 24279, 24811, 25329, 25832, 26319,
    26790, 27245, 27683, 28105, 28510, 28898, 29268, 29621, 29956, 30273, 30571, 30852, 31113,
    31356, 31580, 31785, 31971, 32137, 32285, 32412, 32521, 32609, 32678, 32728, 32757, 32767,
};

const patch builtin_patches[8] = {
    // wave atk  dec  sus  rel  gate glide  cutoff filt duty det  noise lvl  arp
    {0, 1, 180, 0, 40, 260, 24, 60, 20000, 0, 500, 0, 0, 450, 0, 0, 0},
    {1, 1, 130, 0, 50, 200, 0, 0, 150, 2, 500, 0, 780, 320, 0, 0, 0},
    {4, 1, 55, 0, 20, 90, 0, 0, 6500, 2, 500, 0, 0, 250, 0, 0, 0},
    {2, 3, 90, 400, 60, 250, 0, 0, 850, 1, 500, 0, 0, 300, 0, 0, 0},
    {1, 2, 180, 0, 80, 300, 0, 0, 5000, 1, 500, 0, 0, 370, 0, 0, 0},
    {1, 90, 450, 700, 400, 900, 0, 0, 2400, 1, 500, 9, 0, 230, 0, 0, 0},
    {3, 2, 180, 100, 60, 320, 24, 300, 5000, 1, 250, 0, 0, 250, 0, 0, 0},
    {0, 2, 500, 0, 250, 850, 0, 0, 20000, 0, 500, 1200, 0, 330, 0, 0, 0},
};

// The range of each patch field, in field order.
static const i32 patch_range[PATCH_FIELDS][2] = {
    {0, 6},     {0, 2000},  {0, 4000},     {0, 1000},    {1, 4000}, {0, 8000}, {-120, 120}, {0, 8000}, {20, 20000},
    {0, 2},     {50, 950},  {-1200, 1200}, {0, 1000},    {0, 1000}, {0, 24},   {0, 24},     {0, 200},
};

// A filter or bus state this close to 0 is 0: subnormal floats are slow on
// the handheld's FPU, and flushing them by hand keeps every build alike.
static const f32 DENORMAL_FLOOR = 1e-20f;
static const f32 INV_32767 = 3.051851e-5f;
static const f32 TWO_POW_M24 = 1.0f / 16777216.0f;
static const f32 TWO_POW_M32 = 1.0f / 4294967296.0f;

// The per-sample path is one loop per voice: its pieces are folded into it.
#define HOT inline __attribute__((always_inline))

// ---------------------------------------------------------------------------
// Fixed-point helpers.

u64 cents_to_ratio(i32 cents) {
  i64 c = cents;
  i64 octave = c >= 0 ? c / 1200 : -((-c + 1199) / 1200);
  i64 r = c - 1200 * octave;  // 0..1199
  u32 i = (u32)(r / 100), f = (u32)(r % 100);
  u64 ratio = semitone_ratio[i] + (u64)(semitone_ratio[i + 1] - semitone_ratio[i]) * f / 100;
  if (octave >= 0) {
    // The ratio is below 2^26: 37 octaves up still fit in 64 bits.
    return octave > 37 ? ~0ull : ratio << octave;
  }
  return -octave >= 64 ? 0 : ratio >> -octave;
}

static HOT u32 ratio_mul(u32 inc, u64 ratio) {
  // Split at the binary point so the product never needs more than 64 bits.
  u64 whole = ratio >> 24, frac = ratio & 0xFFFFFFu;
  if (inc == 0) return 0;
  if (whole >= SYNTH_INC_MAX) return SYNTH_INC_MAX;
  u64 v = (u64)inc * whole + (((u64)inc * frac) >> 24);
  return v > SYNTH_INC_MAX ? (u32)SYNTH_INC_MAX : (u32)v;
}

u32 ratio_apply(u32 inc, u64 ratio) { return ratio_mul(inc, ratio); }

f32 onepole_coef(i32 hz) {
  if (hz <= 0) return 0.0f;
  double w = (double)hz * 0.0001308997;
  double w2 = w * w, w4 = w2 * w2, w6 = w4 * w2, w8 = w4 * w4, w10 = w8 * w2;
  double c = w2 / 2.0 - w4 / 24.0 + w6 / 720.0 - w8 / 40320.0 + w10 / 3628800.0;  // 1 - cos w
  double sq = c * c + 2.0 * c;
  double x = w;
  for (int i = 0; i < 5; i++) x = (sq / x + x) / 2.0;
  return (f32)(x - c);
}

f32 onepole_coef_checked(f32 hz) {
  if (!std::isfinite(hz) || hz <= 0.0f) return 1.0f;
  if (hz < 20.0f) hz = 20.0f;
  if (hz > 20000.0f) hz = 20000.0f;
  return onepole_coef((i32)hz);
}

// ---------------------------------------------------------------------------
// Oscillators.

// The 256 steps of the cycle (and the first again) as floats, unfolded from
// the quarter table when the program is built.
struct sine_step_table {
  f32 v[257];
};
static constexpr sine_step_table make_sine_steps() {
  sine_step_table t{};
  for (u32 k = 0; k <= 256; k++) {
    u32 m = k & 127u;
    f32 v = (f32)quarter_sine[m < 65 ? m : 128 - m];
    t.v[k] = (k & 128u) ? -v : v;
  }
  return t;
}
static constexpr sine_step_table sine_steps = make_sine_steps();

static HOT f32 sine_value(u32 p) {
  u32 k = p >> 24;
  f32 v0 = sine_steps.v[k], v1 = sine_steps.v[k + 1];
  f32 f = (f32)(p & 0xFFFFFFu) * TWO_POW_M24;
  return (v0 + (v1 - v0) * f) * INV_32767;
}

f32 sine_lookup(u32 p) { return sine_value(p); }

// The polynomial band-limited step: the correction near a jump at 0 (and 1).
static HOT f32 blep(f32 x, f32 dt) {
  if (dt <= 0.0f) return 0.0f;
  if (x < dt) {
    f32 u = x / dt;
    return 2.0f * u - u * u - 1.0f;
  }
  if (x > 1.0f - dt) {
    f32 u = (x - 1.0f) / dt;
    return u * u + 2.0f * u + 1.0f;
  }
  return 0.0f;
}

// The oscillators with the pulse's duty as a factor (duty / 1000), which a
// voice works out once rather than every sample.
static HOT f32 osc_value(u32 wave, u32 p, u32 inc, f32 d) {
  f32 t = (f32)(p >> 8) * TWO_POW_M24;
  f32 dt = (f32)inc * TWO_POW_M32;
  switch (wave) {
    case WAVE_SINE:
      return sine_value(p);
    case WAVE_TRIANGLE: {
      f32 t2 = (f32)((p + 0x40000000u) >> 8) * TWO_POW_M24;
      return 1.0f - 4.0f * std::fabs(t2 - 0.5f);
    }
    case WAVE_SAW:
      return 2.0f * t - 1.0f - blep(t, dt);
    case WAVE_PULSE: {
      f32 t2 = t - d;
      if (t2 < 0.0f) t2 += 1.0f;
      return (t < d ? 1.0f : -1.0f) + blep(t, dt) - blep(t2, dt) - (2.0f * d - 1.0f);
    }
    default:
      return 0.0f;
  }
}

f32 osc_sample(u32 wave, u32 p, u32 inc, i32 duty) { return osc_value(wave, p, inc, (f32)duty / 1000.0f); }

// ---------------------------------------------------------------------------
// Patches.

i32 patch_get(const patch* p, u32 field) {
  i32 f[PATCH_FIELDS];
  std::memcpy(f, p, sizeof f);
  return field < PATCH_FIELDS ? f[field] : 0;
}

void patch_set(patch* p, u32 field, i32 value) {
  if (field >= PATCH_FIELDS) return;
  i32 f[PATCH_FIELDS];
  std::memcpy(f, p, sizeof f);
  f[field] = value;
  std::memcpy(p, f, sizeof f);
}

i32 patch_clamp(patch* p) {
  i32 f[PATCH_FIELDS];
  std::memcpy(f, p, sizeof f);
  i32 changed = 0;
  for (u32 i = 0; i < PATCH_FIELDS; i++) {
    if (f[i] < patch_range[i][0]) {
      f[i] = patch_range[i][0];
      changed = 1;
    } else if (f[i] > patch_range[i][1]) {
      f[i] = patch_range[i][1];
      changed = 1;
    }
  }
  std::memcpy(p, f, sizeof f);
  return changed;
}

void patch_preset(patch* p, u32 n) {
  if (p) *p = builtin_patches[n < 8 ? n : 4];
}

// ---------------------------------------------------------------------------
// Voices.

static HOT u32 xorshift32(u32 x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

static f32 voice_score(const voice* v) {
  return (std::fabs(v->tail_l) + std::fabs(v->tail_r)) * (f32)v->tail / (f32)SYNTH_DECLICK +
         (v->gain_l + v->gain_r) * v->level;
}

i32 voice_alloc(synth* s, f32 velocity, f32 pan) {
  if (!std::isfinite(velocity) || !std::isfinite(pan) || velocity <= 0.0f) return -1;
  i32 pick = -1;
  for (i32 i = 0; i < (i32)SYNTH_VOICES; i++) {
    if (!s->voices[i].active && s->voices[i].tail == 0) {
      pick = i;
      break;
    }
  }
  if (pick < 0) {
    pick = 0;
    f32 best = voice_score(&s->voices[0]);
    for (i32 i = 1; i < (i32)SYNTH_VOICES; i++) {
      f32 sc = voice_score(&s->voices[i]);
      if (sc < best) {
        best = sc;
        pick = i;
      }
    }
  }
  voice* v = &s->voices[pick];
  f32 keep_l = v->out_l, keep_r = v->out_r;
  std::memset(v, 0, sizeof *v);
  v->active = 1;
  v->channel = -1;
  if (keep_l != 0.0f || keep_r != 0.0f) {
    v->tail_l = keep_l;
    v->tail_r = keep_r;
    v->tail = SYNTH_DECLICK;
  }
  s->noise_seed = xorshift32(s->noise_seed);
  v->noise_state = s->noise_seed;
  return pick;
}

static f32 clampf(f32 x, f32 lo, f32 hi) { return x < lo ? lo : x > hi ? hi : x; }

i32 synth_note_on(synth* s, const patch* p, u32 inc, i32 channel, f32 velocity, f32 pan) {
  if (!s || !p || channel < -1 || channel >= (i32)SYNTH_CHANNELS) return -1;
  if (channel >= 0 && (s->mute_mask >> channel) & 1u) return -1;
  patch c = *p;
  patch_clamp(&c);
  if (c.level == 0) return -1;
  i32 idx = voice_alloc(s, velocity, pan);
  if (idx < 0) return -1;
  voice* v = &s->voices[idx];
  v->channel = channel;
  v->p = c;

  f32 g = (f32)c.level / 1000.0f * clampf(velocity, 0.0f, 1.0f);
  f32 pn = clampf(pan, -1.0f, 1.0f);
  v->gain_l = g * (1.0f - pn) / 2.0f;
  v->gain_r = g * (1.0f + pn) / 2.0f;

  v->attack_samples = (u32)c.attack * SAMPLES_PER_MS;
  v->decay_samples = (u32)c.decay * SAMPLES_PER_MS;
  v->release_samples = (u32)c.release * SAMPLES_PER_MS;
  v->gate_samples = (u32)c.gate * SAMPLES_PER_MS;
  v->glide_samples = (u32)c.glide_ms * SAMPLES_PER_MS;
  v->target_inc = inc;

  if (v->glide_samples > 0) {
    u32 start = ratio_apply(inc, cents_to_ratio(c.glide_semitones * 100));
    i64 diff = (i64)inc - (i64)start;
    i64 n = (i64)v->glide_samples;
    v->glide_start = start;
    v->glide_step = (i32)(diff / n);
    i64 rem = diff % n;
    v->glide_rem = (u32)(rem < 0 ? -rem : rem);
    v->glide_sign = diff < 0 ? -1 : 1;
    v->glide_inc = start;
  } else {
    v->glide_inc = inc;
  }
  v->inc[0] = v->glide_inc;

  v->arp_samples = v->arp_countdown = (u32)c.arp_ms * SAMPLES_PER_MS;
  v->arp_ratio[0] = (u32)cents_to_ratio(c.arp_1 * 100);
  v->arp_ratio[1] = (u32)cents_to_ratio(c.arp_2 * 100);
  v->detune_ratio = (u32)cents_to_ratio(c.detune);
  v->inc[1] = ratio_apply(v->inc[0], v->detune_ratio);

  v->level = v->attack_samples > 0 ? 0.0f : 1.0f;
  v->filter_coef = onepole_coef(c.cutoff);

  if (c.wave == WAVE_PIANO) {
    // The nearest root in log frequency: compare inc^2 with the product of
    // two neighbouring roots.
    u32 k = 0;
    while (k < PIANO_ROOTS - 1 &&
           (u64)inc * inc >= (u64)midi_phase_inc[piano_roots[k]] * midi_phase_inc[piano_roots[k + 1]])
      k++;
    v->piano_root = (u8)k;
    v->piano_rate = (u32)((1ull << 47) / midi_phase_inc[piano_roots[k]]);
    piano_samples_build();
  }
  return idx;
}

i32 synth_note_on_midi(synth* s, const patch* p, i32 note, i32 channel, f32 velocity, f32 pan) {
  i32 n = note < 0 ? 0 : note > 127 ? 127 : note;
  return synth_note_on(s, p, midi_phase_inc[n], channel, velocity, pan);
}

i32 synth_note_on_hz(synth* s, const patch* p, f32 hz, i32 channel, f32 velocity, f32 pan) {
  f32 h = std::isfinite(hz) ? clampf(hz, 20.0f, 20000.0f) : 20.0f;
  u32 inc = (u32)((double)h * 4294967296.0 / (double)AUDIO_RATE);
  return synth_note_on(s, p, inc, channel, velocity, pan);
}

// One head of the piano: the interpolated sample at its position, then the
// position moves on. 0 and *ended once it has run past the recording.
static HOT f32 piano_head(const int16_t* smp, u64* pos, u32 inc, u32 rate, int* ended) {
  u64 i = *pos >> 32;
  if (i >= PIANO_PLAYABLE) {
    *ended = 1;
    return 0.0f;
  }
  f32 frac = (f32)(u32)*pos * TWO_POW_M32;
  f32 a = (f32)smp[i], b = (f32)smp[i + 1];
  *pos += ((u64)inc * rate) >> 16;
  return (a + (b - a) * frac) / 32768.0f;
}

// What a voice's patch fixes for every sample: worked out once for a run of
// samples, with the same arithmetic as per sample.
struct voice_consts {
  f32 sustain;    // sustain / 1000
  f32 noise_mix;  // noise / 1000
  f32 duty;       // duty / 1000
  const int16_t* piano;
};

static inline void voice_consts_of(const voice* v, voice_consts* k) {
  k->sustain = (f32)v->p.sustain / 1000.0f;
  k->noise_mix = (f32)v->p.noise / 1000.0f;
  k->duty = (f32)v->p.duty / 1000.0f;
  k->piano = v->p.wave == WAVE_PIANO ? piano_sample(v->piano_root) : nullptr;
}

static HOT f32 voice_end(voice* v) {
  v->active = 0;
  return 0.0f;
}

static HOT f32 voice_sample(voice* v, const voice_consts* k) {
  // Envelope.
  if (!v->released) {
    if (v->gate_samples > 0 && v->age >= v->gate_samples) {
      v->released = 1;
      v->release_pos = 0;
      v->release_from = v->level;
    } else if (v->age < v->attack_samples) {
      v->level = (f32)v->age / (f32)v->attack_samples;
    } else {
      f32 s = k->sustain;
      u32 into = v->age - v->attack_samples;
      if (into < v->decay_samples) {
        v->level = 1.0f - ((f32)into / (f32)v->decay_samples) * (1.0f - s);
      } else {
        v->level = s;
        if (v->p.sustain == 0) return voice_end(v);
      }
    }
  }
  if (v->released) {
    if (v->release_pos >= v->release_samples) {
      v->level = 0.0f;
      return voice_end(v);
    }
    v->level = (1.0f - (f32)v->release_pos / (f32)v->release_samples) * v->release_from;
    v->release_pos++;
  }

  // Pitch: the glide moves by whole steps and spreads the remainder evenly.
  if (v->age < v->glide_samples) {
    v->inc[0] = v->glide_inc;
    v->glide_inc += (u32)v->glide_step;
    v->glide_err += v->glide_rem;
    if (v->glide_err >= v->glide_samples) {
      v->glide_err -= v->glide_samples;
      v->glide_inc += (u32)v->glide_sign;
    }
  } else {
    v->inc[0] = v->target_inc;
  }
  if (v->arp_samples > 0 && v->arp_index > 0) v->inc[0] = ratio_mul(v->inc[0], v->arp_ratio[v->arp_index - 1]);

  i32 wave = v->p.wave;
  f32 n = 0.0f;
  if (wave == WAVE_WHITE || wave == WAVE_PINK || v->p.noise != 0) {
    v->noise_state = xorshift32(v->noise_state);
    n = (f32)(v->noise_state >> 8) * (1.0f / 8388608.0f) - 1.0f;
  }

  f32 x;
  if (wave == WAVE_WHITE) {
    x = n;
  } else if (wave == WAVE_PINK) {
    v->pink[0] = 0.99765f * v->pink[0] + 0.099046f * n;
    v->pink[1] = 0.963f * v->pink[1] + 0.2965164f * n;
    v->pink[2] = 0.57f * v->pink[2] + 1.0526913f * n;
    x = (v->pink[0] + v->pink[1] + v->pink[2] + 0.1848f * n) * 0.18f;
  } else if (wave == WAVE_PIANO) {
    const int16_t* smp = k->piano;
    int end0 = 0, end1 = 0;
    f32 x0 = piano_head(smp, &v->piano_pos[0], v->inc[0], v->piano_rate, &end0);
    if (v->p.detune == 0) {
      if (end0) return voice_end(v);
      x = x0;
    } else {
      v->inc[1] = ratio_mul(v->inc[0], v->detune_ratio);
      f32 x1 = piano_head(smp, &v->piano_pos[1], v->inc[1], v->piano_rate, &end1);
      if (end0 && end1) return voice_end(v);
      x = (x0 + x1) / 2.0f;
    }
  } else {
    x = osc_value((u32)wave, v->phase[0], v->inc[0], k->duty);
    if (v->p.detune != 0) {
      v->inc[1] = ratio_mul(v->inc[0], v->detune_ratio);
      x = (x + osc_value((u32)wave, v->phase[1], v->inc[1], k->duty)) / 2.0f;
    }
  }
  v->phase[0] += v->inc[0];
  v->phase[1] += v->inc[1];

  if (v->p.noise > 0) {
    f32 m = k->noise_mix;
    x = m * n + (1.0f - m) * x;
  }

  if (v->p.filter == FILTER_LOWPASS || v->p.filter == FILTER_HIGHPASS) {
    f32 st = v->filter_state + (x - v->filter_state) * v->filter_coef;
    if (std::fabs(st) < DENORMAL_FLOOR) st = 0.0f;
    v->filter_state = st;
    x = v->p.filter == FILTER_LOWPASS ? st : x - st;
  }

  f32 gain = v->level;
  if (v->fade > 0) {
    gain *= (f32)v->fade / (f32)SYNTH_DECLICK;
    v->fade--;
    if (v->fade == 0) v->active = 0;
  }

  if (v->arp_samples > 0 && --v->arp_countdown == 0) {
    v->arp_countdown = v->arp_samples;
    v->arp_index = (v->arp_index + 1) % 3;
  }
  if (v->age != 0xFFFFFFFFu) v->age++;
  return x * gain;
}

f32 voice_step(voice* v) {
  voice_consts k;
  voice_consts_of(v, &k);
  return voice_sample(v, &k);
}

// ---------------------------------------------------------------------------
// Channel operations.

void synth_init(synth* s, u32 seed) {
  std::memset(s, 0, sizeof *s);
  s->master_gain = 0.8f;
  s->noise_seed = seed ? seed : SYNTH_DEFAULT_SEED;
}

static int on_channel(const voice* v, u32 channel) { return v->active && v->channel == (i32)channel; }

static void fade_voice(voice* v) {
  if (v->fade == 0) v->fade = SYNTH_DECLICK;
}

void synth_release_channel(synth* s, u32 channel) {
  if (channel >= SYNTH_CHANNELS) return;
  for (voice& v : s->voices) {
    if (!on_channel(&v, channel) || v.released) continue;
    v.released = 1;
    v.release_pos = 0;
    v.release_from = v.level;
  }
}

void synth_fade_channel(synth* s, u32 channel) {
  if (channel >= SYNTH_CHANNELS) return;
  for (voice& v : s->voices)
    if (on_channel(&v, channel)) fade_voice(&v);
}

void synth_mute_channel(synth* s, u32 channel, u32 mute) {
  if (channel >= SYNTH_CHANNELS) return;
  if (mute) {
    s->mute_mask |= 1u << channel;
    synth_fade_channel(s, channel);
  } else {
    s->mute_mask &= ~(1u << channel);
  }
}

void synth_stop_all(synth* s) {
  for (voice& v : s->voices)
    if (v.active) fade_voice(&v);
}

i32 synth_active_voices(const synth* s) {
  i32 n = 0;
  for (const voice& v : s->voices) n += (v.active || v.tail > 0) ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------
// Rendering.

i32 synth_quantize(f32 y, int* clipped) {
  if (y != y) return 0;
  if (y < -1.0f) {
    *clipped = 1;
    return -32768;
  }
  if (y > 1.0f) {
    *clipped = 1;
    return 32767;
  }
  // Rounded in double, where adding one half is exact.
  double t = (double)y * 32768.0;
  i32 i = (i32)(y >= 0.0f ? t + 0.5 : t - 0.5);
  if (i >= 32767 || i <= -32768) *clipped = 1;
  return i > 32767 ? 32767 : i < -32768 ? -32768 : i;
}

// The statistics of one render call. Peaks and squares are kept on the
// integer samples: |i| / 32768 and (i / 32768)^2 are exact binary fractions,
// so the largest |i| and the integer sum of i^2 give the same peak and the
// same double sum of squares, with less work per sample.
struct render_stats {
  i32 peak[2];
  u64 squares[2];
  u64 clipped;
};

static f32 master_factor(const synth* s) {
  f32 g = s->master_gain;
  if (!(g >= 0.0f) || !std::isfinite(g)) return 0.0f;
  return g > 1.0f ? 1.0f : g;
}

static HOT i32 stat_sample(render_stats* st, int side, f32 y) {
  int clipped = 0;
  i32 i = synth_quantize(y, &clipped);
  st->clipped += (u64)clipped;
  i32 mag = i < 0 ? -i : i;
  if (mag > st->peak[side]) st->peak[side] = mag;
  st->squares[side] += (u64)((i64)i * i);
  return i;
}

static void stats_finish(synth* s, const render_stats* st, i32 frames) {
  const double unit = 1.0 / 1073741824.0;  // (1 / 32768)^2
  s->peak_l = (f32)st->peak[0] / 32768.0f;
  s->peak_r = (f32)st->peak[1] / 32768.0f;
  s->rms_l = (f32)std::sqrt((double)st->squares[0] * unit / (double)frames);
  s->rms_r = (f32)std::sqrt((double)st->squares[1] * unit / (double)frames);
  s->frames_rendered += (u64)frames;
  s->clipped += st->clipped;
}

// One voice's contribution to a frame, with the tail of the voice it
// replaced; 0 when the slot is silent.
static HOT int voice_frame(voice* v, const voice_consts* k, f32* l, f32* r) {
  if (!v->active && v->tail == 0) {
    v->out_l = v->out_r = 0.0f;
    return 0;
  }
  f32 x = v->active ? voice_sample(v, k) : 0.0f;
  if (v->tail) {
    f32 tf = (f32)v->tail / (f32)SYNTH_DECLICK;
    *l = tf * v->tail_l + x * v->gain_l;
    *r = tf * v->tail_r + x * v->gain_r;
    v->tail--;
  } else {
    *l = x * v->gain_l;
    *r = x * v->gain_r;
  }
  v->out_l = *l;
  v->out_r = *r;
  return 1;
}

// Stretches of a voice in which each sample is worked out the same way: one
// phase of the envelope (attack, decay, sustain or release) at a fixed pitch,
// with no glide, arpeggio, fade or steal tail, and no gate or end falling
// inside. voice_sample does the same per sample, checking for every change.
enum stretch_phase : u32 { STRETCH_ATTACK, STRETCH_DECAY, STRETCH_SUSTAIN, STRETCH_RELEASE };

// The length of the stretch the voice is in, at most limit; 0 when it is at
// a change (the gate, the end of its decay or release, a glide) or plays the
// piano.
static u32 stretch_samples(const voice* v, u32 limit, u32* phase) {
  if (!v->active || v->tail || v->fade || v->arp_samples || v->p.wave == WAVE_PIANO) return 0;
  if (v->age < v->glide_samples) return 0;
  u64 m;
  if (v->released) {
    if (v->release_pos >= v->release_samples) return 0;
    *phase = STRETCH_RELEASE;
    m = v->release_samples - v->release_pos;
  } else {
    u64 age = v->age, attack = v->attack_samples, settled = attack + v->decay_samples;
    if (age < attack) {
      *phase = STRETCH_ATTACK;
      m = attack - age;
    } else if (age < settled) {
      *phase = STRETCH_DECAY;
      m = settled - age;
    } else {
      if (v->p.sustain == 0) return 0;
      *phase = STRETCH_SUSTAIN;
      m = limit;
    }
    if (v->gate_samples > 0) {
      if (age >= v->gate_samples) return 0;
      if (v->gate_samples - age < m) m = v->gate_samples - age;
    }
  }
  if (m > 0xFFFFFFFFu - (u64)v->age) m = 0xFFFFFFFFu - (u64)v->age;  // the age stops at its top
  return m < limit ? (u32)m : limit;
}

enum { RENDER_CHUNK = 256 };  // frames a renderer works on at a time

// One stretch of n samples (at most RENDER_CHUNK), worked in passes over the
// stretch: noise, source, second oscillator, noise mix, filter, then level
// and output. Each sample gets the same operations in the same order as in
// voice_sample; only the checks that cannot change within the stretch are
// made once. The wave is a constant where this is folded in.
static HOT void stretch_run(voice* __restrict v, const voice_consts* k, u32 wave, u32 phase, u32 n,
                            f32* __restrict sum_l, f32* __restrict sum_r) {
  f32 x[RENDER_CHUNK], nz[RENDER_CHUNK];
  const u32 inc0 = v->target_inc;
  const int detune = v->p.detune != 0;
  // Without detune the second phase still moves, by the step it was given.
  const u32 inc1 = detune ? ratio_mul(inc0, v->detune_ratio) : v->inc[1];

  if (wave == WAVE_WHITE || wave == WAVE_PINK || v->p.noise != 0) {
    u32 noise = v->noise_state;
    for (u32 f = 0; f < n; f++) {
      noise = xorshift32(noise);
      nz[f] = (f32)(noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    v->noise_state = noise;
  } else {
    for (u32 f = 0; f < n; f++) nz[f] = 0.0f;
  }

  if (wave == WAVE_WHITE) {
    for (u32 f = 0; f < n; f++) x[f] = nz[f];
  } else if (wave == WAVE_PINK) {
    f32 p0 = v->pink[0], p1 = v->pink[1], p2 = v->pink[2];
    for (u32 f = 0; f < n; f++) {
      p0 = 0.99765f * p0 + 0.099046f * nz[f];
      p1 = 0.963f * p1 + 0.2965164f * nz[f];
      p2 = 0.57f * p2 + 1.0526913f * nz[f];
      x[f] = (p0 + p1 + p2 + 0.1848f * nz[f]) * 0.18f;
    }
    v->pink[0] = p0;
    v->pink[1] = p1;
    v->pink[2] = p2;
  } else {
    u32 ph = v->phase[0];
    for (u32 f = 0; f < n; f++, ph += inc0) x[f] = osc_value(wave, ph, inc0, k->duty);
    if (detune) {
      ph = v->phase[1];
      for (u32 f = 0; f < n; f++, ph += inc1) x[f] = (x[f] + osc_value(wave, ph, inc1, k->duty)) / 2.0f;
    }
  }
  v->phase[0] += inc0 * n;
  v->phase[1] += inc1 * n;

  if (v->p.noise > 0) {
    const f32 m = k->noise_mix;
    for (u32 f = 0; f < n; f++) x[f] = m * nz[f] + (1.0f - m) * x[f];
  }

  if (v->p.filter == FILTER_LOWPASS || v->p.filter == FILTER_HIGHPASS) {
    const f32 coef = v->filter_coef;
    f32 st = v->filter_state;
    if (v->p.filter == FILTER_LOWPASS) {
      for (u32 f = 0; f < n; f++) {
        st = st + (x[f] - st) * coef;
        if (std::fabs(st) < DENORMAL_FLOOR) st = 0.0f;
        x[f] = st;
      }
    } else {
      for (u32 f = 0; f < n; f++) {
        st = st + (x[f] - st) * coef;
        if (std::fabs(st) < DENORMAL_FLOOR) st = 0.0f;
        x[f] = x[f] - st;
      }
    }
    v->filter_state = st;
  }

  // The envelope's level of each sample, and the voice into the sums.
  const f32 gl = v->gain_l, gr = v->gain_r;
  u32 age = v->age, pos = v->release_pos;
  f32 level = v->level, last = 0.0f;
  switch (phase) {
    case STRETCH_SUSTAIN:
      level = k->sustain;
      for (u32 f = 0; f < n; f++) {
        last = x[f] * level;
        sum_l[f] += last * gl;
        sum_r[f] += last * gr;
      }
      break;
    case STRETCH_ATTACK: {
      const f32 attack = (f32)v->attack_samples;
      for (u32 f = 0; f < n; f++) {
        level = (f32)(age + f) / attack;
        last = x[f] * level;
        sum_l[f] += last * gl;
        sum_r[f] += last * gr;
      }
      break;
    }
    case STRETCH_DECAY: {
      const f32 decay = (f32)v->decay_samples, drop = 1.0f - k->sustain;
      for (u32 f = 0; f < n; f++) {
        level = 1.0f - ((f32)(age + f - v->attack_samples) / decay) * drop;
        last = x[f] * level;
        sum_l[f] += last * gl;
        sum_r[f] += last * gr;
      }
      break;
    }
    default: {
      const f32 release = (f32)v->release_samples, from = v->release_from;
      for (u32 f = 0; f < n; f++) {
        level = (1.0f - (f32)(pos + f) / release) * from;
        last = x[f] * level;
        sum_l[f] += last * gl;
        sum_r[f] += last * gr;
      }
      pos += n;
      break;
    }
  }
  if (n == 0) return;
  v->level = level;
  v->release_pos = pos;
  v->inc[0] = inc0;
  if (detune) v->inc[1] = inc1;
  v->out_l = last * gl;
  v->out_r = last * gr;
  v->age = age + n;
}

// Renders one voice over n frames, adding into the sums of the frames it
// sounds in. Voice after voice gives each frame the same sum, in the same
// order, as frame after frame would.
static void voice_run(voice* __restrict v, i32 n, f32* __restrict sum_l, f32* __restrict sum_r) {
  voice_consts k;
  voice_consts_of(v, &k);
  i32 f = 0;
  while (f < n) {
    u32 phase = 0, run = stretch_samples(v, (u32)(n - f), &phase);
    if (run > 0) {
      switch (v->p.wave) {
        case WAVE_SINE: stretch_run(v, &k, WAVE_SINE, phase, run, sum_l + f, sum_r + f); break;
        case WAVE_TRIANGLE: stretch_run(v, &k, WAVE_TRIANGLE, phase, run, sum_l + f, sum_r + f); break;
        case WAVE_SAW: stretch_run(v, &k, WAVE_SAW, phase, run, sum_l + f, sum_r + f); break;
        case WAVE_PULSE: stretch_run(v, &k, WAVE_PULSE, phase, run, sum_l + f, sum_r + f); break;
        case WAVE_WHITE: stretch_run(v, &k, WAVE_WHITE, phase, run, sum_l + f, sum_r + f); break;
        default: stretch_run(v, &k, WAVE_PINK, phase, run, sum_l + f, sum_r + f); break;
      }
      f += (i32)run;
      continue;
    }
    f32 l, r;
    if (!voice_frame(v, &k, &l, &r)) break;  // silent from here on
    sum_l[f] += l;
    sum_r[f] += r;
    f++;
  }
}

// Only the frames a pass renders are cleared: the music director renders in
// pieces of at most 32 frames.
static void clear_sums(f32* l, f32* r, i32 n) {
  std::memset(l, 0, sizeof(f32) * (size_t)n);
  std::memset(r, 0, sizeof(f32) * (size_t)n);
}

void synth_render(synth* s, int16_t* out, i32 frames) {
  if (!s || !out || frames <= 0) return;
  f32 g = master_factor(s);
  render_stats st = {};
  for (i32 base = 0; base < frames; base += RENDER_CHUNK) {
    i32 n = frames - base < RENDER_CHUNK ? frames - base : RENDER_CHUNK;
    f32 sum_l[RENDER_CHUNK], sum_r[RENDER_CHUNK];
    clear_sums(sum_l, sum_r, n);
    for (voice& v : s->voices) voice_run(&v, n, sum_l, sum_r);
    for (i32 f = 0; f < n; f++) {
      out[2 * (base + f)] = (int16_t)stat_sample(&st, 0, sum_l[f] * g);
      out[2 * (base + f) + 1] = (int16_t)stat_sample(&st, 1, sum_r[f] * g);
    }
  }
  stats_finish(s, &st, frames);
}

// ---------------------------------------------------------------------------
// The bus.

static f32 bus_filter(f32* state, f32 x, f32 coef) {
  if (coef == 1.0f) {
    *state = x;
    return x;
  }
  f32 st = *state + (x - *state) * coef;
  if (std::fabs(st) < DENORMAL_FLOOR) st = 0.0f;
  *state = st;
  return st;
}

static void bus_advance(mix_bus* b) {
  if (b->ramp_left == 0) return;
  b->ramp_left--;
  for (u32 i = 0; i < MIX_BUS_CHANNELS; i++) {
    if (b->ramp_left == 0) {
      b->gain[i] = b->gain_target[i];
      b->coef[i] = b->coef_target[i];
      b->gain_step[i] = b->coef_step[i] = 0.0f;
    } else {
      b->gain[i] += b->gain_step[i];
      b->coef[i] += b->coef_step[i];
    }
  }
}

void synth_render_bus(synth* s, mix_bus* bus, f32* out, i32 frames) {
  if (!s || !bus || !out || frames <= 0) return;
  f32 g = master_factor(s);
  render_stats st = {};
  for (i32 base = 0; base < frames; base += RENDER_CHUNK) {
    i32 n = frames - base < RENDER_CHUNK ? frames - base : RENDER_CHUNK;
    f32 sum_l[RENDER_CHUNK], sum_r[RENDER_CHUNK];
    clear_sums(sum_l, sum_r, n);
    // A bus channel's sums are cleared when its first sounding voice comes;
    // the channels no voice reaches take silence.
    f32 ch[MIX_BUS_CHANNELS][2][RENDER_CHUNK];
    u32 used = 0;
    for (voice& v : s->voices) {
      if (v.channel >= 0 && v.channel < (i32)MIX_BUS_CHANNELS) {
        if (!v.active && v.tail == 0) {
          v.out_l = v.out_r = 0.0f;
          continue;
        }
        if (!(used & (1u << v.channel))) {
          clear_sums(ch[v.channel][0], ch[v.channel][1], n);
          used |= 1u << v.channel;
        }
        voice_run(&v, n, ch[v.channel][0], ch[v.channel][1]);
      } else {
        voice_run(&v, n, sum_l, sum_r);
      }
    }
    // A channel that no voice reaches and whose filter has settled at zero
    // stays there: its filter gives +0 each frame (its coefficient is kept
    // finite) and only the product with the gain is left to add.
    u32 live = used;
    for (u32 i = 0; i < MIX_BUS_CHANNELS; i++) {
      if (bus->state[i][0] != 0.0f || bus->state[i][1] != 0.0f) live |= 1u << i;
      else if (!((live >> i) & 1u)) bus->state[i][0] = bus->state[i][1] = 0.0f;
    }
    for (i32 f = 0; f < n; f++) {
      f32 yl = sum_l[f], yr = sum_r[f];
      for (u32 i = 0; i < MIX_BUS_CHANNELS; i++) {
        if (!((live >> i) & 1u)) {
          const f32 z = 0.0f * bus->gain[i];
          yl += z;
          yr += z;
          continue;
        }
        f32 in_l = (used >> i) & 1u ? ch[i][0][f] : 0.0f, in_r = (used >> i) & 1u ? ch[i][1][f] : 0.0f;
        yl += bus_filter(&bus->state[i][0], in_l, bus->coef[i]) * bus->gain[i];
        yr += bus_filter(&bus->state[i][1], in_r, bus->coef[i]) * bus->gain[i];
      }
      yl *= g;
      yr *= g;
      stat_sample(&st, 0, yl);
      stat_sample(&st, 1, yr);
      out[2 * (base + f)] = yl != yl ? 0.0f : clampf(yl, -1.0f, 1.0f);
      out[2 * (base + f) + 1] = yr != yr ? 0.0f : clampf(yr, -1.0f, 1.0f);
      bus_advance(bus);
    }
  }
  stats_finish(s, &st, frames);
}

void mix_bus_init(mix_bus* bus) {
  std::memset(bus, 0, sizeof *bus);
  for (u32 i = 0; i < MIX_BUS_CHANNELS; i++) bus->gain[i] = bus->gain_target[i] = bus->coef[i] = bus->coef_target[i] = 1.0f;
}

void mix_bus_ramp(mix_bus* bus, const f32 gains[MIX_BUS_CHANNELS], const f32 coefs[MIX_BUS_CHANNELS], u32 frames) {
  for (u32 i = 0; i < MIX_BUS_CHANNELS; i++) {
    bus->gain_target[i] = std::isfinite(gains[i]) ? clampf(gains[i], 0.0f, 4.0f) : 0.0f;
    bus->coef_target[i] = std::isfinite(coefs[i]) ? clampf(coefs[i], 0.0f, 1.0f) : 1.0f;
    if (frames > 0) {
      bus->gain_step[i] = (bus->gain_target[i] - bus->gain[i]) / (f32)frames;
      bus->coef_step[i] = (bus->coef_target[i] - bus->coef[i]) / (f32)frames;
    } else {
      bus->gain[i] = bus->gain_target[i];
      bus->coef[i] = bus->coef_target[i];
      bus->gain_step[i] = bus->coef_step[i] = 0.0f;
    }
  }
  bus->ramp_left = frames;
}
