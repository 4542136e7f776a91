// The OPTIONS page and its two other faces: which face a frame shows, the
// option values (a damaged stored value shows as 0), the dimmed rows of a
// run, the audio page's five-row window with its sliders, the comets the
// ABOUT page walks, the ABOUT page's QR symbol read back by a scanner, and
// golden frames of every face.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_settings.h"
#include "game/game_flow.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/options_pages.h"
#include "render/qr_matrices.h"
#include "render/screen_cache.h"
#include "tests/golden.h"
#include "tests/playfield_fixture.h"
#include "tests/qr_scan.h"

namespace {

struct options_fixture {
  std::unique_ptr<game_state> owner{new game_state()};
  game_state* g = owner.get();
  std::unique_ptr<screen_cache> cache{new screen_cache()};
  screen_cache* c = cache.get();
  std::vector<u32> back = std::vector<u32>(RASTER_PIXELS, 0u);

  explicit options_fixture(bool in_run = false) {
    game_init(g, nullptr, START_NO_SAVE | START_ALL_NIGHTS);
    if (in_run) {
      start_run_from_charsel(g, 0x5EED, 0, RUN_STANDARD, 0);
      step_ticks(g, 120, 0);
      g->overlay = OVERLAY_OPTIONS;
    } else {
      g->screen = SCREEN_OPTIONS;
    }
    g->opt_sel = 0;
    g->opt_confirm = 0;
    g->menu_gen++;
    audio_settings_test_reset();
  }
  ~options_fixture() {
    audio_settings_test_reset();
    raster_set_target(nullptr);
  }
  const std::vector<u32>& draw() {
    screen_cache_update(g, c);
    draw_frame(g, c, nullptr, back.data());
    return back;
  }
  // The menu layer with one face drawn straight over it.
  std::vector<u32> face(void (*paint)(const game_state*)) {
    screen_cache_update(g, c);
    std::vector<u32> out(c->menu_layer, c->menu_layer + RASTER_PIXELS);
    raster_set_target(out.data());
    paint(g);
    raster_set_target(nullptr);
    return out;
  }
  u32 at(i32 x, i32 y) const { return back[(size_t)(y * RASTER_W + x)] & 0xFFFFFFu; }
  u32 layer_at(i32 x, i32 y) const { return c->menu_layer[y * RASTER_W + x] & 0xFFFFFFu; }
};

void open_audio_row(i32 row) {
  audio_screen_open();
  for (i32 i = 0; i < row; i++) audio_screen_input(0, 1, 0);
  ASSERT_EQ(audio_screen_row(), row);
}

bool same(const std::vector<u32>& a, const std::vector<u32>& b) {
  return std::memcmp(a.data(), b.data(), a.size() * sizeof(u32)) == 0;
}

}  // namespace

// The audio page, while open, wins over ABOUT; ABOUT needs row 9 with a
// confirmation; otherwise the option rows.
TEST(options_pages, face_chosen_by_audio_page_then_about) {
  options_fixture f;
  struct face_case {
    bool audio_open;
    i32 sel;
    u32 confirm;
    void (*face)(const game_state*);
  };
  const face_case cases[] = {
      {true, 9, 1, [](const game_state*) { draw_audio_page(); }},
      {true, 0, 0, [](const game_state*) { draw_audio_page(); }},
      {false, 9, 1, draw_about_page},
      {false, 9, 0, draw_option_rows},
      {false, 6, 1, draw_option_rows},
      {false, 0, 0, draw_option_rows},
  };
  for (const face_case& k : cases) {
    if (k.audio_open) audio_screen_open();
    else audio_settings_test_page(0);
    f.g->opt_sel = k.sel;
    f.g->opt_confirm = k.confirm;
    f.g->tick = 77;
    std::vector<u32> want = f.face(k.face);
    EXPECT_TRUE(same(f.draw(), want)) << k.audio_open << " " << k.sel << " " << k.confirm;
  }
}

// Values above 2 show the text of 0, on every option row; a real value of 2
// does not.
TEST(options_pages, stored_value_above_two_shows_as_zero) {
  for (bool in_run : {false, true}) {
    options_fixture f(in_run);
    for (u32 row = 0; row <= OPT_CPU_BOOST; row++) {
      f.g->opt_sel = (i32)row;
      f.g->meta.opt[row] = 0;
      std::vector<u32> zero = f.draw();
      for (u32 v : {3u, 7u, 0xFFFFFFFFu}) {
        f.g->meta.opt[row] = v;
        EXPECT_TRUE(same(f.draw(), zero)) << "row " << row << " value " << v << " run " << in_run;
      }
      f.g->meta.opt[row] = 1;
      if (!(in_run && row == OPT_AUTO_NOVA)) {
        EXPECT_FALSE(same(f.draw(), zero)) << "row " << row;
      }
      f.g->meta.opt[row] = 0;
    }
  }
}

// In a run AUTO NOVA and RESET PROGRESS cannot be chosen: selected, their bar
// is drawn at alpha 35 instead of 70.
TEST(options_pages, rows_disabled_in_a_run_get_the_dim_bar) {
  struct bar_case {
    bool in_run;
    i32 row;
    i32 alpha;
  };
  const bar_case cases[] = {{false, 4, 70}, {true, 4, 35}, {false, 6, 70}, {true, 6, 35}, {true, 5, 70}, {true, 9, 70}};
  for (const bar_case& k : cases) {
    options_fixture f(k.in_run);
    f.g->opt_sel = k.row;
    f.draw();
    const i32 y = 92 + 32 * k.row - 14;  // inside the bar, above the label's capitals
    u32 w = (u32)k.alpha + (u32)(k.alpha >> 7);
    EXPECT_EQ(f.at(300, y), raster_blend(f.layer_at(300, y), 0x37E0FF, w)) << k.in_run << " row " << k.row;
  }
}

