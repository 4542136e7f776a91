// Sections: configurations - describing - the bot's menus - the bot's play -
// the driver.
#include "tools/scene_bot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/loadout.h"
#include "game/pickups.h"
#include "game/state_hash.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "progress/catalogue.h"
#include "progress/input_log.h"
#include "progress/meta_progress.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"

enum : u32 {
  BOT_LIGHTS = 4, BOT_NIGHTS = 5, BOT_NG_MAX = 99, BOT_WEAPON_IDS = 8,
  IT_GOLD_OFFER = IT_GOLD, IT_HEAL_OFFER = IT_HEAL, PASSIVE_FIRST = IT_EMBER_HEART, PASSIVE_LAST = ITEM_LAST_REAL,
  LIGHT_UNLOCK_SHIFT = 21, TITLE_CHOOSE_A_NIGHT = 1,
  MOTE_SLOTS = 400,       // the 401st mote is the overflow mote
  LEVELUP_KEY_TICK = 20,  // keys are locked for 19 ticks after a page opens
  CHEST_KEY_TICK = 19,
  MENU_TICKS_MAX = 600,   // a menu walk that takes longer has lost its way
};

static u32 xorshift(u32* s) {
  u32 x = *s ? *s : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return *s = x;
}
static u32 pick(u32* s, u32 n) { return (u32)(((uint64_t)xorshift(s) * n) >> 32); }
static f32 unit(u32* s) { return (f32)(xorshift(s) >> 8) * (1.0f / 16777216.0f); }

// ---- Configurations -----------------------------------------------------------------

void scene_top_ranks(u32 ranks[SCENE_POWER_UPS]) {
  for (u32 i = 0; i < SCENE_POWER_UPS; i++) ranks[i] = meta_max_rank[i];
}

// The passives that make each weapon strongest: more of it (TWIN), sooner
// (CLOCKWORK), harder (EMBER HEART), wider (LENS), and its evolution partner.
static void strongest_build(u32 weapon, u32 evolved, scene_bot_config* c) {
  c->weapon = weapon;
  c->evolved = evolved;
  c->weapon_n = 0;
  const u32 wanted[] = {IT_TWIN, IT_CLOCKWORK, (u32)evolution_partner(weapon), IT_EMBER_HEART, IT_LENS,
                        IT_TAILWIND, IT_HOURGLASS, IT_VESSEL};
  c->passive_n = 0;
  for (u32 id : wanted) {
    bool have = false;
    for (u32 k = 0; k < c->passive_n; k++) have |= c->passives[k].id == id;
    if (have || c->passive_n == SCENE_BOT_PASSIVES) continue;
    c->passives[c->passive_n++] = {id, item_max_level(id)};
  }
}

struct guard_row {
  u32 weapon, evolved, light, night, quick, ng_plus;
  f32 night_clock;
};

// Each build once; the 16 rows hold every (light, NEW GAME +, duration) triple
// once and every night three or four times. The late rows start just before
// a night's boss (THE PALE STAG charges on the second night) or before dawn,
// where a player who had played the minutes before would stand.
static const guard_row guard_rows[] = {
    {0, 0, 0, 0, 0, 0, 0.0f},     // LANCE, LUMEN
    {1, 0, 3, 0, 0, 0, 0.0f},     // FLARE, PRISMA: the weapon timer's drift
    {2, 0, 1, 2, 1, 99, 0.0f},    // ARC
    {3, 0, 2, 3, 0, 99, 0.0f},    // HALO
    {4, 0, 0, 4, 1, 99, 0.0f},    // SATELLITES
    {5, 0, 1, 1, 0, 0, 0.0f},     // FIREWORK
    {6, 0, 2, 0, 1, 0, 290.0f},   // STARFALL, through THE WARDEN
    {7, 0, 3, 1, 0, 99, 570.0f},  // PRISM, THE PALE STAG at NEW GAME + 99
    {0, 1, 1, 3, 1, 0, 560.0f},   // STARLANCE, THE LOW BELL
    {1, 1, 0, 1, 0, 99, 575.0f},  // SUNSTREAM, THE PALE STAG at NEW GAME + 99
    {2, 1, 3, 2, 1, 0, 560.0f},   // CRIMSON ARC, THE RED MOON
    {3, 1, 0, 4, 1, 0, 560.0f},   // CORONA, the fifth night's boss
    {4, 1, 2, 1, 1, 99, 0.0f},    // CONSTELLATION
    {5, 1, 3, 0, 1, 99, 0.0f},    // GRAND FINALE
    {6, 1, 2, 2, 0, 0, 840.0f},   // SUPERNOVA, into dawn
    {7, 1, 1, 4, 0, 99, 0.0f},    // KALEIDOSCOPE
};
enum : u32 { GUARD_ROWS = sizeof guard_rows / sizeof guard_rows[0], GUARD_PASSES = 2 };

