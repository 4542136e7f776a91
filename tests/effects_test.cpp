// Effect pools and screen feedback. Sections: draw counts; the particle
// budget; ring overwrite; banners and the title card; damage numbers; ageing;
// feedback (trauma, flash, slow motion, hit-stop).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/effects.h"
#include "game/weapons.h"
#include "game/rings.h"

namespace {

game_state* fresh() {
  static game_state g;
  std::memset(&g, 0, sizeof g);
  g.run_rng = 0x3B92DC1Cu;
  g.dn_rng = 0xC5E6902Du;
  weapon_crit_hit = 0;
  return &g;
}

// Steps of xorshift32 that lead from one state to another (-1 beyond limit).
int steps_between(u32 from, u32 to, int limit = 100000) {
  for (int i = 0; i <= limit; i++) {
    if (from == to) return i;
    rng_next(&from);
  }
  return -1;
}

enemy_slot* enemy(game_state* g, u32 slot, u32 serial, f32 x, f32 y) {
  enemy_slot* e = &g->enemy_slot[slot];
  e->type = 1;
  e->serial = serial;
  e->x = x;
  e->y = y;
  e->r = 10.0f;
  return e;
}

u32 live_numbers(const game_state* g) {
  u32 n = 0;
  for (const damage_number& d : g->dn) n += d.value != 0;
  return n;
}

}  // namespace

// ---- Draw counts: the order and number of run_rng draws is part of a replay.

TEST(effects_draws, particles_take_four_draws_each) {
  for (i32 n : {-3, 0, 1, 7, 400, 401}) {
    game_state* g = fresh();
    u32 before = g->run_rng;
    spawn_particles(g, 0x37E0FF, n, 10, 20, 60, 300, 0, 0);
    EXPECT_EQ(steps_between(before, g->run_rng), n > 0 ? 4 * n : 0) << "n " << n;
    EXPECT_EQ(g->part_new, (u32)(n > 0 ? n : 0));
  }
}

TEST(effects_draws, title_spark_takes_two) {
  game_state* g = fresh();
  g->x = 320;
  g->y = 262;
  u32 before = g->run_rng;
  spawn_title_spark(g, &g->title_spark[2]);
  EXPECT_EQ(steps_between(before, g->run_rng), 2);
  const title_spark& s = g->title_spark[2];
  EXPECT_EQ(s.active, 1u);
  EXPECT_EQ(s.serial, 1u);
  f32 d = std::hypot(s.x - 320.0f, s.y - 262.0f);
  EXPECT_GE(d, 229.0f);
  EXPECT_LE(d, 301.0f);
  spawn_title_spark(g, &g->title_spark[3]);
  EXPECT_EQ(g->title_spark[3].serial, 2u);
}

TEST(effects_draws, warp_star_respawn_takes_two) {
  game_state* g = fresh();
  for (warp_star& s : g->warp_star) s = {0.0f, 0.0f, 1.0f, 1.0f};
  g->warp_star[5].z = 0.035f;  // passes 0.03 this tick
  g->warp_star[9].x = 1.3f;    // leaves the screen at z 0.5: 320 + 2.6 x 240 > 690
  g->warp_star[9].z = 0.51f;
  u32 before = g->run_rng;
  warp_stars_tick(g, 0.3f, 1.0f / 60.0f);
  EXPECT_EQ(steps_between(before, g->run_rng), 4);
  EXPECT_EQ(g->warp_speed, 0.3f);
  for (int i : {5, 9}) {
    EXPECT_EQ(g->warp_star[i].z, 1.0f);
    EXPECT_EQ(g->warp_star[i].z_prev, 1.0f);
    EXPECT_GE(g->warp_star[i].x, -1.3f);
    EXPECT_LT(g->warp_star[i].x, 1.3f);
    EXPECT_GE(g->warp_star[i].y, -1.0f);
    EXPECT_LT(g->warp_star[i].y, 1.0f);
  }
  EXPECT_EQ(g->warp_star[0].z_prev, 1.0f);
  EXPECT_FLOAT_EQ(g->warp_star[0].z, 1.0f - 0.3f / 60.0f);
}

