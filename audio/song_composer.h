// The song composer: fills `song` records for the 23 music tracks and for
// the music director. Everything grows from four hand-written songs: the
// title (0), the cleared night (5), defeat (6) and the base song (1) whose
// melody, drums and bass every night shares. A night's style re-orchestrates
// the base; the layer arranger makes its plain, elite and boss layers; the
// night tracks are snapshots of those layers at fixed mix axes. The same id
// always builds the same bytes.
#pragma once
#include "audio/song_player.h"

enum : u32 {
  SONG_IDS = 23,      // song_build: ids 0..22
  MUSIC_STYLES = 5,   // one per night
  SONG_BASE_ID = 1,
  SONG_BASE_TEMPO = 112,
  // Track roles, the same in every song.
  ROLE_KICK = 0, ROLE_SNARE = 1, ROLE_HAT = 2, ROLE_BASS = 3, ROLE_LEAD = 4, ROLE_ANSWER = 5, ROLE_PAD_LOW = 6,
  ROLE_PAD_HIGH = 7,
  // Patterns 8..11 of every base song are its breakdown.
  BREAKDOWN_FIRST = 8, BREAKDOWN_LAST = 11,
};

// Builds song id 0..22; other ids and a null song build nothing.
void song_build(song* s, u32 id);
// The hand-written songs 0, 1, 5 and 6; other ids build nothing.
void song_compose(song* s, u32 id);
void song_base(song* s);
// The base song re-orchestrated for night style 0..4.
void song_style_base(song* s, u32 style);
// The night track of a style (0..4) and layer (0..3: plain, after nightfall,
// elite, boss).
void song_variant(song* s, u32 style, u32 layer);
// Replaces tracks 0..3 of s by the base song's drums and bass, the bass moved
// onto the style's roots, and fits s to the base tempo. Nothing unless s and
// base are two records, base is the 112 BPM 16-pattern base song and s has 16
// patterns at 40..240 BPM.
void song_style_merge(song* s, const song* base);
// Attack, decay, release and gate scaled by tempo / 112.
void patch_scale_times(patch* p, i32 tempo);
// "ONE SMALL LIGHT" .. for ids 0..22, else null.
const char* song_title(u32 id);

// Editing primitives.
// A cell of a note (stored as the offset from the track's base note).
void song_set_cell(song* s, u32 track, u32 pattern, u32 step, i32 note, u8 velocity);
// Base note, volume, pan and a patch of the given fields, low-pass, duty 500,
// everything else 0.
void song_set_track(song_track* t, i32 base_note, i32 volume, i32 pan, i32 wave, i32 attack, i32 decay, i32 sustain,
                    i32 release, i32 gate, i32 cutoff, i32 level);
// A cell of note on every step of mask, the steps of accent at accent_velocity.
void song_fill_mask(song* s, u32 track, u32 pattern, i32 note, u16 mask, u16 accent, u8 accent_velocity,
                    u8 velocity);
// Every played lead cell again on the answer track three steps later,
// transposed.
void song_echo_lead(song* s, i32 transpose, u8 velocity);
void song_get_pattern(song_pattern* out, const song_track* t, u32 pattern);
