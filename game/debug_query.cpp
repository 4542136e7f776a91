// The debug query: game values by key name.
//
// Sections:
//   key text and index parsing
//   entity families and their sub-keys (with the sub-keys that have no
//     field of their own name)
//   the first group of fixed keys
//   indexed keys
//   view keys
//   debug_query_get
//   the settable keys and debug_query_set
#include "game/debug_query.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "audio/audio_director.h"
#include "game/bestiary.h"
#include "game/dawn.h"
#include "game/effects.h"
#include "game/enemies.h"
#include "game/floor_to_i32.h"
#include "game/game_queries.h"
#include "game/level_curve.h"
#include "game/menu_input.h"
#include "game/nights.h"
#include "game/pickups.h"
#include "platform/raster.h"
#include "platform/rumble.h"
#include "progress/achievements.h"
#include "progress/banking.h"
#include "progress/powerups.h"
#include "progress/input_log.h"
#include "progress/run_save.h"

enum : u32 {
  SUB_KEY_MAX = 24,    // a sub-key's bytes, its NUL included
  PART_SUB_MAX = 12,   // a part's sub-key's bytes, its NUL included
  INDEX_DIGITS_MAX = 6,
  EXT_PARTS = 8,
  CHEST_ITEMS = 5,
  PICKUP_KINDS = 8,
  SHOP_ROWS = 18,
  OPTION_WORDS = 6,
  LIGHTS = 4,
  DURATIONS = 2,
  OFFERS = 4,
  DN_KINDS = 4,
  FX_RING_KIND_NOVA = 1, FX_RING_KIND_BLAST = 3, FX_RING_KIND_SLAM = 4, FX_RING_KIND_DAWN = 5,
  FX_RING_KIND_PLAYER = 6,
  XP_SET_LEVELS_MAX = 10,  // "xp" holds at most the XP of this many levels
};
static const f32 NEAR_PX = 120.0f;
static const f32 NONE_DIST = 1e9f;
// The spawn rectangle around the player, its half sizes, and the tolerance
// of a point on its border.
static const f32 SPAWN_HALF_W = 352.0f, SPAWN_HALF_H = 252.0f, BORDER_EPS = 0.01f;
static const f32 BIAS_COS = 0.5f - 0.0001f;  // cos 60 degrees, less a margin
static const f32 FACING_SPEED = 1.0f;         // at or below this speed the facing is the direction
static const i32 LATTICE = 64;
// The view below the HUD band, in which the lattice is counted.
static const i32 VIEW_COLS = RASTER_W, VIEW_ROWS = RASTER_H - RASTER_HUD_ROWS;

// ---------------------------------------------------------------------------
// Key text and index parsing

// Copies a key of at most DEBUG_KEY_MAX - 1 bytes; 0 for a longer one.
static int copy_key(const char* key, char out[DEBUG_KEY_MAX]) {
  for (u32 i = 0; i < DEBUG_KEY_MAX; i++) {
    out[i] = key[i];
    if (key[i] == 0) return 1;
  }
  return 0;
}

static const char* after_prefix(const char* s, const char* prefix) {
  size_t n = std::strlen(prefix);
  return std::strncmp(s, prefix, n) == 0 ? s + n : nullptr;
}

// A decimal index 0..max at s: digits only (no sign, no blanks), at most
// INDEX_DIGITS_MAX of them. *rest is what follows. 0 when there is none or
// it is out of range.
static int parse_index(const char* s, u32 max, u32* out, const char** rest) {
  if (!s) return 0;
  u32 v = 0, n = 0;
  while (s[n] >= '0' && s[n] <= '9') {
    if (n == INDEX_DIGITS_MAX) return 0;
    v = v * 10 + (u32)(s[n] - '0');
    n++;
  }
  if (n == 0 || v > max) return 0;
  *out = v;
  *rest = s + n;
  return 1;
}

// An index then the end of the key.
static int parse_last_index(const char* s, u32 max, u32* out) {
  const char* rest;
  return parse_index(s, max, out, &rest) && *rest == 0;
}

// An index, '_' and a sub-key shorter than sub_max bytes.
static int parse_index_sub(const char* s, u32 max, u32* out, const char** sub, u32 sub_max) {
  const char* rest;
  if (!parse_index(s, max, out, &rest) || *rest != '_') return 0;
  *sub = rest + 1;
  size_t len = std::strlen(*sub);
  return len > 0 && len < sub_max;
}

// ---------------------------------------------------------------------------
// Entity families and their sub-keys
//
// A sub-key names the field of that name in the entity's record. The ones
// without a field of their own name, and what they read:
//   en "imm": the re-hit cooldown of weapon slot 0 (imm[0]).
//   en "elite", "fade", "event", "dead": the flag bit of that name (0 or 1).
//   en "dx", "dy": the enemy's position relative to the player, as "x", "y".
//   en "dist": the distance from the player.
//   en "cdx", "cdy": the charge direction (kbx, kby, where THE PALE STAG
//     keeps it).
//   en "partner", "owner": the partner slot + 1 and the owner slot + 1 of
//     the extension record; "locked_dx", "locked_dy", "ext_dx", "ext_dy" as
//     stored (a point and a direction, not made relative).
//   en "part%d_hp": the part's hit points (part_hp); "part%d_dx", "_dy" its
//     position relative to the player.
//   dn "dx", "dy": the number's position relative to the player.
//   w "phase", "phase_t", "off", "ang": the slot's fields of those names.
// Positions ("x", "y", "dx", "dy") of every family are entity minus player.

