// The run simulation tick, in file order: small helpers (timers, floor,
// wrap); NOVA input and start; player and stress-run movement; the camera;
// embers and the ECLIPSE's touch; the level-up check and evolutions; dawn and
// stasis; screen shake; run_world, the order of one PLAYING tick; and
// run_sim_tick, the entry.
#include "game/run_tick.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/bestiary.h"
#include "game/dawn.h"
#include "game/effects.h"
#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/floating_origin.h"
#include "game/floor_to_i32.h"
#include "game/level_curve.h"
#include "game/loadout.h"
#include "game/motes.h"
#include "game/nights.h"
#include "game/nova.h"
#include "game/pickups.h"
#include "game/player_damage.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "game/stress_path.h"
#include "game/tide_creatures.h"
#include "game/weapons.h"
#include "platform/frame_types.h"
#include "platform/raster.h"

namespace {


const f32 DAWN_SECONDS = 900.0f;
const f32 PLAYER_ACCEL = 2400.0f;
const f32 PLAYER_DECEL = 3600.0f;
const f32 ANCHOR_SPEED = 0.85f;
const f32 DIAGONAL = 0.70710677f;

const f32 firework_at[6] = {0.0f, 0.4f, 0.8f, 1.2f, 1.6f, 2.0f};
const u32 firework_colour[5] = {0x37E0FF, 0xFF4FD8, 0xFFC23D, 0x7DFF5A, 0xFF6B4A};

struct tick_keys {
  u32 down, pressed;
};

void count_down(u32* v) {
  if (*v > 0) *v -= 1;
}

f32 drop_to_zero(f32 v, f32 by) {
  v -= by;
  return v > 0.0f ? v : 0.0f;
}

// Into [0, span); an exact span after rounding folds back to 0.
f32 wrap(f32 v, f32 span) {
  if (!std::isfinite(v)) return 0.0f;
  v = std::fmod(v, span);
  if (v < 0.0f) v += span;
  if (v >= span) v = 0.0f;
  return v;
}

int playing(const game_state* g) { return g->rmode == RMODE_PLAYING; }

// Feedback countdowns, once a tick, also under hit-stop.
void countdowns(game_state* g) {
  count_down(&g->flash_left);
  count_down(&g->hitstop_len);
  count_down(&g->hurt_tint);
  count_down(&g->xp_pulse);
  count_down(&g->level_flash);
  count_down(&g->nova_pulse);
  count_down(&g->hurt_len);
  for (u32& f : g->evo_flash) count_down(&f);
  fx_trauma_decay(g);
  g->trauma_gap = drop_to_zero(g->trauma_gap, 1.0f / 60.0f);
}

// The NOVA press buffer; a stress run follows its script instead.
void nova_input(game_state* g, tick_keys k) {
  if (g->stress) {
    u32 r = (g->run_tick + 1) % 600;
    if ((r == 120 || r == 360) && !nova_ring_live(g)) activate_nova(g, 0);
    if (r == 200) night_event_start(g, 4, 9, 12, 0);
    if (r == 300) stress_weapon_swap(g, 1);
    if (r == 0) stress_weapon_swap(g, 0);
    return;
  }
  if (!playing(g)) return;
  u32 counted;
  if (g->nova_buf < 0) {
    g->nova_buf += 1;
    counted = k.pressed & KEY_BIT_X;
  } else {
    counted = k.pressed & (KEY_BIT_A | KEY_BIT_X);
  }
  if (counted) g->nova_buf = 8;
}

// 1 when a NOVA started or fizzled.
int nova_start(game_state* g) {
  if (!playing(g) || g->stress || nova_ring_live(g)) {
    if (g->nova_buf > 0) g->nova_buf -= 1;
    return 0;
  }
  if (g->nova_auto) {
    g->nova_auto = 0;
    if (g->charges > 0) {
      g->nova_buf = 0;
      activate_nova(g, 0);
      return 1;
    }
    return 0;
  }
  if (g->nova_buf > 0) {
    g->nova_buf = 0;
    if (g->charges > 0) {
      activate_nova(g, 0);
    } else {
      // The fizzle names its own crowded count, so only the tick's cap applies.
      spawn_particles_capped(g, 0xFF3040, fx_particles_crowded(g) ? 4 : 8, g->x, g->y, 120.0f, 240.0f, 0.0f, 0.0f);
      spawn_popup_text(g, 0xFF3040, "NO NOVA", g->x, g->y - 26.0f);
      g->fizzles += 1;
    }
    return 1;
  }
  return 0;
}

void player_move(game_state* g, tick_keys k, f32 dt) {
  f32 dx = (f32)((k.down & KEY_BIT_RIGHT) != 0) - (f32)((k.down & KEY_BIT_LEFT) != 0);
  f32 dy = (f32)((k.down & KEY_BIT_DOWN) != 0) - (f32)((k.down & KEY_BIT_UP) != 0);
  if (dx != 0.0f && dy != 0.0f) {
    dx *= DIAGONAL;
    dy *= DIAGONAL;
  }
  int moving = dx != 0.0f || dy != 0.0f;
  g->anchor = (k.down & (KEY_BIT_B | KEY_BIT_L1)) ? 1u : 0u;
  if (moving && !g->anchor) {
    g->face_x = dx;
    g->face_y = dy;
    if (dx != 0.0f) g->hface = dx > 0.0f ? 1 : -1;
  }
  f32 speed = g->move_override > 0.0f ? g->move_override : g->move;
  if (g->anchor) speed *= ANCHOR_SPEED;
  if (g->stage == 1) speed *= cairn_slow_factor(g);

  f32 want_x = moving ? dx * speed : 0.0f;
  f32 want_y = moving ? dy * speed : 0.0f;
  f32 step = (moving ? PLAYER_ACCEL : PLAYER_DECEL) * dt;
  f32 ex = want_x - g->vx;
  f32 ey = want_y - g->vy;
  f32 len = std::sqrt(ex * ex + ey * ey);
  if (len <= step || !(len > 0.0f)) {
    g->vx = want_x;
    g->vy = want_y;
  } else {
    g->vx += ex / len * step;
    g->vy += ey / len * step;
  }

  f32 px = g->vx, py = g->vy;
  tide_pull(g, &px, &py, speed);
  g->x += dt * px;
  g->y += dt * py;
}

void stress_move(game_state* g) {
  f32 px, py;
  stress_path_point((i32)(g->run_tick + 1), &px, &py);
  f32 nx = px - 4096.0f * (f32)g->origin_x;
  f32 ny = py - 4096.0f * (f32)g->origin_y;
  g->vx = (nx - g->x) * 60.0f;
  g->vy = (ny - g->y) * 60.0f;
  g->x = nx;
  g->y = ny;
  f32 len = std::sqrt(g->vx * g->vx + g->vy * g->vy);
  if (len > 1.0f) {
    g->face_x = g->vx / len;
    g->face_y = g->vy / len;
    if (g->vx != 0.0f) g->hface = g->vx > 0.0f ? 1 : -1;
  }
}

// The camera keeps the player at (CAMERA_PLAYER_X, CAMERA_PLAYER_Y); the
// backdrop layers trail it.
void camera(game_state* g) {
  i32 cx = floor_to_i32(g->x) - CAMERA_PLAYER_X;
  i32 cy = floor_to_i32(g->y) - CAMERA_PLAYER_Y;
  if (!(g->stasis > 0.0f) && g->eclipses == 0) {
    f32 mx = (f32)((i64)cx - (i64)g->cam_x);
    f32 my = (f32)((i64)cy - (i64)g->cam_y);
    g->scroll0_x = wrap(g->scroll0_x + mx * 0.15f, 640.0f);
    g->scroll1_x = wrap(g->scroll1_x + mx * 0.35f, 640.0f);
    g->scroll2_x = wrap(g->scroll2_x + mx * 0.6f, 640.0f);
    g->scroll0_y = wrap(g->scroll0_y + my * 0.15f, 440.0f);
    g->scroll1_y = wrap(g->scroll1_y + my * 0.35f, 440.0f);
    g->scroll2_y = wrap(g->scroll2_y + my * 0.6f, 440.0f);
  }
  g->cam_x = cx;
  g->cam_y = cy;
}

f32 dist2_to_player(const game_state* g, f32 x, f32 y) {
  f32 dx = x - g->x, dy = y - g->y;
  return dx * dx + dy * dy;
}

void embers(game_state* g, f32 dt, int may_hurt) {
  for (ember& e : g->ember) {
    if (!(e.life > 0.0f)) continue;
    e.x += e.vx * dt;
    e.y += e.vy * dt;
    e.life -= dt;
    f32 d2 = dist2_to_player(g, e.x, e.y);
    if (!(e.life > 0.0f) || !(d2 < 900.0f * 900.0f)) {
      std::memset(&e, 0, sizeof e);
      continue;
    }
    if (may_hurt && d2 <= 17.0f * 17.0f && !(g->invuln > 0.0f) && !(g->contact_imm > 0.0f) && playing(g)) {
      std::memset(&e, 0, sizeof e);
      g->ember_hits += 1;
      g->contact_imm = 0.2f;
      f32 dmg = 10.0f - g->armor;
      damage_player(g, dmg > 1.0f ? dmg : 1.0f);
    }
  }
}

// A white spark off the rim: three draws of its own (no whitening draw), so
// it fills its ring entry itself.
void rim_particle(game_state* g, const enemy_slot* e) {
  f32 a = k_two_pi * rng_float(&g->run_rng);
  f32 speed = 40.0f + 80.0f * rng_float(&g->run_rng);
  f32 life = 0.5f + 0.7f * rng_float(&g->run_rng);
  f32 c = fast_cos(a), s = fast_sin(a);
  particle& p = *fx_particle_slot(g);
  p.x = e->x + c * e->r;
  p.y = e->y + s * e->r;
  p.vx = c * speed;
  p.vy = s * speed;
  p.life = life;
  p.life_max = life;
  p.colour = 0xFFFFFF;
}

// An ECLIPSE sheds sparks and kills at a touch.
void eclipse_touch(game_state* g) {
  if (g->eclipses == 0) return;
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type != EN_ECLIPSE || (e.flags & EF_DEAD)) continue;
    if (g->run_tick % 3 != 0) rim_particle(g, &e);
    if (g->stress || g->god || g->stasis > 0.0f) continue;
    if (g->rmode != RMODE_PLAYING && g->rmode != RMODE_LEVELUP_LEAD) continue;
    f32 reach = e.r + 8.0f;
    if (dist2_to_player(g, e.x, e.y) <= reach * reach) {
      g->hp = 0.0f;
      g->hurt_tint = 7;
      player_down(g);
      return;
    }
  }
}

