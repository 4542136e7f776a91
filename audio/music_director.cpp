// Sections: the axes (tempo, mix, lead patch); fades and the state of the
// axes at a clock; start, modes and updates; the dawn; rendering (control
// blocks, steps, the tempo per frame); the snapshot; the look-ahead at the
// night schedule.
#include "audio/music_director.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "audio/layer_arranger.h"
#include "audio/music_rounding.h"
#include "audio/song_composer.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "game/nights.h"

// All lengths count frames of the music clock.
enum : u64 {
  FADE_RISE = 144000,  // samples a weight takes to rise
  FADE_FALL = 336000,  // and to fall
  MODE_FADE_START = 48000,
  INTENSITY_RAMP_SHORT = 800,  // a tick's drift of the night clock
  INTENSITY_RAMP_LONG = 48000,
  STEP_DOWN_AFTER_CHANGE = 96000,  // a lower mode waits this long after the last change
  STEP_DOWN_DELAY = 48000,         // and this long after it was asked for
  DAWN_WEIGHT_LENGTH = 288000,
  DAWN_TEMPO_LENGTH = 480000,
  DAWN_LENGTH = 960000,  // then the director is silent
};
// Each frame adds tempo / 720000 to the step phase, so at 120 BPM a step falls due every 6000
// frames.
static const double STEP_UNITS = 720000.0;  // as the song player's clock: BPM added per frame
// Intensity is night seconds over 900, clamped to 0..1, so 450 s gives 0.5.
static const double NIGHT_SECONDS = 900.0;
static const double INTENSITY_SMALL_CHANGE = 0.005;
static const double TEMPO_CEILING = 148.0, TEMPO_FLOOR_MIN = 96.0;
// At dawn the tempo glides to 100 BPM. Starting 17 s after the dawn begins, the master fades out
// over 3 s.
static const double DAWN_TEMPO = 100.0, DAWN_FADE_FROM = 17.0, DAWN_FADE_SECONDS = 3.0;
static const double MIX_MASTER = 0.88;
static const double CUTOFF_MIN = 80.0, CUTOFF_MAX = 18000.0;
static const f32 LOOKAHEAD_MAX = 8.0f;
enum : u32 { LEAD_PATCH_CUTOFF = 20000 };
static const i32 DANGER_BOSS = 2;

static double clamp01(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }  // NaN gives 0
static double max_d(double a, double b) { return a > b ? a : b; }
// Computes 3x² - 2x³ on 0..1, so 0.5 maps to 0.5 and the slope is zero at both ends; NaN and
// negatives give 0.
static double smoothstep(double x) {
  if (!(x > 0.0)) return 0.0;
  if (x >= 1.0) return 1.0;
  return x * x * (3.0 - 2.0 * x);
}
// (t - start) / length, 0 before start.
static double progress(u64 t, u64 start, u64 length) {
  // Not capped at 1, since the dawn fade reads it as seconds.
  return t > start ? (double)(t - start) / (double)length : 0.0;
}

// ---------------------------------------------------------------------------
// The axes.

double music_tempo_for(double i, double e, double b) {
  // Intensity 0.25 gives 106 BPM and 0.75 gives 122; the two pieces meet at 116 at intensity 0.5.
  // Elite adds up to 12 and boss up to 20, but only the larger of the two counts, so intensity 1
  // with full boss gives 148, the ceiling.
  double base;
  if (i < 0.0) base = 96.0;
  else if (i > 1.0) base = 128.0;
  else if (i < 0.5) base = 96.0 + 40.0 * i;
  else base = 116.0 + 12.0 * (2.0 * i - 1.0);
  double tempo = base + max_d(12.0 * clamp01(e), 20.0 * clamp01(b));
  return tempo < TEMPO_CEILING ? tempo : TEMPO_CEILING;
}

