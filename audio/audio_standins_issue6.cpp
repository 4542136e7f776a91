/*
 * Loading and init do nothing, opening the page does nothing, and input reports the page closed at
 * once.
 */
#include "audio/audio_standins_issue6.h"

void audio_settings_load(const char*, int) {}
void audio_init(game_state*) {}
void audio_screen_open() {}
int audio_screen_input(int, int, uint16_t) { return 1; }
