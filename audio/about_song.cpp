// The ABOUT page's song, written cell by cell rather than composed.
#include <cstring>

#include "audio/audio_director.h"

// Pattern 0 is stored in each track's own mask, notes and velocities, and patterns 1 to 7 in its
// extra array (see about_cell). The four-entry offset tables are indexed by the pattern pair p /
// 2.
enum : u32 { ABOUT_TEMPO = 172, ABOUT_VOLUME = 22, ABOUT_PATTERNS = 8 };

// Per-track settings, copied into each song_track by about_song_write.
struct about_head {
  u8 base_note;
  u8 volume;
  int8_t pan;
};
// Indexed by track number. Only tracks 4, 5 and 6 are panned off centre: +16, -28 and +28.
static const about_head about_heads[SONG_TRACKS] = {
    {36, 62, 0}, {39, 46, 0}, {42, 26, 0}, {41, 70, 0}, {72, 50, 16}, {60, 30, -28}, {60, 26, 28}, {60, 24, 0},
};
// Tracks 0..2 play built-in patches 0..2 (the snare with a shorter decay).
static const patch about_bass = {WAVE_SINE, 6, 200, 800, 120, 1300, 0, 0, 20000, FILTER_OFF, 500, 0, 0, 380, 0, 0, 0};
static const patch about_lead = {WAVE_TRIANGLE, 2, 150, 0, 120, 140, 0, 0, 6000, FILTER_LOWPASS, 500, 0, 0, 340, 0, 0, 0};
// Shared by tracks 5 and 6; track 6's copy then gets a detune of -7 so the two pads differ.
static const patch about_pad = {WAVE_SAW, 400, 800, 700, 700, 2700, 0, 0, 1300, FILTER_LOWPASS, 500, 7, 0, 210, 0, 0, 0};
static const patch about_choir = {WAVE_TRIANGLE, 380, 800, 700, 700, 2700, 0, 0, 2200, FILTER_LOWPASS, 500, 0, 0, 230, 0, 0, 0};

// Offsets by pattern pair: the bass on step 0, the lead's eight notes.
static const int8_t about_bass_offsets[4] = {0, -3, -7, -5};
// Steps of the lead's eight notes. Each must stay below 16, because about_cell sets bit 1 << step
// in a 16-bit mask.
static const u8 about_lead_steps[8] = {0, 2, 3, 5, 8, 10, 13, 15};
// Indexed by [p / 2][i]. Row 0 is never read, because the lead is written only for patterns 2 and
// up.
static const int8_t about_lead_offsets[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},  // patterns 0 and 1 have no lead
    {2, 5, 9, 2, 5, 9, 14, 9},
    {-2, 2, 5, -2, 2, 5, 10, 5},
    {0, 4, 7, 0, 4, 7, 12, 7},
};
// The three pads on step 0 of the even patterns 0, 2, 4, 6.
static const int8_t about_pad_offsets[3][4] = {{5, 2, -2, 0}, {9, 5, 2, 4}, {12, 9, 5, 7}};
// Velocities of pad tracks 5, 6 and 7, in that order.
static const u8 about_pad_velocity[3] = {84, 78, 76};

// Writes one cell by setting its step bit in the mask and storing the offset, narrowed to int8_t,
// and the velocity. Pattern 0 goes into the track itself and pattern n into extra[n - 1]. Because
// the bit is ORed in, a second write to the same cell keeps the bit and overwrites the note.
static void about_cell(song* s, u32 track, u32 pattern, u32 step, i32 offset, u8 velocity) {
  song_track* t = &s->tracks[track];
  u16 bit = (u16)(1u << step);
  if (pattern == 0) {
    t->mask |= bit;
    t->notes[step] = (int8_t)offset;
    t->velocities[step] = velocity;
  } else {
    song_pattern* p = &t->extra[pattern - 1];
    p->mask |= bit;
    p->notes[step] = (int8_t)offset;
    p->velocities[step] = velocity;
  }
}

void about_song_write(song* s) {
  // The song must be zeroed first: about_cell only ORs bits in, so any cell not written below
  // stays off.
  std::memset(s, 0, sizeof *s);
  s->tempo = ABOUT_TEMPO;
  s->volume = ABOUT_VOLUME;
  s->pattern_count = ABOUT_PATTERNS;
  for (u32 t = 0; t < SONG_TRACKS; t++) {
    song_track* tr = &s->tracks[t];
    tr->base_note = about_heads[t].base_note;
    tr->volume = about_heads[t].volume;
    tr->pan = about_heads[t].pan;
  }
  // Tracks 0 to 2 take built-in patches 0 to 2; only track 1's decay is changed afterwards.
  patch_preset(&s->tracks[0].patch, 0);
  patch_preset(&s->tracks[1].patch, 1);
  s->tracks[1].patch.decay = 110;
  patch_preset(&s->tracks[2].patch, 2);
  s->tracks[3].patch = about_bass;
  s->tracks[4].patch = about_lead;
  s->tracks[5].patch = about_pad;
  s->tracks[6].patch = about_pad;
  s->tracks[6].patch.detune = -7;
  s->tracks[7].patch = about_choir;

  for (u32 p = 0; p < ABOUT_PATTERNS; p++) {
    about_cell(s, 0, p, 0, 0, 100);
    about_cell(s, 0, p, 10, 0, 92);
    about_cell(s, 1, p, 4, -1, 96);
    about_cell(s, 1, p, 12, -1, 96);
    // Track 2 plays all steps, at velocity 60 on even steps and 40 on odd ones.
    for (u32 step = 0; step < SONG_STEPS; step++) about_cell(s, 2, p, step, 0, step % 2 == 0 ? 60 : 40);
    // For example, pattern 5 is in pair 2, so its bass offset is -7.
    i32 bass = about_bass_offsets[p / 2];
    about_cell(s, 3, p, 0, bass, 100);
    // Odd patterns add a second bass note on step 10. Pattern 7 uses +2 there instead of its
    // pair's offset.
    if (p % 2 == 1) about_cell(s, 3, p, 10, p == 7 ? 2 : bass, 88);
    if (p >= 2)
      for (u32 i = 0; i < 8; i++) {
        u32 step = about_lead_steps[i];
        // The lead notes on steps 0 and 8 are accented at 92; the rest play at 78.
        about_cell(s, 4, p, step, about_lead_offsets[p / 2][i], step == 0 || step == 8 ? 92 : 78);
      }
    // Pads are written only on even patterns. For example, pattern 4 reads column 2, which gives
    // tracks 5 to 7 the offsets -2, 2 and 5.
    if (p % 2 == 0)
      for (u32 k = 0; k < 3; k++) about_cell(s, 5 + k, p, 0, about_pad_offsets[k][p / 2], about_pad_velocity[k]);
  }
}
