// The HUD top bar's texts and bars, and golden frames of the HUD over a run
// and of the perf overlay in its layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/loadout.h"
#include "platform/font.h"
#include "platform/frame_types.h"
#include "render/frame_dispatch.h"
#include "render/hud_top_bar.h"
#include "render/perf_overlay.h"
#include "render/screen_cache.h"
#include "tests/golden.h"
#include "tests/playfield_fixture.h"
#include "tests/raster_canvas.h"

namespace {

// Returns a fresh state put through blank_run; each test owns its own, so fields one test sets
// never reach another test.
std::unique_ptr<game_state> blank() {
  std::unique_ptr<game_state> g(new game_state());
  blank_run(g.get());
  return g;
}

// The cache is made once and kept for the whole process. Each call refills it with
// screen_cache_update from a fresh blank run whose state is freed on return, so the tests that
// share it draw with their own blank() state.
screen_cache* built_cache() {
  static screen_cache* c = new screen_cache();
  std::unique_ptr<game_state> g(new game_state());
  blank_run(g.get());
  screen_cache_update(g.get(), c);
  return c;
}

}  // namespace

// Each row fixes the inputs of the three text functions and the text and colour each must give. HP
// below one shows 1, but 24.9 shows 24. 25 of 100 stays white while 24.9 turns 0xFF8A9A. 599.9 s
// reads 9:59, and the clock turns 0xFF3040 between 869.9 and 870. In QUICK mode (run_mode 1) the
// clock shows t but takes its colour from tl, so t 435.5 with tl 871 is a red 7:15. Negative time
// reads 0:00.
TEST(hud, texts_table) {
  struct text_case {
    const char* name;
    f32 hp, hp_max;
    u32 run_mode;
    f32 t, tl;
    i32 battery;
    u32 kills;
    const char* hp_text;
    u32 hp_colour;
    const char* clock;
    u32 clock_colour;
    const char* left;
    u32 left_colour;
  };
  // The left text is the kill count with thousands commas unless the battery is 14 or below:
  // battery 15 still shows K 37, 14 shows BAT 14%, and every row with -1 shows kills.
  const text_case cases[] = {
      {"hp below one shows 1", 0.4f, 100, 0, 0, 0, -1, 0, "1/100", 0xFF8A9A, "0:00", 0xFFFFFF, "K 0", 0xC9C2FF},
      {"hp 0", 0, 100, 0, 61, 61, 15, 37, "0/100", 0xFF8A9A, "1:01", 0xFFFFFF, "K 37", 0xC9C2FF},
      {"a quarter is not low", 25, 100, 0, 599.9f, 599.9f, 14, 5, "25/100", 0xFFFFFF, "9:59", 0xFFFFFF, "BAT 14%",
       0xFF5A5A},
      {"below a quarter", 24.9f, 100, 0, 869.9f, 869.9f, 0, 5, "24/100", 0xFF8A9A, "14:29", 0xFFFFFF, "BAT 0%",
       0xFF5A5A},
      {"late clock", 120.7f, 140.9f, 0, 870, 870, 100, 1234567, "120/140", 0xFFFFFF, "14:30", 0xFF3040, "K 1,234,567",
       0xC9C2FF},
      {"QUICK shows t, red by tl", 50, 100, 1, 435.5f, 871, -1, 1000, "50/100", 0xFFFFFF, "7:15", 0xFF3040, "K 1,000",
       0xC9C2FF},
      {"QUICK early", 50, 100, 1, 75.9f, 151.8f, -1, 0, "50/100", 0xFFFFFF, "1:15", 0xFFFFFF, "K 0", 0xC9C2FF},
      {"negative time", 50, 100, 0, -3, -3, -1, 0, "50/100", 0xFFFFFF, "0:00", 0xFFFFFF, "K 0", 0xC9C2FF},
  };
  // One state serves every row; each row writes the same six fields, so nothing one row sets is
  // left over for the next.
  auto g = blank();
  for (const text_case& c : cases) {
    g->hp = c.hp;
    g->hp_max = c.hp_max;
    g->run_mode = c.run_mode;
    g->t = c.t;
    g->tl = c.tl;
    g->kills = c.kills;
    // Forty bytes hold the longest text here, K 1,234,567, and sizeof out passes that capacity to
    // each call.
    char out[40];
    // Each function writes its text into out and returns its colour, so each text is checked
    // before the next call reuses out.
    EXPECT_EQ(hud_hp_text(g.get(), out, sizeof out), c.hp_colour) << c.name;
    EXPECT_STREQ(out, c.hp_text) << c.name;
    EXPECT_EQ(hud_clock_text(g.get(), out, sizeof out), c.clock_colour) << c.name;
    EXPECT_STREQ(out, c.clock) << c.name;
    EXPECT_EQ(hud_left_text(g.get(), c.battery, out, sizeof out), c.left_colour) << c.name;
    EXPECT_STREQ(out, c.left) << c.name;
  }
}

