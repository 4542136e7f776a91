/*
 * Moves a finished run's results into the lasting meta_progress record, at most once per run
 * serial. meta_commit_run reads the game_state and updates, in order: the cleared-night masks, the
 * lights that saw dawn, gold and lifetime stats, the per-night bests, and the finds. It then sets
 * one bit per passed test and pays each newly earned achievement once, by unlock or by gold. Last,
 * it settles the serials so that a later call with the same serial returns early. meta_bank_run
 * goes through the same serial check for gold alone, and the mask, time and best helpers are read
 * by the achievement display.
 */
#include "progress/banking.h"

#include "game/rings.h"
#include "game/game_state.h"
#include "progress/catalogue.h"
#include "progress/meta_progress.h"

enum : u32 {
  ACH_DAWN = 4, ACH_LONG_COLD = 24, ACH_BLOOD_MOON = 26, NG_PLUS_LAST = 98, LATER_NIGHTS_FROM = 3,
  STANDARD = 0, FIRST_NIGHTS = 3, NIGHTS = 5,
};

// With unsigned wrap, a + b is smaller than a exactly when the add overflowed, so the result
// sticks at the top: 0xFFFFFFF0 + 0x20 gives 0xFFFFFFFF, not 0x10.
static u32 add_sat(u32 a, u32 b) { return a + b < a ? 0xFFFFFFFFu : a + b; }
static u32 max_u32(u32 a, u32 b) { return a > b ? a : b; }

// Clears the pending entry once the run it stands for is banked.
static void settle_serials(meta_progress* m, u32 serial) {
  // Every serial up to this one now counts as paid.
  m->banked = serial;
  // The pending entry is dropped only when it belongs to this serial or an earlier one, so a
  // pending run with a later serial survives.
  if (m->pending && m->pending_serial <= serial) {
    m->pending = 0;
    m->pending_serial = 0;
    m->pending_gold = 0;
  }
  // serial is kept above banked, so the next run gets a serial that has not been banked yet.
  if (m->serial <= serial) m->serial = meta_next_serial(serial);
}

void meta_bank_run(meta_progress* m, u32 serial, u32 gold) {
  // A serial at or below banked was already paid; returning here keeps its gold from being added
  // twice.
  if (m->banked >= serial) return;
  m->meta_gold = meta_add_gold(m->meta_gold, gold);
  settle_serials(m, serial);
}

u32 nights_cleared_mask(const meta_progress* m) {
  u32 mask;
  if (m->meta_ng_plus > 0) {
    mask = m->ng_cleared;
  } else {
    // Outside NEW GAME+, standard clears of nights 3 and 4 (0x18) count, and the achievements
    // DAWN, THE LONG COLD and BLOOD MOON count for nights 0, 1 and 2. For example, ach bit 24
    // alone gives mask bit 1.
    mask = m->ng_cleared | (m->standard_clears & 0x18u) | ((m->ach >> ACH_DAWN) & 1u) |
           (((m->ach >> ACH_LONG_COLD) & 1u) << 1) | (((m->ach >> ACH_BLOOD_MOON) & 1u) << 2);
  }
  return mask & META_NIGHTS_MASK;
}

u32 new_game_plus_ready(const meta_progress* m) {
  // Ready only while the NEW GAME+ level is at most 98 and every bit of META_NIGHTS_MASK is
  // cleared.
  return m->meta_ng_plus <= NG_PLUS_LAST && nights_cleared_mask(m) == META_NIGHTS_MASK ? 1u : 0u;
}

u32 seconds_to_u32(double s) {
  // !(s > 0.0) catches zero, negatives and NaN in one test, because every comparison with NaN is
  // false.
  if (!(s > 0.0)) return 0;
  // Values at or above the u32 range would make the cast undefined, so they are clamped first.
  if (s >= 4294967295.0) return 0xFFFFFFFFu;
  return (u32)s;
}

u32 run_end_seconds(const game_state* g) {
  // run_mode 1 doubles the clock, so a QUICK run ending at 150 s counts as 300 s and passes the
  // 5:00 test.
  return seconds_to_u32((double)g->t_end * (g->run_mode == 1 ? 2.0 : 1.0));
}

static u32* best_entry(meta_progress* m, u32 night, u32 light, u32 duration) {
  // Night 0 lives in best and nights 1..4 in best_night[night - 1]. Nothing is checked here:
  // callers must keep night < 5, light < 4 and duration < 2.
  return night == 0 ? m->best[light][duration] : m->best_night[night - 1][light][duration];
}

u32 meta_best_seconds(const meta_progress* m, u32 night, u32 light, u32 duration) {
  if (night >= NIGHTS || light > 3 || duration > 1) return 0;
  // The const is cast away only to share best_entry; this path only reads.
  return best_entry((meta_progress*)m, night, light, duration)[0];
}

u32 meta_standard_dawn_nights(const meta_progress* m) {
  u32 mask = 0;
  for (u32 n = 0; n < FIRST_NIGHTS; n++)
    for (u32 l = 0; l < 4; l++)
      if (meta_best_seconds(m, n, l, STANDARD) >= META_DAWN_SECONDS) mask |= 1u << n;
  return mask;
}

static u32 weapon_evolved_mask(const game_state* g) {
  u32 mask = 0;
  for (const weapon_slot& w : g->weapon_slot)
    if (w.id >= 0 && w.id < 8 && w.evolved) mask |= 1u << w.id;
  return mask;
}

static u32 popcount4(u32 v) { return (v & 1u) + ((v >> 1) & 1u) + ((v >> 2) & 1u) + ((v >> 3) & 1u); }

