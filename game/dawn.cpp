/*
 * Turns a survived night into its dawn phase and times the ECLIPSE warnings that follow.
 * begin_dawn resets the night's creature state and marks the run as dawn and cleared. It then
 * fires the dawn ring, title card, flash and clear bonus, records the chapter for nights 3 and 4,
 * and stops spawn jobs and boss states. eclipse_due_time and eclipse_warning read dawn_t and
 * eclipses_spawned to place each ECLIPSE and the 2 s warning before it.
 */
#include "game/dawn.h"

#include <cstdio>
#include <cstring>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/gold.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"

namespace {

const f32 DAWN_WAVE_R = 600.0f;
const f32 DAWN_WAVE_DUR = 1.2f;
const u32 DAWN_CARD_HOLD = 120;
const u32 CHAPTER_BANNER_HOLD = 300;
const f32 CLEAR_BONUS = 250.0f;
const f32 ECLIPSE_FIRST = 4.0f;
const f32 ECLIPSE_EVERY = 60.0f;
const f32 WARNING_SECONDS = 2.0f;
enum : u32 { NIGHT_TIDE = 3, NIGHT_ORCHARD = 4, DAWN_BACKDROP = 3 };

// Nights 3 and 4 restore a chapter the moment they are cleared; the meta
// record learns it at once, not only at the end of the run.
void record_chapter(game_state* g) {
  // The chapter bit is 1 << stage, which is 8 for the tide night and 16 for the orchard night.
  if (g->stress || (g->stage != NIGHT_TIDE && g->stage != NIGHT_ORCHARD)) return;
  meta_progress* m = &g->meta;
  u32 bit = 1u << g->stage;
  u32 seen = m->restored_chapters & bit;
  u32 standard = g->run_mode == RUN_STANDARD;
  m->restored_chapters |= bit;
  if (standard) m->standard_clears |= bit;
  // NG+ clears count only when the run's level is nonzero and matches the meta level.
  if (standard && g->ng_plus != 0 && g->ng_plus == m->meta_ng_plus) m->ng_cleared |= bit;
  // The banner appears only the first time a chapter is restored. Later clears update the masks
  // silently.
  if (!seen) {
    int tide = g->stage == NIGHT_TIDE;
    banner* b = &g->banner;
    std::memset(b, 0, sizeof *b);
    b->active = 1;
    b->hold = CHAPTER_BANNER_HOLD;
    std::snprintf((char*)b->text, sizeof b->text, "%s", tide ? "In the shallow pool," : "The branch is lighter.");
    std::snprintf((char*)b->text2, sizeof b->text2, "%s", tide ? "something hatches." : "Beneath it, a seed opens.");
  }
  g->meta_dirty = 1;
  if (!g->no_save) g->io_req |= IO_META;
}

}  // namespace

void begin_dawn(game_state* g) {
  tide_night_reset(g);
  root_night_reset(g);
  g->dawn = 1;
  g->cleared = 1;
  g->dawn_t = 0.0f;
  g->no_nova_clear = g->novas == 0 ? 1u : 0u;
  // The dawn wave starts at once, beside the rule of 8 starts a tick, and
  // into a full pool too: it is what ends the night's enemies.
  spawn_ring_now(g, RING_DAWN, 0, 0xFFFFFF, -1, g->x, g->y, DAWN_WAVE_R, DAWN_WAVE_DUR, 0.0f);
  const char* subtitle = g->stage == NIGHT_TIDE      ? "the water finds its way"
                         : g->stage == NIGHT_ORCHARD ? "something new can grow"
                                                     : "the night is over";
  show_title_card(g, "DAWN", subtitle, DAWN_CARD_HOLD);
  record_chapter(g);
  request_flash(g, 0x504632, 8, 200);
  if (g->warp_t < 1.2f) g->warp_t = g->warp_t0 = 1.2f;
  u32 bonus = greed_gold(g, CLEAR_BONUS);
  add_gold(g, bonus, GOLD_CLEAR);
  spawn_popup_number(g, bonus, g->x, g->y - 40.0f);
  g->backdrop = DAWN_BACKDROP;
  g->spawn_debt = 0;
  g->jobs = 0;
  std::memset(g->night_job, 0, sizeof g->night_job);
  for (enemy_slot& e : g->enemy_slot) {
    if (!enemy_is_boss_id(e.type) || (e.flags & EF_DEAD) || e.state == 0) continue;
    e.state = 0;
    e.fuse = 0.0f;
  }
}

f32 eclipse_due_time(const game_state* g) {
  f32 every = g->run_mode == RUN_QUICK ? ECLIPSE_EVERY * 0.5f : ECLIPSE_EVERY;
  // For example, standard runs are due at 4, 64 and 124 s, and QUICK runs at 4, 34 and 64 s.
  return (f32)g->eclipses_spawned * every + ECLIPSE_FIRST;
}

f32 eclipse_warning(const game_state* g) {
  if (!g->dawn || g->screen != SCREEN_RUN || g->died) return -1.0f;
  // If the next ECLIPSE is due at 64 s, w is 0 at dawn_t 62 and 0.5 at 63. From 64 on it is -1
  // until eclipses_spawned moves the due time.
  f32 w = (g->dawn_t - (eclipse_due_time(g) - WARNING_SECONDS)) / WARNING_SECONDS;
  return w >= 0.0f && w < 1.0f ? w : -1.0f;
}
