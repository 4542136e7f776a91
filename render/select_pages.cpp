/*
 * Draws the two pages shown before a run, NIGHTS and CHARSEL, from the meta progress and cursor
 * fields of game_state. Each page has a layer function for the parts that only change with
 * progress (cards, emblems, headings, footers) and a page function for what follows the cursor or
 * the tick (selection frames, the orbiting mark, light orbs, blurb, goal and best lines). The
 * public text helpers build the words the painters show, so the card status, the goal line and the
 * best line are decided in one place. Of the screen cache only the small icons are read, by the
 * light cards.
 */
#include "render/select_pages.h"

#include <cstdio>
#include <cstring>

#include "game/loadout.h"
#include "game/nights.h"
#include "platform/font.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "progress/banking.h"
#include "progress/catalogue.h"
#include "render/draw_math.h"
#include "render/root_drawing.h"
#include "render/screen_cache.h"
#include "render/ui_kit.h"
#include "render/world_painters.h"

namespace {

enum : u32 {
  WHITE = 0xFFFFFF, GOLD = 0xFFC23D, SOFT = 0xC9C2FF, MUTED = 0x968EC8, FOOTER = 0x8A82B8, HINT = 0xAAA1CE,
  CARD_LIT = 0x0B1026, CARD_DARK = 0x0B0A19, EDGE_CLEARED = 0x8A6E38, EDGE_PLAIN = 0x302C4C, CONNECTOR = 0x696086,
  WORDS_LIT = 0xE6E2FF, WORDS_DARK = 0x88809F, WATER = 0x779099, HATCH_BED = 0x37616A, HATCH_GLOW = 0x9AC8CE,
  HATCH = 0xC9F4D1, PANEL = 0x08091C, LIGHT_CARD = 0x07061A, LOCKED_ORB = 0x3A3160, LOCKED_MARK = 0x5A5280,
  PRISMA_NAME = 0xFF8AE0, FRAME_ACTIVE = 0x37E0FF, FRAME_IDLE = 0x5A4FA8,
  // The footer counts achievements only in the low 30 bits of the achievement word; ACH_BITS and
  // ACH_SHOWN must change together.
  ACH_SHOWN = 30, ACH_BITS = 0x3FFFFFFFu, DURATIONS = 2,
  // Night indices with their own emblem or extras; nights 0 and 1 share the default crescent.
  NIGHT_TIDE = 3, NIGHT_ORCHARD = 4, NIGHT_MOON = 2,
  TEXT_LINE = 96,
};
enum : i32 {
  // Night card i starts at 24 + 120 i, so the five 112-wide cards leave 8-pixel gaps and the last
  // ends at 616. Light cards start at 25 + 150 i, giving centres 95, 245, 395 and 545.
  NIGHT_CARD_X = 24, NIGHT_CARD_STEP = 120, NIGHT_CARD_Y = 119, NIGHT_CARD_W = 112, NIGHT_CARD_H = 216,
  LIGHT_CARD_X = 25, LIGHT_CARD_STEP = 150, LIGHT_CARD_Y = 90, LIGHT_CARD_W = 140, LIGHT_CARD_H = 210,
  EMBLEM_Y = 190,
};

// Indexed by night number; every table here needs exactly SELECT_NIGHTS entries.
const u32 night_colours[SELECT_NIGHTS] = {0x66CFFF, 0xA6EDEC, 0xFF7E96, 0xABCDD2, 0xE8B3CB};
const char* const night_words[SELECT_NIGHTS][2] = {
    {"THE FIRST", "NIGHT"}, {"THE LONG", "COLD"}, {"THE BLOOD", "MOON"}, {"THE STILL", "TIDE"}, {"UNFALLEN", "ORCHARD"},
};
const char* const night_blurbs[SELECT_NIGHTS] = {
    "A gathering horde. A hollow king. Reach your first dawn.",
    "Lunging hounds, slowing cairns, and the Pale Stag await.",
    "Blinking hunters, rising dead, and the Red Moon await.",
    "The crossing waits. Beyond it, the nursery pools dry.",
    "The fruit is ripe. Nothing beneath it can begin.",
};
// What the goal line asks for a locked night, by night; the first night is
// never locked.
const char* const night_unlock_goals[SELECT_NIGHTS] = {
    "",
    "UNLOCK: clear THE FIRST NIGHT in STANDARD.",
    "UNLOCK: clear THE LONG COLD in STANDARD.",
    "UNLOCK: clear THE BLOOD MOON in STANDARD.",
    "UNLOCK: clear THE BLOOD MOON in STANDARD.",
};

// Each step clears the lowest set bit, so the loop runs once per set bit: 0b1011 takes three
// steps.
u32 bit_count(u32 v) {
  u32 n = 0;
  for (; v != 0; v &= v - 1) n++;
  return n;
}

// Every light-dependent line of these pages reads only rows 0..3.
u32 light_unlocked(const game_state* g, u32 light) {
  // Bit UNLOCK_LIGHT0 + light of the unlock word; a light past the last reads as locked.
  return light < SELECT_LIGHTS ? (g->meta.unlocks >> (UNLOCK_LIGHT0 + light)) & 1u : 0u;
}

// {seconds, level} of a night, light and duration: the first night's block
// from meta word 28, the later nights' from their own blocks. Out-of-range
// arguments read night 0, light 0 and STANDARD.
const u32* best_entry(const meta_progress* m, u32 night, u32 light, u32 duration) {
  if (night >= SELECT_NIGHTS) night = 0;
  if (light >= SELECT_LIGHTS) light = 0;
  if (duration >= DURATIONS) duration = 0;
  // Later nights are shifted down by one in best_night, so night 3 reads best_night[2].
  return night == 0 ? m->best[light][duration] : m->best_night[night - 1][light][duration];
}

// A card's colour: the night's own while it is open, dimmed while locked.
u32 card_colour(const game_state* g, u32 night) {
  // An out-of-range night falls back to the default colour; locked nights are scaled to 55 percent
  // of it.
  u32 c = night < SELECT_NIGHTS ? night_colours[night] : (u32)NIGHT_COLOUR_DEFAULT;
  return night_unlocked(g, night) ? c : color_scale(c, 0.55f);
}

// Vertically centred on y: the top of the text at y minus the offset and half
// the height of the font's H.
void draw_text_on_row(const raster_font* font, i32 x, i32 y, const char* text, u32 colour) {
  draw_text(font, x, centred_text_top(font, y), text, colour, 255);
}

// A text split by split_title, line after line centred on cx from y.
void draw_split_centred(const char* text, i32 cx, i32 y, i32 pitch, u32 colour) {
  char lines[2][SPLIT_TITLE_LINE];
  // split_title returns how many lines it filled, at most two, and line k is drawn pitch pixels
  // below line k - 1.
  u32 n = split_title(text, lines);
  for (u32 k = 0; k < n; k++) draw_text_centered(&font_ui, cx, y + pitch * (i32)k, lines[k], colour, 255);
}

// ---- NIGHTS layer ---------------------------------------------------------------------

void draw_night_emblem(u32 night, u32 c, f32 cx) {
  // All positions are absolute page rows around the card centre cx, drawn after the card's glow
  // and before its ring.
  switch (night) {
    case NIGHT_TIDE:
      stamp(15, c, cx, 184.0f, 0.75f);
      stamp(8, c, cx - 12.0f, 194.0f, 0.6f);
      stamp(8, c, cx + 12.0f, 194.0f, 0.6f);
      shade(8, WHITE, cx, 188.0f, 1.0f);
      stamp(3, c, cx, 205.0f, 0.85f);
      break;
    case NIGHT_ORCHARD:
      add_line(c, cx, 171.0f, cx, 207.0f, 0.7f);
      add_line(c, cx - 18.0f, 181.0f, cx + 18.0f, 181.0f, 0.55f);
      for (i32 m = -1; m <= 1; m++) {
        f32 x = cx + 13.0f * (f32)m;
        add_line(c, x, 181.0f, x, 189.0f, 0.45f);
        stamp(7, c, x, 194.0f, 0.75f);
        shade(3, WHITE, x, 194.0f, 0.75f);
      }
      break;
    case NIGHT_MOON: stamp(22, c, cx, (f32)EMBLEM_Y, 0.8f); break;
    default:  // the crescent of the first two nights
      stamp(17, c, cx, (f32)EMBLEM_Y, 0.8f);
      shade(15, WHITE, cx + 8.0f, 184.0f, 0.85f);
      break;
  }
}

// The pools of the tide night, and once its chapter is restored the
// hatchling between them.
void draw_tide_water(const game_state* g, i32 x0, f32 cx) {
  // Five rows of water at y 189, 196, 203, 210 and 217, each 29 pixels wide, one pool near each
  // side of the card.
  for (i32 m = -2; m <= 2; m++) {
    i32 y = 203 + 7 * m;
    fill_rect(x0 + 13, y, 29, 1, WATER, 255);
    fill_rect(x0 + 70, y, 29, 1, WATER, 255);
  }
  // The hatchling appears only once bit NIGHT_TIDE of restored_chapters is set.
  if (((g->meta.restored_chapters >> NIGHT_TIDE) & 1u) == 0) return;
  fill_rect(x0 + 38, 230, 36, 6, HATCH_BED, 255);
  glow(HATCH_GLOW, cx, 233.0f, 17.0f, 0.35f);
  stamp(3, HATCH, cx - 6.0f, 234.0f, 0.95f);
  stamp(2, HATCH, cx + 5.0f, 230.0f, 0.95f);
}

void draw_night_card(const game_state* g, u32 i, u32 cleared) {
  i32 x0 = NIGHT_CARD_X + NIGHT_CARD_STEP * (i32)i;
  i32 cxi = x0 + NIGHT_CARD_W / 2;
  f32 cx = (f32)cxi;
  u32 lit = night_unlocked(g, i);
  u32 done = (cleared >> i) & 1u;
  u32 c = card_colour(g, i);
  // The connector fills the 8-pixel gap to the next card, so the last card has none.
  if (i + 1 < SELECT_NIGHTS) fill_rect(x0 + NIGHT_CARD_W, 224, 8, 2, CONNECTOR, 160);
  round_rect(x0, NIGHT_CARD_Y, NIGHT_CARD_W, NIGHT_CARD_H, 12, lit ? CARD_LIT : CARD_DARK, 235);
  // The edge turns gold-brown once the night's bit is set in the cleared mask.
  draw_rect_outline(x0, NIGHT_CARD_Y, NIGHT_CARD_W, NIGHT_CARD_H, done ? EDGE_CLEARED : EDGE_PLAIN, 255);
  char text[TEXT_LINE];
  std::snprintf(text, sizeof text, "CHAPTER 0%u", i + 1);
  draw_text_centered(&font_ui, cxi, 133, text, c, 255);
  u32 dots = color_scale(c, 0.32f);
  // Fifteen scattered dots: x offset (17 i + 43 j) mod 88 stays inside the card, and for night 0,
  // dot 2 lands at x0 + 98, y 222.
  for (i32 j = 0; j < 15; j++) add_square(x0 + 12 + (17 * (i32)i + 43 * j) % 88, 164 + (29 * j) % 66, 1, dots);
  glow(c, cx, 196.0f, 38.0f, 0.32f);
  draw_night_emblem(i, c, cx);
  ring(c, 1, cx, (f32)EMBLEM_Y, 29.0f, 0.25f);
  // Four 24-wide peaks from x0 + 8 to x0 + 104, with tops at 230, 222, 214 and 230 as j mod 3
  // cycles.
  for (i32 j = 0; j < 4; j++) {
    f32 x = (f32)(x0 + 8 + 24 * j);
    f32 peak = (f32)(230 - 8 * (j % 3));
    add_line(c, x, 243.0f, x + 12.0f, peak, 0.25f);
    add_line(c, x + 12.0f, peak, x + 24.0f, 243.0f, 0.25f);
  }
  if (i == NIGHT_TIDE) draw_tide_water(g, x0, cx);
  if (i == NIGHT_ORCHARD && ((g->meta.restored_chapters >> NIGHT_ORCHARD) & 1u)) draw_special_emblem(cx, 240.0f);
  u32 words = lit ? WORDS_LIT : WORDS_DARK;
  draw_text_centered(&font_ui, cxi, 254, night_words[i][0], words, 255);
  draw_text_centered(&font_ui, cxi, 278, night_words[i][1], words, 255);
  u32 status_colour;
  // The status word and colour come from night_status_text, so the card and the helper's checks
  // agree.
  const char* status = night_status_text(g, i, &status_colour);
  draw_text_centered(&font_ui, cxi, 309, status, status_colour, 255);
}

// ---- CHARSEL layer ----------------------------------------------------------------------

void draw_light_card(const game_state* g, const screen_cache* cache, u32 i) {
  i32 x0 = LIGHT_CARD_X + LIGHT_CARD_STEP * (i32)i;
  i32 cx = x0 + LIGHT_CARD_W / 2;
  round_rect(x0, LIGHT_CARD_Y, LIGHT_CARD_W, LIGHT_CARD_H, 14, LIGHT_CARD, 200);
  // A locked card shows only the orb, the question mark and its unlock text, then returns before
  // any name, icon or modifiers.
  if (!light_unlocked(g, i)) {
    stamp(24, LOCKED_ORB, (f32)cx, 150.0f, 0.4f);
    shade(20, WHITE, (f32)cx, 150.0f, 1.0f);
    draw_text_centered(&font_title, cx, 152, "?", LOCKED_MARK, 255);
    draw_split_centred(light_unlock_text(i), cx, 250, 16, MUTED);
    return;
  }
  const light_def* d = &light_defs[i];
  // The last light's name uses PRISMA_NAME instead of its own colour.
  draw_text_centered(&font_heading, cx, 220, light_name(i), i == SELECT_LIGHTS - 1 ? PRISMA_NAME : d->colour, 255);
  // Only start items 0..30 have a small icon; item id's 20 x 20 icon starts id x 20 rows down the
  // stride-20 strip.
  if (d->start_item >= 0 && d->start_item < (i32)CACHE_SMALL_ICON_IDS)
    blit(cache->small_icons, SMALL_ICON_PX, 0, d->start_item * (i32)SMALL_ICON_PX, SMALL_ICON_PX, SMALL_ICON_PX, x0 + 39,
         240);
  // The item name starts 4 pixels right of the icon, centred on row 250, the icon's middle.
  draw_text_on_row(&font_ui, x0 + 63, 250, item_name((u32)d->start_item), WHITE);
  char text[LIGHT_MODIFIER_TEXT];
  light_modifier_text(d, text);
  draw_split_centred(text, cx, 274, 14, SOFT);
}

// One piece of the modifier text, appended while it fits.
void append_piece(char* out, const char* piece) {
  // snprintf writes at the current end, cuts a piece that is too long to the space left and keeps
  // the terminator.
  size_t used = std::strlen(out);
  std::snprintf(out + used, LIGHT_MODIFIER_TEXT - used, "%s", piece);
}

}  // namespace

