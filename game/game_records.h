// The records held inside game_state: pool entries, lasting progress, the
// suspended-run header copy and the special creatures' state. Every layout is
// part of the run.sav scene or of the record's lasting stretch, so each size
// and offset is pinned here.
//
// Sections: the run systems' pool entries (projectiles, strikes, marks,
// loadout slots, motes, pickups, rings, embers, effects, slow motion);
// meta_progress; run_save_header; enemy_slot, with what its type fields mean;
// night_job; enemy_ext; creature_night_state.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint32_t u32;
typedef int32_t i32;
typedef float f32;
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint64_t u64;
typedef int64_t i64;

// ---------------------------------------------------------------------------
// weapons: one projectile; kind 0 = free. 160 of them.
struct projectile {
    u32 kind;    // 1 bolt, 2 knife, 3 slash, 4 rocket, 5 spark, 6 prism
    i32 slot;    // weapon slot that fired it
    u32 pierce;  // hits left, 0 = unlimited
    u32 born;    // run_tick at spawn; not moved in that tick
    f32 x;
    f32 y;
    f32 vx;      // spark: start angle
    f32 vy;      // spark: age
    f32 life;
    f32 dmg;
    f32 hit_r;
    f32 kb;
    f32 rehit;
    f32 aux0;
    f32 aux1;
    f32 aux2;
};
static_assert(sizeof(projectile) == 64);
static_assert(offsetof(projectile, x) == 16);
static_assert(offsetof(projectile, aux2) == 60);

// weapons: a delayed STARFALL follow-up strike; 16 of them.
struct weapon_strike {
    f32 x;
    f32 y;
    f32 t;    // seconds left
    f32 r;
    f32 dmg;
    i32 slot;
    u32 live;
};
static_assert(sizeof(weapon_strike) == 28);

// weapons (aged by effects): a mark left on the ground; 16 of them.
struct shock_mark {
    f32 x;
    f32 y;
    u32 age;     // ticks; cleared once above 5
    u32 active;  // drawing code calls this "live"
};
static_assert(sizeof(shock_mark) == 16);

// loadout: one weapon slot; id -1 = empty. 6 of them.
struct weapon_slot {
    i32 id;
    u32 level;        // 1..8
    u32 volley;       // shots still due; HALO/STARFALL: 1 = armed
    u32 shots;        // shots fired in this volley (name proposed)
    f32 cd;
    f32 volley_t;     // volley timer (name proposed)
    f32 total;        // damage dealt
    f32 got_t;        // run time t when acquired
    f32 dmg;
    f32 cooldown;
    f32 speed;
    f32 life;
    f32 hit_r;
    f32 interval;
    f32 kb;
    f32 rehit;
    f32 range;
    u32 amount;
    u32 pierce;
    u32 targets[10];  // enemy serials already shot this volley (name proposed)
    f32 box_h;
    f32 off;
    f32 ang;
    f32 phase_t;
    i32 side;         // +1 or -1
    u32 phase;
    u32 evolved;
};
static_assert(sizeof(weapon_slot) == 144);
static_assert(offsetof(weapon_slot, total) == 24);
static_assert(offsetof(weapon_slot, dmg) == 32);
static_assert(offsetof(weapon_slot, amount) == 68);
static_assert(offsetof(weapon_slot, targets) == 76);
static_assert(offsetof(weapon_slot, box_h) == 116);
static_assert(offsetof(weapon_slot, evolved) == 140);

// loadout: one passive slot; id -1 = empty. 6 of them.
struct passive_slot {
    i32 id;     // 8..20
    u32 level;
};
static_assert(sizeof(passive_slot) == 8);

// ---------------------------------------------------------------------------
// motes and pickups: one XP mote; value 0 = free. 400 plus the overflow mote.
struct mote {
    f32 x;
    f32 y;
    f32 v;       // speed while flying, px/s
    f32 pop;     // seconds since it appeared, held at 0.15
    u32 value;
    u32 flying;  // 0 resting, 1 attracted, 2 called by a magnet
};
static_assert(sizeof(mote) == 24);

