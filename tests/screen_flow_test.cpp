// The screen flow through the real game_step: title, menus, run starts and
// the return to the title.
//
// Sections: fixture; the randomised walk; start and the title; run starts;
// menu screens; menu sounds through game_step; a scripted tour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "game/menu_input.h"
#include "game/nights.h"
#include "game/stress_path.h"
#include "platform/frame_types.h"
#include "platform/raster.h"

namespace {

enum : u32 {
  UP = KEY_BIT_UP, DOWN = KEY_BIT_DOWN, LEFT = KEY_BIT_LEFT, RIGHT = KEY_BIT_RIGHT, A = KEY_BIT_A, B = KEY_BIT_B,
  X = KEY_BIT_X, Y = KEY_BIT_Y, L1 = KEY_BIT_L1, R1 = KEY_BIT_R1, L2 = KEY_BIT_L2, SELECT = KEY_BIT_SELECT,
  START = KEY_BIT_START,
};

// A save directory of its own for each test that saves, removed afterwards.
struct temp_dir {
  std::string path;
  temp_dir() {
    char tmpl[] = "/tmp/kv_flow_XXXXXX";
    char* p = mkdtemp(tmpl);
    if (p) path = p;
  }
  ~temp_dir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  void touch(const char* name, const char* content) const {
    FILE* f = std::fopen((path + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fputs(content, f);
    std::fclose(f);
  }
};

struct flow : ::testing::Test {
  std::unique_ptr<game_state> rec = std::make_unique<game_state>();
  game_state* g = rec.get();
  frame_info frame = {0xC0FFEEu, 20240101};

  void init_no_save() { game_init(g, nullptr, START_NO_SAVE); }
  void step(u32 down, u32 pressed) { game_step(g, &frame, key_word((key_mask)down, (key_mask)pressed)); }
  // One tick with the keys pressed, then one with nothing held.
  void press(u32 keys) {
    step(keys, keys);
    step(0, 0);
  }
  void idle(int ticks) {
    for (int i = 0; i < ticks; i++) step(0, 0);
  }
  // Moves the title cursor onto an item.
  void title_select(u32 item) {
    for (int i = 0; i < 10 && g->title_sel != (i32)item; i++) press(DOWN);
    for (int i = 0; i < 10 && g->title_sel != (i32)item; i++) press(UP);
    ASSERT_EQ(g->title_sel, (i32)item);
  }
};

struct gens {
  u32 title, pause, page, results, menu;
};
gens gens_of(const game_state* g) { return {g->title_gen, g->pause_gen, g->page_gen, g->results_gen, g->menu_gen}; }

// ---- The randomised walk -----------------------------------------------------

void random_walk(game_state* g, u32 seed, int ticks, bool check_io) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const u32 buttons[] = {UP, DOWN, LEFT, RIGHT, A, B, X, Y, L1, R1, L2, SELECT, START};
  // How often each button changes state per tick: B and START less often so
  // the walk gets deep into menus instead of bouncing back.
  const double flip[] = {0.10, 0.12, 0.10, 0.10, 0.14, 0.03, 0.05, 0.05, 0.04, 0.04, 0.04, 0.01, 0.02};
  u32 down = 0;
  frame_info frame = {0, 0};
  bool seen[8] = {};
  bool seen_paused = false, seen_options_overlay = false, seen_results = false;
  gens last = gens_of(g);
  for (int t = 0; t < ticks; t++) {
    u32 before = down;
    for (size_t b = 0; b < sizeof buttons / sizeof buttons[0]; b++)
      if (u(rng) < flip[b]) down ^= buttons[b];
    // A run that stays long in PLAYING needs a way out: press START often.
    if (g->screen == SCREEN_RUN && g->overlay == OVERLAY_NONE && g->rmode == RMODE_PLAYING && u(rng) < 0.05)
      down |= START;
    u32 pressed = down & ~before;
    frame.seed = (u32)rng();
    u32 entry_screen = g->screen;
    g->io_req = 0;  // main carries out the requests after every frame
    game_step(g, &frame, key_word((key_mask)down, (key_mask)pressed));

    ASSERT_LE(g->screen, 7u) << "tick " << t;
    seen[g->screen] = true;
    seen_paused |= g->screen == SCREEN_RUN && g->overlay == OVERLAY_PAUSED;
    seen_options_overlay |= g->screen == SCREEN_RUN && g->overlay == OVERLAY_OPTIONS;
    seen_results |= g->screen == SCREEN_RUN && g->overlay == OVERLAY_NONE && g->rmode == RMODE_RESULTS;

    ASSERT_TRUE(g->cs_sel >= 0 && g->cs_sel <= 3) << "tick " << t << " cs_sel " << g->cs_sel;
    ASSERT_LE(g->cs_stage, 4u) << "tick " << t;
    ASSERT_TRUE(g->shop_sel >= 0 && g->shop_sel <= 17) << "tick " << t << " shop_sel " << g->shop_sel;
    ASSERT_TRUE(g->coll_sel >= 0 && g->coll_sel <= 28) << "tick " << t << " coll_sel " << g->coll_sel;
    ASSERT_TRUE(g->enemy_sel >= 0 && g->enemy_sel <= 31) << "tick " << t << " enemy_sel " << g->enemy_sel;
    ASSERT_TRUE(g->opt_sel >= 0 && g->opt_sel <= 9) << "tick " << t << " opt_sel " << g->opt_sel;
    ASSERT_TRUE(g->ach_sel >= 0 && g->ach_sel <= 29) << "tick " << t << " ach_sel " << g->ach_sel;
    ASSERT_LE(g->cs_row, 1) << "tick " << t;
    ASSERT_LE(g->cs_mode, 1u) << "tick " << t;
    if (g->screen == SCREEN_TITLE) {
      u8 items[TITLE_MENU_MAX];
      u32 n = title_menu_items(g, items, TITLE_MENU_MAX);
      bool listed = false;
      for (u32 i = 0; i < n; i++) listed |= items[i] == (u32)g->title_sel;
      // After a failed CONTINUE the cursor is put back on the list next tick.
      ASSERT_TRUE(listed || g->title_sel == TITLE_CONTINUE) << "tick " << t << " title_sel " << g->title_sel;
    }
    for (u32 i = 0; i < 6; i++) ASSERT_LE(g->meta.opt[i], i == 1 || i == 2 ? 2u : 1u) << "tick " << t;

    gens now = gens_of(g);
    ASSERT_GE(now.title, last.title) << "tick " << t;
    ASSERT_GE(now.pause, last.pause) << "tick " << t;
    ASSERT_GE(now.page, last.page) << "tick " << t;
    ASSERT_GE(now.results, last.results) << "tick " << t;
    ASSERT_GE(now.menu, last.menu) << "tick " << t;
    last = now;

    if (check_io) {
      // Without saving the screens request nothing; only SAVE & QUIT in a run
      // still asks for the replay record.
      if (entry_screen != SCREEN_RUN) ASSERT_EQ(g->io_req, 0u) << "tick " << t << " screen " << entry_screen;
      else ASSERT_EQ(g->io_req & ~(u32)IO_LAST_RUN, 0u) << "tick " << t;
    }
  }
  for (u32 s = 0; s < 8; s++) EXPECT_TRUE(seen[s]) << "screen " << s << " never reached";
  EXPECT_TRUE(seen_paused);
  EXPECT_TRUE(seen_options_overlay);
  EXPECT_TRUE(seen_results);
}

TEST_F(flow, random_keys_keep_every_cursor_in_range_without_saving) {
  init_no_save();
  for (u32 seed : {1u, 2u, 3u}) random_walk(g, seed, 100000, true);
}

TEST_F(flow, random_keys_keep_every_cursor_in_range_with_saving) {
  temp_dir dir;
  game_init(g, dir.path.c_str(), 0);
  g->sav_state = 2;  // an older run file: BANK and KEEP FILE are offered
  g->meta.meta_gold = 5000;
  random_walk(g, 7, 100000, false);
}

// ---- Start and the title -------------------------------------------------------

TEST_F(flow, init_goes_to_the_title_with_the_fixed_star_field) {
  init_no_save();
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->no_save, 1u);
  EXPECT_EQ(g->title_sel, (i32)TITLE_CHOOSE_NIGHT);
  EXPECT_EQ(g->menu_hold, -1);
  EXPECT_EQ(g->meta.serial, 1u);
  EXPECT_EQ(g->meta.unlocks, 0x26FF0Fu);
  EXPECT_EQ(g->hp, 100.0f);
  EXPECT_EQ(g->hp_max, 100.0f);
  // The title stream continues after the 600 draws of the star field and the
  // two draws of each of the six title sparks.
  EXPECT_EQ(g->run_rng, 0x2D7AFD6Cu);
  for (const warp_star& s : g->warp_star) {
    ASSERT_TRUE(s.x >= -1.3f && s.x < 1.3f);
    ASSERT_TRUE(s.y >= -1.0f && s.y < 1.0f);
    ASSERT_TRUE(s.z >= 0.05f && s.z < 1.0f);
    ASSERT_EQ(s.z, s.z_prev);
  }
  for (const title_spark& s : g->title_spark) EXPECT_EQ(s.active, 1u);
  for (int i = 0; i < 12; i++) EXPECT_EQ(g->trail_x[i], g->x);
}

TEST_F(flow, all_nights_marker_present_or_absent) {
  {
    temp_dir dir;
    dir.touch("all_nights", "");  // empty still counts
    testing::internal::CaptureStdout();
    game_init(g, dir.path.c_str(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(g->start_flags & START_ALL_NIGHTS, 0u);
    EXPECT_NE(out.find("playtest: all_nights found: every night is open on CHARSEL\n"), std::string::npos);
    EXPECT_EQ(night_unlocked(g, 4), 1u);
  }
  {
    temp_dir dir;
    dir.touch("all_nights", "anything longer than seven bytes");  // any content
    game_init(g, dir.path.c_str(), 0);
    EXPECT_NE(g->start_flags & START_ALL_NIGHTS, 0u);
  }
  {
    temp_dir dir;
    game_init(g, dir.path.c_str(), 0);
    EXPECT_EQ(g->start_flags & START_ALL_NIGHTS, 0u);
    EXPECT_EQ(night_unlocked(g, 4), 0u);
  }
  {
    // Without saving the directory is never looked at.
    temp_dir dir;
    dir.touch("all_nights", "");
    game_init(g, dir.path.c_str(), START_NO_SAVE);
    EXPECT_EQ(g->start_flags & START_ALL_NIGHTS, 0u);
  }
}

TEST_F(flow, bench_start_runs_the_stress_scene_on_its_night) {
  game_init(g, nullptr, START_BENCH | START_NO_SAVE | START_STRESS2 | (2u << START_NIGHT_SHIFT));
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->stress, 1u);
  EXPECT_EQ(g->stage, 2u);
  EXPECT_EQ(g->seed, (u32)STRESS_SEED);
  EXPECT_EQ(g->snap.pool, 0x1FFFFFu);
  EXPECT_EQ(g->level, 55u);
  EXPECT_EQ(g->t, 870.0f);
  EXPECT_EQ(g->backdrop, 3u);
  // --stress2 is a start flag and nothing more.
  EXPECT_EQ(g->start_flags, START_BENCH | START_NO_SAVE | START_STRESS2 | (2u << START_NIGHT_SHIFT));
  for (const weapon_slot& w : g->weapon_slot) EXPECT_GE(w.id, 0);
  // The six passives at their top levels: 5, but 2 for TWIN.
  const struct {
    i32 id;
    u32 level;
  } passives[6] = {{8, 5}, {12, 5}, {16, 2}, {13, 5}, {15, 5}, {14, 5}};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(g->passive_slot[i].id, passives[i].id) << i;
    EXPECT_EQ(g->passive_slot[i].level, passives[i].level) << i;
  }
  EXPECT_EQ(std::string((const char*)g->title_card.text), "STRESS");
  EXPECT_EQ(g->title_card.hold, 90u);
}

// The stress scene places its crowd under the night's own population caps:
// the picks see the trickle and elites already placed, so a type that the
// opening group has already filled past its cap is never picked again.
TEST_F(flow, stress_scene_picks_obey_the_live_population_caps) {
  struct night_case {
    u32 night;
    u32 type;
    u32 at_most;
  };
  const night_case cases[] = {
      {0, EN_COLOSSUS, 8},  // the eight opening COLOSSI already pass the cap of 7
      {0, EN_CINDER, 16},
      {1, EN_CAIRN, 4},     // four opening CAIRNs pass the cap of 3
      {1, EN_HOUND, 24},    // the HOUND elite counts too
  };
  for (const night_case& c : cases) {
    game_init(g, nullptr, START_BENCH | START_NO_SAVE | (c.night << START_NIGHT_SHIFT));
    u32 n = 0, placed = 0;
    for (const enemy_slot& e : g->enemy_slot) {
      if (e.type == 0) continue;
      placed++;
      if (e.type == c.type && !(e.flags & EF_DEAD)) n++;
    }
    EXPECT_LE(n, c.at_most) << "night " << c.night << " type " << c.type;
    EXPECT_EQ(placed, 301u) << "night " << c.night;  // 300 and the boss
  }
  // The caps bind at exactly the opening group: no pick adds to it.
  game_init(g, nullptr, START_BENCH | START_NO_SAVE);
  u32 colossi = 0;
  for (const enemy_slot& e : g->enemy_slot) colossi += e.type == EN_COLOSSUS;
  EXPECT_EQ(colossi, 8u);
}

// The scene and the title orb take their directions from the table sine,
// and the benchmark's scripted path is the orb's path about its centre, to
// the last bit.
TEST_F(flow, stress_boss_and_title_orb_use_the_table_sine) {
  game_init(g, nullptr, START_BENCH | START_NO_SAVE);
  const enemy_slot* boss = nullptr;
  for (const enemy_slot& e : g->enemy_slot)
    if (e.flags & EF_BOSS) boss = &e;
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(boss->type, (u32)EN_HOLLOW_KING);
  EXPECT_EQ(boss->x, g->x + 220.0f * fast_cos(2.0f));
  EXPECT_EQ(boss->y, g->y + 220.0f * fast_sin(2.0f));

  init_no_save();
  EXPECT_EQ(g->x, 320.0f);
  EXPECT_EQ(g->y, 262.0f + 30.0f * fast_sin(0.6f));
  int libm_differs = 0;
  for (int t = 0; t < 2000; t++) {
    step(0, 0);
    f32 s = (f32)g->mode_tick / 60.0f;
    ASSERT_EQ(g->x, 320.0f + 190.0f * fast_sin(0.55f * s)) << "tick " << t;
    ASSERT_EQ(g->y, 262.0f + 30.0f * fast_sin(1.1f * s + 0.6f)) << "tick " << t;
    f32 px, py;
    stress_path_point((i32)g->mode_tick, &px, &py);
    ASSERT_EQ(px, (g->x - 320.0f) * 1.5789474f) << "tick " << t;
    ASSERT_EQ(py, (g->y - 262.0f) * 5.0f) << "tick " << t;
    libm_differs += g->y != 262.0f + 30.0f * std::sin(1.1f * s + 0.6f);
  }
  EXPECT_GT(libm_differs, 0);  // the comparison above can tell the two apart
}

TEST_F(flow, title_test_run_needs_l2_and_no_new_game_plus_prompt) {
  init_no_save();
  step(SELECT, SELECT);  // SELECT alone toggles the perf overlay
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->perf, 1u);
  g->ng_ask = 1;
  step(L2 | SELECT, SELECT);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  g->ng_ask = 0;
  step(L2 | SELECT, SELECT);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->stress, 1u);
  EXPECT_EQ(g->stage, 0u);
  EXPECT_EQ(g->perf, 1u);  // with L2 held SELECT starts the run instead
}

