// The two pages before a run: NIGHTS (five night cards with their emblems,
// conquered and locked marks) and CHARSEL (four light cards with their
// starting item and modifiers, the duration and the best so far). Each has a
// static part drawn into the menu layer (the current target) and a part
// drawn over the copied layer every frame: the selection, the moving orbs
// and the texts that follow the cursor.
#pragma once
#include <cstddef>

#include "game/game_state.h"
#include "game/loadout.h"
#include "game/nights.h"

struct screen_cache;

enum : u32 {
  SELECT_NIGHTS = NIGHTS,        // night cards 0..4
  SELECT_LIGHTS = LIGHT_KINDS,   // light cards 0..3
  LIGHT_MODIFIER_TEXT = 64,      // bytes of a light's modifier text, terminator included
  NIGHT_COLOUR_DEFAULT = 0x66CFFF,
};

void draw_nights_layer(const game_state* g, screen_cache* c);
void draw_charsel_layer(const game_state* g, screen_cache* c);
void draw_nights_page(const game_state* g, const screen_cache* c);
void draw_charsel_page(const game_state* g, const screen_cache* c);

// The texts the painters draw, kept apart so that their wording can be
// checked without reading pixels.
u32 night_colour(u32 night);  // NIGHT_COLOUR_DEFAULT out of range
// What a light changes from the neutral one, e.g. "+20 HP  -10% move";
// "no modifiers" when nothing.
void light_modifier_text(const light_def* d, char out[LIGHT_MODIFIER_TEXT]);
// A night card's status word and its colour.
const char* night_status_text(const game_state* g, u32 night, u32* colour);
// The NIGHTS page's blurb and goal line for night s (5 and above act as 0).
const char* nights_blurb(const game_state* g, u32 s);
void nights_goal_text(const game_state* g, u32 s, char* out, size_t size);
// The CHARSEL best line of the night, light and duration under the cursor;
// returns its colour.
u32 charsel_best_text(const game_state* g, char* out, size_t size);
