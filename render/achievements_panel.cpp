/*
 * Draws the achievements screen and builds its text lines. draw_achievement_panel finds the
 * selected achievement in the list achievement_list gives, outlines its row within the current
 * page, then hands off to draw_achievement_details for the condition, progress line, status word,
 * progress bar, description and reward. The reward and footer wording follow g->ach_from_results:
 * past tense and no pin prompt when the screen is opened from the results.
 */
#include "render/achievements_panel.h"

#include <cstdio>

#include "game/menu_input.h"
#include "platform/font.h"
#include "platform/raster.h"
#include "progress/catalogue.h"
#include "render/ui_kit.h"

namespace {

enum : u32 {
  SELECT_COLOUR = 0x37E0FF, TEXT_COLOUR = 0xC9C2FF, BAR_TRACK = 0x2A2547, REWARD_COLOUR = 0xFFC23D,
  FOOTER_COLOUR = 0x8A82B8, STATUS_FAILED = 0xFF8A9A, STATUS_DONE = 0xFFC23D, STATUS_OTHER = 0x37E0FF,
  ACH_DAWN = 4, ACH_LONG_COLD = 24,  // clearing these opens the next night
};
enum : i32 {
  TEXT_X = 40, STATUS_RIGHT_X = 600, LIST_FRAME_X = 23, LIST_FRAME_Y = 79, LIST_ROW_H = 27, LIST_FRAME_W = 594,
  CONDITION_ROW = 333, PROGRESS_ROW = 355, DESCRIPTION_ROW = 391, REWARD_ROW = 432, FOOTER_X = 320, FOOTER_Y = 466,
  BAR_RADIUS = 2, DESCRIPTION_LINES = 2, VALUE_TEXT = 24,
};

const char* const status_words[5] = {"NOT ACTIVE", "ACTIVE", "FAILED", "COMPLETE", "EARNED"};

// Pen y that centres a capital letter of the UI font on row y.
i32 ui_row(i32 y) {
  return centred_text_top(&font_ui, y);
}

void footer(const char* text) { draw_text_centered(&font_ui, FOOTER_X, FOOTER_Y, text, FOOTER_COLOUR, 255); }

}  // namespace

void achievement_reward_text(const game_state* g, u32 id, char* out, size_t size) {
  // With no room at all nothing is written, not even the terminator.
  if (size == 0) return;
  if (id >= ACH_COUNT) {
    out[0] = 0;
    return;
  }
  const achievement_def* d = &achievement_defs[id];
  bool paid = g->ach_from_results != 0;
  int used;
  if (d->unlock != UNLOCK_NONE) {
    used = std::snprintf(out, size, "%s %s", paid ? "UNLOCKED" : "UNLOCKS", unlockable_name(d->unlock));
  } else {
    char gold[VALUE_TEXT];
    format_thousands(gold, sizeof gold, d->gold);
    used = std::snprintf(out, size, "%s +%s GOLD", paid ? "AWARDED" : "REWARD", gold);
  }
  // The note on the next night is appended only when the first line was written whole, so out +
  // used stays inside the buffer; with size 64 and used 20 it writes from byte 20 with 44 bytes
  // left.
  if ((id == ACH_DAWN || id == ACH_LONG_COLD) && used >= 0 && (size_t)used < size)
    std::snprintf(out + used, size - (size_t)used, "   %s %s", paid ? "OPENED" : "OPENS",
                  id == ACH_DAWN ? "THE LONG COLD" : "THE BLOOD MOON");
}

void achievement_progress_text(u32 id, const achievement_progress* p, char* out, size_t size) {
  if (size == 0) return;
  // A target of 0 or 1 is a single done-or-not goal: only the label is shown, and the bar below is
  // skipped for the same test.
  if (p->target <= 1) {
    std::snprintf(out, size, "%s", p->label);
    return;
  }
  char current[VALUE_TEXT], target[VALUE_TEXT];
  format_achievement_value(current, sizeof current, id, p->current);
  format_achievement_value(target, sizeof target, id, p->target);
  std::snprintf(out, size, "%s  %s / %s", p->label, current, target);
}

// A status outside the five words reads as NOT ACTIVE.
const char* achievement_status_word(u32 status) { return status < 5 ? status_words[status] : status_words[0]; }

u32 achievement_status_colour(u32 status) {
  if (status == ACH_FAILED) return STATUS_FAILED;
  if (status == ACH_COMPLETE || status == ACH_EARNED) return STATUS_DONE;
  return STATUS_OTHER;
}

void draw_achievement_details(const game_state* g, u32 id, const achievement_progress* p) {
  u32 c = achievement_status_colour(p->status);
  draw_text(&font_ui, TEXT_X, ui_row(CONDITION_ROW), achievement_condition(id), TEXT_COLOUR, 255);

  char line[ACH_PROGRESS_TEXT];
  achievement_progress_text(id, p, line, sizeof line);
  draw_text(&font_ui, TEXT_X, ui_row(PROGRESS_ROW), line, c, 255);
  draw_text_right(&font_ui, STATUS_RIGHT_X, ui_row(PROGRESS_ROW), achievement_status_word(p->status), c, 255);

  if (p->target > 1) {
    round_rect(ACH_BAR_X, ACH_BAR_Y, ACH_BAR_W, ACH_BAR_H, BAR_RADIUS, BAR_TRACK, 255);
    // Beyond the target the bar stays full; the product needs 64 bits.
    u32 done = p->current < p->target ? p->current : p->target;
    // The fill is done / target of the bar width: 3 of 10 on a bar W wide gives 3 * W / 10,
    // truncated.
    i32 w = (i32)((u64)done * (u64)ACH_BAR_W / p->target);
    // A fill of 0 or 1 pixel is not drawn.
    if (w > 1) round_rect(ACH_BAR_X, ACH_BAR_Y, w, ACH_BAR_H, BAR_RADIUS, c, 255);
  }

  draw_wrapped_text(TEXT_X, ui_row(DESCRIPTION_ROW), ACH_BAR_W, DESCRIPTION_LINES, p->text, TEXT_COLOUR);
  achievement_reward_text(g, id, line, sizeof line);
  draw_text(&font_ui, TEXT_X, ui_row(REWARD_ROW), line, REWARD_COLOUR, 255);
}

void draw_achievement_panel(const game_state* g) {
  u32 ids[ACHIEVEMENT_COUNT];
  u32 n = achievement_list(g, ids);
  if (n == 0) {
    footer("B results");
    return;
  }
  // A selection outside the achievement range falls back to id 0.
  u32 sel = g->ach_sel >= 0 && g->ach_sel < ACHIEVEMENT_COUNT ? (u32)g->ach_sel : 0;
  u32 k = 0;
  // If the selected id is not in the list, k stays 0 and the first listed achievement is shown.
  for (u32 i = 0; i < n; i++)
    if (ids[i] == sel) k = i;
  u32 id = ids[k];
  // The outline sits on the row within the page: row 3 puts it at y 79 + 27 * 3 = 160.
  i32 row = (i32)(k % ACH_PANEL_ROWS);

  achievement_progress p;
  achievement_progress_get(g, id, &p);
  draw_rect_outline(LIST_FRAME_X, LIST_FRAME_Y + LIST_ROW_H * row, LIST_FRAME_W, LIST_ROW_H, SELECT_COLOUR, 255);
  draw_achievement_details(g, id, &p);

  if (g->ach_from_results) footer("Up/Down browse   Left/Right page   B results");
  else if (g->meta.ach_pin == id + 1) footer("Up/Down browse   Left/Right page   A unpin   B back");
  else footer("Up/Down browse   Left/Right page   A pin   B back");
}
