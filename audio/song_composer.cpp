// Sections: titles; editing primitives; instruments and lead rows; the four
// hand-written songs; night styles; the merge onto the base; variants and
// song_build.
#include "audio/song_composer.h"

#include <cassert>
#include <cstring>
#include <initializer_list>

#include "audio/layer_arranger.h"
#include "audio/music_director.h"
#include "audio/music_rounding.h"

// LEAD_PAIRS is the width of one lead_row. BAR_MS_AT_1_BPM divided by a tempo gives a bar's length
// in whole ms; for example, 240000 / 112 truncates to 2142.
enum : u32 {
  LEAD_PAIRS = 6,
  ECHO_DELAY = 3,        // steps from a lead cell to its answer
  STYLE_3_ECHO_DELAY = 5,
  SONG_VOLUME = 80,
  START_VOLUME = 60,     // every track before the instruments are set
  DUTY_DEFAULT = 500,
  BAR_MS_AT_1_BPM = 240000,  // four beats
  BASS_GATE_MAX = 165,   // ms, the base rhythm's bass once merged
  BASS_RELEASE_MAX = 80,
};
// write_lead uses LEAD_ON_BEAT for a note that starts on a step divisible by 4, and LEAD_OFF_BEAT
// for every other step.
static const u8 LEAD_ON_BEAT = 100, LEAD_OFF_BEAT = 87;

static i32 min_i32(i32 a, i32 b) { return a < b ? a : b; }
static i32 max_i32(i32 a, i32 b) { return a > b ? a : b; }
// The range is inclusive at both ends. compose_base, answer_line and style_build all use it to
// thin or soften the breakdown patterns.
static int in_breakdown(u32 p) { return p >= BREAKDOWN_FIRST && p <= BREAKDOWN_LAST; }

// ---------------------------------------------------------------------------
// Titles.

static const char* const song_titles[SONG_IDS] = {
    "ONE SMALL LIGHT", "MOTEFLOW", "THE DARK CLOSES", "AGAINST THE SWARM", "ECLIPSE HEART", "AFTER THE NIGHT",
    "A FALLING EMBER", "RIME LANTERN", "WHITE HORIZON", "THE PACK DRAWS NEAR", "ANTLERS IN THE MIST",
    "CRIMSON ORBIT", "RED TIDE", "REVENANT MARCH", "THE MOON HUNGERS", "TWO SHORES, ONE BELL",
    "THE CURRENT REMEMBERS", "CORDS ACROSS THE CROSSING", "STILL LISTENING", "BORROWED SAP",
    "ROOTS SEEKING GROUND", "THE LIVING TRELLIS", "NOTHING LEAVES THE ROOT",
};

// Any id at or past SONG_IDS gives nullptr rather than a title.
const char* song_title(u32 id) { return id < SONG_IDS ? song_titles[id] : nullptr; }

// ---------------------------------------------------------------------------
// Editing primitives.

void song_set_cell(song* s, u32 track, u32 pattern, u32 step, i32 note, u8 velocity) {
  // The assert stops debug builds on a bad index. In builds without asserts, the check below makes
  // the call do nothing instead of writing out of range.
  assert(s && track < SONG_TRACKS && pattern < SONG_PATTERNS && step < SONG_STEPS);
  if (!s || track >= SONG_TRACKS || pattern >= SONG_PATTERNS || step >= SONG_STEPS) return;
  song_track* t = &s->tracks[track];
  song_cells c = song_cells_of(t, pattern);
  // Notes are stored as an i8 offset from the track's base_note, so base_note must be set before
  // cells are written. For example, note 81 on a lead based at 74 is stored as 7.
  c.notes[step] = (i8)(note - (i32)t->base_note);
  c.velocities[step] = velocity;
  *c.mask = (u16)(*c.mask | (1u << step));
}

// Starts from a zeroed patch, so glide, detune and noise are cleared. The filter is always
// FILTER_LOWPASS and the duty DUTY_DEFAULT. A caller that wants other values must set them after
// this call, as set_instrument does.
void song_set_track(song_track* t, i32 base_note, i32 volume, i32 pan, i32 wave, i32 attack, i32 decay, i32 sustain,
                    i32 release, i32 gate, i32 cutoff, i32 level) {
  if (!t) return;
  t->base_note = (u8)base_note;
  t->volume = (u8)volume;
  t->pan = (i8)pan;
  patch p = {};
  p.wave = wave;
  p.attack = attack;
  p.decay = decay;
  p.sustain = sustain;
  p.release = release;
  p.gate = gate;
  p.cutoff = cutoff;
  p.filter = FILTER_LOWPASS;
  p.duty = DUTY_DEFAULT;
  p.level = level;
  t->patch = p;
}

// Writes one note on every step whose mask bit is set, using accent_velocity where the accent bit
// is also set. For example, mask 0x0141 with accent 0x0101 plays steps 0, 6 and 8, with steps 0
// and 8 accented.
void song_fill_mask(song* s, u32 track, u32 pattern, i32 note, u16 mask, u16 accent, u8 accent_velocity,
                    u8 velocity) {
  for (u32 step = 0; step < SONG_STEPS; step++)
    if (mask & (1u << step))
      song_set_cell(s, track, pattern, step, note, (accent & (1u << step)) ? accent_velocity : velocity);
}

// Clamps pattern_count into 1..SONG_PATTERNS, so a zero or oversized count still gives a usable
// loop length.
static u32 patterns_used(const song* s) {
  return s->pattern_count < 1 ? 1 : s->pattern_count > (i32)SONG_PATTERNS ? SONG_PATTERNS : (u32)s->pattern_count;
}

