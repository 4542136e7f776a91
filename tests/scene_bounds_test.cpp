// The restore's scene check against real play: runs of the strongest builds
// at the edges of the rules are accepted at their checkpoints and continue
// as the live run does, and what the check accepts stays accepted while the
// run plays on.
// Sections: the strongest builds - accepted edges - accepted stays accepted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/nights.h"
#include "game/pickups.h"
#include "game/level_curve.h"
#include "game/motes.h"
#include "game/loadout.h"
#include "game/state_hash.h"
#include "progress/input_log.h"
#include "progress/meta_progress.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"
#include "tests/fuzz/run_checkpoints.h"
#include "tests/run_files.h"

namespace {

// ---- The strongest builds ---------------------------------------------------------------

// A run entered from the night page with every power up at its top rank.
void sb_start_maxed(game_state* g, u32 seed, u32 light, u32 night, u32 ng_plus) {
  game_init(g, "", START_NO_SAVE);
  g->start_flags |= START_ALL_NIGHTS;
  for (u32 i = 0; i < 18; i++) g->meta.shop[i] = meta_max_rank[i];
  g->meta.meta_ng_plus = ng_plus;
  start_run_from_charsel(g, seed, light, RUN_STANDARD, night);
  g->no_save = 0;  // the pause builds its checkpoint; nothing is written
  g->god = 1;      // on both sides of a restore; god is not saved
  run_save_init(nullptr);
}

// Walks a square, 1 s a side, and takes the first offer of every page.
u32 sb_square_keys(const game_state* g, u32 tick) {
  static const u32 sides[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  if (g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST)
    return tick % 10 == 0 ? key_word((key_mask)KEY_BIT_A, (key_mask)KEY_BIT_A) : 0u;
  return key_word((key_mask)sides[(tick / 60) % 4], (key_mask)0);
}

const frame_info sb_frame = {0x5EED5EEDu, 20240101};

// The checkpoint the pause builds, taken on a copy of the live run so that
// the live run goes on unpaused; restored into a record on the title.
std::unique_ptr<game_state> sb_pause_and_restore(const game_state* live, u32 tick, const char** refused) {
  // A record on the title first: its start clears the image in memory.
  auto b = std::make_unique<game_state>();
  game_init(b.get(), "", START_NO_SAVE);
  b->god = 1;
  auto paused = std::make_unique<game_state>();
  std::memcpy(paused.get(), live, sizeof *live);
  frame_info frame = sb_frame;
  game_step(paused.get(), &frame, key_word((key_mask)KEY_BIT_START, (key_mask)KEY_BIT_START));
  EXPECT_EQ(paused->overlay, (u32)OVERLAY_PAUSED) << "tick " << tick;
  EXPECT_NE(paused->io_req & IO_CHECKPOINT, 0u);
  // The restore's own reason, had it refused.
  static game_state scene;
  std::memcpy((unsigned char*)&scene + GAME_RUN_PART_AT, run_image_bytes() + RUN_HEADER_SIZE, RUN_SCENE_SIZE);
  *refused = run_scene_check(&scene);

  if (run_image_restore(b.get()) != 0) return nullptr;
  b->screen = SCREEN_RUN;
  b->overlay = OVERLAY_NONE;
  b->menu_hold = live->menu_hold;
  b->menu_ign = live->menu_ign;
  return b;
}

// The restored run and the live one step the same keys and stay equal.
void sb_expect_continues(game_state* live, game_state* restored, u32 tick, u32 ticks) {
  frame_info frame = sb_frame;
  for (u32 k = 0; k < ticks; k++, tick++) {
    game_step(live, &frame, sb_square_keys(live, tick));
    game_step(restored, &frame, sb_square_keys(restored, tick));
  }
  EXPECT_EQ(bench_run_hash(restored), bench_run_hash(live));
}

// FLARE at level 8 with TWIN 2, the AMOUNT power up and PRISMA's bonus throws
// 10 knives 0.07 s apart, a volley of 0.63 s, against a cooldown of 0.55 s
// (CLOCKWORK 5, COOLDOWN 2): every volley leaves the cooldown timer 0.08 s
// further below 0, about 13 % of the time played. It passed -2 s by 15.2 s,
// which the restore used to refuse.
TEST(scene_bounds, flare_volleys_longer_than_their_cooldown_continue) {
  auto g = std::make_unique<game_state>();
  sb_start_maxed(g.get(), 0xF1A5Eu, 3, 1, 0);
  set_weapon_level(g.get(), IT_FLARE, 8);
  set_passive_level(g.get(), IT_TWIN, 2);
  set_passive_level(g.get(), IT_CLOCKWORK, 5);
  const weapon_slot* flare = nullptr;
  for (const weapon_slot& w : g->weapon_slot)
    if (w.id == (i32)IT_FLARE) flare = &w;
  ASSERT_NE(flare, nullptr);
  EXPECT_EQ(flare->amount, 10u);
  EXPECT_FLOAT_EQ(flare->interval, 0.07f);
  EXPECT_FLOAT_EQ(flare->cooldown, 0.55f);

  frame_info frame = sb_frame;
  u32 tick = 0;
  f32 passed_2_at = -1.0f;
  bool checked_early = false;
  for (; tick < 30000 && g->t < 90.0f && !HasFailure(); tick++) {
    game_step(g.get(), &frame, sb_square_keys(g.get(), tick));
    ASSERT_EQ(g->rmode == RMODE_DYING || g->rmode == RMODE_RESULTS, false);
    if (passed_2_at < 0.0f && flare->cd < -2.0f) passed_2_at = g->t;
    // The first checkpoint past -2 s is accepted and continues.
    if (passed_2_at >= 0.0f && !checked_early && g->rmode == RMODE_PLAYING) {
      checked_early = true;
      const char* refused = nullptr;
      auto b = sb_pause_and_restore(g.get(), tick, &refused);
      ASSERT_NE(b, nullptr) << refused;
      EXPECT_LT(b->weapon_slot[1].cd, -2.0f);
    }
  }
  EXPECT_GT(passed_2_at, 10.0f);
  EXPECT_LT(passed_2_at, 20.0f);
  // 0.08 s every 0.63 s (0.0833 every 38 ticks at full speed) from t = 0.
  EXPECT_LT(flare->cd, -0.12f * g->t + 1.0f);
  EXPECT_GT(flare->cd, -0.14f * g->t - 1.0f);

  const char* refused = nullptr;
  auto b = sb_pause_and_restore(g.get(), tick, &refused);
  ASSERT_NE(b, nullptr) << refused;
  EXPECT_EQ(refused, nullptr);
  sb_expect_continues(g.get(), b.get(), tick, 600);
  // And it goes on falling, inside what the check accepts.
  EXPECT_LT(g->weapon_slot[1].cd, -10.0f);
  EXPECT_EQ(run_scene_check(g.get()), nullptr);
}

// THE PALE STAG charges at 420 x (1 + 0.1 n) px/s: 4,578 px/s at NEW GAME +
// 99, which the restore used to refuse above 4,096.
TEST(scene_bounds, pale_stag_charging_at_new_game_plus_99_continues) {
  auto g = std::make_unique<game_state>();
  sb_start_maxed(g.get(), 0x57A6u, 1, 1, 99);
  g->tl = g->t = 590.0f;  // THE PALE STAG comes at 600 s
  frame_info frame = sb_frame;
  u32 tick = 0, charging_ticks = 0;
  f32 fastest = 0.0f;
  std::unique_ptr<game_state> b;
  for (; tick < 6000 && !HasFailure() && !b;) {
    game_step(g.get(), &frame, sb_square_keys(g.get(), tick));
    tick++;
    for (const enemy_slot& e : g->enemy_slot) {
      if (e.type != EN_PALE_STAG || e.state != 2 || (e.flags & EF_DEAD) || g->rmode != RMODE_PLAYING) continue;
      charging_ticks++;
      const f32 v = std::sqrt(e.vx * e.vx + e.vy * e.vy);
      if (v > fastest) fastest = v;
      const char* bad = run_scene_check(g.get());
      EXPECT_EQ(bad, nullptr) << "tick " << tick << ": " << bad;
      if (charging_ticks == 20) {
        const char* refused = nullptr;
        b = sb_pause_and_restore(g.get(), tick, &refused);
        ASSERT_NE(b, nullptr) << refused;
        break;
      }
    }
  }
  ASSERT_NE(b, nullptr);
  // 4,578 px/s along the locked direction, give or take the separation.
  EXPECT_GT(fastest, 4578.0f - 61.0f);
  EXPECT_LT(fastest, 4578.0f + 61.0f);
  sb_expect_continues(g.get(), b.get(), tick, 300);
}

// ---- Accepted edges ----------------------------------------------------------------------

struct sb_edge_row {
  const char* what;
  void (*change)(game_state* g);
};

void sb_enemy(game_state* g, u32 slot, u32 type) {
  enemy_slot& e = g->enemy_slot[slot];
  e.type = type;
  e.serial = 40 + slot;
  if (g->en_serial < e.serial) g->en_serial = e.serial;  // issued, as a spawn would
  e.hp = e.hp_max = 10.0f;
  e.r = 8.0f;
}

// Values the rules reach at their largest, and the edges of the bounds.
const sb_edge_row sb_accepted_rows[] = {
    {"cooldown timer 2 s below the run time", [](game_state* g) { g->weapon_slot[0].cd = -(g->t + 1.99f); }},
    {"SUNSTREAM's drift over an hour", [](game_state* g) { g->t = 3600.0f; g->weapon_slot[0].cd = -0.56f * 3600.0f; }},
    {"hit flash of 3 ticks", [](game_state* g) { sb_enemy(g, 7, 1); g->enemy_slot[7].hit_flash = 3.0f; }},
    {"the level and the serial counter at their bounds",
     [](game_state* g) {
       g->level = 1000000;
       g->en_serial = 1u << 31;
     }},
    {"THE PALE STAG charging at NEW GAME + 99",
     [](game_state* g) {
       sb_enemy(g, 7, EN_PALE_STAG);
       enemy_slot& e = g->enemy_slot[7];
       e.flags = EF_BOSS;
       e.state = 2;
       e.kbx = 0.6f;
       e.kby = -0.8f;
       e.vx = 0.6f * 4578.0f + 60.0f;
       e.vy = -0.8f * 4578.0f;
       e.speed = 75.0f * 10.9f;
     }},
    {"an elite HOUND dashing at NEW GAME + 99",
     [](game_state* g) {
       sb_enemy(g, 7, EN_HOUND);
       enemy_slot& e = g->enemy_slot[7];
       e.flags = EF_ELITE;
       e.state = 2;
       e.p0 = 1.0f;
       e.speed = 70.0f * 10.9f * 1.1f;
       e.vx = e.speed * 4.571429f;
     }},
    {"an elite WISP of a flock at NEW GAME + 99",
     [](game_state* g) {
       sb_enemy(g, 7, EN_WISP);
       enemy_slot& e = g->enemy_slot[7];
       e.speed = e.p0 = e.vx = 150.0f * 10.9f * 1.1f;
     }},
    {"the longest run's clocks", [](game_state* g) { g->t = 65536.0f; g->tl = 65536.0f; }},
    // A REVENANT rises with half its hp_max; the smallest whose half is life.
    {"a REVENANT of 2.8e-45 hp",
     [](game_state* g) {
       sb_enemy(g, 7, EN_REVENANT);
       g->enemy_slot[7].hp = g->enemy_slot[7].hp_max = 2.8e-45f;
     }},
    // A GULLET grows once, by 1.35 in size and 1.25 in life: 758 x 1.35 and
    // 8e11 x 1.25 stay within the bounds. Grown, it never feeds again.
    {"a GULLET that has not grown, with just the room to grow",
     [](game_state* g) {
       sb_enemy(g, 7, EN_GULLET);
       g->enemy_slot[7].r = 758.0f;
       g->enemy_slot[7].hp_max = 8e11f;
       g->enemy_ext[7].root.serial = g->enemy_slot[7].serial;
       g->enemy_ext[7].root.owner = 8;
     }},
    {"a wave waiting 12 ticks, a boss's third",
     [](game_state* g) {
       g->fx_wave[0] = fx_wave{0xFFFFFF, 5, 0, g->x, g->y, 0.0f, 200.0f, 0.0f, 0.5f, 12.0f};
     }},
    {"a crossing from the left",
     [](game_state* g) {
       g->jobs = 1;
       g->night_job[0] = night_job{EV_CROSSING, EN_KNOT, 9, 0, 3, g->x - 352.0f, g->y, 1.0f, 0.0f, 0.0f};
     }},
    {"a grown GULLET at the radius bound",
     [](game_state* g) {
       sb_enemy(g, 7, EN_GULLET);
       g->enemy_slot[7].r = 1024.0f;
       g->enemy_ext[7].root.serial = g->enemy_slot[7].serial;
       g->enemy_ext[7].root.owner = 8;
       g->enemy_ext[7].root.orch_grown = 1;
     }},
    {"an enemy shockwave at the end of the longest QUICK night 2",
     [](game_state* g) {
       g->fx_ring[0] = fx_ring{};
       g->fx_ring[0].kind = 4;
       g->fx_ring[0].slot = -1;
       g->fx_ring[0].hostile = 1;
       g->fx_ring[0].dur = 0.3f;
       g->fx_ring[0].r_max = 150.0f;
       g->fx_ring[0].dmg = 40.0f * (1.0f + 0.09f * 2184.0f);
     }},
};

TEST(scene_bounds, restore_accepts_the_largest_values_the_rules_give) {
  for (const sb_edge_row& r : sb_accepted_rows) {
    SCOPED_TRACE(r.what);
    auto src = run_of(7, 150);
    r.change(src.get());
    EXPECT_EQ(run_scene_check(src.get()), nullptr) << run_scene_check(src.get());
    auto live = std::make_unique<game_state>();
    game_init(live.get(), nullptr, START_NO_SAVE);
    run_image_build(src.get());
    EXPECT_EQ(run_image_restore(live.get()), 0);
  }
}

// ---- Accepted stays accepted ----------------------------------------------------------------

// Values at the edge of what the restore accepts, on real checkpoints: the
// run plays on, and on each of its first 100 ticks and every 500 after it
// passes the check with the room of the ticks it played, as the run_image
// fuzz target demands.
struct sb_played_row {
  const char* what;
  void (*change)(game_state* g);
  // What refuses the run's own checkpoint, when a value that only grows
  // starts at its very bound (only a crafted file gets there); else nothing.
  const char* own_refused = nullptr;
  // The player's keys on each tick; checkpoint_keys when none.
  u32 (*keys)(u32 tick) = nullptr;
};

// The level-up page as a level check opens it, past its lock, at a level
// with that many pending.
void sb_open_page(game_state* g, u32 level, u32 pending) {
  g->rmode = RMODE_LEVELUP;
  g->rmode_tick = 30;
  g->lock0 = 0;
  g->banish_mode = 0;
  g->level = level > pending ? level : pending + 1;
  g->lv_pending = pending;
  g->xp = 0.0f;
}

// The CROWN the only offer, with room for it among the passives.
void sb_offer_a_crown(game_state* g) {
  g->offer_n = 1;
  g->offers[0] = IT_CROWN;
  g->sel = 0;
  g->passive_slot[5].id = -1;
  recompute_stats(g);
}

// The overflow mote dx px from the player, worth the most the restore then
// accepts, with a million kills' drops to make it of.
void sb_motes_at_the_edge(game_state* g, f32 dx) {
  g->en_serial += 1000000;
  g->kills += 1000000;
  g->mote[400] = mote{};
  g->mote[400].x = g->x + dx;
  g->mote[400].y = g->y;
  highest_accepted(g, &g->mote[400].value, 0, 100000000);
}

u32 sb_press_a(u32 t) {
  return t == 0 ? key_word((key_mask)KEY_BIT_A, (key_mask)KEY_BIT_A) : t < 30 ? 0u : checkpoint_keys(t);
}

// Y on the page, and on the next once its lock is over.
u32 sb_press_y_twice(u32 t) {
  if (t == 0 || t == 20) return key_word((key_mask)KEY_BIT_Y, (key_mask)KEY_BIT_Y);
  return t < 40 ? 0u : checkpoint_keys(t);
}

// Every stored point of the player's trail far out on one side.
void sb_trail_at(game_state* g, f32 x, f32 y) {
  for (u32 i = 0; i < 12; i++) g->trail_x[i] = x, g->trail_y[i] = y;
}

enemy_slot* sb_first_live(game_state* g) {
  for (enemy_slot& e : g->enemy_slot)
    if (e.type != 0 && e.type != EN_LANTERN && !(e.flags & (EF_DEAD | EF_BOSS))) return &e;
  return nullptr;
}

const sb_played_row sb_played_rows[] = {
    {"the clocks at their bound",
     [](game_state* g) {
       g->t = 65535.99f;
       g->tl = g->run_mode ? 2.0f * g->t : g->t;
       for (enemy_slot& e : g->enemy_slot)
         if (e.type != 0) e.t = 65535.99f;
       for (pickup& p : g->pickup) p.age = 65535.99f;
     },
     "t"},
    {"a cooldown timer as far below 0 as the clock lets it",
     [](game_state* g) {
       for (weapon_slot& w : g->weapon_slot)
         if (w.id >= 0) w.cd = -(g->t + 1.99f);
     }},
    {"world points at their bound",
     [](game_state* g) {
       g->pickup[0].x = 33554432.0f;
       g->pickup[0].y = -33554432.0f;
       if (enemy_slot* e = sb_first_live(g)) e->x = 33554432.0f;
     }},
    {"an enemy's velocity and knock-back at their bounds",
     [](game_state* g) {
       if (enemy_slot* e = sb_first_live(g)) {
         e->vx = 65536.0f;
         e->kbx = 1024.0f;
         e->kby = -1024.0f;
         e->kb_t = 1.0f;
         e->speed = 4096.0f;
       }
     }},
    {"damage dealt at its bound", [](game_state* g) { g->weapon_slot[0].total = 1e18f; }},
    {"every shot at the speed bound, living the longest",
     [](game_state* g) {
       for (projectile& p : g->projectile)
         if (p.kind != 0) p.vy = 4096.0f, p.life = 16.0f;
     }},
    // Every foe dies and rises with half its life, then dies for good.
    {"every foe a REVENANT of 2.8e-45 hp",
     [](game_state* g) {
       for (u32 i = 0; i < ENEMY_SLOTS; i++) {
         enemy_slot& e = g->enemy_slot[i];
         if (e.type == 0 || e.type == EN_LANTERN || (e.flags & (EF_DEAD | EF_BOSS))) continue;
         e.type = EN_REVENANT;
         e.state = 0;
         e.hp = e.hp_max = 2.8e-45f;
         g->enemy_ext[i] = enemy_ext{};
       }
     }},
    // Defeats all around them: the GULLETs feed and grow to 1,023 px.
    {"every foe a GULLET that has not grown, with just the room to grow",
     [](game_state* g) {
       u32 records = 0;
       for (u32 i = 0; i < ENEMY_SLOTS && records < 64; i++) {
         enemy_slot& e = g->enemy_slot[i];
         if (e.type == 0 || e.type == EN_LANTERN || (e.flags & (EF_DEAD | EF_BOSS))) continue;
         e.type = EN_GULLET;
         e.state = 0;
         e.r = 758.0f;
         e.hp_max = 8e11f;
         g->enemy_ext[i] = enemy_ext{};
         enemy_ext_root& r = g->enemy_ext[i].root;
         r.serial = e.serial;
         r.owner = i + 1;
         r.orch_anchor_x = e.x;
         r.orch_anchor_y = e.y;
         records++;
       }
     }},
    // Bosses and elites made at the highest level, and the serials issued
    // from the counter's bound.
    {"the level and the serial counter at their bounds, at NEW GAME + 99",
     [](game_state* g) {
       g->level = 1000000;
       g->xp = 0.0f;
       g->ng_plus = 99;
       g->en_serial = 1u << 31;
     },
     "enemy serial counter"},
    // Restored at the level's bound with the XP for 999 levels more, the
    // first tick takes them all.
    {"the level at its bound with the XP for 999 more",
     [](game_state* g) {
       g->level = 1000000;
       g->xp = xp_to_leave_levels(g->level, LEVELS_PER_TICK_MAX - 1);
     },
     "level"},
    // Found by sweeping the counters and two fields at once; each of these
    // left the check within 15 ticks before. Pending levels reach the level
    // less one, and a level check adds more.
    {"levels pending beyond a lead's thousands, with the XP for one more",
     [](game_state* g) {
       g->rmode = RMODE_PLAYING;
       g->level = 50000;
       g->lv_pending = 17000;
       g->xp = xp_to_next_level(g->level);
     }},
    {"every level gained still pending, with the XP for one more",
     [](game_state* g) {
       g->rmode = RMODE_PLAYING;
       g->level = 50000;
       g->lv_pending = g->level - 1;
       g->xp = xp_to_next_level(g->level);
     }},
    // Every enemy ever spawned and not alive has been killed, each dropping
    // a boss's mote: ten lie far off, which the next merge takes into the
    // overflow mote, and it holds all the rest.
    {"the kills at the spawns, the motes at every drop, far ones merging",
     [](game_state* g) {
       u32 alive = 0;
       for (const enemy_slot& e : g->enemy_slot) alive += e.type != 0 && !(e.flags & EF_DEAD);
       g->kills = g->en_serial - alive;
       for (u32 i = 0; i < 10; i++) {
         if (g->mote[i].value == 0) g->motes_n += 1;
         g->mote[i] = mote{};
         g->mote[i].x = g->x + 2000.0f;
         g->mote[i].y = g->y;
         g->mote[i].value = 100;
       }
       u64 in_slots = 0;
       for (u32 i = 0; i < 400; i++) in_slots += g->mote[i].value;
       g->mote[400].value = (u32)(100ull * g->kills + 400 - in_slots);
     }},
    // A million kills' drops in the overflow mote at the player, worth the
    // most XP the restore accepts beside what the run holds: taken whole in
    // the first tick.
    {"motes worth the most a level check leaves room for, taken at once",
     [](game_state* g) { sb_motes_at_the_edge(g, 0.0f); }},
    // One shift of the origin in the first tick, and the player's walk after.
    {"the player at its bound beside the world's far points",
     [](game_state* g) {
       g->x = -(4096.0f + 12.0f);
       g->y = 4096.0f + 12.0f;
       sb_trail_at(g, 33554432.0f, -33554432.0f);
       g->pickup[0].x = 33554432.0f;
       g->pickup[0].y = -33554432.0f;
     }},
    // A skip adds a tenth of level 50's 602 XP with no level check; the XP
    // is the most the restore accepts beside it.
    {"XP on the level-up page with just the room of a skip, pressing Y",
     [](game_state* g) {
       sb_open_page(g, 50, 1);
       g->skips = 1;
       most_xp_accepted(g);
     },
     nullptr, sb_press_y_twice},
    // The XP held with all it can still gain before a level check, at the
    // most the restore accepts: a CROWN taken on the page raises the growth
    // the motes lying about give (far off, then at the player); both skips
    // used beside the motes; and play's f32 sum, which rounds up at the
    // reach, in a tick that takes a mote and opens a chest, so that no level
    // check follows.
    {"a CROWN taken beside far motes worth the most the restore accepts",
     [](game_state* g) {
       sb_open_page(g, g->level, 1);
       sb_offer_a_crown(g);
       sb_motes_at_the_edge(g, 2000.0f);
     },
     nullptr, sb_press_a},
    {"a CROWN taken beside motes at the player worth the most accepted",
     [](game_state* g) {
       sb_open_page(g, g->level, 1);
       sb_offer_a_crown(g);
       sb_motes_at_the_edge(g, 0.0f);
     },
     nullptr, sb_press_a},
    {"both skips beside motes at the player worth the most accepted",
     [](game_state* g) {
       sb_open_page(g, 45000, 2);
       g->skips = meta_max_rank[PU_SKIP];
       g->xp = xp_to_leave_levels(g->level, 900);
       sb_motes_at_the_edge(g, 0.0f);
     },
     nullptr, sb_press_y_twice},
    {"the most XP accepted at level 70,000, a mote and a chest at the player",
     [](game_state* g) {
       g->rmode = RMODE_PLAYING;
       g->level = 70000;
       g->en_serial += 1;
       g->kills += 1;
       if (g->mote[0].value == 0) g->motes_n += 1;
       g->mote[0] = mote{};
       g->mote[0].x = g->x;
       g->mote[0].y = g->y;
       g->mote[0].flying = 1;
       g->mote[0].value = 100;
       g->pickup[0] = pickup{};
       g->pickup[0].kind = PICKUP_CHEST;
       g->pickup[0].x = g->x;
       g->pickup[0].y = g->y;
       g->pickup[0].serial = g->pickup_serial;
       most_xp_accepted(g);
     }},
    // A page left open 2^32 ticks, and a reroll there: the page's clock
    // folds back with its lock, which ends as it would have.
    {"the level-up page's clock at its top, open since its start",
     [](game_state* g) {
       sb_open_page(g, g->level, 1);
       g->rmode_tick = 0xFFFFFFFFu;
       g->lock0 = 1;
     }},
    {"a reroll at the top of the level-up page's clock",
     [](game_state* g) {
       sb_open_page(g, g->level, 1);
       g->rmode_tick = 0xFFFFFFFFu;
       g->lock0 = 0xFFFFFFFFu;
     }},
    {"a RUNNER's segment timer at the longest run's",
     [](game_state* g) {
       for (u32 i = 0; i < ENEMY_SLOTS; i++) {
         enemy_ext_root& r = g->enemy_ext[i].root;
         if (g->enemy_slot[i].type == EN_RUNNER && r.serial == g->enemy_slot[i].serial && r.owner == i + 1)
           r.orch_timer = 65536.0f;
       }
     }},
};

TEST(scene_bounds, what_the_restore_accepts_stays_accepted_in_play) {
  std::vector<std::string> images;
  make_checkpoints(&images);
  static game_state scene;
  for (const sb_played_row& r : sb_played_rows) {
    for (u32 k = 2; k < images.size(); k += 5) {
      SCOPED_TRACE(std::string(r.what) + ", checkpoint " + std::to_string(k));
      auto g = std::make_unique<game_state>();
      game_init(g.get(), nullptr, START_NO_SAVE);
      std::memcpy((unsigned char*)&scene, g.get(), sizeof scene);
      std::memcpy((unsigned char*)&scene + GAME_RUN_PART_AT, images[k].data() + RUN_HEADER_SIZE, RUN_SCENE_SIZE);
      run_save_header h;
      std::memcpy(&h, images[k].data(), sizeof h);
      scene.stage = (h.sav_packed >> 8) & 0xFF;
      scene.ng_plus = (h.sav_packed >> 16) & 0xFF;
      r.change(&scene);
      ASSERT_EQ(run_scene_check(&scene), nullptr) << run_scene_check(&scene);
      std::memcpy((unsigned char*)g.get() + GAME_RUN_PART_AT, (unsigned char*)&scene + GAME_RUN_PART_AT,
                  RUN_SCENE_SIZE);
      g->stage = scene.stage;
      g->ng_plus = scene.ng_plus;
      g->screen = SCREEN_RUN;
      g->overlay = OVERLAY_NONE;
      g->god = 1;  // the run goes on playing
      frame_info frame = sb_frame;
      for (u32 t = 0; t < 3000 && g->screen == SCREEN_RUN; t++) {
        game_step(g.get(), &frame, r.keys ? r.keys(t) : checkpoint_keys(t));
        // Every tick at first: a value carried out in a few ticks can come
        // back within range by the next look (a trail point is overwritten).
        if ((t + 1) % 500 != 0 && t >= 100) continue;
        if (g->screen != SCREEN_RUN) continue;
        const char* bad = run_scene_check_played(g.get(), t + 1);
        ASSERT_EQ(bad, nullptr) << "after " << t + 1 << " ticks: " << bad;
      }
      if (g->screen != SCREEN_RUN) continue;
      const char* own = run_scene_check(g.get());
      if (r.own_refused == nullptr)
        EXPECT_EQ(own, nullptr) << "its own checkpoint: " << own;
      else
        EXPECT_STREQ(own, r.own_refused);
    }
  }
}

}  // namespace
