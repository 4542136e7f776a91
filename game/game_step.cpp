// One tick: entry work, then the screen branch or the run branch (overlays
// and run modes), then the menu sound.
#include "game/game_step.h"

#include <cstring>

#include "audio/audio_director.h"
#include "audio/audio_settings.h"
#include "game/effects.h"
#include "game/game_flow.h"
#include "game/level_curve.h"
#include "game/loadout.h"
#include "game/menu_input.h"
#include "game/nova.h"
#include "game/pickups.h"
#include "game/run_tick.h"
#include "game/run_end.h"
#include "platform/raster.h"
#include "platform/rumble.h"
#include "progress/input_log.h"
#include "progress/run_image.h"

// Tick counts for the run's pages and overlays. Each count is compared against rmode_tick or
// overlay_tick, and both are raised before they are read, so the first tick of a page reads 1.
enum {
  READY_TICKS = 60, LEAD_TICKS = LEVELUP_LEAD_TICKS, DYING_TICKS = 90, RESULTS_KEY_TICK = 49, CHEST_KEY_TICK = 19,
  LEVELUP_NAV_TICK = 13, LEVELUP_LOCK_TICKS = 19, PAGE_CHECKPOINT_TICK = 2,
};
enum { PAUSE_RESUME = 0, PAUSE_OPTIONS = 1, PAUSE_SAVE_QUIT = 2, PAUSE_ABANDON = 3 };

struct tick_keys {
  u32 down, pressed;
};

// The menu sound cue chosen on the current step: -1 when none, otherwise the value passed to
// request_cue. game_step resets it on every step.
static i32 menu_cue = -1;
i32 game_step_menu_cue() { return menu_cue; }

// Does nothing for stress and no-save runs. Otherwise it records the run serial and gold as
// pending in the lasting progress, builds the run image, and asks for a checkpoint write. A
// durable request also sets IO_DURABLE.
void game_checkpoint(game_state* g, int durable) {
  if (g->stress || g->no_save) return;
  g->meta.pending_serial = g->snap.snap_serial;
  g->meta.pending_gold = g->gold;
  g->meta.pending = 1;
  run_image_build(g);
  g->io_req |= IO_CHECKPOINT | (durable ? IO_DURABLE : 0u);
}

// Each opening of the pause overlay resets the selection and any abandon question, then writes a
// durable checkpoint.
static void open_paused(game_state* g) {
  g->overlay = OVERLAY_PAUSED;
  g->overlay_tick = 0;
  g->pause_gen++;
  g->pause_sel = 0;
  g->menu_hold = -1;
  g->abandon_ask = 0;
  game_checkpoint(g, 1);
}

// Leaving PAUSED goes through READY, which counts READY_TICKS before play resumes. START during
// the count pauses again.
static void open_ready(game_state* g) {
  g->overlay = OVERLAY_READY;
  g->overlay_tick = 0;
}

// Fills the title's copy of the run.sav header from the live run.
static void fill_title_header(game_state* g) {
  // The header is cleared first, so every field not set below reads zero, including sav_version.
  std::memset(&g->sav, 0, sizeof g->sav);
  run_save_header* h = &g->sav;
  h->sav_serial = g->snap.snap_serial;
  h->sav_t_ms = run_elapsed_ms(g->t);
  h->sav_level = g->level;
  h->sav_kills = g->kills;
  h->sav_orb = g->orb;
  // Packs the new-game-plus level at bit 16, the stage at bit 8 and the run mode in the low bits.
  h->sav_packed = g->ng_plus << 16 | g->stage << 8 | g->run_mode;
  // The no-NOVA flag is written, and the header version set to 4, only when it differs from what
  // cleared and novas already imply. For example, cleared=1 and novas=0 imply 1, so a flag of 1
  // adds nothing.
  u32 expected = (g->cleared && g->novas == 0) ? 1u : 0u;
  if (g->no_nova_clear != expected) {
    h->sav_packed |= g->no_nova_clear << 24;
    h->sav_version = 4;
  }
  h->sav_gold = g->gold;
}

