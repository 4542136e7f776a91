// The root creatures. Sections, in order: the record (set-up, validity, the
// 64-record limit); the chase and knock-back; GULLET feeding and growth;
// GRAFT links and the orchard budget; the swings of PENDULUM and THE
// FRUITBEARER with their circles and warned arcs; the RUNNER tail; the hooks
// (rebase, relocation, release, stagger, night reset); the trickle pick;
// formations; the night's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/enemy_grid.h"
#include "game/enemy_move.h"
#include "game/nights.h"
#include "game/root_creatures.h"
#include "tests/enemy_fixture.h"

namespace {

constexpr f32 k_roots_dt = 1.0f / 60.0f;

// One tick of the root creatures as the run tick drives them.
void tick(game_state* g) {
  root_grow_tick(g);
  enemy_grid_build(g);
  enemy_move_tick(g, k_roots_dt);
}

enemy_ext_root* rec(game_state* g, i32 slot) {
  enemy_ext* x = slot >= 0 ? root_ext_get(g, (u32)slot) : nullptr;
  return x ? &x->root : nullptr;
}

i32 spawn(game_state* g, u32 type, f32 x, f32 y) {
  i32 s = enemy_spawn(g, type, x, y);
  EXPECT_GE(s, 0);
  return s;
}

// The angle of a circle seen from the body, and its distance.
f32 angle_of(const enemy_slot* e, const collision_circle& c) { return std::atan2(c.y - e->y, c.x - e->x); }
f32 dist_of(const enemy_slot* e, const collision_circle& c) { return std::hypot(c.x - e->x, c.y - e->y); }

// Angles compared on the circle.
::testing::AssertionResult same_angle(f32 a, f32 b) {
  f32 d = std::remainder(a - b, 6.2831853f);
  if (std::fabs(d) < 2e-3f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}

}  // namespace

// ---- The record ------------------------------------------------------------------

// A root creature's spawn fills its record: serial and owner, anchor and all
// six segment points at the spawn point, and the swingers' first cooldowns.
TEST(root_record, set_up_at_spawn) {
  const struct {
    u32 type;
    f32 cooldown;
  } cases[] = {{EN_GULLET, 0.0f}, {EN_RUNNER, 0.0f}, {EN_GRAFT, 0.0f}, {EN_PENDULUM, 2.5f}, {EN_FRUITBEARER, 2.0f}};
  for (const auto& c : cases) {
    run_fixture f(4);
    std::memset(&f.g->enemy_ext[0], 0xA5, sizeof f.g->enemy_ext[0]);  // a stale earlier occupant
    i32 s = spawn(f.g, c.type, 30.0f, -40.0f);
    enemy_ext_root* r = rec(f.g, s);
    ASSERT_NE(r, nullptr) << c.type;
    EXPECT_EQ(r->serial, f.g->enemy_slot[s].serial);
    EXPECT_EQ(r->owner, (u32)s + 1);
    EXPECT_EQ(r->orch_cooldown, c.cooldown);
    EXPECT_EQ(r->orch_anchor_x, 30.0f);
    for (u32 k = 0; k < ROOT_SEGMENTS; k++) EXPECT_EQ(r->orch_seg_y[k], -40.0f);
    EXPECT_EQ(r->orch_phase, 0u);
    EXPECT_EQ(r->orch_target, 0u);
    for (u32 w : r->reserved) EXPECT_EQ(w, 0u);
  }
}

// Validity: a root record needs its owner and serial, a tide record only the
// serial, and a record under any other kind is stale.
TEST(root_record, validity_rule) {
  run_fixture f(4);
  const i32 g1 = spawn(f.g, EN_GULLET, 0, 0);
  const i32 rill = spawn(f.g, EN_RILL, 0, 0);
  const i32 shade = spawn(f.g, EN_SHADE, 0, 0);
  EXPECT_TRUE(enemy_ext_valid(f.g, (u32)g1));
  f.g->enemy_ext[g1].root.owner = 7;
  EXPECT_FALSE(enemy_ext_valid(f.g, (u32)g1));
  EXPECT_EQ(root_ext_get(f.g, (u32)g1), nullptr);
  f.g->enemy_ext[g1].root.owner = (u32)g1 + 1;
  f.g->enemy_ext[g1].root.serial += 1;
  EXPECT_FALSE(enemy_ext_valid(f.g, (u32)g1));

  EXPECT_FALSE(enemy_ext_valid(f.g, (u32)rill));  // never set up
  f.g->enemy_ext[rill].tide.serial = f.g->enemy_slot[rill].serial;
  EXPECT_TRUE(enemy_ext_valid(f.g, (u32)rill));
  EXPECT_EQ(root_ext_get(f.g, (u32)rill), nullptr);

  f.g->enemy_ext[shade].root.serial = f.g->enemy_slot[shade].serial;
  f.g->enemy_ext[shade].root.owner = (u32)shade + 1;
  EXPECT_FALSE(enemy_ext_valid(f.g, (u32)shade));
  EXPECT_FALSE(enemy_ext_valid(f.g, 5));  // free slot, zero record
  EXPECT_FALSE(enemy_ext_valid(f.g, ENEMY_SLOTS));
}

// Only 64 root creatures keep a record: the 65th chases like an ordinary
// enemy, with crowd separation, while two with records on one point are not
// pushed apart.
TEST(root_record, sixty_fifth_chases_plainly) {
  run_fixture f(4);
  f.g->x = f.g->y = 0.0f;
  const i32 kept_a = spawn(f.g, EN_GULLET, -60.0f, 80.0f);
  const i32 kept_b = spawn(f.g, EN_GULLET, -60.0f, 80.0f);
  for (int i = 0; i < 62; i++) spawn(f.g, EN_GULLET, 2000.0f + 40.0f * (f32)i, 2000.0f);
  const i32 plain_a = spawn(f.g, EN_GULLET, 60.0f, 80.0f);
  const i32 plain_b = spawn(f.g, EN_GULLET, 60.0f, 80.0f);
  ASSERT_NE(rec(f.g, kept_b), nullptr);
  ASSERT_EQ(rec(f.g, plain_a), nullptr);
  ASSERT_EQ(rec(f.g, plain_b), nullptr);
  f32 vx, vy;
  EXPECT_EQ(root_step(f.g, (u32)plain_a, &vx, &vy, k_roots_dt), 0u);
  tick(f.g);
  const enemy_slot* e = f.g->enemy_slot;
  EXPECT_EQ(e[kept_a].x, e[kept_b].x);
  EXPECT_EQ(e[kept_a].y, e[kept_b].y);
  EXPECT_GT(e[plain_b].x, e[plain_a].x);  // the higher slot goes to +x
  EXPECT_EQ(e[plain_b].y, e[plain_a].y);
  // Its shape is its body alone.
  collision_circle c[ROOT_CIRCLES_MAX];
  EXPECT_EQ(root_hit_circles(f.g, (u32)plain_a, c, ROOT_CIRCLES_MAX), 1);
  EXPECT_EQ(c[0].hurts, 1u);
  // A record freed by a defeat lets the next spawn have one again.
  enemy_despawn(f.g, (u32)kept_a);
  EXPECT_NE(rec(f.g, spawn(f.g, EN_RUNNER, 0, 300)), nullptr);
}

// ---- Chase and knock-back -----------------------------------------------------------

TEST(root_step, chase_knock_back_and_standing_still) {
  run_fixture f(4);
  f.g->x = 0.0f;
  f.g->y = 0.0f;
  const i32 on = spawn(f.g, EN_RUNNER, 0.0f, 0.0f);
  const i32 boss = spawn(f.g, EN_FRUITBEARER, 600.0f, 0.0f);
  enemy_make_boss(f.g, (u32)boss);
  const i32 knocked = spawn(f.g, EN_GULLET, 0.0f, 50.0f);
  f.g->enemy_slot[knocked].kbx = 30.0f;
  f.g->enemy_slot[knocked].kb_t = 0.15f;
  f32 vx = 9, vy = 9;
  ASSERT_EQ(root_step(f.g, (u32)on, &vx, &vy, k_roots_dt), 1u);
  EXPECT_EQ(vx, 0.0f);  // on the player: no direction, no NaN
  EXPECT_EQ(vy, 0.0f);
  root_step(f.g, (u32)boss, &vx, &vy, k_roots_dt);
  EXPECT_FLOAT_EQ(vx, -44.0f);  // a boss more than 500 px away at twice its speed
  root_step(f.g, (u32)knocked, &vx, &vy, k_roots_dt);
  EXPECT_FLOAT_EQ(vx, 30.0f);
  EXPECT_EQ(vy, 0.0f);
  EXPECT_FLOAT_EQ(f.g->enemy_slot[knocked].kb_t, 0.15f - k_roots_dt);
  // Stasis, fading and dawn hold every root creature still.
  for (int which = 0; which < 3; which++) {
    run_fixture h(4);
    const i32 s = spawn(h.g, EN_GULLET, 100.0f, 0.0f);
    if (which == 0) h.g->stasis = 1.0f;
    if (which == 1) h.g->enemy_slot[s].flags |= EF_FADE;
    if (which == 2) h.g->dawn = 1;
    vx = vy = 5.0f;
    EXPECT_EQ(root_step(h.g, (u32)s, &vx, &vy, k_roots_dt), 1u);
    EXPECT_EQ(vx, 0.0f) << which;
  }
}

// ---- GULLET --------------------------------------------------------------------

// Who may start feeding when an enemy dies 50 px (or as given) from an idle
// GULLET.
TEST(gullet, feeding_starts_only_for_an_ordinary_nearby_death) {
  const struct {
    const char* what;
    u32 dying_type, dying_flags, may_feed;
    f32 d;
    u32 gullet_flags;
    bool grown, stasis, dawn, feeds;
  } cases[] = {
      {"ordinary death", EN_SHADE, 0, 1, 50.0f, 0, false, false, false, true},
      {"just inside 104 px", EN_SHADE, 0, 1, 103.9f, 0, false, false, false, true},
      {"at 104 px", EN_SHADE, 0, 1, 104.0f, 0, false, false, false, false},
      {"NOVA kill", EN_SHADE, 0, 0, 50.0f, 0, false, false, false, false},
      {"elite dies", EN_SHADE, EF_ELITE, 1, 50.0f, 0, false, false, false, false},
      {"boss dies", EN_WARDEN, EF_BOSS, 1, 50.0f, 0, false, false, false, false},
      {"lantern breaks", EN_LANTERN, 0, 1, 50.0f, 0, false, false, false, false},
      {"grown GULLET", EN_SHADE, 0, 1, 50.0f, 0, true, false, false, false},
      {"fading GULLET", EN_SHADE, 0, 1, 50.0f, EF_FADE, false, false, false, false},
      {"elite GULLET", EN_SHADE, 0, 1, 50.0f, EF_ELITE, false, false, false, true},
      {"stasis", EN_SHADE, 0, 1, 50.0f, 0, false, true, false, false},
      {"after dawn", EN_SHADE, 0, 1, 50.0f, 0, false, false, true, false},
  };
  for (const auto& c : cases) {
    run_fixture f(4);
    const i32 gul = spawn(f.g, EN_GULLET, c.d, 0.0f);
    f.g->enemy_slot[gul].flags |= c.gullet_flags;
    rec(f.g, gul)->orch_grown = c.grown;
    const i32 dying = spawn(f.g, c.dying_type, 0.0f, 0.0f);
    f.g->enemy_slot[dying].flags |= c.dying_flags;
    f.g->enemy_slot[gul].kb_t = 0.1f;
    f.g->stasis = c.stasis ? 1.0f : 0.0f;
    f.g->dawn = c.dawn;
    root_on_death(f.g, (u32)dying, c.may_feed);
    EXPECT_EQ(rec(f.g, gul)->orch_phase, c.feeds ? (u32)ROOT_FEEDING : 0u) << c.what;
    EXPECT_EQ(f.g->creatures.orchard_feeds, c.feeds ? 1u : 0u) << c.what;
    if (c.feeds) {
      EXPECT_FLOAT_EQ(rec(f.g, gul)->orch_timer, 1.35f);
      EXPECT_EQ(f.g->enemy_slot[gul].kb_t, 0.0f);
    }
  }
}

// Three deaths in one tick beside three idle GULLETs start two feedings; of
// two GULLETs equally near, the lower slot feeds; a dying GULLET loses its
// record and never feeds itself.
TEST(gullet, at_most_two_feed_and_the_nearest_is_chosen) {
  run_fixture f(4);
  i32 g[3], d[3];
  for (int i = 0; i < 3; i++) g[i] = spawn(f.g, EN_GULLET, 300.0f * (f32)i, 0.0f);
  for (int i = 0; i < 3; i++) d[i] = spawn(f.g, EN_SHADE, 300.0f * (f32)i + 10.0f, 0.0f);
  for (int i = 0; i < 3; i++) root_on_death(f.g, (u32)d[i], 1);
  EXPECT_EQ(rec(f.g, g[0])->orch_phase, (u32)ROOT_FEEDING);
  EXPECT_EQ(rec(f.g, g[1])->orch_phase, (u32)ROOT_FEEDING);
  EXPECT_EQ(rec(f.g, g[2])->orch_phase, (u32)ROOT_IDLE);
  EXPECT_EQ(f.g->creatures.orchard_feeds, 2u);

  run_fixture t(4);
  const i32 left = spawn(t.g, EN_GULLET, -40.0f, 0.0f);
  const i32 right = spawn(t.g, EN_GULLET, 40.0f, 0.0f);
  const i32 near = spawn(t.g, EN_GULLET, 500.0f, 0.0f);
  const i32 dying = spawn(t.g, EN_GULLET, 0.0f, 0.0f);
  root_on_death(t.g, (u32)dying, 1);
  EXPECT_EQ(rec(t.g, left)->orch_phase, (u32)ROOT_FEEDING);
  EXPECT_EQ(rec(t.g, right)->orch_phase, (u32)ROOT_IDLE);
  EXPECT_EQ(rec(t.g, dying), nullptr);
  root_on_death(t.g, (u32)spawn(t.g, EN_SHADE, 499.0f, 0.0f), 1);
  EXPECT_EQ(rec(t.g, near)->orch_phase, (u32)ROOT_FEEDING);
}

// A feeding GULLET stands for 1.35 s, then grows at the start of the next
// tick: hit points x 1.25 without healing, radius x 1.35, knock-back
// resistance + 0.18 (at most 0.8); grown, it takes 0.8 x damage and never
// feeds again.
TEST(gullet, feeds_grows_and_never_feeds_again) {
  run_fixture f(4);
  f.g->x = 400.0f;
  const i32 g = spawn(f.g, EN_GULLET, 0.0f, 0.0f);
  enemy_slot* e = &f.g->enemy_slot[g];
  e->hp = 10.0f;
  const f32 hp_max = e->hp_max, r = e->r;
  root_on_death(f.g, (u32)spawn(f.g, EN_SHADE, 20.0f, 0.0f), 1);
  enemy_purge_dead(f.g);
  int fed_at = -1;
  for (int t = 0; t < 120 && fed_at < 0; t++) {
    tick(f.g);
    EXPECT_EQ(e->x, 0.0f) << t;  // it stands while it feeds
    if (rec(f.g, g)->orch_phase == ROOT_FED) fed_at = t + 1;
  }
  EXPECT_NEAR((f32)fed_at * k_roots_dt, 1.35f, 1.5f * k_roots_dt);
  EXPECT_EQ(e->hp_max, hp_max);  // not yet: growth comes with the next tick
  tick(f.g);
  EXPECT_FLOAT_EQ(e->hp_max, hp_max * 1.25f);
  EXPECT_EQ(e->hp, 10.0f);
  EXPECT_FLOAT_EQ(e->r, r * 1.35f);
  EXPECT_FLOAT_EQ(e->resist, 0.1f + 0.18f);
  EXPECT_EQ(rec(f.g, g)->orch_grown, 1u);
  EXPECT_EQ(rec(f.g, g)->orch_phase, (u32)ROOT_IDLE);
  EXPECT_EQ(f.g->creatures.orchard_grows, 1u);
  EXPECT_GT(e->x, 0.0f);  // chasing again
  EXPECT_FLOAT_EQ(root_damage_factor(f.g, (u32)g), 0.8f);
  enemy_damage(f.g, (u32)g, -1, 5.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(e->hp, 6.0f);
  root_on_death(f.g, (u32)spawn(f.g, EN_SHADE, e->x, 0.0f), 1);
  EXPECT_EQ(rec(f.g, g)->orch_phase, (u32)ROOT_IDLE);

  // Resistance stops at 0.8.
  run_fixture h(4);
  const i32 tough = spawn(h.g, EN_GULLET, 0.0f, 0.0f);
  h.g->enemy_slot[tough].resist = 0.7f;
  rec(h.g, tough)->orch_phase = ROOT_FED;
  root_grow_tick(h.g);
  EXPECT_FLOAT_EQ(h.g->enemy_slot[tough].resist, 0.8f);
  EXPECT_FLOAT_EQ(root_damage_factor(h.g, (u32)tough), 0.8f);
  EXPECT_FLOAT_EQ(root_damage_factor(h.g, (u32)spawn(h.g, EN_GULLET, 0, 0)), 1.0f);
}

// ---- GRAFT ------------------------------------------------------------------------

// The hosts a GRAFT links to: live, damaged, within 164 px (at exactly 164
// too), never a lantern, an ECLIPSE, another GRAFT, or a boss other than the
// orchard's FRUITBEARER while its budget lasts.
TEST(graft, links_only_to_a_valid_host) {
  enum host_kind { PLAIN, BOSS, ORCHARD, ORCHARD_SPENT, OTHER_FRUITBEARER };
  const struct {
    const char* what;
    u32 type;
    host_kind kind;
    f32 d;
    f32 hp_part;  // the host's hit points as a part of its maximum
    u32 flags;
    bool links;
  } cases[] = {
      {"damaged SHADE", EN_SHADE, PLAIN, 100.0f, 0.5f, 0, true},
      {"at exactly 164 px", EN_SHADE, PLAIN, 164.0f, 0.5f, 0, true},
      {"beyond 164 px", EN_SHADE, PLAIN, 164.02f, 0.5f, 0, false},
      {"undamaged", EN_SHADE, PLAIN, 100.0f, 1.0f, 0, false},
      {"elite", EN_SHADE, PLAIN, 100.0f, 0.5f, EF_ELITE, true},
      {"fading", EN_SHADE, PLAIN, 100.0f, 0.5f, EF_FADE, false},
      {"dead", EN_SHADE, PLAIN, 100.0f, 0.5f, EF_DEAD, false},
      {"lantern", EN_LANTERN, PLAIN, 100.0f, 0.5f, 0, false},
      {"ECLIPSE", EN_ECLIPSE, BOSS, 100.0f, 0.5f, 0, false},
      {"GRAFT", EN_GRAFT, PLAIN, 100.0f, 0.5f, 0, false},
      {"THE WARDEN", EN_WARDEN, BOSS, 100.0f, 0.5f, 0, false},
      {"the orchard", EN_FRUITBEARER, ORCHARD, 100.0f, 0.5f, 0, true},
      {"the orchard, budget spent", EN_FRUITBEARER, ORCHARD_SPENT, 100.0f, 0.5f, 0, false},
      {"a second FRUITBEARER", EN_FRUITBEARER, OTHER_FRUITBEARER, 100.0f, 0.5f, 0, false},
  };
  for (const auto& c : cases) {
    run_fixture f(4);
    f.g->x = -1000.0f;
    if (c.kind == OTHER_FRUITBEARER) enemy_make_boss(f.g, (u32)spawn(f.g, EN_FRUITBEARER, 5000.0f, 0.0f));
    const i32 graft = spawn(f.g, EN_GRAFT, 0.0f, 0.0f);
    const i32 host = spawn(f.g, c.type, c.d, 0.0f);
    enemy_slot* h = &f.g->enemy_slot[host];
    if (c.kind != PLAIN) enemy_make_boss(f.g, (u32)host);
    if (c.kind == ORCHARD_SPENT) f.g->creatures.orchard_budget = 0.0f;
    h->hp = h->hp_max * c.hp_part;
    h->flags |= c.flags;
    const f32 hp_before = h->hp;
    f32 vx, vy;
    root_step(f.g, (u32)graft, &vx, &vy, k_roots_dt);
    const enemy_ext_root* r = rec(f.g, graft);
    EXPECT_EQ(r->orch_target, c.links ? (u32)host + 1 : 0u) << c.what;
    EXPECT_FLOAT_EQ(r->orch_cooldown, 0.4f) << c.what;  // searched, whatever it found
    if (c.links) {
      EXPECT_EQ(r->target_serial, h->serial);
      EXPECT_NEAR(h->hp - hp_before, 8.0f * k_roots_dt, 1e-4f) << c.what;
      EXPECT_EQ(vx, 0.0f);  // a linked GRAFT stands
      // The same bound keeps the link.
      root_step(f.g, (u32)graft, &vx, &vy, k_roots_dt);
      EXPECT_EQ(r->orch_target, (u32)host + 1) << c.what;
    } else {
      EXPECT_EQ(h->hp, hp_before) << c.what;
    }
  }
}

// A GRAFT passes at most its own life above 1 hit point, the host's missing
// life and 8 a second; at 1 hit point it gives nothing and chases.
TEST(graft, passes_life_until_itself_is_at_one) {
  run_fixture f(4);
  f.g->x = 1000.0f;
  const i32 graft = spawn(f.g, EN_GRAFT, 0.0f, 0.0f);
  const i32 host = spawn(f.g, EN_HUSK, 50.0f, 0.0f);
  enemy_slot* gr = &f.g->enemy_slot[graft];
  enemy_slot* h = &f.g->enemy_slot[host];
  h->hp = 1.0f;
  gr->hp = 1.05f;
  f32 vx, vy;
  root_step(f.g, (u32)graft, &vx, &vy, k_roots_dt);
  EXPECT_FLOAT_EQ(gr->hp, 1.0f);
  EXPECT_FLOAT_EQ(h->hp, 1.05f);
  EXPECT_EQ(f.g->creatures.orchard_transfers, 1u);
  for (int t = 0; t < 60; t++) root_step(f.g, (u32)graft, &vx, &vy, k_roots_dt);
  EXPECT_FLOAT_EQ(gr->hp, 1.0f);
  EXPECT_FLOAT_EQ(h->hp, 1.05f);
  EXPECT_EQ(rec(f.g, graft)->orch_target, 0u);
  EXPECT_GT(vx, 0.0f);  // it chases the player
  EXPECT_EQ(f.g->creatures.orchard_transfers, 1u);
  // A host that is nearly healed takes only what it misses.
  gr->hp = 30.0f;
  h->hp = h->hp_max - 0.05f;
  for (int t = 0; t < 30; t++) root_step(f.g, (u32)graft, &vx, &vy, k_roots_dt);
  EXPECT_FLOAT_EQ(h->hp, h->hp_max);
  EXPECT_FLOAT_EQ(gr->hp, 29.95f);
}

// THE FRUITBEARER's GRAFTs heal it by 0.15 x its maximum hit points in a
// run, two at a time: a third GRAFT never links to it.
TEST(graft, orchard_budget_caps_the_fruitbearers_healing) {
  run_fixture f(4);
  f.g->level = 2;
  f.g->x = 3000.0f;
  const i32 fb = spawn(f.g, EN_FRUITBEARER, 0.0f, 0.0f);
  enemy_make_boss(f.g, (u32)fb);
  enemy_slot* b = &f.g->enemy_slot[fb];
  ASSERT_EQ(b->hp_max, 900.0f);
  EXPECT_EQ(f.g->creatures.orchard_set, 1u);
  EXPECT_EQ(f.g->creatures.orchard_serial, b->serial);
  EXPECT_FLOAT_EQ(f.g->creatures.orchard_budget, 135.0f);
  b->hp = 100.0f;
  i32 grafts[3];
  for (int i = 0; i < 3; i++) {
    grafts[i] = spawn(f.g, EN_GRAFT, 30.0f * (f32)(i + 1), 0.0f);
    f.g->enemy_slot[grafts[i]].hp = f.g->enemy_slot[grafts[i]].hp_max = 1000.0f;
  }
  f32 vx, vy;
  u32 most_linked = 0;
  for (int t = 0; t < 60 * 20; t++) {
    u32 linked = 0;
    for (i32 s : grafts) {
      root_step(f.g, (u32)s, &vx, &vy, k_roots_dt);
      linked += rec(f.g, s)->orch_target == (u32)fb + 1;
    }
    if (linked > most_linked) most_linked = linked;
    EXPECT_NE(rec(f.g, grafts[2])->orch_target, (u32)fb + 1);
  }
  EXPECT_EQ(most_linked, 2u);
  EXPECT_NEAR(b->hp, 235.0f, 0.02f);
  EXPECT_NEAR(f.g->creatures.orchard_healed, 135.0f, 0.02f);
  EXPECT_EQ(f.g->creatures.orchard_budget, 0.0f);
  // A second FRUITBEARER leaves the orchard as the first set it.
  enemy_make_boss(f.g, (u32)spawn(f.g, EN_FRUITBEARER, 0, 0));
  EXPECT_EQ(f.g->creatures.orchard_serial, b->serial);
  EXPECT_EQ(f.g->creatures.orchard_budget, 0.0f);
}

// ---- Swings -----------------------------------------------------------------------

// A PENDULUM winds up for 1.15 s when the player comes within 220 px, swings
// for 1.3 s and recovers for 0.8 s, then rests 2.2 s before the next; it
// aims along the nearest of 64 directions and stands from wind-up to the end
// of the recovery.
TEST(pendulum, swing_cycle) {
  run_fixture f(4);
  f.g->x = f.g->y = 0.0f;
  const i32 p = spawn(f.g, EN_PENDULUM, 150.0f, 40.0f);
  enemy_slot* e = &f.g->enemy_slot[p];
  const enemy_ext_root* r = rec(f.g, p);
  std::vector<u32> phase_at;
  std::vector<f32> x_at;
  for (int t = 0; t < 60 * 12; t++) {
    tick(f.g);
    phase_at.push_back(r->orch_phase);
    x_at.push_back(e->x);
  }
  // Phase runs: (phase, first tick, length).
  struct run {
    u32 phase;
    int from, len;
  };
  std::vector<run> runs;
  for (int t = 0; t < (int)phase_at.size(); t++) {
    if (runs.empty() || runs.back().phase != phase_at[t]) runs.push_back({phase_at[t], t, 0});
    runs.back().len++;
  }
  ASSERT_GE(runs.size(), 6u);
  const u32 phases[6] = {ROOT_IDLE, ROOT_WINDUP, ROOT_SWING, ROOT_RECOVER, ROOT_IDLE, ROOT_WINDUP};
  const f32 secs[5] = {2.5f, 1.15f, 1.3f, 0.8f, 2.2f};
  for (int i = 0; i < 6; i++) EXPECT_EQ(runs[i].phase, phases[i]) << i;
  for (int i = 0; i < 5; i++) EXPECT_NEAR((f32)runs[i].len * k_roots_dt, secs[i], 1.5f * k_roots_dt) << i;
  for (int i = 1; i < 4; i++)
    for (int t = runs[i].from; t < runs[i].from + runs[i].len; t++) EXPECT_EQ(x_at[t], x_at[runs[1].from]) << t;
  // The aim: the player lay at about 195 degrees from it, nearest to 35 x 2 pi / 64.
  EXPECT_TRUE(same_angle(r->orch_aim, 35.0f * 6.2831853f / 64.0f));
}

// A PENDULUM's body is harmless from wind-up to the end of its recovery; the
// weight, 54 px out, rests harmless at aim - 0.95 while it winds up, sweeps
// hurting from aim - 0.95 to aim + 0.95 during the 1.3 s swing, and rests
// harmless at aim + 0.95 while it recovers.
TEST(pendulum, body_and_weight) {
  const f32 aim = 1.0f;
  const struct {
    u32 phase;
    f32 timer;
    i32 circles;
    u32 body_hurts;
    f32 weight_angle;
    u32 weight_hurts;
  } cases[] = {
      {ROOT_IDLE, 0.0f, 1, 1, 0.0f, 0},
      {ROOT_WINDUP, 0.5f, 2, 0, aim - 0.95f, 0},
      {ROOT_SWING, 1.3f, 2, 0, aim - 0.95f, 1},
      {ROOT_SWING, 0.65f, 2, 0, aim, 1},
      {ROOT_SWING, 0.0f, 2, 0, aim + 0.95f, 1},
      {ROOT_SWING, -0.2f, 2, 0, aim + 0.95f, 1},
      {ROOT_RECOVER, 0.4f, 2, 0, aim + 0.95f, 0},
  };
  for (const auto& c : cases) {
    run_fixture f(4);
    const i32 p = spawn(f.g, EN_PENDULUM, 10.0f, 20.0f);
    enemy_ext_root* r = rec(f.g, p);
    r->orch_phase = c.phase;
    r->orch_timer = c.timer;
    r->orch_aim = aim;
    collision_circle out[ROOT_CIRCLES_MAX];
    const enemy_slot* e = &f.g->enemy_slot[p];
    ASSERT_EQ(root_hit_circles(f.g, (u32)p, out, ROOT_CIRCLES_MAX), c.circles) << c.phase;
    EXPECT_EQ(out[0].hurts, c.body_hurts) << c.phase;
    EXPECT_EQ(out[0].r, e->r);
    if (c.circles == 2) {
      EXPECT_NEAR(dist_of(e, out[1]), 54.0f, 0.01f);
      EXPECT_EQ(out[1].r, 10.0f);
      EXPECT_TRUE(same_angle(angle_of(e, out[1]), c.weight_angle)) << c.phase << " " << c.timer;
      EXPECT_EQ(out[1].hurts, c.weight_hurts);
      // The hurting test sees the weight only while it hurts; the plain test always.
      EXPECT_EQ(root_circle_hit(f.g, (u32)p, 1, out[1].x, out[1].y, 1.0f), c.weight_hurts);
      EXPECT_EQ(root_circle_hit(f.g, (u32)p, 0, out[1].x, out[1].y, 1.0f), 1u);
    }
    EXPECT_EQ(root_circle_hit(f.g, (u32)p, 1, e->x, e->y, 1.0f), c.body_hurts);
    EXPECT_EQ(root_hit_circles(f.g, (u32)p, out, 1), 1);  // circles beyond max are not written
  }
}

// THE FRUITBEARER alternates hands (2.6 s swing) and boughs (1.8 s), chases
// while it recovers for 1.0 s and rests 1.75 s.
TEST(fruitbearer, alternates_hands_and_boughs) {
  run_fixture f(4);
  f.g->x = f.g->y = 0.0f;
  const i32 fb = spawn(f.g, EN_FRUITBEARER, 200.0f, 0.0f);
  enemy_make_boss(f.g, (u32)fb);
  const enemy_ext_root* r = rec(f.g, fb);
  const enemy_slot* e = &f.g->enemy_slot[fb];
  struct swing {
    u32 alt;
    int ticks;
  };
  std::vector<swing> swings;
  int recover_ticks = 0, recover_moving = 0, rest_ticks = 0;
  u32 last = r->orch_phase;
  for (int t = 0; t < 60 * 20; t++) {
    const u32 alt = r->orch_alt;
    tick(f.g);
    const u32 now = r->orch_phase;
    if (now == ROOT_SWING && last != ROOT_SWING) swings.push_back({alt, 0});
    if (now == ROOT_SWING) swings.back().ticks++;
    if (swings.size() == 1 && now == ROOT_RECOVER) {
      recover_ticks++;
      recover_moving += e->x < 200.0f;
    }
    if (swings.size() == 1 && now == ROOT_IDLE) rest_ticks++;
    last = now;
    f.g->enemy_slot[fb].x = 200.0f;  // keep the player within its 320 px
  }
  ASSERT_GE(swings.size(), 3u);
  EXPECT_EQ(swings[0].alt, 0u);
  EXPECT_EQ(swings[1].alt, 1u);
  EXPECT_EQ(swings[2].alt, 0u);
  EXPECT_NEAR((f32)swings[0].ticks * k_roots_dt, 2.6f, 1.5f * k_roots_dt);
  EXPECT_NEAR((f32)swings[1].ticks * k_roots_dt, 1.8f, 1.5f * k_roots_dt);
  EXPECT_NEAR((f32)swings[2].ticks * k_roots_dt, 2.6f, 1.5f * k_roots_dt);
  EXPECT_NEAR((f32)recover_ticks * k_roots_dt, 1.0f, 1.5f * k_roots_dt);
  EXPECT_EQ(recover_moving, recover_ticks - 1);  // it chases, bar the tick the swing ends
  EXPECT_NEAR((f32)rest_ticks * k_roots_dt, 1.75f, 1.5f * k_roots_dt);
}

// Hands: radius 14 at 100 px, present but harmless in the wind-up; in the
// swing the first hurts while s < 1 and the second from s = 1, each sweeping
// 1.4 rad. Boughs: two lines of six circles of radius 9 at 34..114 px, only in
// the swing, all hurting.
TEST(fruitbearer, hands_and_boughs) {
  const f32 aim = -0.5f;
  const struct {
    u32 phase, alt;
    f32 timer;
    i32 circles;
    f32 hand1, hand2;  // angles
    u32 hurts1, hurts2;
  } cases[] = {
      {ROOT_WINDUP, 0, 1.0f, 3, aim - 0.65f - 0.7f, aim + 0.65f - 0.7f, 0, 0},
      {ROOT_SWING, 0, 2.6f, 3, aim - 0.65f - 0.7f, aim + 0.65f - 0.7f, 1, 0},
      {ROOT_SWING, 0, 1.95f, 3, aim - 0.65f, aim + 0.65f - 0.7f, 1, 0},
      {ROOT_SWING, 0, 1.3f, 3, aim - 0.65f + 0.7f, aim + 0.65f - 0.7f, 0, 1},
      {ROOT_SWING, 0, 0.0f, 3, aim - 0.65f + 0.7f, aim + 0.65f + 0.7f, 0, 1},
      {ROOT_WINDUP, 1, 1.0f, 1, 0, 0, 0, 0},
      {ROOT_SWING, 1, 1.0f, 13, 0, 0, 1, 1},
      {ROOT_RECOVER, 0, 0.5f, 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    run_fixture f(4);
    const i32 fb = spawn(f.g, EN_FRUITBEARER, -30.0f, 70.0f);
    enemy_make_boss(f.g, (u32)fb);
    enemy_ext_root* r = rec(f.g, fb);
    r->orch_phase = c.phase;
    r->orch_alt = c.alt;
    r->orch_timer = c.timer;
    r->orch_aim = aim;
    const enemy_slot* e = &f.g->enemy_slot[fb];
    collision_circle out[ROOT_CIRCLES_MAX];
    ASSERT_EQ(root_hit_circles(f.g, (u32)fb, out, ROOT_CIRCLES_MAX), c.circles) << c.phase << " " << c.timer;
    EXPECT_EQ(out[0].hurts, 1u);
    if (c.circles == 3) {
      EXPECT_TRUE(same_angle(angle_of(e, out[1]), c.hand1)) << c.timer;
      EXPECT_TRUE(same_angle(angle_of(e, out[2]), c.hand2)) << c.timer;
      EXPECT_NEAR(dist_of(e, out[1]), 100.0f, 0.02f);
      EXPECT_EQ(out[1].r, 14.0f);
      EXPECT_EQ(out[1].hurts, c.hurts1) << c.timer;
      EXPECT_EQ(out[2].hurts, c.hurts2) << c.timer;
    }
    if (c.circles == 13) {
      for (int k = 0; k < 12; k++) {
        EXPECT_EQ(out[1 + k].r, 9.0f);
        EXPECT_EQ(out[1 + k].hurts, 1u);
        EXPECT_NEAR(dist_of(e, out[1 + k]), 34.0f + 16.0f * (f32)(k % 6), 0.02f);
        EXPECT_TRUE(same_angle(angle_of(e, out[1 + k]), k < 6 ? aim - 0.7f : aim + 0.7f)) << k;
      }
    }
  }
}

// The bound on a creature's circles holds in every phase and every aim: the
// weight 54 px out with radius 10 (reach 64), the hands 100 px out with 14,
// the boughs up to 34 + 5 x 16 = 114 px out with 9 (reach 123); a GULLET and
// a GRAFT are their body; a RUNNER, whose segments are stored points, has
// none.
TEST(root_shape_bound, encloses_every_circle) {
  const struct {
    u32 type;
    f32 centre, edge;  // of a creature with a body smaller than the edge
  } kinds[] = {{EN_GULLET, 0.0f, -1.0f}, {EN_GRAFT, 0.0f, -1.0f}, {EN_PENDULUM, 54.0f, 64.0f},
               {EN_FRUITBEARER, 114.0f, 123.0f}};
  u32 rng = 7;
  for (const auto& k : kinds) {
    run_fixture f(4);
    const i32 s = spawn(f.g, k.type, 300.0f, -200.0f);
    const enemy_slot* e = &f.g->enemy_slot[s];
    f32 centre = -1.0f, edge = -1.0f;
    ASSERT_EQ(root_shape_bound(e, &centre, &edge), 1u) << k.type;
    EXPECT_EQ(centre, k.centre) << k.type;
    EXPECT_EQ(edge, k.edge < 0.0f ? e->r : k.edge) << k.type;
    enemy_ext_root* r = rec(f.g, s);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 3000; i++) {
      r->orch_phase = rng_pick(&rng, 6);
      r->orch_alt = rng_pick(&rng, 2);
      r->orch_timer = rng_float(&rng) * 3.0f - 0.2f;
      r->orch_aim = (rng_float(&rng) * 2.0f - 1.0f) * 40.0f;
      collision_circle c[ROOT_CIRCLES_MAX];
      const i32 n = root_hit_circles(f.g, (u32)s, c, ROOT_CIRCLES_MAX);
      for (i32 j = 0; j < n; j++) {
        EXPECT_LE(dist_of(e, c[j]), centre + 0.01f) << k.type << " phase " << r->orch_phase;
        EXPECT_LE(dist_of(e, c[j]) + c[j].r, edge + 0.01f) << k.type << " phase " << r->orch_phase;
      }
    }
  }
  run_fixture f(4);
  const i32 runner = spawn(f.g, EN_RUNNER, 0.0f, 0.0f);
  f32 centre, edge;
  EXPECT_EQ(root_shape_bound(&f.g->enemy_slot[runner], &centre, &edge), 0u);
  const i32 shade = spawn(f.g, EN_SHADE, 0.0f, 0.0f);
  EXPECT_EQ(root_shape_bound(&f.g->enemy_slot[shade], &centre, &edge), 0u);
}

// The warned arcs, only while winding up or swinging and not after dawn:
// seven weight circles of the PENDULUM across its 1.9 rad, the two arcs of
// seven for THE FRUITBEARER's hands, its twelve bough circles.
TEST(root_swing_circles, warned_arcs) {
  const struct {
    u32 type, phase, alt;
    bool dawn;
    i32 count;
    f32 first, last;  // angles of the first and last circle
    f32 dist;
  } cases[] = {
      {EN_PENDULUM, ROOT_WINDUP, 0, false, 7, 2.0f - 0.95f, 2.0f + 0.95f, 54.0f},
      {EN_PENDULUM, ROOT_SWING, 0, false, 7, 2.0f - 0.95f, 2.0f + 0.95f, 54.0f},
      {EN_PENDULUM, ROOT_RECOVER, 0, false, 0, 0, 0, 0},
      {EN_PENDULUM, ROOT_IDLE, 0, false, 0, 0, 0, 0},
      {EN_PENDULUM, ROOT_SWING, 0, true, 0, 0, 0, 0},
      {EN_FRUITBEARER, ROOT_WINDUP, 0, false, 14, 2.0f - 0.65f - 0.7f, 2.0f + 0.65f + 0.7f, 100.0f},
      {EN_FRUITBEARER, ROOT_WINDUP, 1, false, 12, 2.0f - 0.7f, 2.0f + 0.7f, 0.0f},
  };
  for (const auto& c : cases) {
    run_fixture f(4);
    const i32 s = spawn(f.g, c.type, 5.0f, 5.0f);
    enemy_ext_root* r = rec(f.g, s);
    r->orch_phase = c.phase;
    r->orch_alt = c.alt;
    r->orch_aim = 2.0f;
    f.g->dawn = c.dawn;
    collision_circle out[64];
    const i32 n = root_swing_circles(f.g, (u32)s, out, 64);
    ASSERT_EQ(n, c.count) << c.type << " " << c.phase;
    if (n == 0) continue;
    const enemy_slot* e = &f.g->enemy_slot[s];
    EXPECT_TRUE(same_angle(angle_of(e, out[0]), c.first));
    EXPECT_TRUE(same_angle(angle_of(e, out[n - 1]), c.last));
    if (c.dist > 0.0f) {
      EXPECT_NEAR(dist_of(e, out[n / 2]), c.dist, 0.02f);
    }
    for (i32 i = 0; i < n; i++) EXPECT_EQ(out[i].hurts, 0u);
  }
}

// A NOVA on a winding-up elite PENDULUM sends it into a 1 s recovery, and the
// next swing waits at least until then; a feeding GULLET is cut short.
TEST(root_stagger, recovery_then_rest) {
  run_fixture f(4);
  f.g->x = f.g->y = 0.0f;
  const i32 p = spawn(f.g, EN_PENDULUM, 100.0f, 0.0f);
  enemy_make_elite(f.g, (u32)p);
  enemy_ext_root* r = rec(f.g, p);
  r->orch_phase = ROOT_WINDUP;
  r->orch_timer = 1.0f;
  r->orch_target = 3;
  root_stagger(f.g, (u32)p);
  EXPECT_EQ(r->orch_phase, (u32)ROOT_RECOVER);
  EXPECT_EQ(r->orch_timer, 1.0f);
  EXPECT_EQ(r->orch_cooldown, 2.0f);
  EXPECT_EQ(r->orch_target, 0u);
  int ticks = 0;
  while (r->orch_phase != ROOT_WINDUP && ticks < 600) {
    tick(f.g);
    ticks++;
  }
  EXPECT_GE((f32)ticks * k_roots_dt, 1.0f);
  EXPECT_NEAR((f32)ticks * k_roots_dt, 1.0f + 2.2f, 2.5f * k_roots_dt);

  const i32 g = spawn(f.g, EN_GULLET, -50.0f, 0.0f);
  rec(f.g, g)->orch_phase = ROOT_FEEDING;
  rec(f.g, g)->orch_timer = 1.0f;
  root_stagger(f.g, (u32)g);
  EXPECT_EQ(rec(f.g, g)->orch_phase, (u32)ROOT_IDLE);
  EXPECT_EQ(rec(f.g, g)->orch_timer, 0.0f);
}

// ---- RUNNER ------------------------------------------------------------------------

// The circle test of a RUNNER (body and segments, any number of them, with
// and without its record, before and after dawn, hurting circles only or
// all) answers as its list of circles does.
TEST(runner, circle_test_agrees_with_its_circles) {
  u32 rng = 99;
  for (u32 dawn : {0u, 1u}) {
    for (u32 with_record : {1u, 0u}) {
      run_fixture f(4);
      f.g->dawn = dawn;
      const i32 s = spawn(f.g, EN_RUNNER, 40.0f, -25.0f);
      enemy_ext_root* r = rec(f.g, s);
      ASSERT_NE(r, nullptr);
      if (!with_record) f.g->enemy_ext[s].root.serial += 1;
      for (int i = 0; i < 2000; i++) {
        r->orch_count = rng_pick(&rng, ROOT_SEGMENTS + 3);  // beyond six from a damaged save
        for (u32 k = 0; k < ROOT_SEGMENTS; k++) {
          r->orch_seg_x[k] = 40.0f + (rng_float(&rng) * 2.0f - 1.0f) * 60.0f;
          r->orch_seg_y[k] = -25.0f + (rng_float(&rng) * 2.0f - 1.0f) * 60.0f;
        }
        const f32 x = 40.0f + (rng_float(&rng) * 2.0f - 1.0f) * 80.0f;
        const f32 y = -25.0f + (rng_float(&rng) * 2.0f - 1.0f) * 80.0f, q = rng_float(&rng) * 12.0f;
        collision_circle c[ROOT_CIRCLES_MAX];
        const i32 n = root_hit_circles(f.g, (u32)s, c, ROOT_CIRCLES_MAX);
        for (u32 hurting_only : {0u, 1u}) {
          u32 want = 0;
          for (i32 j = 0; j < n; j++) {
            const f32 dx = c[j].x - x, dy = c[j].y - y, rr = q + c[j].r;
            if ((!hurting_only || c[j].hurts) && dx * dx + dy * dy <= rr * rr) want = 1;
          }
          ASSERT_EQ(root_circle_hit(f.g, (u32)s, hurting_only, x, y, q), want)
              << "dawn " << dawn << " record " << with_record << " segments " << r->orch_count << " hurting "
              << hurting_only;
        }
      }
      f.g->enemy_slot[s].flags |= EF_DEAD;
      EXPECT_EQ(root_circle_hit(f.g, (u32)s, 0, 40.0f, -25.0f, 5.0f), 0u);
    }
  }
}

// A RUNNER grows a segment every 0.18 s up to six; each trails its leader at
// no more than 9 px and is a hurting circle of radius 5.5.
TEST(runner, grows_a_tail_that_follows) {
  run_fixture f(4);
  f.g->x = 400.0f;
  f.g->y = 0.0f;
  const i32 s = spawn(f.g, EN_RUNNER, 0.0f, 0.0f);
  const enemy_ext_root* r = rec(f.g, s);
  const enemy_slot* e = &f.g->enemy_slot[s];
  int six_at = -1;
  for (int t = 0; t < 120; t++) {
    tick(f.g);
    if (r->orch_count == 6 && six_at < 0) six_at = t + 1;
  }
  EXPECT_NEAR((f32)six_at * k_roots_dt, 6.0f * 0.18f, 1.5f * k_roots_dt);
  EXPECT_EQ(r->orch_count, 6u);
  f32 lx = e->x, ly = e->y;
  for (u32 k = 0; k < 6; k++) {
    const f32 d = std::hypot(r->orch_seg_x[k] - lx, r->orch_seg_y[k] - ly);
    EXPECT_LE(d, 9.0f + 1e-4f) << k;
    EXPECT_GT(d, 8.0f) << k;  // stretched out behind the running body
    EXPECT_LT(r->orch_seg_x[k], lx);
    lx = r->orch_seg_x[k];
    ly = r->orch_seg_y[k];
  }
  EXPECT_EQ(r->orch_anchor_x, e->x);
  collision_circle out[ROOT_CIRCLES_MAX];
  ASSERT_EQ(root_hit_circles(f.g, (u32)s, out, ROOT_CIRCLES_MAX), 7);
  for (int k = 1; k < 7; k++) {
    EXPECT_EQ(out[k].r, 5.5f);
    EXPECT_EQ(out[k].hurts, 1u);
    EXPECT_EQ(out[k].x, r->orch_seg_x[k - 1]);
  }
  // The tail is part of the shape for weapons and the view.
  const f32 tip_x = r->orch_seg_x[5];
  EXPECT_EQ(root_circle_hit(f.g, (u32)s, 1, tip_x - 6.0f, 0.0f, 1.0f), 1u);
  EXPECT_EQ(root_rect_hit(f.g, (u32)s, tip_x - 20.0f, -20.0f, tip_x - 5.0f, 20.0f), 1u);
  f32 ox, oy;
  root_nearest_point(f.g, (u32)s, &ox, &oy, tip_x - 30.0f, 0.0f);
  EXPECT_EQ(ox, tip_x);
  // After dawn only the body is left, and it hurts nobody.
  f.g->dawn = 1;
  ASSERT_EQ(root_hit_circles(f.g, (u32)s, out, ROOT_CIRCLES_MAX), 1);
  EXPECT_EQ(out[0].hurts, 0u);
}

// ---- Hooks -------------------------------------------------------------------------

// The floating origin calls root_rebase with the negated shift: every stored
// point moves with the world, the formation's start only while one runs.
TEST(root_hooks, rebase_moves_points_with_the_world) {
  run_fixture f(4);
  const i32 s = spawn(f.g, EN_RUNNER, 4000.0f, 10.0f);
  const i32 other = spawn(f.g, EN_SHADE, 4000.0f, 10.0f);
  f.g->enemy_ext[other].root.orch_anchor_x = 4000.0f;  // not a root record: left alone
  root_formation_start(f.g, FORMATION_GULLET_ROWS, 8, 0);
  f.g->creatures.form_x = 4050.0f;
  const f32 shift = -4096.0f;
  root_rebase(f.g, -shift, 0.0f);
  const enemy_ext_root* r = rec(f.g, s);
  EXPECT_EQ(r->orch_anchor_x, 4000.0f + shift);
  EXPECT_EQ(r->orch_anchor_y, 10.0f);
  for (u32 k = 0; k < ROOT_SEGMENTS; k++) EXPECT_EQ(r->orch_seg_x[k], 4000.0f + shift);
  EXPECT_EQ(f.g->creatures.form_x, 4050.0f + shift);
  EXPECT_EQ(f.g->enemy_ext[other].root.orch_anchor_x, 4000.0f);
  root_rebase(f.g, 0.0f, 4096.0f);
  EXPECT_EQ(r->orch_seg_y[3], 10.0f - 4096.0f);
  f.g->creatures.formation = FORMATION_NONE;
  root_rebase(f.g, 100.0f, 0.0f);
  EXPECT_EQ(f.g->creatures.form_x, 4050.0f + shift);
}

// A relocated creature's record moves with it, loses its link and returns to
// idle with a 2 s cooldown; one already idle keeps its timers.
TEST(root_hooks, follow_move_and_release) {
  run_fixture f(4);
  const i32 p = spawn(f.g, EN_PENDULUM, 0.0f, 0.0f);
  enemy_ext_root* r = rec(f.g, p);
  r->orch_phase = ROOT_SWING;
  r->orch_timer = 0.7f;
  r->orch_seg_x[2] = 5.0f;
  f.g->enemy_slot[p].x = 300.0f;
  f.g->enemy_slot[p].y = -20.0f;
  root_follow_move(f.g, (u32)p, 0.0f, 0.0f);
  EXPECT_EQ(r->orch_anchor_x, 300.0f);
  EXPECT_EQ(r->orch_anchor_y, -20.0f);
  EXPECT_EQ(r->orch_seg_x[2], 305.0f);
  EXPECT_EQ(r->orch_phase, (u32)ROOT_IDLE);
  EXPECT_EQ(r->orch_timer, 0.0f);
  EXPECT_EQ(r->orch_cooldown, 2.0f);
  const i32 runner = spawn(f.g, EN_RUNNER, 0, 0);
  rec(f.g, runner)->orch_timer = 0.1f;
  root_follow_move(f.g, (u32)runner, 0.0f, 0.0f);
  EXPECT_EQ(rec(f.g, runner)->orch_timer, 0.1f);

  // A host's release cuts every link to it; the GRAFT's own release clears its record.
  const i32 host = spawn(f.g, EN_SHADE, 20.0f, 0.0f);
  const i32 graft = spawn(f.g, EN_GRAFT, 0.0f, 0.0f);
  const i32 graft2 = spawn(f.g, EN_GRAFT, 0.0f, 10.0f);
  for (i32 gs : {graft, graft2}) {
    rec(f.g, gs)->orch_target = (u32)host + 1;
    rec(f.g, gs)->target_serial = f.g->enemy_slot[host].serial;
  }
  root_release(f.g, (u32)host);
  EXPECT_EQ(rec(f.g, graft)->orch_target, 0u);
  EXPECT_EQ(rec(f.g, graft2)->target_serial, 0u);
  root_release(f.g, (u32)graft);
  const u8 zero[sizeof(enemy_ext)] = {};
  EXPECT_EQ(std::memcmp(&f.g->enemy_ext[graft], zero, sizeof zero), 0);

  // A death that may feed cuts the links to the dying enemy as a release
  // does, whether or not a GULLET feeds on it; links to others stay.
  for (u32 may_feed : {1u, 0u}) {
    run_fixture h(4);
    const i32 gullet = spawn(h.g, EN_GULLET, 30.0f, 0.0f);
    const i32 dying = spawn(h.g, EN_SHADE, 0.0f, 0.0f);
    const i32 other = spawn(h.g, EN_SHADE, 200.0f, 0.0f);
    const i32 g1 = spawn(h.g, EN_GRAFT, -40.0f, 0.0f), g2 = spawn(h.g, EN_GRAFT, -40.0f, 30.0f);
    rec(h.g, g1)->orch_target = (u32)dying + 1;
    rec(h.g, g1)->target_serial = h.g->enemy_slot[dying].serial;
    rec(h.g, g2)->orch_target = (u32)other + 1;
    rec(h.g, g2)->target_serial = h.g->enemy_slot[other].serial;
    root_on_death(h.g, (u32)dying, may_feed);
    EXPECT_EQ(rec(h.g, g1)->orch_target, 0u) << may_feed;
    EXPECT_EQ(rec(h.g, g1)->target_serial, 0u) << may_feed;
    EXPECT_EQ(rec(h.g, g2)->orch_target, (u32)other + 1) << may_feed;
    EXPECT_EQ(rec(h.g, gullet)->orch_phase, may_feed ? (u32)ROOT_FEEDING : (u32)ROOT_IDLE) << may_feed;
  }
}

// Dawn or the player's fall: no formation, and every record loses its link,
// its tail and its timer; the creatures then stand.
TEST(root_hooks, night_reset) {
  run_fixture f(4);
  const i32 runner = spawn(f.g, EN_RUNNER, 100.0f, 0.0f);
  const i32 graft = spawn(f.g, EN_GRAFT, 0.0f, 0.0f);
  rec(f.g, runner)->orch_count = 5;
  rec(f.g, runner)->orch_timer = 0.1f;
  rec(f.g, graft)->orch_target = (u32)runner + 1;
  rec(f.g, graft)->target_serial = f.g->enemy_slot[runner].serial;
  root_formation_start(f.g, FORMATION_RUNNER_LINE, 3, 2);
  f.g->creatures.form_done = 2;
  f.g->creatures.form_t = 0.5f;
  root_night_reset(f.g);
  EXPECT_EQ(f.g->creatures.formation, 0u);
  EXPECT_EQ(f.g->creatures.form_done, 0u);
  EXPECT_EQ(f.g->creatures.form_t, 0.0f);
  EXPECT_EQ(rec(f.g, runner)->orch_count, 0u);
  EXPECT_EQ(rec(f.g, runner)->orch_timer, 0.0f);
  EXPECT_EQ(rec(f.g, graft)->orch_target, 0u);
  f.g->died = 1;
  f32 vx = 1, vy = 1;
  EXPECT_EQ(root_step(f.g, (u32)runner, &vx, &vy, k_roots_dt), 1u);
  EXPECT_EQ(vx, 0.0f);
  root_formation_start(f.g, FORMATION_RUNNER_LINE, 3, 2);
  EXPECT_EQ(f.g->creatures.formation, (u32)FORMATION_RUNNER_LINE);  // only dawn refuses a formation
}

// ---- The trickle's pick ----------------------------------------------------------------

// Weights GULLET 65, RUNNER 25 from minute 1, GRAFT 7 from minute 4,
// PENDULUM 10 from minute 6, walked in that order; a kind at its cap of live
// members drops out (GULLET 32; RUNNER 1 before minute 2, then 14; GRAFT 3, 2
// with a live FRUITBEARER; PENDULUM 2 before minute 8, then 5).
TEST(root_pick_kind, weights_caps_and_order) {
  const struct {
    i32 minute;
    u32 live_type, live_n;
    bool fruitbearer;
    u32 total;   // the sum of the open weights
    u32 r;       // where the draw lands
    u32 expect;
  } cases[] = {
      {0, 0, 0, false, 65, 64, EN_GULLET},
      {1, 0, 0, false, 90, 64, EN_GULLET},
      {1, 0, 0, false, 90, 65, EN_RUNNER},
      {1, EN_RUNNER, 1, false, 65, 64, EN_GULLET},
      {2, EN_RUNNER, 1, false, 90, 89, EN_RUNNER},
      {2, EN_RUNNER, 14, false, 65, 0, EN_GULLET},
      {4, 0, 0, false, 97, 90, EN_GRAFT},
      {4, 0, 0, false, 97, 89, EN_RUNNER},
      {4, EN_GRAFT, 2, false, 97, 96, EN_GRAFT},
      {4, EN_GRAFT, 2, true, 90, 89, EN_RUNNER},
      {4, EN_GRAFT, 3, false, 90, 89, EN_RUNNER},
      {6, 0, 0, false, 107, 106, EN_PENDULUM},
      {6, 0, 0, false, 107, 96, EN_GRAFT},
      {6, EN_PENDULUM, 2, false, 97, 96, EN_GRAFT},
      {8, EN_PENDULUM, 2, false, 107, 97, EN_PENDULUM},
      {8, EN_PENDULUM, 5, false, 97, 96, EN_GRAFT},
      {14, EN_GULLET, 32, false, 42, 0, EN_RUNNER},
  };
  for (const auto& c : cases) {
    run_fixture f(4);
    if (c.fruitbearer) spawn(f.g, EN_FRUITBEARER, 900.0f, 0.0f);
    for (u32 i = 0; i < c.live_n; i++) spawn(f.g, c.live_type, 1000.0f + (f32)i, 0.0f);
    // The smallest draw that lands on r.
    const u32 x = (u32)((((u64)c.r << 32) + c.total - 1) / c.total);
    set_next_draw(&f.g->spawn_rng, x);
    EXPECT_EQ(root_pick_kind(f.g, c.minute), c.expect) << c.minute << " " << c.r;
  }
}

TEST(root_pick_kind, nothing_open_draws_nothing) {
  run_fixture f(4);
  for (int i = 0; i < 32; i++) spawn(f.g, EN_GULLET, 1000.0f + (f32)i, 0.0f);
  const u32 rng = f.g->spawn_rng;
  EXPECT_EQ(root_pick_kind(f.g, 0), 0u);
  EXPECT_EQ(f.g->spawn_rng, rng);
  // A dead member no longer counts against the cap.
  f.g->enemy_slot[0].flags |= EF_DEAD;
  EXPECT_EQ(root_pick_kind(f.g, 0), (u32)EN_GULLET);
}

// ---- Formations ------------------------------------------------------------------------

namespace {

struct placed {
  u32 type;
  f32 at;  // seconds after the start
  f32 x, y;
};

// Runs a formation to its end, recording each member as it appears.
std::vector<placed> run_formation(game_state* g, u32 formation, i32 count, u32 side) {
  root_formation_start(g, formation, count, side);
  std::vector<placed> out;
  for (int t = 0; t < 60 * 30 && g->creatures.formation != FORMATION_NONE; t++) {
    const u32 before = g->en_serial;
    root_formation_tick(g, k_roots_dt);
    for (const enemy_slot& e : g->enemy_slot)
      if (e.type != 0 && e.serial > before) out.push_back({e.type, (f32)t * k_roots_dt, e.x, e.y});
  }
  return out;
}

}  // namespace

// A RUNNER line of 3 on the right side: three RUNNERs 1.2 s apart across the
// middle of that side, 105 px apart, then after 3 s a PENDULUM 145 px to one
// flank and 1.5 s later one to the other; the formation ends with them.
TEST(root_formation, runner_line) {
  run_fixture f(4);
  f.g->x = 100.0f;
  f.g->y = 50.0f;
  const std::vector<placed> p = run_formation(f.g, FORMATION_RUNNER_LINE, 3, 1);
  ASSERT_EQ(p.size(), 5u);
  const placed expect[5] = {{EN_RUNNER, 0.0f, 452.0f, 50.0f - 105.0f},
                            {EN_RUNNER, 1.2f, 452.0f, 50.0f},
                            {EN_RUNNER, 2.4f, 452.0f, 50.0f + 105.0f},
                            {EN_PENDULUM, 5.4f, 452.0f, 50.0f - 145.0f},
                            {EN_PENDULUM, 6.9f, 452.0f, 50.0f + 145.0f}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(p[i].type, expect[i].type) << i;
    // Each wait counts down by whole ticks, so a gap may run one tick long.
    if (i > 0) {
      const f32 gap = p[i].at - p[i - 1].at, want = expect[i].at - expect[i - 1].at;
      EXPECT_GE(gap, want - 0.5f * k_roots_dt) << i;
      EXPECT_LE(gap, want + 1.5f * k_roots_dt) << i;
    }
    EXPECT_FLOAT_EQ(p[i].x, expect[i].x) << i;
    EXPECT_FLOAT_EQ(p[i].y, expect[i].y) << i;
  }
  EXPECT_EQ(f.g->creatures.form_done, 5u);
}

// GULLET rows: up to four at a time, 38 px apart across the side, 0.7 s
// between rows; the count is held to 8..14 (a RUNNER line's to 2..4).
TEST(root_formation, gullet_rows_and_counts) {
  run_fixture f(4);
  const std::vector<placed> p = run_formation(f.g, FORMATION_GULLET_ROWS, 10, 0);
  ASSERT_EQ(p.size(), 10u);
  const f32 rows_at[3] = {0.0f, 0.7f, 1.4f};
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(p[i].type, (u32)EN_GULLET);
    EXPECT_NEAR(p[i].at, rows_at[i / 4], 1.5f * k_roots_dt) << i;
    EXPECT_EQ(p[i].y, -252.0f);  // the top side's middle
    const int k = i % 4;
    EXPECT_FLOAT_EQ(p[i].x, ((f32)k - 1.5f) * 38.0f) << i;  // across the top side: (-dy, dx) = (1, 0)
  }
  const struct {
    u32 formation;
    i32 asked, count;
  } clamps[] = {{FORMATION_GULLET_ROWS, 3, 8},  {FORMATION_GULLET_ROWS, 20, 14}, {FORMATION_GULLET_ROWS, -5, 8},
                {FORMATION_RUNNER_LINE, 1, 2},  {FORMATION_RUNNER_LINE, 9, 4}};
  for (const auto& c : clamps) {
    run_fixture h(4);
    root_formation_start(h.g, c.formation, c.asked, 7);
    EXPECT_EQ(h.g->creatures.form_count, (u32)c.count) << c.asked;
    EXPECT_EQ(h.g->creatures.form_side, 3u);
  }
}

// A formation waits out stasis, refuses to start over a running one or after
// dawn, and counts members it cannot place (their kind at its cap).
TEST(root_formation, waits_refuses_and_skips) {
  run_fixture f(4);
  root_formation_start(f.g, FORMATION_GULLET_ROWS, 8, 0);
  root_formation_start(f.g, FORMATION_RUNNER_LINE, 4, 2);
  EXPECT_EQ(f.g->creatures.formation, (u32)FORMATION_GULLET_ROWS);
  f.g->stasis = 1.0f;
  root_formation_tick(f.g, k_roots_dt);
  EXPECT_EQ(f.g->en_spawned, 0u);
  f.g->stasis = 0.0f;
  for (int i = 0; i < 30; i++) spawn(f.g, EN_GULLET, 3000.0f + (f32)i, 0.0f);
  root_formation_tick(f.g, k_roots_dt);
  EXPECT_EQ(f.g->creatures.form_done, 4u);
  EXPECT_EQ(f.g->en_spawned, 32u);  // two came before the cap of 32
  root_formation_tick(f.g, 1.0f);
  EXPECT_EQ(f.g->creatures.formation, 0u);
  EXPECT_EQ(f.g->en_spawned, 32u);

  run_fixture d(4);
  d.g->dawn = 1;
  root_formation_start(d.g, FORMATION_GULLET_ROWS, 8, 0);
  EXPECT_EQ(d.g->creatures.formation, 0u);
}

// ---- The night's tables ------------------------------------------------------------------

TEST(root_night, script_and_trickle_tables) {
  EXPECT_EQ(night_schedule(4), root_night_script());
  const night_event* s = root_night_script();
  const night_event rows[13] = {
      {0, EV_LANTERNS, EN_LANTERN, 3}, {75, EV_ELITE, EN_GULLET, 1},   {150, EV_SWARM, EN_GULLET, 8},
      {240, EV_ELITE, EN_GRAFT, 1},    {300, EV_BOSS, EN_WARDEN, 1},   {390, EV_ELITE, EN_PENDULUM, 1},
      {450, EV_PACK, EN_RUNNER, 3},    {525, EV_SWARM, EN_GULLET, 12}, {600, EV_BOSS, EN_FRUITBEARER, 1},
      {660, EV_ELITE, EN_RUNNER, 1},   {705, EV_SWARM, EN_GULLET, 14}, {765, EV_PACK, EN_RUNNER, 4},
      {840, EV_PACK, EN_RUNNER, 4}};
  for (int i = 0; i < 13; i++) EXPECT_EQ(std::memcmp(&s[i], &rows[i], sizeof rows[i]), 0) << i;
  EXPECT_EQ(s[13].time, 1e9f);
  const i32 minutes[] = {-3, 0, 3, 4, 9, 10, 14, 20};
  const i32 targets[] = {8, 8, 18, 20, 34, 26, 46, 46};
  const f32 intervals[] = {1.3f, 1.3f, 1.3f, 1.1f, 1.1f, 0.9f, 0.9f, 0.9f};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(root_target(minutes[i]), targets[i]) << minutes[i];
    EXPECT_EQ(night_target(4, minutes[i]), targets[i]);
    EXPECT_EQ(root_interval(minutes[i]), intervals[i]) << minutes[i];
    EXPECT_EQ(night_interval(4, minutes[i]), intervals[i]);
  }
}
