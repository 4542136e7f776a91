/*
 * Fills one block by rendering its sources in chunks and then mixing frame by frame. Each chunk
 * ends at the next stinger note's start or just after the track fade reaches zero, so note starts
 * and track swaps land on chunk edges. Music comes from the song player (source 0) or the director
 * (source 1); stingers and feedback come from their own synths. mix_frame then applies width,
 * balance and master, clamps, and counts clipped samples into mix_clipped.
 */
#include "audio/block_mixer.h"

#include <cmath>
#include <cstring>

#include "game/game_state.h"

static const f32 MUSIC_HEADROOM = 0.8f;
// A full 0 to 1 move of the music level takes 9600 frames; the gains below take 960.
static const f32 MUSIC_LEVEL_SLEW = 1.0f / 9600.0f;  // per frame
static const f32 GAIN_SLEW = 1.0f / 960.0f;

int track_is_adaptive(i32 track) { return (track >= 1 && track <= 4) || (track >= 7 && track <= 22); }

void song_load(audio_engine* a, i32 track) {
  if (track == (i32)TRACK_ABOUT) about_song_write(&a->song);
  else song_build(&a->song, (u32)track);
}

// NaN gives 0 and is not counted. The limits are 32766 and -32767, so 32767 itself counts as
// clipped while -32767 does not.
static f32 clamp_sample(f32 y, u32* clipped) {
  if (y != y) return 0.0f;
  if (y > 32766.0f) {
    (*clipped)++;
    return 32767.0f;
  }
  if (y < -32767.0f) {
    (*clipped)++;
    return -32768.0f;
  }
  return y;
}

// Toward zero, as std::trunc, by way of an integer: every value here is far
// inside its range, and a float that large is whole already. NaN stays NaN.
static inline f32 trunc_f32(f32 x) { return std::fabs(x) < 1073741824.0f ? (f32)(i32)x : x; }

// Only the music takes the fade, level, headroom and music gain, and it is truncated; stingers and
// feedback take only the effects gain. Width scales each channel's distance from the mid: x =
// {1000, 600} with width 0.5 gives {900, 700}. A positive balance scales only the left channel and
// a negative one only the right, so a balance of 0.25 leaves the left at 0.75.
u32 mix_frame(const mix_levels* k, const int16_t* music, const int16_t* stinger, const int16_t* feedback,
              int16_t* out) {
  f32 x[2];
  for (int c = 0; c < 2; c++) {
    f32 m = (f32)music[c] * k->track_fade * k->music_level * MUSIC_HEADROOM * k->music;
    x[c] = trunc_f32(m) + ((f32)stinger[c] + (f32)feedback[c]) * k->effects;
  }
  f32 mid = (x[0] + x[1]) / 2.0f;
  u32 clipped = 0;
  for (int c = 0; c < 2; c++) {
    f32 b = 1.0f;
    if (c == 0 && k->balance > 0.0f) b = 1.0f - k->balance;
    if (c == 1 && k->balance < 0.0f) b = 1.0f + k->balance;
    f32 y = trunc_f32((mid + (x[c] - mid) * k->width) * k->master * b);
    out[c] = (int16_t)(i32)clamp_sample(y, &clipped);
  }
  return clipped;
}

// Director frames to 16 bits: rounded half away from zero, clamped.
static int16_t director_sample(f32 y) {
  if (y != y) return 0;
  // 0.5 gives 16384.5, which truncates to 16384; 1.0 gives 32768.5, which clamps to 32767.
  double t = (double)y * 32768.0;
  t = t >= 0.0 ? t + 0.5 : t - 0.5;
  if (t >= 32767.0) return 32767;
  if (t <= -32768.0) return -32768;
  return (int16_t)(i32)t;
}

static f32 toward(f32 v, f32 target, f32 step) {
  if (v < target) return v + step < target ? v + step : target;
  if (v > target) return v - step > target ? v - step : target;
  return v;
}

// Runs at silence. It stops the song, restarts music first if that was asked for, then makes the
// next source current; for the song player it also loads the pending track and starts it. Clearing
// switching lets the fade rise again.
static void swap_at_silence(audio_engine* a, const game_state* g) {
  song_stop(&a->transport, &a->song_synth);
  if (a->restart_pending) {
    music_start(g, choose_music_track(g));
    a->restart_pending = 0;
  }
  a->music_source = a->music_source_next;
  if (a->music_source == 0) {
    song_load(a, a->pending_track);
    song_transport_start(&a->transport);
  }
  a->music_track = a->pending_track;
  a->switching = 0;
}

