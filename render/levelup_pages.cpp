// Sections: shared pieces; the offers (layer, then each frame); the chest
// (layers, then each frame: light, fireworks, banner, cards, gold, footer).
#include "render/levelup_pages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/loadout.h"
#include "game/pickups.h"
#include "platform/font.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "render/draw_math.h"
#include "render/playfield.h"
#include "render/screen_cache.h"
#include "render/ui_kit.h"

namespace {

// The colours below are 0xRRGGBB values; TICKS_PER_SECOND turns rmode_tick into the seconds that
// every animation on these pages is timed in.
enum : u32 {
  PAGE_DIM = 0x05040F,
  CARD_FILL = 0x0B0A22,
  TEXT_WHITE = 0xFFFFFF,
  TEXT_SOFT = 0xC9C2FF,
  TEXT_DIM = 0x5A5280,
  TEXT_GOLD = 0xFFC23D,
  BANISH_RED = 0xFF3040,
  SELECT_CYAN = 0x37E0FF,
  BADGE_TEXT = 0x100E1E,
  TICKS_PER_SECOND = 60,
};
enum : i32 {
  PAGE_DIM_ALPHA = 150,
  TITLE_SHADOW_ALPHA = 140,
  TITLE_SHADOW_STEP = 3,
  CARD_X = 100,
  CARD_W = 440,
  CARD_RADIUS = 12,
  CARD_RIGHT_TEXT_X = 528,
  CARD_SECOND_LINE = 36,
  OFFER_TOP = 110,
  OFFER_H = 70,
  OFFER_ALPHA = 225,
  OFFER_TEXT_X = 166,
  OFFER_TEXT_DY = 8,
  OFFER_ICON_X = 114,
  OFFER_ICON_DY = 15,
  CHEST_CARD_ALPHA = 235,
  CHEST_WIDE_MID = 250,  // middle card top of a chest of up to 3 items
  CHEST_WIDE_HALF_STEP = 39,
  CHEST_COMPACT_TOP = 160,
  CHEST_COMPACT_STEP = 58,
  CHEST_COMPACT_H = 52,
  CHEST_COMPACT_TEXT_X = 158,
  CHEST_COMPACT_TEXT_DY = 14,
  CHEST_COMPACT_ICON_X = 106,
  CHEST_COMPACT_ICON_DY = 6,
  CONFIRM_TICKS = 18,
  // Inside both selection outlines (their bottom rows are 68 and 69), so the
  // bar shows whatever colour the frame has.
  CONFIRM_BAR_Y = 66,
};

// Copies the whole cached layer into the frame and then makes the frame the target, so everything
// drawn after this lands on the frame and leaves the cache untouched.
void copy_layer(u32* back, const u32* layer) {
  std::memcpy(back, layer, RASTER_PIXELS * sizeof(u32));
  raster_set_target(back);
}

// The dimmed playfield every page starts from, drawn into `layer`, which
// stays the target.
void dimmed_playfield(const game_state* g, screen_cache* c, u32* layer) {
  draw_playfield(g, c, 0, -1, layer);
  // Sets the target again after draw_playfield so the dimming fill lands on `layer`, whatever
  // target draw_playfield left behind.
  raster_set_target(layer);
  fill_rect(0, 0, RASTER_W, RASTER_H, PAGE_DIM, PAGE_DIM_ALPHA);
}

void draw_icon(const screen_cache* c, u32 id, i32 x, i32 y) {
  // The icon cache is one strip ICON_PX wide with icon id at row id * ICON_PX. Ids past the cache
  // draw nothing.
  if (id < CACHE_ICON_IDS) blit(c->icons, (i32)ICON_PX, 0, (i32)(id * ICON_PX), (i32)ICON_PX, (i32)ICON_PX, x, y);
}

// A centred text with a black shadow drawn first, `dx`, `dy` down and right.
void shadowed_text(const raster_font* font, i32 x, i32 y, i32 dx, i32 dy, const char* text, u32 colour, i32 alpha,
                   i32 shadow_alpha) {
  draw_text_centered(font, x + dx, y + dy, text, 0x000000, shadow_alpha);
  draw_text_centered(font, x, y, text, colour, alpha);
}

// Writes the next level as "LV v > v+1"; for example, v = 3 gives "LV 3 > 4".
void level_change(char* out, size_t size, u32 from) { std::snprintf(out, size, "LV %u > %u", from, from + 1u); }

// Both counts come from the game state and are clamped to the array sizes, so the loops below
// never index past offers or chest_it.
u32 offer_count(const game_state* g) { return g->offer_n < OFFERS_MAX ? g->offer_n : OFFERS_MAX; }
u32 chest_count(const game_state* g) { return g->chest_n < CHEST_ITEMS_MAX ? g->chest_n : CHEST_ITEMS_MAX; }

// ---- Offers --------------------------------------------------------------------------

i32 offer_top(u32 i) { return OFFER_TOP + (i32)(LEVELUP_CARD_STEP * i); }

void draw_offer_card(const game_state* g, const screen_cache* c, u32 i) {
  u32 id = g->offers[i];
  u32 v = item_level(g, id);
  i32 y = offer_top(i);
  round_rect(CARD_X, y, CARD_W, OFFER_H, CARD_RADIUS, CARD_FILL, OFFER_ALPHA);
  draw_icon(c, id, OFFER_ICON_X, y + OFFER_ICON_DY);
  draw_text(&font_heading, OFFER_TEXT_X, y + OFFER_TEXT_DY, item_name(id), TEXT_WHITE, 255);
  char right[32];
  // The banish prompt replaces the level text only on the selected card. Gold and heal have no
  // level, so they get no right-hand text. A level of 0 means the item is not yet owned.
  if (g->banish_mode != 0 && g->sel == i) {
    draw_text_right(&font_heading, CARD_RIGHT_TEXT_X, y + OFFER_TEXT_DY, "BANISH?", BANISH_RED, 255);
  } else if (id != IT_GOLD && id != IT_HEAL) {
    if (v == 0) {
      draw_text_right(&font_heading, CARD_RIGHT_TEXT_X, y + OFFER_TEXT_DY, "NEW!", TEXT_GOLD, 255);
    } else {
      level_change(right, sizeof right, v);
      draw_text_right(&font_heading, CARD_RIGHT_TEXT_X, y + OFFER_TEXT_DY, right, TEXT_SOFT, 255);
    }
  }
  // The second line describes the level that taking the card would give, which is v + 1.
  draw_text(&font_ui, OFFER_TEXT_X, y + CARD_SECOND_LINE, item_level_text(id, v + 1u), TEXT_SOFT, 255);
}

// The footer's four pieces side by side, centred as one line on row 452.
void draw_offer_keys(const game_state* g) {
  char piece[4][32];
  std::snprintf(piece[0], sizeof piece[0], "A take   ");
  std::snprintf(piece[1], sizeof piece[1], "X reroll %u   ", g->rerolls);
  std::snprintf(piece[2], sizeof piece[2], "Y skip %u   ", g->skips);
  std::snprintf(piece[3], sizeof piece[3], "L1 banish %u", g->banishes);
  // The first entry is fixed at 1, so "A take" is never dimmed. The other three pieces dim when
  // their count reaches 0.
  const u32 counts[4] = {1u, g->rerolls, g->skips, g->banishes};
  i32 width[4], total = 0;
  for (int k = 0; k < 4; k++) total += width[k] = text_width(&font_ui, piece[k]);
  const raster_glyph* h = font_glyph(&font_ui, 'H');
  // Centres the line on x 320. Subtracting the 'H' glyph's offset and half its height puts the
  // middle of the capital letters on row 452.
  i32 x = 320 - total / 2, y = 452 - h->y_offset - h->height / 2;
  for (int k = 0; k < 4; k++) {
    draw_text(&font_ui, x, y, piece[k], counts[k] > 0 ? TEXT_SOFT : TEXT_DIM, 255);
    x += width[k];
  }
}

// ---- Chest ---------------------------------------------------------------------------

const u32 burst_colours[CHEST_FIREWORK_BURSTS] = {0xFF4FD8, 0x7DFF5A, 0x37E0FF};
// The bursts begin at 0.6, 0.9 and 1.2 seconds into the reveal, one per colour above.
const f32 burst_starts[CHEST_FIREWORK_BURSTS] = {0.6f, 0.9f, 1.2f};

constexpr u32 spark_hash(u32 b, u32 s) {
  u32 u = 0x96A53A25u + 0x30A5F0BDu * b + 0xE8C93A16u + 0x755C3607u * s;
  u32 h = (u ^ (u >> 15)) * 0x846CA68Bu;
  return h ^ (h >> 16);
}
static_assert(spark_hash(0, 0) == 0x948BA1E6u && spark_hash(1, 0) == 0x8448F8B8u);
static_assert(spark_hash(2, 69) == 0x25BFE3A4u && spark_hash(1, 33) == 0x6D01F39Au);

// The evolution code among the chest's items that comes first, or -1.
i32 first_evolution(const game_state* g) {
  // Only items at or above ITEM_EVOLUTION count, and the scan stops at the clamped chest count.
  for (u32 i = 0; i < chest_count(g); i++)
    if (g->chest_it[i] >= ITEM_EVOLUTION) return (i32)i;
  return -1;
}

void draw_chest_card(const game_state* g, const screen_cache* c, u32 n, u32 i) {
  chest_card_box b = chest_card_layout(n, i);
  u32 code = g->chest_it[i], v = g->chest_lv[i];
  // Chests of CHEST_COMPACT_FROM items or more use the low cards, and those have no room for the
  // second line drawn at the end.
  bool wide = n < CHEST_COMPACT_FROM;
  round_rect(CARD_X, b.top, CARD_W, b.height, CARD_RADIUS, CARD_FILL, CHEST_CARD_ALPHA);
  char line[64];
  const char* second = nullptr;
  if (code >= ITEM_EVOLUTION) {
    u32 w = code - ITEM_EVOLUTION;
    // An evolution draws its icon from the evolved block of the cache, and only when the offset
    // still fits inside the cache. The second line names the base item and its partner, for
    // example "A + B".
    if (w < (u32)CACHE_ICON_IDS - (u32)ITEM_ICON_EVOLVED) draw_icon(c, ITEM_ICON_EVOLVED + w, b.icon_x, b.icon_y);
    draw_text(&font_heading, b.text_x, b.text_y, evolution_name(w), TEXT_WHITE, 255);
    std::snprintf(line, sizeof line, "%s + %s", item_name(w), item_name((u32)evolution_partner(w)));
    second = line;
  } else if (code == IT_GOLD) {
    draw_text(&font_heading, b.text_x, b.text_y, "+25 GOLD", TEXT_WHITE, 255);
    second = "Adds 25 gold to this run";
  } else {
    draw_icon(c, code, b.icon_x, b.icon_y);
    draw_text(&font_heading, b.text_x, b.text_y, item_name(code), TEXT_WHITE, 255);
    level_change(line, sizeof line, v);
    draw_text_right(&font_heading, CARD_RIGHT_TEXT_X, b.text_y, line, TEXT_SOFT, 255);
    second = item_level_text(code, v + 1u);
  }
  if (wide) draw_text(&font_ui, OFFER_TEXT_X, b.top + CARD_SECOND_LINE, second, TEXT_SOFT, 255);
}

// The light that rises out of the chest and fades as the cards come.
void draw_chest_light(f32 t) {
  f32 k = 1.0f, a = 0.15f;
  // Written as !(t < 1.2) so a NaN time takes the fading branch. From 1.2 to 1.4 s the light fades
  // linearly; at t = 1.3, k = 0.5 and the column's alpha is 0.075. At 1.4 s or later it returns
  // without drawing.
  if (!(t < 1.2f)) {
    k = maxf(1.0f - (t - 1.2f) / 0.2f, 0.0f);
    a = 0.15f * k;
    if (!(k > 0.0f)) return;
  }
  f32 e = minf(2.0f * t, 1.0f);
  // Eases out from row 300 to row 220 over the first half second. At t = 0.25, e = 0.5 and y = 300
  // - 80 * 0.75 = 240.
  f32 y = 300.0f - 80.0f * (1.0f - (1.0f - e) * (1.0f - e));
  for (int j = 1; j <= 5; j++) stamp(12, TEXT_GOLD, 320.0f, y - 20.0f * (f32)j, a);
  stamp(20, TEXT_GOLD, 320.0f, y, 0.6f * k);
  shade(12, TEXT_WHITE, 320.0f, y, k);
  stamp(6, TEXT_WHITE, 320.0f, y, k);
}

void draw_fireworks(f32 t) {
  for (u32 b = 0; b < CHEST_FIREWORK_BURSTS; b++) {
    f32 g = t - burst_starts[b];
    if (!(g >= 0.0f && g < 1.3f)) continue;
    // The three bursts sit at x 230, 320 and 410. The middle one is 30 rows higher. f slows the
    // spread as g grows, and drop adds a quadratic fall.
    f32 cx = 320.0f + 90.0f * ((f32)b - 1.0f), y0 = b == 1 ? 130.0f : 160.0f;
    f32 f = (1.0f - 0.4f * g) * g, drop = 20.0f * g * g;
    for (u32 s = 0; s < CHEST_FIREWORK_SPARKS; s++) {
      u32 h = spark_hash(b, s);
      // Both divisions are of floats: an integer one would give every spark
      // the shortest life and no tint.
      f32 life = 0.5f + (f32)((h & 0xFFFFFFu) >> 18) / 90.0f;
      if (!(g < life)) continue;
      // The low 10 bits give the angle, and bits 10..17 give a speed from 40 up to about 240 px
      // per second. Bits 24..26 tint the colour up to 7/12 of the way to white.
      f32 angle = (f32)(h & 0x3FFu) * 6.28318530718f / 1024.0f;
      f32 v = 40.0f + (f32)((h & 0x3FFFFu) >> 10) * 0.78431374f;
      f32 x = cx + fast_cos(angle) * v * f;
      f32 y = y0 + fast_sin(angle) * v * f + drop;
      u32 colour = color_lerp(burst_colours[b], TEXT_WHITE, (f32)((h >> 24) & 7u) / 12.0f);
      f32 q = 1.0f - g / life;
      // q is the spark's remaining share of its life. The spark's radius shrinks from 5 to 2, and
      // it keeps a white core while more than 60% of its life is left.
      stamp((i32)std::floor(3.0f * q + 0.5f) + 2, colour, x, y, minf(q, 0.8f));
      if (q > 0.6f) stamp(2, TEXT_WHITE, x, y, q);
    }
  }
}

void draw_evolution_banner(const game_state* g, f32 t) {
  i32 first = first_evolution(g);
  // The banner holds alpha 190 until 1.4 s, then fades to 0 at 2.0 s; at t = 1.7, alpha is 95 and
  // the shadow 47. The two lines cycle hue half a turn apart.
  if (first < 0 || !(t < 2.0f)) return;
  i32 alpha = 190, shadow = 95;
  if (!(t < 1.4f)) {
    alpha = trunc_to_i32((1.0f - (t - 1.4f) / 0.6f) * 190.0f);
    shadow = alpha / 2;
  }
  u32 w = g->chest_it[first] - ITEM_EVOLUTION;
  shadowed_text(&font_heading, 320, 60, 1, 1,
                "EVOLVED:", color_lerp(color_from_hue(0.5f * t + 0.5f), TEXT_WHITE, 0.35f), alpha, shadow);
  shadowed_text(&font_title, 320, 100, 3, 3, evolution_name(w), color_lerp(color_from_hue(0.5f * t), TEXT_WHITE, 0.35f),
                alpha, shadow);
}

void draw_sliding_cards(const game_state* g, const screen_cache* c, f32 t) {
  u32 n = chest_count(g);
  for (u32 i = 0; i < n; i++) {
    // Card i starts its 0.3 s slide at 1.4 + 0.25 i seconds. The offset from its resting top is
    // (RASTER_H - top) * (1 - p)^2, so at p = 0.5 it is a quarter of that distance.
    f32 p = (t - 1.4f - 0.25f * (f32)i) / 0.3f;
    if (!(p > 0.0f)) continue;
    p = minf(p, 1.0f);
    chest_card_box b = chest_card_layout(n, i);
    i32 top = b.top + trunc_to_i32((f32)(RASTER_H - b.top) * (1.0f - p) * (1.0f - p));
    // The finished card is copied out of chest_cards from its resting rectangle, which already
    // holds the same dimmed background, so only the EVOLVED tag and the hue-cycling outline are
    // drawn each frame.
    blit(c->chest_cards, RASTER_W, CARD_X, b.top, CARD_W, b.height, CARD_X, top);
    if (g->chest_it[i] < ITEM_EVOLUTION) continue;
    i32 text_y = top + (n < CHEST_COMPACT_FROM ? OFFER_TEXT_DY : CHEST_COMPACT_TEXT_DY);
    draw_text_right(&font_heading, CARD_RIGHT_TEXT_X, text_y, "EVOLVED",
                    color_lerp(color_from_hue(t), TEXT_WHITE, 0.35f), 255);
    u32 edge = color_from_hue(0.7f * t);
    draw_rect_outline(CARD_X, top, CARD_W, b.height, edge, 255);
    draw_rect_outline(CARD_X + 1, top + 1, CARD_W - 2, b.height - 2, edge, 255);
  }
}

}  // namespace

