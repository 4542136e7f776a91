#include "audio/audio_standins.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_block.h"
#include "game/game_state.h"

void audio_link_start(audio_link_state* s, const char*, const char*) {
  std::memset(s, 0, sizeof *s);
  std::snprintf(s->status, sizeof s->status, "%s", "helper not built");
}
void audio_link_poll(audio_link_state*) {}
void audio_link_write(audio_link_state*, const int16_t*, uint32_t) {}
void audio_link_stop(audio_link_state* s) { s->playing = 0; }

void speaker_tuning_init(speaker_tuning_state* s, int, uint32_t preset) { s->preset = preset > 3 ? 0 : preset; }
void speaker_tuning_process(speaker_tuning_state*, int16_t*, int) {}

void audio_render_block(game_state*, int16_t* out) { std::memset(out, 0, AUDIO_BLOCK_FRAMES * AUDIO_CHANNELS * sizeof(int16_t)); }
int file_work_pending(game_state* g) { return g->no_save ? 0 : g->io_req != 0; }
int audio_speaker_preset() { return 0; }
int32_t audio_bind(game_state*) { return 0; }
void audio_restore_binding(int32_t) {}
void audio_request_menu_sound(uint32_t) {}
int audio_screen_is_open() { return 0; }
void audio_screen_close() {}
void audio_settings_save() {}
void audio_settings_request_save() {}

void audio_settings_load(const char*, int) {}
void audio_init(game_state*) {}
void audio_screen_open() {}
int audio_screen_input(int, int, uint16_t) { return 1; }
