// Effect pools and screen feedback: particles, fx waves, popups, damage
// numbers, banners, the title card, warp stars and title sparks, all plain data
// in game_state so that a run replays and saves exactly; and the rules every
// run system uses to ask for trauma, flashes, slow motion and hit-stop.
// Presentation only reads what these write. Nothing here allocates.
#pragma once
#include "game/game_state.h"

enum : u32 {
  FX_PARTICLES = 400,
  FX_WAVES = 24,
  FX_POPUPS = 16,
  FX_DAMAGE_NUMBERS = 48,
  FX_BANNER_QUEUE = 4,
  FX_WARP_STARS = 200,
  FX_TITLE_SPARKS = 6,
  FX_SLOWMO_SLOTS = 3,
  // Particles a tick through the budget, and the live count above which
  // bursts are halved.
  FX_PARTICLE_TICK_BUDGET = 96,
  FX_PARTICLES_CROWDED = 300,
  // Banner and title card: shown for hold ticks, then fading for these.
  FX_BANNER_FADE_TICKS = 33,
  FX_BANNER_HOLD = 60,
  FX_DAMAGE_NUMBER_MAX = 999999,
};
// Trauma lost each run tick; the one place the decay rate lives.
inline constexpr f32 FX_TRAUMA_DECAY = 0.026666667f;
// Trauma that one tick may add in all.
inline constexpr f32 FX_TRAUMA_TICK_CAP = 0.6f;

// ---- Particles -------------------------------------------------------------
// n particles at (x, y), each drawing four values of run_rng (angle, speed,
// whitening, life); nothing for n < 1. Overwrites the ring's oldest entry.
void spawn_particles(game_state* g, u32 colour, i32 n, f32 x, f32 y, f32 speed_min, f32 speed_max, f32 vx0,
                     f32 vy0);
// The burst every run-tick caller uses: n halved (rounding up) while more than
// 300 particles live, then capped by what is left of the 96 a tick (at least 1).
void spawn_particles_budgeted(game_state* g, u32 colour, i32 n, f32 x, f32 y, f32 speed_min, f32 speed_max,
                              f32 vx0, f32 vy0);
// For callers that already chose a smaller count for a crowded screen: only
// the 96-a-tick cap applies (at least 1), no halving.
void spawn_particles_capped(game_state* g, u32 colour, i32 n, f32 x, f32 y, f32 speed_min, f32 speed_max, f32 vx0,
                            f32 vy0);
// The count spawn_particles_budgeted would make. Bursts named as "96 minus
// spawned, at most 60 (30 when crowded), at least 1" (the level-up and title
// bursts) are spawn_particles_budgeted with n = 60.
i32 fx_budgeted_count(const game_state* g, i32 n);
// The count spawn_particles_capped would make.
i32 fx_capped_count(const game_state* g, i32 n);
// 1 while more than 300 particles live (as the last ageing counted them): the
// test behind every "n, fewer while more than 300 live" burst.
int fx_particles_crowded(const game_state* g);
// The ring entry at the write index, for a caller that fills one particle
// with draws of its own (the ECLIPSE rim spark); advances the index and counts
// the particle as spawned this tick.
particle* fx_particle_slot(game_state* g);

// ---- Waves, popups, damage numbers -------------------------------------------
// delay counts ticks before the wave starts ageing. A wave's values given as a
// bare list "a, b, c[, d[, e]]" read as r_from, r_to, dur, delay (ticks),
// style; without a style it is 1, with flag 0. Styles are 1, 2, 3 or 5 and
// flags 0, 1 or 3, so a 4 or a 7 in such a list can only be a delay.
void spawn_fx_wave(game_state* g, u32 colour, u32 style, u32 flag, f32 x, f32 y, f32 r_from, f32 r_to, f32 dur,
                   f32 delay);
// "+amount" in gold, kept in screen space.
void spawn_popup_number(game_state* g, u32 amount, f32 x, f32 y);
// A text popup at a world position; the text is cut to 15 bytes.
void spawn_popup_text(game_state* g, u32 colour, const char* text, f32 x, f32 y);
// A hit on enemy e for amount damage: merges into the enemy's live number of
// the same kind, or makes a new one when the per-tick limits allow.
void spawn_damage_number(game_state* g, const enemy_slot* e, f32 amount);

// ---- Banners and the title card ----------------------------------------------
void show_tip(game_state* g, const char* text);
void show_banner(game_state* g, const char* text);
// subtitle may be null.
void show_title_card(game_state* g, const char* title, const char* subtitle, u32 hold);
// One tick of the title card and the current banner; a finished banner makes
// room for the oldest queued one, which starts fresh at age 0.
void fx_banners_tick(game_state* g);
// 1 for a banner whose text begins "STASIS ".
int fx_banner_is_stasis(const banner* b);
// Drops every queued "STASIS " banner, keeping the others in order.
void fx_banners_drop_stasis(game_state* g);

// ---- Warp stars and title sparks ---------------------------------------------
void warp_stars_tick(game_state* g, f32 speed, f32 dt);
void spawn_title_spark(game_state* g, title_spark* s);

// ---- Ageing --------------------------------------------------------------------
// Ages particles, waves, popups, damage numbers and shock marks.
void fx_timers_tick(game_state* g, f32 dt);

// ---- Feedback requests ---------------------------------------------------------
void add_trauma(game_state* g, f32 amount);
// The trauma decay and the start of a new tick's trauma budget.
void fx_trauma_decay(game_state* g);
// Starts the flash unless the one on screen is brighter than keep.
void request_flash(game_state* g, u32 colour, u32 ticks, u32 keep);
// The flash's brightness now: flash_left x (r + g + b) / flash_len.
u32 fx_flash_brightness(const game_state* g);
void request_slowmo(game_state* g, f32 scale, u32 hold, u32 ease);
// The tick's time factor (smallest scale over the active slots, 1 with none);
// ages every active slot and frees those that ran out.
f32 fx_slowmo_tick(game_state* g);
void request_hitstop(game_state* g, u32 ticks);
