// Rings and blasts. Sections: contexts; starts and the queue; the column
// broad phase; the per-tick update (growth, dawn sweep, NOVA, push, blasts,
// the player's hit, the end of a ring); the reward-free kill.
#include "game/bestiary.h"
#include "game/rings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/effects.h"
#include "game/enemies.h"
#include "game/enemy_move.h"
#include "game/enemy_rewards.h"
#include "game/gold.h"
#include "game/player_damage.h"
#include "game/root_creatures.h"
#include "game/tide_creatures.h"
#include "game/weapons.h"

namespace {

// Once the NOVA reaches full radius it keeps its slot this much longer; ring_end runs only when t
// reaches dur plus linger, and no hits happen during the linger.
const f32 NOVA_LINGER = 0.15f;
// Copied into fx_left at each start, so one NOVA spawns at most 16 kill waves however many enemies
// it defeats.
const u32 NOVA_FX_WAVES = 16;
const u32 MEGA_NOVA_KILLS = 100;
const u32 MEGA_NOVA_GOLD = 50;
// A full kill burst takes 24 from nova_fx_budget; below that a small burst is spawned and the
// budget is left as it is.
const i32 NOVA_BURST_COST = 24;
// A push reaches only enemies within 90 px of the ring's centre. It sets knockback of 240 times (1
// - resist) for 0.15 s, so resist 0.5 gives 120.
const f32 PUSH_REACH = 90.0f;
const f32 PUSH_SPEED = 240.0f;
const f32 PUSH_TIME = 0.15f;
// The player is hurt while a hostile ring's edge passes within this band.
const f32 ORB_BAND = 15.0f;
const f32 NEAR_PLAYER_SQ = 200.0f * 200.0f;
const f32 SHOCKWAVE_R = 64.0f;
const f32 SHOCKWAVE_DUR = 0.35f;
const f32 SHOCKWAVE_DMG = 40.0f;
// Player damage from a hostile blast before armor. With armor 5 the hit is 9, and it is never
// below 1.
const f32 BLAST_ORB_DMG = 14.0f;
// An elite or boss takes this share of hp_max once per NOVA, so hp_max 500 loses 40.
const f32 ELITE_NOVA_SHARE = 0.08f;
// kill_enemy gives its 12-particle dawn-coloured burst only while dawn_bursts is under this; after
// that each kill shows 2 particles in the enemy's colour.
const u32 DAWN_BURSTS_A_TICK = 30;
const u32 dawn_colours[5] = {0x37E0FF, 0xFF4FD8, 0xFFC23D, 0x7DFF5A, 0xFF6B4A};

// File-wide context values, read through the two accessors and changed only by ring_context_scope.
u32 nova_kill_ctx, source_ctx;

f32 dist2(f32 ax, f32 ay, f32 bx, f32 by) {
  f32 dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy;
}

}  // namespace

// ---- Contexts ------------------------------------------------------------------

ring_context_scope::ring_context_scope(u32 nova_kill, u32 source)
    : saved_nova_kill(nova_kill_ctx), saved_source(source_ctx) {
  // The initialiser list has already saved the old values, so nested scopes unwind in reverse
  // order.
  nova_kill_ctx = nova_kill;
  source_ctx = source;
}
ring_context_scope::~ring_context_scope() {
  nova_kill_ctx = saved_nova_kill;
  source_ctx = saved_source;
}
u32 ring_nova_kill_context() { return nova_kill_ctx; }
u32 ring_source_context() { return source_ctx; }

// ---- Starts and the queue ----------------------------------------------------------

static void queue_ring(game_state* g, const ring_request* q) {
  // A count beyond the queue (a damaged run file) reads as a full queue.
  if (g->ring_queue_n >= RING_QUEUE) {
    // The request is lost; ring_drops counts it.
    g->ring_drops += 1;
    return;
  }
  // Appended at the back; flush_queue takes from index 0, so waiting rings start in arrival order.
  g->ring_request[g->ring_queue_n] = *q;
  g->ring_queue_n += 1;
}

