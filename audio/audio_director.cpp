// Sections: the engine and its binding; requests; music tracks; stingers and
// feedback voices; previews; one block; queries.
#include "audio/audio_director.h"

#include <cstring>

#include "audio/block_mixer.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "platform/rumble.h"

// The single engine; every function in this file works on it.
audio_engine audio_record;

enum : u32 {
  SEED_SONG = 0x54574156,      // "TWAV"
  SEED_STINGER = 0x4B565346,   // "KVSF"
  SEED_FEEDBACK = 0x4B56544B,  // "KVTK"
  // The options row whose confirm chooses the ABOUT track.
  OPTIONS_ABOUT_ROW = 9,
  NIGHTS = 5,
  TRACK_COLUMNS = 4,
  COLUMN_ELITE = 2,
  COLUMN_BOSS = 3,
};
static const f32 STINGER_GAIN = 0.7f;
static const f32 FEEDBACK_GAIN = 0.65f;
static const f32 FEEDBACK_VELOCITY = 0.62f;
// At this many seconds of night time the plain column gives way to column 1, and the nightfall
// stinger fires once as tl crosses it.
static const f32 NIGHTFALL_SECONDS = 240.0f;

// Per night: plain, after 240 s, elite, boss.
static const i32 night_tracks[NIGHTS][TRACK_COLUMNS] = {
    {1, 2, 3, 4}, {7, 8, 9, 10}, {11, 12, 13, 14}, {15, 16, 17, 18}, {19, 20, 21, 22},
};
// Fade-out and fade-in lengths, in samples, by the transition setting.
static const u32 transition_out[3] = {1920, 3840, 12000};
// Both arrays are indexed by the transition setting after plan_mix clamps it to 0 to 2.
static const u32 transition_in[3] = {7200, 16800, 43200};

// Turns a percentage setting into a gain; for example, 65 becomes 0.65.
static f32 percent(int key) { return (f32)audio_setting(key) / 100.0f; }
// Assumes the per-event volume settings sit at consecutive keys from AS_EVENT0.
static i32 event_volume(u32 event) { return audio_setting(AS_EVENT0 + (int)event); }
// A stage of 5 or more uses night 0's tracks.
static const i32* night_row(u32 stage) { return night_tracks[stage < NIGHTS ? stage : 0]; }

