#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/gold.h"
#include "game/nova.h"
#include "game/player_damage.h"
#include "game/rings.h"
#include "tests/enemy_fixture.h"

namespace {

constexpr f32 k_rings_dt = 1.0f / 60.0f;

// The per-tick counters the run tick resets, then one ring update.
void ring_tick(game_state* g) {
  g->run_tick += 1;
  g->rings_this_tick = 0;
  g->part_new = 0;
  g->dawn_bursts = 0;
  g->trauma_tick = 0.0f;
  update_rings(g, k_rings_dt);
}

u32 live_rings(const game_state* g, u32 kind = 0) {
  u32 n = 0;
  for (const fx_ring& r : g->fx_ring) n += r.kind != 0 && (kind == 0 || r.kind == kind);
  return n;
}

// Ticks until no ring of the kind is left (bounded).
void run_out(game_state* g, u32 kind) {
  for (int i = 0; i < 600 && live_rings(g, kind) + g->ring_queue_n > 0; i++) ring_tick(g);
  ASSERT_EQ(live_rings(g, kind), 0u);
}

void push_ring(game_state* g) { spawn_ring_limited(g, RING_PUSH, 0, 0, -1, 0, 0, 180.0f, 0.35f, 0.0f); }

}  // namespace

// ---- Starts, the queue and the drop counter ----------------------------------

TEST(ring_starts, ninth_of_a_tick_waits_for_the_next_flush) {
  run_fixture f;
  game_state* g = f.g;
  g->run_tick = 10;
  for (int i = 0; i < 9; i++) push_ring(g);
  EXPECT_EQ(g->rings_this_tick, 8u);
  EXPECT_EQ(live_rings(g), 8u);
  EXPECT_EQ(g->ring_queue_n, 1u);

  ring_tick(g);
  EXPECT_EQ(g->ring_queue_n, 0u);
  EXPECT_EQ(live_rings(g), 9u);
  EXPECT_EQ(g->rings_this_tick, 1u);  // the flush counts against this tick's 8
  // The eight grew; the one the flush started waits for the next tick.
  u32 grown = 0;
  for (const fx_ring& r : g->fx_ring) {
    if (r.kind == 0) continue;
    if (r.born == g->run_tick) {
      EXPECT_EQ(r.r, 0.0f);
    } else {
      grown += r.r > 0.0f;
    }
  }
  EXPECT_EQ(grown, 8u);
  ring_tick(g);
  for (const fx_ring& r : g->fx_ring) {
    if (r.kind != 0) {
      EXPECT_GT(r.r, 0.0f);
    }
  }
}

// A friendly blast always shakes a little; a hostile blast or shockwave only
// when the player is within 200 px of its centre.
TEST(ring_starts, start_trauma_by_kind_and_distance) {
  const struct {
    u32 kind, hostile;
    f32 player_x, trauma;
  } rows[] = {
      {RING_BLAST, 0, 1000.0f, 0.08f}, {RING_BLAST, 1, 200.0f, 0.25f}, {RING_BLAST, 1, 201.0f, 0.0f},
      {RING_SHOCKWAVE, 1, 200.0f, 0.3f}, {RING_SHOCKWAVE, 1, 201.0f, 0.0f}, {RING_PUSH, 0, 0.0f, 0.0f},
      {RING_WEAPON, 0, 0.0f, 0.0f},     {RING_NOVA, 0, 0.0f, 0.0f},
  };
  for (const auto& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->x = r.player_x;
    spawn_ring(g, r.kind, r.hostile, 0, -1, 0, 0, 64.0f, 0.35f, 10.0f);
    EXPECT_EQ(g->trauma, r.trauma) << "kind " << r.kind << " hostile " << r.hostile << " at " << r.player_x;
  }
}

