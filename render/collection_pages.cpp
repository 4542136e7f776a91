// Index: shared drawing helpers; POWER UPS (texts, layer, page); COLLECTION
// gear (texts, cells); bestiary (texts, cells); the movement study;
// COLLECTION layer and page; ACHIEVEMENTS (page, layer).
#include "render/collection_pages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/bestiary.h"
#include "game/enemies.h"
#include "game/loadout.h"
#include "game/menu_input.h"
#include "game/nights.h"
#include "game/root_creatures.h"
#include "platform/font.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "progress/catalogue.h"
#include "progress/powerups.h"
#include "render/draw_math.h"
#include "render/enemy_painters.h"
#include "render/root_drawing.h"
#include "render/screen_cache.h"
#include "render/stroke_painters.h"
#include "render/ui_kit.h"

namespace {

enum : u32 {
  WHITE = 0xFFFFFF, GOLD = 0xFFC23D, CYAN = 0x37E0FF, FOOTER = 0x8A82B8, MUTED = 0x968EC8, TEXT = 0xC9C2FF,
  WARN = 0xFF8A9A, GOLD_FLASH = 0xFF3040, PANEL = 0x07061A, PIP_OFF = 0x3A3160, UNSEEN_DISC = 0x3A3160,
  UNSEEN_MARK = 0x736A9A, TAB_OPEN = 0x20294A, REFUND_LINE = 0x968EC8, NAME_EARNED = 0xFFDC88, DOT_LOCKED = 0x5A5280,
  STUDY_DARK = 0x020308, GROUND_DOT = 0x5A4FA8,
};
enum : i32 {
  HEAD_X = 24, HEAD_Y = 52, HEAD_RIGHT = 616,
  PANEL_X = 24, PANEL_Y = 336, PANEL_W = 592, PANEL_H = 104, PANEL_R = 12, PANEL_ALPHA = 210,
  DETAIL_X = 40, DETAIL_NAME_Y = 346, DETAIL_LINE_Y = 374, DETAIL_RECIPE_Y = 396,
  FOOTER_X = 320, FOOTER_Y = 462,
  CARD_ALPHA = 220,
};

// ---- Shared drawing helpers ------------------------------------------------------

void text_on_row(const raster_font* f, i32 x, i32 y, const char* text, u32 colour) {
  // Draws text so that it is centred vertically on row y rather than hanging from it.
  draw_text(f, x, centred_text_top(f, y), text, colour, 255);
}

void text_right_on_row(const raster_font* f, i32 x, i32 y, const char* text, u32 colour) {
  draw_text_right(f, x, centred_text_top(f, y), text, colour, 255);
}

void detail_panel(i32 y, i32 h) { round_rect(PANEL_X, y, PANEL_W, h, PANEL_R, PANEL, PANEL_ALPHA); }

void footer(const char* text) { draw_text_centered(&font_ui, FOOTER_X, FOOTER_Y, text, FOOTER, 255); }

// A 40 x 40 icon of the cache; ids outside the icons are never blitted.
void blit_icon(const u32* images, u32 id, u32 count, i32 x, i32 y) {
  // The icon images are stacked vertically in one strip ICON_PX wide, so id selects the row offset
  // id * ICON_PX.
  if (id < count) blit(images, ICON_PX, 0, (i32)(id * ICON_PX), ICON_PX, ICON_PX, x, y);
}

// A selection frame two pixels wide around a cell of side `size`.
void double_frame(i32 x, i32 y, i32 size, u32 colour) {
  // The two nested one-pixel outlines give a frame two pixels thick just outside the cell.
  draw_rect_outline(x - 2, y - 2, size + 4, size + 4, colour, 255);
  draw_rect_outline(x - 1, y - 1, size + 2, size + 2, colour, 255);
}

u32 popcount32(u32 v) {
  u32 n = 0;
  // Each pass clears the lowest set bit. For example, 0b1011 takes three passes and gives 3.
  for (; v; v &= v - 1) n++;
  return n;
}

// ---- POWER UPS -----------------------------------------------------------------

enum : i32 {
  // A six-column card grid. For example, card 7 sits at x = 98 + 76 = 174, y = 84 + 82 = 166.
  SHOP_COLS = 6, CARD_X = 98, CARD_Y = 84, CARD_STEP_X = 76, CARD_STEP_Y = 82, CARD = 64, CARD_R = 10,
  CARD_ICON_DX = 12, CARD_ICON_DY = 6, PIP = 6, PIP_R = 3, PIP_STEP = 9, PIP_DY = 53,
  PRICE_X = 600, REFUND_Y = 412,
};
// Card i uses cache icon 31 + i, after the gear icons that gear_icon_id maps into 0..30.
enum : u32 { POWERUP_ICON0 = 31, EFFECT_TEXT_BYTES = 80 };

i32 card_x(u32 i) { return CARD_X + CARD_STEP_X * (i32)(i % SHOP_COLS); }
i32 card_y(u32 i) { return CARD_Y + CARD_STEP_Y * (i32)(i / SHOP_COLS); }

void shop_card(const game_state* g, const screen_cache* c, u32 i) {
  i32 x = card_x(i), y = card_y(i);
  round_rect(x, y, CARD, CARD, CARD_R, CARD_COLOUR, CARD_ALPHA);
  blit_icon(c->icons, POWERUP_ICON0 + i, CACHE_ICON_IDS, x + CARD_ICON_DX, y + CARD_ICON_DY);
  i32 m = (i32)powerup_defs[i].max_rank;
  u32 q = g->meta.shop[i];
  // Centres the row of m pips on the card. For example, m = 5 gives a width of 4 * 9 + 6 = 42, so
  // the first pip starts at x + 11.
  i32 px = x + CARD / 2 - ((m - 1) * PIP_STEP + PIP) / 2;
  for (i32 k = 0; k < m; k++, px += PIP_STEP)
    round_rect(px, y + PIP_DY, PIP, PIP, PIP_R, (u32)k < q ? GOLD : PIP_OFF, 255);
  // A fully ranked card also gets a gold outline.
  if (q >= (u32)m) draw_rect_outline(x, y, CARD, CARD, GOLD, 255);
}

// ---- COLLECTION: gear ----------------------------------------------------------

enum : u32 { GEAR_WEAPONS = 8, GEAR_EVOLUTIONS_END = 16, GEAR_ALL_BITS = (1u << GEAR_CELLS) - 1u };
// Cells 0..23 fill three rows of eight, and every cell from 24 on goes in one row at y 275. For
// example, cell 26 sits at x = 56 + 2 * 66 = 188.
enum : i32 {
  GEAR_COLS = 8, GEAR_X = 56, GEAR_Y = 116, GEAR_STEP_X = 66, GEAR_STEP_Y = 53, GEAR_LAST_ROW = 24, GEAR_LAST_Y = 275,
  GEAR_CELL = 48, GEAR_CELL_R = 8, GEAR_ICON_D = 4,
};

i32 gear_x(u32 k) { return GEAR_X + GEAR_STEP_X * (i32)(k < GEAR_LAST_ROW ? k % GEAR_COLS : k - GEAR_LAST_ROW); }
i32 gear_y(u32 k) { return k < GEAR_LAST_ROW ? GEAR_Y + GEAR_STEP_Y * (i32)(k / GEAR_COLS) : GEAR_LAST_Y; }

u32 found_bit(const game_state* g, u32 k) { return (g->meta.found >> k) & 1u; }

// The item id of a weapon or passive cell; of an evolution cell, its weapon.
u32 gear_item(u32 k) { return k < GEAR_WEAPONS ? k : k - GEAR_WEAPONS; }

// The first achievement (in achievement order) whose reward is the item, or -1.
i32 achievement_rewarding(u32 item) {
  // Returns the lowest-numbered achievement whose unlock equals the item, so a reward shared by
  // several shows the first one.
  for (u32 a = 0; a < ACH_COUNT; a++)
    if (achievement_defs[a].unlock == item) return (i32)a;
  return -1;
}

const char* found_or_hidden(const game_state* g, u32 bit, const char* name) {
  return found_bit(g, bit) ? name : "???";
}

// ---- COLLECTION: bestiary ------------------------------------------------------

enum : i32 {
  BEAST_COLS = 6, BEAST_X = 30, BEAST_Y = 119, BEAST_STEP_X = 54, BEAST_STEP_Y = 44, BEAST_CELL = 40, BEAST_CELL_R = 8,
  BEAST_ALPHA = 230, THUMB_D = 4,
  STUDY_X = 378, STUDY_Y = 116, STUDY_W = 238, STUDY_H = 324, STUDY_CX = 497, STUDY_TITLE_Y = 133,
  STUDY_ROW_Y = 193, STUDY_STATUS_Y = 243, STUDY_NAME_Y = 269, STUDY_TEXT_X = 392, STUDY_HP_Y = 290,
  STUDY_SPEED_Y = 309, STUDY_DESC_Y = 336, STUDY_HINT_Y = 384, STUDY_TEXT_W = 210,
  STUDY_UNSEEN_Y1 = 302, STUDY_UNSEEN_Y2 = 374, COUNT_X = 30, COUNT_Y = 402, DEFEATED_X = 354, REVEAL_Y = 424,
};

// Cells are laid out row-major, six per row. For example, index 8 sits at x = 30 + 108 = 138, y =
// 119 + 44 = 163.
i32 beast_x(i32 i) { return BEAST_X + BEAST_STEP_X * (i % BEAST_COLS); }
i32 beast_y(i32 i) { return BEAST_Y + BEAST_STEP_Y * (i / BEAST_COLS); }

u32 seen(const game_state* g, u32 id) { return (bestiary_mask(&g->meta, BESTIARY_SEEN) & bestiary_bit(id)) != 0; }
u32 defeated(const game_state* g, u32 id) {
  return (bestiary_mask(&g->meta, BESTIARY_DEFEATED) & bestiary_bit(id)) != 0;
}

// The kinds drawn with the boss flag: the boss-class ids and ECLIPSE.
u32 boss_class(u32 kind) { return enemy_is_boss_id(kind) || kind == EN_ECLIPSE; }

// Hit points per level of the kinds whose health grows with the player's
// level; 0 for the others.
f32 hp_per_level(u32 kind) {
  // Kinds not listed here fall to 0, and enemy_detail_texts then shows their base HP instead.
  switch (kind) {
    case EN_WARDEN: return 50.0f;
    case EN_HOLLOW_KING: return 700.0f;
    case EN_PALE_STAG: return 600.0f;
    case EN_RED_MOON: return 650.0f;
    case EN_LOW_BELL: return 650.0f;
    case EN_FRUITBEARER: return 450.0f;
    default: return 0.0f;
  }
}

// The HP figure shown for ECLIPSE in place of a per-level or base value.
enum : u32 { ECLIPSE_SHOWN_HP = 655350 };

// ---- The movement study --------------------------------------------------------

constexpr f32 STUDY_CYCLE = 3.2f;
// Six ground dots, 18 px apart, starting at x 449 under the study row.
enum : i32 { GROUND_DOTS = 6, GROUND_X = 449, GROUND_STEP = 18, GROUND_Y = 225, MARK_X = 568 };

// t is seconds at 60 ticks per second, p the time within the 3.2 s cycle, u that time as 0..1, and
// lane a 0..1 fraction for kinds that walk across.
struct study_clock {
  f32 t, p, u, lane;
};

f32 frac(f32 v) { return v - std::floor(v); }

// For example, mode_tick 300 gives t = 5, p = 1.8 and u = 0.5625. At speed 96, lane = frac(5 * 96
// / 192) = 0.5.
study_clock study_time(u32 kind, u32 mode_tick) {
  study_clock k;
  k.t = (f32)mode_tick / 60.0f;
  k.p = k.t - STUDY_CYCLE * std::floor(k.t / STUDY_CYCLE);
  k.u = k.p / STUDY_CYCLE;
  // Kinds outside the enemy table borrow type 0's speed.
  k.lane = frac(k.t * enemy_types[kind < ENEMY_IDS ? kind : 0].speed / 192.0f);
  return k;
}

// The wind-up and dash of a charging kind (HOUND and THE PALE STAG).
f32 wind_up(u32 kind) { return kind == EN_PALE_STAG ? 0.9f : 0.6f; }
f32 dash(u32 kind) { return kind == EN_PALE_STAG ? 1.15f : 0.45f; }

// The tether mode of the linked pair: 0 none.
u32 knot_tether_mode(f32 p) { return p < 1.1f ? 1u : (p < 2.8f ? 2u : 0u); }

// What a kind draws around itself before its body.
void study_extras(u32 kind, const study_clock& k, const study_pose& pose) {
  switch (kind) {
    case EN_HOUND:
    case EN_PALE_STAG:
      // Six warning marks 14 px apart from x 470 show only during the wind-up, in a different red
      // for each kind.
      if (k.p < wind_up(kind))
        for (i32 i = 0; i < 6; i++)
          stamp(1, kind == EN_HOUND ? 0xFF3A5A : 0xFF4A6A, 470.0f + 14.0f * (f32)i, (f32)STUDY_ROW_Y, 0.35f);
      break;
    case EN_CAIRN:
      // A ring around the body whose opacity swings between 0.10 and 0.22 with time.
      ring(0x8A60FF, 1, pose.x, (f32)STUDY_ROW_Y, 36.0f, 0.16f + 0.06f * fast_sin(2.0f * k.t));
      break;
    case EN_SIPHON:
      // The beam shows in states 1 and 2, and state 2 passes true for its first argument;
      // movement_study_pose sets these phases.
      if (pose.state != 0) draw_beam(pose.state == 2, pose.x, pose.y, 1.0f, 0.0f, 100.0f, 0.33f, 6.0f, k.t);
      break;
    case EN_KNOT: {
      u32 mode = knot_tether_mode(k.p);
      // The tether runs from the pose's fixed spot (470, 169) to the partner drawn at (510, 212).
      if (mode != 0) draw_tether(mode, 0, 470.0f, 169.0f, 510.0f, 212.0f, 3.0f);
      stamp(11, 0xFF486C, 510.0f, 212.0f, 1.1f);
      shade(5, WHITE, 510.0f, 212.0f, 1.0f);
      break;
    }
    case EN_CHORISTER:
      // Three orbs, a third of a turn apart, circle an ellipse of 32 x 25 px at 0.4 rad/s.
      for (i32 i = 0; i < 3; i++) {
        f32 a = k_two_pi * (f32)i / 3.0f + 0.4f * k.t;
        f32 x = 492.0f + 32.0f * fast_cos(a), y = (f32)STUDY_ROW_Y + 25.0f * fast_sin(a);
        stamp(7, 0xFF7650, x, y, 0.9f);
        shade(3, WHITE, x, y, 1.0f);
      }
      break;
    default: break;
  }
}

void draw_movement_study(const game_state* g, u32 kind) {
  // Root creatures get a portrait only, with no clock, extras or ground.
  if (root_is_kind(kind)) {
    draw_special_portrait(g, kind, 476.0f, (f32)STUDY_ROW_Y);
    return;
  }
  study_clock k = study_time(kind, g->mode_tick);
  study_pose pose = movement_study_pose(kind, g->mode_tick);
  // Extras are drawn first so the ground, target mark and body appear on top of them.
  study_extras(kind, k, pose);
  for (i32 i = 0; i < GROUND_DOTS; i++)
    stamp(1, GROUND_DOT, (f32)(GROUND_X + GROUND_STEP * i), (f32)GROUND_Y, 0.5f);
  stamp(8, CYAN, (f32)MARK_X, (f32)STUDY_ROW_Y, 0.5f);
  stamp(2, WHITE, (f32)MARK_X, (f32)STUDY_ROW_Y, 0.9f);
  // The slot is zeroed so every field not set below reads 0 in draw_portrait.
  enemy_slot e;
  std::memset(&e, 0, sizeof e);
  e.type = kind;
  e.speed = enemy_types[kind].speed;
  e.r = enemy_types[kind].r;
  // Boss-class kinds and ECLIPSE carry EF_BOSS, so the portrait draws them as bosses.
  if (boss_class(kind)) e.flags = EF_BOSS;
  e.state = pose.state;
  e.fuse = pose.fuse;
  e.vx = pose.vx;
  e.vy = pose.vy;
  draw_portrait(g, &e, pose.x, pose.y, (f32)MARK_X, (f32)STUDY_ROW_Y);
}

// ---- COLLECTION layer and page ---------------------------------------------------

enum : i32 { TAB_X = 24, TAB_STEP = 304, TAB_Y = 76, TAB_W = 288, TAB_H = 29, TAB_R = 8, TAB_LABEL_X = 168, TAB_LABEL_Y = 90 };
enum : u32 { TAB_ALPHA = 235 };

void collection_tabs(const game_state* g, u32 look, u32 accent) {
  char label[2][32];
  // Only the GEAR_CELLS low bits of meta.found count, so any bits above do not inflate the total.
  std::snprintf(label[0], sizeof label[0], "GEAR  %u/%u", popcount32(g->meta.found & GEAR_ALL_BITS), (u32)GEAR_CELLS);
  std::snprintf(label[1], sizeof label[1], "ENEMIES  %u/%d",
                bestiary_count_marked(bestiary_mask(&g->meta, BESTIARY_SEEN)), bestiary_count());
  // Any nonzero coll_tab opens the ENEMIES tab, matching the gear-or-bestiary split in
  // draw_collection_layer.
  u32 open = g->coll_tab != 0 ? 1u : 0u;
  for (u32 j = 0; j < 2; j++) {
    i32 x = TAB_X + TAB_STEP * (i32)j;
    if (j == open) {
      // Look 0 uses a fixed open-tab fill; other looks tint the card colour 15% toward the accent.
      u32 fill = look == 0 ? TAB_OPEN : color_lerp(CARD_COLOUR, accent, 0.15f);
      round_rect(x, TAB_Y, TAB_W, TAB_H, TAB_R, fill, TAB_ALPHA);
      draw_rect_outline(x, TAB_Y, TAB_W, TAB_H, accent, 255);
    } else {
      round_rect(x, TAB_Y, TAB_W, TAB_H, TAB_R, CARD_COLOUR, TAB_ALPHA);
    }
    draw_text_centered(&font_ui, TAB_LABEL_X + TAB_STEP * (i32)j, TAB_LABEL_Y, label[j], j == open ? WHITE : MUTED, 255);
  }
}

void gear_cells(const game_state* g, const screen_cache* c) {
  for (u32 k = 0; k < GEAR_CELLS; k++) {
    i32 x = gear_x(k), y = gear_y(k);
    round_rect(x, y, GEAR_CELL, GEAR_CELL, GEAR_CELL_R, CARD_COLOUR, CARD_ALPHA);
    // A found cell shows its full icon through gear_icon_id; an unfound one shows the dim icon at
    // its cell index.
    if (found_bit(g, k)) blit_icon(c->icons, gear_icon_id(k), CACHE_ICON_IDS, x + GEAR_ICON_D, y + GEAR_ICON_D);
    else blit_icon(c->dim_icons, k, CACHE_DIM_ICONS, x + GEAR_ICON_D, y + GEAR_ICON_D);
  }
  // The detail panel is drawn here with the static cells, and gear_page then writes the texts on
  // top of it.
  detail_panel(PANEL_Y, PANEL_H);
}

void bestiary_cells(const game_state* g, const screen_cache* c, u32 look, u32 accent) {
  i32 n = bestiary_count();
  for (i32 i = 0; i < n; i++) {
    u32 e = bestiary_id_at(i);
    f32 x = (f32)beast_x(i), y = (f32)beast_y(i);
    round_rect(beast_x(i), beast_y(i), BEAST_CELL, BEAST_CELL, BEAST_CELL_R, CARD_COLOUR, BEAST_ALPHA);
    // An unseen kind shows a disc and "?" but no thumbnail or defeat dot.
    if (!seen(g, e)) {
      stamp(12, UNSEEN_DISC, x + 20.0f, y + 20.0f, 0.45f);
      draw_text_centered(&font_heading, beast_x(i) + 20, beast_y(i) + 20, "?", UNSEEN_MARK, 255);
      continue;
    }
    // Thumbnails exist only for ids below CACHE_THUMBS; other seen kinds keep an empty cell.
    if (e < CACHE_THUMBS)
      blit(c->thumbs, THUMB_PX, 0, (i32)(e * THUMB_PX), THUMB_PX, THUMB_PX, beast_x(i) + THUMB_D, beast_y(i) + THUMB_D);
    if (defeated(g, e)) stamp(2, GOLD, x + 34.0f, y + 34.0f, 0.9f);
  }
  round_rect(STUDY_X, STUDY_Y, STUDY_W, STUDY_H, PANEL_R, look == 0 ? PANEL : color_lerp(STUDY_DARK, accent, 0.055f),
             CARD_ALPHA);
  draw_text_centered(&font_ui, STUDY_CX, STUDY_TITLE_Y, "MOVEMENT STUDY", look == 0 ? FOOTER : accent, 255);
  char line[48];
  std::snprintf(line, sizeof line, "%u/%d discovered", bestiary_count_marked(bestiary_mask(&g->meta, BESTIARY_SEEN)),
                n);
  draw_text(&font_ui, COUNT_X, COUNT_Y, line, WHITE, 255);
  std::snprintf(line, sizeof line, "%u defeated", bestiary_count_marked(bestiary_mask(&g->meta, BESTIARY_DEFEATED)));
  draw_text_right(&font_ui, DEFEATED_X, COUNT_Y, line, GOLD, 255);
  draw_text(&font_ui, COUNT_X, REVEAL_Y, "Revealed on first sight", MUTED, 255);
}

void gear_page(const game_state* g) {
  // A selection out of range frames and describes cell 0.
  u32 k = g->coll_sel >= 0 && g->coll_sel < (i32)GEAR_CELLS ? (u32)g->coll_sel : 0u;
  double_frame(gear_x(k), gear_y(k), GEAR_CELL, CYAN);
  gear_detail d;
  gear_detail_texts(g, k, &d);
  draw_text(&font_heading, DETAIL_X, DETAIL_NAME_Y, d.name, d.name_colour, 255);
  draw_text(&font_ui, DETAIL_X, DETAIL_LINE_Y, d.line, d.line_colour, 255);
  if (d.recipe[0]) draw_text(&font_ui, DETAIL_X, DETAIL_RECIPE_Y, d.recipe, GOLD, 255);
}

void bestiary_page(const game_state* g) {
  i32 i = bestiary_selected(g);
  u32 e = bestiary_id_at(i);
  u32 accent = collection_accent(menu_backdrop_variant(g));
  double_frame(beast_x(i), beast_y(i), BEAST_CELL, accent);
  // An undiscovered kind stops here, so its movement study and stats are never drawn.
  if (!seen(g, e)) {
    stamp(26, UNSEEN_DISC, (f32)STUDY_CX, (f32)STUDY_ROW_Y, 0.4f);
    draw_text_centered(&font_title, STUDY_CX, STUDY_ROW_Y, "?", UNSEEN_MARK, 255);
    draw_text_centered(&font_heading, STUDY_CX, STUDY_NAME_Y, "UNDISCOVERED", MUTED, 255);
    draw_wrapped_text(STUDY_TEXT_X, STUDY_UNSEEN_Y1, STUDY_TEXT_W, 3,
                      "Encounter this creature to reveal its characteristics.", TEXT);
    draw_wrapped_text(STUDY_TEXT_X, STUDY_UNSEEN_Y2, STUDY_TEXT_W, 3,
                      "Explore the nights. There is more waiting in the dark.", MUTED);
    return;
  }
  draw_movement_study(g, e);
  enemy_detail d;
  enemy_detail_texts(g, e, &d);
  draw_text_centered(&font_ui, STUDY_CX, STUDY_STATUS_Y, d.status, d.status_colour, 255);
  draw_text_centered(&font_heading, STUDY_CX, STUDY_NAME_Y, enemy_name(e), WHITE, 255);
  draw_text(&font_ui, STUDY_TEXT_X, STUDY_HP_Y, d.hp_line, TEXT, 255);
  draw_text(&font_ui, STUDY_TEXT_X, STUDY_SPEED_Y, d.speed_line, TEXT, 255);
  draw_wrapped_text(STUDY_TEXT_X, STUDY_DESC_Y, STUDY_TEXT_W, 2, enemy_description(e), WHITE);
  draw_wrapped_text(STUDY_TEXT_X, STUDY_HINT_Y, STUDY_TEXT_W, 3, enemy_hint(e), GOLD);
}

// ---- ACHIEVEMENTS ----------------------------------------------------------------

enum : i32 {
  ACH_ROW_Y = 92, ACH_ROW_STEP = 27, ACH_ROW_X = 24, ACH_ROW_W = 592, ACH_ROW_H = 25, ACH_ROW_R = 7, ACH_DOT_X = 38,
  ACH_DOT = 7, ACH_DOT_R = 3, ACH_NAME_X = 58, ACH_STATUS_X = 600, ACH_NONE_Y = 183, ACH_PAGE_Y = 307,
  ACH_PANEL_Y = 318, ACH_PANEL_H = 128,
};
// One bit per achievement, used to count earned bits without the bits above.
enum : u32 { ACH_ALL_BITS = (1u << ACH_COUNT) - 1u };

void achievement_row(const game_state* g, u32 a, i32 y) {
  u32 earned = (g->meta.ach >> a) & 1u;
  // ach_pin holds the id plus 1, so 0 pins nothing. Pins are not shown when the screen was opened
  // from a run's results.
  u32 pinned = g->meta.ach_pin == a + 1 && !g->ach_from_results;
  u32 dot = DOT_LOCKED, name = TEXT, status_colour = MUTED;
  const char* status = "LOCKED";
  // Earned wins over pinned for the colours: earned and pinned shows "PINNED" in gold, while
  // pinned and not earned shows "PINNED" in cyan.
  if (earned) {
    dot = status_colour = GOLD;
    name = NAME_EARNED;
    status = pinned ? "PINNED" : "EARNED";
  } else if (pinned) {
    dot = status_colour = CYAN;
    status = "PINNED";
  }
  // The row box spans y - 12 to y + 12, so y is its centre line.
  round_rect(ACH_ROW_X, y - 12, ACH_ROW_W, ACH_ROW_H, ACH_ROW_R, CARD_COLOUR, CARD_ALPHA);
  round_rect(ACH_DOT_X, y - 3, ACH_DOT, ACH_DOT, ACH_DOT_R, dot, 255);
  text_on_row(&font_heading, ACH_NAME_X, y, achievement_name(a), name);
  text_right_on_row(&font_ui, ACH_STATUS_X, y, status, status_colour);
}

}  // namespace