TEST_F(flow, title_prompts_for_a_suspended_run) {
  temp_dir dir;
  game_init(g, dir.path.c_str(), 0);
  g->sav_state = 1;
  g->sav.sav_serial = 5;
  g->sav.sav_gold = 120;
  reset_to_title(g);
  EXPECT_EQ(g->title_sel, (i32)TITLE_CONTINUE);

  // START opens the abandon prompt instead of NIGHTS.
  u32 gen = g->title_gen;
  press(START);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->title_ask, 1u);
  EXPECT_EQ(g->title_gen, gen + 1);
  // B leaves the suspended run untouched.
  press(B);
  EXPECT_EQ(g->title_ask, 0u);
  EXPECT_EQ(g->sav_state, 1u);
  EXPECT_EQ(g->io_req, 0u);
  EXPECT_EQ(g->meta.meta_gold, 0u);
  // A on CHOOSE A NIGHT asks too; A then banks and asks for the meta save
  // and the removal of the run files.
  title_select(TITLE_CHOOSE_NIGHT);
  press(A);
  EXPECT_EQ(g->title_ask, 1u);
  press(A);
  EXPECT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  EXPECT_EQ(g->sav_state, 0u);
  EXPECT_EQ(g->title_ask, 0u);
  EXPECT_EQ(g->meta.meta_gold, 120u);
  EXPECT_EQ(g->meta.banked, 5u);
  EXPECT_EQ(g->io_req & 0x12u, 0x12u);
}

