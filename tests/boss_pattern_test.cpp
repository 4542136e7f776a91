// The four pattern bosses (THE WARDEN, THE HOLLOW KING, THE PALE STAG, THE RED
// MOON) stepped through their patterns by the real boss tick: when each
// summons, winds up and strikes, where the summons and embers go, and a
// tick-by-tick trace of the boss record and the pattern counters pinned so
// that any change of behaviour shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "game/nights.h"
#include "platform/file_store.h"
#include "tests/enemy_fixture.h"

namespace {

constexpr f32 k_dt = 1.0f / 60.0f;

i32 place_boss(game_state* g, u32 type, f32 x, f32 y) {
  i32 s = enemy_spawn(g, type, x, y);
  if (s >= 0) enemy_make_boss(g, (u32)s);
  return s;
}

// Embers stand still here (nothing ages them), so the live ones plus the
// dropped ones are every ember the boss made.
u32 embers_made(const game_state* g) {
  u32 n = g->ember_drops;
  for (const ember& e : g->ember) n += e.life > 0.0f ? 1u : 0u;
  return n;
}

// What the boss did over a stretch of ticks: each state change, summons,
// ember burst and slam, with the tick it came in.
struct pattern_log {
  std::vector<std::pair<int, u32>> states, summoned, embers;
  std::vector<int> slams;
};

pattern_log run_pattern(game_state* g, u32 slot, int ticks) {
  pattern_log log;
  for (int t = 1; t <= ticks; t++) {
    u32 state = g->enemy_slot[slot].state, summons = g->summons, embers = embers_made(g), slams = g->slams;
    boss_tick(g, k_dt);
    if (g->enemy_slot[slot].state != state) log.states.push_back({t, g->enemy_slot[slot].state});
    if (g->summons != summons) log.summoned.push_back({t, g->summons - summons});
    if (embers_made(g) != embers) log.embers.push_back({t, embers_made(g) - embers});
    for (u32 k = slams; k < g->slams; k++) log.slams.push_back(t);
  }
  return log;
}

// The direction of a vector, in radians 0..2 pi.
f32 heading(f32 x, f32 y) {
  f32 a = std::atan2(y, x);
  return a < 0.0f ? a + k_two_pi : a;
}

}  // namespace

// Every event of the first 14.5 s of each boss, at the times the pattern
// gives. The timers run down in steps of 1/60 s and each phase may end a tick
// late, so an event may come up to three ticks after its ideal time.
TEST(boss_pattern, events_come_when_the_pattern_says) {
  using timed = std::vector<std::pair<f32, u32>>;  // seconds, value
  const struct {
    u32 type, night;
    timed states, summoned, embers;
    std::vector<f32> slams;
  } cases[] = {
      // THE WARDEN: a 0.8 s wind-up every 5 s, ending in a slam; 6 summons
      // every 10 s.
      {EN_WARDEN, 1, {{5.0f, 1}, {5.8f, 0}, {10.0f, 1}, {10.8f, 0}}, {{10.0f, 6}}, {}, {5.8f, 10.8f}},
      // THE HOLLOW KING: 12 GNATs every 4 s; a 0.45 s wind-up every 6 s,
      // ending in 16 embers.
      {EN_HOLLOW_KING,
       0,
       {{6.0f, 1}, {6.45f, 0}, {12.0f, 1}, {12.45f, 0}},
       {{4.0f, 12}, {8.0f, 12}, {12.0f, 12}},
       {{6.45f, 16}, {12.45f, 16}},
       {}},
      // THE PALE STAG: every 7 s it aims for 0.9 s and charges for 1.15 s;
      // 4 HOUNDs every 12 s.
      {EN_PALE_STAG, 1, {{7.0f, 1}, {7.9f, 2}, {9.05f, 0}, {14.0f, 1}}, {{12.0f, 4}}, {}, {}},
      // THE RED MOON: every 7 s a 0.6 s wind-up, then three bursts of 8
      // embers 0.3 s apart; 6 REVENANTs every 12 s.
      {EN_RED_MOON,
       2,
       {{7.0f, 1}, {7.6f, 2}, {8.2f, 0}, {14.0f, 1}},
       {{12.0f, 6}},
       {{7.6f, 8}, {7.9f, 8}, {8.2f, 8}},
       {}},
  };
  auto near = [](int tick, f32 seconds) { return tick >= (int)std::lround(seconds * 60.0f) - 1 &&
                                                 tick <= (int)std::lround(seconds * 60.0f) + 3; };
  for (const auto& c : cases) {
    run_fixture f(c.night);
    f.g->x = 200.0f;
    f.g->y = -50.0f;
    i32 s = place_boss(f.g, c.type, 0.0f, 0.0f);
    ASSERT_GE(s, 0);
    pattern_log got = run_pattern(f.g, (u32)s, 870);
    const std::pair<const timed*, const std::vector<std::pair<int, u32>>*> streams[] = {
        {&c.states, &got.states}, {&c.summoned, &got.summoned}, {&c.embers, &got.embers}};
    for (auto [want, have] : streams) {
      ASSERT_EQ(have->size(), want->size()) << c.type;
      for (size_t i = 0; i < want->size(); i++) {
        EXPECT_TRUE(near((*have)[i].first, (*want)[i].first))
            << c.type << ": " << (*have)[i].first << " for " << (*want)[i].first << " s";
        EXPECT_EQ((*have)[i].second, (*want)[i].second) << c.type << " at " << (*want)[i].first << " s";
      }
    }
    ASSERT_EQ(got.slams.size(), c.slams.size()) << c.type;
    for (size_t i = 0; i < c.slams.size(); i++) EXPECT_TRUE(near(got.slams[i], c.slams[i])) << c.type;
  }
}

