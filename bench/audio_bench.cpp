// One audio block as the frame loop makes it: the audio director's block at
// the end of a night with a boss alive, so the music director plays its boss
// layer at 148 BPM (a control block every 32 frames, steps and lead patches)
// while the title song fades out through the track change; both music
// synths are kept at 16 voices, with 5 stinger and 3 feedback voices, then
// the speaker tuning at its strongest preset. The held voices play the
// game's own instruments (argument 0) or the costliest voice there is (1).
// The counter share_pct is the block's time as a share of its 16.67 ms
// period. The parts are timed alone as well.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "audio/audio_director.h"
#include "audio/speaker_tuning.h"
#include "game/enemies.h"
#include "game/game_state.h"

static const double BLOCK_PERIOD_NS = 1e9 / 60.0;

// The costliest voice there can be: two detuned band-limited oscillators,
// noise and the filter on every sample.
static patch heavy_patch(i32 wave) {
  patch p = {};
  p.wave = wave;
  p.attack = 5;
  p.decay = 50;
  p.sustain = 700;
  p.release = 100;
  p.cutoff = 3000;
  p.filter = FILTER_LOWPASS;
  p.duty = 300;
  p.detune = 7;
  p.noise = 50;
  p.level = 200;
  return p;
}

// The instruments the game's music and cues play, each held at a sustain
// level so every voice keeps sounding: a song's standard set, a night
// style's pulse and noise voices and its detuned lead, the stingers' bell
// and glide, the feedback blips.
static const patch game_patches[] = {
    // wave atk dec sus rel gate glide  cutoff filt duty det noise lvl arp
    {0, 1, 100, 400, 25, 0, 24, 45, 20000, 0, 500, 0, 0, 620, 0, 0, 0},     // kick
    {5, 1, 48, 400, 15, 0, 0, 0, 2800, 2, 500, 0, 0, 320, 0, 0, 0},         // snare
    {4, 1, 12, 400, 8, 0, 0, 0, 6500, 2, 500, 0, 0, 190, 0, 0, 0},          // hat
    {1, 6, 180, 240, 75, 0, 0, 0, 1000, 1, 500, 0, 0, 370, 0, 0, 0},        // bass
    {1, 3, 180, 100, 160, 0, 0, 0, 5800, 1, 500, 0, 0, 430, 0, 0, 0},       // lead
    {3, 1, 70, 400, 30, 0, 0, 0, 2600, 2, 210, 0, 650, 345, 0, 0, 0},       // pulse snare with noise
    {2, 240, 750, 500, 500, 0, 0, 0, 1000, 1, 500, 5, 0, 230, 0, 0, 0},     // detuned saw pad
    {0, 5, 460, 95, 310, 0, 0, 0, 3900, 1, 500, 1200, 0, 470, 0, 0, 0},     // octave-doubled lead
};
static const patch stinger_patches[] = {
    {0, 2, 160, 100, 220, 0, 0, 0, 20000, 0, 500, 1200, 0, 450, 0, 0, 0},   // bell on two heads
    {2, 3, 90, 400, 120, 0, 19, 80, 850, 1, 500, 0, 120, 450, 0, 0, 0},     // glide with noise
};
static const patch feedback_patch = {1, 2, 24, 35, 20, 0, 0, 0, 2600, 1, 500, 0, 0, 300, 0, 0, 0};

static void fill(synth* s, u32 n, i32 first_channel, u32 channels, const patch* set, u32 set_n, int heavy) {
  for (u32 i = 0; i < n; i++) {
    patch p = heavy ? heavy_patch(i % 2 ? WAVE_PULSE : WAVE_SAW) : set[i % set_n];
    synth_note_on_midi(s, &p, 48 + (i32)(i * 5 % 36), first_channel + (i32)(i % channels), 0.5f, 0.0f);
  }
}

static u32 missing(const synth* s, u32 want) {
  i32 n = synth_active_voices(s);
  return n < (i32)want ? want - (u32)n : 0;
}

