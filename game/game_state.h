// The whole state of the game: one statically allocated record. Bytes 0..979
// (screen flow, menus, lasting progress, saves, results) survive runs; from
// `run_tick` to the end lies the run part, cleared at every run start and on
// return to TITLE and saved byte for byte as the scene of run.sav.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "game/game_records.h"

// The f32 nearest pi, and twice it: every angle of the simulation is built
// from these.
inline constexpr f32 k_pi = 3.14159265f;
inline constexpr f32 k_two_pi = 6.2831855f;
static_assert(k_two_pi == 2.0f * k_pi);

// Where the camera keeps the player on the screen: cam_x, cam_y are the
// floored position less these.
enum : i32 { CAMERA_PLAYER_X = 320, CAMERA_PLAYER_Y = 260 };

// The start parameters of a run (28 words), copied into the record at run
// start and written to the replay record.
struct run_snapshot {
  u32 light;        // 0..3
  u32 quick;        // 1 when the run mode is QUICK
  u32 pool;         // unlock mask of item ids 0..20 plus the light's weapon
  u32 rerolls;
  u32 skips;
  u32 banishes;
  u32 revival;
  u32 auto_nova;
  u32 snap_serial;  // run serial, 0 for runs that are never banked
  u32 snap_tips;
  u32 power[18];    // power-up ranks
};
static_assert(sizeof(run_snapshot) == 112);

struct parallax_point {
  f32 x, y;
};
static_assert(sizeof(parallax_point) == 8);

enum game_screen : u32 {
  SCREEN_TITLE = 0, SCREEN_RUN = 1, SCREEN_CHARSEL = 2, SCREEN_SHOP = 3,
  SCREEN_COLLECTION = 4, SCREEN_OPTIONS = 5, SCREEN_NIGHTS = 6, SCREEN_ACHIEVEMENTS = 7,
};
enum game_overlay : u32 { OVERLAY_NONE = 0, OVERLAY_PAUSED = 1, OVERLAY_READY = 2, OVERLAY_OPTIONS = 3 };
enum run_mode_id : u32 {
  RMODE_PLAYING = 0, RMODE_LEVELUP_LEAD = 1, RMODE_LEVELUP = 2, RMODE_DYING = 3, RMODE_RESULTS = 4, RMODE_CHEST = 5,
};
// Start flags of game_init.
enum : u32 {
  START_BENCH = 1u << 0, START_NO_SAVE = 1u << 1, START_STRESS2 = 1u << 2, START_ALL_NIGHTS = 1u << 16,
  // The bench run's night, in bits 8..10.
  START_NIGHT_SHIFT = 8, START_NIGHT_MASK = 7,
};
// The six option words of the lasting progress.
enum option_id : u32 {
  OPT_PERF = 0, OPT_DAMAGE_NUMBERS = 1, OPT_SHAKE = 2, OPT_FLASHES = 3, OPT_AUTO_NOVA = 4, OPT_CPU_BOOST = 5,
};
// Run modes of run_mode.
enum : u32 { RUN_STANDARD = 0, RUN_QUICK = 1 };
// File request bits of io_req.
enum : u32 {
  IO_CHECKPOINT = 0x1, IO_META = 0x2, IO_RESULTS = 0x4, IO_LAST_RUN = 0x8, IO_REMOVE_RUN = 0x10, IO_OLD_BANKED = 0x20,
  IO_OLD_UNBANKED = 0x40, IO_RESET = 0x80, IO_DURABLE = 0x100,
};

struct game_state {
  // Screen flow and menus, bytes 0..71.
  u32 screen;
  u32 start_flags;
  u32 tick;
  u32 mode_tick;
  u32 overlay;
  u32 overlay_tick;
  u32 title_gen;
  u32 pause_gen;
  u32 page_gen;
  u32 results_gen;
  u32 perf;
  u32 no_save;
  i32 title_sel;
  i32 pause_sel;
  i32 menu_hold;
  u32 menu_ign;
  u32 abandon_ask;
  u32 build_view;

  // Lasting progress, bytes 72..591.
  meta_progress meta;