// Moves one row whatever the size of dy, and never wraps. In a stress run SAVE_QUIT is stepped
// over: from row 1, a step down lands on 3. A step that would leave rows 0..3 is ignored.
static void pause_move(game_state* g, i32 dy) {
  if (dy == 0) return;
  i32 s = g->pause_sel + (dy > 0 ? 1 : -1);
  if (g->stress && s == PAUSE_SAVE_QUIT) s += dy > 0 ? 1 : -1;
  if (s < 0 || s > PAUSE_ABANDON) return;
  g->pause_sel = s;
}

static void paused_tick(game_state* g, u32 keys, tick_keys k) {
  g->overlay_tick++;
  // While the abandon question is open, A ends the run with cause 2, and START or B only closes
  // the question. The key hold is dropped on every tick of the question.
  if (g->abandon_ask) {
    if (k.pressed & KEY_BIT_A) {
      g->overlay = OVERLAY_NONE;
      g->overlay_tick = 0;
      end_run(g, 2);
    } else if (k.pressed & (KEY_BIT_START | KEY_BIT_B)) {
      g->abandon_ask = 0;
    }
    g->menu_hold = -1;
    return;
  }
  if (k.pressed & (KEY_BIT_START | KEY_BIT_B)) {
    open_ready(g);
    return;
  }
  pause_move(g, menu_nav_vertical(g, keys));
  if (!(k.pressed & KEY_BIT_A)) return;
  switch (g->pause_sel) {
    case PAUSE_RESUME:
      open_ready(g);
      break;
    case PAUSE_OPTIONS:
      audio_screen_close();
      g->overlay = OVERLAY_OPTIONS;
      g->overlay_tick = 0;
      g->menu_gen++;
      g->menu_hold = -1;
      g->opt_sel = 0;
      g->opt_confirm = 0;
      g->opt_from_pause = 1;
      break;
    case PAUSE_SAVE_QUIT:
      if (g->stress) break;
      game_checkpoint(g, 1);
      g->io_req |= IO_LAST_RUN;
      g->sav_state = 1;
      g->sav_bak = 0;
      g->title_msg = 0;
      // The title header is filled before reset_to_title, because the run part is cleared on
      // return to TITLE.
      fill_title_header(g);
      g->ready_sus = g->ready_next;
      reset_to_title(g);
      break;
    case PAUSE_ABANDON:
      // A night already cleared ends at once with cause 3. Otherwise the player is asked first.
      if (g->cleared) {
        g->overlay = OVERLAY_NONE;
        end_run(g, 3);
      } else {
        g->abandon_ask = 1;
        g->menu_hold = -1;
      }
      break;
    default:
      break;
  }
}

// Every screen change restarts mode_tick, drops the key hold and bumps menu_gen.
static void open_screen(game_state* g, u32 screen) {
  g->screen = screen;
  g->mode_tick = 0;
  g->menu_hold = -1;
  g->menu_gen++;
}

