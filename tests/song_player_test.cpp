// The song player: the step clock (lengths, the first step, wrapping, no
// drift across render calls), cells (levels, chords, held patches, guards)
// and the transport's start, stop and mute.
#include "audio/song_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/song_composer.h"

namespace {

// One track that plays every step of every pattern with a short patch.
void steady_song(song* s, i32 tempo, i32 patterns) {
  std::memset(s, 0, sizeof *s);
  s->tempo = tempo;
  s->volume = 80;
  s->pattern_count = patterns;
  song_track* t = &s->tracks[0];
  t->base_note = 60;
  t->volume = 100;
  patch_preset(&t->patch, 4);
  for (u32 p = 0; p < SONG_PATTERNS; p++) {
    song_cells c = song_cells_of(t, p);
    *c.mask = 0xFFFF;
    std::memset(c.velocities, 100, SONG_STEPS);
  }
}

std::vector<int16_t> render(song_transport* tr, const song* s, synth* sy, u32 frames) {
  std::vector<int16_t> out(2 * (size_t)frames);
  song_render(tr, s, sy, out.data(), (i32)frames);
  return out;
}

TEST(song_clock, steps_fire_on_the_integer_clock) {
  // Step k fires before the first frame f with f x bpm >= k x 720000, so
  // after rendering `frames` frames the steps fired are those with f < frames.
  const struct {
    i32 tempo;
    u32 frames, steps;
  } cases[] = {
      {120, 1, 1},      {120, 6000, 1},  {120, 6001, 2},   // 6000 frames a step
      {240, 3000, 1},   {240, 3001, 2},                    // 3000
      {300, 3000, 1},   {300, 3001, 2},                    // plays at 240
      {112, 45000, 7},  {112, 45001, 8},                   // 7 steps in exactly 45000
      {20, 18000, 1},   {20, 18001, 2},                    // plays at 40
  };
  static song s;
  static synth sy;
  for (const auto& c : cases) {
    steady_song(&s, c.tempo, 1);
    synth_init(&sy, 1);
    song_transport tr;
    song_transport_reset(&tr);
    song_transport_start(&tr);
    render(&tr, &s, &sy, c.frames);
    EXPECT_EQ(tr.steps, c.steps) << c.tempo << " BPM, " << c.frames << " frames";
    EXPECT_EQ(tr.hits[0], c.steps) << c.tempo;
    EXPECT_EQ(tr.frames, c.frames);
  }
}

TEST(song_clock, first_step_comes_before_the_first_frame) {
  static song s;
  static synth sy;
  steady_song(&s, 120, 4);
  synth_init(&sy, 1);
  song_transport tr;
  song_transport_reset(&tr);
  EXPECT_EQ(tr.accumulator, SONG_STEP_UNITS);
  EXPECT_EQ(tr.step, 15u);
  song_transport_start(&tr);
  std::vector<int16_t> out = render(&tr, &s, &sy, 1);
  EXPECT_EQ(tr.steps, 1u);
  EXPECT_EQ(tr.step, 0u);
  EXPECT_EQ(tr.last_mask, 1u);
  EXPECT_EQ(synth_active_voices(&sy), 1);
}

TEST(song_clock, steps_wrap_at_the_pattern_count) {
  // The step index runs through the patterns in use and back to 0.
  const struct {
    i32 patterns;
    u32 wrap;
  } cases[] = {{2, 32}, {0, 16}, {1, 16}, {16, 256}, {40, 256}};
  static song s;
  static synth sy;
  for (const auto& c : cases) {
    steady_song(&s, 240, c.patterns);
    synth_init(&sy, 1);
    song_transport tr;
    song_transport_reset(&tr);
    song_transport_start(&tr);
    std::vector<u32> seen;
    for (u32 k = 0; k < c.wrap + 2; k++) {
      render(&tr, &s, &sy, 3000);
      seen.push_back(tr.step);
    }
    for (u32 k = 0; k < c.wrap + 2; k++) EXPECT_EQ(seen[k], k % c.wrap) << c.patterns << " patterns, step " << k;
  }
}

TEST(song_clock, render_calls_of_any_length_play_the_same) {
  // The base song for 45000 frames in one call and in ragged pieces: the
  // same samples and the same transport, so nothing drifts at call borders.
  static song s;
  static synth a, b;
  song_base(&s);
  ASSERT_EQ(s.tempo, 112);
  synth_init(&a, 9);
  synth_init(&b, 9);
  song_transport ta, tb;
  song_transport_reset(&ta);
  song_transport_reset(&tb);
  song_transport_start(&ta);
  song_transport_start(&tb);
  std::vector<int16_t> whole = render(&ta, &s, &a, 45000);
  std::vector<int16_t> parts;
  const u32 pieces[] = {1, 799, 6428, 6429, 800, 7, 3000};
  u32 done = 0;
  for (u32 i = 0; done < 45000; i++) {
    u32 n = pieces[i % 7] < 45000 - done ? pieces[i % 7] : 45000 - done;
    std::vector<int16_t> p = render(&tb, &s, &b, n);
    parts.insert(parts.end(), p.begin(), p.end());
    done += n;
  }
  EXPECT_TRUE(whole == parts);
  EXPECT_EQ(ta.steps, 7u);
  // last_mask tells only of the last call's steps.
  EXPECT_EQ(ta.accumulator, tb.accumulator);
  EXPECT_EQ(ta.steps, tb.steps);
  EXPECT_EQ(ta.step, tb.step);
  EXPECT_EQ(ta.frames, tb.frames);
  EXPECT_EQ(std::memcmp(ta.hits, tb.hits, sizeof ta.hits), 0);
  EXPECT_GT(ta.hits[4], 0u);  // the lead played
}

// The voices started on a channel, in slot order.
std::vector<const voice*> voices_on(const synth* s, i32 channel) {
  std::vector<const voice*> v;
  for (const voice& x : s->voices)
    if (x.active && x.channel == channel) v.push_back(&x);
  return v;
}

TEST(song_cells, level_pan_and_chord) {
  static synth sy;
  song_track t = {};
  t.base_note = 100;
  t.pan = 50;
  t.notes[3] = 8;  // note 108, the top of the range
  t.velocities[3] = 150;  // counts as 100
  t.volume = 80;
  patch_preset(&t.patch, 4);  // level 370, no glide

  synth_init(&sy, 1);
  ASSERT_EQ(song_play_cell(&sy, &t, 3, 2), 1);
  std::vector<const voice*> v = voices_on(&sy, 2);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->target_inc, midi_phase_inc[108]);
  // gain = patch level x velocity x volume, split by the pan 0.5.
  EXPECT_FLOAT_EQ(v[0]->gain_l + v[0]->gain_r, 0.37f * 0.8f);
  EXPECT_FLOAT_EQ(v[0]->gain_r / v[0]->gain_l, 3.0f);

