// The special creatures inside whole runs: every root and tide hook leaves a
// record of another night untouched, and the nights of the tide and the
// orchard replay exactly with their creatures at work.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/bestiary.h"
#include "game/enemies.h"
#include "game/enemy_rewards.h"
#include "game/floating_origin.h"
#include "game/game_step.h"
#include "game/nova.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"
#include "platform/frame_types.h"
#include "tests/enemy_fixture.h"
#include "tests/replay.h"

namespace {

constexpr f32 k_creature_dt = 1.0f / 60.0f;

// Late in the night, with both bosses of the night due, and a player nobody
// can kill.
void late_night(game_state* g) {
  g->god = 1;
  g->move = 150.0f;
  g->hp_max = g->hp = 500.0f;
  g->charges = 6;
  g->tl = 590.0f;
  g->t = g->run_mode ? 295.0f : 590.0f;
}

std::vector<u32> wander_keys() {
  std::vector<u32> keys;
  auto hold = [&](u32 down, u32 n) {
    for (u32 i = 0; i < n; i++) keys.push_back(key_word((key_mask)down, 0));
  };
  hold(KEY_BIT_RIGHT, 240);
  keys.push_back(key_word((key_mask)(KEY_BIT_RIGHT | KEY_BIT_A), (key_mask)KEY_BIT_A));
  hold(KEY_BIT_RIGHT | KEY_BIT_DOWN, 200);
  hold(0, 160);
  hold(KEY_BIT_LEFT | KEY_BIT_UP, 200);
  keys.push_back(key_word((key_mask)KEY_BIT_X, (key_mask)KEY_BIT_X));
  hold(KEY_BIT_UP, 120);
  return keys;
}

// Every hook of the root creatures (not on night 4) or of the tide creatures
// (not on night 3), for every slot.
void root_hooks(game_state* g) {
  f32 vx, vy;
  root_grow_tick(g);
  root_formation_tick(g, k_creature_dt);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    root_setup(g, s);
    root_boss_setup(g, s);
    EXPECT_EQ(root_step(g, s, &vx, &vy, k_creature_dt), 0u) << s;
    root_post_move(g, s);
    root_follow_move(g, s, g->enemy_slot[s].x - 5.0f, g->enemy_slot[s].y);
    root_stagger(g, s);
    EXPECT_EQ(root_damage_factor(g, s), 1.0f);
  }
  root_rebase(g, 4096.0f, 0.0f);
  root_rebase(g, 0.0f, -4096.0f);
  root_night_reset(g);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) root_on_death(g, s, 1);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) root_release(g, s);
}

void tide_hooks(game_state* g) {
  f32 vx, vy, x0, y0, x1, y1;
  player_trail_tick(g, k_creature_dt);
  f32 dx = 3.0f, dy = 4.0f;
  tide_pull(g, &dx, &dy, 150.0f);
  EXPECT_EQ(dx, 3.0f);
  EXPECT_EQ(dy, 4.0f);
  EXPECT_EQ(tide_contact(g), 0.0f);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    EXPECT_EQ(tide_step(g, s, &vx, &vy, k_creature_dt), 0u) << s;
    EXPECT_EQ(knot_link(g, s, &x0, &y0, &x1, &y1), 0u);
    low_bell_step(g, s, k_creature_dt);
    low_bell_part_hit(g, s, 1, 50.0f);
    low_bell_reset(g, s);
    tide_relocate(g, s);
  }
  tide_nova(g);
  tide_release_all(g);
  tide_rebase(g, 0, -4096.0f);
  tide_rebase(g, 1, 4096.0f);
  tide_night_reset(g);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) tide_release(g, s);
}

}  // namespace

// On every other night, with that night's enemies, bosses and director at
// work, no hook of the root or tide creatures changes a byte of the record.
TEST(creature_hooks, nothing_happens_on_other_nights) {
  std::vector<u32> keys = wander_keys();
  replay_script script = {keys.data(), (u32)keys.size()};
  for (u32 night = 0; night < 5; night++) {
    auto g = std::make_unique<game_state>();
    const replay_start_args args = {0xFEEDu + night, night % 4, 0, night, late_night};
    replay_run(g.get(), &args, &script, 900);
    ASSERT_EQ(g->stage, night);
    u32 live = 0;
    for (const enemy_slot& e : g->enemy_slot) live += e.type != 0;
    EXPECT_GT(live, 10u) << night;
    auto before = std::make_unique<game_state>();
    std::memcpy(before.get(), g.get(), sizeof(game_state));
    if (night != 4) root_hooks(g.get());
    if (night != 3) tide_hooks(g.get());
    EXPECT_EQ(std::memcmp(before.get(), g.get(), sizeof(game_state)), 0) << "night " << night;
  }
}

