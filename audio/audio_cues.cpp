/*
 * Holds the fixed data for the director's cues and builds patches from it. stinger_table gives
 * each of the eleven stingers its priority, notes, note spacing, feedback holdoff and music-hold
 * flag. stinger_patch builds the one patch all of a stinger's notes share: a built-in preset, then
 * optionally the shared change list, then the row's own changes, each applied through patch_set.
 * feedback_voice_of builds the note, spacing and patch for the menu, shard, kill and weapon events
 * from a six-row table, with weapon-specific overrides.
 */
#include "audio/audio_cues.h"

// Indexed by stinger id in sound_event order. Only the first count notes of each row are played.
// play_stinger compares priorities: a stinger of lower priority cannot replace one that still has
// notes to start.
const stinger_row stinger_table[STINGERS] = {
    {3, {74, 77, 81, 86}, 4, 3600, 350, 1},       // LEVEL UP
    {3, {74, 81, 89}, 3, 4800, 500, 1},           // CHEST REWARD
    {1, {38, 50}, 2, 1800, 180, 0},               // NOVA
    {0, {38}, 1, 1800, 140, 0},                   // DAMAGE TAKEN
    {6, {81, 77, 74, 62}, 4, 7200, 2000, 1},      // DEFEAT
    {5, {62, 69, 74, 81, 86}, 5, 6500, 1000, 1},  // REVIVAL
    {4, {38, 45, 50}, 3, 6000, 1000, 1},          // BOSS ARRIVAL
    {4, {62, 65, 69, 74}, 4, 4800, 700, 1},       // BOSS DEFEATED
    {6, {74, 81, 86, 93}, 4, 6500, 1500, 1},      // NIGHT CLEAR
    {2, {50, 57, 62}, 3, 6000, 700, 1},           // NIGHTFALL
    {0, {74, 81}, 2, 2880, 120, 0},               // UPGRADE CONFIRM
};

// How each stinger's patch is made: a built-in patch, the changes every
// stinger on patch 7 shares (when `common`), then its own changes.
struct patch_change {
  // A PF_ field id, handed to patch_set together with value.
  u8 field;
  int16_t value;
};
// Rows 0 and 10 use all ten change slots.
enum { STINGER_CHANGES_MAX = 10 };
// base is the built-in patch number, common selects the shared changes, and n is how many change
// entries are used.
struct stinger_patch_row {
  u8 base;
  u8 common;
  u8 n;
  patch_change change[STINGER_CHANGES_MAX];
};
// Applied before a row's own changes, so the row's own values win. For example, row 0 sets sustain
// to 100 here and then to 60.
static const patch_change stinger_common[] = {
    {PF_LEVEL, 450}, {PF_DECAY, 160}, {PF_SUSTAIN, 100}, {PF_RELEASE, 220}, {PF_GATE, 160},
};
// Indexed by stinger id, in the same order as stinger_table.
static const stinger_patch_row stinger_patches[STINGERS] = {
    {7, 1, 10, {{PF_WAVE, 1}, {PF_ATTACK, 4}, {PF_SUSTAIN, 60}, {PF_CUTOFF, 2600}, {PF_FILTER, 1}, {PF_DETUNE, 0},
                {PF_LEVEL, 260}, {PF_DECAY, 120}, {PF_RELEASE, 100}, {PF_GATE, 140}}},
    {7, 1, 0, {}},
    {3, 0, 6, {{PF_LEVEL, 450}, {PF_GLIDE_SEMITONES, 19}, {PF_GLIDE_MS, 80}, {PF_RELEASE, 120}, {PF_GATE, 260},
               {PF_NOISE, 120}}},
    {3, 0, 5, {{PF_LEVEL, 450}, {PF_GLIDE_SEMITONES, 19}, {PF_GLIDE_MS, 80}, {PF_RELEASE, 120}, {PF_GATE, 70}}},
    {7, 1, 3, {{PF_WAVE, 1}, {PF_RELEASE, 500}, {PF_GATE, 240}}},
    {7, 1, 2, {{PF_RELEASE, 500}, {PF_GATE, 260}}},
    {5, 0, 4, {{PF_ATTACK, 20}, {PF_RELEASE, 350}, {PF_GATE, 400}, {PF_LEVEL, 400}}},
    {7, 1, 0, {}},
    {7, 1, 2, {{PF_RELEASE, 500}, {PF_GATE, 260}}},
    {5, 0, 4, {{PF_ATTACK, 20}, {PF_RELEASE, 350}, {PF_GATE, 400}, {PF_LEVEL, 400}}},
    {7, 1, 10, {{PF_WAVE, 1}, {PF_ATTACK, 4}, {PF_SUSTAIN, 60}, {PF_CUTOFF, 2600}, {PF_FILTER, 1}, {PF_DETUNE, 0},
                {PF_LEVEL, 220}, {PF_DECAY, 45}, {PF_RELEASE, 45}, {PF_GATE, 55}}},
};

