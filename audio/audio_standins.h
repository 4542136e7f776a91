// Stand-ins for the parts of the audio engine not built yet, with their
// final signatures: the helper link and the audio settings and their page.
// Each goes when its component lands.
#pragma once
#include <cstdint>

#include "platform/base_types.h"

struct game_state;

// ---- Helper link -----------------------------------------------------------
struct audio_link_state {
  int playing;               // 1 while the helper reports it plays
  uint32_t queued;           // estimated frames queued in the helper
  uint32_t dropped;          // frames dropped because the pipe was full
  char status[128];          // the link's status text
};
void audio_link_start(audio_link_state* s, const char* dir, const char* id);
void audio_link_poll(audio_link_state* s);
void audio_link_write(audio_link_state* s, const int16_t* frames, uint32_t n);
void audio_link_stop(audio_link_state* s);

// ---- Audio settings and their page -------------------------------------------
// Setting indices as the audio director reads them.
enum audio_setting_key : int {
  AS_MASTER = 0, AS_MUSIC = 1, AS_EFFECTS = 2, AS_ADAPTIVE = 3, AS_TRANSITION = 4, AS_PAUSE = 5, AS_CHOICE = 6,
  AS_STINGER = 7, AS_SPEAKER = 8, AS_WIDTH = 9, AS_BALANCE = 10, AS_EVENT0 = 11, AS_BOSS_HOLD = 26,
  AS_BOSS_LEAD = 27, AUDIO_SETTING_COUNT = 28,
};
void audio_settings_load(const char* dir, int save_off);
void audio_settings_save();
void audio_settings_request_save();
int audio_settings_save_pending();
// values[index] for 0..27, else 0. The stand-in answers the defaults.
i32 audio_setting(int index);
int audio_settings_query(const char* key, float* out);
void audio_screen_open();
void audio_screen_close();
int audio_screen_is_open();
// One tick of the audio settings page; 1 when the page closed.
int audio_screen_input(int dx, int dy, uint16_t pressed);
// Test seams of the stand-in: a value in place of a default, the page shown
// as open or closed, and everything back to the defaults.
void audio_settings_standin_set(int index, i32 value);
void audio_settings_standin_page(int open);
void audio_settings_standin_reset();
