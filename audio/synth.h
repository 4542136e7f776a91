// The 16-voice synthesizer behind every sound of the game: patches, voices
// with envelope, glide and arpeggio, band-limited oscillators, noise, the
// sampled piano, a one-pole filter, and rendering to 16-bit frames or through
// an 8-channel bus. Pitches are u32 phase increments (2^32 a cycle) at 48000
// samples a second; pitch ratios are unsigned 8.24 fixed point.
#pragma once
#include <cstdint>

#include "audio/audio_block.h"
#include "platform/base_types.h"

enum : u32 {
  SYNTH_VOICES = 16,
  SYNTH_CHANNELS = 32,
  SYNTH_DECLICK = 192,         // samples of a fade or a steal tail
  SYNTH_INC_MAX = 0x70000000,  // every derived increment saturates here
  SYNTH_DEFAULT_SEED = 0x051A7D10,
  MIX_BUS_CHANNELS = 8,
  PATCH_FIELDS = 17,
};
enum { SAMPLES_PER_MS = 48 };

enum synth_wave : i32 {
  WAVE_SINE = 0, WAVE_TRIANGLE = 1, WAVE_SAW = 2, WAVE_PULSE = 3, WAVE_WHITE = 4, WAVE_PINK = 5, WAVE_PIANO = 6,
};
enum filter_mode : i32 { FILTER_OFF = 0, FILTER_LOWPASS = 1, FILTER_HIGHPASS = 2 };
// Patch fields by index, in their order.
enum patch_field : u32 {
  PF_WAVE, PF_ATTACK, PF_DECAY, PF_SUSTAIN, PF_RELEASE, PF_GATE, PF_GLIDE_SEMITONES, PF_GLIDE_MS, PF_CUTOFF,
  PF_FILTER, PF_DUTY, PF_DETUNE, PF_NOISE, PF_LEVEL, PF_ARP_1, PF_ARP_2, PF_ARP_MS,
};

// An instrument: 17 fields, kept within range by patch_clamp.
struct patch {
  i32 wave;             // synth_wave
  i32 attack;           // ms
  i32 decay;            // ms
  i32 sustain;          // permille
  i32 release;          // ms
  i32 gate;             // ms after which the note releases itself; 0 holds
  i32 glide_semitones;  // start pitch relative to the note
  i32 glide_ms;         // 0 no glide
  i32 cutoff;           // Hz
  i32 filter;           // filter_mode
  i32 duty;             // pulse duty, permille
  i32 detune;           // cents of the second oscillator; 0 one oscillator
  i32 noise;            // permille of white noise mixed in
  i32 level;            // permille; 0 refuses the note
  i32 arp_1;            // semitones of the second arpeggio step
  i32 arp_2;            // semitones of the third
  i32 arp_ms;           // ms per arpeggio step; 0 no arpeggio
};
static_assert(sizeof(patch) == PATCH_FIELDS * 4);

struct voice {
  u32 active;
  u32 phase[2], inc[2];
  u32 noise_state;
  u32 age;  // stops at 0xFFFFFFFF
  u32 attack_samples, release_samples;
  u32 fade;  // declick counter; the voice ends when it runs out
  u32 tail;  // steal declick counter
  f32 level;
  f32 gain_l, gain_r;
  f32 out_l, out_r;    // last output
  f32 tail_l, tail_r;  // last output of the voice this slot replaced
  i32 channel;         // -1 none
  u32 released;
  u32 release_pos;
  f32 release_from;
  u32 gate_samples, decay_samples, glide_samples, target_inc, glide_start;
  u32 detune_ratio;  // 8.24
  i32 glide_step, glide_sign;
  u32 glide_inc, glide_rem, glide_err;
  u32 arp_samples, arp_countdown, arp_index;
  u32 arp_ratio[2];  // 8.24
  f32 filter_coef, filter_state;
  f32 pink[3];
  u64 piano_pos[2];  // 32.32 sample positions of the two heads
  u8 piano_root;
  u32 piano_rate;
  patch p;
};

struct synth {
  voice voices[SYNTH_VOICES];
  u32 noise_seed;
  u32 mute_mask;  // bit per channel 0..31
  f32 master_gain;
  f32 peak_l, peak_r;  // of the last render call
  f32 rms_l, rms_r;
  u64 frames_rendered;
  u64 clipped;  // samples clamped
};

// Per-channel gain (0..4) and one-pole low-pass coefficient (1.0 passes the
// signal), both ramped linearly.
struct mix_bus {
  f32 gain[MIX_BUS_CHANNELS], gain_step[MIX_BUS_CHANNELS], gain_target[MIX_BUS_CHANNELS];
  f32 coef[MIX_BUS_CHANNELS], coef_step[MIX_BUS_CHANNELS], coef_target[MIX_BUS_CHANNELS];
  f32 state[MIX_BUS_CHANNELS][2];
  u32 ramp_left;
};

// Tables.
extern const u32 midi_phase_inc[128];
extern const u32 semitone_ratio[13];
extern const int16_t quarter_sine[65];
extern const patch builtin_patches[8];

void synth_init(synth* s, u32 seed);
// The voice index, or -1 when the note is refused.
i32 synth_note_on(synth* s, const patch* p, u32 inc, i32 channel, f32 velocity, f32 pan);
i32 synth_note_on_midi(synth* s, const patch* p, i32 note, i32 channel, f32 velocity, f32 pan);
i32 synth_note_on_hz(synth* s, const patch* p, f32 hz, i32 channel, f32 velocity, f32 pan);
void synth_release_channel(synth* s, u32 channel);
void synth_fade_channel(synth* s, u32 channel);
void synth_mute_channel(synth* s, u32 channel, u32 mute);
void synth_stop_all(synth* s);
// Voices that are active or still sounding a steal tail.
i32 synth_active_voices(const synth* s);
// Interleaved signed 16-bit stereo.
void synth_render(synth* s, int16_t* out, i32 frames);
// Interleaved float stereo: channels 0..7 through the bus, the others direct.
void synth_render_bus(synth* s, mix_bus* bus, f32* out, i32 frames);
void mix_bus_init(mix_bus* bus);
void mix_bus_ramp(mix_bus* bus, const f32 gains[MIX_BUS_CHANNELS], const f32 coefs[MIX_BUS_CHANNELS], u32 frames);

// The building blocks, open for the music code and the tests.
u64 cents_to_ratio(i32 cents);
// (inc x ratio) >> 24, saturated at SYNTH_INC_MAX, for any ratio.
u32 ratio_apply(u32 inc, u64 ratio);
f32 onepole_coef(i32 hz);
f32 onepole_coef_checked(f32 hz);
f32 sine_lookup(u32 phase);
f32 osc_sample(u32 wave, u32 phase, u32 inc, i32 duty);
f32 voice_step(voice* v);
i32 voice_alloc(synth* s, f32 velocity, f32 pan);
// Field access by index; unknown fields read 0 and are not written.
i32 patch_get(const patch* p, u32 field);
void patch_set(patch* p, u32 field, i32 value);
// 1 when a field had to be moved into its range.
i32 patch_clamp(patch* p);
// Built-in patch n, or 4 for n above 7.
void patch_preset(patch* p, u32 n);
// One output sample as the renderers store it: y in -1..1 maps to
// -32768..32767, rounded half away from zero; *clipped is set when it was
// clamped or reached full scale. NaN gives 0.
i32 synth_quantize(f32 y, int* clipped);