static void results_tick(game_state* g, const frame_info* frame, tick_keys k) {
  rmode_clock_tick(g);
  // Keys act only from RESULTS_KEY_TICK on, so the page shows a few ticks before input can leave
  // it. Until a key acts, run_tick still advances.
  if (g->rmode_tick >= RESULTS_KEY_TICK) {
    if ((k.pressed & KEY_BIT_L1) && g->res_ach && !g->stress) {
      u32 ids[30];
      g->ach_from_results = 1;
      u32 n = achievement_list(g, ids);
      // With no achievements to list, the flag is undone and the other keys are still checked this
      // tick.
      if (n > 0) {
        g->ach_sel = (i32)ids[0];
        open_screen(g, SCREEN_ACHIEVEMENTS);
        return;
      }
      g->ach_from_results = 0;
    }
    if (k.pressed & (KEY_BIT_A | KEY_BIT_START)) {
      // When a saved run exists (sav_state 1), A returns to the title with its question raised
      // instead of starting a new run. Stress runs restart with zeroed orb, mode and stage.
      if (g->sav_state == 1) {
        reset_to_title(g);
        g->title_ask = 1;
      } else if (g->stress) {
        start_run_from_charsel(g, frame->seed, 0, 0, 0);
      } else {
        start_run_from_charsel(g, frame->seed, g->orb, g->run_mode, g->stage);
      }
      return;
    }
    if (k.pressed & KEY_BIT_B) {
      reset_to_title(g);
      return;
    }
    if ((k.pressed & KEY_BIT_X) && !g->stress) {
      g->shop_ask = 0;
      g->shop_flash = 0;
      g->shop_sel = 0;
      open_screen(g, SCREEN_SHOP);
      return;
    }
  }
  g->run_tick++;
}

static void chest_collect(game_state* g) {
  // At most 5 chest items are read, the size of chest_it. Ids above 255 are evolutions, counted
  // before apply_chest runs.
  u32 n = g->chest_n < 5 ? g->chest_n : 5;
  u32 evolutions = 0;
  for (u32 i = 0; i < n; i++) evolutions += g->chest_it[i] > 255;
  apply_chest(g);
  g->evo_ready &= evolution_ready_mask(g);
  g->rmode = RMODE_PLAYING;
  g->rmode_tick = 0;
  // Back in PLAYING, the player gets at least 0.2 of invulnerability, and nova_buf is set to -30.
  if (g->invuln < 0.2f) g->invuln = 0.2f;
  g->nova_buf = -30;
  spawn_popup_number(g, g->chest_gold, g->x, g->y - 24.0f);
  if (evolutions == 0) return;
  spawn_fx_wave(g, 0xFFFFFF, 2, 0, g->x, g->y, 0.0f, 240.0f, 0.6f, 7.0f);
  for (int k = 0; k < 8; k++)
    spawn_particles_budgeted(g, color_from_hue((f32)k / 8.0f), 10, g->x, g->y, 60.0f, 300.0f, 0.0f, 0.0f);
  add_trauma(g, 0.3f);
}

static void chest_tick(game_state* g, tick_keys k) {
  // No run tick clears the per-tick counts on the chest page; left alone they
  // would still hold the last PLAYING tick's spawns and trauma, and cut the
  // chest's bursts and its evolution shake.
  g->part_new = 0;
  g->trauma_tick = 0.0f;
  rmode_clock_tick(g);
  if (g->rmode_tick >= CHEST_KEY_TICK && (k.pressed & KEY_BIT_A)) {
    // The first A during the reveal only records the tick in chest_skip. A later A, or any A after
    // the reveal, collects the chest.
    if (g->chest_skip == 0 && g->rmode_tick < chest_reveal_ticks(g)) g->chest_skip = g->rmode_tick;
    else chest_collect(g);
  }
  g->run_tick++;
}

// offer_n is clamped to 4, the size of offers.
static u32 offer_count(const game_state* g) { return g->offer_n < 4 ? g->offer_n : 4; }

static int real_offers(const game_state* g) { return offer_count(g) > 0 && g->offers[0] <= ITEM_LAST_REAL; }

static void new_offer_page(game_state* g) {
  g->rmode = RMODE_LEVELUP;
  g->rmode_tick = 0;
  roll_level_up_offers(g);
  g->sel = 0;
  g->nova_buf = 0;
  g->menu_hold = -1;
  g->banish_mode = 0;
  // The lock starts at tick 0. Since the clock is raised before it is read, the page ignores
  // choices while rmode_tick is 1..18 and accepts them from 19.
  g->lock0 = 0;
  g->page_gen++;
}