TEST(ring_starts, full_pool_queues_and_full_queue_drops) {
  run_fixture f;
  game_state* g = f.g;
  // spawn_ring ignores the 8-a-tick rule but not the pool.
  for (int i = 0; i < 32; i++) spawn_ring(g, RING_PUSH, 0, 0, -1, 0, 0, 180.0f, 100.0f, 0.0f);
  EXPECT_EQ(live_rings(g), 32u);
  for (int i = 0; i < 17; i++) spawn_ring(g, RING_PUSH, 0, 0, -1, 0, 0, 180.0f, 0.35f, 0.0f);
  EXPECT_EQ(g->ring_queue_n, 16u);
  EXPECT_EQ(g->ring_drops, 1u);
  // Nothing flushes while the pool is full.
  ring_tick(g);
  EXPECT_EQ(g->ring_queue_n, 16u);
  // A damaged count beyond the queue reads as full and never indexes past it.
  g->ring_queue_n = 1000;
  push_ring(g);
  EXPECT_EQ(g->ring_drops, 2u);
}

TEST(ring_starts, nova_with_a_full_queue_spends_its_charge) {
  run_fixture f;
  game_state* g = f.g;
  g->charges = 1;
  g->rings_this_tick = 8;
  for (int i = 0; i < 16; i++) push_ring(g);
  ASSERT_EQ(g->ring_queue_n, 16u);
  activate_nova(g, 0);
  EXPECT_EQ(g->charges, 0);
  EXPECT_EQ(g->novas, 1u);
  EXPECT_EQ(g->ring_drops, 1u);
  EXPECT_EQ(nova_ring_live(g), 0u);
}

// A NOVA waiting in the queue is as live as one expanding: no second NOVA,
// not even the revival's free one.
TEST(ring_starts, queued_nova_counts_as_live) {
  run_fixture f;
  game_state* g = f.g;
  g->charges = 2;
  g->rings_this_tick = 8;
  activate_nova(g, 0);
  EXPECT_EQ(live_rings(g), 0u);
  EXPECT_EQ(g->ring_queue_n, 1u);
  EXPECT_EQ(nova_ring_live(g), 1u);

  g->revival = 1;
  g->hp = 5.0f;
  damage_player(g, 10.0f);
  EXPECT_EQ(g->revived, 1u);
  EXPECT_EQ(g->ring_queue_n, 1u);  // no second NOVA queued
  EXPECT_EQ(g->novas, 1u);

  ring_tick(g);  // the flush starts the waiting NOVA
  EXPECT_EQ(live_rings(g, RING_NOVA), 1u);
  EXPECT_EQ(nova_ring_live(g), 1u);
}

// ---- NOVA kills, MEGA NOVA and the once-only elite damage ----------------------

TEST(ring_nova, mega_nova_needs_a_hundred_kills_from_one_nova) {
  struct row {
    u32 foes, lanterns, quick;
    u32 megas, gold;
    const char* popup;
  };
  const row rows[] = {
      {100, 0, 0, 1, 50, "+50 G"},
      {100, 0, 1, 1, 30, "+30 G"},  // the popup shows what QUICK pays
      {99, 0, 0, 0, 0, nullptr},
      {99, 5, 0, 0, 0, nullptr},  // lanterns broken by a NOVA do not count
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->run_mode = r.quick;
    g->greed = 1.0f;
    for (u32 i = 0; i < r.foes + r.lanterns; i++) {
      f32 a = (f32)i * 0.37f, d = 40.0f + (f32)(i % 7) * 40.0f;
      enemy_spawn(g, i < r.foes ? EN_SHADE : EN_LANTERN, d * std::cos(a), d * std::sin(a));
    }
    activate_nova(g, 1);
    ring_tick(g);
    for (int i = 0; i < 40 && !(live_rings(g, RING_NOVA) && g->fx_ring[0].t >= 0.5f); i++) ring_tick(g);
    // Grown out, lingering: the kills already count for the achievement.
    EXPECT_EQ(g->fx_ring[0].kills, r.foes);
    EXPECT_EQ(run_had_mega_nova(g), r.megas);
    run_out(g, RING_NOVA);
    EXPECT_EQ(g->megas, r.megas);
    EXPECT_EQ(g->gold, r.gold);
    EXPECT_EQ(g->gold_other, r.gold);
    EXPECT_EQ(run_had_mega_nova(g), r.megas);
    if (r.popup) {
      EXPECT_STREQ((const char*)g->banner.text, "MEGA NOVA");
      bool found = false;
      for (const popup& p : g->popup) found |= std::strcmp((const char*)p.text, r.popup) == 0 && p.number == 0;
      EXPECT_TRUE(found) << r.popup;
    } else {
      EXPECT_EQ(g->banner.active, 0u);
    }
  }
}