  // Save and menu state, bytes 592..979.
  u32 stage;
  u32 cs_stage;
  u32 stage_over;
  u32 ng_plus;
  u32 ng_ask;
  u32 no_nova_clear;
  u32 ach_from_results;
  u32 meta_dirty;
  u32 io_req;
  u32 save_failed;
  u32 sav_state;
  run_save_header sav;  // the title panel's copy of the run.sav header
  u32 sav_bak;
  u32 title_msg;
  u32 title_msg_gold;
  u32 title_ask;
  u32 menu_gen;
  u32 ready_next;
  u32 ready_sus;
  i32 cs_sel;
  i32 cs_row;
  u32 cs_mode;
  i32 shop_sel;
  i32 coll_sel;
  i32 opt_sel;
  u32 coll_tab;
  i32 enemy_sel;
  i32 ach_sel;
  u32 shop_ask;
  u32 shop_flash;
  u32 opt_confirm;
  u32 opt_from_pause;
  u32 res_ach;
  u32 res_ach_gold;
  u32 res_near_n;
  u32 res_near0;
  u32 res_near1;
  u32 res_near2;
  u32 res_near0_v[3];
  u32 res_near0_max[3];
  u32 reserved_menu[29];  // unused; kept zero
  // Debug overrides, written only by the debug query.
  u32 no_rebase;
  f32 move_override;
  u32 no_director;
  u32 god;
  u32 legacy;
  u32 chest_n_override;
  f32 luck_override;
  u32 nodawn;

  // The run part, byte 980 to the end.
  u32 run_tick;
  u32 rmode;
  u32 rmode_tick;
  u32 stress;
  u32 run_mode;
  u32 orb;
  run_snapshot snap;
  f32 t;
  f32 tl;
  u32 spawn_rng;
  u32 run_rng;
  u32 seed;
  // Player.
  f32 x, y, vx, vy, face_x, face_y;
  i32 hface;
  u32 anchor;
  f32 hp, xp, xp_disp, invuln, contact_imm;
  u32 level, kills, gold;
  i32 charges, meter, nova_buf;
  // Stats.
  f32 hp_max, regen, armor, move, might, area, cooldown, pspeed, duration, magnet, luck, growth, greed;
  i32 amount, revival;
  struct weapon_slot weapon_slot[6];
  struct passive_slot passive_slot[6];
  u32 rerolls, skips, banishes, banished;
  // Night results.
  u32 dawn, cleared, died;
  f32 dawn_t;
  u32 eclipses_spawned, eclipses, boss_kills, warden_kills, king_kills, eclipse_kills, dawn_kills, dawn_bursts,
      nova_auto;
  f32 shock_trauma_tick;
  u32 bosses_spawned, slams, volleys, summons;
  // Level-up.
  u32 lv_pending, offer_n, sel, taken;
  u32 offers[4];
  u32 banish_mode, lock0, rerolled, skipped, banished_n, tips, evo_ready;
  u32 evo_flash[6];
  // End of the run.
  u32 end_cause;
  f32 t_end;
  u32 revived, gold_pickups, gold_chests, gold_bosses, gold_clear, gold_other;
  // Enemies.
  struct enemy_slot enemy_slot[ENEMY_SLOTS];
  u32 en_serial, alive, en_max, en_spawned, relocations;
  struct projectile projectile[160];
  u32 proj_drops;
  struct mote mote[401];  // the last one is the overflow mote
  u32 collects, motes_n;
  struct fx_ring fx_ring[32];
  struct ring_request ring_request[16];
  u32 ring_queue_n, rings_this_tick, ring_drops;
  i32 nova_fx_budget;
  u32 novas, megas, fizzles;
  struct ember ember[48];
  u32 ember_serial, ember_drops, ember_hits;
  struct weapon_strike strike[16];
  struct shock_mark shock_mark[16];
  // Night director.
  u32 strike_drops;
  f32 dir_timer;
  u32 spawn_debt, ev_ann, ev_next, jobs, backdrop;
  u32 ev_side[23];
  struct night_job night_job[4];
  f32 lantern_t, stasis;
  u32 elites_spawned, elite_kills, lanterns_broken, evicted, blasts, blasts_hostile;
  struct pickup pickup[32];
  u32 pickup_serial, pickup_drops, chests_dropped, chests_opened, evolutions, coins_rolled, pouches_rolled, chest_n,
      chest_gold, chest_skip;
  u32 chest_reserved;  // no reader; stays zero
  u32 chest_it[5];     // item ids; above 255 an evolution
  u32 chest_lv[5];
  // Floating origin and camera.
  i32 origin_x, origin_y, cam_x, cam_y;
  u32 rebases;
  f32 trail_x[12], trail_y[12];
  u32 trail_i;
  f32 scroll0_x, scroll1_x, scroll2_x, scroll0_y, scroll1_y, scroll2_y;
  parallax_point parallax_points[120];
  struct warp_star warp_star[200];
  f32 warp_speed, warp_t, warp_t0;
  struct title_spark title_spark[6];
  u32 tsh_serial, hitstop, hitstop_len;
  slowmo_slot slowmo[3];
  // Screen feedback.
  f32 trauma, trauma_tick, trauma_gap;
  i32 shake_x, shake_y;
  u32 flash_colour, flash_left, flash_len, hurt_tint, hurt_len, xp_pulse, level_flash, nova_pulse;
  struct particle particle[400];
  u32 part_head;
  i32 parts;
  u32 part_new;
  struct fx_wave fx_wave[24];
  struct popup popup[16];
  struct banner title_card;
  struct banner banner;
  struct banner banner_queue[4];
  u32 minor_qn;
  damage_number dn[48];
  u32 dn_head, dn_tick, dn_new, dn_plain, dn_rng, dn_merged;
  u8 dn_link[ENEMY_SLOTS][4];  // per enemy slot and number kind: ring index + 1
  union enemy_ext enemy_ext[ENEMY_SLOTS];
  creature_night_state creatures;
};