void stinger_patch(u32 id, patch* p) {
  // An id of 11 or more falls back to row 0 instead of reading past the table.
  const stinger_patch_row* row = &stinger_patches[id < STINGERS ? id : 0];
  patch_preset(p, row->base);
  if (row->common)
    for (const patch_change& c : stinger_common) patch_set(p, c.field, c.value);
  for (u32 i = 0; i < row->n; i++) patch_set(p, row->change[i].field, row->change[i].value);
}

// Level up and upgrade confirm play at 0.4; every other stinger plays at 0.5.
f32 stinger_velocity(u32 id) { return id == SND_LEVEL_UP || id == SND_UPGRADE ? 0.4f : 0.5f; }

// A feedback voice's note, patch values and spacing in samples. Row 5's note of 0 is always
// replaced with a weapon note.
struct feedback_row {
  i32 note;
  i32 wave, attack, decay, release, gate, cutoff, level;
  u32 spacing;
};
// Menu move, confirm, back; shard; enemy defeat; weapon fire (its note,
// waveform and cutoff depend on the weapon).
static const feedback_row feedback_rows[6] = {
    {62, 1, 2, 24, 20, 28, 2600, 300, 2160},
    {69, 1, 2, 32, 20, 38, 2600, 300, 2160},
    {57, 1, 2, 24, 20, 28, 2600, 300, 2160},
    {86, 1, 3, 34, 28, 38, 3200, 300, 3360},
    {50, 0, 2, 20, 18, 22, 1800, 260, 4800},
    {0, 1, 2, 22, 18, 25, 2200, 260, 4080},
};
// Indexed by weapon id modulo 8.
static const u8 weapon_notes[8] = {50, 57, 74, 62, 69, 81, 77, 45};

// Row 3 is the default, so shard ticks and any unlisted event use it. Menu events choose row 1 or
// 2 for confirm or back, and row 0 for everything else. Kills use row 4 and weapons use row 5.
void feedback_voice_of(u32 event, u32 arg, feedback_voice* out) {
  u32 row = 3;
  if (event == SND_MENU) row = (arg == MENU_CONFIRM || arg == MENU_BACK) ? arg : (u32)MENU_MOVE;
  else if (event == SND_KILL) row = 4;
  else if (event == SND_WEAPON) row = 5;
  const feedback_row* r = &feedback_rows[row];
  // The patch starts zeroed, so fields not set below stay 0. Sustain, filter and duty are the same
  // for every row.
  patch p = {};
  p.wave = r->wave;
  p.attack = r->attack;
  p.decay = r->decay;
  p.sustain = 35;
  p.release = r->release;
  p.gate = r->gate;
  p.cutoff = r->cutoff;
  p.filter = FILTER_LOWPASS;
  p.duty = 500;
  p.level = r->level;
  out->note = r->note;
  // For example, weapon arg 9 gives w = 1, which plays note 57 with a sine wave.
  if (event == SND_WEAPON) {
    u32 w = arg % 8;
    out->note = weapon_notes[w];
    if (w == 1 || w == 3 || w == 7) p.wave = WAVE_SINE;
    if (w == 5) p.cutoff = 3600;
  }
  out->spacing = r->spacing;
  out->p = p;
}