TEST(effects_draws, damaged_warp_star_respawns) {
  game_state* g = fresh();
  for (warp_star& s : g->warp_star) s = {0.0f, 0.0f, 1.0f, 1.0f};
  g->warp_star[0].x = std::numeric_limits<f32>::quiet_NaN();
  warp_stars_tick(g, 0.3f, 1.0f / 60.0f);
  EXPECT_EQ(g->warp_star[0].z, 1.0f);
  EXPECT_FALSE(std::isnan(g->warp_star[0].x));
}

// ---- The particle budget.

TEST(effects_budget, table) {
  struct row {
    i32 live;
    u32 spawned;
    i32 n;
    i32 budgeted;
    i32 capped;
  } rows[] = {
      {300, 0, 30, 30, 30},   {301, 0, 30, 15, 30},  {301, 0, 31, 16, 31}, {300, 90, 30, 6, 6},
      {0, 96, 30, 1, 1},      {400, 96, 30, 1, 1},   {0, 250, 30, 1, 1},   {301, 90, 30, 6, 6},
      {0, 0, 0, 0, 0},        {301, 0, 1, 1, 1},     {0, 0, 200, 96, 96},
  };
  for (const row& r : rows) {
    game_state* g = fresh();
    g->parts = r.live;
    g->part_new = r.spawned;
    EXPECT_EQ(fx_budgeted_count(g, r.n), r.budgeted) << r.live << " " << r.spawned << " " << r.n;
    EXPECT_EQ(fx_capped_count(g, r.n), r.capped) << r.live << " " << r.spawned << " " << r.n;
    u32 before = g->run_rng;
    spawn_particles_budgeted(g, 0xFFC23D, r.n, 0, 0, 60, 260, 0, 0);
    EXPECT_EQ(g->part_new, r.spawned + (u32)r.budgeted);
    EXPECT_EQ(steps_between(before, g->run_rng), 4 * r.budgeted);
    g->part_new = r.spawned;
    spawn_particles_capped(g, 0xFFC23D, r.n, 0, 0, 60, 260, 0, 0);
    EXPECT_EQ(g->part_new, r.spawned + (u32)r.capped);
  }
}

// The halving reads the count of the last ageing: bursts earlier in the same
// tick spend the cap but do not make the screen "crowded".
TEST(effects_budget, crowding_is_the_last_ageing) {
  game_state* g = fresh();
  spawn_particles(g, 0xFFFFFF, 350, 0, 0, 10, 20, 0, 0);
  g->part_new = 0;
  EXPECT_EQ(fx_budgeted_count(g, 30), 30);
  fx_timers_tick(g, 1.0f / 60.0f);
  EXPECT_EQ(g->parts, 350);
  EXPECT_EQ(fx_budgeted_count(g, 30), 15);
}

// ---- Ring overwrite.

TEST(effects_rings, particle_401_replaces_the_oldest) {
  game_state* g = fresh();
  for (int i = 0; i < 401; i++) spawn_particles(g, 0, 1, (f32)i, 0, 10, 20, 0, 0);
  EXPECT_EQ(g->particle[0].x, 400.0f);
  for (int i = 1; i < 400; i++) ASSERT_EQ(g->particle[i].x, (f32)i);
  EXPECT_EQ(g->part_head, 1u);
  // A write index beyond the ring (a damaged save) wraps instead of writing outside.
  g->part_head = 123456;
  spawn_particles(g, 0, 1, -1, 0, 10, 20, 0, 0);
  EXPECT_EQ(g->particle[123456 % 400].x, -1.0f);
  EXPECT_EQ(g->part_head, 123456u % 400 + 1);
}

TEST(effects_rings, particle_values) {
  game_state* g = fresh();
  spawn_particles(g, 0x000000, 50, 5, 6, 60, 300, 100, -50);
  for (int i = 0; i < 50; i++) {
    const particle& p = g->particle[i];
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_GE(p.life, 0.5f);
    EXPECT_LT(p.life, 1.2f);
    EXPECT_EQ(p.life, p.life_max);
    f32 s = std::hypot(p.vx - 100.0f, p.vy + 50.0f);
    EXPECT_GE(s, 59.0f);
    EXPECT_LE(s, 301.0f);
    // Whitened by at most 0.6 toward white, the same on every channel.
    u32 c = p.colour;
    EXPECT_EQ(c >> 16, (c >> 8) & 0xFF);
    EXPECT_EQ(c >> 16, c & 0xFF);
    EXPECT_LE(c >> 16, 153u);
  }
}

