// The run simulation tick, test by test in the tick's own order: movement and
// the camera; NOVA, hit-stop and shake; levels and bursts; dawn and
// fireworks; parallax and stasis; embers and the ECLIPSE; the stress path;
// regeneration, the trail and the XP bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/effects.h"
#include "game/level_curve.h"
#include "game/game_step.h"
#include "game/run_tick.h"
#include "game/stress_path.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "tests/replay.h"

namespace {

const f32 k_tick_dt = 1.0f / 60.0f;

struct tick_fixture {
  std::unique_ptr<game_state> rec = std::make_unique<game_state>();
  game_state* g = rec.get();

  explicit tick_fixture(u32 run_mode = 0, replay_setup setup = nullptr) {
    replay_start_args args = {4242u, 0, run_mode, 0, setup};
    replay_start(g, &args);
    g->move = 150.0f;
    g->hp_max = 100.0f;
    g->hp = 100.0f;
  }
  void step(u32 down = 0, u32 pressed = 0) {
    frame_info frame = {1u, 0};
    game_step(g, &frame, key_word((key_mask)(down | pressed), (key_mask)pressed));
  }
  void steps(u32 n, u32 down = 0) {
    for (u32 i = 0; i < n; i++) step(down);
  }
};

// Leaves a pattern in the stack below the caller, where the next call's
// locals will lie, so that a local left unset shows up as 0xA5 bytes.
__attribute__((noinline)) void dirty_stack() {
  volatile unsigned char junk[16384];
  for (unsigned char& b : const_cast<unsigned char(&)[16384]>(junk)) b = 0xA5;
}

// The bytes of a text field after its text: the record is saved and hashed
// byte for byte, so they must be zero.
bool text_padded(const u8* text, size_t size) {
  size_t n = strnlen((const char*)text, size);
  for (size_t i = n; i < size; i++)
    if (text[i] != 0) return false;
  return true;
}

}  // namespace

TEST(run_tick, movement_from_rest_release_and_anchor) {
  tick_fixture f;
  game_state* g = f.g;
  f.step(KEY_BIT_RIGHT);
  EXPECT_NEAR(g->vx, 40.0f, 1e-3f);  // 2400 px/s per second
  EXPECT_NEAR(g->x, 40.0f / 60.0f, 1e-4f);
  EXPECT_EQ(g->face_x, 1.0f);
  EXPECT_EQ(g->hface, 1);
  f.steps(2, KEY_BIT_RIGHT);
  EXPECT_NEAR(g->vx, 120.0f, 1e-3f);
  f.step(KEY_BIT_RIGHT);
  EXPECT_NEAR(g->vx, 150.0f, 1e-3f);  // capped at the move stat
  f.steps(3, KEY_BIT_RIGHT);
  EXPECT_NEAR(g->vx, 150.0f, 1e-3f);

  // A turn changes the velocity by at most 40 px/s a tick.
  f.step(KEY_BIT_UP);
  EXPECT_NEAR(std::hypot(g->vx - 150.0f, g->vy), 40.0f, 1e-3f);
  f.steps(12, KEY_BIT_RIGHT);
  EXPECT_NEAR(g->vx, 150.0f, 1e-3f);
  EXPECT_NEAR(g->vy, 0.0f, 1e-3f);

  // Releasing slows by at most 60 px/s a tick.
  f.step();
  EXPECT_NEAR(g->vx, 90.0f, 1e-3f);
  f.step();
  EXPECT_NEAR(g->vx, 30.0f, 1e-3f);
  f32 x = g->x;
  f.step();
  EXPECT_EQ(g->vx, 0.0f);
  EXPECT_EQ(g->x, x);
  EXPECT_EQ(g->face_x, 1.0f);  // facing stays with no direction

  // Anchored with B: 85 % speed, facing kept while walking left.
  f.steps(30, KEY_BIT_LEFT | KEY_BIT_B);
  EXPECT_NEAR(g->vx, -127.5f, 1e-3f);
  EXPECT_EQ(g->face_x, 1.0f);
  EXPECT_EQ(g->hface, 1);
  EXPECT_EQ(g->anchor, 1u);
  f.steps(30, KEY_BIT_LEFT | KEY_BIT_L1);
  EXPECT_NEAR(g->vx, -127.5f, 1e-3f);
  f.step(KEY_BIT_LEFT);
  EXPECT_EQ(g->anchor, 0u);
  EXPECT_EQ(g->face_x, -1.0f);
  EXPECT_EQ(g->hface, -1);

  // Diagonals are scaled to unit length; the move override wins over the stat.
  g->move_override = 200.0f;
  f.steps(40, KEY_BIT_DOWN | KEY_BIT_RIGHT);
  EXPECT_NEAR(g->vx, 200.0f * 0.70710677f, 1e-3f);
  EXPECT_NEAR(g->vy, 200.0f * 0.70710677f, 1e-3f);
  EXPECT_FLOAT_EQ(g->face_y, 0.70710677f);
}