// Every played lead cell again on the answer track delay steps later, the
// pattern index wrapping at the pattern count.
static void echo_lead(song* s, u32 delay, i32 transpose, u8 velocity) {
  // The lead's cells are read and the answer's are written. Cells already on the answer track
  // stay, and an echo landing on one overwrites it.
  const song_track* lead = &s->tracks[ROLE_LEAD];
  u32 patterns = patterns_used(s);
  for (u32 p = 0; p < patterns; p++) {
    song_cells_const c = song_cells_read(lead, p);
    for (u32 step = 0; step < SONG_STEPS; step++) {
      if (!(*c.mask & (1u << step))) continue;
      // Counts in absolute steps so the echo can cross a pattern line. With delay 3, step
      // SONG_STEPS-2 of the last pattern becomes absolute P*SONG_STEPS+1, and the modulo sends it
      // to step 1 of pattern 0.
      u32 at = p * SONG_STEPS + step + delay;
      // The note is rebuilt as an absolute pitch from the lead's base_note, so it stays right when
      // the answer track has a different base_note.
      song_set_cell(s, ROLE_ANSWER, at / SONG_STEPS % patterns, at % SONG_STEPS,
                    (i32)lead->base_note + c.notes[step] + transpose, velocity);
    }
  }
}

// The public form always uses the standard ECHO_DELAY of 3 steps and ignores a null song.
void song_echo_lead(song* s, i32 transpose, u8 velocity) {
  if (s) echo_lead(s, ECHO_DELAY, transpose, velocity);
}

void song_get_pattern(song_pattern* out, const song_track* t, u32 pattern) {
  // On a null argument or an out-of-range pattern, *out is left untouched.
  if (!out || !t || pattern >= SONG_PATTERNS) return;
  song_cells_const c = song_cells_read(t, pattern);
  out->mask = *c.mask;
  std::memcpy(out->notes, c.notes, sizeof out->notes);
  std::memcpy(out->velocities, c.velocities, sizeof out->velocities);
}

// ---------------------------------------------------------------------------
// Instruments and lead rows.

// A track's head and patch. A negative gate is that many ms less than a bar.
struct instrument {
  // Holds the song_set_track arguments first, then the patch fields song_set_track resets, which
  // set_instrument copies over afterwards.
  i32 base_note, volume, pan, wave, attack, decay, sustain, release, gate, cutoff, level;
  i32 glide_semitones, glide_ms, filter, duty, detune, noise;
};

static void set_instrument(song_track* t, const instrument* in, i32 bar_ms) {
  // Ties a negative gate to the bar. For example, a pad gate of -220 at 112 BPM becomes 2142 - 220
  // = 1922 ms.
  i32 gate = in->gate < 0 ? bar_ms + in->gate : in->gate;
  song_set_track(t, in->base_note, in->volume, in->pan, in->wave, in->attack, in->decay, in->sustain, in->release,
                 gate, in->cutoff, in->level);
  // These lines must follow song_set_track, which has just zeroed these fields and set the filter
  // and duty to defaults.
  t->patch.glide_semitones = in->glide_semitones;
  t->patch.glide_ms = in->glide_ms;
  t->patch.filter = in->filter;
  t->patch.duty = in->duty;
  t->patch.detune = in->detune;
  t->patch.noise = in->noise;
}

// Integer division, so the bar length in ms is truncated.
static i32 bar_ms(i32 tempo) { return (i32)BAR_MS_AT_1_BPM / tempo; }

// The standard set of every hand-written song.
static const instrument standard_set[SONG_TRACKS] = {
    // base vol pan wave atk dec  sus  rel gate cutoff level glide   filt duty det noise
    {31, 43, 0, 0, 1, 100, 0, 25, 130, 20000, 620, 24, 45, 0, 500, 0, 0},      // kick
    {42, 27, -5, 5, 1, 48, 0, 15, 60, 2800, 320, 0, 0, 2, 500, 0, 0},          // snare
    {42, 17, 20, 4, 1, 12, 0, 8, 18, 6500, 190, 0, 0, 2, 500, 0, 0},           // hat
    {38, 58, 0, 1, 6, 180, 240, 75, 220, 1000, 370, 0, 0, 1, 500, 0, 0},       // bass
    {74, 62, -12, 1, 3, 180, 100, 160, 230, 5800, 430, 0, 0, 1, 500, 0, 0},    // lead
    {74, 25, 34, 1, 5, 160, 80, 200, 190, 3600, 330, 0, 0, 1, 500, 0, 0},      // answer
    {62, 29, -28, 1, 180, 700, 550, 450, -220, 1600, 320, 0, 0, 1, 500, 0, 0}, // pad
    {69, 22, 28, 2, 240, 750, 500, 500, -220, 1000, 230, 0, 0, 1, 500, 5, 0},  // pad
};

static void song_instruments(song* s) {
  // Reads s->tempo for the negative gates, so the tempo must be set before this is called, as
  // song_compose does.
  for (u32 t = 0; t < SONG_TRACKS; t++) set_instrument(&s->tracks[t], &standard_set[t], bar_ms(s->tempo));
}

// Per pattern up to six {note, length in steps}; a length of 0 ends the
// row, a note of 0 is a rest.
struct lead_pair {
  // A note of 0 is a rest, and a length of 0 ends the row early.
  u8 note, length;
};
typedef lead_pair lead_row[LEAD_PAIRS];

// Each row's lengths add up to at most one pattern. Rests still advance the step. For example,
// base_lead row 0 puts 74 on step 0 at velocity 100, and 81, 76 and 77 on steps 3, 6 and 10 at
// velocity 87, then rests from step 12.
static void write_lead(song* s, const lead_row* rows, u32 patterns) {
  for (u32 p = 0; p < patterns; p++) {
    u32 step = 0;
    for (u32 i = 0; i < LEAD_PAIRS && rows[p][i].length > 0; i++) {
      // Fires when a row starts a note past the pattern's last step.
      assert(step < SONG_STEPS);
      u8 velocity = step % 4 == 0 ? LEAD_ON_BEAT : LEAD_OFF_BEAT;
      if (rows[p][i].note) song_set_cell(s, ROLE_LEAD, p, step, rows[p][i].note, velocity);
      step += rows[p][i].length;
    }
  }
}