void level_check(game_state* g) {
  if (g->rmode != RMODE_PLAYING && g->rmode != RMODE_LEVELUP_LEAD) return;
  u32 was_playing = playing(g);
  if (!std::isfinite(g->xp)) g->xp = 0.0f;
  u32 gained = 0;
  while (gained < LEVELS_PER_TICK_MAX) {
    f32 need = xp_to_next_level(g->level);
    if (!(g->xp >= need)) break;
    g->xp -= need;
    g->level += 1;
    g->lv_pending += 1;
    gained += 1;
  }
  if (gained) {
    g->xp_disp = 0.0f;
    g->level_flash = 7;
  }
  if (g->lv_pending == 0 || !was_playing) return;
  g->rmode = RMODE_LEVELUP_LEAD;
  g->rmode_tick = 0;
  if (g->hitstop < 4) g->hitstop = 4;
  request_flash(g, 0x283C46, 6, 170);
  spawn_ring_limited(g, RING_PUSH, 0, 0, -1, g->x, g->y, 180.0f, 0.35f, 0.0f);
  spawn_fx_wave(g, 0x37E0FF, 1, 0, g->x, g->y, 0.0f, 180.0f, 0.35f, 4.0f);
  spawn_particles_budgeted(g, 0x37E0FF, 60, g->x, g->y, 60.0f, 300.0f, 0.0f, 0.0f);
  if (g->warp_t < 0.5f) g->warp_t = g->warp_t0 = 0.5f;
  request_slowmo(g, 0.3f, 12, 0);
  g->nova_buf = 0;
}