TEST_F(flow, new_game_plus_with_a_suspended_run_keeps_the_title) {
  temp_dir dir;
  game_init(g, dir.path.c_str(), 0);
  g->meta.ach = (1u << 4) | (1u << 24) | (1u << 26);
  g->meta.standard_clears = 0x18;
  g->sav_state = 1;
  reset_to_title(g);
  title_select(TITLE_NEW_GAME_PLUS);
  press(A);
  EXPECT_EQ(g->ng_ask, 1u);
  press(B);
  EXPECT_EQ(g->ng_ask, 0u);
  EXPECT_EQ(g->meta.meta_ng_plus, 0u);
  press(A);
  press(A);
  EXPECT_EQ(g->meta.meta_ng_plus, 1u);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->title_sel, (i32)TITLE_CONTINUE);
  EXPECT_EQ(g->io_req, (u32)IO_META);
  EXPECT_EQ(g->meta_dirty, 1u);

  // Without a suspended run it goes on to NIGHTS and removes the run files.
  g->io_req = 0;
  g->sav_state = 0;
  g->meta.ng_cleared = 31;
  reset_to_title(g);
  title_select(TITLE_NEW_GAME_PLUS);
  press(A);
  press(A);
  EXPECT_EQ(g->meta.meta_ng_plus, 2u);
  EXPECT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  EXPECT_EQ(g->io_req, 0x12u);
}