// The layout is the save format: pin it.
static_assert(std::is_standard_layout_v<game_state>);
static_assert(sizeof(game_state) == 168004);
enum : size_t {
  GAME_RUN_PART_AT = 980,
  GAME_RUN_PART_SIZE = sizeof(game_state) - GAME_RUN_PART_AT,
};
static_assert(offsetof(game_state, results_gen) == 36);
static_assert(offsetof(game_state, build_view) == 68);
static_assert(offsetof(game_state, meta) == game_meta_at);
static_assert(offsetof(game_state, stage) == 592);
static_assert(offsetof(game_state, sav) == game_sav_header_at);
static_assert(offsetof(game_state, sav_bak) == 704);
static_assert(offsetof(game_state, menu_gen) == 720);
static_assert(offsetof(game_state, res_near0_max) == 820);
static_assert(offsetof(game_state, reserved_menu) == 832);
static_assert(offsetof(game_state, no_rebase) == 948);
static_assert(offsetof(game_state, nodawn) == 976);
static_assert(offsetof(game_state, run_tick) == GAME_RUN_PART_AT);
static_assert(offsetof(game_state, rmode) == 984);
static_assert(offsetof(game_state, rmode_tick) == 988);
static_assert(offsetof(game_state, stress) == 992);
static_assert(offsetof(game_state, run_mode) == 996);
static_assert(offsetof(game_state, orb) == 1000);
static_assert(offsetof(game_state, snap) == 1004);
static_assert(offsetof(game_state, snap.snap_serial) == 1036);
static_assert(offsetof(game_state, t) == 1116);
static_assert(offsetof(game_state, spawn_rng) == 1124);
static_assert(offsetof(game_state, run_rng) == 1128);
static_assert(offsetof(game_state, seed) == 1132);
static_assert(offsetof(game_state, x) == 1136);
static_assert(offsetof(game_state, nova_buf) == 1208);
static_assert(offsetof(game_state, hp_max) == 1212);
static_assert(offsetof(game_state, revival) == 1268);
static_assert(offsetof(game_state, weapon_slot) == 1272);
static_assert(offsetof(game_state, passive_slot) == 2136);
static_assert(offsetof(game_state, rerolls) == 2184);
static_assert(offsetof(game_state, dawn) == 2200);
static_assert(offsetof(game_state, summons) == 2268);
static_assert(offsetof(game_state, lv_pending) == 2272);
static_assert(offsetof(game_state, evo_flash) == 2332);
static_assert(offsetof(game_state, end_cause) == 2356);
static_assert(offsetof(game_state, enemy_slot) == 2388);
static_assert(offsetof(game_state, en_serial) == 40788);
static_assert(offsetof(game_state, projectile) == 40808);
static_assert(offsetof(game_state, proj_drops) == 51048);
static_assert(offsetof(game_state, mote) == 51052);
static_assert(offsetof(game_state, collects) == 60676);
static_assert(offsetof(game_state, fx_ring) == 60684);
static_assert(offsetof(game_state, ring_request) == 64140);
static_assert(offsetof(game_state, ring_queue_n) == 64716);
static_assert(offsetof(game_state, ember) == 64744);
static_assert(offsetof(game_state, ember_serial) == 65896);
static_assert(offsetof(game_state, strike) == 65908);
static_assert(offsetof(game_state, shock_mark) == 66356);
static_assert(offsetof(game_state, strike_drops) == 66612);
static_assert(offsetof(game_state, dir_timer) == 66616);
static_assert(offsetof(game_state, spawn_debt) == 66620);
static_assert(offsetof(game_state, ev_ann) == 66624);
static_assert(offsetof(game_state, ev_next) == 66628);
static_assert(offsetof(game_state, jobs) == 66632);
static_assert(offsetof(game_state, backdrop) == 66636);
static_assert(offsetof(game_state, ev_side) == 66640);
static_assert(offsetof(game_state, night_job) == game_night_jobs_at);
static_assert(offsetof(game_state, lantern_t) == 66892);
static_assert(offsetof(game_state, pickup) == 66924);
static_assert(offsetof(game_state, pickup_serial) == 67948);
static_assert(offsetof(game_state, chest_reserved) == 67988);
static_assert(offsetof(game_state, chest_it) == 67992);
static_assert(offsetof(game_state, origin_x) == 68032);
static_assert(offsetof(game_state, trail_x) == 68052);
static_assert(offsetof(game_state, scroll0_x) == 68152);
static_assert(offsetof(game_state, parallax_points) == 68176);
static_assert(offsetof(game_state, warp_star) == 69136);
static_assert(offsetof(game_state, warp_speed) == 72336);
static_assert(offsetof(game_state, title_spark) == 72348);
static_assert(offsetof(game_state, tsh_serial) == 72444);
static_assert(offsetof(game_state, slowmo) == 72456);
static_assert(offsetof(game_state, trauma) == 72504);
static_assert(offsetof(game_state, particle) == 72556);
static_assert(offsetof(game_state, part_head) == 83756);
static_assert(offsetof(game_state, fx_wave) == 83768);
static_assert(offsetof(game_state, popup) == 84728);
static_assert(offsetof(game_state, title_card) == 85368);
static_assert(offsetof(game_state, banner) == 85436);
static_assert(offsetof(game_state, banner_queue) == 85504);
static_assert(offsetof(game_state, minor_qn) == 85776);
static_assert(offsetof(game_state, dn) == 85780);
static_assert(offsetof(game_state, dn_head) == 86932);
static_assert(offsetof(game_state, dn_link) == 86956);
static_assert(offsetof(game_state, enemy_ext) == 88236);
static_assert(offsetof(game_state, creatures) == game_creature_night_at);
static_assert(offsetof(game_state, creatures.crossing_t) == 167864);
static_assert(offsetof(game_state, creatures.orchard_set) == 167876);

