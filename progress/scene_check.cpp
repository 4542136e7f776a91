// Sections: helpers - the run and the player - loadout, level-up and chest -
// enemies and their extension records - world pools - the night director -
// effects and feedback - the special creatures' night state.
//
// Each limit is the range the owning system documents for its record, or for
// a timer or count the largest value its rules ever set: a hit-stop, slow
// motion, stasis or director wait beyond that would hold the run still for
// good, and a count beyond it would index past a pool or loop without end.
#include "progress/scene_check.h"

#include <cmath>
#include <cstddef>
#include <cstring>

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
  NIGHT_ROWS = 23, NIGHT_JOBS = 4, JOB_KIND_FIRST = 1, JOB_KIND_LAST = 9, JOB_RING = 3, SIDE_LAST = 3,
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
static const f32 SLOWMO_SCALE_MIN = 0.25f;
static const f32 STASIS_MAX = 6.0f;
static const f32 JOB_WAIT_MAX = 2.2f;        // a crossing's wait after a KNOT
static const f32 TRICKLE_INTERVAL_MAX = 1.3f;
static const f32 CROSSING_COOLDOWN_MAX = 10.0f;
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

static const char* check_run(const game_state* g) {
  for (const float_run& r : state_floats) REQUIRE(floats_finite(g, r.first, r.last), "a float of the run");
  REQUIRE(g->rmode <= RMODE_LAST, "rmode");
  REQUIRE(g->stress <= 1, "stress");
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
    REQUIRE(floats_finite(&w, FLOATS(weapon_slot, cd, range)) && floats_finite(&w, FLOATS(weapon_slot, box_h, phase_t)),
            "a float of a weapon");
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
  REQUIRE(floats_finite(&r, FLOATS(enemy_ext_root, orch_timer, orch_seg_y[RUNNER_SEGMENTS - 1])),
          "a float of a root record");
  return nullptr;
}

static const char* check_tide_record(const enemy_ext_tide& r) {
  REQUIRE(slot_ref_ok(r.owner) && slot_ref_ok(r.partner), "tide link");
  REQUIRE(r.ext_phase <= KNOT_PHASE_LAST, "tide phase");
  REQUIRE(floats_finite(&r, FLOATS(enemy_ext_tide, ext_timer, part_hp[EXT_PARTS - 1])), "a float of a tide record");
  for (u32 k = 0; k < r.part_count; k++) {
    REQUIRE(floats_finite(&r.ext_parts[k], FLOATS(ext_part, x, r)), "a float of a part");
    REQUIRE(r.ext_parts[k].flags <= PART_FLAGS, "part flags");
  }
  return nullptr;
}

static const char* check_enemies(const game_state* g) {
  REQUIRE(g->alive <= ENEMY_SLOTS, "alive");
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot& e = g->enemy_slot[i];
    REQUIRE(floats_finite(&e, FLOATS(enemy_slot, x, imm[WEAPON_SLOTS - 1])), "a float of an enemy");
    REQUIRE(e.type <= ENEMY_ID_LAST, "enemy type");
    REQUIRE(e.flags <= ENEMY_FLAGS, "enemy flags");
    REQUIRE(e.state <= enemy_state_last[e.type], "enemy state");
    REQUIRE(e.type == 0 || e.serial != 0, "enemy serial");

    // Every record, whoever held it last, keeps its part count in range;
    // the layout's other fields are read only while the record is valid.
    const enemy_ext& x = g->enemy_ext[i];
    REQUIRE(x.tide.part_count <= EXT_PARTS, "part_count");
    const char* bad = nullptr;
    if (e.type >= TIDE_FIRST && e.type <= TIDE_LAST && x.tide.serial == e.serial) bad = check_tide_record(x.tide);
    if (e.type >= ROOT_FIRST && e.type <= ROOT_LAST && x.root.serial == e.serial && x.root.owner == i + 1)
      bad = check_root_record(x.root);
    if (bad) return bad;
  }
  for (const auto& links : g->dn_link)
    for (u8 link : links) REQUIRE(link <= DAMAGE_NUMBERS, "damage-number link");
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
    REQUIRE(floats_finite(&p, FLOATS(projectile, x, aux2)), "a float of a projectile");
  }
  u32 motes = 0;
  for (u32 i = 0; i <= MOTES; i++) {
    const mote& m = g->mote[i];
    REQUIRE(floats_finite(&m, FLOATS(mote, x, pop)) && m.flying <= MOTE_FLYING_LAST, "mote");
    if (i < MOTES && m.value != 0) motes++;
  }
  REQUIRE(g->motes_n == motes, "motes_n");

  for (const fx_ring& r : g->fx_ring) {
    REQUIRE(floats_finite(&r, FLOATS(fx_ring, x, dmg)), "a float of a ring");
    if (r.kind == 0) continue;
    const char* bad = check_ring(r.kind, r.slot, r.hostile, r.dur);
    if (bad) return bad;
    REQUIRE(in_f(r.linger, 0.0f, RING_LINGER_MAX) && r.hit_orb <= 1 && r.fx_left <= RING_WAVES, "ring");
  }
  REQUIRE(g->ring_queue_n <= RING_QUEUE, "ring_queue_n");
  for (u32 i = 0; i < RING_QUEUE; i++) {
    const ring_request& q = g->ring_request[i];
    REQUIRE(floats_finite(&q, FLOATS(ring_request, x, dmg)), "a float of a queued ring");
    if (i >= g->ring_queue_n) continue;
    const char* bad = check_ring(q.kind, q.slot, q.hostile, q.dur);
    if (bad) return bad;
  }

  for (const ember& e : g->ember) REQUIRE(floats_finite(&e, FLOATS(ember, x, life)), "a float of an ember");
  for (const weapon_strike& s : g->strike) {
    REQUIRE(floats_finite(&s, FLOATS(weapon_strike, x, dmg)) && s.live <= 1, "strike");
    REQUIRE(!s.live || (s.slot >= 0 && s.slot < (i32)WEAPON_SLOTS), "strike slot");
  }
  for (const shock_mark& m : g->shock_mark)
    REQUIRE(floats_finite(&m, FLOATS(shock_mark, x, y)) && m.active <= 1, "shock mark");
  for (const pickup& p : g->pickup) {
    REQUIRE(floats_finite(&p, FLOATS(pickup, x, age)), "a float of a pickup");
    REQUIRE(p.kind <= PICKUP_KIND_LAST && p.flying <= PICKUP_FLYING_LAST, "pickup kind");
    REQUIRE(p.kind != PICKUP_CHEST || p.aux <= CHEST_ITEMS, "chest pickup");
  }
  return nullptr;
}

