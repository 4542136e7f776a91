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
void draw_nights_layer(const game_state* g, screen_cache* c);
void draw_charsel_layer(const game_state* g, screen_cache* c);
void draw_shop_layer(const game_state* g, screen_cache* c);
void draw_collection_layer(const game_state* g, screen_cache* c);
void draw_achievements_layer(const game_state* g, screen_cache* c);
void draw_nights_page(const game_state* g, const screen_cache* c);
void draw_charsel_page(const game_state* g, const screen_cache* c);
void draw_shop_page(const game_state* g, const screen_cache* c);
void draw_collection_page(const game_state* g, const screen_cache* c);
void draw_options_page(const game_state* g, const screen_cache* c);

// Achievements panel.
void draw_achievement_panel(const game_state* g);

// Item icons: the 80 x 80 card at (0, 40) of the current target.
void draw_item_icon(u32 id);
void draw_item_icon_detail(u32 k);

// Night backdrops and palettes.
i32 backdrop_variant();
void draw_backdrop(const game_state* g, i32 image);
const u32* backdrop_palette(i32 night);
void backdrop_gradient_colours(i32 night, i32 image, i32 out[6]);
void generate_backdrop_tile(i32 night, i32 image);

// Polygon fill.
void thick_line(u32 colour, i32 alpha, f32 x0, f32 y0, f32 x1, f32 y1, f32 width);

// Enemy vector shapes: 1 when the enemy was handled by a vector look.
u32 enemy_shape_colour(u32 night, u32 id, u32 colour);
u32 draw_enemy_shape(const game_state* g, const enemy_slot* e, i32 coarse, f32 sx, f32 sy, f32 tx, f32 ty);

// Root creature drawing.
void draw_specials_world(const game_state* g, i32 coarse, f32 cam_x, f32 cam_y);
void draw_special_telegraphs(const game_state* g, f32 cam_x, f32 cam_y);
void draw_orchard_twigs(const game_state* g, f32 cam_x, f32 cam_y);
void draw_special_portrait(const game_state* g, u32 id, f32 x, f32 y);
