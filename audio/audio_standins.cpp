#include "audio/audio_standins.h"

#include <cstdio>
#include <cstring>

#include "game/game_state.h"

void audio_link_start(audio_link_state* s, const char*, const char*) {
  std::memset(s, 0, sizeof *s);
  std::snprintf(s->status, sizeof s->status, "%s", "helper not built");
}
void audio_link_poll(audio_link_state*) {}
void audio_link_write(audio_link_state*, const int16_t*, uint32_t) {}
void audio_link_stop(audio_link_state* s) { s->playing = 0; }

// The settings' defaults, in key order.
struct setting_values {
  i32 v[AUDIO_SETTING_COUNT];
};
static const setting_values audio_setting_defaults = {{
    100, 100, 100, 1, 1, 18, 38, 60, 1, 100, 0,           // master .. balance
    70, 100, 100, 100, 100, 100, 100, 100, 100, 100, 60,  // event0 .. event10
    45, 35, 25, 35,                                       // event11 .. event14
    1, 4,                                                 // boss_hold, boss_lead
}};
static setting_values audio_setting_values = audio_setting_defaults;
static int audio_page_open;

void audio_settings_load(const char*, int) {}
void audio_settings_save() {}
void audio_settings_request_save() {}
int audio_settings_save_pending() { return 0; }
i32 audio_setting(int index) { return index >= 0 && index < AUDIO_SETTING_COUNT ? audio_setting_values.v[index] : 0; }
int audio_settings_query(const char*, float*) { return -1; }
void audio_screen_open() {}
void audio_screen_close() { audio_page_open = 0; }
int audio_screen_is_open() { return audio_page_open; }
int audio_screen_input(int, int, uint16_t) { return 1; }
void audio_settings_standin_set(int index, i32 value) {
  if (index >= 0 && index < AUDIO_SETTING_COUNT) audio_setting_values.v[index] = value;
}
void audio_settings_standin_page(int open) { audio_page_open = open; }
void audio_settings_standin_reset() {
  audio_setting_values = audio_setting_defaults;
  audio_page_open = 0;
}
