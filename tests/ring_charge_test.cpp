// A ring left out because it cannot reach the screen still charges the
// frame's operation counter what the ring primitive would have, so the ops
// the perf overlay shows and the level of detail steers by are those of
// drawing every ring.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_queries.h"
#include "game/game_step.h"
#include "platform/frame_types.h"
#include "platform/main_loop.h"
#include "platform/raster_add.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "render/stroke_painters.h"
#include "tests/replay.h"

namespace {

struct ringcharge_case {
  const char* what;
  bool fine;  // ring_fine_in_view, else ring_in_view
  i32 thickness;
  f32 cx, cy, radius, k;
  u32 ops;  // layers x steps, worked out by hand from the ring's rule
};

// The primitive's own charge on a blank canvas.
u32 ringcharge_primitive_ops(bool fine, i32 thickness, f32 cx, f32 cy, f32 radius, f32 k) {
  std::vector<u32> px(RASTER_PIXELS, 0u);
  raster_set_target(px.data());
  raster_ops = 0;
  if (fine) ring_fine(0xFFFFFF, thickness, cx, cy, radius, k);
  else ring(0xFFFFFF, thickness, cx, cy, radius, k);
  raster_set_target(nullptr);
  return raster_ops;
}

// One frame drawn by draw_frame into its own cache and back buffer.
struct ringcharge_view {
  std::unique_ptr<screen_cache> cache{new screen_cache()};
  std::vector<u32> back = std::vector<u32>(RASTER_PIXELS, 0u);
  u32 draw(const game_state* g, const frame_stats* stats) {
    screen_cache_update(g, cache.get());
    return draw_frame(g, cache.get(), stats, back.data());
  }
};

struct ringcharge_tally {
  u32 frames = 0, skips = 0, ops_mismatches = 0, pixel_mismatches = 0, first_bad = 0;
};

// Steps the game frame by frame as the frame loop does, keys from `keys`
// (repeating), and draws each frame twice, each into its own cache: as the
// game does, and with every ring drawn. The level of detail follows the
// frame's ops as main steers it.
void ringcharge_play(game_state* g, const std::vector<u32>& keys, u32 frames, ringcharge_tally* t) {
  ringcharge_view normal, every;
  lod_state lod = {};
  frame_info info = {0x5EED5EEDu, 20240101};
  for (u32 i = 0; i < frames; i++) {
    game_step(g, &info, keys.empty() ? 0u : keys[i % keys.size()]);
    frame_stats stats = {};
    stats.battery = -1;
    stats.clock = "--:--";
    stats.lod = lod.level;
    u32 before = ring_skip_test.charged_skips;
    ring_skip_test.draw_every_ring = false;
    u32 ops = normal.draw(g, &stats);
    t->skips += ring_skip_test.charged_skips - before;
    ring_skip_test.draw_every_ring = true;
    u32 ops_every = every.draw(g, &stats);
    ring_skip_test.draw_every_ring = false;
    t->frames++;
    bool bad = ops != ops_every || normal.back != every.back;
    if (ops != ops_every) t->ops_mismatches++;
    if (normal.back != every.back) t->pixel_mismatches++;
    if (bad && t->first_bad == 0) t->first_bad = i + 1;
    if (!game_outside_run(g))
      lod_update(&lod, ops, LOD_OPS_HIGH, LOD_OPS_LOW);
    else
      lod = {};
  }
  raster_set_target(nullptr);
}

// A player who walks every way, sets off NOVAs and takes level-up offers,
// kept alive by the god override.
std::vector<u32> ringcharge_wander() {
  std::vector<u32> keys;
  const u32 ways[] = {KEY_BIT_UP, KEY_BIT_RIGHT | KEY_BIT_UP, KEY_BIT_RIGHT, KEY_BIT_DOWN,
                      KEY_BIT_LEFT | KEY_BIT_DOWN, KEY_BIT_LEFT};
  for (u32 way : ways) {
    for (u32 i = 0; i < 50; i++) keys.push_back(key_word((key_mask)way, 0));
    keys.push_back(key_word((key_mask)KEY_BIT_X, (key_mask)KEY_BIT_X));
    for (u32 i = 0; i < 12; i++) keys.push_back(key_word(0, 0));
    keys.push_back(key_word((key_mask)KEY_BIT_A, (key_mask)KEY_BIT_A));
  }
  return keys;
}

void ringcharge_lively(game_state* g) {
  g->god = 1;
  g->charges = 3;
  g->xp = 30.0f;
}

}  // namespace

