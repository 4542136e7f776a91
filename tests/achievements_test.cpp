// The achievement display: its three views, the values, statuses, labels
// and hint texts of each kind, and the three shown after a run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/game_state.h"
#include "progress/achievements.h"
#include "progress/catalogue.h"
#include "progress/meta_progress.h"

namespace {

// Picks the screen the achievement display is read from; the fixture's constructor turns each
// value into a screen and result-mode pair. LAST_RUN_FROM_LIST reaches the results through the
// achievements list, and its row still expects the label "LAST RUN".
enum view_kind { NEXT_RUN, THIS_RUN, LAST_RUN, LAST_RUN_FROM_LIST };

// One game record per table row, owned by rec on the heap. g and m point into that same record,
// and m is g->meta. Members start in declaration order, so rec must stay first or g and m would
// read an empty pointer.
struct ach_fixture {
  std::unique_ptr<game_state> rec = std::make_unique<game_state>();
  game_state* g = rec.get();
  meta_progress& m = g->meta;
  explicit ach_fixture(view_kind v) {
    // Zeroes the whole record before meta_defaults fills the meta part. Every field a row does not
    // set therefore starts at zero: no kills, no clears, night clock 0, run_mode 0 (the rows treat
    // 1 as QUICK).
    std::memset(g, 0, sizeof *g);
    meta_defaults(&m);
    // An id of -1 marks an empty slot. A zero id would read as an owned weapon 0, which the rows
    // show as LANCE ("weapon not found yet" expects "LANCE LV 0/8" only because no slot holds id
    // 0).
    for (auto& w : g->weapon_slot) w.id = -1;
    for (auto& p : g->passive_slot) p.id = -1;
    // Snapshot serial 5 sits between banked 4 and serial 6. The rows read banked 4 as the run not
    // yet banked: "unbanked kills count" adds 990 + 20 and shows 1000/1000 COMPLETE. With banked
    // set to 5 the run counts as already in life_kills, and 990/1000 stays.
    g->snap.pool = 0x1FFFFF;
    g->snap.snap_serial = 5;
    m.banked = 4;
    m.serial = 6;
    // Level 1 is the floor a fresh run starts from. Rows that test level goals raise it; next-run
    // rows read best_lv instead.
    g->level = 1;
    switch (v) {
      case NEXT_RUN: g->screen = SCREEN_TITLE; break;
      case THIS_RUN: g->screen = SCREEN_RUN; break;
      // The comma operator sets both fields in one case statement. A run on the results page is
      // what the rows call the last run.
      case LAST_RUN: g->screen = SCREEN_RUN, g->rmode = RMODE_RESULTS; break;
      // ach_from_results marks the achievements list as opened from the results. With it the row
      // for evolutions shows 2/3 NOT_ACTIVE under "LAST RUN".
      case LAST_RUN_FROM_LIST: g->screen = SCREEN_ACHIEVEMENTS, g->rmode = RMODE_RESULTS, g->ach_from_results = 1; break;
    }
  }
  // Fills one weapon slot. evolved defaults to 0, so only rows that pass 1 count as an evolution
  // done this run.
  void weapon(u32 slot, i32 id, u32 level, u32 evolved = 0) {
    g->weapon_slot[slot].id = id;
    g->weapon_slot[slot].level = level;
    g->weapon_slot[slot].evolved = evolved;
  }
  // A passive is always given level 1. The rows need only whether it is owned, as with id 12,
  // which they name CLOCKWORK.
  void passive(u32 slot, i32 id) {
    g->passive_slot[slot].id = id;
    g->passive_slot[slot].level = 1;
  }
};

// The expected values of the achievement_progress fields the test compares, in the same order.
struct want {
  u32 current, target, status;
  const char* label;
  const char* text;
};

// The text every row expects with ACH_COMPLETE, whatever the kind of goal.
const char* const completed = "Completed this run; reward banks when the run ends.";
// Shared by the NO NOVA rows for a run still going and for the next run.
const char* const reach_dawn = "Reach DAWN. AUTO NOVA counts; revival's free NOVA is allowed.";

// One case: the name passed to SCOPED_TRACE, the view, the achievement id, a setup run after the
// constructor so it overrides defaults, and the expected entry.
struct ach_row {
  const char* what;
  view_kind view;
  u32 id;
  void (*set)(ach_fixture*);
  want w;
};

// Setup for rows that test the bare defaults of a view.
void none(ach_fixture*) {}

const ach_row rows[] = {
    // Levels and night time.
    {"best level, next run", NEXT_RUN, 0, [](ach_fixture* f) { f->m.best_lv = 12; },
     {10, 10, ACH_NOT_ACTIVE, "BEST LEVEL", "reach LV 10"}},
    {"level, this run", THIS_RUN, 5, [](ach_fixture* f) { f->g->level = 12; },
     {12, 30, ACH_ACTIVE, "THIS RUN", "reach LV 30"}},
    {"level reached this run", THIS_RUN, 0, [](ach_fixture* f) { f->g->level = 10; },
     {10, 10, ACH_COMPLETE, "THIS RUN", completed}},
    {"QUICK night time doubles, last run", LAST_RUN, 2, [](ach_fixture* f) { f->g->run_mode = 1, f->g->t_end = 100.9f; },
     {201, 300, ACH_NOT_ACTIVE, "LAST RUN: NIGHT TIME", "survive 5:00 STANDARD / 2:30 QUICK"}},
    {"night clock, this run", THIS_RUN, 3, [](ach_fixture* f) { f->g->tl = 250.5f; },
     {250, 600, ACH_ACTIVE, "THIS RUN: NIGHT TIME", "survive 10:00 STANDARD / 5:00 QUICK"}},
    {"best night time, next run", NEXT_RUN, 3, [](ach_fixture* f) { f->m.best_t = 450; },
     {450, 600, ACH_NOT_ACTIVE, "BEST NIGHT TIME", "survive 10:00 STANDARD / 5:00 QUICK"}},
    // Clearing a night.
    {"dawn best of STANDARD only", NEXT_RUN, 4,
     [](ach_fixture* f) { f->m.best[1][0][0] = 700, f->m.best[2][1][0] = 950; },
     {700, 900, ACH_NOT_ACTIVE, "BEST NIGHT TIME", "Choose THE FIRST NIGHT on STANDARD."}},
    {"closed night 1", NEXT_RUN, 24, none,
     {0, 900, ACH_NOT_ACTIVE, "BEST NIGHT TIME", "First clear THE FIRST NIGHT on STANDARD."}},
    {"closed night 2", NEXT_RUN, 26, none,
     {0, 900, ACH_NOT_ACTIVE, "BEST NIGHT TIME", "First clear THE LONG COLD on STANDARD."}},
    {"open night 1", NEXT_RUN, 24, [](ach_fixture* f) { f->g->start_flags = START_ALL_NIGHTS; },
     {0, 900, ACH_NOT_ACTIVE, "BEST NIGHT TIME", "Choose THE LONG COLD on STANDARD."}},
    {"dawn not reached yet", THIS_RUN, 4, [](ach_fixture* f) { f->g->tl = 950.0f; },
     {900, 900, ACH_ACTIVE, "THIS RUN: NIGHT TIME", "clear THE FIRST NIGHT on STANDARD"}},
    {"dawn reached", THIS_RUN, 4, [](ach_fixture* f) { f->g->tl = 900.0f, f->g->cleared = 1; },
     {900, 900, ACH_COMPLETE, "THIS RUN: NIGHT TIME", completed}},
    {"a QUICK run is not the view of the night", THIS_RUN, 4,
     [](ach_fixture* f) { f->g->run_mode = 1, f->g->tl = 950.0f, f->g->cleared = 1; },
     {0, 900, ACH_NOT_ACTIVE, "BEST NIGHT TIME", "Choose THE FIRST NIGHT on STANDARD."}},
    // Bosses.
    {"WARDEN this run", THIS_RUN, 1, [](ach_fixture* f) { f->g->warden_kills = 1; },
     {1, 1, ACH_COMPLETE, "THIS RUN", completed}},
    {"WARDEN next run", NEXT_RUN, 1, none, {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "defeat the WARDEN"}},
    {"HOLLOW KING, next run", NEXT_RUN, 10, none,
     {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "Choose THE FIRST NIGHT; STANDARD or QUICK."}},
    {"PALE STAG on a closed night", NEXT_RUN, 25, none,
     {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "Unlock THE LONG COLD first; STANDARD clears open nights."}},
    {"HOLLOW KING this run", THIS_RUN, 10, [](ach_fixture* f) { f->g->king_kills = 1; },
     {1, 1, ACH_COMPLETE, "THIS RUN", completed}},
    {"RED MOON seen from another night", THIS_RUN, 27,
     [](ach_fixture* f) { f->m.ach = 1u << 4, f->g->stage = 1, f->g->boss_kills = 3; },
     {0, 1, ACH_NOT_ACTIVE, "THIS RUN", "Unlock THE BLOOD MOON first; STANDARD clears open nights."}},
    {"RED MOON this run", THIS_RUN, 27, [](ach_fixture* f) { f->g->stage = 2, f->g->boss_kills = 2, f->g->warden_kills = 1; },
     {1, 1, ACH_COMPLETE, "THIS RUN", completed}},
    // Lifetime kills.
    {"unbanked kills count", LAST_RUN, 7, [](ach_fixture* f) { f->m.life_kills = 990, f->g->kills = 20; },
     {1000, 1000, ACH_COMPLETE, "LIFETIME KILLS", completed}},
    {"banked kills are in the record already", LAST_RUN, 7,
     [](ach_fixture* f) { f->m.life_kills = 990, f->g->kills = 20, f->m.banked = 5; },
     {990, 1000, ACH_NOT_ACTIVE, "LIFETIME KILLS", "1,000 lifetime kills"}},
    {"next run has no run kills", NEXT_RUN, 11, [](ach_fixture* f) { f->m.life_kills = 600, f->g->kills = 9999; },
     {600, 10000, ACH_NOT_ACTIVE, "LIFETIME KILLS", "10,000 lifetime kills"}},
    {"kills add without wrapping", THIS_RUN, 11, [](ach_fixture* f) { f->m.life_kills = 0xFFFFFFF0u, f->g->kills = 0x100; },
     {10000, 10000, ACH_COMPLETE, "LIFETIME KILLS", completed}},
    // One-run counts.
    {"one-run count, next run", NEXT_RUN, 12, none,
     {0, 500, ACH_NOT_ACTIVE, "NEXT RUN", "500 kills in one run; resets each run."}},
    {"lanterns this run", THIS_RUN, 9, [](ach_fixture* f) { f->g->lanterns_broken = 3; },
     {3, 5, ACH_ACTIVE, "THIS RUN", "break 5 lanterns in one run"}},
    {"evolutions last run", LAST_RUN_FROM_LIST, 14, [](ach_fixture* f) { f->g->evolutions = 2; },
     {2, 3, ACH_NOT_ACTIVE, "LAST RUN", "3 evolutions in one run"}},
    // Orbs.
    {"a second orb cleared, unbanked", LAST_RUN, 13, [](ach_fixture* f) { f->m.ach_orbs = 1, f->g->orb = 1, f->g->cleared = 1; },
     {2, 2, ACH_COMPLETE, "LIFETIME ORBS", completed}},
    {"the same orb again", THIS_RUN, 13, [](ach_fixture* f) { f->m.ach_orbs = 1; },
     {1, 2, ACH_ACTIVE, "LIFETIME ORBS", "This orb already cleared; choose a different orb next run."}},
    {"orbs from dawn bests", NEXT_RUN, 13, [](ach_fixture* f) { f->m.best_night[0][2][1][0] = 901; },
     {1, 2, ACH_NOT_ACTIVE, "LIFETIME ORBS", "Clear with two different orbs; any night or mode."}},
    // NO NOVA.
    {"a NOVA fired", THIS_RUN, 15, [](ach_fixture* f) { f->g->novas = 1; },
     {0, 1, ACH_FAILED, "THIS RUN", "A NOVA fired before DAWN. Try again next run."}},
    {"run goes on", THIS_RUN, 15, none, {0, 1, ACH_ACTIVE, "THIS RUN", reach_dawn}},
    {"last run never saw dawn", LAST_RUN, 15, none,
     {0, 1, ACH_FAILED, "LAST RUN", "DAWN was not reached. Try again next run."}},
    {"player died", THIS_RUN, 15, [](ach_fixture* f) { f->g->died = 1; },
     {0, 1, ACH_FAILED, "THIS RUN", "DAWN was not reached. Try again next run."}},
    {"dawn without a NOVA", THIS_RUN, 15, [](ach_fixture* f) { f->g->no_nova_clear = 1, f->g->cleared = 1; },
     {1, 1, ACH_COMPLETE, "THIS RUN", completed}},
    {"NO NOVA next run", NEXT_RUN, 15, none, {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", reach_dawn}},
    // Three nights.
    {"recorded clears", NEXT_RUN, 28, [](ach_fixture* f) { f->m.best[0][0][0] = 900, f->m.best_night[0][3][0][0] = 900; },
     {2, 3, ACH_NOT_ACTIVE, "RECORDED CLEARS", "clear all three nights on STANDARD"}},
    {"QUICK does not count", LAST_RUN, 28, [](ach_fixture* f) { f->g->run_mode = 1, f->g->cleared = 1; },
     {0, 3, ACH_NOT_ACTIVE, "RECORDED CLEARS", "QUICK does not count; clear each night on STANDARD."}},
    {"the third night cleared, unbanked", LAST_RUN, 28,
     [](ach_fixture* f) {
       // Two STANDARD clears already in the record, the same setup under which "recorded clears"
       // expects 2/3.
       f->m.best[0][0][0] = 900, f->m.best_night[0][3][0][0] = 900;
       // The unbanked clear of stage 2 adds the third night, giving 3/3. The row after it clears
       // stage 0, which is already recorded, and stays at 1/3.
       f->g->stage = 2, f->g->cleared = 1;
     },
     {3, 3, ACH_COMPLETE, "RECORDED CLEARS", completed}},
    {"a night already recorded is not counted twice", LAST_RUN, 28,
     [](ach_fixture* f) { f->m.best[0][0][0] = 900, f->g->stage = 0, f->g->cleared = 1; },
     {1, 3, ACH_NOT_ACTIVE, "RECORDED CLEARS", "clear all three nights on STANDARD"}},
    // MEGA NOVA.
    {"mega NOVA this run", THIS_RUN, 29, [](ach_fixture* f) { f->g->megas = 1; },
     {1, 1, ACH_COMPLETE, "THIS RUN", completed}},
    {"mega NOVA next run", NEXT_RUN, 29, [](ach_fixture* f) { f->g->megas = 1; },
     {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "Defeat 100 enemies with one NOVA; not across several NOVAs."}},
    // Earned.
    {"earned wins over everything", THIS_RUN, 12, [](ach_fixture* f) { f->m.ach = 1u << 12, f->g->novas = 3; },
     {500, 500, ACH_EARNED, "EARNED", "Reward already earned; achievements are paid once."}},
    // Evolutions.
    {"recipe, next run", NEXT_RUN, 16, none,
     {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "LANCE LV 8 + CLOCKWORK; open a chest after 5:00 night time."}},
    {"weapon locked", NEXT_RUN, 20, none,
     {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "Unlock SATELLITES first; see its COLLECTION entry."}},
    {"partner locked", NEXT_RUN, 22, [](ach_fixture* f) { f->m.unlocks |= 1u << 6; },
     {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "Unlock TWIN to evolve STARFALL."}},
    {"partner needed", THIS_RUN, 16, [](ach_fixture* f) { f->weapon(0, 0, 3); },
     {0, 1, ACH_ACTIVE, "THIS RUN", "LANCE LV 3/8 + CLOCKWORK needed."}},
    {"partner owned", THIS_RUN, 16, [](ach_fixture* f) { f->weapon(0, 0, 3), f->passive(0, 12); },
     {0, 1, ACH_ACTIVE, "THIS RUN", "LANCE LV 3/8 + CLOCKWORK owned."}},
    {"weapon banished from offers", THIS_RUN, 16, [](ach_fixture* f) { f->weapon(0, 0, 3), f->g->banished = 1; },
     {0, 1, ACH_ACTIVE, "THIS RUN", "LANCE LV 3/8: chests can upgrade it; CLOCKWORK needed."}},
    {"recipe ready before 5:00", THIS_RUN, 16, [](ach_fixture* f) { f->weapon(0, 0, 8), f->passive(0, 12), f->g->tl = 200; },
     {0, 1, ACH_ACTIVE, "THIS RUN", "Recipe ready; chests evolve after 5:00 night time."}},
    {"recipe ready after 5:00", THIS_RUN, 16, [](ach_fixture* f) { f->weapon(0, 0, 8), f->passive(0, 12), f->g->tl = 400; },
     {0, 1, ACH_ACTIVE, "THIS RUN", "Recipe ready: open a chest to evolve LANCE."}},
    {"banished before found", THIS_RUN, 16, [](ach_fixture* f) { f->g->banished = 1; },
     {0, 1, ACH_FAILED, "THIS RUN", "LANCE was banished before finding it; try next run."}},
    {"no room for the weapon", THIS_RUN, 16,
     [](ach_fixture* f) {
       // Weapon ids come out as 1, 2, 3, 1, 2, 3. The cast applies to s before the modulo. All six
       // slots are taken and none holds LANCE (id 0), so LANCE cannot be picked up.
       for (u32 s = 0; s < 6; s++) f->weapon(s, 1 + (i32)s % 3, 1);
     },
     {0, 1, ACH_FAILED, "THIS RUN", "Weapon slots full; no room for LANCE this run."}},
    {"no room for the partner", THIS_RUN, 16,
     [](ach_fixture* f) {
       // LANCE is owned below level 8, so the recipe still needs its partner.
       f->weapon(0, 0, 4);
       // Every passive slot holds id 8 and none holds CLOCKWORK (id 12), so the partner has no
       // room.
       for (u32 s = 0; s < 6; s++) f->passive(s, 8);
     },
     {0, 1, ACH_FAILED, "THIS RUN", "Passive slots full; no room for CLOCKWORK this run."}},
    {"weapon not found yet", THIS_RUN, 16, none, {0, 1, ACH_ACTIVE, "THIS RUN", "LANCE LV 0/8 + CLOCKWORK needed."}},
    {"evolved this run", THIS_RUN, 16, [](ach_fixture* f) { f->weapon(0, 0, 8, 1); },
     {1, 1, ACH_COMPLETE, "THIS RUN", completed}},
    {"CHANGED follows the most advanced recipe", THIS_RUN, 8,
     [](ach_fixture* f) { f->weapon(0, 0, 7), f->weapon(1, 2, 5), f->passive(0, 10); },
     {0, 1, ACH_ACTIVE, "THIS RUN", "ARC LV 5/8 + VESSEL owned."}},
    {"CHANGED, next run", NEXT_RUN, 8, none,
     {0, 1, ACH_NOT_ACTIVE, "NEXT RUN", "LANCE LV 8 + CLOCKWORK; open a chest after 5:00 night time."}},
    {"CHANGED by any evolution", THIS_RUN, 8, [](ach_fixture* f) { f->weapon(3, 5, 8, 1); },
     {1, 1, ACH_COMPLETE, "THIS RUN", completed}},
};

// Builds a fresh fixture for each row and applies its setup before reading. SCOPED_TRACE adds the
// row's name to any failure inside the loop.
TEST(achievements, progress_by_kind_and_view) {
  for (const ach_row& r : rows) {
    SCOPED_TRACE(r.what);
    ach_fixture f(r.view);
    r.set(&f);
    achievement_progress p;
    // Pre-fills every byte, so each checked field must be written by achievement_progress_get
    // rather than matching zeroed memory by chance.
    std::memset(&p, 0x5A, sizeof p);
    achievement_progress_get(f.g, r.id, &p);
    EXPECT_EQ(p.current, r.w.current);
    EXPECT_EQ(p.target, r.w.target);
    EXPECT_EQ(p.status, r.w.status);
    EXPECT_STREQ(p.label, r.w.label);
    EXPECT_STREQ(p.text, r.w.text);
  }
}

// Id 30 is treated as unknown: an entry of 0/1 with status 0 and empty texts, while the name and
// condition lookups give "?".
TEST(achievements, unknown_id_gives_an_empty_entry) {
  ach_fixture f(THIS_RUN);
  achievement_progress p;
  std::memset(&p, 0x5A, sizeof p);
  achievement_progress_get(f.g, 30, &p);
  EXPECT_EQ(p.current, 0u);
  EXPECT_EQ(p.target, 1u);
  EXPECT_EQ(p.status, 0u);
  EXPECT_STREQ(p.label, "");
  EXPECT_STREQ(p.text, "");
  EXPECT_STREQ(achievement_name(30), "?");
  EXPECT_STREQ(achievement_condition(30), "?");
}

// After a run: the pin first and never displaced, then the closest goals by
// current / target, an equal ratio behind the earlier id, and the goals of
// closed nights left out.
TEST(achievements, three_shown_after_a_run) {
  // n is the count achievement_pick_shown must return. ids, values and targets are listed in
  // display order.
  struct row {
    const char* what;
    void (*set)(ach_fixture*);
    u32 n;
    u32 ids[3], values[3], targets[3];
  } rows[] = {
      {"by ratio", none, 3, {7, 0, 2}, {950, 9, 270}, {1000, 10, 300}},
      {"the pin first", [](ach_fixture* f) { f->m.ach_pin = 13; }, 3, {12, 7, 0}, {0, 950, 9}, {500, 1000, 10}},
      {"an earned pin is left out", [](ach_fixture* f) { f->m.ach_pin = 13, f->m.ach = 1u << 12; }, 3, {7, 0, 2},
       {950, 9, 270}, {1000, 10, 300}},
      {"a pin beyond the list is left out", [](ach_fixture* f) { f->m.ach_pin = 31; }, 3, {7, 0, 2}, {950, 9, 270},
       {1000, 10, 300}},
      {"earned goals are left out", [](ach_fixture* f) { f->m.ach = (1u << 7) | (1u << 0); }, 3, {2, 3, 5},
       {270, 270, 9}, {300, 600, 30}},
      {"an open night's goal joins", [](ach_fixture* f) { f->g->start_flags = START_ALL_NIGHTS; }, 3, {24, 7, 0},
       {880, 950, 9}, {900, 1000, 10}},
  };
  // Base ratios: kills 950/1000 = 0.95 (id 7), level 9/10 = 0.9 (id 0), night time 270/300 = 0.9
  // (id 2). Ids 0 and 2 tie, and the lower id wins. Marking 7 and 0 earned brings in id 3 at
  // 270/600 and id 5 at 9/30. ach_pin holds id plus one: 13 pins id 12 at 0/500 ahead of all, and
  // 31 names id 30, which is left out. The open night's 880/900 leads at about 0.98.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ach_fixture f(NEXT_RUN);
    f.m.best_lv = 9;
    f.m.best_t = 270;
    f.m.life_kills = 950;
    f.m.best_night[0][0][0][0] = 880;  // night 1, closed unless every night is open
    r.set(&f);
    // Ids start at 99 so an entry the function skips cannot pass as a valid id.
    u32 ids[3] = {99, 99, 99}, values[3] = {}, targets[3] = {};
    // ASSERT stops the case on a wrong count, so the loop never compares entries that were not
    // reported.
    ASSERT_EQ(achievement_pick_shown(&f.m, f.g, ids, values, targets), r.n);
    for (u32 i = 0; i < r.n; i++) {
      EXPECT_EQ(ids[i], r.ids[i]) << i;
      EXPECT_EQ(values[i], r.values[i]) << i;
      EXPECT_EQ(targets[i], r.targets[i]) << i;
    }
  }
}

// Spot checks of the catalogue lookups. Some entries give "?" (evolution_blurb(8)) or an empty
// unlock text (lights 0 and 4). The colour values are compared exactly as given.
TEST(catalogue, names_and_texts) {
  EXPECT_STREQ(powerup_name(0), "MIGHT");
  EXPECT_STREQ(powerup_name(17), "BANISH");
  EXPECT_STREQ(achievement_name(2), "HALFWAY");
  EXPECT_STREQ(achievement_name(27), "MOONFALL");
  EXPECT_STREQ(achievement_condition(13), "clear with 2 orbs across any nights or modes");
  EXPECT_STREQ(light_name(3), "PRISMA");
  EXPECT_STREQ(light_name(9), "LUMEN");
  EXPECT_STREQ(light_unlock_text(3), "clear STANDARD 15:00");
  EXPECT_STREQ(light_unlock_text(0), "");
  EXPECT_STREQ(light_unlock_text(4), "");
  EXPECT_STREQ(weapon_blurb(7), "Shards that bounce off the edges");
  EXPECT_STREQ(weapon_blurb(9), "+1 armor, +10% knockback");
  EXPECT_STREQ(weapon_blurb(22), "Restores 30 HP");
  EXPECT_STREQ(evolution_blurb(5), "Spiralling rockets with blasts");
  EXPECT_STREQ(evolution_blurb(8), "?");
  EXPECT_STREQ(unlockable_name(16), "TWIN");
  EXPECT_STREQ(unlockable_name(22), "SOL");
  EXPECT_STREQ(unlockable_name(24), "PRISMA");
  EXPECT_STREQ(unlockable_name(25), "LUMEN");
  EXPECT_EQ(light_colour(1, 0.0f), 0xFFC23Du);
  EXPECT_EQ(light_colour(2, 5.0f), 0xC8F4FFu);
  EXPECT_EQ(light_colour(4, 0.0f), 0x37E0FFu);
  EXPECT_NE(light_colour(3, 0.0f), light_colour(3, 0.6f));  // PRISMA cycles
}

// Each reward unlocks what the achievement promises; the unlockables no
// achievement grants are set in every record.
TEST(catalogue, rewards_cover_the_earnable_unlocks) {
  // granted gathers one bit per unlock index that some achievement grants; gold sums the rewards
  // of the others.
  u32 granted = 0, gold = 0;
  for (u32 i = 0; i < ACH_COUNT; i++) {
    // An achievement either grants an unlock, in which case its gold must be 0, or pays gold.
    if (achievement_defs[i].unlock != UNLOCK_NONE) {
      EXPECT_EQ(achievement_defs[i].gold, 0u) << i;
      // The shift needs each unlock index below 32 for the mask to hold it.
      granted |= 1u << achievement_defs[i].unlock;
    } else {
      gold += achievement_defs[i].gold;
    }
  }
  // Exact equality means each earnable unlock is granted by some achievement and no other unlock
  // is.
  EXPECT_EQ(granted, (u32)META_UNLOCKS_EARNED);
  EXPECT_EQ(granted & META_UNLOCKS_FIXED, 0u);
  // The terms add up to 5900. Changing the gold of any achievement that pays gold changes this
  // total.
  EXPECT_EQ(gold, 300u + 500 + 100 + 500 + 300 + 400 + 8 * 100 + 500 + 300 + 800 + 300 + 1000 + 100);
  // Ties the first achievement ids to the unlocks their rewards name.
  EXPECT_STREQ(unlockable_name(achievement_defs[0].unlock), "SATELLITES");
  EXPECT_STREQ(unlockable_name(achievement_defs[1].unlock), "SOL");
  EXPECT_STREQ(unlockable_name(achievement_defs[4].unlock), "PRISMA");
  EXPECT_STREQ(unlockable_name(achievement_defs[5].unlock), "VESPER");
  EXPECT_STREQ(unlockable_name(achievement_defs[9].unlock), "CLOVER");
}

}  // namespace