chest_card_box chest_card_layout(u32 n, u32 i) {
  chest_card_box b;
  if (n < CHEST_COMPACT_FROM) {
    // Wide cards are centred on the middle slot at row 250. For n = 3 the tops are 172, 250 and
    // 328; for n = 2 they are 211 and 289; for n = 1 it is 250.
    b.top = CHEST_WIDE_MID + (i32)(LEVELUP_CARD_STEP * i) - CHEST_WIDE_HALF_STEP * ((i32)n - 1);
    b.height = OFFER_H;
    b.text_x = OFFER_TEXT_X;
    b.text_y = b.top + OFFER_TEXT_DY;
    b.icon_x = OFFER_ICON_X;
    b.icon_y = b.top + OFFER_ICON_DY;
  } else {
    // Compact cards stack downward from row 160 in steps of 58: 160, 218, 276, 334, 392.
    b.top = CHEST_COMPACT_TOP + CHEST_COMPACT_STEP * (i32)i;
    b.height = CHEST_COMPACT_H;
    b.text_x = CHEST_COMPACT_TEXT_X;
    b.text_y = b.top + CHEST_COMPACT_TEXT_DY;
    b.icon_x = CHEST_COMPACT_ICON_X;
    b.icon_y = b.top + CHEST_COMPACT_ICON_DY;
  }
  return b;
}

