// The screen cache: icon reduction, what each update builds and leaves
// alone, the raster state it restores, and that a long-lived cache shows the
// same pixels as a fresh one along a path through every screen (a change of
// what a layer shows without its generation counter raised shows up here).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "audio/audio_settings.h"
#include "game/menu_input.h"
#include "game/bestiary.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/level_curve.h"
#include "game/pickups.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/frame_dispatch.h"
#include "render/screen_cache.h"
#include "tests/playfield_fixture.h"

namespace {

std::unique_ptr<screen_cache> zeroed_cache() { return std::unique_ptr<screen_cache>(new screen_cache()); }
std::unique_ptr<game_state> cache_title_record() {
  std::unique_ptr<game_state> g(new game_state());
  game_init(g.get(), nullptr, START_NO_SAVE);
  return g;
}

bool same_counts(const screen_cache_build_counts& a, const screen_cache_build_counts& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// A uniform card reduces to the pushed colour of its average; black and white
// stay put after the clamp.
TEST(screen_cache, icon_reduction_fixtures) {
  struct reduce_case {
    u32 card, large, small;
  };
  const reduce_case cases[] = {
      {0x808080, 0xA3A39C, 0xDDDECB},
      {0x000000, 0x000000, 0x000000},
      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
      {CARD_COLOUR, CARD_COLOUR, CARD_COLOUR},
  };
  std::vector<u32> canvas(RASTER_PIXELS, 0x123456u);
  std::vector<u32> large(ICON_PX * ICON_PX), small(SMALL_ICON_PX * SMALL_ICON_PX);
  for (const reduce_case& c : cases) {
    for (int y = (int)ICON_CANVAS_Y; y < (int)ICON_CANVAS_Y + (int)ICON_CANVAS_PX; y++)
      for (int x = 0; x < (int)ICON_CANVAS_PX; x++) canvas[y * RASTER_W + x] = c.card;
    icon_reduce_large(canvas.data(), large.data());
    icon_reduce_small(canvas.data(), small.data());
    for (u32 p : large) ASSERT_EQ(p, c.large) << std::hex << c.card;
    for (u32 p : small) ASSERT_EQ(p, c.small) << std::hex << c.card;
  }
  // Blocks: 2 x 2 rounded, (sum + 2) / 4, then pushed: a block of 0, 0, 0, 2
  // averages 1 (from 0.5 rounded up), and 11 + ((1 - 11) x 333 >> 8) < 0.
  for (int y = (int)ICON_CANVAS_Y; y < (int)ICON_CANVAS_Y + 2; y++)
    for (int x = 0; x < 2; x++) canvas[y * RASTER_W + x] = 0;
  canvas[(ICON_CANVAS_Y + 1) * RASTER_W + 1] = 0x02020B;  // blue (11 + 0 + 0 + 0 + 2) / 4 = 3
  icon_reduce_large(canvas.data(), large.data());
  EXPECT_EQ(large[0], 0u);
  EXPECT_EQ(large[1], CARD_COLOUR);
}

// The first update builds the icons, night images, menu backdrop and the
// title; a second with nothing changed builds nothing; the raster target and
// the op count come back as they were.
TEST(screen_cache, builds_once_and_restores_raster_state) {
  auto owner = cache_title_record();
  game_state* g = owner.get();
  auto c = zeroed_cache();
  std::vector<u32> elsewhere(RASTER_PIXELS, 0u);
  raster_set_target(elsewhere.data());
  raster_ops = 12345;
  screen_cache_build_counts before = cache_builds;
  screen_cache_update(g, c.get());
  EXPECT_EQ(raster_get_target(), elsewhere.data());
  EXPECT_EQ(raster_ops, 12345u);
  EXPECT_EQ(cache_builds.icons, before.icons + 1);
  EXPECT_EQ(cache_builds.night, before.night + 1);
  EXPECT_EQ(cache_builds.menu_backdrop, before.menu_backdrop + 1);
  EXPECT_EQ(cache_builds.title, before.title + 1);
  EXPECT_EQ(c->night_key, 1u);
  EXPECT_EQ(c->title_key, g->title_gen);
  for (u32 p : elsewhere) ASSERT_EQ(p, 0u);

  before = cache_builds;
  screen_cache_update(g, c.get());
  EXPECT_TRUE(same_counts(before, cache_builds));
  EXPECT_EQ(raster_ops, 12345u);

  // A stage change rebuilds only the night images, from its own gradient.
  g->stage = 2;
  before = cache_builds;
  screen_cache_update(g, c.get());
  screen_cache_build_counts want = before;
  want.night++;
  EXPECT_TRUE(same_counts(want, cache_builds));
  EXPECT_EQ(c->night_key, 3u);
  EXPECT_EQ(c->night_images[0][479 * RASTER_W] & 0xFFFFFFu, 0x26080Du);  // (38, 8, 13)
  EXPECT_EQ(c->night_images[3][479 * RASTER_W] & 0xFFFFFFu, 0x170508u);  // (23, 5, 8)
  g->stage = 9;  // beyond the nights: the first night's rows
  screen_cache_update(g, c.get());
  EXPECT_EQ(c->night_key, 1u);
  EXPECT_EQ(c->night_images[0][479 * RASTER_W] & 0xFFFFFFu, 0x0F0C26u);  // (15, 12, 38)

  // A screen beyond the menus (only the debug query sets one) is drawn as a
  // run page, so its run layers are built too.
  g->screen = 8;
  g->overlay = OVERLAY_PAUSED;
  g->pause_gen = 5;
  before = cache_builds;
  screen_cache_update(g, c.get());
  EXPECT_EQ(cache_builds.pause, before.pause + 1);
  EXPECT_EQ(c->pause_key, 5u);
  raster_set_target(nullptr);
}

// The night images carry the slot boxes and the XP track under the HUD.
TEST(screen_cache, night_images_hold_the_hud_frame) {
  auto owner = cache_title_record();
  auto c = zeroed_cache();
  screen_cache_update(owner.get(), c.get());
  const u32* img = c->night_images[1];
  for (int x : {4, 27, 30, 612, 635}) EXPECT_EQ(img[2 * RASTER_W + x] & 0xFFFFFFu, 0x2A2547u) << x;
  for (int x : {0, 300, 639})
    for (int y = 35; y < 39; y++) EXPECT_EQ(img[y * RASTER_W + x] & 0xFFFFFFu, 0x1A1640u) << x << "," << y;
  EXPECT_NE(img[2 * RASTER_W + 160] & 0xFFFFFFu, 0x2A2547u);  // between the two groups of boxes
  // Dimmed icons are the icons with every channel divided by 5.
  for (u32 k : {0u, 8u, 16u, 28u}) {
    u32 src = k <= 7 ? k : (k <= 15 ? k + 15 : k - 8);
    for (u32 i = 0; i < ICON_PX * ICON_PX; i += 37) {
      u32 p = c->icons[src * ICON_PX * ICON_PX + i], d = c->dim_icons[k * ICON_PX * ICON_PX + i];
      EXPECT_EQ(d, ((p >> 16 & 0xFF) / 5) << 16 | ((p >> 8 & 0xFF) / 5) << 8 | (p & 0xFF) / 5) << k;
    }
  }
}

// Opening the NEW GAME + prompt and cancelling it leaves the title layer
// as it was; the overlay layer no longer holds a level-up page.
TEST(screen_cache, new_game_plus_prompt_keeps_the_title) {
  auto owner = cache_title_record();
  game_state* g = owner.get();
  auto c = zeroed_cache();
  screen_cache_update(g, c.get());
  std::vector<u32> title(c->title_layer, c->title_layer + RASTER_PIXELS);
  c->page_key = g->page_gen;
  g->ng_ask = 1;  // as the title's NEW GAME + item sets it
  screen_cache_build_counts before = cache_builds;
  screen_cache_update(g, c.get());
  EXPECT_EQ(cache_builds.ngplus, before.ngplus + 1);
  EXPECT_EQ(c->ngplus_valid, 1u);
  EXPECT_EQ(c->page_key, (u32)CACHE_KEY_STALE);
  screen_cache_update(g, c.get());
  EXPECT_EQ(cache_builds.ngplus, before.ngplus + 1);

  frame_info info = {};
  game_step(g, &info, KEY_BIT_B | KEY_BIT_B << 16);
  ASSERT_EQ(g->ng_ask, 0u);
  screen_cache_update(g, c.get());
  EXPECT_EQ(c->ngplus_valid, 0u);
  EXPECT_EQ(cache_builds.title, before.title);
  EXPECT_EQ(std::memcmp(title.data(), c->title_layer, title.size() * sizeof(u32)), 0);
}

// Menu layers follow menu_gen, the mode and the look; the thumbnails are
// built on the enemies page once per key.
TEST(screen_cache, menu_layer_and_thumbnails) {
  auto owner = cache_title_record();
  game_state* g = owner.get();
  auto c = zeroed_cache();
  g->screen = SCREEN_SHOP;
  screen_cache_update(g, c.get());
  screen_cache_build_counts before = cache_builds;
  screen_cache_update(g, c.get());
  EXPECT_TRUE(same_counts(before, cache_builds));
  g->menu_gen++;
  screen_cache_update(g, c.get());
  EXPECT_EQ(cache_builds.menu, before.menu + 1);
  g->screen = SCREEN_COLLECTION;
  g->coll_tab = 1;
  screen_cache_update(g, c.get());
  EXPECT_EQ(cache_builds.menu, before.menu + 2);
  EXPECT_EQ(cache_builds.thumbs, before.thumbs + 1);
  EXPECT_EQ(c->thumb_key, 1u);
  g->menu_gen++;
  screen_cache_update(g, c.get());
  EXPECT_EQ(cache_builds.thumbs, before.thumbs + 1);
  // A drawn enemy leaves marks on its thumbnail; the empty id 0 stays card.
  int marked = 0;
  for (u32 i = 0; i < THUMB_PX * THUMB_PX; i++) marked += c->thumbs[1 * THUMB_PX * THUMB_PX + i] != CARD_COLOUR;
  EXPECT_GT(marked, 20);
  for (u32 i = 0; i < THUMB_PX * THUMB_PX; i++) ASSERT_EQ(c->thumbs[i], 0u);

  // A seen enemy gives the page a night's look: look L is drawn from the
  // first gradient of night L - 1, so its bottom row is that gradient's end.
  struct look_case {
    u32 id, look, bottom;
  };
  const look_case looks[] = {{1, 1, 0x0F0C26}, {18, 3, 0x26080D}, {24, 4, 0x051E1D}, {29, 5, 0x221509}};
  for (const look_case& l : looks) {
    i32 k = 0;
    while (k < bestiary_count() && bestiary_id_at(k) != l.id) k++;
    g->enemy_sel = k;
    g->meta.enemy_seen = 1u << l.id;
    screen_cache_update(g, c.get());
    EXPECT_EQ(c->menu_look, l.look) << l.id;
    EXPECT_EQ(c->menu_layer[479 * RASTER_W + 5] & 0xFFFFFFu, l.bottom) << l.id;
  }
  g->meta.enemy_seen = 0;  // unseen again: the plain menu backdrop
  screen_cache_update(g, c.get());
  EXPECT_EQ(c->menu_look, 0u);
  EXPECT_EQ(c->menu_layer[479 * RASTER_W + 5] & 0xFFFFFFu, 0x281042u);  // (40, 16, 66)
}

// A path through every screen. At chosen frames the long-lived cache and a
// zeroed one must give the same pixels on the title, menu and pause pages.
TEST(screen_cache, incremental_cache_matches_a_fresh_one) {
  auto owner = cache_title_record();
  game_state* g = owner.get();
  g->start_flags |= START_ALL_NIGHTS;
  // Gold to buy with, gear found, creatures seen and slain (GNAT, entry 1,
  // changes the COLLECTION look) and achievements earned.
  g->meta.meta_gold = 5000;
  g->meta.found = 0x10103u;
  g->meta.enemy_seen = 0x1F6u;
  g->meta.enemy_slain = 0x6u;
  g->meta.ach = 0x501u;
  auto live = zeroed_cache();
  auto fresh = zeroed_cache();
  std::vector<u32> a(RASTER_PIXELS), b(RASTER_PIXELS);
  struct press {
    u32 tick, keys;
  };
  const press script[] = {
      {20, KEY_BIT_DOWN},   {40, KEY_BIT_A},     {50, KEY_BIT_A},     {60, KEY_BIT_RIGHT},  // POWER UPS: buy,
      {70, KEY_BIT_Y},      {75, KEY_BIT_B},     {80, KEY_BIT_B},                           // refund asked, kept
      {100, KEY_BIT_DOWN},  {120, KEY_BIT_A},    {130, KEY_BIT_RIGHT}, {140, KEY_BIT_R1},   // COLLECTION
      {160, KEY_BIT_RIGHT}, {165, KEY_BIT_DOWN}, {170, KEY_BIT_L1},   {180, KEY_BIT_B},
      {200, KEY_BIT_DOWN},  {220, KEY_BIT_A},    {230, KEY_BIT_RIGHT}, {235, KEY_BIT_A},    // ACHIEVEMENTS: page 2, pin
      {240, KEY_BIT_DOWN},  {250, KEY_BIT_LEFT}, {260, KEY_BIT_B},    {280, KEY_BIT_DOWN}, {300, KEY_BIT_A},  // OPTIONS
      {320, KEY_BIT_RIGHT}, {330, KEY_BIT_LEFT}, {340, KEY_BIT_B},    {360, KEY_BIT_START},  // NIGHTS
      {380, KEY_BIT_RIGHT}, {390, KEY_BIT_LEFT}, {400, KEY_BIT_A},                          // CHARSEL
      {404, KEY_BIT_RIGHT}, {407, KEY_BIT_DOWN}, {410, KEY_BIT_RIGHT}, {413, KEY_BIT_LEFT},  // light, QUICK and back
      {416, KEY_BIT_UP},    {420, KEY_BIT_LEFT},
      {440, KEY_BIT_A},     {510, KEY_BIT_A},     {570, KEY_BIT_A},    {600, KEY_BIT_A},  // LEVELUP, CHEST
      {700, KEY_BIT_START}, {720, KEY_BIT_DOWN}, {740, KEY_BIT_DOWN},  // PAUSED
      {760, KEY_BIT_UP},    {780, KEY_BIT_START}, {900, KEY_BIT_START}, {920, KEY_BIT_DOWN},
      {940, KEY_BIT_A},     {960, KEY_BIT_DOWN},  {980, KEY_BIT_B},    {1000, KEY_BIT_UP},
      {1020, KEY_BIT_START}, {1080, KEY_BIT_START}, {1085, KEY_BIT_DOWN}, {1090, KEY_BIT_DOWN},   // ABANDON
      {1095, KEY_BIT_DOWN},  {1100, KEY_BIT_A},     {1110, KEY_BIT_A},    {1200, KEY_BIT_B},       // RESULTS
      {1300, KEY_BIT_DOWN},  {1310, KEY_BIT_DOWN},  {1320, KEY_BIT_DOWN}, {1330, KEY_BIT_DOWN},    // OPTIONS
      {1340, KEY_BIT_A},     {1350, KEY_BIT_DOWN},  {1360, KEY_BIT_DOWN}, {1370, KEY_BIT_DOWN},
      {1380, KEY_BIT_DOWN},  {1390, KEY_BIT_DOWN},  {1400, KEY_BIT_DOWN}, {1410, KEY_BIT_DOWN},
      {1420, KEY_BIT_A},     {1430, KEY_BIT_DOWN},  {1440, KEY_BIT_B},    {1450, KEY_BIT_DOWN},    // AUDIO SETTINGS
      {1460, KEY_BIT_DOWN},  {1470, KEY_BIT_A},     {1500, KEY_BIT_B},                             // ABOUT
      {1510, KEY_BIT_B},                                                                       // the title
      {1540, KEY_BIT_A},     {1560, KEY_BIT_B},     {1580, KEY_BIT_A},                             // NEW GAME + asked
      {1600, KEY_BIT_A},     {1620, KEY_BIT_B},                                                    // and begun
  };
  // The title after every night is cleared offers NEW GAME + (the end of
  // such a run raises title_gen).
  const u32 all_cleared_at = 1520;
  bool prompt_compared = false;
  std::set<u32> compared;
  std::unique_ptr<game_state> scratch(new game_state());
  struct counters {
    u32 page_gen, tick, mode_tick, run_tick, rmode_tick;
  } page_drawn = {CACHE_KEY_STALE, 0, 0, 0, 0};  // as the live level-up or chest layer was drawn
  frame_info info = {};
  size_t next = 0;
  // RESULTS keeps the playfield of the tick its layer was built on while
  // run_tick moves on: the fresh build is drawn from that tick.
  std::unique_ptr<game_state> at_build(new game_state());
  u32 results_gen_seen = g->results_gen, results_built_at = 0;
  bool audio_page = false, about_page = false;
  for (u32 tick = 0; tick < 1650; tick++) {
    if (tick == all_cleared_at) {
      g->meta.ng_cleared = 31;
      g->meta.meta_ng_plus = 1;
      g->title_gen++;
    }
    if (tick == all_cleared_at + 10) {
      ASSERT_EQ(g->screen, (u32)SCREEN_TITLE);
      g->title_sel = TITLE_NEW_GAME_PLUS;  // where the cursor would be after moving down the menu
    }
    u32 keys = 0;
    if (next < sizeof script / sizeof script[0] && script[next].tick == tick) keys = script[next++].keys;
    game_step(g, &info, keys | keys << 16);
    // A level-up and a chest of three on the way, both opened by the game.
    if (tick == 460) g->xp = xp_to_next_level(g->level) + 0.5f;
    if (tick == 540) {
      i32 slot = spawn_pickup(g, PICKUP_CHEST, g->x, g->y);
      ASSERT_GE(slot, 0);
      g->pickup[slot].aux = 3;
    }
    screen_cache_update(g, live.get());
    if (live->page_key != page_drawn.page_gen)
      page_drawn = {live->page_key, g->tick, g->mode_tick, g->run_tick, g->rmode_tick};
    draw_frame(g, live.get(), nullptr, a.data());
    if (g->results_gen != results_gen_seen) {
      results_gen_seen = g->results_gen;
      results_built_at = g->run_tick;
    }
    // The pages of a running night keep a snapshot of the playfield, which
    // moves on under them; the title, menus, PAUSED, RESULTS (the night is
    // over) and the level-up and chest pages, under which the run stands
    // still, are compared.
    bool run_page = g->rmode == RMODE_LEVELUP || g->rmode == RMODE_CHEST;
    bool layer_page = g->screen != SCREEN_RUN || g->overlay == OVERLAY_PAUSED || g->overlay == OVERLAY_OPTIONS ||
                      g->rmode == RMODE_RESULTS || run_page;
    if (!layer_page || (tick % 10 != 0 && keys == 0)) continue;
    std::memset(fresh.get(), 0, sizeof(screen_cache));
    std::memcpy(at_build.get(), g, sizeof *g);
    if (g->screen == SCREEN_RUN && g->rmode == RMODE_RESULTS) at_build->run_tick = results_built_at;
    if (run_page && g->overlay == OVERLAY_NONE) {
      // The playfield's animations follow the tick counters, which run on
      // under these pages: the fresh layer is drawn with those of the tick
      // the live one was drawn in, and the rest of the record as it is now.
      game_state* then = scratch.get();
      *then = *g;
      then->tick = page_drawn.tick;
      then->mode_tick = page_drawn.mode_tick;
      then->run_tick = page_drawn.run_tick;
      then->rmode_tick = page_drawn.rmode_tick;
      screen_cache_update(then, fresh.get());
    }
    screen_cache_update(at_build.get(), fresh.get());
    draw_frame(at_build.get(), fresh.get(), nullptr, b.data());
    compared.insert(game_mode_index(g));
    audio_page |= g->screen == SCREEN_OPTIONS && audio_screen_is_open();
    about_page |= g->screen == SCREEN_OPTIONS && g->opt_sel == 9 && g->opt_confirm != 0;
    prompt_compared |= g->ng_ask != 0;
    size_t first = 0;
    while (first < a.size() && a[first] == b[first]) first++;
    ASSERT_EQ(first, a.size()) << "tick " << tick << " mode " << game_mode_names[game_mode_index(g)] << " at ("
                               << first % RASTER_W << ", " << first / RASTER_W << ")";
  }
  raster_set_target(nullptr);
  std::string seen;
  for (u32 m : compared) seen += std::string(game_mode_names[m]) + " ";
  for (u32 m : {0u, 2u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u}) EXPECT_TRUE(compared.count(m)) << game_mode_names[m] << " not reached: " << seen;
  EXPECT_TRUE(audio_page) << "the audio settings page not reached";
  EXPECT_TRUE(about_page) << "ABOUT not reached";
  EXPECT_TRUE(prompt_compared);
  EXPECT_EQ(g->meta.meta_ng_plus, 2u);  // begun, and back on the title
  EXPECT_EQ(g->screen, (u32)SCREEN_TITLE);
}
