/*
 * Spawns pickups into a fixed pool and runs them each tick. spawn_pickup takes the first empty
 * slot and stamps a rising serial, which oldest() compares when a full pool must evict.
 * update_pickups ages every pickup, opens a chest the player touches, discards anything else
 * farther than 1400 px, flies coins and pouches in once they are inside the magnet, and takes the
 * other drops within 20 px. Each slot is cleared before its effect runs.
 */
#include "game/pickups.h"

#include <cstring>

#include "audio/audio_director.h"
#include "game/effects.h"
#include "game/loadout.h"
#include "game/gold.h"
#include "game/motes.h"

namespace {

// Reaches are squared and compared with squared distances, so no square root is needed.
const f32 CHEST_REACH_SQ = 24.0f * 24.0f;
const f32 TAKE_REACH_SQ = 20.0f * 20.0f;
const f32 GONE_SQ = 1400.0f * 1400.0f;
const f32 HEART_HP = 30.0f;
const f32 STASIS_SECONDS = 6.0f;
// A hold in ticks; at 60 ticks a second it is 5.85 s, just under the 6 s stasis.
const u32 STASIS_BANNER_HOLD = 351;
const i32 NOVA_CHARGES_MAX = 2;

u32 coin_or_pouch(u32 kind) { return kind == PICKUP_COIN || kind == PICKUP_POUCH; }

// The slot with the smallest serial among those the test accepts, or -1.
i32 oldest(const game_state* g, u32 (*accept)(u32 kind)) {
  // The comparison is strict, so with equal serials the lower index wins.
  i32 best = -1;
  for (u32 i = 0; i < PICKUP_SLOTS; i++) {
    const pickup* p = &g->pickup[i];
    if (!accept(p->kind)) continue;
    if (best < 0 || p->serial < g->pickup[best].serial) best = (i32)i;
  }
  return best;
}

u32 not_chest(u32 kind) { return kind != PICKUP_CHEST; }

f32 dist2_to_player(const game_state* g, const pickup* p) {
  f32 dx = p->x - g->x, dy = p->y - g->y;
  return dx * dx + dy * dy;
}

// A burst named "16 (8 while more than 300 live)".
void pickup_burst(game_state* g, u32 colour, f32 x, f32 y, f32 speed_max) {
  spawn_particles_capped(g, colour, fx_particles_crowded(g) ? 8 : 16, x, y, 40.0f, speed_max, 0.0f, 0.0f);
}

void pay(game_state* g, u32 gold, f32 x, f32 y) {
  add_gold(g, gold, GOLD_PICKUPS);
  spawn_popup_number(g, gold, x, y);
}

}  // namespace

i32 spawn_pickup(game_state* g, u32 kind, f32 x, f32 y) {
  i32 slot = -1;
  for (u32 i = 0; i < PICKUP_SLOTS && slot < 0; i++)
    if (g->pickup[i].kind == 0) slot = (i32)i;
  if (slot < 0 && !coin_or_pouch(kind)) {
    slot = oldest(g, coin_or_pouch);
    if (slot < 0 && kind == PICKUP_CHEST) slot = oldest(g, not_chest);
  }
  // Every refused spawn is counted in pickup_drops.
  if (slot < 0) {
    g->pickup_drops += 1;
    return -1;
  }
  pickup* p = &g->pickup[slot];
  std::memset(p, 0, sizeof *p);
  p->kind = kind;
  p->x = x;
  p->y = y;
  count_up(&g->pickup_serial);
  p->serial = g->pickup_serial;
  return slot;
}

static void open_chest(game_state* g, pickup* p) {
  // A count from a restored run file: never more than a chest can hold.
  u32 aux = p->aux < CHEST_ITEMS_MAX ? p->aux : CHEST_ITEMS_MAX;
  // The slot is cleared before roll_chest, so the chest is gone whatever it rolls; an aux of 0
  // lets chest_count choose.
  std::memset(p, 0, sizeof *p);
  // Leaving RMODE_PLAYING makes any later chest in the same pass wait, because opening requires
  // PLAYING.
  g->rmode = RMODE_CHEST;
  g->rmode_tick = 0;
  roll_chest(g, (i32)aux);
  g->chest_skip = 0;
  count_up(&g->chests_opened);
  g->page_gen += 1;
  g->nova_buf = 0;
  g->menu_hold = -1;
}

static void call_motes(game_state* g) {
  for (mote& m : g->mote) {
    if (m.value == 0) continue;
    // Motes already in flight keep their speed, and idle ones start at FLY_START_SPEED.
    if (m.flying == 0) m.v = FLY_START_SPEED;
    m.flying = 2;
  }
}