// Per layer-song track: plain, elite, boss and dawn, and the intensity-0 end.
struct mix_column {
  double plain[SONG_TRACKS], elite[SONG_TRACKS], boss[SONG_TRACKS], dawn[SONG_TRACKS], low[SONG_TRACKS];
};
static const mix_column mix_gain = {
    {0.78, 0.72, 0.64, 0.68, 1.0, 0.92, 1.02, 0.98},
    {1.24, 1.28, 1.28, 0.936, 1.0, 0.88, 0.96, 0.94},
    {1.62, 1.66, 1.6, 1.104, 1.0, 0.82, 0.88, 0.84},
    {0, 0, 0, 0.112, 0.92, 0.82, 1.04, 1.0},
    {0.58, 0.45, 0.3, 0.75, 1.0, 0.9, 0.94, 0.9},  // a factor on the gain
};
static const mix_column mix_cutoff = {
    {10000, 10000, 8500, 2200, 18000, 6500, 5500, 5000},
    {12000, 16000, 16000, 3600, 18000, 7000, 5500, 5000},
    {18000, 18000, 18000, 5200, 18000, 7500, 6000, 5500},
    {1200, 1000, 850, 600, 14000, 3500, 3000, 2400},
    {3000, 1800, 1200, 700, 18000, 2200, 1100, 900},
};

// The lead per style: its waveform, each patch row {plain, elite, boss},
// and its cutoff {intensity 0, intensity 1, elite, boss, dawn}.
enum { LEAD_ROWS = 8 };
struct lead_style {
  i32 wave;
  i32 rows[LEAD_ROWS][3];  // attack, decay, sustain, release, gate, duty, detune, level
  double cutoff[5];
};
enum lead_row_id { LR_ATTACK, LR_DECAY, LR_SUSTAIN, LR_RELEASE, LR_GATE, LR_DUTY, LR_DETUNE, LR_LEVEL };
static const lead_style lead_styles[MUSIC_STYLES] = {
    {1,
     {{4, 2, 2}, {230, 170, 130}, {80, 110, 140}, {170, 130, 100}, {240, 190, 150}, {500, 500, 500}, {0, 0, 0},
      {430, 476, 528}},
     {1600, 2200, 4200, 7000, 1400}},
    {0,
     {{2, 1, 1}, {240, 180, 140}, {70, 95, 115}, {180, 130, 100}, {240, 190, 150}, {500, 500, 500}, {7, 9, 11},
      {401, 450, 495}},
     {2200, 3600, 6200, 9500, 1800}},
    {3,
     {{3, 2, 1}, {160, 120, 90}, {120, 180, 230}, {110, 90, 70}, {210, 170, 135}, {450, 300, 180}, {0, 0, 0},
      {344, 371, 480}},
     {900, 1400, 2400, 4200, 1000}},
    {0,
     {{5, 3, 2}, {300, 230, 170}, {95, 125, 160}, {200, 150, 110}, {280, 220, 170}, {500, 500, 500},
      {1200, 1200, 1200}, {460, 470, 530}},
     {1600, 2600, 5000, 7800, 1400}},
    {6,
     {{3, 2, 1}, {210, 170, 130}, {160, 180, 200}, {130, 100, 80}, {230, 190, 150}, {500, 500, 500}, {0, 0, 0},
      {650, 655, 718}},
     {1200, 2100, 3800, 6200, 1000}},
};

