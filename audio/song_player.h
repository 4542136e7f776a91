// The song player: an 8-track step sequence (`song`) played on a synth. A
// transport counts steps at the song's tempo, four to a beat, on an integer
// clock that cannot drift: 720000 units a step, the tempo added per frame.
// The synth renders in runs between steps, so no work is done per frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/synth.h"
#include "platform/base_types.h"

enum : u32 {
  SONG_TRACKS = 8,
  SONG_PATTERNS = 16,
  SONG_STEPS = 16,                            // steps of a pattern
  SONG_CELLS = SONG_PATTERNS * SONG_STEPS,    // step indexes 0..255
  SONG_STEP_UNITS = 720000,                   // clock units of one step
  SONG_TEMPO_MIN = 40,
  SONG_TEMPO_MAX = 240,
  SONG_NOTE_MIN = 12,
  SONG_NOTE_MAX = 108,
};

// Patterns 1..15 of a track.
struct song_pattern {
  u16 mask;  // bit s: step s plays
  i8 notes[SONG_STEPS];
  u8 velocities[SONG_STEPS];
};
static_assert(sizeof(song_pattern) == 34);

struct song_track {
  u16 mask;  // pattern 0's steps that play
  u8 mute;
  u8 volume;     // 0..100
  u8 base_note;  // MIDI note each cell's offset is added to
  i8 pan;        // -100..100
  i8 notes[SONG_STEPS];
  u8 velocities[SONG_STEPS];
  u8 chord;  // non-zero: each cell a minor triad
  u8 reserved;
  struct patch patch;
  song_pattern extra[SONG_PATTERNS - 1];  // patterns 1..15
  u16 reserved2;
};
static_assert(offsetof(song_track, notes) == 6);
static_assert(offsetof(song_track, velocities) == 22);
static_assert(offsetof(song_track, chord) == 38);
static_assert(offsetof(song_track, patch) == 40);
static_assert(offsetof(song_track, extra) == 108);
static_assert(offsetof(song_track, reserved2) == 618);
static_assert(sizeof(song_track) == 620);

struct song {
  i32 tempo;   // BPM, played clamped to 40..240
  i32 volume;  // 0..100: the synth's master gain
  song_track tracks[SONG_TRACKS];  // track t plays on synth channel t
  i32 pattern_count;               // 1..16 used
};
static_assert(offsetof(song, tracks) == 8);
static_assert(sizeof(song) == 4972);

struct song_transport {
  u32 accumulator;  // a step fires when it reaches SONG_STEP_UNITS
  u32 steps;        // fired since the start
  u64 frames;       // rendered through this transport
  u32 playing;
  u32 step;  // current step index; 15 at the start so that the first is 0
  u32 hits[SONG_TRACKS];
  u32 last_mask;  // bit t: track t played at the last step
};
static_assert(offsetof(song_transport, frames) == 8);
static_assert(offsetof(song_transport, hits) == 24);
static_assert(offsetof(song_transport, last_mask) == 56);

void song_transport_reset(song_transport* tr);
void song_transport_start(song_transport* tr);
// Stops and fades the eight track channels.
void song_stop(song_transport* tr, synth* s);
// Interleaved signed 16-bit stereo; nothing for a null pointer or frames < 1.
void song_render(song_transport* tr, const song* sg, synth* s, int16_t* out, i32 frames);
// Plays the cell at step index 0..255 of a track now on channel; returns the
// notes started (0..3).
i32 song_play_cell(synth* s, const song_track* tr, i32 step, i32 channel);
// The same for outside callers: a null pointer, a step outside 0..255 or a
// channel outside -1..31 plays nothing.
i32 song_trigger_cell(synth* s, const song_track* tr, i32 step, i32 channel);

// The mask, offsets and velocities of pattern p (0..15) of a track, wherever
// the pattern lives: pattern 0 in the track head, the others after the patch.
// The pattern is asserted to be 0..15; past the assert, p mod 16 is read.
struct song_cells {
  u16* mask;
  i8* notes;
  u8* velocities;
};
struct song_cells_const {
  const u16* mask;
  const i8* notes;
  const u8* velocities;
};
song_cells song_cells_of(song_track* tr, u32 pattern);
song_cells_const song_cells_read(const song_track* tr, u32 pattern);
