#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>

#include "game/game_state.h"
#include "platform/main_loop.h"
#include "render/frame_dispatch.h"
#include "tests/loop_harness.h"
#include "tests/temp_dir.h"

namespace {

int count_of(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
  return n;
}

// The frame last drawn into the loop's back buffer.
std::vector<uint32_t> drawn_frame() {
  const uint32_t* back = main_loop_back_buffer();
  return std::vector<uint32_t>(back, back + 640 * 480);
}

// Pixels of a page that differ from the drawn frame turned by 180 degrees,
// each channel put where the framebuffer's layout wants it (the bits of no
// channel set).
int turned_mismatches(const loop_harness* view, int page, const std::vector<uint32_t>& drawn, uint32_t r_at = 16,
                      uint32_t g_at = 8, uint32_t b_at = 0) {
  uint32_t unused = ~(0xFFu << r_at | 0xFFu << g_at | 0xFFu << b_at);
  int bad = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      uint32_t rgb = drawn[(size_t)(479 - y) * 640 + (size_t)(639 - x)];
      uint32_t want = ((rgb >> 16) & 0xFF) << r_at | ((rgb >> 8) & 0xFF) << g_at | (rgb & 0xFF) << b_at | unused;
      bad += loop_fb_pixel(view, page, x, y) != want;
    }
  return bad;
}

TEST(frame_loop, runs_scripted_frames_and_shuts_down_in_order_on_menu) {
  loop_harness h;
  // Taps and holds across the run, then MENU at frame 130.
  h.events[3] = {{KEY_DOWN, 1}, {KEY_DOWN, 0}};
  h.events[10] = {{KEY_SPACE, 1}};
  h.events[40] = {{KEY_SPACE, 0}};
  h.events[80] = {{KEY_LEFTCTRL, 1}, {KEY_LEFTCTRL, 0}};
  h.events[130] = {{KEY_ESC, 1}};
  std::vector<uint32_t> shown;
  h.on_frame = [&](int f) {
    if (f == 60) shown.push_back(game_record.tick);
  };
  loop_run(&h);
  EXPECT_EQ(h.exit_status, 0);
  EXPECT_EQ(h.frames, 130);
  EXPECT_EQ(game_record.tick, 130u);  // MENU ends frame 130 before the game is stepped
  EXPECT_EQ(shown, std::vector<uint32_t>{60});
  EXPECT_NE(h.out.find("kolvarine v1.0.1 build 2796338494 sat_add8 uqadd8\n"), std::string::npos);
  EXPECT_NE(h.out.find("fb: 640x480 virtual 640x960 bpp 32 stride 2560 rgb offsets 16/8/0 alpha 0@0 yoffset 0\n"),
            std::string::npos);
  EXPECT_NE(h.out.find("exiting after "), std::string::npos);
  // Shut-down: the mapping cleared and shown from page 0, unmapped, then the
  // descriptors closed.
  ASSERT_GE(h.log.size(), 4u);
  std::vector<std::string> tail(h.log.end() - 4, h.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"pan 0", "munmap", "close fb", "close input"}));
  EXPECT_TRUE(std::all_of(h.fb.begin(), h.fb.end(), [](uint8_t b) { return b == 0; }));
}

TEST(frame_loop, menu_held_at_start_ends_before_any_tick) {
  loop_harness h;
  h.events[0] = {{KEY_ESC, 1}};
  loop_run(&h);
  EXPECT_EQ(h.exit_status, 0);
  EXPECT_EQ(h.frames, 0);
  EXPECT_EQ(game_record.tick, 0u);
}

TEST(frame_loop, two_pages_alternate_and_a_pan_interrupted_once_is_retried) {
  for (int eintr_at : {-1, 2}) {
    loop_harness h;
    h.cfg.pan_eintr_at = eintr_at;
    h.events[6] = {{KEY_ESC, 1}};
    loop_run(&h);
    EXPECT_EQ(h.pan_offsets, (std::vector<uint32_t>{480, 0, 480, 0, 480, 0, 0})) << eintr_at;
    EXPECT_EQ(h.err.find("falling back"), std::string::npos);
  }
}