u32 night_colour(u32 night) { return night < SELECT_NIGHTS ? night_colours[night] : NIGHT_COLOUR_DEFAULT; }

void light_modifier_text(const light_def* d, char out[LIGHT_MODIFIER_TEXT]) {
  out[0] = '\0';
  char piece[LIGHT_MODIFIER_TEXT];
  // HP is shown against a base of 100, so max_hp 120 gives "+20 HP  ". Every piece except the move
  // piece ends in two spaces as a separator.
  if (d->max_hp != 100.0f) {
    std::snprintf(piece, sizeof piece, "%+d HP  ", trunc_to_i32(d->max_hp - 100.0f));
    append_piece(out, piece);
  }
  if (d->max_hp_mod != 0.0f) {
    // The percentage is scaled by 100 and lowered by 0.5 before trunc_to_i32, so a mod of -0.1
    // gives -10.5 first.
    std::snprintf(piece, sizeof piece, "%+d%% HP  ", trunc_to_i32(100.0f * d->max_hp_mod - 0.5f));
    append_piece(out, piece);
  }
  if (d->armor != 0.0f) {
    std::snprintf(piece, sizeof piece, "+%d armor  ", trunc_to_i32(d->armor));
    append_piece(out, piece);
  }
  if (d->regen != 0.0f) {
    std::snprintf(piece, sizeof piece, "+%.1f/s  ", (double)d->regen);
    append_piece(out, piece);
  }
  if (d->amount != 0) {
    std::snprintf(piece, sizeof piece, "+%d amount  ", d->amount);
    append_piece(out, piece);
  }
  if (d->move_mod != 0.0f) {
    // No explicit plus sign here: %d shows the sign only when the value is negative.
    std::snprintf(piece, sizeof piece, "%d%% move", trunc_to_i32(100.0f * d->move_mod - 0.5f));
    append_piece(out, piece);
  }
  // Strips the separator left after the last piece; if no piece was written the text becomes "no
  // modifiers".
  size_t n = std::strlen(out);
  while (n > 0 && out[n - 1] == ' ') out[--n] = '\0';
  if (n == 0) std::snprintf(out, LIGHT_MODIFIER_TEXT, "no modifiers");
}