TEST(ring_nova, elite_and_boss_lose_eight_percent_once_per_nova) {
  run_fixture f;
  game_state* g = f.g;
  g->level = 5;
  i32 elite = enemy_spawn(g, EN_HUSK, 60, 0);
  enemy_make_elite(g, (u32)elite);
  i32 boss = enemy_spawn(g, EN_WARDEN, -80, 30);
  enemy_make_boss(g, (u32)boss);
  enemy_slot* e = &g->enemy_slot[elite];
  enemy_slot* b = &g->enemy_slot[boss];
  const f32 e_max = e->hp_max, b_max = b->hp_max;
  for (int nova = 1; nova <= 2; nova++) {
    f32 e_hp = e->hp, b_hp = b->hp;
    activate_nova(g, 1);
    run_out(g, RING_NOVA);
    EXPECT_EQ(e->hp, e_hp - 0.08f * e_max) << "NOVA " << nova;
    EXPECT_EQ(b->hp, b_hp - 0.08f * b_max) << "NOVA " << nova;
    EXPECT_FALSE(e->flags & EF_NOVA_MARK);  // cleared when the NOVA ends
    EXPECT_FALSE(b->flags & EF_NOVA_MARK);
  }
}

// Every big kill burst costs 24 of the NOVA's 300 particles; below 24 the
// bursts turn small and cost nothing. At most 16 of the small hit waves.
TEST(ring_nova, kill_bursts_spend_the_budget_and_waves_stop_at_16) {
  const struct {
    u32 kills;
    i32 budget;
    u32 waves;
  } rows[] = {{1, 276, 1}, {12, 12, 12}, {13, 12, 13}, {20, 12, 16}};
  for (const auto& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    for (u32 i = 0; i < r.kills; i++) enemy_spawn(g, EN_SHADE, 0, 0);  // all met in the first update
    activate_nova(g, 1);
    ring_tick(g);
    const fx_ring& ring = g->fx_ring[0];
    EXPECT_EQ(ring.kills, r.kills);
    EXPECT_EQ(g->nova_fx_budget, r.budget) << r.kills << " kills";
    EXPECT_EQ(ring.fx_left, 16u - r.waves) << r.kills << " kills";
    u32 waves = 0;
    for (const fx_wave& w : g->fx_wave) waves += w.dur > 0.0f && w.colour == 0x37E0FFu && w.style == 2 && w.r_to == 26.0f;
    EXPECT_EQ(waves, r.waves) << r.kills << " kills";
  }
}

TEST(ring_nova, kills_inside_the_radius_clear_embers_and_skip_the_eclipse) {
  run_fixture f;
  game_state* g = f.g;
  enemy_spawn(g, EN_SHADE, 300, 0);
  enemy_spawn(g, EN_SHADE, 360, 0);  // beyond 340 + 8
  i32 ecl = enemy_spawn(g, EN_ECLIPSE, 0, 100);
  enemy_make_boss(g, (u32)ecl);
  g->ember[0] = ember{0, 200, 0, 0, 3.0f, 1};
  g->ember[1] = ember{0, 500, 0, 0, 3.0f, 2};
  activate_nova(g, 1);
  run_out(g, RING_NOVA);
  EXPECT_TRUE(g->enemy_slot[0].flags & EF_DEAD);
  EXPECT_FALSE(g->enemy_slot[1].flags & EF_DEAD);
  EXPECT_FALSE(g->enemy_slot[ecl].flags & EF_DEAD);
  EXPECT_EQ(g->enemy_slot[ecl].hp, g->enemy_slot[ecl].hp_max);
  EXPECT_EQ(g->ember[0].life, 0.0f);
  EXPECT_EQ(g->ember[1].life, 3.0f);
  EXPECT_EQ(g->kills, 1u);
}

// ---- Push, blasts, weapon rings and hostile rings ----------------------------