// Two pad notes on step 0 of one pattern.
static void pads_at(song* s, u32 p, u8 low, u8 high, u8 low_velocity, u8 high_velocity) {
  // Both pad tracks sound from the bar's first step, and their long gates carry the chord through
  // the pattern.
  song_set_cell(s, ROLE_PAD_LOW, p, 0, low, low_velocity);
  song_set_cell(s, ROLE_PAD_HIGH, p, 0, high, high_velocity);
}

// A drum written with this pitch is stored at offset 0, so its sound depends only on the track's
// patch.
static i32 note_of(const song* s, u32 track) { return s->tracks[track].base_note; }

// ---------------------------------------------------------------------------
// The four hand-written songs.

static const lead_row base_lead[16] = {
    {{74, 3}, {81, 3}, {76, 4}, {77, 2}, {0, 4}}, {{0, 4}, {77, 2}, {76, 2}, {74, 4}, {0, 4}},
    {{70, 4}, {74, 2}, {77, 4}, {0, 6}},          {{0, 4}, {72, 3}, {74, 3}, {76, 2}, {0, 4}},
    {{74, 3}, {81, 3}, {76, 4}, {77, 2}, {0, 4}}, {{0, 4}, {79, 2}, {77, 2}, {76, 4}, {0, 4}},
    {{77, 4}, {81, 2}, {76, 4}, {0, 6}},          {{0, 4}, {79, 4}, {74, 2}, {0, 6}},
    {{79, 6}, {0, 2}, {81, 4}, {0, 4}},           {{77, 6}, {0, 10}},
    {{74, 4}, {0, 2}, {72, 4}, {0, 6}},           {{0, 8}, {69, 4}, {0, 4}},
    {{86, 3}, {81, 3}, {76, 4}, {77, 2}, {0, 4}}, {{0, 4}, {77, 2}, {76, 2}, {74, 4}, {0, 4}},
    {{72, 4}, {74, 2}, {76, 4}, {0, 6}},          {{0, 4}, {77, 2}, {76, 2}, {74, 4}, {0, 4}},
};
static const u8 base_bass[16] = {38, 38, 34, 36, 38, 34, 33, 36, 31, 31, 34, 36, 38, 33, 36, 38};
static const u8 base_pads[16][2] = {
    {65, 76}, {65, 76}, {62, 69}, {62, 67}, {65, 76}, {62, 69}, {65, 72}, {62, 67},
    {58, 69}, {58, 69}, {62, 69}, {62, 67}, {65, 76}, {65, 72}, {62, 67}, {62, 69},
};

// Song 1, the base of all night music.
static void compose_base(song* s) {
  // The echo is written first, so the answer line follows the lead three steps behind at velocity
  // 68 with no transposition.
  write_lead(s, base_lead, 16);
  song_echo_lead(s, 0, 68);
  const i32 kick = note_of(s, ROLE_KICK), snare = note_of(s, ROLE_SNARE), hat = note_of(s, ROLE_HAT);
  for (u32 p = 0; p < 16; p++) {
    i32 bass = base_bass[p];
    if (!in_breakdown(p)) {
      pads_at(s, p, base_pads[p][0], base_pads[p][1], 82, 78);
      // The bass plays steps 0, 6 and 8, accented on 0 and 8. On odd patterns, step 14 adds the
      // fifth (root + 7) as a pickup into the next bar.
      song_fill_mask(s, ROLE_BASS, p, bass, 0x0141, 0x0101, 96, 74);  // steps 0, 6, 8
      if (p % 2 == 1) song_set_cell(s, ROLE_BASS, p, 14, bass + 7, 73);
      // The kick plays steps 0 and 8 with step 0 accented, the snare plays steps 4 and 12, and the
      // hat plays steps 2, 6, 10 and 14 with steps 2 and 10 accented.
      song_fill_mask(s, ROLE_KICK, p, kick, 0x0101, 0x0001, 94, 82);
      song_fill_mask(s, ROLE_SNARE, p, snare, 0x1010, 0, 0, 82);
      song_fill_mask(s, ROLE_HAT, p, hat, 0x4444, 0x0404, 66, 45);
      if (p == 7 || p == 15) song_set_cell(s, ROLE_HAT, p, 15, hat, 45);
    } else {
      // In the breakdown the pads drop to 68/65 and the bass to one accented note on steps 0 and
      // 8. Only patterns 10 and later get a kick, and the hat keeps one tick on step 10.
      pads_at(s, p, base_pads[p][0], base_pads[p][1], 68, 65);
      song_fill_mask(s, ROLE_BASS, p, bass, 0x0101, 0, 0, 96);
      if (p >= 10) song_set_cell(s, ROLE_KICK, p, 0, kick, 76);
      song_set_cell(s, ROLE_HAT, p, 10, hat, 49);
    }
  }
}

static const lead_row title_lead[16] = {
    {{74, 4}, {0, 2}, {81, 4}, {0, 6}}, {{76, 4}, {0, 2}, {77, 4}, {0, 6}}, {{0, 4}, {74, 4}, {0, 4}, {69, 4}},
    {{0, 16}},                          {{74, 4}, {0, 2}, {81, 4}, {0, 6}}, {{76, 4}, {0, 2}, {77, 4}, {0, 6}},
    {{72, 6}, {0, 2}, {79, 4}, {0, 4}}, {{74, 4}, {0, 12}},                 {{79, 6}, {0, 2}, {81, 4}, {0, 4}},
    {{70, 6}, {0, 10}},                 {{77, 6}, {0, 2}, {74, 4}, {0, 4}}, {{0, 16}},
    {{86, 4}, {0, 2}, {81, 4}, {0, 6}}, {{76, 4}, {0, 2}, {77, 4}, {0, 6}}, {{72, 4}, {0, 4}, {74, 4}, {0, 4}},
    {{69, 4}, {0, 12}},
};
static const u8 title_bass[16] = {38, 38, 34, 34, 33, 33, 36, 36, 31, 31, 34, 36, 38, 33, 36, 38};
static const u8 title_pads[16][2] = {
    {65, 76}, {65, 76}, {62, 69}, {62, 69}, {65, 72}, {65, 72}, {62, 67}, {62, 67},
    {58, 69}, {58, 69}, {62, 69}, {62, 67}, {65, 76}, {65, 72}, {62, 67}, {62, 69},
};