// Exposes the file-local hash, so the per-spark values can be reproduced outside this file.
u32 chest_spark_hash(u32 burst, u32 spark) { return spark_hash(burst, spark); }

void levelup_heading(const game_state* g, char* out, size_t size) {
  if (g->lv_pending < 2) {
    std::snprintf(out, size, "LEVEL UP!");
    return;
  }
  // Both come from a run file as they are: a count of pending level-ups
  // beyond the level itself shows level 1, not a wrapped number.
  i64 level = (i64)g->level + 1 - (i64)g->lv_pending;
  // Shows the oldest pending level and how many come after it. For example, level 10 with 3
  // pending shows "LEVEL 8 (+2)".
  std::snprintf(out, size, "LEVEL %u (+%u)", (u32)(level < 1 ? 1 : level), g->lv_pending - 1u);
}

void draw_levelup_layer(const game_state* g, screen_cache* c) {
  // The heading and the offer cards are static, so they are baked into overlay_layer.
  // draw_offer_footer adds only what changes each frame.
  dimmed_playfield(g, c, c->overlay_layer);
  char heading[48];
  levelup_heading(g, heading, sizeof heading);
  shadowed_text(&font_title, 320, 70, TITLE_SHADOW_STEP, TITLE_SHADOW_STEP, heading, TEXT_WHITE, 255,
                TITLE_SHADOW_ALPHA);
  for (u32 i = 0; i < offer_count(g); i++) draw_offer_card(g, c, i);
}

