// Index: build counters and depth guard; icons (reduction, dimming); night
// images; enemy thumbnails; the menu layer; screen_cache_update.
#include "render/screen_cache.h"

#include <cstring>

#include "game/bestiary.h"
#include "game/enemies.h"
#include "game/root_creatures.h"
#include "platform/font.h"
#include "render/backdrops.h"
#include "render/collection_pages.h"
#include "render/enemy_painters.h"
#include "render/item_icons.h"
#include "render/levelup_pages.h"
#include "render/run_overlays.h"
#include "render/root_drawing.h"
#include "render/select_pages.h"
#include "render/stroke_painters.h"
#include "render/title_screen.h"
#include "render/ui_kit.h"

screen_cache_build_counts cache_builds;

namespace {

// Set while screen_cache_update runs: a painter inside a layer build that
// finds a key stale must not start a second build over the first.
i32 cache_depth;

enum : u32 {
  SLOT_BOX_COLOUR = 0x07061A, SLOT_BOX_ALPHA = 200, SLOT_EDGE_COLOUR = 0x2A2547, XP_TRACK_COLOUR = 0x1A1640,
  LARGE_PUSH = 333, SMALL_PUSH = 461, DIM_DIVISOR = 5,
};
enum : i32 { SLOT_BOX = 24, SLOT_Y = 2, XP_TRACK_Y = 35, XP_TRACK_H = 4 };
const i32 slot_box_x[12] = {4, 30, 56, 82, 108, 134, 482, 508, 534, 560, 586, 612};

// Gradient rows {r0, g0, b0, r1, g1, b1} of the four night images by stage.
const i32 night_gradient[5][4][6] = {
    {{5, 4, 17, 15, 12, 38}, {6, 4, 19, 16, 11, 41}, {4, 3, 14, 12, 8, 31}, {3, 2, 10, 8, 6, 22}},
    {{3, 9, 16, 10, 26, 40}, {3, 10, 17, 9, 28, 42}, {2, 7, 13, 7, 22, 34}, {2, 5, 10, 5, 16, 26}},
    {{16, 3, 6, 38, 8, 13}, {17, 3, 5, 40, 9, 12}, {13, 2, 5, 31, 6, 11}, {9, 2, 4, 23, 5, 8}},
    {{2, 12, 13, 5, 30, 29}, {2, 13, 13, 6, 32, 29}, {2, 10, 11, 4, 25, 25}, {1, 7, 8, 3, 18, 19}},
    {{15, 8, 3, 34, 21, 9}, {16, 8, 3, 36, 22, 8}, {12, 6, 2, 29, 17, 6}, {9, 5, 2, 21, 13, 5}},
};
// Menu looks 1..5: the accent that the title colour is lightened from.
const u32 look_accent[MENU_LOOKS] = {0, 0x6A70B0, 0x709BB8, 0xA05060, 0x548E88, 0x987044};

// Boss-class kinds get the boss flag on their thumbnail.
const u32 thumb_boss_kinds[] = {EN_WARDEN, EN_HOLLOW_KING, EN_ECLIPSE, EN_PALE_STAG, EN_RED_MOON, EN_LOW_BELL, EN_FRUITBEARER};

i32 card_channel(i32 shift) { return (i32)((CARD_COLOUR >> shift) & 0xFF); }

// One channel of an average pushed away from the card colour, clamped.
u32 push_channel(i32 avg, i32 card, i32 push) {
  i32 v = card + (((avg - card) * push) >> 8);
  return (u32)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Adds a pixel's red, green and blue to the block sums.
void add_channels(i32 sum[3], u32 p) {
  sum[0] += (i32)((p >> 16) & 0xFF);
  sum[1] += (i32)((p >> 8) & 0xFF);
  sum[2] += (i32)(p & 0xFF);
}

// Averages blocks of side k of the canvas square into an n x n image, then
// pushes each channel away from the card colour.
void icon_reduce(const u32* canvas, u32* out, i32 n, i32 k, i32 push) {
  for (i32 r = 0; r < n; r++)
    for (i32 col = 0; col < n; col++) {
      i32 sum[3] = {0, 0, 0};
      for (i32 dy = 0; dy < k; dy++)
        for (i32 dx = 0; dx < k; dx++) {
          add_channels(sum, canvas[(ICON_CANVAS_Y + k * r + dy) * RASTER_W + k * col + dx]);
        }
      u32 v = 0;
      for (i32 ch = 0; ch < 3; ch++) {
        i32 shift = 16 - 8 * ch;
        i32 a = (sum[ch] + k * k / 2) / (k * k);
        v |= push_channel(a, card_channel(shift), push) << shift;
      }
      out[r * n + col] = v;
    }
}

// Dimmed icon k: weapons 0..7, evolutions 23..30, passives 8..20.
u32 dim_icon_source(u32 k) { return k <= 7 ? k : (k <= 15 ? k + 15 : k - 8); }

void build_icons(screen_cache* c) {
  u32* canvas = c->results_layer;
  raster_set_target(canvas);
  for (u32 id = 0; id < CACHE_ICON_IDS; id++) {
    if (id >= 31 && id <= 48) draw_item_icon_detail(id - 31);
    else draw_item_icon(id);
    icon_reduce_large(canvas, c->icons + id * ICON_PX * ICON_PX);
    if (id < CACHE_SMALL_ICON_IDS) icon_reduce_small(canvas, c->small_icons + id * SMALL_ICON_PX * SMALL_ICON_PX);
  }
  for (u32 k = 0; k < CACHE_DIM_ICONS; k++) {
    const u32* src = c->icons + dim_icon_source(k) * ICON_PX * ICON_PX;
    u32* dst = c->dim_icons + k * ICON_PX * ICON_PX;
    for (u32 i = 0; i < ICON_PX * ICON_PX; i++) {
      u32 p = src[i];
      dst[i] = (((p >> 16) & 0xFF) / DIM_DIVISOR) << 16 | (((p >> 8) & 0xFF) / DIM_DIVISOR) << 8 |
               (p & 0xFF) / DIM_DIVISOR;
    }
  }
  c->icons_built = 1;
  c->menu_gen_key = c->title_key = c->pause_key = c->page_key = c->results_key = CACHE_KEY_STALE;
  cache_builds.icons++;
}

void build_night_images(const game_state* g, screen_cache* c, u32 key) {
  i32 variant = backdrop_variant();
  if (c->night_key != 0 && (u32)variant != (c->night_key - 1) / 5)
    c->menu_gen_key = c->pause_key = c->page_key = c->results_key = CACHE_KEY_STALE;
  u32 stage = g->stage <= 4 ? g->stage : 0;
  for (i32 i = 0; i < 4; i++) {
    i32 rows[6];
    if (variant != 0) backdrop_gradient_colours((i32)g->stage, i, rows);
    else std::memcpy(rows, night_gradient[stage][i], sizeof rows);
    draw_gradient_backdrop(c->night_images[i], rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]);
    for (i32 x : slot_box_x) {
      round_rect(x, SLOT_Y, SLOT_BOX, SLOT_BOX, 4, SLOT_BOX_COLOUR, SLOT_BOX_ALPHA);
      draw_rect_outline(x, SLOT_Y, SLOT_BOX, SLOT_BOX, SLOT_EDGE_COLOUR, 255);
    }
    fill_rect(0, XP_TRACK_Y, RASTER_W, XP_TRACK_H, XP_TRACK_COLOUR, 255);
    row_uniform_map(c->night_images[i], c->night_rows[i]);
  }
  c->night_key = key;
  cache_builds.night++;
}

// ---- Enemy thumbnails ---------------------------------------------------------------

void paint_thumb_subject(const game_state* g, u32 id) {
  if (root_is_kind(id)) {
    draw_special_portrait(g, id, 480.0f, 208.0f);
    return;
  }
  enemy_slot e;
  std::memset(&e, 0, sizeof e);
  e.type = id;
  e.speed = enemy_types[id].speed;
  e.r = enemy_types[id].r;
  for (u32 k : thumb_boss_kinds)
    if (k == id) e.flags = EF_BOSS;
  if (id == EN_CINDER) {
    e.state = 1;
    e.fuse = 0.5f;
  }
  if (id == EN_KNOT) {
    draw_tether(2, 0, 466.0f, 198.0f, 494.0f, 218.0f, 3.0f);
    draw_portrait(g, &e, 466.0f, 198.0f, 560.0f, 208.0f);
    draw_portrait(g, &e, 494.0f, 218.0f, 560.0f, 208.0f);
  } else {
    draw_portrait(g, &e, 480.0f, 208.0f, 560.0f, 208.0f);
  }
}

// The scratch pixel at (x, y) of the thumbnail area; the card colour outside.
u32 scratch_at(const u32* layer, i32 x, i32 y) {
  if (x < 0 || y < 0 || x >= THUMB_AREA_W || y >= THUMB_AREA_H) return CARD_COLOUR;
  return layer[(THUMB_AREA_Y + y) * RASTER_W + THUMB_AREA_X + x] & 0xFFFFFFu;
}

void reduce_thumb(const u32* layer, u32* out) {
  i32 x0 = THUMB_AREA_W, y0 = THUMB_AREA_H, x1 = -1, y1 = -1;
  for (i32 y = 0; y < THUMB_AREA_H; y++)
    for (i32 x = 0; x < THUMB_AREA_W; x++)
      if (scratch_at(layer, x, y) != CARD_COLOUR) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
  i32 q = 1, side = THUMB_PX, left = 0, top = 0;
  if (x1 >= 0) {
    i32 s = x1 - x0 > y1 - y0 ? x1 - x0 : y1 - y0;
    q = (s + 30) / 30;
    side = THUMB_PX * q;
    left = ((x0 + x1 + 1) - side) / 2;
    top = ((y0 + y1 + 1) - side) / 2;
  }  // an empty area gives a card-coloured thumbnail wherever the window stands
  for (i32 r = 0; r < (i32)THUMB_PX; r++)
    for (i32 col = 0; col < (i32)THUMB_PX; col++) {
      i32 sum[3] = {0, 0, 0};
      for (i32 dy = 0; dy < q; dy++)
        for (i32 dx = 0; dx < q; dx++) {
          add_channels(sum, scratch_at(layer, left + q * col + dx, top + q * r + dy));
        }
      u32 v = 0;
      for (i32 ch = 0; ch < 3; ch++) {
        i32 shift = 16 - 8 * ch;
        v |= push_channel(sum[ch] / (q * q), card_channel(shift), LARGE_PUSH) << shift;
      }
      out[r * THUMB_PX + col] = v;
    }
}

// The thumbnails are painted from a copy of the record at mode_tick 0: the
// animated details (orbiting motes, a pulsing mouth) must not freeze at
// whatever frame the images happened to be built in, or two builds for the
// same key would differ.
game_state thumb_scene;

void build_thumbs(const game_state* live, screen_cache* c, u32 key) {
  std::memcpy(&thumb_scene, live, sizeof thumb_scene);
  thumb_scene.mode_tick = 0;
  const game_state* g = &thumb_scene;
  raster_set_target(c->menu_layer);
  i32 n = bestiary_count();
  for (i32 k = 0; k < n; k++) {
    u32 id = bestiary_id_at(k);
    if (id >= CACHE_THUMBS) continue;
    fill_rect(THUMB_AREA_X, THUMB_AREA_Y, THUMB_AREA_W, THUMB_AREA_H, CARD_COLOUR, 255);
    paint_thumb_subject(g, id);
    reduce_thumb(c->menu_layer, c->thumbs + id * THUMB_PX * THUMB_PX);
  }
  c->thumb_key = key;
  cache_builds.thumbs++;
}

// ---- The menu layer -------------------------------------------------------------------

void build_menu_layer(const game_state* g, screen_cache* c) {
  if (g->screen == SCREEN_COLLECTION && g->coll_tab != 0) {
    u32 key = menu_thumb_key(g);
    if (c->thumb_key != key) build_thumbs(g, c, key);
  }
  u32 look = menu_backdrop_variant(g);
  if (look == 0) {
    backdrop_copy(c->menu_layer, c->menu_backdrop, c->menu_backdrop_rows);
    raster_set_target(c->menu_layer);
  } else {
    const i32* rows = night_gradient[look - 1][0];
    draw_gradient_backdrop(c->menu_layer, rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]);
    u32 title = menu_look_title_colour(look);
    draw_text(&font_heading, 14, 8, "KOLVARINE", title, 255);
    fill_rect(0, 39, RASTER_W, 1, title, 100);
  }
  switch (g->screen) {
    case SCREEN_NIGHTS: draw_nights_layer(g, c); break;
    case SCREEN_CHARSEL: draw_charsel_layer(g, c); break;
    case SCREEN_SHOP: draw_shop_layer(g, c); break;
    case SCREEN_COLLECTION: draw_collection_layer(g, c); break;
    case SCREEN_ACHIEVEMENTS: draw_achievements_layer(g, c); break;
    default: break;  // OPTIONS: the background alone
  }
  c->menu_gen_key = g->menu_gen;
  c->menu_mode_key = game_mode_index(g);
  c->menu_look = look;
  cache_builds.menu++;
}