// ---- The night director ---------------------------------------------------------------

static const char* check_director(const game_state* g) {
  REQUIRE(g->ev_ann <= NIGHT_ROWS && g->ev_next <= g->ev_ann, "ev_ann or ev_next");
  for (u32 s : g->ev_side) REQUIRE(s <= SIDE_LAST, "ev_side");
  REQUIRE(g->jobs <= NIGHT_JOBS, "jobs");
  REQUIRE(g->spawn_debt <= SPAWN_CAP, "spawn_debt");
  REQUIRE(g->backdrop <= BACKDROP_LAST, "backdrop");
  REQUIRE(g->dir_timer <= TRICKLE_INTERVAL_MAX, "dir_timer");
  for (u32 i = 0; i < NIGHT_JOBS; i++) {
    const night_job& j = g->night_job[i];
    REQUIRE(floats_finite(&j, FLOATS(night_job, start_x, timer)), "a float of a job");
    if (i >= g->jobs) continue;
    REQUIRE(j.kind >= JOB_KIND_FIRST && j.kind <= JOB_KIND_LAST && j.id >= 1 && j.id <= ENEMY_ID_LAST, "job kind");
    REQUIRE(j.count <= JOB_COUNT_MAX && j.done <= j.count, "job count");
    REQUIRE(j.kind == JOB_RING ? j.side < (j.count > 0 ? j.count : 1) : j.side <= SIDE_LAST, "job side");
    REQUIRE(j.timer <= JOB_WAIT_MAX, "job timer");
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
  for (const particle& p : g->particle)
    REQUIRE(floats_finite(&p, FLOATS(particle, x, life_max)), "a float of a particle");
  REQUIRE(g->part_head < PARTICLES && g->parts >= 0 && g->parts <= (i32)PARTICLES, "particle index");
  for (const fx_wave& w : g->fx_wave) {
    REQUIRE(floats_finite(&w, FLOATS(fx_wave, x, delay)), "a float of a wave");
    REQUIRE(!(w.dur > 0.0f) || (wave_style_ok(w.style) && wave_flag_ok(w.flag)), "wave style");
  }
  for (const popup& p : g->popup) {
    REQUIRE(floats_finite(&p, FLOATS(popup, x, life)), "a float of a popup");
    REQUIRE(p.number <= 1 && terminated(p.text, sizeof p.text), "popup");
  }
  REQUIRE(banner_ok(g->title_card) && banner_ok(g->banner), "banner");
  for (const banner& b : g->banner_queue) REQUIRE(banner_ok(b), "queued banner");
  REQUIRE(g->minor_qn <= BANNER_QUEUE, "minor_qn");
  for (const damage_number& d : g->dn) {
    REQUIRE(floats_finite(&d, FLOATS(damage_number, x, t)), "a float of a damage number");
    REQUIRE(d.value <= DN_VALUE_MAX && d.kind <= DN_KIND_LAST, "damage number");
  }
  REQUIRE(g->dn_head < DAMAGE_NUMBERS, "dn_head");
  for (const warp_star& s : g->warp_star) REQUIRE(floats_finite(&s, FLOATS(warp_star, x, z_prev)), "warp star");
  for (const title_spark& s : g->title_spark)
    REQUIRE(floats_finite(&s, FLOATS(title_spark, x, y)) && s.active <= 1, "title spark");
  REQUIRE(g->trail_i < TRAIL_POINTS, "trail_i");

  REQUIRE(g->hitstop <= HITSTOP_MAX && g->hitstop_len <= HITSTOP_LEN_MAX, "hitstop");
  for (const slowmo_slot& m : g->slowmo) {
    REQUIRE(std::isfinite(m.scale), "slowmo scale");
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

const char* run_scene_check(const game_state* g) {
  static const char* (*const checks[])(const game_state*) = {
      check_run, check_loadout, check_enemies, check_pools, check_director, check_effects, check_creatures,
  };
  for (auto check : checks)
    if (const char* bad = check(g)) return bad;
  return nullptr;
}