// The second pass plays each build again on another light, at the other NEW
// GAME + level, in the other duration, on another night and from another
// point of the night, so every build meets both levels and both durations;
// its rows again hold every triple once.
static guard_row second_pass(const guard_row& r, u32 i) {
  static const f32 clocks[] = {0.0f, 150.0f, 420.0f, 700.0f};
  guard_row s = r;
  s.light = (r.light + 2) % BOT_LIGHTS;
  s.ng_plus = r.ng_plus ? 0u : (u32)BOT_NG_MAX;
  s.quick = r.quick ^ 1u;
  s.night = (r.night + 2) % BOT_NIGHTS;
  s.night_clock = clocks[i % 4];
  return s;
}

u32 scene_guard_config_count() { return GUARD_ROWS * GUARD_PASSES; }

void scene_guard_config(u32 i, u32 ticks, scene_bot_config* c) {
  std::memset(c, 0, sizeof *c);
  i %= scene_guard_config_count();
  const guard_row r = i < GUARD_ROWS ? guard_rows[i] : second_pass(guard_rows[i - GUARD_ROWS], i);
  c->seed = 0x5CE0E000u + i * 7919u;
  c->light = r.light;
  c->night = r.night;
  c->run_mode = r.quick ? RUN_QUICK : RUN_STANDARD;
  c->ng_plus = r.ng_plus;
  scene_top_ranks(c->ranks);
  strongest_build(r.weapon, r.evolved, c);
  c->night_clock = r.night_clock;
  c->ticks = ticks;
}

void scene_random_config(u32 campaign_seed, u32 run, u32 ticks, scene_bot_config* c) {
  std::memset(c, 0, sizeof *c);
  u32 s = campaign_seed * 0x9E3779B1u ^ (run + 1) * 0x85EBCA77u;
  for (int k = 0; k < 4; k++) xorshift(&s);
  c->seed = xorshift(&s);
  c->light = pick(&s, BOT_LIGHTS);
  c->night = pick(&s, BOT_NIGHTS);
  c->run_mode = pick(&s, 2);
  // The extremes get a fair share: most bounds are reached at one of them.
  u32 ng = pick(&s, 4);
  c->ng_plus = ng == 0 ? 0 : ng == 1 ? BOT_NG_MAX : pick(&s, BOT_NG_MAX + 1);
  u32 top = pick(&s, 3) == 0;
  for (u32 i = 0; i < SCENE_POWER_UPS; i++) c->ranks[i] = top ? meta_max_rank[i] : pick(&s, meta_max_rank[i] + 1);
  c->weapon = pick(&s, BOT_WEAPON_IDS);
  c->evolved = pick(&s, 2);
  if (pick(&s, 2) == 0) {
    strongest_build(c->weapon, c->evolved, c);
  } else {
    // Any passives at any levels, the main weapon's partner among them half
    // of the time.
    c->passive_n = pick(&s, SCENE_BOT_PASSIVES + 1);
    u32 used = 0;
    for (u32 k = 0; k < c->passive_n; k++) {
      u32 id = PASSIVE_FIRST + pick(&s, PASSIVE_LAST - PASSIVE_FIRST + 1);
      if (k == 0 && pick(&s, 2) == 0) id = (u32)evolution_partner(c->weapon);
      while (used & (1u << id)) id = id == PASSIVE_LAST ? PASSIVE_FIRST : id + 1;
      used |= 1u << id;
      c->passives[k] = {id, 1 + pick(&s, item_max_level(id))};
    }
  }
  c->weapon_n = pick(&s, SCENE_BOT_WEAPONS + 1);
  u32 weapons_used = 1u << c->weapon;
  for (u32 k = 0; k < c->weapon_n; k++) {
    u32 id = pick(&s, BOT_WEAPON_IDS);
    while (weapons_used & (1u << id)) id = (id + 1) % BOT_WEAPON_IDS;
    weapons_used |= 1u << id;
    c->weapons[k] = {id, 1 + pick(&s, 8)};
  }
  u32 clock = pick(&s, 4);
  c->night_clock = clock == 0 ? 0.0f : (f32)pick(&s, 900);
  c->ticks = ticks;
}