// Flash a weapon slot once when its evolution becomes ready.
void evolutions(game_state* g) {
  u32 mask = evolution_ready_mask(g);
  u32 fresh = mask & ~g->evo_ready;
  for (u32 i = 0; i < 6; i++)
    if (fresh & (1u << i)) g->evo_flash[i] = 31;
  g->evo_ready = mask;
}

// After dawn: fireworks, then the ECLIPSEs at a fixed cadence.
void dawn_phase(game_state* g, f32 dt) {
  f32 old = g->dawn_t;
  g->dawn_t += dt;
  u32 due = run_fireworks_due(old, g->dawn_t);
  for (u32 k = 0; k < 6; k++) {
    if (!(due & (1u << k))) continue;
    f32 px = g->x + (440.0f * rng_float(&g->run_rng) - 220.0f);
    f32 py = g->y + (210.0f * rng_float(&g->run_rng) - 170.0f);
    u32 colour = firework_colour[k % 5];
    spawn_particles_budgeted(g, colour, 60, px, py, 40.0f, 240.0f, 0.0f, 0.0f);
    spawn_fx_wave(g, colour, 1, 0, px, py, 4.0f, 40.0f, 0.3f, 0.0f);
  }
  if (g->rmode == RMODE_DYING) return;
  if (g->dawn_t >= eclipse_due_time(g)) {
    // One attempt a tick: a spawn that finds no room is retried next tick,
    // and slow motion follows only a placed ECLIPSE.
    u32 before = g->eclipses_spawned;
    eclipse_spawn(g);
    if (g->eclipses_spawned != before) request_slowmo(g, 0.5f, 30, 10);
  }
}