// Row 36 of the XP bar: cyan up to the fraction, a white tip while the XP
// pulse runs, all white while the level flashes.
TEST(hud, xp_bar_row_36) {
  // A column in the white range is white even when it is also below cyan_to; any column in neither
  // range must be 0.
  struct bar_case {
    f32 xp_disp;
    u32 pulse, flash;
    i32 cyan_to;   // columns [0, cyan_to) cyan
    i32 white_from, white_to;
  };
  // Worked rows: 0.5 fills 320 of 640 columns, 1.7 clamps at 640, and -0.5 or NaN fill none. With
  // the pulse, 0.5 ends cyan at 317 and whitens 317 to 320, a three-column tip at the end of the
  // fill. At 0.003 the fill rounds to nothing, yet the tip still covers columns 0 to 3. The flash
  // whitens all 640 columns even at 0 XP.
  const bar_case cases[] = {
      {0.0f, 0, 0, 0, 0, 0},     {0.5f, 0, 0, 320, 0, 0},   {1.0f, 0, 0, 640, 0, 0},  {1.7f, 0, 0, 640, 0, 0},
      {-0.5f, 1, 0, 0, 0, 0},    {NAN, 0, 0, 0, 0, 0},      {0.5f, 1, 0, 317, 317, 320}, {0.003f, 1, 0, 0, 0, 3},
      {0.0f, 0, 1, 0, 0, 640},
  };
  screen_cache* sc = built_cache();
  auto g = blank();
  for (const bar_case& b : cases) {
    // A fresh canvas per row, which the draw below lands in, so no pixel of one row survives into
    // the next.
    canvas c;
    g->xp_disp = b.xp_disp;
    g->xp_pulse = b.pulse;
    g->level_flash = b.flash;
    draw_hud_top_bar(g.get(), sc, -1);
    // Every column is checked, so the bar must leave row 36 black beyond its fill; ASSERT stops
    // the row at the first wrong column instead of reporting hundreds.
    for (int x = 0; x < RASTER_W; x++) {
      u32 want = 0;
      if (x < b.cyan_to) want = 0x37E0FF;
      if (x >= b.white_from && x < b.white_to) want = 0xFFFFFF;
      ASSERT_EQ(c.at(x, 36), want) << b.xp_disp << " pulse " << b.pulse << " x " << x;
    }
  }
}

// The NOVA pips: full, the newest white while the pulse runs, empty; the
// meter in the first empty pip from 80 on.
TEST(hud, nova_pips_and_meter) {
  struct pip_case {
    i32 charges, meter;
    u32 pulse;
    u32 centre0, centre1;  // pixel (306, 26) and (334, 26)
  };
  // With no charge both pips stay empty 0x3A3160 while the meter is at 79, and 400 lights the
  // first as 0x6A5C90. With one charge the meter moves to the second pip. The pulse whitens pip 0
  // at one charge and pip 1 at two. At two charges a meter of 800 shows in neither pip.
  const pip_case cases[] = {
      {0, 0, 0, 0x3A3160, 0x3A3160},   {0, 79, 0, 0x3A3160, 0x3A3160}, {0, 400, 0, 0x6A5C90, 0x3A3160},
      {1, 400, 0, 0xD9B8FF, 0x6A5C90}, {1, 0, 1, 0xFFFFFF, 0x3A3160},  {2, 800, 1, 0xD9B8FF, 0xFFFFFF},
      {2, 800, 0, 0xD9B8FF, 0xD9B8FF},
  };
  screen_cache* sc = built_cache();
  auto g = blank();
  for (const pip_case& p : cases) {
    canvas c;
    g->charges = p.charges;
    g->meter = p.meter;
    g->nova_pulse = p.pulse;
    draw_hud_top_bar(g.get(), sc, -1);
    EXPECT_EQ(c.at(306, 26), p.centre0) << p.charges << " " << p.meter;
    EXPECT_EQ(c.at(334, 26), p.centre1) << p.charges << " " << p.meter;
  }
}

