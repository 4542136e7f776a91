// The names and texts of lasting progress: power ups, achievements, lights,
// weapon and evolution blurbs, and the constant tables the progress rules
// read (power-up prices and ranks, achievement rewards).
#pragma once
#include <cstdint>

#include "game/game_records.h"

enum : u32 { POWERUP_COUNT = 18, ACH_COUNT = 30, LIGHT_KINDS = 4 };
enum powerup_id : u32 {
  PU_MIGHT = 0, PU_ARMOR, PU_MAX_HP, PU_RECOVERY, PU_COOLDOWN, PU_AREA, PU_SPEED, PU_DURATION, PU_AMOUNT, PU_MOVE,
  PU_MAGNET, PU_LUCK, PU_GROWTH, PU_GREED, PU_REVIVAL, PU_REROLL, PU_SKIP, PU_BANISH,
};
// How a power up's current total reads in its effect text.
enum powerup_style : u32 { PU_SHOW_RANK = 0, PU_SHOW_HP_PER_S, PU_SHOW_MINUS_TENTH_PERCENT, PU_SHOW_PERCENT };

struct powerup_def {
  const char* name;
  u32 base_cost;
  u32 max_rank;
  f32 per_rank;
  const char* rank_text;  // what one rank gives
  u32 style;              // powerup_style
  u32 per_run;            // 1 when the text reads "%s (now %s)" (counts per run)
};
extern const powerup_def powerup_defs[POWERUP_COUNT];

// Unlockable ids: 0..20 items, 21..24 the lights.
enum : u32 { UNLOCK_LIGHT0 = 21, UNLOCK_NONE = 0xFFFFFFFFu };
struct achievement_def {
  const char* name;
  const char* condition;
  u32 unlock;  // unlockable id, or UNLOCK_NONE for a gold reward
  u32 gold;
};
extern const achievement_def achievement_defs[ACH_COUNT];

const char* powerup_name(u32 i);
const char* achievement_name(u32 i);
const char* achievement_condition(u32 i);
const char* light_name(u32 i);
const char* light_unlock_text(u32 i);
const char* weapon_blurb(u32 w);
const char* evolution_blurb(u32 w);
const char* unlockable_name(u32 u);
u32 light_colour(u32 i, f32 time);
