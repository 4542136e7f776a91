/*
 * Applies hits, heals, and the revival or death that follows. damage_player scales harm for NG+
 * levels, arms an automatic NOVA when health falls through a quarter of the maximum, drives the
 * hurt feedback, and hands 0 hp to player_down. revive restores half health with a free NOVA. die
 * stops the player, starts DYING with its effects, and commits the run's results.
 */
#include "game/player_damage.h"

#include "game/effects.h"
#include "game/nova.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "game/run_end.h"
#include "game/tide_creatures.h"
#include "progress/catalogue.h"
#include "platform/rumble.h"

namespace {

const f32 NG_PLUS_HARM = 0.25f;
const f32 AUTO_NOVA_LINE = 0.25f;
const f32 TRAUMA_GAP = 0.25f;

void revive(game_state* g) {
  g->revived = 1;
  g->hp = g->hp_max * 0.5f;
  g->nova_buf = 0;
  g->nova_auto = 0;
  // The free NOVA is skipped while a NOVA ring is still live, so a revival does not add a second
  // blast.
  if (!nova_ring_live(g)) activate_nova(g, 1);
  if (g->invuln < 1.0f) g->invuln = 1.0f;
  request_flash(g, 0x464646, 6, 210);
  show_tip(g, "REVIVED");
}

void die(game_state* g) {
  rumble_frame_request(RUMBLE_DEATH);
  tide_night_reset(g);
  root_night_reset(g);
  g->rmode = RMODE_DYING;
  g->rmode_tick = 0;
  // end_cause is 3 if the night was already cleared, otherwise 1.
  g->end_cause = g->cleared ? 3u : 1u;
  g->died = 1;
  g->t_end = g->t;
  g->hitstop = 6;
  g->vx = g->vy = 0.0f;
  g->invuln = 0.0f;
  g->nova_buf = 0;
  g->nova_auto = 0;
  g->anchor = 0;
  request_slowmo(g, 0.25f, 72, 12);
  u32 light = light_colour(g->orb, g->t);
  spawn_particles_budgeted(g, light, 120, g->x, g->y, 60.0f, 420.0f, 0.0f, 0.0f);
  spawn_particles_budgeted(g, 0xFFFFFF, 120, g->x, g->y, 40.0f, 300.0f, 0.0f, 0.0f);
  spawn_fx_wave(g, 0xFFFFFF, 5, 0, g->x, g->y, 0.0f, 200.0f, 0.6f, 0.0f);
  spawn_fx_wave(g, light, 5, 0, g->x, g->y, 0.0f, 320.0f, 0.9f, 0.0f);
  add_trauma(g, 0.6f);
  request_flash(g, 0x6E141E, 8, 160);
  // Results go to meta only outside stress runs, and only when run_unbanked reports them as not
  // yet committed.
  if (!g->stress && run_unbanked(g)) commit_run_to_meta(g);
}

}  // namespace

void damage_player(game_state* g, f32 damage) {
  if (g->rmode != RMODE_PLAYING || g->stress || g->god) return;
  if (damage > 0.0f) rumble_frame_request(RUMBLE_DAMAGE);
  f32 before = g->hp;
  // Each NG+ level adds 25%: at ng_plus 2, a hit of 10 takes 15.
  f32 harm = g->ng_plus ? damage * (1.0f + NG_PLUS_HARM * (f32)g->ng_plus) : damage;
  g->hp -= harm;
  f32 line = g->hp_max * AUTO_NOVA_LINE;
  // Arms only on the hit that takes health from at or above the line to below it while leaving the
  // player alive. For example, with hp_max 100, going from 30 to 20 arms it, but going from 20 to
  // 10 does not.
  if (g->snap.auto_nova && g->charges > 0 && before >= line && g->hp < line && g->hp > 0.0f) g->nova_auto = 1;
  g->hurt_tint = 7;
  g->hurt_len = 9;
  request_flash(g, 0x3C080C, 4, 80);
  // A stream of hits shakes the screen at most once per 0.25 s.
  if (g->trauma_gap <= 0.0f) {
    add_trauma(g, 0.25f);
    g->trauma_gap = TRAUMA_GAP;
  }
  // Health is floored at 0 before player_down.
  if (g->hp <= 0.0f) {
    g->hp = 0.0f;
    player_down(g);
  }
}

void heal_player(game_state* g, f32 amount) {
  // Zero, negative and NaN amounts are ignored.
  if (!(amount > 0.0f)) return;
  f32 hp = g->hp + amount;
  g->hp = hp < g->hp_max ? hp : g->hp_max;
}

// A run revives at most once, whatever revival holds.
void player_down(game_state* g) {
  if (g->revival > 0 && g->revived == 0) revive(g);
  else die(g);
}
