// The nights. Sections: night catalogue (schedules, trickle tables, names,
// unlocks, the type pick); events and jobs (event start, member placement,
// the director tick); bosses and ECLIPSE.
#include "game/nights.h"

#include <cmath>
#include <cstring>

#include "game/enemies.h"
#include "game/enemy_move.h"
#include "game/effects.h"
#include "game/embers.h"
#include "game/root_creatures.h"
#include "game/rings.h"
#include "game/tide_creatures.h"
#include "platform/raster.h"
#include "progress/banking.h"

// ---- Night catalogue --------------------------------------------------------

#define NE_FILL {1e9f, 0, 0, 0}

// Nights 0..3; the orchard's script belongs to the root creatures.
static constexpr night_event night_tables[NIGHTS - 1][NIGHT_EVENT_ROWS] = {
    // THE FIRST NIGHT
    {{0, EV_LANTERNS, EN_LANTERN, 3}, {90, EV_FLOCK, EN_WISP, 16}, {150, EV_ELITE, EN_SHADE, 1},
     {210, EV_SWARM, EN_GNAT, 40}, {240, EV_RING, EN_THORN, 32}, {270, EV_ELITE, EN_HUSK, 1},
     {300, EV_BOSS, EN_WARDEN, 1}, {390, EV_FLOCK, EN_WISP, 24}, {420, EV_ELITE, EN_LURKER, 1},
     {480, EV_RING, EN_THORN, 40}, {510, EV_SWARM, EN_GNAT, 60}, {540, EV_ELITE, EN_WRAITH, 1},
     {570, EV_FIELD, EN_CINDER, 12}, {600, EV_BOSS, EN_HOLLOW_KING, 1}, {660, EV_ELITE, EN_COLOSSUS, 1},
     {690, EV_FLOCK, EN_WISP, 32}, {720, EV_RING, EN_THORN, 48}, {750, EV_ELITE, EN_LURKER, 1},
     {780, EV_ELITE, EN_COLOSSUS, 1}, {810, EV_SWARM, EN_GNAT, 80}, {840, EV_ELITE, EN_WRAITH, 1},
     {840, EV_ELITE, EN_LURKER, 1}, {870, EV_FLOCK, EN_WISP, 40}},
    // THE LONG COLD
    {{0, EV_LANTERNS, EN_LANTERN, 3}, {90, EV_SWARM, EN_MOTH, 16}, {150, EV_ELITE, EN_MOTH, 1},
     {210, EV_SWARM, EN_MOTH, 30}, {270, EV_ELITE, EN_BROOD, 1}, {300, EV_BOSS, EN_WARDEN, 1},
     {390, EV_SWARM, EN_MOTH, 36}, {420, EV_ELITE, EN_HOUND, 1}, {450, EV_PACK, EN_HOUND, 8},
     {510, EV_SWARM, EN_MOTH, 60}, {540, EV_ELITE, EN_CAIRN, 1}, {570, EV_SWARM, EN_MOTH, 48},
     {600, EV_BOSS, EN_PALE_STAG, 1}, {660, EV_ELITE, EN_CAIRN, 1}, {690, EV_PACK, EN_HOUND, 12},
     {750, EV_ELITE, EN_HOUND, 1}, {780, EV_ELITE, EN_BROOD, 1}, {810, EV_SWARM, EN_MOTH, 80},
     {840, EV_ELITE, EN_HOUND, 1}, {840, EV_ELITE, EN_BROOD, 1}, {870, EV_PACK, EN_HOUND, 10}, NE_FILL, NE_FILL},
    // THE BLOOD MOON
    {{0, EV_LANTERNS, EN_LANTERN, 3}, {90, EV_SWARM, EN_HARRIER, 24}, {150, EV_ELITE, EN_FLICKER, 1},
     {210, EV_FIELD, EN_FLICKER, 24}, {270, EV_ELITE, EN_BULWARK, 1}, {300, EV_BOSS, EN_WARDEN, 1},
     {390, EV_SWARM, EN_HARRIER, 36}, {420, EV_ELITE, EN_REVENANT, 1}, {480, EV_FIELD, EN_FLICKER, 32},
     {510, EV_SWARM, EN_HARRIER, 60}, {540, EV_ELITE, EN_BULWARK, 1}, {570, EV_FIELD, EN_REVENANT, 12},
     {600, EV_BOSS, EN_RED_MOON, 1}, {660, EV_ELITE, EN_REVENANT, 1}, {690, EV_SWARM, EN_HARRIER, 48},
     {720, EV_FIELD, EN_FLICKER, 40}, {750, EV_ELITE, EN_BULWARK, 1}, {780, EV_ELITE, EN_REVENANT, 1},
     {810, EV_SWARM, EN_HARRIER, 80}, {840, EV_ELITE, EN_BULWARK, 1}, {840, EV_ELITE, EN_FLICKER, 1},
     {870, EV_FIELD, EN_FLICKER, 40}, NE_FILL},
    // THE STILL TIDE
    {{0, EV_LANTERNS, EN_LANTERN, 3}, {90, EV_SWARM, EN_RILL, 12}, {120, EV_TIDE_INTRO, EN_SIPHON, 1},
     {255, EV_TIDE_INTRO, EN_KNOT, 1}, {300, EV_BOSS, EN_WARDEN, 1}, {360, EV_TIDE_INTRO, EN_CHORISTER, 1},
     {390, EV_SWARM, EN_RILL, 18}, {450, EV_CROSSING, EN_KNOT, 4}, {540, EV_ELITE, EN_RILL, 1},
     {600, EV_BOSS, EN_LOW_BELL, 1}, {660, EV_SWARM, EN_RILL, 21}, {720, EV_CROSSING, EN_KNOT, 5},
     {780, EV_ELITE, EN_CHORISTER, 1}, {840, EV_CROSSING, EN_KNOT, 6}, {885, EV_SWARM, EN_RILL, 18}, NE_FILL, NE_FILL,
     NE_FILL, NE_FILL, NE_FILL, NE_FILL, NE_FILL, NE_FILL},
};
#undef NE_FILL

// Counts of real rows per night. The remaining rows are NE_FILL rows with a time of 1e9 s, so the
// director announces them only once tl reaches that.
static_assert(night_schedule_rows_used(night_tables[0]) == 23 && night_schedule_rows_used(night_tables[1]) == 21 &&
              night_schedule_rows_used(night_tables[2]) == 22 && night_schedule_rows_used(night_tables[3]) == 15);
static_assert(night_schedule_sane(night_tables[0]) && night_schedule_sane(night_tables[1]) &&
              night_schedule_sane(night_tables[2]) && night_schedule_sane(night_tables[3]));