// motes and pickups: one pickup; kind 0 = free. 32 of them.
struct pickup {
    u32 kind;    // 1 coin .. 8 stasis
    u32 flying;
    u32 serial;  // smaller is older
    u32 aux;     // chest: item count, 0 = rolled by the chest
    f32 x;
    f32 y;
    f32 v;
    f32 age;
};
static_assert(sizeof(pickup) == 32);

// ---------------------------------------------------------------------------
// rings: one expanding ring; kind 0 = free. 32 of them.
struct fx_ring {
    u32 kind;    // 1 NOVA, 2 push, 3 blast, 4 hostile shockwave, 5 dawn, 6 weapon
    u32 born;
    u32 kills;
    u32 fx_left;
    u32 hostile;
    u32 hit_orb;
    u32 colour;
    i32 slot;
    f32 x;
    f32 y;
    f32 r;
    f32 r_prev;
    f32 r_max;
    f32 t;
    f32 dur;
    f32 linger;
    f32 dmg;
    u32 hit_mask[10];  // one bit per enemy slot
};
static_assert(sizeof(fx_ring) == 108);
static_assert(offsetof(fx_ring, x) == 32);
static_assert(offsetof(fx_ring, hit_mask) == 68);

// rings: a queued ring start, the arguments of the ring start in order. 16 of them.
struct ring_request {
    u32 kind;
    u32 hostile;
    u32 colour;
    i32 slot;
    f32 x;
    f32 y;
    f32 r_max;
    f32 dur;
    f32 dmg;
};
static_assert(sizeof(ring_request) == 36);

// ---------------------------------------------------------------------------
// player damage: one hostile ember; life <= 0 = free. 48 of them.
struct ember {
    f32 x;
    f32 y;
    f32 vx;
    f32 vy;
    f32 life;
    u32 serial;  // from ember_serial
};
static_assert(sizeof(ember) == 24);

// ---------------------------------------------------------------------------
// effects: one particle of the 400-entry ring; life <= 0 = free.
struct particle {
    f32 x;
    f32 y;
    f32 vx;
    f32 vy;
    f32 life;
    f32 life_max;
    u32 colour;
};
static_assert(sizeof(particle) == 28);

// effects: an expanding circle that is only drawn; dur <= 0 = free. 24 of them.
struct fx_wave {
    u32 colour;
    u32 style;   // 1, 2, 3 or 5
    u32 flag;    // 0, 1 or 3
    f32 x;
    f32 y;
    f32 r_from;
    f32 r_to;
    f32 age;
    f32 dur;
    f32 delay;   // ticks before it starts ageing
};
static_assert(sizeof(fx_wave) == 40);

// effects: a floating text; life <= 0 = free. 16 of them.
struct popup {
    f32 x;       // screen space when number is 1, else world
    f32 y;
    f32 age;
    f32 life;
    u32 colour;
    u32 number;  // number flag (name proposed)
    u8 text[16];
};
static_assert(sizeof(popup) == 40);
static_assert(offsetof(popup, text) == 24);

// effects: a one-line banner; the title card shares the layout (title, subtitle).
struct banner {
    u32 active;
    u32 age;      // ticks
    u32 hold;     // ticks; ends at hold + 33
    u8 text[24];
    u8 text2[32];
};
static_assert(sizeof(banner) == 68);
static_assert(offsetof(banner, text2) == 36);

// effects: one damage number of the 48-entry ring; value 0 = free.
struct damage_number {
    f32 x;
    f32 y;
    f32 t;       // age
    u32 value;
    u32 kind;    // 0 plain, 1 big, 2 elite, 3 crit
    u32 serial;  // the enemy's serial
};
static_assert(sizeof(damage_number) == 24);

// effects: one warp star; 200 of them.
struct warp_star {
    f32 x;
    f32 y;
    f32 z;
    f32 z_prev;  // previous z (name proposed)
};
static_assert(sizeof(warp_star) == 16);

// effects: one title spark; 6 of them.
struct title_spark {
    f32 x;
    f32 y;
    u32 active;
    u32 serial;  // from tsh_serial
};
static_assert(sizeof(title_spark) == 16);