// The one instance, owned by the game simulation.
extern game_state game_record;

// ---- Random streams -------------------------------------------------------
// xorshift32; the new state is the draw.
inline u32 rng_next(u32* s) {
  u32 x = *s;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *s = x;
  return x;
}
// A float in [0, 1).
inline f32 rng_float(u32* s) { return (f32)(rng_next(s) >> 8) * (1.0f / 16777216.0f); }
// A pick in [0, n).
inline u32 rng_pick(u32* s, u32 n) { return (u32)(((u64)rng_next(s) * n) >> 32); }
// One less, never below 0: a counter restored from a damaged file may
// already be 0.
inline void count_drop(u32* c) {
  if (*c > 0) *c -= 1;
}
// One more, held at the top: a count restored at it must not wrap to 0 and
// read as none (no NOVA used, no chest opened yet, no ECLIPSE alive).
inline void count_up(u32* c) {
  if (*c != 0xFFFFFFFFu) *c += 1;
}
// A tick of the mode's clock. Its readers ask whether the mode has run a few
// ticks yet (a page's keys, a lead's end, a page's checkpoint) and how long
// since lock0 on the same clock (the level-up page's lock). Neither may wrap
// to a fresh page nor a page locked for good, and a held clock would keep a
// lock begun at its top: so at the top it folds back by half, lock0 with it.
// A mode open that long reads as long open, and a lock keeps its distance.
enum : u32 { RMODE_TICK_FOLD = 0x80000000u };
inline void rmode_clock_tick(game_state* g) {
  if (g->rmode_tick != 0xFFFFFFFFu) {
    g->rmode_tick += 1;
    return;
  }
  g->rmode_tick = RMODE_TICK_FOLD;
  g->lock0 = g->lock0 > RMODE_TICK_FOLD ? g->lock0 - RMODE_TICK_FOLD : 0;
}
// Seeds the three streams of a run.
void game_seed_streams(game_state* g, u32 seed);

// ---- Screen model ----------------------------------------------------------
enum { GAME_MODE_COUNT = 15 };
extern const char* const game_mode_names[GAME_MODE_COUNT];
u32 game_mode_index(const game_state* g);

// ---- Field table -----------------------------------------------------------
struct field_row {
  const char* name;
  u32 offset;
  u32 type;  // 'u', 'i' or 'f'
};
enum { FIELD_TABLE_ROWS = 235 };
extern const field_row field_table[FIELD_TABLE_ROWS];
// The first row named key, or null.
const field_row* field_table_find(const char* key);
// Reads a row's value as f32; 0 for an unknown type letter.
f32 field_table_read(const game_state* g, const field_row* row);