// The camera is the floored player minus (320, 260). A position no run
// reaches (a damaged restore, a runaway push) is held to +-1e9 before the
// offset, so the camera never wraps to the far side.
TEST(run_tick, camera_follows_floored_player) {
  struct camera_case {
    f32 x, y;
    i32 cam_x, cam_y;
  };
  const camera_case cases[] = {
      {-10.5f, 7.25f, -11 - 320, 7 - 260},
      {0.0f, -0.5f, -320, -1 - 260},
      {4095.75f, -4096.0f, 4095 - 320, -4096 - 260},
      {-3.0e9f, 3.0e9f, -1000000000 - 320, 1000000000 - 260},
      {-2147483520.0f, -2147483648.0f, -1000000000 - 320, -1000000000 - 260},
      {-INFINITY, INFINITY, -1000000000 - 320, 1000000000 - 260},
      {NAN, -NAN, -320, -260},
  };
  for (const camera_case& c : cases) {
    tick_fixture f;
    game_state* g = f.g;
    g->no_rebase = 1;  // the camera alone: these points lie beyond an origin shift
    g->x = c.x;
    g->y = c.y;
    f.step();
    EXPECT_EQ(g->cam_x, c.cam_x) << c.x;
    EXPECT_EQ(g->cam_y, c.cam_y) << c.y;
  }
}

TEST(run_tick, nova_and_hit_stop_freeze_the_world_but_not_the_shake) {
  tick_fixture f;
  game_state* g = f.g;
  g->charges = 1;
  f.steps(10, KEY_BIT_RIGHT);
  f32 x = g->x;
  f32 t = g->t;
  u32 run_tick = g->run_tick;

  f.step(KEY_BIT_RIGHT, KEY_BIT_A);  // the NOVA tick
  EXPECT_EQ(g->novas, 1u);
  EXPECT_EQ(g->charges, 0);
  EXPECT_EQ(g->x, x);
  EXPECT_EQ(g->t, t);
  EXPECT_EQ(g->hitstop, 2u);
  EXPECT_GT(g->trauma, 0.5f);
  EXPECT_EQ(g->run_tick, run_tick + 1);
  std::vector<u32> rng = {g->run_rng};
  for (int i = 0; i < 2; i++) {  // the remaining hit-stop ticks
    f.step(KEY_BIT_RIGHT);
    EXPECT_EQ(g->x, x);
    EXPECT_EQ(g->t, t);
    rng.push_back(g->run_rng);
  }
  EXPECT_EQ(g->hitstop, 0u);
  EXPECT_NE(rng[0], rng[1]);  // shake draws every frozen tick
  EXPECT_NE(rng[1], rng[2]);
  EXPECT_EQ(g->run_tick, run_tick + 3);

  // Then slow motion: 13 ticks at 0.3, an ease over 20 ticks, then full speed.
  std::vector<f32> dts;
  for (int i = 0; i < 36; i++) {
    f32 before = g->t;
    f.step(KEY_BIT_RIGHT);
    dts.push_back(g->t - before);
  }
  EXPECT_GT(g->x, x);
  for (int i = 0; i < 13; i++) EXPECT_NEAR(dts[i], 0.3f / 60.0f, 1e-5f) << i;
  for (int i = 13; i < 33; i++) EXPECT_NEAR(dts[i], (0.3f + 0.7f * (f32)(i - 12) / 21.0f) / 60.0f, 1e-5f) << i;
  for (int i = 33; i < 36; i++) EXPECT_NEAR(dts[i], k_tick_dt, 1e-5f) << i;
}