const char* night_status_text(const game_state* g, u32 night, u32* colour) {
  // A night past the table counts as not cleared.
  u32 done = night < SELECT_NIGHTS ? (nights_cleared_mask(&g->meta) >> night) & 1u : 0u;
  u32 c = card_colour(g, night);
  // Order matters: a night that does not exist yet reads TO COME even when cleared, gold in that
  // case; a cleared existing night reads CONQUERED before the lock test.
  if (!night_exists(night)) {
    *colour = done ? GOLD : c;
    return "TO COME";
  }
  if (done) {
    *colour = GOLD;
    return "CONQUERED";
  }
  *colour = c;
  return night_unlocked(g, night) ? "AWAITING" : "LOCKED";
}

const char* nights_blurb(const game_state* g, u32 s) {
  if (s >= SELECT_NIGHTS) s = 0;
  u32 restored = g->meta.restored_chapters;
  // A set restored bit for the tide or the orchard replaces that night's blurb.
  if (s == NIGHT_TIDE && ((restored >> NIGHT_TIDE) & 1u)) return "In the shallow pool, something hatches.";
  if (s == NIGHT_ORCHARD && ((restored >> NIGHT_ORCHARD) & 1u)) return "The branch is lighter. Beneath it, a seed opens.";
  return night_blurbs[s];
}

