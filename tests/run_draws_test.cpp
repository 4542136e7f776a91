// The number of draws each run-system operation takes from each random
// stream is part of a run's replay: every row compares the streams after the
// operation with the streams before, stepped exactly that many times.
#include <gtest/gtest.h>

#include "game/dawn.h"
#include "game/effects.h"
#include "game/enemies.h"
#include "game/enemy_rewards.h"
#include "game/motes.h"
#include "game/nova.h"
#include "game/pickups.h"
#include "game/player_damage.h"
#include "game/rings.h"
#include "tests/enemy_fixture.h"

namespace {

// One 60 Hz tick, the step every timed update in the table uses.
constexpr f32 k_draws_dt = 1.0f / 60.0f;

// The last three fields are how many times the operation must step `spawn_rng`, `run_rng` and
// `dn_rng`. `setup` runs before the snapshot, so its own draws are not counted.
struct draw_row {
  const char* what;
  void (*setup)(game_state* g);  // may be null
  void (*op)(game_state* g);
  u32 spawn, run, dn;
};

i32 shade_at(game_state* g, f32 x) { return enemy_spawn(g, EN_SHADE, x, 0); }

// Defeats slot 0, the slot the single spawn of the row's setup is expected to occupy.
void defeat_first(game_state* g) { enemy_defeated(g, 0); }

// Runs one ring update as a fresh tick: `run_tick` moves on and the per-tick ring count is cleared
// first.
void one_ring_tick(game_state* g) {
  g->run_tick += 1;
  g->rings_this_tick = 0;
  update_rings(g, k_draws_dt);
}

const draw_row draw_rows[] = {
    // An ordinary defeat: the coin roll, then 6 particles of 4 draws.
    {"ordinary defeat", [](game_state* g) { shade_at(g, 300); }, defeat_first, 1, 24, 0},
    {"legacy defeat rolls no coin",
     [](game_state* g) {
       shade_at(g, 300);
       g->legacy = 1;
     },
     defeat_first, 0, 24, 0},
    {"crowded defeat bursts 2",
     [](game_state* g) {
       shade_at(g, 300);
       // 301 live particles count as a crowded screen, which cuts an ordinary defeat's burst from
       // 6 particles (24 draws) to 2 (8).
       g->parts = 301;
     },
     defeat_first, 1, 8, 0},
    {"lantern", [](game_state* g) { enemy_spawn(g, EN_LANTERN, 300, 0); }, defeat_first, 1, 96, 0},
    // 6, then 60 and what is left of the tick's 96.
    {"elite defeat",
     [](game_state* g) {
       shade_at(g, 300);
       enemy_make_elite(g, 0);
     },
     defeat_first, 0, 4 * (6 + 60 + 30), 0},
    {"boss defeat",
     [](game_state* g) {
       enemy_spawn(g, EN_WARDEN, 300, 0);
       enemy_make_boss(g, 0);
     },
     defeat_first, 0, 4 * (6 + 90 + 1), 0},
    // The CINDER's own burst and the 30 of the blast it starts.
    {"cinder defeat", [](game_state* g) { enemy_spawn(g, EN_CINDER, 300, 0); }, defeat_first, 1, 4 * (6 + 30), 0},
    {"reward-free kill", [](game_state* g) { shade_at(g, 300); }, [](game_state* g) { kill_enemy(g, 0); }, 0, 48, 0},
    {"NOVA", nullptr, [](game_state* g) { activate_nova(g, 0); }, 0, 0, 0},
    {"NOVA kill: the defeat and the kill burst",
     [](game_state* g) {
       shade_at(g, 10);
       activate_nova(g, 1);
     },
     one_ring_tick, 1, 4 * (6 + 24), 0},
    {"NOVA kill with less than 24 of the budget left: a small burst",
     [](game_state* g) {
       shade_at(g, 10);
       activate_nova(g, 1);
       // A budget of 23 is under the 24 a full kill burst needs, so the kill bursts 4 particles:
       // 4×(6+4) = 40 run draws.
       g->nova_fx_budget = 23;
     },
     one_ring_tick, 1, 4 * (6 + 4), 0},
    {"NOVA kill on a crowded screen",
     [](game_state* g) {
       shade_at(g, 10);
       activate_nova(g, 1);
       g->parts = 301;
     },
     one_ring_tick, 1, 4 * (2 + 12), 0},
    {"NOVA hit on an elite: one jitter draw of its number",
     [](game_state* g) {
       shade_at(g, 10);
       enemy_make_elite(g, 0);
       activate_nova(g, 1);
     },
     one_ring_tick, 0, 0, 1},
    {"friendly blast start", nullptr,
     [](game_state* g) { spawn_ring(g, RING_BLAST, 0, 0, -1, 0, 0, 64, 0.35f, 10); }, 0, 120, 0},
    {"death", nullptr, [](game_state* g) { player_down(g); }, 0, 4 * (96 + 1), 0},
    {"revival", [](game_state* g) { g->revival = 1; }, [](game_state* g) { player_down(g); }, 0, 0, 0},
    {"damage", nullptr, [](game_state* g) { damage_player(g, 10.0f); }, 0, 0, 0},
    {"dawn", nullptr, begin_dawn, 0, 0, 0},
    {"fourth mote taken",
     [](game_state* g) {
       g->collects = 3;
       spawn_mote(g, 1, 0, 0);
       g->mote[0].flying = 1;
     },
     [](game_state* g) { update_motes(g, 1, k_draws_dt); }, 0, 2, 0},
    {"third mote taken",
     [](game_state* g) {
       g->collects = 2;
       spawn_mote(g, 1, 0, 0);
       g->mote[0].flying = 1;
     },
     [](game_state* g) { update_motes(g, 1, k_draws_dt); }, 0, 0, 0},
    {"gold cache", [](game_state* g) { spawn_pickup(g, PICKUP_GOLD_CACHE, 0, 0); },
     [](game_state* g) { update_pickups(g, 1, k_draws_dt); }, 1, 64, 0},
    {"heart", [](game_state* g) { spawn_pickup(g, PICKUP_HEART, 0, 0); },
     [](game_state* g) { update_pickups(g, 1, k_draws_dt); }, 0, 64, 0},
    {"magnet", [](game_state* g) { spawn_pickup(g, PICKUP_MAGNET, 0, 0); },
     [](game_state* g) { update_pickups(g, 1, k_draws_dt); }, 0, 0, 0},
};

}  // namespace

TEST(run_draws, each_operation_takes_exactly_its_draws) {
  for (const draw_row& r : draw_rows) {
    // A new fixture per row with the same seed, so each row starts from the same streams and
    // inherits nothing.
    run_fixture f(0, 777);
    game_state* g = f.g;
    // These are set the same for every row before its setup runs.
    g->luck = 1.0f;
    g->greed = 1.0f;
    g->growth = 1.0f;
    g->charges = 1;
    if (r.setup) r.setup(g);
    // The streams are copied after setup, so only the operation's draws are compared. `stepped`
    // advances each copy by the row's expected count.
    u32 spawn = g->spawn_rng, run = g->run_rng, dn = g->dn_rng;
    r.op(g);
    EXPECT_EQ(g->spawn_rng, stepped(spawn, r.spawn)) << r.what;
    EXPECT_EQ(g->run_rng, stepped(run, r.run)) << r.what;
    EXPECT_EQ(g->dn_rng, stepped(dn, r.dn)) << r.what;
  }
}