// On a frozen tick only the decay and the shake run: amplitude 10 x trauma²,
// two draws, rounded to the nearest pixel. The states below make the first
// draw land where 10 x (t x t) and (10 x t) x t round to different pixels.
TEST(run_tick, shake_amplitude_is_ten_times_trauma_squared) {
  struct shake_case {
    u32 bits;  // trauma before the tick's decay
    u32 rng;
    i32 shake_x;
  };
  const shake_case cases[] = {{0x3f0026f5u, 0xa8e76347u, 1}, {0x3f0074dfu, 0x637901a6u, -2}, {0x3f00c2c9u, 0xaf4570a8u, -1}};
  for (const shake_case& c : cases) {
    tick_fixture f;
    game_state* g = f.g;
    std::memcpy(&g->trauma, &c.bits, 4);
    g->hitstop = 1;
    g->run_rng = c.rng;
    f.step();
    EXPECT_EQ(g->shake_x, c.shake_x) << std::hex << c.bits;
    u32 s = c.rng;
    rng_next(&s);
    EXPECT_EQ(g->run_rng, rng_next(&s));
  }
  tick_fixture f;
  f.g->trauma = 0.02f;  // decays to 0 first: no draws, no shake
  f.g->hitstop = 1;
  u32 rng = f.g->run_rng;
  f.step();
  EXPECT_EQ(f.g->shake_x, 0);
  EXPECT_EQ(f.g->shake_y, 0);
  EXPECT_EQ(f.g->run_rng, rng);
}

TEST(run_tick, fizzle_without_charges_and_the_nova_buffer) {
  tick_fixture f;
  game_state* g = f.g;
  g->charges = 0;
  f.step(0, KEY_BIT_X);
  EXPECT_EQ(g->fizzles, 1u);
  EXPECT_EQ(g->nova_buf, 0);
  EXPECT_EQ(g->hitstop, 0u);
  EXPECT_GT(g->t, 0.0f);  // a fizzle does not stop the tick

  // After a chest or level-up only X counts while the buffer is negative.
  g->nova_buf = -30;
  f.step(0, KEY_BIT_A);
  EXPECT_EQ(g->fizzles, 1u);
  EXPECT_EQ(g->nova_buf, -29);
  f.step(0, KEY_BIT_X);
  EXPECT_EQ(g->fizzles, 2u);

  // A press while a NOVA ring expands waits in the buffer for 8 ticks.
  g->charges = 1;
  g->fx_ring[4].kind = 1;
  g->fx_ring[4].dur = 100.0f;  // still growing over the next ticks
  f.step(0, KEY_BIT_A);
  EXPECT_EQ(g->nova_buf, 7);
  f.steps(3);
  EXPECT_EQ(g->nova_buf, 4);
  g->fx_ring[4].kind = 0;
  f.step();
  EXPECT_EQ(g->novas, 1u);
  EXPECT_EQ(g->nova_buf, 0);

  // The auto NOVA request fires without a press and is cleared either way.
  tick_fixture h;
  h.g->charges = 1;
  h.g->nova_auto = 1;
  h.step();
  EXPECT_EQ(h.g->novas, 1u);
  EXPECT_EQ(h.g->nova_auto, 0u);
}