// Each axis in turn pulls the running value toward its own row: elite from plain, then boss, then
// dawn. So full boss weight hides elite, and full dawn hides both. For track 0 with no weights at
// intensity 0, the gain is 0.78 * 0.58 = 0.4524 and the cutoff is 10000 scaled by 0.3, which is
// 3000.
void music_mix_axes(music_mix* m, u32 style, double i, double e, double b, double d) {
  const lead_style* lead = &lead_styles[style < MUSIC_STYLES ? style : 0];
  i = clamp01(i);
  e = clamp01(e);
  b = clamp01(b);
  d = clamp01(d);
  for (u32 k = 0; k < SONG_TRACKS; k++) {
    double g = mix_gain.plain[k] + (mix_gain.elite[k] - mix_gain.plain[k]) * e;
    g += (mix_gain.boss[k] - g) * b;
    g += (mix_gain.dawn[k] - g) * d;
    m->gain[k] = g * (mix_gain.low[k] + (1.0 - mix_gain.low[k]) * i);

    double c0 = mix_cutoff.plain[k];
    double c = c0 + (mix_cutoff.elite[k] - c0) * e;
    c += (mix_cutoff.boss[k] - c) * b;
    c += (mix_cutoff.dawn[k] - c) * d;
    // The factor runs from low/c0 at intensity 0 to 1 at intensity 1, so low is the cutoff reached
    // with no weights at intensity 0.
    c *= (mix_cutoff.low[k] + (c0 - mix_cutoff.low[k]) * i) / c0;
    m->cutoff[k] = c < CUTOFF_MIN ? CUTOFF_MIN : c > CUTOFF_MAX ? CUTOFF_MAX : c;
  }
  // The lead's own cutoff, unclamped: its patch is unfiltered, the bus
  // shapes it.
  double c = lead->cutoff[0] + (lead->cutoff[1] - lead->cutoff[0]) * i;
  c += (lead->cutoff[2] - c) * e;
  c += (lead->cutoff[3] - c) * b;
  c += (lead->cutoff[4] - c) * d;
  // Replaces the loop's clamped value for the lead track.
  m->cutoff[ROLE_LEAD] = c;
  m->master = MIX_MASTER;
}

void music_mix_axes_checked(music_mix* m, u32 style, double i, double e, double b, double d) {
  if (m && style < MUSIC_STYLES) music_mix_axes(m, style, i, e, b, d);
}

// Each row blends plain toward elite by e, then toward boss by b, and is rounded; style 0's level
// at e = 0.5 and b = 0 is 453. Decay, release and gate are then scaled by a factor of 1.06 at
// intensity 0, falling to 1.0 at intensity 1.
void music_lead_patch(patch* p, u32 style, double i, double e, double b) {
  if (!p) return;
  const lead_style* lead = &lead_styles[style < MUSIC_STYLES ? style : 0];
  i32 v[LEAD_ROWS];
  for (u32 r = 0; r < LEAD_ROWS; r++) {
    const i32* row = lead->rows[r];
    double x = row[0] + (double)(row[1] - row[0]) * e;
    x += ((double)row[2] - x) * b;
    v[r] = round_i32(x);
  }
  // Shorter notes as the night builds.
  double k = i < 0.0 ? 1.06 : i > 1.0 ? 1.0 : 1.06 - 0.06 * i;
  for (u32 r : {(u32)LR_DECAY, (u32)LR_RELEASE, (u32)LR_GATE}) v[r] = round_i32((double)v[r] * k);
  *p = patch{lead->wave, v[LR_ATTACK], v[LR_DECAY], v[LR_SUSTAIN], v[LR_RELEASE], v[LR_GATE], 0, 0,
             LEAD_PATCH_CUTOFF, FILTER_OFF, v[LR_DUTY], v[LR_DETUNE], 0, v[LR_LEVEL], 0, 0, 0};
}

// ---------------------------------------------------------------------------
// Fades and the state of the axes.

double music_fade_value(const music_fade* f, u64 t) {
  // A zero-length fade sits at its target.
  if (f->length == 0) return f->to;
  return f->from + (f->to - f->from) * smoothstep(progress(t, f->start, f->length));
}

// Retargets from the current value, so a reversed fade carries on without a jump, while the same
// target leaves a running fade alone. A rise takes 144000 frames and a fall 336000.
void music_fade_toward(music_fade* f, double target, u64 t) {
  if (f->to == target) return;
  double now = music_fade_value(f, t);
  f->from = now;
  f->to = target;
  f->start = t;
  f->length = target > now ? FADE_RISE : FADE_FALL;
}