enum sub_where : u8 {
  AT_RECORD,  // a field of the entity's record
  AT_EXT,     // a field of the enemy's extension record
  AT_FLAG,    // a bit of the enemy's flags (offset is the bit)
  AT_DIST,    // distance from the player
};
enum sub_rel : u8 { REL_NONE, REL_X, REL_Y };

struct sub_row {
  const char* name;
  u8 where;
  u8 rel;
  char type;  // 'u', 'i' or 'f'
  u32 offset;
};

template <class T>
constexpr char type_letter() {
  if constexpr (std::is_same_v<T, u32>) return 'u';
  else if constexpr (std::is_same_v<T, i32>) return 'i';
  else if constexpr (std::is_same_v<T, f32>) return 'f';
  else return '?';
}
#define SUB_AT(where, rel, name, rec, member) \
  {name, where, rel, type_letter<std::remove_cvref_t<decltype(std::declval<rec&>().member)>>(), \
   (u32)offsetof(rec, member)}
#define SUB(name, rec, member) SUB_AT(AT_RECORD, REL_NONE, name, rec, member)
#define SUB_X(name, rec, member) SUB_AT(AT_RECORD, REL_X, name, rec, member)
#define SUB_Y(name, rec, member) SUB_AT(AT_RECORD, REL_Y, name, rec, member)
#define SUB_EXT(name, rec, member) SUB_AT(AT_EXT, REL_NONE, name, rec, member)
#define SUB_FLAG(name, bit) {name, AT_FLAG, REL_NONE, 'u', bit}

static const sub_row enemy_rows[] = {
    SUB("type", enemy_slot, type),
    SUB_EXT("ext_phase", enemy_ext_tide, ext_phase),
    SUB_EXT("ext_timer", enemy_ext_tide, ext_timer),
    SUB_EXT("ext_dx", enemy_ext_tide, ext_dx),
    SUB_EXT("ext_dy", enemy_ext_tide, ext_dy),
    SUB_EXT("locked_dx", enemy_ext_tide, locked_dx),
    SUB_EXT("locked_dy", enemy_ext_tide, locked_dy),
    SUB_EXT("partner", enemy_ext_tide, partner),
    SUB_EXT("owner", enemy_ext_tide, owner),
    SUB_EXT("part_count", enemy_ext_tide, part_count),
    SUB_X("x", enemy_slot, x),
    SUB_Y("y", enemy_slot, y),
    SUB("hp", enemy_slot, hp),
    SUB("hp_max", enemy_slot, hp_max),
    SUB("vx", enemy_slot, vx),
    SUB("vy", enemy_slot, vy),
    SUB("kb_t", enemy_slot, kb_t),
    SUB("bite", enemy_slot, bite),
    SUB("serial", enemy_slot, serial),
    SUB("imm", enemy_slot, imm[0]),
    SUB("resist", enemy_slot, resist),
    SUB("kbx", enemy_slot, kbx),
    SUB("kby", enemy_slot, kby),
    SUB("flags", enemy_slot, flags),
    SUB_FLAG("elite", 1),
    SUB_FLAG("fade", 4),
    SUB_FLAG("event", 3),
    SUB_FLAG("dead", 0),
    SUB("state", enemy_slot, state),
    SUB("t", enemy_slot, t),
    SUB("r", enemy_slot, r),
    SUB("speed", enemy_slot, speed),
    SUB("contact", enemy_slot, contact),
    SUB("aux", enemy_slot, aux),
    SUB("fuse", enemy_slot, fuse),
    SUB("p0", enemy_slot, p0),
    SUB("p1", enemy_slot, p1),
    SUB("cdx", enemy_slot, kbx),
    SUB("cdy", enemy_slot, kby),
    {"dist", AT_DIST, REL_NONE, 'f', 0},
    SUB_X("dx", enemy_slot, x),
    SUB_Y("dy", enemy_slot, y),
    SUB_EXT("orch_phase", enemy_ext_root, orch_phase),
    SUB_EXT("orch_target", enemy_ext_root, orch_target),
    SUB_EXT("orch_count", enemy_ext_root, orch_count),
    SUB_EXT("orch_grown", enemy_ext_root, orch_grown),
    SUB_EXT("orch_timer", enemy_ext_root, orch_timer),
};
static_assert(EF_DEAD == 1u << 0 && EF_ELITE == 1u << 1 && EF_EVENT == 1u << 3 && EF_FADE == 1u << 4);

