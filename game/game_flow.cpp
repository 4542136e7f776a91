// Game init and the screen flow. Sections: helpers; start and the title; run
// starts; TITLE; NIGHTS and CHARSEL; POWER UPS; COLLECTION & BESTIARY;
// OPTIONS; ACHIEVEMENTS; dispatch.
#include "game/game_flow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio_director.h"
#include "audio/audio_settings.h"
#include "game/bestiary.h"
#include "game/effects.h"
#include "game/enemies.h"
#include "game/floor_to_i32.h"
#include "game/game_step.h"
#include "game/loadout.h"
#include "game/menu_input.h"
#include "game/motes.h"
#include "game/nights.h"
#include "game/stress_path.h"
#include "platform/file_store.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "platform/rumble.h"
#include "progress/banking.h"
#include "progress/input_log.h"
#include "progress/meta_progress.h"
#include "progress/powerups.h"
#include "progress/run_image.h"
#include "progress/run_save.h"

// Light l is unlocked by bit 21 + l of meta.unlocks. The low 21 bits are the item pool bits.
enum : u32 { LIGHT_UNLOCK_BIT = 21, POOL_ITEMS = 0x1FFFFFu, LIGHT_COUNT = 4 };
enum { SHOP_COLS = 6, SHOP_ROWS = 3, GEAR_COLS = 8, GEAR_ROWS = 4, GEAR_LAST_ROW_COLS = 5, ENEMY_COLS = 6 };
enum { ACH_PAGE = 8, SHOP_FLASH_TICKS = 12 };

// The highest value of each option word; values step with wrap.
static const u32 option_highest[6] = {1, 2, 2, 1, 1, 1};
// The title's burst colours, also the colours of the lights' palette.
static const u32 burst_colours[5] = {0x37E0FF, 0xFF4FD8, 0xFFC23D, 0x7DFF5A, 0xFF6B4A};

struct keys_of_tick {
  u32 down, pressed;
};
// Held keys come in the low 16 bits and keys pressed this tick in the high 16.
static keys_of_tick split_keys(u32 keys) { return {keys & 0xFFFFu, keys >> 16}; }

