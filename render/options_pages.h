// The OPTIONS page of the title and of a run, with its two other faces: the
// AUDIO SETTINGS page while that page is open and the ABOUT page (version,
// web address and QR badge, with a light lapping the badge and comets
// striking it). Everything here is drawn every frame over the copied menu
// layer; nothing is cached.
#pragma once
#include "game/game_state.h"

struct screen_cache;

enum : i32 {
  OPTIONS_VALUE_TEXTS = 3,  // value texts of each option word, by value 0..2
  AUDIO_PAGE_SHOWN = 5,     // rows the audio page shows at once
  ABOUT_COMET_PERIOD = 42,  // a comet strikes every 42 ticks
  ABOUT_COMET_APPROACH = 252,
  ABOUT_COMET_IMPACT = 40,
};

// The face the game record is on: the audio page, ABOUT, or the option rows.
void draw_options_page(const game_state* g, const screen_cache* c);

// The faces one by one.
void draw_option_rows(const game_state* g);
void draw_audio_page();
void draw_about_page(const game_state* g);

// The first row the audio page shows for the selected row of `count` rows.
i32 audio_page_first_row(i32 selected, i32 count);
// The comets that can be on screen at a tick: e from *first to *last (none
// when *first > *last).
void about_comet_span(u32 tick, i64* first, i64* last);