// Where the perf overlay goes on each page that has no golden frame: the
// overlay over a blank canvas must equal its lines drawn where they belong.
TEST(hud, perf_overlay_places) {
  // How each expected line is anchored: its left edge, centre or right edge, matching draw_text,
  // draw_text_centered and draw_text_right.
  enum place { LEFT, CENTRED, RIGHT };
  struct line {
    place how;
    i32 x, y;
    const char* text;
  };
  // A one-line layout fills its second slot with an empty text at 0, 0.
  struct place_case {
    const char* name;
    u32 screen, overlay, rmode, stress, pin;
    bool null_stats;
    line lines[2];
  };
  // The line these stats give: 59.6 fps rounds to 60, 4.23 and 7.91 ms to one decimal, and 2.345
  // ms to two; a0 is the same line with no stats.
  const char* a = "60 FPS  render 4.2/7.9 ms  ops 0k  logic 2.35ms";
  const char* a0 = "0 FPS  render 0.0/0.0 ms  ops 0k  logic 0.00ms";
  // Title and chest put the line at 14, 46, level-up at 14, 422, results at 56, 440, and shop and
  // options right-aligned to 626, 12. Paused with pin 30 centres it at 320, 432. Pin 31 splits it
  // in two at y 330 and 348, and a stress run splits it even with pin 3.
  const place_case cases[] = {
      {"title", 0, 0, 0, 0, 0, false, {{LEFT, 14, 46, a}, {LEFT, 0, 0, ""}}},
      {"shop", 3, 0, 0, 0, 0, false, {{RIGHT, 626, 12, a}, {LEFT, 0, 0, ""}}},
      {"options in a run", 1, 3, 0, 0, 0, true, {{RIGHT, 626, 12, a0}, {LEFT, 0, 0, ""}}},
      {"level-up", 1, 0, 2, 0, 0, false, {{LEFT, 14, 422, a}, {LEFT, 0, 0, ""}}},
      {"chest", 1, 0, 5, 0, 0, false, {{LEFT, 14, 46, a}, {LEFT, 0, 0, ""}}},
      {"results", 1, 0, 4, 0, 0, false, {{LEFT, 56, 440, a}, {LEFT, 0, 0, ""}}},
      {"paused with a pin", 1, 1, 0, 0, 30, false, {{CENTRED, 320, 432, a}, {LEFT, 0, 0, ""}}},
      {"paused, pin out of range", 1, 1, 0, 0, 31, false,
       {{LEFT, 14, 330, "60 FPS  render 4.2/7.9 ms"}, {LEFT, 14, 348, "ops 0k  logic 2.35ms"}}},
      {"paused in a stress run", 1, 1, 0, 1, 3, true,
       {{LEFT, 14, 330, "0 FPS  render 0.0/0.0 ms"}, {LEFT, 14, 348, "ops 0k  logic 0.00ms"}}},
  };
  frame_stats s = {};
  s.battery = -1;
  s.fps = 59.6f;
  s.render_ms = 4.23f;
  s.render_peak_ms = 7.91f;
  s.logic_ms = 2.345f;
  auto g = blank();
  for (const place_case& p : cases) {
    g->screen = p.screen;
    g->overlay = p.overlay;
    g->rmode = p.rmode;
    g->stress = p.stress;
    g->meta.ach_pin = p.pin;
    // The expected pixels are drawn on a first canvas and copied out before got is made, since the
    // overlay draw below goes into got.
    canvas want;
    for (const line& l : p.lines) {
      if (l.how == LEFT) draw_text(&font_ui, l.x, l.y, l.text, 0x9F98D0, 255);
      else if (l.how == CENTRED) draw_text_centered(&font_ui, l.x, l.y, l.text, 0x9F98D0, 255);
      else draw_text_right(&font_ui, l.x, l.y, l.text, 0x9F98D0, 255);
    }
    std::vector<u32> expected = want.px;
    canvas got;
    draw_perf_overlay(g.get(), p.null_stats ? nullptr : &s);
    // The whole canvas is compared, so the overlay may draw nothing beyond its text lines.
    EXPECT_TRUE(got.px == expected) << p.name;
  }
}