// A slot is free when kind is 0, which ring_end's memset leaves behind.
static fx_ring* free_ring(game_state* g) {
  for (fx_ring& r : g->fx_ring)
    if (r.kind == 0) return &r;
  return nullptr;
}

static void start_ring(game_state* g, fx_ring* r, const ring_request* q) {
  // Zeroing clears t, r, kills, hit_orb and hit_mask, so nothing from the slot's previous ring
  // carries over.
  std::memset(r, 0, sizeof *r);
  r->kind = q->kind;
  r->hostile = q->hostile;
  r->colour = q->colour;
  r->slot = q->slot;
  r->x = q->x;
  r->y = q->y;
  r->r_max = q->r_max;
  r->dur = q->dur;
  r->dmg = q->dmg;
  // update_rings skips a ring born this tick, so its first update has t0 == 0. That is the push
  // ring's first_update.
  r->born = g->run_tick;
  r->fx_left = NOVA_FX_WAVES;
  r->linger = q->kind == RING_NOVA ? NOVA_LINGER : 0.0f;
  // Every start counts here, but only spawn_ring_limited and flush_queue compare the count with
  // RINGS_PER_TICK.
  g->rings_this_tick += 1;

  f32 near = dist2(g->x, g->y, q->x, q->y);
  if (q->kind == RING_BLAST) {
    g->blasts += 1;
    g->blasts_hostile += q->hostile;
    u32 colour = q->hostile ? 0xFF4A8Au : 0xFFC23Du;
    spawn_particles_capped(g, colour, fx_particles_crowded(g) ? 15 : 30, q->x, q->y, 60.0f, 260.0f, 0.0f, 0.0f);
    // A friendly blast always shakes a little; a hostile one shakes only within 200 px of the
    // player.
    if (!q->hostile) add_trauma(g, 0.08f);
    else if (near <= NEAR_PLAYER_SQ) add_trauma(g, 0.25f);
  } else if (q->kind == RING_SHOCKWAVE && near <= NEAR_PLAYER_SQ) {
    add_trauma(g, 0.3f);
  }
}

static void start_or_queue(game_state* g, const ring_request* q) {
  fx_ring* r = free_ring(g);
  if (r) start_ring(g, r, q);
  else queue_ring(g, q);
}

void spawn_ring(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur,
                f32 dmg) {
  ring_request q = {kind, hostile, colour, slot, x, y, r_max, dur, dmg};
  start_or_queue(g, &q);
}

// spawn_ring_now must end an evicted ring, and ring_end is defined with the update code.
static void ring_end(game_state* g, fx_ring* r);

void spawn_ring_now(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur,
                    f32 dmg) {
  ring_request q = {kind, hostile, colour, slot, x, y, r_max, dur, dmg};
  fx_ring* r = free_ring(g);
  if (!r) {
    // Strict > keeps the lowest index among equal radii. ring_end then runs the evicted ring's end
    // effects (NOVA marks cleared, MEGA NOVA paid) before the slot is reused.
    r = &g->fx_ring[0];
    for (fx_ring& o : g->fx_ring)
      if (o.r > r->r) r = &o;
    ring_end(g, r);
  }
  start_ring(g, r, &q);
}

void spawn_ring_limited(game_state* g, u32 kind, u32 hostile, u32 colour, i32 slot, f32 x, f32 y, f32 r_max,
                        f32 dur, f32 dmg) {
  ring_request q = {kind, hostile, colour, slot, x, y, r_max, dur, dmg};
  // At 8 starts the request is queued even if slots are free; flush_queue starts it on a later
  // tick.
  if (g->rings_this_tick < RINGS_PER_TICK) start_or_queue(g, &q);
  else queue_ring(g, &q);
}