// The music director's own notes take voices from the held ones and end:
// every block starts with the synths full again.
static void top_up(int heavy) {
  const u32 n_game = sizeof game_patches / sizeof game_patches[0];
  fill(&audio_record.song_synth, missing(&audio_record.song_synth, 16), 0, 8, game_patches, n_game, heavy);
  fill(&audio_record.director.synth, missing(&audio_record.director.synth, 16), 0, 8, game_patches, n_game, heavy);
  fill(&audio_record.stinger_synth, missing(&audio_record.stinger_synth, 5), (i32)(EVENT_CHANNEL_BASE + (u32)SND_LEVEL_UP),
       1, stinger_patches, 2, heavy);
  fill(&audio_record.feedback_synth, missing(&audio_record.feedback_synth, 3), (i32)(EVENT_CHANNEL_BASE + (u32)SND_SHARD),
       1, &feedback_patch, 1, heavy);
}

// A run whose director has just been asked for: the song player fades out
// while the director plays, so both synths work every block. The night is
// at its end with a boss alive: the boss layer at the top tempo.
static game_state* worst_case_engine(int heavy) {
  static game_state g;
  std::memset(&g, 0, sizeof g);
  // The settings at their defaults, as a fresh game has them: adaptive music
  // and every sound on.
  audio_settings_load(nullptr, 1);
  audio_init(&g);
  g.screen = SCREEN_RUN;
  g.seed = 1;
  g.hp = 100.0f;
  g.tl = 900.0f;
  g.enemy_slot[0].type = EN_HOLLOW_KING;
  static int16_t pcm[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];
  audio_render_block(&g, pcm);
  top_up(heavy);
  return &g;
}

// Argument 0: the game's instruments; 1: the costliest voice everywhere.
static void bm_worst_block(benchmark::State& state) {
  game_state* g = worst_case_engine((int)state.range(0));
  static speaker_tuning_state tuning;
  speaker_tuning_init(&tuning, (int)AUDIO_RATE, 3);
  static int16_t pcm[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];
  double total_ns = 0;
  for (auto _ : state) {
    audio_record.track_fade = 1.0f;  // never reach the silence that ends the change
    top_up((int)state.range(0));
    auto t0 = std::chrono::steady_clock::now();
    audio_render_block(g, pcm);
    speaker_tuning_block(&tuning, pcm, AUDIO_BLOCK_FRAMES, 3);
    auto t1 = std::chrono::steady_clock::now();
    total_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    benchmark::DoNotOptimize(pcm);
  }
  double per_block = total_ns / (double)state.iterations();
  state.counters["ns_per_block"] = per_block;
  state.counters["share_pct"] = 100.0 * per_block / BLOCK_PERIOD_NS;
  state.counters["voices"] = synth_active_voices(&audio_record.song_synth) +
                             synth_active_voices(&audio_record.director.synth) +
                             synth_active_voices(&audio_record.stinger_synth) +
                             synth_active_voices(&audio_record.feedback_synth);
  state.counters["switching"] = audio_record.switching;
  state.counters["music_layer"] = audio_record.director.layer;
  state.counters["music_bpm"] = audio_record.director.tempo;
}
BENCHMARK(bm_worst_block)->Arg(0)->Arg(1);

static void bm_synth_16_voices(benchmark::State& state) {
  std::unique_ptr<synth> s(new synth());
  synth_init(s.get(), 1);
  fill(s.get(), 16, 0, 8, game_patches, sizeof game_patches / sizeof game_patches[0], (int)state.range(0));
  static int16_t pcm[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];
  for (auto _ : state) {
    synth_render(s.get(), pcm, AUDIO_BLOCK_FRAMES);
    benchmark::DoNotOptimize(pcm);
  }
}
BENCHMARK(bm_synth_16_voices)->Arg(0)->Arg(1);

static void bm_speaker_tuning(benchmark::State& state) {
  static speaker_tuning_state tuning;
  speaker_tuning_init(&tuning, (int)AUDIO_RATE, 3);
  static int16_t pcm[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];
  u32 x = 1;
  for (int16_t& v : pcm) {
    x = x * 1664525u + 1013904223u;
    v = (int16_t)(x >> 17);
  }
  for (auto _ : state) {
    speaker_tuning_process(&tuning, pcm, AUDIO_BLOCK_FRAMES);
    benchmark::DoNotOptimize(pcm);
  }
}
BENCHMARK(bm_speaker_tuning);