// ---- Golden frames -------------------------------------------------------------------

namespace {

// A run of the first night 40 s in, with gold, NEW GAME + 2, a pinned
// achievement, an evolution flash on the first weapon and a charged meter.
std::unique_ptr<game_state> hud_run() {
  std::unique_ptr<game_state> g(new game_state());
  game_init(g.get(), nullptr, START_NO_SAVE | START_ALL_NIGHTS);
  start_run_from_charsel(g.get(), 0x600DF00Du, 0, RUN_STANDARD, 0);
  static const u32 sides[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN, KEY_BIT_LEFT, KEY_BIT_UP};
  frame_info info = {};
  // 40 * 60 = 2,400 steps; the held direction turns right, down, left, up, changing every 120
  // steps.
  for (u32 i = 0; i < 40 * 60; i++) {
    u32 held = sides[(i / 120) % 4];
    // On a level-up or chest page, A is pressed every 20th step to get through it. Shift binds
    // tighter than |, so the pressed bits sit 16 above the held bits.
    u32 pressed = g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST ? (i % 20 == 0 ? KEY_BIT_A : 0u) : 0u;
    game_step(g.get(), &info, held | pressed << 16);
  }
  // Set after the steps, so the golden shows these values whatever the run left.
  g->gold = 12345;
  g->ng_plus = 2;
  g->meta.ach_pin = 3;
  g->evo_flash[0] = 4;
  g->charges = 1;
  g->meter = 560;
  g->hp = 21.0f;
  return g;
}

// Owns a cache and a back buffer. draw refreshes the cache from the state, draws the whole frame
// into back and returns it; the pointer stays valid while the struct lives, until the next draw
// overwrites it.
struct golden_frame {
  std::unique_ptr<screen_cache> cache{new screen_cache()};
  std::vector<u32> back = std::vector<u32>(RASTER_PIXELS, 0u);
  const u32* draw(const game_state* g, const frame_stats* stats) {
    screen_cache_update(g, cache.get());
    // Zeroed after the update, so the frame is drawn with peak_guard at 0 whatever the update left
    // in it.
    cache->peak_guard = 0;
    draw_frame(g, cache.get(), stats, back.data());
    raster_set_target(nullptr);
    return back.data();
  }
};

// Fixed battery, clock and timings, so the goldens do not depend on the machine or the hour.
frame_stats fixed_stats() {
  frame_stats s = {};
  s.battery = 12;
  s.clock = "21:05";
  s.fps = 59.6f;
  s.render_ms = 4.23f;
  s.render_peak_ms = 7.91f;
  s.present_ms = 1.12f;
  s.lod = 1;
  s.logic_ms = 2.345f;
  return s;
}

}  // namespace

TEST(hud_golden, hud_over_a_run) {
  auto g = hud_run();
  // The scripted presses must have left every page, else the golden would not show the playfield.
  ASSERT_EQ(g->rmode, (u32)RMODE_PLAYING);
  golden_frame f;
  frame_stats s = fixed_stats();
  EXPECT_TRUE(golden_match("hud_over_a_run", f.draw(g.get(), &s)));
}

// One state is drawn three times, each change adding to the last. First the playfield with perf
// on, then under the options overlay, then paused in a stress run with no stats. The last is the
// layout the place test covers as zeros on two lines.
TEST(hud_golden, perf_overlay_layouts) {
  auto g = hud_run();
  g->perf = 1;
  frame_stats s = fixed_stats();
  golden_frame f;
  EXPECT_TRUE(golden_match("perf_overlay_playfield", f.draw(g.get(), &s)));
  g->overlay = OVERLAY_OPTIONS;
  EXPECT_TRUE(golden_match("perf_overlay_menu", f.draw(g.get(), &s)));
  g->overlay = OVERLAY_PAUSED;
  g->stress = 1;
  EXPECT_TRUE(golden_match("perf_overlay_paused", f.draw(g.get(), nullptr)));
}