void spawn_enemy_shockwave(game_state* g, u32 hostile, f32 x, f32 y) {
  // Colour 0 and slot -1 mean the blast credits no weapon; hostile is reduced to 0 or 1.
  spawn_ring_limited(g, RING_BLAST, hostile != 0 ? 1u : 0u, 0, -1, x, y, SHOCKWAVE_R, SHOCKWAVE_DUR,
                     SHOCKWAVE_DMG * enemy_hp_scale(g));
}

void spawn_weapon_ring(game_state* g, u32 colour, i32 slot, f32 x, f32 y, f32 r_max, f32 dur, f32 dmg) {
  spawn_ring_limited(g, RING_WEAPON, 0, colour, slot, x, y, r_max, dur, dmg);
}

// Waiting rings start in arrival order while the tick has starts left and
// the pool has room.
static void flush_queue(game_state* g) {
  // A count above the queue size, as from a damaged file, is read as a full queue.
  u32 n = g->ring_queue_n < RING_QUEUE ? g->ring_queue_n : RING_QUEUE;
  while (n > 0 && g->rings_this_tick < RINGS_PER_TICK) {
    fx_ring* r = free_ring(g);
    if (!r) break;
    // Pops the front: it copies entry 0, shifts the other 15 down and zeroes the last. With 3
    // waiting and 6 starts already made, 2 start and 1 stays at index 0.
    ring_request q = g->ring_request[0];
    std::memmove(&g->ring_request[0], &g->ring_request[1], (RING_QUEUE - 1) * sizeof(ring_request));
    std::memset(&g->ring_request[RING_QUEUE - 1], 0, sizeof(ring_request));
    n -= 1;
    g->ring_queue_n = n;
    start_ring(g, r, &q);
  }
  // Also runs when the loop never started, which writes back a clamped count.
  g->ring_queue_n = n;
}

u32 nova_ring_live(const game_state* g) {
  for (const fx_ring& r : g->fx_ring)
    if (r.kind == RING_NOVA) return 1;
  u32 n = g->ring_queue_n < RING_QUEUE ? g->ring_queue_n : RING_QUEUE;
  for (u32 i = 0; i < n; i++)
    if (g->ring_request[i].kind == RING_NOVA) return 1;
  return 0;
}

u32 run_had_mega_nova(const game_state* g) {
  // A live NOVA with 100 kills that has not ended yet also counts.
  if (g->megas > 0) return 1;
  for (const fx_ring& r : g->fx_ring)
    if (r.kind == RING_NOVA && r.kills >= MEGA_NOVA_KILLS) return 1;
  return 0;
}

// ---- Column broad phase --------------------------------------------------------------

namespace {

// Static scratch of one update_rings call; never saved.
struct enemy_columns {
  // update_rings clears this, so the index is rebuilt at most once per call and only if an
  // enemy-hitting ring needs it.
  u32 built;
  // Player x at build time; columns are measured from it.
  f32 px;
  // The largest bounding radius; the query widens its reach by this so no wide enemy is missed.
  f32 max_r;
  i32 n;
  u16 slot[ENEMY_SLOTS];
  f32 x[ENEMY_SLOTS], y[ENEMY_SLOTS], br[ENEMY_SLOTS];
  u8 col[ENEMY_SLOTS];
  // Prefix sums: order[start[c]] up to start[c+1] lists column c, and start[32] is the total.
  u16 start[RING_COLUMNS + 1];
  u16 order[ENEMY_SLOTS];  // compact indices by column, slot order inside one
};
enemy_columns columns;

// floor((x - px) / 64) + 16 into 0..31, clamped in float (NaN to 0).
i32 column_of(f32 x, f32 px) {
  // x - px = 100 gives floor(1.56) + 16 = 17. Anything beyond about 1024 px either side lands in
  // column 0 or 31.
  f32 c = std::floor((x - px) / (f32)RING_COLUMN_PX) + (f32)(RING_COLUMNS / 2);
  if (!(c >= 0.0f)) return 0;
  if (c > (f32)(RING_COLUMNS - 1)) return RING_COLUMNS - 1;
  return (i32)c;
}

f32 widen(f32 br, f32 cx, f32 cy, f32 px, f32 py, f32 r) {
  // Distance to the far side of the circle, measured from the body's centre.
  f32 d = std::sqrt(dist2(cx, cy, px, py)) + r;
  return d > br ? d : br;  // a NaN part widens nothing
}

}  // namespace