// ---- Describing -------------------------------------------------------------------------

static const char* mode_name(u32 run_mode) { return run_mode == RUN_QUICK ? "QUICK" : "STANDARD"; }

void scene_config_text(const scene_bot_config* c, char* out, size_t size) {
  size_t n = 0;
  auto put = [&](const char* fmt, auto... args) {
    if (n < size) n += (size_t)std::snprintf(out + n, size - n, fmt, args...);
  };
  if (c->evolved) put("%s", evolution_name(c->weapon));
  else put("%s 8", item_name(c->weapon));
  for (u32 k = 0; k < c->weapon_n; k++) put(" + %s %u", item_name(c->weapons[k].id), c->weapons[k].level);
  for (u32 k = 0; k < c->passive_n; k++) put(" + %s %u", item_name(c->passives[k].id), c->passives[k].level);
  u32 top = 1;
  for (u32 i = 0; i < SCENE_POWER_UPS; i++) top &= c->ranks[i] == meta_max_rank[i];
  put(" on %s, night %u, %s, NEW GAME + %u, ranks ", light_name(c->light), c->night + 1, mode_name(c->run_mode),
      c->ng_plus);
  if (top) {
    put("top");
  } else {
    for (u32 i = 0; i < SCENE_POWER_UPS; i++) put("%u", c->ranks[i]);
  }
  put(", seed %08x, night clock from %.0f s%s", c->seed, (double)c->night_clock, c->god ? ", god" : "");
}

// Whether the entries of a bounded float are enemy slots (named by their
// type) or weapon slots (named by their weapon).
static bool in_pool(u32 at, size_t pool_at, size_t pool_size) { return at >= pool_at && at < pool_at + pool_size; }
static bool enemy_field(const scene_float_field& f) {
  return in_pool(f.at, offsetof(game_state, enemy_slot), sizeof(game_state::enemy_slot));
}
static bool weapon_field(const scene_float_field& f) {
  return in_pool(f.at, offsetof(game_state, weapon_slot), sizeof(game_state::weapon_slot));
}

u32 scene_value_field_count() { return scene_float_field_count(); }
const char* scene_value_field_name(u32 i) { return i < scene_float_field_count() ? scene_float_field_at(i).what : "?"; }

void scene_extremes_clear(scene_extremes* x) {
  std::memset(x, 0, sizeof *x);
  for (u32 i = 0; i < SCENE_FIELDS_MAX; i++) x->lo[i] = 3e38f, x->hi[i] = -3e38f;
}

static void track_extremes(const game_state* g, scene_extremes* x) {
  const unsigned char* base = (const unsigned char*)g;
  for (u32 k = 0; k < scene_float_field_count(); k++) {
    const scene_float_field f = scene_float_field_at(k);
    const bool enemy = enemy_field(f), weapon = weapon_field(f);
    for (u32 i = 0; i < f.count; i++) {
      f32 v;
      std::memcpy(&v, base + f.at + (size_t)i * f.stride, sizeof v);
      if (v < x->lo[k] || v > x->hi[k]) {
        u32 type = enemy ? g->enemy_slot[i].type : weapon ? (u32)(g->weapon_slot[i].id + 1) : 0u;
        if (weapon && g->weapon_slot[i].evolved) type += 8;
        if (v < x->lo[k]) x->lo[k] = v, x->lo_type[k] = type, x->lo_t[k] = g->t;
        if (v > x->hi[k]) x->hi[k] = v, x->hi_type[k] = type, x->hi_t[k] = g->t;
      }
    }
  }
}

