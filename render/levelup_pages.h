// The LEVELUP and CHEST pages of a run. Each is a cached layer of the
// screen cache, drawn from a fresh playfield when page_gen moves (the offer
// cards; the chest's dimmed playfield and, in chest_cards, its item cards),
// and a painter that copies the layer every frame and adds what moves: the
// selection, EVO badges and footer of the offers; the chest's rising light,
// fireworks, evolution banner, sliding cards and footer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_state.h"
#include "platform/base_types.h"

struct screen_cache;

enum : u32 {
  LEVELUP_CARD_STEP = 78,  // offer cards, and chest cards of up to 3 items
  CHEST_COMPACT_FROM = 4,  // chests of 4 or 5 items use the low cards
  CHEST_FIREWORK_BURSTS = 3,
  CHEST_FIREWORK_SPARKS = 70,
};

// Layer builds, called by screen_cache_update.
void draw_levelup_layer(const game_state* g, screen_cache* c);
void draw_chest_layers(const game_state* g, screen_cache* c);
// The pages each frame: copy the layer into the back buffer (building it
// first when stale) and draw the moving parts over it.
void draw_offer_footer(const game_state* g, screen_cache* c, uint32_t* back);
void draw_chest_reveal(const game_state* g, screen_cache* c, uint32_t* back);

// Where chest card i of n sits once it has slid in (n 1..5).
struct chest_card_box {
  i32 top, height;
  i32 text_x, text_y;
  i32 icon_x, icon_y;
};
chest_card_box chest_card_layout(u32 n, u32 i);

// The offers heading: "LEVEL UP!", or with more level-ups waiting the level
// this page is for and how many come after it.
void levelup_heading(const game_state* g, char* out, size_t size);

// Fixed hash of firework spark s of burst b: its life, angle, speed and tint.
u32 chest_spark_hash(u32 burst, u32 spark);
