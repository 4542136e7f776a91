// Sections: helpers - the bounds - room for play after a restore - the run
// and the player - loadout, level-up and chest - enemies and their extension
// records - world pools - the night director - effects and feedback - the
// special creatures' night state - the ranges of the run's floats - stats, XP
// and levels.
//
// Each limit is the range the owning system documents for its record, or for
// a timer or count the largest value its rules ever set: a hit-stop, slow
// motion, stasis or director wait beyond that would hold the run still for
// good, and a count beyond it would index past a pool or loop without end.
// Every float has a range too: a finite value no rule makes (a speed of
// 1e38, a cooldown of -1e38) overflows to infinity within a few ticks.
#include "progress/scene_check.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "game/enemies.h"
#include "game/floating_origin.h"
#include "game/game_step.h"
#include "game/level_curve.h"
#include "game/loadout.h"
#include "game/motes.h"
#include "game/nights.h"
#include "game/root_creatures.h"
#include "progress/meta_progress.h"

#define REQUIRE(cond, what) \
  do {                      \
    if (!(cond)) return what; \
  } while (0)

enum : u32 {
  LIGHTS = 4, RMODE_LAST = RMODE_CHEST, POOL_ITEMS = 0x1FFFFFu, POWER_UPS = 18,
  POWER_REVIVAL = 14, POWER_REROLL = 15, POWER_SKIP = 16, POWER_BANISH = 17,
  WEAPON_SLOTS = 6, WEAPON_ID_LAST = 7, WEAPON_LEVEL_MAX = 8, WEAPON_PHASE_LAST = 2,
  PASSIVE_ID_FIRST = 8, PASSIVE_ID_LAST = 20, PASSIVE_TWIN = 16, TWIN_LEVEL_MAX = 2, PASSIVE_LEVEL_MAX = 5,
  ITEM_ID_LAST = 22, EVOLUTION_FIRST = 256, EVOLUTION_LAST = 256 + 7, OFFERS = 4, CHEST_ITEMS = 5,
  ENEMY_ID_LAST = ENEMY_IDS - 1, ENEMY_FLAGS = 0x3F,
  TIDE_FIRST = 24, TIDE_LAST = 28, ROOT_FIRST = 29, ROOT_LAST = 33,
  RUNNER_SEGMENTS = 6, ROOT_PHASE_LAST = 5, KNOT_PHASE_LAST = 2, EXT_PARTS = 8, PART_FLAGS = 15,
  PROJECTILE_KIND_LAST = 6, MOTES = 400, MOTE_FLYING_LAST = 2, RING_KIND_LAST = 6, RING_WAVES = 16,
  RING_QUEUE = 16, PICKUP_KIND_LAST = 8, PICKUP_CHEST = 3, PICKUP_FLYING_LAST = 2,
  NIGHT_ROWS = 23, JOB_KIND_FIRST = 1, JOB_KIND_LAST = 9, JOB_RING = 3, SIDE_LAST = 3,
  BACKDROP_LAST = 3, SPAWN_CAP = 300,
  PARTICLES = 400, DAMAGE_NUMBERS = 48, DN_KIND_LAST = 3, DN_VALUE_MAX = 999999, BANNER_QUEUE = 4,
  TRAIL_POINTS = 12, TIDE_TRAIL = 128, FORMATION_LAST = 2, FORMATION_EXTRA = 2, FORMATION_COUNT_MAX = 14,
  EVOLUTION_MASK = 0x3F, END_CAUSE_LAST = 3,
};

// The largest values the rules set.
enum : u32 {
  // Weapon amount: the largest row (GRAND FINALE's 8) + TWIN at 2 + the
  // AMOUNT power up at 1 + PRISMA's bonus of 1; a volley's shots are that
  // many at most.
  AMOUNT_STAT_MAX = 4, WEAPON_AMOUNT_MAX = 8 + AMOUNT_STAT_MAX,
  JOB_COUNT_MAX = 80,  // the largest scheduled count; a crossing is at most 6 + 3
  HITSTOP_MAX = 6, HITSTOP_LEN_MAX = 3,
  SLOWMO_HOLD_MAX = 72, SLOWMO_EASE_MAX = 21,
  FLASH_MAX = 8, HURT_TINT_MAX = 7, HURT_LEN_MAX = 9, XP_PULSE_MAX = 2, LEVEL_FLASH_MAX = 7, NOVA_PULSE_MAX = 30,
  EVO_FLASH_MAX = 31,
};
enum : i32 { NOVA_BUF_MIN = -30, NOVA_BUF_MAX = 8 };
// Timers that would hold the run or the director still when huge; each
// bound is the largest value the rules set, none of them scaled by NEW
// GAME +, a power up or the build.
static const f32 SLOWMO_SCALE_MIN = 0.25f;
static const f32 STASIS_MAX = 6.0f;          // a lantern's stasis pickup
static const f32 JOB_WAIT_MAX = 2.2f;        // a crossing's wait after a KNOT
static const f32 TRICKLE_INTERVAL_MAX = 1.3f;  // night 4's first four minutes
static const f32 CROSSING_COOLDOWN_MAX = 10.0f;  // set when a crossing starts
static const f32 FORMATION_WAIT_MAX = 3.0f;  // after the last RUNNER of a line
static const f32 RING_DUR_MAX = 1.2f;        // the dawn wave
static const f32 RING_LINGER_MAX = 0.15f;    // a NOVA's

// The highest behaviour state of each enemy id; 0 for the ids without one.
static const u32 enemy_state_last[ENEMY_ID_LAST + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1,  // 9 CINDER armed
    0, 1, 1, 0, 0, 3, 0, 0, 2, 0,  // 11 WARDEN, 12 HOLLOW KING, 15 HOUND, 18 FLICKER
    0, 1, 2, 2, 0, 2, 0, 1, 4, 0,  // 21 REVENANT, 22 PALE STAG, 23 RED MOON, 25 SIPHON, 27 CHORISTER, 28 LOW BELL
    0, 0, 0, 0,
};

// ---- Helpers -----------------------------------------------------------------

// Every 4-byte word from byte first to byte last of rec (both f32) is finite.
static bool floats_finite(const void* rec, size_t first, size_t last) {
  const unsigned char* p = (const unsigned char*)rec;
  for (size_t at = first; at <= last; at += sizeof(f32)) {
    f32 v;
    std::memcpy(&v, p + at, sizeof v);
    if (!std::isfinite(v)) return false;
  }
  return true;
}
#define FLOATS(type, first, last) offsetof(type, first), offsetof(type, last)

