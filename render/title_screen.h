// The TITLE screen: its static layer (the game title over the violet
// gradient, NEW GAME + level, gold, best run, the save notice, help and
// version lines), the NEW GAME + question drawn over a copy of that layer,
// and the frame itself: the layer, the title animation (warp stars, sparks,
// the light orb), the menu with its pills, the suspended run's summary and
// the clock and battery line.
#pragma once
#include <cstddef>

#include "game/game_state.h"

struct frame_stats;
struct screen_cache;

enum : u32 {
  TITLE_ITEM_IDS = 9,   // ids 0..8 have a label
  TITLE_TEXT_MAX = 96,  // room for the longest line the title writes
  TITLE_GOLD = 0xFFC23D,
};

// Into title_layer and title_rows (made the target); leaves title_key alone.
void draw_title_layer(const game_state* g, screen_cache* c);
// Over the copy of the title layer in overlay_layer (made the target).
void draw_ngplus_prompt(const game_state* g, screen_cache* c);
// The whole TITLE frame into the back buffer, which becomes the target.
void draw_title(const game_state* g, screen_cache* c, const frame_stats* stats, u32* back);

// Where the menu of n items starts, the step between lines and the extra
// gap after CONTINUE's summary (0 unless the first id is CONTINUE).
struct title_menu_layout {
  i32 y, step, gap;
};
title_menu_layout title_menu_place(u32 n, u32 first_id);

// The texts as they are drawn; each is cut to fit out.
void title_best_text(const meta_progress* m, char* out, size_t size);
void title_notice_text(const game_state* g, char* out, size_t size);  // "" without a notice
void title_item_label(const game_state* g, u32 id, char* out, size_t size);
void title_summary_text(const game_state* g, char* out, size_t size);
void title_status_text(const frame_stats* stats, char* out, size_t size);
void title_ngplus_effects_text(const game_state* g, char* out, size_t size);
