#include "audio/audio_standins.h"

#include <cstdio>
#include <cstring>

#include "game/game_state.h"

// The song player stands in as a song with no notes: the synth still
// renders, so notes started elsewhere ring out.
void song_transport_reset(song_transport* tr) {
  std::memset(tr, 0, sizeof *tr);
  tr->accumulator = 720000;
  tr->step = 15;
}
void song_transport_start(song_transport* tr) {
  tr->accumulator = 720000;
  tr->steps = 0;
  tr->playing = 1;
  tr->step = 15;
  tr->last_mask = 0;
}
void song_stop(song_transport* tr, synth*) {
  song_transport_start(tr);
  tr->playing = 0;
}
void song_render(song_transport* tr, const song* sg, synth* s, int16_t* out, i32 frames) {
  if (!tr || !sg || !s || !out || frames < 1) return;
  i32 v = sg->volume < 0 ? 0 : sg->volume > 100 ? 100 : sg->volume;
  s->master_gain = (f32)v * 0.01f;
  synth_render(s, out, frames);
  tr->frames += (u64)frames;
}
void song_build(song* sg, u32 id) {
  if (!sg || id > 22) return;
  std::memset(sg, 0, sizeof *sg);
  sg->tempo = 112;
  sg->volume = 80;
  sg->pattern_count = 1;
}

// The music director stands in as silence that keeps its clock, with a dawn
// that ends after its 20 s so the block mixer moves on to the cleared song.
void music_init(music_director* d, u32, u32, u32, double) {
  std::memset(d, 0, sizeof *d);
  synth_init(&d->synth, 0x54574156u);
  mix_bus_init(&d->bus);
  d->boss_hold = 1;
}
void music_set_boss_hold(music_director* d, i32 on) { d->boss_hold = on != 0; }
void music_set_tempo_floor(music_director*, double) {}
void music_director_update(music_director*, u32, u32, double) {}
void music_begin_dawn(music_director* d) {
  if (d->dawn_started) return;
  d->dawn_started = 1;
  d->dawn_start = d->clock;
}
void music_director_render(music_director* d, f32* out, i32 frames) {
  if (!d || !out || frames < 1) return;
  if (d->dawn_started && d->clock - d->dawn_start >= 960000) d->dawn_done = 1;
  if (d->dawn_done) {
    std::memset(out, 0, sizeof(f32) * 2 * (size_t)frames);
    return;
  }
  synth_render_bus(&d->synth, &d->bus, out, frames);
  d->clock += (u64)frames;
}
void music_director_snapshot(music_director* d, music_snapshot* s) {
  std::memset(s, 0, sizeof *s);
  s->clock = d->clock;
  s->voices = (u32)synth_active_voices(&d->synth);
  s->dawn_done = d->dawn_done;
  s->boss_hold = d->boss_hold;
}
i32 music_danger_level(const game_state*, f32) { return 0; }
double music_encounter_floor(const game_state*) { return 0.0; }
