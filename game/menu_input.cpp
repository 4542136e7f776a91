/*
 * Turns raw key masks into menu moves with hold-to-repeat, snapshots which menu element has focus,
 * and lists the title rows, the enabled pause and options rows, and the achievements to show.
 * nav_step keeps its repeat state in menu_hold and menu_ign on game_state across calls. It counts
 * one step per call, so the repeat timing assumes one call per tick.
 */
#include "game/menu_input.h"

#include <cstring>

#include "audio/audio_settings.h"
#include "platform/frame_types.h"
#include "platform/rumble.h"
#include "progress/banking.h"

// In ticks: the first repeat comes 20 ticks after a press, then one every 7.
enum { REPEAT_FIRST = 20, REPEAT_EVERY = 7 };

// Screens numbered after SCREEN_ACHIEVEMENTS also count as in a run.
static int in_run(const game_state* g) {
  return g->screen == SCREEN_RUN || g->screen > SCREEN_ACHIEVEMENTS;
}

static i32 bit(u32 mask, u32 b) { return (mask & b) ? 1 : 0; }

// The repeat over the directions in `dirs`. Returns the directions that move
// this tick as a mask of pressed or held bits (0 for none).
static u32 nav_step(game_state* g, u32 keys, u32 dirs) {
  u32 down = keys & 0xFFFFu, pressed = keys >> 16;
  // Held means down but not newly pressed this tick.
  u32 held = down & dirs & ~(pressed & dirs);
  // While nothing is counting, every held direction is ignored, so one held into a new menu does
  // not start repeating. Later, released directions leave the ignore set.
  if (g->menu_hold < 0) g->menu_ign = held;
  else g->menu_ign &= held;

  u32 p = pressed & dirs;
  // A press moves only if it is not cancelled by its opposite. Left and right pressed together
  // fall through to the hold logic. A press restarts the repeat count at 0.
  if (bit(p, KEY_BIT_RIGHT) != bit(p, KEY_BIT_LEFT) || bit(p, KEY_BIT_DOWN) != bit(p, KEY_BIT_UP)) {
    g->menu_hold = 0;
    return p;
  }
  // Nothing live is held: counting stops.
  u32 live = held & ~g->menu_ign;
  if (live == 0) {
    g->menu_hold = -1;
    return 0;
  }
  if (g->menu_hold < 0) return 0;
  i32 old = g->menu_hold;
  // A direction held for years must not overflow the counter: step back by a
  // multiple of the repeat period so the cadence is unchanged.
  g->menu_hold = old < (1 << 30) ? old + 1 : old + 1 - REPEAT_EVERY * (1 << 26);
  // Fires when old is 20, 27, 34 and so on, i.e. 20 ticks after the press and every 7 ticks after
  // that.
  if (old >= REPEAT_FIRST && (old - REPEAT_FIRST) % REPEAT_EVERY == 0) return live;
  return 0;
}

void menu_nav(game_state* g, u32 keys, i32* dx, i32* dy) {
  u32 m = nav_step(g, keys, KEY_BIT_UP | KEY_BIT_DOWN | KEY_BIT_LEFT | KEY_BIT_RIGHT);
  *dx = bit(m, KEY_BIT_RIGHT) - bit(m, KEY_BIT_LEFT);
  *dy = bit(m, KEY_BIT_DOWN) - bit(m, KEY_BIT_UP);
}

i32 menu_nav_vertical(game_state* g, u32 keys) {
  u32 m = nav_step(g, keys, KEY_BIT_UP | KEY_BIT_DOWN);
  return bit(m, KEY_BIT_DOWN) - bit(m, KEY_BIT_UP);
}