// 2 for the night's boss column, 1 for its elite column, else 0.
static i32 column_mode(i32 track, u32 stage) {
  // Only the night of this stage is checked, so a track from another night's boss column still
  // gives 0.
  const i32* row = night_row(stage);
  if (track == row[COLUMN_BOSS]) return 2;
  if (track == row[COLUMN_ELITE]) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// The engine and its binding.

void audio_snapshot_state(const game_state* g) {
  // Kept until the next block, when same_run and tick_stinger compare the game against it to find
  // what changed.
  audio_snapshot* s = &audio_record.snap;
  s->screen = g->screen;
  s->rmode = g->rmode;
  s->stage = g->stage;
  s->run_tick = g->run_tick;
  s->seed = g->seed;
  s->snap_serial = g->snap.snap_serial;
  s->level = g->level;
  s->chests_opened = g->chests_opened;
  s->novas = g->novas;
  s->revived = g->revived;
  s->boss_kills = g->boss_kills;
  s->bosses_spawned = g->bosses_spawned;
  s->cleared = g->cleared;
  s->died = g->died;
  s->taken = g->taken;
  s->kills = g->kills;
  s->overlay = g->overlay;
  s->hp = g->hp;
  s->tl = g->tl;
}

static void gains_to_settings(audio_engine* a) {
  a->gain_master = percent(AS_MASTER);
  a->gain_music = percent(AS_MUSIC);
  a->gain_effects = percent(AS_EFFECTS);
  a->gain_width = percent(AS_WIDTH);
  a->gain_balance = percent(AS_BALANCE);
}

// The engine is zeroed first, so counters, clocks and binding start at 0. The first track is then
// chosen, folded, loaded and started. When a run is already on screen and the track is adaptive,
// the music director also starts, and music_source = 1 marks it as the music's source.
void audio_init(game_state* g) {
  audio_engine* a = &audio_record;
  std::memset(a, 0, sizeof *a);
  a->owner = g;
  synth_init(&a->song_synth, SEED_SONG);
  synth_init(&a->stinger_synth, SEED_STINGER);
  synth_init(&a->feedback_synth, SEED_FEEDBACK);
  a->ready = 1;
  a->stinger_synth.master_gain = STINGER_GAIN;
  a->feedback_synth.master_gain = FEEDBACK_GAIN;
  song_transport_reset(&a->transport);

  a->chosen_track = choose_music_track(g);
  a->music_track = a->pending_track = fold_music_track(a->chosen_track);
  song_load(a, a->music_track);
  song_transport_start(&a->transport);
  if (g->screen == SCREEN_RUN && track_is_adaptive(a->music_track)) {
    music_start(g, a->chosen_track);
    a->music_source = a->music_source_next = 1;
  }

  // -1 means no effect preview, no stinger yet and no song preview.
  a->preview_event = a->stinger_last = a->preview_song = -1;
  a->track_fade = a->music_level = 1.0f;
  gains_to_settings(a);
  // Snapshotting now means the first block compares against this state rather than against zeros.
  audio_snapshot_state(g);
}

i32 audio_bind(game_state* g) {
  i32 previous = audio_record.binding;
  // 1 only for the engine's own record; null or any other record gives -1, which blocks both
  // requests and previews.
  audio_record.binding = (g != nullptr && g == audio_record.owner) ? 1 : -1;
  return previous;
}

void audio_restore_binding(i32 previous) { audio_record.binding = previous; }

// ---------------------------------------------------------------------------
// Requests.

static void request(u32 bit, u32 kind, i32 arg) {
  // Only the first request of each kind in a tick is kept, until play_requests clears the flags.
  // Kind k matches bit 1 << k.
  audio_engine* a = &audio_record;
  if (!a->ready || a->binding < 0 || (a->request_flags & bit)) return;
  a->request_flags |= bit;
  a->request_arg[kind] = arg;
}

void audio_request_menu_sound(u32 variant) {
  if (variant <= MENU_BACK) request(REQ_MENU, 0, (i32)variant);
}
void audio_request_shard_tick() { request(REQ_SHARD, 1, 0); }
void audio_request_weapon_fire(u32 weapon) {
  if (weapon <= 7) request(REQ_WEAPON, 3, (i32)weapon);
}

// ---------------------------------------------------------------------------
// Music tracks.

i32 choose_music_track(const game_state* g) {
  // Checked in order: ABOUT confirm, leaving the run, cleared, then dying or results, then the
  // night's columns.
  if (g->screen == SCREEN_OPTIONS && g->opt_sel == (i32)OPTIONS_ABOUT_ROW && g->opt_confirm) return TRACK_ABOUT;
  if (g->screen != SCREEN_RUN) return TRACK_TITLE;
  if (g->cleared) return TRACK_CLEARED;
  if (g->rmode == RMODE_DYING || g->rmode == RMODE_RESULTS) return TRACK_DEFEAT;
  const i32* row = night_row(g->stage);
  int encounter = 0;
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type == EN_NONE || (e.flags & EF_DEAD)) continue;
    // A live boss other than the warden returns the boss column at once; the warden or an elite
    // only marks an encounter.
    if (e.type != EN_WARDEN && enemy_is_boss_id(e.type)) return row[COLUMN_BOSS];
    if (e.type == EN_WARDEN || (e.flags & EF_ELITE)) encounter = 1;
  }
  if (encounter) return row[COLUMN_ELITE];
  return row[g->tl >= NIGHTFALL_SECONDS ? 1 : 0];
}

i32 fold_music_track(i32 track) {
  // Tracks are folded only while the adaptive setting is 0. Tracks up to 4 become 1, and the
  // others drop to the first track of their night: 13 gives 7 + 6 / 4 * 4 = 11, and 22 gives 19.
  if (audio_setting(AS_ADAPTIVE) != 0 || !track_is_adaptive(track)) return track;
  if (track <= 4) return 1;
  return 7 + (track - 7) / 4 * 4;
}