TEST_F(flow, bank_and_keep_file_retire_an_older_run_file) {
  temp_dir dir;
  game_init(g, dir.path.c_str(), 0);
  g->sav_state = 2;
  g->sav.sav_serial = 3;
  g->sav.sav_gold = 40;
  reset_to_title(g);
  EXPECT_EQ(g->title_sel, (i32)TITLE_BANK);
  press(A);
  EXPECT_EQ(g->meta.meta_gold, 40u);
  EXPECT_EQ(g->io_req, 0x20u);
  EXPECT_EQ(g->sav_state, 0u);
  EXPECT_EQ(g->title_sel, (i32)TITLE_CHOOSE_NIGHT);

  g->io_req = 0;
  g->sav_state = 2;
  reset_to_title(g);
  title_select(TITLE_KEEP_FILE);
  press(A);
  EXPECT_EQ(g->meta.meta_gold, 40u);
  EXPECT_EQ(g->io_req, 0x40u);
  EXPECT_EQ(g->sav_state, 0u);
}

TEST_F(flow, failed_continue_drops_the_offer_and_skips_the_title_animation) {
  init_no_save();
  g->sav_state = 1;
  reset_to_title(g);
  idle(3);
  f32 x = g->x;
  u32 gen = g->title_gen;
  step(A, A);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->sav_state, 0u);
  EXPECT_EQ(g->title_gen, gen + 1);
  EXPECT_EQ(g->x, x);  // no title_tick on that tick
  step(0, 0);
  EXPECT_EQ(g->title_sel, (i32)TITLE_CHOOSE_NIGHT);
  EXPECT_NE(g->x, x);
}

// ---- Run starts ---------------------------------------------------------------

TEST_F(flow, two_starts_with_the_same_arguments_give_the_same_run_part) {
  for (u32 stress : {0u, 1u}) {
    auto other = std::make_unique<game_state>();
    game_init(g, nullptr, START_NO_SAVE);
    game_init(other.get(), nullptr, START_NO_SAVE);
    // The second record comes from somewhere else entirely.
    std::memset((unsigned char*)other.get() + GAME_RUN_PART_AT, 0xAB, GAME_RUN_PART_SIZE);
    other->screen = SCREEN_SHOP;
    other->tick = 777;
    run_snapshot snap;
    std::memset(&snap, 0, sizeof snap);
    snap.light = 3;
    snap.quick = 1;
    snap.pool = 0x1234;
    snap.rerolls = 2;
    snap.snap_tips = 6;
    start_run(g, 0xDEADBEEFu, stress, &snap, 1);
    start_run(other.get(), 0xDEADBEEFu, stress, &snap, 1);
    EXPECT_EQ(0, std::memcmp((unsigned char*)g + GAME_RUN_PART_AT, (unsigned char*)other.get() + GAME_RUN_PART_AT,
                             GAME_RUN_PART_SIZE))
        << "stress " << stress;
    EXPECT_EQ(g->run_mode, 1u);
    EXPECT_EQ(g->orb, 3u);
    EXPECT_EQ(g->rerolls, 2u);
    EXPECT_EQ(g->tips, 6u);
    EXPECT_EQ(0, std::memcmp(&g->snap, &snap, sizeof snap));

    start_run(other.get(), 0xDEADBEF0u, stress, &snap, 1);
    EXPECT_NE(0, std::memcmp((unsigned char*)g + GAME_RUN_PART_AT, (unsigned char*)other.get() + GAME_RUN_PART_AT,
                             GAME_RUN_PART_SIZE));
  }
}

