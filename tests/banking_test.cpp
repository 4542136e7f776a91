// Banking a run's gold once, the end-of-run commit with its achievements and
// rewards, the cleared nights and the NEW GAME + gate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "progress/banking.h"
#include "progress/meta_progress.h"

namespace {

// Zeroes the game state, marks every weapon and passive slot empty with id -1, and sets up a
// results-screen run at level 1 with run serial 5. The meta record has serial 6 and banked 4, so
// the first commit banks serial 5.
struct banking_fixture {
  std::unique_ptr<game_state> rec = std::make_unique<game_state>();
  game_state* g = rec.get();
  meta_progress m;
  banking_fixture() {
    // The state is cleared byte by byte, so every counter the commit reads starts at 0 unless a
    // test sets it.
    std::memset(g, 0, sizeof *g);
    for (auto& w : g->weapon_slot) w.id = -1;
    for (auto& p : g->passive_slot) p.id = -1;
    g->screen = SCREEN_RUN;
    g->rmode = RMODE_RESULTS;
    g->level = 1;
    g->snap.snap_serial = 5;
    meta_defaults(&m);
    m.serial = 6;
    m.banked = 4;
  }
  // Runs meta_commit_run and returns only the newly earned achievement bits; the reward gold is
  // written to *gold only when a pointer is given.
  u32 commit(u32* gold = nullptr) {
    u32 bits = 0, reward = 0;
    meta_commit_run(&m, g, &bits, &reward);
    if (gold) *gold = reward;
    return bits;
  }
};

// Every order of checkpoint (pending entry), bank (results or BANK), commit,
// abandon (title prompt) and recovery of the pending entry, for one run
// serial, pays that run's gold exactly once.
TEST(banking, one_serial_pays_once_in_any_order) {
  enum op { CHECKPOINT, BANK, COMMIT, ABANDON, RECOVER, OPS };
  const char* names[OPS] = {"checkpoint", "bank", "commit", "abandon", "recover"};
  const u32 run_gold = 700, start_gold = 1000;
  for (u32 code = 0; code < 5u * 5u * 5u * 5u; code++) {
    std::vector<int> seq;
    // Each code from 0 to 624 is read as four base-5 digits, lowest first, so every sequence of
    // four operations with repeats is tried. E.g. code 7 gives commit, bank, checkpoint,
    // checkpoint.
    for (u32 c = code, k = 0; k < 4; k++, c /= 5) seq.push_back((int)(c % 5));
    banking_fixture f;
    f.m.meta_gold = start_gold;
    f.g->gold = run_gold;
    std::string trace;
    bool pays = false;
    for (int o : seq) {
      trace += std::string(names[o]) + " ";
      switch (o) {
        case CHECKPOINT:
          if (f.m.banked >= 5) continue;  // a banked run is over: no checkpoint follows
          f.m.pending = 1;
          f.m.pending_serial = 5;
          f.m.pending_gold = run_gold;
          break;
        case BANK:
        // Abandoning from the title prompt banks the same way as the results screen, so both cases
        // share one call.
        case ABANDON:
          meta_bank_run(&f.m, 5, run_gold);
          pays = true;
          break;
        case COMMIT:
          f.commit();
          pays = true;
          break;
        case RECOVER:
          // Recovery banks only if a pending entry still exists; banking this serial earlier
          // clears the entry.
          if (f.m.pending) {
            meta_bank_run(&f.m, f.m.pending_serial, f.m.pending_gold);
            pays = true;
          }
          break;
      }
    }
    SCOPED_TRACE(trace);
    // Gold rises by run_gold at most once, however many paying steps ran; a sequence without one
    // leaves it at start_gold.
    EXPECT_EQ(f.m.meta_gold, start_gold + (pays ? run_gold : 0));
    if (pays) {
      // Any pay records serial 5 as banked, and serial stays 6 because it is already past 5.
      EXPECT_EQ(f.m.banked, 5u);
      EXPECT_EQ(f.m.serial, 6u);
      EXPECT_EQ(f.m.pending, 0u);
    }
  }
}

// A serial above banked adds its gold, becomes banked, and lifts serial to at least one past it,
// e.g. banking 7 from serial 4 ends at 8. Equal or lower serials change nothing. Gold is capped at
// 999999 even when the sum overflows 32 bits, and banking the top serial keeps serial at
// 0xFFFFFFFF instead of wrapping.
TEST(banking, bank_rules) {
  struct row {
    const char* what;
    u32 gold, banked, serial, pending, pending_serial;
    u32 bank_serial, bank_gold;
    u32 want_gold, want_banked, want_serial, want_pending;
  } rows[] = {
      {"adds and banks", 100, 3, 5, 0, 0, 4, 50, 150, 4, 5, 0},
      {"serial moves past the banked one", 100, 3, 4, 0, 0, 7, 50, 150, 7, 8, 0},
      {"already banked: nothing", 100, 7, 8, 0, 0, 7, 50, 100, 7, 8, 0},
      {"older serial: nothing", 100, 7, 8, 0, 0, 6, 50, 100, 7, 8, 0},
      {"clears the pending entry of this run", 100, 3, 9, 1, 4, 4, 50, 150, 4, 9, 0},
      {"keeps a later run's pending entry", 100, 3, 9, 1, 8, 4, 50, 150, 4, 9, 1},
      {"capped at 999999", 999000, 3, 9, 0, 0, 4, 5000, 999999, 4, 9, 0},
      {"added in 64 bits", 999000, 3, 9, 0, 0, 4, 0xFFFFFFFFu, 999999, 4, 9, 0},
      {"the top serial never wraps", 0, 3, 9, 0, 0, 0xFFFFFFFFu, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
      {"one below the top", 0, 3, 9, 0, 0, 0xFFFFFFFEu, 1, 1, 0xFFFFFFFEu, 0xFFFFFFFFu, 0},
  };
  for (const row& r : rows) {
    meta_progress m;
    meta_defaults(&m);
    m.meta_gold = r.gold;
    m.banked = r.banked;
    m.serial = r.serial;
    m.pending = r.pending;
    m.pending_serial = r.pending_serial;
    // pending_gold is set only when pending is, so a cleared entry shows in pending alone.
    m.pending_gold = r.pending ? 10 : 0;
    meta_bank_run(&m, r.bank_serial, r.bank_gold);
    EXPECT_EQ(m.meta_gold, r.want_gold) << r.what;
    EXPECT_EQ(m.banked, r.want_banked) << r.what;
    EXPECT_EQ(m.serial, r.want_serial) << r.what;
    EXPECT_EQ(m.pending, r.want_pending) << r.what;
  }
}

// In QUICK (run_mode 1) best times are stored doubled, so a 150 s run records 300 and earns bit 2.
TEST(commit, quick_150_seconds_earns_halfway) {
  banking_fixture f;
  f.g->run_mode = 1;
  f.g->t_end = 150.0f;
  EXPECT_EQ(f.commit(), 1u << 2);
  EXPECT_EQ(f.m.best_t, 300u);
  EXPECT_EQ(f.m.best[0][1][0], 300u);  // night 0, light 0, QUICK
  EXPECT_TRUE(f.m.unlocks & (1u << 5));  // FIREWORK
}

// Level 10 with one king kill earns bits 0 and 10, worth 300 reward gold together, on top of the
// run's own 40 gold.
TEST(commit, kindled_and_kingslayer_pay_both_rewards_once) {
  banking_fixture f;
  f.g->level = 10;
  f.g->king_kills = 1;
  f.g->gold = 40;
  f.m.meta_gold = 100;
  u32 reward = 0;
  EXPECT_EQ(f.commit(&reward), (1u << 0) | (1u << 10));
  EXPECT_EQ(reward, 300u);
  EXPECT_EQ(f.m.meta_gold, 100u + 40u + 300u);
  EXPECT_TRUE(f.m.unlocks & (1u << 4));  // SATELLITES
  EXPECT_EQ(f.m.banked, 5u);
  EXPECT_EQ(f.m.serial, 6u);
  // The same run again, or a later run that earns them again: nothing more.
  EXPECT_EQ(f.commit(&reward), 0u);
  EXPECT_EQ(reward, 0u);
  // Serial 6 is a later run, so its 40 gold is banked again, but achievement bits already held pay
  // no reward a second time.
  f.g->snap.snap_serial = 6;
  EXPECT_EQ(f.commit(&reward), 0u);
  EXPECT_EQ(reward, 0u);
  EXPECT_EQ(f.m.meta_gold, 100u + 40u + 300u + 40u);
}

// Night 1 in QUICK with two boss kills, one of them the warden, earns bits 1 and 25 without
// clearing the night.
TEST(commit, stag_hunt_in_quick_without_clearing) {
  banking_fixture f;
  f.g->stage = 1;
  f.g->run_mode = 1;
  f.g->boss_kills = 2;
  f.g->warden_kills = 1;
  EXPECT_EQ(f.commit(), (1u << 1) | (1u << 25));
}

// Each test of the commit, alone: the run set-up and the bit it must earn.
TEST(commit, achievement_tests) {
  struct row {
    const char* what;
    void (*set)(banking_fixture*);
    u32 want;
  } rows[] = {
      {"WARDEN FALLS", [](banking_fixture* f) { f->g->warden_kills = 1; }, 1u << 1},
      {"DEEP NIGHT", [](banking_fixture* f) { f->g->t_end = 600.0f; }, (1u << 2) | (1u << 3)},
      {"599.9 s is not DEEP NIGHT", [](banking_fixture* f) { f->g->t_end = 599.9f; }, 1u << 2},
      {"DAWN", [](banking_fixture* f) { f->g->cleared = 1; }, (1u << 4)},
      {"DAWN not in QUICK", [](banking_fixture* f) { f->g->cleared = 1, f->g->run_mode = 1; }, 0},
      {"BRIGHT and RADIANT", [](banking_fixture* f) { f->g->level = 40; }, 0x61},
      {"THOUSAND counts the run's kills", [](banking_fixture* f) { f->m.life_kills = 990, f->g->kills = 10; }, 1u << 7},
      {"MULTITUDE", [](banking_fixture* f) { f->m.life_kills = 10000; }, (1u << 7) | (1u << 11)},
      {"CHANGED and SUPERNOVA", [](banking_fixture* f) { f->g->weapon_slot[2].id = 6, f->g->weapon_slot[2].evolved = 1; },
       (1u << 8) | (1u << 22)},
      {"LAMPLIGHTER", [](banking_fixture* f) { f->g->lanterns_broken = 5; }, 1u << 9},
      {"REAPER'S TOLL", [](banking_fixture* f) { f->g->kills = 500; }, 1u << 12},
      {"TWO DAWNS", [](banking_fixture* f) { f->m.ach_orbs = 4, f->g->cleared = 1, f->g->stage = 3; }, 1u << 13},
      {"TWO DAWNS from a dawn best", [](banking_fixture* f) { f->m.best_night[2][3][1][0] = 900, f->g->cleared = 1, f->g->stage = 3; },
       1u << 13},
      {"TRINITY", [](banking_fixture* f) { f->g->evolutions = 3; }, 1u << 14},
      {"NO NOVA", [](banking_fixture* f) { f->g->cleared = 1, f->g->no_nova_clear = 1, f->g->stage = 4; }, 1u << 15},
      {"THE LONG COLD", [](banking_fixture* f) { f->g->cleared = 1, f->g->stage = 1; }, 1u << 24},
      {"MOONFALL", [](banking_fixture* f) { f->g->stage = 2, f->g->boss_kills = 1; }, 1u << 27},
      {"no MOONFALL for the WARDEN alone", [](banking_fixture* f) { f->g->stage = 2, f->g->boss_kills = 1, f->g->warden_kills = 1; },
       1u << 1},
      {"BLOOD MOON", [](banking_fixture* f) { f->g->cleared = 1, f->g->stage = 2; }, 1u << 26},
      {"THREE NIGHTS", [](banking_fixture* f) {
         // best[2][0] is light 2's STANDARD best and best_night[0][1][0] is night 1, light 1,
         // STANDARD. With this run on night 2 in light 3 lasting 900 s, bit 28 joins bits 2, 3 and
         // 13.
         f->m.best[2][0][0] = 900;
         f->m.best_night[0][1][0][0] = 950;
         f->g->stage = 2, f->g->t_end = 900.0f, f->g->orb = 3;
       },
       (1u << 2) | (1u << 3) | (1u << 13) | (1u << 28)},  // two lights had a dawn best before this run
      {"THREE NIGHTS needs STANDARD bests", [](banking_fixture* f) {
         // best[2][1] is light 2's QUICK best, so it does not count toward THREE NIGHTS and bit 28
         // stays unearned.
         f->m.best[2][1][0] = 900;
         f->m.best_night[0][1][0][0] = 950;
         f->g->stage = 2, f->g->t_end = 900.0f;
       },
       (1u << 2) | (1u << 3) | (1u << 13)},
      {"already earned bits are not new", [](banking_fixture* f) { f->m.ach = 1u << 12, f->g->kills = 500; }, 0},
  };
  // A fresh fixture for each row keeps every set-up separate from the others.
  for (const row& r : rows) {
    banking_fixture f;
    r.set(&f);
    EXPECT_EQ(f.commit(), r.want) << r.what;
  }
}

// Nights 1..4 (0-based) keep their bests at word 56 + 16 x (night - 1) +
// 4 x light + 2 x duration; night 0 at 28 + 4 x light + 2 x duration.
TEST(commit, records_and_finds) {
  // Each row commits one run and reads the meta record as raw words to pin the layout. A 100.5 s
  // run stores 201 in QUICK and 100 in STANDARD, and the level goes in the next word. E.g. night
  // 2, light 3, QUICK gives 56 + 16 + 12 + 2 = 86.
  struct row {
    u32 night, light, quick, want_word;
  } rows[] = {{0, 2, 1, 28 + 8 + 2}, {1, 1, 0, 56 + 4}, {2, 3, 1, 56 + 16 + 12 + 2}, {4, 0, 0, 56 + 48}};
  for (const row& r : rows) {
    banking_fixture f;
    f.g->stage = r.night;
    f.g->orb = r.light;
    f.g->run_mode = r.quick;
    f.g->t_end = 100.5f;
    f.g->level = 7;
    f.commit();
    u32 words[130];
    // Copies the first 130 words of meta_progress, so the expected offsets depend on its field
    // order.
    std::memcpy(words, &f.m, sizeof words);
    EXPECT_EQ(words[r.want_word], r.quick ? 201u : 100u) << r.want_word;
    EXPECT_EQ(words[r.want_word + 1], 7u) << r.want_word;
  }

  banking_fixture f;
  f.m.best[0][0][0] = 400;
  f.m.best[0][0][1] = 3;
  f.m.life_kills = 10;
  f.m.runs = 2;
  f.m.clears = 1;
  f.m.best_t = 500;
  f.m.best_lv = 20;
  f.m.meta_tips = 1;
  f.g->t_end = 300.0f;
  f.g->level = 9;
  f.g->kills = 25;
  f.g->tips = 6;
  f.g->weapon_slot[0].id = 0;
  f.g->weapon_slot[0].level = 8;
  f.g->weapon_slot[1].id = 3;
  f.g->weapon_slot[1].evolved = 1;
  f.g->passive_slot[0].id = 12;
  f.g->passive_slot[1].id = 20;
  f.commit();
  EXPECT_EQ(f.m.best[0][0][0], 400u);  // each half of a best on its own
  EXPECT_EQ(f.m.best[0][0][1], 9u);
  // Lifetime kills add the run's kills (10 + 25 = 35), and runs goes from 2 to 3. Clears stays 1
  // because the run did not clear.
  EXPECT_EQ(f.m.life_kills, 35u);
  EXPECT_EQ(f.m.runs, 3u);
  EXPECT_EQ(f.m.clears, 1u);
  // The 500 s best time and level 20 are kept over this run's 300 s and level 9.
  EXPECT_EQ(f.m.best_t, 500u);
  EXPECT_EQ(f.m.best_lv, 20u);
  // The found mask gets the filled slots' ids 0, 3, 12 and 20, plus bit 28; slots left at id -1
  // add nothing.
  EXPECT_EQ(f.m.found, (1u << 0) | (1u << 3) | (1u << 11) | (1u << 20) | (1u << 28));
  // Tips add up: 1 + 6 = 7.
  EXPECT_EQ(f.m.meta_tips, 7u);
}

// standard_clears and restored_chapters are masks by night, e.g. night 3 sets 8 and night 4 sets
// 16. QUICK sets only restored_chapters, and clearing night 0 sets neither. ng_cleared counts only
// a non-QUICK run whose NEW GAME + level equals the meta level.
TEST(commit, cleared_nights_and_new_game_plus) {
  struct row {
    const char* what;
    u32 night, quick, run_ng, meta_ng;
    u32 want_ng_cleared, want_standard, want_restored, want_orbs;
  } rows[] = {
      {"night 0 outside NEW GAME +", 0, 0, 0, 0, 0, 0, 0, 1},
      {"night 1 under NEW GAME +", 1, 0, 2, 2, 2, 0, 0, 1},
      {"QUICK does not count for NEW GAME +", 1, 1, 2, 2, 0, 0, 0, 1},
      {"an older NEW GAME + level does not count", 2, 0, 1, 2, 0, 0, 0, 1},
      {"night 3 in STANDARD", 3, 0, 0, 0, 0, 8, 8, 1},
      {"night 4 in QUICK", 4, 1, 0, 0, 0, 0, 16, 1},
      {"night 4 under NEW GAME +", 4, 0, 1, 1, 16, 16, 16, 1},
  };
  for (const row& r : rows) {
    banking_fixture f;
    f.g->cleared = 1;
    f.g->stage = r.night;
    f.g->run_mode = r.quick;
    f.g->ng_plus = r.run_ng;
    f.m.meta_ng_plus = r.meta_ng;
    f.commit();
    EXPECT_EQ(f.m.ng_cleared, r.want_ng_cleared) << r.what;
    EXPECT_EQ(f.m.standard_clears, r.want_standard) << r.what;
    EXPECT_EQ(f.m.restored_chapters, r.want_restored) << r.what;
    EXPECT_EQ(f.m.ach_orbs, r.want_orbs) << r.what;
  }
}

// Values no honest run holds: an unknown night or light, a night clock that
// is not a number or beyond any counter, the top serial.
TEST(commit, out_of_range_run_values) {
  banking_fixture f;
  f.g->stage = 9;
  f.g->orb = 7;
  f.g->cleared = 1;
  f.g->t_end = std::nanf("");
  f.commit();
  // A NaN night clock records no best time.
  EXPECT_EQ(f.m.best_t, 0u);
  EXPECT_EQ(f.m.ach_orbs, 1u);  // the light counts as LUMEN
  // An unknown night sets no chapter bit.
  EXPECT_EQ(f.m.restored_chapters, 0u);
  meta_progress none;
  meta_defaults(&none);
  // Neither best table changes from its defaults for night 9 or light 7.
  EXPECT_EQ(std::memcmp(f.m.best, none.best, sizeof none.best), 0);
  EXPECT_EQ(std::memcmp(f.m.best_night, none.best_night, sizeof none.best_night), 0);

  banking_fixture h;
  h.g->t_end = 1.0e30f;
  h.g->snap.snap_serial = 0xFFFFFFFFu;
  h.commit();
  // A clock of 1e30 s saturates best_t at the u32 maximum, and the top run serial banks without
  // wrapping serial to 0.
  EXPECT_EQ(h.m.best_t, 0xFFFFFFFFu);
  EXPECT_EQ(h.m.banked, 0xFFFFFFFFu);
  EXPECT_EQ(h.m.serial, 0xFFFFFFFFu);
}

TEST(commit, reward_gold_is_capped_but_reported_whole) {
  banking_fixture f;
  f.m.meta_gold = 999900;
  f.g->kills = 500;
  f.g->evolutions = 3;
  u32 reward = 0;
  // 500 kills and three evolutions earn bits 12 and 14, worth 400 reward gold. 999900 + 400 is
  // capped at 999999, yet the reported reward stays 400.
  EXPECT_EQ(f.commit(&reward), (1u << 12) | (1u << 14));
  EXPECT_EQ(reward, 400u);
  EXPECT_EQ(f.m.meta_gold, 999999u);
}

// Outside NEW GAME +, nights 0 to 2 come from achievement bits 4, 24 and 26 and nights 3 to 4 from
// standard_clears, with ng_cleared added in. Under NEW GAME + only ng_cleared counts. The mask is
// five bits wide, so 0xFF gives 31. Ready needs all five nights and a level below 99.
TEST(banking, cleared_nights_and_new_game_plus_gate) {
  struct row {
    const char* what;
    u32 ng, ng_cleared, standard, ach;
    u32 want_mask, want_ready;
  } rows[] = {
      {"nothing", 0, 0, 0, 0, 0, 0},
      {"from achievements and STANDARD clears", 0, 0, 0x18, (1u << 4) | (1u << 24) | (1u << 26), 31, 1},
      {"STANDARD clears give only nights 3 and 4", 0, 0, 0x1F, 0, 0x18, 0},
      {"ng_cleared counts outside NEW GAME + too", 0, 0x3, 0, 0, 3, 0},
      {"under NEW GAME + only ng_cleared", 2, 0x5, 0x18, (1u << 4) | (1u << 24) | (1u << 26), 5, 0},
      {"under NEW GAME + all cleared", 98, 0xFF, 0, 0, 31, 1},
      {"level 99 is the last", 99, 31, 0, 0, 31, 0},
  };
  for (const row& r : rows) {
    meta_progress m;
    meta_defaults(&m);
    m.meta_ng_plus = r.ng;
    m.ng_cleared = r.ng_cleared;
    m.standard_clears = r.standard;
    m.ach = r.ach;
    EXPECT_EQ(nights_cleared_mask(&m), r.want_mask) << r.what;
    EXPECT_EQ(new_game_plus_ready(&m), r.want_ready) << r.what;
  }
}

}  // namespace