TEST(run_tick, several_levels_in_one_tick_and_the_lead) {
  tick_fixture f;
  game_state* g = f.g;
  const u32 level0 = g->level;
  g->xp = xp_to_next_level(level0) + xp_to_next_level(level0 + 1) + xp_to_next_level(level0 + 2) + 1.0f;
  f.step();
  EXPECT_EQ(g->level, level0 + 3);
  EXPECT_EQ(g->lv_pending, 3u);
  EXPECT_NEAR(g->xp, 1.0f, 1e-4f);
  EXPECT_EQ(g->rmode, (u32)RMODE_LEVELUP_LEAD);
  EXPECT_EQ(g->rmode_tick, 0u);
  EXPECT_EQ(g->hitstop, 4u);
  EXPECT_EQ(g->level_flash, 7u);
  EXPECT_EQ(g->flash_colour, 0x283C46u);
  EXPECT_EQ(g->slowmo[0].hold, 12u);
  EXPECT_FLOAT_EQ(g->warp_t0, 0.5f);
  EXPECT_FLOAT_EQ(g->warp_t, 0.5f - k_tick_dt);  // already running down in this tick
  // The wave "0, 180, 0.35, 4" waits 4 ticks in the plain style; one of them
  // is already spent by the ageing at the end of this tick.
  EXPECT_EQ(g->fx_wave[0].style, 1u);
  EXPECT_EQ(g->fx_wave[0].flag, 0u);
  EXPECT_FLOAT_EQ(g->fx_wave[0].r_to, 180.0f);
  EXPECT_FLOAT_EQ(g->fx_wave[0].dur, 0.35f);
  EXPECT_FLOAT_EQ(g->fx_wave[0].delay, 3.0f);
  EXPECT_EQ(g->fx_wave[0].age, 0.0f);
  EXPECT_EQ(g->part_new, 60u);

  // In the lead further levels only add to what is pending.
  f.step();
  g->xp = xp_to_next_level(level0 + 3) + 0.5f;
  for (u32 i = 2; i < 16; i++) {
    f.step();
    EXPECT_EQ(g->rmode, (u32)RMODE_LEVELUP_LEAD) << "tick " << i;
  }
  EXPECT_EQ(g->lv_pending, 4u);
  EXPECT_EQ(g->rmode_tick, 15u);
  f.step();  // the 16th tick of the lead opens the page
  EXPECT_EQ(g->rmode, (u32)RMODE_LEVELUP);
}

// Every burst of the tick goes through the particle budget: the level-up
// burst is halved on a crowded screen, the fizzle names its own crowded count.
TEST(run_tick, bursts_follow_the_particle_budget) {
  struct burst_case {
    bool level;
    i32 parts;
    u32 spawned;
  };
  const burst_case cases[] = {{true, 0, 60}, {true, 301, 30}, {false, 300, 8}, {false, 301, 4}};
  for (const burst_case& c : cases) {
    tick_fixture f;
    game_state* g = f.g;
    g->parts = c.parts;
    if (c.level) {
      g->xp = xp_to_next_level(0);
      f.step();
    } else {
      g->charges = 0;
      f.step(0, KEY_BIT_X);
    }
    EXPECT_EQ(g->part_new, c.spawned) << c.level << " " << c.parts;
  }
}

TEST(run_tick, level_check_is_bounded) {
  tick_fixture f;
  game_state* g = f.g;
  const u32 level0 = g->level;
  g->xp = INFINITY;
  f.step();
  EXPECT_EQ(g->level, level0);
  EXPECT_EQ(g->xp, 0.0f);
  g->xp = NAN;
  f.step();
  EXPECT_EQ(g->level, level0);
  EXPECT_TRUE(std::isfinite(g->xp_disp));
  g->xp = 1e30f;
  f.step();
  EXPECT_EQ(g->lv_pending, 1000u);
  EXPECT_EQ(g->rmode, (u32)RMODE_LEVELUP_LEAD);
}