void scene_value_text(const game_state* g, const char* what, char* out, size_t size) {
  out[0] = 0;
  for (u32 k = 0; k < scene_float_field_count(); k++) {
    const scene_float_field f = scene_float_field_at(k);
    if (std::strcmp(f.what, what) != 0) continue;
    const unsigned char* base = (const unsigned char*)g;
    f32 lo = 0, hi = 0;
    u32 lo_i = 0, hi_i = 0;
    for (u32 i = 0; i < f.count; i++) {
      f32 v;
      std::memcpy(&v, base + f.at + (size_t)i * f.stride, sizeof v);
      if (i == 0 || !(v >= lo)) lo = v, lo_i = i;
      if (i == 0 || !(v <= hi)) hi = v, hi_i = i;
    }
    if (f.count == 1) {
      std::snprintf(out, size, "%s = %.9g", what, (double)lo);
    } else if (enemy_field(f)) {
      std::snprintf(out, size, "%s: min %.9g at [%u] type %u, max %.9g at [%u] type %u", what, (double)lo, lo_i,
                    g->enemy_slot[lo_i].type, (double)hi, hi_i, g->enemy_slot[hi_i].type);
    } else if (weapon_field(f)) {
      std::snprintf(out, size, "%s: min %.9g at [%u] %s, max %.9g at [%u] %s", what, (double)lo, lo_i,
                    weapon_slot_name(&g->weapon_slot[lo_i]), (double)hi, hi_i, weapon_slot_name(&g->weapon_slot[hi_i]));
    } else {
      std::snprintf(out, size, "%s: min %.9g at [%u], max %.9g at [%u]", what, (double)lo, lo_i, (double)hi, hi_i);
    }
    return;
  }
}

// ---- The bot's menus --------------------------------------------------------------------

struct bot {
  const scene_bot_config* c;
  u32 rng;
  u32 last_pressed;   // a key pressed last tick is released this one
  f32 heading;        // where the wandering goes, radians
  u32 heading_left;   // ticks until the heading wavers
  u32 legs;           // wavers so far; every tenth turns for good
  u32 pause_at;       // run tick of the next pause
  u32 paused_for;     // ticks spent on the PAUSED page
  u32 pause_wait;     // ticks to spend there
};

static u32 press(bot* b, u32 key) {
  if (b->last_pressed) {  // every press is a fresh press: release first
    b->last_pressed = 0;
    return key_word(0, 0);
  }
  b->last_pressed = key;
  return key_word((key_mask)key, (key_mask)key);
}

// TITLE -> CHOOSE A NIGHT -> NIGHTS -> CHARSEL, as a player walks them.
static u32 menu_keys(bot* b, const game_state* g) {
  const scene_bot_config* c = b->c;
  switch (g->screen) {
    case SCREEN_TITLE:
      if (g->title_sel != TITLE_CHOOSE_A_NIGHT) return press(b, KEY_BIT_DOWN);
      return press(b, KEY_BIT_A);
    case SCREEN_NIGHTS:
      if (g->cs_stage < c->night) return press(b, KEY_BIT_RIGHT);
      if (g->cs_stage > c->night) return press(b, KEY_BIT_LEFT);
      return press(b, KEY_BIT_A);
    case SCREEN_CHARSEL:
      if (g->cs_row == 0 && (u32)g->cs_sel != c->light) return press(b, (u32)g->cs_sel < c->light ? KEY_BIT_RIGHT : KEY_BIT_LEFT);
      if (g->cs_mode != c->run_mode) {
        if (g->cs_row == 0) return press(b, KEY_BIT_DOWN);
        return press(b, c->run_mode ? KEY_BIT_RIGHT : KEY_BIT_LEFT);
      }
      return press(b, KEY_BIT_A);
    default:
      return press(b, KEY_BIT_B);  // some other page: back out
  }
}

// ---- The bot's play -----------------------------------------------------------------

static bool live_enemy(const enemy_slot& e) { return e.type != 0 && !(e.flags & EF_DEAD); }

static bool in_build(const scene_bot_config* c, u32 id) {
  if (id == c->weapon) return true;
  for (u32 k = 0; k < c->passive_n; k++)
    if (c->passives[k].id == id) return true;
  return false;
}

// How much the build wants an offer.
static i32 offer_score(const bot* b, const game_state* g, u32 id) {
  if (id == IT_HEAL_OFFER) return g->hp < 0.5f * g->hp_max ? 9 : 1;
  if (id == IT_GOLD_OFFER) return 2;
  if (in_build(b->c, id)) return 10;
  if (id == IT_TWIN || id == IT_CLOCKWORK || id == IT_EMBER_HEART || id == IT_LENS) return 8;
  if (id >= PASSIVE_FIRST) return id == IT_VESSEL || id == IT_SHELL || id == IT_BLOOM ? 6 : 5;
  return item_level(g, id) > 0 ? 7 : 3;  // a new weapon last: it takes a slot
}