static int fade_finished(const music_fade* f, u64 t) { return f->length == 0 || t - f->start >= f->length; }

// Intensity ramps linearly, unlike the smoothstep fades.
double music_intensity_at(const music_director* d, u64 t) {
  if (d->intensity_length == 0) return d->intensity_to;
  double x = progress(t, d->intensity_start, d->intensity_length);
  return d->intensity_from + (d->intensity_to - d->intensity_from) * (x < 1.0 ? x : 1.0);
}

// The order matters. The hold blends the tempo toward max(tempo, floor) by the hold fade's value,
// then the dawn overrides both, gliding from the tempo captured at dawn to 100 BPM over 480000
// frames.
music_axes music_mix_state(const music_director* d, music_mix* mix, u64 t) {
  music_axes a;
  a.intensity = music_intensity_at(d, t);
  a.elite = music_fade_value(&d->elite, t);
  a.boss = music_fade_value(&d->boss, t);
  a.dawn = d->dawn_started ? smoothstep(progress(t, d->dawn_start, DAWN_WEIGHT_LENGTH)) : 0.0;
  a.tempo = music_tempo_for(a.intensity, a.elite, a.boss);
  a.tempo += (max_d(a.tempo, d->tempo_floor) - a.tempo) * music_fade_value(&d->hold, t);
  if (d->dawn_started)
    a.tempo = d->dawn_tempo + (DAWN_TEMPO - d->dawn_tempo) * smoothstep(progress(t, d->dawn_start, DAWN_TEMPO_LENGTH));
  music_mix_axes_checked(mix, d->style, a.intensity, a.elite, a.boss, a.dawn);
  if (d->dawn_started) {
    double s = progress(t, d->dawn_start, AUDIO_RATE);
    mix->master *= s < DAWN_FADE_FROM ? 1.0 : 1.0 - smoothstep((s - DAWN_FADE_FROM) / DAWN_FADE_SECONDS);
  }
  return a;
}

// ---------------------------------------------------------------------------
// Start, modes and updates.

static void set_bus(music_director* d, const music_mix* mix, u32 frames) {
  // Each bus channel's gain includes the master, and its cutoff becomes a one-pole coefficient;
  // the bus ramps to both over the given frames.
  f32 gains[MIX_BUS_CHANNELS], coefs[MIX_BUS_CHANNELS];
  for (u32 k = 0; k < MIX_BUS_CHANNELS; k++) {
    gains[k] = (f32)(mix->gain[k] * mix->master);
    coefs[k] = onepole_coef_checked((f32)mix->cutoff[k]);
  }
  mix_bus_ramp(&d->bus, gains, coefs, frames);
}

// Any mode change cancels a pending step-down and restarts the step-down wait from this clock.
void music_apply_mode(music_director* d, u32 mode) {
  d->applied_mode = mode;
  d->last_mode_change = d->clock;
  d->step_down_at = 0;
  music_fade_toward(&d->elite, mode == MUSIC_ELITE ? 1.0 : 0.0, d->clock);
  music_fade_toward(&d->boss, mode == MUSIC_BOSS ? 1.0 : 0.0, d->clock);
}

