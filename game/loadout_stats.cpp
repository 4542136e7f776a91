// recompute_stats: the player's stats from passives, power-up ranks and the
// light, then every weapon slot's stats from its id, level and evolution.
// The float expressions keep the order in which the factors are written, so
// that the results are the same on every build.
#include "game/loadout.h"

namespace {

// Per-level rows, levels 1..8; the columns differ per weapon:
//   LANCE, FLARE: dmg, cooldown, amount, pierce
//   ARC: dmg, area, amount, cooldown
//   HALO: radius, dmg, cooldown
//   SATELLITES: amount, orbit, hit_r, speed, life, dmg
//   FIREWORK: amount, dmg, pierce, cooldown
//   STARFALL: amount, radius, dmg
//   PRISM: dmg, speed, life, amount
const f32 level_rows[WEAPON_IDS][WEAPON_MAX_LEVEL][6] = {
    {{10, 1.2f, 1, 1}, {10, 1.2f, 2, 1}, {10, 1, 2, 1}, {10, 1, 3, 1},
     {20, 1, 3, 1}, {20, 1, 4, 1}, {20, 1, 4, 2}, {30, 1, 4, 2}},
    {{6.5f, 1, 1, 1}, {6.5f, 1, 2, 1}, {11.5f, 1, 3, 1}, {11.5f, 1, 4, 1},
     {11.5f, 1, 4, 2}, {11.5f, 1, 5, 2}, {16.5f, 1, 6, 2}, {16.5f, 1, 6, 3}},
    {{10, 1, 1, 1.35f}, {10, 1, 2, 1.35f}, {15, 1, 2, 1.35f}, {20, 1.1f, 2, 1.35f},
     {25, 1.1f, 2, 1.35f}, {30, 1.2f, 2, 1.35f}, {35, 1.2f, 2, 1.35f}, {40, 1.2f, 2, 1.35f}},
    {{44, 5, 1.3f}, {52, 7, 1.3f}, {52, 8, 1.2f}, {60, 9, 1.2f},
     {60, 11, 1.1f}, {68, 12, 1.1f}, {68, 13, 1}, {76, 14, 1}},
    {{1, 64, 8, 3.6f, 3, 10}, {2, 64, 8, 3.6f, 3, 10}, {2, 80, 10, 5.04f, 3, 10}, {2, 80, 10, 5.04f, 3.5f, 20},
     {3, 80, 10, 5.04f, 3.5f, 20}, {3, 96, 12, 6.12f, 3.5f, 20}, {3, 96, 12, 6.12f, 4, 30},
     {4, 96, 12, 6.12f, 4, 30}},
    {{1, 20, 3, 4}, {2, 20, 3, 4}, {2, 40, 3, 4}, {2, 40, 5, 4},
     {3, 40, 5, 4}, {3, 60, 5, 4}, {3, 60, 7, 4}, {3, 80, 7, 4}},
    {{1, 24, 15}, {2, 24, 15}, {2, 32, 25}, {3, 32, 25}, {3, 40, 45}, {4, 40, 45}, {4, 48, 65}, {5, 48, 65}},
    {{10, 220, 2.25f, 1}, {15, 308, 2.25f, 1}, {20, 308, 2.55f, 1}, {20, 308, 2.55f, 2},
     {25, 396, 2.55f, 2}, {30, 396, 2.85f, 2}, {30, 396, 2.85f, 3}, {30, 396, 3.35f, 3}},
};

// The player's factors that weapon stats are built from.
struct stat_factors {
  // Filled in recompute_stats from might, cooldown, area, projectile speed, duration and a
  // knockback factor of 1 + 0.1 x SHELL level, in that order.
  f32 m, c, a, s, d, K;
  // The amount bonus. It is 64-bit so that adding it to a row value cannot overflow.
  i64 A;
};

// Truncates the row value, adds the bonus and clamps to 0..65535. For example, a row value of 3
// with a bonus of 2 gives 5.
u32 amount_of(f32 row, i64 bonus) {
  i64 v = (i64)row + bonus;
  return v < 0 ? 0u : (v > 0xFFFF ? 0xFFFFu : (u32)v);
}

void weapon_stats(weapon_slot* w, const stat_factors* f) {
  // A saved level outside 1..8 is clamped so that the row lookup stays in the table; level 0 reads
  // row 1.
  const u32 level = w->level < 1 ? 1 : (w->level > WEAPON_MAX_LEVEL ? WEAPON_MAX_LEVEL : w->level);
  // The row is read before the evolved check; evolved weapons ignore it. Callers pass only held
  // slots, so id indexes a real row.
  const f32* r = level_rows[w->id][level - 1];
  const f32 m = f->m, c = f->c, a = f->a, s = f->s, d = f->d, K = f->K;
  const i64 A = f->A;
  // Evolved stats are fixed values, not per level, but they scale with the same player factors.
  if (w->evolved) {
    switch (w->id) {
      case IT_LANCE:  // STARLANCE
        w->dmg = 15.0f * m; w->cooldown = 0.1f * c; w->amount = amount_of(1, A); w->pierce = 1;
        w->speed = 420.0f * s; w->life = 1.2f * d; w->kb = 0.3f * K; w->hit_r = 5.0f; w->interval = 0.0f;
        w->rehit = 0.05f; w->range = 400.0f; w->box_h = 6.0f;
        return;
      case IT_FLARE:  // SUNSTREAM
        w->dmg = 16.5f * m; w->cooldown = 0.12f * c; w->amount = amount_of(2, A); w->pierce = 5;
        w->speed = 550.0f * s; w->life = 0.9f * d; w->hit_r = 4.0f; w->interval = 0.03f; w->kb = 0.5f * K;
        w->rehit = 0.25f;
        return;
      case IT_ARC:  // CRIMSON ARC
        w->dmg = 45.0f * m; w->cooldown = 1.2f * c; w->amount = amount_of(2, A);
        // CRIMSON ARC is 1.3 times ARC's base range and height.
        w->range = 1.3f * 112.0f * a; w->box_h = 1.3f * 28.0f * a; w->life = 0.15f * d; w->rehit = 0.15f * d;
        w->interval = 0.12f; w->kb = 1.5f * K; w->pierce = 0;
        return;
      case IT_HALO:  // CORONA
        w->dmg = 18.0f * m; w->cooldown = 0.9f * c; w->amount = 1; w->range = 106.0f * a; w->kb = 0.6f * K;
        w->pierce = 0;
        return;
      case IT_SATELLITES:  // CONSTELLATION
        w->dmg = 30.0f * m; w->cooldown = 0.0f; w->amount = amount_of(4, A); w->range = 96.0f * a;
        w->hit_r = 12.0f * a; w->speed = 6.12f * s; w->life = 0.0f; w->off = 0.0f; w->rehit = 0.4f; w->kb = K;
        w->pierce = 0;
        return;
      case IT_FIREWORK:  // GRAND FINALE
        w->dmg = 40.0f * m; w->cooldown = 4.0f * c; w->amount = amount_of(8, A); w->range = 4.0f;
        w->speed = 140.0f * s; w->life = 2.5f; w->hit_r = 10.0f * a; w->box_h = 40.0f * a; w->off = 10.0f * m;
        w->rehit = 0.25f; w->kb = K; w->pierce = 0;
        return;
      case IT_STARFALL:  // SUPERNOVA
        w->dmg = 65.0f * m; w->cooldown = 4.0f * c; w->amount = amount_of(5, A); w->range = 48.0f * a;
        w->box_h = 96.0f * a; w->kb = 0.0f; w->pierce = 0;
        return;
      default:  // KALEIDOSCOPE
        w->dmg = 30.0f * m; w->cooldown = 3.0f * c; w->amount = amount_of(3, A); w->speed = 396.0f * s;
        w->life = 6.0f * d; w->hit_r = 8.0f * a; w->box_h = 48.0f * a; w->off = 20.0f * m; w->kb = 0.5f * K;
        w->rehit = 0.35f; w->pierce = 0;
        return;
    }
  }
  // Each case reads its row columns in the order listed above level_rows.
  switch (w->id) {
    case IT_LANCE:
      w->dmg = r[0] * m; w->cooldown = r[1] * c; w->amount = amount_of(r[2], A); w->pierce = (u32)r[3];
      w->speed = 300.0f * s; w->life = 2.0f * d; w->hit_r = 4.0f; w->interval = 0.08f; w->rehit = 0.25f;
      w->range = 400.0f; w->kb = K;
      return;
    case IT_FLARE:
      w->dmg = r[0] * m; w->cooldown = r[1] * c; w->amount = amount_of(r[2], A); w->pierce = (u32)r[3];
      w->speed = 500.0f * s; w->life = d; w->hit_r = 4.0f; w->interval = 0.07f; w->rehit = 0.25f;
      w->kb = 0.5f * K;
      return;
    case IT_ARC: {
      // The row's area and the player's area are folded once. At level 4 with area 1.0 this gives
      // 1.1, so range 123.2 and box_h 30.8.
      const f32 area = r[1] * a;
      w->dmg = r[0] * m; w->cooldown = r[3] * c; w->amount = amount_of(r[2], A);
      w->range = 112.0f * area; w->box_h = 28.0f * area; w->life = 0.15f * d; w->rehit = 0.15f * d;
      w->interval = 0.12f; w->kb = 1.5f * K; w->pierce = 0;
      return;
    }
    case IT_HALO:
      w->dmg = r[1] * m; w->cooldown = r[2] * c; w->amount = 1; w->range = r[0] * a; w->kb = 0.6f * K;
      w->pierce = 0;
      return;
    case IT_SATELLITES:
      // off uses the same 3 s x cooldown as the cooldown itself.
      w->dmg = r[5] * m; w->cooldown = 3.0f * c; w->amount = amount_of(r[0], A); w->range = r[1] * a;
      w->hit_r = r[2] * a; w->speed = r[3] * s; w->life = r[4] * d; w->off = 3.0f * c; w->rehit = 0.4f;
      w->kb = K; w->pierce = 0;
      return;
    case IT_FIREWORK:
      w->dmg = r[1] * m; w->cooldown = r[3] * c; w->amount = amount_of(r[0], A); w->pierce = (u32)r[2];
      // Projectile speed is the factor s alone, and life stays 3 s, unscaled by duration.
      w->life = 3.0f; w->rehit = 0.25f; w->speed = s; w->hit_r = 10.0f * a; w->kb = K;
      return;
    case IT_STARFALL:
      w->dmg = r[2] * m; w->cooldown = 4.5f * c; w->amount = amount_of(r[0], A); w->range = r[1] * a;
      w->pierce = 0; w->kb = 0.0f;
      return;
    default:  // PRISM
      w->dmg = r[0] * m; w->cooldown = 3.0f * c; w->amount = amount_of(r[3], A); w->speed = r[1] * s;
      w->life = r[2] * d; w->hit_r = 8.0f * a; w->kb = 0.5f * K; w->rehit = 0.35f; w->pierce = 0;
      return;
  }
}

// Passive levels enter the stat formulas as floats; an unowned passive gives 0.
f32 passive_level(const game_state* g, u32 id) { return (f32)item_level(g, id); }

}  // namespace

