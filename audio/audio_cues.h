// The sounds the audio director plays for game events: the eleven stingers
// (short melodic cues) and the four kinds of feedback voice, each a row of
// notes, timing and patch.
#pragma once
#include "audio/synth.h"

enum : u32 {
  SOUND_EVENTS = 15,
  STINGERS = 11,
  STINGER_NOTES_MAX = 5,
  FEEDBACK_KINDS = 4,
  EVENT_CHANNEL_BASE = 8,  // event e plays on synthesizer channel e + 8
  FEEDBACK_MIN_GAP = 576,  // samples between any two feedback voices
};

// Sound event ids; the names are the audio page's texts.
enum sound_event : u32 {
  SND_LEVEL_UP = 0, SND_CHEST = 1, SND_NOVA = 2, SND_DAMAGE = 3, SND_DEFEAT = 4, SND_REVIVAL = 5,
  SND_BOSS_ARRIVAL = 6, SND_BOSS_DEFEATED = 7, SND_NIGHT_CLEAR = 8, SND_NIGHTFALL = 9, SND_UPGRADE = 10,
  SND_MENU = 11, SND_SHARD = 12, SND_KILL = 13, SND_WEAPON = 14,
};
enum menu_sound_variant : u32 { MENU_MOVE = 0, MENU_CONFIRM = 1, MENU_BACK = 2 };

struct stinger_row {
  i32 priority;
  u8 notes[STINGER_NOTES_MAX];
  u8 count;
  i32 spacing;     // samples between notes
  i32 holdoff_ms;  // feedback voices wait this long
  u32 music_hold;  // holds the music at the stinger level
};
extern const stinger_row stinger_table[STINGERS];

// The one patch every note of stinger id plays (id below 11).
void stinger_patch(u32 id, patch* p);
f32 stinger_velocity(u32 id);

struct feedback_voice {
  i32 note;
  u32 spacing;  // samples before the next voice of the same kind
  patch p;
};
// The voice of feedback event e (11..14) with its argument: the menu variant
// or the weapon id.
void feedback_voice_of(u32 event, u32 arg, feedback_voice* out);