TEST_F(flow, run_start_seeds_streams_player_and_scenery) {
  init_no_save();
  run_snapshot snap;
  std::memset(&snap, 0, sizeof snap);
  start_run(g, 0, 0, &snap, 9);  // a night above 4 is night 0
  EXPECT_EQ(g->stage, 0u);
  EXPECT_EQ(g->seed, 0x9E3779B9u);
  EXPECT_EQ(g->spawn_rng, 0x9E3779B9u);
  EXPECT_EQ(g->dn_rng, 0xC5E6902Du);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->overlay, 0u);
  EXPECT_EQ(g->menu_hold, -1);
  EXPECT_EQ(g->level, 1u);
  EXPECT_EQ(g->charges, 1);
  EXPECT_EQ(g->hface, 1);
  EXPECT_EQ(g->face_x, 1.0f);
  EXPECT_EQ(g->hp, g->hp_max);
  EXPECT_EQ(g->cam_x, -320);
  EXPECT_EQ(g->cam_y, -260);
  // 120 parallax points and 200 stars drawn from the simulation stream,
  // starting right after the seeding.
  u32 s = 0x9E3779B9u ^ 0xA5A5A5A5u;
  EXPECT_EQ(g->parallax_points[0].x, 640.0f * rng_float(&s));
  EXPECT_EQ(g->parallax_points[0].y, 440.0f * rng_float(&s));
  for (const parallax_point& p : g->parallax_points) ASSERT_TRUE(p.x >= 0 && p.x < 640 && p.y >= 0 && p.y < 440);
  for (int i = 0; i < 240 - 2 + 600; i++) rng_next(&s);
  EXPECT_EQ(g->run_rng, s);
}

TEST_F(flow, starting_weapon_by_light) {
  init_no_save();
  const struct {
    u32 light;
    i32 weapon;
  } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 7}, {4, 0}, {99, 0}};
  for (const auto& c : cases) {
    run_snapshot snap;
    std::memset(&snap, 0, sizeof snap);
    snap.light = c.light;
    start_run(g, 1, 0, &snap, 0);
    EXPECT_EQ(g->weapon_slot[0].id, c.weapon) << "light " << c.light;
    EXPECT_EQ(g->weapon_slot[0].level, 1u) << "light " << c.light;
    for (int i = 1; i < 6; i++) EXPECT_EQ(g->weapon_slot[i].id, -1) << "light " << c.light;
    for (int i = 0; i < 6; i++) EXPECT_EQ(g->passive_slot[i].id, -1) << "light " << c.light;
  }
  // From CHARSEL the light's weapon joins the unlock pool; a light above 3
  // is LUMEN.
  for (u32 light : {1u, 3u, 6u}) {
    g->meta.unlocks = 0;
    start_run_from_charsel(g, 1, light, 0, 0);
    u32 expect_light = light > 3 ? 0 : light;
    u32 weapon = expect_light == 1 ? 2 : (expect_light == 3 ? 7 : 0);
    EXPECT_EQ(g->snap.light, expect_light);
    EXPECT_EQ(g->snap.pool, 1u << weapon);
    EXPECT_EQ(g->weapon_slot[0].id, (i32)weapon);
  }
}

TEST_F(flow, charsel_start_builds_snapshot_takes_serial_and_checkpoints) {
  temp_dir dir;
  game_init(g, dir.path.c_str(), 0);
  meta_progress& m = g->meta;
  for (u32 i = 0; i < 18; i++) m.shop[i] = i % 3;
  m.shop[14] = 2;
  m.shop[15] = 1;
  m.shop[16] = 3;
  m.shop[17] = 4;
  m.serial = 7;
  m.meta_tips = 5;
  m.opt[OPT_AUTO_NOVA] = 1;
  m.unlocks = 0xFFE00000u | 0x0F;
  m.meta_ng_plus = 2;
  g->sav_state = 2;
  g->title_msg = 1;
  g->res_ach = 9;
  g->save_failed = 1;
  start_run_from_charsel(g, 0xABCDu, 2, 1, 0);

  EXPECT_EQ(g->snap.light, 2u);
  EXPECT_EQ(g->snap.quick, 1u);
  EXPECT_EQ(g->snap.pool, 0x0Fu | (1u << 3));
  EXPECT_EQ(g->snap.rerolls, 1u);
  EXPECT_EQ(g->snap.skips, 3u);
  EXPECT_EQ(g->snap.banishes, 4u);
  EXPECT_EQ(g->snap.revival, 2u);
  EXPECT_EQ(g->snap.auto_nova, 1u);
  EXPECT_EQ(g->snap.snap_serial, 7u);
  EXPECT_EQ(g->snap.snap_tips, 5u);
  for (u32 i = 0; i < 18; i++) EXPECT_EQ(g->snap.power[i], m.shop[i]);
  EXPECT_EQ(m.serial, 8u);
  EXPECT_EQ(g->seed, 0xABCDu);
  EXPECT_EQ(g->run_mode, 1u);
  EXPECT_EQ(g->ng_plus, 2u);
  EXPECT_EQ(g->sav_state, 0u);
  EXPECT_EQ(g->title_msg, 0u);
  EXPECT_EQ(g->res_ach, 0u);
  EXPECT_EQ(g->save_failed, 0u);
  // The older run file is set aside, and the first checkpoint is durable.
  EXPECT_EQ(g->io_req, 0x40u | 0x101u);
  EXPECT_EQ(m.pending, 1u);
  EXPECT_EQ(m.pending_serial, 7u);

  // Without saving nothing is requested and nothing is pending.
  game_init(g, nullptr, START_NO_SAVE);
  start_run_from_charsel(g, 1, 0, 0, 0);
  EXPECT_EQ(g->io_req, 0u);
  EXPECT_EQ(g->meta.pending, 0u);
  EXPECT_EQ(g->snap.snap_serial, 1u);
  EXPECT_EQ(g->meta.serial, 2u);
}