static void offer_page_done(game_state* g) {
  // More pending levels open a fresh page at once. The last one returns to PLAYING with the same
  // invulnerability floor and nova_buf as a chest.
  g->lv_pending = g->lv_pending > 0 ? g->lv_pending - 1 : 0;
  if (g->lv_pending == 0) {
    g->rmode = RMODE_PLAYING;
    g->rmode_tick = 0;
    if (g->invuln < 0.2f) g->invuln = 0.2f;
    g->nova_buf = -30;
  } else {
    new_offer_page(g);
  }
}

static int has_item(const game_state* g, u32 id) {
  for (const weapon_slot& w : g->weapon_slot)
    if (w.id == (i32)id) return 1;
  for (const passive_slot& p : g->passive_slot)
    if (p.id == (i32)id) return 1;
  return 0;
}

// Keeps sel inside the offers after their count shrinks, for example after a reroll.
static void clamp_sel(game_state* g) {
  i32 last = (i32)offer_count(g) - 1;
  if (last < 0) last = 0;
  if ((i32)g->sel > last) g->sel = (u32)last;
}

static void levelup_tick(game_state* g, u32 keys, tick_keys k) {
  rmode_clock_tick(g);
  // Before LEVELUP_NAV_TICK, navigation is ignored and the hold is dropped. After it, a move past
  // either end is ignored rather than wrapped.
  if (g->rmode_tick < LEVELUP_NAV_TICK) {
    g->menu_hold = -1;
  } else {
    i32 dy = menu_nav_vertical(g, keys);
    i32 n = (i32)offer_count(g);
    i32 s = (i32)g->sel + dy;
    if (dy != 0 && n > 0 && s >= 0 && s < n) {
      g->sel = (u32)s;
      if (g->banish_mode) g->page_gen++;
    }
  }
  clamp_sel(g);
  if (g->banish_mode && (k.pressed & KEY_BIT_B)) {
    g->banish_mode = 0;
    g->page_gen++;
  }
  // The difference is taken in 64 bits, so a lock0 above the clock reads as still locked instead
  // of wrapping to a large distance.
  int locked = (i64)g->rmode_tick - (i64)g->lock0 < LEVELUP_LOCK_TICKS;
  if (!locked) {
    // With no real offer, a gold offer is taken when A is merely held, not only when it is newly
    // pressed.
    int fallback = offer_count(g) == 0 || g->offers[0] > ITEM_LAST_REAL;
    u32 chosen = g->offers[g->sel < 4 ? g->sel : 0];
    if (g->banish_mode && (k.pressed & KEY_BIT_A)) {
      banish_offer(g, g->sel);
      g->lock0 = g->rmode_tick;
      g->banish_mode = 0;
      g->page_gen++;
    } else if ((k.pressed & KEY_BIT_A) || (fallback && chosen == IT_GOLD && (k.down & KEY_BIT_A))) {
      // Checked before apply_offer, which may fill a slot. The tip shows once per run, guarded by
      // bit 2 of tips.
      int fresh_weapon = (chosen == 1 || chosen == 2) && !has_item(g, chosen);
      apply_offer(g, chosen);
      g->taken++;
      if (fresh_weapon && !(g->tips & 2u)) {
        g->tips |= 2u;
        show_tip(g, "hold B = keep facing");
      }
      offer_page_done(g);
    } else if ((k.pressed & KEY_BIT_X) && g->rerolls > 0 && real_offers(g)) {
      g->rerolls--;
      g->rerolled++;
      roll_level_up_offers(g);
      clamp_sel(g);
      // A reroll restarts the 19-tick lock from the current tick.
      g->lock0 = g->rmode_tick;
      g->page_gen++;
      g->banish_mode = 0;
    } else if ((k.pressed & KEY_BIT_Y) && g->skips > 0) {
      g->skips--;
      g->skipped++;
      // A skip grants a tenth of the XP needed for the next level, then closes the page.
      g->xp += 0.1f * xp_to_next_level(g->level);
      offer_page_done(g);
    } else if ((k.pressed & KEY_BIT_L1) && g->banishes > 0 && real_offers(g)) {
      g->banish_mode ^= 1u;
      g->page_gen++;
    }
  }
  g->run_tick++;
}

