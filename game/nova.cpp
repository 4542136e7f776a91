/*
 * Carries out the player's NOVA and the push-back burst. activate_nova spends or counts a charge
 * unless it is free, then stacks its feedback: at least 0.8 s of invulnerability, a 3-tick
 * hitstop, a 340 px ring lasting 0.5 s with a fresh effects budget, slowmo, warp, a flash and
 * trauma. repel_burst moves each nearby enemy to the edge of a 90 px circle around the player,
 * telling the tide and root code about each move, and grants at least 0.5 s of invulnerability.
 */
#include "game/nova.h"

#include <cmath>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"
#include "platform/rumble.h"

static const f32 NOVA_RADIUS = 340.0f;
static const f32 NOVA_DURATION = 0.5f;
static const i32 NOVA_FX_BUDGET = 300;
static const f32 REPEL_REACH = 90.0f;

void activate_nova(game_state* g, u32 free_nova) {
  rumble_frame_request(RUMBLE_NOVA);
  tide_nova(g);
  if (!free_nova) {
    if (!g->stress) g->charges -= 1;
    count_up(&g->novas);
  }
  if (g->invuln < 0.8f) g->invuln = 0.8f;
  request_hitstop(g, 3);
  g->hitstop_len = 3;
  g->nova_fx_budget = NOVA_FX_BUDGET;
  spawn_ring_limited(g, RING_NOVA, 0, 0, -1, g->x, g->y, NOVA_RADIUS, NOVA_DURATION, 0.0f);
  request_slowmo(g, 0.3f, 12, 21);
  if (g->warp_t < 0.6f) g->warp_t = g->warp_t0 = 0.6f;
  request_flash(g, 0x464646, 6, 210);
  add_trauma(g, 0.55f);
}

void repel_burst(game_state* g) {
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    enemy_slot* e = &g->enemy_slot[s];
    if (e->type == 0 || e->type == EN_LANTERN || (e->flags & (EF_DEAD | EF_BOSS))) continue;
    f32 dx = e->x - g->x, dy = e->y - g->y;
    f32 d2 = dx * dx + dy * dy;
    if (!(d2 < REPEL_REACH * REPEL_REACH)) continue;
    f32 d = std::sqrt(d2);
    // An enemy exactly on the player has no direction, so it is sent straight along +x to 90 px.
    f32 ux = 1.0f, uy = 0.0f;
    if (d > 0.0f) {
      ux = dx / d;
      uy = dy / d;
    }
    tide_relocate(g, s);
    f32 old_x = e->x, old_y = e->y;
    e->x = g->x + REPEL_REACH * ux;
    e->y = g->y + REPEL_REACH * uy;
    root_follow_move(g, s, old_x, old_y);
  }
  if (g->invuln < 0.5f) g->invuln = 0.5f;
  spawn_fx_wave(g, 0x37E0FF, 3, 0, g->x, g->y, 0.0f, REPEL_REACH, 0.2f, 0.0f);
}