void nights_goal_text(const game_state* g, u32 s, char* out, size_t size) {
  if (s >= SELECT_NIGHTS) s = 0;
  // Locked existing nights show their unlock goal; nights that do not exist show the placeholder
  // instead.
  if (!night_unlocked(g, s)) {
    std::snprintf(out, size, "%s", night_exists(s) ? night_unlock_goals[s] : "This chapter is still taking shape.");
    return;
  }
  // The best shown is the largest STANDARD time over all lights; zero means no STANDARD run has
  // been recorded.
  u32 best = 0;
  for (u32 l = 0; l < SELECT_LIGHTS; l++) {
    u32 seconds = best_entry(&g->meta, s, l, 0)[0];
    if (seconds > best) best = seconds;
  }
  char time[32] = "";
  // With no best, time stays empty and the separator is left out, so the goal line ends at
  // "STANDARD.".
  if (best != 0) format_minutes_seconds(time, sizeof time, best);
  std::snprintf(out, size, "GOAL: reach dawn at 15:00 in STANDARD.%s%s", best != 0 ? "   BEST " : "", time);
}

u32 charsel_best_text(const game_state* g, char* out, size_t size) {
  u32 light = g->cs_sel >= 0 ? (u32)g->cs_sel : SELECT_LIGHTS;  // a negative cursor reads light 0
  // QUICK reads duration slot 1 and every other mode reads slot 0.
  const u32* e = best_entry(&g->meta, g->cs_stage, light, g->cs_mode == RUN_QUICK ? 1u : 0u);
  // Zero seconds and zero level together mean no run was recorded for this night, light and
  // duration.
  if (e[0] == 0 && e[1] == 0) {
    std::snprintf(out, size, "no runs yet");
    return MUTED;
  }
  char time[32];
  format_minutes_seconds(time, sizeof time, e[0]);
  std::snprintf(out, size, "BEST %s  LV %u", time, e[1]);
  return GOLD;
}