static bool terminated(const u8* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

static bool in_f(f32 v, f32 lo, f32 hi) { return v >= lo && v <= hi; }
static bool within(i32 v, i32 limit) { return v >= -limit && v <= limit; }

// ---- The bounds ------------------------------------------------------------------------

// The bounds. Each is the largest value the rules can give at NEW GAME + 99,
// with every light, every power up at its top rank (might 1.75, area 1.6,
// projectile speed 1.7, duration 1.8, cooldown factor 0.55, amount + 4), the
// strongest build and the longest run ("largest:" below), with room: a bound
// that refuses a run play made loses the player's run, one a few times wider
// costs nothing. Each is also small enough that 3,000 ticks of motion from it
// stay far inside f32.
// The run goes on after dawn until the player ends it; its clock must still
// advance by the slowest step, 0.25 / 60 s, which f32 does below 2^16 s (18
// hours of play). Largest: any run shorter than that.
static constexpr f32 RUN_TIME_MAX = 65536.0f;
// QUICK runs the night clock at twice the run clock. Largest: 2 t.
static const f32 NIGHT_CLOCK_MAX = 2.0f * RUN_TIME_MAX;
// The velocity only turns toward the wanted one. Largest: the move stat's
// 208 px/s (DRIFT 5, MOVE 2); the benchmark's path about 234 px/s.
static constexpr f32 PLAYER_SPEED_MAX = 400.0f;
// The player's step in a tick: the velocity and a SIPHON's or THE LOW BELL's
// pull of 0.4 x the move stat along a unit direction (at most UNIT_MAX long).
static constexpr f32 PLAYER_STEP_SPEED_MAX = PLAYER_SPEED_MAX + 0.4f * PLAYER_SPEED_MAX * 2.0f;
static constexpr f32 TICK_STEP_MAX = 1.0f / 60.0f;  // dt at a slow-motion factor of 1
// The player moves only before the floating origin's check in a tick, which
// shifts it back inside +-4096 px: between ticks it is always within that.
// Largest: below 4,096. The bound leaves one tick's step beyond it, and no
// more: from further out a second shift would come before the player's walk
// could make it, moving every stored point 4,096 px sooner than play's room
// for them allows (at 8,192, two shifts in two ticks).
static constexpr f32 PLAYER_POS_MAX = (f32)ORIGIN_SHIFT + PLAYER_STEP_SPEED_MAX * TICK_STEP_MAX;
// A chest never expires and moves with every shift: the player can walk
// PLAYER_SPEED_MAX x RUN_TIME_MAX (2^24.6 px) away from it. Every stored
// world point (and every mixed timer or point of an enemy) is within this.
// Largest: 208 x 65,536 = 1.4e7 px from where the chest fell.
static constexpr f32 WORLD_POS_MAX = 33554432.0f;
static_assert(WORLD_POS_MAX >= PLAYER_SPEED_MAX * RUN_TIME_MAX);
// Projectiles, embers and particles. Largest: a FIREWORK rocket at the end
// of its 3 s fall, launched at 420 x the projectile speed (at least 1) up and
// pulled 900 px/s^2 down: 2,700 - 420 = 2,280 px/s; particles 420 px/s.
static const f32 MOVER_SPEED_MAX = 4096.0f;
// An enemy's speed stat. Largest: an elite WISP at NEW GAME + 99, 150 x
// (1 + 0.1 x 99) x 1.1 = 1,798.5 px/s (ECLIPSE, never scaled, 320).
static constexpr f32 ENEMY_SPEED_MAX = 4096.0f;
// Knock-back velocity. Largest: a CRIMSON ARC or ARC slash, 1.5 x SHELL's
// 1.5 x 120 = 270 px/s (a NOVA's push 240, a BROOD's MOTHs 180); THE PALE
// STAG keeps its unit charge direction here.
static constexpr f32 KNOCKBACK_SPEED_MAX = 1024.0f;
// A push or a knock-back runs this long. Largest: 0.15 s.
static constexpr f32 KNOCKBACK_TIME_MAX = 1.0f;
static constexpr f32 UNIT_MAX = 2.0f;  // a unit direction, with rounding
// An enemy's velocity of the last tick. Largest: THE PALE STAG's charge at
// NEW GAME + 99, 420 x (1 + 0.1 x 99) = 4,578 px/s, plus the separation's
// 60 px/s: 4,638 px/s (an elite HOUND's dash 3,837). It must also hold what
// the accepted stats make of each other in a tick: a HOUND's dash at 4.57 x
// its speed, a boss's doubled chase, a charge along a direction of UNIT_MAX,
// a knock-back of KNOCKBACK_SPEED_MAX for KNOCKBACK_TIME_MAX / 0.15 s.
static constexpr f32 ENEMY_VELOCITY_MAX = 65536.0f;
static_assert(ENEMY_VELOCITY_MAX >= UNIT_MAX * 4.571429f * ENEMY_SPEED_MAX + 60.0f &&
              ENEMY_VELOCITY_MAX >= UNIT_MAX * 420.0f * (1.0f + 0.1f * 99.0f) + 60.0f &&
              ENEMY_VELOCITY_MAX >= KNOCKBACK_SPEED_MAX * KNOCKBACK_TIME_MAX / 0.15f + 60.0f);
// A particle: a defeated enemy's burst flies on with 0.3 x its velocity
// besides its own spread. Largest: 0.3 x 4,638 + 140 = 1,532 px/s (other
// bursts 420).
static const f32 PARTICLE_SPEED_MAX = 0.3f * ENEMY_VELOCITY_MAX + MOVER_SPEED_MAX;
// Above the strongest hit. Largest: an enemy shockwave, 40 x the night's
// hit-point factor, 40 x (1 + 0.09 x 2,184) = 7,902 at the end of the
// longest QUICK night 2; a weapon hit at most 80 x 1.75 = 140 (FIREWORK),
// a contact at most 40 (an elite COLOSSUS).
static const f32 HIT_MAX = 100000.0f;
// A weapon's damage dealt only grows, by what the hits take from live
// enemies. Largest: well below 1e15 over the longest run; at 1e18 a hit no
// longer changes the f32 sum, so it cannot grow past this.
static const f32 DAMAGE_DEALT_MAX = 1e18f;
// Above every enemy's life. Largest: the ECLIPSE's 655,350 and the bosses'
// 700 x level x (1 + 0.5 x 99) (THE HOLLOW KING); an elite's 40 x level x 3.1 x 50.5; at
// LEVEL_MAX far below this.
static constexpr f32 ENEMY_HP_MAX = 1e12f;
// XP comes from motes, value x growth (at most 1.55) x 1.4 on a QUICK run,
// and from a skip's tenth of a level: under 100 x 2.17 x (2^32 kills + 400)
// and the skips in all, 9.4e11. Level 1,000,000 takes 8e12. At it a boss's,
// an elite's or a grown GULLET's life stays within ENEMY_HP_MAX. A run
// restored at the bound levels past it with its XP: like a clock, the level
// gets room in play.
static constexpr u32 LEVEL_MAX = 1000000;
// Serials are issued one a spawn and must not wrap within a run, or a new
// enemy could take an old one's stale record. The most crowded play measured
// issued 36 in one tick (a wave of HOUNDs, BROODs and a CAIRN beside twelve
// MOTHs split from BROODs) and 926 in 60 ticks. Even at 36 every tick, the
// longest run, 65,536 s at the slowest step of 0.25 / 60 s or 15.7 M ticks,
// issues 5.7e8, about a quarter of the bound. A run restored at the bound still
// has 2^31 to go.
static constexpr u32 EN_SERIAL_MAX = 1u << 31;
// Above the largest ring or wave, the dawn wave's 600 px, and every body,
// part, weapon reach or strike. Largest: 600 (a CRIMSON ARC's reach 1.3 x
// 112 x 1.6 = 233, SUPERNOVA's follow-up 96 x 1.6 = 153.6).
static const f32 RADIUS_MAX = 1024.0f;
static constexpr f32 ROOT_GROWTH_R = 1.35f, ROOT_GROWTH_HP = 1.25f;  // a fed GULLET's growth
static_assert(700.0 * LEVEL_MAX * (1.0 + 0.5 * 99) <= ENEMY_HP_MAX &&
              40.0 * LEVEL_MAX * 3.1 * (1.0 + 0.5 * 99) * ROOT_GROWTH_HP <= ENEMY_HP_MAX);
// Knock-back strength of a shot; a hit pushes at strength x 120 px/s along a
// unit direction, which must stay within KNOCKBACK_SPEED_MAX. Largest: 1.5 x
// SHELL's 1.5 = 2.25.
static constexpr f32 KNOCKBACK_MAX = 4.0f;
static_assert(KNOCKBACK_MAX * 120.0f * UNIT_MAX <= KNOCKBACK_SPEED_MAX);
// Seconds of a countdown that stops at 0 or is reset when it reaches it: a
// volley timer or a projectile's life passes 0 by at most one tick. Largest:
// 1/60 s.
static const f32 COUNTDOWN_LAG = 2.0f;
// A weapon's cooldown timer. Largest: STARFALL's 4.5 s at a cooldown factor
// of 1 (a timer restarts at the cooldown or below it). Below 0 see
// check_weapon_clocks.
static const f32 WEAPON_COOLDOWN_MAX = 9.0f;
// SATELLITES show for life x duration. Largest: 4 x 1.8 = 7.2 s.
static const f32 WEAPON_PHASE_MAX = 8.0f;
// A volley's shot interval. Largest: ARC's 0.12 s.
static const f32 VOLLEY_INTERVAL_MAX = 0.12f;
// A projectile's life. Largest: KALEIDOSCOPE's 6 s x duration 1.8 = 10.8 s.
static const f32 PROJECTILE_LIFE_MAX = 16.0f;
// A shot's re-hit wait. Largest: SATELLITES' 0.4 s.
static const f32 REHIT_MAX = 1.0f;
// An enemy's re-hit timer takes a shot's re-hit wait, or a slash's remaining
// life (a slash hits each enemy once). Largest: 0.4 s; a slash lives 0.15 x
// 1.8 = 0.27 s.
static const f32 IMMUNE_MAX = PROJECTILE_LIFE_MAX;
static const f32 MOTE_SPEED_MAX = 600.0f;     // motes and coins fly at most this fast (largest 600)
static const f32 MOTE_POP_MAX = 0.15f;        // a mote's pop-in is held here (largest 0.15)
static const f32 EMBER_LIFE_MAX = 4.0f;       // an ember's life at its spawn (largest 4)
static const f32 STRIKE_DELAY_MAX = 0.25f;    // SUPERNOVA's follow-up (largest 0.25)
static const f32 PARTICLE_LIFE_MAX = 2.0f;    // the longest burst particle: 0.5 + 0.7 s (largest 1.2)
static const f32 POPUP_LIFE_MAX = 0.8f;       // every popup's life (largest 0.8)
static const f32 NUMBER_AGE_MAX = 0.5f;       // a damage number is cleared at this age (largest 0.5)
static const f32 WAVE_DUR_MAX = 0.9f;         // the death's wave in the light's colour (largest 0.9)
static const f32 WAVE_DELAY_MAX = 12.0f;      // a boss's third wave, in ticks (largest 12)
static const f32 INVULN_MAX = 1.0f;           // the revival's (largest 1)
static const f32 CONTACT_IMM_MAX = 0.2f;      // every hit's (largest 0.2)
static const f32 TRAUMA_MAX = 1.0f;           // add_trauma's cap (largest 1)
static const f32 SHOCK_TRAUMA_MAX = 0.2f;     // the shockwaves' share of one tick (largest 0.2)
static const f32 TRAUMA_GAP_MAX = 0.25f;      // one shake per 0.25 s of hits (largest 0.25)
static const f32 WARP_TIME_MAX = 1.2f;        // the dawn's streak (largest 1.2)
static const f32 WARP_SPEED_MAX = 1.6f;       // the run's star speed (largest 1.6)
static const f32 LANTERN_WAIT_MAX = 20.0f;    // a lantern comes every 20 s (largest 20)
static const f32 TRAIL_STEP_MAX = 1.0f;       // the tide trail samples every 0.1 s (largest 0.1)
static const f32 ENEMY_RESIST_MAX = 1.0f;     // knock-back resistance is a share (largest 1)
static const f32 BITE_MAX = 0.5f;             // the wait between two bites (largest 0.5)
static const f32 HIT_FLASH_MAX = 3.0f;        // whole ticks of an enemy's hit flash (largest 3)
// Creature timers stop counting only when their creature acts, which may
// never happen, and a RUNNER's grows once its segments are out: any value
// the longest run can reach. Largest: the run time, either way.
static const f32 CREATURE_TIMER_MAX = RUN_TIME_MAX;
static const f32 SCREEN_W = 640.0f, PLAYFIELD_H = 440.0f;
static const f32 STAR_X_MAX = 1.3f, STAR_Y_MAX = 1.0f, STAR_Z_MAX = 1.0f;

// ---- Room for play after a restore --------------------------------------------------------
//
// A restore accepts a value up to its bound; the run then plays on, and what
// the restore accepted must stay within what a later restore accepts. Values
// that only grow, and world points, which move with their owners and with
// every shift of the floating origin, would leave their bound in a few ticks
// from its edge: run_scene_check_played gives them the room that many ticks
// can use. Every other bound already holds what play makes of the accepted
// values.
enum room_kind : u32 {
  ROOM_NONE,
  ROOM_CLOCK,      // grows by at most the tick's step: the upper bound moves
  ROOM_CLOCK2,     // the night clock of QUICK, twice the step
  ROOM_COUNTDOWN,  // falls by the tick's step with no floor: the lower bound moves
  ROOM_WORLD,      // a world point: both bounds move
  ROOM_FALL,       // a rocket's fall speed, or a spark's age: rises while the shot lives
};
// A stored point moves by at most its owner's speed, and by 4,096 px at each
// shift of the origin, whose count the player's own step bounds.
static const f32 WORLD_STEP_MAX = (ENEMY_VELOCITY_MAX + PLAYER_STEP_SPEED_MAX) * TICK_STEP_MAX;

// A FIREWORK rocket falls faster by 900 px/s every second of its life.
static const f32 ROCKET_PULL = 900.0f;

// A spawn takes a free slot, and only the purge frees slots, once a tick:
// each slot takes at most one spawn before it and one after.
static const u32 SPAWNS_PER_TICK_MAX = 2 * ENEMY_SLOTS;

// The share of a level check's reach the restore keeps free for play's f32
// rounding of the XP (the XP's bound under Stats, XP and levels).
static const double XP_ROUNDING_SHARE = 1.0 / 1024.0;

struct scene_room {
  f32 clock, world, fall;
  i32 shifts;
  u64 serials;  // issued by the spawns of the ticks played
  u64 levels;   // gained by the level checks of the ticks played
  double xp_rounding;  // share of a level check's reach for play's rounding
};
static scene_room room_for(u32 ticks) {
  scene_room r = {0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0};
  if (ticks == 0) return r;
  const f32 n = (f32)ticks;
  r.serials = (u64)ticks * SPAWNS_PER_TICK_MAX;
  r.levels = (u64)ticks * LEVELS_PER_TICK_MAX;
  r.xp_rounding = XP_ROUNDING_SHARE;
  r.clock = n * TICK_STEP_MAX;
  r.fall = (r.clock < PROJECTILE_LIFE_MAX ? r.clock : PROJECTILE_LIFE_MAX) * ROCKET_PULL;
  r.world = (f32)ORIGIN_SHIFT + n * WORLD_STEP_MAX;
  r.shifts = 1 + (i32)(n * PLAYER_STEP_SPEED_MAX * TICK_STEP_MAX / (f32)ORIGIN_SHIFT);
  return r;
}
static scene_room room;  // of the check under way

static bool world_in(f32 v) { return in_f(v, -WORLD_POS_MAX - room.world, WORLD_POS_MAX + room.world); }

// ---- The run and the player ------------------------------------------------------

struct float_run {
  size_t first, last;
};
#define STATE_FLOATS(first, last) {FLOATS(game_state, first, last)}
static const float_run state_floats[] = {
    STATE_FLOATS(t, tl),
    STATE_FLOATS(x, face_y),
    STATE_FLOATS(hp, contact_imm),
    STATE_FLOATS(hp_max, greed),
    STATE_FLOATS(dawn_t, dawn_t),
    STATE_FLOATS(shock_trauma_tick, shock_trauma_tick),
    STATE_FLOATS(t_end, t_end),
    STATE_FLOATS(dir_timer, dir_timer),
    STATE_FLOATS(lantern_t, stasis),
    STATE_FLOATS(trail_x[0], trail_y[TRAIL_POINTS - 1]),
    STATE_FLOATS(scroll0_x, scroll2_y),
    STATE_FLOATS(parallax_points[0].x, parallax_points[119].y),
    STATE_FLOATS(warp_speed, warp_t0),
    STATE_FLOATS(trauma, trauma_gap),
    STATE_FLOATS(creatures.tide_trail_x[0], creatures.tide_trail_y[TIDE_TRAIL - 1]),
    STATE_FLOATS(creatures.tide_trail_acc, creatures.crossing_t),
    STATE_FLOATS(creatures.orchard_budget, creatures.orchard_healed),
    STATE_FLOATS(creatures.form_t, creatures.form_y),
};

// The floats of every pool entry, free or not: from the field first to the
// field last of each record.
struct pool_floats {
  size_t at, count, stride, first, last;
  const char* what;
};
#define POOL_FLOATS(pool, first, last, what)                                                          \
  {offsetof(game_state, pool), sizeof(game_state::pool) / sizeof(game_state::pool[0]),                 \
   sizeof(game_state::pool[0]), offsetof(std::remove_all_extents_t<decltype(game_state::pool)>, first), \
   offsetof(std::remove_all_extents_t<decltype(game_state::pool)>, last), what}
static const pool_floats pool_float_runs[] = {
    POOL_FLOATS(weapon_slot, cd, range, "a float of a weapon"),
    POOL_FLOATS(weapon_slot, box_h, phase_t, "a float of a weapon"),
    POOL_FLOATS(enemy_slot, x, imm[WEAPON_SLOTS - 1], "a float of an enemy"),
    POOL_FLOATS(projectile, x, aux2, "a float of a projectile"),
    POOL_FLOATS(mote, x, pop, "mote"),
    POOL_FLOATS(fx_ring, x, dmg, "a float of a ring"),
    POOL_FLOATS(ring_request, x, dmg, "a float of a queued ring"),
    POOL_FLOATS(ember, x, life, "a float of an ember"),
    POOL_FLOATS(strike, x, dmg, "strike"),
    POOL_FLOATS(shock_mark, x, y, "shock mark"),
    POOL_FLOATS(pickup, x, age, "a float of a pickup"),
    POOL_FLOATS(night_job, start_x, timer, "a float of a job"),
    POOL_FLOATS(particle, x, life_max, "a float of a particle"),
    POOL_FLOATS(fx_wave, x, delay, "a float of a wave"),
    POOL_FLOATS(popup, x, life, "a float of a popup"),
    POOL_FLOATS(dn, x, t, "a float of a damage number"),
    POOL_FLOATS(warp_star, x, z_prev, "warp star"),
    POOL_FLOATS(title_spark, x, y, "title spark"),
    POOL_FLOATS(slowmo, scale, scale, "slowmo scale"),
};

// The floats of an extension record, read only while it belongs to its enemy.
static const char* ext_floats_bad(const game_state* g, u32 i);

const char* run_scene_floats_bad(const game_state* g) {
  for (const float_run& r : state_floats) REQUIRE(floats_finite(g, r.first, r.last), "a float of the run");
  const unsigned char* base = (const unsigned char*)g;
  for (const pool_floats& p : pool_float_runs)
    for (size_t i = 0; i < p.count; i++) REQUIRE(floats_finite(base + p.at + i * p.stride, p.first, p.last), p.what);
  for (u32 i = 0; i < ENEMY_SLOTS; i++)
    if (const char* bad = ext_floats_bad(g, i)) return bad;
  return nullptr;
}

static const char* check_floats(const game_state* g) { return run_scene_floats_bad(g); }

static const char* check_run(const game_state* g) {
  REQUIRE(g->rmode <= RMODE_LAST, "rmode");
  // The benchmark's run is never saved (no checkpoint, no save at shutdown),
  // and it moves the player along its own path: one in a file was crafted.
  REQUIRE(g->stress == 0, "stress");
  const run_snapshot& s = g->snap;
  REQUIRE(s.light < LIGHTS && s.quick <= 1 && g->orb == s.light && g->run_mode == s.quick, "light or duration");
  REQUIRE((s.pool & ~POOL_ITEMS) == 0, "item pool");
  for (u32 i = 0; i < POWER_UPS; i++) REQUIRE(s.power[i] <= meta_max_rank[i], "power-up rank");
  REQUIRE(s.rerolls <= meta_max_rank[POWER_REROLL] && s.skips <= meta_max_rank[POWER_SKIP] &&
              s.banishes <= meta_max_rank[POWER_BANISH] && s.revival <= meta_max_rank[POWER_REVIVAL] &&
              s.auto_nova <= 1,
          "run setup");
  REQUIRE(g->spawn_rng != 0 && g->run_rng != 0 && g->dn_rng != 0, "random stream");
  REQUIRE(g->hface == 1 || g->hface == -1, "hface");
  REQUIRE(g->anchor <= 1, "anchor");
  REQUIRE(g->nova_buf >= NOVA_BUF_MIN && g->nova_buf <= NOVA_BUF_MAX, "nova_buf");
  REQUIRE(g->dawn <= 1 && g->cleared <= 1 && g->died <= 1 && g->nova_auto <= 1, "night results");
  REQUIRE(g->end_cause <= END_CAUSE_LAST, "end_cause");
  REQUIRE(g->stasis <= STASIS_MAX, "stasis");
  return nullptr;
}

// ---- Loadout, level-up and chest ---------------------------------------------------

static const char* check_loadout(const game_state* g) {
  REQUIRE(g->amount >= 0 && g->amount <= (i32)AMOUNT_STAT_MAX, "amount");
  REQUIRE(g->revival >= 0 && g->revival <= (i32)meta_max_rank[POWER_REVIVAL], "revival");
  for (const weapon_slot& w : g->weapon_slot) {
    if (w.id == -1) continue;
    REQUIRE(w.id >= 0 && w.id <= (i32)WEAPON_ID_LAST, "weapon id");
    REQUIRE(w.level >= 1 && w.level <= WEAPON_LEVEL_MAX && w.evolved <= 1, "weapon level");
    REQUIRE(w.amount <= WEAPON_AMOUNT_MAX && w.volley <= WEAPON_AMOUNT_MAX && w.shots <= WEAPON_AMOUNT_MAX,
            "weapon amount");
    REQUIRE(w.phase <= WEAPON_PHASE_LAST && (w.side == 1 || w.side == -1), "weapon phase");
  }
  for (const passive_slot& p : g->passive_slot) {
    if (p.id == -1) continue;
    REQUIRE(p.id >= (i32)PASSIVE_ID_FIRST && p.id <= (i32)PASSIVE_ID_LAST, "passive id");
    u32 cap = p.id == (i32)PASSIVE_TWIN ? TWIN_LEVEL_MAX : PASSIVE_LEVEL_MAX;
    REQUIRE(p.level >= 1 && p.level <= cap, "passive level");
  }
  REQUIRE(g->rerolls <= meta_max_rank[POWER_REROLL] && g->skips <= meta_max_rank[POWER_SKIP] &&
              g->banishes <= meta_max_rank[POWER_BANISH],
          "rerolls, skips or banishes");
  REQUIRE((g->banished & ~POOL_ITEMS) == 0, "banished");

  REQUIRE(g->offer_n <= OFFERS, "offer_n");
  REQUIRE(g->offer_n == 0 ? g->sel == 0 : g->sel < g->offer_n, "sel");
  for (u32 i = 0; i < g->offer_n; i++) REQUIRE(g->offers[i] <= ITEM_ID_LAST, "offer");
  REQUIRE(g->banish_mode <= 1, "banish_mode");
  // A page whose lock began after its own tick would never unlock.
  REQUIRE(g->rmode != RMODE_LEVELUP || g->lock0 <= g->rmode_tick, "lock0");
  REQUIRE(g->evo_ready <= EVOLUTION_MASK, "evo_ready");
  for (u32 f : g->evo_flash) REQUIRE(f <= EVO_FLASH_MAX, "evo_flash");

  REQUIRE(g->chest_n <= CHEST_ITEMS, "chest_n");
  for (u32 i = 0; i < g->chest_n; i++) {
    u32 it = g->chest_it[i];
    REQUIRE(it <= ITEM_ID_LAST || (it >= EVOLUTION_FIRST && it <= EVOLUTION_LAST), "chest item");
    REQUIRE(g->chest_lv[i] <= WEAPON_LEVEL_MAX, "chest level");
  }
  return nullptr;
}

// ---- Enemies and their extension records -------------------------------------------

static bool slot_ref_ok(u32 ref) { return ref <= ENEMY_SLOTS; }  // slot + 1, 0 none

static const char* check_root_record(const enemy_ext_root& r) {
  REQUIRE(slot_ref_ok(r.orch_target), "GRAFT link");
  REQUIRE(r.orch_count <= RUNNER_SEGMENTS, "RUNNER segments");
  REQUIRE(r.orch_phase <= ROOT_PHASE_LAST && r.orch_alt <= 1 && r.orch_grown <= 1, "root phase");
  return nullptr;
}

static const char* check_tide_record(const enemy_ext_tide& r) {
  REQUIRE(slot_ref_ok(r.owner) && slot_ref_ok(r.partner), "tide link");
  REQUIRE(r.ext_phase <= KNOT_PHASE_LAST, "tide phase");
  for (u32 k = 0; k < r.part_count; k++) REQUIRE(r.ext_parts[k].flags <= PART_FLAGS, "part flags");
  return nullptr;
}

static bool tide_record_held(const game_state* g, u32 i) {
  const enemy_slot& e = g->enemy_slot[i];
  return e.type >= TIDE_FIRST && e.type <= TIDE_LAST && g->enemy_ext[i].tide.serial == e.serial;
}
static bool root_record_held(const game_state* g, u32 i) {
  const enemy_slot& e = g->enemy_slot[i];
  return e.type >= ROOT_FIRST && e.type <= ROOT_LAST && g->enemy_ext[i].root.serial == e.serial &&
         g->enemy_ext[i].root.owner == i + 1;
}

static const char* ext_floats_bad(const game_state* g, u32 i) {
  // An out-of-range part count is refused by check_enemies; read no further.
  if (g->enemy_ext[i].tide.part_count > EXT_PARTS) return nullptr;
  if (tide_record_held(g, i)) {
    const enemy_ext_tide& r = g->enemy_ext[i].tide;
    REQUIRE(floats_finite(&r, FLOATS(enemy_ext_tide, ext_timer, part_hp[EXT_PARTS - 1])), "a float of a tide record");
    for (u32 k = 0; k < r.part_count; k++)
      REQUIRE(floats_finite(&r.ext_parts[k], FLOATS(ext_part, x, r)), "a float of a part");
  }
  if (root_record_held(g, i)) {
    const enemy_ext_root& r = g->enemy_ext[i].root;
    REQUIRE(floats_finite(&r, FLOATS(enemy_ext_root, orch_timer, orch_seg_y[RUNNER_SEGMENTS - 1])),
            "a float of a root record");
  }
  return nullptr;
}

static bool unit_ok(f32 v) { return v >= -UNIT_MAX && v <= UNIT_MAX; }

// Fields that a type reads as a direction or a velocity, where play gives
// them no other value: a bigger one would send the enemy (or pull the
// player) off the world in a few ticks.
static const char* check_enemy_directions(const enemy_slot& e) {
  const bool moving_state = e.state != 0;
  switch (e.type) {
    case EN_PALE_STAG:
      // A boss is never knocked back: its kbx, kby hold only the charge's
      // unit direction, locked at the wind-up.
      REQUIRE(unit_ok(e.kbx) && unit_ok(e.kby), "PALE STAG charge direction");
      break;
    case EN_HOUND:
    case EN_FLICKER:
    case EN_SIPHON:
      // The dash, blink or pull direction, locked as a unit vector.
      if (moving_state) REQUIRE(unit_ok(e.p0) && unit_ok(e.p1), "enemy direction");
      // A blink reaches 64 px at most.
      if (e.type == EN_FLICKER && e.state == 2) REQUIRE(in_f(e.aux, 0.0f, 64.0f), "FLICKER blink");
      break;
    case EN_WISP:
    case EN_GNAT:
    case EN_MOTH:
    case EN_HARRIER:
    case EN_RILL:
      // A flock's or swarm's flight velocity: at most the speed stat, or a
      // swarm's 110 x (1 + 0.1 x 99) = 1,199 px/s (a RILL's 1,090).
      if (e.type == EN_WISP || (e.flags & EF_EVENT))
        REQUIRE(in_f(e.p0, -ENEMY_SPEED_MAX, ENEMY_SPEED_MAX) && in_f(e.p1, -ENEMY_SPEED_MAX, ENEMY_SPEED_MAX),
                "enemy flight velocity");
      break;
    default: break;
  }
  return nullptr;
}

static const char* check_enemies(const game_state* g) {
  REQUIRE(g->alive <= ENEMY_SLOTS, "alive");
  REQUIRE(g->en_serial <= EN_SERIAL_MAX + room.serials, "enemy serial counter");
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot& e = g->enemy_slot[i];
    REQUIRE(e.type <= ENEMY_ID_LAST, "enemy type");
    REQUIRE(e.flags <= ENEMY_FLAGS, "enemy flags");
    REQUIRE(e.state <= enemy_state_last[e.type], "enemy state");
    REQUIRE(e.type == 0 || (e.serial != 0 && e.serial <= g->en_serial), "enemy serial");
    // A record keeps the serial of the enemy that held it, an issued one: a
    // serial still to come would make a later spawn into this slot take the
    // stale record for its own.
    static_assert(offsetof(enemy_ext, root.serial) == offsetof(enemy_ext, tide.serial));
    REQUIRE(g->enemy_ext[i].root.serial <= g->en_serial, "record serial");

    // Play sets a hit flash to 3 and lowers it by 1 while above 0; any
    // other value would go below 0.
    REQUIRE(e.hit_flash == std::floor(e.hit_flash), "enemy hit_flash");
    // A hit that leaves an enemy at no life defeats it in the same call (a
    // REVENANT rises with half its life, a stress run's boss keeps 1), and
    // a GRAFT gives away life only down to 1: a live enemy has life left.
    // Without it every hit would credit its weapon with negative damage.
    // A REVENANT rises with half its hp_max.
    REQUIRE(e.type == 0 || (e.flags & EF_DEAD) || (e.hp > 0.0f && e.hp_max > 0.0f), "live enemy without hp");
    // A REVENANT that can still rise comes back with half its hp_max, which
    // must still be life: half of the smallest denormal rounds to 0. Play
    // gives a REVENANT at least 40 (an elite at level 1; its row's 45 else).
    REQUIRE(e.type != EN_REVENANT || (e.flags & EF_DEAD) || e.state != 0 || 0.5f * e.hp_max > 0.0f,
            "REVENANT without life to rise with");
    // The bosses and ECLIPSE come only from a boss row, the test run's boss or
    // the dawn, each made boss-class at once, and the flag is never cleared:
    // their rules (THE PALE STAG's charge direction in kbx, kby among them)
    // hold only for an enemy that is never knocked back.
    REQUIRE(!(enemy_is_boss_id(e.type) || e.type == EN_ECLIPSE) || (e.flags & EF_BOSS), "boss without the boss flag");
    if (const char* bad = check_enemy_directions(e)) return bad;

    // Every record, whoever held it last, keeps its part count in range;
    // the layout's other fields are read only while the record is valid.
    const enemy_ext& x = g->enemy_ext[i];
    REQUIRE(x.tide.part_count <= EXT_PARTS, "part_count");
    const char* bad = nullptr;
    if (tide_record_held(g, i)) bad = check_tide_record(x.tide);
    if (root_record_held(g, i)) bad = check_root_record(x.root);
    // A fed creature grows once: larger by 1.35, tougher by 1.25. A GULLET
    // that has not grown starts feeding whenever an enemy falls near it, so
    // it needs that room in every phase.
    const bool may_grow = x.root.orch_phase == ROOT_FEEDING || x.root.orch_phase == ROOT_FED ||
                          (e.type == EN_GULLET && x.root.orch_grown == 0);
    if (!bad && root_record_held(g, i) && may_grow)
      REQUIRE(e.r * ROOT_GROWTH_R <= RADIUS_MAX && e.hp_max * ROOT_GROWTH_HP <= ENEMY_HP_MAX, "GULLET growth");
    if (bad) return bad;
  }
  for (const auto& links : g->dn_link)
    for (u8 link : links) REQUIRE(link <= DAMAGE_NUMBERS, "damage-number link");
  // A kill is of a spawned enemy, once: each spawn takes a serial, and an
  // enemy is defeated only while alive and not yet dead. So the kills and the
  // enemies still alive together never pass the serials issued, which the
  // serial counter's bound keeps far from wrapping the kill count.
  u64 alive_now = 0;
  for (const enemy_slot& e : g->enemy_slot) alive_now += e.type != 0 && !(e.flags & EF_DEAD);
  REQUIRE((u64)g->kills + alive_now <= (u64)g->en_serial, "kills");
  return nullptr;
}

