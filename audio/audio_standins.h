// Stand-ins for the parts of the audio engine not built yet, with their
// final signatures: the song player and composer, and the music director.
// Each goes when its component lands.
#pragma once
#include <cstdint>

#include "audio/synth.h"
#include "platform/base_types.h"

struct game_state;

// ---- Song player and composer --------------------------------------------------
// The record layouts are final; only the functions stand in.
struct song_pattern {
  u16 mask;
  i8 notes[16];
  u8 velocities[16];
};
struct song_track {
  u16 mask;  // pattern 0's steps that play
  u8 mute;
  u8 volume;
  u8 base_note;
  i8 pan;
  i8 notes[16];
  u8 velocities[16];
  u8 chord;
  u8 reserved;
  struct patch patch;
  song_pattern extra[15];  // patterns 1..15
  u16 reserved2;
};
enum : u32 { SONG_TRACKS = 8, SONG_PATTERNS = 16, SONG_STEPS = 16 };
struct song {
  i32 tempo;
  i32 volume;
  song_track tracks[SONG_TRACKS];
  i32 pattern_count;
};
struct song_transport {
  u32 accumulator;
  u32 steps;
  u64 frames;
  u32 playing;
  u32 step;
  u32 hits[SONG_TRACKS];
  u32 last_mask;
};
void song_transport_reset(song_transport* tr);
void song_transport_start(song_transport* tr);
void song_stop(song_transport* tr, synth* s);
void song_render(song_transport* tr, const song* sg, synth* s, int16_t* out, i32 frames);
void song_build(song* sg, u32 id);

// ---- Music director ----------------------------------------------------------
struct music_director {
  struct synth synth;
  mix_bus bus;
  u64 clock;
  u64 dawn_start;
  u32 dawn_started, dawn_done;
  u32 boss_hold;
};
struct music_snapshot {
  double tempo, baseline_tempo, intensity, elite_weight, boss_weight, dawn_weight, lead_cutoff, position, tempo_floor;
  u64 clock, step, pattern_change_step, lead_notes, last_lead_step;
  u32 layer, requested_mode, voices, peak_voices, dawn_done;
  i32 lead_note;
  u32 boss_hold;
  patch lead_patch;
};
void music_init(music_director* d, u32 stage, u32 mode, u32 adaptive, double night_seconds);
void music_set_boss_hold(music_director* d, i32 on);
void music_set_tempo_floor(music_director* d, double bpm);
void music_director_update(music_director* d, u32 mode, u32 adaptive, double night_seconds);
void music_begin_dawn(music_director* d);
void music_director_render(music_director* d, f32* out, i32 frames);
void music_director_snapshot(music_director* d, music_snapshot* s);
i32 music_danger_level(const game_state* g, f32 lead_seconds);
double music_encounter_floor(const game_state* g);