void draw_nights_layer(const game_state* g, screen_cache*) {
  // Only the five card bits are counted, whatever else the mask holds.
  u32 cleared = nights_cleared_mask(&g->meta) & ((1u << SELECT_NIGHTS) - 1u);
  u32 exist = 0;
  // The denominator counts only nights that exist, so it can be lower than the number of cards.
  for (u32 i = 0; i < SELECT_NIGHTS; i++) exist += night_exists(i);
  char text[TEXT_LINE];
  draw_text(&font_heading, 24, 52, "CHOOSE YOUR NIGHT", WHITE, 255);
  std::snprintf(text, sizeof text, "%u / %u CONQUERED", bit_count(cleared), exist);
  draw_text_right(&font_ui, 616, 56, text, GOLD, 255);
  if (g->meta.meta_ng_plus == 0) {
    draw_text(&font_ui, 24, 83, "Conquer a night. Uncover what waits beyond.", HINT, 255);
  } else {
    std::snprintf(text, sizeof text, "NEW GAME + %u  /  Stronger foes. Keep your power ups.", g->meta.meta_ng_plus);
    draw_text(&font_ui, 24, 83, text, GOLD, 255);
  }
  for (u32 i = 0; i < SELECT_NIGHTS; i++) draw_night_card(g, i, cleared);
  round_rect(24, 353, 592, 89, 10, PANEL, 230);
  std::snprintf(text, sizeof text, "Left/Right explore   /   %u of %u achievements earned", bit_count(g->meta.ach & ACH_BITS),
                (u32)ACH_SHOWN);
  draw_text_centered(&font_ui, 320, 462, text, FOOTER, 255);
}

