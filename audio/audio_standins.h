// Stand-ins for the audio engine, with their final signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

struct game_state;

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
// The audio page's previews.
void preview_effect(uint32_t event);
void preview_stop();

void audio_init(game_state* g);