  // A chord on note 108: the clamp holds the root only.
  t.chord = 1;
  synth_init(&sy, 1);
  ASSERT_EQ(song_play_cell(&sy, &t, 3, 2), 3);
  v = voices_on(&sy, 2);
  ASSERT_EQ(v.size(), 3u);
  const struct {
    i32 note;
    f32 level, pan;
  } chord[] = {{108, 0.42f, 0.3f}, {111, 0.32f, 0.5f}, {115, 0.32f, 0.7f}};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(v[i]->target_inc, midi_phase_inc[chord[i].note]) << i;
    EXPECT_FLOAT_EQ(v[i]->gain_l + v[i]->gain_r, 0.37f * 0.8f * chord[i].level) << i;
    EXPECT_NEAR(v[i]->gain_r - v[i]->gain_l, (v[i]->gain_l + v[i]->gain_r) * chord[i].pan, 1e-6) << i;
  }
}

TEST(song_cells, a_held_patch_sounds_one_note_and_velocity_0_ends_it) {
  static synth sy;
  song_track t = {};
  t.base_note = 60;
  t.volume = 100;
  t.velocities[0] = t.velocities[1] = 90;
  patch_preset(&t.patch, 5);
  t.patch.gate = 0;  // holds until released
  synth_init(&sy, 1);
  ASSERT_EQ(song_play_cell(&sy, &t, 0, 1), 1);
  ASSERT_EQ(song_play_cell(&sy, &t, 1, 1), 1);
  std::vector<const voice*> v = voices_on(&sy, 1);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->released, 1u);  // the first note makes way
  EXPECT_EQ(v[1]->released, 0u);
  // A cell of velocity 0 starts nothing but still releases: a note-off.
  EXPECT_EQ(song_play_cell(&sy, &t, 2, 1), 0);
  EXPECT_EQ(v[1]->released, 1u);

  // With a gate the notes overlap.
  t.patch.gate = 500;
  synth_init(&sy, 1);
  song_play_cell(&sy, &t, 0, 1);
  song_play_cell(&sy, &t, 1, 1);
  v = voices_on(&sy, 1);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->released + v[1]->released, 0u);
}

TEST(song_cells, trigger_refuses_what_is_out_of_range) {
  static synth sy;
  song_track t = {};
  t.base_note = 60;
  t.volume = 100;
  patch_preset(&t.patch, 4);
  for (u32 p = 0; p < SONG_PATTERNS; p++) std::memset(song_cells_of(&t, p).velocities, 100, SONG_STEPS);
  const struct {
    bool synth_given, track_given;
    i32 step, channel, notes;
  } cases[] = {
      {true, true, 0, 0, 1},    {true, true, 255, 31, 1}, {true, true, 17, -1, 1},
      {false, true, 0, 0, 0},   {true, false, 0, 0, 0},   {true, true, 256, 0, 0},
      {true, true, -1, 0, 0},   {true, true, 0, 32, 0},   {true, true, 0, -2, 0},
  };
  for (const auto& c : cases) {
    synth_init(&sy, 1);
    EXPECT_EQ(song_trigger_cell(c.synth_given ? &sy : nullptr, c.track_given ? &t : nullptr, c.step, c.channel), c.notes)
        << c.step << " on " << c.channel;
  }
}