static const sub_row projectile_rows[] = {
    SUB("kind", projectile, kind),   SUB_X("x", projectile, x),       SUB_Y("y", projectile, y),
    SUB("vx", projectile, vx),       SUB("vy", projectile, vy),       SUB("dmg", projectile, dmg),
    SUB("pierce", projectile, pierce), SUB("life", projectile, life), SUB("slot", projectile, slot),
    SUB("kb", projectile, kb),       SUB("hit_r", projectile, hit_r), SUB("rehit", projectile, rehit),
    SUB("aux0", projectile, aux0),   SUB("aux1", projectile, aux1),   SUB("aux2", projectile, aux2),
};
static const sub_row strike_rows[] = {
    SUB("t", weapon_strike, t), SUB("slot", weapon_strike, slot), SUB("live", weapon_strike, live),
    SUB("r", weapon_strike, r),
};
static const sub_row ember_rows[] = {
    SUB_X("x", ember, x), SUB_Y("y", ember, y), SUB("vx", ember, vx), SUB("vy", ember, vy), SUB("life", ember, life),
};
static const sub_row mote_rows[] = {
    SUB("value", mote, value), SUB_X("x", mote, x), SUB_Y("y", mote, y), SUB("flying", mote, flying),
    SUB("v", mote, v),
};
static const sub_row weapon_rows[] = {
    SUB("id", weapon_slot, id),           SUB("level", weapon_slot, level),   SUB("cd", weapon_slot, cd),
    SUB("dmg", weapon_slot, dmg),         SUB("cooldown", weapon_slot, cooldown),
    SUB("amount", weapon_slot, amount),   SUB("pierce", weapon_slot, pierce), SUB("total", weapon_slot, total),
    SUB("volley", weapon_slot, volley),   SUB("range", weapon_slot, range),   SUB("hit_r", weapon_slot, hit_r),
    SUB("box_h", weapon_slot, box_h),     SUB("life", weapon_slot, life),     SUB("speed", weapon_slot, speed),
    SUB("kb", weapon_slot, kb),           SUB("off", weapon_slot, off),       SUB("phase", weapon_slot, phase),
    SUB("phase_t", weapon_slot, phase_t), SUB("ang", weapon_slot, ang),       SUB("interval", weapon_slot, interval),
    SUB("rehit", weapon_slot, rehit),     SUB("evolved", weapon_slot, evolved),
};
static const sub_row pickup_rows[] = {
    SUB("kind", pickup, kind), SUB_X("x", pickup, x),           SUB_Y("y", pickup, y),
    SUB("flying", pickup, flying), SUB("serial", pickup, serial), SUB("aux", pickup, aux),
};
static const sub_row ring_rows[] = {
    SUB("kind", fx_ring, kind), SUB("hostile", fx_ring, hostile), SUB("r", fx_ring, r),
    SUB("t", fx_ring, t),       SUB("dmg", fx_ring, dmg),         SUB_X("x", fx_ring, x),
    SUB_Y("y", fx_ring, y),     SUB("r_max", fx_ring, r_max),     SUB("dur", fx_ring, dur),
    SUB("slot", fx_ring, slot), SUB("hit_orb", fx_ring, hit_orb),
};
static const sub_row damage_number_rows[] = {
    SUB("value", damage_number, value), SUB("kind", damage_number, kind), SUB("t", damage_number, t),
    SUB("serial", damage_number, serial), SUB_X("dx", damage_number, x), SUB_Y("dy", damage_number, y),
};

struct family {
  const char* prefix;
  u32 last;    // highest index
  u32 base;    // offset of entry 0 in game_state
  u32 stride;  // bytes per entry
  const sub_row* rows;
  u32 row_count;
};
#define FAMILY(prefix, member, rows)                                                                   \
  {prefix, (u32)(std::extent_v<decltype(game_state::member)> - 1), (u32)offsetof(game_state, member), \
   (u32)sizeof(game_state::member[0]), rows, (u32)(sizeof rows / sizeof rows[0])}

// In the order the keys are tried; "en" first, "dn" last.
static const family families[] = {
    FAMILY("en", enemy_slot, enemy_rows),      FAMILY("pj", projectile, projectile_rows),
    FAMILY("strike", strike, strike_rows),     FAMILY("emb", ember, ember_rows),
    FAMILY("mote", mote, mote_rows),           FAMILY("w", weapon_slot, weapon_rows),
    FAMILY("pk", pickup, pickup_rows),         FAMILY("rg", fx_ring, ring_rows),
    FAMILY("dn", dn, damage_number_rows),
};
enum { FAMILY_EN = 0, FAMILY_DN = 8 };
static_assert(ENEMY_SLOTS == 320 && sizeof(game_state::mote) / sizeof(mote) == 401);

static f32 read_word(const unsigned char* at, char type) {
  if (type == 'f') {
    f32 v;
    std::memcpy(&v, at, 4);
    return v;
  }
  if (type == 'i') {
    i32 v;
    std::memcpy(&v, at, 4);
    return (f32)v;
  }
  u32 v;
  std::memcpy(&v, at, 4);
  return (f32)v;
}

static const sub_row* find_sub(const family* f, const char* sub) {
  for (u32 i = 0; i < f->row_count; i++)
    if (std::strcmp(f->rows[i].name, sub) == 0) return &f->rows[i];
  return nullptr;
}

static f32 distance(f32 dx, f32 dy) { return std::sqrt(dx * dx + dy * dy); }

// A sub-key of entry i of a family; 0 when the sub-key is not listed.
static int read_entry(const game_state* g, const family* f, u32 i, const char* sub, f32* out) {
  const sub_row* r = find_sub(f, sub);
  if (!r) return 0;
  const unsigned char* entry = (const unsigned char*)g + f->base + (size_t)i * f->stride;
  const enemy_slot* e = &g->enemy_slot[i < ENEMY_SLOTS ? i : 0];
  switch (r->where) {
    case AT_EXT: *out = read_word((const unsigned char*)&g->enemy_ext[i] + r->offset, r->type); return 1;
    case AT_FLAG: *out = (f32)((e->flags >> r->offset) & 1u); return 1;
    case AT_DIST: *out = distance(e->x - g->x, e->y - g->y); return 1;
    default: break;
  }
  f32 v = read_word(entry + r->offset, r->type);
  if (r->rel == REL_X) v -= g->x;
  if (r->rel == REL_Y) v -= g->y;
  *out = v;
  return 1;
}

