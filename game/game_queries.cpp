/*
 * Answers small read-only questions about the shared game_state for the presenter, pause, CPU
 * boost, rumble and debug counters, and runs the save work at the end of a frame and at exit.
 * Shake, flash, pause and rumble are all gated on the screen, overlay and run mode, and stress
 * runs ignore the player's options. Saving works in two steps: code sets io_req bits first, then
 * process_save_requests carries them out. game_shutdown keeps that order, with
 * game_shutdown_requests before process_save_requests.
 */
#include "game/game_queries.h"

#include <cstdio>

#include "audio/audio_director.h"
#include "audio/audio_settings.h"
#include "game/enemies.h"
#include "game/weapons.h"
#include "platform/raster.h"
#include "platform/rumble.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/save_requests.h"
#include "render/frame_dispatch.h"


// Values of OPT_SHAKE; any other value leaves both offsets at 0.
enum { SHAKE_FULL = 0, SHAKE_HALF = 1 };

// True only while the run's playfield is showing with no overlay, in PLAYING, LEVELUP_LEAD or
// DYING.
static int shows_playfield(const game_state* g) {
  return g->screen == SCREEN_RUN && g->overlay == OVERLAY_NONE &&
         (g->rmode == RMODE_PLAYING || g->rmode == RMODE_LEVELUP_LEAD || g->rmode == RMODE_DYING);
}

void game_shake_flash(const game_state* g, i32* dx, i32* dy, u32* flash) {
  *dx = 0;
  *dy = 0;
  *flash = 0;
  if (!shows_playfield(g)) return;
  // A stress run always uses full shake and ignores the option.
  u32 shake = g->stress ? (u32)SHAKE_FULL : g->meta.opt[OPT_SHAKE];
  if (shake == SHAKE_FULL) {
    *dx = g->shake_x;
    *dy = g->shake_y;
  } else if (shake == SHAKE_HALF) {
    // Integer division rounds toward zero: -3 becomes -1.
    *dx = g->shake_x / 2;
    *dy = g->shake_y / 2;
  }
  // The flash fades linearly: with 6 of 12 ticks left the colour is scaled by 0.5. The flash_len
  // check keeps the division away from zero.
  if (g->flash_left && g->flash_len && (g->stress || g->meta.opt[OPT_FLASHES]))
    *flash = color_scale(g->flash_colour, (f32)g->flash_left / (f32)g->flash_len);
}

int game_can_pause(const game_state* g) {
  return g->screen == SCREEN_RUN && g->overlay == OVERLAY_NONE && g->rmode == RMODE_PLAYING && !g->stress;
}

int game_wants_boost(const game_state* g) { return g->meta.opt[OPT_CPU_BOOST] != 0; }

// The checks run in order. Off, stress, outside a run or an overlay give 0 (stop). Level-up,
// results or chest also give 0. No effect gives -1. LIGHT adds 16, so effect 3 becomes 19.
int game_rumble_code(const game_state* g, int level, int effect) {
  if (level == RUMBLE_OFF || g->stress || g->screen != SCREEN_RUN || g->overlay != OVERLAY_NONE) return 0;
  if (g->rmode == RMODE_LEVELUP || g->rmode == RMODE_RESULTS || g->rmode == RMODE_CHEST) return 0;
  if (effect == 0) return -1;
  return effect + (level == RUMBLE_LIGHT ? 16 : 0);
}

int game_rumble_effect(const game_state* g) { return game_rumble_code(g, rumble_level(), rumble_frame_effect()); }

int game_outside_run(const game_state* g) { return g->screen != SCREEN_RUN; }

u32 game_live_counts(const game_state* g, u32 out[7]) {
  for (int i = 0; i < 7; i++) out[i] = 0;
  out[0] = g->parts > 0 ? (u32)g->parts : 0u;
  for (const fx_wave& w : g->fx_wave) out[1] += w.dur > 0.0f;
  for (const fx_ring& r : g->fx_ring) out[2] += r.kind != 0;
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type == 0 || e.type == EN_LANTERN || (e.flags & EF_DEAD)) continue;
    out[3]++;
    f32 sx = e.x - (f32)g->cam_x;
    f32 sy = e.y - (f32)g->cam_y;
    // The enemy's circle must overlap the 640-wide view between y 40 and 480 in camera space. For
    // example, r 10 at sx -5 still counts.
    if (-e.r < sx && sx < 640.0f + e.r && 40.0f - e.r < sy && sy < 480.0f + e.r) out[4]++;
  }
  out[5] = count_live_projectiles(g);
  // The overflow mote at index 400 counts as one when it holds a value.
  out[6] = g->motes_n + (g->mote[400].value != 0 ? 1u : 0u);
  return out[5];
}

void game_format_live_counts(const game_state* g, char* buf, size_t size) {
  u32 n[7];
  game_live_counts(g, n);
  std::snprintf(buf, size, "en %d proj %d motes %d parts %d rings %d+%d", (int)n[3], (int)n[5], (int)n[6], (int)n[0],
                (int)n[2], (int)n[1]);
}

void game_format_drop_stats(const game_state* g, char* buf, size_t size) {
  std::snprintf(buf, size,
                "proj_drops %u; ring_drops %u; en_max %u; kills %u; novas %u; frames at LOD 0/1/2 %u/%u/%u (peak guard %u)",
                g->proj_drops, g->ring_drops, g->en_max, g->kills, g->novas, lod_frames[0], lod_frames[1], lod_frames[2],
                peak_guard_frames);
}

void game_print_save_summary(const game_state* g, const char* data_dir) {
  if (g->no_save) {
    std::printf("save: none (no-save), data %s\n", data_dir);
    return;
  }
  const char* run = g->sav_state == 1 ? "CONTINUE" : g->sav_state == 2 ? "older version" : "none";
  std::printf("save: meta.txt gold %u serial %u banked %u; run.sav %s; SCENE_LAYOUT %08x scene %u bytes; data %s\n",
              g->meta.meta_gold, g->meta.serial, g->meta.banked, run, run_scene_layout(), run_scene_size(), data_dir);
}

void game_flush_requests(game_state* g) {
  process_save_requests(g);
  audio_settings_save();
  rumble_settings_save();
}

void game_shutdown_requests(game_state* g) {
  if (g->no_save) return;
  // A dying run only queues its replay record, and results queue nothing. Any other live run marks
  // its gold pending and builds the run image before asking for the checkpoint.
  if (g->screen == SCREEN_RUN && !g->stress) {
    if (g->rmode == RMODE_DYING) {
      g->io_req |= IO_LAST_RUN;
    } else if (g->rmode != RMODE_RESULTS) {
      g->meta.pending = 1;
      g->meta.pending_serial = g->snap.snap_serial;
      g->meta.pending_gold = g->gold;
      run_image_build(g);
      g->io_req |= IO_CHECKPOINT | IO_LAST_RUN | IO_DURABLE;
    }
  }
  if (g->meta_dirty) g->io_req |= IO_META;
}

// Rumble and settings are saved even when no_save is set; only the game's save requests are
// skipped.
void game_shutdown(game_state* g) {
  rumble_frame_clear();
  rumble_settings_leave();
  rumble_settings_save();
  audio_settings_request_save();
  audio_settings_save();
  if (g->no_save) return;
  game_shutdown_requests(g);
  process_save_requests(g);
}
