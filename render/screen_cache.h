// The renderer's pre-drawn images in one static record: the full-screen
// layers of the pages, each redrawn only when the generation counter of
// game_state it is keyed on moves, the four night images of the playfield,
// and the icons and enemy thumbnails that every page blits.
#pragma once
#include <cstddef>

#include "game/game_state.h"
#include "platform/base_types.h"
#include "platform/raster.h"

enum : u32 {
  CACHE_ICON_IDS = 53,        // icon ids 0..52
  CACHE_SMALL_ICON_IDS = 31,  // ids 0..30 have a small icon
  CACHE_DIM_ICONS = 29,
  CACHE_THUMBS = 34,          // enemy ids 0..33
  ICON_PX = 40, SMALL_ICON_PX = 20, THUMB_PX = 32,
  ICON_CANVAS_PX = 80,        // icons are painted at (0, 40) of the canvas
  ICON_CANVAS_Y = 40,
  CACHE_KEY_STALE = 0xFFFFFFFFu,
  CARD_COLOUR = 0x0B0A22,     // the dark card the icons are pushed away from
};

// Thumbnail scratch area of the menu layer.
enum : i32 { THUMB_AREA_X = 384, THUMB_AREA_Y = 144, THUMB_AREA_W = 192, THUMB_AREA_H = 128 };

struct screen_cache {
  u32 title_key;
  u32 pause_key;
  u32 page_key;
  u32 results_key;
  u32 night_key;  // 0 = never built
  u32 icons_built;
  u32 icons[CACHE_ICON_IDS * ICON_PX * ICON_PX];                    // stride 40, id x 40 rows down
  u32 small_icons[CACHE_ICON_IDS * SMALL_ICON_PX * SMALL_ICON_PX];  // stride 20; ids 31..52 unused
  u32 dim_icons[CACHE_DIM_ICONS * ICON_PX * ICON_PX];
  u32 thumbs[CACHE_THUMBS * THUMB_PX * THUMB_PX];                   // stride 32
  u32 thumb_key;  // 0 = never built
  u32 menu_look;
  u32 menu_backdrop[RASTER_PIXELS];
  unsigned char menu_backdrop_rows[RASTER_H];
  u32 menu_backdrop_valid;
  u32 menu_gen_key;
  u32 menu_mode_key;
  u32 ngplus_valid;
  u32 menu_layer[RASTER_PIXELS];
  u32 title_layer[RASTER_PIXELS];
  unsigned char title_rows[RASTER_H];
  u32 night_images[4][RASTER_PIXELS];
  unsigned char night_rows[4][RASTER_H];
  u32 pause_layer[RASTER_PIXELS];
  u32 overlay_layer[RASTER_PIXELS];  // level-up offers, the chest's dimmed playfield, or the NEW GAME + prompt
  u32 chest_cards[RASTER_PIXELS];
  u32 results_layer[RASTER_PIXELS];  // also the canvas of the icon build
  i32 peak_guard;
};
static_assert(sizeof(screen_cache::menu_layer) == 1228800 && sizeof(screen_cache::night_rows) == 4 * 480);
static_assert(sizeof(screen_cache::icons) == 53 * 1600 * 4 && sizeof(screen_cache::small_icons) == 53 * 400 * 4);
static_assert(sizeof(screen_cache::dim_icons) == 29 * 1600 * 4 && sizeof(screen_cache::thumbs) == 34 * 1024 * 4);
static_assert(offsetof(screen_cache, icons) == 24 && alignof(screen_cache) == 4);

// Brings every stale part of the cache up to date. Leaves the raster target
// and raster_ops as it found them. A call made while it is already building
// (the playfield painter inside a layer build) does nothing.
void screen_cache_update(const game_state* g, screen_cache* c);

// The night image key of the current look and stage (at least 1).
u32 night_image_key(const game_state* g);
// The night image the run shows: its backdrop phase, at most 3.
i32 night_image_index(const game_state* g);

// The title colour of menu look 1..5 (lightened from the look's accent).
u32 menu_look_title_colour(u32 look);

// Icon reduction from the 80 x 80 canvas square at (0, 40) of a 640-wide
// image: to 40 x 40 from 2 x 2 blocks and to 20 x 20 from 4 x 4 blocks, each
// pushed away from the card colour.
void icon_reduce_large(const u32* canvas, u32* out);
void icon_reduce_small(const u32* canvas, u32* out);

// Test seam: how often each part of the cache was built.
struct screen_cache_build_counts {
  u32 icons, night, menu_backdrop, thumbs, menu, title, pause, page, results, ngplus;
};
extern screen_cache_build_counts cache_builds;
