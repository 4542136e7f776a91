/*
 * Holds simple versions of the page drawings, with the final signatures. Run pages draw the
 * playfield into their layer, dim it, and print their name. Before a page is drawn each frame, a
 * key that differs from the game's generation counter for that page sends the cache through
 * screen_cache_update. The page then copies its whole cached layer into the back buffer and
 * retargets drawing there. The title layer is zeroed except for a HUD band and one marker pixel.
 * Several functions draw nothing.
 */
#include "render/render_standins.h"

#include <cstring>

#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/backdrops.h"
#include "render/playfield.h"
#include "render/screen_cache.h"

namespace {

// A stand-in page names itself in the middle of the screen.
void standin_label(const char* name) { draw_text_centered(&font_heading, 320, 240, name, 0xFFFFFF, 255); }

// The dimmed playfield that every run page's layer starts from, here with
// the page's name over it.
void standin_run_layer(const game_state* g, screen_cache* c, u32* layer, const char* name) {
  // The playfield is drawn at lod 0 into layer, and the target is set to layer again so that the
  // dimming and the label land on it too.
  draw_playfield(g, c, 0, -1, layer);
  raster_set_target(layer);
  fill_rect(0, 0, RASTER_W, RASTER_H, 0x05040F, 150);
  standin_label(name);
}

void standin_copy(u32* back, const u32* layer) {
  // The whole frame is copied, and the back buffer becomes the target so that later drawing this
  // frame goes over the copy.
  std::memcpy(back, layer, RASTER_PIXELS * sizeof(u32));
  raster_set_target(back);
}

}  // namespace

void draw_title_layer(const game_state*, screen_cache* c) {
  u32* img = c->title_layer;
  std::memset(img, 0, RASTER_PIXELS * sizeof(u32));
  // Only the RASTER_HUD_ROWS band gets the HUD colour, plus the single marker pixel at (10, 100);
  // row_uniform_map then fills title_rows, which draw_title hands to backdrop_copy together with
  // the layer.
  for (int p = 0; p < RASTER_W * RASTER_HUD_ROWS; p++) img[p] = DRAW_STANDIN_HUD;
  img[(int)DRAW_STANDIN_MARK_Y * (int)RASTER_W + (int)DRAW_STANDIN_MARK_X] = DRAW_STANDIN_MARK;
  row_uniform_map(img, c->title_rows);
}

void draw_ngplus_prompt(const game_state*, screen_cache*) {
  fill_rect(120, 180, 400, 120, 0x07061A, 230);
  standin_label("NEW GAME +?");
}

void draw_title(const game_state* g, screen_cache* c, const frame_stats*, uint32_t* back) {
  // A title_key that differs from title_gen sends the cache through screen_cache_update before the
  // layer is copied.
  if (c->title_key != g->title_gen) screen_cache_update(g, c);
  backdrop_copy(back, c->title_layer, c->title_rows);
  raster_set_target(back);
}

void draw_pause(const game_state* g, screen_cache* c) { standin_run_layer(g, c, c->pause_layer, "PAUSED"); }
void draw_results(const game_state* g, screen_cache* c) { standin_run_layer(g, c, c->results_layer, "RESULTS"); }

void draw_pause_page(const game_state* g, screen_cache* c, const frame_stats*, uint32_t* back) {
  if (c->pause_key != g->pause_gen) screen_cache_update(g, c);
  standin_copy(back, c->pause_layer);
}

void draw_results_page(const game_state* g, screen_cache* c, uint32_t* back) {
  if (c->results_key != g->results_gen) screen_cache_update(g, c);
  standin_copy(back, c->results_layer);
}

void draw_ready_countdown(const game_state*) {}
void draw_build_view(const game_state*, const screen_cache*) {}

void draw_levelup_layer(const game_state* g, screen_cache* c) { standin_run_layer(g, c, c->overlay_layer, "LEVEL UP"); }

void draw_chest_layers(const game_state* g, screen_cache* c) {
  // The layer is built with an empty label, so overlay_layer, which draw_offer_footer copies,
  // stays unlabelled; only the chest_cards copy gets "CHEST".
  standin_run_layer(g, c, c->overlay_layer, "");
  std::memcpy(c->chest_cards, c->overlay_layer, RASTER_PIXELS * sizeof(u32));
  raster_set_target(c->chest_cards);
  standin_label("CHEST");
}

void draw_offer_footer(const game_state* g, screen_cache* c, uint32_t* back) {
  if (c->page_key != g->page_gen) screen_cache_update(g, c);
  standin_copy(back, c->overlay_layer);
}

void draw_chest_reveal(const game_state* g, screen_cache* c, uint32_t* back) {
  if (c->page_key != g->page_gen) screen_cache_update(g, c);
  standin_copy(back, c->chest_cards);
}

void draw_shop_layer(const game_state*, screen_cache*) { standin_label("POWER UPS"); }
void draw_collection_layer(const game_state*, screen_cache*) { standin_label("COLLECTION"); }
void draw_achievements_layer(const game_state*, screen_cache*) { standin_label("ACHIEVEMENTS"); }
void draw_shop_page(const game_state*, const screen_cache*) {}
void draw_collection_page(const game_state*, const screen_cache*) {}
void draw_options_page(const game_state*, const screen_cache*) { standin_label("OPTIONS"); }

void draw_achievement_panel(const game_state*) {}

// A dark card with a square in a colour of its own per id.
void draw_item_icon(u32 id) {
  // The card fills 80 x 80 at (0, 40), and the 32 x 32 square is centred on it at (40, 80); the
  // hue repeats every 53 ids, so id 60 gets hue 7/53.
  fill_rect(0, 40, 80, 80, 0x0B0A22, 255);
  fill_rect(24, 64, 32, 32, color_from_hue((f32)(id % 53u) / 53.0f), 255);
}
// Detail icons are numbered from id 31 upward.
void draw_item_icon_detail(u32 k) { draw_item_icon(31u + k); }