// ---- World pools ----------------------------------------------------------------------

static bool weapon_slot_ref_ok(i32 slot) { return slot >= -1 && slot < (i32)WEAPON_SLOTS; }

static const char* check_ring(u32 kind, i32 slot, u32 hostile, f32 dur) {
  REQUIRE(kind >= 1 && kind <= RING_KIND_LAST, "ring kind");
  REQUIRE(weapon_slot_ref_ok(slot) && hostile <= 1, "ring slot");
  REQUIRE(dur > 0.0f && dur <= RING_DUR_MAX, "ring duration");
  return nullptr;
}

static const char* check_pools(const game_state* g) {
  for (const projectile& p : g->projectile) {
    REQUIRE(p.kind <= PROJECTILE_KIND_LAST, "projectile kind");
    REQUIRE(p.kind == 0 || (p.slot >= 0 && p.slot < (i32)WEAPON_SLOTS), "projectile slot");
  }
  u32 motes = 0;
  for (u32 i = 0; i <= MOTES; i++) {
    const mote& m = g->mote[i];
    REQUIRE(m.flying <= MOTE_FLYING_LAST, "mote");
    if (i < MOTES && m.value != 0) motes++;
  }
  REQUIRE(g->motes_n == motes, "motes_n");

  for (const fx_ring& r : g->fx_ring) {
    if (r.kind == 0) continue;
    const char* bad = check_ring(r.kind, r.slot, r.hostile, r.dur);
    if (bad) return bad;
    REQUIRE(in_f(r.linger, 0.0f, RING_LINGER_MAX) && r.hit_orb <= 1 && r.fx_left <= RING_WAVES, "ring");
  }
  REQUIRE(g->ring_queue_n <= RING_QUEUE, "ring_queue_n");
  for (u32 i = 0; i < RING_QUEUE; i++) {
    const ring_request& q = g->ring_request[i];
    if (i >= g->ring_queue_n) continue;
    const char* bad = check_ring(q.kind, q.slot, q.hostile, q.dur);
    if (bad) return bad;
  }

  for (const weapon_strike& s : g->strike) {
    REQUIRE(s.live <= 1, "strike");
    REQUIRE(!s.live || (s.slot >= 0 && s.slot < (i32)WEAPON_SLOTS), "strike slot");
  }
  for (const shock_mark& m : g->shock_mark) REQUIRE(m.active <= 1, "shock mark");
  for (const pickup& p : g->pickup) {
    REQUIRE(p.kind <= PICKUP_KIND_LAST && p.flying <= PICKUP_FLYING_LAST, "pickup kind");
    REQUIRE(p.kind != PICKUP_CHEST || p.aux <= CHEST_ITEMS, "chest pickup");
  }
  return nullptr;
}