static i32 clamp_i32(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// An out-of-range light falls back to light 0's starting item.
static u32 start_weapon(u32 light) { return (u32)light_defs[light < LIGHT_COUNT ? light : 0].start_item; }

static int light_unlocked(const game_state* g, i32 light) {
  return light >= 0 && light < (i32)LIGHT_COUNT && ((g->meta.unlocks >> (LIGHT_UNLOCK_BIT + (u32)light)) & 1u);
}

static void clear_run_part(game_state* g) {
  // Everything in the run part is zeroed, so callers must copy anything they still need from it
  // first, as start_run does with the snapshot.
  std::memset((unsigned char*)g + GAME_RUN_PART_AT, 0, GAME_RUN_PART_SIZE);
}

// Three draws a star from `state`, in star order.
static void seed_warp_stars(game_state* g, u32* state) {
  for (warp_star& s : g->warp_star) {
    f32 u1 = rng_float(state), u2 = rng_float(state), u3 = rng_float(state);
    // x falls in [-1.3, 1.3), y in [-1, 1) and z in [0.05, 1), with z_prev starting equal to z.
    s.x = 2.6f * u1 - 1.3f;
    s.y = 2.0f * u2 - 1.0f;
    s.z = 0.05f + 0.95f * u3;
    s.z_prev = s.z;
  }
}

static void trail_at_player(game_state* g) {
  for (int i = 0; i < 12; i++) {
    g->trail_x[i] = g->x;
    g->trail_y[i] = g->y;
  }
}

// Every screen change starts the new screen's counters and disarms the
// menu repeat.
static void enter_screen(game_state* g, u32 screen) {
  g->screen = screen;
  g->mode_tick = 0;
  g->overlay = OVERLAY_NONE;
  g->overlay_tick = 0;
  g->menu_hold = -1;
}

static void go_nights(game_state* g) {
  enter_screen(g, SCREEN_NIGHTS);
  g->menu_gen++;
  // cs_stage is kept within the five nights 0..4.
  if (g->cs_stage > 4) g->cs_stage = 0;
}

// Leaving a menu for the title saves the lasting progress when it changed.
static void leave_to_title(game_state* g, i32 title_item) {
  if (g->meta_dirty && !g->no_save) g->io_req |= IO_META;
  reset_to_title(g);
  g->title_sel = title_item;
}

static void stress_snapshot(run_snapshot* s) {
  // The stress snapshot is all zero except the pool, which holds every item bit.
  std::memset(s, 0, sizeof *s);
  s->pool = POOL_ITEMS;
}

// ---- Start and the title -----------------------------------------------------

void game_init(game_state* g, const char* save_dir, u32 flags) {
  std::memset(g, 0, sizeof *g);
  raster_init_tables();
  g->start_flags = flags;
  g->no_save = (flags & START_NO_SAVE) ? 1u : 0u;
  // With saving off, run_save_init gets no directory and the lasting progress starts from
  // defaults.
  run_save_init(g->no_save ? nullptr : save_dir);
  if (g->no_save) meta_defaults(&g->meta);
  else meta_load(save_dir, &g->meta);
  g->perf = g->meta.opt[OPT_PERF] != 0 ? 1u : 0u;
  // This runs before reset_to_title, which picks the title's first item from sav_state.
  if (!g->no_save) load_suspended_run(g, save_dir);

  if (flags & START_BENCH) {
    reset_to_title(g);
    run_snapshot snap;
    stress_snapshot(&snap);
    // The bench run's night comes from the flag bits at START_NIGHT_SHIFT.
    start_run(g, STRESS_SEED, 1, &snap, (flags >> START_NIGHT_SHIFT) & START_NIGHT_MASK);
  } else {
    if (!g->no_save) {
      // The marker opens every night whatever it holds, even nothing, and
      // however long it is: only a missing file does not count.
      u8 buf[8];
      if (read_whole_file(save_dir, "all_nights", buf, 7) != -1) {
        g->start_flags |= START_ALL_NIGHTS;
        std::printf("playtest: all_nights found: every night is open on CHARSEL\n");
      }
    }
    reset_to_title(g);
  }
  audio_settings_load(save_dir, (int)g->no_save);
  rumble_settings_init(save_dir, (int)g->no_save);
  audio_init(g);
}

void reset_to_title(game_state* g) {
  g->screen = SCREEN_TITLE;
  g->mode_tick = 0;
  g->overlay = OVERLAY_NONE;
  g->overlay_tick = 0;
  g->no_nova_clear = 0;
  g->ach_from_results = 0;
  clear_run_part(g);

  // The title's star field is the same every time.
  u32 state = 0x01234567u;
  seed_warp_stars(g, &state);
  g->run_rng = state;

  // These match title_tick's orb path at s = 0.
  g->x = 320.0f + 190.0f * fast_sin(0.0f);
  g->y = 262.0f + 30.0f * fast_sin(0.6f);
  trail_at_player(g);
  for (title_spark& s : g->title_spark) spawn_title_spark(g, &s);

  g->hp = g->hp_max = 100.0f;
  g->title_gen++;
  g->title_sel = g->sav_state == 1 ? TITLE_CONTINUE : (g->sav_state == 2 ? TITLE_BANK : TITLE_CHOOSE_NIGHT);
  g->menu_hold = -1;
  g->ng_ask = 0;
  g->title_ask = 0;
}

void title_tick(game_state* g) {
  const f32 dt = 1.0f / 60.0f;
  // s is seconds at 60 ticks a second. The orb sweeps 190 px on x and 30 px on y at different
  // rates.
  f32 s = (f32)g->mode_tick / 60.0f;
  g->part_new = 0;
  f32 ox = 320.0f + 190.0f * fast_sin(0.55f * s);
  f32 oy = 262.0f + 30.0f * fast_sin(1.1f * s + 0.6f);
  g->x = ox;
  g->y = oy;
  // The trail takes a new point every second tick into a 12-entry ring.
  if (g->mode_tick % 2 == 0) {
    g->trail_i = (g->trail_i + 1) % 12;
    g->trail_x[g->trail_i] = ox;
    g->trail_y[g->trail_i] = oy;
  }
  warp_stars_tick(g, 0.3f, dt);

  // Sparks drift in to a ring 44 px around the orb.
  for (title_spark& sp : g->title_spark) {
    if (!sp.active) continue;
    f32 dx = ox - sp.x, dy = oy - sp.y;
    f32 d = std::sqrt(dx * dx + dy * dy);
    if (d <= 44.0f) continue;
    // Each spark moves at most 0.4 px a tick and stops exactly at 44 px without overshooting.
    f32 step = d - 44.0f < 0.4f ? d - 44.0f : 0.4f;
    sp.x += dx / d * step;
    sp.y += dy / d * step;
  }

  // On ticks 10, 160, 310 and so on, the nearest active spark bursts in a random palette colour
  // and is spawned again.
  if (g->mode_tick % 150 == 10) {
    title_spark* near = nullptr;
    f32 best = 0.0f;
    for (title_spark& sp : g->title_spark) {
      if (!sp.active) continue;
      f32 dx = ox - sp.x, dy = oy - sp.y, d2 = dx * dx + dy * dy;
      if (!near || d2 < best) {
        near = &sp;
        best = d2;
      }
    }
    if (near) {
      u32 colour = burst_colours[rng_pick(&g->run_rng, 5)];
      spawn_particles_budgeted(g, colour, 60, near->x, near->y, 40.0f, 240.0f, 0.0f, 0.0f);
      spawn_fx_wave(g, colour, 1, 0, near->x, near->y, 4.0f, 40.0f, 0.3f, 0.0f);
      spawn_title_spark(g, near);
    }
  }
  fx_timers_tick(g, dt);
}

// ---- Run starts -------------------------------------------------------------

// The benchmark's and the test run's scene: a crowded late night.
static void stress_setup(game_state* g, u32 night) {
  static const u32 trickle[NIGHTS] = {EN_COLOSSUS, EN_CAIRN, EN_BULWARK, EN_SIPHON, EN_PENDULUM};
  static const u32 elites[NIGHTS][2] = {
      {EN_WRAITH, EN_LURKER}, {EN_HOUND, EN_BROOD}, {EN_REVENANT, EN_BULWARK}, {EN_KNOT, EN_CHORISTER}, {EN_RUNNER, EN_GRAFT},
  };
  static const u32 bosses[NIGHTS] = {EN_HOLLOW_KING, EN_PALE_STAG, EN_RED_MOON, EN_LOW_BELL, EN_FRUITBEARER};
  // The first 4 (CAIRN) or 8 spawns are the trickle type, and the next two are the night's elites
  // at indexes first and first + 1.
  u32 first = trickle[night] == EN_CAIRN ? 4 : 8;
  for (u32 i = 0; i < 300; i++) {
    f32 u1 = rng_float(&g->spawn_rng), u2 = rng_float(&g->spawn_rng);
    // Each enemy is drawn within ±352 px on x and ±252 px on y of the player.
    f32 ex = g->x + (704.0f * u1 - 352.0f), ey = g->y + (504.0f * u2 - 252.0f);
    int elite = i >= first && i < first + 2;
    u32 type = i < first ? trickle[night] : (elite ? elites[night][i - first] : enemy_pick_type_live(g, 14));
    // No type to place: the position was drawn all the same, so the scene
    // after it stays where it was.
    if (type == 0) continue;
    i32 slot = enemy_spawn(g, type, ex, ey);
    if (slot >= 0 && elite) enemy_make_elite(g, (u32)slot);
  }
  for (int i = 0; i < 400; i++) {
    f32 a = k_two_pi * rng_float(&g->spawn_rng);
    // The square root spreads the motes evenly over the area of a 600 px disc.
    f32 d = 600.0f * std::sqrt(rng_float(&g->spawn_rng));
    spawn_mote(g, 1, g->x + d * fast_cos(a), g->y + d * fast_sin(a));
  }
  // The motes show at once, without their pop-in.
  for (mote& m : g->mote)
    if (m.value != 0) m.pop = 0.15f;
  // The boss appears 220 px from the player at an angle of 2 radians.
  i32 boss = enemy_spawn(g, bosses[night], g->x + 220.0f * fast_cos(2.0f), g->y + 220.0f * fast_sin(2.0f));
  if (boss >= 0) enemy_make_boss(g, (u32)boss);
  show_title_card(g, "STRESS", nullptr, 90);
}

void start_run(game_state* g, u32 seed, u32 stress, const run_snapshot* snap, u32 night) {
  // A night above 4 falls back to night 0.
  if (night > 4) night = 0;
  g->stage = night;
  g->no_nova_clear = 0;
  g->ach_from_results = 0;
  g->ready_next = 0;
  // Stress runs drop NG+, and normal runs clear the suspended ready flag.
  if (stress) g->ng_plus = 0;
  else g->ready_sus = 0;

  run_snapshot copy = *snap;  // the snapshot may live inside the run part
  enter_screen(g, SCREEN_RUN);
  clear_run_part(g);
  g->snap = copy;
  g->stress = stress;
  g->run_mode = copy.quick;
  g->orb = copy.light;
  g->rerolls = copy.rerolls;
  g->skips = copy.skips;
  g->banishes = copy.banishes;
  g->tips = copy.snap_tips;
  game_seed_streams(g, seed);

  g->face_x = 1.0f;
  g->hface = 1;
  g->level = 1;
  g->charges = 1;
  // -1 marks an empty slot, so only the light's starting weapon is held at first.
  for (weapon_slot& w : g->weapon_slot) w.id = -1;
  for (passive_slot& p : g->passive_slot) p.id = -1;
  add_weapon(g, start_weapon(copy.light), 1);

  if (stress) {
    f32 px, py;
    // The start velocity is the path step from point -1 to 0, times 60 ticks a second.
    stress_path_point(-1, &px, &py);
    stress_path_point(0, &g->x, &g->y);
    g->vx = (g->x - px) * 60.0f;
    g->vy = (g->y - py) * 60.0f;
    g->t = g->tl = 870.0f;
    g->level = 55;
    static const u32 weapons[6] = {0, 1, 3, 4, 5, 6};
    static const u32 passives[6] = {8, 12, 16, 13, 15, 14};
    for (u32 id : weapons) set_weapon_level(g, id, 8);
    for (u32 id : passives) set_passive_level(g, id, item_max_level(id));
    // In stress mode all six weapons are set to level 8 and each slot is evolved.
    for (u32 slot = 0; slot < 6; slot++) evolve_weapon(g, slot);
  }

  // The backdrop and stats are set before hp so hp starts at the recomputed hp_max.
  g->backdrop = night_phase(g->tl);
  recompute_stats(g);
  g->hp = g->hp_max;
  // The camera is placed so the player sits at CAMERA_PLAYER_X/Y on screen.
  g->cam_x = floor_to_i32(g->x) - CAMERA_PLAYER_X;
  g->cam_y = floor_to_i32(g->y) - CAMERA_PLAYER_Y;
  trail_at_player(g);

  // The parallax points and then the stars draw from run_rng in a fixed order after seeding, so a
  // seed always gives the same scene.
  for (parallax_point& p : g->parallax_points) {
    p.x = 640.0f * rng_float(&g->run_rng);
    p.y = 440.0f * rng_float(&g->run_rng);
  }
  seed_warp_stars(g, &g->run_rng);

  if (stress) stress_setup(g, night);
  // The recorder starts last, after the stress scene, with the run's seed, snapshot, night and
  // NG+.
  input_recorder_start(g->seed, &g->snap, g->stage, g->ng_plus);
}

void start_run_from_charsel(game_state* g, u32 seed, u32 light, u32 run_mode, u32 night) {
  if (light >= LIGHT_COUNT) light = 0;
  const meta_progress& m = g->meta;
  run_snapshot snap;
  std::memset(&snap, 0, sizeof snap);
  snap.light = light;
  snap.quick = run_mode == RUN_QUICK ? 1u : 0u;
  // The pool is the unlocked items plus the starting weapon's bit, so that weapon is always in it.
  snap.pool = (m.unlocks & POOL_ITEMS) | (1u << start_weapon(light));
  snap.rerolls = m.shop[15];
  snap.skips = m.shop[16];
  snap.banishes = m.shop[17];
  snap.revival = m.shop[14];
  snap.auto_nova = m.opt[OPT_AUTO_NOVA];
  snap.snap_serial = m.serial;
  snap.snap_tips = m.meta_tips;
  // All 18 shop entries are copied, and entries 14..17 are also mapped to their named fields
  // above.
  for (int i = 0; i < 18; i++) snap.power[i] = m.shop[i];

  // The serial advances for the next run, while this run's snapshot keeps the old value.
  g->meta.serial = meta_next_serial(g->meta.serial);
  // An older file still on offer (sav_state 2) is kept unbanked once a new run starts.
  if (g->sav_state == 2 && !g->no_save) g->io_req |= IO_OLD_UNBANKED;
  g->sav_state = 0;
  g->title_msg = 0;

  // A locked night falls back to night 0.
  if (!night_unlocked(g, night)) night = 0;
  g->ng_plus = g->meta.meta_ng_plus;
  start_run(g, seed, 0, &snap, night);
  g->res_ach = 0;
  g->res_ach_gold = 0;
  g->res_near_n = 0;
  g->save_failed = 0;
  if (!g->stress && !g->no_save) game_checkpoint(g, 1);
}

// ---- TITLE -------------------------------------------------------------------

static void title_start_test_run(game_state* g) {
  run_snapshot snap;
  stress_snapshot(&snap);
  start_run(g, STRESS_SEED, 1, &snap, 0);
}

// The file of an older version is banked or kept aside; either way it is no
// longer offered.
static void title_old_file_done(game_state* g) {
  g->title_gen++;
  g->sav_state = 0;
  g->title_msg = 0;
  g->title_sel = TITLE_CHOOSE_NIGHT;
}

// Returns 0 when a CONTINUE failed (the title animation skips that tick).
static int title_menu(game_state* g, u32 keys, keys_of_tick k) {
  u8 items[TITLE_MENU_MAX];
  u32 n = title_menu_items(g, items, TITLE_MENU_MAX);
  i32 row = 0;
  // The row is found by item id, and it stays 0 when the selection is not in the list.
  for (u32 i = 0; i < n; i++)
    if (items[i] == (u32)g->title_sel) row = (i32)i;
  i32 dy = menu_nav_vertical(g, keys);
  // Moves past either end are ignored, with no wrap.
  if (row + dy >= 0 && row + dy < (i32)n) row += dy;
  g->title_sel = items[row];

  // Start on any item, or A on CHOOSE NIGHT, opens the nights. With a suspended run (sav_state 1)
  // it first asks to bank that run.
  if ((k.pressed & KEY_BIT_START) || ((k.pressed & KEY_BIT_A) && g->title_sel == TITLE_CHOOSE_NIGHT)) {
    if (g->sav_state == 1) {
      g->title_ask = 1;
      g->title_gen++;
    } else {
      go_nights(g);
    }
    return 1;
  }
  if (!(k.pressed & KEY_BIT_A)) return 1;
  switch (g->title_sel) {
    case TITLE_CONTINUE:
      // A failed restore drops the CONTINUE offer and skips this tick's animation.
      if (run_image_restore(g) != 0) {
        g->title_gen++;
        g->sav_state = 0;
        return 0;
      }
      // A continued run opens paused, with the pause menu reset.
      g->ready_next = g->ready_sus;
      enter_screen(g, SCREEN_RUN);
      g->overlay = OVERLAY_PAUSED;
      g->pause_gen++;
      g->pause_sel = 0;
      g->abandon_ask = 0;
      g->title_ask = 0;
      break;
    case TITLE_POWER_UPS:
      enter_screen(g, SCREEN_SHOP);
      g->shop_ask = 0;
      g->shop_flash = 0;
      g->shop_sel = 0;
      g->menu_gen++;
      break;
    case TITLE_COLLECTION:
      enter_screen(g, SCREEN_COLLECTION);
      g->menu_gen++;
      break;
    case TITLE_OPTIONS:
      audio_screen_close();
      enter_screen(g, SCREEN_OPTIONS);
      g->opt_sel = 0;
      g->opt_confirm = 0;
      g->opt_from_pause = 0;
      g->menu_gen++;
      break;
    case TITLE_ACHIEVEMENTS:
      g->ach_from_results = 0;
      enter_screen(g, SCREEN_ACHIEVEMENTS);
      g->menu_gen++;
      break;
    case TITLE_NEW_GAME_PLUS:
      g->ng_ask = 1;
      break;
    case TITLE_BANK:
      meta_bank_run(&g->meta, g->sav.sav_serial, g->sav.sav_gold);
      if (!g->no_save) g->io_req |= IO_OLD_BANKED;
      title_old_file_done(g);
      break;
    case TITLE_KEEP_FILE:
      if (!g->no_save) g->io_req |= IO_OLD_UNBANKED;
      title_old_file_done(g);
      break;
    default:
      break;
  }
  return 1;
}

static void title_input(game_state* g, u32 keys) {
  keys_of_tick k = split_keys(keys);
  int animate = 1;
  // Select pressed while L2 is held starts the test run, except while the NG+ question is open.
  if ((k.pressed & KEY_BIT_SELECT) && (k.down & KEY_BIT_L2) && !g->ng_ask) {
    title_start_test_run(g);
  } else if (g->title_ask) {
    g->menu_hold = -1;
    if (k.pressed & KEY_BIT_A) {
      // Confirming banks the suspended run's gold, then saves the progress and removes the run
      // file.
      meta_bank_run(&g->meta, g->sav.sav_serial, g->sav.sav_gold);
      g->title_gen++;
      g->sav_state = 0;
      g->title_ask = 0;
      if (!g->no_save) g->io_req |= IO_META | IO_REMOVE_RUN;
      go_nights(g);
    } else if (k.pressed & (KEY_BIT_START | KEY_BIT_B)) {
      g->title_ask = 0;
      g->title_gen++;
    }
  } else if (g->ng_ask) {
    g->menu_hold = -1;
    if (k.pressed & (KEY_BIT_START | KEY_BIT_B)) {
      g->ng_ask = 0;
    } else if ((k.pressed & KEY_BIT_A) && new_game_plus_ready(&g->meta)) {
      g->title_gen++;
      g->meta.meta_ng_plus += 1;
      g->meta.ng_cleared = 0;
      g->ng_ask = 0;
      g->cs_stage = 0;
      g->meta_dirty = 1;
      // The run file is removed only when no file is on offer, and with a suspended run the title
      // moves to CONTINUE.
      if (!g->no_save) g->io_req |= g->sav_state != 0 ? IO_META : (IO_META | IO_REMOVE_RUN);
      if (g->sav_state == 1) g->title_sel = TITLE_CONTINUE;
      else go_nights(g);
    }
  } else {
    animate = title_menu(g, keys, k);
  }
  if (animate && g->screen == SCREEN_TITLE) title_tick(g);
}

// ---- NIGHTS and CHARSEL --------------------------------------------------------

static void nights_input(game_state* g, u32 keys) {
  keys_of_tick k = split_keys(keys);
  i32 dx, dy;
  menu_nav(g, keys, &dx, &dy);
  if (g->cs_stage > 4) g->cs_stage = 0;
  // The night moves by dx and stays within 0..4.
  i32 s = (i32)g->cs_stage + dx;
  if (s >= 0 && s <= 4) g->cs_stage = (u32)s;
  if (k.pressed & KEY_BIT_B) {
    reset_to_title(g);
    return;
  }
  // A locked night ignores A and Start.
  if ((k.pressed & (KEY_BIT_A | KEY_BIT_START)) && night_unlocked(g, g->cs_stage)) {
    enter_screen(g, SCREEN_CHARSEL);
    g->menu_gen++;
    g->cs_row = 0;
    // A light that is not unlocked resets the choice to light 0.
    if (!light_unlocked(g, g->cs_sel)) g->cs_sel = 0;
  }
}

static void charsel_input(game_state* g, const frame_info* frame, u32 keys) {
  keys_of_tick k = split_keys(keys);
  i32 dx, dy;
  menu_nav(g, keys, &dx, &dy);
  // Down picks the mode row and up picks the light row.
  if (dy > 0) g->cs_row = 1;
  else if (dy < 0) g->cs_row = 0;
  if (dx != 0) {
    // On the light row dx steps and clamps over the lights; on the mode row right gives mode 1 and
    // left mode 0.
    if (g->cs_row == 0) g->cs_sel = clamp_i32(g->cs_sel + dx, 0, (i32)LIGHT_COUNT - 1);
    else g->cs_mode = dx > 0 ? 1u : 0u;
  }
  if (k.pressed & (KEY_BIT_B | KEY_BIT_X)) {
    go_nights(g);
    return;
  }
  // The run seed comes from the frame, or is 0 without one.
  if ((k.pressed & (KEY_BIT_A | KEY_BIT_START)) && g->cs_sel >= 0 && g->cs_sel < (i32)LIGHT_COUNT &&
      light_unlocked(g, g->cs_sel) && night_unlocked(g, g->cs_stage))
    start_run_from_charsel(g, frame ? frame->seed : 0, (u32)g->cs_sel, g->cs_mode, g->cs_stage);
}

// ---- POWER UPS ---------------------------------------------------------------

static void shop_input(game_state* g, u32 keys) {
  keys_of_tick k = split_keys(keys);
  // The refusal flash counts down one step per tick.
  if (g->shop_flash > 0) g->shop_flash--;
  if (g->shop_ask) {
    if (k.pressed & KEY_BIT_A) {
      powerup_refund_all(&g->meta);
      g->menu_gen++;
      g->meta_dirty = 1;
      g->shop_ask = 0;
    } else if (k.pressed & KEY_BIT_B) {
      g->shop_ask = 0;
      g->menu_gen++;
    }
    return;
  }
  i32 dx, dy;
  menu_nav(g, keys, &dx, &dy);
  // The cursor lives on a 6x3 grid, and a move off the grid is ignored.
  i32 sel = clamp_i32(g->shop_sel, 0, SHOP_COLS * SHOP_ROWS - 1);
  i32 col = sel % SHOP_COLS + dx, row = sel / SHOP_COLS + dy;
  if (col >= 0 && col < SHOP_COLS && row >= 0 && row < SHOP_ROWS) sel = row * SHOP_COLS + col;
  g->shop_sel = sel;

  if (k.pressed & (KEY_BIT_A | KEY_BIT_X)) {
    u32 price = powerup_price(&g->meta, (u32)sel);
    if (powerup_buy(&g->meta, (u32)sel)) {
      g->menu_gen++;
      g->meta_dirty = 1;
    } else if (price != 0) {
      g->shop_flash = SHOP_FLASH_TICKS;
    }
  } else if ((k.pressed & KEY_BIT_Y) && g->meta.meta_spent != 0) {
    g->shop_ask = 1;
    g->menu_gen++;
  } else if (k.pressed & KEY_BIT_B) {
    leave_to_title(g, TITLE_POWER_UPS);
  }
}

// ---- COLLECTION & BESTIARY ------------------------------------------------------

// Moves a cursor over a grid whose rows are `cols` wide except the last,
// which is `last_cols` wide; rows and columns clamp at the edges.
static i32 grid_move(i32 sel, i32 count, i32 cols, i32 dx, i32 dy) {
  // For example, with count 29 and cols 8 the last row is 3 and 5 wide. From sel 7 (row 0, col 7)
  // a move of dy = 3 lands on row 3, and the column clamps to 4, giving 28.
  if (count <= 0) return 0;
  sel = clamp_i32(sel, 0, count - 1);
  i32 last_row = (count - 1) / cols;
  i32 last_cols = (count - 1) % cols + 1;
  i32 row = clamp_i32(sel / cols + dy, 0, last_row);
  i32 width = row == last_row ? last_cols : cols;
  i32 col = clamp_i32(sel % cols + dx, 0, width - 1);
  return row * cols + col;
}

static void collection_input(game_state* g, u32 keys) {
  keys_of_tick k = split_keys(keys);
  if (k.pressed & (KEY_BIT_L1 | KEY_BIT_R1)) {
    // L1 or R1 swaps between gear and bestiary and stops the menu repeat.
    g->coll_tab ^= 1u;
    g->menu_gen++;
    g->menu_hold = -1;
    return;
  }
  i32 dx, dy;
  menu_nav(g, keys, &dx, &dy);
  if (g->coll_tab != 0) g->enemy_sel = grid_move(g->enemy_sel, bestiary_count(), ENEMY_COLS, dx, dy);
  else g->coll_sel = grid_move(g->coll_sel, (GEAR_ROWS - 1) * GEAR_COLS + GEAR_LAST_ROW_COLS, GEAR_COLS, dx, dy);
  if (k.pressed & KEY_BIT_B) leave_to_title(g, TITLE_COLLECTION);
}

// ---- OPTIONS -----------------------------------------------------------------

static void options_reset_progress(game_state* g) {
  // meta_dirty is cleared because IO_RESET asks for the reset to be saved.
  meta_defaults(&g->meta);
  g->perf = 0;
  g->meta_dirty = 0;
  g->coll_tab = 0;
  g->coll_sel = 0;
  g->enemy_sel = 0;
  g->ng_plus = 0;
  g->ng_ask = 0;
  g->sav_state = 0;
  g->title_msg = 0;
  g->cs_sel = 0;
  g->cs_mode = 0;
  g->cs_stage = 0;
  if (!g->no_save) g->io_req |= IO_RESET;
  g->title_gen++;
  g->opt_confirm = 0;
  g->menu_gen++;
}

void options_input(game_state* g, u32 keys) {
  keys_of_tick k = split_keys(keys);
  i32 dx, dy;
  if (audio_screen_is_open()) {
    if (k.pressed & (KEY_BIT_L1 | KEY_BIT_R1)) g->menu_hold = -1;
    menu_nav(g, keys, &dx, &dy);
    if (audio_screen_input(dx, dy, (u16)k.pressed)) {
      g->menu_hold = -1;
      g->menu_gen++;
    }
    return;
  }
  if (k.pressed & KEY_BIT_B) {
    // B first backs out of a pending confirm before leaving the screen.
    if (g->opt_confirm) {
      g->opt_confirm = 0;
      g->menu_gen++;
      return;
    }
    rumble_settings_leave();
    if (g->meta_dirty && !g->no_save) g->io_req |= IO_META;
    // Options opened from the pause overlay return to that overlay; otherwise they return to the
    // title.
    if (g->opt_from_pause == 1) {
      g->overlay = OVERLAY_PAUSED;
      g->overlay_tick = 0;
      g->menu_hold = -1;
    } else {
      reset_to_title(g);
      g->title_sel = TITLE_OPTIONS;
    }
    return;
  }

  menu_nav(g, keys, &dx, &dy);
  i32 row = clamp_i32(g->opt_sel, 0, OPTIONS_ROWS - 1);
  if (dy != 0 && g->opt_confirm == 0) {
    // Disabled rows are skipped, and with no enabled row in that direction the cursor stays put.
    for (i32 r = row + dy; r >= 0 && r < OPTIONS_ROWS; r += dy)
      if (options_row_enabled(g, (u32)r)) {
        row = r;
        break;
      }
  }
  g->opt_sel = row;
  if (!options_row_enabled(g, (u32)row)) return;

  int a = (k.pressed & KEY_BIT_A) != 0;
  switch (row) {
    case 7:
      if (a) {
        audio_screen_open();
        g->menu_hold = -1;
        g->menu_gen++;
      }
      break;
    case 8:
      // Left or right cycles the rumble level by dx, and A steps it up by one.
      if (dx != 0) rumble_level_cycle(dx);
      else if (a) rumble_level_cycle(1);
      break;
    case 9:
      if (a && g->opt_confirm == 0) {
        g->opt_confirm = 1;
        g->menu_gen++;
      }
      break;
    case 6:
      if (!a) break;
      // A reset needs three A presses: confirm goes 0 to 1, then 1 to 2, then the reset runs.
      if (g->opt_confirm < 2) {
        g->opt_confirm++;
        g->menu_gen++;
      } else {
        options_reset_progress(g);
      }
      break;
    default: {  // rows 0..5: the option words
      i32 step = dx != 0 ? dx : (a ? 1 : 0);
      if (step == 0) break;
      // The value wraps through 0..highest. For example, with highest 2 (span 3), 0 stepping by -1
      // gives ((-1 % 3) + 3) % 3 = 2.
      i64 span = (i64)option_highest[row] + 1;
      i64 v = (((i64)g->meta.opt[row] + step) % span + span) % span;
      g->meta.opt[row] = (u32)v;
      if (row == OPT_PERF) g->perf = (u32)v;
      g->meta_dirty = 1;
      g->menu_gen++;
      break;
    }
  }
}

// ---- ACHIEVEMENTS --------------------------------------------------------------

static void achievements_input(game_state* g, u32 keys) {
  keys_of_tick k = split_keys(keys);
  u32 ids[ACHIEVEMENT_COUNT];
  i32 n = (i32)achievement_list(g, ids);
  i32 dx, dy;
  menu_nav(g, keys, &dx, &dy);
  if (n > 0) {
    i32 pos = 0;
    // The position comes from the list order, and it is 0 when ach_sel is not listed.
    for (i32 i = 0; i < n; i++)
      if (ids[i] == (u32)g->ach_sel) pos = i;
    i32 page = pos / ACH_PAGE;
    pos = clamp_i32(pos + dy, 0, n - 1);
    if (dx != 0) {
      // dx moves a page of 8 while keeping the offset within it, and it clamps to the last entry.
      i32 p = clamp_i32(pos / ACH_PAGE + dx, 0, (n - 1) / ACH_PAGE);
      pos = p * ACH_PAGE + pos % ACH_PAGE;
      if (pos > n - 1) pos = n - 1;
    }
    // menu_gen changes only when the page changes.
    if (pos / ACH_PAGE != page) g->menu_gen++;
    g->ach_sel = (i32)ids[pos];
  }

  if ((k.pressed & KEY_BIT_A) && !g->ach_from_results && n > 0) {
    // The pin is stored as id + 1 so 0 means none, and pressing A on the pinned entry unpins it.
    u32 pin = (u32)g->ach_sel + 1u;
    g->meta.ach_pin = g->meta.ach_pin == pin ? 0 : pin;
    g->menu_gen++;
    g->meta_dirty = 1;
  } else if (k.pressed & KEY_BIT_B) {
    // Opened from the results, B returns to the run screen rather than the title.
    if (g->ach_from_results) {
      g->results_gen++;
      g->ach_from_results = 0;
      enter_screen(g, SCREEN_RUN);
    } else {
      leave_to_title(g, TITLE_ACHIEVEMENTS);
    }
  }
}

// ---- Dispatch ----------------------------------------------------------------

void game_screen_tick(game_state* g, const frame_info* frame, u32 keys) {
  // Screens without a case here, such as the run screen, get no input from this function.
  switch (g->screen) {
    case SCREEN_TITLE:
      title_input(g, keys);
      break;
    case SCREEN_NIGHTS:
      nights_input(g, keys);
      break;
    case SCREEN_CHARSEL:
      charsel_input(g, frame, keys);
      break;
    case SCREEN_SHOP:
      shop_input(g, keys);
      break;
    case SCREEN_COLLECTION:
      collection_input(g, keys);
      break;
    case SCREEN_OPTIONS:
      options_input(g, keys);
      break;
    case SCREEN_ACHIEVEMENTS:
      achievements_input(g, keys);
      break;
    default:
      break;
  }
}
