/*
 * Builds two FNV-1a 64 fingerprints of a game_state by hashing fixed byte stretches of the record
 * in a fixed order. Most of the record is always hashed, with the four night-job timer words cut
 * out. The meta, NG, achievement, clear and tail stretches join only when a test finds something
 * in them, so zero stretches leave the value unchanged. The offsets are checked against the real
 * layout at compile time.
 */
#include "game/state_hash.h"

#include "platform/file_store.h"

namespace {

// The last word of each night job (its timer) and the tail from enemy_ext
// on are hashed apart, only when non-zero.
const u32 job_timer_at[4] = {66768, 66808, 66848, 66888};
// Byte offsets into game_state; the static_asserts below fail the build if the layout moves any of
// them. MAIN_END equals TAIL_AT, so the main stretch stops where the tail begins.
enum : u32 {
  TAIL_AT = 88236, TAIL_END = 168004, MAIN_END = 88236, SERIAL_AT = 1036,
  META_A_AT = 296, META_B_AT = 424, SEEN_AT = 552, NG_META_AT = 560, ACH_AT = 568, HI_AT = 576,
  STAGE_AT = 592, NG_AT = 604, CLEAR_AT = 612, LATE_END = 620,
};
static_assert(offsetof(game_state, night_job[0].timer) == 66768);
static_assert(offsetof(game_state, night_job[3].timer) == 66888);
static_assert(offsetof(game_state, enemy_ext) == TAIL_AT);
static_assert(sizeof(game_state) == TAIL_END);
static_assert(offsetof(game_state, meta.best_night[0]) == META_A_AT);
static_assert(offsetof(game_state, meta.best_night[2]) == META_B_AT);
static_assert(offsetof(game_state, meta.enemy_seen) == SEEN_AT);
static_assert(offsetof(game_state, meta.meta_ng_plus) == NG_META_AT);
static_assert(offsetof(game_state, meta.ach_pin) == ACH_AT);
static_assert(offsetof(game_state, meta.enemy_seen_hi) == HI_AT);
static_assert(offsetof(game_state, stage) == STAGE_AT);
static_assert(offsetof(game_state, ng_plus) == NG_AT);
static_assert(offsetof(game_state, no_nova_clear) == CLEAR_AT);
static_assert(offsetof(game_state, snap.snap_serial) == SERIAL_AT);

const u8* bytes_of(const game_state* g) { return (const u8*)g; }

// Needs from <= to; the u32 length would wrap otherwise.
u64 hash_range(u64 h, const game_state* g, u32 from, u32 to) { return fnv1a64(h, bytes_of(g) + from, to - from); }

int any_set(const game_state* g, u32 from, u32 to) {
  const u8* b = bytes_of(g);
  for (u32 i = from; i < to; i++)
    if (b[i]) return 1;
  return 0;
}

// [from, to) with the job timers left out.
u64 hash_without_timers(u64 h, const game_state* g, u32 from, u32 to) {
  u32 at = from;
  for (u32 timer : job_timer_at) {
    // Relies on job_timer_at being ascending. For 620..88236 this hashes 620..66768, 66772..66808,
    // 66812..66848, 66852..66888 and 66892..88236. Timers wholly before `at` or at or after `to`
    // are skipped.
    if (timer + 4 <= at || timer >= to) continue;
    h = hash_range(h, g, at, timer);
    at = timer + 4;
  }
  return hash_range(h, g, at, to);
}

int timers_or_tail_set(const game_state* g) {
  for (u32 timer : job_timer_at)
    if (any_set(g, timer, timer + 4)) return 1;
  return any_set(g, TAIL_AT, TAIL_END);
}

u64 hash_timers_and_tail(u64 h, const game_state* g) {
  for (u32 timer : job_timer_at) h = hash_range(h, g, timer, timer + 4);
  return hash_range(h, g, TAIL_AT, TAIL_END);
}

}  // namespace

u64 bench_state_hash(const game_state* g) {
  u64 h = FNV1A64_BASIS;
  h = hash_range(h, g, 0, META_A_AT);
  h = hash_without_timers(h, g, LATE_END, MAIN_END);
  // The test also looks at 560..568 and 604..612, but this block hashes only 296..424, 552..560
  // and 592..604.
  if (any_set(g, META_A_AT, META_B_AT) || any_set(g, SEEN_AT, ACH_AT) || any_set(g, STAGE_AT, CLEAR_AT)) {
    h = hash_range(h, g, META_A_AT, META_B_AT);
    h = hash_range(h, g, SEEN_AT, NG_META_AT);
    h = hash_range(h, g, STAGE_AT, NG_AT);
  }
  if (g->meta.meta_ng_plus || g->meta.ng_cleared || g->ng_plus || g->ng_ask) {
    h = hash_range(h, g, NG_META_AT, ACH_AT);
    h = hash_range(h, g, NG_AT, CLEAR_AT);
  }
  if (g->meta.ach_pin || g->meta.ach_orbs) h = hash_range(h, g, ACH_AT, HI_AT);
  // A cleared run with zero novas expects 1. A record holding the expected value adds nothing.
  u32 expected_clear = (g->cleared && g->novas == 0) ? 1u : 0u;
  if (g->no_nova_clear != expected_clear || g->ach_from_results) h = hash_range(h, g, CLEAR_AT, LATE_END);
  // One test joins all four stretches, so a single non-zero timer also brings in the meta-B and hi
  // bytes, zeros included.
  if (any_set(g, META_B_AT, SEEN_AT) || any_set(g, HI_AT, STAGE_AT) || timers_or_tail_set(g)) {
    h = hash_range(h, g, META_B_AT, SEEN_AT);
    h = hash_range(h, g, HI_AT, STAGE_AT);
    h = hash_timers_and_tail(h, g);
  }
  return h;
}

u64 bench_run_hash(const game_state* g) {
  static const u8 zero_serial[4] = {0, 0, 0, 0};
  u64 h = FNV1A64_BASIS;
  h = hash_without_timers(h, g, GAME_RUN_PART_AT, SERIAL_AT);
  // Four zero bytes take the serial's place, so runs that differ only in serial hash alike and the
  // byte count stays the same.
  h = fnv1a64(h, zero_serial, 4);
  h = hash_without_timers(h, g, SERIAL_AT + 4, MAIN_END);
  if (g->ng_plus) h = hash_range(h, g, NG_AT, NG_AT + 4);
  if (timers_or_tail_set(g)) h = hash_timers_and_tail(h, g);
  return h;
}