// The run systems call the hooks the right way round: the floating origin
// moves every stored creature point with the world (the root creatures get
// the negated shift), a NOVA's kill feeds no GULLET while an ordinary defeat
// does, and a NOVA ends a SIPHON's pull.
TEST(creature_callers, origin_shift_defeats_and_nova) {
  const f32 player_x = (f32)ORIGIN_SHIFT + 4.0f;
  {
    run_fixture f(4);
    game_state* g = f.g;
    g->x = player_x;
    const i32 runner = enemy_spawn(g, EN_RUNNER, 4000.0f, 10.0f);
    ASSERT_GE(runner, 0);
    enemy_ext_root* r = &root_ext_get(g, (u32)runner)->root;
    r->orch_count = 3;
    for (u32 k = 0; k < ROOT_SEGMENTS; k++) r->orch_seg_x[k] = 4000.0f - 9.0f * (f32)(k + 1);
    root_formation_start(g, FORMATION_GULLET_ROWS, 8, 0);
    world_rebase(g, 0);
    ASSERT_EQ(g->rebases, 1u);
    const enemy_slot* e = &g->enemy_slot[runner];
    EXPECT_EQ(e->x, 4000.0f - (f32)ORIGIN_SHIFT);
    EXPECT_EQ(r->orch_anchor_x, e->x);
    for (u32 k = 0; k < ROOT_SEGMENTS; k++) EXPECT_EQ(r->orch_seg_x[k] - e->x, -9.0f * (f32)(k + 1)) << k;
    EXPECT_EQ(g->creatures.form_x, g->x);
  }
  {
    run_fixture f(4);
    game_state* g = f.g;
    g->x = 300.0f;
    const i32 gullet = enemy_spawn(g, EN_GULLET, 0.0f, 0.0f);
    const i32 by_nova = enemy_spawn(g, EN_SHADE, 30.0f, 0.0f);
    const i32 by_weapon = enemy_spawn(g, EN_SHADE, 40.0f, 0.0f);
    ASSERT_TRUE(gullet >= 0 && by_nova >= 0 && by_weapon >= 0);
    {
      ring_context_scope nova(1, 0);
      enemy_defeated(g, (u32)by_nova);
    }
    EXPECT_EQ(root_ext_get(g, (u32)gullet)->root.orch_phase, (u32)ROOT_IDLE);
    enemy_defeated(g, (u32)by_weapon);
    EXPECT_EQ(root_ext_get(g, (u32)gullet)->root.orch_phase, (u32)ROOT_FEEDING);
  }
  {
    run_fixture f(3);
    game_state* g = f.g;
    g->x = player_x;
    for (u32 i = 0; i < 3; i++) player_trail_tick(g, 0.1f);
    ASSERT_EQ(g->creatures.tide_history, 3u);
    const i32 head = knot_pair_spawn(g, 4000.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_GE(head, 0);
    for (u32 k = 0; k < 2; k++) tide_ext_get(g, (u32)head + k)->locked_dx = g->enemy_slot[head + k].x;
    world_rebase(g, 0);
    ASSERT_EQ(g->rebases, 1u);
    for (u32 i = 0; i < 3; i++) EXPECT_EQ(g->creatures.tide_trail_x[i], g->x) << i;
    for (u32 k = 0; k < 2; k++) EXPECT_EQ(tide_ext_get(g, (u32)head + k)->locked_dx, g->enemy_slot[head + k].x) << k;

    const i32 siphon = enemy_spawn(g, EN_SIPHON, g->x + 100.0f, 0.0f);
    ASSERT_GE(siphon, 0);
    g->enemy_slot[siphon].state = SIPHON_PULLING;
    g->enemy_slot[siphon].aux = 1.0f;
    g->charges = 1;
    activate_nova(g, 0);
    EXPECT_EQ(g->enemy_slot[siphon].state, (u32)SIPHON_IDLE);
  }
}

namespace {

// What the creatures did over a run.
struct creature_log {
  u32 cords, taut_cords, siphon_pulls, bell_actions, shoals;  // ticks on which each was seen
  u32 root_records, tails, swings, windups, formations, feeds;
};

void observe(game_state* g, creature_log* log) {
  f32 x0, y0, x1, y1;
  bool cord = false, taut = false, pull = false, bell = false, shoal = false;
  u32 records = 0;
  bool tail = false, swing = false, windup = false;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    const u32 link = knot_link(g, s, &x0, &y0, &x1, &y1);
    cord |= link != 0;
    taut |= link == CORD_TAUT;
    pull |= e->type == EN_SIPHON && e->state == SIPHON_PULLING;
    bell |= e->type == EN_LOW_BELL && e->state != BELL_IDLE;
    if (e->type == EN_RILL) {
      const enemy_ext_tide* t = tide_ext_get(g, s);
      shoal |= t && t->owner != 0;
    }
    if (const enemy_ext* x = root_ext_get(g, s)) {
      records++;
      tail |= x->root.orch_count > 0;
      swing |= x->root.orch_phase == ROOT_SWING;
      windup |= x->root.orch_phase == ROOT_WINDUP;
    }
  }
  log->cords += cord;
  log->taut_cords += taut;
  log->siphon_pulls += pull;
  log->bell_actions += bell;
  log->shoals += shoal;
  if (records > log->root_records) log->root_records = records;
  log->tails += tail;
  log->swings += swing;
  log->windups += windup;
  log->formations += g->creatures.formation != FORMATION_NONE;
  log->feeds = g->creatures.orchard_feeds;
}

// The player holds still long enough for cords, pulls and swings to come,
// fires a NOVA on the way, then runs right across the origin's line. A now
// and then, after that NOVA, takes a level's offer or opens a chest (or fires a
// NOVA while a charge is left).
std::vector<u32> stay_then_cross_keys() {
  std::vector<u32> keys;
  auto hold = [&](u32 down, u32 n) {
    for (u32 i = 0; i < n; i++) {
      const u32 pressed = keys.size() > 420 && keys.size() % 97 == 96 ? KEY_BIT_A : 0u;
      keys.push_back(key_word((key_mask)(down | pressed), (key_mask)pressed));
    }
  };
  hold(0, 420);
  keys.push_back(key_word((key_mask)KEY_BIT_A, (key_mask)KEY_BIT_A));
  hold(0, 480);
  hold(KEY_BIT_RIGHT, 400);
  hold(KEY_BIT_RIGHT | KEY_BIT_DOWN, 200);
  keys.push_back(key_word((key_mask)KEY_BIT_X, (key_mask)KEY_BIT_X));
  hold(KEY_BIT_LEFT | KEY_BIT_UP, 300);
  return keys;
}

struct creature_night {
  u32 night, run_mode, seed;
};

struct creature_replay : testing::TestWithParam<creature_night> {};

}  // namespace

