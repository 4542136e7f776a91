/*
 * Enemy records: the per-type stat table, spawning into the first free slot of the fixed enemy
 * pool, promotion to elite or boss, despawn and culling, and the rules run when an enemy dies.
 * Spawning reads stage, minute, level, stress and ng_plus from game_state to scale hit points. The
 * alive counter counts only enemies that are neither LANTERN nor boss: spawn adds to it, while
 * make_boss and despawn take from it under matching conditions, floored at 0. Death rules hand
 * BROOD split positions to the global enemy_splits queue for a later caller to spawn.
 */
#include "game/enemies.h"

#include <cmath>
#include <cstring>

#include "game/effects.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"
#include "game/motes.h"
#include "game/rings.h"

// hp, speed, contact, r, resist, xp, colour, draw_size, draw_scale, shadow_r
extern constexpr enemy_type enemy_types[ENEMY_IDS] = {
    {0, 0, 0, 0, 0, 0, 0x000000, 0, 0.0f, 0},
    {12, 60, 6, 8, 0, 1, 0xFF5A2A, 9, 0.855f, 4},
    {4, 75, 4, 6, 0, 1, 0xFF3DF0, 7, 0.95f, 3},
    {20, 45, 8, 11, 0.6f, 2, 0xB25CFF, 12, 0.855f, 6},
    {8, 150, 5, 6, 1, 1, 0xD9A8FF, 7, 0.855f, 3},
    {45, 80, 10, 10, 0.4f, 3, 0xFF3040, 10, 1.25f, 4},
    {30, 20, 8, 9, 1, 1, 0xB25CFF, 10, 1.3f, 0},
    {60, 75, 12, 9, 0.2f, 2, 0xC0202A, 11, 1.1f, 3},
    {400, 40, 20, 18, 0.9f, 10, 0x7A4DFF, 20, 1.14f, 11},
    {25, 55, 0, 9, 0, 2, 0xFF4A8A, 9, 0.95f, 3},
    {1, 0, 0, 12, 1, 0, 0xFFC23D, 9, 1.0f, 0},
    {160, 50, 14, 24, 1, 50, 0x7A4DFF, 28, 1.14f, 14},
    {400, 70, 25, 26, 1, 100, 0xFF3040, 28, 1.0f, 20},
    {655350, 320, 0, 22, 1, 0, 0xFFFFFF, 32, 0.95f, 22},
    {4, 55, 3, 6, 0, 1, 0xFF7A30, 7, 0.95f, 3},
    {30, 70, 8, 9, 0.3f, 3, 0xFF3A5A, 10, 1.2f, 4},
    {24, 42, 6, 11, 0.5f, 0, 0xD050FF, 12, 0.86f, 6},
    {380, 32, 12, 18, 0.9f, 10, 0x8A60FF, 20, 1.14f, 11},
    {8, 60, 4, 7, 0, 1, 0xFF5AB4, 8, 1.0f, 3},
    {18, 95, 7, 8, 0.1f, 1, 0xFF7A4A, 8, 1.0f, 3},
    {20, 44, 8, 12, 0.7f, 3, 0xD03A78, 12, 0.95f, 6},
    {45, 58, 11, 10, 0.2f, 3, 0xE0283C, 11, 1.1f, 4},
    {160, 75, 22, 24, 1, 100, 0xFF4A6A, 28, 1.1f, 14},
    {160, 45, 25, 30, 1, 100, 0xE03AA0, 32, 1.0f, 22},
    {9, 62, 4, 7, 0, 1, 0xFF7650, 8, 1.05f, 3},
    {36, 34, 7, 12, 0.5f, 3, 0xD85AFF, 13, 1.05f, 6},
    {28, 38, 7, 10, 0.3f, 2, 0xFF486C, 11, 1.1f, 5},
    {70, 38, 8, 14, 0.6f, 5, 0xF86CB8, 15, 1.12f, 7},
    {160, 40, 22, 25, 1, 100, 0xD94AFF, 28, 1.1f, 15},
    {14, 48, 6, 8, 0.1f, 1, 0xFF743D, 9, 1.0f, 4},
    {26, 64, 7, 7, 0.2f, 2, 0xFF4593, 8, 1.0f, 3},
    {36, 35, 5, 9, 0.3f, 2, 0xE455FF, 10, 1.0f, 4},
    {48, 28, 10, 7, 0.6f, 3, 0xFFA15C, 9, 1.1f, 4},
    {450, 22, 22, 25, 1, 100, 0xFF4A78, 28, 1.1f, 16},
};

