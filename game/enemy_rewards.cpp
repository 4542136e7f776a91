/*
 * Works out what a defeated enemy pays out, with enemy_defeated as the single public entry that
 * routes everything else. It ignores bad, empty or already dead slots and sends lanterns to their
 * own break. Types past EN_ECLIPSE may claim the death through enemy_death_rules. Otherwise it
 * marks the enemy dead, counts the kill, feeds the NOVA meter, drops XP and particles, and
 * branches to boss, elite or coin rewards. Lantern drops and coin rolls draw from g->spawn_rng, so
 * each defeat shifts what later draws on that stream return.
 */
#include "game/bestiary.h"
#include "game/enemy_rewards.h"

#include "game/effects.h"
#include "game/enemies.h"
#include "game/gold.h"
#include "game/motes.h"
#include "game/pickups.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "platform/rumble.h"

namespace {

// The weights sum to 100, so every k in 0..99 falls inside one band of lantern_drop_kind.
const u32 lantern_weights[5] = {35, 30, 15, 12, 8};  // hearts .. stasis
const i32 NOVA_CHARGES_MAX = 2;
const i32 METER_FULL = 800;
const u32 ELITE_XP = 20;
const u32 CHEST_FROM_BOSS = 3;
const u32 TIP_CHESTS = 1u << 2;

// A lantern is marked dead without counting a kill, touching the alive count or feeding the NOVA
// meter. Its one rng_pick decides the drop.
void lantern_broken(game_state* g, enemy_slot* e) {
  e->flags |= EF_DEAD;
  e->hp = 0.0f;
  count_up(&g->lanterns_broken);
  u32 k = rng_pick(&g->spawn_rng, 100);
  spawn_pickup(g, lantern_drop_kind(k), e->x, e->y);
  spawn_particles_budgeted(g, 0xFFC23D, 24, e->x, e->y, 40.0f, 220.0f, 0.0f, 0.0f);
  spawn_fx_wave(g, 0xFFE6A0, 3, 0, e->x, e->y, 4.0f, 36.0f, 0.3f, 0.0f);
}

// A chest where the enemy fell; 1 when it was placed.
u32 drop_chest(game_state* g, const enemy_slot* e, u32 aux) {
  // A negative slot means spawn_pickup placed nothing, so no chest is counted and the caller sees
  // 0.
  i32 slot = spawn_pickup(g, PICKUP_CHEST, e->x, e->y);
  if (slot < 0) return 0;
  g->pickup[slot].aux = aux;
  g->chests_dropped += 1;
  return 1;
}

void pay_boss_gold(game_state* g, const enemy_slot* e, f32 base) {
  // The amount comes from greed_gold on the base, and that same figure is both added and shown as
  // the popup.
  u32 gold = greed_gold(g, base);
  add_gold(g, gold, GOLD_BOSSES);
  spawn_popup_number(g, gold, e->x, e->y);
}

void boss_defeated(game_state* g, enemy_slot* e, u32 colour) {
  rumble_frame_request(RUMBLE_BOSS_DEFEAT);
  spawn_particles_budgeted(g, colour, 120, e->x, e->y, 60.0f, 380.0f, 0.0f, 0.0f);
  spawn_particles_budgeted(g, 0xFFE6A0, 120, e->x, e->y, 40.0f, 300.0f, 0.0f, 0.0f);
  request_hitstop(g, 6);
  request_slowmo(g, 0.3f, 30, 12);
  request_flash(g, 0x3C2D0A, 6, 115);
  add_trauma(g, 0.8f);
  static const u32 wave_colours[3] = {0xFFC23D, 0xFFE6A0, 0xFFC23D};
  // The three waves differ in colour and in two arguments that step per wave, 80/140/200 and
  // 0/6/12.
  for (u32 k = 0; k < 3; k++)
    spawn_fx_wave(g, wave_colours[k], 5, 0, e->x, e->y, 0.0f, 80.0f + 60.0f * (f32)k, 0.5f, 6.0f * (f32)k);
  // An eclipse pays 5000 base gold and returns early. It drops no chest and is not counted in
  // boss_kills.
  if (e->type == EN_ECLIPSE) {
    g->eclipse_kills += 1;
    count_drop(&g->eclipses);
    pay_boss_gold(g, e, 5000.0f);
    return;
  }
  count_up(&g->boss_kills);
  if (e->type == EN_WARDEN) count_up(&g->warden_kills);
  if (e->type == EN_HOLLOW_KING) count_up(&g->king_kills);
  drop_chest(g, e, CHEST_FROM_BOSS);
  pay_boss_gold(g, e, e->type == EN_WARDEN ? 50.0f : 100.0f);
}

void elite_defeated(game_state* g, enemy_slot* e, u32 colour) {
  spawn_particles_budgeted(g, colour, 60, e->x, e->y, 60.0f, 320.0f, 0.0f, 0.0f);
  spawn_particles_budgeted(g, 0xFFE6A0, 60, e->x, e->y, 40.0f, 260.0f, 0.0f, 0.0f);
  add_trauma(g, 0.5f);
  request_slowmo(g, 0.4f, 12, 8);
  spawn_fx_wave(g, 0xFFC23D, 3, 0, e->x, e->y, 0.0f, 80.0f, 0.4f, 0.0f);
  g->elite_kills += 1;
  // The chest tip shows once per TIP_CHESTS bit, and only after a chest was really placed.
  if (drop_chest(g, e, 0) && !(g->tips & TIP_CHESTS)) {
    g->tips |= TIP_CHESTS;
    show_tip(g, "walk over chests");
  }
}

void roll_coin(game_state* g, const enemy_slot* e) {
  f32 u = rng_float(&g->spawn_rng);
  // With luck 1, u below 0.02 gives a coin (2%) and 0.02..0.021 a pouch (0.1%). Luck 2 doubles
  // both bands to 4% and 0.2%.
  if (u < 0.02f * g->luck) {
    g->coins_rolled += 1;
    spawn_pickup(g, PICKUP_COIN, e->x, e->y);
  } else if (u < 0.021f * g->luck) {
    g->pouches_rolled += 1;
    spawn_pickup(g, PICKUP_POUCH, e->x, e->y);
  }
}

}  // namespace