TEST(run_tick, nodawn_and_modes_that_never_dawn) {
  tick_fixture f;
  game_state* g = f.g;
  g->nodawn = 1;
  g->t = 5000.0f;
  f.steps(120);
  EXPECT_EQ(g->dawn, 0u);
  g->nodawn = 0;
  g->stress = 1;
  f.steps(5);
  EXPECT_EQ(g->dawn, 0u);  // a stress run has no dawn
  g->stress = 0;
  f.step();
  EXPECT_EQ(g->dawn, 1u);
}

TEST(run_tick, fireworks_cross_each_time_once) {
  // Burst k fires when old <= T < new.
  EXPECT_EQ(run_fireworks_due(0.0f, k_tick_dt), 0x01u);
  EXPECT_EQ(run_fireworks_due(0.39f, 0.4f), 0x00u);
  EXPECT_EQ(run_fireworks_due(0.4f, 0.41f), 0x02u);
  EXPECT_EQ(run_fireworks_due(0.0f, 10.0f), 0x3Fu);
  EXPECT_EQ(run_fireworks_due(2.0f, 2.0f), 0x00u);
  EXPECT_EQ(run_fireworks_due(2.01f, 3.0f), 0x00u);
}

TEST(run_tick, parallax_scrolls_wrap_and_stop_in_stasis) {
  tick_fixture f;
  game_state* g = f.g;
  f.steps(20, KEY_BIT_RIGHT);
  i32 cam = g->cam_x;
  f32 s0 = g->scroll0_x, s2 = g->scroll2_x;
  EXPECT_GT(s0, 0.0f);
  f.steps(20, KEY_BIT_RIGHT);
  f32 moved = (f32)(g->cam_x - cam);
  EXPECT_NEAR(g->scroll0_x, s0 + 0.15f * moved, 0.01f);
  EXPECT_NEAR(g->scroll2_x, s2 + 0.6f * moved, 0.01f);

  g->stasis = 100.0f;
  s0 = g->scroll0_x;
  f32 x = g->x;
  f.steps(20, KEY_BIT_RIGHT);
  EXPECT_GT(g->x, x);
  EXPECT_EQ(g->scroll0_x, s0);

  // A step just below zero must not land on 640 after wrapping.
  g->stasis = 0.0f;
  g->vx = g->vy = 0.0f;
  g->x = (f32)(g->cam_x + 320) - 1.0f;  // the camera moves left by one pixel
  g->y = (f32)(g->cam_y + 260);
  g->scroll0_x = std::nextafter(0.15f, 0.0f);
  f.step();
  EXPECT_GE(g->scroll0_x, 0.0f);
  EXPECT_LT(g->scroll0_x, 640.0f);
  EXPECT_GE(g->scroll1_x, 0.0f);
  EXPECT_LT(g->scroll1_x, 640.0f);
}