// ---- POWER UPS: texts, layer and page ----------------------------------------------

u32 shop_selected(const game_state* g) {
  // Out-of-range selections fall back to card 0.
  return g->shop_sel >= 0 && g->shop_sel < (i32)SHOP_CARDS ? (u32)g->shop_sel : 0u;
}

// Returns the colour for the text. A price of 0 means the power-up is maxed, and a price the gold
// can pay shows in gold, otherwise in the warning colour.
u32 shop_price_text(const game_state* g, u32 s, char* out, u32 size) {
  u32 p = powerup_price(&g->meta, s);
  if (p == 0) {
    std::snprintf(out, size, "MAXED");
    return GOLD;
  }
  char num[16];
  format_thousands(num, sizeof num, p);
  std::snprintf(out, size, "NEXT %s G", num);
  return p <= g->meta.meta_gold ? GOLD : WARN;
}

u32 shop_refund_text(const game_state* g, char* out, u32 size) {
  char num[16];
  format_thousands(num, sizeof num, g->meta.meta_spent);
  // While the refund prompt is open it replaces the normal refund line.
  if (g->shop_ask) {
    std::snprintf(out, size, "REFUND ALL %s G?  A yes  B no", num);
    return WARN;
  }
  if (g->meta.meta_spent != 0) std::snprintf(out, size, "REFUND ALL returns %s G", num);
  else if (size > 0) out[0] = 0;
  return REFUND_LINE;
}