// ---- The night director ---------------------------------------------------------------

// A job runs an event of a night's schedule; its enemies act on what that
// kind of event gives them (a ring's GNATs would fly at the ring's centre as
// their velocity).
static bool job_scheduled(u32 kind, u32 id) {
  for (u32 n = 0; n < NIGHTS; n++) {
    const night_event* t = night_schedule(n);
    for (u32 i = 0, used = night_schedule_rows_used(t); i < used; i++)
      if (t[i].kind == kind && t[i].id == id) return true;
  }
  return false;
}

static const char* check_director(const game_state* g) {
  REQUIRE(g->ev_ann <= NIGHT_ROWS && g->ev_next <= g->ev_ann, "ev_ann or ev_next");
  for (u32 s : g->ev_side) REQUIRE(s <= SIDE_LAST, "ev_side");
  REQUIRE(g->jobs <= NIGHT_JOBS, "jobs");
  REQUIRE(g->spawn_debt <= SPAWN_CAP, "spawn_debt");
  REQUIRE(g->backdrop <= BACKDROP_LAST, "backdrop");
  REQUIRE(g->dir_timer <= TRICKLE_INTERVAL_MAX, "dir_timer");
  for (u32 i = 0; i < NIGHT_JOBS; i++) {
    const night_job& j = g->night_job[i];
    if (i >= g->jobs) continue;
    REQUIRE(j.kind >= JOB_KIND_FIRST && j.kind <= JOB_KIND_LAST && j.id >= 1 && j.id <= ENEMY_ID_LAST, "job kind");
    REQUIRE(job_scheduled(j.kind, j.id), "job kind and enemy");
    REQUIRE(j.count <= JOB_COUNT_MAX && j.done <= j.count, "job count");
    REQUIRE(j.kind == JOB_RING ? j.side < (j.count > 0 ? j.count : 1) : j.side <= SIDE_LAST, "job side");
    REQUIRE(j.timer <= JOB_WAIT_MAX, "job timer");
    // A tide job places its members across its travel direction, offsets
    // of up to 70 px times that vector: a side's unit direction in play.
    if (j.kind == EV_TIDE_INTRO || j.kind == EV_CROSSING)
      REQUIRE(unit_ok(j.aim_x) && unit_ok(j.aim_y), "tide job direction");
  }
  return nullptr;
}

