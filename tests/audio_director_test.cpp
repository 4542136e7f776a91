// Sections: fixtures; track choice (audio_tracks); stingers: precedence,
// guard, options page, note timing, priority, silenced events
// (audio_stingers); feedback voices (audio_feedback); mixer arithmetic, fades
// and levels (audio_mixer); the sample clock over a real run (audio_clock);
// the night's music: danger ahead and the dawn handing over to the cleared
// song (audio_night_music); previews, queries, silence before init and the
// ABOUT song.
#include "audio/audio_director.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/block_mixer.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "platform/frame_types.h"
#include "tests/replay.h"

namespace {

int16_t pcm[AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS];

void block(game_state* g) {
  g->run_tick++;
  audio_render_block(g, pcm);
}

// A record at the title with the engine set up for it and the settings at
// their defaults.
game_state* at_title() {
  static game_state g;
  std::memset(&g, 0, sizeof g);
  audio_settings_test_reset();
  audio_init(&g);
  return &g;
}

// A record in a run whose first blocks have been mixed: the next block
// compares with a snapshot of the same run, and the title music has faded
// out for the night's (game feedback waits for that).
game_state* in_run(u32 stage = 0) {
  game_state* g = at_title();
  g->screen = SCREEN_RUN;
  g->seed = 77;
  g->hp = 100.0f;
  g->hp_max = 100.0f;
  g->stage = stage;
  g->tl = 10.0f;
  for (int b = 0; b < 8; b++) block(g);
  return g;
}

int event_key(u32 event) { return AS_EVENT0 + (int)event; }

void add_enemy(game_state* g, u32 slot, u32 type, u32 flags) {
  g->enemy_slot[slot].type = type;
  g->enemy_slot[slot].flags = flags;
}

TEST(audio_tracks, choice_follows_the_game) {
  const struct {
    const char* what;
    u32 screen, stage, rmode, cleared;
    f32 tl;
    u32 enemy, flags;
    i32 opt_sel;
    u32 opt_confirm;
    i32 track;
  } cases[] = {
      {"title", SCREEN_TITLE, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"options list", SCREEN_OPTIONS, 0, 0, 0, 0, 0, 0, 9, 0, 0},
      {"about page", SCREEN_OPTIONS, 0, 0, 0, 0, 0, 0, 9, 1, 23},
      {"first night", SCREEN_RUN, 0, 0, 0, 10, 0, 0, 0, 0, 1},
      {"after 240 s", SCREEN_RUN, 0, 0, 0, 240, 0, 0, 0, 0, 2},
      {"an elite", SCREEN_RUN, 0, 0, 0, 10, EN_SHADE, EF_ELITE, 0, 0, 3},
      {"the warden", SCREEN_RUN, 1, 0, 0, 10, EN_WARDEN, 0, 0, 0, 9},
      {"a boss", SCREEN_RUN, 2, 0, 0, 300, EN_RED_MOON, 0, 0, 0, 14},
      {"a dead boss", SCREEN_RUN, 2, 0, 0, 300, EN_RED_MOON, EF_DEAD, 0, 0, 12},
      {"night 5", SCREEN_RUN, 4, 0, 0, 10, 0, 0, 0, 0, 19},
      {"stage out of range", SCREEN_RUN, 9, 0, 0, 10, EN_FRUITBEARER, 0, 0, 0, 4},
      {"cleared", SCREEN_RUN, 3, 0, 1, 900, EN_LOW_BELL, 0, 0, 0, 5},
      {"dying", SCREEN_RUN, 3, RMODE_DYING, 0, 100, 0, 0, 0, 0, 6},
      {"results", SCREEN_RUN, 3, RMODE_RESULTS, 0, 100, 0, 0, 0, 0, 6},
  };
  for (const auto& c : cases) {
    game_state* g = at_title();
    g->screen = c.screen;
    g->stage = c.stage;
    g->rmode = c.rmode;
    g->cleared = c.cleared;
    g->tl = c.tl;
    g->opt_sel = c.opt_sel;
    g->opt_confirm = c.opt_confirm;
    if (c.enemy) add_enemy(g, 17, c.enemy, c.flags);
    EXPECT_EQ(choose_music_track(g), c.track) << c.what;
  }
  // Without adaptive music a night plays only its first track.
  audio_settings_test_set(AS_ADAPTIVE, 0);
  const i32 folded[][2] = {{1, 1}, {4, 1}, {7, 7}, {10, 7}, {14, 11}, {17, 15}, {22, 19}, {0, 0}, {5, 5}, {23, 23}};
  for (const auto& f : folded) EXPECT_EQ(fold_music_track(f[0]), f[1]) << f[0];
  audio_settings_test_set(AS_ADAPTIVE, 1);
  EXPECT_EQ(fold_music_track(14), 14);
}

typedef void (*tick_change)(game_state* g);

TEST(audio_stingers, one_a_tick_by_precedence) {
  const struct {
    const char* what;
    tick_change change;
    i32 stinger;  // -1: none starts
  } cases[] = {
      {"night clear with a level up", [](game_state* g) { g->cleared = 1; g->level++; }, SND_NIGHT_CLEAR},
      {"death", [](game_state* g) { g->died = 1; g->hp = 0; }, SND_DEFEAT},
      {"revival", [](game_state* g) { g->revived++; g->died = 1; }, SND_DEFEAT},
      {"revival alone", [](game_state* g) { g->revived++; }, SND_REVIVAL},
      {"boss defeated", [](game_state* g) { g->boss_kills++; g->bosses_spawned++; }, SND_BOSS_DEFEATED},
      {"boss spawned", [](game_state* g) { g->bosses_spawned++; }, SND_BOSS_ARRIVAL},
      {"an elite appears", [](game_state* g) { add_enemy(g, 3, EN_HUSK, EF_ELITE); }, SND_BOSS_ARRIVAL},
      {"level up", [](game_state* g) { g->level++; g->chests_opened++; }, SND_LEVEL_UP},
      {"chest", [](game_state* g) { g->chests_opened++; g->novas++; }, SND_CHEST},
      {"nova", [](game_state* g) { g->novas++; g->taken++; }, SND_NOVA},
      {"upgrade", [](game_state* g) { g->taken++; g->hp -= 5; }, SND_UPGRADE},
      {"damage", [](game_state* g) { g->hp -= 5; g->tl = 241; }, SND_DAMAGE},
      {"nightfall", [](game_state* g) { g->tl = 240; }, SND_NIGHTFALL},
      {"damage off PLAYING", [](game_state* g) { g->hp -= 5; g->rmode = RMODE_LEVELUP; }, -1},
      {"a new run", [](game_state* g) { g->seed++; g->level++; }, -1},
      {"run tick back", [](game_state* g) { g->run_tick = 0; g->level++; }, -1},
      {"nothing", [](game_state*) {}, -1},
  };
  for (const auto& c : cases) {
    game_state* g = in_run();
    u32 started = audio_record.stinger_started;
    c.change(g);
    block(g);
    if (c.stinger < 0) {
      EXPECT_EQ(audio_record.stinger_started, started) << c.what;
      EXPECT_EQ(audio_record.stinger_last, -1) << c.what;
    } else {
      EXPECT_EQ(audio_record.stinger_started, started + 1) << c.what;
      EXPECT_EQ(audio_record.stinger_last, c.stinger) << c.what;
    }
  }

  // While the night stays cleared the list starts at REVIVAL: a death then
  // is not a DEFEAT.
  game_state* g = in_run();
  g->cleared = 1;
  block(g);
  EXPECT_EQ(audio_record.stinger_last, SND_NIGHT_CLEAR);
  g->died = 1;
  g->level++;
  block(g);
  EXPECT_EQ(audio_record.stinger_last, SND_NIGHT_CLEAR);
  EXPECT_EQ(audio_record.stinger_started, 1u);
}

TEST(audio_stingers, damage_waits_fifteen_blocks) {
  game_state* g = in_run();
  std::vector<int> played;
  for (int b = 0; b < 32; b++) {
    u32 before = audio_record.stinger_started;
    g->hp -= 1.0f;
    block(g);
    if (audio_record.stinger_started != before) played.push_back(b);
  }
  EXPECT_EQ(played, (std::vector<int>{0, 15, 30}));
  EXPECT_EQ(audio_record.stinger_last, SND_DAMAGE);
}

TEST(audio_stingers, options_screen_hides_events_without_replaying_them) {
  game_state* g = in_run();
  audio_settings_test_page(1);
  g->level++;
  g->novas++;
  block(g);
  EXPECT_EQ(audio_record.stinger_started, 0u);
  audio_settings_test_page(0);
  block(g);
  EXPECT_EQ(audio_record.stinger_started, 0u);
  g->level++;
  block(g);
  EXPECT_EQ(audio_record.stinger_last, SND_LEVEL_UP);
}

TEST(audio_stingers, notes_start_at_their_spacing_inside_a_block) {
  game_state* g = in_run();
  play_stinger(SND_LEVEL_UP, 0);
  // Notes at 0, 3600, 7200 and 10800 samples: the second starts 400 frames
  // into the fifth block.
  for (int b = 0; b < 4; b++) block(g);
  EXPECT_EQ(audio_record.stinger_next, 1);
  block(g);
  EXPECT_EQ(audio_record.stinger_next, 2);
  EXPECT_EQ(audio_record.stinger_synth.voices[1].age, 400u);
  EXPECT_EQ(audio_record.stinger_synth.voices[1].target_inc, midi_phase_inc[77]);
  for (int b = 0; b < 9; b++) block(g);
  EXPECT_EQ(audio_record.stinger_next, 4);
  EXPECT_EQ(audio_record.stinger_elapsed, 0);
  EXPECT_EQ(audio_record.stinger_synth.voices[3].target_inc, midi_phase_inc[86]);
  // The stinger level of the music lasts 55 blocks from the start; then the
  // music comes back to full.
  EXPECT_EQ(audio_record.music_level_target, 0.6f);
  for (int b = 0; b < 40; b++) block(g);
  EXPECT_EQ(audio_record.stinger_hold, 1u);
  block(g);
  EXPECT_EQ(audio_record.stinger_hold, 0u);
  EXPECT_EQ(audio_record.music_level_target, 1.0f);
}

TEST(audio_stingers, priority_and_hold_off) {
  in_run();
  play_stinger(SND_NIGHT_CLEAR, 0);
  EXPECT_EQ(audio_record.stinger_started, 1u);
  EXPECT_EQ(audio_record.stinger_hold, STINGER_HOLD_TICKS);
  // Lower priority while notes remain: refused and not counted.
  play_stinger(SND_LEVEL_UP, 0);
  EXPECT_EQ(audio_record.stinger_started, 1u);
  EXPECT_EQ(audio_record.stinger_id, (i32)SND_NIGHT_CLEAR);
  // Equal priority replaces.
  play_stinger(SND_DEFEAT, 0);
  EXPECT_EQ(audio_record.stinger_started, 2u);
  EXPECT_EQ(audio_record.stinger_id, (i32)SND_DEFEAT);
  EXPECT_EQ(audio_record.stinger_count, 4);
  EXPECT_EQ(audio_record.feedback_holdoff_until, audio_record.sample_clock + 2000u * 48u);
  // NOVA, DAMAGE TAKEN and UPGRADE CONFIRM do not hold the music.
  for (u32 id : {SND_NOVA, SND_DAMAGE, SND_UPGRADE}) {
    in_run();
    play_stinger(id, 0);
    EXPECT_EQ(audio_record.stinger_hold, 0u) << id;
    EXPECT_EQ(audio_record.stinger_last, (i32)id);
  }
}

TEST(audio_stingers, a_silenced_event_mutes_and_cancels) {
  game_state* g = in_run();
  g->cleared = 1;
  block(g);
  ASSERT_EQ(audio_record.stinger_last, SND_NIGHT_CLEAR);
  ASSERT_LT(audio_record.stinger_next, audio_record.stinger_count);
  audio_settings_test_set(event_key(SND_NIGHT_CLEAR), 0);
  block(g);
  EXPECT_EQ(audio_record.stinger_next, audio_record.stinger_count);
  EXPECT_EQ(audio_record.stinger_hold, 0u);
  EXPECT_NE(audio_record.stinger_synth.mute_mask & (1u << (SND_NIGHT_CLEAR + 8)), 0u);
  for (int b = 0; b < 2; b++) block(g);
  EXPECT_EQ(synth_active_voices(&audio_record.stinger_synth), 0);
  // A silenced event starts nothing.
  audio_settings_test_set(event_key(SND_LEVEL_UP), 0);
  g->level++;
  block(g);
  EXPECT_EQ(audio_record.stinger_started, 1u);
  // Effects at 0 silence every cue at once.
  audio_settings_test_set(event_key(SND_NIGHT_CLEAR), 100);
  play_stinger(SND_BOSS_DEFEATED, 0);
  block(g);
  ASSERT_GT(synth_active_voices(&audio_record.stinger_synth), 0);
  audio_settings_test_set(AS_EFFECTS, 0);
  block(g);
  EXPECT_EQ(synth_active_voices(&audio_record.stinger_synth), 0);
}

TEST(audio_feedback, voices_spacing_and_limit) {
  game_state* g = in_run();
  // Block by block from sample 1600: a shard tick, a kill, a weapon shot;
  // the fourth voice, a menu sound, finds three still sounding.
  audio_request_shard_tick();
  block(g);
  g->kills++;
  block(g);
  audio_request_weapon_fire(5);
  block(g);
  EXPECT_EQ(synth_active_voices(&audio_record.feedback_synth), 3);
  EXPECT_EQ(audio_record.feedback_dropped, 0u);
  audio_request_menu_sound(MENU_CONFIRM);
  block(g);
  EXPECT_EQ(audio_record.feedback_dropped, 1u);
  EXPECT_EQ(audio_record.feedback_peak_voices, 3u);
  const u32 counts[4] = {0, 1, 1, 1};
  for (int k = 0; k < 4; k++) EXPECT_EQ(audio_record.feedback_count[k], counts[k]) << k;

  // Shard ticks closer than 3360 samples are dropped.
  g = in_run();
  std::vector<int> played;
  for (int b = 0; b < 12; b++) {
    u32 before = audio_record.feedback_count[1];
    audio_request_shard_tick();
    block(g);
    if (audio_record.feedback_count[1] != before) played.push_back(b);
  }
  EXPECT_EQ(played, (std::vector<int>{0, 5, 10}));
}

TEST(audio_feedback, only_when_playing_and_not_after_a_stinger) {
  const struct {
    const char* what;
    tick_change change;
    u32 plays;
  } cases[] = {
      {"playing", [](game_state*) {}, 1},
      {"paused", [](game_state* g) { g->overlay = OVERLAY_PAUSED; }, 0},
      {"level-up page", [](game_state* g) { g->rmode = RMODE_LEVELUP; }, 0},
      {"options page", [](game_state*) { audio_settings_test_page(1); }, 0},
      {"shard volume 0", [](game_state*) { audio_settings_test_set(event_key(SND_SHARD), 0); }, 0},
      {"master 0", [](game_state*) { audio_settings_test_set(AS_MASTER, 0); }, 0},
      {"after a stinger", [](game_state* g) { g->level++; }, 0},
      {"a new run", [](game_state* g) { g->seed++; }, 0},
  };
  for (const auto& c : cases) {
    game_state* g = in_run();
    c.change(g);
    audio_request_shard_tick();
    block(g);
    EXPECT_EQ(audio_record.feedback_count[1], c.plays) << c.what;
  }
  // The menu sound plays outside a run as well, and the first request of a
  // tick keeps its variant.
  game_state* g = at_title();
  audio_request_menu_sound(MENU_BACK);
  audio_request_menu_sound(MENU_MOVE);
  audio_request_menu_sound(7);
  EXPECT_EQ(audio_record.request_arg[0], (i32)MENU_BACK);
  block(g);
  EXPECT_EQ(audio_record.feedback_count[0], 1u);
  EXPECT_EQ(audio_record.feedback_synth.voices[0].target_inc, midi_phase_inc[57]);
}

TEST(audio_feedback, a_second_record_requests_nothing) {
  static game_state other;
  game_state* g = at_title();
  std::memcpy(&other, g, sizeof other);
  // game_step binds the engine to the record it steps.
  const u32 press_down = (KEY_BIT_DOWN << 16) | KEY_BIT_DOWN;
  frame_info info = {1, 0};
  game_step(&other, &info, press_down);
  EXPECT_EQ(game_step_menu_cue(), 0);
  EXPECT_EQ(audio_record.request_flags, 0u);
  game_step(g, &info, press_down);
  EXPECT_EQ(audio_record.request_flags, (u32)REQ_MENU);
  EXPECT_EQ(audio_record.binding, 0);
  i32 previous = audio_bind(&other);
  audio_request_weapon_fire(2);
  audio_request_shard_tick();
  EXPECT_EQ(audio_record.request_flags, (u32)REQ_MENU);
  audio_restore_binding(previous);
  EXPECT_EQ(audio_record.binding, 0);
}

TEST(audio_mixer, frame_arithmetic) {
  const mix_levels unit = {1, 1, 1, 1, 1, 0, 1};
  const struct {
    const char* what;
    mix_levels k;
    int16_t music[2], stinger[2], feedback[2];
    int16_t out[2];
    u32 clipped;
  } cases[] = {
      {"music at 0.8", unit, {10000, -10000}, {0, 0}, {0, 0}, {8000, -8000}, 0},
      {"width 0 is mono", {1, 1, 1, 1, 0, 0, 1}, {10000, 0}, {0, 0}, {0, 0}, {4000, 4000}, 0},
      {"half width", {1, 1, 1, 1, 0.5f, 0, 1}, {0, 0}, {1000, 0}, {0, 0}, {750, 250}, 0},
      {"balance right halves the left", {1, 1, 1, 1, 1, 0.5f, 1}, {0, 0}, {1000, 1000}, {0, 0}, {500, 1000}, 0},
      {"balance left halves the right", {1, 1, 1, 1, 1, -0.5f, 1}, {0, 0}, {1000, 1000}, {0, 0}, {1000, 500}, 0},
      {"32767 is clipped", unit, {0, 0}, {20000, -20000}, {12767, -12767}, {32767, -32767}, 1},
      {"-32768 is clipped", unit, {0, 0}, {-20000, 0}, {-12768, 0}, {-32768, 0}, 1},
      {"beyond full scale", unit, {0, 0}, {30000, -30000}, {30000, -30000}, {32767, -32768}, 2},
      {"music and effects gains", {1, 1, 0.5f, 0.25f, 1, 0, 1}, {10000, 10000}, {4000, 4000}, {0, 0}, {5000, 5000}, 0},
      {"fade and level truncate", {0.5f, 0.5f, 1, 1, 1, 0, 1}, {999, 999}, {0, 0}, {0, 0}, {199, 199}, 0},
      {"master", {1, 1, 1, 1, 1, 0, 0.5f}, {0, 0}, {-3001, 3001}, {0, 0}, {-1500, 1500}, 0},
  };
  for (const auto& c : cases) {
    int16_t out[2] = {1, 1};
    EXPECT_EQ(mix_frame(&c.k, c.music, c.stinger, c.feedback, out), c.clipped) << c.what;
    EXPECT_EQ(out[0], c.out[0]) << c.what;
    EXPECT_EQ(out[1], c.out[1]) << c.what;
  }
}

TEST(audio_mixer, music_fades_out_and_swaps_at_silence) {
  // In a run the director is the source; back at the title the song player
  // takes over once the director's track has faded out over 3840 samples.
  game_state* g = in_run();
  for (int b = 0; b < 30; b++) block(g);
  EXPECT_EQ(audio_record.track_fade, 1.0f);
  EXPECT_EQ(audio_record.music_source, 1u);
  EXPECT_EQ(audio_record.music_track, 1);
  g->screen = SCREEN_TITLE;
  int blocks = 0;
  while (audio_record.music_source == 1 && blocks < 20) {
    block(g);
    blocks++;
  }
  EXPECT_EQ(blocks, 5);  // 3840 samples end in the fifth block of 800
  EXPECT_EQ(audio_record.music_track, 0);
  EXPECT_EQ(audio_record.switching, 0u);
  EXPECT_LT(audio_record.track_fade, 0.1f);
  // Once the title song has faded in, the slowest transition takes 12000
  // samples to fade it out again.
  for (int b = 0; b < 30; b++) block(g);
  EXPECT_EQ(audio_record.track_fade, 1.0f);
  audio_settings_test_set(AS_TRANSITION, 2);
  g->screen = SCREEN_OPTIONS;
  g->opt_sel = 9;
  g->opt_confirm = 1;
  for (int b = 0; b < 15; b++) block(g);
  EXPECT_EQ(audio_record.music_track, 0);
  block(g);
  EXPECT_EQ(audio_record.music_track, TRACK_ABOUT);
  EXPECT_EQ(audio_record.song.tempo, 172);
}

TEST(audio_mixer, levels_follow_pause_choice_and_settings) {
  game_state* g = in_run();
  const struct {
    tick_change change;
    f32 target;
  } cases[] = {
      {[](game_state* g) { g->overlay = OVERLAY_PAUSED; }, 0.18f},
      {[](game_state* g) { g->rmode = RMODE_CHEST; }, 0.38f},
      {[](game_state* g) { g->rmode = RMODE_LEVELUP_LEAD; }, 0.38f},
      {[](game_state*) {}, 1.0f},
  };
  for (const auto& c : cases) {
    g = in_run();
    c.change(g);
    block(g);
    EXPECT_EQ(audio_record.music_level_target, c.target);
  }
  // The level moves at most 1/9600 a frame, the gains 1/960.
  g = in_run();
  g->overlay = OVERLAY_PAUSED;
  block(g);
  EXPECT_NEAR(audio_record.music_level, 1.0f - 800.0f / 9600.0f, 1e-4);
  audio_settings_test_set(AS_MASTER, 10);
  block(g);
  EXPECT_NEAR(audio_record.gain_master, 1.0f - 800.0f / 960.0f, 1e-4);
  block(g);
  EXPECT_EQ(audio_record.gain_master, 0.1f);
}

TEST(audio_clock, a_run_with_sound_replays_as_one_without) {
  // The audio only reads the record: stepping a run with a block mixed after
  // every tick ends in the same state hashes as without, and the sample
  // clock grows by exactly one block a tick.
  static game_state with_audio, without;
  replay_start_args args = {0xC0FFEEu, 1, 0, 0, nullptr};
  u32 keys[97];
  u32 x = 12345;
  for (u32& k : keys) {
    x = x * 1103515245u + 12345u;
    u32 down = (x >> 8) & (KEY_BIT_UP | KEY_BIT_DOWN | KEY_BIT_LEFT | KEY_BIT_RIGHT | KEY_BIT_A);
    k = down | (((x >> 20) & 1u) ? down << 16 : 0u);
  }
  replay_script script = {keys, 97};
  replay_hashes plain = replay_run(&without, &args, &script, 1500);

  replay_start(&with_audio, &args);
  u64 clock = audio_record.sample_clock;
  for (u32 t = 0; t < 1500; t++) {
    replay_step(&with_audio, &script, t, 1);
    audio_render_block(&with_audio, pcm);
    clock += AUDIO_BLOCK_FRAMES;
    ASSERT_EQ(audio_record.sample_clock, clock) << t;
  }
  EXPECT_EQ(replay_hashes_of(&with_audio), plain);
  EXPECT_GT(audio_record.stinger_started, 0u);
}

TEST(audio_night_music, danger_ahead_raises_the_director) {
  // Night 0 four seconds before THE HOLLOW KING: the look-ahead of the
  // boss_lead setting (4 s) asks the director for the boss mode before the
  // boss is there; without adaptive music it does not.
  game_state* g = in_run(0);
  g->tl = 596.0f;
  g->ev_next = 13;
  block(g);
  EXPECT_EQ(audio_record.anticipation, 2);
  EXPECT_EQ(audio_record.director.requested_mode, 2u);
  f32 v = 0;
  ASSERT_EQ(audio_query("music_anticipation", &v), 0);
  EXPECT_EQ(v, 2.0f);
  ASSERT_EQ(audio_query("music_requested", &v), 0);
  EXPECT_EQ(v, 2.0f);
  g->overlay = OVERLAY_PAUSED;  // paused: the value is kept
  block(g);
  EXPECT_EQ(audio_record.anticipation, 2);
  g->overlay = OVERLAY_NONE;
  g->tl = 10.0f;
  g->ev_next = 1;
  block(g);
  EXPECT_EQ(audio_record.anticipation, 0);
  EXPECT_EQ(audio_record.director.requested_mode, 0u);

  g = in_run(0);
  audio_settings_test_set(AS_ADAPTIVE, 0);
  g->tl = 596.0f;
  g->ev_next = 13;
  block(g);
  EXPECT_EQ(audio_record.anticipation, 0);
  EXPECT_EQ(audio_record.director.requested_mode, 0u);
}

TEST(audio_night_music, dawn_hands_over_to_the_cleared_song) {
  game_state* g = in_run(1);
  ASSERT_EQ(audio_record.music_source, 1u);
  g->cleared = 1;
  block(g);
  f32 v = 0;
  ASSERT_EQ(audio_query("music_dawn_active", &v), 0);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(audio_record.music_source, 1u);  // the director plays the dawn
  EXPECT_EQ(audio_record.pending_track, (i32)TRACK_CLEARED);
  int blocks = 1;
  while (!audio_record.director.dawn_done && blocks < 2000) {
    block(g);
    blocks++;
  }
  EXPECT_EQ(blocks, 1201);  // 20 s of dawn; the block after them finds it over
  ASSERT_EQ(audio_query("music_dawn_seconds", &v), 0);
  EXPECT_EQ(v, 20.0f);
  // At its silence the song player takes over with "AFTER THE NIGHT".
  for (int b = 0; b < 10; b++) block(g);
  EXPECT_EQ(audio_record.music_source, 0u);
  EXPECT_EQ(audio_record.music_track, (i32)TRACK_CLEARED);
  EXPECT_EQ(audio_record.song.tempo, 84);
  EXPECT_EQ(audio_record.song.pattern_count, 8);
  EXPECT_EQ(audio_record.transport.playing, 1u);
}

TEST(audio_previews, only_on_the_audio_page) {
  game_state* g = at_title();
  g->screen = SCREEN_OPTIONS;
  preview_effect(SND_LEVEL_UP);
  preview_music(5);
  EXPECT_EQ(audio_record.preview_event, -1);
  EXPECT_EQ(audio_record.preview_song, -1);

  audio_settings_test_page(1);
  preview_effect(SND_LEVEL_UP);
  EXPECT_EQ(audio_record.preview_event, (i32)SND_LEVEL_UP);
  EXPECT_EQ(audio_record.stinger_started, 0u);
  f32 v = 0;
  ASSERT_EQ(audio_query("audio_preview_effect", &v), 0);
  EXPECT_EQ(v, 0.0f);
  int blocks = 0;
  while (audio_record.preview_event >= 0 && blocks < 100) {
    block(g);
    blocks++;
  }
  // Four notes 3600 samples apart, each ringing out: the preview ends when
  // the synth is silent.
  EXPECT_GE(blocks, 14);
  EXPECT_LT(blocks, 100);
  EXPECT_EQ(synth_active_voices(&audio_record.stinger_synth), 0);

  preview_effect(SND_WEAPON);
  EXPECT_EQ(synth_active_voices(&audio_record.feedback_synth), 1);
  EXPECT_EQ(audio_record.feedback_count[3], 0u);
  preview_stop();
  EXPECT_EQ(audio_record.preview_event, -1);

  preview_music(23);
  EXPECT_EQ(audio_record.preview_song, -1);
  preview_music(6);
  block(g);
  EXPECT_EQ(audio_record.pending_track, 6);
  EXPECT_EQ(audio_record.music_level_target, 1.0f);
  preview_stop();
  EXPECT_EQ(audio_record.preview_song, -1);

  // Leaving the page with B ends what it was previewing: the song and the
  // stinger's notes still to come.
  preview_music(6);
  preview_effect(SND_NIGHT_CLEAR);
  EXPECT_EQ(audio_screen_input(0, 0, KEY_BIT_B), 1);
  EXPECT_EQ(audio_record.preview_song, -1);
  EXPECT_EQ(audio_record.preview_event, -1);
  EXPECT_EQ(audio_record.stinger_next, audio_record.stinger_count);
}

TEST(audio_queries, keys_and_file_work) {
  game_state* g = in_run();
  f32 duck = 0;
  ASSERT_EQ(audio_query("music_duck", &duck), 0);
  EXPECT_EQ(duck, 100.0f);
  g->level++;
  block(g);
  const struct {
    const char* key;
    f32 value;
  } keys[] = {
      {"music", 1},           {"music_pending", 1},     {"sfx_count", 1},           {"sfx_last", 0},
      {"feedback_dropped", 0}, {"audio_preview_music", -1}, {"music_restarts", 1},
      {"audio_clipped", 0},   {"music_dawn_active", 0},
  };
  for (const auto& k : keys) {
    f32 v = -99;
    EXPECT_EQ(audio_query(k.key, &v), 0) << k.key;
    EXPECT_EQ(v, k.value) << k.key;
  }
  f32 v;
  EXPECT_EQ(audio_query("no_such_key", &v), -1);
  EXPECT_EQ(audio_speaker_preset(), 1);

  g->io_req = 0;
  EXPECT_EQ(file_work_pending(g), 0);
  g->io_req = IO_META;
  EXPECT_EQ(file_work_pending(g), 1);
  g->no_save = 1;
  EXPECT_EQ(file_work_pending(g), 0);
}

TEST(audio_engine, silence_before_init_and_about_song) {
  std::memset(&audio_record, 0, sizeof audio_record);
  static game_state g;
  std::memset(pcm, 0x55, sizeof pcm);
  audio_render_block(&g, pcm);
  for (int16_t v : pcm) ASSERT_EQ(v, 0);
  audio_request_menu_sound(0);
  EXPECT_EQ(audio_record.request_flags, 0u);

  static song s;
  about_song_write(&s);
  EXPECT_EQ(s.tempo, 172);
  EXPECT_EQ(s.volume, 22);
  EXPECT_EQ(s.pattern_count, 8);
  // Cells as step: offset / velocity, in pattern order.
  const struct {
    u32 track, pattern, step;
    int8_t offset;
    u8 velocity;
  } cells[] = {
      {0, 0, 0, 0, 100},  {0, 5, 10, 0, 92},  {1, 3, 12, -1, 96}, {2, 7, 1, 0, 40},   {2, 2, 14, 0, 60},
      {3, 2, 0, -3, 100}, {3, 5, 10, -7, 88}, {3, 7, 10, 2, 88},  {4, 3, 13, 14, 78}, {4, 4, 8, 2, 92},
      {4, 7, 15, 7, 78},  {5, 4, 0, -2, 84},  {6, 6, 0, 4, 78},   {7, 0, 0, 12, 76},
  };
  for (const auto& c : cells) {
    const song_track* t = &s.tracks[c.track];
    u16 mask = c.pattern ? t->extra[c.pattern - 1].mask : t->mask;
    int8_t off = c.pattern ? t->extra[c.pattern - 1].notes[c.step] : t->notes[c.step];
    u8 vel = c.pattern ? t->extra[c.pattern - 1].velocities[c.step] : t->velocities[c.step];
    EXPECT_TRUE(mask & (1u << c.step)) << c.track << "/" << c.pattern << "/" << c.step;
    EXPECT_EQ(off, c.offset) << c.track << "/" << c.pattern << "/" << c.step;
    EXPECT_EQ(vel, c.velocity) << c.track << "/" << c.pattern << "/" << c.step;
  }
  EXPECT_EQ(s.tracks[4].mask, 0u);            // no lead in pattern 0
  EXPECT_EQ(s.tracks[5].extra[0].mask, 0u);   // pads only in even patterns
  EXPECT_EQ(s.tracks[3].extra[1].mask, 1u);   // bass on step 0 of pattern 2 only
  EXPECT_EQ(s.tracks[1].patch.decay, 110);
  EXPECT_EQ(s.tracks[6].patch.detune, -7);
  EXPECT_EQ(s.tracks[4].pan, 16);
  EXPECT_EQ(s.tracks[3].base_note, 41);
}

}  // namespace