TEST(effects_rings, wave_25_replaces_the_most_advanced) {
  game_state* g = fresh();
  for (int i = 0; i < 24; i++) spawn_fx_wave(g, (u32)i, 1, 0, 0, 0, 0, 90, 1.0f, 0);
  // The oldest by start is slot 0, but slot 7 is furthest through its duration.
  for (int i = 0; i < 24; i++) g->fx_wave[i].age = 0.5f;
  g->fx_wave[0].age = 0.7f;
  g->fx_wave[0].dur = 2.0f;  // 35 %
  g->fx_wave[7].age = 0.9f;  // 90 %
  spawn_fx_wave(g, 0xABCDEF, 3, 1, 11, 12, 2, 26, 0.25f, 4);
  const fx_wave& w = g->fx_wave[7];
  EXPECT_EQ(w.colour, 0xABCDEFu);
  EXPECT_EQ(w.style, 3u);
  EXPECT_EQ(w.flag, 1u);
  EXPECT_EQ(w.x, 11.0f);
  EXPECT_EQ(w.r_to, 26.0f);
  EXPECT_EQ(w.age, 0.0f);
  EXPECT_EQ(w.dur, 0.25f);
  EXPECT_EQ(w.delay, 4.0f);
  EXPECT_EQ(g->fx_wave[0].colour, 0u);
  // A free slot is taken first.
  g->fx_wave[13].dur = 0;
  spawn_fx_wave(g, 0x123456, 1, 0, 0, 0, 0, 40, 0.3f, 0);
  EXPECT_EQ(g->fx_wave[13].colour, 0x123456u);
}

TEST(effects_rings, full_popup_pool_reuses_the_oldest) {
  game_state* g = fresh();
  g->cam_x = 100;
  g->cam_y = -40;
  for (int i = 0; i < 16; i++) spawn_popup_text(g, 0xFF3040, "NO NOVA", (f32)i, 0);
  for (int i = 0; i < 16; i++) g->popup[i].age = 0.1f;
  g->popup[9].age = 0.6f;
  spawn_popup_number(g, 25, 150, 60);
  const popup& p = g->popup[9];
  EXPECT_STREQ((const char*)p.text, "+25");
  EXPECT_EQ(p.number, 1u);
  EXPECT_EQ(p.colour, 0xFFC23Du);
  EXPECT_EQ(p.x, 50.0f);  // screen space
  EXPECT_EQ(p.y, 100.0f);
  EXPECT_EQ(p.age, 0.0f);
  EXPECT_EQ(p.life, 0.8f);
  EXPECT_STREQ((const char*)g->popup[0].text, "NO NOVA");
  EXPECT_EQ(g->popup[0].number, 0u);
  EXPECT_EQ(g->popup[0].x, 0.0f);  // world space
  // Texts are cut to fit, always terminated.
  spawn_popup_text(g, 1, "A TEXT LONGER THAN SIXTEEN", 0, 0);
  spawn_popup_number(g, 4294967295u, 0, 0);
  int seen = 0;
  for (const popup& q : g->popup) {
    if (std::strcmp((const char*)q.text, "A TEXT LONGER T") == 0) seen |= 1;
    if (std::strcmp((const char*)q.text, "+4294967295") == 0) seen |= 2;
  }
  EXPECT_EQ(seen, 3);
}