// run tick / effects: one slow-motion slot; hold 0 = free. 3 of them.
struct slowmo_slot {
    f32 scale;
    u32 hold;  // ticks
    u32 ease;  // ticks
    u32 age;   // ticks
};
static_assert(sizeof(slowmo_slot) == 16);



// ---------------------------------------------------------------------------
// meta_progress: owned by progress and saves (meta progress and meta.txt).
// 130 words of lasting progress; the copy lives at game_state byte 72..591.
// Members carry the field-table names where the game has one; the rest are
// named after their meta.txt keys.
// ---------------------------------------------------------------------------
inline constexpr size_t game_meta_at = 72; // where the copy sits in game_state

struct meta_progress {
    u32 meta_gold;               // w0   capped at 999999
    u32 meta_spent;              // w1
    u32 shop[18];                // w2..19   power-up ranks 0..17
    u32 unlocks;                 // w20  unlock mask
    u32 ach;                     // w21  achievements earned, bits 0..29
    u32 found;                   // w22  bits 0..28
    u32 life_kills;              // w23
    u32 best_t;                  // w24  lifetime best time
    u32 best_lv;                 // w25  lifetime best level
    u32 runs;                    // w26
    u32 clears;                  // w27
    u32 best[4][2][2];           // w28..43  first night: [light][duration]{seconds, level}
    u32 opt[6];                  // w44..49  PERF OVERLAY, DAMAGE NUMBERS, SCREEN SHAKE, FLASHES, AUTO NOVA, CPU BOOST
    u32 meta_tips;               // w50  tips shown (bit mask)
    u32 serial;                  // w51  next run serial
    u32 banked;                  // w52  last banked run serial
    u32 pending;                 // w53  1 while a run's gold waits to be banked
    u32 pending_serial;          // w54
    u32 pending_gold;            // w55
    u32 best_night[4][4][2][2];  // w56..119  nights 2..5: [night-2][light][duration]{seconds, level}
    u32 enemy_seen;              // w120 bestiary seen, ids 0..31
    u32 enemy_slain;             // w121 bestiary defeated, ids 0..31
    u32 meta_ng_plus;            // w122 NEW GAME + level
    u32 ng_cleared;              // w123 nights cleared at that level (5 bits)
    u32 ach_pin;                 // w124 0 none, 1..30 = achievement id + 1
    u32 ach_orbs;                // w125 lights that reached dawn (4 bits)
    u32 enemy_seen_hi;           // w126 seen mask of ids 32, 33
    u32 enemy_slain_hi;          // w127 defeated mask of ids 32, 33
    u32 standard_clears;         // w128 nights cleared in STANDARD (5 bits)
    u32 restored_chapters;       // w129 (5 bits)
};
static_assert(sizeof(meta_progress) == 520);
static_assert(offsetof(meta_progress, meta_gold) == 0 && game_meta_at + offsetof(meta_progress, meta_gold) == 72);
static_assert(offsetof(meta_progress, meta_spent) == 4 && game_meta_at + offsetof(meta_progress, meta_spent) == 76);
static_assert(offsetof(meta_progress, shop) == 8 && game_meta_at + offsetof(meta_progress, shop) == 80);
static_assert(offsetof(meta_progress, unlocks) == 80 && game_meta_at + offsetof(meta_progress, unlocks) == 152);
static_assert(offsetof(meta_progress, ach) == 84 && game_meta_at + offsetof(meta_progress, ach) == 156);
static_assert(offsetof(meta_progress, found) == 88 && game_meta_at + offsetof(meta_progress, found) == 160);
static_assert(offsetof(meta_progress, life_kills) == 92 && game_meta_at + offsetof(meta_progress, life_kills) == 164);
static_assert(offsetof(meta_progress, best_t) == 96 && game_meta_at + offsetof(meta_progress, best_t) == 168);
static_assert(offsetof(meta_progress, best_lv) == 100 && game_meta_at + offsetof(meta_progress, best_lv) == 172);
static_assert(offsetof(meta_progress, runs) == 104 && game_meta_at + offsetof(meta_progress, runs) == 176);
static_assert(offsetof(meta_progress, clears) == 108 && game_meta_at + offsetof(meta_progress, clears) == 180);
static_assert(offsetof(meta_progress, best) == 112 && game_meta_at + offsetof(meta_progress, best) == 184);
static_assert(offsetof(meta_progress, opt) == 176 && game_meta_at + offsetof(meta_progress, opt) == 248);
static_assert(offsetof(meta_progress, meta_tips) == 200 && game_meta_at + offsetof(meta_progress, meta_tips) == 272);
static_assert(offsetof(meta_progress, serial) == 204 && game_meta_at + offsetof(meta_progress, serial) == 276);
static_assert(offsetof(meta_progress, banked) == 208 && game_meta_at + offsetof(meta_progress, banked) == 280);
static_assert(offsetof(meta_progress, pending) == 212 && game_meta_at + offsetof(meta_progress, pending) == 284);
static_assert(offsetof(meta_progress, pending_serial) == 216 && game_meta_at + offsetof(meta_progress, pending_serial) == 288);
static_assert(offsetof(meta_progress, pending_gold) == 220 && game_meta_at + offsetof(meta_progress, pending_gold) == 292);
static_assert(offsetof(meta_progress, best_night) == 224 && game_meta_at + offsetof(meta_progress, best_night) == 296);
static_assert(game_meta_at + offsetof(meta_progress, best_night[2]) == 424); // nights 4 and 5 start the second hashed stretch
static_assert(offsetof(meta_progress, enemy_seen) == 480 && game_meta_at + offsetof(meta_progress, enemy_seen) == 552);
static_assert(offsetof(meta_progress, enemy_slain) == 484 && game_meta_at + offsetof(meta_progress, enemy_slain) == 556);
static_assert(offsetof(meta_progress, meta_ng_plus) == 488 && game_meta_at + offsetof(meta_progress, meta_ng_plus) == 560);
static_assert(offsetof(meta_progress, ng_cleared) == 492 && game_meta_at + offsetof(meta_progress, ng_cleared) == 564);
static_assert(offsetof(meta_progress, ach_pin) == 496 && game_meta_at + offsetof(meta_progress, ach_pin) == 568);
static_assert(offsetof(meta_progress, ach_orbs) == 500 && game_meta_at + offsetof(meta_progress, ach_orbs) == 572);
static_assert(offsetof(meta_progress, enemy_seen_hi) == 504 && game_meta_at + offsetof(meta_progress, enemy_seen_hi) == 576);
static_assert(offsetof(meta_progress, enemy_slain_hi) == 508 && game_meta_at + offsetof(meta_progress, enemy_slain_hi) == 580);
static_assert(offsetof(meta_progress, standard_clears) == 512 && game_meta_at + offsetof(meta_progress, standard_clears) == 584);
static_assert(offsetof(meta_progress, restored_chapters) == 516 && game_meta_at + offsetof(meta_progress, restored_chapters) == 588);
static_assert(game_meta_at + sizeof(meta_progress) == 592);

