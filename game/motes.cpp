/*
 * Runs the XP motes. spawn_mote puts a value in the first free pool slot, or folds it into the
 * overflow mote when the pool is full. update_motes grows each mote's pop-in and starts it flying
 * once it is inside the magnet radius; fly_to_player then moves it, and the mote becomes XP when
 * it reaches the player. Every 60 run ticks, pool motes more than 1200 px from the player are
 * folded into the overflow mote. A value of 0 marks an empty slot, so each path zeroes the whole
 * slot after use.
 */
#include "game/motes.h"

#include <cmath>
#include <cstring>

#include "audio/audio_director.h"
#include "game/effects.h"
#include "platform/raster.h"

namespace {

const f32 FLY_ACCEL = 1200.0f;
const f32 FLY_MAX = 600.0f;
const f32 TAKE_REACH = 10.0f;
const f32 POP_FULL = 0.15f;
// Motes this far from the player are merged into the overflow mote.
const f32 FAR_SQ = 1200.0f * 1200.0f;
const u32 MERGE_EVERY = 60;

void add_value(mote* m, u32 value) {
  u64 sum = (u64)m->value + value;
  // Saturates at 0xFFFFFFFF instead of wrapping, so a much-merged overflow mote never comes back
  // to a small value or to 0, which would mark it empty.
  m->value = sum < 0xFFFFFFFFull ? (u32)sum : 0xFFFFFFFFu;
}

f32 dist2_to_player(const game_state* g, f32 x, f32 y) {
  f32 dx = x - g->x, dy = y - g->y;
  return dx * dx + dy * dy;
}

}  // namespace

u32 inside_magnet(const game_state* g, f32 x, f32 y) {
  return g->magnet > 0.0f && dist2_to_player(g, x, y) <= g->magnet * g->magnet;
}

u32 fly_to_player(const game_state* g, f32* x, f32* y, f32* v, f32 dt, u32 collect) {
  f32 speed = *v + FLY_ACCEL * dt;
  *v = speed < FLY_MAX ? speed : FLY_MAX;
  f32 step = *v * dt;
  f32 dx = g->x - *x, dy = g->y - *y;
  f32 d = std::sqrt(dx * dx + dy * dy);
  // Taken when this tick's step would bring it within 10 px; e.g. d = 15 and step = 8 gives 7 ≤
  // 10, so it is taken where it stands.
  if (collect && d - step <= TAKE_REACH) return 1;
  // A step that reaches or passes the player lands on it exactly; this also keeps d = 0 out of the
  // division.
  if (step < d) {
    *x += dx / d * step;
    *y += dy / d * step;
  } else {
    *x = g->x;
    *y = g->y;
  }
  return 0;
}

void spawn_mote(game_state* g, u32 value, f32 x, f32 y) {
  if (value == 0) return;
  for (u32 i = 0; i < MOTE_SLOTS; i++) {
    mote* m = &g->mote[i];
    if (m->value != 0) continue;
    std::memset(m, 0, sizeof *m);
    m->x = x;
    m->y = y;
    m->value = value;
    g->motes_n += 1;
    return;
  }
  // With the pool full, the overflow mote takes the value. An empty one starts at this spot, and
  // one more than 1200 px from the player jumps here, so the total stays near the action.
  mote* o = &g->mote[MOTE_OVERFLOW];
  if (o->value == 0) {
    std::memset(o, 0, sizeof *o);
    o->x = x;
    o->y = y;
  } else if (dist2_to_player(g, o->x, o->y) > FAR_SQ) {
    o->x = x;
    o->y = y;
  }
  add_value(o, value);
}

// Every fourth mote taken leaves one spark at the player, coloured by value.
static void collect_spark(game_state* g, u32 value) {
  f32 a = k_two_pi * rng_float(&g->run_rng);
  f32 life = 0.5f + 0.7f * rng_float(&g->run_rng);
  particle* p = fx_particle_slot(g);
  p->x = g->x;
  p->y = g->y;
  p->vx = 80.0f * fast_cos(a);
  p->vy = 80.0f * fast_sin(a);
  p->life = life;
  p->life_max = life;
  p->colour = value < 5 ? 0x4A8CFFu : (value < 20 ? 0x7DFF5Au : 0xFFC23Du);
}

static void take_mote(game_state* g, mote* m) {
  f32 gain = (f32)m->value * g->growth;
  if (g->run_mode == RUN_QUICK) gain = gain * QUICK_XP;
  g->xp += gain;
  audio_request_shard_tick();
  g->xp_pulse = 2;
  g->collects += 1;
  if (g->collects % 4 == 0) collect_spark(g, m->value);
}

static void merge_far_motes(game_state* g) {
  mote* o = &g->mote[MOTE_OVERFLOW];
  for (u32 i = 0; i < MOTE_SLOTS; i++) {
    mote* m = &g->mote[i];
    if (m->value == 0 || !(dist2_to_player(g, m->x, m->y) > FAR_SQ)) continue;
    if (o->value == 0) {
      std::memset(o, 0, sizeof *o);
      o->x = m->x;
      o->y = m->y;
      // A newly started overflow mote begins at full pop, skipping the pop-in that update_motes
      // grows for new motes.
      o->pop = POP_FULL;
    }
    add_value(o, m->value);
    std::memset(m, 0, sizeof *m);
    count_drop(&g->motes_n);
  }
}

void update_motes(game_state* g, u32 collect, f32 dt) {
  // The <= takes in the overflow mote at index 400 as well as the 400 pool slots.
  for (u32 i = 0; i <= MOTE_OVERFLOW; i++) {
    mote* m = &g->mote[i];
    if (m->value == 0) continue;
    f32 pop = m->pop + dt;
    m->pop = pop < POP_FULL ? pop : POP_FULL;
    if (m->flying == 0) {
      if (!inside_magnet(g, m->x, m->y)) continue;
      m->flying = 1;
      m->v = FLY_START_SPEED;
    }
    if (!fly_to_player(g, &m->x, &m->y, &m->v, dt, collect)) continue;
    take_mote(g, m);
    std::memset(m, 0, sizeof *m);
    // The overflow mote is not counted in motes_n, so only a pool slot drops the count.
    if (i != MOTE_OVERFLOW) count_drop(&g->motes_n);
  }
  if (g->run_tick % MERGE_EVERY == 0) merge_far_motes(g);
}