void draw_offer_footer(const game_state* g, screen_cache* c, uint32_t* back) {
  // Rebuilds the cached layers when the page generation has moved, before the copy that relies on
  // them.
  if (c->page_key != g->page_gen) screen_cache_update(g, c);
  copy_layer(back, c->overlay_layer);
  f32 t = (f32)g->rmode_tick / (f32)TICKS_PER_SECOND;
  u32 n = offer_count(g);
  for (u32 i = 0; i < n; i++) {
    if (!offer_enables_evolution(g, g->offers[i])) continue;
    i32 y = offer_top(i);
    // The EVO badge is a hue-cycling pill at the right of the card's second line, for offers that
    // offer_enables_evolution reports.
    round_rect(486, y + 34, 42, 18, 9, color_from_hue(t), 220);
    draw_text_centered(&font_ui, 507, y + 43, "EVO", BADGE_TEXT, 255);
  }
  if (n > 0) {
    u32 colour = g->banish_mode != 0 ? BANISH_RED : SELECT_CYAN;
    // sel comes back from a run file: keep the frame on a card.
    i32 y = offer_top(g->sel < n ? g->sel : n - 1);
    draw_rect_outline(CARD_X, y, CARD_W, OFFER_H, colour, 255);
    draw_rect_outline(CARD_X + 1, y + 1, CARD_W - 2, OFFER_H - 2, colour, 255);
    // A glow behind the selected card's icon pulses with sine, its alpha between 0.15 and 0.35.
    stamp(24, colour, 134.0f, (f32)(y + 35), 0.25f + 0.1f * fast_sin(4.0f * t));
    i64 d = (i64)g->rmode_tick - (i64)g->lock0;
    // For the 18 ticks after lock0 a bar grows across the selected card. At d = 9 it is 440 * 9 /
    // 18 = 220 px wide.
    if (d >= 1 && d <= CONFIRM_TICKS)
      fill_rect(CARD_X, y + CONFIRM_BAR_Y, (i32)((i64)CARD_W * d / CONFIRM_TICKS), 2, SELECT_CYAN, 200);
  }
  draw_offer_keys(g);
}

