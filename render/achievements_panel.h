// The ACHIEVEMENTS screen's per-frame part over its cached list: the frame
// round the selected row and the detail area below the list (condition,
// progress line and bar, status, description, reward, control footer), and
// the progress line every page that shows an achievement's progress uses.
#pragma once
#include <cstddef>

#include "game/game_state.h"
#include "progress/achievements.h"

enum : i32 {
  ACH_PANEL_ROWS = 8,  // rows of one list page
  ACH_BAR_X = 40, ACH_BAR_Y = 371, ACH_BAR_W = 560, ACH_BAR_H = 5,
  ACH_PROGRESS_TEXT = 128,  // bytes of the progress and reward lines
};

// "LABEL  current / target", values as m:ss for the timed achievements and
// with thousands separators otherwise; the label alone when target <= 1.
void achievement_progress_text(u32 id, const achievement_progress* p, char* out, size_t size);
// The status word and its colour; an unknown status reads as NOT ACTIVE.
const char* achievement_status_word(u32 status);
u32 achievement_status_colour(u32 status);
// The reward line: the unlock or the gold, in the past tense when the screen
// was opened from a run's results, with the night that DAWN and THE LONG
// COLD open.
void achievement_reward_text(const game_state* g, u32 id, char* out, size_t size);
// The detail area below the list for achievement id (0..29) with progress p:
// condition, progress line and status, bar, description and reward.
void draw_achievement_details(const game_state* g, u32 id, const achievement_progress* p);

void draw_achievement_panel(const game_state* g);