// Entries past the sixth are zero, so only types 3 and 5 get a stress override, since enemy_spawn
// uses an entry only when it is above 0.
extern constexpr f32 enemy_stress_hp[ENEMY_IDS] = {0, 0, 0, 45, 0, 110};

enemy_split_queue enemy_splits;
u32 enemy_blink_pending;

// Properties the rest of the game relies on.
constexpr bool enemy_rows_sane() {
  for (u32 i = 0; i < ENEMY_IDS; i++) {
    const enemy_type& t = enemy_types[i];
    if (t.resist < 0.0f || t.resist > 1.0f) return false;
    if (i > 0 && (t.r <= 0.0f || t.hp <= 0.0f)) return false;
    if (t.colour > 0xFFFFFFu) return false;
  }
  const enemy_type& z = enemy_types[0];
  return z.hp == 0 && z.speed == 0 && z.r == 0 && z.xp == 0 && z.colour == 0 && z.draw_size == 0;
}
static_assert(enemy_rows_sane());
static_assert(enemy_types[EN_BROOD].xp == 0, "a BROOD's value comes from its split");
static_assert(enemy_types[EN_LANTERN].speed == 0 && enemy_types[EN_LANTERN].xp == 0);
static_assert(enemy_types[EN_ECLIPSE].hp == 655350.0f);
static_assert(enemy_types[33].colour == 0xFF4A78 && enemy_types[1].colour == 0xFF5A2A);

// Counters that could be driven below zero by a damaged restore stay at 0.
static inline void dec_floor(u32* c) {
  // Computed in i64 so that 0 gives 0 instead of wrapping to 4294967295.
  i64 v = (i64)*c - 1;
  *c = v < 0 ? 0u : (u32)v;
}

// Whole minutes of tl, e.g. tl 125 gives floor(2.08) = 2; clamped to plus or minus 1e6 so the i32
// conversion is always defined, and NaN (for which m != m) becomes 0.
static inline i32 minute_of(f32 tl) {
  f32 m = std::floor(tl / 60.0f);
  if (!(m > -1e6f)) m = m != m ? 0.0f : -1e6f;  // NaN to 0, floor very negative values
  if (m > 1e6f) m = 1e6f;
  return (i32)m;
}

u32 enemy_is_boss_id(u32 type) {
  return type == EN_WARDEN || type == EN_HOLLOW_KING || type == EN_PALE_STAG || type == EN_RED_MOON ||
         type == EN_LOW_BELL || type == EN_FRUITBEARER;
}

// 1 + k per whole minute; on stage 2 at minute 10 this is 1 + 0.09 * 10 = 1.9.
f32 enemy_hp_scale(const game_state* g) {
  f32 k;
  switch (g->stage) {
    case 2: k = 0.09f; break;
    case 3: k = 0.075f; break;
    case 4: k = 0.07f; break;
    default: k = 0.08f; break;
  }
  f32 s = 1.0f + k * (f32)minute_of(g->tl);
  if (g->stage >= 1 && g->stage <= 3) s *= 1.0f;  // the per-night tuning factor
  return s;
}

