/*
 * Drives game_record from a fresh, save-less start through the requested frames, giving each step
 * the script's key word for that frame and the fixed seed. After each step it prints a line for
 * every shot due on that frame. When any shot has a path, it first updates the shared screen cache
 * and draws the frame into a static back buffer, so the PNG shows the picture after that step.
 */
#include "tools/play_run.h"

#include <cstdio>
#include <cstring>

#include "game/game_flow.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "game/state_hash.h"
#include "platform/frame_types.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "tools/frame_png.h"

// Both persist across frames and are touched only when some shot asks for a picture.
static u32 play_back[RASTER_PIXELS];
static screen_cache play_cache;

// The night is printed 1-based from the zero-based g->stage.
void play_summary(const game_state* g, uint32_t frame, char* out, size_t size) {
  std::snprintf(out, size, "frame %u %s night %u %s time %.2f enemies %u hp %.2f state %016llx run %016llx", frame,
                game_mode_names[game_mode_index(g)], g->stage + 1, g->run_mode ? "QUICK" : "STANDARD", (double)g->t,
                g->alive, (double)g->hp, (unsigned long long)bench_state_hash(g),
                (unsigned long long)bench_run_hash(g));
}

int play_run(const play_setup* s) {
  game_state* g = &game_record;
  FILE* out = s->out ? s->out : stdout;
  // No progress is loaded and nothing is saved, so a script replays the same
  // frames every time and leaves the data directory as it was.
  game_init(g, s->data_dir, s->start_flags | START_NO_SAVE);
  g->god = s->god;
  // Drawing is decided once for the whole run. A single shot with a path makes every frame draw;
  // with none, the cache and buffer are never used.
  int draw = 0;
  for (uint32_t i = 0; i < s->shot_n; i++)
    if (s->shots[i].path) draw = 1;
  if (draw) {
    // The cache is zeroed and filled from the initial state before the first step updates it.
    std::memset(&play_cache, 0, sizeof play_cache);
    screen_cache_update(g, &play_cache);
  }
  int result = 0;
  for (uint32_t f = 1; f <= s->frames; f++) {
    frame_info info = {s->seed, 0};
    // Without a script every frame gets the zero key word.
    game_step(g, &info, s->keys ? key_script_word(s->keys, f) : 0);
    if (draw) {
      screen_cache_update(g, &play_cache);
      draw_frame(g, &play_cache, nullptr, play_back);
    }
    for (uint32_t i = 0; i < s->shot_n; i++) {
      const play_shot* shot = &s->shots[i];
      // Several shots may share a frame; each prints its own line, in the order they were given.
      if (shot->frame != f) continue;
      char line[PLAY_SUMMARY_MAX];
      play_summary(g, f, line, sizeof line);
      if (!shot->path) {
        std::fprintf(out, "play: %s\n", line);
      } else if (frame_png_write_target(shot->path, play_back) != 0) {
        std::fprintf(out, "play: %s (no picture)\n", line);
        // A failed write sets the result to 1 but the remaining frames and shots still run.
        result = 1;
      } else {
        std::fprintf(out, "play: %s -> %s\n", line, shot->path);
      }
    }
  }
  std::fflush(out);
  return result;
}
