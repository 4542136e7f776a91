/*
 * Builds the elite and boss layers from a copy of the base song in three passes, in an order that
 * matters. rebuild_masks replaces the kick, snare and hat step masks and adds bass steps. reshape
 * scales track volumes and clamps patch envelopes. fills_and_velocities adds fill steps and then
 * sets the velocity of every played step, so velocities also reach fill and added steps. Both
 * tables are indexed by layer - 1.
 */
#include "audio/layer_arranger.h"

#include "audio/music_director.h"
#include "audio/music_rounding.h"
#include "audio/song_composer.h"

enum : u16 {
  FILL_SNARE = 0xC000,         // steps 14 and 15 of every fourth pattern
  FILL_HAT = 0x8000,           // step 15
  FILL_SNARE_BOSS = 0x0400,    // and in the boss layer step 10
  FILL_HAT_BOSS = 0x6000,      // and steps 13 and 14
};
// Fills go into patterns 3, 7, 11 and 15.
enum : u32 { FILL_EVERY = 4, SNARE_CUTOFF_MAX = 4000 };

// Drum masks and the bass steps added, by layer 1/2, outside/inside the
// breakdown; {even, odd} patterns where they differ.
struct layer_masks {
  u16 kick[2], snare, hat[2], bass;
};
// Indexed [layer - 1][breakdown], where bit s is step s. Layer 1's even kick mask 0x0101 plays
// steps 0 and 8, and its odd mask 0x0501 adds step 10.
static const layer_masks layer_mask_table[2][2] = {
    {{{0x0101, 0x0501}, 0x1010, {0x4444, 0x5444}, 0x1111}, {{0x0101, 0x0001}, 0x1000, {0x4444, 0x4444}, 0x1111}},
    {{{0x1111, 0x1111}, 0x1010, {0x5555, 0x5555}, 0x5555}, {{0x0101, 0x0101}, 0x1000, {0x4444, 0x4444}, 0x1111}},
};

// Volumes and envelopes by layer 1/2.
struct layer_shape {
  i32 kick_add;
  double kick_gain;
  i32 kick_attack_max;
  i32 snare_add;
  double snare_gain;
  i32 snare_decay_min;
  double snare_cutoff_gain;  // of a high-pass snare
  double hat_gain;           // truncated
  i32 hat_decay_max, hat_release_max, hat_gate_max;
  double answer_gain;
  i32 answer_release_max, answer_gate_max;
  double pad_gain;
  i32 pad_attack_max, pad_release_max, pad_gate_max;
  // Velocities of the steps that are not on a strong beat.
  u8 kick_off_beat, snare_backbeat, hat_off_beat, bass_quarter, bass_off_beat;
};
static const layer_shape layer_shapes[2] = {
    {3, 1.10, 2, 2, 1.12, 55, 0.85, 0.95, 35, 25, 45, 0.75, 120, 140, 0.75, 350, 260, 1000, 72, 94, 58, 88, 74},
    {6, 1.18, 1, 5, 1.22, 70, 0.70, 0.90, 25, 18, 35, 0.55, 80, 115, 0.55, 250, 180, 850, 92, 100, 63, 94, 82},
};
static const i32 SNARE_ATTACK_MAX = 1, HAT_ATTACK_MAX = 1;
static const u8 STRONG = 100, SNARE_STEP_10 = 51, SNARE_STEP_14 = 54, SNARE_OTHER = 41, HAT_LATE = 34,
                HAT_BEAT = 45, HAT_BEAT_BREAKDOWN = 35;

static i32 min_i32(i32 a, i32 b) { return a < b ? a : b; }
static i32 max_i32(i32 a, i32 b) { return a > b ? a : b; }
static u8 volume_of(i32 v) { return (u8)(v < 0 ? 0 : v > 100 ? 100 : v); }

// Replaces the pattern's mask and zeroes every note offset, whatever steps and notes the base song
// held.
static void set_drum_mask(song_track* t, u32 p, u16 mask) {
  song_cells c = song_cells_of(t, p);
  *c.mask = mask;
  for (u32 s = 0; s < SONG_STEPS; s++) c.notes[s] = 0;  // the track's base note
}

static void rebuild_masks(song* out, u32 layer) {
  for (u32 p = 0; p < SONG_PATTERNS; p++) {
    int breakdown = p >= BREAKDOWN_FIRST && p <= BREAKDOWN_LAST, odd = p % 2;
    const layer_masks* m = &layer_mask_table[layer - 1][breakdown];
    // Added bass steps repeat the pattern's first note; played ones stay.
    song_cells bass = song_cells_of(&out->tracks[ROLE_BASS], p);
    // Only steps the base did not play take the copied note. A base mask of 0x0001 under a layer
    // bass of 0x1111 adds steps 4, 8 and 12, each with step 0's offset.
    u16 added = (u16)(m->bass & ~*bass.mask);
    for (u32 s = 0; s < SONG_STEPS; s++)
      if (added & (1u << s)) bass.notes[s] = bass.notes[0];
    *bass.mask = (u16)(*bass.mask | m->bass);
    set_drum_mask(&out->tracks[ROLE_KICK], p, m->kick[odd]);
    set_drum_mask(&out->tracks[ROLE_SNARE], p, m->snare);
    set_drum_mask(&out->tracks[ROLE_HAT], p, m->hat[odd]);
  }
}

