// Stand-ins for the audio engine and the helper link, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

struct game_state;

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

struct speaker_tuning_state {
  uint32_t preset;
};
void speaker_tuning_init(speaker_tuning_state* s, int rate, uint32_t preset);
void speaker_tuning_process(speaker_tuning_state* s, int16_t* pcm, int frames);

void audio_render_block(game_state* g, int16_t* out);
int file_work_pending(game_state* g);
int audio_speaker_preset();
int32_t audio_bind(game_state* g);
void audio_restore_binding(int32_t previous);
void audio_request_menu_sound(uint32_t variant);
int audio_screen_is_open();
void audio_screen_close();
void audio_settings_save();
void audio_settings_request_save();

void audio_settings_load(const char* dir, int save_off);
void audio_init(game_state* g);
void audio_screen_open();
// One tick of the audio settings page; 1 when the page closed.
int audio_screen_input(int dx, int dy, uint16_t pressed);