void draw_shop_layer(const game_state* g, screen_cache* c) {
  text_on_row(&font_heading, HEAD_X, HEAD_Y, "POWER UPS", WHITE);
  for (u32 i = 0; i < SHOP_CARDS; i++) shop_card(g, c, i);
  detail_panel(PANEL_Y, PANEL_H);
  footer("A/X buy   Y refund all   B back");
}

void draw_shop_page(const game_state* g, const screen_cache*) {
  char text[PAGE_TEXT_BYTES], num[16];
  format_thousands(num, sizeof num, g->meta.meta_gold);
  std::snprintf(text, sizeof text, "GOLD %s", num);
  // While shop_flash is set the gold total turns red.
  text_right_on_row(&font_heading, HEAD_RIGHT, HEAD_Y, text, g->shop_flash ? GOLD_FLASH : GOLD);
  u32 s = shop_selected(g);
  double_frame(card_x(s), card_y(s), CARD, CYAN);
  draw_text(&font_heading, DETAIL_X, DETAIL_NAME_Y, powerup_name(s), WHITE, 255);
  char effect[EFFECT_TEXT_BYTES];
  powerup_effect_text(&g->meta, s, effect, sizeof effect);
  draw_text(&font_ui, DETAIL_X, DETAIL_LINE_Y, effect, TEXT, 255);
  u32 colour = shop_price_text(g, s, text, sizeof text);
  draw_text_right(&font_heading, PRICE_X, DETAIL_NAME_Y, text, colour, 255);
  colour = shop_refund_text(g, text, sizeof text);
  if (text[0]) draw_text_right(&font_ui, PRICE_X, REFUND_Y, text, colour, 255);
}