static u32 levelup_keys(bot* b, const game_state* g) {
  if (g->rmode_tick < LEVELUP_KEY_TICK || (i64)g->rmode_tick - (i64)g->lock0 < LEVELUP_KEY_TICK)
    return key_word(0, 0);
  u32 n = g->offer_n < 4 ? g->offer_n : 4;
  u32 best = 0;
  i32 best_score = -1, worst_score = 100;
  u32 worst = 0;
  for (u32 k = 0; k < n; k++) {
    i32 s = offer_score(b, g, g->offers[k]);
    if (s > best_score) best_score = s, best = k;
    if (s < worst_score) worst_score = s, worst = k;
  }
  if (g->banish_mode) {
    if (g->sel != worst) return press(b, g->sel < worst ? KEY_BIT_DOWN : KEY_BIT_UP);
    return press(b, KEY_BIT_A);
  }
  bool real = n > 0 && g->offers[0] < IT_GOLD_OFFER;
  // Banish an unwanted new weapon now and then, reroll a poor page, skip a
  // page of fallbacks: the page's other keys get played too.
  if (real && g->banishes > 0 && worst_score <= 3 && pick(&b->rng, 3) == 0 && !b->last_pressed)
    return press(b, KEY_BIT_L1);
  if (real && g->rerolls > 0 && best_score < 5 && !b->last_pressed) return press(b, KEY_BIT_X);
  if (!real && g->skips > 0 && pick(&b->rng, 2) == 0 && !b->last_pressed) return press(b, KEY_BIT_Y);
  if (g->sel != best) return press(b, g->sel < best ? KEY_BIT_DOWN : KEY_BIT_UP);
  return press(b, KEY_BIT_A);
}

static u32 direction_keys(f32 dx, f32 dy) {
  f32 len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 1e-6f)) return 0;
  dx /= len;
  dy /= len;
  u32 k = 0;
  if (dx > 0.38f) k |= KEY_BIT_RIGHT;
  if (dx < -0.38f) k |= KEY_BIT_LEFT;
  if (dy > 0.38f) k |= KEY_BIT_DOWN;
  if (dy < -0.38f) k |= KEY_BIT_UP;
  return k;
}