f32 enemy_bounding_radius(game_state* g, u32 slot) {
  const enemy_slot* e = &g->enemy_slot[slot];
  f32 br = e->r;
  if (e->type >= EN_GULLET && e->type <= EN_FRUITBEARER) {
    collision_circle c[16];
    i32 n = root_hit_circles(g, slot, c, 16);
    // The count is clamped to the 16-entry buffer whatever root_hit_circles returns.
    n = n < 0 ? 0 : (n > 16 ? 16 : n);
    for (i32 i = 0; i < n; i++) br = widen(br, e->x, e->y, c[i].x, c[i].y, c[i].r);
    return br;
  }
  const enemy_ext_tide* t = &g->enemy_ext[slot].tide;
  // The tide record is used only when its serial matches, so a record left by an earlier occupant
  // of the slot is ignored. Only parts with flag bit 1 widen the radius.
  if (e->type >= EN_RILL && e->type <= EN_LOW_BELL && t->serial == e->serial) {
    u32 n = t->part_count < 8 ? t->part_count : 8;
    for (u32 i = 0; i < n; i++)
      if (t->ext_parts[i].flags & 1u) br = widen(br, e->x, e->y, t->ext_parts[i].x, t->ext_parts[i].y, t->ext_parts[i].r);
  }
  return br;
}

i32 build_enemy_columns(game_state* g) {
  enemy_columns* C = &columns;
  C->px = g->x;
  C->max_r = 0.0f;
  C->n = 0;
  u16 count[RING_COLUMNS] = {};
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    if (!enemy_is_live(e)) continue;
    i32 k = C->n++;
    C->slot[k] = (u16)s;
    C->x[k] = e->x;
    C->y[k] = e->y;
    C->br[k] = enemy_bounding_radius(g, s);
    if (C->br[k] > C->max_r) C->max_r = C->br[k];
    C->col[k] = (u8)column_of(e->x, C->px);
    count[C->col[k]] += 1;
  }
  u16 sum = 0;
  for (i32 c = 0; c < RING_COLUMNS; c++) {
    C->start[c] = sum;
    sum = (u16)(sum + count[c]);
  }
  C->start[RING_COLUMNS] = sum;
  u16 fill[RING_COLUMNS] = {};
  for (i32 k = 0; k < C->n; k++) {
    u8 c = C->col[k];
    // Filling in ascending k keeps slot order inside each column.
    C->order[C->start[c] + fill[c]++] = (u16)k;
  }
  C->built = 1;
  return C->n;
}

i32 ring_column_candidates(u16 out[], f32 x, f32 y, f32 r) {
  const enemy_columns* C = &columns;
  // The 2 px margin plus max_r ensure every enemy whose bounding circle could overlap has its
  // centre inside columns lo..hi.
  f32 reach = r + C->max_r + 2.0f;
  i32 lo = column_of(x - reach, C->px), hi = column_of(x + reach, C->px);
  // One bit per slot. Reading the bitset back gives ascending slots, whatever order the columns
  // were scanned in.
  u32 hit[ENEMY_SLOTS / 32] = {};
  for (i32 k = C->start[lo]; k < C->start[hi + 1]; k++) {
    u16 i = C->order[k];
    f32 rr = r + C->br[i];
    // Positions are from build time, so enemies moved or killed since then are judged where they
    // stood; exact tangency is not a hit.
    if (dist2(C->x[i], C->y[i], x, y) < rr * rr) hit[C->slot[i] >> 5] |= 1u << (C->slot[i] & 31);
  }
  i32 n = 0;
  for (u32 s = 0; s < ENEMY_SLOTS; s++)
    if (hit[s >> 5] & (1u << (s & 31))) out[n++] = (u16)s;
  return n;
}