TEST_F(flow, a_locked_night_starts_night_zero) {
  init_no_save();
  start_run_from_charsel(g, 1, 0, 0, 3);
  EXPECT_EQ(g->stage, 0u);
  init_no_save();
  g->meta.ach = 1u << 26;  // BLOOD MOON opens nights 3 and 4
  start_run_from_charsel(g, 1, 0, 0, 3);
  EXPECT_EQ(g->stage, 3u);
  init_no_save();
  g->start_flags |= START_ALL_NIGHTS;
  start_run_from_charsel(g, 1, 0, 0, 4);
  EXPECT_EQ(g->stage, 4u);
}

// ---- Menu screens ---------------------------------------------------------------

TEST_F(flow, nights_and_charsel_choose_a_night_a_light_and_a_duration) {
  init_no_save();
  press(A);  // CHOOSE A NIGHT
  ASSERT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  for (int i = 0; i < 6; i++) press(RIGHT);
  EXPECT_EQ(g->cs_stage, 4u);
  press(A);  // night 4 is locked
  EXPECT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  for (int i = 0; i < 6; i++) press(LEFT);
  EXPECT_EQ(g->cs_stage, 0u);
  g->cs_sel = 2;  // VESPER is locked at first, so the cursor comes back to LUMEN
  press(START);
  ASSERT_EQ(g->screen, (u32)SCREEN_CHARSEL);
  EXPECT_EQ(g->cs_sel, 0);
  EXPECT_EQ(g->cs_row, 0);

  press(RIGHT);
  EXPECT_EQ(g->cs_sel, 1);
  press(A);  // a locked light can be highlighted but not started
  EXPECT_EQ(g->screen, (u32)SCREEN_CHARSEL);
  for (int i = 0; i < 5; i++) press(RIGHT);
  EXPECT_EQ(g->cs_sel, 3);
  for (int i = 0; i < 5; i++) press(LEFT);
  EXPECT_EQ(g->cs_sel, 0);
  press(DOWN);
  EXPECT_EQ(g->cs_row, 1);
  press(RIGHT);
  EXPECT_EQ(g->cs_mode, 1u);
  EXPECT_EQ(g->cs_sel, 0);
  press(X);
  EXPECT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  press(A);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->seed, frame.seed);
  EXPECT_EQ(g->run_mode, 1u);
  EXPECT_EQ(g->orb, 0u);
}

TEST_F(flow, shop_grid_buying_flash_and_refund_prompt) {
  temp_dir dir;
  game_init(g, dir.path.c_str(), 0);
  title_select(TITLE_POWER_UPS);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_SHOP);
  for (int i = 0; i < 8; i++) press(RIGHT);
  EXPECT_EQ(g->shop_sel, 5);
  press(DOWN);
  press(DOWN);
  press(DOWN);
  EXPECT_EQ(g->shop_sel, 17);
  press(UP);
  EXPECT_EQ(g->shop_sel, 11);

  // Not enough gold: a flash of 12 ticks that stops at 0.
  press(A);
  EXPECT_EQ(g->shop_flash, 11u);
  idle(20);
  EXPECT_EQ(g->shop_flash, 0u);
  EXPECT_EQ(g->meta_dirty, 0u);

  g->meta.meta_gold = 1000;
  u32 menu = g->menu_gen;
  press(X);
  EXPECT_EQ(g->meta.shop[11], 1u);
  EXPECT_EQ(g->menu_gen, menu + 1);
  EXPECT_EQ(g->meta_dirty, 1u);
  u32 spent = g->meta.meta_spent;
  ASSERT_GT(spent, 0u);

  press(Y);
  EXPECT_EQ(g->shop_ask, 1u);
  press(B);
  EXPECT_EQ(g->shop_ask, 0u);
  EXPECT_EQ(g->meta.meta_spent, spent);
  press(Y);
  press(A);
  EXPECT_EQ(g->shop_ask, 0u);
  EXPECT_EQ(g->meta.meta_spent, 0u);
  EXPECT_EQ(g->meta.meta_gold, 1000u);
  EXPECT_EQ(g->meta.shop[11], 0u);

  press(B);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->title_sel, (i32)TITLE_POWER_UPS);
  EXPECT_EQ(g->io_req, (u32)IO_META);
}

TEST_F(flow, collection_grids_clamp_to_their_rows) {
  init_no_save();
  title_select(TITLE_COLLECTION);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_COLLECTION);
  for (int i = 0; i < 9; i++) press(RIGHT);
  press(DOWN);
  press(DOWN);
  EXPECT_EQ(g->coll_sel, 23);
  press(DOWN);  // the last row is 5 wide
  EXPECT_EQ(g->coll_sel, 28);
  press(DOWN);
  press(RIGHT);
  EXPECT_EQ(g->coll_sel, 28);

  u32 menu = g->menu_gen;
  press(R1);
  EXPECT_EQ(g->coll_tab, 1u);
  EXPECT_EQ(g->menu_gen, menu + 1);
  for (int i = 0; i < 9; i++) press(RIGHT);
  for (int i = 0; i < 4; i++) press(DOWN);
  EXPECT_EQ(g->enemy_sel, 29);
  press(DOWN);  // 32 entries: the last row holds 2
  EXPECT_EQ(g->enemy_sel, 31);
  press(UP);  // the column stays where the short row put it
  EXPECT_EQ(g->enemy_sel, 25);
  press(L1);
  EXPECT_EQ(g->coll_tab, 0u);
  EXPECT_EQ(g->coll_sel, 28);
  press(B);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->title_sel, (i32)TITLE_COLLECTION);
}

