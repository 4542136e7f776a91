// Stand-ins for the renderer's components not built yet, with their final
// signatures. Each goes when its component lands.
#pragma once
#include <cstddef>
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


// Menu pages: the static part of each into the menu layer (the current
// target), and the changing part over the copied layer each frame.