static u32 playing_keys(bot* b, const game_state* g) {
  // Away from the enemies near by, the nearest weighing most.
  f32 fx = 0, fy = 0;
  u32 near = 0, boss_near = 0;
  for (const enemy_slot& e : g->enemy_slot) {
    if (!live_enemy(e)) continue;
    f32 dx = g->x - e.x, dy = g->y - e.y;
    f32 d = std::sqrt(dx * dx + dy * dy) - e.r;
    if (d > 220.0f) continue;
    if (d < 90.0f) near++;
    if (d < 120.0f && (e.flags & EF_BOSS)) boss_near = 1;
    f32 w = 1.0f / (d < 8.0f ? 64.0f : d * d);
    fx += dx * w;
    fy += dy * w;
  }
  // Away from motes and the pickup that calls them all, for a bot that
  // shuns them: beyond the magnet's reach with some to spare.
  if (b->c->shun_motes) {
    const f32 spare = 120.0f;
    for (const mote& m : g->mote) {
      if (m.value == 0 || m.flying) continue;
      f32 dx = g->x - m.x, dy = g->y - m.y;
      f32 d = std::sqrt(dx * dx + dy * dy) - g->magnet;  // from the magnet's reach
      if (d > spare) continue;
      f32 w = 16.0f / (d < 8.0f ? 64.0f : d * d);  // a mote weighs as much as many enemies
      fx += dx * w;
      fy += dy * w;
    }
  }
  // Toward a chest or a pickup, else a mote, when one is close.
  f32 tx = 0, ty = 0, best = 1e30f;
  for (const pickup& p : g->pickup) {
    if (p.kind == 0 || (b->c->shun_motes && p.kind == PICKUP_MAGNET)) continue;
    f32 dx = p.x - g->x, dy = p.y - g->y;
    f32 d = dx * dx + dy * dy * (p.kind == PICKUP_CHEST ? 0.25f : 1.0f);
    if (d < best && d < 700.0f * 700.0f) best = d, tx = dx, ty = dy;
  }
  if (best > 1e29f && !b->c->shun_motes)
    for (u32 i = 0; i < MOTE_SLOTS; i++) {
      const mote& m = g->mote[i];
      if (m.value == 0) continue;
      f32 dx = m.x - g->x, dy = m.y - g->y;
      f32 d = dx * dx + dy * dy;
      if (d < best && d < 200.0f * 200.0f) best = d, tx = dx, ty = dy;
    }
  // And a journey: a heading that wavers and now and then turns for good,
  // carrying the player thousands of pixels, past the origin's shifts.
  if (b->heading_left == 0) {
    b->heading += (unit(&b->rng) - 0.5f) * 0.6f;
    b->heading_left = 90 + pick(&b->rng, 240);
    if (++b->legs % 10 == 0) b->heading = unit(&b->rng) * 6.2831853f;
  }
  b->heading_left--;
  f32 flee = std::sqrt(fx * fx + fy * fy);
  // The game's own sine: the same keys on x86 and armhf.
  f32 mx = 1.2f * fast_cos(b->heading), my = 1.2f * fast_sin(b->heading);
  if (best < 1e29f) {
    f32 d = std::sqrt(best);
    mx += 0.6f * tx / (d + 1.0f);
    my += 0.6f * ty / (d + 1.0f);
  }
  if (flee > 0) {
    f32 w = flee * 60.0f;  // a single enemy at 60 px weighs 1
    if (w > 4.0f) w = 4.0f;
    mx += w * fx / flee;
    my += w * fy / flee;
  }
  u32 down = direction_keys(mx, my);
  u32 pressed = 0;
  // A NOVA when crowded and hurt, or with a boss on top; START now and then.
  bool hurt = g->hp < 0.6f * g->hp_max;
  if (((near >= 6 && hurt) || boss_near || (near >= 12)) && g->charges > 0 && !b->last_pressed) pressed = KEY_BIT_A;
  if (g->run_tick >= b->pause_at && !b->last_pressed && !pressed) {
    pressed = KEY_BIT_START;
    b->pause_at = g->run_tick + 400 + pick(&b->rng, 1400);
  }
  b->last_pressed = pressed;
  return key_word((key_mask)(down | pressed), (key_mask)pressed);
}

static u32 bot_keys(bot* b, const game_state* g) {
  if (g->screen != SCREEN_RUN) return menu_keys(b, g);
  if (g->overlay == OVERLAY_PAUSED) {
    // A look at the pause page, then START (RESUME).
    if (b->paused_for == 0) b->pause_wait = 3 + pick(&b->rng, 20);
    if (++b->paused_for < b->pause_wait) return key_word(0, 0);
    u32 k = press(b, KEY_BIT_START);
    if (b->last_pressed) b->paused_for = 0;
    return k;
  }
  if (g->overlay != OVERLAY_NONE) return key_word(0, 0);  // READY counts down by itself
  switch (g->rmode) {
    case RMODE_LEVELUP: {
      // Sometimes the page is paused too: its checkpoint is the pause's.
      if (g->rmode_tick == 5 && pick(&b->rng, 8) == 0) return press(b, KEY_BIT_START);
      return levelup_keys(b, g);
    }
    case RMODE_CHEST:
      if (g->rmode_tick < CHEST_KEY_TICK) return key_word(0, 0);
      return press(b, KEY_BIT_A);
    case RMODE_RESULTS: return key_word(0, 0);
    default: return playing_keys(b, g);
  }
}

// ---- The driver ---------------------------------------------------------------------

static game_state live_record, saved_record, other_record;
static scene_tick_hook tick_hook;
static void* tick_hook_ctx;

void scene_set_tick_hook(scene_tick_hook hook, void* ctx) {
  tick_hook = hook;
  tick_hook_ctx = ctx;
}
static u8 saved_image[RUN_IMAGE_CAP];

// The lasting progress a player who has bought everything asked for has.
static void prepare(game_state* g, const scene_bot_config* c) {
  // Nothing is read or written: a test or a campaign leaves no files.
  game_init(g, nullptr, START_NO_SAVE);
  // But the game builds its checkpoints as with saving on; run_save has no
  // directory, so they stay in memory.
  g->no_save = 0;
  g->start_flags |= START_ALL_NIGHTS;
  for (u32 i = 0; i < SCENE_POWER_UPS; i++) g->meta.shop[i] = c->ranks[i];
  for (u32 l = 0; l < BOT_LIGHTS; l++) g->meta.unlocks |= 1u << (LIGHT_UNLOCK_SHIFT + l);
  g->meta.meta_ng_plus = c->ng_plus;
  g->god = c->god;
}