// The end of a PLAYING, LEVELUP_LEAD or DYING tick, also on hit-stop ticks.
static void run_tick_tail(game_state* g) {
  // The lead hands over to an offer page after LEAD_TICKS. Dying moves to results after
  // DYING_TICKS and asks for the last-run file unless saving is off.
  if (g->rmode == RMODE_LEVELUP_LEAD && g->rmode_tick >= LEAD_TICKS) {
    new_offer_page(g);
  } else if (g->rmode == RMODE_DYING && g->rmode_tick >= DYING_TICKS) {
    g->rmode = RMODE_RESULTS;
    g->rmode_tick = 0;
    g->results_gen++;
    if (!g->stress && !g->no_save) g->io_req |= IO_LAST_RUN;
  }
  g->run_tick++;
}

// The end of READY repels the crowd at most once in REPEL_GAP run ticks.
// The run's clock wraps after 2^32 ticks: a mark set past it is held at the
// top, and one further ahead than a gap lies past the wrap, so is due.
enum : u32 { REPEL_GAP = 600 };
// Example: run_tick 1000 with ready_next 1600 is not due. With ready_next 5000, the gap of 4000
// exceeds 600, so it is due.
static int repel_due(const game_state* g) {
  return g->run_tick >= g->ready_next || g->ready_next - g->run_tick > REPEL_GAP;
}

static void run_branch(game_state* g, const frame_info* frame, u32 keys, tick_keys k) {
  // A run file can hold any rmode; one outside the six modes is shown as
  // PLAYING, so it becomes PLAYING here, before any gate reads it.
  if (g->rmode > RMODE_CHEST) g->rmode = RMODE_PLAYING;
  // The build view is off unless this tick is PLAYING with R1 held.
  g->build_view = 0;
  switch (g->overlay) {
    case OVERLAY_PAUSED:
      paused_tick(g, keys, k);
      return;
    case OVERLAY_OPTIONS:
      g->overlay_tick++;
      options_input(g, keys);
      return;
    case OVERLAY_READY:
      g->overlay_tick++;
      if (k.pressed & KEY_BIT_START) {
        open_paused(g);
        return;
      }
      if (g->overlay_tick < READY_TICKS) return;
      g->overlay = OVERLAY_NONE;
      g->overlay_tick = 0;
      g->menu_hold = -1;
      if (g->rmode == RMODE_PLAYING && repel_due(g)) {
        repel_burst(g);
        // The next mark is REPEL_GAP ahead, saturating at the top instead of wrapping.
        g->ready_next = g->run_tick <= 0xFFFFFFFFu - REPEL_GAP ? g->run_tick + REPEL_GAP : 0xFFFFFFFFu;
      }
      if (!g->stress) record_resume_marker();
      break;
    default:
      break;
  }

  u32 mode = g->rmode;
  // START pauses only in PLAYING, LEVELUP and CHEST. The lead, dying and results ticks ignore it.
  if ((k.pressed & KEY_BIT_START) && (mode == RMODE_PLAYING || mode == RMODE_LEVELUP || mode == RMODE_CHEST)) {
    open_paused(g);
    return;
  }
  if (mode == RMODE_PLAYING) g->build_view = (k.down & KEY_BIT_R1) ? 1 : 0;
  if (!g->stress && mode != RMODE_RESULTS) record_input((u16)k.down, (u16)k.pressed);

  switch (mode) {
    case RMODE_RESULTS:
      results_tick(g, frame, k);
      break;
    case RMODE_CHEST:
      chest_tick(g, k);
      // A page writes a non-durable checkpoint once, on its tick 2, and only if the tick left it
      // in the same mode.
      if (g->rmode == RMODE_CHEST && g->rmode_tick == PAGE_CHECKPOINT_TICK) game_checkpoint(g, 0);
      break;
    case RMODE_LEVELUP:
      levelup_tick(g, keys, k);
      if (g->rmode == RMODE_LEVELUP && g->rmode_tick == PAGE_CHECKPOINT_TICK) game_checkpoint(g, 0);
      break;
    default:  // PLAYING, LEVELUP_LEAD, DYING
      run_sim_tick(g, keys);
      run_tick_tail(g);
      break;
  }
}