// While stasis runs its banner counts the seconds down and never fades; the
// tick it ends, the banner fades out and queued stasis banners are dropped.
void stasis_tick(game_state* g, f32 dt) {
  if (!(g->stasis > 0.0f)) return;
  g->stasis = drop_to_zero(g->stasis, dt);
  int running = g->stasis > 0.0f;
  banner* b = &g->banner;
  if (b->active && fx_banner_is_stasis(b)) {
    f32 up = std::ceil(g->stasis);
    int secs = up < 1.0e6f ? (int)up : 999999;
    char text[sizeof b->text] = {};  // the bytes past the text are the record's too
    std::snprintf(text, sizeof text, "STASIS %d", secs);
    std::memcpy(b->text, text, sizeof text);
    if (running) {
      i64 floor_hold = (i64)b->age - 8;
      if (floor_hold > (i64)b->hold) b->hold = (u32)floor_hold;
    } else if (b->age > 8) {
      b->hold = b->age - 9;
    }
  }
  if (!running) fx_banners_drop_stasis(g);
}

// The NOVA tip, once a run, when the player is crowded and has never used one.
void nova_tip(game_state* g) {
  if (g->stress || g->charges <= 0 || g->run_tick % 30 != 0 || g->novas != 0 || (g->tips & 1u)) return;
  u32 near = 0;
  for (const enemy_slot& e : g->enemy_slot)
    if (enemy_is_live(&e) && enemy_is_foe(&e) && dist2_to_player(g, e.x, e.y) <= 120.0f * 120.0f) near++;
  if (near > 24) {
    g->tips |= 1u;
    show_tip(g, "A or X = NOVA");
  }
}

void screen_shake(game_state* g) {
  if (!(g->trauma > 0.0f)) {
    g->shake_x = 0;
    g->shake_y = 0;
    return;
  }
  // Squared first, then scaled: the other grouping rounds differently.
  f32 a = 10.0f * (g->trauma * g->trauma);
  f32 u1 = rng_float(&g->run_rng);
  f32 u2 = rng_float(&g->run_rng);
  g->shake_x = floor_to_i32((2.0f * u1 - 1.0f) * a + 0.5f);
  g->shake_y = floor_to_i32((2.0f * u2 - 1.0f) * a + 0.5f);
}