// Trickle targets by minute: night 0, nights 1 and 2, night 3 (night 4's
// belong to the root creatures).
static constexpr i32 trickle_target[3][15] = {
    {9, 17, 26, 33, 40, 44, 75, 115, 120, 140, 100, 170, 200, 230, 260},
    {10, 16, 22, 28, 34, 40, 70, 105, 120, 140, 100, 170, 200, 230, 240},
    {9, 15, 20, 25, 32, 36, 52, 68, 85, 100, 70, 110, 130, 150, 165},
};
// Seconds between trickle debt steps, by minute: row 0 serves nights 0 to 2 and row 1 serves night
// 3; night 4 takes root_interval.
static constexpr f32 trickle_interval[2][15] = {
    {1.0f, 1.0f, 0.9f, 0.9f, 0.8f, 0.8f, 0.7f, 0.7f, 0.6f, 0.6f, 0.6f, 0.5f, 0.5f, 0.4f, 0.4f},
    {1.1f, 1.0f, 1.0f, 0.9f, 0.9f, 0.8f, 0.8f, 0.8f, 0.7f, 0.7f, 0.7f, 0.65f, 0.6f, 0.6f, 0.6f},
};

// Trickle weights by minute over each night's own ids (ascending).
struct trickle_weights {
  // How many of the seven columns this night uses.
  u32 n;
  u32 ids[7];
  // Percent weight of ids[i] at each minute; only the first n columns count, and each minute's
  // weights sum to 100.
  u32 w[15][7];
};
// Indexed by stage 0..3; night 4 picks through root_pick_kind instead.
static constexpr trickle_weights night_weights[4] = {
    {7, {1, 2, 3, 5, 7, 8, 9},
     {{0, 100, 0, 0, 0, 0, 0}, {40, 60, 0, 0, 0, 0, 0}, {70, 30, 0, 0, 0, 0, 0}, {60, 0, 40, 0, 0, 0, 0},
      {30, 20, 47, 3, 0, 0, 0}, {35, 0, 45, 20, 0, 0, 0}, {0, 35, 0, 45, 0, 0, 20}, {0, 0, 30, 20, 40, 0, 10},
      {0, 0, 0, 40, 60, 0, 0}, {0, 20, 0, 25, 40, 5, 10}, {50, 0, 0, 0, 50, 0, 0}, {0, 0, 0, 35, 40, 15, 10},
      {0, 0, 0, 45, 45, 0, 10}, {0, 35, 0, 0, 40, 15, 10}, {15, 15, 15, 20, 20, 5, 10}}},
    {4, {14, 15, 16, 17},
     {{100, 0, 0, 0}, {100, 0, 0, 0}, {80, 0, 20, 0}, {50, 10, 40, 0}, {40, 20, 40, 0}, {40, 30, 30, 0},
      {52, 40, 0, 8}, {0, 40, 45, 15}, {40, 45, 0, 15}, {20, 35, 40, 5}, {50, 50, 0, 0}, {0, 45, 40, 15},
      {50, 50, 0, 0}, {40, 0, 45, 15}, {30, 30, 25, 15}}},
    {4, {18, 19, 20, 21},
     {{100, 0, 0, 0}, {60, 40, 0, 0}, {50, 50, 0, 0}, {50, 30, 20, 0}, {0, 35, 35, 30}, {50, 0, 30, 20},
      {0, 45, 20, 35}, {45, 0, 30, 25}, {0, 50, 0, 50}, {30, 30, 20, 20}, {50, 50, 0, 0}, {0, 30, 35, 35},
      {40, 40, 0, 20}, {30, 0, 40, 30}, {25, 25, 25, 25}}},
    {4, {24, 25, 26, 27},
     {{100, 0, 0, 0}, {100, 0, 0, 0}, {100, 0, 0, 0}, {100, 0, 0, 0}, {95, 5, 0, 0}, {95, 5, 0, 0},
      {100, 0, 0, 0}, {85, 0, 10, 5}, {80, 5, 10, 5}, {80, 5, 10, 5}, {100, 0, 0, 0}, {80, 5, 10, 5},
      {75, 5, 15, 5}, {75, 5, 15, 5}, {80, 0, 15, 5}}},
};
// Compile-time check, over all four tables, that every minute's first n weights sum to exactly 100
// and that the ids strictly ascend.
constexpr bool weights_sum_to_100() {
  for (const trickle_weights& t : night_weights) {
    for (u32 m = 0; m < 15; m++) {
      u32 sum = 0;
      for (u32 i = 0; i < t.n; i++) sum += t.w[m][i];
      if (sum != 100) return false;
    }
    for (u32 i = 1; i < t.n; i++)
      if (t.ids[i] <= t.ids[i - 1]) return false;
  }
  return true;
}
static_assert(weights_sum_to_100());

static const char* const night_names[NIGHTS] = {"THE FIRST NIGHT", "THE LONG COLD", "THE BLOOD MOON", "THE STILL TIDE",
                                                "THE UNFALLEN ORCHARD"};

// Night 4's schedule comes from the root creatures; any other night past the table falls back to
// night 0's table.
const night_event* night_schedule(u32 night) {
  if (night == 4) return root_night_script();
  return night_tables[night < NIGHTS - 1 ? night : 0];
}
// An out-of-range night gets the first night's name.
const char* night_name(u32 night) { return night_names[night < NIGHTS ? night : 0]; }
u32 night_exists(u32 night) { return night < NIGHTS ? 1u : 0u; }
// The low five bits set, one for each entry of night_names.
u32 night_all_mask() { return 31u; }

// Night 0 is always open and nights above 4 never are. Nights 3 and 4 both need bit 2 of the
// cleared mask. Under NG+, nights 1 and 2 need the night before them cleared. Otherwise night 1
// hangs on achievement bit 4 and night 2 on bit 24. For example, with meta_ng_plus set and cleared
// = 0b001, night 1 is open and night 2 is not.
u32 night_unlocked_meta(const meta_progress* meta, u32 night) {
  if (night == 0) return 1;
  if (night > 4) return 0;
  u32 cleared = nights_cleared_mask(meta);
  if (night >= 3) return (cleared >> 2) & 1u;
  if (meta->meta_ng_plus != 0) return (cleared >> (night - 1)) & 1u;
  return (meta->ach >> (night == 1 ? 4 : 24)) & 1u;
}

// Every night is open when the all_nights marker was found at start.
u32 night_unlocked(const game_state* g, u32 night) {
  if (night >= NIGHTS) return 0;
  // The start flag overrides every meta rule, but only for nights below NIGHTS.
  if (g->start_flags & START_ALL_NIGHTS) return 1;
  return night_unlocked_meta(&g->meta, night);
}

// Returns 0 to 3, one step at each of 240, 480 and 720 s; e.g. 500 s gives 2.
u32 night_phase(f32 seconds) {
  return (seconds >= 240.0f ? 1u : 0u) + (seconds >= 480.0f ? 1u : 0u) + (seconds >= 720.0f ? 1u : 0u);
}

static i32 clamp_minute(i32 m) { return m < 0 ? 0 : (m > 14 ? 14 : m); }

static i32 minute_now(const game_state* g) {
  f32 m = std::floor(g->tl / 60.0f);
  if (!(m >= 0.0f)) return 0;  // NaN or negative
  // Held at 14 so the minute always indexes the 15-column tables.
  return m > 14.0f ? 14 : (i32)m;
}