// An adaptive start sets hold and intensity with no ramp. step -1 and phase 1.0 make the first
// render fire step 0 at once. The elite and boss layers are arranged from the plain song once
// here, and a requested mode counts only when adaptive.
void music_init(music_director* d, u32 stage, u32 mode, u32 adaptive, double night_seconds) {
  if (!d) return;
  std::memset(d, 0, sizeof *d);
  d->boss_hold = 1;
  d->style = stage < MUSIC_STYLES ? stage : 0;
  d->adaptive = adaptive != 0;
  if (adaptive) {
    d->hold.from = d->hold.to = 1.0;
    d->intensity_from = d->intensity_to = clamp01(night_seconds / NIGHT_SECONDS);
  }
  d->step_phase = 1.0;
  d->step = -1;
  d->elite.length = d->boss.length = MODE_FADE_START;

  synth_init(&d->synth, MUSIC_SYNTH_SEED);
  mix_bus_init(&d->bus);
  song_style_base(&d->songs[MUSIC_PLAIN], d->style);
  d->synth.master_gain = (f32)((double)d->songs[MUSIC_PLAIN].volume / 100.0);
  for (u32 layer = MUSIC_ELITE; layer < MUSIC_LAYERS; layer++)
    song_layer_arrange(&d->songs[layer], &d->songs[MUSIC_PLAIN], d->style, layer);

  d->requested_mode = mode <= MUSIC_BOSS && adaptive ? mode : MUSIC_PLAIN;
  music_apply_mode(d, d->requested_mode);
  music_mix mix;
  music_axes a = music_mix_state(d, &mix, 0);
  set_bus(d, &mix, 0);
  d->tempo = a.tempo;
}

void music_set_boss_hold(music_director* d, i32 on) {
  if (!d) return;
  d->boss_hold = on != 0;
  double target = on && d->adaptive ? 1.0 : 0.0;
  // Before the first frame the hold jumps straight to its target; after that it fades.
  if (d->clock == 0) d->hold = music_fade{target, target, 0, 0};
  else music_fade_toward(&d->hold, target, d->clock);
}

void music_set_tempo_floor(music_director* d, double bpm) {
  // Takes effect only before the first frame and before dawn. The floor is clamped to 96..148 and
  // only ever rises.
  if (!d || d->clock != 0 || d->dawn_started || !std::isfinite(bpm) || bpm <= 0.0) return;
  double b = bpm < TEMPO_FLOOR_MIN ? TEMPO_FLOOR_MIN : bpm > TEMPO_CEILING ? TEMPO_CEILING : bpm;
  d->tempo_floor = max_d(d->tempo_floor, b);
}

void music_director_update(music_director* d, u32 mode, u32 adaptive, double night_seconds) {
  if (!d || d->dawn_started) return;
  // A change of at most 0.005 ramps over 800 frames and a larger one over 48000, each starting
  // from the current value.
  double target = adaptive ? clamp01(night_seconds / NIGHT_SECONDS) : 0.0;
  if (target != d->intensity_to) {
    double now = music_intensity_at(d, d->clock);
    d->intensity_from = now;
    d->intensity_to = target;
    d->intensity_start = d->clock;
    d->intensity_length =
        std::fabs(target - now) <= INTENSITY_SMALL_CHANGE ? INTENSITY_RAMP_SHORT : INTENSITY_RAMP_LONG;
  }
  d->adaptive = adaptive != 0;
  music_fade_toward(&d->hold, adaptive && d->boss_hold ? 1.0 : 0.0, d->clock);

  // Non-adaptive play and out-of-range modes fall back to plain.
  if (mode > MUSIC_BOSS || !adaptive) mode = MUSIC_PLAIN;
  if (mode == d->requested_mode) return;
  d->requested_mode = mode;
  // Suppose the last change was at frame 100000 and the request arrives at 120000: the step-down
  // is set for 196000 + 48000 = 244000. A later request for another lower mode keeps that time,
  // and whatever is requested when it comes is what gets applied.
  if (mode < d->applied_mode) {
    // Down only after a while, so a fight that flickers off and on does not
    // flip the layers.
    if (d->step_down_at == 0) {
      u64 from = d->last_mode_change + STEP_DOWN_AFTER_CHANGE;
      d->step_down_at = (from > d->clock ? from : d->clock) + STEP_DOWN_DELAY;
    }
  } else if (mode > d->applied_mode) {
    music_apply_mode(d, mode);
  } else {
    d->step_down_at = 0;
  }
}

// ---------------------------------------------------------------------------
// The dawn.