// The summons stand on a circle around the boss, one step apart from angle 0,
// of the type the boss (and for THE WARDEN the night) calls.
TEST(boss_pattern, summons_ring_the_boss) {
  const struct {
    u32 type, night, summoned, count;
    f32 radius, step_deg;
  } cases[] = {
      {EN_WARDEN, 0, EN_SHADE, 6, 80, 60},     {EN_WARDEN, 1, EN_MOTH, 6, 80, 60},
      {EN_WARDEN, 2, EN_FLICKER, 6, 80, 60},   {EN_WARDEN, 3, EN_RILL, 6, 80, 60},
      {EN_WARDEN, 4, EN_GULLET, 6, 80, 60},    {EN_HOLLOW_KING, 0, EN_GNAT, 12, 120, 30},
      {EN_PALE_STAG, 1, EN_HOUND, 4, 140, 90}, {EN_RED_MOON, 2, EN_REVENANT, 6, 100, 60},
  };
  for (const auto& c : cases) {
    run_fixture f(c.night);
    const f32 bx = 40.0f, by = -30.0f;
    i32 s = place_boss(f.g, c.type, bx, by);
    while (f.g->summons == 0) boss_tick(f.g, k_dt);
    EXPECT_EQ(f.g->summons, c.count) << c.type;
    u32 k = 0;
    for (u32 i = 0; i < ENEMY_SLOTS; i++) {
      const enemy_slot& e = f.g->enemy_slot[i];
      if ((i32)i == s || e.type == 0) continue;
      EXPECT_EQ(e.type, c.summoned) << c.type;
      EXPECT_NEAR(std::hypot(e.x - bx, e.y - by), c.radius, 0.01f) << c.type;
      f32 want = (f32)k * c.step_deg * 0.017453292f;
      EXPECT_NEAR(heading(e.x - bx, e.y - by), want, 1e-3f) << c.type << " summon " << k;
      k++;
    }
    EXPECT_EQ(k, c.count) << c.type;
  }
}

// Summons stop at the 300 cap; the pattern goes on.
TEST(boss_pattern, summons_stop_at_the_cap) {
  run_fixture f(0);
  place_boss(f.g, EN_HOLLOW_KING, 0, 0);
  f.g->alive = 296;
  while (f.g->summons == 0) boss_tick(f.g, k_dt);
  EXPECT_EQ(f.g->summons, 4u);
  EXPECT_EQ(f.g->alive, 300u);
  for (int t = 0; t < 5 * 60; t++) boss_tick(f.g, k_dt);
  EXPECT_EQ(f.g->summons, 4u);
  EXPECT_EQ(f.g->volleys, 1u);
}