static void stasis_start(game_state* g) {
  g->stasis = STASIS_SECONDS;
  request_flash(g, 0x14323C, 4, 130);
  show_tip(g, "STASIS 6");
  // The countdown banner holds until the stasis is over.
  static const u8 text[] = "STASIS 6";
  // The tip may be showing now or still queued. The memcmp includes the terminating zero, so only
  // an exact match of the text gets the longer hold.
  if (std::memcmp(g->banner.text, text, sizeof text) == 0) g->banner.hold = STASIS_BANNER_HOLD;
  for (banner& b : g->banner_queue)
    if (std::memcmp(b.text, text, sizeof text) == 0) b.hold = STASIS_BANNER_HOLD;
}

// Hearts and the lantern's drops, taken within 20 px.
static void take_special(game_state* g, u32 kind, f32 x, f32 y) {
  switch (kind) {
    case PICKUP_HEART: {
      f32 hp = g->hp + HEART_HP;
      g->hp = hp < g->hp_max ? hp : g->hp_max;
      spawn_popup_text(g, 0x7DFF5A, "+30 HP", x, y - 12.0f);
      pickup_burst(g, 0x7DFF5A, x, y, 160.0f);
      break;
    }
    case PICKUP_GOLD_CACHE: {
      u32 r = rng_next(&g->spawn_rng);
      // r >> 28 keeps the top four bits (0..15), so a cache gives 10 to 25 gold before greed.
      pay(g, greed_gold(g, (f32)(10 + (r >> 28))), x, y);
      pickup_burst(g, 0xFFC23D, x, y, 160.0f);
      break;
    }
    case PICKUP_MAGNET:
      call_motes(g);
      spawn_fx_wave(g, 0xFFC23D, 3, 0, x, y, 4.0f, 120.0f, 0.4f, 0.0f);
      break;
    case PICKUP_NOVA_SHARD:
      audio_request_shard_tick();
      // At two charges the shard pays 25 gold before greed instead.
      if (g->charges < NOVA_CHARGES_MAX) {
        g->charges += 1;
        g->nova_pulse = 30;
        spawn_popup_text(g, 0xD9B8FF, "+1 NOVA", x, y - 12.0f);
      } else {
        pay(g, greed_gold(g, 25.0f), x, y);
      }
      pickup_burst(g, 0xD9F4FF, x, y, 200.0f);
      break;
    // Only a stasis reaches this branch, because update_pickups filters the kind range first.
    default:  // PICKUP_STASIS
      stasis_start(g);
      pickup_burst(g, 0xC8F4FF, x, y, 200.0f);
      break;
  }
}

void update_pickups(game_state* g, u32 collect, f32 dt) {
  for (pickup& p : g->pickup) {
    if (p.kind == 0) continue;
    p.age += dt;
    f32 d2 = dist2_to_player(g, &p);
    // Chests never expire by distance. They open only while collecting, in PLAYING, and outside a
    // stress run.
    if (p.kind == PICKUP_CHEST) {
      if (collect && g->rmode == RMODE_PLAYING && !g->stress && d2 <= CHEST_REACH_SQ) open_chest(g, &p);
      continue;
    }
    // The test is negated so that a NaN distance also clears the slot.
    if (!(d2 <= GONE_SQ)) {
      std::memset(&p, 0, sizeof p);
      continue;
    }
    if (coin_or_pouch(p.kind)) {
      // Once a coin or pouch is flying, the magnet test is skipped.
      if (p.flying == 0) {
        if (!inside_magnet(g, p.x, p.y)) continue;
        p.flying = 1;
        p.v = FLY_START_SPEED;
      }
      // fly_to_player returns nonzero on arrival. A coin then pays 1 gold silently, and a pouch
      // pays 10 with a popup.
      if (!fly_to_player(g, &p.x, &p.y, &p.v, dt, collect)) continue;
      if (p.kind == PICKUP_COIN) add_gold(g, greed_gold(g, 1.0f), GOLD_PICKUPS);
      else pay(g, greed_gold(g, 10.0f), p.x, p.y);
      std::memset(&p, 0, sizeof p);
      continue;
    }
    if (p.kind < PICKUP_HEART || p.kind > PICKUP_STASIS || !collect || !(d2 <= TAKE_REACH_SQ)) continue;
    u32 kind = p.kind;
    f32 x = p.x, y = p.y;
    // Kind and position are copied first because the slot is wiped before take_special runs.
    std::memset(&p, 0, sizeof p);
    take_special(g, kind, x, y);
  }
}

u32 chest_reveal_ticks(const game_state* g) {
  // chest_n comes back from run.sav: bound it before it meets the float.
  u32 n = g->chest_n < 1 ? 1 : (g->chest_n > 1000 ? 1000 : g->chest_n);
  // For example, three items give 1.4000001 + 0.3 + 0.5 ≈ 2.2 s, and 0.5 + 132.000006 truncates to
  // 132 ticks.
  f32 seconds = 1.4000001f + 0.3f + 0.25f * (f32)(n - 1);
  f32 ticks = 0.5f + 60.0f * seconds;
  return (u32)ticks;  // positive and small: truncation is the floor
}
