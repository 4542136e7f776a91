// A bot that plays real runs through game_step with a player's key masks,
// and the driver that checks such a run the way a suspended run is checked:
// the live run against the restore's scene check after every tick, every
// checkpoint the game builds through the CONTINUE path's check and restore,
// and at the end the last checkpoint restored and stepped beside the live run.
// Shared by the scene guard test and kv_scene_campaign.
//
// The bot starts from the title and picks the night, the light and the
// duration through the menus; the lasting progress (power-up ranks, every
// light and night open, NEW GAME + level) is set before. In the run it kites
// away from the nearest enemies, goes for motes, pickups and chests, wanders
// off so the floating origin moves, fires NOVAs when crowded, takes level-up
// offers for its build (rerolls, skips and banishes too), opens chests and
// pauses now and then. Not thread safe: the game keeps its run image, input
// recorder and some scratch in static storage; run campaigns in processes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_state.h"
#include "progress/scene_check.h"

enum : u32 {
  SCENE_BOT_PASSIVES = 6,
  SCENE_BOT_WEAPONS = 3,
  SCENE_POWER_UPS = 18,
  SCENE_REFUSALS_MAX = 24,
  SCENE_WHAT_MAX = 48,
  SCENE_VALUE_MAX = 160,
  SCENE_CONFIG_TEXT_MAX = 320,
  SCENE_CONTINUE_TICKS = 240,  // ticks the restored run is stepped beside the live one
};

struct scene_item_level {
  u32 id;     // weapon 0..7 or passive 8..20
  u32 level;  // 1..cap
};

struct scene_bot_config {
  u32 seed;     // the frame seed CHARSEL starts the run with; also the bot's own choices
  u32 light;    // 0..3
  u32 night;    // 0..4
  u32 run_mode; // RUN_STANDARD or RUN_QUICK
  u32 ng_plus;  // 0..99
  u32 ranks[SCENE_POWER_UPS];
  // The build given on the first run tick: the main weapon (evolved when
  // evolved is 1, else at level 8), more weapons and the passives.
  u32 weapon;
  u32 evolved;
  u32 weapon_n;
  scene_item_level weapons[SCENE_BOT_WEAPONS];
  u32 passive_n;
  scene_item_level passives[SCENE_BOT_PASSIVES];
  f32 night_clock;  // where the night clock starts (0: the run's start)
  // The debug override that keeps the player from harm: off in the guard. A
  // campaign may turn it on to reach what the rules allow past the point
  // where the bot falls (a boss's charge at NEW GAME + 99); it lives outside
  // the run part, so checkpoints do not carry it.
  u32 god;
  // The bot keeps away from motes and magnet pickups: the kills' drops pile
  // up, far ones merging into the overflow mote, the most XP a run can have
  // lying about (taken whole if the player ever comes near it).
  u32 shun_motes;
  u32 ticks;        // run ticks to play; fewer when the player falls
};

struct scene_refusal {
  char what[SCENE_WHAT_MAX];     // the scene check's text
  char value[SCENE_VALUE_MAX];   // the field's values in the state
  u32 tick;                      // run tick (run_tick) of the first time
  u32 checkpoint;                // 1 when a checkpoint the game built was refused
};

struct scene_result {
  u32 run_ticks;          // game_step calls inside the run
  u32 checkpoints;        // images the game built
  u32 restored;           // of those, accepted by the check and restored
  u32 died;               // the player fell
  u32 refusal_n;          // distinct (what, checkpoint) pairs
  u32 refusals_total;     // ticks on which the live run was refused
  scene_refusal refusal[SCENE_REFUSALS_MAX];
  // The last checkpoint restored into another record and stepped beside the
  // live run: 1 equal, 0 refused or different (continue_note says how), -1
  // when there was no checkpoint.
  int continued;
  char continue_note[SCENE_VALUE_MAX];
  u32 max_level;          // highest level reached
  f32 t_end;              // run clock at the end
  // What the bot did, from the live run at its end: pauses opened, offers
  // taken, rerolls, skips and banishes used, chests opened, NOVAs, origin
  // shifts.
  u32 pauses, taken, rerolled, skipped, banished, chests, novas, rebases;
  // The largest share of the bound on the XP seen on a live tick, and the
  // run there: its level, kills and the value of the motes lying about.
  double xp_share;
  u32 xp_share_level, xp_share_kills;
  u64 xp_share_motes;
};

// Called after every live run tick with the live record; null for none.
// Lets a test or a tool look on (what a boss does, how the player fares).
typedef void (*scene_tick_hook)(const game_state* g, void* ctx);
void scene_set_tick_hook(scene_tick_hook hook, void* ctx);

// Plays one configuration from game start to its last tick and fills out.
// Stops at the first refusal of the live run when stop_at_refusal is set;
// otherwise records it and plays on.
// The smallest and largest value seen of every float the scene check bounds
// (by the names scene_value_field_name gives), over every live tick.
enum : u32 { SCENE_FIELDS_MAX = SCENE_FLOAT_FIELDS_MAX };
struct scene_extremes {
  f32 lo[SCENE_FIELDS_MAX], hi[SCENE_FIELDS_MAX];
  u32 lo_type[SCENE_FIELDS_MAX], hi_type[SCENE_FIELDS_MAX];  // enemy type or weapon slot id + 1; 0 none
  f32 lo_t[SCENE_FIELDS_MAX], hi_t[SCENE_FIELDS_MAX];        // run clock when seen
};
u32 scene_value_field_count();
const char* scene_value_field_name(u32 i);
void scene_extremes_clear(scene_extremes* x);

// track, when not null, takes in the extremes of this run too.
void scene_play(const scene_bot_config* c, int stop_at_refusal, scene_result* out, scene_extremes* track = nullptr);

// "FLARE at 8 + TWIN 2 + CLOCKWORK 5 ... on PRISMA, night 1, STANDARD, NEW
// GAME + 0, seed 5EED, from 0 s" (no newline).
void scene_config_text(const scene_bot_config* c, char* out, size_t size);

// The values of the field the scene check named, looked up in g: the smallest
// and the largest with their slots (and enemy types). "" when the name is not
// a float field.
void scene_value_text(const game_state* g, const char* what, char* out, size_t size);

// The power-up ranks at their tops.
void scene_top_ranks(u32 ranks[SCENE_POWER_UPS]);

// The guard's configurations: every weapon and every evolution at its
// strongest build, every light, NEW GAME + 0 and 99, both durations, every
// night, from the start and late in the night.
u32 scene_guard_config_count();
void scene_guard_config(u32 i, u32 ticks, scene_bot_config* out);

// A random configuration from a run number and a campaign seed: build,
// ranks, light, night, duration, NEW GAME + 0..99 and the clock's start.
void scene_random_config(u32 campaign_seed, u32 run, u32 ticks, scene_bot_config* out);