// ---- The per-tick update ------------------------------------------------------------------

static void clear_embers_inside(game_state* g, const fx_ring* r) {
  for (ember& e : g->ember)
    if (e.life > 0.0f && dist2(e.x, e.y, r->x, r->y) < r->r * r->r) std::memset(&e, 0, sizeof e);
}

static void dawn_sweep(game_state* g, const fx_ring* r) {
  // On the step where t reaches dur, every boss dies wherever it is, not just inside the wave.
  int finished = r->t >= r->dur;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    if (e->type == 0 || (e->flags & EF_DEAD) || e->type == EN_LANTERN) continue;
    f32 rr = r->r + e->r;
    if (dist2(e->x, e->y, r->x, r->y) < rr * rr || (finished && enemy_is_boss_id(e->type))) kill_enemy(g, s);
  }
}

static void nova_kill_burst(game_state* g, fx_ring* r, u32 colour, f32 x, f32 y) {
  int crowded = fx_particles_crowded(g);
  if (g->nova_fx_budget < NOVA_BURST_COST) {
    spawn_particles_capped(g, colour, crowded ? 2 : 4, x, y, 60.0f, 200.0f, 0.0f, 0.0f);
  } else {
    spawn_particles_capped(g, colour, crowded ? 12 : 24, x, y, 60.0f, 260.0f, 0.0f, 0.0f);
    g->nova_fx_budget -= NOVA_BURST_COST;
  }
  if (r->fx_left > 0) {
    r->fx_left -= 1;
    spawn_fx_wave(g, 0x37E0FF, 2, 1, x, y, 2.0f, 26.0f, 0.25f, 4.0f);
  }
}

static void nova_hit(game_state* g, fx_ring* r, u32 s) {
  enemy_slot* e = &g->enemy_slot[s];
  // The ECLIPSE is never touched by a NOVA.
  if (e->type == EN_ECLIPSE) return;
  if (e->type >= EN_GULLET && e->type <= EN_FRUITBEARER) {
    // Root creatures are tested against all their circles, hurting or not. The negated comparison
    // below makes a NaN distance a miss.
    if (!root_circle_hit(g, s, 0, r->x, r->y, r->r)) return;
  } else {
    f32 rr = r->r + e->r;
    if (!(rr * rr >= dist2(e->x, e->y, r->x, r->y))) return;
  }
  if (!(e->flags & (EF_ELITE | EF_BOSS))) {
    // Read before the defeat, which runs with the NOVA-kill context set; the braces restore the
    // context before the kill is counted.
    u32 lantern = e->type == EN_LANTERN;
    {
      ring_context_scope nova(1, 0);
      enemy_defeated(g, s);
    }
    // Only what the NOVA removed counts toward a MEGA NOVA.
    if (!lantern && (e->flags & EF_DEAD)) {
      count_up(&r->kills);
      nova_kill_burst(g, r, enemy_colour(e), e->x, e->y);
    }
  } else if (!(e->flags & EF_NOVA_MARK)) {
    // The mark makes this a once-per-NOVA hit; ring_end clears every mark when the NOVA ends.
    e->flags |= EF_NOVA_MARK;
    root_stagger(g, s);
    ring_context_scope nova(1, 0);
    // With hp_max 500 this deals 40 damage, with slot -1 and no knockback.
    enemy_damage(g, s, -1, ELITE_NOVA_SHARE * e->hp_max, 0.0f, 0.0f, 0.0f);
  }
}