// The build that a longer run's level-ups and chests would have given, and
// the minutes before the night clock's start, handed over on the run's first
// tick through the game's own loadout functions. Everything after is play.
static void give_build(game_state* g, const scene_bot_config* c) {
  if (c->night_clock > 0.0f) {
    g->t = c->run_mode == RUN_QUICK ? c->night_clock / 2.0f : c->night_clock;
    g->tl = c->night_clock;
  }
  set_weapon_level(g, c->weapon, 8);
  if (c->evolved)
    for (u32 s = 0; s < 6; s++)
      if (g->weapon_slot[s].id == (i32)c->weapon && !g->weapon_slot[s].evolved) evolve_weapon(g, s);
  for (u32 k = 0; k < c->weapon_n; k++)
    if (item_level(g, c->weapons[k].id) < c->weapons[k].level) set_weapon_level(g, c->weapons[k].id, c->weapons[k].level);
  for (u32 k = 0; k < c->passive_n; k++) set_passive_level(g, c->passives[k].id, c->passives[k].level);
  g->hp = g->hp_max;
}

static void note_refusal(scene_result* out, const game_state* g, const char* what, u32 checkpoint) {
  for (u32 i = 0; i < out->refusal_n; i++)
    if (out->refusal[i].checkpoint == checkpoint && std::strcmp(out->refusal[i].what, what) == 0) return;
  if (out->refusal_n == SCENE_REFUSALS_MAX) return;
  scene_refusal* r = &out->refusal[out->refusal_n++];
  std::snprintf(r->what, sizeof r->what, "%s", what);
  scene_value_text(g, what, r->value, sizeof r->value);
  r->tick = g->run_tick;
  r->checkpoint = checkpoint;
}

static bool same_hashes(const game_state* a, const game_state* b) {
  return bench_state_hash(a) == bench_state_hash(b) && bench_run_hash(a) == bench_run_hash(b);
}

static void run_continue_check(const scene_bot_config* c, bot* b, const std::vector<u32>& keys_since,
                               scene_result* out) {
  game_state* g = &live_record;
  game_state* o = &other_record;
  const frame_info frame = {c->seed, 20261215};
  // The record as it stood at the checkpoint, its run part wiped: only the
  // image brings it back.
  std::memcpy(o, &saved_record, sizeof *o);
  std::memset((u8*)o + GAME_RUN_PART_AT, 0, GAME_RUN_PART_SIZE);
  std::memcpy(run_image_bytes(), saved_image, run_save.size);
  run_save.present = 1;
  run_save.sealed = 1;
  run_save_header h;
  if (run_image_check(run_save.size, &h) != RUN_IMAGE_VALID) {
    out->continued = 0;
    std::snprintf(out->continue_note, sizeof out->continue_note, "the last checkpoint's image does not check");
    return;
  }
  if (run_image_restore(o) != 0) {
    out->continued = 0;
    const char* bad = run_scene_check(&saved_record);
    std::snprintf(out->continue_note, sizeof out->continue_note, "the last checkpoint is refused (%s)",
                  bad ? bad : "?");
    return;
  }
  for (size_t at = GAME_RUN_PART_AT; at < sizeof(game_state); at++) {
    if (((u8*)o)[at] == ((u8*)&saved_record)[at]) continue;
    out->continued = 0;
    std::snprintf(out->continue_note, sizeof out->continue_note,
                  "the restored run differs from the checkpoint from byte %zu of the record on", at);
    return;
  }
  // Catch up with the live run on the keys it was given, then go on beside
  // it on the bot's keys.
  for (u32 k : keys_since) game_step(o, &frame, k);
  o->io_req = 0;
  if (!same_hashes(o, g)) {
    out->continued = 0;
    std::snprintf(out->continue_note, sizeof out->continue_note,
                  "after %zu ticks from the checkpoint the restored run differs from the live one", keys_since.size());
    return;
  }
  for (u32 i = 0; i < SCENE_CONTINUE_TICKS; i++) {
    u32 k = bot_keys(b, g);
    game_step(g, &frame, k);
    game_step(o, &frame, k);
    g->io_req = o->io_req = 0;
    if (!same_hashes(o, g)) {
      out->continued = 0;
      std::snprintf(out->continue_note, sizeof out->continue_note,
                    "%u ticks after the live run's end the restored run differs", i + 1);
      return;
    }
  }
  out->continued = 1;
}

