/*
 * Checks NOVA activation, the repel burst and gold accounting by calling each game function on a
 * fresh run_fixture state and reading back the game_state fields it sets. The NOVA rows differ
 * only in charges and count, while every row expects the same effects. The gold checks cover
 * per-source tallies, the 999999 cap and QUICK scaling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies.h"
#include "game/gold.h"
#include "game/nova.h"
#include "game/rings.h"
#include "platform/rumble.h"
#include "tests/enemy_fixture.h"

TEST(nova, paid_free_and_stress_novas) {
  struct row {
    u32 free_nova, stress;
    i32 charges;
    u32 novas0, novas;
  };
  // A count restored at its top stays there: at 0 the dawn would read the
  // run as cleared with no NOVA.
  const row rows[] = {{0, 0, 1, 0, 1}, {1, 0, 2, 0, 0}, {0, 1, 2, 0, 1}, {0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const row& r : rows) {
    run_fixture f;
    game_state* g = f.g;
    g->stress = r.stress;
    g->novas = r.novas0;
    g->charges = 2;
    g->invuln = 0.3f;
    g->hitstop = 1;
    g->warp_t = 0.2f;
    // Cleared first, so the effect read below comes from this NOVA alone.
    rumble_frame_clear();
    // From 2 charges, a paid NOVA spends one and is counted. A free one (1, 0) spends none and is
    // not counted. Under stress (0, 1) the charge is kept, yet the NOVA still counts.
    activate_nova(g, r.free_nova);
    EXPECT_EQ(g->charges, r.charges) << r.free_nova << " " << r.stress;
    EXPECT_EQ(g->novas, r.novas);
    EXPECT_EQ(rumble_frame_effect(), (int)RUMBLE_NOVA);
    EXPECT_EQ(g->invuln, 0.8f);
    EXPECT_EQ(g->hitstop, 3u);
    EXPECT_EQ(g->hitstop_len, 3u);
    EXPECT_EQ(g->nova_fx_budget, 300);
    const fx_ring& ring = g->fx_ring[0];
    EXPECT_EQ(ring.kind, (u32)RING_NOVA);
    EXPECT_EQ(ring.r_max, 340.0f);
    EXPECT_EQ(ring.dur, 0.5f);
    EXPECT_EQ(ring.linger, 0.15f);
    EXPECT_EQ(ring.slot, -1);
    EXPECT_EQ(g->slowmo[0].scale, 0.3f);
    EXPECT_EQ(g->slowmo[0].hold, 12u);
    EXPECT_EQ(g->slowmo[0].ease, 21u);
    EXPECT_EQ(g->warp_t, 0.6f);
    EXPECT_EQ(g->warp_t0, 0.6f);
    EXPECT_EQ(g->flash_colour, 0x464646u);
    EXPECT_FLOAT_EQ(g->trauma, 0.55f);
  }
  // Leaves no rumble effect pending after the last row.
  rumble_frame_clear();
}

TEST(nova, repel_burst_pushes_out_to_90_px_but_not_lanterns_or_bosses) {
  run_fixture f;
  game_state* g = f.g;
  g->x = 100.0f;
  g->y = 50.0f;
  i32 near = enemy_spawn(g, EN_SHADE, 100, 80);
  i32 on_player = enemy_spawn(g, EN_SHADE, 100, 50);
  i32 edge = enemy_spawn(g, EN_SHADE, 190, 50);  // exactly 90: not closer
  i32 lantern = enemy_spawn(g, EN_LANTERN, 120, 50);
  i32 boss = enemy_spawn(g, EN_WARDEN, 80, 50);
  enemy_make_boss(g, (u32)boss);
  i32 dead = enemy_spawn(g, EN_SHADE, 90, 50);
  g->enemy_slot[dead].flags |= EF_DEAD;
  // The player is at (100, 50). The shade 30 px below ends up 90 px out along the same line, at
  // (100, 140). The one on the player has no direction and goes 90 px to the right.
  repel_burst(g);
  EXPECT_EQ(g->enemy_slot[near].x, 100.0f);
  EXPECT_EQ(g->enemy_slot[near].y, 140.0f);
  EXPECT_EQ(g->enemy_slot[on_player].x, 190.0f);  // straight to the right
  EXPECT_EQ(g->enemy_slot[on_player].y, 50.0f);
  EXPECT_EQ(g->enemy_slot[edge].x, 190.0f);
  EXPECT_EQ(g->enemy_slot[lantern].x, 120.0f);
  EXPECT_EQ(g->enemy_slot[boss].x, 80.0f);
  EXPECT_EQ(g->enemy_slot[dead].x, 90.0f);
  EXPECT_EQ(g->invuln, 0.5f);
  EXPECT_EQ(g->fx_wave[0].r_to, 90.0f);
  EXPECT_EQ(g->fx_wave[0].colour, 0x37E0FFu);
}

TEST(gold, sources_quick_scaling_and_the_cap) {
  run_fixture f;
  game_state* g = f.g;
  const i32 sources[] = {GOLD_PICKUPS, GOLD_CHESTS, GOLD_BOSSES, GOLD_CLEAR, GOLD_OTHER, 17, -1};
  // Seven adds of 10. GOLD_OTHER, 17 and -1 all land in gold_other.
  for (i32 s : sources) add_gold(g, 10, s);
  EXPECT_EQ(g->gold, 70u);
  EXPECT_EQ(g->gold_pickups, 10u);
  EXPECT_EQ(g->gold_chests, 10u);
  EXPECT_EQ(g->gold_bosses, 10u);
  EXPECT_EQ(g->gold_clear, 10u);
  EXPECT_EQ(g->gold_other, 30u);  // any other source
  // Summed in 64 bits and capped: a huge gain cannot wrap.
  add_gold(g, 0xFFFFFFF0u, GOLD_BOSSES);
  EXPECT_EQ(g->gold, 999999u);
  EXPECT_EQ(g->gold_bosses, 999999u);

  const struct {
    u32 run_mode, amount, scaled;
  } rows[] = {{RUN_STANDARD, 25, 25}, {RUN_QUICK, 25, 15}, {RUN_QUICK, 50, 30}, {RUN_QUICK, 1, 0},
              {RUN_QUICK, 0xFFFFFFFFu, 2576980377u}};
  // QUICK keeps three fifths, rounded down: 25 gives 15, 1 gives 0, and 0xFFFFFFFF gives
  // 2576980377 without wrapping.
  for (const auto& r : rows) {
    g->run_mode = r.run_mode;
    EXPECT_EQ(quick_scaled(g, r.amount), r.scaled) << r.amount;
  }

  const struct {
    u32 run_mode;
    f32 greed, base;
    u32 gold;
  } greed_rows[] = {{RUN_STANDARD, 1.0f, 250.0f, 250}, {RUN_QUICK, 1.0f, 250.0f, 150},
                    {RUN_QUICK, 1.0f, 1.0f, 0},      {RUN_STANDARD, -2.0f, 10.0f, 0},
                    {RUN_STANDARD, NAN, 10.0f, 0},   {RUN_STANDARD, 1e30f, 10.0f, 999999}};
  // The result is base x greed, then the QUICK three fifths (250 gives 150). A negative or NaN
  // greed gives 0, and a huge one stops at the cap.
  for (const auto& r : greed_rows) {
    g->run_mode = r.run_mode;
    g->greed = r.greed;
    EXPECT_EQ(greed_gold(g, r.base), r.gold) << r.greed << " x " << r.base;
  }
}