void ui_focus_snapshot(ui_focus* out, const game_state* g) {
  std::memset(out, 0, sizeof *out);
  out->valid = 1;
  // Packs screen, overlay << 8 and, in a run without an overlay, the run mode << 16.
  out->code = g->screen | g->overlay << 8;
  int run = in_run(g);
  if (run && g->overlay == OVERLAY_NONE) out->code |= g->rmode << 16;

  if ((run && g->overlay == OVERLAY_OPTIONS) || g->screen == SCREEN_OPTIONS) {
    u32 row = (u32)g->opt_sel;
    out->sel = row;
    // Row 8 reports the rumble level, and rows 0..5 their stored option. Other rows leave value at
    // 0.
    if (row == 8) out->value = (u32)rumble_level();
    else if (row <= 5) out->value = g->meta.opt[row];
    // Adds 4 while the audio screen is open.
    out->ask = g->opt_confirm + 4u * (audio_screen_is_open() ? 1u : 0u);
    out->page = g->menu_gen;
    return;
  }
  if (run) {
    if (g->overlay == OVERLAY_PAUSED) {
      out->sel = (u32)g->pause_sel;
      out->ask = g->abandon_ask;
    } else if (g->overlay != OVERLAY_NONE) {
      out->valid = 0;
    } else if (g->rmode == RMODE_LEVELUP) {
      out->sel = g->sel;
      out->value = g->banish_mode;
      out->page = g->page_gen;
    } else if (g->rmode == RMODE_CHEST) {
      out->page = g->chest_skip;
    } else if (g->rmode != RMODE_RESULTS) {
      out->valid = 0;
    }
    return;
  }
  switch (g->screen) {
    case SCREEN_TITLE:
      out->sel = (u32)g->title_sel;
      out->ask = g->title_ask | g->ng_ask * 2u;
      out->page = g->title_gen;
      break;
    case SCREEN_CHARSEL:
      out->sel = (u32)g->cs_sel;
      out->sel2 = (u32)g->cs_row;
      out->value = g->cs_mode;
      break;
    case SCREEN_SHOP:
      out->sel = (u32)g->shop_sel;
      out->ask = g->shop_ask;
      out->page = g->menu_gen;
      break;
    case SCREEN_COLLECTION:
      out->sel2 = g->coll_tab;
      out->sel = (u32)(g->coll_tab != 0 ? g->enemy_sel : g->coll_sel);
      break;
    case SCREEN_NIGHTS:
      out->sel = g->cs_stage;
      break;
    case SCREEN_ACHIEVEMENTS:
      out->sel = (u32)g->ach_sel;
      out->value = g->meta.ach_pin;
      break;
    default:
      break;
  }
}

// Continue appears only when sav_state is 1. Bank and keep file appear only when it is 2. The list
// is cut to cap.
u32 title_menu_items(const game_state* g, u8* out, u32 cap) {
  u8 ids[TITLE_MENU_MAX];
  u32 n = 0;
  if (g->sav_state == 1) ids[n++] = TITLE_CONTINUE;
  if (g->sav_state == 2) {
    ids[n++] = TITLE_BANK;
    ids[n++] = TITLE_KEEP_FILE;
  }
  ids[n++] = TITLE_CHOOSE_NIGHT;
  if (new_game_plus_ready(&g->meta)) ids[n++] = TITLE_NEW_GAME_PLUS;
  ids[n++] = TITLE_POWER_UPS;
  ids[n++] = TITLE_COLLECTION;
  ids[n++] = TITLE_ACHIEVEMENTS;
  ids[n++] = TITLE_OPTIONS;
  if (n > cap) n = cap;
  for (u32 i = 0; i < n; i++) out[i] = ids[i];
  return n;
}

// Row 2 is disabled in stress runs.
u32 pause_row_enabled(const game_state* g, u32 row) {
  if (row == 2) return g->stress ? 0 : 1;
  return row < PAUSE_ROWS ? 1 : 0;
}

u32 options_row_enabled(const game_state* g, u32 row) {
  if (row >= OPTIONS_ROWS) return 0;
  // Rows 4 and 6 are disabled during a run.
  if (in_run(g) && (row == 4 || row == 6)) return 0;
  return 1;
}

// From the results page, only achievements whose bit is set in res_ach are listed; otherwise all
// of them are.
u32 achievement_list(const game_state* g, u32 out[ACHIEVEMENT_COUNT]) {
  u32 n = 0;
  for (u32 id = 0; id < ACHIEVEMENT_COUNT; id++)
    if (!g->ach_from_results || (g->res_ach >> id) & 1u) out[n++] = id;
  return n;
}