static void push_hit(game_state* g, const fx_ring* r, u32 s, int first_update) {
  enemy_slot* e = &g->enemy_slot[s];
  if (e->type == EN_LANTERN || (e->flags & EF_BOSS)) return;
  f32 dx = e->x - r->x, dy = e->y - r->y;
  f32 d2 = dx * dx + dy * dy;
  if (!(d2 <= PUSH_REACH * PUSH_REACH)) return;
  f32 d = std::sqrt(d2);
  // After the first update, an enemy is pushed only while its near edge lies beyond last tick's
  // radius. With r_prev 40, d 60 and r 10, 50 > 40 pushes it; once r_prev reaches 60 it is no
  // longer pushed.
  if (!first_update && !(d - e->r > r->r_prev)) return;
  // An enemy exactly at the centre is pushed along +x.
  f32 ux = 1.0f, uy = 0.0f;
  if (d > 0.0f) {
    ux = dx / d;
    uy = dy / d;
  }
  f32 v = PUSH_SPEED * (1.0f - e->resist);
  e->kbx = ux * v;
  e->kby = uy * v;
  e->kb_t = PUSH_TIME;
}

static void blast_hit(game_state* g, fx_ring* r, u32 s) {
  u32 word = s >> 5, bit = 1u << (s & 31);
  // Each enemy is hit at most once per ring, one bit per slot.
  if (r->hit_mask[word] & bit) return;
  // A negative result from the exact shape test means a miss.
  if (enemy_hit_circle(g, s, 1, r->x, r->y, r->r) < 0) return;
  r->hit_mask[word] |= bit;
  ring_context_scope source(0, r->hostile);
  // Weapon rings credit their loadout slot; blasts pass -1. No knockback is given.
  weapon_hit_circle(g, s, r->kind == RING_WEAPON ? r->slot : -1, r->dmg, 0.0f, 0.0f, 0.0f, r->x, r->y, r->r);
}

static void enemy_hits(game_state* g, fx_ring* r, int first_update) {
  if (!columns.built) build_enemy_columns(g);
  u16 cand[ENEMY_SLOTS];
  i32 n = ring_column_candidates(cand, r->x, r->y, r->r);
  for (i32 i = 0; i < n; i++) {
    u32 s = cand[i];
    // An enemy killed by an earlier ring in this call is still in the index, so liveness is
    // checked again.
    if (!enemy_is_live(&g->enemy_slot[s])) continue;
    switch (r->kind) {
      case RING_NOVA: nova_hit(g, r, s); break;
      case RING_PUSH: push_hit(g, r, s, first_update); break;
      // RING_BLAST and RING_WEAPON, the other kinds update_rings sends here.
      default: blast_hit(g, r, s); break;
    }
  }
}

static void orb_hit(game_state* g, fx_ring* r) {
  if (g->rmode != RMODE_PLAYING || g->invuln > 0.0f || g->contact_imm > 0.0f || g->stress || g->god) return;
  f32 edge = std::sqrt(dist2(g->x, g->y, r->x, r->y)) - r->r;
  // The player is hurt only within 15 px of the edge on either side: radius 40 hurts a player 50
  // away (edge 10) but not one 60 away.
  if (!(edge >= -ORB_BAND && edge <= ORB_BAND)) return;
  // hit_orb limits each ring to one hit, and contact_imm blocks every ring for 0.2 s.
  r->hit_orb = 1;
  g->contact_imm = 0.2f;
  f32 dmg = (r->kind == RING_SHOCKWAVE ? r->dmg : BLAST_ORB_DMG) - g->armor;
  damage_player(g, dmg > 1.0f ? dmg : 1.0f);
}

static void mega_nova(game_state* g) {
  show_tip(g, "MEGA NOVA");
  add_trauma(g, 0.3f);
  u32 gold = quick_scaled(g, MEGA_NOVA_GOLD);
  add_gold(g, gold, GOLD_OTHER);
  // The popup names what was paid: 30 in QUICK.
  char text[16];
  // "+%u G" fits in 16 bytes; snprintf truncates if not.
  std::snprintf(text, sizeof text, "+%u G", gold);
  spawn_popup_text(g, 0xFFC23D, text, g->x, g->y - 30.0f);
  count_up(&g->megas);
}