// ---------------------------------------------------------------------------
// run_save_header: owned by progress and saves (suspended run). The first 68
// bytes of run.sav; game_state keeps a copy at byte 636..703 for the title
// panel, and the sav_ names are the ones the field table reads there.
// The 64-bit scene hash is two words (low first): a u64 would give the record
// 8-byte alignment, pad it to 72 bytes and misalign it at game_state 692.
// ---------------------------------------------------------------------------
inline constexpr size_t game_sav_header_at = 636; // where the copy sits in game_state

struct run_save_header {
    u8  sav_magic[8];      // "KVRUN001"
    u32 sav_version;       // format 1..4
    u32 sav_layout;        // scene layout of the writing build
    u32 sav_build;         // build number
    u32 sav_serial;        // run serial
    u32 sav_scene_size;    // 167024
    u32 sav_rec_runs;      // input_span records that follow the scene
    u32 sav_t_ms;          // elapsed run time, ms
    u32 sav_level;
    u32 sav_kills;
    u32 sav_orb;           // light
    u32 sav_packed;        // bits 0..7 run_mode, 8..15 stage, 16..23 ng_plus, 24..31 no_nova_clear
    u32 sav_gold;          // run gold
    u32 sav_scene_hash[2]; // FNV-1a 64 of bytes 68..end, low word first
    u32 sav_head_hash;     // FNV-1a 32 of bytes 0..63
};
static_assert(sizeof(run_save_header) == 68);
static_assert(alignof(run_save_header) == 4);
static_assert(offsetof(run_save_header, sav_magic) == 0);
static_assert(offsetof(run_save_header, sav_version) == 8 && game_sav_header_at + offsetof(run_save_header, sav_version) == 644);
static_assert(offsetof(run_save_header, sav_layout) == 12);
static_assert(offsetof(run_save_header, sav_build) == 16);
static_assert(offsetof(run_save_header, sav_serial) == 20 && game_sav_header_at + offsetof(run_save_header, sav_serial) == 656);
static_assert(offsetof(run_save_header, sav_scene_size) == 24);
static_assert(offsetof(run_save_header, sav_rec_runs) == 28 && game_sav_header_at + offsetof(run_save_header, sav_rec_runs) == 664);
static_assert(offsetof(run_save_header, sav_t_ms) == 32 && game_sav_header_at + offsetof(run_save_header, sav_t_ms) == 668);
static_assert(offsetof(run_save_header, sav_level) == 36 && game_sav_header_at + offsetof(run_save_header, sav_level) == 672);
static_assert(offsetof(run_save_header, sav_kills) == 40);
static_assert(offsetof(run_save_header, sav_orb) == 44);
static_assert(offsetof(run_save_header, sav_packed) == 48);
static_assert(offsetof(run_save_header, sav_gold) == 52 && game_sav_header_at + offsetof(run_save_header, sav_gold) == 688);
static_assert(offsetof(run_save_header, sav_scene_hash) == 56);
static_assert(offsetof(run_save_header, sav_head_hash) == 64);
static_assert(game_sav_header_at + sizeof(run_save_header) == 704); // sav_bak follows