// Song 0, "ONE SMALL LIGHT": a bell in place of the snare, a sine bass.
static void compose_title(song* s) {
  // The song_set_track calls replace whole patches. The lines that set only volume, release or
  // gate keep the rest of the standard_set instrument.
  song_track* t = s->tracks;
  t[ROLE_KICK].volume = 23;
  song_set_track(&t[ROLE_SNARE], 84, 18, -32, WAVE_SINE, 5, 450, 0, 350, 550, 9000, 280);
  t[ROLE_HAT].volume = 10;
  song_set_track(&t[ROLE_BASS], 38, 47, 0, WAVE_SINE, 25, 700, 450, 400, 1450, 20000, 360);
  t[ROLE_BASS].patch.filter = FILTER_OFF;
  t[ROLE_LEAD].volume = 55;
  t[ROLE_LEAD].patch.release = 260;
  t[ROLE_LEAD].patch.gate = 340;
  t[ROLE_ANSWER].patch.release = 320;

  write_lead(s, title_lead, 16);
  // The answer echoes the lead an octave lower.
  song_echo_lead(s, -12, 67);
  for (u32 p = 0; p < 16; p++) {
    // Patterns 12 and later lift the pads and the bass to a louder velocity for the closing
    // section.
    int late = p >= 12;
    pads_at(s, p, title_pads[p][0], title_pads[p][1], late ? 83 : 70, late ? 80 : 68);
    // The bass strikes only on even patterns, and the sine bass's 1450 ms gate lets each note ring
    // on into the odd pattern.
    if (p % 2 == 0) song_set_cell(s, ROLE_BASS, p, 0, title_bass[p], late ? 90 : 72);
  }
  song_set_cell(s, ROLE_KICK, 12, 0, note_of(s, ROLE_KICK), 65);
  // The bell replaces the snare and sounds only twice, on step 12 of patterns 3 and 11, with the
  // hat marking step 12 of patterns 7 and 15.
  for (u32 p : {3u, 11u}) song_set_cell(s, ROLE_SNARE, p, 12, 81, 60);
  for (u32 p : {7u, 15u}) song_set_cell(s, ROLE_HAT, p, 12, note_of(s, ROLE_HAT), 48);
}

static const lead_row cleared_lead[8] = {
    {{74, 4}, {0, 2}, {81, 4}, {0, 6}}, {{76, 4}, {0, 2}, {78, 4}, {0, 6}}, {{79, 6}, {0, 2}, {78, 4}, {0, 4}},
    {{76, 4}, {0, 4}, {73, 4}, {0, 4}}, {{86, 4}, {0, 2}, {81, 4}, {0, 6}}, {{78, 4}, {0, 2}, {76, 4}, {0, 6}},
    {{73, 4}, {0, 4}, {76, 4}, {0, 4}}, {{74, 4}, {0, 12}},
};
static const u8 cleared_bass[8] = {38, 35, 31, 33, 42, 31, 33, 33};
static const u8 cleared_pads[8][2] = {{66, 76}, {62, 69}, {59, 66}, {59, 64}, {62, 69}, {59, 66}, {59, 64}, {62, 69}};

// Song 5, "AFTER THE NIGHT".
static void compose_cleared(song* s) {
  song_track* t = s->tracks;
  t[ROLE_KICK].volume = 17;
  song_set_track(&t[ROLE_SNARE], 84, 16, -30, WAVE_SINE, 5, 500, 0, 450, 600, 9000, 280);
  t[ROLE_HAT].volume = 8;
  // Passing the track's current base_note keeps the bass pitch that song_instruments set, while
  // the wave and envelope are replaced.
  song_set_track(&t[ROLE_BASS], t[ROLE_BASS].base_note, 45, 0, WAVE_SINE, 35, 650, 420, 450, 1300, 20000, 360);
  t[ROLE_LEAD].volume = 54;
  t[ROLE_LEAD].patch.release = 300;
  t[ROLE_LEAD].patch.gate = 380;
  t[ROLE_PAD_LOW].patch.release = t[ROLE_PAD_HIGH].patch.release = 650;
  t[ROLE_ANSWER].patch.release = 350;

  write_lead(s, cleared_lead, 8);
  // As in the title song, the answer is the lead an octave down, here at velocity 65.
  song_echo_lead(s, -12, 65);
  for (u32 p = 0; p < 8; p++) {
    song_set_cell(s, ROLE_BASS, p, 0, cleared_bass[p], 80);
    pads_at(s, p, cleared_pads[p][0], cleared_pads[p][1], 78, 74);
  }
  // Only two kicks, one on each half of the 8-pattern loop, and one bell and one hat tick. The
  // song stays almost drumless.
  for (u32 p : {0u, 4u}) song_set_cell(s, ROLE_KICK, p, 0, note_of(s, ROLE_KICK), 52);
  song_set_cell(s, ROLE_SNARE, 3, 12, 81, 57);
  song_set_cell(s, ROLE_HAT, 6, 12, note_of(s, ROLE_HAT), 44);
}

