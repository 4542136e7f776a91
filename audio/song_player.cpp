/*
 * Plays a `song` on a synth. song_render adds the tempo to the transport's clock for each frame,
 * and each time the clock passes one step's worth of units, fire_step plays every unmuted track
 * whose mask has that step, through song_play_cell. song_cells_of finds a pattern's cells wherever
 * they live: pattern 0 is in the track head and patterns 1..15 are in its extra array. A transport
 * is reset or started before rendering, and song_stop rewinds it and clears playing.
 */
#include "audio/song_player.h"

#include <cassert>
#include <cstring>

static const f32 PERCENT = 0.01f;
static const f32 LEVEL_SCALE = 0.0001f;  // velocity percent x volume percent
// A chord cell: a minor triad, the root louder and the upper notes spread.
static const i32 CHORD_THIRD = 3, CHORD_FIFTH = 7;
static const f32 CHORD_ROOT_LEVEL = 0.42f, CHORD_UPPER_LEVEL = 0.32f, CHORD_SPREAD = 0.2f;

static i32 clamp_i32(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

song_cells song_cells_of(song_track* tr, u32 pattern) {
  assert(pattern < SONG_PATTERNS);
  // Past a disabled assert, a pattern out of range wraps instead of running off extra: pattern 17
  // reads pattern 1.
  pattern %= SONG_PATTERNS;
  if (pattern == 0) return {&tr->mask, tr->notes, tr->velocities};
  song_pattern* p = &tr->extra[pattern - 1];
  return {&p->mask, p->notes, p->velocities};
}

song_cells_const song_cells_read(const song_track* tr, u32 pattern) {
  // The cast lets one lookup serve both versions; this path only reads through it.
  song_cells c = song_cells_of(const_cast<song_track*>(tr), pattern);
  return {c.mask, c.notes, c.velocities};
}

void song_transport_reset(song_transport* tr) {
  std::memset(tr, 0, sizeof *tr);
  // A full accumulator makes the first render fire a step before any frame is rendered.
  tr->accumulator = SONG_STEP_UNITS;
  tr->step = SONG_STEPS - 1;
}

void song_transport_start(song_transport* tr) {
  tr->accumulator = SONG_STEP_UNITS;
  // Unlike reset, a start keeps hits and frames.
  tr->steps = 0;
  tr->playing = 1;
  tr->step = SONG_STEPS - 1;
  tr->last_mask = 0;
}

void song_stop(song_transport* tr, synth* s) {
  song_transport_start(tr);
  tr->playing = 0;
  if (!s) return;
  for (u32 t = 0; t < SONG_TRACKS; t++) synth_fade_channel(s, t);
}

i32 song_play_cell(synth* s, const song_track* tr, i32 step, i32 channel) {
  u32 index = (u32)step % SONG_CELLS;
  // Step 37 reads pattern 37 / 16 = 2, cell 5.
  song_cells_const cells = song_cells_read(tr, index / SONG_STEPS);
  u32 c = index % SONG_STEPS;
  i32 note = clamp_i32((i32)tr->base_note + cells.notes[c], SONG_NOTE_MIN, SONG_NOTE_MAX);
  i32 velocity = cells.velocities[c] > 100 ? 100 : cells.velocities[c];
  i32 volume = tr->volume > 100 ? 100 : tr->volume;
  // Both percents are capped at 100, so level tops out at 1.0. Velocity 80 and volume 50 give 4000
  // x 0.0001 = 0.4.
  f32 level = (f32)(velocity * volume) * LEVEL_SCALE;
  f32 pan = (f32)clamp_i32(tr->pan, -100, 100) * PERCENT;
  // The copy is clamped, so the stored patch stays as written and only clamped values reach the
  // synth.
  patch p = tr->patch;
  patch_clamp(&p);
  // A held patch sounds until released: the new cell ends the track's note.
  if (p.gate == 0) synth_release_channel(s, (u32)channel);
  if (!tr->chord) return synth_note_on_midi(s, &p, note, channel, level, pan) >= 0 ? 1 : 0;
  i32 started = 0;
  // The root plays at 0.42 of level, panned 0.2 left. The third plays at 0.32 in the centre, and
  // the fifth at 0.32, panned 0.2 right. A note counts only if the synth started it.
  started += synth_note_on_midi(s, &p, note, channel, level * CHORD_ROOT_LEVEL, pan - CHORD_SPREAD) >= 0;
  started += synth_note_on_midi(s, &p, note + CHORD_THIRD, channel, level * CHORD_UPPER_LEVEL, pan) >= 0;
  started += synth_note_on_midi(s, &p, note + CHORD_FIFTH, channel, level * CHORD_UPPER_LEVEL, pan + CHORD_SPREAD) >= 0;
  return started;
}

i32 song_trigger_cell(synth* s, const song_track* tr, i32 step, i32 channel) {
  // The bounds are checked here because song_play_cell trusts its caller.
  if (!s || !tr || step < 0 || step >= (i32)SONG_CELLS || channel < -1 || channel >= (i32)SYNTH_CHANNELS) return 0;
  return song_play_cell(s, tr, step, channel);
}

static void fire_step(song_transport* tr, const song* sg, synth* s) {
  // Only the used patterns loop. With pattern_count 4 there are 64 cells, so step 63 wraps to 0. A
  // count outside 1..16 is clamped.
  u32 cells = (u32)clamp_i32(sg->pattern_count, 1, SONG_PATTERNS) * SONG_STEPS;
  // The first step after a start is 0, whatever step held.
  tr->step = tr->steps == 0 ? 0 : (tr->step + 1) % cells;
  tr->steps++;
  u32 pattern = tr->step / SONG_STEPS, bit = 1u << (tr->step % SONG_STEPS);
  for (u32 t = 0; t < SONG_TRACKS; t++) {
    const song_track* track = &sg->tracks[t];
    if (track->mute || !(*song_cells_read(track, pattern).mask & bit)) continue;
    song_play_cell(s, track, (i32)tr->step, (i32)t);
    // The hit is counted even if no note started.
    tr->hits[t]++;
    tr->last_mask |= 1u << t;
  }
}

void song_render(song_transport* tr, const song* sg, synth* s, int16_t* out, i32 frames) {
  if (!tr || !sg || !s || !out || frames < 1) return;
  u32 bpm = (u32)clamp_i32(sg->tempo, SONG_TEMPO_MIN, SONG_TEMPO_MAX);
  s->master_gain = (f32)clamp_i32(sg->volume, 0, 100) * PERCENT;
  // last_mask is cleared once per call, so it gathers every track played on any step fired during
  // this call.
  tr->last_mask = 0;
  // Mute is reapplied on every call, so a track's flag reaches the synth at once.
  for (u32 t = 0; t < SONG_TRACKS; t++) synth_mute_channel(s, t, sg->tracks[t].mute != 0);
  if (!tr->playing) {
    // A stopped transport still renders the synth, so notes already sounding play out.
    synth_render(s, out, frames);
    tr->frames += (u64)frames;
    return;
  }
  u32 done = 0, total = (u32)frames;
  while (done < total) {
    while (tr->accumulator >= SONG_STEP_UNITS) {
      tr->accumulator -= SONG_STEP_UNITS;
      fire_step(tr, sg, s);
    }
    // Frames until the next step, rounded up: the step fires before the
    // first frame at which the clock has reached it.
    u32 n = (SONG_STEP_UNITS - tr->accumulator + bpm - 1) / bpm;
    // A step that falls past this call's end fires at the start of the next call.
    if (n > total - done) n = total - done;
    // out holds two samples per frame.
    synth_render(s, out + 2 * done, (i32)n);
    tr->accumulator += bpm * n;
    done += n;
  }
  tr->frames += (u64)frames;
}