void music_start(const game_state* g, i32 track) {
  audio_engine* a = &audio_record;
  // The director is started with the mode of the given track's column, which is 0 for a plain or
  // nightfall track.
  music_init(&a->director, g->stage, (u32)column_mode(track, g->stage), (u32)audio_setting(AS_ADAPTIVE),
             (double)g->tl);
  music_set_boss_hold(&a->director, audio_setting(AS_BOSS_HOLD));
  music_set_tempo_floor(&a->director, music_encounter_floor(g));
  a->music_active = 1;
  // Counted for the music_restarts query key.
  a->restarts++;
}

// ---------------------------------------------------------------------------
// Stingers and feedback voices.

static void cancel_stinger(audio_engine* a) { a->stinger_next = a->stinger_count = 0; }

static void stop_cues(audio_engine* a) {
  synth_stop_all(&a->stinger_synth);
  synth_stop_all(&a->feedback_synth);
}

// True when this event's volume, the effects volume or the master volume is 0.
static int cue_volumes_off(u32 event) {
  return event_volume(event) == 0 || audio_setting(AS_EFFECTS) == 0 || audio_setting(AS_MASTER) == 0;
}

void play_stinger(u32 id, int preview) {
  audio_engine* a = &audio_record;
  // A preview skips the volume and priority checks and the counters below.
  if (id >= STINGERS) return;
  const stinger_row* row = &stinger_table[id];
  if (!preview) {
    if (cue_volumes_off(id)) return;
    // While the current stinger still has notes to start, a lower-priority stinger is dropped; one
    // of equal or higher priority replaces it.
    if (a->stinger_next < a->stinger_count && row->priority < stinger_table[a->stinger_id].priority) return;
    a->stinger_last = (i32)id;
    a->stinger_started++;
  }
  // Notes are started relative to stinger_elapsed. For example, level up's spacing of 3600 places
  // its four notes at 0, 3600, 7200 and 10800 samples.
  a->stinger_count = a->stinger_next = a->stinger_elapsed = 0;
  a->stinger_id = (i32)id;
  stinger_patch(id, &a->stinger_patch);
  // Only defeat silences the stinger voices that are still sounding.
  if (id == SND_DEFEAT) synth_stop_all(&a->stinger_synth);
  for (u32 k = 0; k < row->count; k++) {
    a->stinger_notes[k].start = (i32)k * row->spacing;
    a->stinger_notes[k].note = row->notes[k];
    a->stinger_notes[k].velocity = stinger_velocity(id);
  }
  a->stinger_count = row->count;
  if (preview) return;
  u64 until = a->sample_clock + (u64)row->holdoff_ms * SAMPLES_PER_MS;
  // The holdoff is only ever pushed later, never shortened by a shorter stinger.
  if (until > a->feedback_holdoff_until) a->feedback_holdoff_until = until;
  synth_stop_all(&a->feedback_synth);
  if (row->music_hold) a->stinger_hold = STINGER_HOLD_TICKS;
}

void play_feedback(u32 event, u32 arg, int preview) {
  audio_engine* a = &audio_record;
  // Only events 11 to 14 are feedback; kind is 0 to 3, the same as the request kinds.
  if (!a->ready || event < SND_MENU || event >= SOUND_EVENTS) return;
  u32 kind = event - SND_MENU;
  int game_feedback = event != SND_MENU;
  if (game_feedback && !preview) {
    const audio_snapshot* s = &a->snap;
    // Game feedback other than menu sounds plays only during live play, with no overlay, no audio
    // page and no effect preview.
    if (s->screen != SCREEN_RUN || s->rmode != RMODE_PLAYING || s->overlay != OVERLAY_NONE) return;
    if (audio_screen_is_open() || a->preview_event >= 0) return;
  }
  if (cue_volumes_off(event)) return;
  // At most three feedback voices sound at once. Previews that hit the limit are not counted as
  // dropped.
  if (synth_active_voices(&a->feedback_synth) >= (i32)FEEDBACK_VOICES_MAX) {
    if (!preview) a->feedback_dropped++;
    return;
  }
  if (!preview) {
    u64 now = a->sample_clock;
    // Three gaps apply: this kind's own spacing, 576 samples after any feedback voice, and the
    // stinger holdoff, which applies only to game feedback.
    if (now < a->feedback_next[kind] || now < a->feedback_next_any ||
        (game_feedback && now < a->feedback_holdoff_until)) {
      a->feedback_dropped++;
      return;
    }
  }
  feedback_voice fv;
  feedback_voice_of(event, arg, &fv);
  i32 channel = (i32)(event + EVENT_CHANNEL_BASE);
  // cue_volumes_off has already ruled out a zero volume for this event, so its channel is unmuted
  // before the note starts.
  synth_mute_channel(&a->feedback_synth, (u32)channel, 0);
  // For example, an event volume of 50 gives 50 * 0.62 / 100 = 0.31.
  f32 velocity = (f32)event_volume(event) * FEEDBACK_VELOCITY / 100.0f;
  // If the note fails to start, nothing is counted and the spacing clocks stay as they were.
  if (synth_note_on_midi(&a->feedback_synth, &fv.p, fv.note, channel, velocity, 0.0f) < 0) return;
  if (!preview) {
    a->feedback_count[kind]++;
    a->feedback_next[kind] = a->sample_clock + fv.spacing;
    a->feedback_next_any = a->sample_clock + FEEDBACK_MIN_GAP;
  }
  u32 voices = (u32)synth_active_voices(&a->feedback_synth);
  if (voices > a->feedback_peak_voices) a->feedback_peak_voices = voices;
}