// "part%d_" keys of an enemy: THE LOW BELL's parts 0..7.
static int read_part(const game_state* g, u32 slot, const char* s, f32* out) {
  u32 p;
  const char* sub;
  if (!parse_index_sub(s, EXT_PARTS - 1, &p, &sub, PART_SUB_MAX)) return 0;
  const enemy_ext_tide* t = &g->enemy_ext[slot].tide;
  const ext_part* part = &t->ext_parts[p];
  if (std::strcmp(sub, "dx") == 0) *out = part->x - g->x;
  else if (std::strcmp(sub, "dy") == 0) *out = part->y - g->y;
  else if (std::strcmp(sub, "r") == 0) *out = part->r;
  else if (std::strcmp(sub, "flags") == 0) *out = (f32)part->flags;
  else if (std::strcmp(sub, "hp") == 0) *out = t->part_hp[p];
  else return 0;
  return 1;
}

static int read_family(const game_state* g, const family* f, const char* key, f32* out) {
  const char* s = after_prefix(key, f->prefix);
  u32 i;
  const char* sub;
  if (!parse_index_sub(s, f->last, &i, &sub, SUB_KEY_MAX)) return 0;
  if (f == &families[FAMILY_EN]) {
    const char* part = after_prefix(sub, "part");
    if (part && part[0] >= '0' && part[0] <= '9') return read_part(g, i, part, out);
  }
  return read_entry(g, f, i, sub, out);
}

// ---------------------------------------------------------------------------
// The first group of fixed keys

static int live_enemy(const enemy_slot* e) { return e->type != EN_NONE && !(e->flags & EF_DEAD); }

// A live enemy whose extension record is its own.
static int tide_valid(const game_state* g, u32 slot) {
  const enemy_slot* e = &g->enemy_slot[slot];
  return live_enemy(e) && g->enemy_ext[slot].tide.serial == e->serial;
}

// Cords are counted once per linked pair, at its lower slot: a live cord is
// in phase 1 (the warning) or 2 (taut). A pull is a SIPHON pulling; a
// follower a RILL whose record names a leader.
struct tide_counts {
  u32 cords, cords_warn, pulls, followers;
};
static tide_counts count_tide(const game_state* g) {
  tide_counts c = {0, 0, 0, 0};
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot* e = &g->enemy_slot[i];
    if (!live_enemy(e)) continue;
    if (e->type == EN_SIPHON && e->state == 2) c.pulls++;
    if (!tide_valid(g, i)) continue;
    const enemy_ext_tide* t = &g->enemy_ext[i].tide;
    if (e->type == EN_RILL && t->owner != 0) c.followers++;
    if (e->type == EN_KNOT && t->partner > i + 1 && (t->ext_phase == 1 || t->ext_phase == 2)) {
      c.cords++;
      c.cords_warn += t->ext_phase == 1;
    }
  }
  return c;
}