TEST(ring_push, knocks_back_away_from_the_centre_but_not_bosses_or_lanterns) {
  run_fixture f;
  game_state* g = f.g;
  i32 near = enemy_spawn(g, EN_HUSK, 0, 50);     // resist 0.6
  i32 centre = enemy_spawn(g, EN_SHADE, 0, 0);   // exactly on the centre
  i32 far = enemy_spawn(g, EN_SHADE, 120, 0);    // beyond 90 px
  i32 lantern = enemy_spawn(g, EN_LANTERN, -40, 0);
  i32 boss = enemy_spawn(g, EN_WARDEN, 0, -60);
  enemy_make_boss(g, (u32)boss);
  push_ring(g);
  ring_tick(g);
  // The first update pushes what it meets at once; the others when the edge
  // passes them.
  EXPECT_EQ(g->enemy_slot[centre].kbx, 240.0f);  // straight along +x
  EXPECT_EQ(g->enemy_slot[near].kb_t, 0.0f);
  run_out(g, RING_PUSH);
  EXPECT_FLOAT_EQ(g->enemy_slot[near].kby, 240.0f * 0.4f);
  EXPECT_EQ(g->enemy_slot[near].kbx, 0.0f);
  EXPECT_EQ(g->enemy_slot[near].kb_t, 0.15f);
  EXPECT_EQ(g->enemy_slot[far].kb_t, 0.0f);
  EXPECT_EQ(g->enemy_slot[lantern].kb_t, 0.0f);
  EXPECT_EQ(g->enemy_slot[boss].kb_t, 0.0f);
}

TEST(ring_blasts, each_enemy_once_and_hostile_hits_stay_quiet) {
  for (u32 hostile = 0; hostile < 2; hostile++) {
    run_fixture f;
    game_state* g = f.g;
    // The husk lies inside the blast but outside the CINDER's own.
    i32 husk = enemy_spawn(g, EN_HUSK, 440, 40);
    g->enemy_slot[husk].hp = g->enemy_slot[husk].hp_max = 1000.0f;
    i32 cinder = enemy_spawn(g, EN_CINDER, 520, -20);
    g->enemy_slot[cinder].hp = 5.0f;
    spawn_ring(g, RING_BLAST, hostile, 0, -1, 500, 0, 64.0f, 0.35f, 60.0f);
    EXPECT_EQ(g->blasts, 1u);
    EXPECT_EQ(g->blasts_hostile, hostile);
    for (int i = 0; i < 30; i++) ring_tick(g);
    EXPECT_EQ(g->enemy_slot[husk].hp, 940.0f) << "hit once however many ticks it grows";
    // A CINDER killed inside the blast bursts in the blast's own allegiance.
    EXPECT_EQ(g->blasts, 2u);
    EXPECT_EQ(g->blasts_hostile, 2 * hostile);
    // Only a friendly blast shows damage numbers.
    EXPECT_EQ(g->dn_new > 0, hostile == 0);
    EXPECT_EQ(ring_source_context(), 0u);
  }
}

TEST(ring_blasts, weapon_ring_credits_its_slot) {
  run_fixture f;
  game_state* g = f.g;
  i32 s = enemy_spawn(g, EN_HUSK, 30, 0);
  g->enemy_slot[s].hp = g->enemy_slot[s].hp_max = 1000.0f;
  spawn_weapon_ring(g, 0x123456, 2, 0, 0, 50.0f, 0.2f, 12.0f);
  EXPECT_EQ(g->fx_ring[0].kind, (u32)RING_WEAPON);
  EXPECT_EQ(g->fx_ring[0].hostile, 0u);
  run_out(g, RING_WEAPON);
  EXPECT_EQ(g->enemy_slot[s].hp, 988.0f);
  EXPECT_EQ(g->weapon_slot[2].total, 12.0f);
}

TEST(ring_hostile, shockwave_hurts_once_and_only_within_its_edge_band) {
  struct row {
    f32 player_x;
    u32 god, stress, mode;
    f32 hp_after;
  };
  const row rows[] = {
      {100, 0, 0, RMODE_PLAYING, 100.0f - 14.0f},
      {300, 0, 0, RMODE_PLAYING, 100.0f},  // the edge never comes near
      {100, 1, 0, RMODE_PLAYING, 100.0f},
      {100, 0, 1, RMODE_PLAYING, 100.0f},
      {100, 0, 0, RMODE_LEVELUP_LEAD, 100.0f},
  };
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->x = r.player_x;
    g->god = r.god;
    g->stress = r.stress;
    g->rmode = r.mode;
    spawn_ring_limited(g, RING_SHOCKWAVE, 1, 0xFF3040, -1, 0, 0, 150.0f, 0.3f, 14.0f);
    for (int i = 0; i < 30; i++) {
      g->contact_imm = 0.0f;  // only hit_orb may keep a second hit away
      ring_tick(g);
    }
    EXPECT_EQ(g->hp, r.hp_after) << r.player_x << " god " << r.god << " stress " << r.stress << " mode " << r.mode;
  }
}