TEST(frame_loop, failed_pan_falls_back_to_the_page_on_display) {
  loop_harness h;
  h.cfg.pan_fail_at = 1;  // the first pan works (page 1 on display), the second fails
  h.events[8] = {{KEY_ESC, 1}};
  uint32_t page0 = 0, page1 = 0;
  h.on_frame = [&](int f) {
    if (f == 7) {
      page0 = loop_fb_pixel(&h, 0, 5, 5);
      page1 = loop_fb_pixel(&h, 1, 5, 5);
      // Mark both pages; the next present must land on the page on display.
      std::memset(h.fb.data(), 0x11, h.fb.size());
    }
  };
  uint32_t after1 = 0, after0 = 0, drawn = 0;
  auto first = h.on_frame;
  h.on_frame = [&](int f) {
    if (f == 8) {
      after0 = loop_fb_pixel(&h, 0, 5, 5);
      after1 = loop_fb_pixel(&h, 1, 5, 5);
      drawn = main_loop_back_buffer()[(479 - 5) * 640 + (639 - 5)];
    }
    first(f);
  };
  loop_run(&h);
  EXPECT_EQ(count_of(h.err, "FBIOPAN_DISPLAY, falling back to a single buffer"), 1);
  EXPECT_EQ(h.pan_offsets.front(), 480u);
  (void)page0;
  (void)page1;
  EXPECT_EQ(after1, 0xFF000000u | drawn);  // presented into page 1, the one showing
  EXPECT_EQ(after0, 0x11111111u);  // the hidden page is left alone
}

TEST(frame_loop, unsupported_modes_end_the_game_but_not_the_benchmark) {
  struct mode_case {
    const char* name;
    void (*apply)(loop_config*);
  };
  const mode_case cases[] = {
      {"xres", [](loop_config* c) { c->xres = 800; }},
      {"bpp", [](loop_config* c) { c->bpp = 16; }},
      {"stride not a multiple of 4", [](loop_config* c) { c->line_length = 2562; }},
      {"stride below a row", [](loop_config* c) { c->line_length = 2000; }},
      {"virtual height below a page", [](loop_config* c) { c->yres_virtual = 400; }},
      {"channel offset too high", [](loop_config* c) { c->red = 25; }},
      {"channel length", [](loop_config* c) { c->channel_length = 5; }},
  };
  for (const mode_case& m : cases) {
    loop_harness h;
    m.apply(&h.cfg);
    loop_run(&h);
    EXPECT_EQ(h.exit_status, 1) << m.name;
    EXPECT_NE(h.err.find("unsupported display mode\n"), std::string::npos) << m.name;
    EXPECT_EQ(h.frames, 0) << m.name;
  }
  loop_harness b;
  b.cfg.bpp = 16;
  b.max_frames = 1000;
  loop_run(&b, {"--bench"});
  EXPECT_EQ(b.exit_status, 0);
  EXPECT_NE(b.out.find("bench: no framebuffer, present not measured\n"), std::string::npos);
  EXPECT_EQ(b.frames, 599);  // the 600th frame ends the loop before pacing
  EXPECT_NE(b.out.find("kolvarine v1.0.1 build 2796338494 sat_add8 uqadd8 --bench\n"), std::string::npos);
}

TEST(frame_loop, missing_framebuffer_exits_1) {
  loop_harness h;
  h.cfg.no_fb = true;
  loop_run(&h);
  EXPECT_EQ(h.exit_status, 1);
  EXPECT_NE(h.err.find("open /dev/fb0"), std::string::npos);
}

TEST(frame_loop, wide_stride_writes_only_the_visible_row) {
  loop_harness h;
  h.cfg.line_length = 2688;
  h.cfg.yres_virtual = 480;
  h.events[3] = {{KEY_ESC, 1}};
  std::vector<uint8_t> snap;
  h.on_frame = [&](int f) {
    if (f == 2) snap = h.fb;
  };
  loop_run(&h);
  ASSERT_EQ(snap.size(), 480u * 2688u);
  for (int y : {0, 239, 479}) {
    EXPECT_EQ(snap[(size_t)y * 2688 + 2559], 0xFF) << y;  // top byte of the OR mask
    EXPECT_EQ(snap[(size_t)y * 2688 + 2560], 0xAB) << y;  // padding untouched
    EXPECT_EQ(snap[(size_t)y * 2688 + 2687], 0xAB) << y;
  }
  EXPECT_TRUE(h.pan_offsets.size() == 1 && h.pan_offsets[0] == 0);  // only the shut-down pan
}

// Which page the frames land in, by geometry and the offset the driver
// reports at start: with one page always page 0, inside the mapping.
TEST(frame_loop, first_page_follows_the_reported_offset_only_with_two_pages) {
  struct page_case {
    uint32_t yres_virtual, yoffset;
    int drawn;  // page that holds the first frame
  };
  const page_case cases[] = {{960, 0, 1}, {960, 480, 0}, {480, 0, 0}, {480, 480, 0}, {700, 480, 0}};
  for (const page_case& c : cases) {
    loop_harness h;
    h.cfg.yres_virtual = c.yres_virtual;
    h.cfg.yoffset = c.yoffset;
    h.events[2] = {{KEY_ESC, 1}};
    std::vector<uint8_t> snap;
    std::vector<uint32_t> drawn;
    h.on_frame = [&](int f) {
      if (f == 1) {
        snap = h.fb;
        drawn = drawn_frame();
      }
    };
    loop_run(&h);
    ASSERT_EQ(snap.size(), (size_t)c.yres_virtual * 2560) << c.yres_virtual << " " << c.yoffset;
    loop_harness view = h;
    view.fb = snap;
    EXPECT_EQ(turned_mismatches(&view, c.drawn, drawn), 0) << c.yres_virtual << " " << c.yoffset;
  }
}