// The run pages whose layers the cache keeps: every screen that the frame
// dispatch draws as a run page.
bool run_page_screen(const game_state* g) {
  return g->screen != SCREEN_TITLE && !screen_uses_menu_layer(g);
}

void build_run_layers(const game_state* g, screen_cache* c) {
  if (g->overlay == OVERLAY_PAUSED && c->pause_key != g->pause_gen) {
    draw_pause(g, c);
    c->pause_key = g->pause_gen;
    cache_builds.pause++;
  }
  if (g->rmode == RMODE_LEVELUP && c->page_key != g->page_gen) {
    draw_levelup_layer(g, c);
    c->page_key = g->page_gen;
    cache_builds.page++;
  } else if (g->rmode == RMODE_CHEST && c->page_key != g->page_gen) {
    draw_chest_layers(g, c);
    c->page_key = g->page_gen;
    cache_builds.page++;
  } else if (g->rmode == RMODE_RESULTS && c->results_key != g->results_gen) {
    draw_results(g, c);
    c->results_key = g->results_gen;
    cache_builds.results++;
  }
}

}  // namespace

void icon_reduce_large(const u32* canvas, u32* out) { icon_reduce(canvas, out, ICON_PX, 2, LARGE_PUSH); }
void icon_reduce_small(const u32* canvas, u32* out) { icon_reduce(canvas, out, SMALL_ICON_PX, 4, SMALL_PUSH); }