// Five rows at most: the window starts two above the selection and stops at
// the last five, whatever the selection.
TEST(options_pages, audio_page_window_follows_the_selected_row) {
  struct window_case {
    i32 row, first;
  };
  const window_case windows[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {9, 7}, {10, 8}, {11, 9}, {12, 9}, {13, 9}};
  for (const window_case& k : windows) EXPECT_EQ(audio_page_first_row(k.row, 14), k.first) << k.row;
  EXPECT_EQ(audio_page_first_row(2, 4), 0);  // fewer rows than the window

  // Drawn: the selected row's marker, and a slider on the volume rows (0..2
  // and the event rows 7..12) filled in the unselected colour.
  const bool volume[14] = {true, true, true, false, false, false, false, true, true, true, true, true, true, false};
  options_fixture f;
  for (i32 row : {0, 4, 10, 13}) {
    open_audio_row(row);
    f.draw();
    i32 first = audio_page_first_row(row, 14);
    for (i32 j = 0; j < 5; j++) {
      i32 k = first + j, y = 140 + 46 * j;
      bool selected = k == row;
      EXPECT_EQ(f.at(26, y) == 0x37E0FFu, selected) << "row " << row << " shows " << k;
      u32 fill = f.at(400, y);
      if (volume[k]) {
        EXPECT_EQ(fill, selected ? 0x37E0FFu : 0x8275C0u) << "row " << row << " shows " << k;
      } else {
        EXPECT_TRUE(fill != 0x37E0FFu && fill != 0x8275C0u) << "row " << row << " shows " << k;
      }
    }
    EXPECT_NE(f.at(26, 140 + 46 * 5), 0x37E0FFu);  // no sixth row
  }
}

// The comets walked at a tick are exactly those alive: comet e lives from
// tick 42 e - 252 to 42 e + 39; seven at most, however late.
TEST(options_pages, about_comets_are_those_alive) {
  for (u32 tick : {0u, 1u, 39u, 40u, 41u, 42u, 81u, 82u, 300u, 123457u, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    i64 first, last;
    about_comet_span(tick, &first, &last);
    auto alive = [&](i64 e) { return e >= 1 && 42 * e - 252 <= (i64)tick && (i64)tick <= 42 * e + 39; };
    EXPECT_LE(last - first + 1, 7) << tick;
    for (i64 e = first; e <= last; e++) EXPECT_TRUE(alive(e)) << tick << " comet " << e;
    EXPECT_FALSE(alive(first - 1)) << tick;
    EXPECT_FALSE(alive(last + 1)) << tick;
  }
}

// The ABOUT page's symbol sits at (190, 108) with its finder corner at
// (218, 136), over whatever the light, the comets and the ring drew, and a
// scanner reads the address the page shows, at any moment of the animation.
TEST(options_pages, about_qr_scans_as_the_shown_address) {
  options_fixture f;
  f.g->opt_sel = 9;
  f.g->opt_confirm = 1;
  for (u32 tick : {0u, 30u, 48u, 150u, 299u, 0xFFFFFFFFu}) {
    f.g->tick = tick;
    f.draw();
    EXPECT_EQ(f.at(190, 108), 0xFFFFFFu) << tick;
    EXPECT_EQ(f.at(448, 366), 0xFFFFFFu) << tick;
    EXPECT_EQ(f.at(218, 136), 0x101820u) << tick;
  }
  QR_SCAN_OR_SKIP();
  for (u32 tick : {0u, 30u, 48u, 150u, 299u}) {
    f.g->tick = tick;
    f.draw();
    std::string text;
    ASSERT_TRUE(qr_scan(f.back.data(), &text)) << "tick " << tick << ": " << text;
    EXPECT_EQ(text, qr_address) << tick;
  }
}

// Every face as a reviewed picture.
TEST(options_pages, golden_frames) {
  struct golden_case {
    const char* name;
    bool in_run;
    i32 sel;
    u32 confirm;
    i32 audio_row;  // -1: the audio page closed
    bool audio_confirm;
    u32 tick;
  };
  const golden_case cases[] = {
      {"options_title_audio_row", false, 7, 0, -1, false, 0},
      {"options_reset_confirm", false, 6, 2, -1, false, 0},
      {"options_run_auto_nova", true, 4, 0, -1, false, 0},
      {"audio_page_row0", false, 7, 0, 0, false, 0},
      {"audio_page_restore_confirm", false, 7, 0, 13, true, 0},
      {"about_tick0", false, 9, 1, -1, false, 0},
      {"about_tick30", false, 9, 1, -1, false, 30},
      {"about_tick48", false, 9, 1, -1, false, 48},
  };
  for (const golden_case& k : cases) {
    options_fixture f(k.in_run);
    f.g->opt_sel = k.sel;
    f.g->opt_confirm = k.confirm;
    if (k.audio_row >= 0) {
      open_audio_row(k.audio_row);
      if (k.audio_confirm) audio_screen_input(0, 0, KEY_BIT_A);
      ASSERT_EQ(audio_screen_confirm_pending(), k.audio_confirm ? 1 : 0);
    }
    if (!k.in_run) f.g->tick = k.tick;
    EXPECT_TRUE(golden_match(k.name, f.draw().data()));
  }
}