// Nights 1 and 2 share row 1 of the target table; night 0 and any unknown night use row 0.
i32 night_target(u32 night, i32 minute) {
  i32 m = clamp_minute(minute);
  switch (night) {
    case 1: case 2: return trickle_target[1][m];
    case 3: return trickle_target[2][m];
    case 4: return root_target(m);
    default: return trickle_target[0][m];
  }
}

f32 night_interval(u32 night, i32 minute) {
  i32 m = clamp_minute(minute);
  if (night == 4) return root_interval(m);
  return trickle_interval[night == 3 ? 1 : 0][m];
}

// Debt added at one director step. It is at least ceil(target/10), is raised to the whole
// shortfall, and is then cut to the room left under ENEMY_ALIVE_CAP after the alive and the debt
// already owed. For example, target 120 and alive 100 give 12, raised to 20. Target 40 and alive
// 50 give 4 even above target. Room at or below zero returns 0.
u32 night_debt_step(i32 target, u32 alive, u32 debt) {
  // Signed throughout: the population can stand above the target.
  i64 a = ((i64)target + 9) / 10;
  i64 short_by = (i64)target - (i64)alive;
  if (short_by > a) a = short_by;
  i64 room = (i64)ENEMY_ALIVE_CAP - (i64)alive - (i64)debt;
  if (room < a) a = room;
  return a > 0 ? (u32)a : 0u;
}

// Counts live slots of one type; dead slots still holding the type are skipped.
static u32 count_live_type(const game_state* g, u32 type) {
  u32 n = 0;
  for (const enemy_slot& e : g->enemy_slot)
    if (e.type == type && !(e.flags & EF_DEAD)) n++;
  return n;
}

// A weighted draw over the night's ids for this minute. Types over their caps, or, on night 3,
// tide types over their live limits, get weight 0. For example, weights {40, 60} return the first
// id for r in 0..39 and the second for 40..99. Returns 0 when every weight is zeroed, and the
// trickle then stops.
u32 enemy_pick_type(game_state* g, u32 minute, const i32 caps[4]) {
  i32 m = minute > 14 ? 14 : (i32)minute;
  if (g->stage == 4) return root_pick_kind(g, m);
  const trickle_weights* t = &night_weights[(g->stage >= 1 && g->stage <= 3) ? g->stage : 0];
  u32 siphons = 0, knots = 0, choristers = 0;
  // The tide counts are only taken on night 3; elsewhere they stay 0 and never exclude anything.
  if (g->stage == 3) {
    siphons = count_live_type(g, EN_SIPHON);
    knots = count_live_type(g, EN_KNOT);
    choristers = count_live_type(g, EN_CHORISTER);
  }
  u32 w[7];
  u32 total = 0;
  for (u32 i = 0; i < t->n; i++) {
    u32 id = t->ids[i];
    // An id is left out when its live count is already past its limit, e.g. COLOSSUS once 8 stand
    // and KNOT once 7 stand.
    bool out = (id == EN_COLOSSUS && caps[0] > 7) || (id == EN_CINDER && caps[1] > 15) ||
               (id == EN_HOUND && caps[2] > 23) || (id == EN_CAIRN && caps[3] > 3) ||
               (id == EN_SIPHON && siphons > 1) || (id == EN_KNOT && knots > 6) ||
               (id == EN_CHORISTER && choristers > 1);
    w[i] = out ? 0 : t->w[m][i];
    total += w[i];
  }
  if (total == 0) return 0;
  // Multiplying a 32-bit draw by total and keeping the high 32 bits maps it to 0..total-1 without
  // a modulo.
  u32 r = (u32)(((u64)total * rng_next(&g->spawn_rng)) >> 32);
  for (u32 i = 0; i < t->n; i++) {
    if (w[i] > r) return t->ids[i];
    r -= w[i];
  }
  return 0;
}

// Live counts of the capped types: COLOSSUS and CINDER on every night, HOUND
// and CAIRN on night 1 only.
static void live_caps(const game_state* g, i32 caps[4]) {
  caps[0] = (i32)count_live_type(g, EN_COLOSSUS);
  caps[1] = (i32)count_live_type(g, EN_CINDER);
  caps[2] = g->stage == 1 ? (i32)count_live_type(g, EN_HOUND) : 0;
  caps[3] = g->stage == 1 ? (i32)count_live_type(g, EN_CAIRN) : 0;
}

u32 enemy_pick_type_live(game_state* g, u32 minute) {
  i32 caps[4];
  live_caps(g, caps);
  return enemy_pick_type(g, minute, caps);
}

// ---- Events and jobs ----------------------------------------------------------

static const f32 side_dx[4] = {0.0f, 1.0f, 0.0f, -1.0f};
// Sides 0..3 as unit vectors: up (negative y), right, down and left. Callers mask the side with &
// 3, so any stored side indexes these arrays.
static const f32 side_dy[4] = {-1.0f, 0.0f, 1.0f, 0.0f};

static u32 jobs_in_use(game_state* g) {
  if (g->jobs > NIGHT_JOBS) g->jobs = NIGHT_JOBS;  // a damaged restore
  return g->jobs;
}

// Places count lanterns evenly spaced on a 220 px circle around the player, from a random start
// angle; a count of 0 places none.
static void place_lantern_ring(game_state* g, i32 count) {
  f32 a = k_two_pi * rng_float(&g->spawn_rng);
  for (i32 k = 0; k < count; k++) {
    f32 b = a + k_two_pi * (f32)k / (f32)count;
    enemy_spawn(g, EN_LANTERN, g->x + 220.0f * fast_cos(b), g->y + 220.0f * fast_sin(b));
  }
}

// Turns one schedule row into work. On night 4, GULLET swarms and RUNNER packs become root
// formations. Lanterns are placed at once. Every other kind appends a night_job to the end of the
// queue, and the row is dropped without effect when the queue is full.
void night_event_start(game_state* g, u32 kind, u32 id, i32 count, u32 side) {
  if (g->stage == 4) {
    if (kind == EV_SWARM && id == EN_GULLET) {
      root_formation_start(g, 1, count, side);
      return;
    }
    if (kind == EV_PACK && id == EN_RUNNER) {
      root_formation_start(g, 2, count, side);
      return;
    }
  }
  if (kind == EV_LANTERNS) {
    place_lantern_ring(g, count);
    return;
  }
  u32 jobs = jobs_in_use(g);
  if (jobs >= NIGHT_JOBS) return;
  if (kind == EV_CROSSING) {
    // One crossing at a time: none starts while crossing_t runs or while another crossing is
    // queued.
    if (g->creatures.crossing_t > 0.0f) return;
    for (u32 i = 0; i < jobs; i++)
      if (g->night_job[i].kind == EV_CROSSING) return;
    // Clamped to 0..6 and then raised by 3 for the two KNOTs and the CHORISTER that
    // place_tide_member adds around the RILLs; e.g. a row count of 4 gives 7 members.
    count = count < 0 ? 0 : (count > 6 ? 6 : count);
    count += 3;
    g->creatures.crossing_t = 10.0f;
  } else if (kind == EV_TIDE_INTRO) {
    count = 1;
  } else if (count < 0 || (kind == EV_RING && count == 0)) {
    return;
  }
  night_job* j = &g->night_job[jobs];
  std::memset(j, 0, sizeof *j);
  j->kind = kind;
  j->id = id;
  j->count = (u32)count;
  j->side = side;
  // Every job is anchored at the player's position at queue time; RING, FIELD and PACK members
  // circle this point.
  j->start_x = j->aim_x = g->x;
  j->start_y = j->aim_y = g->y;
  f32 dx = side_dx[side & 3], dy = side_dy[side & 3];
  if (kind == EV_SWARM || kind == EV_TIDE_INTRO || kind == EV_CROSSING) {
    // Sided kinds start 352 px along x or 252 px along y toward their side.
    j->start_x = g->x + 352.0f * dx;
    j->start_y = g->y + 252.0f * dy;
    // For these kinds aim holds a direction pointing back from the side, not a point. A FLOCK
    // keeps aim as the player's queued position, which its members head for.
    j->aim_x = -dx;
    j->aim_y = -dy;
    // RILL swarms are held to 30 members.
    if (kind == EV_SWARM && id == EN_RILL && j->count > 30) j->count = 30;
  } else if (kind == EV_FLOCK) {
    j->start_x = g->x + 352.0f * dx;
    j->start_y = g->y + 252.0f * dy;
  } else if (kind == EV_RING) {
    f32 u = rng_float(&g->spawn_rng);
    // A ring's side field is reused as its gap centre, 0..count-1, rounded from a uniform draw;
    // the % folds a rounding up to count back to 0.
    j->side = (u32)((i64)std::floor(u * (f32)count + 0.5f) % count);
  }
  g->jobs = jobs + 1;
}