static const lead_row defeat_lead[8] = {
    {{74, 4}, {69, 4}, {64, 4}, {65, 4}}, {{62, 6}, {0, 10}}, {{65, 4}, {64, 4}, {62, 4}, {0, 4}},
    {{57, 6}, {0, 10}},                   {{62, 4}, {69, 4}, {64, 4}, {65, 4}}, {{64, 6}, {0, 10}},
    {{60, 6}, {0, 2}, {62, 4}, {0, 4}},   {{57, 4}, {0, 12}},
};
static const u8 defeat_bass[8] = {38, 38, 34, 34, 31, 31, 33, 33};
static const u8 defeat_pads[8][2] = {{65, 69}, {65, 69}, {62, 69}, {62, 69}, {58, 65}, {58, 65}, {62, 69}, {62, 69}};

// Song 6, "A FALLING EMBER": no drums.
static void compose_defeat(song* s) {
  song_track* t = s->tracks;
  // All three drum volumes are zero, and compose_defeat writes no drum cells.
  t[ROLE_KICK].volume = t[ROLE_SNARE].volume = t[ROLE_HAT].volume = 0;
  song_set_track(&t[ROLE_BASS], t[ROLE_BASS].base_note, 39, 0, WAVE_SINE, 45, 50, 380, 650, 1850, 20000, 320);
  song_set_track(&t[ROLE_LEAD], 65, 47, -10, WAVE_TRIANGLE, 12, 390, 80, 450, 520, 2600, 400);
  song_set_track(&t[ROLE_ANSWER], 65, 20, 32, WAVE_TRIANGLE, 15, 340, 0, 530, 400, 2100, 300);
  t[ROLE_PAD_LOW].volume = 22;
  t[ROLE_PAD_HIGH].volume = 16;
  t[ROLE_PAD_LOW].patch.release = 850;
  t[ROLE_PAD_HIGH].patch.release = 900;

  write_lead(s, defeat_lead, 8);
  // The echo keeps the lead's pitch, with the triangle answer softer and panned opposite the lead.
  song_echo_lead(s, 0, 57);
  for (u32 p = 0; p < 8; p++) {
    // The first four patterns are louder. The second half fades the pads down to 64/60.
    int early = p < 4;
    pads_at(s, p, defeat_pads[p][0], defeat_pads[p][1], early ? 72 : 64, early ? 67 : 60);
    if (p % 2 == 0) song_set_cell(s, ROLE_BASS, p, 0, defeat_bass[p], 76);
  }
}

// Holds one composable song: the id it answers to, its tempo, its pattern count and the function
// that writes its cells.
struct composed_song {
  u32 id;
  i32 tempo, patterns;
  void (*write)(song* s);
};
static const composed_song composed_songs[] = {
    {0, 84, 16, compose_title},
    {1, 112, 16, compose_base},
    {5, 84, 8, compose_cleared},
    {6, 72, 8, compose_defeat},
};

void song_compose(song* s, u32 id) {
  const composed_song* c = nullptr;
  // Scans every row, so if two rows shared an id the later one would win. An unknown id leaves the
  // song untouched.
  for (const composed_song& row : composed_songs)
    if (row.id == id) c = &row;
  if (!s || !c) return;
  // The song is zeroed first, so tracks and patterns the writer never touches have empty masks and
  // stay silent.
  std::memset(s, 0, sizeof *s);
  s->tempo = c->tempo;
  s->pattern_count = c->patterns;
  s->volume = SONG_VOLUME;
  for (u32 t = 0; t < SONG_TRACKS; t++) {
    song_track* tr = &s->tracks[t];
    patch_preset(&tr->patch, t);
    tr->volume = START_VOLUME;
    tr->base_note = t == ROLE_KICK ? 36 : t == ROLE_SNARE ? 39 : t == ROLE_HAT ? 42 : 60;
    // Every cell starts at velocity 100, but nothing plays until a mask bit is set.
    for (u32 p = 0; p < SONG_PATTERNS; p++) std::memset(song_cells_of(tr, p).velocities, 100, SONG_STEPS);
  }
  // The tempo and pattern count are already set here, so gates measured from the bar end come out
  // right for this song.
  song_instruments(s);
  c->write(s);
}

void song_base(song* s) { song_compose(s, SONG_BASE_ID); }

// ---------------------------------------------------------------------------
// Night styles 1..4: new instruments, pads, an answering voice and the bass
// roots of each pattern over the base melody. The drums and bass rhythm come
// from the base through the merge, so a builder writes only each pattern's
// root on step 0 of the bass.

// Per pattern: the bass root, the two pads, and style 4's answer notes A, B.
struct style_notes {
  // answer_a and answer_b are read only when a style has no echo delay.
  u8 root, pad_low, pad_high, answer_a, answer_b;
};

struct night_style {
  i32 tempo, volume;
  instrument tracks[SONG_TRACKS];
  // A nonzero delay copies the lead onto the answer track. Zero makes style_build write
  // answer_line instead.
  u32 echo_delay;  // 0: an answer line of its own
  i32 echo_transpose;
  u8 echo_velocity;
  // Indexed first by in_breakdown(p), so row 1 is the quieter breakdown pair.
  u8 pad_velocity[2][2];  // {low, high} outside, then inside the breakdown
  style_notes notes[SONG_PATTERNS];
};