// Everything that moves; skipped on hit-stop ticks. Each system reads what
// the earlier ones wrote in the same tick, so the order is part of a replay.
void run_world(game_state* g, tick_keys k) {
  f32 dt = fx_slowmo_tick(g) / 60.0f;

  if (g->stress) {
    if (g->rmode != RMODE_DYING) stress_move(g);
  } else if (playing(g)) {
    player_move(g, k, dt);
  }
  world_rebase(g, 0);
  world_rebase(g, 1);
  camera(g);

  root_grow_tick(g);
  enemy_grid_build(g);
  player_trail_tick(g, dt);
  enemy_move_tick(g, dt);
  enemy_recycle_tick(g);

  if (g->rmode == RMODE_DYING) {
    move_projectiles(g, dt);
  } else {
    fire_weapons(g, dt);
    move_projectiles(g, dt);
    update_weapon_areas(g, dt);
  }
  update_rings(g, dt);

  if (playing(g)) player_contact_tick(g);
  int embers_hurt = playing(g) && !g->stress && !g->god;
  embers(g, dt, embers_hurt);
  eclipse_touch(g);

  u32 collect = g->rmode != RMODE_DYING;
  update_motes(g, collect, dt);
  update_pickups(g, collect, dt);

  if (playing(g) && !g->dawn) {
    boss_tick(g, dt);
    if (playing(g) && !g->dawn) night_director_tick(g, dt);
  }

  level_check(g);
  evolutions(g);

  g->t += dt;
  g->tl = g->run_mode == RUN_QUICK ? g->t * 2.0f : g->t;
  if (!g->dawn && !g->stress && !g->nodawn && g->tl >= DAWN_SECONDS &&
      (g->rmode == RMODE_PLAYING || g->rmode == RMODE_LEVELUP_LEAD))
    begin_dawn(g);
  if (g->dawn) dawn_phase(g, dt);

  stasis_tick(g, dt);

  u32 phase = g->stress ? 3u : night_phase(g->tl);
  if (phase != g->backdrop) {
    g->backdrop = phase;
    request_flash(g, 0x282830, 4, 128);
  }

  nova_tip(g);
  if (g->rmode != RMODE_DYING && g->regen > 0.0f) {
    f32 hp = g->hp + g->regen * dt;
    g->hp = hp < g->hp_max ? hp : g->hp_max;
  }
  g->invuln = drop_to_zero(g->invuln, dt);
  g->contact_imm = drop_to_zero(g->contact_imm, dt);

  if (g->run_tick % 2 == 0) {
    g->trail_i = (g->trail_i + 1) % 12;
    g->trail_x[g->trail_i] = g->x;
    g->trail_y[g->trail_i] = g->y;
  }

  f32 need = xp_to_next_level(g->level);
  f32 fill = need > 0.0f ? g->xp / need : 1.0f;
  if (!(fill < 1.0f)) fill = 1.0f;
  g->xp_disp += (fill - g->xp_disp) * 0.25f;

  if (g->warp_t > 0.0f) {
    warp_stars_tick(g, 1.6f, dt);
    g->warp_t = drop_to_zero(g->warp_t, dt);
  }

  fx_timers_tick(g, dt);
  bestiary_scan_view(g);
  enemy_purge_dead(g);
  if (g->alive > g->en_max) g->en_max = g->alive;
}

}  // namespace

u32 run_fireworks_due(f32 old_dawn_t, f32 new_dawn_t) {
  u32 due = 0;
  for (u32 k = 0; k < 6; k++)
    if (old_dawn_t <= firework_at[k] && firework_at[k] < new_dawn_t) due |= 1u << k;
  return due;
}

void run_sim_tick(game_state* g, u32 keys) {
  tick_keys k = {keys & 0xFFFFu, keys >> 16};
  countdowns(g);
  fx_banners_tick(g);

  g->part_new = 0;
  g->rings_this_tick = 0;
  g->dawn_bursts = 0;
  g->shock_trauma_tick = 0.0f;
  rmode_clock_tick(g);

  nova_input(g, k);
  for (;;) {
    if (g->hitstop > 0) {
      g->hitstop -= 1;
      screen_shake(g);
      return;
    }
    if (!nova_start(g)) break;
  }
  run_world(g, k);
  screen_shake(g);
}