// Removes the head job, shifts the rest down and zeroes the freed last entry, so the queue stays
// packed at the front.
static void drop_head_job(game_state* g) {
  u32 jobs = jobs_in_use(g);
  if (jobs == 0) return;
  for (u32 i = 1; i < jobs; i++) g->night_job[i - 1] = g->night_job[i];
  std::memset(&g->night_job[jobs - 1], 0, sizeof g->night_job[0]);
  g->jobs = jobs - 1;
}

// Per-tick counts of the capped types: COLOSSUS, CINDER, and on night 1 HOUND
// and CAIRN.
static void caps_note(const game_state* g, i32 caps[4], u32 type) {
  if (type == EN_COLOSSUS) caps[0]++;
  if (type == EN_CINDER) caps[1]++;
  if (g->stage == 1 && type == EN_HOUND) caps[2]++;
  if (g->stage == 1 && type == EN_CAIRN) caps[3]++;
}

// PLACED goes on, and NO_ROOM drops the job. HELD skips this member without spending budget. WAIT
// stops the director for this tick, and the same member is tried again next tick.
enum member_result { MEMBER_PLACED, MEMBER_NO_ROOM, MEMBER_HELD, MEMBER_WAIT };

// has_free means a slot with type 0; has_dead means a typed slot still flagged EF_DEAD.
static void pool_slots(const game_state* g, bool* has_free, bool* has_dead) {
  *has_free = *has_dead = false;
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type == 0) *has_free = true;
    else if (e.flags & EF_DEAD) *has_dead = true;
  }
}

// Room for an ordinary member: under the 300 cap (culling a far enemy if
// need be) and a free slot; a dead slot only frees at the purge.
static member_result member_room(game_state* g) {
  // At the cap it first tries to cull a far enemy, and refuses only when nothing can be culled.
  if (g->alive >= ENEMY_ALIVE_CAP && !enemy_cull_far(g)) return MEMBER_NO_ROOM;
  bool has_free, has_dead;
  pool_slots(g, &has_free, &has_dead);
  if (has_free) return MEMBER_PLACED;
  return has_dead ? MEMBER_WAIT : MEMBER_NO_ROOM;
}

// A boss is dropped only when there is no free slot, no dead slot and nothing to cull. Even after
// a successful cull it returns WAIT and is tried again next tick.
static member_result boss_room(game_state* g) {
  bool has_free, has_dead;
  pool_slots(g, &has_free, &has_dead);
  if (has_free) return MEMBER_PLACED;
  if (has_dead) return MEMBER_WAIT;
  return enemy_cull_far(g) ? MEMBER_WAIT : MEMBER_NO_ROOM;
}

// Picks an offscreen point that keeps clear of the points already used and records it, so later
// picks avoid it too.
static void point_ahead(game_state* g, f32* x, f32* y) {
  spawn_point_offscreen(g, 1, enemy_used_points.pt, enemy_used_points.n, x, y);
  enemy_used_add(*x, *y);
}

// Normalises in place; a zero vector stays zero, which the callers test for.
static void unit(f32* x, f32* y) {
  f32 len = std::sqrt(*x * *x + *y * *y);
  if (len > 0.0f) {
    *x /= len;
    *y /= len;
  }
}

// One tide member: held back by its type cap, or placed fading in.
static member_result place_tide_member(game_state* g, night_job* j, u32 k, f32* wait) {
  u32 n = j->count;
  u32 id = j->id;
  f32 o = 0.0f;
  // Crossing members by index k of n. Members 0 and 1 are KNOTs 70 px to either side of the lane,
  // with a 2.2 s wait after each. The last member is the CHORISTER on the lane. The rest are RILLs
  // 18 px apart, centred on the lane: n = 7 puts k = 2..5 at -27, -9, 9 and 27 px. Each RILL waits
  // 0.22 s, and the one before the CHORISTER waits 0.65 s.
  if (j->kind == EV_CROSSING) {
    if (k == 0 || k == 1) {
      id = EN_KNOT;
      o = k == 0 ? -70.0f : 70.0f;
      *wait = 2.2f;
    } else if (k == n - 1) {
      id = EN_CHORISTER;
    } else {
      id = EN_RILL;
      o = ((f32)k - 2.0f - ((f32)n - 4.0f) / 2.0f) * 18.0f;
      *wait = k == n - 2 ? 0.65f : 0.22f;
    }
  }
  // A tide type over its live limit is HELD, so that member is skipped for good at no cost in
  // budget.
  if (id == EN_SIPHON && count_live_type(g, EN_SIPHON) > 1) return MEMBER_HELD;
  if (id == EN_KNOT && count_live_type(g, EN_KNOT) > 6) return MEMBER_HELD;
  if (id == EN_CHORISTER && count_live_type(g, EN_CHORISTER) > 1) return MEMBER_HELD;
  // Unlike member_room, there is no far cull here and no waiting for a dead slot: a full pool
  // drops the job.
  if (id < 1 || id >= ENEMY_IDS || g->alive >= ENEMY_ALIVE_CAP) return MEMBER_NO_ROOM;
  bool has_free, has_dead;
  pool_slots(g, &has_free, &has_dead);
  if (!has_free) return MEMBER_NO_ROOM;
  // The offset o runs along the perpendicular (-aim_y, aim_x) of the lane direction.
  f32 x = j->start_x + o * -j->aim_y, y = j->start_y + o * j->aim_x;
  u32 serial_before = g->en_serial;
  // A KNOT comes as a pair, which is why the serials handed out are counted rather than taking one
  // slot.
  i32 s = id == EN_KNOT ? knot_pair_spawn(g, x, y, j->aim_x, j->aim_y) : enemy_spawn(g, id, x, y);
  if (s < 0) return MEMBER_NO_ROOM;
  // The serials handed out by this spawn follow serial_before, across the
  // wrap of the counter too.
  const u32 handed = g->en_serial - serial_before;
  for (enemy_slot& e : g->enemy_slot) {
    // In unsigned arithmetic this keeps serials serial_before+1 through serial_before+handed. For
    // example, with serial_before 0xFFFFFFFF and two handed out, serials 0 and 1 give 0 and 1,
    // both below 2.
    if (e.type != 0 && !(e.flags & EF_DEAD) && e.serial - serial_before - 1u < handed) {
      e.flags |= EF_FADE;
      e.aux = 0.6f;
    }
  }
  return MEMBER_PLACED;
}