// ---------------------------------------------------------------------------
// Previews.

static int previews_open() { return audio_record.binding >= 0 && audio_screen_is_open(); }

// The stinger is cancelled and the cues stopped only if an effect preview is on; a song preview is
// simply cleared.
void preview_stop() {
  audio_engine* a = &audio_record;
  if (!previews_open()) return;
  a->preview_song = -1;
  if (a->preview_event >= 0) {
    cancel_stinger(a);
    stop_cues(a);
  }
  a->preview_event = -1;
}

void preview_effect(u32 event) {
  audio_engine* a = &audio_record;
  if (!previews_open() || event >= SOUND_EVENTS) return;
  cancel_stinger(a);
  stop_cues(a);
  a->preview_event = (i32)event;
  // Stinger ids play as stingers. Feedback events get arg 0, which is menu move for event 11 and
  // weapon 0 for event 14.
  if (event < STINGERS) play_stinger(event, 1);
  else play_feedback(event, 0, 1);
}

void preview_music(u32 song_id) {
  // The ABOUT track and any higher id cannot be previewed.
  if (!previews_open() || song_id >= TRACK_ABOUT) return;
  preview_stop();
  audio_record.preview_song = (i32)song_id;
}

// ---------------------------------------------------------------------------
// One block.

static int same_run(const audio_snapshot* s, const game_state* g) {
  // The run counts as the same when the run tick has not gone back and the seed, snapshot serial
  // and stage are unchanged. Any other state goes through new_run.
  return s->screen == SCREEN_RUN && g->run_tick >= s->run_tick && g->seed == s->seed &&
         g->snap.snap_serial == s->snap_serial && g->stage == s->stage;
}

// The first stinger whose event happened this tick, or -1; at most one a
// tick, by the table's order of precedence.
static i32 tick_stinger(audio_engine* a, const game_state* g, i32 track) {
  const audio_snapshot* s = &a->snap;
  // Once the snapshot and the game are both cleared, neither the night clear stinger nor the
  // defeat stinger can fire again.
  if (!(s->cleared && g->cleared)) {
    if (!s->cleared && g->cleared) return SND_NIGHT_CLEAR;
    if (!s->died && g->died) return SND_DEFEAT;
  }
  if (g->revived > s->revived) return SND_REVIVAL;
  if (g->boss_kills > s->boss_kills) return SND_BOSS_DEFEATED;
  if (g->bosses_spawned > s->bosses_spawned) return SND_BOSS_ARRIVAL;
  // Arriving at a boss or elite column track that differs from the last block's choice also plays
  // boss arrival.
  if (column_mode(track, g->stage) > 0 && track != a->chosen_track) return SND_BOSS_ARRIVAL;
  if (g->level > s->level) return SND_LEVEL_UP;
  if (g->chests_opened > s->chests_opened) return SND_CHEST;
  if (g->novas > s->novas) return SND_NOVA;
  if (g->taken > s->taken) return SND_UPGRADE;
  // The guard is counted down before this check, so damage plays at most once every 15 ticks, and
  // only during live play.
  if (g->hp < s->hp && a->damage_guard == 0 && g->rmode == RMODE_PLAYING) {
    a->damage_guard = DAMAGE_GUARD_TICKS;
    return SND_DAMAGE;
  }
  if (s->tl < NIGHTFALL_SECONDS && g->tl >= NIGHTFALL_SECONDS && !g->cleared) return SND_NIGHTFALL;
  return -1;
}