// Selection and value changes are left out here. menu_sound checks them separately, for cue 0.
static int focus_changed(const ui_focus& a, const ui_focus& b) {
  return a.valid != b.valid || a.code != b.code || a.ask != b.ask || a.page != b.page;
}

static void request_cue(u32 cue) {
  menu_cue = (i32)cue;
  audio_request_menu_sound(cue);
}

static void menu_sound(const game_state* g, const ui_focus& before, u32 entry_screen, int entry_ready, tick_keys k) {
  ui_focus after;
  ui_focus_snapshot(&after, g);
  const u32 confirm_keys = KEY_BIT_A | KEY_BIT_B | KEY_BIT_X | KEY_BIT_Y | KEY_BIT_L1 | KEY_BIT_R1 | KEY_BIT_START;
  u32 choice = 1;
  // B, or X on the character screen, asks for cue 2. A step entered in READY uses 2 for START and
  // 1 otherwise.
  if ((k.pressed & KEY_BIT_B) || ((k.pressed & KEY_BIT_X) && entry_screen == SCREEN_CHARSEL)) choice = 2;
  else if (entry_ready) choice = (k.pressed & KEY_BIT_START) ? 2 : 1;
  // A confirm key that changes focus, or START that brings up a focus, plays the choice. A move
  // within the same focus plays cue 0.
  if (focus_changed(before, after) && (k.pressed & confirm_keys)) {
    request_cue(choice);
  } else if (!before.valid && after.valid && (k.pressed & KEY_BIT_START)) {
    request_cue(choice);
  } else if (before.code == after.code && after.valid &&
             (before.sel != after.sel || before.sel2 != after.sel2 || before.value != after.value)) {
    request_cue(0);
  }
}

void game_step(game_state* g, const frame_info* frame, u32 keys) {
  menu_cue = -1;
  // The binding is saved here and restored after the tick, whichever branch ran.
  i32 binding = audio_bind(g);
  int audio_open = audio_screen_is_open();
  ui_focus before;
  ui_focus_snapshot(&before, g);
  // Kept so that a level-up choice made this tick, which raises taken, suppresses the menu sound.
  u32 taken = g->taken;
  u32 entry_screen = g->screen;
  int entry_ready = g->screen == SCREEN_RUN && g->overlay == OVERLAY_READY;
  rumble_frame_clear();
  g->tick++;
  g->mode_tick++;

  // Keys pack held bits in the low 16 bits and newly pressed bits in the high 16.
  tick_keys k = {keys & 0xFFFFu, keys >> 16};
  // SELECT toggles the performance overlay and stores it in the lasting options, except on the
  // title while L2 is held.
  if ((k.pressed & KEY_BIT_SELECT) && (g->screen != SCREEN_TITLE || !(k.down & KEY_BIT_L2))) {
    g->perf ^= 1u;
    g->meta.opt[OPT_PERF] = g->perf;
    g->meta_dirty = 1;
  }

  // TITLE and screens 2..7 take the screen path. RUN and any other value take the run branch.
  if (g->screen == SCREEN_TITLE || (g->screen >= SCREEN_CHARSEL && g->screen <= SCREEN_ACHIEVEMENTS))
    game_screen_tick(g, frame, keys);
  else
    run_branch(g, frame, keys, k);

  if (!audio_open && g->taken == taken) menu_sound(g, before, entry_screen, entry_ready, k);
  audio_restore_binding(binding);
}