void draw_nights_page(const game_state* g, const screen_cache*) {
  // An out-of-range cursor highlights night 0, matching the text helpers.
  u32 s = g->cs_stage < SELECT_NIGHTS ? g->cs_stage : 0;
  u32 c = night_colour(s);
  i32 x0 = NIGHT_CARD_X + NIGHT_CARD_STEP * (i32)s;
  draw_rect_outline(x0, NIGHT_CARD_Y, NIGHT_CARD_W, NIGHT_CARD_H, c, 255);
  draw_rect_outline(x0 + 1, NIGHT_CARD_Y + 1, NIGHT_CARD_W - 2, NIGHT_CARD_H - 2, c, 150);
  // mode_tick is counted at 60 per second, so the angle turns 0.8 radian per second.
  f32 a = 0.8f * (f32)g->mode_tick / 60.0f;
  // 80 + 120 s is the card centre, and the 29-pixel radius matches the emblem ring, so the mark
  // circles on it.
  stamp(2, c, (f32)(80 + NIGHT_CARD_STEP * (i32)s) + 29.0f * fast_cos(a), (f32)EMBLEM_Y + 29.0f * fast_sin(a), 0.9f);
  draw_text(&font_heading, 40, 363, night_name(s), c, 255);
  // The choose prompt is offered only for an unlocked night.
  draw_text_right(&font_ui, 600, 367, night_unlocked(g, s) ? "A choose light   B back" : "B back", SOFT, 255);
  draw_text(&font_ui, 40, 392, nights_blurb(g, s), SOFT, 255);
  char goal[TEXT_LINE];
  nights_goal_text(g, s, goal, sizeof goal);
  draw_text(&font_ui, 40, 418, goal, GOLD, 255);
}

void draw_charsel_layer(const game_state* g, screen_cache* c) {
  char text[TEXT_LINE];
  const char* name = night_name(g->cs_stage);
  // The NG+ suffix is shown only once new game plus has started.
  if (g->meta.meta_ng_plus != 0) std::snprintf(text, sizeof text, "%s  /  NG+%u", name, g->meta.meta_ng_plus);
  else std::snprintf(text, sizeof text, "%s", name);
  draw_text_centered(&font_ui, 320, 47, text, night_colour(g->cs_stage), 255);
  draw_text_centered(&font_heading, 320, 66, "CHOOSE YOUR LIGHT", WHITE, 255);
  for (u32 i = 0; i < SELECT_LIGHTS; i++) draw_light_card(g, c, i);
  draw_text_centered(&font_ui, 320, 420, "STANDARD clears open the roads beyond.", GOLD, 255);
  draw_text_centered(&font_ui, 320, 462, "Left/Right light   Down duration   A start   B nights", FOOTER, 255);
}

void draw_charsel_page(const game_state* g, const screen_cache*) {
  f32 t = (f32)g->mode_tick / 60.0f;
  // cs_row 0 frames the light row in the active colour; row 1 brightens the mode line.
  u32 frame = g->cs_row == 0 ? FRAME_ACTIVE : FRAME_IDLE;
  for (u32 i = 0; i < SELECT_LIGHTS; i++) {
    i32 cx = LIGHT_CARD_X + LIGHT_CARD_W / 2 + LIGHT_CARD_STEP * (i32)i;
    bool selected = g->cs_sel == (i32)i;
    if (selected) {
      // cx - 70 is the card's left edge, and the second outline one pixel inside makes a 2-pixel
      // frame.
      draw_rect_outline(cx - 70, LIGHT_CARD_Y, LIGHT_CARD_W, LIGHT_CARD_H, frame, 255);
      draw_rect_outline(cx - 69, LIGHT_CARD_Y + 1, LIGHT_CARD_W - 2, LIGHT_CARD_H - 2, frame, 255);
    }
    // Only unlocked lights get an orb, drawn at full scale when selected and at 0.7 otherwise.
    if (light_unlocked(g, i)) draw_light_orb(light_colour(i, t), (f32)cx, 150.0f, selected ? 1.0f : 0.7f, t);
  }
  char text[TEXT_LINE];
  std::snprintf(text, sizeof text, "MODE   < %s >", g->cs_mode == RUN_QUICK ? "QUICK 7:30" : "STANDARD 15:00");
  draw_text_centered(&font_heading, 320, 336, text, g->cs_row == 1 ? WHITE : MUTED, 255);
  // The best line takes the colour charsel_best_text returns: muted with no runs, gold with a
  // record.
  u32 colour = charsel_best_text(g, text, sizeof text);
  draw_text_centered(&font_ui, 320, 376, text, colour, 255);
}
