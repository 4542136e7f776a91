// Golden frames of the playfield: runs started and stepped through the real
// game, drawn, and compared with reviewed PNGs (tests/golden.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "game/loadout.h"
#include "game/pickups.h"
#include "game/rings.h"
#include "game/weapons.h"
#include "tests/golden.h"
#include "tests/playfield_fixture.h"

namespace {

enum : u32 { GOLDEN_SEED = 0x600DF00Du };

// A run of light LUMEN in STANDARD, started from the night choice.
void start_night(game_state* g, u32 night) {
  game_init(g, nullptr, START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g, GOLDEN_SEED, 0, RUN_STANDARD, night);
}

// The player walks a square, 2 s a side, and takes the first offer of every
// level-up and chest page.
void walk(game_state* g, u32 ticks) {
  static const u32 sides[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  frame_info info = {};
  for (u32 i = 0; i < ticks; i++) {
    u32 held = sides[(i / 120) % 4];
    u32 pressed = (i % 120) == 0 ? held : 0u;
    if ((g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST) && i % 20 == 0) pressed |= KEY_BIT_A;
    game_step(g, &info, held | pressed << 16);
  }
}

std::unique_ptr<game_state> blank_record() { return std::unique_ptr<game_state>(new game_state()); }

}  // namespace

TEST(playfield_golden, each_night_early_and_crowded) {
  for (u32 night = 0; night < 5; night++) {
    char name[32];
    auto early = blank_record();
    start_night(early.get(), night);
    walk(early.get(), 45 * 60);
    std::snprintf(name, sizeof name, "night%u_early", night);
    EXPECT_TRUE(golden_match(name, draw_scene(early.get(), 0).px.data()));

    auto crowded = blank_record();
    crowded_run(crowded.get(), night, 30);
    std::snprintf(name, sizeof name, "night%u_crowded", night);
    EXPECT_TRUE(golden_match(name, draw_scene(crowded.get(), 0).px.data()));
  }
}

TEST(playfield_golden, crowded_levels_of_detail) {
  auto g = blank_record();
  crowded_run(g.get(), 0, 30);
  EXPECT_TRUE(golden_match("night0_crowded_lod1", draw_scene(g.get(), 1).px.data()));
  EXPECT_TRUE(golden_match("night0_crowded_lod2", draw_scene(g.get(), 2).px.data()));
}

// The player stands among the first night's enemies with one hit point left
// until the run turns to DYING: no weapons, no orb.
TEST(playfield_golden, dying) {
  auto g = blank_record();
  start_night(g.get(), 0);
  walk(g.get(), 30 * 60);
  g->hp = 1.0f;
  frame_info info = {};
  for (int i = 0; i < 3000 && g->rmode != RMODE_DYING; i++) game_step(g.get(), &info, 0);
  ASSERT_EQ(g->rmode, (u32)RMODE_DYING);
  step_ticks(g.get(), 20, 0);
  EXPECT_TRUE(golden_match("dying", draw_scene(g.get(), 0).px.data()));
}

// One of every kind of world object round the player of a freshly started
// run, placed by hand after a second of play.
TEST(playfield_golden, every_world_object) {
  auto owner = blank_record();
  game_state* g = owner.get();
  start_night(g, 1);
  walk(g, 60);
  for (enemy_slot& e : g->enemy_slot) e.flags |= EF_DEAD;
  f32 ox = (f32)g->cam_x, oy = (f32)g->cam_y;
  auto at = [&](f32 sx, f32 sy, f32* x, f32* y) {
    *x = ox + sx;
    *y = oy + sy;
  };
  // Motes: blue, green, gold, one flying to a magnet, and the overflow mote.
  const u32 values[4] = {3, 12, 40, 40};
  for (int i = 0; i < 4; i++) {
    mote& m = g->mote[i];
    at(60.0f + 30.0f * (f32)i, 80.0f, &m.x, &m.y);
    m.value = values[i];
    m.pop = 0.15f;
    m.flying = i == 3 ? 2u : 0u;
  }
  at(200.0f, 80.0f, &g->mote[400].x, &g->mote[400].y);
  g->mote[400].value = 500;
  g->mote[400].pop = 0.15f;
  // The eight pickups in a row.
  for (u32 k = 1; k <= 8; k++) {
    pickup& p = g->pickup[k - 1];
    p.kind = k;
    p.serial = k;
    p.age = 0.1f * (f32)k;
    at(40.0f + 60.0f * (f32)(k - 1), 150.0f, &p.x, &p.y);
  }
  // A lantern.
  put_enemy(g, 0, EN_LANTERN, ox + 560.0f, oy + 80.0f);
  // Particles.
  for (int i = 0; i < 12; i++) {
    particle& p = g->particle[i];
    at(40.0f + 12.0f * (f32)i, 420.0f, &p.x, &p.y);
    p.life = 0.1f * (f32)(i + 1);
    p.life_max = 1.2f;
    p.colour = 0xFF8040;
  }
  // Rings of every kind and three waves.
  const u32 kinds[6] = {RING_NOVA, RING_PUSH, RING_BLAST, RING_SHOCKWAVE, RING_DAWN, RING_WEAPON};
  for (int i = 0; i < 6; i++) {
    fx_ring& r = g->fx_ring[i];
    r.kind = kinds[i];
    r.hostile = kinds[i] == RING_SHOCKWAVE ? 1u : 0u;
    at(70.0f + 100.0f * (f32)i, 350.0f, &r.x, &r.y);
    r.r = 30.0f;
    r.r_max = 40.0f;
    r.t = 0.2f;
    r.dur = 0.5f;
    r.colour = 0x80FF80;
  }
  for (int i = 0; i < 3; i++) {
    fx_wave& w = g->fx_wave[i];
    w.colour = 0x8080FF;
    w.style = (u32)(i + 1);
    w.flag = i == 0 ? 0u : (u32)(i + 1);
    at(520.0f + 40.0f * (f32)i, 440.0f, &w.x, &w.y);
    w.r_from = 4.0f;
    w.r_to = 20.0f;
    w.age = 0.3f;
    w.dur = 1.0f;
  }
  // Projectiles of kinds 1, 2, 4, 5 and 6 (the sweep arc comes from a weapon).
  const u32 pk[5] = {PROJ_BOLT, PROJ_KNIFE, PROJ_ROCKET, PROJ_SPARK, PROJ_PRISM};
  for (int i = 0; i < 5; i++) {
    projectile& p = g->projectile[i];
    p.kind = pk[i];
    p.slot = 0;
    at(60.0f + 110.0f * (f32)i, 220.0f, &p.x, &p.y);
    p.vx = 200.0f;
    p.vy = pk[i] == PROJ_SPARK ? 0.15f : 50.0f;
    p.aux0 = pk[i] == PROJ_SPARK ? p.x - 20.0f : 0.4f;
    p.aux1 = pk[i] == PROJ_SPARK ? p.y : 0.3f;
    p.life = 1.0f;
  }
  // A shock mark and two embers.
  g->shock_mark[0] = {ox + 600.0f, oy + 300.0f, 2, 1};
  for (int i = 0; i < 2; i++) {
    ember& e = g->ember[i];
    at(420.0f + 40.0f * (f32)i, 280.0f, &e.x, &e.y);
    e.vx = 80.0f;
    e.vy = -60.0f;
    e.life = 1.0f;
    e.serial = (u32)i;
  }
  // HALO and SATELLITES round the player, evolved.
  add_weapon(g, IT_HALO, 8);
  add_weapon(g, IT_SATELLITES, 8);
  for (weapon_slot& w : g->weapon_slot)
    if (w.id == (i32)IT_HALO || w.id == (i32)IT_SATELLITES) w.evolved = 1;
  for (weapon_slot& w : g->weapon_slot)
    if (w.id == (i32)IT_SATELLITES) {
      w.phase = 1;
      w.amount = 3;
      w.range = 70.0f;
    }
  EXPECT_TRUE(golden_match("every_world_object", draw_scene(g, 0).px.data()));
}
