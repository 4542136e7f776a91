// Stand-ins for the audio engine and its settings page, with their final
// signatures; each goes when its component lands.
#pragma once
#include <cstdint>

struct game_state;

void audio_settings_load(const char* dir, int save_off);
void audio_init(game_state* g);
void audio_screen_open();
// One tick of the audio settings page; 1 when the page closed.
int audio_screen_input(int dx, int dy, uint16_t pressed);
