// The enemy pool: the 34 enemy ids and their constant rows, spawning with the
// night's hit-point scaling, elites, boss-class set-up, despawn, culling and
// the per-type rules of a defeat.
#pragma once
#include "game/game_state.h"

// At most this many ordinary enemies live at once (`alive`): spawns, summons
// and splits stop there.
enum : u32 { ENEMY_ALIVE_CAP = 300 };

// Enemy ids.
enum : u32 {
  EN_NONE = 0, EN_SHADE = 1, EN_GNAT = 2, EN_HUSK = 3, EN_WISP = 4, EN_LURKER = 5, EN_THORN = 6, EN_WRAITH = 7,
  EN_COLOSSUS = 8, EN_CINDER = 9, EN_LANTERN = 10, EN_WARDEN = 11, EN_HOLLOW_KING = 12, EN_ECLIPSE = 13,
  EN_MOTH = 14, EN_HOUND = 15, EN_BROOD = 16, EN_CAIRN = 17, EN_FLICKER = 18, EN_HARRIER = 19, EN_BULWARK = 20,
  EN_REVENANT = 21, EN_PALE_STAG = 22, EN_RED_MOON = 23, EN_RILL = 24, EN_SIPHON = 25, EN_KNOT = 26,
  EN_CHORISTER = 27, EN_LOW_BELL = 28, EN_GULLET = 29, EN_RUNNER = 30, EN_GRAFT = 31, EN_PENDULUM = 32,
  EN_FRUITBEARER = 33,
};

// Bits of enemy_slot.flags.
enum : u32 {
  EF_DEAD = 1u << 0, EF_ELITE = 1u << 1, EF_BOSS = 1u << 2, EF_EVENT = 1u << 3, EF_FADE = 1u << 4,
  EF_NOVA_MARK = 1u << 5,
};

// One constant row per enemy id.
struct enemy_type {
  f32 hp;
  f32 speed;    // px/s
  f32 contact;  // damage on touching the player
  f32 r;        // body radius, px
  f32 resist;   // knock-back resistance 0..1
  i32 xp;       // mote value on a kill, 0 none
  u32 colour;   // 0xRRGGBB
  i32 draw_size;
  f32 draw_scale;
  i32 shadow_r;
};
static_assert(sizeof(enemy_type) == 40);

extern const enemy_type enemy_types[ENEMY_IDS];
// Base hit points of the scripted test run, used while `stress` is set and the
// value is above 0.
extern const f32 enemy_stress_hp[ENEMY_IDS];

// Scratch of the current tick: BROOD deaths waiting to split in the purge,
// and whether a FLICKER blink waits for it.
struct enemy_split_queue {
  f32 x[4], y[4];
  i32 n;
};
extern enemy_split_queue enemy_splits;
extern u32 enemy_blink_pending;

u32 enemy_is_boss_id(u32 type);
f32 enemy_hp_scale(const game_state* g);
i32 enemy_spawn(game_state* g, u32 type, f32 x, f32 y);
i32 enemy_spawn_checked(game_state* g, u32 type, f32 x, f32 y);
void enemy_make_elite(game_state* g, u32 slot);
void enemy_make_boss(game_state* g, u32 slot);
u32 boss_alive(const game_state* g);
void enemy_despawn(game_state* g, u32 slot);
u32 enemy_cull_far(game_state* g);
u32 enemy_colour(const enemy_slot* e);
// Neither free, dead nor fading; asked of every enemy by many scans.
inline u32 enemy_is_live(const enemy_slot* e) { return e->type != 0 && !(e->flags & (EF_DEAD | EF_FADE)); }
u32 enemy_is_foe(const enemy_slot* e);
f32 cairn_slow_factor(const game_state* g);
u32 enemy_death_rules(game_state* g, u32 slot);
