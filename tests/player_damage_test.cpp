/*
 * Tests damage_player, player_down and heal_player on a run_fixture's record, plus the ember pool
 * and, through game_step, how a run is committed after death. A hit can change hp, tint, shake and
 * rumble, fire the auto nova, spend the one revival or switch the run to DYING; player_down takes
 * the revival or death path directly. Rumble sits in a per-frame slot that the tests clear before
 * and after they check it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/embers.h"
#include "game/game_step.h"
#include "game/player_damage.h"
#include "game/rings.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "platform/rumble.h"
#include "tests/enemy_fixture.h"
#include "tests/replay.h"

TEST(player_damage, ignored_outside_playing_in_stress_runs_and_with_god) {
  struct row {
    u32 rmode, stress, god;
  };
  const row rows[] = {
      {RMODE_LEVELUP_LEAD, 0, 0}, {RMODE_LEVELUP, 0, 0}, {RMODE_CHEST, 0, 0}, {RMODE_DYING, 0, 0},
      {RMODE_RESULTS, 0, 0},      {RMODE_PLAYING, 1, 0}, {RMODE_PLAYING, 0, 1},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->rmode = r.rmode;
    g->stress = r.stress;
    g->god = r.god;
    g->hp = 5.0f;
    rumble_frame_clear();
    game_state before;
    // A byte copy of the whole record lets memcmp prove that an ignored hit writes no field;
    // rumble is checked on its own.
    std::memcpy(&before, g, sizeof before);
    damage_player(g, 50.0f);
    EXPECT_EQ(std::memcmp(&before, g, sizeof before), 0) << r.rmode << " " << r.stress << " " << r.god;
    EXPECT_EQ(rumble_frame_effect(), 0);
  }
}

TEST(player_damage, a_hit_hurts_shakes_once_a_quarter_second_and_scales_with_new_game_plus) {
  run_fixture f;
  game_state* g = f.g;
  rumble_frame_clear();
  damage_player(g, 10.0f);
  EXPECT_EQ(g->hp, 90.0f);
  EXPECT_EQ(rumble_frame_effect(), (int)RUMBLE_DAMAGE);
  EXPECT_EQ(g->hurt_tint, 7u);
  EXPECT_EQ(g->hurt_len, 9u);
  EXPECT_EQ(g->flash_colour, 0x3C080Cu);
  EXPECT_EQ(g->trauma, 0.25f);
  EXPECT_EQ(g->trauma_gap, 0.25f);
  damage_player(g, 10.0f);
  EXPECT_EQ(g->trauma, 0.25f);  // inside the gap: no more shake
  rumble_frame_clear();

  run_fixture h;
  // With ng_plus 2, the same 10 damage takes 15 hp.
  h.g->ng_plus = 2;
  damage_player(h.g, 10.0f);
  EXPECT_EQ(h.g->hp, 85.0f);
}

TEST(player_damage, auto_nova_when_a_hit_crosses_a_quarter) {
  struct row {
    f32 hp, damage;
    u32 option;
    i32 charges;
    u32 nova_auto;
  };
  // The auto nova fires only when a hit takes hp from at least a quarter of hp_max to below it but
  // above 0, with the option on and a charge left.
  const row rows[] = {
      {30, 10, 1, 1, 1},  // 30 to 20 of 100
      {26, 1, 1, 1, 0},   // 26 to 25: not below a quarter
      {25, 5, 1, 1, 1},   // from exactly a quarter
      {24, 4, 1, 1, 0},   // already below
      {30, 30, 1, 1, 0},  // to 0: the player goes down instead
      {30, 10, 0, 1, 0},  // option off
      {30, 10, 1, 0, 0},  // no charge left
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->hp = r.hp;
    g->snap.auto_nova = r.option;
    g->charges = r.charges;
    damage_player(g, r.damage);
    EXPECT_EQ(g->nova_auto, r.nova_auto) << r.hp << " - " << r.damage;
  }
}

TEST(player_damage, one_revival_with_a_free_nova_then_death) {
  run_fixture f;
  game_state* g = f.g;
  g->revival = 3;  // however many: once a run
  g->charges = 1;
  g->nova_buf = 5;
  g->t = 100.0f;
  // 150 damage from 100 hp would kill; the revival instead leaves hp 50 and fires a free nova
  // ring.
  damage_player(g, 150.0f);
  EXPECT_EQ(g->revived, 1u);
  EXPECT_EQ(g->rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(g->hp, 50.0f);
  EXPECT_EQ(g->nova_buf, 0);
  EXPECT_EQ(g->invuln, 1.0f);
  EXPECT_EQ(g->fx_ring[0].kind, (u32)RING_NOVA);
  EXPECT_EQ(g->novas, 0u);    // free: not counted
  EXPECT_EQ(g->charges, 1);   // and not paid
  EXPECT_STREQ((const char*)g->banner.text, "REVIVED");

  rumble_frame_clear();
  // revived is already set, so 60 damage from 50 hp is a death: hp stops at 0, t_end takes t, and
  // end_cause is 1.
  damage_player(g, 60.0f);
  EXPECT_EQ(g->rmode, (u32)RMODE_DYING);
  EXPECT_EQ(g->hp, 0.0f);
  EXPECT_EQ(g->died, 1u);
  EXPECT_EQ(g->end_cause, 1u);
  EXPECT_EQ(g->t_end, 100.0f);
  EXPECT_EQ(g->hitstop, 6u);
  EXPECT_EQ(g->invuln, 0.0f);
  EXPECT_EQ(g->slowmo[1].scale, 0.25f);
  EXPECT_EQ(g->flash_colour, 0x464646u);  // the revival's flash is still brighter
  EXPECT_EQ(rumble_frame_effect(), (int)RUMBLE_DEATH);
  rumble_frame_clear();
}

TEST(player_damage, revival_adds_no_nova_while_one_expands_and_death_after_dawn_is_cause_3) {
  run_fixture f;
  game_state* g = f.g;
  g->revival = 1;
  spawn_ring(g, RING_NOVA, 0, 0, -1, 0, 0, 340, 0.5f, 0);
  player_down(g);
  EXPECT_EQ(g->revived, 1u);
  u32 novas = 0;
  for (const fx_ring& r : g->fx_ring) novas += r.kind == RING_NOVA;
  EXPECT_EQ(novas, 1u);
  EXPECT_EQ(g->ring_queue_n, 0u);

  // revived is already 1, so this player_down is a death, and with cleared set it records
  // end_cause 3.
  g->cleared = 1;
  player_down(g);
  EXPECT_EQ(g->end_cause, 3u);
}

TEST(player_damage, the_light_colours_the_death) {
  const struct {
    u32 orb;
    f32 t;
    u32 colour;
  } rows[] = {{0, 0, 0x37E0FF}, {1, 0, 0xFFC23D}, {2, 0, 0xC8F4FF}, {7, 0, 0x37E0FF}, {3, 0.5f, 0}};
  for (const auto& r : rows) {
    run_fixture f;
    f.g->orb = r.orb;
    f.g->t = r.t;
    // Orb 7 gets the same colour as orb 0; orb 3 takes its colour from a hue, 0.25 when t is 0.5.
    u32 want = r.orb == 3 ? color_from_hue(0.25f) : r.colour;
    player_down(f.g);
    EXPECT_EQ(f.g->fx_wave[1].colour, want) << r.orb;
  }
}

TEST(player_damage, healing_is_capped_and_ignores_nothing_or_less) {
  run_fixture f;
  game_state* g = f.g;
  g->hp = 40.0f;
  heal_player(g, -5.0f);
  heal_player(g, 0.0f);
  EXPECT_EQ(g->hp, 40.0f);
  heal_player(g, 2.5f);
  EXPECT_EQ(g->hp, 42.5f);
  heal_player(g, 500.0f);
  EXPECT_EQ(g->hp, 100.0f);
}

TEST(player_damage, ember_pool_of_48_drops_the_49th) {
  run_fixture f;
  game_state* g = f.g;
  // Slots fill in order from 0 to 47; the 49th spawn returns -1, counts one drop and leaves
  // ember_serial at 48.
  for (u32 i = 0; i < EMBER_SLOTS; i++) EXPECT_EQ(spawn_ember(g, 1, 2, 3, 4), (i32)i);
  EXPECT_EQ(spawn_ember(g, 1, 2, 3, 4), -1);
  EXPECT_EQ(g->ember_drops, 1u);
  EXPECT_EQ(g->ember_serial, 48u);
  // A life of 0 frees slot 9 for reuse; the new ember takes serial 49 and a life of 4, which none
  // of this call's arguments supplies.
  g->ember[9].life = 0.0f;
  EXPECT_EQ(spawn_ember(g, 5, 6, 7, 8), 9);
  const ember& e = g->ember[9];
  EXPECT_EQ(e.x, 5.0f);
  EXPECT_EQ(e.vy, 8.0f);
  EXPECT_EQ(e.life, 4.0f);
  EXPECT_EQ(e.serial, 49u);
}

// Through the real game_step: death commits the run, and the results screen
// that follows DYING does not commit it again.
TEST(player_damage, death_and_results_commit_the_run_once) {
  for (u32 stress = 0; stress < 2; stress++) {
    auto rec = std::make_unique<game_state>();
    game_state* g = rec.get();
    replay_start_args args = {99u, 0, 0, 0, nullptr};
    replay_start(g, &args);
    g->stress = stress;
    // Setting snap_serial one above banked makes a commit visible, since banked reaches
    // snap_serial only when the run is committed.
    g->snap.snap_serial = g->meta.banked + 1;
    g->gold = 40;
    u32 title_gen = g->title_gen, gold = g->meta.meta_gold;
    g->hp = 1.0f;
    g->revival = 0;
    frame_info frame = {1u, 0};
    // The stress run goes down through player_down directly, because damage_player ignores hits
    // while stress is set.
    if (stress) {
      player_down(g);
    } else {
      damage_player(g, 5.0f);
    }
    ASSERT_EQ(g->rmode, (u32)RMODE_DYING);
    // 120 ticks carry the run from DYING to RESULTS. The normal run must then have added its 40
    // gold and bumped title_gen once; the stress run does neither.
    for (int i = 0; i < 120; i++) game_step(g, &frame, 0);
    EXPECT_EQ(g->rmode, (u32)RMODE_RESULTS);
    EXPECT_EQ(g->title_gen, title_gen + (stress ? 0u : 1u)) << "stress " << stress;
    EXPECT_EQ(g->meta.meta_gold, gold + (stress ? 0u : 40u)) << "stress " << stress;
    EXPECT_EQ(g->meta.banked, stress ? g->snap.snap_serial - 1 : g->snap.snap_serial);
  }
}