static void ring_end(game_state* g, fx_ring* r) {
  if (r->kind == RING_NOVA) {
    // Clearing every slot's mark lets the next NOVA hit elites again.
    for (enemy_slot& e : g->enemy_slot) e.flags &= ~EF_NOVA_MARK;
    if (r->kills >= MEGA_NOVA_KILLS) mega_nova(g);
  }
  std::memset(r, 0, sizeof *r);
}

void update_rings(game_state* g, f32 dt) {
  columns.built = 0;
  // By index: a start during this loop takes a free slot and, born this
  // tick, is skipped wherever it lands.
  for (u32 i = 0; i < RING_SLOTS; i++) {
    fx_ring* r = &g->fx_ring[i];
    if (r->kind == 0 || r->born == g->run_tick) continue;
    // Kept before growth for push_hit's edge test.
    r->r_prev = r->r;
    f32 t0 = r->t;
    r->t += dt;
    // A dur of zero or less jumps straight to full radius, and a NaN progress reads as 1.
    f32 p = r->dur > 0.0f ? r->t / r->dur : 1.0f;
    if (!(p < 1.0f)) p = 1.0f;
    // The NOVA eases out: p = 0.5 gives 0.75 of r_max. The other kinds grow linearly.
    if (r->kind == RING_NOVA) r->r = (1.0f - (1.0f - p) * (1.0f - p)) * r->r_max;
    else r->r = p * r->r_max;

    // The step that crosses dur still acts, at r_max; linger steps do nothing.
    if (t0 < r->dur) {
      if (r->kind == RING_NOVA || r->kind == RING_DAWN) clear_embers_inside(g, r);
      if (r->kind == RING_DAWN) dawn_sweep(g, r);
      if (r->kind == RING_NOVA || r->kind == RING_PUSH || r->kind == RING_BLAST || r->kind == RING_WEAPON)
        enemy_hits(g, r, t0 == 0.0f);
      if (r->hostile && (r->kind == RING_BLAST || r->kind == RING_SHOCKWAVE) && !r->hit_orb) orb_hit(g, r);
    }
    // A NaN t also ends the ring.
    if (!(r->t < r->dur + r->linger)) ring_end(g, r);
  }
  // Rings started here are born this tick, so they first grow on the next call.
  flush_queue(g);
}

// ---- The reward-free kill ----------------------------------------------------------------

void kill_enemy(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  enemy_slot* e = &g->enemy_slot[slot];
  // An empty or already-dead slot is ignored, so no kill is counted twice.
  if (e->type == 0 || (e->flags & EF_DEAD)) return;
  bestiary_mark_defeated(g, e->type);
  tide_release(g, slot);
  // The extension records are released before the enemy is flagged dead.
  root_release(g, slot);
  e->flags |= EF_DEAD;
  e->hp = 0.0f;
  // Only foes lower the alive count.
  if (enemy_is_foe(e)) count_drop(&g->alive);
  if (e->type == EN_ECLIPSE) count_drop(&g->eclipses);
  u32 before = g->dawn_kills;
  g->kills += 1;
  g->dawn_kills += 1;
  if (g->dawn_bursts < DAWN_BURSTS_A_TICK) {
    g->dawn_bursts += 1;
    // With before 4 and serial 7 the index is (4+1+7) % 5 = 2. No gold or defeat rewards follow.
    u32 colour = dawn_colours[(before + 1 + e->serial) % 5];
    spawn_particles_budgeted(g, colour, 12, e->x, e->y, 40.0f, 240.0f, 0.0f, 0.0f);
  } else {
    spawn_particles_budgeted(g, enemy_colour(e), 2, e->x, e->y, 40.0f, 160.0f, 0.0f, 0.0f);
  }
}