u32 menu_look_title_colour(u32 look) { return color_lerp(look_accent[look < MENU_LOOKS ? look : 0], 0xFFFFFF, 0.4f); }

u32 night_image_key(const game_state* g) {
  return 5u * (u32)backdrop_variant() + (g->stage <= 4 ? g->stage + 1 : 1u);
}

i32 night_image_index(const game_state* g) { return g->backdrop < 3 ? (i32)g->backdrop : 3; }

void screen_cache_update(const game_state* g, screen_cache* c) {
  if (cache_depth > 0) return;
  cache_depth++;
  u32* saved_target = raster_get_target();
  u32 saved_ops = raster_ops;

  if (c->icons_built == 0) build_icons(c);

  u32 key = night_image_key(g);
  if (c->night_key != key) build_night_images(g, c, key);

  i32 variant = backdrop_variant();
  if (variant != 0) generate_backdrop_tile((i32)g->stage, night_image_index(g));

  if (c->menu_backdrop_valid == 0) {
    build_menu_backdrop(c);
    cache_builds.menu_backdrop++;
  }

  if (screen_uses_menu_layer(g) && menu_layer_stale(g, c)) build_menu_layer(g, c);

  if (g->screen == SCREEN_TITLE && c->title_key != g->title_gen) {
    draw_title_layer(g, c);
    c->title_key = g->title_gen;
    cache_builds.title++;
  }

  if (run_page_screen(g)) build_run_layers(g, c);

  if (g->ng_ask == 0) {
    c->ngplus_valid = 0;
  } else if (c->ngplus_valid == 0) {
    std::memcpy(c->overlay_layer, c->title_layer, sizeof c->overlay_layer);
    raster_set_target(c->overlay_layer);
    draw_ngplus_prompt(g, c);
    c->ngplus_valid = 1;
    c->page_key = CACHE_KEY_STALE;
    cache_builds.ngplus++;
  }

  raster_set_target(saved_target);
  raster_ops = saved_ops;
  cache_depth--;
}