// A kick volume of 80 gives (80 + 3) * 1.10 = 91.3, so 91, in layer 1, and (80 + 6) * 1.18 =
// 101.48, clamped to 100, in layer 2.
static void reshape(song* out, const layer_shape* k) {
  song_track* t = out->tracks;
  patch* kick = &t[ROLE_KICK].patch;
  t[ROLE_KICK].volume = volume_of(round_i32((double)(t[ROLE_KICK].volume + k->kick_add) * k->kick_gain));
  kick->attack = min_i32(kick->attack, k->kick_attack_max);

  patch* snare = &t[ROLE_SNARE].patch;
  t[ROLE_SNARE].volume = volume_of(round_i32((double)(t[ROLE_SNARE].volume + k->snare_add) * k->snare_gain));
  snare->attack = min_i32(snare->attack, SNARE_ATTACK_MAX);
  snare->decay = max_i32(snare->decay, k->snare_decay_min);
  // Raised after the decay, so the gate lasts at least the attack plus the decay.
  snare->gate = max_i32(snare->gate, snare->attack + snare->decay);
  // Only a high-pass snare has its cutoff scaled, with a cap of 4000.
  if (snare->filter == FILTER_HIGHPASS)
    snare->cutoff = min_i32(round_i32((double)snare->cutoff * k->snare_cutoff_gain), SNARE_CUTOFF_MAX);

  // Hat, answer and pad envelope times are only capped; of the envelope times, only the snare's
  // decay and gate are ever raised.
  patch* hat = &t[ROLE_HAT].patch;
  t[ROLE_HAT].volume = volume_of(trunc_i32((double)t[ROLE_HAT].volume * k->hat_gain));
  hat->attack = min_i32(hat->attack, HAT_ATTACK_MAX);
  hat->decay = min_i32(hat->decay, k->hat_decay_max);
  hat->release = min_i32(hat->release, k->hat_release_max);
  hat->gate = min_i32(hat->gate, k->hat_gate_max);

  patch* answer = &t[ROLE_ANSWER].patch;
  t[ROLE_ANSWER].volume = volume_of(round_i32((double)t[ROLE_ANSWER].volume * k->answer_gain));
  answer->release = min_i32(answer->release, k->answer_release_max);
  answer->gate = min_i32(answer->gate, k->answer_gate_max);

  for (u32 pad = ROLE_PAD_LOW; pad <= ROLE_PAD_HIGH; pad++) {
    patch* p = &t[pad].patch;
    t[pad].volume = volume_of(round_i32((double)t[pad].volume * k->pad_gain));
    p->attack = min_i32(p->attack, k->pad_attack_max);
    p->release = min_i32(p->release, k->pad_release_max);
    p->gate = min_i32(p->gate, k->pad_gate_max);
  }
}

static u8 step_velocity(u32 track, u32 s, int breakdown, const layer_shape* k) {
  // Kick and bass steps 0 and 8 get 100. Bass steps 4 and 12 take the quarter velocity and all
  // other bass steps the off-beat one. Hat steps 13 and 15 get 34, below every other hat velocity.
  switch (track) {
    case ROLE_KICK: return s % 8 == 0 ? STRONG : k->kick_off_beat;
    case ROLE_SNARE:
      if (s == 4 || s == 12) return k->snare_backbeat;
      if (s == 10) return SNARE_STEP_10;
      if (s == 14) return SNARE_STEP_14;
      return SNARE_OTHER;
    case ROLE_HAT:
      if (s == 13 || s == 15) return HAT_LATE;
      if (s % 4 == 0) return breakdown ? HAT_BEAT_BREAKDOWN : HAT_BEAT;
      return k->hat_off_beat;
    default:  // bass
      if (s % 8 == 0) return STRONG;
      return s % 4 == 0 ? k->bass_quarter : k->bass_off_beat;
  }
}

static void fills_and_velocities(song* out, u32 layer, const layer_shape* k) {
  for (u32 p = 0; p < SONG_PATTERNS; p++) {
    int breakdown = p >= BREAKDOWN_FIRST && p <= BREAKDOWN_LAST;
    // Fill bits are ORed onto the rebuilt masks, with extra snare and hat steps in the boss layer.
    if (p % FILL_EVERY == FILL_EVERY - 1) {
      u16* snare = song_cells_of(&out->tracks[ROLE_SNARE], p).mask;
      u16* hat = song_cells_of(&out->tracks[ROLE_HAT], p).mask;
      *snare = (u16)(*snare | FILL_SNARE | (layer == MUSIC_BOSS ? FILL_SNARE_BOSS : 0));
      *hat = (u16)(*hat | FILL_HAT | (layer == MUSIC_BOSS ? FILL_HAT_BOSS : 0));
    }
    for (u32 track = ROLE_KICK; track <= ROLE_BASS; track++) {
      song_cells c = song_cells_of(&out->tracks[track], p);
      // Only played steps get a velocity; unplayed ones keep the base song's.
      for (u32 s = 0; s < SONG_STEPS; s++)
        if (*c.mask & (1u << s)) c.velocities[s] = step_velocity(track, s, breakdown, k);
    }
  }
}

void song_layer_arrange(song* out, const song* base, u32 style, u32 layer) {
  // If any check fails, out is left untouched.
  if (!out || !base || style >= MUSIC_STYLES || layer >= MUSIC_LAYERS || base->pattern_count != (i32)SONG_PATTERNS)
    return;
  // The copy is skipped when arranging in place; layer 0 returns just this copy.
  if (out != base) *out = *base;
  if (layer == MUSIC_PLAIN) return;
  const layer_shape* k = &layer_shapes[layer - 1];
  rebuild_masks(out, layer);
  reshape(out, k);
  fills_and_velocities(out, layer, k);
}