void music_begin_dawn(music_director* d) {
  // Captures the current tempo for the dawn glide and freezes intensity at its present value. It
  // also drops the tempo floor and fades elite and boss out through the plain mode.
  if (!d || d->dawn_started) return;
  music_mix mix;
  music_axes a = music_mix_state(d, &mix, d->clock);
  d->dawn_tempo = a.tempo;
  d->dawn_start = d->clock;
  d->dawn_started = 1;
  d->tempo_floor = 0.0;
  d->intensity_from = d->intensity_to = a.intensity;
  d->intensity_start = d->clock;
  d->intensity_length = 0;
  d->requested_mode = MUSIC_PLAIN;
  music_apply_mode(d, MUSIC_PLAIN);
}

// ---------------------------------------------------------------------------
// Rendering.

static void control_block(music_director* d) {
  // Mix and tempo are computed at both ends of the control block. The bus ramps to the end values,
  // and the tempo moves by a fixed step per frame between them.
  if (d->step_down_at != 0 && d->clock >= d->step_down_at) music_apply_mode(d, d->requested_mode);
  music_mix now, next;
  music_axes a = music_mix_state(d, &now, d->clock);
  music_axes b = music_mix_state(d, &next, d->clock + MUSIC_CONTROL_FRAMES);
  set_bus(d, &next, MUSIC_CONTROL_FRAMES);
  d->tempo = a.tempo;
  d->tempo_step = (b.tempo - a.tempo) / (double)MUSIC_CONTROL_FRAMES;
  d->block_left = MUSIC_CONTROL_FRAMES;
}

static void fire_step(music_director* d) {
  // Subtracting 1 keeps the phase's fractional part, so steps do not drift.
  d->step_phase -= 1.0;
  d->step++;
  // index runs over the cells of all patterns; cell is the step within its pattern, and index /
  // SONG_STEPS is the pattern.
  u32 index = (u32)(d->step % (i64)SONG_CELLS), cell = index % SONG_STEPS;
  // Layers change on bar lines only.
  if (cell == 0 && d->applied_mode != d->layer && d->applied_mode < MUSIC_LAYERS) {
    d->layer = d->applied_mode;
    d->pattern_change_step = (u64)d->step;
  }
  const song* sg = &d->songs[d->layer];
  for (u32 t = 0; t < SONG_TRACKS; t++) {
    const song_track* tr = &sg->tracks[t];
    // Muted tracks, and steps missing from the pattern's mask, sound nothing.
    if (tr->mute || !(*song_cells_read(tr, index / SONG_STEPS).mask & (1u << cell))) continue;
    if (t != ROLE_LEAD) {
      song_trigger_cell(&d->synth, tr, (i32)index, (i32)t);
      continue;
    }
    // The lead's patch follows the axes note by note.
    song_track lead = *tr;
    // Patches a copy, so the song's stored lead patch stays as arranged.
    music_lead_patch(&lead.patch, d->style, music_intensity_at(d, d->clock), music_fade_value(&d->elite, d->clock),
                     music_fade_value(&d->boss, d->clock));
    d->lead_patch = lead.patch;
    d->last_lead_step = (u64)d->step;
    d->lead_note = (i32)lead.base_note + song_cells_read(&lead, index / SONG_STEPS).notes[cell];
    d->lead_notes++;
    song_trigger_cell(&d->synth, &lead, (i32)index, (i32)t);
  }
  u32 voices = (u32)synth_active_voices(&d->synth);
  // The peak is the voice count right after each step.
  if (voices > d->peak_voices) d->peak_voices = voices;
}