// Entry k is night style k+1; style 0 is the base song itself. In this table only the fourth entry
// has echo_delay 0, so only style 4 uses answer_line.
static const night_style night_styles[MUSIC_STYLES - 1] = {
    {88, 80,
     {
         {31, 27, 0, 0, 2, 105, 0, 30, 125, 20000, 470, 18, 60, 0, 500, 0, 0},
         {42, 13, -18, 5, 2, 36, 0, 18, 40, 1900, 205, 0, 0, 2, 500, 0, 0},
         {42, 8, 35, 4, 1, 12, 0, 14, 14, 5600, 135, 0, 0, 2, 500, 0, 0},
         {38, 44, 0, 0, 35, 420, 160, 180, 550, 20000, 350, 0, 0, 0, 500, 0, 0},
         {74, 63, -13, 0, 2, 240, 70, 220, 300, 9200, 445, 0, 0, 1, 500, 7, 0},
         {74, 16, 52, 1, 7, 200, 0, 350, 220, 6200, 295, 0, 0, 1, 500, 0, 0},
         {62, 24, -43, 1, 320, 900, 350, 650, 2247, 1250, 290, 0, 0, 1, 500, 0, 0},
         {69, 18, 43, 0, 600, 1100, 250, 800, 2127, 2800, 270, 0, 0, 1, 500, -3, 0},
     },
     ECHO_DELAY, 0, 39, {{78, 72}, {68, 64}},
     {{38, 62, 69, 0, 0}, {38, 62, 69, 0, 0}, {34, 62, 69, 0, 0}, {36, 62, 67, 0, 0},
      {38, 62, 69, 0, 0}, {34, 62, 69, 0, 0}, {33, 65, 72, 0, 0}, {36, 62, 67, 0, 0},
      {31, 58, 69, 0, 0}, {31, 58, 69, 0, 0}, {34, 62, 69, 0, 0}, {36, 62, 67, 0, 0},
      {38, 62, 69, 0, 0}, {33, 65, 72, 0, 0}, {36, 62, 67, 0, 0}, {38, 62, 69, 0, 0}}},
    {132, 78,
     {
         {31, 46, 0, 0, 1, 75, 0, 20, 105, 20000, 620, 24, 35, 0, 500, 0, 0},
         {50, 29, -8, 3, 1, 70, 0, 30, 65, 2600, 345, 0, 0, 2, 210, 0, 650},
         {42, 11, 24, 4, 1, 10, 0, 7, 13, 6100, 165, 0, 0, 2, 500, 0, 0},
         {38, 51, 0, 3, 3, 80, 110, 35, 80, 670, 310, 0, 0, 1, 260, 0, 0},
         {74, 64, -9, 3, 2, 120, 140, 85, 140, 3600, 365, 0, 0, 1, 310, 0, 0},
         {74, 12, 35, 1, 4, 90, 0, 80, 95, 2100, 250, 0, 0, 1, 500, 0, 0},
         {53, 24, -18, 2, 90, 350, 400, 200, 1568, 500, 220, 0, 0, 1, 500, 0, 0},
         {60, 18, 18, 1, 150, 380, 320, 230, 1558, 850, 245, 0, 0, 1, 500, -4, 0},
     },
     ECHO_DELAY, -12, 31, {{82, 73}, {70, 65}},
     {{38, 53, 60, 0, 0}, {38, 53, 57, 0, 0}, {34, 50, 57, 0, 0}, {36, 46, 55, 0, 0},
      {38, 53, 60, 0, 0}, {38, 50, 57, 0, 0}, {38, 53, 60, 0, 0}, {36, 55, 58, 0, 0},
      {31, 46, 53, 0, 0}, {31, 46, 50, 0, 0}, {34, 50, 57, 0, 0}, {36, 52, 58, 0, 0},
      {38, 53, 60, 0, 0}, {38, 53, 57, 0, 0}, {36, 55, 58, 0, 0}, {38, 53, 57, 0, 0}}},
    {84, 79,
     {
         {31, 30, 0, 0, 8, 150, 0, 80, 190, 20000, 480, 12, 85, 0, 500, 0, 0},
         {42, 14, -32, 5, 3, 85, 0, 45, 105, 1800, 240, 0, 0, 2, 500, 0, 0},
         {42, 8, 38, 4, 35, 170, 0, 180, 210, 1300, 170, 0, 0, 1, 500, 0, 0},
         {38, 49, 0, 1, 28, 520, 180, 420, 780, 740, 325, 0, 0, 1, 500, 0, 0},
         {74, 63, -18, 0, 5, 460, 95, 310, 460, 3900, 470, 0, 0, 1, 500, 1200, 0},
         {74, 22, 62, 1, 18, 300, 30, 360, 250, 2100, 280, 0, 0, 1, 500, 0, 0},
         {53, 29, -43, 1, 340, 820, 440, 440, -540, 1200, 300, 0, 0, 1, 500, 0, 0},
         {64, 23, 43, 2, 470, 900, 390, 480, -590, 680, 215, 0, 0, 1, 500, 4, 0},
     },
     STYLE_3_ECHO_DELAY, 0, 57, {{81, 75}, {72, 66}},
     {{38, 53, 64, 0, 0}, {38, 53, 64, 0, 0}, {34, 57, 62, 0, 0}, {36, 55, 62, 0, 0},
      {38, 53, 64, 0, 0}, {31, 58, 64, 0, 0}, {33, 53, 60, 0, 0}, {36, 55, 62, 0, 0},
      {31, 58, 69, 0, 0}, {34, 57, 62, 0, 0}, {36, 53, 57, 0, 0}, {33, 50, 64, 0, 0},
      {38, 53, 64, 0, 0}, {41, 57, 64, 0, 0}, {36, 55, 62, 0, 0}, {38, 50, 57, 0, 0}}},
    {104, 78,
     {
         {33, 27, 0, 0, 1, 78, 0, 28, 100, 20000, 470, 16, 32, 0, 500, 0, 0},
         {42, 16, -14, 5, 1, 24, 0, 18, 28, 1800, 270, 0, 0, 2, 500, 0, 0},
         {42, 9, 23, 4, 1, 14, 0, 10, 15, 4200, 180, 0, 0, 2, 500, 0, 0},
         {38, 48, 0, 1, 8, 150, 110, 85, 205, 900, 350, 0, 0, 1, 500, 0, 0},
         {74, 65, -8, 6, 3, 210, 160, 130, 235, 3500, 650, 0, 0, 1, 500, 0, 0},
         {62, 23, 29, 1, 3, 135, 0, 110, 150, 2600, 295, 0, 0, 1, 500, 0, 0},
         {53, 24, -25, 1, 145, 650, 410, 260, 1997, 1650, 300, 0, 0, 1, 500, 0, 0},
         {64, 18, 24, 2, 210, 690, 360, 275, 1977, 850, 220, 0, 0, 1, 500, 3, 0},
     },
     0, 0, 0, {{79, 73}, {69, 64}},
     {{38, 53, 64, 57, 62}, {38, 53, 64, 57, 62}, {34, 57, 62, 53, 60}, {36, 52, 62, 55, 60},
      {38, 53, 64, 57, 62}, {40, 55, 60, 55, 64}, {33, 60, 64, 57, 65}, {31, 60, 64, 55, 62},
      {31, 58, 69, 55, 62}, {41, 57, 62, 53, 65}, {34, 53, 60, 53, 62}, {33, 61, 67, 57, 64},
      {38, 53, 64, 57, 62}, {38, 53, 64, 57, 65}, {40, 55, 62, 55, 64}, {38, 53, 60, 57, 62}}},
};