TEST_F(flow, reset_progress_needs_three_presses_and_b_cancels) {
  temp_dir dir;
  game_init(g, dir.path.c_str(), 0);
  title_select(TITLE_OPTIONS);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_OPTIONS);
  for (int i = 0; i < 6; i++) press(DOWN);
  ASSERT_EQ(g->opt_sel, 6);
  g->meta.meta_gold = 500;
  g->cs_stage = 2;
  g->coll_sel = 4;

  // B after one or after two presses cancels and stays on the page.
  for (int presses : {1, 2}) {
    for (int i = 0; i < presses; i++) press(A);
    EXPECT_EQ(g->opt_confirm, (u32)presses);
    press(DOWN);  // the cursor holds while the row asks
    EXPECT_EQ(g->opt_sel, 6);
    press(B);
    EXPECT_EQ(g->opt_confirm, 0u);
    EXPECT_EQ(g->screen, (u32)SCREEN_OPTIONS);
    EXPECT_EQ(g->meta.meta_gold, 500u);
  }
  press(A);
  press(A);
  EXPECT_EQ(g->meta.meta_gold, 500u);
  u32 title = g->title_gen;
  press(A);
  EXPECT_EQ(g->meta.meta_gold, 0u);
  EXPECT_EQ(g->meta.serial, 1u);
  EXPECT_EQ(g->cs_stage, 0u);
  EXPECT_EQ(g->coll_sel, 0);
  EXPECT_EQ(g->opt_confirm, 0u);
  EXPECT_EQ(g->title_gen, title + 1);
  EXPECT_EQ(g->io_req, (u32)IO_RESET);
  EXPECT_EQ(g->screen, (u32)SCREEN_OPTIONS);
}

TEST_F(flow, options_step_values_with_wrap_and_leave_to_title) {
  init_no_save();
  title_select(TITLE_OPTIONS);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_OPTIONS);
  press(RIGHT);  // PERF OVERLAY on, mirrored in perf
  EXPECT_EQ(g->meta.opt[OPT_PERF], 1u);
  EXPECT_EQ(g->perf, 1u);
  press(A);  // A steps +1 with wrap
  EXPECT_EQ(g->meta.opt[OPT_PERF], 0u);
  EXPECT_EQ(g->perf, 0u);
  press(DOWN);
  press(LEFT);  // DAMAGE NUMBERS 1 -> 0
  press(LEFT);  // wraps to 2
  EXPECT_EQ(g->meta.opt[OPT_DAMAGE_NUMBERS], 2u);
  EXPECT_EQ(g->meta_dirty, 1u);
  for (int i = 0; i < 12; i++) press(DOWN);
  EXPECT_EQ(g->opt_sel, 9);
  press(A);  // ABOUT
  EXPECT_EQ(g->opt_confirm, 1u);
  press(B);
  EXPECT_EQ(g->opt_confirm, 0u);
  press(B);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->title_sel, (i32)TITLE_OPTIONS);
  EXPECT_EQ(g->io_req, 0u);  // dirty, but saving is off
}

TEST_F(flow, options_in_a_run_skip_auto_nova_and_reset_and_return_to_paused) {
  init_no_save();
  run_snapshot snap;
  std::memset(&snap, 0, sizeof snap);
  start_run(g, 5, 0, &snap, 0);
  press(START);
  ASSERT_EQ(g->overlay, (u32)OVERLAY_PAUSED);
  press(DOWN);
  press(A);
  ASSERT_EQ(g->overlay, (u32)OVERLAY_OPTIONS);
  std::vector<i32> rows;
  for (int i = 0; i < 10; i++) {
    press(DOWN);
    rows.push_back(g->opt_sel);
  }
  EXPECT_EQ(rows, (std::vector<i32>{1, 2, 3, 5, 7, 8, 9, 9, 9, 9}));
  press(B);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->overlay, (u32)OVERLAY_PAUSED);
}

TEST_F(flow, achievements_pages_and_pins) {
  init_no_save();
  title_select(TITLE_ACHIEVEMENTS);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_ACHIEVEMENTS);
  EXPECT_EQ(g->ach_sel, 0);
  u32 menu = g->menu_gen;
  press(RIGHT);
  EXPECT_EQ(g->ach_sel, 8);
  EXPECT_EQ(g->menu_gen, menu + 1);
  press(DOWN);
  EXPECT_EQ(g->ach_sel, 9);
  press(RIGHT);
  press(RIGHT);
  EXPECT_EQ(g->ach_sel, 25);
  press(RIGHT);  // already the last page
  EXPECT_EQ(g->ach_sel, 25);
  press(LEFT);
  for (int i = 0; i < 6; i++) press(DOWN);  // onto row 7 of page 2
  EXPECT_EQ(g->ach_sel, 23);
  menu = g->menu_gen;
  press(RIGHT);  // row 7 of the last page does not exist: the last entry
  EXPECT_EQ(g->ach_sel, 29);
  EXPECT_EQ(g->menu_gen, menu + 1);
  press(DOWN);
  EXPECT_EQ(g->ach_sel, 29);

  press(A);
  EXPECT_EQ(g->meta.ach_pin, 30u);
  EXPECT_EQ(g->meta_dirty, 1u);
  press(A);
  EXPECT_EQ(g->meta.ach_pin, 0u);
  press(B);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->title_sel, (i32)TITLE_ACHIEVEMENTS);
}