// Moves the tempo and the step clock over up to n frames; returns the frames
// taken, ending early on the frame at which the next step falls due.
static u32 advance_tempo(music_director* d, u32 n) {
  // At 120 BPM the phase gains 1/6000 per frame, so a phase of 0.99 reaches 1 after about 60
  // frames, and that count is returned. In adaptive elite or boss play the floor rises with the
  // tempo. Once a hold fade toward 1 has finished, any lower tempo is lifted to that floor.
  for (u32 i = 0; i < n; i++) {
    double tempo = d->tempo;
    if (!d->dawn_started) {
      // After a fight the boss hold keeps the tempo at the fight's highest.
      if (d->hold.to == 1.0 && fade_finished(&d->hold, d->clock + i) && tempo < d->tempo_floor) tempo = d->tempo_floor;
      if (d->adaptive && d->applied_mode != MUSIC_PLAIN && tempo > d->tempo_floor) d->tempo_floor = tempo;
    }
    d->step_phase += tempo / STEP_UNITS;
    // The lifted tempo is stored, so later frames start from the floor.
    d->tempo = tempo + d->tempo_step;
    if (d->step_phase >= 1.0) return i + 1;
  }
  return n;
}

void music_director_render(music_director* d, f32* out, i32 frames) {
  if (!d || !out || frames < 1) return;
  u32 done = 0, total = (u32)frames;
  while (done < total) {
    // Once 960000 frames have passed since dawn, the director renders only silence and its clock
    // stops.
    if (d->dawn_started && d->clock - d->dawn_start >= DAWN_LENGTH) d->dawn_done = 1;
    if (d->dawn_done) {
      std::memset(out + 2 * done, 0, sizeof(f32) * 2 * (total - done));
      return;
    }
    if (d->block_left == 0) control_block(d);
    if (d->step_phase >= 1.0) fire_step(d);
    // A chunk ends at the control block's end, the request's end, the dawn's end or the frame a
    // step falls due, whichever comes first.
    u32 n = d->block_left < total - done ? d->block_left : total - done;
    if (d->dawn_started) {
      u64 to_silence = d->dawn_start + DAWN_LENGTH - d->clock;
      if (to_silence < n) n = (u32)to_silence;
    }
    n = advance_tempo(d, n);
    synth_render_bus(&d->synth, &d->bus, out + 2 * done, (i32)n);
    d->clock += n;
    d->block_left -= n;
    done += n;
  }
}

// ---------------------------------------------------------------------------
// The snapshot.

void music_director_snapshot(music_director* d, music_snapshot* s) {
  // The baseline tempo is the intensity's tempo with no elite or boss weight. Before the first
  // render the position is -1 + 1.0 = 0.
  if (!d || !s) return;
  std::memset(s, 0, sizeof *s);
  music_mix mix;
  music_axes a = music_mix_state(d, &mix, d->clock);
  s->tempo = a.tempo;
  s->baseline_tempo = music_tempo_for(a.intensity, 0.0, 0.0);
  s->intensity = a.intensity;
  s->elite_weight = a.elite;
  s->boss_weight = a.boss;
  s->dawn_weight = a.dawn;
  s->lead_cutoff = mix.cutoff[ROLE_LEAD];
  s->position = (double)d->step + d->step_phase;
  s->tempo_floor = d->tempo_floor;
  s->clock = d->clock;
  s->step = s->position > 0.0 ? (u64)s->position : 0;  // the position never nears 2^64
  s->pattern_change_step = d->pattern_change_step;
  s->lead_notes = d->lead_notes;
  s->last_lead_step = d->last_lead_step;
  s->layer = d->layer;
  s->requested_mode = d->requested_mode;
  s->voices = (u32)synth_active_voices(&d->synth);
  s->peak_voices = d->peak_voices;
  s->dawn_done = d->dawn_done;
  s->lead_note = d->lead_note;
  s->boss_hold = d->boss_hold;
  s->lead_patch = d->lead_patch;
}

// ---------------------------------------------------------------------------
// The look-ahead at the night schedule.

i32 music_event_danger(u32 kind, u32 enemy) {
  // Elites rate 1, as does the warden boss; the five listed bosses rate 2, and anything else rates
  // 0.
  if (kind == EV_ELITE) return 1;
  if (kind != EV_BOSS) return 0;
  switch (enemy) {
    case EN_WARDEN: return 1;
    case EN_HOLLOW_KING:
    case EN_PALE_STAG:
    case EN_RED_MOON:
    case EN_LOW_BELL:
    case EN_FRUITBEARER: return DANGER_BOSS;
    default: return 0;
  }
}