// Style 4's answer: two notes a pattern, a call and its reply.
static void answer_line(song* s, u32 p, const style_notes* n) {
  // Outside the breakdown there are four notes: A on step 2, B on step 6, A again on step 10
  // (louder from pattern 8), and B on step 14 or 13 depending on whether the pattern is even or
  // odd. Inside the breakdown, B plays alone on step 6, with A on step 14 from pattern 10 on.
  if (!in_breakdown(p)) {
    song_set_cell(s, ROLE_ANSWER, p, 2, n->answer_a, 61);
    song_set_cell(s, ROLE_ANSWER, p, 6, n->answer_b, 52);
    song_set_cell(s, ROLE_ANSWER, p, 10, n->answer_a, p < 8 ? 57 : 64);
    song_set_cell(s, ROLE_ANSWER, p, p % 2 == 0 ? 14 : 13, n->answer_b, 48);
  } else {
    song_set_cell(s, ROLE_ANSWER, p, 6, n->answer_b, 52);
    if (p >= 10) song_set_cell(s, ROLE_ANSWER, p, 14, n->answer_a, 48);
  }
}

static void style_build(song* s, const night_style* st) {
  // Every track except the lead is emptied, drums included. song_style_merge later copies the
  // base's drum and bass rhythm back in.
  for (u32 t = 0; t < SONG_TRACKS; t++) {
    if (t == ROLE_LEAD) continue;  // the base melody stays
    for (u32 p = 0; p < SONG_PATTERNS; p++) {
      song_cells c = song_cells_of(&s->tracks[t], p);
      *c.mask = 0;
      std::memset(c.notes, 0, SONG_STEPS);
      std::memset(c.velocities, 0, SONG_STEPS);
    }
  }
  // The pattern count is forced to full, since song_style_merge accepts only SONG_PATTERNS
  // patterns.
  s->pattern_count = SONG_PATTERNS;
  s->tempo = st->tempo;
  s->volume = st->volume;
  // Instruments are set at the style's own tempo, so negative gates are measured from the style's
  // bar. For example, style 3 at 84 BPM has a 2857 ms bar, giving a low-pad gate of 2317 ms.
  for (u32 t = 0; t < SONG_TRACKS; t++) set_instrument(&s->tracks[t], &st->tracks[t], bar_ms(st->tempo));
  if (st->echo_delay) echo_lead(s, st->echo_delay, st->echo_transpose, st->echo_velocity);
  for (u32 p = 0; p < SONG_PATTERNS; p++) {
    const style_notes* n = &st->notes[p];
    const u8* v = st->pad_velocity[in_breakdown(p) ? 1 : 0];
    pads_at(s, p, n->pad_low, n->pad_high, v[0], v[1]);
    // Only the root on step 0 is written here, and song_style_merge reads it as the start note for
    // that pattern's bass line.
    song_set_cell(s, ROLE_BASS, p, 0, n->root, 100);
    if (!st->echo_delay) answer_line(s, p, n);
  }
}

void song_style_base(song* s, u32 style) {
  if (!s || style >= MUSIC_STYLES) return;
  song base;
  // The base is composed once and copied into s. It then serves as the rhythm source for the
  // merge.
  song_base(&base);
  *s = base;
  // For style 0 nothing is rebuilt, and the merge runs on an exact copy of the base.
  if (style > 0) style_build(s, &night_styles[style - 1]);
  song_style_merge(s, &base);
}

// ---------------------------------------------------------------------------
// The merge onto the base.

void patch_scale_times(patch* p, i32 tempo) {
  // Scales each positive time by tempo / SONG_BASE_TEMPO, rounding half up, with at least 1. At
  // the base tempo every value comes back unchanged, and a tempo half the base turns a 200 ms
  // release into 100 ms. A zero or negative time stays as it is.
  if (!p) return;
  i32* times[4] = {&p->attack, &p->decay, &p->release, &p->gate};
  for (i32* v : times)
    if (*v > 0) *v = max_i32((tempo * *v + (i32)SONG_BASE_TEMPO / 2) / (i32)SONG_BASE_TEMPO, 1);
}

// The drums cut through a slower style better a little louder.
static const double slow_drum_boost[3] = {1.45, 1.75, 1.5};  // kick, snare, hat