// -1 for a bad type or when every slot is taken. The slot is zeroed before filling, so nothing of
// an earlier occupant survives.
i32 enemy_spawn(game_state* g, u32 type, f32 x, f32 y) {
  if (type == EN_NONE || type >= ENEMY_IDS) return -1;
  u32 slot = 0;
  while (slot < ENEMY_SLOTS && g->enemy_slot[slot].type != 0) slot++;
  if (slot == ENEMY_SLOTS) return -1;
  enemy_slot* e = &g->enemy_slot[slot];
  std::memset(e, 0, sizeof *e);
  const enemy_type* row = &enemy_types[type];
  e->type = type;
  // 0 stands for "no enemy" in references: the wrap skips it.
  g->en_serial += 1;
  if (g->en_serial == 0) g->en_serial = 1;
  e->serial = g->en_serial;
  e->x = x;
  e->y = y;
  e->r = row->r;
  e->speed = row->speed;
  e->contact = row->contact;
  e->resist = row->resist;
  if (type == EN_LANTERN) {
    // LANTERN ignores all scaling and is not counted in alive, which is why despawn and make_boss
    // skip it too.
    e->hp = e->hp_max = 1.0f;
  } else {
    f32 h = row->hp;
    if (g->stress && enemy_stress_hp[type] > 0.0f) h = enemy_stress_hp[type];
    e->hp = e->hp_max = h * enemy_hp_scale(g);
    // With ng_plus 2, hit points double and speed rises by a factor of 1.2; ECLIPSE keeps its
    // fixed hit points.
    if (g->ng_plus > 0 && type != EN_ECLIPSE) {
      f32 n = (f32)g->ng_plus;
      e->hp = e->hp_max = (1.0f + 0.5f * n) * e->hp;
      e->speed *= 1.0f + 0.1f * n;
    }
    if (type == EN_FLICKER) {
      // The top 16 bits of the serial's product give f in [0, 1), so the fuse lies between 0.75
      // and 3 seconds and is fixed by the serial alone, with no rng draw.
      f32 f = (f32)((e->serial * 0x9E3779B1u) >> 16) / 65536.0f;
      e->fuse = 3.0f * (0.25f + 0.75f * f);
    }
    g->alive += 1;
  }
  // Counts LANTERN spawns too, unlike alive.
  g->en_spawned += 1;
  root_setup(g, slot);
  return (i32)slot;
}

i32 enemy_spawn_checked(game_state* g, u32 type, f32 x, f32 y) {
  if (type < 1 || type >= ENEMY_IDS) return -1;
  return enemy_spawn(g, type, x, y);
}

// Hit points are replaced, not scaled: level 5 at minute 4 gives 40 * 5 * 1.6 = 320. The minute is
// clamped to 0 to 14, and alive is left unchanged.
void enemy_make_elite(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS || g->enemy_slot[slot].type == 0) return;
  enemy_slot* e = &g->enemy_slot[slot];
  e->flags |= EF_ELITE;
  i32 m = minute_of(g->tl);
  m = m < 0 ? 0 : (m > 14 ? 14 : m);
  f32 hp = 40.0f * (f32)g->level * (1.0f + 0.15f * (f32)m);
  if (g->ng_plus > 0) hp *= 1.0f + 0.5f * (f32)g->ng_plus;
  e->hp = e->hp_max = hp;
  e->speed *= 1.1f;
  e->contact *= 2.0f;
  e->r *= 1.8f;
  e->resist = 0.9f;
  g->elites_spawned += 1;
}

void enemy_make_boss(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS || g->enemy_slot[slot].type == 0) return;
  enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == EN_LANTERN) {
    e->flags |= EF_BOSS;
    e->resist = 1.0f;
    e->state = 0;
    e->aux = 0.0f;
    root_boss_setup(g, slot);
    return;
  }
  // Only an enemy still counted leaves alive, so promoting the same enemy twice decrements once.
  if (!(e->flags & (EF_DEAD | EF_BOSS))) dec_floor(&g->alive);
  e->flags |= EF_BOSS;
  e->resist = 1.0f;
  e->state = 0;
  e->aux = 0.0f;
  f32 L = (f32)g->level;
  switch (e->type) {
    case EN_WARDEN: e->hp = e->hp_max = 50.0f * L; e->p0 = 5.0f; e->p1 = 10.0f; break;
    case EN_HOLLOW_KING: e->hp = e->hp_max = 700.0f * L; e->p0 = 6.0f; e->p1 = 4.0f; break;
    case EN_PALE_STAG: e->hp = e->hp_max = 600.0f * L; e->p0 = 7.0f; e->p1 = 12.0f; break;
    case EN_RED_MOON: e->hp = e->hp_max = 650.0f * L; e->p0 = 7.0f; e->p1 = 12.0f; break;
    case EN_FRUITBEARER: e->hp = e->hp_max = 450.0f * L; break;
    case EN_LOW_BELL: low_bell_setup(g, slot); break;
    // Returns early: ECLIPSE gets neither the ng_plus factor nor a bosses_spawned count.
    case EN_ECLIPSE:
      e->hp = e->hp_max = 655350.0f;
      count_up(&g->eclipses);
      root_boss_setup(g, slot);
      return;
    default: break;
  }
  // A type outside the boss list keeps its hit points; it gets the flag and resist 1 but no
  // scaling or count.
  if (enemy_is_boss_id(e->type)) {
    if (g->ng_plus > 0) e->hp = e->hp_max = e->hp_max * (1.0f + 0.5f * (f32)g->ng_plus);
    g->bosses_spawned += 1;
  }
  root_boss_setup(g, slot);
}