void draw_chest_layers(const game_state* g, screen_cache* c) {
  dimmed_playfield(g, c, c->overlay_layer);
  // overlay_layer keeps only the dimmed playfield, while chest_cards gets a copy of it with the
  // cards drawn on top. This lets each card be blitted in whole from its resting place.
  copy_layer(c->chest_cards, c->overlay_layer);
  u32 n = chest_count(g);
  for (u32 i = 0; i < n; i++) draw_chest_card(g, c, n, i);
}

void draw_chest_reveal(const game_state* g, screen_cache* c, uint32_t* back) {
  if (c->page_key != g->page_gen) screen_cache_update(g, c);
  copy_layer(back, c->overlay_layer);
  u32 end = chest_reveal_ticks(g);
  // Skipping jumps the animation clock to the reveal's end, so every timed part draws its final
  // state.
  u32 r = g->chest_skip != 0 ? end : g->rmode_tick;
  f32 t = (f32)r / (f32)TICKS_PER_SECOND;
  draw_chest_light(t);
  // A skipped reveal is over at once: its sparks would otherwise stand
  // frozen in the air for as long as the page stays open.
  if (g->chest_skip == 0) draw_fireworks(t);
  draw_evolution_banner(g, t);
  draw_sliding_cards(g, c, t);
  if (!(t < 1.4f)) {
    char gold[32];
    std::snprintf(gold, sizeof gold, "+%u GOLD", g->chest_gold);
    draw_text_centered(&font_heading, 320, 130, gold, TEXT_GOLD, 255);
  }
  // The footer offers skip until the reveal ends and collect afterwards. It stays faint for the
  // first 19 ticks.
  draw_text_centered(&font_ui, 320, 462, r < end ? "A skip" : "A collect", TEXT_SOFT, g->rmode_tick < 19 ? 80 : 255);
}