// Rings left out, each charged what the primitive charges: layers x steps,
// with steps = max(trunc(radius x 2.2), 24) for ring and 3.2 for ring_fine,
// and layers = 2 (t >> 1) + 1 with the thickness t taken into 1..15. Too
// wide a ring charges as one of 1024 px; what the primitive does not draw
// (radius or intensity not above 0, or not finite) charges nothing.
TEST(ring_charge, left_out_ring_charges_what_the_primitive_would) {
  const ringcharge_case cases[] = {
      // NOVA's inner ring in the HUD band: 3 layers x 24 steps (6.4 -> 24).
      {"nova inner ring in the HUD band", true, 3, 140.6f, 24.0f, 2.0f, 0.8f, 72},
      // A title-screen wave below the screen: 1 layer x trunc(30.8).
      {"title ring below the screen", false, 1, 320.0f, 500.0f, 14.0f, 0.6f, 30},
      {"even thickness", false, 2, 320.0f, -100.0f, 10.0f, 1.0f, 3 * 24},
      {"thickness above 15", false, 20, -500.0f, 260.0f, 100.0f, 1.0f, 15 * 220},
      {"thickness below 1", false, 0, 900.0f, 260.0f, 100.0f, 1.0f, 220},
      {"dawn wave past the corners", false, 5, 320.0f, 260.0f, 600.0f, 0.5f, 5 * 1320},
      {"fine ring off the right", true, 7, 2000.0f, 260.0f, 100.0f, 1.0f, 7 * 320},
      // Wider than any ring of play: as radius 1024, trunc(2252.8) and
      // trunc(3276.8) steps.
      {"too wide, centre on screen", false, 5, 320.0f, 260.0f, 5000.0f, 1.0f, 5 * 2252},
      {"too wide, far centre", true, 7, -3000.0f, 260.0f, 1.0e9f, 1.0f, 7 * 3276},
      {"largest float", false, 1, 320.0f, 260.0f, 3.4e38f, 1.0f, 2252},
      {"radius 0", false, 5, -500.0f, 260.0f, 0.0f, 1.0f, 0},
      {"intensity 0", false, 5, -500.0f, 260.0f, 100.0f, 0.0f, 0},
      {"negative radius", false, 5, -500.0f, 260.0f, -100.0f, 1.0f, 0},
      {"negative intensity", true, 3, -500.0f, 260.0f, 100.0f, -0.5f, 0},
      {"NaN radius", false, 5, -500.0f, 260.0f, NAN, 1.0f, 0},
      {"NaN intensity", false, 5, -500.0f, 260.0f, 100.0f, NAN, 0},
      {"infinite radius", false, 5, 320.0f, 260.0f, INFINITY, 1.0f, 0},
      {"NaN centre", false, 5, NAN, 260.0f, 100.0f, 1.0f, 0},
      {"infinite intensity", false, 5, -500.0f, 260.0f, 100.0f, INFINITY, 0},
  };
  const std::vector<u32> blank(RASTER_PIXELS, 0u);
  for (const ringcharge_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u32> px(RASTER_PIXELS, 0u);
    raster_set_target(px.data());
    raster_ops = 0;
    u32 skips = ring_skip_test.charged_skips;
    if (c.fine) ring_fine_in_view(0xFFFFFF, c.thickness, c.cx, c.cy, c.radius, c.k);
    else ring_in_view(0xFFFFFF, c.thickness, c.cx, c.cy, c.radius, c.k);
    raster_set_target(nullptr);
    EXPECT_EQ(raster_ops, c.ops);
    EXPECT_TRUE(px == blank);
    EXPECT_EQ(ring_skip_test.charged_skips - skips, c.ops != 0 ? 1u : 0u);
    // The very charge of the primitive, at 1024 px for the too wide.
    f32 r = std::isfinite(c.radius) && c.radius > (f32)RING_IN_VIEW_R_MAX ? (f32)RING_IN_VIEW_R_MAX : c.radius;
    EXPECT_EQ(ringcharge_primitive_ops(c.fine, c.thickness, c.cx, c.cy, r, c.k), c.ops);
  }
}

// Recorded runs drawn frame by frame twice, once as the game draws them and
// once with every ring drawn: the same ops and the same pixels every frame,
// perf overlay on, over runs that do leave rings out (the title's waves, the
// benchmark's crowded nights with their blasts and weapon rings off screen,
// a played run with NOVAs).
TEST(ring_charge, frames_cost_what_drawing_every_ring_costs) {
  for (u32 scene = 0; scene < 5; scene++) {
    std::unique_ptr<game_state> g(new game_state());
    std::vector<u32> keys;
    std::string what;
    u32 frames = 300;
    if (scene == 0) {
      what = "title";
      game_init(g.get(), nullptr, START_NO_SAVE);
      frames = 1200;
    } else if (scene <= 3) {
      u32 night = (scene - 1) * 2;
      what = "benchmark night " + std::to_string(night);
      game_init(g.get(), nullptr, START_BENCH | START_NO_SAVE | (night << START_NIGHT_SHIFT));
    } else {
      what = "played run, night 1";
      replay_start_args args = {0xC0FFEEu, 1, 0, 1, ringcharge_lively};
      replay_start(g.get(), &args);
      keys = ringcharge_wander();
      frames = 900;
    }
    SCOPED_TRACE(what);
    g->perf = 1;
    ringcharge_tally t;
    ringcharge_play(g.get(), keys, frames, &t);
    EXPECT_EQ(t.frames, frames);
    EXPECT_GT(t.skips, 0u);
    EXPECT_EQ(t.ops_mismatches, 0u) << "first at frame " << t.first_bad;
    EXPECT_EQ(t.pixel_mismatches, 0u) << "first at frame " << t.first_bad;
  }
}