TEST(frame_loop, frame_gap_stops_motor_and_injects_start_only_when_pausable) {
  // 1900 ms: nothing.
  {
    loop_harness h;
    h.gap_ms[5] = 1900;
    h.events[8] = {{KEY_ESC, 1}};
    loop_run(&h);
    EXPECT_EQ(count_of(h.out, "sleep: "), 0);
  }
  // 2100 ms on the title: one line, nothing to pause.
  {
    loop_harness h;
    h.gap_ms[5] = 2100;
    h.events[8] = {{KEY_ESC, 1}};
    loop_run(&h);
    EXPECT_EQ(count_of(h.out, "sleep: "), 1);
    EXPECT_NE(h.out.find("sleep: no SIGCONT, a 2117 ms frame gap; nothing to pause\n"), std::string::npos) << h.out;
  }
  // 2100 ms while playing: START is injected and the run pauses.
  {
    loop_harness h;
    h.gap_ms[5] = 2100;
    h.events[8] = {{KEY_ESC, 1}};
    h.on_frame = [](int f) {
      if (f == 4) {
        game_record.screen = SCREEN_RUN;
        game_record.overlay = OVERLAY_NONE;
        game_record.rmode = RMODE_PLAYING;
      }
    };
    loop_run(&h);
    EXPECT_EQ(count_of(h.out, "sleep: "), 1);
    EXPECT_NE(h.out.find("; START injected\n"), std::string::npos);
    EXPECT_EQ(game_record.overlay, (u32)OVERLAY_PAUSED);
  }
  // SIGCONT: the same, whatever the gap.
  {
    loop_harness h;
    h.events[8] = {{KEY_ESC, 1}};
    h.on_frame = [](int f) {
      if (f == 5) raise(SIGCONT);
    };
    loop_run(&h);
    EXPECT_EQ(count_of(h.out, "sleep: SIGCONT, a "), 1) << h.out;
  }
}

TEST(frame_loop, stop_signal_ends_after_the_frame) {
  loop_harness h;
  h.max_frames = 12;  // the harness raises SIGTERM at frame 12's pacing
  loop_run(&h);
  EXPECT_EQ(h.exit_status, 0);
  EXPECT_EQ(h.frames, 12);
  EXPECT_EQ(game_record.tick, 12u);
}

// The loop's level of detail: raised after 30 heavy frames in a run, held
// at 0 with its counters cleared whenever the screen is outside a run.
TEST(frame_loop, level_of_detail_follows_the_op_count_only_inside_a_run) {
  loop_harness h;
  h.events[121] = {{KEY_ESC, 1}};
  std::map<int, int32_t> seen;  // frame -> level the frame was drawn at
  h.on_frame = [&](int f) {
    seen[f - 1] = draw_frame_asked_lod;
    if (f == 40) {  // 39 heavy frames on the title, then into a run
      game_record.screen = SCREEN_RUN;
      game_record.overlay = OVERLAY_NONE;
      game_record.rmode = RMODE_PLAYING;
      game_record.god = 1;
    }
    if (f == 80) game_record.screen = SCREEN_TITLE;  // out again
    if (f == 81) game_record.screen = SCREEN_RUN;    // and back: counting starts over
  };
  draw_frame_extra_ops = 300000;
  loop_run(&h);
  draw_frame_extra_ops = 0;
  EXPECT_EQ(seen[39], 0);  // heavy frames on the title count for nothing
  EXPECT_EQ(seen[69], 0);  // frames 40..69 are the 30 heavy frames in the run
  EXPECT_EQ(seen[70], 1);
  EXPECT_EQ(seen[80], 1);  // the level follows a frame's count from the next frame on
  EXPECT_EQ(seen[81], 0);  // one frame outside a run drops it at once
  EXPECT_EQ(seen[110], 0);
  EXPECT_EQ(seen[111], 1);
}

