// Sections: the axes (tempo table, mix, lead patch); fades; the director's
// start, weights and tempo, modes and bar lines, the boss hold, the tempo
// floor, the dawn, its step clock and lead; the look-ahead at the night
// schedule and the encounter floor; determinism.
#include "audio/music_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/layer_arranger.h"
#include "audio/song_composer.h"
#include "game/game_state.h"
#include "game/nights.h"

namespace {

// ---------------------------------------------------------------------------
// The axes.

TEST(music_axes, tempo_table) {
  const struct {
    double i, e, b, bpm;
  } cases[] = {
      {0, 0, 0, 96},     {0.25, 0, 0, 106}, {0.5, 0, 0, 116},   {1, 0, 0, 128},   {1, 1, 0, 140},
      {1, 0, 1, 148},    {0.5, 1, 1, 136},  {2, 0, 0, 128},     {-1, 0, 0, 96},   {0.75, 0, 0, 122},
      {0, 1, 1, 116},    // elite and boss together add 20, not 32
      {1, 1, 1, 148},    {0, 0.5, 0, 102},  {0, 3, 0, 108},     {0, 0, -2, 96},   {0, std::nan(""), 0, 96},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(music_tempo_for(c.i, c.e, c.b), c.bpm) << c.i << ", " << c.e << ", " << c.b;
}

TEST(music_axes, mix_gains_and_cutoffs) {
  const struct {
    double i, e, b, d;
    u32 track;
    double gain, cutoff;
  } cases[] = {
      {0, 0, 0, 0, 0, 0.78 * 0.58, 3000},  // cutoff 10000 x 3000 / 10000
      {0, 0, 0, 0, 4, 1.0, 1600},          // the lead: style 0's cutoff at intensity 0
      {1, 0, 0, 0, 2, 0.64, 8500},
      {1, 1, 0, 0, 0, 1.24, 12000},
      {1, 1, 0, 0, 4, 1.0, 4200},
      {1, 0, 1, 0, 1, 1.66, 18000},
      {1, 0, 1, 0, 4, 1.0, 7000},
      {1, 0, 0, 1, 0, 0.0, 1200},
      {1, 0, 0, 1, 3, 0.112, 600},
      {1, 0, 0, 1, 4, 0.92, 1400},
      {0, 0, 0, 1, 3, 0.112 * 0.75, 600 * 700.0 / 2200},
      {0.5, 0.5, 0, 0, 6, (1.02 + (0.96 - 1.02) * 0.5) * (0.94 + 0.06 * 0.5), 5500 * (1100 + 4400 * 0.5) / 5500},
      {2, -1, 0, 0, 2, 0.64, 8500},  // axes clamped to 0..1
  };
  for (const auto& c : cases) {
    music_mix m;
    music_mix_axes(&m, 0, c.i, c.e, c.b, c.d);
    EXPECT_NEAR(m.gain[c.track], c.gain, 1e-12) << c.i << c.e << c.b << c.d << " track " << c.track;
    EXPECT_NEAR(m.cutoff[c.track], c.cutoff, 1e-9) << c.i << c.e << c.b << c.d << " track " << c.track;
    EXPECT_EQ(m.master, 0.88);
  }
  // The lead's cutoff per style at intensity 1 and at the boss.
  const double lead[5][2] = {{2200, 7000}, {3600, 9500}, {1400, 4200}, {2600, 7800}, {2100, 6200}};
  for (u32 style = 0; style < 5; style++) {
    music_mix m;
    music_mix_axes(&m, style, 1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(m.cutoff[4], lead[style][0]) << style;
    music_mix_axes(&m, style, 1, 0, 1, 0);
    EXPECT_DOUBLE_EQ(m.cutoff[4], lead[style][1]) << style;
  }
  // An unknown style reads style 0; the checked form leaves the record.
  music_mix a, b;
  music_mix_axes(&a, 0, 0.3, 0, 0, 0);
  music_mix_axes(&b, 9, 0.3, 0, 0, 0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  std::memset(&b, 0x11, sizeof b);
  music_mix_axes_checked(&b, 5, 0.3, 0, 0, 0);
  for (size_t k = 0; k < sizeof b; k++) ASSERT_EQ(((const u8*)&b)[k], 0x11);
  music_mix_axes_checked(nullptr, 0, 0, 0, 0, 0);
}

TEST(music_axes, lead_patch) {
  const struct {
    u32 style;
    double i, e, b;
    patch p;
  } cases[] = {
      // Decay, release and gate x 1.06 at intensity 0: 243.8, 180.2, 254.4.
      {0, 0, 0, 0, {1, 4, 244, 80, 180, 254, 0, 0, 20000, 0, 500, 0, 0, 430, 0, 0, 0}},
      {0, 1, 0, 1, {1, 2, 130, 140, 100, 150, 0, 0, 20000, 0, 500, 0, 0, 528, 0, 0, 0}},
      // Halves round away from zero: gate 162.5, duty 277.5; level 418.75.
      {2, 1, 0.5, 0.5, {3, 2, 115, 190, 85, 163, 0, 0, 20000, 0, 278, 0, 0, 419, 0, 0, 0}},
      {1, 5, 1, 0, {0, 1, 180, 95, 130, 190, 0, 0, 20000, 0, 500, 9, 0, 450, 0, 0, 0}},
      {3, -4, 0, 0, {0, 5, 318, 95, 212, 297, 0, 0, 20000, 0, 500, 1200, 0, 460, 0, 0, 0}},
      {4, 0.5, 0, 0, {6, 3, 216, 160, 134, 237, 0, 0, 20000, 0, 500, 0, 0, 650, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    patch p;
    std::memset(&p, 0x7F, sizeof p);
    music_lead_patch(&p, c.style, c.i, c.e, c.b);
    for (u32 f = 0; f < PATCH_FIELDS; f++)
      EXPECT_EQ(patch_get(&p, f), patch_get(&c.p, f)) << "style " << c.style << " i " << c.i << " field " << f;
  }
  music_lead_patch(nullptr, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Fades.

TEST(music_fades, smoothstep_halfway_and_the_lengths) {
  music_fade f = {0, 0, 0, 0};
  music_fade_toward(&f, 1.0, 1000);
  EXPECT_EQ(f.length, 144000u);  // rising: 3 s
  EXPECT_DOUBLE_EQ(music_fade_value(&f, 1000), 0.0);
  EXPECT_DOUBLE_EQ(music_fade_value(&f, 1000 + 72000), 0.5);
  EXPECT_DOUBLE_EQ(music_fade_value(&f, 1000 + 36000), 0.15625);  // x = 1/4
  EXPECT_DOUBLE_EQ(music_fade_value(&f, 1000 + 144000), 1.0);
  EXPECT_DOUBLE_EQ(music_fade_value(&f, 999999), 1.0);
  // Aiming where it already aims does not restart it.
  music_fade_toward(&f, 1.0, 50000);
  EXPECT_EQ(f.start, 1000u);
  // Falling from the value it has reached: 7 s.
  music_fade_toward(&f, 0.0, 1000 + 144000);
  EXPECT_EQ(f.length, 336000u);
  EXPECT_DOUBLE_EQ(music_fade_value(&f, 1000 + 144000 + 168000), 0.5);
  // Turning mid-way starts from the current value.
  music_fade_toward(&f, 1.0, 1000 + 144000 + 168000);
  EXPECT_DOUBLE_EQ(f.from, 0.5);
  EXPECT_EQ(f.length, 144000u);
  music_fade zero = {0.3, 0.7, 5, 0};
  EXPECT_DOUBLE_EQ(music_fade_value(&zero, 5), 0.7);
}

// ---------------------------------------------------------------------------
// The director.

music_director* director() {
  static music_director d;
  return &d;
}

void render(music_director* d, u32 frames) {
  static std::vector<f32> out;
  out.assign(2 * 800, 0.0f);
  while (frames > 0) {
    u32 n = frames < 800 ? frames : 800;
    music_director_render(d, out.data(), (i32)n);
    frames -= n;
  }
}

music_snapshot snap(music_director* d) {
  music_snapshot s;
  music_director_snapshot(d, &s);
  return s;
}

TEST(music_director, start_follows_the_night_clock) {
  music_director* d = director();
  const struct {
    u32 stage, mode, adaptive;
    double seconds, baseline, intensity;
    u32 requested;
  } cases[] = {
      {0, 0, 1, 450, 116, 0.5, 0}, {1, 1, 1, 900, 128, 1.0, 1}, {2, 2, 1, 1800, 128, 1.0, 2},
      {3, 2, 0, 900, 96, 0.0, 0},  {7, 5, 1, 0, 96, 0.0, 0},    {4, 1, 1, -30, 96, 0.0, 1},
  };
  for (const auto& c : cases) {
    music_init(d, c.stage, c.mode, c.adaptive, c.seconds);
    music_snapshot s = snap(d);
    EXPECT_DOUBLE_EQ(s.baseline_tempo, c.baseline) << c.stage;
    EXPECT_DOUBLE_EQ(s.intensity, c.intensity) << c.stage;
    EXPECT_EQ(s.requested_mode, c.requested) << c.stage;
    EXPECT_EQ(d->style, c.stage < 5 ? c.stage : 0u);
    EXPECT_EQ(s.boss_hold, 1u);
    // Before the first step the position is 0, not a step of -1.
    EXPECT_EQ(s.position, 0.0);
    EXPECT_EQ(s.step, 0u);
    EXPECT_EQ(d->step, -1);
    // The weights start at 0 and rise toward the mode.
    EXPECT_EQ(s.elite_weight, 0.0);
    EXPECT_EQ(s.boss_weight, 0.0);
  }
  // The three layers are the arranged layers of the style's base song.
  music_init(d, 2, 0, 1, 0);
  static song base, layer;
  song_style_base(&base, 2);
  EXPECT_EQ(std::memcmp(&d->songs[0], &base, sizeof base), 0);
  song_layer_arrange(&layer, &base, 2, 2);
  EXPECT_EQ(std::memcmp(&d->songs[2], &layer, sizeof layer), 0);
  EXPECT_FLOAT_EQ(d->synth.master_gain, (f32)base.volume / 100.0f);
}

TEST(music_director, weights_and_tempo_of_an_encounter) {
  music_director* d = director();
  music_init(d, 0, 0, 1, 900);
  render(d, 800);
  EXPECT_DOUBLE_EQ(snap(d).tempo, 128.0);
  music_director_update(d, 1, 1, 900);
  render(d, 72000);
  EXPECT_NEAR(snap(d).elite_weight, 0.5, 1e-12);
  EXPECT_NEAR(snap(d).tempo, 134.0, 1e-9);
  render(d, 72000);
  EXPECT_DOUBLE_EQ(snap(d).elite_weight, 1.0);
  EXPECT_DOUBLE_EQ(snap(d).tempo, 140.0);
  // A boss on top: the boss weight rises, the elite falls, the tempo holds
  // at the ceiling.
  music_director_update(d, 2, 1, 900);
  render(d, 144000);
  music_snapshot s = snap(d);
  EXPECT_DOUBLE_EQ(s.boss_weight, 1.0);
  EXPECT_GT(s.elite_weight, 0.0);
  EXPECT_LT(s.elite_weight, 1.0);
  EXPECT_DOUBLE_EQ(s.tempo, 148.0);
  EXPECT_EQ(s.layer, 2u);
  // The lead's cutoff comes from the mix.
  music_mix m;
  music_mix_axes(&m, 0, 1.0, s.elite_weight, s.boss_weight, 0);
  EXPECT_DOUBLE_EQ(s.lead_cutoff, m.cutoff[4]);
  // Once the elite has faded, the lead's notes take the boss patch.
  render(d, 192000);
  s = snap(d);
  EXPECT_DOUBLE_EQ(s.elite_weight, 0.0);
  patch want;
  music_lead_patch(&want, 0, 1.0, 0.0, 1.0);
  EXPECT_GT(s.lead_notes, 0u);
  EXPECT_EQ(std::memcmp(&s.lead_patch, &want, sizeof want), 0);
}

// Renders until the layer sounding changes; returns the clock then.
u64 render_until_layer(music_director* d, u32 layer, u32 limit) {
  static f32 out[64];
  for (u32 n = 0; n < limit && d->layer != layer; n++) music_director_render(d, out, 32);
  return d->clock;
}

TEST(music_director, a_lower_mode_waits_and_layers_change_on_bar_lines) {
  music_director* d = director();
  // A boss leaves 1 s into the fight: the layer drops no sooner than 3 s
  // after the last change, and on a bar line.
  music_init(d, 1, 2, 1, 600);
  render_until_layer(d, 2, 10000);
  EXPECT_EQ(d->pattern_change_step % 16, 0u);
  render(d, 48000 - (u32)d->clock);
  music_director_update(d, 0, 1, 601);
  EXPECT_EQ(d->requested_mode, 0u);
  EXPECT_EQ(d->applied_mode, 2u);
  EXPECT_EQ(d->step_down_at, 144000u);
  u64 at = render_until_layer(d, 0, 100000);
  EXPECT_GT(at, 144000u);
  EXPECT_EQ(d->pattern_change_step % 16, 0u);
  EXPECT_EQ(d->layer, 0u);

  // A request long after the last change still waits 1 s; a return to the
  // applied mode cancels it; a higher one applies at once.
  music_init(d, 1, 1, 1, 600);
  render(d, 200000);
  music_director_update(d, 0, 1, 604);
  EXPECT_EQ(d->step_down_at, 248000u);
  music_director_update(d, 1, 1, 604);
  EXPECT_EQ(d->step_down_at, 0u);
  EXPECT_EQ(d->applied_mode, 1u);
  music_director_update(d, 2, 1, 604);
  EXPECT_EQ(d->applied_mode, 2u);
  EXPECT_EQ(d->last_mode_change, 200000u);
  // Modes above 2, or with adaptive music off, count as 0.
  music_director_update(d, 7, 1, 604);
  EXPECT_EQ(d->requested_mode, 0u);
  music_init(d, 1, 0, 1, 600);
  music_director_update(d, 2, 0, 604);
  EXPECT_EQ(d->requested_mode, 0u);
  EXPECT_EQ(d->applied_mode, 0u);
  EXPECT_DOUBLE_EQ(snap(d).intensity, 600.0 / 900.0);  // the ramp runs from the start's value
}

TEST(music_director, intensity_ramps_toward_the_night_clock) {
  music_director* d = director();
  music_init(d, 0, 0, 1, 450);
  music_director_update(d, 0, 1, 450.0 + 900 * 0.004);  // a small step: 800 samples
  EXPECT_EQ(d->intensity_length, 800u);
  render(d, 400);
  EXPECT_NEAR(snap(d).intensity, 0.502, 1e-12);
  render(d, 400);
  EXPECT_NEAR(snap(d).intensity, 0.504, 1e-12);
  music_director_update(d, 0, 1, 900);  // a jump: 1 s
  EXPECT_EQ(d->intensity_length, 48000u);
  render(d, 48000);
  EXPECT_DOUBLE_EQ(snap(d).intensity, 1.0);
  music_director_update(d, 0, 0, 900);  // adaptive off: toward 0
  render(d, 48000);
  EXPECT_DOUBLE_EQ(snap(d).intensity, 0.0);
}

TEST(music_director, boss_hold_keeps_the_fight_tempo) {
  music_director* d = director();
  for (int hold = 0; hold <= 1; hold++) {
    music_init(d, 0, 2, 1, 600);
    music_set_boss_hold(d, hold);
    render(d, 4 * 48000);
    EXPECT_DOUBLE_EQ(snap(d).tempo, 140.0);  // 120 + 20 at 600 s
    music_director_update(d, 0, 1, 600);
    render(d, 15 * 48000);
    music_snapshot s = snap(d);
    EXPECT_DOUBLE_EQ(s.boss_weight, 0.0);
    EXPECT_DOUBLE_EQ(s.tempo, hold ? 140.0 : 120.0) << hold;
    EXPECT_DOUBLE_EQ(s.tempo_floor, 140.0);
    // The step clock runs at that tempo: four steps a beat.
    double before = s.position;
    render(d, 48000);
    EXPECT_NEAR(snap(d).position - before, (hold ? 140.0 : 120.0) * 4 / 60, 1e-6) << hold;
  }
}

TEST(music_director, tempo_floor_and_boss_hold_are_set_before_the_first_frame) {
  music_director* d = director();
  const struct {
    double bpm, floor;
  } cases[] = {{90, 96}, {200, 148}, {130, 130}, {std::nan(""), 0}, {-5, 0}, {0, 0},
               {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) {
    music_init(d, 0, 0, 1, 0);
    music_set_tempo_floor(d, c.bpm);
    EXPECT_EQ(d->tempo_floor, c.floor) << c.bpm;
  }
  music_init(d, 0, 0, 1, 0);
  music_set_tempo_floor(d, 140);
  music_set_tempo_floor(d, 120);  // the floor only rises
  EXPECT_EQ(d->tempo_floor, 140.0);
  EXPECT_DOUBLE_EQ(snap(d).tempo, 140.0);  // held from the start
  music_set_boss_hold(d, 0);  // before the first frame: at once
  EXPECT_DOUBLE_EQ(snap(d).tempo, 96.0);
  music_set_boss_hold(d, 1);
  render(d, 1);
  music_set_tempo_floor(d, 148);  // too late
  EXPECT_EQ(d->tempo_floor, 140.0);
  music_set_boss_hold(d, 0);  // after it: a fade
  EXPECT_EQ(d->hold.length, 336000u);
  EXPECT_EQ(d->boss_hold, 0u);
  // Not adaptive: no hold at all.
  music_init(d, 0, 0, 0, 0);
  music_set_boss_hold(d, 1);
  music_set_tempo_floor(d, 140);
  EXPECT_DOUBLE_EQ(snap(d).tempo, 96.0);
}

TEST(music_director, dawn_glides_to_100_and_falls_silent) {
  music_director* d = director();
  music_init(d, 1, 1, 1, 890);
  music_set_tempo_floor(d, 130);
  render(d, 4 * 48000);
  music_begin_dawn(d);
  music_snapshot s = snap(d);
  EXPECT_EQ(d->dawn_start, 4u * 48000);
  EXPECT_EQ(s.requested_mode, 0u);
  EXPECT_EQ(s.tempo_floor, 0.0);
  double intensity = s.intensity;
  music_director_update(d, 2, 1, 900);  // ignored from now on
  EXPECT_EQ(d->requested_mode, 0u);
  music_begin_dawn(d);  // once only
  EXPECT_EQ(d->dawn_start, 4u * 48000);

  render(d, 288000);
  EXPECT_DOUBLE_EQ(snap(d).dawn_weight, 1.0);
  render(d, 480000 - 288000);
  s = snap(d);
  EXPECT_NEAR(s.tempo, 100.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.intensity, intensity);
  EXPECT_EQ(s.dawn_done, 0u);
  // The master fades between 17 and 20 s; from 960000 samples on, zeros.
  music_mix mix;
  music_mix_state(d, &mix, d->dawn_start + 17 * 48000);
  EXPECT_DOUBLE_EQ(mix.master, 0.88);
  music_mix_state(d, &mix, d->dawn_start + 37 * 24000);
  EXPECT_DOUBLE_EQ(mix.master, 0.44);
  render(d, 960000 - 480000 - 400);
  std::vector<f32> out(2 * 800, 1.0f);
  music_director_render(d, out.data(), 800);
  for (u32 i = 800; i < 1600; i++) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(d->clock, d->dawn_start + 960000);
  EXPECT_EQ(snap(d).dawn_done, 1u);
  std::fill(out.begin(), out.end(), 1.0f);
  music_director_render(d, out.data(), 800);
  for (f32 v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(d->clock, d->dawn_start + 960000);
}

TEST(music_director, step_clock_and_guards) {
  music_director* d = director();
  music_init(d, 0, 0, 0, 0);  // 96 BPM throughout
  std::vector<f32> out(2, 0.0f);
  music_director_render(d, out.data(), 1);
  EXPECT_EQ(d->step, 0);  // step 0 fired before the first frame
  EXPECT_EQ(d->lead_notes, 1u);
  EXPECT_EQ(d->lead_note, 74);
  render(d, 48000 - 1);
  EXPECT_NEAR(snap(d).position, 48000 * 96.0 / 720000, 1e-6);
  EXPECT_EQ(snap(d).step, 6u);
  EXPECT_GT(snap(d).peak_voices, 0u);
  u64 clock = d->clock;
  music_director_render(d, nullptr, 10);
  music_director_render(d, out.data(), 0);
  music_director_render(nullptr, out.data(), 10);
  EXPECT_EQ(d->clock, clock);
}

// ---------------------------------------------------------------------------
// The look-ahead.

game_state* in_night(u32 stage, f32 tl, u32 ev_next) {
  static game_state g;
  std::memset(&g, 0, sizeof g);
  g.screen = SCREEN_RUN;
  g.rmode = RMODE_PLAYING;
  g.stage = stage;
  g.tl = tl;
  g.ev_next = ev_next;
  return &g;
}

TEST(music_danger, event_danger_by_kind_and_enemy) {
  const struct {
    u32 kind, enemy;
    i32 danger;
  } cases[] = {{5, 1, 1}, {5, 30, 1}, {6, 11, 1}, {6, 12, 2}, {6, 22, 2}, {6, 23, 2}, {6, 28, 2}, {6, 33, 2},
               {6, 13, 0}, {6, 5, 0}, {2, 12, 0}, {0, 10, 0}, {9, 26, 0}};
  for (const auto& c : cases) EXPECT_EQ(music_event_danger(c.kind, c.enemy), c.danger) << c.kind << "/" << c.enemy;
}

TEST(music_danger, looks_ahead_in_the_schedule) {
  // Night 0: row 2 an elite at 150 s, row 6 THE WARDEN at 300 s, row 13 THE
  // HOLLOW KING at 600 s; night 1 row 12 THE PALE STAG; night 4 row 8 THE
  // FRUITBEARER.
  const struct {
    u32 stage;
    f32 tl;
    u32 ev_next, run_mode;
    f32 lead;
    i32 danger;
  } cases[] = {
      {0, 296, 6, 0, 4, 1},  {0, 295, 6, 0, 4, 0},  {0, 292, 6, 1, 4, 1},   // QUICK: 4 s look 8 s ahead
      {0, 291, 6, 1, 4, 0},  {0, 292, 6, 0, 20, 1}, {0, 291, 6, 0, 20, 0},  // at most 8 s
      {0, 596, 13, 0, 4, 2}, {0, 146, 2, 0, 4, 1},  {0, 140, 2, 0, 9, 0},
      {0, 10, 1, 0, 8, 0},   {1, 597, 12, 0, 4, 2}, {4, 597, 8, 0, 4, 2},
      {0, 590, 12, 0, 8, 0},  // 570 s is a field, 600 s still too far
      {0, 592, 12, 0, 8, 2},
      {0, 900, 23, 0, 4, 0},  {0, 900, 40, 0, 4, 0},
  };
  for (const auto& c : cases) {
    game_state* g = in_night(c.stage, c.tl, c.ev_next);
    g->run_mode = c.run_mode;
    EXPECT_EQ(music_danger_level(g, c.lead), c.danger) << c.stage << " at " << c.tl << " row " << c.ev_next;
  }
}

TEST(music_danger, running_jobs_and_guards) {
  game_state* g = in_night(0, 10, 1);
  g->jobs = 1;
  g->night_job[0] = night_job{EV_BOSS, 12, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(music_danger_level(g, 4), 2);
  g->night_job[0].done = 1;  // placed: no danger
  EXPECT_EQ(music_danger_level(g, 4), 0);
  g->night_job[0] = night_job{EV_ELITE, 40, 1, 0, 0, 0, 0, 0, 0, 0};  // not an enemy id
  EXPECT_EQ(music_danger_level(g, 4), 0);
  g->night_job[3] = night_job{EV_ELITE, 5, 1, 0, 0, 0, 0, 0, 0, 0};
  g->jobs = 3;
  EXPECT_EQ(music_danger_level(g, 4), 0);
  g->jobs = 9;  // at most the four jobs there are
  EXPECT_EQ(music_danger_level(g, 4), 1);
  // The schedule is not read while the event director is off: jobs only.
  g->tl = 596;
  g->ev_next = 13;
  for (int sw = 0; sw < 3; sw++) {
    g->no_director = sw == 0;
    g->legacy = sw == 1;
    g->stress = sw == 2;
    EXPECT_EQ(music_danger_level(g, 4), 1) << sw;
  }
  g->no_director = g->legacy = g->stress = 0;
  EXPECT_EQ(music_danger_level(g, 4), 2);

  const struct {
    const char* what;
    void (*change)(game_state*);
    f32 lead;
  } guards[] = {
      {"paused", [](game_state* x) { x->overlay = OVERLAY_PAUSED; }, 4},
      {"level-up", [](game_state* x) { x->rmode = RMODE_LEVELUP; }, 4},
      {"title", [](game_state* x) { x->screen = SCREEN_TITLE; }, 4},
      {"stage 5", [](game_state* x) { x->stage = 5; }, 4},
      {"dawn", [](game_state* x) { x->dawn = 1; }, 4},
      {"cleared", [](game_state* x) { x->cleared = 1; }, 4},
      {"died", [](game_state* x) { x->died = 1; }, 4},
      {"night clock NaN", [](game_state* x) { x->tl = std::nanf(""); }, 4},
      {"no look-ahead", [](game_state*) {}, 0},
      {"look-ahead NaN", [](game_state*) {}, std::nanf("")},
      {"look-ahead infinite", [](game_state*) {}, std::numeric_limits<f32>::infinity()},
  };
  for (const auto& c : guards) {
    game_state* x = in_night(0, 596, 13);
    c.change(x);
    EXPECT_EQ(music_danger_level(x, c.lead), 0) << c.what;
  }
  EXPECT_EQ(music_danger_level(nullptr, 4), 0);
}

TEST(music_danger, encounter_floor_of_the_fights_fought) {
  // Night 0: THE WARDEN at 300 s (row 6), THE HOLLOW KING at 600 s (row 13).
  const double boss_600 = 140.0;                   // music_tempo_for(600 / 900, 0, 1)
  const double warden_300 = 96 + 40 / 3.0 + 12.0;  // music_tempo_for(300 / 900, 1, 0)
  const struct {
    f32 tl;
    u32 ev_next, boss_kills, warden_kills, rmode;
    double floor;
  } cases[] = {
      {700, 14, 1, 0, RMODE_PLAYING, boss_600}, {700, 14, 2, 1, RMODE_LEVELUP, boss_600},
      {700, 14, 1, 1, RMODE_PLAYING, warden_300}, {700, 13, 1, 0, RMODE_PLAYING, 0},
      {500, 14, 1, 0, RMODE_PLAYING, 0},  // a row not yet reached by the clock
      {700, 0, 1, 1, RMODE_PLAYING, 0},   {700, 14, 1, 0, RMODE_DYING, 0},
      {700, 14, 1, 0, RMODE_RESULTS, 0},  {700, 99, 1, 0, RMODE_PLAYING, boss_600},
  };
  for (const auto& c : cases) {
    game_state* g = in_night(0, c.tl, c.ev_next);
    g->boss_kills = c.boss_kills;
    g->warden_kills = c.warden_kills;
    g->rmode = c.rmode;
    EXPECT_NEAR(music_encounter_floor(g), c.floor, 1e-9) << c.tl << " row " << c.ev_next;
  }
  game_state* g = in_night(0, 700, 14);
  g->boss_kills = 1;
  g->cleared = 1;
  EXPECT_EQ(music_encounter_floor(g), 0.0);
  g = in_night(7, 700, 14);
  g->boss_kills = 1;
  EXPECT_EQ(music_encounter_floor(g), 0.0);
  EXPECT_EQ(music_encounter_floor(nullptr), 0.0);
}

// ---------------------------------------------------------------------------
// Determinism.

u32 fnv(u32 h, const void* p, size_t n) {
  const u8* b = (const u8*)p;
  for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
  return h;
}

// Every style through a scripted night: start, an elite, a boss, its end,
// the dawn. The same bytes on every build that plays the game.
u32 scripted_night(u32 style) {
  music_director* d = director();
  music_init(d, style, 0, 1, 200);
  music_set_boss_hold(d, 1);
  music_set_tempo_floor(d, 110);
  static f32 out[2 * 800];
  u32 h = 2166136261u;
  for (u32 tick = 0; tick < 1500; tick++) {
    u32 mode = tick >= 300 && tick < 600 ? 1 : tick >= 600 && tick < 900 ? 2 : 0;
    if (tick == 1200) music_begin_dawn(d);
    music_director_update(d, mode, 1, 200.0 + tick / 60.0);
    music_director_render(d, out, 800);
    h = fnv(h, out, sizeof out);
  }
  return h;
}

TEST(music_determinism, songs_and_directors_golden) {
  u32 h = 2166136261u;
  static song s;
  for (u32 id = 0; id < SONG_IDS; id++) {
    song_build(&s, id);
    h = fnv(h, &s, sizeof s);
  }
  EXPECT_EQ(h, 1221873537u) << "every song";
  const u32 golden[5] = {3106101635u, 3270669351u, 1365096299u, 3731937450u, 1356932595u};
  for (u32 style = 0; style < 5; style++) {
    u32 a = scripted_night(style);
    EXPECT_EQ(a, scripted_night(style)) << style;
    EXPECT_EQ(a, golden[style]) << "style " << style;
  }
}

}  // namespace