// ---- Effects and feedback ----------------------------------------------------------------

static bool banner_ok(const banner& b) {
  return b.active <= 1 && terminated(b.text, sizeof b.text) && terminated(b.text2, sizeof b.text2);
}

static bool wave_style_ok(u32 style) { return style == 1 || style == 2 || style == 3 || style == 5; }
static bool wave_flag_ok(u32 flag) { return flag == 0 || flag == 1 || flag == 3; }

static const char* check_effects(const game_state* g) {
  REQUIRE(g->part_head < PARTICLES && g->parts >= 0 && g->parts <= (i32)PARTICLES, "particle index");
  for (const fx_wave& w : g->fx_wave) {
    REQUIRE(!(w.dur > 0.0f) || (wave_style_ok(w.style) && wave_flag_ok(w.flag)), "wave style");
    // A wave waits whole ticks: play sets 0, 4, 6, 7 or 12 and lowers it by
    // 1 while above 0; any other value would go below 0.
    REQUIRE(!(w.dur > 0.0f) || w.delay == std::floor(w.delay), "wave delay");
  }
  for (const popup& p : g->popup) {
    REQUIRE(p.number <= 1 && terminated(p.text, sizeof p.text), "popup");
  }
  REQUIRE(banner_ok(g->title_card) && banner_ok(g->banner), "banner");
  for (const banner& b : g->banner_queue) REQUIRE(banner_ok(b), "queued banner");
  REQUIRE(g->minor_qn <= BANNER_QUEUE, "minor_qn");
  for (const damage_number& d : g->dn) {
    REQUIRE(d.value <= DN_VALUE_MAX && d.kind <= DN_KIND_LAST, "damage number");
  }
  REQUIRE(g->dn_head < DAMAGE_NUMBERS, "dn_head");
  for (const title_spark& s : g->title_spark) REQUIRE(s.active <= 1, "title spark");
  REQUIRE(g->trail_i < TRAIL_POINTS, "trail_i");

  REQUIRE(g->hitstop <= HITSTOP_MAX && g->hitstop_len <= HITSTOP_LEN_MAX, "hitstop");
  for (const slowmo_slot& m : g->slowmo) {
    if (m.hold == 0) continue;
    REQUIRE(in_f(m.scale, SLOWMO_SCALE_MIN, 1.0f), "slowmo scale");
    REQUIRE(m.hold <= SLOWMO_HOLD_MAX && m.ease <= SLOWMO_EASE_MAX && m.age < m.hold + m.ease, "slowmo");
  }
  REQUIRE(g->flash_left <= FLASH_MAX && g->flash_len <= FLASH_MAX, "flash");
  REQUIRE(g->hurt_tint <= HURT_TINT_MAX && g->hurt_len <= HURT_LEN_MAX, "hurt countdown");
  REQUIRE(g->xp_pulse <= XP_PULSE_MAX && g->level_flash <= LEVEL_FLASH_MAX && g->nova_pulse <= NOVA_PULSE_MAX,
          "pulse countdown");
  return nullptr;
}