// Walks the running edges 35, 65, 80, 92, 100; k = 40 passes 35 and stops at 65, giving
// PICKUP_HEART + 1. This relies on the five kinds following PICKUP_HEART in order, and any k of
// 100 or more gives PICKUP_STASIS.
u32 lantern_drop_kind(u32 k) {
  u32 edge = 0;
  for (u32 i = 0; i < 5; i++) {
    edge += lantern_weights[i];
    if (k < edge) return PICKUP_HEART + i;
  }
  return PICKUP_STASIS;
}

void enemy_defeated(game_state* g, u32 slot) {
  if (slot >= ENEMY_SLOTS) return;
  enemy_slot* e = &g->enemy_slot[slot];
  if (e->type == 0 || (e->flags & EF_DEAD)) return;
  if (e->type == EN_LANTERN) {
    lantern_broken(g, e);
    return;
  }
  // A true result from enemy_death_rules ends the defeat here, before any reward or kill count.
  if (e->type > EN_ECLIPSE && enemy_death_rules(g, slot)) return;

  root_on_death(g, slot, ring_nova_kill_context() ? 0u : 1u);
  bestiary_mark_defeated(g, e->type);
  e->flags |= EF_DEAD;
  e->hp = 0.0f;
  // Only foes leave g->alive, while every defeat adds to kills.
  if (enemy_is_foe(e)) count_drop(&g->alive);
  g->kills += 1;

  // The meter fills only while charges are below 2. Each 800 defeats then add one charge, reset
  // the meter and set a 30-tick pulse.
  if (g->charges < NOVA_CHARGES_MAX) {
    g->meter += 1;
    if (g->meter >= METER_FULL) {
      g->meter = 0;
      g->charges += 1;
      g->nova_pulse = 30;
    }
  }

  // Elites give a fixed 20 XP in place of their type's XP, and types with no positive XP drop no
  // mote.
  if (e->flags & EF_ELITE) spawn_mote(g, ELITE_XP, e->x, e->y);
  else if (e->type < ENEMY_IDS && enemy_types[e->type].xp > 0) spawn_mote(g, (u32)enemy_types[e->type].xp, e->x, e->y);

  u32 colour = enemy_colour(e);
  // Particles drop from 6 to 2 when the effects are crowded, and they carry 30% of the enemy's
  // velocity.
  spawn_particles_capped(g, colour, fx_particles_crowded(g) ? 2 : 6, e->x, e->y, 30.0f, 140.0f, 0.3f * e->vx,
                         0.3f * e->vy);

  // Coins are rolled only for plain enemies and only outside legacy mode.
  if (e->flags & EF_BOSS) boss_defeated(g, e, colour);
  else if (e->flags & EF_ELITE) elite_defeated(g, e, colour);
  else if (!g->legacy) roll_coin(g, e);

  // The CINDER's blast comes after all the rewards, with the ring source context as its source.
  if (e->type == EN_CINDER) spawn_enemy_shockwave(g, ring_source_context(), e->x, e->y);
}
