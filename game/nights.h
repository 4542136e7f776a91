// The five nights: names, the timed event schedules, unlock rules, and the
// director that runs a night: announcements, event starts, lanterns, the
// trickle of ordinary enemies, running events as jobs, boss patterns and the
// ECLIPSE after dawn.
#pragma once
#include "game/enemies.h"
#include "game/game_state.h"

enum : u32 { NIGHTS = 5, NIGHT_EVENT_ROWS = 23, NIGHT_JOBS = 4 };

// Event kinds.
enum : u32 {
  EV_LANTERNS = 0, EV_FLOCK = 1, EV_SWARM = 2, EV_RING = 3, EV_FIELD = 4, EV_ELITE = 5, EV_BOSS = 6, EV_PACK = 7,
  EV_TIDE_INTRO = 8, EV_CROSSING = 9,
};

struct night_event {
  f32 time;  // night clock, s
  u32 kind;
  u32 id;    // enemy id
  i32 count;
};
static_assert(sizeof(night_event) == 16);

// Rows before the filler of a schedule.
constexpr u32 night_schedule_rows_used(const night_event* t) {
  u32 n = 0;
  while (n < NIGHT_EVENT_ROWS && t[n].time < 1e9f) n++;
  return n;
}
// Past the last event every row is the filler; times never go back; every
// row names a real enemy; every night opens with its three lanterns and has
// THE WARDEN at 300 s and its boss at 600 s.
constexpr bool night_schedule_sane(const night_event* t) {
  const u32 used = night_schedule_rows_used(t);
  for (u32 i = used; i < NIGHT_EVENT_ROWS; i++) {
    if (t[i].time != 1e9f || t[i].kind != 0 || t[i].id != 0 || t[i].count != 0) return false;
  }
  for (u32 i = 0; i < used; i++) {
    if (i > 0 && t[i].time < t[i - 1].time) return false;
    if (t[i].id < 1 || t[i].id >= ENEMY_IDS || t[i].kind > EV_CROSSING || t[i].count < 1) return false;
    if (t[i].time == 300.0f && (t[i].kind != EV_BOSS || t[i].id != EN_WARDEN)) return false;
    if (t[i].time == 600.0f && t[i].kind != EV_BOSS) return false;
  }
  return t[0].time == 0.0f && t[0].kind == EV_LANTERNS && t[0].id == EN_LANTERN && t[0].count == 3;
}

const night_event* night_schedule(u32 night);
const char* night_name(u32 night);
u32 night_exists(u32 night);
u32 night_all_mask();
u32 night_unlocked_meta(const meta_progress* meta, u32 night);
u32 night_unlocked(const game_state* g, u32 night);
u32 night_phase(f32 seconds);

// Trickle tables by night and minute 0..14.
i32 night_target(u32 night, i32 minute);
f32 night_interval(u32 night, i32 minute);
// What one trickle interval adds to the debt.
u32 night_debt_step(i32 target, u32 alive, u32 debt);
u32 enemy_pick_type(game_state* g, u32 minute, const i32 caps[4]);
// The pick with the pool's live counts of the capped types as its caps.
u32 enemy_pick_type_live(game_state* g, u32 minute);

void night_director_tick(game_state* g, f32 dt);
void night_event_start(game_state* g, u32 kind, u32 id, i32 count, u32 side);
void boss_tick(game_state* g, f32 dt);
void eclipse_spawn(game_state* g);