void scene_play(const scene_bot_config* c, int stop_at_refusal, scene_result* out, scene_extremes* track) {
  std::memset(out, 0, sizeof *out);
  out->continued = -1;
  game_state* g = &live_record;
  prepare(g, c);
  bot b = {};
  b.c = c;
  b.rng = c->seed ^ 0xB0B0B0B0u;
  b.heading = unit(&b.rng) * 6.2831853f;
  b.pause_at = 300 + pick(&b.rng, 900);
  const frame_info frame = {c->seed, 20261215};

  bool have_checkpoint = false;
  std::vector<u32> keys_since;
  keys_since.reserve(c->ticks + 64);
  u32 menu_ticks = 0;
  bool built = false;
  while (out->run_ticks < c->ticks) {
    if (g->screen != SCREEN_RUN && ++menu_ticks > MENU_TICKS_MAX) break;
    const bool in_run = g->screen == SCREEN_RUN;
    u32 k = bot_keys(&b, g);
    const u32 overlay_before = g->overlay;
    game_step(g, &frame, k);
    if (in_run) out->run_ticks++;
    if (g->overlay == OVERLAY_PAUSED && overlay_before != OVERLAY_PAUSED) out->pauses++;
    const bool first_tick = g->screen == SCREEN_RUN && !built;
    if (have_checkpoint) keys_since.push_back(k);
    if (g->screen != SCREEN_RUN) {
      g->io_req = 0;
      if (in_run) break;  // the run left for another screen
      continue;
    }
    if (tick_hook) tick_hook(g, tick_hook_ctx);
    if (track) track_extremes(g, track);
    if (g->level > out->max_level) out->max_level = g->level;
    if (g->died) out->died = 1;
    const double share = run_scene_xp_share(g);
    if (share > out->xp_share) {
      out->xp_share = share;
      out->xp_share_level = g->level;
      out->xp_share_kills = g->kills;
      out->xp_share_motes = 0;
      for (const mote& m : g->mote) out->xp_share_motes += m.value;
    }

    const char* bad = run_scene_check(g);
    if (bad) {
      out->refusals_total++;
      note_refusal(out, g, bad, 0);
      if (stop_at_refusal) break;
    }
    if (g->io_req & IO_CHECKPOINT) {
      out->checkpoints++;
      run_image_seal();
      run_save_header h;
      int valid = run_image_check(run_save.size, &h) == RUN_IMAGE_VALID;
      static game_state scratch;
      if (valid && run_image_restore(&scratch) == 0) {
        out->restored++;
        // Keep it for the end: this is what CONTINUE would resume. (Not the
        // run's first checkpoint: the build handed over after it is no key
        // a restored run could be given again.)
        if (!first_tick) {
          std::memcpy(saved_image, run_image_bytes(), run_save.size);
          std::memcpy(&saved_record, g, sizeof saved_record);
          have_checkpoint = true;
          keys_since.clear();
        }
      } else {
        const char* why = run_scene_check(g);
        note_refusal(out, g, why ? why : "image check", 1);
        if (stop_at_refusal) break;
      }
    }
    g->io_req = 0;
    if (first_tick) {
      give_build(g, c);
      built = true;
    }
    if (g->rmode == RMODE_RESULTS && g->rmode_tick > 1) break;
  }
  out->t_end = g->t;
  out->taken = g->taken;
  out->rerolled = g->rerolled;
  out->skipped = g->skipped;
  out->banished = g->banished_n;
  out->chests = g->chests_opened;
  out->novas = g->novas;
  out->rebases = g->rebases;
  if (have_checkpoint) {
    // The kept image's size follows from its span count.
    run_save_header h;
    std::memcpy(&h, saved_image, sizeof h);
    run_save.size = RUN_SPANS_AT + INPUT_SPAN_BYTES * h.sav_rec_runs;
    run_continue_check(c, &b, keys_since, out);
  }
}