// ---- The dawn wave ------------------------------------------------------------

TEST(ring_dawn, removes_everything_without_rewards_and_bosses_at_its_end) {
  run_fixture f;
  game_state* g = f.g;
  g->level = 3;
  for (int i = 0; i < 40; i++) enemy_spawn(g, EN_SHADE, 10.0f * (f32)i, 5.0f);
  i32 lantern = enemy_spawn(g, EN_LANTERN, 20, 0);
  i32 boss = enemy_spawn(g, EN_HOLLOW_KING, 3000, 0);
  enemy_make_boss(g, (u32)boss);
  i32 eclipse = enemy_spawn(g, EN_ECLIPSE, -100, 0);
  enemy_make_boss(g, (u32)eclipse);
  g->eclipses = 1;
  u32 alive = g->alive;
  g->ember[0] = ember{100, 100, 0, 0, 3.0f, 1};
  spawn_ring(g, RING_DAWN, 0, 0xFFFFFF, -1, 0, 0, 600.0f, 1.2f, 0.0f);
  u32 spawn_rng = g->spawn_rng;
  int ticks = 0;
  while (g->fx_ring[0].kind && ticks < 200) {
    bool boss_alive = !(g->enemy_slot[boss].flags & EF_DEAD);
    ring_tick(g);
    ticks++;
    if (g->fx_ring[0].kind == 0) break;
    // The boss falls in the tick the wave finishes growing, not before.
    if (g->fx_ring[0].t < 1.2f) {
      EXPECT_FALSE(g->enemy_slot[boss].flags & EF_DEAD);
    } else if (boss_alive) {
      EXPECT_TRUE(g->enemy_slot[boss].flags & EF_DEAD);
    }
  }
  EXPECT_TRUE(g->enemy_slot[boss].flags & EF_DEAD);
  EXPECT_FALSE(g->enemy_slot[lantern].flags & EF_DEAD);
  EXPECT_TRUE(g->enemy_slot[eclipse].flags & EF_DEAD);
  EXPECT_EQ(g->eclipses, 0u);
  EXPECT_EQ(g->alive, alive - 40);  // bosses are no ordinary foes
  EXPECT_EQ(g->kills, 42u);
  EXPECT_EQ(g->dawn_kills, 42u);
  EXPECT_EQ(g->ember[0].life, 0.0f);
  // No rewards: no motes, no pickups, no gold, no loot rolls.
  EXPECT_EQ(g->motes_n, 0u);
  EXPECT_EQ(g->pickup_serial, 0u);
  EXPECT_EQ(g->gold, 0u);
  EXPECT_EQ(g->spawn_rng, spawn_rng);
}

TEST(ring_dawn, kill_bursts_thirty_a_tick_in_the_dawn_colours) {
  run_fixture f;
  game_state* g = f.g;
  for (int i = 0; i < 32; i++) enemy_spawn(g, EN_SHADE, 0, 0);
  g->enemy_slot[0].serial = 7;
  g->dawn_kills = 11;
  kill_enemy(g, 0);
  // k = (11 + 1 + 7) mod 5 = 4: 0xFF6B4A, whitened by up to 60 %.
  EXPECT_EQ(g->part_new, 12u);
  EXPECT_EQ(g->particle[0].colour >> 16, 0xFFu);
  g->dawn_bursts = 30;
  u32 before = g->part_new;
  kill_enemy(g, 1);
  EXPECT_EQ(g->part_new - before, 2u);
  // A second kill of a dead slot does nothing.
  kill_enemy(g, 1);
  EXPECT_EQ(g->kills, 2u);
  EXPECT_EQ(g->part_new - before, 2u);
}

// ---- The column broad phase -----------------------------------------------------