// Members per lane of a RILL swarm; a restored job can hold any count, so the
// sum is taken wide enough not to wrap to a zero lane.
static u32 rill_lane_length(u32 n) { return (u32)(((u64)n + 2) / 3); }

// Places member k of the head job, or explains why it can't. Tide kinds go to place_tide_member.
// Ring gaps are held, and elites past four are dropped. The room check follows, then the kind's
// layout and spawn, then its marking. caps is updated so later picks in the same tick see the new
// enemy.
static member_result place_member(game_state* g, night_job* j, u32 k, i32 caps[4], f32* wait) {
  *wait = 0.0f;
  u32 kind = j->kind, id = j->id, n = j->count;
  if (kind == EV_TIDE_INTRO || kind == EV_CROSSING) return place_tide_member(g, j, k, wait);
  f32 dx = side_dx[j->side & 3], dy = side_dy[j->side & 3];
  const bool rill_swarm = kind == EV_SWARM && id == EN_RILL;
  if (rill_swarm) {
    const u32 lane_len = rill_lane_length(n);
    // The last member of each RILL lane waits 0.9 s before the next lane starts, and the others
    // wait 0.16 s. With n = 30, k = 9 and k = 19 wait 0.9 s, and k = 29 sets no wait.
    if (k + 1 < n) *wait = (k + 1) % lane_len == 0 ? 0.9f : 0.16f;
  }
  if (kind == EV_RING) {
    // Three members around the gap index p and three around the opposite index p + n/2 are held,
    // using a non-negative modulo. For example, n = 32 and p = 0 skip members 31, 0, 1, 15, 16 and
    // 17.
    i64 p = j->side, half = n / 2, nn = n;
    i64 gaps[6] = {p - 1, p, p + 1, p + half - 1, p + half, p + half + 1};
    for (i64 gp : gaps)
      if (((gp % nn) + nn) % nn == (i64)k) return MEMBER_HELD;
  }
  if (id < 1 || id >= ENEMY_IDS) return MEMBER_NO_ROOM;
  if (kind == EV_ELITE) {
    u32 elites = 0;
    for (const enemy_slot& e : g->enemy_slot)
      if (e.type != 0 && (e.flags & EF_ELITE) && !(e.flags & EF_DEAD)) elites++;
    // At most four live elites; a fifth drops the job.
    if (elites > 3) return MEMBER_NO_ROOM;
  }
  member_result room = kind == EV_BOSS ? boss_room(g) : member_room(g);
  if (room != MEMBER_PLACED) return room;
  f32 x, y;
  // Spreads members evenly on a circle; n = 0 is guarded to avoid dividing by zero.
  const f32 ang = k_two_pi * (f32)k / (f32)(n ? n : 1);
  // Each NG+ level adds 10%, used only for swarm speed below.
  f32 ng = 1.0f + 0.1f * (f32)g->ng_plus;
  switch (kind) {
    case EV_BOSS: {
      // Takes only the direction toward a fresh offscreen point, then sets the boss 360 px from
      // the player that way; a zero direction falls back to +x.
      point_ahead(g, &x, &y);
      f32 ux = x - g->x, uy = y - g->y;
      unit(&ux, &uy);
      if (ux == 0.0f && uy == 0.0f) ux = 1.0f;
      x = g->x + ux * 360.0f;
      y = g->y + uy * 360.0f;
      break;
    }
    case EV_FLOCK: {
      // A FLOCK is a line across its side, members 10 px apart about the centre, each jittered up
      // to 6 px along the side direction.
      f32 o = ((f32)k - ((f32)n - 1.0f) / 2.0f) * 10.0f;
      f32 along = rng_float(&g->spawn_rng) * 12.0f - 6.0f;
      x = j->start_x + -dy * o + dx * along;
      y = j->start_y + dx * o + dy * along;
      break;
    }
    case EV_SWARM: {
      if (rill_swarm) {
        const u32 lane_len = rill_lane_length(n);
        // The three RILL lanes sit at -110, 0 and 110 px across the side direction.
        f32 o = ((f32)(k / lane_len) - 1.0f) * 110.0f;
        x = j->start_x + -dy * o;
        y = j->start_y + dx * o;
      } else {
        // Other swarms form rows of 8, 14 px apart across the side direction. Each further row of
        // 8 starts 14 px further out along it.
        f32 o = ((f32)(k % 8) - 3.5f) * 14.0f, out = (f32)(k / 8) * 14.0f;
        x = j->start_x + -dy * o + dx * out;
        y = j->start_y + dx * o + dy * out;
      }
      break;
    }
    case EV_RING:
      // RING, FIELD and PACK members circle the job's start point at radii of 260, 200 and 300 px.
      x = j->start_x + 260.0f * fast_cos(ang);
      y = j->start_y + 260.0f * fast_sin(ang);
      break;
    case EV_FIELD:
      x = j->start_x + 200.0f * fast_cos(ang);
      y = j->start_y + 200.0f * fast_sin(ang);
      break;
    case EV_PACK:
      x = j->start_x + 300.0f * fast_cos(ang);
      y = j->start_y + 300.0f * fast_sin(ang);
      break;
    default: point_ahead(g, &x, &y); break;
  }
  i32 s = enemy_spawn(g, id, x, y);
  if (s < 0) return MEMBER_NO_ROOM;
  enemy_slot* e = &g->enemy_slot[s];
  // Counts the capped type at once, so the next draw in this tick already sees it.
  caps_note(g, caps, id);
  switch (kind) {
    case EV_BOSS: enemy_make_boss(g, (u32)s); break;
    case EV_ELITE: enemy_make_elite(g, (u32)s); break;
    case EV_FLOCK: {
      e->flags |= EF_EVENT;
      // A FLOCK member's velocity aims at the player's position when the job was queued.
      f32 vx = j->aim_x - e->x, vy = j->aim_y - e->y;
      unit(&vx, &vy);
      e->p0 = vx * e->speed;
      e->p1 = vy * e->speed;
      break;
    }
    case EV_SWARM: {
      e->flags |= EF_EVENT;
      f32 vx = j->aim_x, vy = j->aim_y;
      unit(&vx, &vy);
      // Swarms move at a fixed speed along the lane direction: 100 px/s for RILLs and 110 px/s for
      // others, both scaled by ng.
      f32 v = rill_swarm ? 100.0f * ng : 110.0f * ng;
      e->p0 = vx * v;
      e->p1 = vy * v;
      break;
    }
    case EV_RING:
      e->flags |= EF_EVENT | EF_FADE;
      e->aux = 0.6f;
      // Ring members keep the ring's centre in p0 and p1.
      e->p0 = j->start_x;
      e->p1 = j->start_y;
      break;
    case EV_FIELD:
      e->flags |= EF_FADE;
      e->aux = 0.6f;
      break;
    case EV_PACK:
      e->flags |= EF_EVENT;
      // PACK members' fuse is staggered by 0.4 s per member index.
      e->fuse = 0.4f * (f32)k;
      break;
    default: break;
  }
  return MEMBER_PLACED;
}