// The stasis banner through the run tick: a running countdown rewrites the
// shown "STASIS " banner with the seconds left rounded up and keeps it from
// fading; when stasis runs out it fades within 24 ticks and the queued
// "STASIS " banners are dropped; a queued one whose turn comes after stasis
// is skipped, while stasis runs it shows. A rewritten text leaves nothing of
// the stack behind it.
TEST(run_tick, stasis_banner) {
  struct banner_check {
    u32 ticks;           // stepped before the check; 0 ends the list
    const char* shown;   // "" when no banner shows
    u32 queued;
    const char* next;    // first queued text, or null: not checked
    i32 hold, age;       // -1: not checked
  };
  struct stasis_case {
    const char* name;
    f32 stasis;
    const char* shown;  // null: none, the queue waits behind nothing
    u32 shown_hold;
    const char* queued[2];
    banner_check checks[6];
  };
  const stasis_case cases[] = {
      {"countdown holds, then fades and drops the queued stasis banner",
       0.5f,
       "STASIS 9",
       10,
       {"STASIS 4", "ELITE"},
       {{1, "STASIS 1", 2, "STASIS 4", 10, 1},
        {28, "STASIS 1", 2, "STASIS 4", 21, 29},  // held at age - 8
        {1, "STASIS 0", 1, "ELITE", 21, 30},      // 30 ticks of 0.5 s: over; duration = age - 9
        {23, "STASIS 0", 1, "ELITE", 21, 53},
        {1, "ELITE", 0, nullptr, 60, 0}}},
      {"queued stasis banner skipped after stasis",
       0.0f,
       nullptr,
       0,
       {"STASIS 3", "WARDEN"},
       {{1, "WARDEN", 0, nullptr, 60, 0}, {92, "WARDEN", 0, nullptr, 60, 92}, {1, "", 0, nullptr, -1, -1}}},
      {"queued stasis banner skipped behind a shown one",
       0.0f,
       "FIRST",
       60,
       {"STASIS 5", "AFTER"},
       {{92, "FIRST", 2, "STASIS 5", 60, 92}, {1, "AFTER", 0, nullptr, 60, 0}}},
      {"queued stasis banner shows while stasis runs",
       5.0f,
       "FIRST",
       60,
       {"STASIS 5", nullptr},
       {{92, "FIRST", 1, "STASIS 5", 60, 92}, {1, "STASIS 4", 0, nullptr, 60, 0}}},  // 5 - 93/60 s left
  };
  for (const stasis_case& c : cases) {
    SCOPED_TRACE(c.name);
    tick_fixture f;
    game_state* g = f.g;
    show_tip(g, c.shown ? c.shown : "PLACEHOLDER");
    for (const char* q : c.queued)
      if (q) show_tip(g, q);
    if (c.shown) g->banner.hold = c.shown_hold;
    else g->banner = {};
    g->stasis = c.stasis;
    u32 at = 0;
    for (const banner_check& k : c.checks) {
      if (k.ticks == 0) break;
      for (u32 i = 0; i < k.ticks; i++) {
        dirty_stack();
        f.step();
      }
      at += k.ticks;
      EXPECT_TRUE(text_padded(g->banner.text, sizeof g->banner.text)) << "tick " << at;
      const char* shown = g->banner.active ? (const char*)g->banner.text : "";
      EXPECT_STREQ(shown, k.shown) << "tick " << at;
      EXPECT_EQ(g->minor_qn, k.queued) << "tick " << at;
      if (k.next) {
        EXPECT_STREQ((const char*)g->banner_queue[0].text, k.next) << "tick " << at;
      }
      if (k.hold >= 0) {
        EXPECT_EQ(g->banner.hold, (u32)k.hold) << "tick " << at;
      }
      if (k.age >= 0) {
        EXPECT_EQ(g->banner.age, (u32)k.age) << "tick " << at;
      }
    }
  }
}

TEST(run_tick, embers_hurt_move_and_expire) {
  tick_fixture f;
  game_state* g = f.g;
  g->armor = 3.0f;
  g->ember[0] = {g->x + 10.0f, g->y, 0.0f, 0.0f, 2.0f, 1};       // within 17 px
  g->ember[1] = {g->x + 899.0f, g->y, 120.0f, 0.0f, 2.0f, 2};    // leaves the 900 px range
  g->ember[2] = {g->x - 100.0f, g->y, 60.0f, 0.0f, 0.01f, 3};    // burns out
  g->ember[3] = {g->x, g->y + 16.0f, 0.0f, 0.0f, 2.0f, 4};       // within reach, but contact_imm is set by then
  f.step();
  EXPECT_EQ(g->ember_hits, 1u);
  EXPECT_FLOAT_EQ(g->hp, 93.0f);
  EXPECT_NEAR(g->contact_imm, 0.2f - k_tick_dt, 1e-6f);
  EXPECT_EQ(g->ember[0].life, 0.0f);
  EXPECT_EQ(g->ember[1].life, 0.0f);
  EXPECT_EQ(g->ember[2].life, 0.0f);
  EXPECT_GT(g->ember[3].life, 0.0f);

  tick_fixture god;
  god.g->god = 1;
  god.g->ember[0] = {god.g->x, god.g->y, 0.0f, 0.0f, 2.0f, 1};
  god.step();
  EXPECT_EQ(god.g->ember_hits, 0u);
  EXPECT_GT(god.g->ember[0].life, 0.0f);
}