TEST(lod, thresholds_and_hysteresis) {
  struct lod_case {
    const char* name;
    int level0;
    uint32_t ops;
    int frames;
    int level;
  };
  const lod_case cases[] = {
      {"29 frames above", 0, 230001, 29, 0},  {"30 frames above", 0, 230001, 30, 1},
      {"exactly high is not above", 0, 230000, 100, 0}, {"60 frames above", 0, 300000, 60, 2},
      {"stays at 2", 2, 300000, 100, 2},       {"119 frames below", 1, 169999, 119, 1},
      {"120 frames below", 1, 169999, 120, 0}, {"exactly low is not below", 1, 170000, 500, 1},
      {"stays at 0", 0, 0, 500, 0},
  };
  for (const lod_case& c : cases) {
    lod_state s = {c.level0, 0, 0};
    for (int i = 0; i < c.frames; i++) lod_update(&s, c.ops, 230000, 170000);
    EXPECT_EQ(s.level, c.level) << c.name;
  }
  // A frame between the marks breaks both runs.
  lod_state s = {1, 0, 0};
  for (int i = 0; i < 119; i++) lod_update(&s, 0, 230000, 170000);
  lod_update(&s, 200000, 230000, 170000);
  for (int i = 0; i < 119; i++) lod_update(&s, 0, 230000, 170000);
  EXPECT_EQ(s.level, 1);
}

}  // namespace

namespace {

// The page on display is the drawn title turned by 180 degrees, in every
// channel layout. The title is no picture that the turn maps onto itself:
// its top bar over the darkest gradient row is fixed by its colours, (11, 8,
// 31) at row 20 under 0x07061A at alpha 210 giving (7, 6, 26), and the
// bottom rows are lighter.
TEST(frame_loop, the_page_shown_is_the_frame_turned_by_180_degrees) {
  struct layout {
    uint32_t r, g, b;
  };
  for (layout l : {layout{16, 8, 0}, layout{0, 8, 16}, layout{24, 16, 8}}) {
    loop_harness h;
    h.cfg.red = l.r;
    h.cfg.green = l.g;
    h.cfg.blue = l.b;
    h.events[4] = {{KEY_ESC, 1}};
    std::vector<uint8_t> shown;
    std::vector<uint32_t> drawn;
    int page = -1;
    h.on_frame = [&](int f) {
      if (f == 3) {
        shown = h.fb;
        drawn = drawn_frame();
        page = h.pan_offsets.empty() ? 0 : (int)(h.pan_offsets.back() / 480);
      }
    };
    loop_run(&h);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(drawn[20 * 640 + 320] & 0xFFFFFFu, 0x07061Au) << l.r;
    int symmetric = 0;
    for (size_t i = 0; i < drawn.size(); i++) symmetric += drawn[i] == drawn[drawn.size() - 1 - i];
    EXPECT_LT(symmetric, 640 * 480 / 2) << l.r;
    loop_harness view = h;
    view.fb = shown;
    EXPECT_EQ(turned_mismatches(&view, page, drawn, l.r, l.g, l.b), 0) << l.r;
  }
}

}  // namespace

// The loop starts the real helper from the game directory, streams the
// rendered blocks to it and stops it at exit; the helper plays them through
// the stand-in vendor libraries, a menu sound among them.
TEST(frame_loop, streams_to_the_helper_and_stops_it_at_exit) {
  temp_dir files;
  setenv("TONEWELL_AUDIO_LIBDIR", KV_FAKE_VENDOR_DIR "/full", 1);
  setenv("FAKE_MI_PCM", files.at("pcm").c_str(), 1);
  loop_harness h;
  h.helper = KV_HELPER_PATH;
  setenv("FAKE_MI_LOG", files.at("log").c_str(), 1);
  // The helper starts in its own time: the blocks offered before it plays
  // fill the pipe and are dropped, so the menu sound waits for it.
  h.on_frame = [&](int f) {
    for (int i = 0; f == 1 && i < 2000 && count_of(read_text(files.at("log")), "MI_AO_GetMute") < 2; i++) usleep(5000);
    if (f == 1) usleep(50000);
  };
  h.events[50] = {{KEY_DOWN, 1}, {KEY_DOWN, 0}};  // a menu sound
  h.events[200] = {{KEY_ESC, 1}};
  loop_run(&h);
  unsetenv("TONEWELL_AUDIO_LIBDIR");
  unsetenv("FAKE_MI_PCM");
  unsetenv("FAKE_MI_LOG");
  EXPECT_EQ(h.exit_status, 0);
  EXPECT_EQ(count_of(h.out, "audio: Starting MI audio\n"), 1);
  EXPECT_EQ(count_of(h.err, "audio: starting helper "), 1);
  EXPECT_EQ(count_of(h.err, "audio-helper: stage"), 0) << h.err;
  EXPECT_EQ(count_of(h.err, "audio-helper: playback summary accepted_blocks="), 1) << h.err;
  EXPECT_EQ(count_of(h.err, " result=0\n"), 1);
  std::string pcm = read_text(files.at("pcm"));
  EXPECT_GT(pcm.size(), 0u);
  EXPECT_EQ(pcm.size() % 4096, 0u);
  EXPECT_NE(pcm.find_first_not_of('\0'), std::string::npos);  // the menu sound reached the device
  EXPECT_EQ(count_of(h.err, "audio-helper: first nonzero block accepted"), 1);
}