// Members held back (ring gaps, tide members over their type's cap) cost no
// budget, so a damaged restored count could hold one tick for minutes. No
// schedule holds back more than four rings of six gaps in a tick.
enum { HELD_MEMBERS_PER_TICK = 64 };

// Runs the head jobs within the placement budget. Returns true when the
// director stops for this tick (a wait, a pause, the budget spent, or the
// held-back members of this tick used up).
static bool run_jobs(game_state* g, f32 dt, i32* budget, i32 caps[4]) {
  // A single allowance across all jobs this tick, so held members can't loop the tick without end.
  i32 held_left = HELD_MEMBERS_PER_TICK;
  while (jobs_in_use(g) > 0) {
    if (*budget <= 0) return true;
    night_job* j = &g->night_job[0];
    // Tide jobs (tide intros, crossings and RILL swarms) pause while stasis runs, and every job
    // queued behind them waits too.
    bool tide = j->kind == EV_TIDE_INTRO || j->kind == EV_CROSSING || (j->kind == EV_SWARM && j->id == EN_RILL);
    if (tide && g->stasis > 0.0f) return true;
    // A job's wait counts down; any time left stops the whole tick, so only the head job's timer
    // runs.
    if (j->timer > 0.0f) {
      j->timer -= dt;
      if (j->timer < 0.0f) j->timer = 0.0f;
      if (j->timer > 0.0f) return true;
    }
    bool dropped = false;
    while (j->done < j->count && *budget > 0) {
      u32 k = j->done;
      // The cost is the change in alive, so a KNOT pair costs 2, and a member that placed nothing
      // still costs 1.
      i64 alive_before = g->alive;
      f32 wait = 0.0f;
      member_result r = place_member(g, j, k, caps, &wait);
      // WAIT leaves done unchanged, so this member is retried next tick.
      if (r == MEMBER_WAIT) return true;
      j->done += 1;
      if (r == MEMBER_HELD) {
        if (wait > 0.0f) j->timer = wait;
        // Held members set a wait too, e.g. a capped KNOT in a crossing still leaves its 2.2 s
        // gap.
        if (--held_left <= 0 && j->done < j->count) return true;
      } else {
        i64 cost = (i64)g->alive - alive_before;
        *budget -= (i32)(cost < 1 ? 1 : cost);
        if (r == MEMBER_NO_ROOM) {
          // The wait this member would have started still holds the queue
          // back: the next job only goes on in this tick without one.
          drop_head_job(g);
          if (wait > 0.0f) return true;
          dropped = true;
          break;
        }
        if (wait > 0.0f) j->timer = wait;
      }
      // A wait set by this member stops the tick unless it was the job's last member.
      if (j->done < j->count && j->timer > 0.0f) return true;
    }
    // After a drop with no wait, the next job runs in the same tick on the remaining budget.
    if (dropped) continue;
    if (j->done >= j->count) {
      drop_head_job(g);
      continue;
    }
    return true;  // budget spent; the job goes on next tick
  }
  return false;
}

static void place_lantern(game_state* g) {
  // Tries up to 8 spots 350 to 600 px from the player and keeps the one farthest from its nearest
  // live lantern. It stops early at 200 px clear (40000 = 200²). With no lanterns standing, every
  // score is 1e30, so the first spot is taken.
  f32 best_x = 0.0f, best_y = 0.0f, best = -1.0f;
  for (int c = 0; c < 8; c++) {
    f32 a = rng_float(&g->spawn_rng) * k_two_pi;
    f32 d = 350.0f + rng_float(&g->spawn_rng) * 250.0f;
    f32 x = g->x + d * fast_cos(a), y = g->y + d * fast_sin(a);
    f32 score = 1e30f;
    for (const enemy_slot& e : g->enemy_slot) {
      if (e.type != EN_LANTERN || (e.flags & EF_DEAD)) continue;
      f32 dx = x - e.x, dy = y - e.y, d2 = dx * dx + dy * dy;
      if (d2 < score) score = d2;
    }
    if (score > best) {
      best = score;
      best_x = x;
      best_y = y;
    }
    if (score >= 40000.0f) break;
  }
  enemy_spawn(g, EN_LANTERN, best_x, best_y);
}

// Returns null for kinds with no banner, such as LANTERNS and BOSS; bosses get a title card
// instead.
static const char* banner_text(u32 kind, u32 id) {
  switch (kind) {
    case EV_FLOCK: return "WISP FLOCK";
    case EV_SWARM:
      return id == EN_MOTH ? "MOTH CLOUD"
             : id == EN_HARRIER ? "HARRIER FLIGHT"
             : id == EN_RILL ? "RETURN CURRENT"
             : id == EN_GULLET ? "WINDFALL"
                               : "GNAT SWARM";
    case EV_RING: return "RING OF NIGHT";
    case EV_FIELD: return id == EN_CINDER ? "CINDER FIELD" : "BLOOD RING";
    case EV_ELITE: return "ELITE";
    case EV_PACK: return id == EN_RUNNER ? "THE TRELLIS" : "PACK HUNT";
    case EV_TIDE_INTRO: return id == EN_SIPHON ? "SIPHON" : id == EN_KNOT ? "KNOT" : "CHORISTER";
    case EV_CROSSING: return "THE CROSSING";
    default: return nullptr;
  }
}

static const char* boss_card(u32 id) {
  switch (id) {
    case EN_WARDEN: return "WARDEN";
    case EN_PALE_STAG: return "THE PALE STAG";
    case EN_RED_MOON: return "THE RED MOON";
    case EN_LOW_BELL: return "THE LOW BELL";
    case EN_FRUITBEARER: return "THE FRUITBEARER";
    // Any other boss id gets the HOLLOW KING card.
    default: return "HOLLOW KING";
  }
}