// The tide and the orchard, as their bosses arrive, with the player crossing
// the floating origin's line (x 4096) and firing NOVAs: two records run with the
// same keys end with the same hashes, a run part copied midway continues the
// same, and the creatures were at work.
TEST_P(creature_replay, replays_exactly_with_the_creatures_at_work) {
  const creature_night& c = GetParam();
  std::vector<u32> keys = stay_then_cross_keys();
  replay_script script = {keys.data(), (u32)keys.size()};
  auto start = [](game_state* g) {
    late_night(g);
    g->charges = 2;
    g->x = 3900.0f;
    g->tl = 585.0f;
    g->t = g->run_mode ? 292.5f : 585.0f;
  };
  const replay_start_args args = {c.seed, 2, c.run_mode, c.night, start};
  const u32 ticks = 60 * 50, split = 1300;
  auto a = std::make_unique<game_state>();
  auto b = std::make_unique<game_state>();
  replay_start(a.get(), &args);
  creature_log log = {};
  f32 most_x = a->x;
  for (u32 t = 0; t < ticks; t++) {
    replay_step(a.get(), &script, t, 1);
    observe(a.get(), &log);
    const f32 world_x = a->x + 4096.0f * (f32)a->origin_x;
    if (world_x > most_x) most_x = world_x;
    if (t + 1 == split) {
      replay_start(b.get(), &args);
      replay_copy_run_part(b.get(), a.get());
    }
  }
  replay_step(b.get(), &script, split, ticks - split);
  // The bestiary's marks live outside the run part, so only the run is
  // compared after the copy.
  EXPECT_EQ(replay_hashes_of(a.get()).run, replay_hashes_of(b.get()).run);
  auto again = std::make_unique<game_state>();
  EXPECT_EQ(replay_run(again.get(), &args, &script, ticks), replay_hashes_of(a.get()));

  EXPECT_EQ(a->stage, c.night);
  EXPECT_GT(most_x, 4096.0f);  // past the line where the origin shifts
  EXPECT_GT(a->rebases, 0u);
  EXPECT_GE(a->novas, 2u);
  EXPECT_EQ(a->rmode, (u32)RMODE_PLAYING);
  EXPECT_NE(a->meta.enemy_seen, 0u);  // the bestiary filled as they came into view
  const u64 seen = bestiary_mask(&a->meta, BESTIARY_SEEN);
  if (c.night == 3) {
    EXPECT_EQ(a->creatures.tide_history, 128u);
    EXPECT_GT(log.cords, 0u);
    EXPECT_GT(log.taut_cords, 0u);
    EXPECT_GT(log.bell_actions, 0u);
    EXPECT_GT(log.siphon_pulls + log.shoals, 0u);
    for (u32 id : {EN_RILL, EN_KNOT, EN_LOW_BELL}) EXPECT_TRUE(seen & bestiary_bit(id)) << id;
  } else {
    EXPECT_GT(log.root_records, 10u);
    EXPECT_GT(log.tails, 0u);
    EXPECT_GT(log.windups, 0u);
    EXPECT_GT(log.swings, 0u);
    EXPECT_GT(log.formations, 0u);
    for (u32 id : {EN_GULLET, EN_RUNNER, EN_FRUITBEARER}) EXPECT_TRUE(seen & bestiary_bit(id)) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(creature_nights, creature_replay,
                         testing::Values(creature_night{3, 0, 0x7D1Eu}, creature_night{3, 1, 0xB311u},
                                         creature_night{4, 0, 0x0C4Du}, creature_night{4, 1, 0xF2u}),
                         [](const testing::TestParamInfo<creature_night>& p) {
                           return "night_" + std::to_string(p.param.night) +
                                  (p.param.run_mode ? "_quick" : "_standard");
                         });