// Id 0, and ids from ENEMY_IDS upward, count as no enemy.
static int enemy_in_range(u32 id) { return id >= 1 && id < ENEMY_IDS; }

static int night_running(const game_state* g) {
  return g->screen == SCREEN_RUN && g->stage < NIGHTS && !g->dawn && !g->cleared && !g->died && std::isfinite(g->tl);
}

// Jobs that are not done are checked first, and any rating of 2 returns at once. Schedule rows
// from ev_next are then read until one lies past tl + window; a 12 s lead gives an 8 s window, or
// 16 s in quick runs. Rows with no count or no valid enemy are skipped.
i32 music_danger_level(const game_state* g, f32 lead_seconds) {
  if (!g || !night_running(g) || g->rmode != RMODE_PLAYING || g->overlay != OVERLAY_NONE) return 0;
  if (!std::isfinite(lead_seconds) || lead_seconds <= 0.0f) return 0;
  i32 danger = 0;
  u32 jobs = g->jobs < NIGHT_JOBS ? g->jobs : NIGHT_JOBS;
  for (u32 j = 0; j < jobs; j++) {
    const night_job* job = &g->night_job[j];
    if (job->done >= job->count || !enemy_in_range(job->id)) continue;
    i32 v = music_event_danger(job->kind, job->id);
    if (v >= DANGER_BOSS) return DANGER_BOSS;
    if (v > danger) danger = v;
  }
  // In these runs only the jobs count.
  if (g->no_director || g->legacy || g->stress) return danger;
  if (g->ev_next >= NIGHT_EVENT_ROWS) return danger;
  f32 window = lead_seconds < LOOKAHEAD_MAX ? lead_seconds : LOOKAHEAD_MAX;
  if (g->run_mode == RUN_QUICK) window *= 2.0f;  // the night clock runs twice as fast
  const night_event* rows = night_schedule(g->stage);
  for (u32 r = g->ev_next; r < NIGHT_EVENT_ROWS; r++) {
    if (rows[r].time > g->tl + window) break;
    if (rows[r].count <= 0 || !enemy_in_range(rows[r].id)) continue;
    i32 v = music_event_danger(rows[r].kind, rows[r].id);
    if (v >= DANGER_BOSS) return DANGER_BOSS;
    if (v > danger) danger = v;
  }
  return danger;
}

double music_encounter_floor(const game_state* g) {
  // This looks at boss rows already reached and due by tl. The first non-warden boss lifts the
  // floor to its boss tempo when boss kills exceed warden kills. The first warden row lifts it to
  // its elite tempo when warden_kills is above zero. A boss row at 450 s gives intensity 0.5, so
  // 136 BPM.
  if (!g || !night_running(g) || g->rmode == RMODE_DYING || g->rmode == RMODE_RESULTS || g->ev_next == 0) return 0.0;
  u32 started = g->ev_next < NIGHT_EVENT_ROWS ? g->ev_next : NIGHT_EVENT_ROWS;
  const night_event* rows = night_schedule(g->stage);
  double floor = 0.0;
  int boss_seen = 0, warden_seen = 0;
  for (u32 r = 0; r < started; r++) {
    const night_event* e = &rows[r];
    if (e->kind != EV_BOSS || e->count <= 0 || e->time > g->tl) continue;
    double intensity = (double)e->time / NIGHT_SECONDS;
    if (e->id != EN_WARDEN && !boss_seen) {
      boss_seen = 1;
      if (g->boss_kills > g->warden_kills) floor = max_d(floor, music_tempo_for(intensity, 0.0, 1.0));
    } else if (e->id == EN_WARDEN && !warden_seen) {
      warden_seen = 1;
      if (g->warden_kills > 0) floor = max_d(floor, music_tempo_for(intensity, 1.0, 0.0));
    }
  }
  return floor;
}