// One director tick runs in a fixed order. Rows are announced, and announced rows are started at
// their times. Lanterns are topped up. Trickle debt is stepped. Queued jobs run, and the remaining
// budget of 24 spawns goes to the trickle. no_director, legacy and stress runs skip the schedule.
void night_director_tick(game_state* g, f32 dt) {
  const u32 night = g->stage;
  if (night == 4) root_formation_tick(g, dt);
  // With no_director set and jobs still queued, the tick drains them; no trickle debt is added.
  if (g->no_director && jobs_in_use(g) == 0) return;
  if (g->ev_ann > NIGHT_EVENT_ROWS) g->ev_ann = NIGHT_EVENT_ROWS;  // a damaged restore
  if (g->ev_next > g->ev_ann) g->ev_next = g->ev_ann;
  const i32 m = minute_now(g);
  const night_event* T = night_schedule(night);

  if (!g->no_director && !g->legacy && !g->stress) {
    // Sided rows and bosses are announced lead seconds before their start time, twice as early in
    // QUICK runs.
    const f32 lead = g->run_mode == RUN_QUICK ? 3.0f : 1.5f;
    while (g->ev_ann < NIGHT_EVENT_ROWS) {
      const night_event* row = &T[g->ev_ann];
      bool sided = row->kind == EV_FLOCK || row->kind == EV_SWARM || row->kind == EV_TIDE_INTRO ||
                   row->kind == EV_CROSSING || (row->kind == EV_PACK && night == 4);
      bool early = sided || row->kind == EV_BOSS;
      if (!(g->tl >= (early ? row->time - lead : row->time))) break;
      // The side is drawn at announce time and kept in ev_side, so the start uses the same side;
      // (draw * 4) >> 32 gives 0..3.
      g->ev_side[g->ev_ann] = sided ? (u32)(((u64)rng_next(&g->spawn_rng) * 4) >> 32) : 0u;
      if (row->kind == EV_BOSS) {
        show_title_card(g, boss_card(row->id), nullptr, 81);
      } else if (const char* text = banner_text(row->kind, row->id)) {
        show_banner(g, text);
      }
      g->ev_ann += 1;
    }
    // Only rows already announced can start, each at its own time; several may start in one tick.
    while (g->ev_next < g->ev_ann && g->tl >= T[g->ev_next].time) {
      const night_event* row = &T[g->ev_next];
      night_event_start(g, row->kind, row->id, row->count, g->ev_side[g->ev_next]);
      g->ev_next += 1;
    }
    // While fewer than 3 lanterns stand, one is placed every 20 s; the timer resets whenever 3 or
    // more stand.
    if (count_live_type(g, EN_LANTERN) < 3) {
      g->lantern_t += dt;
      if (g->lantern_t >= 20.0f) {
        g->lantern_t = 0.0f;
        place_lantern(g);
      }
    } else {
      g->lantern_t = 0.0f;
    }
  }

  i32 target = night_target(night, m);
  f32 interval = night_interval(night, m);
  // A live boss halves the trickle target; stress runs halve the interval instead.
  if (boss_alive(g) && !g->stress) target /= 2;
  if (g->stress) interval *= 0.5f;
  // While the next row to start is an announced boss, the trickle neither gains debt nor spawns.
  const bool boss_lead = g->ev_next < g->ev_ann && T[g->ev_next].kind == EV_BOSS;
  bool no_trickle = false;
  // On night 3 the trickle stops while any job is queued: the debt is cleared and the timer is
  // held at a full interval.
  if (night == 3 && !g->legacy && jobs_in_use(g) > 0) {
    g->spawn_debt = 0;
    g->dir_timer = interval;
    no_trickle = true;
  } else if (!boss_lead && !g->no_director) {
    g->dir_timer -= dt;
    if (g->dir_timer <= 0.0f) {
      g->dir_timer += interval;
      // If dt overran a whole interval, the timer restarts rather than staying negative, so at
      // most one debt step is added per tick.
      if (g->dir_timer <= 0.0f) g->dir_timer = interval;
      g->spawn_debt += night_debt_step(target, g->alive, g->spawn_debt);
    }
  }

  i32 caps[4] = {0, 0, 0, 0};
  if (jobs_in_use(g) > 0 || g->spawn_debt > 0) live_caps(g, caps);
  // 24 placements per tick, shared by the jobs first and then the trickle.
  i32 budget = 24;
  if (run_jobs(g, dt, &budget, caps)) return;
  if (boss_lead || no_trickle) return;

  while (budget > 0) {
    if (g->spawn_debt == 0) break;
    // At the cap the whole debt is cleared rather than carried.
    if (g->alive >= ENEMY_ALIVE_CAP) {
      g->spawn_debt = 0;
      break;
    }
    // Legacy runs trickle SHADEs only.
    u32 type = g->legacy ? (u32)EN_SHADE : enemy_pick_type(g, (u32)m, caps);
    if (type == 0) {
      g->spawn_debt = 0;
      break;
    }
    u32 x = rng_next(&g->spawn_rng);
    f32 px, py;
    // The top bit of a fresh draw picks the first argument of spawn_point_offscreen, 1 or 0, about
    // evenly.
    spawn_point_offscreen(g, (x >> 31) == 0 ? 1u : 0u, enemy_used_points.pt, enemy_used_points.n, &px, &py);
    enemy_used_add(px, py);
    // A KNOT pair settles two debt and two budget when both spawn, and one of each otherwise.
    if (type == EN_KNOT) {
      u32 before = g->alive;
      knot_pair_spawn(g, px, py, g->x - px, g->y - py);
      g->spawn_debt -= 1;
      if (g->alive == before + 2) {
        budget -= 2;
        if (g->spawn_debt > 0) g->spawn_debt -= 1;
      } else {
        budget -= 1;
      }
      continue;
    }
    // A failed spawn clears the debt.
    if (enemy_spawn(g, type, px, py) < 0) {
      g->spawn_debt = 0;
      break;
    }
    g->spawn_debt -= 1;
    caps_note(g, caps, type);
    budget -= 1;
  }
}

// ---- Bosses and ECLIPSE ---------------------------------------------------------

static void boss_summon(game_state* g, f32 bx, f32 by, u32 type, int n, f32 radius, f32 step) {
  // Summons up to n enemies at radius around the boss, at angles step·k from 0. It stops at the
  // cap or at the first failed spawn, and each success is counted in summons.
  for (int k = 0; k < n; k++) {
    if (g->alive >= ENEMY_ALIVE_CAP) break;
    f32 a = step * (f32)k;
    if (enemy_spawn(g, type, bx + radius * fast_cos(a), by + radius * fast_sin(a)) < 0) break;
    g->summons += 1;
  }
}

static void ember_burst(game_state* g, f32 x, f32 y, int n, f32 step, f32 start) {
  for (int k = 0; k < n; k++) {
    f32 a = start + step * (f32)k;
    // Embers fan out at 120 px/s from start, step radians apart.
    spawn_ember(g, x, y, 120.0f * fast_cos(a), 120.0f * fast_sin(a));
  }
}

// What ends a wind-up: a charge held in state 2, or strikes.
enum boss_strike : u32 { STRIKE_CHARGE = 0, STRIKE_SLAM = 1, STRIKE_EMBERS = 2 };