// ---- COLLECTION: texts -----------------------------------------------------------

u32 gear_icon_id(u32 k) {
  // Weapons 0..7 keep their ids, evolution cells 8..15 map to icons 23..30, and passive cells map
  // to k - 8. For example, cell 10 gives 25 and cell 20 gives 12.
  if (k < GEAR_WEAPONS) return k;
  return k < GEAR_EVOLUTIONS_END ? k + 15 : k - 8;
}

void gear_detail_texts(const game_state* g, u32 k, gear_detail* out) {
  const u32 size = PAGE_TEXT_BYTES;
  bool evolution = k >= GEAR_WEAPONS && k < GEAR_EVOLUTIONS_END;
  // Cleared first so that cells from GEAR_EVOLUTIONS_END on end with no recipe line.
  out->recipe[0] = 0;
  if (found_bit(g, k)) {
    u32 w = gear_item(k);  // for an evolution, its weapon
    std::snprintf(out->name, size, "%s", evolution ? evolution_name(w) : item_name(w));
    std::snprintf(out->line, size, "%s", evolution ? evolution_blurb(w) : weapon_blurb(w));
    out->name_colour = WHITE;
    out->line_colour = TEXT;
  } else {
    std::snprintf(out->name, size, "???");
    out->name_colour = out->line_colour = MUTED;
    u32 item = gear_item(k);
    // Evolutions have no rewarding achievement and skip the lookup.
    i32 a = evolution ? -1 : achievement_rewarding(item);
    if (evolution) std::snprintf(out->line, size, "evolve a weapon to discover it");
    else if (!((g->meta.unlocks >> item) & 1u) && a >= 0)
      std::snprintf(out->line, size, "locked: %s", achievement_condition((u32)a));
    else std::snprintf(out->line, size, "take it in a run to discover it");
  }
  // Weapon and evolution cells both show their weapon's recipe.
  if (k < GEAR_EVOLUTIONS_END) {
    u32 w = gear_item(k);
    i32 p = evolution_partner(w);
    // A partner is a passive (item 8..20), whose cell is its item id + 8.
    const char* partner = p >= (i32)GEAR_WEAPONS ? found_or_hidden(g, (u32)p + GEAR_WEAPONS, item_name((u32)p)) : "???";
    // Each of the three names is hidden separately by its own cell's found bit: the weapon, the
    // partner's passive cell and the evolution cell.
    std::snprintf(out->recipe, size, "%s + %s = %s", found_or_hidden(g, w, item_name(w)), partner,
                  found_or_hidden(g, GEAR_WEAPONS + w, evolution_name(w)));
  }
}