TEST(song_transport, stop_fades_the_tracks_and_keeps_the_counts) {
  static song s;
  static synth sy;
  steady_song(&s, 240, 1);
  s.tracks[0].patch.gate = 0;
  synth_init(&sy, 1);
  song_transport tr;
  song_transport_reset(&tr);
  song_transport_start(&tr);
  render(&tr, &s, &sy, 3001);
  ASSERT_EQ(tr.steps, 2u);
  synth_note_on_midi(&sy, &s.tracks[0].patch, 50, 9, 1.0f, 0.0f);  // a cue outside the tracks
  song_stop(&tr, &sy);
  EXPECT_EQ(tr.playing, 0u);
  EXPECT_EQ(tr.steps, 0u);
  EXPECT_EQ(tr.step, 15u);
  EXPECT_EQ(tr.accumulator, SONG_STEP_UNITS);
  EXPECT_EQ(tr.frames, 3001u);
  EXPECT_EQ(tr.hits[0], 2u);
  for (const voice& v : sy.voices) {
    if (!v.active) continue;
    EXPECT_EQ(v.fade > 0, v.channel < 8) << v.channel;
  }
  // Stopped, rendering goes on and no step fires: the fades ring out.
  render(&tr, &s, &sy, 3000);
  EXPECT_EQ(tr.steps, 0u);
  EXPECT_EQ(tr.frames, 6001u);
  EXPECT_EQ(voices_on(&sy, 0).size(), 0u);
  EXPECT_EQ(voices_on(&sy, 9).size(), 1u);
}

TEST(song_transport, a_muted_track_plays_nothing) {
  static song s;
  static synth sy;
  steady_song(&s, 240, 1);
  s.tracks[1] = s.tracks[0];
  s.tracks[0].mute = 1;
  synth_init(&sy, 1);
  song_transport tr;
  song_transport_reset(&tr);
  song_transport_start(&tr);
  render(&tr, &s, &sy, 6001);
  EXPECT_EQ(tr.hits[0], 0u);
  EXPECT_EQ(tr.hits[1], 3u);
  EXPECT_EQ(tr.last_mask, 2u);
  EXPECT_EQ(sy.mute_mask, 1u);
  EXPECT_FLOAT_EQ(sy.master_gain, 0.8f);
  s.tracks[0].mute = 0;
  render(&tr, &s, &sy, 3000);
  EXPECT_EQ(sy.mute_mask, 0u);
  EXPECT_EQ(tr.hits[0], 1u);
}

TEST(song_transport, nothing_for_null_pointers_or_no_frames) {
  static song s;
  static synth sy;
  steady_song(&s, 120, 1);
  synth_init(&sy, 1);
  song_transport tr;
  song_transport_reset(&tr);
  song_transport_start(&tr);
  int16_t out[4] = {7, 7, 7, 7};
  song_render(&tr, &s, &sy, out, 0);
  song_render(&tr, &s, &sy, out, -5);
  song_render(&tr, nullptr, &sy, out, 2);
  song_render(&tr, &s, nullptr, out, 2);
  song_render(&tr, &s, &sy, nullptr, 2);
  song_render(nullptr, &s, &sy, out, 2);
  EXPECT_EQ(tr.steps, 0u);
  EXPECT_EQ(tr.frames, 0u);
  EXPECT_EQ(out[0], 7);
}

u32 player_fnv(u32 h, const void* p, size_t n) {
  const u8* b = (const u8*)p;
  for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
  return h;
}

TEST(song_render, every_song_golden) {
  // The first 10 s of every song id as the audio director plays them. The
  // hash is the same on every build that plays the game: the armhf build
  // runs this test too.
  static song s;
  static synth sy;
  static int16_t pcm[2 * 800];
  u32 h = 2166136261u;
  for (u32 id = 0; id < SONG_IDS; id++) {
    song_build(&s, id);
    synth_init(&sy, 0x54574156u);
    song_transport tr;
    song_transport_reset(&tr);
    song_transport_start(&tr);
    for (int b = 0; b < 600; b++) {
      song_render(&tr, &s, &sy, pcm, 800);
      h = player_fnv(h, pcm, sizeof pcm);
    }
  }
  EXPECT_EQ(h, 1279888234u);
}

}  // namespace