// One row per pattern boss; every row runs the same machine over the slot
// fields listed beside enemy_slot. Summons come every `summon_every` s and an
// action every `action_every` s. An action is a wind-up, then either a charge
// or `strikes` strikes `strike_gap` s apart, the first at once; a strike is a
// slam or a burst of embers, each further strike of an action is turned by
// `strike_turn`, and an action of bursts counts one volley.
struct boss_pattern {
  u32 type;
  u32 summon;         // enemy id; 0 = the night's own (THE WARDEN's)
  u32 summon_count;
  f32 summon_radius;  // px
  f32 summon_step;    // radians between summons, the first at angle 0
  f32 summon_every;   // s, added to p1
  f32 action_every;   // s, added to p0
  f32 windup;         // s
  u32 aims;           // 1: the direction to the player is locked in (kbx, kby) at the wind-up
  u32 strike;         // boss_strike
  f32 hold;           // s of a charge
  u32 strikes;
  f32 strike_gap;     // s
  u32 embers;         // embers a burst, at 120 px/s
  f32 ember_step;     // radians between embers
  f32 odd_start;      // first ember's angle on an odd volley (0 on an even one)
  f32 strike_turn;    // radians
};

// For example, the WARDEN summons 6 of the night's own type on an 80 px circle every 10 s and
// slams every 5 s after a 0.8 s wind-up. THE RED MOON strikes 3 bursts of 8 embers 0.3 s apart,
// each turned π/8 from the last.
static const boss_pattern boss_patterns[] = {
    {EN_WARDEN, 0, 6, 80.0f, k_pi / 3.0f, 10.0f, 5.0f, 0.8f, 0, STRIKE_SLAM, 0.0f, 1, 0.0f, 0, 0.0f, 0.0f, 0.0f},
    {EN_HOLLOW_KING, EN_GNAT, 12, 120.0f, k_pi / 6.0f, 4.0f, 6.0f, 0.45f, 0, STRIKE_EMBERS, 0.0f, 1, 0.0f, 16,
     k_pi / 8.0f, k_pi / 16.0f, 0.0f},
    {EN_PALE_STAG, EN_HOUND, 4, 140.0f, k_pi / 2.0f, 12.0f, 7.0f, 0.9f, 1, STRIKE_CHARGE, 1.15f, 0, 0.0f, 0, 0.0f,
     0.0f, 0.0f},
    {EN_RED_MOON, EN_REVENANT, 6, 100.0f, k_pi / 3.0f, 12.0f, 7.0f, 0.6f, 0, STRIKE_EMBERS, 0.0f, 3, 0.3f, 8,
     k_pi / 4.0f, 0.5f, k_pi / 8.0f},
};

// Null for bosses with no row; boss_tick steps LOW_BELL separately and leaves the others here
// idle.
static const boss_pattern* boss_pattern_of(u32 type) {
  for (const boss_pattern& b : boss_patterns)
    if (b.type == type) return &b;
  return nullptr;
}

// One strike of an action; fuse holds the strikes left, this one included.
static void boss_strike_next(game_state* g, enemy_slot* e, const boss_pattern* b) {
  // strikes minus fuse is this strike's index, 0 for the first; e.g. THE RED MOON's second strike
  // has fuse 2, so it is turned π/8.
  const f32 offset = ((f32)b->strikes - e->fuse) * b->strike_turn;
  if (b->strike == STRIKE_SLAM) {
    spawn_ring_limited(g, 4, 1, 0xFF3040, -1, e->x, e->y, 150.0f, 0.3f, 14.0f);
    g->slams += 1;
  } else {
    // The volley count's parity picks odd_start, so bursts alternate their starting angle.
    ember_burst(g, e->x, e->y, (int)b->embers, b->ember_step, ((g->volleys & 1u) ? b->odd_start : 0.0f) + offset);
  }
  e->fuse -= 1.0f;
  // aux now times the gap to the next strike.
  e->aux = b->strike_gap;
  // After the last strike the boss goes back to idle; only ember actions count a volley.
  if (e->fuse <= 0.0f) {
    e->state = 0;
    e->aux = 0.0f;
    e->fuse = 0.0f;
    if (b->strike == STRIKE_EMBERS) g->volleys += 1;
  }
}

// p1 times summons and p0 times actions, both counting down. State 0 is idle, 1 is the wind-up,
// and 2 is the charge hold or the strike series, with aux counting down the current stage. Summons
// run in every state.
static void boss_pattern_tick(game_state* g, enemy_slot* e, const boss_pattern* b, f32 dt) {
  static const u32 night_summons[NIGHTS] = {EN_SHADE, EN_MOTH, EN_FLICKER, EN_RILL, EN_GULLET};
  e->p0 -= dt;
  e->p1 -= dt;
  const f32 bx = e->x, by = e->y;
  if (e->p1 <= 0.0f) {
    // Adding the period, rather than setting it, keeps summons on schedule after a long tick.
    e->p1 += b->summon_every;
    // A summon of 0 takes the night's own type, with the stage held to the table.
    const u32 type = b->summon ? b->summon : night_summons[g->stage < NIGHTS ? g->stage : 0];
    boss_summon(g, bx, by, type, (int)b->summon_count, b->summon_radius, b->summon_step);
  }
  if (e->state == 0) {
    if (e->p0 > 0.0f) return;
    e->p0 += b->action_every;
    e->state = 1;
    e->aux = b->windup;
    if (b->aims) {
      f32 ux = g->x - bx, uy = g->y - by;
      // A boss standing on the player aims along +x.
      if (ux == 0.0f && uy == 0.0f) ux = 1.0f;
      unit(&ux, &uy);
      e->kbx = ux;
      e->kby = uy;
    }
    return;
  }
  e->aux -= dt;
  if (e->aux > 0.0f) return;
  // A charge's wind-up leads to state 2 for hold seconds, then back to idle with no strike.
  if (e->state == 1 && b->strike == STRIKE_CHARGE) {
    e->state = 2;
    e->aux = b->hold;
  } else if (e->state == 1) {
    e->state = 2;
    // The first strike lands as soon as the wind-up ends.
    e->fuse = (f32)b->strikes;
    boss_strike_next(g, e, b);
  } else if (b->strike == STRIKE_CHARGE) {
    e->state = 0;
    e->aux = 0.0f;
  } else {
    boss_strike_next(g, e, b);
  }
}

void boss_tick(game_state* g, f32 dt) {
  // Stasis freezes every boss timer.
  if (g->stasis > 0.0f) return;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    enemy_slot* e = &g->enemy_slot[s];
    if (!enemy_is_boss_id(e->type) || (e->flags & EF_DEAD)) continue;
    // LOW_BELL has its own stepper and no pattern row.
    if (e->type == EN_LOW_BELL) {
      low_bell_step(g, s, dt);
      continue;
    }
    if (const boss_pattern* b = boss_pattern_of(e->type)) boss_pattern_tick(g, e, b, dt);
  }
}

void eclipse_spawn(game_state* g) {
  f32 dx = g->face_x, dy = g->face_y;
  // Spawned 400 px behind the player, opposite its facing; a zero facing counts as +x.
  if (dx == 0.0f && dy == 0.0f) dx = 1.0f;
  unit(&dx, &dy);
  i32 s = enemy_spawn(g, EN_ECLIPSE, g->x - 400.0f * dx, g->y - 400.0f * dy);
  if (s < 0) return;
  enemy_make_boss(g, (u32)s);
  g->eclipses_spawned += 1;
}