// ---------------------------------------------------------------------------
// enemy_slot: owned by the enemy pool. 320 of them from game_state byte 2388.
//
// What state, p0, p1, aux and fuse mean, by type (unlisted fields are unused
// and stay 0; the root creatures, KNOT and a RILL outside its swarm keep their
// own state in enemy_ext, as THE LOW BELL keeps its aim, target and moor ends):
//   any type while fading in or rising (flag fade): aux = fade time left, s.
//   WISP, and GNAT, MOTH, HARRIER, RILL with the event flag: (p0, p1) = the
//     flight velocity, px/s.
//   THORN: (p0, p1) = the centre of its ring.
//   CINDER: state 1 = armed, fuse = time to detonation.
//   HOUND: state 0 chase, 1 aim, 2 dash, 3 recover; aux = phase time left;
//     fuse = cooldown (a pack member's first one staggers the pack);
//     (p0, p1) = dash direction.
//   FLICKER: state 0 chase, 1 flicker, 2 blink pending; aux = flicker time,
//     then the blink length; fuse = cooldown; (p0, p1) = blink direction.
//   REVENANT: state 1 once it has risen.
//   THE WARDEN, THE HOLLOW KING, THE PALE STAG, THE RED MOON: p0 = time to
//     the next action, p1 = time to the next summons; state 0 idle, 1 wind-up,
//     2 THE PALE STAG's charge (direction in kbx, kby) or THE RED MOON's
//     bursts; aux = time left in the wind-up, the charge or to the next
//     burst; fuse = THE RED MOON's bursts left.
//   SIPHON: state 0 idle, 1 locking, 2 pulling; aux = time left in the state;
//     fuse = cooldown; (p0, p1) = the locked direction.
//   CHORISTER: state 1 while calling; aux = calling time left; fuse = cooldown.
//   THE LOW BELL: state 0 idle, 1 answer wind-up, 2 answer draw, 3 moor
//     wind-up, 4 moor sweep; p0 = time left in the state; p1 = 1 when the next
//     action is a moor; aux = time to the next summons.
// ---------------------------------------------------------------------------
enum : u32 { ENEMY_SLOTS = 320, ENEMY_IDS = 34 };