// For example, CROWN level 5 at rank 0 gives 1 + 0.4 = 1.4; each rank adds per_rank on top.
f32 growth_of(u32 crown_level, u32 rank) {
  return 1.0f + 0.08f * (f32)crown_level + (f32)rank * powerup_defs[PU_GROWTH].per_rank;
}

// The player stats are computed first because the weapon factors are read from them.
void recompute_stats(game_state* g) {
  f32 b[POWERUP_COUNT];
  // The bonus of each power up is its rank times its per-rank value.
  for (u32 i = 0; i < POWERUP_COUNT; i++) b[i] = (f32)g->snap.power[i] * powerup_defs[i].per_rank;
  // An out-of-range light index falls back to light 0.
  const light_def* light = &light_defs[g->orb < LIGHT_KINDS ? g->orb : 0];

  // Raising max HP raises current HP by the same gain, while lowering it only clamps. With LUMEN,
  // VESSEL level 1 takes max HP from 100 to 120, and HP from 50 to 70.
  const f32 old_hp_max = g->hp_max;
  g->hp_max = (1.0f + 0.2f * passive_level(g, IT_VESSEL) + b[PU_MAX_HP] + light->max_hp_mod) * light->max_hp;
  // old_hp_max of 0 (stats not yet computed) adds nothing, so the first computation does not fill
  // HP by the whole maximum.
  if (old_hp_max > 0.0f && g->hp_max > old_hp_max) g->hp += g->hp_max - old_hp_max;
  if (g->hp > g->hp_max) g->hp = g->hp_max;

  g->regen = 0.2f * passive_level(g, IT_BLOOM) + b[PU_RECOVERY] + light->regen;
  g->armor = passive_level(g, IT_SHELL) + b[PU_ARMOR] + light->armor;
  g->move = (1.0f + 0.1f * passive_level(g, IT_DRIFT) + b[PU_MOVE] + light->move_mod) * 130.0f;
  g->might = 1.0f + 0.1f * passive_level(g, IT_EMBER_HEART) + b[PU_MIGHT];
  g->area = 1.0f + 0.1f * passive_level(g, IT_LENS) + b[PU_AREA];
  const f32 cooldown = 1.0f - 0.08f * passive_level(g, IT_CLOCKWORK) - b[PU_COOLDOWN];
  // The cooldown factor never drops below 0.4. CLOCKWORK 5 alone gives 1 - 0.4 = 0.6.
  g->cooldown = cooldown > 0.4f ? cooldown : 0.4f;
  g->pspeed = 1.0f + 0.1f * passive_level(g, IT_TAILWIND) + b[PU_SPEED];
  g->duration = 1.0f + 0.1f * passive_level(g, IT_HOURGLASS) + b[PU_DURATION];
  // The rank is a whole count; a damaged one must not overflow the sum.
  const i64 amount = (i64)item_level(g, IT_TWIN) + (i64)g->snap.power[PU_AMOUNT] + light->amount;
  // Capped at 0xFFFF above, like each weapon's amount in amount_of.
  g->amount = amount > 0xFFFF ? 0xFFFF : (i32)amount;
  // Stress runs get no pickup reach at all; otherwise it is 40 times the magnet factor.
  g->magnet = g->stress ? 0.0f : (1.0f + 0.3f * passive_level(g, IT_LODESTONE) + b[PU_MAGNET]) * 40.0f;
  g->luck = 1.0f + 0.1f * passive_level(g, IT_CLOVER) + b[PU_LUCK];
  g->growth = growth_of(item_level(g, IT_CROWN), g->snap.power[PU_GROWTH]);
  g->greed = 1.0f + b[PU_GREED];
  g->revival = (i32)g->snap.revival;

  // The initialiser order must match the field order m, c, a, s, d, K, A.
  const stat_factors f = {g->might, g->cooldown, g->area, g->pspeed, g->duration,
                          1.0f + 0.1f * passive_level(g, IT_SHELL), g->amount};
  // Unheld slots are skipped, since weapon_stats indexes level_rows by the slot's id.
  for (weapon_slot& w : g->weapon_slot)
    if (weapon_slot_held(&w)) weapon_stats(&w, &f);
}