TEST(run_tick, eclipse_touch_and_rim_particles) {
  tick_fixture f;
  game_state* g = f.g;
  g->eclipses = 1;
  for (weapon_slot& w : g->weapon_slot) w.id = -1;  // no bolt knocks it back or sparks
  enemy_slot& e = g->enemy_slot[7];
  e.type = 13;
  e.serial = 1;
  e.r = 30.0f;
  e.x = g->x + 37.0f;
  e.y = g->y;
  g->stasis = 1.0f;  // stasis holds it off
  f.step();
  EXPECT_EQ(g->rmode, (u32)RMODE_PLAYING);
  EXPECT_EQ(g->particle[0].colour, 0u);  // run_tick 0 is a multiple of 3: none yet
  EXPECT_EQ(g->particle[0].life, 0.0f);
  f.step();
  EXPECT_EQ(g->particle[0].colour, 0xFFFFFFu);
  // Spawned on the rim, then aged once: at most 120 px/s for a tick.
  EXPECT_NEAR(std::hypot(g->particle[0].x - e.x, g->particle[0].y - e.y), 30.0f, 2.01f);
  g->stasis = 0.0f;
  f.step();
  EXPECT_EQ(g->rmode, (u32)RMODE_DYING);
  EXPECT_EQ(g->hp, 0.0f);
  EXPECT_EQ(g->hurt_tint, 7u);
  // DYING lasts 90 ticks, then the results.
  f.steps(89);
  EXPECT_EQ(g->rmode, (u32)RMODE_DYING);
  f.step();
  EXPECT_EQ(g->rmode, (u32)RMODE_RESULTS);
}

TEST(run_tick, stress_run_follows_its_path) {
  tick_fixture f;
  game_state* g = f.g;
  g->stress = 1;
  g->origin_x = 1;
  g->x = -4096.0f;
  const i32 charges0 = g->charges;
  for (int i = 0; i < 130; i++) {
    u32 next = g->run_tick + 1;
    f.step(KEY_BIT_LEFT, KEY_BIT_A);  // keys do not steer a stress run
    f32 px, py;
    stress_path_point((i32)next, &px, &py);
    if (next < 120 || next > 122) {  // the NOVA at 120 holds the path for three ticks
      ASSERT_EQ(g->x, px - 4096.0f) << i;
      ASSERT_EQ(g->y, py) << i;
    }
  }
  EXPECT_EQ(g->novas, 1u);  // the scripted NOVA at 120
  EXPECT_EQ(g->charges, charges0);  // and it is free
  EXPECT_EQ(g->backdrop, 3u);
  f32 x0, y0;
  stress_path_point(0, &x0, &y0);
  EXPECT_EQ(x0, 0.0f);
  EXPECT_NEAR(y0, 30.0f * fast_sin(0.6f) * 5.0f, 0.05f);
}

TEST(run_tick, regen_trail_and_xp_bar) {
  tick_fixture f;
  game_state* g = f.g;
  g->hp = 50.0f;
  g->regen = 6.0f;
  g->xp = 0.5f * xp_to_next_level(0);
  f.steps(60, KEY_BIT_DOWN);
  EXPECT_NEAR(g->hp, 56.0f, 1e-3f);
  EXPECT_NEAR(g->xp_disp, 0.5f, 1e-3f);
  EXPECT_LT(g->trail_i, 12u);
  EXPECT_NEAR(g->trail_y[g->trail_i], g->y - g->vy * k_tick_dt, 1e-3f);  // stored at the last even tick
  g->hp = 99.99f;
  f.steps(10);
  EXPECT_EQ(g->hp, 100.0f);
}
