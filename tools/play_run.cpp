#include "tools/play_run.h"

#include <cstdio>
#include <cstring>

#include "game/game_flow.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "platform/frame_types.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "tools/frame_png.h"

static u32 play_back[RASTER_PIXELS];
static screen_cache play_cache;

int play_run(const play_setup* s) {
  game_state* g = &game_record;
  // Flag 2: no progress is loaded and nothing is saved, so a script replays
  // the same frames every time and leaves the data directory as it was.
  game_init(g, s->data_dir, START_NO_SAVE);
  std::memset(&play_cache, 0, sizeof play_cache);
  screen_cache_update(g, &play_cache);
  int result = 0;
  for (uint32_t f = 1; f <= s->frames; f++) {
    frame_info info = {s->seed, 0};
    game_step(g, &info, s->keys ? key_script_word(s->keys, f) : 0);
    screen_cache_update(g, &play_cache);
    draw_frame(g, &play_cache, nullptr, play_back);
    for (uint32_t i = 0; i < s->shot_n; i++) {
      if (s->shots[i].frame != f) continue;
      if (frame_png_write_target(s->shots[i].path, play_back) != 0) result = 1;
      else std::printf("play: frame %u -> %s\n", f, s->shots[i].path);
    }
  }
  return result;
}
