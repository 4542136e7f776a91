// Stand-ins for the renderer's components not built yet, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstdint>

#include "game/game_state.h"
#include "platform/raster.h"

struct frame_stats;
struct screen_cache;

// Title screen: the static layer (into title_layer and title_rows), the NEW
// GAME + prompt drawn over the copy of the title in overlay_layer, and the
// whole TITLE frame. Until it lands the frame is black but for a HUD band
// and one marker pixel, so what reaches the screen can be checked end to end.
enum : uint32_t {
  DRAW_STANDIN_HUD = 0x203040, DRAW_STANDIN_MARK = 0xFF8000, DRAW_STANDIN_MARK_X = 10, DRAW_STANDIN_MARK_Y = 100,
};
void draw_title_layer(const game_state* g, screen_cache* c);
void draw_ngplus_prompt(const game_state* g, screen_cache* c);
void draw_title(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back);

// Run overlays: the pause and results layers, their pages each frame, the
// READY countdown and the build view panel.
void draw_pause(const game_state* g, screen_cache* c);
void draw_results(const game_state* g, screen_cache* c);
void draw_pause_page(const game_state* g, screen_cache* c, const frame_stats* stats, uint32_t* back);
void draw_results_page(const game_state* g, screen_cache* c, uint32_t* back);
void draw_ready_countdown(const game_state* g);
void draw_build_view(const game_state* g, const screen_cache* c);

// Level-up and chest pages: their layers and what each draws every frame.
void draw_levelup_layer(const game_state* g, screen_cache* c);
void draw_chest_layers(const game_state* g, screen_cache* c);
void draw_offer_footer(const game_state* g, screen_cache* c, uint32_t* back);
void draw_chest_reveal(const game_state* g, screen_cache* c, uint32_t* back);

// Menu pages: the static part of each into the menu layer (the current
// target), and the changing part over the copied layer each frame.
void draw_shop_layer(const game_state* g, screen_cache* c);
void draw_collection_layer(const game_state* g, screen_cache* c);
void draw_achievements_layer(const game_state* g, screen_cache* c);
void draw_shop_page(const game_state* g, const screen_cache* c);
void draw_collection_page(const game_state* g, const screen_cache* c);
void draw_options_page(const game_state* g, const screen_cache* c);

// Achievements panel.
void draw_achievement_panel(const game_state* g);

// Item icons: the 80 x 80 card at (0, 40) of the current target.
void draw_item_icon(u32 id);
void draw_item_icon_detail(u32 k);