void enemy_detail_texts(const game_state* g, u32 kind, enemy_detail* out) {
  const enemy_type& t = enemy_types[kind < ENEMY_IDS ? kind : 0];
  bool slain = defeated(g, kind);
  // ECLIPSE always reads SURVIVE, but its colour still follows the defeated bit like every other
  // kind.
  std::snprintf(out->status, sizeof out->status, "%s",
                kind == EN_ECLIPSE ? "SURVIVE" : (slain ? "DEFEATED" : "OBSERVED"));
  out->status_colour = slain ? GOLD : CYAN;
  f32 per_level = hp_per_level(kind);
  // Three HP forms: a fixed figure for ECLIPSE, per-level HP for the kinds in hp_per_level, such
  // as "HP 700 x LV" for THE HOLLOW KING, and base HP for the rest.
  if (kind == EN_ECLIPSE)
    std::snprintf(out->hp_line, sizeof out->hp_line, "HP %.0f   HIT lethal", (double)ECLIPSE_SHOWN_HP);
  else if (per_level > 0.0f)
    std::snprintf(out->hp_line, sizeof out->hp_line, "HP %.0f x LV   HIT %.0f", (double)per_level, (double)t.contact);
  else
    std::snprintf(out->hp_line, sizeof out->hp_line, "BASE HP %.0f   HIT %.0f", (double)t.hp, (double)t.contact);
  std::snprintf(out->speed_line, sizeof out->speed_line, "SPEED %.0f px/s", (double)t.speed);
}

