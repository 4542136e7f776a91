// The run overlays: the earned-achievement banner schedule and fades, damage
// per second, the READY digit, the gold line, the pause page's rows and clock
// line, the results footer; golden frames of PAUSED, RESULTS, READY and the
// build view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/loadout.h"
#include "platform/font.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/run_overlays.h"
#include "render/screen_cache.h"
#include "render/ui_kit.h"
#include "tests/golden.h"

namespace {

// A first-night run 10 s in (the playfield behind every page), then a
// loadout of three weapons and three passives set by hand.
std::unique_ptr<game_state> overlay_run() {
  std::unique_ptr<game_state> g(new game_state());
  game_init(g.get(), nullptr, START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g.get(), 0x0DDBA11u, 0, RUN_STANDARD, 0);
  static const u32 sides[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  frame_info info = {};
  for (u32 i = 0; i < 10 * 60; i++) {
    u32 pressed = g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST ? (i % 20 == 0 ? KEY_BIT_A : 0u) : 0u;
    game_step(g.get(), &info, sides[(i / 90) % 4] | pressed << 16);
  }
  g->rmode = RMODE_PLAYING;
  g->overlay = OVERLAY_NONE;
  for (weapon_slot& w : g->weapon_slot) {
    std::memset(&w, 0, sizeof w);
    w.id = -1;
  }
  for (passive_slot& p : g->passive_slot) p = passive_slot{-1, 0};
  g->t = g->tl = 320.0f;
  struct slot {
    i32 id;
    u32 level, evolved;
    f32 total, got_t;
  };
  const slot weapons[3] = {{IT_LANCE, 8, 0, 5234.4f, 20.0f}, {IT_FLARE, 8, 1, 20123.6f, 60.0f}, {IT_ARC, 3, 0, 830.0f, 250.0f}};
  for (u32 k = 0; k < 3; k++) {
    weapon_slot& w = g->weapon_slot[k];
    w.id = weapons[k].id;
    w.level = weapons[k].level;
    w.evolved = weapons[k].evolved;
    w.total = weapons[k].total;
    w.got_t = weapons[k].got_t;
  }
  g->passive_slot[0] = passive_slot{IT_CLOCKWORK, 2};  // LANCE's partner: LANCE is ready to evolve
  g->passive_slot[1] = passive_slot{IT_TAILWIND, 5};
  g->passive_slot[2] = passive_slot{IT_TWIN, 1};
  g->meta.found |= 1u << (8 + IT_ARC);  // ARC's evolution is known, its VESSEL missing
  return g;
}

struct page_frame {
  std::unique_ptr<screen_cache> cache{new screen_cache()};
  std::vector<u32> back = std::vector<u32>(RASTER_PIXELS, 0u);
  const u32* draw(const game_state* g, const frame_stats* stats) {
    screen_cache_update(g, cache.get());
    draw_frame(g, cache.get(), stats, back.data());
    raster_set_target(nullptr);
    return back.data();
  }
};

// Rows y0..y1-1 of two frames are equal.
bool rows_equal(const u32* a, const u32* b, i32 y0, i32 y1) {
  return std::memcmp(a + y0 * RASTER_W, b + y0 * RASTER_W, (size_t)(y1 - y0) * RASTER_W * sizeof(u32)) == 0;
}

void pause_it(game_state* g) {
  g->overlay = OVERLAY_PAUSED;
  g->pause_gen++;
}

void to_results(game_state* g, u32 rt) {
  g->rmode = RMODE_RESULTS;
  g->rmode_tick = rt;
  g->results_gen++;
}

}  // namespace

// ---- Results: the earned-achievement banners -----------------------------------

TEST(run_overlays, banners_follow_the_earned_bits_ninety_ticks_each) {
  game_state* g = new game_state();
  std::unique_ptr<game_state> owner(g);
  struct step {
    u32 rt;
    i32 id;
    u32 phase;
  };
  const step three[] = {
      {0, -1, 0},   {23, -1, 0},  {24, 1, 0},   {113, 1, 89},   {114, 5, 0},
      {203, 5, 89}, {204, 29, 0}, {293, 29, 89}, {294, -1, 0}, {100000, -1, 0},
  };
  g->res_ach = 1u << 1 | 1u << 5 | 1u << 29;
  for (const step& s : three) {
    u32 phase = 777;
    EXPECT_EQ(results_banner(g, s.rt, &phase), s.id) << "tick " << s.rt;
    if (s.id >= 0) {
      EXPECT_EQ(phase, s.phase) << "tick " << s.rt;
    }
  }
  // None earned, or only bits beyond the 30 achievements: never a banner.
  for (u32 bits : {0u, 1u << 30 | 1u << 31}) {
    g->res_ach = bits;
    for (u32 rt : {0u, 24u, 60u, 114u, 500u}) {
      u32 phase = 0;
      EXPECT_EQ(results_banner(g, rt, &phase), -1) << "bits " << bits << " tick " << rt;
    }
  }
}

TEST(run_overlays, banner_fades_in_holds_and_fades_out) {
  struct fade {
    u32 phase;
    i32 text, shadow;
  };
  const fade cases[] = {
      {0, 28, 14}, {4, 141, 70}, {8, 255, 127}, {9, 255, 127}, {78, 255, 127}, {79, 233, 116}, {89, 21, 10},
  };
  for (const fade& f : cases) {
    banner_alphas a = results_banner_alpha(f.phase);
    EXPECT_EQ(a.text, f.text) << "phase " << f.phase;
    EXPECT_EQ(a.shadow, f.shadow) << "phase " << f.phase;
  }
}

// The drawn page: the banner band and the "L1 earned" line differ from the
// cached layer exactly while there is something to show.
TEST(run_overlays, results_page_banner_and_l1_line_only_with_earned_achievements) {
  auto g = overlay_run();
  to_results(g.get(), 0);
  page_frame f;
  struct look {
    const char* name;
    u32 res_ach, stress, rt;
    bool banner, l1;
  };
  const look cases[] = {
      {"none earned, first banner tick", 0, 0, 24, false, false},
      {"none earned, later", 0, 0, 150, false, false},
      {"three earned, before the first", 0x2022, 0, 23, false, true},
      {"three earned, first", 0x2022, 0, 24, true, true},
      {"three earned, second", 0x2022, 0, 114, true, true},
      {"three earned, third", 0x2022, 0, 204, true, true},
      {"three earned, after the last", 0x2022, 0, 294, false, true},
      {"stress run: banner but no L1 line", 0x2022, 1, 60, true, false},
  };
  for (const look& c : cases) {
    g->res_ach = c.res_ach;
    g->stress = c.stress;
    g->rmode_tick = c.rt;
    const u32* px = f.draw(g.get(), nullptr);
    const u32* layer = f.cache->results_layer;
    EXPECT_EQ(!rows_equal(px, layer, 228, 402), c.banner) << c.name;
    EXPECT_EQ(!rows_equal(px, layer, 450, 480), c.l1) << c.name;
  }
}

// The footer is dim (alpha 80) until tick 49.
TEST(run_overlays, results_footer_dim_before_tick_49) {
  auto g = overlay_run();
  page_frame f;
  std::vector<u32> expect(RASTER_PIXELS);
  for (u32 rt : {0u, 48u, 49u, 300u}) {
    to_results(g.get(), rt);
    const u32* px = f.draw(g.get(), nullptr);
    std::memcpy(expect.data(), f.cache->results_layer, expect.size() * sizeof(u32));
    raster_set_target(expect.data());
    draw_text_centered(&font_heading, 320, 418, "A again   B title   X power ups", 0xFFFFFF, rt < 49 ? 80 : 255);
    raster_set_target(nullptr);
    EXPECT_TRUE(rows_equal(px, expect.data(), 402, 440)) << "tick " << rt;
  }
}

// ---- Damage per second ---------------------------------------------------------

TEST(run_overlays, damage_per_second) {
  struct dps_case {
    const char* name;
    f32 damage, now, taken;
    u32 dps;
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const dps_case cases[] = {
      {"plain", 1000.0f, 110.0f, 10.0f, 10},
      {"rounds half up", 25.0f, 10.0f, 0.0f, 3},
      {"rounds down below half", 24.0f, 10.0f, 0.0f, 2},
      {"taken at the very end", 5000.0f, 900.0f, 900.0f, 0},
      {"taken after now", 5000.0f, 10.0f, 12.0f, 0},
      {"no damage", 0.0f, 10.0f, 1.0f, 0},
      {"damage not a number", nan, 10.0f, 1.0f, 0},
      {"span not a number", 10.0f, nan, 1.0f, 0},
      {"beyond u32 saturates", 3.0e38f, 10.0f, 9.0f, 0xFFFFFFFFu},
  };
  for (const dps_case& c : cases) EXPECT_EQ(overlay_dps(c.damage, c.now, c.taken), c.dps) << c.name;
}

// A weapon taken at t_end shows "0/s" in the results table: its DPS cell
// looks like that of a weapon that dealt nothing, not like one that did.
TEST(run_overlays, weapon_taken_at_the_end_shows_zero_per_second) {
  auto g = overlay_run();
  for (u32 k = 1; k < LOADOUT_SLOTS; k++) g->weapon_slot[k].id = -1;
  g->t_end = 900.0f;
  page_frame f;
  auto dps_cell = [&](f32 total, f32 got_t) {
    g->weapon_slot[0].total = total;
    g->weapon_slot[0].got_t = got_t;
    to_results(g.get(), 100);
    const u32* px = f.draw(g.get(), nullptr);
    std::vector<u32> cell;
    for (i32 y = 146; y < 172; y++)
      for (i32 x = 552; x < 604; x++) cell.push_back(px[y * RASTER_W + x]);
    return cell;
  };
  auto at_end = dps_cell(1000.0f, 900.0f);
  EXPECT_EQ(at_end, dps_cell(0.0f, 0.0f));
  EXPECT_NE(at_end, dps_cell(1000.0f, 890.0f));  // 100/s
}

// ---- READY -------------------------------------------------------------------------

TEST(run_overlays, ready_counts_three_two_one) {
  const u32 ticks[] = {0, 19, 20, 39, 40, 59, 60, 0xFFFFFFFFu};
  const i32 digits[] = {3, 3, 2, 2, 1, 1, 1, 1};
  for (u32 i = 0; i < 8; i++) EXPECT_EQ(ready_number(ticks[i]), digits[i]) << "tick " << ticks[i];
}

// Over the level-up and chest pages the digit stands in the top right
// corner alone; over the playfield it is centred above the player, with the
// ring round the player.
TEST(run_overlays, ready_corner_over_offer_pages_centre_over_the_playfield) {
  auto g = overlay_run();
  page_frame f;
  struct box {
    i32 x0 = RASTER_W, y0 = RASTER_H, x1 = -1, y1 = -1;
  };
  auto ready_box = [&](u32 rmode) {
    g->rmode = rmode;
    g->page_gen++;
    g->overlay = OVERLAY_NONE;
    const u32* page = f.draw(g.get(), nullptr);
    std::vector<u32> without(page, page + RASTER_PIXELS);
    g->overlay = OVERLAY_READY;
    g->overlay_tick = 0;
    const u32* with = f.draw(g.get(), nullptr);
    box b;
    for (i32 y = 0; y < RASTER_H; y++)
      for (i32 x = 0; x < RASTER_W; x++)
        if (with[y * RASTER_W + x] != without[y * RASTER_W + x]) {
          b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    return b;
  };
  for (u32 rmode : {(u32)RMODE_LEVELUP, (u32)RMODE_CHEST}) {
    box b = ready_box(rmode);
    EXPECT_GE(b.x0, 540) << rmode;  // the "3" centred at (580, 70), its shadow 3 px off
    EXPECT_LE(b.x1, 625) << rmode;
    EXPECT_GE(b.y0, 30) << rmode;
    EXPECT_LE(b.y1, 110) << rmode;
    EXPECT_LT(b.x0, 580);
    EXPECT_GT(b.x1, 580);
  }
  box b = ready_box(RMODE_PLAYING);
  // The ring of radius 120 round the player and the digit above it.
  f32 px = g->x - (f32)g->cam_x, py = g->y - (f32)g->cam_y;
  EXPECT_NEAR(b.x0, px - 120.0f, 4.0f);
  EXPECT_NEAR(b.x1, px + 120.0f, 4.0f);
  EXPECT_NEAR(b.y1, py + 120.0f, 4.0f);
  EXPECT_LE(b.y0, 160 - 20);
}

// ---- Gold line ---------------------------------------------------------------------

TEST(run_overlays, gold_line_wraps_and_places_greed) {
  game_state* g = new game_state();
  std::unique_ptr<game_state> owner(g);
  struct gold_case {
    const char* name;
    u32 pickups, chests, bosses, clear, other;
    f32 greed;
    const char* line[3];
  };
  const gold_case cases[] = {
      {"no gold: greed alone", 0, 0, 0, 0, 0, 1.0f, {"greed x1.0", "", ""}},
      {"one source", 12, 0, 0, 0, 0, 1.2f, {"pickups 12, greed x1.2", "", ""}},
      {"sources skip zeros", 0, 7, 0, 0, 3, 1.5f, {"chests 7 + other 3, greed x1.5", "", ""}},
      {"the second line breaks too", 123456, 23456, 3000, 5000, 7, 2.0f,
       {"pickups 123,456 + chests 23,456", "+ bosses 3,000 + clear 5,000", "+ other 7, greed x2.0"}},
      {"greed leaves a full first line", 1111111, 2222222, 0, 0, 0, 1.0f,
       {"pickups 1,111,111 + chests 2,222,222", "greed x1.0", ""}},
      {"greed leaves a full second line", 1111111, 2222222, 3333333, 444444, 0, 1.0f,
       {"pickups 1,111,111 + chests 2,222,222", "+ bosses 3,333,333 + clear 444,444", "greed x1.0"}},
      // There is no fourth line: the third holds whatever is left.
      {"the third line is the last", 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 1.0f,
       {"pickups 4,294,967,295", "+ chests 4,294,967,295",
        "+ bosses 4,294,967,295 + clear 4,294,967,295 + other 4,294,967,295, greed x1.0"}},
  };
  char lines[GOLD_LINES][GOLD_LINE_MAX];
  for (const gold_case& c : cases) {
    g->gold_pickups = c.pickups;
    g->gold_chests = c.chests;
    g->gold_bosses = c.bosses;
    g->gold_clear = c.clear;
    g->gold_other = c.other;
    g->greed = c.greed;
    u32 n = results_gold_lines(g, lines);
    u32 want = 0;
    for (u32 i = 0; i < 3; i++) {
      EXPECT_STREQ(lines[i], c.line[i]) << c.name << " line " << i;
      want += c.line[i][0] != 0;
    }
    EXPECT_EQ(n, want) << c.name;
  }
  // The premises in this font: a line takes pieces while it stays within
  // 244 px, and greed while the line stays below 249 px.
  const i32 w = 244, greed_w = 249;
  EXPECT_LE(text_width(&font_ui, "pickups 123,456 + chests 23,456"), w);
  EXPECT_GT(text_width(&font_ui, "pickups 123,456 + chests 23,456 + bosses 3,000"), w);
  EXPECT_LE(text_width(&font_ui, "+ bosses 3,000 + clear 5,000"), w);
  EXPECT_GT(text_width(&font_ui, "+ bosses 3,000 + clear 5,000 + other 7"), w);
  EXPECT_LT(text_width(&font_ui, "+ other 7, greed x2.0"), greed_w);
  EXPECT_LE(text_width(&font_ui, "pickups 1,111,111 + chests 2,222,222"), w);
  EXPECT_GE(text_width(&font_ui, "pickups 1,111,111 + chests 2,222,222, greed x1.0"), greed_w);
  EXPECT_GT(text_width(&font_ui, "pickups 1,111,111 + chests 2,222,222 + bosses 3,333,333"), w);
  EXPECT_LE(text_width(&font_ui, "+ bosses 3,333,333 + clear 444,444"), w);
  EXPECT_GE(text_width(&font_ui, "+ bosses 3,333,333 + clear 444,444, greed x1.0"), greed_w);
  EXPECT_GT(text_width(&font_ui, "pickups 4,294,967,295 + chests 4,294,967,295"), w);
  EXPECT_GT(text_width(&font_ui, "+ chests 4,294,967,295 + bosses 4,294,967,295"), w);
}

// The gold lines on the page: one line centred on 268, two on 262 and 276,
// three on 262, 276 and 290, all at x 56 and none reaching the weapon table.
TEST(run_overlays, results_gold_lines_stand_on_their_rows) {
  auto g = overlay_run();
  g->end_cause = 1;
  g->t_end = 400.0f;
  g->res_near_n = 0;
  struct rows_case {
    u32 pickups, chests, bosses, clear, other;
    f32 greed;
    const char* line[3];
    i32 centre[3];
  };
  const rows_case cases[] = {
      {0, 7, 0, 0, 3, 1.5f, {"chests 7 + other 3, greed x1.5", nullptr, nullptr}, {268}},
      {1111111, 2222222, 0, 0, 0, 1.0f, {"pickups 1,111,111 + chests 2,222,222", "greed x1.0", nullptr}, {262, 276}},
      {123456, 23456, 3000, 5000, 7, 2.0f,
       {"pickups 123,456 + chests 23,456", "+ bosses 3,000 + clear 5,000", "+ other 7, greed x2.0"},
       {262, 276, 290}},
  };
  const u32 muted = 0x968EC8;
  for (const rows_case& c : cases) {
    g->gold_pickups = c.pickups;
    g->gold_chests = c.chests;
    g->gold_bosses = c.bosses;
    g->gold_clear = c.clear;
    g->gold_other = c.other;
    g->greed = c.greed;
    to_results(g.get(), 60);
    page_frame f;
    const u32* frame = f.draw(g.get(), nullptr);
    std::vector<u32> want(RASTER_PIXELS, 0u);
    raster_set_target(want.data());
    draw_text(&font_heading, 56, 128 + 26 * 4, "ORB", muted, 255);  // the last stat label reaches into the band
    for (u32 i = 0; i < 3 && c.line[i]; i++)
      draw_text(&font_ui, 56, centred_text_top(&font_ui, c.centre[i]), c.line[i], muted, 255);
    raster_set_target(nullptr);
    // Below the table's three rows and above the seed line, the muted colour
    // is where the ORB label and the gold lines put it, and nowhere else.
    i32 missing = 0, extra = 0, right = 0;
    for (i32 y = 240; y < 320; y++)
      for (i32 x = 0; x < RASTER_W; x++) {
        bool got = (frame[y * RASTER_W + x] & 0xFFFFFFu) == muted, expect = want[y * RASTER_W + x] == muted;
        missing += expect && !got;
        extra += got && !expect;
        if (got) right = std::max(right, x);
      }
    EXPECT_EQ(missing, 0) << c.line[0];
    EXPECT_EQ(extra, 0) << c.line[0];
    EXPECT_LT(right, 56 + 244) << c.line[0];
  }
}

// ---- Pause page ---------------------------------------------------------------------

// The page is its layer, the four rows and the clock line, nothing else:
// the whole frame is compared with one drawn from the layer by hand.
TEST(run_overlays, pause_page_rows_and_clock_line) {
  auto g = overlay_run();
  pause_it(g.get());
  page_frame f;
  frame_stats with_battery = {};
  with_battery.battery = 12;
  with_battery.clock = "21:05";
  frame_stats no_battery = with_battery;
  no_battery.battery = -1;
  frame_stats no_clock = with_battery;
  no_clock.clock = nullptr;
  struct pause_case {
    const char* name;
    i32 sel;
    u32 abandon_ask, cleared, stress, pin;
    const frame_stats* stats;
    const char* row3;
    bool save_enabled;
    const char* clock;
    i32 clock_y;
  };
  const pause_case cases[] = {
      {"resume selected", 0, 0, 0, 0, 0, &with_battery, "ABANDON RUN", true, "BAT 12%   21:05", 428},
      {"asking to abandon", 3, 1, 0, 0, 0, &no_battery, "ABANDON?  A yes  B no", true, "21:05", 428},
      {"night cleared", 2, 0, 1, 0, 0, &no_clock, "END RUN", true, "BAT 12%   --:--", 428},
      {"no stats, pinned panel shown", 1, 0, 0, 0, 5, nullptr, "ABANDON RUN", true, "--:--", 116},
      {"stress run hides the pin", 1, 0, 0, 1, 5, &with_battery, "ABANDON RUN", false, "BAT 12%   21:05", 428},
      {"pin out of range", 0, 0, 0, 0, 31, &with_battery, "ABANDON RUN", true, "BAT 12%   21:05", 428},
  };
  std::vector<u32> expect(RASTER_PIXELS);
  for (const pause_case& c : cases) {
    g->pause_sel = c.sel;
    g->abandon_ask = c.abandon_ask;
    g->cleared = c.cleared;
    g->stress = c.stress;
    g->meta.ach_pin = c.pin;
    g->pause_gen++;
    const u32* px = f.draw(g.get(), c.stats);
    std::memcpy(expect.data(), f.cache->pause_layer, expect.size() * sizeof(u32));
    raster_set_target(expect.data());
    const char* labels[4] = {"RESUME", "OPTIONS", "SAVE & QUIT", c.row3};
    for (i32 i = 0; i < 4; i++) {
      i32 y = 170 + 36 * i;
      if (i == c.sel) draw_caption_pill(170, y, labels[i]);
      else draw_text_centered(&font_heading, 170, y, labels[i], i == 2 && !c.save_enabled ? 0x5A5280 : 0xC9C2FF, 255);
    }
    draw_text_centered(&font_ui, 320, c.clock_y, c.clock, 0x968EC8, 255);
    raster_set_target(nullptr);
    EXPECT_EQ(std::memcmp(px, expect.data(), expect.size() * sizeof(u32)), 0) << c.name;
  }
}

// ---- Golden frames ---------------------------------------------------------------------

TEST(run_overlays_golden, paused) {
  auto g = overlay_run();
  g->meta.ach_pin = 2;  // WARDEN FALLS, active in this run
  g->pause_sel = 1;
  g->kills = 1234;
  g->gold = 56789;
  pause_it(g.get());
  frame_stats s = {};
  s.battery = 87;
  s.clock = "23:41";
  page_frame f;
  EXPECT_TRUE(golden_match("pause_pinned", f.draw(g.get(), &s)));
}

TEST(run_overlays_golden, results_with_achievements) {
  auto g = overlay_run();
  g->end_cause = 3;
  g->t_end = 900.0f;
  g->weapon_slot[3].id = IT_HALO;  // taken at the very end: 0/s
  g->weapon_slot[3].level = 1;
  g->weapon_slot[3].got_t = 900.0f;
  g->kills = 4321;
  g->gold = 4094;
  g->gold_pickups = 1234;
  g->gold_chests = 560;
  g->gold_bosses = 300;
  g->gold_clear = 2000;
  g->greed = 1.2f;
  g->res_ach = 1u << 1 | 1u << 12 | 1u << 29;
  g->res_near_n = 3;
  g->res_near0 = 3;  // DEEP NIGHT, a time: 6:52/10:00
  g->res_near1 = 7;  // THOUSAND, a count: 734/1,000
  g->res_near2 = 14;
  const u32 values[3] = {412, 734, 1}, targets[3] = {600, 1000, 3};
  std::memcpy(g->res_near0_v, values, sizeof values);
  std::memcpy(g->res_near0_max, targets, sizeof targets);
  g->save_failed = 1;
  to_results(g.get(), 60);  // the first banner, fully shown
  page_frame f;
  EXPECT_TRUE(golden_match("results_dawn_achievements", f.draw(g.get(), nullptr)));
}

TEST(run_overlays_golden, ready_countdown) {
  auto g = overlay_run();
  g->overlay = OVERLAY_READY;
  g->overlay_tick = 20;
  page_frame f;
  EXPECT_TRUE(golden_match("ready_two", f.draw(g.get(), nullptr)));
}

TEST(run_overlays_golden, build_view) {
  auto g = overlay_run();
  g->build_view = 1;
  g->weapon_slot[3].id = IT_HALO;  // just taken: 0/s
  g->weapon_slot[3].level = 1;
  g->weapon_slot[3].got_t = g->t;
  page_frame f;
  EXPECT_TRUE(golden_match("build_view_loadout", f.draw(g.get(), nullptr)));
}