// The ember bursts: 120 px/s, evenly spread, the start turned on odd volleys
// (and for THE RED MOON each burst of a volley turned 22.5 degrees further).
TEST(boss_pattern, ember_bursts_turn_as_the_pattern_says) {
  const struct {
    u32 type, night, volleys;
    std::vector<f32> starts_deg;  // one per burst of the volley
    u32 per_burst;
  } cases[] = {
      {EN_HOLLOW_KING, 0, 0, {0.0f}, 16},
      {EN_HOLLOW_KING, 0, 1, {11.25f}, 16},
      {EN_RED_MOON, 2, 0, {0.0f, 22.5f, 45.0f}, 8},
      {EN_RED_MOON, 2, 1, {28.647890f, 51.147890f, 73.647890f}, 8},  // 0.5 rad on
  };
  for (const auto& c : cases) {
    run_fixture f(c.night);
    f.g->volleys = c.volleys;
    place_boss(f.g, c.type, 0, 0);
    while (f.g->volleys == c.volleys) boss_tick(f.g, k_dt);
    const f32 step = 360.0f / (f32)c.per_burst;
    u32 n = 0;
    for (const ember& e : f.g->ember) {
      if (e.life <= 0.0f) continue;
      u32 burst = n / c.per_burst, k = n % c.per_burst;
      ASSERT_LT(burst, c.starts_deg.size()) << c.type;
      EXPECT_NEAR(std::hypot(e.vx, e.vy), 120.0f, 0.01f) << c.type;
      f32 want = std::fmod(c.starts_deg[burst] + step * (f32)k, 360.0f) * 0.017453292f;
      EXPECT_NEAR(heading(e.vx, e.vy), want, 1e-3f) << c.type << " ember " << n;
      n++;
    }
    EXPECT_EQ(n, c.per_burst * (u32)c.starts_deg.size()) << c.type;
  }
}

// THE PALE STAG locks the direction to the player when it aims, (1, 0) when
// the player stands on it, and keeps it through the charge.
TEST(boss_pattern, stag_aims_at_the_player) {
  const struct {
    f32 px, py, want_x, want_y;
  } cases[] = {{0, 0, 1, 0}, {-30, 40, -0.6f, 0.8f}, {0, -5, 0, -1}};
  for (const auto& c : cases) {
    run_fixture f(1);
    f.g->x = c.px;
    f.g->y = c.py;
    i32 s = place_boss(f.g, EN_PALE_STAG, 0, 0);
    const enemy_slot& e = f.g->enemy_slot[s];
    while (e.state != 2) boss_tick(f.g, k_dt);
    f.g->x = 500.0f;  // the player moves away: the charge keeps its line
    while (e.state == 2) boss_tick(f.g, k_dt);
    EXPECT_NEAR(e.kbx, c.want_x, 1e-6f);
    EXPECT_NEAR(e.kby, c.want_y, 1e-6f);
  }
}

// Each boss stepped for 70 s with the player moving about (and standing on
// the boss a while), a second of stasis, and the population pushed to the cap
// late on. Every tick folds the boss's whole record and the pattern counters
// into one hash; the values were taken from the boss tick as it was before
// the four patterns were folded into one table, so the table must reproduce
// them bit for bit.
TEST(boss_pattern, trace_is_unchanged) {
  const struct {
    u32 type, night;
    u64 trace;
  } cases[] = {
      {EN_WARDEN, 3, 0xbe2de379cf6b17bdull},
      {EN_HOLLOW_KING, 0, 0x09a258d87c151b00ull},
      {EN_PALE_STAG, 1, 0x56a40237badd3fa8ull},
      {EN_RED_MOON, 2, 0x0fe3e99fe84e2461ull},
  };
  for (const auto& c : cases) {
    run_fixture f(c.night, 4242);
    f.g->level = 7;
    f.g->ng_plus = 1;
    i32 s = place_boss(f.g, c.type, 60.0f, -25.0f);
    ASSERT_GE(s, 0);
    u64 h = 14695981039346656037ull;
    for (int t = 0; t < 70 * 60; t++) {
      // The player walks a broken line, then stands on the boss for 3 s.
      if (t >= 2520 && t < 2700) {
        f.g->x = f.g->enemy_slot[s].x;
        f.g->y = f.g->enemy_slot[s].y;
      } else {
        f.g->x = -180.0f + 0.35f * (f32)(t % 1300);
        f.g->y = 140.0f - 0.2f * (f32)(t % 700);
      }
      f.g->stasis = (t >= 1000 && t < 1060) ? 1.0f : 0.0f;
      if (t == 3000) f.g->alive = 297;
      boss_tick(f.g, k_dt);
      const u32 counters[5] = {f.g->summons, f.g->volleys, f.g->slams, f.g->alive, embers_made(f.g)};
      h = fnv1a64(h, (const u8*)&f.g->enemy_slot[s], sizeof(enemy_slot));
      h = fnv1a64(h, (const u8*)counters, sizeof counters);
    }
    EXPECT_EQ(h, c.trace) << c.type << " got 0x" << std::hex << h;
  }
}