static void count_down_timers(audio_engine* a) {
  if (a->damage_guard > 0) a->damage_guard--;
  if (a->stinger_hold > 0) a->stinger_hold--;
}

// Clears every stinger, feedback clock, timer and request left from the old run. If the song
// player is the source, the director restarts now; otherwise restart_pending is set, which keeps
// update_director idle and makes request_track report a switch.
static void new_run(audio_engine* a, const game_state* g, i32 track) {
  cancel_stinger(a);
  stop_cues(a);
  std::memset(a->feedback_next, 0, sizeof a->feedback_next);
  a->feedback_next_any = a->feedback_holdoff_until = 0;
  a->damage_guard = a->stinger_hold = 0;
  a->request_flags = 0;
  a->anticipation = 0;
  if (a->music_source == 0) music_start(g, track);
  else a->restart_pending = 1;
}

static int playing_open(const game_state* g) {
  return g->rmode == RMODE_PLAYING && g->overlay == OVERLAY_NONE && !audio_screen_is_open();
}

// The boss hold setting is passed to the director every block. When cleared, the director begins
// dawn instead of updating.
static void update_director(audio_engine* a, const game_state* g, i32 track) {
  if (g->screen != SCREEN_RUN || !a->music_active) {
    a->anticipation = 0;
    return;
  }
  if (a->restart_pending) return;
  music_set_boss_hold(&a->director, audio_setting(AS_BOSS_HOLD));
  if (g->cleared) {
    a->anticipation = 0;
    music_begin_dawn(&a->director);
    return;
  }
  if (!track_is_adaptive(track)) {
    a->anticipation = 0;
    return;
  }
  i32 adaptive = audio_setting(AS_ADAPTIVE), lead = audio_setting(AS_BOSS_LEAD);
  // Anticipation is updated only during open play, so it keeps its value while paused or in a
  // menu.
  if (adaptive == 0 || lead == 0) a->anticipation = 0;
  else if (playing_open(g)) a->anticipation = music_danger_level(g, (f32)lead);
  i32 mode = column_mode(track, g->stage);
  // The director gets the larger of the column's mode and the anticipation.
  music_director_update(&a->director, (u32)(mode > a->anticipation ? mode : a->anticipation), (u32)adaptive,
                        (double)g->tl);
}

static void request_track(audio_engine* a, const game_state* g, i32 track) {
  // A song preview takes the place of the folded track.
  a->pending_track = a->preview_song < 0 ? fold_music_track(track) : a->preview_song;
  // The director is wanted only outside previews, while music is active in a run, and either for
  // an adaptive track or for a cleared night whose dawn has not finished.
  int director_wanted = a->preview_song < 0 && a->music_active && g->screen == SCREEN_RUN &&
                        (track_is_adaptive(track) || (g->cleared && !a->director.dawn_done));
  if (director_wanted) {
    a->music_source_next = 1;
    if (a->music_source == 1) {
      a->music_track = a->pending_track;
      a->switching = a->restart_pending ? 1 : 0;
    } else {
      a->switching = 1;
    }
  } else {
    a->music_source_next = 0;
    // Handing the music back from the director, or a pending restart, always counts as a switch;
    // otherwise a switch means the track changes.
    a->switching = (a->restart_pending || a->music_source == 1) ? 1 : (a->music_track != a->pending_track);
  }
}

static int choice_mode(u32 rmode) {
  return rmode == RMODE_LEVELUP_LEAD || rmode == RMODE_LEVELUP || rmode == RMODE_CHEST;
}

// Inside a run, the first of these applies: an overlay gives the pause level, a choice screen
// gives the choice level, and a held stinger gives the stinger level. A song preview always plays
// at full level.
static void set_level_target(audio_engine* a, const game_state* g) {
  f32 target = 1.0f;
  if (g->screen == SCREEN_RUN) {
    if (g->overlay != OVERLAY_NONE) target = percent(AS_PAUSE);
    else if (choice_mode(g->rmode)) target = percent(AS_CHOICE);
    else if (a->stinger_hold > 0) target = percent(AS_STINGER);
  }
  if (a->preview_song >= 0) target = 1.0f;
  a->music_level_target = target;
}

