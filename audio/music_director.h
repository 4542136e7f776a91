// The music director: plays a night's adaptive music from the three layer
// songs of its style (plain, elite, boss) on a synth of its own. Four axes
// shape the mix: the night's intensity (night time / 900 s), the elite
// weight, the boss weight and the dawn weight; from them come the tempo, a
// gain and low-pass cutoff per track on an 8-channel bus, and the lead's
// patch. Layers change on bar lines only. It also reads the night schedule
// ahead to say how dangerous the next seconds are.
#pragma once
#include <cstddef>

#include "audio/song_player.h"
#include "audio/synth.h"
#include "platform/base_types.h"

struct game_state;

enum : u32 {
  MUSIC_LAYERS = 3,        // plain, elite, boss
  MUSIC_CONTROL_FRAMES = 32,  // frames between two evaluations of the mix
  MUSIC_SYNTH_SEED = 0x54574156,  // "TWAV"
};
enum music_mode : u32 { MUSIC_PLAIN = 0, MUSIC_ELITE = 1, MUSIC_BOSS = 2 };

// A smoothstep fade from `from` to `to` over length samples from start; a
// length of 0 is `to` at once.
struct music_fade {
  double from, to;
  u64 start, length;
};

struct music_director {
  struct synth synth;
  mix_bus bus;
  struct song songs[MUSIC_LAYERS];
  music_fade elite, boss, hold;
  u64 clock;             // samples rendered
  u64 last_mode_change;  // clock of the last applied mode change
  u64 step_down_at;      // clock at which a lower requested mode applies; 0 none
  u64 dawn_start;
  u64 intensity_start, intensity_length;  // the intensity ramp, linear
  u64 pattern_change_step;                // step at which the layer last switched
  u64 lead_notes;
  u64 last_lead_step;
  i64 step;           // steps fired, -1 before the first
  double step_phase;  // steps owed, 1.0 at the start
  double tempo, tempo_step;  // BPM, and its change per frame within a control block
  double intensity_from, intensity_to;
  double dawn_tempo;  // the tempo when the dawn began
  double tempo_floor;
  u32 style;  // night 0..4
  u32 requested_mode, applied_mode;
  u32 layer;       // the layer song sounding
  u32 block_left;  // frames to the next control block
  u32 adaptive;
  u32 dawn_started, dawn_done;
  i32 lead_note;
  u32 boss_hold;
  u32 peak_voices;
  patch lead_patch;  // the patch last given to the lead
};

// One evaluation of the axes.
struct music_mix {
  double gain[SONG_TRACKS];
  double cutoff[SONG_TRACKS];  // Hz
  double master;
};

struct music_snapshot {
  double tempo, baseline_tempo, intensity, elite_weight, boss_weight, dawn_weight, lead_cutoff, position,
      tempo_floor;
  u64 clock, step, pattern_change_step, lead_notes, last_lead_step;
  u32 layer, requested_mode, voices, peak_voices, dawn_done;
  i32 lead_note;
  u32 boss_hold;
  patch lead_patch;
};

// The director's state of the axes at one clock.
struct music_axes {
  double tempo, intensity, elite, boss, dawn;
};

// The pure functions of the axes.
double music_tempo_for(double intensity, double elite, double boss);
void music_mix_axes(music_mix* m, u32 style, double intensity, double elite, double boss, double dawn);
// The same, ignoring a null record or a style above 4.
void music_mix_axes_checked(music_mix* m, u32 style, double intensity, double elite, double boss, double dawn);
void music_lead_patch(patch* p, u32 style, double intensity, double elite, double boss);

// The director.
void music_init(music_director* d, u32 stage, u32 mode, u32 adaptive, double night_seconds);
void music_set_boss_hold(music_director* d, i32 on);
void music_set_tempo_floor(music_director* d, double bpm);
// Once per tick.
void music_director_update(music_director* d, u32 mode, u32 adaptive, double night_seconds);
void music_begin_dawn(music_director* d);
// Interleaved float stereo.
void music_director_render(music_director* d, f32* out, i32 frames);
void music_director_snapshot(music_director* d, music_snapshot* s);

// The look-ahead: 0 calm, 1 an elite or THE WARDEN, 2 a boss.
i32 music_danger_level(const game_state* g, f32 lead_seconds);
i32 music_event_danger(u32 kind, u32 enemy);
// The tempo a fight already fought this night holds the music at; 0 none.
double music_encounter_floor(const game_state* g);

// The building blocks, open for the tests.
double music_fade_value(const music_fade* f, u64 t);
// Starts a fade toward target at t unless it already aims there.
void music_fade_toward(music_fade* f, double target, u64 t);
void music_apply_mode(music_director* d, u32 mode);
music_axes music_mix_state(const music_director* d, music_mix* mix, u64 t);
double music_intensity_at(const music_director* d, u64 t);