TEST(effects_rings, sixth_banner_is_dropped) {
  game_state* g = fresh();
  const char* texts[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"};
  for (const char* t : texts) show_tip(g, t);
  EXPECT_STREQ((const char*)g->banner.text, "ONE");
  EXPECT_EQ(g->banner.active, 1u);
  EXPECT_EQ(g->banner.hold, 60u);
  EXPECT_EQ(g->minor_qn, 4u);
  EXPECT_STREQ((const char*)g->banner_queue[3].text, "FIVE");
  // Each banner shows for 60 + 33 ticks; then the oldest queued one moves up.
  const char* order[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
  for (const char* t : order) {
    EXPECT_STREQ((const char*)g->banner.text, t);
    for (int i = 0; i < 92; i++) fx_banners_tick(g);
    EXPECT_STREQ((const char*)g->banner.text, t);
    fx_banners_tick(g);
  }
  EXPECT_EQ(g->banner.active, 0u);
  EXPECT_EQ(g->minor_qn, 0u);
}

// ---- Banners, title card.

// A queue count from a damaged run file is read as a full queue: the tick
// moves the oldest banner up, and show_tip then queues or drops within the
// four records.
TEST(effects_banners, damaged_queue_count_stays_in_the_queue) {
  game_state* g = fresh();
  const char* texts[] = {"Q0", "Q1", "Q2", "Q3"};
  for (int i = 0; i < 4; i++) std::memcpy(g->banner_queue[i].text, texts[i], 3);
  g->minor_qn = 1000;
  fx_banners_tick(g);
  EXPECT_STREQ((const char*)g->banner.text, "Q0");
  EXPECT_EQ(g->minor_qn, 3u);
  show_tip(g, "X");
  EXPECT_EQ(g->minor_qn, 4u);
  EXPECT_STREQ((const char*)g->banner_queue[3].text, "X");
  g->minor_qn = 1000;  // damaged again while a banner shows: nothing is written
  game_state before = *g;
  show_tip(g, "Y");
  EXPECT_EQ(std::memcmp(&before, g, sizeof before), 0);
}

TEST(effects_banners, title_card) {
  game_state* g = fresh();
  show_title_card(g, "THE WARDEN", nullptr, 81);
  EXPECT_EQ(g->title_card.active, 1u);
  EXPECT_EQ(g->title_card.hold, 81u);
  EXPECT_STREQ((const char*)g->title_card.text, "THE WARDEN");
  EXPECT_EQ(g->title_card.text2[0], 0);
  for (int i = 0; i < 113; i++) fx_banners_tick(g);
  EXPECT_EQ(g->title_card.active, 1u);
  fx_banners_tick(g);
  EXPECT_EQ(g->title_card.active, 0u);
  show_title_card(g, "A TITLE OF MORE THAN 24 BYTES", "A SUBTITLE THAT IS LONGER THAN 32 BYTES", 90);
  EXPECT_EQ(std::strlen((const char*)g->title_card.text), 23u);
  EXPECT_EQ(std::strlen((const char*)g->title_card.text2), 31u);
}

// ---- Damage numbers.

TEST(effects_damage_numbers, merge_within_a_fifth_of_a_second) {
  game_state* g = fresh();
  enemy_slot* e = enemy(g, 17, 900, 100, 100);
  spawn_damage_number(g, e, 60.0f);
  ASSERT_EQ(live_numbers(g), 1u);
  EXPECT_EQ(g->dn[0].kind, 1u);
  EXPECT_EQ(g->dn[0].value, 60u);
  EXPECT_EQ(g->dn[0].serial, 900u);
  EXPECT_EQ(g->dn_link[17][1], 1u);
  EXPECT_EQ(g->dn_head, 1u);
  u32 rng = g->dn_rng;
  fx_timers_tick(g, 0.1f);
  spawn_damage_number(g, e, 55.4f);
  EXPECT_EQ(g->dn[0].value, 115u);
  EXPECT_EQ(g->dn_merged, 1u);
  EXPECT_EQ(g->dn_head, 1u);
  EXPECT_EQ(g->dn_rng, rng);  // a merge draws nothing
  // Past 0.2 s a new number is made.
  fx_timers_tick(g, 0.11f);
  spawn_damage_number(g, e, 70.0f);
  EXPECT_EQ(live_numbers(g), 2u);
  EXPECT_EQ(g->dn_link[17][1], 2u);
  // Another enemy now in the slot (new serial) does not merge into the old one.
  e->serial = 901;
  spawn_damage_number(g, e, 70.0f);
  EXPECT_EQ(live_numbers(g), 3u);
  EXPECT_EQ(g->dn_merged, 1u);
  // Numbers age out at 0.5 s.
  fx_timers_tick(g, 0.3f);
  EXPECT_EQ(live_numbers(g), 2u);
}

TEST(effects_damage_numbers, value_clamps) {
  struct row {
    f32 amount;
    u32 value;
  } rows[] = {
      {1234567.0f, 999999},
      {999998.6f, 999999},
      {0.2f, 1},
      {50.49f, 50},
      {50.5f, 51},
      {std::numeric_limits<f32>::infinity(), 999999},
      {std::numeric_limits<f32>::quiet_NaN(), 1},
  };
  for (const row& r : rows) {
    game_state* g = fresh();
    weapon_crit_hit = 1;  // always passes the gate
    spawn_damage_number(g, enemy(g, 0, 1, 0, 0), r.amount);
    EXPECT_EQ(g->dn[0].value, r.value) << r.amount;
  }
  // A merge is capped too.
  game_state* g = fresh();
  enemy_slot* e = enemy(g, 3, 7, 0, 0);
  spawn_damage_number(g, e, 999000.0f);
  spawn_damage_number(g, e, 5000.0f);
  EXPECT_EQ(g->dn[0].value, 999999u);
  // A stored value past the cap (a damaged run file) does not wrap round.
  g->dn[0].value = 0xFFFFFFF0u;
  spawn_damage_number(g, e, 500.0f);
  EXPECT_EQ(g->dn[0].value, 999999u);
}

TEST(effects_damage_numbers, kinds_and_exclusions) {
  game_state* g = fresh();
  enemy_slot* e = enemy(g, 0, 1, 0, 0);
  weapon_crit_hit = 1;
  spawn_damage_number(g, e, 5.0f);
  EXPECT_EQ(g->dn[0].kind, 3u);
  weapon_crit_hit = 0;
  e->flags = 1u << 2;
  spawn_damage_number(g, e, 5.0f);
  EXPECT_EQ(g->dn[1].kind, 2u);
  e->flags = 1u << 1;
  e->serial = 2;
  spawn_damage_number(g, e, 5.0f);
  EXPECT_EQ(g->dn[2].kind, 2u);
  e->flags = 0;
  spawn_damage_number(g, e, 50.0f);
  EXPECT_EQ(g->dn[3].kind, 1u);
  EXPECT_EQ(live_numbers(g), 4u);

  // None for a lantern, a non-positive amount, or a hit under a hostile ring.
  game_state* h = fresh();
  u32 rng = h->dn_rng;
  enemy_slot* lantern = enemy(h, 4, 9, 0, 0);
  lantern->type = 10;
  spawn_damage_number(h, lantern, 500.0f);
  spawn_damage_number(h, enemy(h, 5, 10, 0, 0), 0.0f);
  spawn_damage_number(h, enemy(h, 5, 10, 0, 0), -3.0f);
  {
    ring_context_scope hostile(0, 1);
    spawn_damage_number(h, enemy(h, 6, 11, 0, 0), 500.0f);
  }
  EXPECT_EQ(live_numbers(h), 0u);
  EXPECT_EQ(h->dn_new, 0u);
  EXPECT_EQ(h->dn_rng, rng);
  // A friendly ring's hits, and the NOVA's own, still show.
  spawn_damage_number(h, enemy(h, 6, 11, 0, 0), 500.0f);
  {
    ring_context_scope nova(1, 0);
    spawn_damage_number(h, enemy(h, 7, 12, 0, 0), 500.0f);
  }
  EXPECT_EQ(live_numbers(h), 2u);
}

TEST(effects_damage_numbers, per_tick_limits) {
  game_state* g = fresh();
  g->run_tick = 41;
  // Plain hits on 200 different enemies: about one in eight passes the gate,
  // and at most three a tick are shown.
  u32 before = g->dn_rng;
  u32 gate_passes = 0;
  for (u32 i = 0; i < 200; i++) {
    u32 probe = g->dn_rng;
    if ((rng_next(&probe) >> 29) == 0) gate_passes++;
    spawn_damage_number(g, enemy(g, i, 1000 + i, (f32)(i * 40), 0), 10.0f);
  }
  ASSERT_GT(gate_passes, 3u);
  EXPECT_EQ(g->dn_plain, 3u);
  EXPECT_EQ(g->dn_new, 3u);
  EXPECT_EQ(live_numbers(g), 3u);
  EXPECT_EQ(g->dn_tick, 42u);
  // Every plain hit drew once for the gate, the three shown once more each.
  EXPECT_EQ(steps_between(before, g->dn_rng), 203);
  // Other kinds fill up to six in all, then nothing.
  for (u32 i = 0; i < 10; i++) spawn_damage_number(g, enemy(g, 200 + i, 2000 + i, (f32)(i * 40), 500), 80.0f);
  EXPECT_EQ(g->dn_new, 6u);
  EXPECT_EQ(live_numbers(g), 6u);
  // A plain hit past the limits still takes its gate draw, and only that.
  u32 r = g->dn_rng;
  spawn_damage_number(g, enemy(g, 250, 3000, 0, 900), 10.0f);
  EXPECT_EQ(steps_between(r, g->dn_rng), 1);
  // The next run tick starts new counts.
  g->run_tick = 42;
  spawn_damage_number(g, enemy(g, 251, 3001, 0, 900), 80.0f);
  EXPECT_EQ(g->dn_new, 1u);
  EXPECT_EQ(g->dn_plain, 0u);
  EXPECT_EQ(live_numbers(g), 7u);
}

// Stacked numbers lift 12 px above the drawn top they would overlap, at most
// four times.
TEST(effects_damage_numbers, lift_above_neighbours) {
  game_state* g = fresh();
  weapon_crit_hit = 1;
  f32 ys[6];
  for (u32 i = 0; i < 6; i++) {
    g->run_tick = i;  // a fresh tick each, so the limit of six is not reached
    spawn_damage_number(g, enemy(g, i, 10 + i, 100, 100), 60.0f);
    ys[i] = g->dn[i].y;
  }
  EXPECT_EQ(ys[0], 90.0f);
  EXPECT_EQ(ys[1], 78.0f);  // exactly 12 above the first is not "within 12"
  EXPECT_EQ(ys[2], 66.0f);
  EXPECT_EQ(ys[3], 54.0f);
  EXPECT_EQ(ys[4], 42.0f);
  EXPECT_EQ(ys[5], 42.0f);  // a fifth lift is not made
  for (u32 i = 0; i < 6; i++) {
    EXPECT_GE(g->dn[i].x, 96.0f);
    EXPECT_LT(g->dn[i].x, 104.0f);
  }
  // A number far to the side is not lifted.
  g->run_tick = 10;
  spawn_damage_number(g, enemy(g, 9, 99, 300, 100), 60.0f);
  EXPECT_EQ(g->dn[6].y, 90.0f);
}

TEST(effects_damage_numbers, lift_follows_the_rise) {
  game_state* g = fresh();
  weapon_crit_hit = 1;
  spawn_damage_number(g, enemy(g, 0, 1, 100, 100), 60.0f);
  // At t 0.25 the first number has risen (1 - 0.25) x 16 = 12 px: its top is
  // at 78, exactly 12 above a new number at 90, so no lift.
  fx_timers_tick(g, 0.25f);
  g->run_tick = 1;
  spawn_damage_number(g, enemy(g, 1, 2, 100, 100), 60.0f);
  EXPECT_EQ(g->dn[1].y, 90.0f);
}

TEST(effects_damage_numbers, damaged_indices_stay_in_bounds) {
  game_state* g = fresh();
  weapon_crit_hit = 1;
  g->dn_head = 4000;
  for (u32 k = 0; k < 4; k++) g->dn_link[7][k] = 255;
  spawn_damage_number(g, enemy(g, 7, 5, 0, 0), 60.0f);
  EXPECT_EQ(g->dn[4000 % 48].value, 60u);
  EXPECT_EQ(g->dn_link[7][3], 4000 % 48 + 1);
  EXPECT_EQ(g->dn_head, 4000u % 48 + 1);
  // An enemy record outside the pool gets a number but no link.
  enemy_slot outside = {};
  outside.type = 2;
  outside.serial = 3;
  spawn_damage_number(g, &outside, 60.0f);
  EXPECT_EQ(live_numbers(g), 2u);
}

// ---- Ageing.

TEST(effects_ageing, one_tick_of_every_pool) {
  game_state* g = fresh();
  const f32 dt = 0.5f;
  g->particle[3] = {10, 20, 100, -50, 1.0f, 1.0f, 0xFFFFFF};
  g->particle[4] = {0, 0, 0, 0, 0.4f, 1.0f, 0xFFFFFF};  // runs out this tick
  fx_timers_tick(g, dt);
  const particle& p = g->particle[3];
  f32 k = 1.0f - 0.8f * dt;
  EXPECT_FLOAT_EQ(p.vx, 100 * k);
  EXPECT_FLOAT_EQ(p.vy, (-50 + 40 * dt) * k);
  EXPECT_FLOAT_EQ(p.x, 10 + 100 * k * dt);
  EXPECT_FLOAT_EQ(p.y, 20 + (-50 + 40 * dt) * k * dt);
  EXPECT_FLOAT_EQ(p.life, 0.5f);
  EXPECT_EQ(g->parts, 1);

  g = fresh();
  spawn_fx_wave(g, 1, 1, 0, 0, 0, 0, 40, 0.05f, 2);
  for (int i = 0; i < 2; i++) {
    fx_timers_tick(g, 1.0f / 60.0f);
    EXPECT_EQ(g->fx_wave[0].age, 0.0f);
  }
  EXPECT_EQ(g->fx_wave[0].delay, 0.0f);
  fx_timers_tick(g, 1.0f / 60.0f);
  EXPECT_GT(g->fx_wave[0].age, 0.0f);
  for (int i = 0; i < 2; i++) fx_timers_tick(g, 1.0f / 60.0f);
  EXPECT_EQ(g->fx_wave[0].dur, 0.0f);  // cleared once age reached dur

  spawn_popup_text(g, 1, "+30 HP", 0, 0);
  fx_timers_tick(g, 0.79f);
  EXPECT_GT(g->popup[0].life, 0.0f);
  fx_timers_tick(g, 0.02f);
  EXPECT_EQ(g->popup[0].life, 0.0f);

  g->shock_mark[2] = {1, 2, 0, 1};
  for (int i = 0; i < 5; i++) fx_timers_tick(g, 1.0f / 60.0f);
  EXPECT_EQ(g->shock_mark[2].age, 5u);
  fx_timers_tick(g, 1.0f / 60.0f);
  EXPECT_EQ(g->shock_mark[2].active, 0u);
  EXPECT_EQ(g->shock_mark[2].age, 0u);
}

// ---- Feedback.

TEST(effects_feedback, trauma_budget_a_tick) {
  game_state* g = fresh();
  add_trauma(g, 0.5f);
  EXPECT_FLOAT_EQ(g->trauma, 0.5f);
  add_trauma(g, 0.3f);
  EXPECT_NEAR(g->trauma, 0.6f, 1e-6);
  EXPECT_NEAR(g->trauma_tick, 0.6f, 1e-6);
  add_trauma(g, 0.3f);
  EXPECT_NEAR(g->trauma, 0.6f, 1e-6);
  add_trauma(g, -1.0f);
  add_trauma(g, std::numeric_limits<f32>::quiet_NaN());
  EXPECT_NEAR(g->trauma, 0.6f, 1e-6);
  fx_trauma_decay(g);
  EXPECT_NEAR(g->trauma, 0.6f - 0.026666667f, 1e-6);
  EXPECT_EQ(g->trauma_tick, 0.0f);
  add_trauma(g, 0.8f);  // capped by the tick, then by 1
  EXPECT_EQ(g->trauma, 1.0f);
  g->trauma = 0.01f;
  fx_trauma_decay(g);
  EXPECT_EQ(g->trauma, 0.0f);
  // A NaN request with the whole tick's budget left adds nothing.
  add_trauma(g, std::numeric_limits<f32>::quiet_NaN());
  EXPECT_EQ(g->trauma, 0.0f);
  EXPECT_EQ(g->trauma_tick, 0.0f);
}

TEST(effects_feedback, flash_keep_threshold) {
  game_state* g = fresh();
  request_flash(g, 0x464646, 6, 210);  // NOVA: brightness 210
  EXPECT_EQ(fx_flash_brightness(g), 210u);
  request_flash(g, 0x464647, 6, 210);  // not brighter than 210: replaced
  EXPECT_EQ(g->flash_colour, 0x464647u);
  request_flash(g, 0x3C080C, 4, 80);  // player hit keeps the brighter flash
  EXPECT_EQ(g->flash_colour, 0x464647u);
  EXPECT_EQ(g->flash_left, 6u);
  g->flash_left = 2;  // 2 x 211 / 6 = 70
  request_flash(g, 0x3C080C, 4, 80);
  EXPECT_EQ(g->flash_colour, 0x3C080Cu);
  EXPECT_EQ(g->flash_left, 4u);
  EXPECT_EQ(g->flash_len, 4u);
  // Brightness 170.x counts as 170: "brighter than 170" means 171 or more.
  g->flash_colour = 0xFF0000;  // 255
  g->flash_left = 2;
  g->flash_len = 3;  // 170
  EXPECT_EQ(fx_flash_brightness(g), 170u);
  g->flash_len = 0;
  EXPECT_EQ(fx_flash_brightness(g), 0u);
}

TEST(effects_feedback, nova_slow_motion_curve) {
  game_state* g = fresh();
  request_slowmo(g, 0.3f, 12, 21);
  for (u32 age = 0; age <= 32; age++) {
    ASSERT_NE(g->slowmo[0].hold, 0u) << age;
    f32 want = age <= 12 ? 0.3f : 0.3f + 0.7f * (f32)(age - 12) / 21.0f;
    EXPECT_NEAR(fx_slowmo_tick(g), want, 1e-6) << age;
  }
  EXPECT_EQ(g->slowmo[0].hold, 0u);  // freed as age + 1 reached 33
  EXPECT_EQ(fx_slowmo_tick(g), 1.0f);

  // Without ease the slot ends after its hold.
  request_slowmo(g, 0.3f, 12, 0);
  for (int i = 0; i < 12; i++) EXPECT_EQ(fx_slowmo_tick(g), 0.3f);
  EXPECT_EQ(g->slowmo[0].hold, 0u);
  EXPECT_EQ(fx_slowmo_tick(g), 1.0f);
}

TEST(effects_feedback, slow_motion_slots) {
  game_state* g = fresh();
  request_slowmo(g, 0.4f, 12, 8);
  fx_slowmo_tick(g);
  request_slowmo(g, 0.3f, 30, 12);
  request_slowmo(g, 0.5f, 30, 10);
  EXPECT_EQ(fx_slowmo_tick(g), 0.3f);  // the smallest scale wins
  // All three in use: the oldest slot is replaced.
  request_slowmo(g, 0.25f, 72, 12);
  EXPECT_EQ(g->slowmo[0].scale, 0.25f);
  EXPECT_EQ(g->slowmo[0].age, 0u);
  EXPECT_EQ(g->slowmo[1].scale, 0.3f);
  // A damaged slot cannot make time run backwards or stop being a number.
  g->slowmo[1].scale = -4.0f;
  g->slowmo[2].scale = std::numeric_limits<f32>::quiet_NaN();
  f32 f = fx_slowmo_tick(g);
  EXPECT_GE(f, 0.0f);
  EXPECT_FALSE(std::isnan(f));
}

TEST(effects_feedback, slots_age_side_by_side) {
  game_state* g = fresh();
  g->slowmo[0] = {0.5f, 2, 2, 0};
  g->slowmo[2] = {0.8f, 1, 0, 0};
  const f32 want[] = {0.5f, 0.5f, 0.5f, 0.75f, 1.0f};
  for (f32 w : want) EXPECT_FLOAT_EQ(fx_slowmo_tick(g), w);
  for (const slowmo_slot& s : g->slowmo) EXPECT_EQ(s.hold, 0u);
}

TEST(effects_feedback, hitstop_is_raised_not_lowered) {
  game_state* g = fresh();
  request_hitstop(g, 3);
  request_hitstop(g, 6);
  request_hitstop(g, 4);
  EXPECT_EQ(g->hitstop, 6u);
}
