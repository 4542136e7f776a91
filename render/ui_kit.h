// Small shared routines of the menu and HUD painters: which screens are
// drawn from the menu layer and when that layer is stale, the gradient
// backdrop with its top bar, the plain menu backdrop, outlines, caption
// pills, numbers with thousands separators, title splitting, word-wrapped
// text and a point on a rounded-square path. Painters draw into the current
// raster target; the predicates only read.
#pragma once
#include <cstddef>

#include "game/game_state.h"
#include "platform/base_types.h"

struct screen_cache;

enum : u32 {
  MENU_LOOKS = 6,            // 0 the plain backdrop, n + 1 the backdrop of night n
  SPLIT_TITLE_LINE = 24,     // bytes of one line of split_title
  SPLIT_TITLE_WORD_MAX = 23,
  SPLIT_TITLE_FIT = 18,      // a first line grows while it stays within this
  WRAP_WORD_MAX = 95,
  WRAP_CANDIDATE_MAX = 223,
  WRAP_LINE_MAX = 127,
  WRAP_LINE_PITCH = 17,
};

u32 screen_uses_menu_layer(const game_state* g);
u32 menu_backdrop_variant(const game_state* g);
// The key the enemy thumbnails are built for: 1 without a backdrop texture.
u32 menu_thumb_key(const game_state* g);
u32 menu_layer_stale(const game_state* g, const screen_cache* c);

void draw_gradient_backdrop(u32* image, i32 r0, i32 g0, i32 b0, i32 r1, i32 g1, i32 b1);
void build_menu_backdrop(screen_cache* c);
void draw_rect_outline(i32 x, i32 y, i32 w, i32 h, u32 colour, i32 alpha);
void draw_caption_pill(i32 cx, i32 cy, const char* text);

void format_thousands(char* out, i32 size, u32 value);
// "m:ss" of whole seconds.
void format_minutes_seconds(char* out, size_t size, u32 seconds);
// The achievements whose progress counts seconds, shown as minutes and
// seconds wherever a page shows their progress.
u32 achievement_is_timed(u32 id);
// One progress value: "m:ss" for a timed achievement, else with thousands
// separators.
void format_achievement_value(char* out, i32 size, u32 id, u32 value);
u32 split_title(const char* text, char out[2][SPLIT_TITLE_LINE]);
struct raster_font;
// The top at which a text in this font stands vertically centred on row y:
// its capital H's middle on y.
i32 centred_text_top(const raster_font* font, i32 y);
void draw_wrapped_text(i32 x, i32 y, i32 max_width, i32 max_lines, const char* text, u32 colour);
void rounded_square_point(f32* out_x, f32* out_y, f32 t, f32 half_side, f32 corner_radius);