struct enemy_slot {
    u32 type;      // enemy id 0..33, 0 = free
    u32 flags;     // bit 0 dead, 1 elite, 2 boss-class, 3 event, 4 fade, 5 NOVA-marked
    u32 serial;    // en_serial at spawn, never 0 while live
    u32 state;
    f32 x, y;
    f32 vx, vy;
    f32 kbx, kby;
    f32 kb_t;
    f32 hp, hp_max;
    f32 r;
    f32 speed;
    f32 contact;
    f32 resist;
    f32 bite;
    f32 t;
    f32 p0, p1;
    f32 hit_flash;
    f32 aux;
    f32 fuse;
    f32 imm[6];    // per weapon slot re-hit cooldowns
};
static_assert(sizeof(enemy_slot) == 120);
static_assert(offsetof(enemy_slot, type) == 0);
static_assert(offsetof(enemy_slot, flags) == 4);
static_assert(offsetof(enemy_slot, serial) == 8);
static_assert(offsetof(enemy_slot, state) == 12);
static_assert(offsetof(enemy_slot, x) == 16);
static_assert(offsetof(enemy_slot, vx) == 24);
static_assert(offsetof(enemy_slot, kbx) == 32);
static_assert(offsetof(enemy_slot, kb_t) == 40);
static_assert(offsetof(enemy_slot, hp) == 44);
static_assert(offsetof(enemy_slot, hp_max) == 48);
static_assert(offsetof(enemy_slot, r) == 52);
static_assert(offsetof(enemy_slot, speed) == 56);
static_assert(offsetof(enemy_slot, contact) == 60);
static_assert(offsetof(enemy_slot, resist) == 64);
static_assert(offsetof(enemy_slot, bite) == 68);
static_assert(offsetof(enemy_slot, t) == 72);
static_assert(offsetof(enemy_slot, p0) == 76);
static_assert(offsetof(enemy_slot, p1) == 80);
static_assert(offsetof(enemy_slot, hit_flash) == 84);
static_assert(offsetof(enemy_slot, aux) == 88);
static_assert(offsetof(enemy_slot, fuse) == 92);
static_assert(offsetof(enemy_slot, imm) == 96);
static_assert(2388 + ENEMY_SLOTS * sizeof(enemy_slot) == 40788);

// ---------------------------------------------------------------------------
// night_job: owned by the night director. A 4-entry queue at game_state
// byte 66732..66891, head first.
// ---------------------------------------------------------------------------
inline constexpr size_t game_night_jobs_at = 66732;

struct night_job {
    u32 kind;
    u32 id;            // enemy id
    u32 count;         // members to place
    u32 done;          // members handled
    u32 side;          // announced side 0..3, or a ring's gap rotation
    f32 start_x, start_y;
    f32 aim_x, aim_y;  // travel direction, or a flock's target point
    f32 timer;         // wait before the next member
};
static_assert(sizeof(night_job) == 40);
static_assert(offsetof(night_job, kind) == 0);
static_assert(offsetof(night_job, id) == 4);
static_assert(offsetof(night_job, count) == 8);
static_assert(offsetof(night_job, done) == 12);
static_assert(offsetof(night_job, side) == 16);
static_assert(offsetof(night_job, start_x) == 20);
static_assert(offsetof(night_job, start_y) == 24);
static_assert(offsetof(night_job, aim_x) == 28);
static_assert(offsetof(night_job, aim_y) == 32);
static_assert(offsetof(night_job, timer) == 36); // the state hash treats these 4 bytes apart
static_assert(game_night_jobs_at + 4 * sizeof(night_job) == 66892);