// Starts every note whose start is at or before the elapsed count. Each velocity is scaled by the
// event's volume setting in percent, on a channel past EVENT_CHANNEL_BASE.
static void start_due_notes(audio_engine* a) {
  i32 volume = audio_setting(AS_EVENT0 + a->stinger_id);
  while (a->stinger_next < a->stinger_count && a->stinger_elapsed >= a->stinger_notes[a->stinger_next].start) {
    const stinger_note* n = &a->stinger_notes[a->stinger_next++];
    synth_note_on_midi(&a->stinger_synth, &a->stinger_patch, n->note, a->stinger_id + (i32)EVENT_CHANNEL_BASE,
                       n->velocity * (f32)volume / 100.0f, 0.0f);
  }
}

void block_mix(audio_engine* a, const game_state* g, const mix_plan* plan, int16_t* out) {
  enum : u32 { SAMPLES = AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS };
  int16_t music[SAMPLES], sting[SAMPLES], fb[SAMPLES];
  f32 dir[SAMPLES];
  int in_run = g->screen == SCREEN_RUN;
  f32* gains[5] = {&a->gain_master, &a->gain_music, &a->gain_effects, &a->gain_width, &a->gain_balance};
  u32 done = 0;
  while (done < AUDIO_BLOCK_FRAMES) {
    if (a->switching && a->track_fade <= 0.0f) swap_at_silence(a, g);
    start_due_notes(a);

    u32 chunk = AUDIO_BLOCK_FRAMES - done;
    if (a->stinger_next < a->stinger_count) {
      i32 wait = a->stinger_notes[a->stinger_next].start - a->stinger_elapsed;
      // With 800 frames left and a note 100 frames away, the chunk is 100, so the note starts at
      // the top of the next pass.
      if (wait > 0 && (u32)wait < chunk) chunk = (u32)wait;
    }
    if (a->switching) {
      // The frames until the fade reaches zero, plus one. fade_out 4800 with track_fade 0.5 gives
      // 2401, so the next pass sees silence and swaps.
      u32 to_silence = (u32)((f32)plan->fade_out * a->track_fade) + 1;
      if (to_silence < chunk) chunk = to_silence;
    }

    if (a->music_source == 0) song_render(&a->transport, &a->song, &a->song_synth, music, (i32)chunk);
    // The director also renders during a preview in a run, on an adaptive track or with g->cleared
    // set.
    int director_runs = a->music_source == 1 || a->music_source_next == 1 ||
                        (a->preview_song >= 0 && in_run && (track_is_adaptive(a->chosen_track) || g->cleared));
    if (director_runs) {
      music_director_render(&a->director, dir, (i32)chunk);
      // Only the sounding source is heard; a director that is next keeps time.
      if (a->music_source == 1)
        for (u32 i = 0; i < 2 * chunk; i++) music[i] = director_sample(dir[i]);
    }

    synth_render(&a->stinger_synth, sting, (i32)chunk);
    if (synth_active_voices(&a->feedback_synth) > 0) synth_render(&a->feedback_synth, fb, (i32)chunk);
    else std::memset(fb, 0, sizeof(int16_t) * 2 * chunk);

    f32 fade_in_step = 1.0f / (f32)plan->fade_in, fade_out_step = 1.0f / (f32)plan->fade_out;
    for (u32 i = 0; i < chunk; i++) {
      // The fade falls by 1/fade_out per frame while switching and rises by 1/fade_in otherwise,
      // held within 0..1.
      f32 fade = a->switching ? a->track_fade - fade_out_step : a->track_fade + fade_in_step;
      a->track_fade = fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade;
      a->music_level = toward(a->music_level, a->music_level_target, MUSIC_LEVEL_SLEW);
      for (int k = 0; k < 5; k++) *gains[k] = toward(*gains[k], plan->gain_target[k], GAIN_SLEW);
      // Fields follow the mix_levels order, not the gains array, which puts master first.
      mix_levels lv = {a->track_fade, a->music_level, a->gain_music, a->gain_effects,
                       a->gain_width, a->gain_balance, a->gain_master};
      u32 o = 2 * (done + i);
      a->mix_clipped += mix_frame(&lv, &music[2 * i], &sting[2 * i], &fb[2 * i], &out[o]);
    }

    a->sample_clock += chunk;
    // Once every note has started, the stinger clock rests at 0, so note starts count from a
    // stinger's first frame.
    if (a->stinger_next >= a->stinger_count) a->stinger_elapsed = 0;
    else a->stinger_elapsed += (i32)chunk;
    done += chunk;
  }
}
