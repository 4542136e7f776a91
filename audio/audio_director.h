// The game's side of the audio engine: once a tick it picks the music for
// the game's situation, finds the tick's sound events by comparing the game
// record with its snapshot of the previous tick, turns them and the game's
// sound requests into stingers and feedback voices, and mixes everything into
// one 800-frame block. It only reads the game record.
#pragma once
#include <cstdint>

#include "audio/audio_block.h"
#include "audio/audio_cues.h"
#include "audio/audio_settings.h"
#include "audio/music_director.h"
#include "audio/song_composer.h"
#include "audio/song_player.h"
#include "audio/synth.h"
#include "platform/base_types.h"

struct game_state;

enum : u32 {
  MUSIC_TRACKS = 24,  // songs 0..22 and the ABOUT song
  TRACK_TITLE = 0,
  TRACK_CLEARED = 5,
  TRACK_DEFEAT = 6,
  TRACK_ABOUT = 23,
  STINGER_HOLD_TICKS = 55,
  DAMAGE_GUARD_TICKS = 15,
  FEEDBACK_VOICES_MAX = 3,
};

// One block: 800 interleaved stereo frames.
struct audio_block {
  int16_t pcm[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];
};

// The game counters of the previous tick.
struct audio_snapshot {
  u32 screen, rmode, stage, run_tick, seed, snap_serial, level, chests_opened, novas, revived, boss_kills,
      bosses_spawned, cleared, died, taken, kills, overlay;
  f32 hp, tl;
};

struct stinger_note {
  i32 start;  // samples after the stinger's start
  i32 note;
  f32 velocity;
};

// Request bits: what the game asked for during the tick.
enum : u32 { REQ_MENU = 1u << 0, REQ_SHARD = 1u << 1, REQ_KILL = 1u << 2, REQ_WEAPON = 1u << 3 };

struct audio_engine {
  struct synth song_synth;
  struct synth stinger_synth;
  struct synth feedback_synth;
  struct song song;
  song_transport transport;
  music_director director;
  i32 music_track;    // sounding
  i32 pending_track;  // asked for
  i32 chosen_track;   // unfolded choice of the last block
  f32 track_fade;
  f32 music_level, music_level_target;
  u32 switching;
  i32 stinger_elapsed, stinger_next, stinger_count, stinger_id, stinger_last;
  i32 preview_song, preview_event;
  u32 music_active, music_source, music_source_next, restart_pending, restarts;
  f32 gain_master, gain_music, gain_effects, gain_width, gain_balance;
  stinger_note stinger_notes[STINGER_NOTES_MAX];
  patch stinger_patch;
  u32 stinger_started, mix_clipped, damage_guard, stinger_hold;
  u32 feedback_count[FEEDBACK_KINDS];
  u32 feedback_dropped, feedback_peak_voices;
  u64 sample_clock;
  u64 feedback_next[FEEDBACK_KINDS], feedback_next_any, feedback_holdoff_until;
  u32 request_flags;
  i32 request_arg[FEEDBACK_KINDS];
  u32 ready;
  i32 anticipation;
  i32 binding;
  const game_state* owner;
  audio_snapshot snap;
};

// The one engine.
extern audio_engine audio_record;

void audio_init(game_state* g);
// Called first by game_step: 1 when g is the engine's record, else -1; the
// previous value goes back with audio_restore_binding at the end of the step.
i32 audio_bind(game_state* g);
void audio_restore_binding(i32 previous);

// The game's sound requests; the first of a kind in a tick counts.
void audio_request_menu_sound(u32 variant);
void audio_request_shard_tick();
void audio_request_weapon_fire(u32 weapon);

// The audio page's previews.
void preview_music(u32 song_id);
void preview_effect(u32 event);
void preview_stop();

void audio_render_block(game_state* g, int16_t* out);
int file_work_pending(game_state* g);
i32 audio_speaker_preset();
// The engine's debug keys; 0 when answered, else the audio settings' answer.
i32 audio_query(const char* key, f32* out);

// The building blocks, open for the tests.
i32 choose_music_track(const game_state* g);
i32 fold_music_track(i32 track);
void audio_snapshot_state(const game_state* g);
void music_start(const game_state* g, i32 track);
void play_stinger(u32 id, int preview);
void play_feedback(u32 event, u32 arg, int preview);
// Writes the ABOUT page's song.
void about_song_write(struct song* s);