// ---------------------------------------------------------------------------
// enemy_ext: owned by the root creatures (record type, validity, root layout)
// with the tide creatures owning the tide layout. 320 records from game_state
// byte 88236, record i beside enemy slot i. Both layouts start with serial and
// owner, so either view may read that common header.
// ---------------------------------------------------------------------------
struct enemy_ext_root {
    u32 serial;           // owner's serial
    u32 owner;            // owner slot + 1
    u32 orch_target;      // GRAFT: host slot + 1
    u32 target_serial;    // GRAFT: host serial
    u32 orch_grown;       // GULLET: 1 once grown
    u32 orch_count;       // RUNNER: segments 0..6
    u32 orch_phase;
    u32 orch_alt;         // THE FRUITBEARER: 0 hands next, 1 boughs next
    f32 orch_timer;
    f32 orch_cooldown;
    f32 orch_aim;         // radians
    f32 orch_anchor_x, orch_anchor_y;
    f32 orch_seg_x[6];
    f32 orch_seg_y[6];
    u32 reserved[36];     // 100..243, kept zero
};
static_assert(sizeof(enemy_ext_root) == 244);
static_assert(offsetof(enemy_ext_root, serial) == 0);
static_assert(offsetof(enemy_ext_root, owner) == 4);
static_assert(offsetof(enemy_ext_root, orch_target) == 8);
static_assert(offsetof(enemy_ext_root, target_serial) == 12);
static_assert(offsetof(enemy_ext_root, orch_grown) == 16);
static_assert(offsetof(enemy_ext_root, orch_count) == 20);
static_assert(offsetof(enemy_ext_root, orch_phase) == 24);
static_assert(offsetof(enemy_ext_root, orch_alt) == 28);
static_assert(offsetof(enemy_ext_root, orch_timer) == 32);
static_assert(offsetof(enemy_ext_root, orch_cooldown) == 36);
static_assert(offsetof(enemy_ext_root, orch_aim) == 40);
static_assert(offsetof(enemy_ext_root, orch_anchor_x) == 44);
static_assert(offsetof(enemy_ext_root, orch_anchor_y) == 48);
static_assert(offsetof(enemy_ext_root, orch_seg_x) == 52);
static_assert(offsetof(enemy_ext_root, orch_seg_y) == 76);
static_assert(offsetof(enemy_ext_root, reserved) == 100);

// One part of THE LOW BELL (a moor end).
struct ext_part {
    f32 x, y, r;
    u32 flags;   // 1 hittable, 2 hurts on touch, 4 counts as a point of the enemy, 8 reported as the part
    u32 number;
};
static_assert(sizeof(ext_part) == 20);
static_assert(offsetof(ext_part, flags) == 12);
static_assert(offsetof(ext_part, number) == 16);

struct enemy_ext_tide {
    u32 serial;           // owner's serial
    u32 owner;            // RILL: leader CHORISTER slot + 1
    u32 leader_serial;    // RILL
    u32 partner;          // KNOT: partner slot + 1
    u32 partner_serial;   // KNOT
    u32 ext_phase;        // KNOT cord 0 slack, 1 warning, 2 taut; RILL 1 scattering
    f32 ext_timer;
    f32 cord_cd;          // KNOT: time to the next cord
    f32 locked_dx, locked_dy; // KNOT: head position at cord start; THE LOW BELL: target point
    f32 ext_dx, ext_dy;   // unit direction: RILL scatter, THE LOW BELL aim
    union {
        f32 place;        // RILL: shoal place 0..3
        f32 part_hp[8];   // THE LOW BELL: part hit points
    };
    ext_part ext_parts[8];
    u32 part_count;
};
static_assert(sizeof(enemy_ext_tide) == 244);
static_assert(offsetof(enemy_ext_tide, serial) == 0);
static_assert(offsetof(enemy_ext_tide, owner) == 4);
static_assert(offsetof(enemy_ext_tide, leader_serial) == 8);
static_assert(offsetof(enemy_ext_tide, partner) == 12);
static_assert(offsetof(enemy_ext_tide, partner_serial) == 16);
static_assert(offsetof(enemy_ext_tide, ext_phase) == 20);
static_assert(offsetof(enemy_ext_tide, ext_timer) == 24);
static_assert(offsetof(enemy_ext_tide, cord_cd) == 28);
static_assert(offsetof(enemy_ext_tide, locked_dx) == 32);
static_assert(offsetof(enemy_ext_tide, locked_dy) == 36);
static_assert(offsetof(enemy_ext_tide, ext_dx) == 40);
static_assert(offsetof(enemy_ext_tide, ext_dy) == 44);
static_assert(offsetof(enemy_ext_tide, place) == 48);
static_assert(offsetof(enemy_ext_tide, part_hp) == 48);
static_assert(offsetof(enemy_ext_tide, ext_parts) == 80);
static_assert(offsetof(enemy_ext_tide, part_count) == 240);