// ---- The special creatures' night state ------------------------------------------------------

static const char* check_creatures(const game_state* g) {
  const creature_night_state& c = g->creatures;
  REQUIRE(c.tide_trail_head < TIDE_TRAIL && c.tide_history <= TIDE_TRAIL, "tide trail index");
  REQUIRE(c.crossing_t <= CROSSING_COOLDOWN_MAX, "crossing_t");
  REQUIRE(c.orchard_set <= 1, "orchard_set");
  REQUIRE(c.formation <= FORMATION_LAST && c.form_side <= SIDE_LAST, "formation");
  REQUIRE(c.form_count <= FORMATION_COUNT_MAX && c.form_done <= c.form_count + FORMATION_EXTRA, "formation count");
  REQUIRE(c.form_t <= FORMATION_WAIT_MAX, "form_t");
  return nullptr;
}

// ---- The ranges of the run's floats ---------------------------------------------------------

struct float_range {
  u32 at, count, stride;  // the first float, how many, the bytes between them
  f32 lo, hi;
  const char* what;
  u32 grows;  // room_kind
};
#define ONE_R(field, lo, hi, grows) {(u32)offsetof(game_state, field), 1, 0, lo, hi, #field, grows}
#define ROW_R(field, lo, hi, grows)                                                                             \
  {(u32)offsetof(game_state, field[0]), (u32)(sizeof(game_state::field) / sizeof(f32)), sizeof(f32), lo, hi, \
   #field, grows}
#define EACH_R(pool, field, lo, hi, grows)                                                                 \
  {(u32)offsetof(game_state, pool[0].field), (u32)(sizeof(game_state::pool) / sizeof(game_state::pool[0])), \
   (u32)sizeof(game_state::pool[0]), lo, hi, #pool " " #field, grows}
#define ONE(field, lo, hi) ONE_R(field, lo, hi, ROOM_NONE)
#define EACH(pool, field, lo, hi) EACH_R(pool, field, lo, hi, ROOM_NONE)
#define ONE_WORLD(field) ONE_R(field, -WORLD_POS_MAX, WORLD_POS_MAX, ROOM_WORLD)
#define ROW_WORLD(field) ROW_R(field, -WORLD_POS_MAX, WORLD_POS_MAX, ROOM_WORLD)
#define EACH_WORLD(pool, field) EACH_R(pool, field, -WORLD_POS_MAX, WORLD_POS_MAX, ROOM_WORLD)

static const float_range float_ranges[] = {
    ONE_R(t, 0.0f, RUN_TIME_MAX, ROOM_CLOCK),
    ONE_R(tl, 0.0f, NIGHT_CLOCK_MAX, ROOM_CLOCK2),
    ONE(x, -PLAYER_POS_MAX, PLAYER_POS_MAX),
    ONE(y, -PLAYER_POS_MAX, PLAYER_POS_MAX),
    ONE(vx, -PLAYER_SPEED_MAX, PLAYER_SPEED_MAX),
    ONE(vy, -PLAYER_SPEED_MAX, PLAYER_SPEED_MAX),
    ONE(face_x, -1.0f, 1.0f),
    ONE(face_y, -1.0f, 1.0f),
    ONE(xp_disp, 0.0f, 1.0f),
    ONE(invuln, 0.0f, INVULN_MAX),
    ONE(contact_imm, 0.0f, CONTACT_IMM_MAX),
    ONE_R(dawn_t, 0.0f, RUN_TIME_MAX, ROOM_CLOCK),
    ONE(shock_trauma_tick, 0.0f, SHOCK_TRAUMA_MAX),
    ONE_R(t_end, 0.0f, RUN_TIME_MAX, ROOM_CLOCK),
    ONE(dir_timer, 0.0f, TRICKLE_INTERVAL_MAX),
    ONE(lantern_t, 0.0f, LANTERN_WAIT_MAX),
    ONE(stasis, 0.0f, STASIS_MAX),
    ROW_WORLD(trail_x),
    ROW_WORLD(trail_y),
    ONE(scroll0_x, 0.0f, SCREEN_W),
    ONE(scroll1_x, 0.0f, SCREEN_W),
    ONE(scroll2_x, 0.0f, SCREEN_W),
    ONE(scroll0_y, 0.0f, PLAYFIELD_H),
    ONE(scroll1_y, 0.0f, PLAYFIELD_H),
    ONE(scroll2_y, 0.0f, PLAYFIELD_H),
    EACH(parallax_points, x, 0.0f, SCREEN_W),
    EACH(parallax_points, y, 0.0f, PLAYFIELD_H),
    EACH(warp_star, x, -STAR_X_MAX, STAR_X_MAX),
    EACH(warp_star, y, -STAR_Y_MAX, STAR_Y_MAX),
    EACH(warp_star, z, 0.0f, STAR_Z_MAX),
    EACH(warp_star, z_prev, 0.0f, STAR_Z_MAX),
    ONE(warp_speed, 0.0f, WARP_SPEED_MAX),
    ONE(warp_t, 0.0f, WARP_TIME_MAX),
    ONE(warp_t0, 0.0f, WARP_TIME_MAX),
    EACH_WORLD(title_spark, x),
    EACH_WORLD(title_spark, y),
    ONE(trauma, 0.0f, TRAUMA_MAX),
    ONE(trauma_tick, 0.0f, TRAUMA_MAX),
    ONE(trauma_gap, 0.0f, TRAUMA_GAP_MAX),

    // Weapon slots: the timers; the stats are checked against the loadout.
    // The cooldown timer's lower bound follows the run clock
    // (check_weapon_clocks); here only the longest run's.
    EACH_R(weapon_slot, cd, -RUN_TIME_MAX - COUNTDOWN_LAG, WEAPON_COOLDOWN_MAX, ROOM_COUNTDOWN),
    EACH(weapon_slot, volley_t, -COUNTDOWN_LAG, VOLLEY_INTERVAL_MAX),
    EACH(weapon_slot, total, 0.0f, DAMAGE_DEALT_MAX),
    EACH_R(weapon_slot, got_t, 0.0f, RUN_TIME_MAX, ROOM_CLOCK),
    EACH(weapon_slot, ang, 0.0f, k_two_pi),
    EACH(weapon_slot, phase_t, -COUNTDOWN_LAG, WEAPON_PHASE_MAX),

    EACH_WORLD(enemy_slot, x),
    EACH_WORLD(enemy_slot, y),
    EACH(enemy_slot, vx, -ENEMY_VELOCITY_MAX, ENEMY_VELOCITY_MAX),
    EACH(enemy_slot, vy, -ENEMY_VELOCITY_MAX, ENEMY_VELOCITY_MAX),
    EACH(enemy_slot, kbx, -KNOCKBACK_SPEED_MAX, KNOCKBACK_SPEED_MAX),
    EACH(enemy_slot, kby, -KNOCKBACK_SPEED_MAX, KNOCKBACK_SPEED_MAX),
    EACH(enemy_slot, kb_t, 0.0f, KNOCKBACK_TIME_MAX),
    EACH(enemy_slot, hp, -ENEMY_HP_MAX, ENEMY_HP_MAX),
    EACH(enemy_slot, hp_max, 0.0f, ENEMY_HP_MAX),
    EACH(enemy_slot, r, 0.0f, RADIUS_MAX),
    EACH(enemy_slot, speed, 0.0f, ENEMY_SPEED_MAX),
    EACH(enemy_slot, contact, 0.0f, HIT_MAX),
    EACH(enemy_slot, resist, 0.0f, ENEMY_RESIST_MAX),
    EACH(enemy_slot, bite, 0.0f, BITE_MAX),
    EACH_R(enemy_slot, t, 0.0f, RUN_TIME_MAX, ROOM_CLOCK),
    EACH_WORLD(enemy_slot, p0),
    EACH_WORLD(enemy_slot, p1),
    EACH(enemy_slot, hit_flash, 0.0f, HIT_FLASH_MAX),
    EACH_WORLD(enemy_slot, aux),
    EACH_WORLD(enemy_slot, fuse),
    EACH(enemy_slot, imm[0], 0.0f, IMMUNE_MAX),
    EACH(enemy_slot, imm[1], 0.0f, IMMUNE_MAX),
    EACH(enemy_slot, imm[2], 0.0f, IMMUNE_MAX),
    EACH(enemy_slot, imm[3], 0.0f, IMMUNE_MAX),
    EACH(enemy_slot, imm[4], 0.0f, IMMUNE_MAX),
    EACH(enemy_slot, imm[5], 0.0f, IMMUNE_MAX),

    // Projectiles: a spark keeps its start angle and age in vx and vy, and
    // every kind keeps points, hues, ages or a healed amount in aux0..aux2.
    EACH_WORLD(projectile, x),
    EACH_WORLD(projectile, y),
    EACH(projectile, vx, -MOVER_SPEED_MAX, MOVER_SPEED_MAX),
    EACH_R(projectile, vy, -MOVER_SPEED_MAX, MOVER_SPEED_MAX, ROOM_FALL),
    EACH(projectile, life, -COUNTDOWN_LAG, PROJECTILE_LIFE_MAX),
    EACH(projectile, dmg, 0.0f, HIT_MAX),
    EACH(projectile, hit_r, 0.0f, RADIUS_MAX),
    EACH(projectile, kb, 0.0f, KNOCKBACK_MAX),
    EACH(projectile, rehit, 0.0f, REHIT_MAX),
    EACH_WORLD(projectile, aux0),
    EACH_WORLD(projectile, aux1),
    EACH_WORLD(projectile, aux2),

    EACH_WORLD(mote, x),
    EACH_WORLD(mote, y),
    EACH(mote, v, 0.0f, MOTE_SPEED_MAX),
    EACH(mote, pop, 0.0f, MOTE_POP_MAX),

    EACH_WORLD(fx_ring, x),
    EACH_WORLD(fx_ring, y),
    EACH(fx_ring, r, 0.0f, RADIUS_MAX),
    EACH(fx_ring, r_prev, 0.0f, RADIUS_MAX),
    EACH(fx_ring, r_max, 0.0f, RADIUS_MAX),
    EACH(fx_ring, t, 0.0f, RING_DUR_MAX + RING_LINGER_MAX + COUNTDOWN_LAG),
    EACH(fx_ring, dur, 0.0f, RING_DUR_MAX),
    EACH(fx_ring, linger, 0.0f, RING_LINGER_MAX),
    EACH(fx_ring, dmg, 0.0f, HIT_MAX),
    EACH_WORLD(ring_request, x),
    EACH_WORLD(ring_request, y),
    EACH(ring_request, r_max, 0.0f, RADIUS_MAX),
    EACH(ring_request, dur, 0.0f, RING_DUR_MAX),
    EACH(ring_request, dmg, 0.0f, HIT_MAX),

    EACH_WORLD(ember, x),
    EACH_WORLD(ember, y),
    EACH(ember, vx, -MOVER_SPEED_MAX, MOVER_SPEED_MAX),
    EACH(ember, vy, -MOVER_SPEED_MAX, MOVER_SPEED_MAX),
    EACH(ember, life, -COUNTDOWN_LAG, EMBER_LIFE_MAX),
    EACH_WORLD(strike, x),
    EACH_WORLD(strike, y),
    EACH(strike, t, -COUNTDOWN_LAG, STRIKE_DELAY_MAX),
    EACH(strike, r, 0.0f, RADIUS_MAX),
    EACH(strike, dmg, 0.0f, HIT_MAX),
    EACH_WORLD(shock_mark, x),
    EACH_WORLD(shock_mark, y),
    EACH_WORLD(pickup, x),
    EACH_WORLD(pickup, y),
    EACH(pickup, v, 0.0f, MOTE_SPEED_MAX),
    EACH_R(pickup, age, 0.0f, RUN_TIME_MAX, ROOM_CLOCK),

    EACH_WORLD(night_job, start_x),
    EACH_WORLD(night_job, start_y),
    EACH_WORLD(night_job, aim_x),
    EACH_WORLD(night_job, aim_y),
    EACH(night_job, timer, 0.0f, JOB_WAIT_MAX),

    EACH_WORLD(particle, x),
    EACH_WORLD(particle, y),
    EACH(particle, vx, -PARTICLE_SPEED_MAX, PARTICLE_SPEED_MAX),
    EACH(particle, vy, -PARTICLE_SPEED_MAX, PARTICLE_SPEED_MAX),
    EACH(particle, life, -COUNTDOWN_LAG, PARTICLE_LIFE_MAX),
    EACH(particle, life_max, 0.0f, PARTICLE_LIFE_MAX),
    EACH_WORLD(fx_wave, x),
    EACH_WORLD(fx_wave, y),
    EACH(fx_wave, r_from, 0.0f, RADIUS_MAX),
    EACH(fx_wave, r_to, 0.0f, RADIUS_MAX),
    EACH(fx_wave, age, 0.0f, WAVE_DUR_MAX),
    EACH(fx_wave, dur, 0.0f, WAVE_DUR_MAX),
    EACH(fx_wave, delay, 0.0f, WAVE_DELAY_MAX),
    EACH_WORLD(popup, x),
    EACH_WORLD(popup, y),
    EACH(popup, age, 0.0f, POPUP_LIFE_MAX),
    EACH(popup, life, 0.0f, POPUP_LIFE_MAX),
    EACH_WORLD(dn, x),
    EACH_WORLD(dn, y),
    EACH(dn, t, 0.0f, NUMBER_AGE_MAX),

    ROW_WORLD(creatures.tide_trail_x),
    ROW_WORLD(creatures.tide_trail_y),
    ONE(creatures.tide_trail_acc, 0.0f, TRAIL_STEP_MAX),
    ONE_R(creatures.crossing_t, -CREATURE_TIMER_MAX, CROSSING_COOLDOWN_MAX, ROOM_COUNTDOWN),
    ONE(creatures.orchard_budget, 0.0f, ENEMY_HP_MAX),
    ONE(creatures.orchard_healed, 0.0f, ENEMY_HP_MAX),
    ONE_R(creatures.form_t, -CREATURE_TIMER_MAX, FORMATION_WAIT_MAX, ROOM_COUNTDOWN),
    ONE_WORLD(creatures.form_x),
    ONE_WORLD(creatures.form_y),
};

enum : u32 { FLOAT_RANGES = sizeof float_ranges / sizeof float_ranges[0] };
static_assert((u32)FLOAT_RANGES <= (u32)SCENE_FLOAT_FIELDS_MAX);

u32 scene_float_field_count() { return FLOAT_RANGES; }

scene_float_field scene_float_field_at(u32 i) {
  const float_range& r = float_ranges[i < FLOAT_RANGES ? i : 0];
  return scene_float_field{r.what, r.at, r.count, r.stride, r.lo, r.hi, r.grows};
}

static const char* check_float_ranges(const game_state* g) {
  const unsigned char* base = (const unsigned char*)g;
  for (const float_range& r : float_ranges) {
    f32 lo = r.lo, hi = r.hi;
    switch (r.grows) {
      case ROOM_CLOCK: hi += room.clock; break;
      case ROOM_CLOCK2: hi += 2.0f * room.clock; break;
      case ROOM_FALL: hi += room.fall; break;
      case ROOM_COUNTDOWN: lo -= room.clock; break;
      case ROOM_WORLD: lo -= room.world; hi += room.world; break;
      default: break;
    }
    for (u32 i = 0; i < r.count; i++) {
      f32 v;
      std::memcpy(&v, base + r.at + (size_t)i * r.stride, sizeof v);
      REQUIRE(in_f(v, lo, hi), r.what);
    }
  }
  return nullptr;
}

// A cooldown timer falls by the tick's step and rises by the cooldown only
// when a volley starts; a volley longer than the cooldown (FLARE's 10 knives
// 0.07 s apart against 0.55 s, SUNSTREAM's 6 at 0.03 s against 0.066 s) costs
// the difference every time, without limit. It starts at 0 when the weapon
// comes or evolves, so it never falls further below 0 than the run time.
// Largest below 0: about 0.6 x the time since SUNSTREAM evolved (a volley
// of 9 or 10 ticks against a cooldown of 4), 0.13 x FLARE's time at level 7
// or 8.
static const char* check_weapon_clocks(const game_state* g) {
  const f32 lowest = -(g->t + COUNTDOWN_LAG) - room.clock;
  for (const weapon_slot& w : g->weapon_slot) REQUIRE(w.cd >= lowest, "weapon_slot cd");
  return nullptr;
}

static bool world_point(f32 x, f32 y) { return world_in(x) && world_in(y); }

// A RUNNER's segment timer keeps growing once its six segments are out;
// the others fall without a floor until their creature acts.
static bool creature_timer(f32 t) {
  return in_f(t, -CREATURE_TIMER_MAX - room.clock, CREATURE_TIMER_MAX + room.clock);
}

// The extension records hold floats only while they belong to their enemy.
static const char* check_ext_ranges(const game_state* g) {
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    if (tide_record_held(g, i)) {
      const enemy_ext_tide& r = g->enemy_ext[i].tide;
      REQUIRE(creature_timer(r.ext_timer) && creature_timer(r.cord_cd), "tide record timer");
      REQUIRE(world_point(r.locked_dx, r.locked_dy), "tide record point");
      REQUIRE(in_f(r.ext_dx, -UNIT_MAX, UNIT_MAX) && in_f(r.ext_dy, -UNIT_MAX, UNIT_MAX), "tide record direction");
      for (f32 hp : r.part_hp) REQUIRE(in_f(hp, -ENEMY_HP_MAX, ENEMY_HP_MAX), "part hp");
      for (u32 k = 0; k < r.part_count; k++)
        REQUIRE(world_point(r.ext_parts[k].x, r.ext_parts[k].y) && in_f(r.ext_parts[k].r, 0.0f, RADIUS_MAX),
                "part position or radius");
    }
    if (root_record_held(g, i)) {
      const enemy_ext_root& r = g->enemy_ext[i].root;
      REQUIRE(creature_timer(r.orch_timer) && creature_timer(r.orch_cooldown) && creature_timer(r.orch_aim),
              "root record timer");
      REQUIRE(world_point(r.orch_anchor_x, r.orch_anchor_y), "root record point");
      for (u32 k = 0; k < RUNNER_SEGMENTS; k++)
        REQUIRE(world_point(r.orch_seg_x[k], r.orch_seg_y[k]), "root record point");
    }
  }
  return nullptr;
}

// ---- Stats, XP and levels -------------------------------------------------------------------

// Counters of the player that the rules keep small.
enum : i32 {
  NOVA_CHARGES_MAX = 2,   // a shard or the meter adds one only below 2
  NOVA_METER_MAX = 800,   // the meter turns into a charge at 800
  NOVA_FX_BUDGET_MAX = 300,  // every NOVA sets it to 300
  // floor(x) - 320 and floor(y) - 260 of a player within PLAYER_POS_MAX.
  CAMERA_MAX = (i32)PLAYER_POS_MAX + CAMERA_PLAYER_X,
  // The shifts that take the player WORLD_POS_MAX from the start.
  ORIGIN_SHIFTS_MAX = (i32)(WORLD_POS_MAX / (f32)ORIGIN_SHIFT),
  SHAKE_MAX = 10,         // 10 x trauma^2
};
enum : u32 {
  // The largest single drop is a boss's mote of 100, and no kill drops more
  // in all: an elite drops 20 in place of its type's, a BROOD's split 3 at
  // most (its own type drops none).
  MOTE_VALUE_MAX = 100,
};

// The player's stats, hp_max to greed, amount and revival, lie together.
static_assert(offsetof(game_state, weapon_slot) - offsetof(game_state, hp_max) == 13 * sizeof(f32) + 2 * sizeof(i32));

// The player's and the weapons' stats are a function of the loadout, the
// power-up ranks and the light: a restored run must hold exactly what
// recompute_stats gives for them.
static const char* check_stats(const game_state* g) {
  static game_state again;
  std::memcpy(&again, g, sizeof again);
  recompute_stats(&again);
  REQUIRE(std::memcmp(&again.hp_max, &g->hp_max, offsetof(game_state, weapon_slot) - offsetof(game_state, hp_max)) == 0,
          "stats");
  for (u32 i = 0; i < WEAPON_SLOTS; i++) {
    const weapon_slot& a = again.weapon_slot[i];
    const weapon_slot& w = g->weapon_slot[i];
    if (w.id == -1) continue;
    bool same = a.dmg == w.dmg && a.cooldown == w.cooldown && a.speed == w.speed && a.life == w.life &&
                a.hit_r == w.hit_r && a.interval == w.interval && a.kb == w.kb && a.rehit == w.rehit &&
                a.range == w.range && a.amount == w.amount && a.pierce == w.pierce && a.box_h == w.box_h &&
                a.off == w.off;
    REQUIRE(same, "weapon stats");
  }
  return nullptr;
}

// The XP a run holds and what it can still gain.
//
// A level check drains at most a reach, LEVELS_PER_TICK_MAX levels at once,
// so the XP held together with all it can still gain before a check runs
// must stay below one reach. The steps of play that add XP, or XP the motes
// will give, with no level check in the same tick:
// - a mote taken: value x growth, x 1.4 on a QUICK run, the overflow mote
//   whole;
// - a chest picked up in the tick a mote is taken: the take runs first and
//   no check runs until play resumes, when more motes may be taken (and
//   another chest opened);
// - an offer or a chest item that raises growth (the CROWN): the motes
//   lying about then give more;
// - a skip: a tenth of the level's XP, with no check until the pages close;
// - hit-stop ticks, at the end of a lead too: no take and no check, so the
//   page opens with what the last check left;
// - a reroll or a banish: no XP and no growth.
// So the bound counts every mote at the largest growth any loadout reaches
// and every skip left, in every mode: a take moves XP from the motes' part
// to the held part, a growth item changes nothing counted, a skip moves its
// own part. A check that gains k levels drains k needs, and the reach gains
// the k needs past its end, each at least need(1,001) = 15,818; the skips'
// part grows by at most a tenth of need(level + k) for each skip left (two
// at the most), which is less, though the need is not monotonic (795 at
// level 20, 2,842 at 40).
//
// Play adds and subtracts in f32, each step rounding the XP by at most half
// an ulp, 2^-24 of a reach. A check's subtractions are paid for by the needs
// it adds to the reach; the takes and skips before it are not: the motes
// lying about, the drops of the tick's own kills (at most 401 + 640 takes)
// and the skips round by under 2^-13 of the reach, and a chest page between
// two such ticks brings the room of its own ticks. The reach, an f32 sum of
// 1,000 needs, lies within 2^-14 of its exact value. So the restore keeps
// 2^-10 of the reach free for them, and the played check allows the whole
// reach. Play holds far less: a reach is at least 7.8 million XP, and the
// most measured on this bound was under 5 % of it, on runs that never take
// a mote.

// XP a level check can turn into levels at once, from the current level.
static f32 xp_reach(u32 level) { return xp_to_leave_levels(level, LEVELS_PER_TICK_MAX); }

static double xp_limit(u32 level) {
  return (double)xp_reach(level) * (1.0 - XP_ROUNDING_SHARE + room.xp_rounding);
}

// The most XP one unit of a mote's value gives in this run.
static double xp_of_a_value_max(const game_state* g) {
  const double quick = g->run_mode == RUN_QUICK ? (double)QUICK_XP : 1.0;
  return (double)growth_of(PASSIVE_LEVEL_MAX, meta_max_rank[PU_GROWTH]) * quick;
}

// What the motes and the skips left can still add, each skip as a page adds it.
static double xp_to_come(const game_state* g, u64 motes_value) {
  const f32 a_skip = 0.1f * xp_to_next_level(g->level);
  return (double)motes_value * xp_of_a_value_max(g) + (double)g->skips * (double)a_skip;
}

// Kills after a restore add drops: a tick kills at most the two enemies each
// slot can hold in it, as many as it can spawn, each with a boss's mote.
static double drops_room() { return (double)MOTE_VALUE_MAX * (double)room.serials; }

static const char* check_levels(const game_state* g) {
  REQUIRE(in_f(g->hp, 0.0f, g->hp_max), "hp");
  REQUIRE(g->level >= 1 && g->level <= LEVEL_MAX + room.levels, "level");
  REQUIRE(g->xp >= 0.0f, "xp");
  // Every pending level was gained from level 1 on, and each level a check
  // gains is pending too, so play keeps this; the level's own bound caps it.
  // A count of its own (the 17 checks of a lead, 17,000) would not stay
  // acceptable: a run restored at it gains a check's more in its next tick.
  REQUIRE(g->lv_pending < g->level, "lv_pending");
  REQUIRE(g->charges >= 0 && g->charges <= NOVA_CHARGES_MAX && g->meter >= 0 && g->meter < NOVA_METER_MAX,
          "NOVA charges or meter");
  REQUIRE(g->nova_fx_budget >= 0 && g->nova_fx_budget <= NOVA_FX_BUDGET_MAX, "nova_fx_budget");
  REQUIRE(within(g->cam_x, CAMERA_MAX) && within(g->cam_y, CAMERA_MAX), "camera");
  REQUIRE(within(g->origin_x, ORIGIN_SHIFTS_MAX + room.shifts) && within(g->origin_y, ORIGIN_SHIFTS_MAX + room.shifts),
          "origin");
  REQUIRE(within(g->shake_x, SHAKE_MAX) && within(g->shake_y, SHAKE_MAX), "shake");
  // Motes hold what defeated enemies dropped (and the 400 motes of 1 a
  // benchmark run starts with). A mote is taken, or merged into the overflow
  // mote when far: so all of them together never hold more than the kills
  // dropped. A bound on the overflow mote alone would not stay acceptable:
  // restored at it, it takes in far motes that earlier kills dropped.
  u64 motes_value = g->mote[MOTES].value;
  for (u32 i = 0; i < MOTES; i++) {
    REQUIRE(g->mote[i].value <= MOTE_VALUE_MAX, "mote value");
    motes_value += g->mote[i].value;
  }
  REQUIRE(motes_value <= (u64)MOTE_VALUE_MAX * g->kills + MOTES, "value of the motes");
  REQUIRE((double)g->xp + xp_to_come(g, motes_value) < xp_limit(g->level) + xp_of_a_value_max(g) * drops_room(),
          "xp with the motes and skips");
  return nullptr;
}

const char* run_scene_check_played(const game_state* g, u32 ticks) {
  static const char* (*const checks[])(const game_state*) = {
      check_floats,       check_run,           check_loadout,    check_enemies, check_pools,  check_director,
      check_effects,      check_creatures,     check_float_ranges, check_weapon_clocks, check_ext_ranges, check_stats,
      check_levels,
  };
  room = room_for(ticks);
  const char* bad = nullptr;
  for (auto check : checks)
    if ((bad = check(g)) != nullptr) break;
  room = room_for(0);
  return bad;
}

const char* run_scene_check(const game_state* g) { return run_scene_check_played(g, 0); }

double run_scene_xp_share(const game_state* g) {
  u64 motes_value = 0;
  for (const mote& m : g->mote) motes_value += m.value;
  return ((double)g->xp + xp_to_come(g, motes_value)) / xp_limit(g->level);
}