void song_style_merge(song* s, const song* base) {
  if (!s || !base || s == base) return;
  // Both preconditions must hold or the merge does nothing. The base must be at SONG_BASE_TEMPO
  // with full patterns, and s must be full with a tempo in SONG_TEMPO_MIN..MAX.
  if (base->tempo != (i32)SONG_BASE_TEMPO || base->pattern_count != (i32)SONG_PATTERNS) return;
  i32 tempo = s->tempo;
  if (s->pattern_count != (i32)SONG_PATTERNS || tempo < (i32)SONG_TEMPO_MIN || tempo > (i32)SONG_TEMPO_MAX) return;

  song_track* bass = &s->tracks[ROLE_BASS];
  i32 roots[SONG_PATTERNS];
  // The style's roots are read before the bass cells are overwritten. After the copy they survive
  // only through this array.
  for (u32 p = 0; p < SONG_PATTERNS; p++) roots[p] = (i32)bass->base_note + song_cells_read(bass, p).notes[0];
  for (u32 t = ROLE_KICK; t <= ROLE_BASS; t++)
    for (u32 p = 0; p < SONG_PATTERNS; p++) {
      song_cells to = song_cells_of(&s->tracks[t], p);
      song_cells_const from = song_cells_read(&base->tracks[t], p);
      *to.mask = *from.mask;
      std::memcpy(to.velocities, from.velocities, SONG_STEPS);
      for (u32 c = 0; c < SONG_STEPS; c++) {
        i32 off = from.notes[c];
        // The bass line keeps its shape and starts on the style's root.
        if (t == ROLE_BASS) off = roots[p] - (i32)bass->base_note + (off - from.notes[0]);
        to.notes[c] = (i8)off;
      }
    }

  // This applies only to styles slower than the base. For example, style 1's kick volume of 27
  // becomes round(27 × 1.45) = 39, and its snare's 13 becomes round(22.75) = 23, with every result
  // capped at 100.
  if (tempo < (i32)SONG_BASE_TEMPO)
    for (u32 t = ROLE_KICK; t <= ROLE_HAT; t++)
      s->tracks[t].volume = (u8)min_i32(round_i32((double)s->tracks[t].volume * slow_drum_boost[t]), 100);

  patch* bp = &bass->patch;
  // The bass times are scaled first and then fitted to the base rhythm. The gate is capped at 165
  // ms and the release at 80 ms, the attack is kept below the gate, and the decay is kept within
  // 1..gate-attack. For example, a scaled gate of 400 with attack 30 and decay 300 becomes gate
  // 165 and decay 135.
  patch_scale_times(bp, tempo);
  bp->gate = min_i32(bp->gate, BASS_GATE_MAX);
  bp->release = min_i32(bp->release, BASS_RELEASE_MAX);
  if (bp->attack >= bp->gate) bp->attack = bp->gate - 1;
  bp->decay = max_i32(min_i32(bp->decay, bp->gate - bp->attack), 1);
  // Only the tracks from the lead onward are scaled here. The drum patches keep their times as
  // set.
  for (u32 t = ROLE_LEAD; t < SONG_TRACKS; t++) patch_scale_times(&s->tracks[t].patch, tempo);
  // After the merge the song is marked at the base tempo. Because its times were already scaled,
  // running the merge again scales nothing further.
  s->tempo = SONG_BASE_TEMPO;
}

// ---------------------------------------------------------------------------
// Variants and song_build.

// The mix axes (intensity, elite, boss) of each night track column, and the
// layer song it is arranged from.
static const double variant_axes[4][3] = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {1, 0, 1}};
// Column 0 is the calm plain layer, column 1 the plain layer at full intensity, column 2 the elite
// layer at half intensity, and column 3 the boss layer at full intensity.
static const u32 variant_layer[4] = {MUSIC_PLAIN, MUSIC_PLAIN, MUSIC_ELITE, MUSIC_BOSS};

// Renders one night track as a fixed song. The layer song is arranged from the style base, then
// frozen at the director's tempo, master gain, lead patch, lead cutoff and per-track gains for
// that column's axes, with dawn at 0.
void song_variant(song* s, u32 style, u32 layer) {
  if (!s || style >= MUSIC_STYLES || layer >= 4) return;
  song scratch;
  song_style_base(&scratch, style);
  // If the style base comes back without full patterns, the arrangement is skipped, and the rest
  // of the function works on s as it was.
  if (scratch.pattern_count == (i32)SONG_PATTERNS) song_layer_arrange(s, &scratch, style, variant_layer[layer]);
  const double* ax = variant_axes[layer];
  s->tempo = round_i32(music_tempo_for(ax[0], ax[1], ax[2]));
  music_mix mix;
  music_mix_axes(&mix, style, ax[0], ax[1], ax[2], 0.0);
  s->volume = round_i32((double)s->volume * mix.master);
  patch* lead = &s->tracks[ROLE_LEAD].patch;
  // music_lead_patch fills the lead patch, and the filter and cutoff written after it come from
  // the same mix evaluation.
  music_lead_patch(lead, style, ax[0], ax[1], ax[2]);
  lead->filter = FILTER_LOWPASS;
  lead->cutoff = round_i32(mix.cutoff[ROLE_LEAD]);
  for (u32 t = 0; t < SONG_TRACKS; t++)
    s->tracks[t].volume = (u8)min_i32(round_i32((double)s->tracks[t].volume * mix.gain[t]), 100);
}

// Each night style fills NIGHT_LAYERS consecutive ids, starting at FIRST_STYLED_ID.
enum : u32 { NIGHT_LAYERS = 4, FIRST_STYLED_ID = 7 };

void song_build(song* s, u32 id) {
  if (!s || id >= SONG_IDS) return;
  // Ids 1 to 4 are style 0's four columns, so id 1 is the plain calm variant rather than
  // compose_base's raw song. From id 7, the id is split into style and column; for example, id 22
  // gives style (22-7)/4+1 = 4 and column 15%4 = 3, the boss track. Only ids 0, 5 and 6 reach
  // song_compose.
  if (id >= 1 && id <= 4) song_variant(s, 0, id - 1);
  else if (id >= FIRST_STYLED_ID)
    song_variant(s, (id - FIRST_STYLED_ID) / NIGHT_LAYERS + 1, (id - FIRST_STYLED_ID) % NIGHT_LAYERS);
  else song_compose(s, id);
}