union enemy_ext {
    enemy_ext_root root;
    enemy_ext_tide tide;
};
static_assert(sizeof(enemy_ext) == 244);
static_assert(alignof(enemy_ext) == 4);
static_assert(88236 + ENEMY_SLOTS * sizeof(enemy_ext) == 166316);

// ---------------------------------------------------------------------------
// creature_night_state: the tail of game_state, 166316..168003. The trail and
// crossing cooldown belong to the tide creatures, the orchard and formation
// to the root creatures.
// ---------------------------------------------------------------------------
inline constexpr size_t game_creature_night_at = 166316;

struct creature_night_state {
    f32 tide_trail_x[128];
    f32 tide_trail_y[128];
    u32 tide_trail_tick[128];  // run_tick of the sample
    u32 tide_trail_head;       // next index, mod 128
    u32 tide_history;          // samples stored, up to 128
    f32 tide_trail_acc;
    f32 crossing_t;            // crossing cooldown, read by the director too
    u32 tide_reserved[2];      // kept zero
    u32 orchard_set;
    u32 orchard_serial;        // THE FRUITBEARER's serial
    f32 orchard_budget;        // life its GRAFTs may still pass to it
    f32 orchard_healed;
    u32 orchard_feeds;
    u32 orchard_grows;
    u32 orchard_transfers;
    u32 formation;             // 0 none, 1 GULLET rows, 2 RUNNER line
    u32 form_side;
    u32 form_done;
    u32 form_count;
    f32 form_t;
    f32 form_x, form_y;        // player position when it started
    u32 reserved[18];          // to the end of game_state, kept zero
};
static_assert(sizeof(creature_night_state) == 1688);
static_assert(offsetof(creature_night_state, tide_trail_x) == 0);     // 166316
static_assert(offsetof(creature_night_state, tide_trail_y) == 512);   // 166828
static_assert(offsetof(creature_night_state, tide_trail_tick) == 1024); // 167340
static_assert(offsetof(creature_night_state, tide_trail_head) == 1536); // 167852
static_assert(offsetof(creature_night_state, tide_history) == 1540);  // 167856
static_assert(offsetof(creature_night_state, tide_trail_acc) == 1544); // 167860
static_assert(offsetof(creature_night_state, crossing_t) == 1548);    // 167864
static_assert(offsetof(creature_night_state, tide_reserved) == 1552); // 167868
static_assert(offsetof(creature_night_state, orchard_set) == 1560);   // 167876
static_assert(offsetof(creature_night_state, orchard_serial) == 1564); // 167880
static_assert(offsetof(creature_night_state, orchard_budget) == 1568); // 167884
static_assert(offsetof(creature_night_state, orchard_healed) == 1572); // 167888
static_assert(offsetof(creature_night_state, orchard_feeds) == 1576); // 167892
static_assert(offsetof(creature_night_state, orchard_grows) == 1580); // 167896
static_assert(offsetof(creature_night_state, orchard_transfers) == 1584); // 167900
static_assert(offsetof(creature_night_state, formation) == 1588);     // 167904
static_assert(offsetof(creature_night_state, form_side) == 1592);     // 167908
static_assert(offsetof(creature_night_state, form_done) == 1596);     // 167912
static_assert(offsetof(creature_night_state, form_count) == 1600);    // 167916
static_assert(offsetof(creature_night_state, form_t) == 1604);        // 167920
static_assert(offsetof(creature_night_state, form_x) == 1608);        // 167924
static_assert(offsetof(creature_night_state, form_y) == 1612);        // 167928
static_assert(offsetof(creature_night_state, reserved) == 1616);      // 167932
static_assert(game_creature_night_at + offsetof(creature_night_state, crossing_t) == 167864);
static_assert(game_creature_night_at + offsetof(creature_night_state, orchard_set) == 167876);
static_assert(game_creature_night_at + sizeof(creature_night_state) == 168004);


