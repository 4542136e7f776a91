// The root creatures of THE UNFALLEN ORCHARD (GULLET, RUNNER, GRAFT, PENDULUM
// and THE FRUITBEARER), their night's script and trickle, and the enemy_ext
// record that every special creature keeps beside its enemy slot.
#pragma once
#include "game/game_state.h"

struct night_event;

// At most this many root creatures keep a record; the rest chase plainly.
enum : u32 { ROOT_RECORDS_MAX = 64, ROOT_SEGMENTS = 6, ROOT_CIRCLES_MAX = 16 };

// orch_phase values. GULLET: idle, feeding, fed. PENDULUM and THE
// FRUITBEARER: idle, wind-up, swing, recover.
enum : u32 {
  ROOT_IDLE = 0, ROOT_FEEDING = 1, ROOT_FED = 2, ROOT_WINDUP = 3, ROOT_SWING = 4, ROOT_RECOVER = 5,
};

// The formations of the night's script (`formation`).
enum : u32 { FORMATION_NONE = 0, FORMATION_GULLET_ROWS = 1, FORMATION_RUNNER_LINE = 2 };

// One circle of a creature's shape; hurts is 1 when touching it hurts the
// player.
struct collision_circle {
  f32 x, y, r;
  u32 hurts;
};
static_assert(sizeof(collision_circle) == 16);

// 1 for the ids GULLET .. THE FRUITBEARER.
u32 root_is_kind(u32 type);
// The slot's root record, or null unless the slot holds a root creature and
// the record was set up for that very creature (owner and serial match): a
// record left by an earlier occupant of the slot is never handed out.
enemy_ext* root_ext_get(game_state* g, u32 slot);
// Whether a slot's record belongs to its creature: a root creature's when
// owner and serial match, a tide creature's when the serial matches. Every
// other record is stale, whatever it holds, and is never read as data.
u32 enemy_ext_valid(const game_state* g, u32 slot);

// Spawn and boss set-up, and the grown GULLET's damage factor.
void root_setup(game_state* g, u32 slot);
void root_boss_setup(game_state* g, u32 slot);
f32 root_damage_factor(game_state* g, u32 slot);

// The tick: growth before the grid is built, the step (1 when the creature
// was moved here) and the tail and anchor after the move.
void root_grow_tick(game_state* g);
u32 root_step(game_state* g, u32 slot, f32* vx, f32* vy, f32 dt);
void root_post_move(game_state* g, u32 slot);

// Hooks: despawn or defeat, every defeat (may_feed 0 under a NOVA), the
// NOVA's hit on an elite or boss, dawn and death, the floating origin ((dx, dy)
// is subtracted from every stored point) and a relocation.
void root_release(game_state* g, u32 slot);
void root_on_death(game_state* g, u32 slot, u32 may_feed);
void root_stagger(game_state* g, u32 slot);
void root_night_reset(game_state* g);
void root_rebase(game_state* g, f32 dx, f32 dy);
void root_follow_move(game_state* g, u32 slot, f32 old_x, f32 old_y);

// Shapes: the collision circles (body first), the tests against them, and
// the warned arc of a swing. Counts are the circles written.
i32 root_hit_circles(game_state* g, u32 slot, collision_circle out[], i32 max);
u32 root_circle_hit(game_state* g, u32 slot, u32 hurting_only, f32 x, f32 y, f32 r);
u32 root_rect_hit(game_state* g, u32 slot, f32 x0, f32 y0, f32 x1, f32 y1);
void root_nearest_point(game_state* g, u32 slot, f32* ox, f32* oy, f32 x, f32 y);
// A bound on the collision circles whatever the phase: their centres lie
// within *centre of the body's centre and their discs within *edge (the
// body's radius included). 0 when the kind has none (stored points).
u32 root_shape_bound(const enemy_slot* e, f32* centre, f32* edge);
i32 root_swing_circles(game_state* g, u32 slot, collision_circle out[], i32 max);

// The night: the trickle's pick, the formations, the script and the trickle
// tables by minute.
u32 root_pick_kind(game_state* g, i32 minute);
void root_formation_start(game_state* g, u32 formation, i32 count, u32 side);
void root_formation_tick(game_state* g, f32 dt);
const night_event* root_night_script();
i32 root_target(i32 minute);
f32 root_interval(i32 minute);