static int read_fixed(const game_state* g, const char* key, f32* out) {
  const creature_night_state* c = &g->creatures;
  const struct {
    const char* key;
    f32 value;
  } rows[] = {
      {"orchard_feeds", (f32)c->orchard_feeds},         {"orchard_grows", (f32)c->orchard_grows},
      {"orchard_transfers", (f32)c->orchard_transfers}, {"orchard_budget", c->orchard_budget},
      {"orchard_healed", c->orchard_healed},            {"tide_history", (f32)c->tide_history},
  };
  for (const auto& r : rows)
    if (std::strcmp(key, r.key) == 0) {
      *out = r.value;
      return 1;
    }
  if (std::strncmp(key, "tide_", 5) == 0) {
    tide_counts t = count_tide(g);
    if (std::strcmp(key, "tide_cords") == 0) *out = (f32)t.cords;
    else if (std::strcmp(key, "tide_cords_warn") == 0) *out = (f32)t.cords_warn;
    else if (std::strcmp(key, "tide_pulls") == 0) *out = (f32)t.pulls;
    else if (std::strcmp(key, "tide_followers") == 0) *out = (f32)t.followers;
    else return 0;
    return 1;
  }
  const meta_progress* m = &g->meta;
  if (std::strcmp(key, "enemy_seen_n") == 0) *out = (f32)bestiary_count_marked(bestiary_mask(m, 0));
  else if (std::strcmp(key, "enemy_slain_n") == 0) *out = (f32)bestiary_count_marked(bestiary_mask(m, 1));
  else if (std::strcmp(key, "campaign_required") == 0) *out = (f32)night_all_mask();
  else if (std::strcmp(key, "night_implemented") == 0) *out = (f32)night_exists(g->cs_stage);
  else if (std::strcmp(key, "night_unlocked") == 0) *out = (f32)night_unlocked_meta(m, g->cs_stage);
  else return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Indexed keys

static int read_achievement(const game_state* g, const char* sub, int pinned, f32* out) {
  achievement_progress p;
  std::memset(&p, 0, sizeof p);
  if (!pinned) achievement_progress_get(g, (u32)g->ach_sel, &p);
  else if (g->meta.ach_pin != 0) achievement_progress_get(g, g->meta.ach_pin - 1, &p);
  if (std::strcmp(sub, "v") == 0) *out = (f32)p.current;
  else if (std::strcmp(sub, "max") == 0) *out = (f32)p.target;
  else if (std::strcmp(sub, "state") == 0) *out = (f32)p.status;
  else return 0;
  return 1;
}

static u32 live_of_type(const game_state* g, u32 type) {
  u32 n = 0;
  for (const enemy_slot& e : g->enemy_slot) n += live_enemy(&e) && e.type == type;
  return n;
}

static int read_damage_numbers(const game_state* g, const char* key, f32* out) {
  if (const char* sub = after_prefix(key, "dn_newest_")) {
    u32 newest = (g->dn_head + FX_DAMAGE_NUMBERS - 1) % FX_DAMAGE_NUMBERS;
    return read_entry(g, &families[FAMILY_DN], newest, sub, out);
  }
  static const char* const kinds[DN_KINDS + 1] = {"dn_live", "dn_live_plain", "dn_live_big", "dn_live_elite",
                                                  "dn_live_crit"};
  for (u32 k = 0; k <= DN_KINDS; k++) {
    if (std::strcmp(key, kinds[k]) != 0) continue;
    u32 n = 0;
    for (const damage_number& d : g->dn) n += d.value != 0 && (k == 0 || d.kind == k - 1);
    *out = (f32)n;
    return 1;
  }
  return 0;
}

static int read_indexed(const game_state* g, const char* key, f32* out) {
  u32 i, j;
  const char* s;
  if ((s = after_prefix(key, "ach_progress_"))) return read_achievement(g, s, 0, out);
  if ((s = after_prefix(key, "pinned_progress_"))) return read_achievement(g, s, 1, out);
  if (std::strcmp(key, "ach_items_n") == 0) {
    u32 ids[ACHIEVEMENT_COUNT];
    *out = (f32)achievement_list(g, ids);
    return 1;
  }
  if (std::strncmp(key, "dn_", 3) == 0) return read_damage_numbers(g, key, out);
  for (const family& f : families)
    if (read_family(g, &f, key, out)) return 1;
  if (parse_last_index(after_prefix(key, "chest_it"), CHEST_ITEMS - 1, &i)) {
    *out = i < g->chest_n ? (f32)g->chest_it[i] : -1.0f;
    return 1;
  }
  if (parse_last_index(after_prefix(key, "chest_lv"), CHEST_ITEMS - 1, &i)) {
    *out = (f32)g->chest_lv[i];
    return 1;
  }
  if (parse_last_index(after_prefix(key, "type_"), ENEMY_IDS - 1, &i) && i >= 1) {
    *out = (f32)live_of_type(g, i);
    return 1;
  }
  if (parse_last_index(after_prefix(key, "pickups_"), PICKUP_KINDS, &i) && i >= 1) {
    u32 n = 0;
    for (const pickup& p : g->pickup) n += p.kind == i;
    *out = (f32)n;
    return 1;
  }
  const char* sub;
  if (parse_index_sub(after_prefix(key, "p"), 5, &i, &sub, SUB_KEY_MAX)) {
    const passive_slot* p = &g->passive_slot[i];
    if (std::strcmp(sub, "id") == 0) *out = p->id < 0 ? -1.0f : (f32)p->id;
    else if (std::strcmp(sub, "rank") == 0) *out = (f32)p->level;
    else return 0;
    return 1;
  }
  if (parse_last_index(after_prefix(key, "shop"), SHOP_ROWS - 1, &i)) {
    *out = (f32)g->meta.shop[i];
    return 1;
  }
  if (parse_last_index(after_prefix(key, "price"), SHOP_ROWS - 1, &i)) {
    *out = (f32)powerup_price(&g->meta, i);
    return 1;
  }
  if (std::strcmp(key, "cpu_boost") == 0) {
    *out = (f32)g->meta.opt[OPT_CPU_BOOST];
    return 1;
  }
  if (parse_last_index(after_prefix(key, "opt"), OPTION_WORDS - 1, &i)) {
    *out = (f32)g->meta.opt[i];
    return 1;
  }
  const char* rest;
  if (parse_index(after_prefix(key, "best"), LIGHTS - 1, &i, &rest) && *rest == '_' &&
      parse_last_index(rest + 1, DURATIONS - 1, &j)) {
    *out = (f32)g->meta.best[i][j][0];
    return 1;
  }
  if (parse_last_index(after_prefix(key, "offer"), OFFERS - 1, &i)) {
    *out = i < g->offer_n ? (f32)g->offers[i] : -1.0f;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// View keys

// Multiples of m among the n integers from a on.
static i64 multiples_in(i64 a, i64 n, i64 m) {
  auto floor_div = [](i64 x, i64 d) { return x >= 0 ? x / d : -((-x + d - 1) / d); };
  return floor_div(a + n - 1, m) - floor_div(a - 1, m);
}

static int is_boss_type(u32 type) {
  return type == EN_WARDEN || type == EN_HOLLOW_KING || type == EN_PALE_STAG || type == EN_RED_MOON ||
         type == EN_LOW_BELL || type == EN_FRUITBEARER;
}

// What the enemy scan gives: counts over live enemies and the nearest ones.
struct enemy_view {
  u32 near, rect_bad, bias_bad, elites, lanterns, fading, event_en, bosses;
  f32 min_d;
  i32 boss;  // first live boss-class slot, -1 none
  f32 lantern0_dist;
};

// On the border of the spawn rectangle around the player.
static int on_spawn_border(f32 dx, f32 dy) {
  f32 ax = std::fabs(dx), ay = std::fabs(dy);
  return (std::fabs(ax - SPAWN_HALF_W) <= BORDER_EPS && ay < SPAWN_HALF_H + BORDER_EPS) ||
         (std::fabs(ay - SPAWN_HALF_H) <= BORDER_EPS && ax < SPAWN_HALF_W + BORDER_EPS);
}

// near and min_d look at live enemies other than lanterns within NEAR_PX;
// rect_bad and bias_bad at every live enemy other than a lantern, as the
// checks of where enemies spawn (none is within NEAR_PX of the player when
// it spawns). An enemy on the player has no direction and is not counted by
// bias_bad.
static enemy_view scan_enemies(const game_state* g) {
  enemy_view v;
  std::memset(&v, 0, sizeof v);
  v.min_d = NONE_DIST;
  v.boss = -1;
  v.lantern0_dist = -1.0f;
  f32 speed = distance(g->vx, g->vy);
  f32 hx = speed > FACING_SPEED ? g->vx : g->face_x, hy = speed > FACING_SPEED ? g->vy : g->face_y;
  f32 hl = distance(hx, hy);
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot* e = &g->enemy_slot[i];
    if (!live_enemy(e)) continue;
    f32 dx = e->x - g->x, dy = e->y - g->y, d = distance(dx, dy);
    v.elites += (e->flags & EF_ELITE) != 0;
    v.fading += (e->flags & EF_FADE) != 0;
    v.event_en += (e->flags & EF_EVENT) != 0;
    v.bosses += is_boss_type(e->type);
    if (v.boss < 0 && (e->flags & EF_BOSS)) v.boss = (i32)i;
    if (e->type == EN_LANTERN) {
      if (v.lanterns++ == 0) v.lantern0_dist = d;
      continue;
    }
    if (d <= NEAR_PX) {
      v.near++;
      if (d < v.min_d) v.min_d = d;
    }
    v.rect_bad += !on_spawn_border(dx, dy);
    if (d > 0 && hl > 0 && (dx * hx + dy * hy) / (d * hl) < BIAS_COS) v.bias_bad++;
  }
  return v;
}

static u32 rings_of(const game_state* g, u32 kind, int hostile_only) {
  u32 n = 0;
  for (const fx_ring& r : g->fx_ring) n += r.kind == kind && (!hostile_only || r.hostile);
  return n;
}

static int read_enemy_view(const game_state* g, const char* key, f32* out) {
  static const char* const keys[] = {"near",     "min_d",  "rect_bad", "bias_bad",  "elites",
                                     "lanterns", "fading", "event_en", "bosses",    "boss",
                                     "boss_hp",  "boss_state", "boss_dist", "lantern0_dist"};
  int k = -1;
  for (int i = 0; i < (int)(sizeof keys / sizeof keys[0]); i++)
    if (std::strcmp(key, keys[i]) == 0) k = i;
  if (k < 0) return 0;
  enemy_view v = scan_enemies(g);
  const enemy_slot* b = v.boss >= 0 ? &g->enemy_slot[v.boss] : nullptr;
  const f32 values[] = {
      (f32)v.near,     v.min_d,          (f32)v.rect_bad, (f32)v.bias_bad, (f32)v.elites,
      (f32)v.lanterns, (f32)v.fading,    (f32)v.event_en, (f32)v.bosses,   (f32)v.boss,
      b ? b->hp : -1.0f, b ? (f32)b->state : -1.0f, b ? distance(b->x - g->x, b->y - g->y) : -1.0f,
      v.lantern0_dist,
  };
  static_assert(sizeof values / sizeof values[0] == sizeof keys / sizeof keys[0]);
  *out = values[k];
  return 1;
}

static int read_view(const game_state* g, const char* key, f32* out) {
  if (read_enemy_view(g, key, out)) return 1;
  u32 live[7];
  game_live_counts(g, live);
  i32 sx, sy;
  u32 flash;
  game_shake_flash(g, &sx, &sy, &flash);
  u32 popups = 0, motes_value = 0, flying = 0, embers = 0, strikes = 0, beams = 0, pickups = 0, sparks = 0;
  for (const popup& p : g->popup) popups += p.life > 0.0f;
  for (const mote& m : g->mote) {
    motes_value += m.value;
    flying += m.value != 0 && m.flying != 0;
  }
  for (const ember& e : g->ember) embers += e.life > 0.0f;
  for (const weapon_strike& s : g->strike) strikes += s.live != 0;
  for (const shock_mark& s : g->shock_mark) beams += s.active != 0;
  for (const pickup& p : g->pickup) pickups += p.kind != 0;
  for (const title_spark& s : g->title_spark) sparks += s.active != 0;
  const i64 lattice = multiples_in(g->cam_x, VIEW_COLS, LATTICE) *
                      multiples_in((i64)g->cam_y + RASTER_HUD_ROWS, VIEW_ROWS, LATTICE);
  const struct {
    const char* key;
    f32 value;
  } rows[] = {
      {"mode", (f32)game_mode_index(g)},
      {"campaign_clears", (f32)nights_cleared_mask(&g->meta)},
      {"ng_available", (f32)new_game_plus_ready(&g->meta)},
      {"speed", distance(g->vx, g->vy)},
      {"wx", g->x + 4096.0f * (f32)g->origin_x},
      {"wy", g->y + 4096.0f * (f32)g->origin_y},
      {"screen_x", g->x - (f32)g->cam_x},
      {"screen_y", g->y - (f32)g->cam_y},
      {"need", xp_to_next_level(g->level)},
      {"rec_runs", (f32)input_record_count()},
      {"shake_x", (f32)g->shake_x},
      {"fx_shake_x", (f32)sx},
      {"fx_flash", (f32)flash},
      {"fx_rings", (f32)live[1]},
      {"rings", (f32)live[2]},
      {"enemies", (f32)live[3]},
      {"visible", (f32)live[4]},
      {"proj", (f32)live[5]},
      {"motes", (f32)live[6]},
      {"banner", (f32)(g->title_card.active != 0)},
      {"minor", (f32)(g->banner.active != 0)},
      {"popups", (f32)popups},
      {"nova_ring", (f32)(rings_of(g, FX_RING_KIND_NOVA, 0) != 0)},
      {"mote_value", (f32)motes_value},
      {"pickups", (f32)pickups},
      {"hostile_rings", (f32)rings_of(g, FX_RING_KIND_BLAST, 1)},
      {"blast_rings", (f32)rings_of(g, FX_RING_KIND_BLAST, 0)},
      {"flying_motes", (f32)flying},
      {"embers", (f32)embers},
      {"strikes", (f32)strikes},
      {"beams", (f32)beams},
      {"warn", eclipse_warning(g)},
      {"player_blasts", (f32)rings_of(g, FX_RING_KIND_PLAYER, 0)},
      {"slam_rings", (f32)rings_of(g, FX_RING_KIND_SLAM, 0)},
      {"dawn_ring", (f32)rings_of(g, FX_RING_KIND_DAWN, 0)},
      {"chest_anim", (f32)chest_reveal_ticks(g)},
      {"title_shades", (f32)sparks},
      {"lattice", (f32)lattice},
  };
  for (const auto& r : rows)
    if (std::strcmp(key, r.key) == 0) {
      *out = r.value;
      return 1;
    }
  return 0;
}

// ---------------------------------------------------------------------------
// debug_query_get

int debug_query_get(const game_state* g, const char* key, float* out) {
  char k[DEBUG_KEY_MAX];
  if (!g || !key || !out || !copy_key(key, k)) return -1;
  f32 v;
  if (rumble_settings_query(k, &v) == 0) {
    *out = v;
    return 0;
  }
  if (std::strcmp(k, "rumble_effect") == 0) {
    *out = (f32)game_rumble_effect(g);
    return 0;
  }
  if (audio_query(k, &v) == 0) {
    *out = v;
    return 0;
  }
  if (read_fixed(g, k, &v)) {
    *out = v;
    return 0;
  }
  if (const field_row* row = field_table_find(k)) {
    *out = field_table_read(g, row);
    return 0;
  }
  if (read_indexed(g, k, &v) || read_view(g, k, &v)) {
    *out = v;
    return 0;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The settable keys and debug_query_set

// How a key's value is stored, and the ranges a value is clamped to first.
enum set_kind : u8 {
  SET_F32,       // the f32 field
  SET_U32,       // the u32 field, truncated
  SET_I32,       // the i32 field, truncated
  SET_FLAG,      // u32 field = (value != 0)
  SET_NOT_FLAG,  // u32 field = (value == 0)
};
enum set_range : u8 {
  RANGE_FIXED,     // lo..hi
  RANGE_HP,        // 0..hp_max
  RANGE_XP,        // 0..the XP of XP_SET_LEVELS_MAX levels from the current one
};
struct set_row {
  const char* key;
  u8 kind;
  u8 range;
  u32 offset;
  f32 lo, hi;
};

// Ranges: positions stay within 16 rebases of the origin, speeds and
// timers within what a run ever holds; counters within the values an f32
// carries exactly; gold within the game's cap; the overrides within the
// chest size and a sane speed and luck.
static const f32 POS_MAX = 65536.0f, VEL_MAX = 4096.0f, TIMER_MAX = 3600.0f, T_MAX = 86400.0f,
                 COUNT_MAX = 16777216.0f, GOLD_MAX = 999999.0f, LEVEL_MAX = 999.0f, TOKENS_MAX = 99.0f,
                 CHARGES_MAX = 2.0f, METER_MAX = 799.0f, MOVE_MAX = 4096.0f, LUCK_MAX = 1000.0f,
                 MAGNET_MAX = 4096.0f;
#define SET(key, kind, member, lo, hi) {key, kind, RANGE_FIXED, (u32)offsetof(game_state, member), lo, hi}
static const set_row set_rows[] = {
    SET("x", SET_F32, x, -POS_MAX, POS_MAX),
    SET("y", SET_F32, y, -POS_MAX, POS_MAX),
    SET("vx", SET_F32, vx, -VEL_MAX, VEL_MAX),
    SET("vy", SET_F32, vy, -VEL_MAX, VEL_MAX),
    SET("stasis", SET_F32, stasis, 0, TIMER_MAX),
    SET("lantern_t", SET_F32, lantern_t, 0, TIMER_MAX),
    {"hp", SET_F32, RANGE_HP, (u32)offsetof(game_state, hp), 0, 0},
    {"xp", SET_F32, RANGE_XP, (u32)offsetof(game_state, xp), 0, 0},
    SET("invuln", SET_F32, invuln, 0, TIMER_MAX),
    SET("magnet", SET_F32, magnet, 0, MAGNET_MAX),
    SET("dir_timer", SET_F32, dir_timer, 0, TIMER_MAX),
    SET("face_x", SET_F32, face_x, -1, 1),
    SET("face_y", SET_F32, face_y, -1, 1),
    SET("level", SET_U32, level, 1, LEVEL_MAX),
    SET("kills", SET_U32, kills, 0, COUNT_MAX),
    SET("lanterns_broken", SET_U32, lanterns_broken, 0, COUNT_MAX),
    SET("gold", SET_U32, gold, 0, GOLD_MAX),
    SET("rerolls", SET_U32, rerolls, 0, TOKENS_MAX),
    SET("skips", SET_U32, skips, 0, TOKENS_MAX),
    SET("banishes", SET_U32, banishes, 0, TOKENS_MAX),
    SET("charges", SET_I32, charges, 0, CHARGES_MAX),
    SET("meter", SET_I32, meter, 0, METER_MAX),
    SET("legacy", SET_FLAG, legacy, 0, 0),
    SET("god", SET_FLAG, god, 0, 0),
    SET("nodawn", SET_FLAG, nodawn, 0, 0),
    SET("rebase", SET_NOT_FLAG, no_rebase, 0, 0),
    SET("director", SET_NOT_FLAG, no_director, 0, 0),
    SET("chest_n", SET_U32, chest_n_override, 0, CHEST_ITEMS),
    SET("move", SET_F32, move_override, 0, MOVE_MAX),
    SET("luck", SET_F32, luck_override, 0, LUCK_MAX),
};
#undef SET

static f32 clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

static f32 xp_cap(const game_state* g) { return xp_to_leave_levels(g->level, XP_SET_LEVELS_MAX); }

static void write_row(game_state* g, const set_row* r, f32 value) {
  unsigned char* at = (unsigned char*)g + r->offset;
  f32 lo = r->lo, hi = r->hi;
  if (r->range == RANGE_HP) lo = 0, hi = g->hp_max > 0 ? g->hp_max : 0;
  if (r->range == RANGE_XP) lo = 0, hi = xp_cap(g);
  f32 v = clamp(value, lo, hi);
  if (r->kind == SET_F32) {
    std::memcpy(at, &v, 4);
  } else if (r->kind == SET_U32) {
    u32 w = (u32)v;
    std::memcpy(at, &w, 4);
  } else if (r->kind == SET_I32) {
    i32 w = (i32)v;
    std::memcpy(at, &w, 4);
  } else {
    u32 w = r->kind == SET_FLAG ? value != 0.0f : value == 0.0f;
    std::memcpy(at, &w, 4);
  }
}

// The night clock: the events already past are neither announced nor
// started again, and the backdrop follows the new time.
static void set_time(game_state* g, f32 value) {
  f32 t = clamp(value, 0, T_MAX);
  g->t = t;
  g->tl = g->run_mode == RUN_QUICK ? 2.0f * t : t;
  const night_event* rows = night_schedule(g->stage);
  u32 first = NIGHT_EVENT_ROWS;
  for (u32 i = 0; i < NIGHT_EVENT_ROWS; i++)
    if (rows[i].time >= g->tl) {
      first = i;
      break;
    }
  if (g->ev_next < first) g->ev_next = first;
  if (g->ev_ann < first) g->ev_ann = first;
  g->backdrop = g->stress ? 3u : night_phase(g->tl);
}

static int set_special(game_state* g, const char* key, f32 value) {
  if (std::strcmp(key, "t") == 0) set_time(g, value);
  else if (std::strcmp(key, "all_nights") == 0) {
    if (value != 0.0f) g->start_flags |= START_ALL_NIGHTS;
    else g->start_flags &= ~START_ALL_NIGHTS;
  } else if (std::strcmp(key, "hface") == 0) g->hface = value < 0.0f ? -1 : 1;
  else if (std::strcmp(key, "ckpt_slow") == 0) run_save_set_slow(value != 0.0f);
  else if (std::strcmp(key, "cd") == 0) {
    f32 v = clamp(value, 0, TIMER_MAX);
    for (weapon_slot& w : g->weapon_slot) w.cd = v;
  } else return 0;
  return 1;
}

int debug_query_set(game_state* g, const char* key, float value) {
  char k[DEBUG_KEY_MAX];
  if (!g || !key || !copy_key(key, k)) return -1;
  // NaN and infinities would reach the simulation and its integer casts.
  if (!std::isfinite(value)) return -1;
  const set_row* row = nullptr;
  for (const set_row& r : set_rows)
    if (std::strcmp(r.key, k) == 0) row = &r;
  if (row) write_row(g, row, value);
  else if (!set_special(g, k, value)) return -1;
  // The camera and the trail go with the player, so the next tick sees
  // neither a rebase nor a streak.
  g->cam_x = floor_to_i32(g->x) - CAMERA_PLAYER_X;
  g->cam_y = floor_to_i32(g->y) - CAMERA_PLAYER_Y;
  for (u32 i = 0; i < sizeof g->trail_x / sizeof g->trail_x[0]; i++) {
    g->trail_x[i] = g->x;
    g->trail_y[i] = g->y;
  }
  return 0;
}