i32 bestiary_selected(const game_state* g) {
  // Out-of-range selections fall back to entry 0.
  return g->enemy_sel >= 0 && g->enemy_sel < bestiary_count() ? g->enemy_sel : 0;
}

// Look 0 uses cyan; other looks use their menu title colour.
u32 collection_accent(u32 look) { return look == 0 ? CYAN : menu_look_title_colour(look); }

study_pose movement_study_pose(u32 kind, u32 mode_tick) {
  study_clock k = study_time(kind, mode_tick);
  // By default the body walks from x 453 to 529 as lane rises and jumps back when lane wraps.
  study_pose s = {453.0f + 76.0f * k.lane, (f32)STUDY_ROW_Y, 0, 0.0f, 0.0f, 0.0f};
  f32 v = enemy_types[kind < ENEMY_IDS ? kind : 0].speed;
  switch (kind) {
    case EN_HOUND:
    case EN_PALE_STAG: {
      f32 w = wind_up(kind);
      s.x = 454.0f;
      // During the wind-up the body waits at 454 in state 1. It then dashes 74 px over dash()
      // seconds in state 2 and holds in state 3. For example, a HOUND at p = 0.825 has q = 0.5 and
      // sits at x 491.
      if (k.p < w) {
        s.state = 1;
      } else {
        f32 q = minf((k.p - w) / dash(kind), 1.0f);
        s.x = 454.0f + 74.0f * q;
        s.state = q < 1.0f ? 2u : 3u;
      }
      break;
    }
    case EN_FLICKER:
      // The body jumps from 457 to 523 at 1.6 s and is in state 1 for the 0.6 s before the jump.
      s.x = k.p < 1.6f ? 457.0f : 523.0f;
      s.state = k.p > 1.0f && k.p < 1.6f ? 1u : 0u;
      break;
    // It moves 28 px over the first 0.9 s and then holds for the rest of the cycle.
    case EN_THORN: s.x = 466.0f + 28.0f * minf(k.p / 0.9f, 1.0f); break;
    case EN_CINDER:
      s.x = 466.0f + 28.0f * minf(k.p / 0.9f, 1.0f);
      s.state = 1;
      // The fuse runs down from 1 to 0 across the cycle.
      s.fuse = 1.0f - k.u;
      break;
    case EN_CAIRN: s.x = 475.0f + 24.0f * k.u; break;
    case EN_WARDEN:
    case EN_HOLLOW_KING:
    case EN_ECLIPSE:
    case EN_RED_MOON:
    case EN_LOW_BELL:
    // Boss-class kinds sway 12 px either side of 491.
    case EN_FRUITBEARER: s.x = 491.0f + 12.0f * fast_sin(0.8f * k.t); break;
    case EN_MOTH: s.y += 9.0f * fast_sin(k_two_pi * 1.5f * k.t); break;
    case EN_GNAT: s.y += 9.0f * fast_sin(k_two_pi * 5.0f * k.t); break;
    case EN_RILL: s.y += 12.0f * fast_sin(k_two_pi * k.lane); break;
    case EN_HARRIER: {
      // The body circles on an ellipse whose radius shrinks from 32 to 15 over the cycle. Its
      // velocity is the tangent at the kind's speed, so the portrait faces along the path.
      f32 a = 1.8f * k.t, r = 32.0f - 17.0f * k.u;
      s.x = 500.0f + r * fast_cos(a);
      s.y = (f32)STUDY_ROW_Y + 0.65f * r * fast_sin(a);
      s.vx = -v * fast_sin(a);
      s.vy = v * fast_cos(a);
      break;
    }
    case EN_SIPHON:
      s.x = 456.0f;
      // The states are 1 for the first second, 2 until 2.25 s and 0 after that; study_extras draws
      // the beam in the first two.
      s.state = k.p < 1.0f ? 1u : (k.p < 2.25f ? 2u : 0u);
      break;
    case EN_KNOT:
      // The body is fixed at (470, 169), the spot where study_extras starts the tether.
      s.x = 470.0f;
      s.y = 169.0f;
      break;
    case EN_CHORISTER: s.x = 492.0f; break;
    default: break;
  }
  return s;
}

