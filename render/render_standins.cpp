#include "render/render_standins.h"

#include <cstdio>
#include <cstring>

#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "progress/achievements.h"
#include "render/backdrops.h"
#include "render/playfield.h"
#include "render/screen_cache.h"

namespace {

// A stand-in page names itself in the middle of the screen.
void standin_label(const char* name) { draw_text_centered(&font_heading, 320, 240, name, 0xFFFFFF, 255); }

}  // namespace

void draw_title_layer(const game_state*, screen_cache* c) {
  u32* img = c->title_layer;
  std::memset(img, 0, RASTER_PIXELS * sizeof(u32));
  for (int p = 0; p < RASTER_W * RASTER_HUD_ROWS; p++) img[p] = DRAW_STANDIN_HUD;
  img[(int)DRAW_STANDIN_MARK_Y * (int)RASTER_W + (int)DRAW_STANDIN_MARK_X] = DRAW_STANDIN_MARK;
  row_uniform_map(img, c->title_rows);
}

void draw_ngplus_prompt(const game_state*, screen_cache*) {
  fill_rect(120, 180, 400, 120, 0x07061A, 230);
  standin_label("NEW GAME +?");
}

void draw_title(const game_state* g, screen_cache* c, const frame_stats*, uint32_t* back) {
  if (c->title_key != g->title_gen) screen_cache_update(g, c);
  backdrop_copy(back, c->title_layer, c->title_rows);
  raster_set_target(back);
}