static void play_requests(audio_engine* a) {
  u32 flags = a->request_flags;
  // The flags are cleared before playing, so a request made while playing waits for the next tick.
  a->request_flags = 0;
  if (flags & REQ_MENU) play_feedback(SND_MENU, (u32)a->request_arg[0], 0);
  // Menu sounds still play during a track switch; shard, kill and weapon sounds are dropped.
  if (a->switching) return;
  for (u32 k = 1; k < FEEDBACK_KINDS; k++)
    if (flags & (1u << k)) play_feedback(SND_MENU + k, (u32)a->request_arg[k], 0);
}

static void check_stinger_volumes(audio_engine* a, const game_state* g) {
  // stinger_id is 0 until the first stinger, so this check starts out looking at level up's
  // volume.
  if (!cue_volumes_off((u32)a->stinger_id)) return;
  a->stinger_hold = 0;
  // The current stinger's remaining notes are skipped and its music hold ends. Voices are stopped
  // only when effects or master is 0, since a silent single event is handled by muting its
  // channel.
  a->stinger_next = a->stinger_count;
  if (audio_setting(AS_EFFECTS) == 0 || audio_setting(AS_MASTER) == 0) stop_cues(a);
  if (a->preview_song < 0 && g->screen == SCREEN_RUN && g->rmode == RMODE_PLAYING && g->overlay == OVERLAY_NONE)
    a->music_level_target = 1.0f;
}

static void mute_silent_events(audio_engine* a) {
  for (u32 e = 0; e < SOUND_EVENTS; e++) {
    u32 mute = event_volume(e) == 0;
    synth_mute_channel(&a->stinger_synth, e + EVENT_CHANNEL_BASE, mute);
    synth_mute_channel(&a->feedback_synth, e + EVENT_CHANNEL_BASE, mute);
  }
}

static void plan_mix(mix_plan* plan) {
  i32 t = audio_setting(AS_TRANSITION);
  // For example, a setting of 5 clamps to 2, which gives fade lengths of 12000 and 43200 samples.
  u32 speed = t < 0 ? 0 : t > 2 ? 2 : (u32)t;
  plan->fade_out = transition_out[speed];
  plan->fade_in = transition_in[speed];
  const int keys[5] = {AS_MASTER, AS_MUSIC, AS_EFFECTS, AS_WIDTH, AS_BALANCE};
  for (int k = 0; k < 5; k++) plan->gain_target[k] = percent(keys[k]);
}

void audio_render_block(game_state* game, int16_t* out) {
  if (!out) return;
  audio_engine* a = &audio_record;
  if (!a->ready || !game) {
    // With no engine or no game, the block is written as silence.
    std::memset(out, 0, sizeof(audio_block));
    return;
  }
  const game_state* g = game;
  i32 track = choose_music_track(g);
  int in_run = g->screen == SCREEN_RUN;

  // Within the same run, timers count down and at most one stinger may start. A new run resets
  // instead, and outside a run only the timers move.
  int same = in_run && same_run(&a->snap, g);
  if (same) {
    count_down_timers(a);
    if (!audio_screen_is_open()) {
      i32 id = tick_stinger(a, g, track);
      if (id >= 0) play_stinger((u32)id, 0);
    }
  } else if (in_run) {
    new_run(a, g, track);
  } else {
    count_down_timers(a);
  }

  // A rise in kills becomes a kill request only within the same run during open play.
  if (same && playing_open(g) && g->kills > a->snap.kills) request(REQ_KILL, 2, 0);
  update_director(a, g, track);
  request_track(a, g, track);
  set_level_target(a, g);
  // The choice and the snapshot are stored after every comparison above has used the previous
  // ones.
  a->chosen_track = track;
  audio_snapshot_state(g);
  play_requests(a);
  check_stinger_volumes(a, g);
  mute_silent_events(a);

  mix_plan plan;
  plan_mix(&plan);
  block_mix(a, g, &plan, out);

  // An effect preview ends only once every note has been started and both synths are silent.
  if (a->preview_event >= 0 && a->stinger_next >= a->stinger_count && synth_active_voices(&a->stinger_synth) == 0 &&
      synth_active_voices(&a->feedback_synth) == 0)
    a->preview_event = -1;
}