void draw_collection_layer(const game_state* g, screen_cache* c) {
  u32 look = menu_backdrop_variant(g);
  u32 accent = collection_accent(look);
  text_on_row(&font_heading, HEAD_X, HEAD_Y, "COLLECTION", WHITE);
  // Look 0 shows a fixed tagline; other looks show the name of night look - 1 in the accent
  // colour.
  if (look == 0) text_right_on_row(&font_ui, HEAD_RIGHT, HEAD_Y, "Every discovery leaves a trace", MUTED);
  else text_right_on_row(&font_ui, HEAD_RIGHT, HEAD_Y, night_name(look - 1), accent);
  collection_tabs(g, look, accent);
  if (g->coll_tab == 0) gear_cells(g, c);
  else bestiary_cells(g, c, look, accent);
  footer("L1/R1 category   D-pad browse   B back");
}

void draw_collection_page(const game_state* g, const screen_cache*) {
  if (g->coll_tab == 0) gear_page(g);
  else bestiary_page(g);
}

// ---- ACHIEVEMENTS ----------------------------------------------------------------

void achievements_page_of(const game_state* g, achievement_page* out) {
  // Fills ids with the list and sets n, which for results mode counts the new entries.
  out->n = achievement_list(g, out->ids);
  // An out-of-range ach_sel is treated as achievement 0.
  u32 sel = (u32)g->ach_sel < ACH_COUNT ? (u32)g->ach_sel : 0u;
  u32 index = 0;
  // If the selected id is in the list more than once, the last position wins.
  for (u32 i = 0; i < out->n; i++)
    if (out->ids[i] == sel) index = i;  // not in the list: page 1 from index 0
  // start is the first row of the selection's page. For example, at 8 rows per page, index 10
  // gives start 8 and page 2.
  out->start = index - index % ACH_ROWS_PER_PAGE;
  out->page = index / ACH_ROWS_PER_PAGE + 1;
  out->pages = (out->n + ACH_ROWS_PER_PAGE - 1) / ACH_ROWS_PER_PAGE;
  // An empty list still reports one page, so the footer reads PAGE 1/1.
  if (out->pages == 0) out->pages = 1;
}