TEST(ring_columns, candidates_match_brute_force) {
  for (u32 seed = 1; seed <= 40; seed++) {
    run_fixture f(seed % 5, seed);
    game_state* g = f.g;
    u32 rng = seed * 0x9E3779B9u | 1u;
    g->x = rng_float(&rng) * 10000.0f - 5000.0f;
    g->y = rng_float(&rng) * 400.0f - 200.0f;
    u32 n = 20 + rng_pick(&rng, 280);
    for (u32 i = 0; i < n; i++) {
      // Up to 3000 px away: well beyond the 16 columns on either side.
      f32 x = g->x + rng_float(&rng) * 6000.0f - 3000.0f;
      f32 y = g->y + rng_float(&rng) * 2000.0f - 1000.0f;
      i32 s = enemy_spawn(g, 1 + rng_pick(&rng, 9), x, y);
      if (s < 0) continue;
      u32 pick = rng_pick(&rng, 10);
      if (pick == 0) g->enemy_slot[s].flags |= EF_DEAD;
      if (pick == 1) g->enemy_slot[s].flags |= EF_FADE;
      if (pick == 2) g->enemy_slot[s].r = 30.0f + 40.0f * rng_float(&rng);
    }
    i32 live = build_enemy_columns(g);
    i32 expect_live = 0;
    for (const enemy_slot& e : g->enemy_slot) expect_live += enemy_is_live(&e) ? 1 : 0;
    ASSERT_EQ(live, expect_live);
    for (int k = 0; k < 30; k++) {
      f32 rx = g->x + rng_float(&rng) * 5000.0f - 2500.0f;
      f32 ry = g->y + rng_float(&rng) * 1200.0f - 600.0f;
      f32 rr = rng_float(&rng) * 700.0f;
      u16 got[ENEMY_SLOTS];
      i32 m = ring_column_candidates(got, rx, ry, rr);
      std::vector<u16> want;
      for (u32 s = 0; s < ENEMY_SLOTS; s++) {
        const enemy_slot* e = &g->enemy_slot[s];
        if (!enemy_is_live(e)) continue;
        f32 dx = e->x - rx, dy = e->y - ry, reach = rr + enemy_bounding_radius(g, s);
        if (dx * dx + dy * dy < reach * reach) want.push_back((u16)s);
      }
      ASSERT_EQ(std::vector<u16>(got, got + m), want) << "seed " << seed << " ring " << k;
    }
  }
}

TEST(ring_columns, hittable_parts_widen_the_reach) {
  run_fixture f(3);
  game_state* g = f.g;
  i32 s = enemy_spawn(g, EN_LOW_BELL, 0, 0);
  enemy_ext_tide* t = &g->enemy_ext[s].tide;
  t->serial = g->enemy_slot[s].serial;
  t->part_count = 2;
  t->ext_parts[0] = ext_part{200, 0, 10, 1, 0};  // hittable, 210 px out
  t->ext_parts[1] = ext_part{0, 400, 10, 2, 0};  // hurts only: no reach
  EXPECT_FLOAT_EQ(enemy_bounding_radius(g, (u32)s), 210.0f);
  build_enemy_columns(g);
  u16 got[ENEMY_SLOTS];
  EXPECT_EQ(ring_column_candidates(got, 240, 0, 45), 1);
  EXPECT_EQ(ring_column_candidates(got, 0, 460, 45), 0);
  // A stale record (another serial) widens nothing.
  t->serial += 1;
  EXPECT_EQ(enemy_bounding_radius(g, (u32)s), g->enemy_slot[s].r);
}

// ---- Contexts -------------------------------------------------------------------------

TEST(ring_contexts, nested_scopes_restore_what_was_there) {
  EXPECT_EQ(ring_nova_kill_context(), 0u);
  {
    ring_context_scope nova(1, 0);
    {
      ring_context_scope blast(0, 1);
      EXPECT_EQ(ring_nova_kill_context(), 0u);
      EXPECT_EQ(ring_source_context(), 1u);
    }
    EXPECT_EQ(ring_nova_kill_context(), 1u);
    EXPECT_EQ(ring_source_context(), 0u);
  }
  EXPECT_EQ(ring_nova_kill_context(), 0u);
  EXPECT_EQ(ring_source_context(), 0u);
}