int file_work_pending(game_state* g) {
  // A record with no_save never reports pending file work.
  if (g->no_save) return 0;
  return g->io_req != 0 || audio_settings_save_pending() || rumble_settings_save_pending();
}

i32 audio_speaker_preset() { return audio_setting(AS_SPEAKER); }

// ---------------------------------------------------------------------------
// Queries.

static int key_is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

static int director_query(const char* key, f32* out) {
  audio_engine* a = &audio_record;
  music_snapshot s;
  music_director_snapshot(&a->director, &s);
  // Built on each call from a fresh director snapshot. Weights are scaled by 100, and dawn time is
  // in seconds at 48000 samples per second.
  const struct {
    const char* key;
    f32 value;
  } rows[] = {
      {"music_bpm", (f32)s.tempo},
      {"music_baseline_bpm", (f32)s.baseline_tempo},
      {"music_step", (f32)s.step},
      {"music_position", (f32)s.position},
      {"music_pattern", (f32)s.layer},
      {"music_requested", (f32)s.requested_mode},
      {"music_pattern_change_step", (f32)s.pattern_change_step},
      {"music_elite_weight", (f32)(s.elite_weight * 100.0)},
      {"music_boss_weight", (f32)(s.boss_weight * 100.0)},
      {"music_boss_tempo_floor", (f32)s.tempo_floor},
      {"music_boss_tempo_hold", (f32)s.boss_hold},
      {"music_anticipation", (f32)a->anticipation},
      {"music_restarts", (f32)a->restarts},
      {"music_cutoff", (f32)s.lead_cutoff},
      {"music_voices", (f32)s.voices},
      {"music_peak_voices", (f32)s.peak_voices},
      {"music_dawn_active", (f32)(a->director.dawn_started && !a->director.dawn_done)},
      {"music_dawn_seconds",
       a->director.dawn_started ? (f32)((double)(a->director.clock - a->director.dawn_start) / (double)AUDIO_RATE) : 0.0f},
  };
  for (const auto& r : rows)
    if (key_is(key, r.key)) {
      *out = r.value;
      return 1;
    }
  return 0;
}

i32 audio_query(const char* key, f32* out) {
  // Returns -1 for a null key or output, and 0 for any key answered here. Engine keys are checked
  // first, then director keys, then the two preview keys, and finally the settings.
  if (!key || !out) return -1;
  audio_engine* a = &audio_record;
  // audio_clipped sums the clipped counts of all four synths and the mixer.
  u64 clipped = a->song_synth.clipped + a->stinger_synth.clipped + a->feedback_synth.clipped +
                a->director.synth.clipped + a->mix_clipped;
  const struct {
    const char* key;
    f32 value;
  } rows[] = {
      {"music", (f32)a->music_track},
      {"music_pending", (f32)a->pending_track},
      {"music_duck", a->music_level * 100.0f},
      {"sfx_count", (f32)a->stinger_started},
      {"sfx_last", (f32)a->stinger_last},
      {"sfx_menu_count", (f32)a->feedback_count[0]},
      {"sfx_shard_count", (f32)a->feedback_count[1]},
      {"sfx_kill_count", (f32)a->feedback_count[2]},
      {"sfx_weapon_count", (f32)a->feedback_count[3]},
      {"feedback_voices", (f32)synth_active_voices(&a->feedback_synth)},
      {"feedback_peak_voices", (f32)a->feedback_peak_voices},
      {"feedback_dropped", (f32)a->feedback_dropped},
      {"feedback_clipped", (f32)a->feedback_synth.clipped},
      {"audio_clipped", (f32)clipped},
  };
  for (const auto& r : rows)
    if (key_is(key, r.key)) {
      *out = r.value;
      return 0;
    }
  if (director_query(key, out)) return 0;
  if (key_is(key, "audio_preview_music")) {
    *out = (f32)a->preview_song;
    return 0;
  }
  if (key_is(key, "audio_preview_effect")) {
    *out = (f32)a->preview_event;
    return 0;
  }
  return audio_settings_query(key, out);
}