void meta_commit_run(meta_progress* m, const game_state* g, u32* new_bits, u32* reward_gold) {
  *new_bits = 0;
  *reward_gold = 0;
  u32 serial = g->snap.snap_serial;
  // An already banked serial returns with both outputs zero and the record untouched.
  if (serial <= m->banked) return;

  u32 secs = run_end_seconds(g);
  // An orb above 3 is treated as light 0, so it stays within the four lights of the best tables
  // and the 1u << orb bit.
  u32 orb = g->orb > 3 ? 0 : g->orb;
  u32 night = g->stage;  // restored bytes: checked before any table use
  u32 duration = g->run_mode == 1 ? 1u : 0u;
  int standard = duration == STANDARD;
  int cleared = g->cleared != 0;
  int known_night = night < NIGHTS;
  // A run counts for NEW GAME+ only when it is STANDARD and its level equals the record's current
  // level.
  int ng_run = g->ng_plus != 0 && g->ng_plus == m->meta_ng_plus && standard;

  // 1. The cleared night.
  if (cleared && known_night) {
    u32 bit = 1u << night;
    // Clears of nights 0..2 reach ng_cleared only here; their normal clears show in
    // nights_cleared_mask through achievements. Later nights also set restored_chapters and, on
    // STANDARD, standard_clears.
    if (night < LATER_NIGHTS_FROM) {
      if (ng_run) m->ng_cleared |= bit;
    } else {
      m->restored_chapters |= bit;
      if (standard) m->standard_clears |= bit;
      if (ng_run) m->ng_cleared |= bit;
    }
  }
  // 2. Lights that saw dawn.
  m->ach_orbs |= meta_lights_with_dawn(m) | (cleared ? 1u << orb : 0u);
  // 3. Gold and lifetime stats.
  m->meta_gold = meta_add_gold(m->meta_gold, g->gold);
  m->life_kills = add_sat(m->life_kills, g->kills);
  m->runs = add_sat(m->runs, 1);
  if (cleared) m->clears = add_sat(m->clears, 1);
  // best_t and best_lv are kept as separate maxima, so they may come from different runs.
  m->best_t = max_u32(m->best_t, secs);
  m->best_lv = max_u32(m->best_lv, g->level);
  // 4. The night's best for this light and mode.
  if (known_night) {
    // e[0] holds seconds and e[1] the level, each maximised on its own.
    u32* e = best_entry(m, night, orb, duration);
    e[0] = max_u32(e[0], secs);
    e[1] = max_u32(e[1], g->level);
  }
  // 5. Finds and tips.
  for (const weapon_slot& w : g->weapon_slot)
    if (w.id >= 0 && w.id < 8) m->found |= (1u << w.id) | (w.evolved ? 1u << (8 + w.id) : 0u);
  // Passive ids 8..20 land on found bits 16..28, after the weapon bits 0..7 and the evolved-weapon
  // bits 8..15.
  for (const passive_slot& p : g->passive_slot)
    if (p.id >= 8 && p.id <= 20) m->found |= 1u << (8 + p.id);
  m->meta_tips |= g->tips;

  // 6. The tests.
  u32 evolved = weapon_evolved_mask(g);
  // More boss kills than WARDEN and HOLLOW KING kills together means another boss fell. The u64
  // sum cannot wrap.
  int boss_of_night = (u64)g->boss_kills > (u64)g->warden_kills + g->king_kills;
  u32 t = 0;
  t |= (u32)(g->level >= 10) << 0;
  t |= (u32)(g->warden_kills > 0) << 1;
  t |= (u32)(secs >= 300) << 2;
  t |= (u32)(secs >= 600) << 3;
  t |= (u32)(cleared && night == 0 && standard) << 4;
  t |= (u32)(g->level >= 30) << 5;
  t |= (u32)(g->level >= 40) << 6;
  // life_kills already includes this run's kills from step 3.
  t |= (u32)(m->life_kills >= 1000) << 7;
  t |= (u32)(evolved != 0) << 8;
  t |= (u32)(g->lanterns_broken >= 5) << 9;
  t |= (u32)(g->king_kills > 0) << 10;
  t |= (u32)(m->life_kills >= 10000) << 11;
  t |= (u32)(g->kills >= 500) << 12;
  // Needs at least two distinct lights among the low four bits of ach_orbs.
  t |= (u32)(popcount4(m->ach_orbs & 15u) >= 2) << 13;
  t |= (u32)(g->evolutions >= 3) << 14;
  t |= (u32)(cleared && g->no_nova_clear) << 15;
  // One bit per evolved weapon id at bits 16..23, lined up with STARLANCE through KALEIDOSCOPE.
  t |= evolved << 16;
  t |= (u32)(cleared && standard && night == 1) << 24;
  t |= (u32)(night == 1 && boss_of_night) << 25;
  t |= (u32)(cleared && standard && night == 2) << 26;
  t |= (u32)(night == 2 && boss_of_night) << 27;
  t |= (u32)(meta_standard_dawn_nights(m) == 7u) << 28;
  t |= (u32)(run_had_mega_nova(g) != 0) << 29;

  // 7. New achievements and their rewards, each paid once.
  u32 fresh = t & ~m->ach & META_ACH_MASK;
  m->ach |= fresh;
  for (u32 i = 0; i < ACH_COUNT; i++) {
    if (!((fresh >> i) & 1u)) continue;
    const achievement_def& a = achievement_defs[i];
    // achievement_defs[i] belongs to bit i. An unlock id is a bit index into unlocks; otherwise
    // the gold is added to the record (capped) and also reported in reward_gold.
    if (a.unlock != UNLOCK_NONE) {
      m->unlocks |= 1u << a.unlock;
    } else {
      m->meta_gold = meta_add_gold(m->meta_gold, a.gold);
      *reward_gold += a.gold;
    }
  }
  *new_bits = fresh;

  // 8. The run is banked.
  settle_serials(m, serial);
}