void draw_achievements_layer(const game_state* g, screen_cache*) {
  achievement_page pg;
  achievements_page_of(g, &pg);
  char text[48];
  text_on_row(&font_heading, HEAD_X, HEAD_Y, g->ach_from_results ? "EARNED THIS RUN" : "ACHIEVEMENTS", WHITE);
  // From results the count is the list length, otherwise the earned bits out of ACH_COUNT.
  if (g->ach_from_results) std::snprintf(text, sizeof text, "%u NEW", pg.n);
  else std::snprintf(text, sizeof text, "%u/%u EARNED", popcount32(g->meta.ach & ACH_ALL_BITS), (u32)ACH_COUNT);
  text_right_on_row(&font_heading, HEAD_RIGHT, HEAD_Y, text, GOLD);
  // Drawing stops at the page size or at the end of the list, whichever comes first.
  for (u32 j = 0; j < ACH_ROWS_PER_PAGE && pg.start + j < pg.n; j++)
    achievement_row(g, pg.ids[pg.start + j], ACH_ROW_Y + ACH_ROW_STEP * (i32)j);
  if (pg.n == 0) draw_text_centered(&font_heading, FOOTER_X, ACH_NONE_Y, "No new achievements this run", MUTED, 255);
  std::snprintf(text, sizeof text, "PAGE %u/%u", pg.page, pg.pages);
  draw_text_centered(&font_ui, FOOTER_X, ACH_PAGE_Y, text, MUTED, 255);
  // The detail panel is drawn here, and the per-frame details are drawn on top of it.
  detail_panel(ACH_PANEL_Y, ACH_PANEL_H);
}