// Tests the type, not EF_BOSS: a boss-type enemy counts without the flag, and a flagged LANTERN
// does not.
u32 boss_alive(const game_state* g) {
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot* e = &g->enemy_slot[i];
    if (enemy_is_boss_id(e->type) && !(e->flags & EF_DEAD)) return 1;
  }
  return 0;
}

// The slot keeps its type with EF_DEAD set; a second call returns at the dead check, so the
// releases and the decrement happen once.
void enemy_despawn(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == 0 || (e->flags & EF_DEAD)) return;
  tide_release(g, slot);
  root_release(g, slot);
  e->flags |= EF_DEAD;
  if (e->type != EN_LANTERN && !(e->flags & EF_BOSS)) dec_floor(&g->alive);
}

// Among ordinary live enemies more than 500 px away (250000 is 500 squared), despawns the one with
// the lowest serial and returns 1, or 0 when none qualifies.
u32 enemy_cull_far(game_state* g) {
  i32 best = -1;
  u32 best_serial = 0;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot* e = &g->enemy_slot[i];
    if (e->type == 0 || e->type == EN_LANTERN) continue;
    if (e->flags & (EF_DEAD | EF_ELITE | EF_BOSS | EF_EVENT)) continue;
    f32 dx = e->x - g->x, dy = e->y - g->y;
    if (!(dx * dx + dy * dy > 250000.0f)) continue;
    if (best < 0 || e->serial < best_serial) {
      best = (i32)i;
      best_serial = e->serial;
    }
  }
  if (best < 0) return 0;
  enemy_despawn(g, (u32)best);
  g->evicted += 1;
  return 1;
}

// A type beyond the table reads as white.
u32 enemy_colour(const enemy_slot* e) { return e->type < ENEMY_IDS ? enemy_types[e->type].colour : 0xFFFFFFu; }

u32 enemy_is_foe(const enemy_slot* e) { return e->type != EN_LANTERN && !(e->flags & EF_BOSS); }

// Stage 1 only: any live, non-fading CAIRN within 100 px, or 180 px when elite, gives 0.75.
f32 cairn_slow_factor(const game_state* g) {
  if (g->stage != 1) return 1.0f;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot* e = &g->enemy_slot[i];
    if (e->type != EN_CAIRN || (e->flags & (EF_DEAD | EF_FADE))) continue;
    f32 dx = e->x - g->x, dy = e->y - g->y;
    f32 lim = (e->flags & EF_ELITE) ? 32400.0f : 10000.0f;
    if (dx * dx + dy * dy <= lim) return 0.75f;
  }
  return 1.0f;
}

// Returns 1 when the enemy lives on. REVENANT revives once at half its maximum, since state goes
// to 1, unless a NOVA kill is in progress.
u32 enemy_death_rules(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return 0;
  enemy_slot* e = &g->enemy_slot[slot];
  tide_release(g, slot);
  if (e->type == EN_REVENANT && e->state == 0 && !ring_nova_kill_context()) {
    e->state = 1;
    e->hp = 0.5f * e->hp_max;
    e->flags |= EF_FADE;
    e->aux = 1.2f;
    e->kb_t = 0.0f;
    spawn_particles_budgeted(g, 0xE0283C, 4, e->x, e->y, 20.0f, 80.0f, 0.0f, 0.0f);
    return 1;
  }
  if (e->type == EN_BROOD) {
    // At most four splits wait in the queue; a blocked or overflowing non-elite BROOD drops mote 3
    // instead, and an elite drops nothing.
    if (!ring_nova_kill_context() && !ring_source_context() && enemy_splits.n < 4) {
      enemy_splits.x[enemy_splits.n] = e->x;
      enemy_splits.y[enemy_splits.n] = e->y;
      enemy_splits.n += 1;
    } else if (!(e->flags & EF_ELITE)) {
      spawn_mote(g, 3, e->x, e->y);
    }
  }
  return 0;
}