TEST_F(flow, achievements_from_results_list_the_run_and_go_back) {
  init_no_save();
  run_snapshot snap;
  std::memset(&snap, 0, sizeof snap);
  start_run(g, 5, 0, &snap, 0);
  g->rmode = RMODE_RESULTS;
  g->res_ach = (1u << 3) | (1u << 12);
  idle(50);
  u32 results = g->results_gen;
  press(L1);
  ASSERT_EQ(g->screen, (u32)SCREEN_ACHIEVEMENTS);
  EXPECT_EQ(g->ach_sel, 3);
  press(DOWN);
  EXPECT_EQ(g->ach_sel, 12);
  press(DOWN);
  EXPECT_EQ(g->ach_sel, 12);
  press(A);  // no pinning from the results
  EXPECT_EQ(g->meta.ach_pin, 0u);
  step(B, B);
  EXPECT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->rmode, (u32)RMODE_RESULTS);
  EXPECT_EQ(g->ach_from_results, 0u);
  EXPECT_EQ(g->results_gen, results + 1);
  EXPECT_EQ(g->mode_tick, 0u);
}

// ---- Menu sounds through game_step -------------------------------------------------

TEST_F(flow, menu_sound_choice) {
  init_no_save();
  step(0, 0);
  EXPECT_EQ(game_step_menu_cue(), -1);
  step(DOWN, DOWN);  // a move on the same screen
  EXPECT_EQ(game_step_menu_cue(), 0);
  step(0, 0);
  title_select(TITLE_POWER_UPS);
  step(A, A);  // into POWER UPS: confirm
  EXPECT_EQ(game_step_menu_cue(), 1);
  step(0, 0);
  step(B, B);  // back to the title
  EXPECT_EQ(game_step_menu_cue(), 2);
  step(0, 0);

  // X on CHARSEL leaves with the back sound.
  press(UP);
  press(UP);
  press(A);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_CHARSEL);
  step(X, X);
  EXPECT_EQ(game_step_menu_cue(), 2);
  step(0, 0);

  // Opening PAUSED from PLAYING is a confirm; START in READY back to PAUSED
  // sounds as back, B from PAUSED into READY too.
  run_snapshot snap;
  std::memset(&snap, 0, sizeof snap);
  start_run(g, 5, 0, &snap, 0);
  step(0, 0);
  step(START, START);
  EXPECT_EQ(g->overlay, (u32)OVERLAY_PAUSED);
  EXPECT_EQ(game_step_menu_cue(), 1);
  step(0, 0);
  step(B, B);
  EXPECT_EQ(g->overlay, (u32)OVERLAY_READY);
  EXPECT_EQ(game_step_menu_cue(), 2);
  step(0, 0);
  step(START, START);
  EXPECT_EQ(g->overlay, (u32)OVERLAY_PAUSED);
  EXPECT_EQ(game_step_menu_cue(), 2);
  step(0, 0);
  step(DOWN, DOWN);
  EXPECT_EQ(game_step_menu_cue(), 0);
}

// ---- A scripted tour -------------------------------------------------------------

TEST_F(flow, scripted_tour_of_every_screen_and_a_run_back_to_the_title) {
  init_no_save();
  const struct {
    u32 item, screen;
  } menus[] = {{TITLE_POWER_UPS, SCREEN_SHOP},
               {TITLE_COLLECTION, SCREEN_COLLECTION},
               {TITLE_ACHIEVEMENTS, SCREEN_ACHIEVEMENTS},
               {TITLE_OPTIONS, SCREEN_OPTIONS}};
  for (const auto& m : menus) {
    title_select(m.item);
    u32 menu = g->menu_gen;
    press(A);
    EXPECT_EQ(g->screen, m.screen);
    EXPECT_EQ(g->menu_gen, menu + 1);
    EXPECT_EQ(g->menu_hold, -1);
    press(B);
    EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
    EXPECT_EQ(g->title_sel, (i32)m.item);
  }
  title_select(TITLE_CHOOSE_NIGHT);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  press(B);
  ASSERT_EQ(g->screen, (u32)SCREEN_TITLE);
  press(START);
  ASSERT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_CHARSEL);
  press(B);
  ASSERT_EQ(g->screen, (u32)SCREEN_NIGHTS);
  press(A);
  press(A);
  ASSERT_EQ(g->screen, (u32)SCREEN_RUN);
  EXPECT_EQ(g->rmode, (u32)RMODE_PLAYING);
  idle(30);
  press(START);
  ASSERT_EQ(g->overlay, (u32)OVERLAY_PAUSED);
  press(DOWN);
  press(DOWN);
  press(DOWN);
  EXPECT_EQ(g->pause_sel, 3);
  press(A);
  EXPECT_EQ(g->abandon_ask, 1u);
  press(A);
  ASSERT_EQ(g->rmode, (u32)RMODE_RESULTS);
  idle(50);
  step(B, B);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
  EXPECT_EQ(g->title_sel, (i32)TITLE_CHOOSE_NIGHT);
  EXPECT_EQ(g->run_rng, 0x2D7AFD6Cu);  // the title's stream starts afresh
  idle(200);
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
}

}  // namespace
