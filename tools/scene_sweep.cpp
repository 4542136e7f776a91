// kv_scene_sweep: crafted run.sav files at the edges of what the restore's
// scene check accepts, each written by the game's own writer from a real
// checkpoint and restored as CONTINUE restores it. Each is refused by the
// restore, or the run plays on with the player's keys and passes
// run_scene_check_played on every tick, and its own checkpoint at the end is
// accepted by the restore again. Anything else is reported.
//
// Seven sweeps:
//   types       a live enemy beside the player retyped to every enemy id, in
//               states 0..4, with no flags, the event, boss, elite or fading
//               flag; the special creatures also with an extension record of
//               their own.
//   ranges      every float the scene check's range table bounds at lo, the
//               next float above lo, the next float below hi, and hi: every
//               element of its pool at once, and (on the first checkpoints)
//               each element alone.
//   ints        every integer of the run the field table names, and a few it
//               does not that the check bounds, at the lowest and highest
//               value the check accepts and one inside each; in play or on a
//               level-up page, with no XP or XP just short of a level check's
//               reach, pressing A or Y.
//   pairs       two entries of the range table at once, each at its four edge
//               values: every two of a pool, every two of the run's own, and
//               the player's position with every other.
//   int-pairs   two integers that share a rule (the kills, serials and live
//               enemies, the motes, the level and what the pages hold, the
//               lock, the NOVA counters, the origin), the first at each of
//               its four edges and the second at the edges the check accepts
//               beside it; with no XP or the most then accepted, in play or on
//               a page, pressing A, Y or X.
//   page-steps  every step a level-up page or a chest can take (each item
//               taken, a skip, a reroll, a banish, a chest opened in the tick
//               a mote is taken, each item a chest gives) with the motes and
//               the XP at the edge of their rule.
//   counters    every count play raises without end at the highest value the
//               check accepts and one below, in each mode that raises it and
//               beside what is compared with it; a level-up page must still
//               close when A is pressed.
//
// Sections: options - the cases - integer fields and their edges - pairs -
// integer pairs - page steps - counters - every case - one case - workers and
// the report - main.
//
// Workers are processes, not threads: the game keeps its run image, input
// recorder and scratch records in static storage.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/loadout.h"
#include "game/motes.h"
#include "game/pickups.h"
#include "game/root_creatures.h"
#include "progress/meta_progress.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"
#include "tests/fuzz/run_checkpoints.h"
#include "tools/tool_number.h"

namespace {

enum : u32 {
  JOBS_MAX = 64, STATES = 5, ALL_ELEMENTS = 0xFFFFFFFFu,
  SWEEP_TYPES = 1, SWEEP_RANGES = 2, SWEEP_INTS = 4, SWEEP_PAIRS = 8, SWEEP_INT_PAIRS = 16, SWEEP_PAGE_STEPS = 32,
  SWEEP_COUNTERS = 64, SWEEP_ALL = 127, SWEEP_KINDS = 7,
  // ints, int-pairs: the variant bits of a case (int-pairs press their own
  // keys, and raise the kills and serials for a mote)
  VARIANT_LEVELUP = 1, VARIANT_XP_NEAR = 2, VARIANT_KEY_Y = 4, VARIANTS = 8, VARIANT_RAISED = 8,
  // ints: the edge values, as bits of a case (two may fall on one value)
  EDGE_LOWEST = 1, EDGE_LOWEST_UP = 2, EDGE_HIGHEST_DOWN = 4, EDGE_HIGHEST = 8, EDGES = 4,
  // ints: the button is pressed on every PRESS_EVERY-th of the first PRESS_TICKS
  PRESS_TICKS = 120, PRESS_EVERY = 4,
  // The level-up page as the variant opens it: past the navigation wait and
  // the lock, so the first press counts.
  PAGE_TICK = 30,
  POWER_REROLL = 15, POWER_SKIP = 16, POWER_BANISH = 17,  // meta_max_rank's rows of the page's powers
  VALUES = 4,       // lo, lo+, hi-, hi
};
// Far above any level check's reach at the checkpoints' levels: the search
// for the highest XP the check accepts starts its top here.
const f32 XP_SEARCH_TOP = 1e13f;

const char* const sweep_names[SWEEP_KINDS] = {"types", "ranges", "ints", "pairs", "int-pairs", "page-steps", "counters"};

u32 sweep_index(u32 sweep) {
  for (u32 i = 0; i < SWEEP_KINDS; i++)
    if (sweep == 1u << i) return i;
  return 0;
}

// Every night's boss at work, both durations, a crossing and a dawn with its
// ECLIPSE. The first three (the special creatures' records, the crowd of
// THE RED MOON) carry the sweep of each element alone.
const checkpoint_run sweep_runs[] = {
    {0x0B11u, 2, RUN_QUICK, 3, 590.0f, {700, 0, 0}},
    {77u, 0, RUN_STANDARD, 4, 592.0f, {1500, 0, 0}},
    {0x5EEDu, 1, RUN_STANDARD, 2, 590.0f, {1500, 0, 0}},
    {0x4A11u, 0, RUN_STANDARD, 1, 585.0f, {1500, 0, 0}},
    {0x51DEu, 2, RUN_QUICK, 0, 580.0f, {900, 0, 0}},
    {0x71DEu, 3, RUN_STANDARD, 3, 440.0f, {900, 0, 0}},
    {9001u, 1, RUN_STANDARD, 2, 885.0f, {2400, 0, 0}},
};
enum : u32 { SWEEP_RUNS = sizeof sweep_runs / sizeof sweep_runs[0] };

// ---- Options -------------------------------------------------------------------

struct options {
  u32 sweeps = SWEEP_ALL;
  u32 jobs = 1;
  u32 ticks = 3000;
  u32 checkpoints = SWEEP_RUNS;  // the first this many of sweep_runs
  u32 each_on = 3;               // ranges: every single element on the first this many
  u32 ints_on = 2;               // ints: on the first this many
  u32 pairs_on = 2;              // pairs of a pool: on the first this many
  u32 int_pairs_on = 2;          // int-pairs, page-steps, counters: on the first this many
  const char* field = nullptr;   // only this field ("enemy_slot vx"), the first of an int pair, or a step
  const char* with = nullptr;    // int-pairs: only this second field
  int list = 0;
};

void usage(FILE* f) {
  std::fprintf(f,
               "usage: kv_scene_sweep [--types] [--ranges] [--ints] [--pairs] [--int-pairs] [--page-steps]\n"
               "                      [--counters] [--jobs N] [--ticks N] [--checkpoints N] [--each-on N]\n"
               "                      [--ints-on N] [--pairs-on N] [--int-pairs-on N] [--field NAME] [--with NAME]\n"
               "                      [--list]\n"
               "  Restores crafted run.sav files at the edges of the scene check and plays each on.\n"
               "  --types          a live enemy beside the player as every id x state 0..4 x flag set\n"
               "  --ranges         every bounded float at lo, lo+, hi-, hi: every element of its pool\n"
               "                   at once, and each element alone\n"
               "  --ints           every integer of the run at the lowest and highest value the check\n"
               "                   accepts and one inside each; in play or on a level-up page, with no XP\n"
               "                   or the most the check accepts, pressing A or Y\n"
               "  --pairs          two bounded floats at once, each at lo, lo+, hi-, hi: every two of a\n"
               "                   pool, every two of the run's own, the player's x and y with every other\n"
               "  --int-pairs      two integers that share a rule: the first at lo, lo+1, hi-1, hi, the second\n"
               "                   at the four the check accepts beside it; no XP or the most then accepted,\n"
               "                   in play or on a level-up page, pressing A, Y or X; the kills and serials\n"
               "                   also raised first when a mote's value is one of the two\n"
               "  --page-steps     on a level-up page with the motes and the XP at the edge of their rule:\n"
               "                   each item taken, a skip, a reroll, a banish; in play a chest opened in the\n"
               "                   tick a mote is taken; on a chest page each item it can give\n"
               "  --counters       every count play raises without end at the highest value the check\n"
               "                   accepts and one below, in each mode, beside what is compared with it; a\n"
               "                   level-up page must still close on A\n"
               "                   (all seven sweeps when none is named)\n"
               "  --jobs N         worker processes (default 1, at most 64)\n"
               "  --ticks N        ticks to play each accepted file (default 3000)\n"
               "  --checkpoints N  the first N of the sweep's %u checkpoints (default all)\n"
               "  --each-on N      ranges: each element alone on the first N checkpoints only (default 3)\n"
               "  --ints-on N      ints: on the first N checkpoints only (default 2)\n"
               "  --pairs-on N     pairs of a pool on the first N checkpoints only (default 2); the run's\n"
               "                   pairs and the position's on the first\n"
               "  --int-pairs-on N int-pairs, page-steps, counters: on the first N checkpoints only (default 2)\n"
               "  --field NAME     only this field, by the check's name of it (ranges, pairs: \"enemy_slot vx\")\n"
               "                   or the field table's (ints: \"level\", \"weapon_slot[0].level\"); int-pairs:\n"
               "                   only pairs whose first is this; page-steps: only this step (\"offer CROWN\",\n"
               "                   \"skip\", \"chest pickup\"); counters: only this count (\"rmode_tick\")\n"
               "  --with NAME      int-pairs: only pairs whose second is this\n"
               "  --list           a line for every case, not only for those that fail\n"
               "  The exit status is 0 only when every case was refused or held; a clock, count or world point\n"
               "  put at its bound may leave it in play, and its own checkpoint is then refused for it (counted\n"
               "  apart).\n",
               (unsigned)SWEEP_RUNS);
}

int parse(int argc, char** argv, options* o) {
  static const struct {
    const char* name;
    u32 sweep;
  } sweep_flags[] = {{"--types", SWEEP_TYPES},         {"--ranges", SWEEP_RANGES},         {"--ints", SWEEP_INTS},
                     {"--pairs", SWEEP_PAIRS},         {"--int-pairs", SWEEP_INT_PAIRS},   {"--page-steps", SWEEP_PAGE_STEPS},
                     {"--counters", SWEEP_COUNTERS}};
  u32 sweeps = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help") {
      usage(stdout);
      std::exit(0);
    }
    bool flag = false;
    for (const auto& s : sweep_flags)
      if (a == s.name) sweeps |= s.sweep, flag = true;
    if (flag) continue;
    if (a == "--list") {
      o->list = 1;
      continue;
    }
    if (i + 1 >= argc) return -1;
    const char* value = argv[++i];
    if (a == "--field" || a == "--with") {
      (a == "--field" ? o->field : o->with) = value;
      continue;
    }
    const struct {
      const char* name;
      uint64_t lo, hi;
      u32* to;
    } numbers[] = {{"--jobs", 1, JOBS_MAX, &o->jobs},
                   {"--ticks", 0, 100000000, &o->ticks},
                   {"--each-on", 0, SWEEP_RUNS, &o->each_on},
                   {"--ints-on", 1, SWEEP_RUNS, &o->ints_on},
                   {"--pairs-on", 1, SWEEP_RUNS, &o->pairs_on},
                   {"--int-pairs-on", 1, SWEEP_RUNS, &o->int_pairs_on},
                   {"--checkpoints", 1, SWEEP_RUNS, &o->checkpoints}};
    bool taken = false;
    for (const auto& n : numbers) {
      uint64_t v;
      if (a != n.name) continue;
      if (tool_number(value, n.lo, n.hi, &v) != 0) return -1;
      *n.to = (u32)v;
      taken = true;
    }
    if (!taken) return -1;
  }
  if (sweeps) o->sweeps = sweeps;
  return 0;
}

// ---- The cases ---------------------------------------------------------------

struct sweep_case {
  u32 sweep, checkpoint;
  // types: id, state, flag set (0..4), with a record of its own (0, 1)
  // ranges: range entry, element (ALL_ELEMENTS: all of them), value (0..3)
  // ints: integer field, variant bits, edge bits, byte of game_state
  // pairs: range entry, range entry, value of the first (0..3), of the second
  // int-pairs: first field, variant bits, edge bits of the first and (<< 4)
  //   of the second, second field
  // page-steps: step kind, variant bits, level kind, the step's item
  // counters: counter row, mode, edge bits of the count and (<< 4) of its
  //   partner, partner value index
  u32 a, b, c, d;
  i64 value;  // ints, int-pairs: the (first) field's value; page-steps: the mote's; counters: the count's
  f32 xp;     // ints, int-pairs, page-steps: the variant's XP
  i64 value2 = 0;  // int-pairs: the second field's value; page-steps: the level; counters: the partner's
  u32 keys = 0;    // int-pairs, page-steps, counters: the buttons pressed first (KEYS_*)
};

const u32 flag_sets[] = {0, EF_EVENT, EF_BOSS, EF_ELITE, EF_FADE};
const char* const flag_names[] = {"none", "event", "boss", "elite", "fading"};
const char* const value_names[VALUES] = {"lo", "lo+", "hi-", "hi"};
const u32 VALUE_LO = 0, VALUE_HI = 3;

bool has_record(u32 type) { return type >= EN_RILL && type <= EN_FRUITBEARER; }

std::vector<std::string> images;
game_state title;
game_state scene, live, again;

f32 value_of(const scene_float_field& f, u32 v) {
  switch (v) {
    case 0: return f.lo;
    case 1: return std::nextafter(f.lo, INFINITY);
    case 2: return std::nextafter(f.hi, -INFINITY);
    default: return f.hi;
  }
}

// Every element of a range entry to one value.
void put_float_field(game_state* g, const scene_float_field& f, u32 element, f32 v) {
  for (u32 i = 0; i < f.count; i++)
    if (element == ALL_ELEMENTS || element == i) std::memcpy((unsigned char*)g + f.at + (size_t)i * f.stride, &v, sizeof v);
}

// A range entry belongs to a pool when its name is the pool's and a field
// ("enemy_slot vx"); the run's own ("x", "trail_x", "creatures.form_t") have
// no space. The empty string for those.
std::string pool_of(const char* what) {
  const char* space = std::strchr(what, ' ');
  return space ? std::string(what, (size_t)(space - what)) : std::string();
}

// ---- Integer fields and their edges -------------------------------------------------

// Where an integer field lies: in game_state itself, in the first live
// enemy, or in the first night job while there is one.
enum : u32 { AT_STATE, AT_FOE, AT_JOB };

struct int_field {
  const char* name;
  u32 base, at, size;
  u32 type;  // 'u' or 'i', as the field table has it
};

// The size and signedness come from the member's own type.
#define INT_OF(base, record, name, member)                                                               \
  {name, base, (u32)offsetof(record, member), (u32)sizeof(((record*)nullptr)->member),                     \
   (u32)(std::is_signed_v<std::remove_reference_t<decltype(((record*)nullptr)->member)>> ? 'i' : 'u')}
#define STATE_INT(name, member) INT_OF(AT_STATE, game_state, name, member)
#define FOE_INT(name, member) INT_OF(AT_FOE, enemy_slot, name, member)
#define JOB_INT(name, member) INT_OF(AT_JOB, night_job, name, member)

// Integers of the run the field table does not name and the check bounds.
// One of a pool stands for all of them: each is checked alike.
const int_field extra_ints[] = {
    STATE_INT("mote[400].value", mote[MOTE_OVERFLOW].value),
    STATE_INT("mote[0].value", mote[0].value),
    STATE_INT("ring_queue_n", ring_queue_n),
    STATE_INT("part_head", part_head),
    STATE_INT("trail_i", trail_i),
    STATE_INT("hitstop_len", hitstop_len),
    STATE_INT("flash_len", flash_len),
    STATE_INT("hurt_len", hurt_len),
    STATE_INT("xp_pulse", xp_pulse),
    STATE_INT("level_flash", level_flash),
    STATE_INT("nova_pulse", nova_pulse),
    STATE_INT("nova_fx_budget", nova_fx_budget),
    STATE_INT("shake_x", shake_x),
    STATE_INT("shake_y", shake_y),
    STATE_INT("weapon_slot[0].level", weapon_slot[0].level),
    STATE_INT("weapon_slot[0].amount", weapon_slot[0].amount),
    STATE_INT("weapon_slot[0].volley", weapon_slot[0].volley),
    STATE_INT("weapon_slot[0].shots", weapon_slot[0].shots),
    STATE_INT("weapon_slot[0].phase", weapon_slot[0].phase),
    STATE_INT("weapon_slot[0].side", weapon_slot[0].side),
    STATE_INT("weapon_slot[0].evolved", weapon_slot[0].evolved),
    STATE_INT("passive_slot[0].level", passive_slot[0].level),
    JOB_INT("night_job[0].count", count),
    JOB_INT("night_job[0].done", done),
    JOB_INT("night_job[0].side", side),
    STATE_INT("ev_side[0]", ev_side[0]),
    STATE_INT("creatures.tide_trail_head", creatures.tide_trail_head),
    STATE_INT("creatures.tide_history", creatures.tide_history),
    STATE_INT("creatures.form_count", creatures.form_count),
    STATE_INT("creatures.form_done", creatures.form_done),
    STATE_INT("creatures.formation", creatures.formation),
    STATE_INT("creatures.form_side", creatures.form_side),
    STATE_INT("creatures.orchard_set", creatures.orchard_set),
    STATE_INT("evo_flash[0]", evo_flash[0]),
    STATE_INT("chest_it[0]", chest_it[0]),
    STATE_INT("chest_lv[0]", chest_lv[0]),
    STATE_INT("offers[0]", offers[0]),
    STATE_INT("slowmo[0].hold", slowmo[0].hold),
    STATE_INT("dn_link[0][0]", dn_link[0][0]),
    FOE_INT("first enemy state", state),
    FOE_INT("first enemy serial", serial),
};

// The integers of the sweep: the field table's rows of the run part (each
// byte once: a name may have two rows), then those above it does not name.
std::vector<int_field> int_fields;

void make_int_fields() {
  for (const field_row& r : field_table) {
    if (r.offset < GAME_RUN_PART_AT || (r.type != 'u' && r.type != 'i')) continue;
    bool seen = false;
    for (const int_field& f : int_fields) seen = seen || (f.base == AT_STATE && f.at == r.offset);
    if (!seen) int_fields.push_back({r.name, AT_STATE, r.offset, (u32)sizeof(u32), r.type});
  }
  for (const int_field& x : extra_ints) {
    bool seen = false;
    for (const int_field& f : int_fields) seen = seen || (f.base == AT_STATE && x.base == AT_STATE && f.at == x.at);
    if (!seen) int_fields.push_back(x);
  }
}

// The byte of g where the field lies; -1 when the scene has no such record.
i64 int_field_at(const game_state* g, const int_field& f) {
  if (f.base == AT_STATE) return f.at;
  if (f.base == AT_JOB) return g->jobs > 0 ? (i64)(offsetof(game_state, night_job) + f.at) : -1;
  for (u32 i = 0; i < ENEMY_SLOTS; i++)
    if (enemy_is_live(&g->enemy_slot[i]))
      return (i64)(offsetof(game_state, enemy_slot) + (size_t)i * sizeof(enemy_slot) + f.at);
  return -1;
}

i64 int_lowest_of(const int_field& f) { return f.type == 'i' ? -((i64)1 << (8 * f.size - 1)) : 0; }
i64 int_highest_of(const int_field& f) {
  return f.type == 'i' ? ((i64)1 << (8 * f.size - 1)) - 1 : ((i64)1 << (8 * f.size)) - 1;
}

i64 int_get(const game_state* g, const int_field& f, u32 at) {
  const unsigned char* p = (const unsigned char*)g + at;
  if (f.size == 1) return f.type == 'i' ? (i64)(int8_t)p[0] : (i64)p[0];
  if (f.size == 2) {
    u16 v;
    std::memcpy(&v, p, sizeof v);
    return f.type == 'i' ? (i64)(int16_t)v : (i64)v;
  }
  u32 v;
  std::memcpy(&v, p, sizeof v);
  return f.type == 'i' ? (i64)(i32)v : (i64)v;
}

// v within the field's type; the low bytes of its two's complement.
void int_put(game_state* g, const int_field& f, u32 at, i64 v) {
  unsigned char* p = (unsigned char*)g + at;
  const u64 bits = (u64)v;
  if (f.size == 1) {
    p[0] = (unsigned char)bits;
  } else if (f.size == 2) {
    u16 w = (u16)bits;
    std::memcpy(p, &w, sizeof w);
  } else {
    u32 w = (u32)bits;
    std::memcpy(p, &w, sizeof w);
  }
}

bool int_accepted(game_state* g, const int_field& f, u32 at, i64 v) {
  const i64 was = int_get(g, f, at);
  int_put(g, f, at, v);
  const bool ok = run_scene_check(g) == nullptr;
  int_put(g, f, at, was);
  return ok;
}

// The accepted value farthest from the field's own toward `toward` (the
// type's lowest or highest), taking the accepted values as one interval
// around the field's own, which g holds and the check accepts.
i64 int_edge(game_state* g, const int_field& f, u32 at, i64 toward) {
  i64 in = int_get(g, f, at), out = toward;
  if (int_accepted(g, f, at, out)) return out;
  // in is accepted, out is not; halve the distance.
  while (in - out > 1 || out - in > 1) {
    i64 mid = in + (out - in) / 2;
    if (int_accepted(g, f, at, mid)) in = mid;
    else out = mid;
  }
  return in;
}

// The level-up page as the game opens it when a level is gained, with the
// skips at their top so that Y skips; or play with no level pending.
void apply_mode(game_state* g, u32 variant) {
  if (!(variant & VARIANT_LEVELUP)) {
    g->rmode = RMODE_PLAYING;
    g->lv_pending = 0;
    return;
  }
  g->rmode = RMODE_LEVELUP;
  g->rmode_tick = PAGE_TICK;
  g->lock0 = 0;
  if (g->lv_pending == 0) g->lv_pending = 1;
  // The level check that opens a page raises the level with each pending
  // one: a run at level 1 has none to take.
  if (g->level <= g->lv_pending) g->level = g->lv_pending + 1;
  roll_level_up_offers(g);
  g->sel = 0;
  g->banish_mode = 0;
  g->nova_buf = 0;
  g->skips = meta_max_rank[POWER_SKIP];
}

// The highest XP the check accepts on g: just short of what one level check
// turns into levels. Positive floats order as their bits do.
f32 xp_near_reach(game_state* g) {
  const f32 was = g->xp;
  u32 in, out;
  f32 top = XP_SEARCH_TOP;
  std::memcpy(&out, &top, sizeof out);
  f32 from = was > 0.0f ? was : 0.0f;
  std::memcpy(&in, &from, sizeof in);
  g->xp = top;
  bool top_ok = run_scene_check(g) == nullptr;
  while (!top_ok && out - in > 1) {
    u32 mid = in + (out - in) / 2;
    std::memcpy(&g->xp, &mid, sizeof mid);
    if (run_scene_check(g) == nullptr) in = mid;
    else out = mid;
  }
  g->xp = was;
  if (top_ok) return top;
  f32 v;
  std::memcpy(&v, &in, sizeof v);
  return v;
}

const char* const edge_names[EDGES] = {"lowest", "lowest+1", "highest-1", "highest"};

// lo, lo+1, hi-1 and hi within lo..hi, each value once with the bits of the
// edges that fall on it; the number of values.
u32 edge_values(i64 lo, i64 hi, i64 values[EDGES], u32 edges[EDGES]) {
  const i64 want[EDGES] = {lo, lo + 1, hi - 1, hi};
  u32 n = 0;
  for (u32 e = 0; e < EDGES; e++) {
    i64 w = want[e] < lo ? lo : want[e] > hi ? hi : want[e];
    u32 j = 0;
    while (j < n && values[j] != w) j++;
    if (j == n) values[n] = w, edges[n] = 0, n++;
    edges[j] |= 1u << e;
  }
  return n;
}

std::string edges_text(u32 edges) {
  std::string s;
  for (u32 k = 0; k < EDGES; k++)
    if (edges & (1u << k)) s += (s.empty() ? "" : "/") + std::string(edge_names[k]);
  return s;
}

// The variant's words; without the keys for a base scene, which both share.
std::string variant_text(u32 v, int keys) {
  std::string s = (v & VARIANT_LEVELUP) ? "level-up page" : "in play";
  s += (v & VARIANT_XP_NEAR) ? ", xp near reach" : ", xp 0";
  if (keys) s += (v & VARIANT_KEY_Y) ? ", Y" : ", A";
  return s;
}

// The base scene of an ints case: the checkpoint's, with the variant's mode
// and XP.
void int_base(const sweep_case& c, game_state* g) {
  checkpoint_scene(images[c.checkpoint], &title, g);
  apply_mode(g, c.b);
  g->xp = c.xp;
}

struct int_counts {
  u64 base_refused = 0;  // (field, variant) left out: the base scene is refused
  u64 absent = 0;        // (field, variant) left out: the scene has no such record
};
int_counts int_skips;

// The ints sweep on checkpoint k: each field at its edges on each base.
void add_int_cases(const options& o, u32 k, std::vector<sweep_case>* out) {
  static game_state base;
  for (u32 v = 0; v < VARIANTS; v++) {
    if (v & VARIANT_KEY_Y) continue;  // the keys leave the scene alone: both from one base
    sweep_case b = {SWEEP_INTS, k, 0, v, 0, 0, 0, 0.0f};
    checkpoint_scene(images[k], &title, &base);
    apply_mode(&base, v);
    // The XP search starts from an accepted scene: the checkpoint's XP.
    const char* why = (v & VARIANT_XP_NEAR) ? run_scene_check(&base) : nullptr;
    if (!why) b.xp = (v & VARIANT_XP_NEAR) ? xp_near_reach(&base) : 0.0f;
    base.xp = b.xp;
    if (!why) why = run_scene_check(&base);
    u32 fields = 0;
    for (const int_field& f : int_fields) fields += !o.field || std::strcmp(o.field, f.name) == 0;
    if (why) {
      std::printf("ints checkpoint %u (%s): base scene refused: %s\n", (unsigned)k, variant_text(v, 0).c_str(), why);
      int_skips.base_refused += 2 * fields;
      continue;
    }
    for (u32 i = 0; i < int_fields.size(); i++) {
      const int_field& f = int_fields[i];
      if (o.field && std::strcmp(o.field, f.name) != 0) continue;
      const i64 at = int_field_at(&base, f);
      if (at < 0) {
        int_skips.absent += 2;
        continue;
      }
      const i64 lo = int_edge(&base, f, (u32)at, int_lowest_of(f));
      const i64 hi = int_edge(&base, f, (u32)at, int_highest_of(f));
      i64 values[EDGES];
      u32 edges[EDGES];
      const u32 n = edge_values(lo, hi, values, edges);
      for (u32 j = 0; j < n; j++)
        for (u32 keys = 0; keys <= VARIANT_KEY_Y; keys += VARIANT_KEY_Y) {
          sweep_case c = b;
          c.a = i;
          c.b = v | keys;
          c.c = edges[j];
          c.d = (u32)at;
          c.value = values[j];
          out->push_back(c);
        }
    }
  }
}

// ---- Pairs ---------------------------------------------------------------------------------

// The pairs sweep on checkpoint k: every two entries of a pool on the first
// pairs_on, and on the first the run's own two by two and the player's
// position with every pool entry (with the run's own it is among those).
void add_pair_cases(const options& o, u32 k, std::vector<sweep_case>* out) {
  const u32 n = scene_float_field_count();
  for (u32 i = 0; i < n; i++)
    for (u32 j = i + 1; j < n; j++) {
      const char* a = scene_float_field_at(i).what;
      const char* b = scene_float_field_at(j).what;
      if (o.field && std::strcmp(o.field, a) != 0 && std::strcmp(o.field, b) != 0) continue;
      const std::string pa = pool_of(a), pb = pool_of(b);
      const bool position = std::strcmp(a, "x") == 0 || std::strcmp(a, "y") == 0 || std::strcmp(b, "x") == 0 ||
                            std::strcmp(b, "y") == 0;
      bool take = false;
      if (!pa.empty() && pa == pb) take = k < o.pairs_on;
      else if (pa.empty() && pb.empty()) take = k == 0;
      else if (position) take = k == 0;
      if (!take) continue;
      for (u32 va = 0; va < VALUES; va++)
        for (u32 vb = 0; vb < VALUES; vb++) out->push_back({SWEEP_PAIRS, k, i, j, va, vb, 0, 0.0f});
    }
}

// ---- Integer pairs ---------------------------------------------------------------

// The buttons a case presses on every PRESS_EVERY-th of its first
// PRESS_TICKS, before the player's keys take over: a banish is L1 on the
// first, then A.
enum : u32 { KEYS_PLAYER, KEYS_A, KEYS_Y, KEYS_X, KEYS_L1_A, KEY_KINDS };
const char* const keys_names[KEY_KINDS] = {"the player's keys", "A", "Y", "X", "L1 then A"};

// Where an integer of a pair is set: as it lies; on the overflow mote put
// at the player or far from it; on the first mote, given a value first when
// it has none (motes_n counts it); or the number of live enemies, which no
// field holds: enemies are despawned, or SHADEs spawned, each with a serial.
enum : u32 { PLACE_AS_IT_LIES, PLACE_AT_PLAYER, PLACE_FAR, PLACE_FIRST_MOTE, PLACE_LIVE };

struct pair_int {
  const char* name;
  const char* field;  // the int_fields row; nullptr for the live enemies
  u32 place;
  u32 mote;           // a mote's value: also set with the kills and serials raised
  u32 row;            // of int_fields, found by make_pair_ints
};

// The integers that share a rule with another: the kills, the serials and
// the live enemies (kills + live <= serials); the motes, held to the kills'
// drops and, with the XP, below a level check's reach; the level, the
// pending levels and the page's skips, rerolls and banishes; the page's
// clock and its lock; the NOVA counters; the origin's shifts; a weapon's
// level.
pair_int pair_ints[] = {
    {"kills", "kills", PLACE_AS_IT_LIES, 0, 0},
    {"en_serial", "en_serial", PLACE_AS_IT_LIES, 0, 0},
    {"live enemies", nullptr, PLACE_LIVE, 0, 0},
    {"mote[0].value", "mote[0].value", PLACE_FIRST_MOTE, 1, 0},
    {"mote[400].value at the player", "mote[400].value", PLACE_AT_PLAYER, 1, 0},
    {"mote[400].value 2,000 px away", "mote[400].value", PLACE_FAR, 1, 0},
    {"level", "level", PLACE_AS_IT_LIES, 0, 0},
    {"lv_pending", "lv_pending", PLACE_AS_IT_LIES, 0, 0},
    {"skips", "skips", PLACE_AS_IT_LIES, 0, 0},
    {"rerolls", "rerolls", PLACE_AS_IT_LIES, 0, 0},
    {"banishes", "banishes", PLACE_AS_IT_LIES, 0, 0},
    {"rmode_tick", "rmode_tick", PLACE_AS_IT_LIES, 0, 0},
    {"lock0", "lock0", PLACE_AS_IT_LIES, 0, 0},
    {"hitstop", "hitstop", PLACE_AS_IT_LIES, 0, 0},
    {"charges", "charges", PLACE_AS_IT_LIES, 0, 0},
    {"meter", "meter", PLACE_AS_IT_LIES, 0, 0},
    {"origin_x", "origin_x", PLACE_AS_IT_LIES, 0, 0},
    {"origin_y", "origin_y", PLACE_AS_IT_LIES, 0, 0},
    {"weapon_slot[0].level", "weapon_slot[0].level", PLACE_AS_IT_LIES, 0, 0},
};
enum : u32 { PAIR_INTS = sizeof pair_ints / sizeof pair_ints[0] };

// The kills and serials raised far enough that the motes' share of the
// kills' drops (100 a kill) admits any value a mote can hold, and far from
// the serials' own bound.
const u32 KILLS_RAISED = 1u << 26;
static_assert((u64)KILLS_RAISED * 100 > 0xFFFFFFFFull);
// Outside every magnet radius and beyond the merge distance: the mote lies
// there until the player walks to it.
const f32 FAR_MOTE_PX = 2000.0f;
// Where the first mote lies when it is given a value: near, not under the
// player.
const f32 FIRST_MOTE_PX = 300.0f;
const f32 MOTE_POP = 0.15f;  // a mote's pop-in, done
// SHADEs spawned to fill the enemy slots stand on rings this far out.
const f32 FILL_RING_PX = 300.0f, FILL_RING_STEP_PX = 24.0f;
enum : u32 { FILL_RING_SHADES = 48 };

// A row make_pair_ints found.
const int_field& int_field_named(const char* name) {
  for (const pair_int& p : pair_ints)
    if (p.field && std::strcmp(p.field, name) == 0) return int_fields[p.row];
  std::abort();
}

int make_pair_ints() {
  for (pair_int& p : pair_ints) {
    if (!p.field) continue;
    u32 i = 0;
    while (i < int_fields.size() && std::strcmp(int_fields[i].name, p.field) != 0) i++;
    if (i == int_fields.size()) {
      std::fprintf(stderr, "kv_scene_sweep: no integer field %s\n", p.field);
      return -1;
    }
    p.row = i;
  }
  return 0;
}

// Live as the check's kill rule counts them: any enemy not yet dead.
u32 live_enemies(const game_state* g) {
  u32 n = 0;
  for (const enemy_slot& e : g->enemy_slot) n += e.type != 0 && !(e.flags & EF_DEAD);
  return n;
}

// The live enemies to n: the last ones despawned as the game despawns, or
// SHADEs spawned around the player until n or the slots run out.
void set_live_enemies(game_state* g, u32 n) {
  u32 live = live_enemies(g);
  for (u32 i = ENEMY_SLOTS; i-- > 0 && live > n;) {
    const enemy_slot& e = g->enemy_slot[i];
    if (e.type == 0 || (e.flags & EF_DEAD)) continue;
    enemy_despawn(g, i);
    live--;
  }
  for (u32 k = 0; live < n; k++) {
    const f32 a = k_two_pi * (f32)(k % FILL_RING_SHADES) / (f32)FILL_RING_SHADES;
    const f32 r = FILL_RING_PX + FILL_RING_STEP_PX * (f32)(k / FILL_RING_SHADES);
    if (enemy_spawn(g, EN_SHADE, g->x + r * std::cos(a), g->y + r * std::sin(a)) < 0) break;
    live++;
  }
}

void raise_kills(game_state* g) {
  g->kills = KILLS_RAISED;
  g->en_serial = KILLS_RAISED + live_enemies(g);
}

// The overflow mote at the player (taken on the first tick that moves the
// world) or far from it, resting, its value kept.
void place_overflow(game_state* g, u32 far) {
  mote& o = g->mote[MOTE_OVERFLOW];
  o.x = g->x + (far ? FAR_MOTE_PX : 0.0f);
  o.y = g->y;
  o.v = 0.0f;
  o.pop = MOTE_POP;
  o.flying = 0;
}

void place_pair_int(game_state* g, const pair_int& p) {
  if (p.place == PLACE_AT_PLAYER || p.place == PLACE_FAR) {
    place_overflow(g, p.place == PLACE_FAR);
  } else if (p.place == PLACE_FIRST_MOTE && g->mote[0].value == 0) {
    mote& m = g->mote[0];
    std::memset(&m, 0, sizeof m);
    m.x = g->x + FIRST_MOTE_PX;
    m.y = g->y;
    m.pop = MOTE_POP;
    m.value = 1;
    g->motes_n += 1;
  }
}

void put_pair_int(game_state* g, const pair_int& p, i64 v) {
  if (p.place == PLACE_LIVE) return set_live_enemies(g, (u32)v);
  const int_field& f = int_fields[p.row];
  int_put(g, f, f.at, v);
}

// The edge values of an integer of a pair on g, which the check accepts:
// the live enemies at none, one, all slots but one and all (the restore
// judges those), every other at the four edge_values of what the check
// accepts.
u32 pair_int_edges(game_state* g, const pair_int& p, i64 values[EDGES], u32 edges[EDGES]) {
  if (p.place == PLACE_LIVE) return edge_values(0, ENEMY_SLOTS, values, edges);
  const int_field& f = int_fields[p.row];
  const i64 lo = int_edge(g, f, f.at, int_lowest_of(f));
  const i64 hi = int_edge(g, f, f.at, int_highest_of(f));
  return edge_values(lo, hi, values, edges);
}

// Two fields of one record are not a pair: the overflow mote's three.
bool same_field(const pair_int& a, const pair_int& b) { return a.field && b.field && std::strcmp(a.field, b.field) == 0; }

// The base scene of an int-pairs case: the checkpoint's in the variant's
// mode, no XP, the kills and serials raised when the variant says.
void int_pair_base(u32 k, u32 variant, game_state* g) {
  checkpoint_scene(images[k], &title, g);
  apply_mode(g, variant & VARIANT_LEVELUP);
  g->xp = 0.0f;
  if (variant & VARIANT_RAISED) raise_kills(g);
}

// The scene of an int-pairs case, as add_int_pair_cases made it.
void int_pair_scene(const sweep_case& c, game_state* g) {
  int_pair_base(c.checkpoint, c.b, g);
  place_pair_int(g, pair_ints[c.a]);
  put_pair_int(g, pair_ints[c.a], c.value);
  place_pair_int(g, pair_ints[c.d]);
  put_pair_int(g, pair_ints[c.d], c.value2);
  g->xp = c.xp;
}

struct pair_counts {
  u64 base_refused = 0;   // (mode, raised) left out: the base scene is refused
  u64 first_refused = 0;  // (first, value) left out: the first set or the second placed is refused
};
pair_counts int_pair_skips;

// The page's three buttons. In play only A: Y does nothing there, and X
// fires the NOVA that A fires (A alone is held back for a while after a
// page closes, which a case in play never starts in). On a page with no
// skip or reroll left Y or X presses nothing either.
const u32 pair_keys[] = {KEYS_A, KEYS_Y, KEYS_X};

bool keys_do_something(const game_state* g, u32 keys) {
  if (g->rmode != RMODE_LEVELUP) return keys == KEYS_A;
  return keys == KEYS_A || (keys == KEYS_Y && g->skips > 0) || (keys == KEYS_X && g->rerolls > 0);
}

// The int-pairs sweep on checkpoint k: every ordered pair, the first at
// each edge value, the second at each edge value the check accepts beside
// it; no XP, and the most the check accepts with both set.
void add_int_pair_cases(const options& o, u32 k, std::vector<sweep_case>* out) {
  static game_state base, first, second, both;
  for (u32 v = 0; v < 2 * VARIANT_RAISED; v++) {
    if (v & (VARIANT_XP_NEAR | VARIANT_KEY_Y)) continue;  // the XP is set with the pair, the keys leave it
    int_pair_base(k, v, &base);
    if (const char* why = run_scene_check(&base)) {
      std::printf("int-pairs checkpoint %u (%s%s): base scene refused: %s\n", (unsigned)k,
                  variant_text(v, 0).c_str(), (v & VARIANT_RAISED) ? ", kills raised" : "", why);
      int_pair_skips.base_refused++;
      continue;
    }
    for (u32 i = 0; i < PAIR_INTS; i++) {
      const pair_int& pi = pair_ints[i];
      if (o.field && std::strcmp(o.field, pi.name) != 0) continue;
      std::memcpy(&first, &base, sizeof first);
      place_pair_int(&first, pi);
      i64 values1[EDGES];
      u32 edges1[EDGES];
      const u32 n1 = run_scene_check(&first) ? 0 : pair_int_edges(&first, pi, values1, edges1);
      for (u32 e1 = 0; e1 < n1; e1++) {
        for (u32 j = 0; j < PAIR_INTS; j++) {
          const pair_int& pj = pair_ints[j];
          if (i == j || same_field(pi, pj) || (o.with && std::strcmp(o.with, pj.name) != 0)) continue;
          if ((v & VARIANT_RAISED) && !pi.mote && !pj.mote) continue;
          std::memcpy(&second, &first, sizeof second);
          put_pair_int(&second, pi, values1[e1]);
          place_pair_int(&second, pj);
          if (run_scene_check(&second)) {
            int_pair_skips.first_refused++;
            continue;
          }
          i64 values2[EDGES];
          u32 edges2[EDGES];
          const u32 n2 = pair_int_edges(&second, pj, values2, edges2);
          for (u32 e2 = 0; e2 < n2; e2++) {
            std::memcpy(&both, &second, sizeof both);
            put_pair_int(&both, pj, values2[e2]);
            // The live enemies' values are the restore's to judge: no XP
            // search on a scene it refuses.
            const bool accepted = run_scene_check(&both) == nullptr;
            for (u32 xp = 0; xp <= (accepted ? VARIANT_XP_NEAR : 0u); xp += VARIANT_XP_NEAR) {
              const f32 xp_value = xp ? xp_near_reach(&both) : 0.0f;
              for (u32 keys : pair_keys) {
                if (!keys_do_something(&both, keys)) continue;
                sweep_case c = {SWEEP_INT_PAIRS, k, i, v | xp, edges1[e1] | edges2[e2] << 4, j, values1[e1], 0.0f};
                c.xp = xp_value;
                c.value2 = values2[e2];
                c.keys = keys;
                out->push_back(c);
              }
            }
          }
        }
      }
    }
  }
}

// ---- Page steps ------------------------------------------------------------------

// What a page or a chest can do: take an offer (its item in offers[0]),
// skip, reroll, banish; a chest picked up in play in the tick a mote is
// taken; a chest page giving an item.
enum : u32 { STEP_OFFER, STEP_SKIP, STEP_REROLL, STEP_BANISH, STEP_CHEST_PICKUP, STEP_CHEST_PAGE };
const char* const step_kind_names[] = {"offer", "skip", "reroll", "banish", "chest pickup", "chest"};
const u32 step_keys[] = {KEYS_A, KEYS_Y, KEYS_X, KEYS_L1_A, KEYS_A, KEYS_A};
// page-steps: the variant bits. The overflow mote lies at the player or
// far; its value is the most the check accepts or a boss's drop (with the
// XP then at the most, a take that f32 rounds up to a level check's reach).
enum : u32 { STEP_XP_NEAR = 1, STEP_MOTE_FAR = 2, STEP_MOTE_BOSS = 4, STEP_VARIANTS = 8 };
const u32 BOSS_MOTE = 100;
// The level: the page's own, one where a level check's reach is far past
// 2^24 (f32 rounds a mote's XP to whole multiples of 512 there), and the
// highest the check accepts.
enum : u32 { LEVEL_OWN, LEVEL_PAST_F32, LEVEL_TOP, LEVEL_KINDS };
const char* const level_kind_names[LEVEL_KINDS] = {"own level", "level past f32", "highest level"};
const u32 LEVEL_PAST_F32_AT = 70000;
// A chest's items: each item id, each evolution, and five CROWNs at once.
const u32 CHEST_FIVE_CROWNS = 0xC20;
// A chest pickup's item count (its aux) in the low byte; CHEST_OWN_CROWN:
// the player holds a CROWN, so that the chest may raise it.
const u32 CHEST_OWN_CROWN = 0x100;
const u32 chest_pickup_items[] = {1, 5};

std::string step_name(u32 kind, u32 item) {
  std::string s = step_kind_names[kind];
  if (kind == STEP_OFFER) return s + " " + item_name(item);
  if (kind == STEP_CHEST_PAGE) {
    if (item == CHEST_FIVE_CROWNS) return s + " of five CROWNs";
    if (item >= ITEM_EVOLUTION) return s + " " + evolution_name(item - ITEM_EVOLUTION);
    return s + " " + item_name(item);
  }
  return s;
}

// The step's own set-up, on a scene in its mode.
void set_up_step(game_state* g, u32 kind, u32 item) {
  switch (kind) {
    case STEP_OFFER:
      g->offers[0] = item;
      if (g->offer_n == 0) g->offer_n = 1;
      g->sel = 0;
      break;
    case STEP_REROLL: g->rerolls = meta_max_rank[POWER_REROLL]; break;
    case STEP_BANISH: g->banishes = meta_max_rank[POWER_BANISH]; break;
    case STEP_CHEST_PICKUP: {
      if ((item & CHEST_OWN_CROWN) && item_level(g, IT_CROWN) == 0) {
        set_passive_level(g, IT_CROWN, 1);
        recompute_stats(g);
      }
      const i32 s = spawn_pickup(g, PICKUP_CHEST, g->x, g->y);
      if (s >= 0) g->pickup[s].aux = item & 0xFF;
      break;
    }
    case STEP_CHEST_PAGE: {
      g->rmode = RMODE_CHEST;
      g->rmode_tick = 0;
      g->chest_skip = 0;
      g->nova_buf = 0;
      std::memset(g->chest_it, 0, sizeof g->chest_it);
      std::memset(g->chest_lv, 0, sizeof g->chest_lv);
      g->chest_n = item == CHEST_FIVE_CROWNS ? (u32)CHEST_ITEMS_MAX : 1u;
      for (u32 i = 0; i < g->chest_n; i++) {
        const u32 it = item == CHEST_FIVE_CROWNS ? (u32)IT_CROWN : item;
        const u32 held = it >= ITEM_EVOLUTION ? (u32)WEAPON_MAX_LEVEL : item_level(g, it) + i;
        g->chest_it[i] = it;
        g->chest_lv[i] = held < WEAPON_MAX_LEVEL ? held : WEAPON_MAX_LEVEL;
      }
      break;
    }
    default: break;  // a skip: apply_mode left the skips at their top
  }
}

// The scene of a page step before the mote's value and the XP: the
// checkpoint's on a page (in play for a chest), at the level, with the
// kills and serials raised, the step set up and the overflow mote placed.
// A chest pickup's mote flies at the player already.
void step_scene(u32 k, u32 kind, u32 item, u32 variant, i64 level, game_state* g) {
  checkpoint_scene(images[k], &title, g);
  apply_mode(g, kind >= STEP_CHEST_PICKUP ? 0u : (u32)VARIANT_LEVELUP);
  g->xp = 0.0f;
  if (level > 0) g->level = (u32)level;
  raise_kills(g);
  set_up_step(g, kind, item);
  place_overflow(g, variant & STEP_MOTE_FAR);
  if (kind == STEP_CHEST_PICKUP && !(variant & STEP_MOTE_FAR)) {
    g->mote[MOTE_OVERFLOW].flying = 1;
    g->mote[MOTE_OVERFLOW].v = FLY_START_SPEED;
  }
}

void page_step_scene(const sweep_case& c, game_state* g) {
  step_scene(c.checkpoint, c.a, c.d, c.b, c.value2, g);
  g->mote[MOTE_OVERFLOW].value = (u32)c.value;
  g->xp = c.xp;
}

u64 step_skips = 0;  // (step, level) left out: the scene is refused before the mote is set

// The page-steps sweep on checkpoint k.
void add_page_step_cases(const options& o, u32 k, std::vector<sweep_case>* out) {
  static game_state g;
  struct step {
    u32 kind, item;
  };
  std::vector<step> steps;
  for (u32 id = 0; id <= IT_HEAL; id++) steps.push_back({STEP_OFFER, id});
  steps.push_back({STEP_SKIP, 0});
  steps.push_back({STEP_REROLL, 0});
  steps.push_back({STEP_BANISH, 0});
  for (u32 n : chest_pickup_items) {
    steps.push_back({STEP_CHEST_PICKUP, n});
    steps.push_back({STEP_CHEST_PICKUP, n | CHEST_OWN_CROWN});
  }
  for (u32 id = 0; id <= IT_HEAL; id++) steps.push_back({STEP_CHEST_PAGE, id});
  for (u32 w = 0; w < WEAPON_IDS; w++) steps.push_back({STEP_CHEST_PAGE, ITEM_EVOLUTION + w});
  steps.push_back({STEP_CHEST_PAGE, CHEST_FIVE_CROWNS});
  const int_field& level_f = int_field_named("level");
  const int_field& mote_f = int_field_named("mote[400].value");
  for (const step& s : steps) {
    if (o.field && step_name(s.kind, s.item) != o.field && std::string(step_kind_names[s.kind]) != o.field) continue;
    for (u32 lk = 0; lk < LEVEL_KINDS; lk++) {
      step_scene(k, s.kind, s.item, 0, 0, &g);
      i64 level = g.level;
      if (lk == LEVEL_PAST_F32) level = LEVEL_PAST_F32_AT;
      if (lk == LEVEL_TOP && !run_scene_check(&g)) level = int_edge(&g, level_f, level_f.at, int_highest_of(level_f));
      for (u32 v = 0; v < STEP_VARIANTS; v++) {
        if (v & STEP_XP_NEAR) continue;  // the XP is searched after the mote's value
        step_scene(k, s.kind, s.item, v, level, &g);
        if (const char* why = run_scene_check(&g)) {
          if (v == 0)
            std::printf("page-steps checkpoint %u: %s at %s %lld refused: %s\n", (unsigned)k,
                        step_name(s.kind, s.item).c_str(), level_kind_names[lk], (long long)level, why);
          step_skips++;
          continue;
        }
        i64 value = int_edge(&g, mote_f, mote_f.at, int_highest_of(mote_f));
        if ((v & STEP_MOTE_BOSS) && value > BOSS_MOTE) value = BOSS_MOTE;
        g.mote[MOTE_OVERFLOW].value = (u32)value;
        for (u32 xp = 0; xp <= STEP_XP_NEAR; xp++) {
          sweep_case c = {SWEEP_PAGE_STEPS, k, s.kind, v | xp, lk, s.item, value, 0.0f};
          c.xp = xp ? xp_near_reach(&g) : 0.0f;
          c.value2 = level;
          c.keys = step_keys[s.kind];
          out->push_back(c);
        }
      }
    }
  }
}

// ---- Counters --------------------------------------------------------------------

// The modes a count is set in: the four run modes that tick, and play under
// the READY and PAUSED overlays (set on the live record after the restore,
// as CONTINUE opens PAUSED).
enum : u32 { MODE_PLAYING, MODE_LEAD, MODE_PAGE, MODE_CHEST, MODE_READY, MODE_PAUSED, COUNTER_MODES };
const char* const mode_names[COUNTER_MODES] = {"in play", "on the lead", "on a level-up page", "on a chest page",
                                               "in play under READY", "in play under PAUSED"};
const u32 RUN_MODES = MODE_CHEST + 1;

// What is compared with a count, put beside it: at the four edges the check
// accepts with the count set, or (a value the check does not see) at
// offsets from the count, wrapping as u32 does.
enum : u32 { PARTNER_NONE, PARTNER_EDGES, PARTNER_AFTER };
const i64 partner_after[EDGES] = {-1, 0, 1, 600};  // 600: the READY burst's wait

struct counter_row {
  int_field count;
  u32 partner;
  int_field with;
  u32 overlays;  // also under READY and PAUSED
};
#define COUNTER(name, member) {STATE_INT(name, member), PARTNER_NONE, {}, 0}
#define COUNTER_UNDER_OVERLAYS(name, member) {STATE_INT(name, member), PARTNER_NONE, {}, 1}
#define COUNTER_WITH(name, member, kind, with_name, with_member, overlays) \
  {STATE_INT(name, member), kind, STATE_INT(with_name, with_member), overlays}

// Every u32 that play raises by one or by an amount and never lowers, in
// the run part or (the clocks and generations of the screens) outside it,
// where the file does not reach and any value may stand at CONTINUE. Gold
// saturates, the tide's history stops at its trail's length; the rest wrap
// unless the check bounds them.
const counter_row counter_rows[] = {
    COUNTER("run_tick", run_tick),
    COUNTER_WITH("run_tick", run_tick, PARTNER_AFTER, "ready_next", ready_next, 1),
    COUNTER_WITH("run_tick", run_tick, PARTNER_AFTER, "dn_tick", dn_tick, 0),
    COUNTER("rmode_tick", rmode_tick),
    COUNTER_WITH("rmode_tick", rmode_tick, PARTNER_EDGES, "lock0", lock0, 0),
    COUNTER_UNDER_OVERLAYS("tick", tick),
    COUNTER_UNDER_OVERLAYS("mode_tick", mode_tick),
    COUNTER_UNDER_OVERLAYS("overlay_tick", overlay_tick),
    COUNTER("title_gen", title_gen),
    COUNTER_UNDER_OVERLAYS("pause_gen", pause_gen),
    COUNTER("page_gen", page_gen),
    COUNTER("results_gen", results_gen),
    COUNTER_UNDER_OVERLAYS("menu_gen", menu_gen),
    COUNTER("collects", collects),
    COUNTER("taken", taken),
    COUNTER("rerolled", rerolled),
    COUNTER("skipped", skipped),
    COUNTER("banished_n", banished_n),
    COUNTER("kills", kills),
    COUNTER_WITH("kills", kills, PARTNER_EDGES, "en_serial", en_serial, 0),
    COUNTER("en_serial", en_serial),
    COUNTER_WITH("en_serial", en_serial, PARTNER_EDGES, "kills", kills, 0),
    COUNTER("en_spawned", en_spawned),
    COUNTER("relocations", relocations),
    COUNTER("proj_drops", proj_drops),
    COUNTER("ring_drops", ring_drops),
    COUNTER("ember_serial", ember_serial),
    COUNTER("ember_drops", ember_drops),
    COUNTER("ember_hits", ember_hits),
    COUNTER("strike_drops", strike_drops),
    COUNTER("pickup_serial", pickup_serial),
    COUNTER("pickup_drops", pickup_drops),
    COUNTER("chests_dropped", chests_dropped),
    COUNTER("chests_opened", chests_opened),
    COUNTER("evolutions", evolutions),
    COUNTER("coins_rolled", coins_rolled),
    COUNTER("pouches_rolled", pouches_rolled),
    COUNTER("novas", novas),
    COUNTER("megas", megas),
    COUNTER("fizzles", fizzles),
    COUNTER("elites_spawned", elites_spawned),
    COUNTER("elite_kills", elite_kills),
    COUNTER("lanterns_broken", lanterns_broken),
    COUNTER("evicted", evicted),
    COUNTER("blasts", blasts),
    COUNTER("blasts_hostile", blasts_hostile),
    COUNTER("bosses_spawned", bosses_spawned),
    COUNTER("boss_kills", boss_kills),
    COUNTER("warden_kills", warden_kills),
    COUNTER("king_kills", king_kills),
    COUNTER("eclipses_spawned", eclipses_spawned),
    COUNTER("eclipses", eclipses),
    COUNTER("eclipse_kills", eclipse_kills),
    COUNTER("dawn_kills", dawn_kills),
    COUNTER("slams", slams),
    COUNTER("volleys", volleys),
    COUNTER("summons", summons),
    COUNTER("rebases", rebases),
    COUNTER("tsh_serial", tsh_serial),
    COUNTER("dn_merged", dn_merged),
    COUNTER("gold", gold),
    COUNTER("gold_pickups", gold_pickups),
    COUNTER("gold_chests", gold_chests),
    COUNTER("gold_bosses", gold_bosses),
    COUNTER("gold_clear", gold_clear),
    COUNTER("gold_other", gold_other),
    COUNTER("creatures.tide_history", creatures.tide_history),
    COUNTER("creatures.orchard_feeds", creatures.orchard_feeds),
    COUNTER("creatures.orchard_grows", creatures.orchard_grows),
    COUNTER("creatures.orchard_transfers", creatures.orchard_transfers),
};
enum : u32 { COUNTER_ROWS = sizeof counter_rows / sizeof counter_rows[0] };

// The page's lock as game_step has it, and how long a page whose lock is
// over may stay open while A is pressed: the player's keys press A every
// 7th tick.
enum : u32 { PAGE_LOCK_TICKS = 19, PAGE_OPEN_MAX = PAGE_LOCK_TICKS + 12 };

bool in_run_part(const int_field& f) { return f.at >= GAME_RUN_PART_AT; }

void apply_counter_mode(game_state* g, u32 mode) {
  apply_mode(g, mode == MODE_PAGE ? (u32)VARIANT_LEVELUP : 0u);
  if (mode == MODE_LEAD) {
    g->rmode = RMODE_LEVELUP_LEAD;
    g->rmode_tick = 0;
    g->lv_pending = 1;
    if (g->level < 2) g->level = 2;
  } else if (mode == MODE_CHEST) {
    g->rmode = RMODE_CHEST;
    g->rmode_tick = 0;
    roll_chest(g, 1);
    g->chest_skip = 0;
    g->nova_buf = 0;
  }
}

// The scene of a counters case as the file holds it: the values outside
// the run part are put on the live record after the restore.
void counter_scene(const sweep_case& c, game_state* g) {
  const counter_row& r = counter_rows[c.a];
  checkpoint_scene(images[c.checkpoint], &title, g);
  apply_counter_mode(g, c.b);
  if (in_run_part(r.count)) int_put(g, r.count, r.count.at, c.value);
  if (r.partner != PARTNER_NONE && in_run_part(r.with)) int_put(g, r.with, r.with.at, c.value2);
}

void counter_after_restore(const sweep_case& c, game_state* g) {
  const counter_row& r = counter_rows[c.a];
  if (c.b == MODE_READY || c.b == MODE_PAUSED) {
    g->overlay = c.b == MODE_READY ? OVERLAY_READY : OVERLAY_PAUSED;
    g->overlay_tick = 0;
    g->pause_sel = 0;
    g->abandon_ask = 0;
  }
  if (!in_run_part(r.count)) int_put(g, r.count, r.count.at, c.value);
  if (r.partner != PARTNER_NONE && !in_run_part(r.with)) int_put(g, r.with, r.with.at, c.value2);
}

// The counters sweep on checkpoint k: each count at the highest value the
// check accepts and one below, in each mode, its partner at each of its
// values.
void add_counter_cases(const options& o, u32 k, std::vector<sweep_case>* out) {
  static game_state g;
  for (u32 i = 0; i < COUNTER_ROWS; i++) {
    const counter_row& r = counter_rows[i];
    if (o.field && std::strcmp(o.field, r.count.name) != 0) continue;
    for (u32 mode = 0; mode < (r.overlays ? COUNTER_MODES : RUN_MODES); mode++) {
      sweep_case c = {SWEEP_COUNTERS, k, i, mode, 0, 0, 0, 0.0f};
      c.keys = KEYS_A;
      checkpoint_scene(images[k], &title, &g);
      apply_counter_mode(&g, mode);
      if (const char* why = run_scene_check(&g)) {
        std::printf("counters checkpoint %u: %s base scene refused: %s\n", (unsigned)k, mode_names[mode], why);
        continue;
      }
      const i64 top = int_edge(&g, r.count, r.count.at, int_highest_of(r.count));
      for (u32 down = 0; down <= 1; down++) {
        c.value = top - down;
        c.c = down ? EDGE_HIGHEST_DOWN : EDGE_HIGHEST;
        int_put(&g, r.count, r.count.at, c.value);
        i64 values[EDGES];
        u32 edges[EDGES], n = 1;
        values[0] = int_get(&g, r.with.name ? r.with : r.count, r.with.name ? r.with.at : r.count.at);
        edges[0] = 0;
        if (r.partner == PARTNER_EDGES) {
          n = edge_values(int_edge(&g, r.with, r.with.at, int_lowest_of(r.with)),
                          int_edge(&g, r.with, r.with.at, int_highest_of(r.with)), values, edges);
        } else if (r.partner == PARTNER_AFTER) {
          for (n = 0; n < EDGES; n++) values[n] = (i64)(u32)(c.value + partner_after[n]), edges[n] = 0;
        }
        for (u32 p = 0; p < n; p++) {
          sweep_case e = c;
          e.c |= edges[p] << 4;
          e.d = p;
          e.value2 = values[p];
          out->push_back(e);
        }
      }
    }
  }
}

// ---- Every case ------------------------------------------------------------------------

std::vector<sweep_case> cases_of(const options& o) {
  std::vector<sweep_case> out;
  for (u32 k = 0; k < o.checkpoints; k++) {
    if (o.sweeps & SWEEP_TYPES)
      for (u32 id = 1; id < ENEMY_IDS; id++)
        for (u32 st = 0; st < STATES; st++)
          for (u32 f = 0; f < 5; f++)
            for (u32 rec = 0; rec <= (has_record(id) ? 1u : 0u); rec++)
              out.push_back({SWEEP_TYPES, k, id, st, f, rec, 0, 0.0f});
    if (o.sweeps & SWEEP_RANGES)
      for (u32 r = 0; r < scene_float_field_count(); r++) {
        scene_float_field f = scene_float_field_at(r);
        if (o.field && std::strcmp(o.field, f.what) != 0) continue;
        for (u32 v = 0; v < VALUES; v++) out.push_back({SWEEP_RANGES, k, r, ALL_ELEMENTS, v, 0, 0, 0.0f});
        if (k >= o.each_on || f.count == 1) continue;
        for (u32 i = 0; i < f.count; i++)
          for (u32 v = 0; v < VALUES; v++) out.push_back({SWEEP_RANGES, k, r, i, v, 0, 0, 0.0f});
      }
    if ((o.sweeps & SWEEP_INTS) && k < o.ints_on) add_int_cases(o, k, &out);
    if (o.sweeps & SWEEP_PAIRS) add_pair_cases(o, k, &out);
    if ((o.sweeps & SWEEP_INT_PAIRS) && k < o.int_pairs_on) add_int_pair_cases(o, k, &out);
    if ((o.sweeps & SWEEP_PAGE_STEPS) && k < o.int_pairs_on) add_page_step_cases(o, k, &out);
    if ((o.sweeps & SWEEP_COUNTERS) && k < o.int_pairs_on) add_counter_cases(o, k, &out);
  }
  return out;
}

std::string edge_pair_text(u32 edges, i64 value) {
  return (edges ? edges_text(edges) + " " : std::string()) + std::to_string((long long)value);
}

std::string name_of(const sweep_case& c) {
  char buf[256];
  if (c.sweep == SWEEP_TYPES) {
    std::snprintf(buf, sizeof buf, "types checkpoint %u: id %u state %u flags %s%s", (unsigned)c.checkpoint,
                  (unsigned)c.a, (unsigned)c.b, flag_names[c.c], c.d ? ", own record" : "");
  } else if (c.sweep == SWEEP_RANGES) {
    scene_float_field f = scene_float_field_at(c.a);
    f32 v = value_of(f, c.c);
    std::string at = c.b == ALL_ELEMENTS ? std::string("every") : std::to_string(c.b);
    std::snprintf(buf, sizeof buf, "ranges checkpoint %u: %s[%s] = %s %.9g", (unsigned)c.checkpoint, f.what,
                  at.c_str(), value_names[c.c], (double)v);
  } else if (c.sweep == SWEEP_INTS) {
    std::snprintf(buf, sizeof buf, "ints checkpoint %u (%s): %s = %s %lld", (unsigned)c.checkpoint,
                  variant_text(c.b, 1).c_str(), int_fields[c.a].name, edges_text(c.c).c_str(), (long long)c.value);
  } else if (c.sweep == SWEEP_INT_PAIRS) {
    std::snprintf(buf, sizeof buf, "int-pairs checkpoint %u (%s%s, xp %s%.9g, %s): %s = %s, %s = %s",
                  (unsigned)c.checkpoint, (c.b & VARIANT_LEVELUP) ? "level-up page" : "in play",
                  (c.b & VARIANT_RAISED) ? ", kills raised" : "", (c.b & VARIANT_XP_NEAR) ? "near reach " : "",
                  (double)c.xp, keys_names[c.keys], pair_ints[c.a].name, edge_pair_text(c.c & 15, c.value).c_str(),
                  pair_ints[c.d].name, edge_pair_text(c.c >> 4, c.value2).c_str());
  } else if (c.sweep == SWEEP_PAGE_STEPS) {
    std::string item;
    if (c.a == STEP_CHEST_PICKUP)
      item = " of " + std::to_string(c.d & 0xFF) + ((c.d & CHEST_OWN_CROWN) ? ", a CROWN held" : "");
    std::snprintf(buf, sizeof buf,
                  "page-steps checkpoint %u (%s %lld, overflow mote %s %lld, xp %.9g, %s): %s%s",
                  (unsigned)c.checkpoint, level_kind_names[c.c], (long long)c.value2,
                  (c.b & STEP_MOTE_FAR) ? "2,000 px away" : "at the player", (long long)c.value, (double)c.xp,
                  keys_names[c.keys], step_name(c.a, c.d).c_str(), item.c_str());
  } else if (c.sweep == SWEEP_COUNTERS) {
    const counter_row& r = counter_rows[c.a];
    std::string with;
    if (r.partner != PARTNER_NONE) with = std::string(", ") + r.with.name + " = " + edge_pair_text(c.c >> 4, c.value2);
    std::snprintf(buf, sizeof buf, "counters checkpoint %u (%s, %s): %s = %s%s", (unsigned)c.checkpoint,
                  mode_names[c.b], keys_names[c.keys], r.count.name, edge_pair_text(c.c & 15, c.value).c_str(),
                  with.c_str());
  } else {
    scene_float_field f = scene_float_field_at(c.a), g = scene_float_field_at(c.b);
    std::snprintf(buf, sizeof buf, "pairs checkpoint %u: %s = %s %.9g, %s = %s %.9g", (unsigned)c.checkpoint, f.what,
                  value_names[c.c], (double)value_of(f, c.c), g.what, value_names[c.d], (double)value_of(g, c.d));
  }
  return buf;
}

// ---- One case ------------------------------------------------------------------

// The first live ordinary enemy of the scene; in a scene without one, a
// SHADE spawned at the player. -1 when neither.
i32 first_foe(game_state* g) {
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot& e = g->enemy_slot[i];
    if (e.type != 0 && e.type != EN_LANTERN && !(e.flags & (EF_DEAD | EF_BOSS | EF_FADE))) return (i32)i;
  }
  return enemy_spawn(g, EN_SHADE, g->x, g->y);
}

// Changes the scene as the case says; false when there is nothing to change.
bool craft(const sweep_case& c, game_state* g) {
  if (c.sweep == SWEEP_RANGES) {
    scene_float_field f = scene_float_field_at(c.a);
    put_float_field(g, f, c.b, value_of(f, c.c));
    return true;
  }
  if (c.sweep == SWEEP_PAIRS) {
    scene_float_field f = scene_float_field_at(c.a), h = scene_float_field_at(c.b);
    put_float_field(g, f, ALL_ELEMENTS, value_of(f, c.c));
    put_float_field(g, h, ALL_ELEMENTS, value_of(h, c.d));
    return true;
  }
  if (c.sweep == SWEEP_INTS) {
    int_base(c, g);
    int_put(g, int_fields[c.a], c.d, c.value);
    return true;
  }
  if (c.sweep == SWEEP_INT_PAIRS) {
    int_pair_scene(c, g);
    return true;
  }
  if (c.sweep == SWEEP_PAGE_STEPS) {
    page_step_scene(c, g);
    return true;
  }
  if (c.sweep == SWEEP_COUNTERS) {
    counter_scene(c, g);
    return true;
  }
  i32 s = first_foe(g);
  if (s < 0) return false;
  enemy_slot& e = g->enemy_slot[s];
  e.type = c.a;
  e.state = c.b;
  e.flags = flag_sets[c.c];
  e.x = g->x + 40.0f;
  e.y = g->y;
  enemy_ext& x = g->enemy_ext[s];
  std::memset(&x, 0, sizeof x);
  if (c.d) {
    if (root_is_kind(c.a)) {
      x.root.serial = e.serial;
      x.root.owner = (u32)s + 1;
      x.root.orch_anchor_x = e.x;
      x.root.orch_anchor_y = e.y;
      for (u32 k = 0; k < ROOT_SEGMENTS; k++) x.root.orch_seg_x[k] = e.x, x.root.orch_seg_y[k] = e.y;
    } else {
      x.tide.serial = e.serial;
    }
  }
  return true;
}

// The keys of tick t: the player's, or first a page's worth of the case's
// button alone (for the ints sweep its variant's), pressed anew every few
// ticks.
u32 keys_of(const sweep_case& c, u32 t) {
  static const key_mask buttons[KEY_KINDS] = {0, KEY_BIT_A, KEY_BIT_Y, KEY_BIT_X, KEY_BIT_A};
  u32 keys = c.keys;
  if (c.sweep == SWEEP_INTS) keys = (c.b & VARIANT_KEY_Y) ? KEYS_Y : KEYS_A;
  if (keys == KEYS_PLAYER || t >= PRESS_TICKS) return checkpoint_keys(t);
  if (t % PRESS_EVERY != 0) return key_word(0, 0);
  const key_mask button = keys == KEYS_L1_A && t == 0 ? (key_mask)KEY_BIT_L1 : buttons[keys];
  return key_word(button, button);
}

// CONTINUE of the image in memory, the run of g, into a record on the title:
// nullptr, or why the restore refused it.
const char* continue_refusal(const game_state* g, game_state* into) {
  std::memcpy(into, &title, sizeof *into);
  if (run_image_restore(into) == 0) return nullptr;
  const char* why = run_scene_check(g);
  return why ? why : "header";
}

struct outcome {
  int refused;           // at the restore
  const char* reason;    // of the refusal or the failure
  u32 tick;              // of the failure
  int failed, own_refused, ended;
  u32 ticks;
};

// counters: ticks a level-up page stayed open, unchanged, while the run
// stepped it (no overlay over it); a take, skip, reroll or banish, a new
// lock or a new page starts the count again.
struct page_watch {
  u32 open, lock0, taken, skipped, lv_pending, rerolls, banishes;
};

// The page as it was when the watch last saw it, or not a page at all.
bool page_same(const page_watch& w, const game_state* g) {
  return w.lock0 == g->lock0 && w.taken == g->taken && w.skipped == g->skipped && w.lv_pending == g->lv_pending &&
         w.rerolls == g->rerolls && w.banishes == g->banishes;
}

// True when the page has stayed shut to A past its lock and a press.
bool page_stays_locked(page_watch* w, const game_state* g) {
  if (g->rmode != RMODE_LEVELUP || g->overlay != OVERLAY_NONE) {
    w->open = 0;
    return false;
  }
  w->open = w->open > 0 && page_same(*w, g) ? w->open + 1 : 1;
  *w = {w->open, g->lock0, g->taken, g->skipped, g->lv_pending, g->rerolls, g->banishes};
  return w->open > PAGE_OPEN_MAX;
}

outcome run_case(const sweep_case& c, const options& o) {
  static char reason[160];
  outcome out = {0, nullptr, 0, 0, 0, 0, 0};
  const std::string& image = images[c.checkpoint];
  checkpoint_scene(image, &title, &scene);
  if (!craft(c, &scene)) {
    out.refused = 1;
    out.reason = "no enemy to change";
    return out;
  }
  checkpoint_rewrite(image, &scene);
  if ((out.reason = continue_refusal(&scene, &live)) != nullptr) {
    out.refused = 1;
    return out;
  }
  live.screen = SCREEN_RUN;
  live.overlay = OVERLAY_NONE;
  live.god = 1;  // plays all its ticks; god is not saved
  const bool watch = c.sweep == SWEEP_COUNTERS;
  if (watch) counter_after_restore(c, &live);
  page_watch pw = {};
  frame_info frame = {0x5EED5EEDu, 20240101};
  for (u32 t = 0; t < o.ticks; t++) {
    game_step(&live, &frame, keys_of(c, t));
    out.ticks = t + 1;
    if (live.screen != SCREEN_RUN) {
      out.ended = !out.failed;
      return out;
    }
    if (watch && page_stays_locked(&pw, &live)) {
      std::snprintf(reason, sizeof reason, "page stays locked%s%s", out.failed ? ", after " : "",
                    out.failed ? out.reason : "");
      if (!out.failed) out.tick = t + 1;
      out.failed = 1;
      out.reason = reason;
      return out;
    }
    if (out.failed) {
      // The counters sweep plays a failed run on while a page is open, to
      // see whether A still closes it.
      if (live.rmode != RMODE_LEVELUP || t + 1 > out.tick + PAGE_OPEN_MAX + 1) return out;
      continue;
    }
    if (const char* bad = run_scene_check_played(&live, t + 1)) {
      out.failed = 1;
      out.reason = bad;
      out.tick = t + 1;
      if (!watch) return out;
    }
  }
  if (out.failed) return out;
  // The run's own checkpoint, as a pause would take it, and CONTINUE.
  run_save_init(nullptr);
  run_image_build(&live);
  run_image_seal();
  if ((out.reason = continue_refusal(&live, &again)) != nullptr) out.own_refused = 1;
  return out;
}

// ---- Workers and the report -------------------------------------------------------

// One line a case: R reason (refused), H ticks (held), E ticks (held until
// the run ended), F tick reason (failed in play), C reason (its own
// checkpoint refused), then a tab and the case's index. Each line is one
// write, shorter than PIPE_BUF, so the workers' lines never mix in the one
// pipe they share.
void worker(const options& o, const std::vector<sweep_case>& cases, u32 j, int fd) {
  for (size_t i = j; i < cases.size(); i += o.jobs) {
    outcome r = run_case(cases[i], o);
    char line[256];
    int n;
    if (r.refused) n = std::snprintf(line, sizeof line, "R %s\t%zu\n", r.reason, i);
    else if (r.failed) n = std::snprintf(line, sizeof line, "F %u %s\t%zu\n", (unsigned)r.tick, r.reason, i);
    else if (r.own_refused) n = std::snprintf(line, sizeof line, "C %s\t%zu\n", r.reason, i);
    else n = std::snprintf(line, sizeof line, "%c %u\t%zu\n", r.ended ? 'E' : 'H', (unsigned)r.ticks, i);
    if (n <= 0 || (size_t)n >= sizeof line || write(fd, line, (size_t)n) != n) _exit(1);
  }
}

struct counts {
  u64 cases = 0, refused = 0, held = 0, ended = 0, failed = 0, own_refused = 0, ticks = 0;
  // Own checkpoints refused for the very clock, count or world point the
  // case put at its bound: play moves it on past the bound, as it would the
  // clock of a run nearly 2^16 s long. Only a crafted file starts there.
  u64 known = 0;
};

struct totals {
  counts all;
  counts by_sweep[SWEEP_KINDS];
  std::map<std::string, u32> reasons;  // of the refusals
  std::map<std::string, u32> faults;   // of the failures, by field and outcome
};

// The points of an enemy's record move with it: when the recycler brings an
// enemy from the world's bound to the player, they move as far, from where
// they were, beyond the other side.
bool follows(const std::string& field, const std::string& refused) {
  if (field != "enemy_slot x" && field != "enemy_slot y") return false;
  return refused == "root record point" || refused == "tide record point" || refused == "part position or radius";
}

// A range entry that play moves past its bound, put at one of its four edge
// values by the case (a float inside the bound is within one tick's step of
// it), and refused for itself or for what follows it.
bool float_at_bound(u32 entry, const std::string& refused) {
  scene_float_field f = scene_float_field_at(entry);
  return f.grows && (refused == f.what || follows(f.what, refused));
}

// Integers that play takes past the bound the case put them at: the level
// gained from XP, the serials the spawns take, the shifts of the floating
// origin (a world offset, as a world point is).
struct int_known {
  const char* field;
  u32 edges;
  const char* refused;
};
const int_known int_knowns[] = {
    {"level", EDGE_HIGHEST_DOWN | EDGE_HIGHEST, "level"},
    {"en_serial", EDGE_HIGHEST_DOWN | EDGE_HIGHEST, "enemy serial counter"},
    {"origin_x", EDGE_LOWEST | EDGE_LOWEST_UP | EDGE_HIGHEST_DOWN | EDGE_HIGHEST, "origin"},
    {"origin_y", EDGE_LOWEST | EDGE_LOWEST_UP | EDGE_HIGHEST_DOWN | EDGE_HIGHEST, "origin"},
};

bool int_at_bound(const char* field, u32 edges, const std::string& refused) {
  for (const int_known& k : int_knowns)
    if (std::strcmp(field, k.field) == 0 && (edges & k.edges) && refused == k.refused) return true;
  return false;
}

// The XP held and the motes' XP only grow until a level check drains them:
// a case that started either at the very edge of its rule may take, in a
// tick, what leaves its own checkpoint refused for the XP.
bool xp_at_bound(bool xp_near, bool mote_highest, const std::string& refused) {
  return (xp_near || mote_highest) && refused.find("xp") != std::string::npos;
}

// The own checkpoint of c refused for a value the case put at or next to its
// bound that only grows.
bool known_refusal(const sweep_case& c, const std::string& refused) {
  switch (c.sweep) {
    case SWEEP_RANGES: return float_at_bound(c.a, refused);
    case SWEEP_PAIRS: return float_at_bound(c.a, refused) || float_at_bound(c.b, refused);
    case SWEEP_INTS: return int_at_bound(int_fields[c.a].name, c.c, refused);
    case SWEEP_INT_PAIRS: {
      const pair_int& a = pair_ints[c.a];
      const pair_int& b = pair_ints[c.d];
      const u32 ea = c.c & 15, eb = c.c >> 4;
      // One below the highest is within a single drop of the edge.
      const u32 top = EDGE_HIGHEST | EDGE_HIGHEST_DOWN;
      const bool mote_highest = (a.mote && (ea & top)) || (b.mote && (eb & top));
      return (a.field && int_at_bound(a.field, ea, refused)) || (b.field && int_at_bound(b.field, eb, refused)) ||
             xp_at_bound(c.b & VARIANT_XP_NEAR, mote_highest, refused);
    }
    case SWEEP_PAGE_STEPS:
      return (c.c == LEVEL_TOP && int_at_bound("level", EDGE_HIGHEST, refused)) ||
             xp_at_bound(c.b & STEP_XP_NEAR, !(c.b & STEP_MOTE_BOSS), refused);
    case SWEEP_COUNTERS: {
      // The serials at their bound; the check bounds no other count.
      const counter_row& r = counter_rows[c.a];
      return int_at_bound(r.count.name, c.c & 15, refused) ||
             (r.partner != PARTNER_NONE && int_at_bound(r.with.name, c.c >> 4, refused));
    }
    default: return false;
  }
}

std::string where_of(const sweep_case& c) {
  switch (c.sweep) {
    case SWEEP_TYPES: return "types";
    case SWEEP_RANGES: return scene_float_field_at(c.a).what;
    case SWEEP_INTS: return std::string("ints ") + int_fields[c.a].name;
    case SWEEP_INT_PAIRS: return std::string("int-pairs ") + pair_ints[c.a].name + " & " + pair_ints[c.d].name;
    case SWEEP_PAGE_STEPS: return "page-steps " + step_name(c.a, c.d);
    case SWEEP_COUNTERS: {
      const counter_row& r = counter_rows[c.a];
      return std::string("counters ") + r.count.name + (r.partner != PARTNER_NONE ? std::string(" & ") + r.with.name : "");
    }
    default: return std::string("pairs ") + scene_float_field_at(c.a).what + " & " + scene_float_field_at(c.b).what;
  }
}

void take_line(const std::string& line, const options& o, const std::vector<sweep_case>& cases, totals* t) {
  size_t tab = line.rfind('\t');
  if (tab == std::string::npos) return;
  size_t i = (size_t)std::strtoull(line.c_str() + tab + 1, nullptr, 10);
  if (i >= cases.size()) return;
  const sweep_case& c = cases[i];
  std::string body = line.substr(2, tab - 2);
  counts* per[2] = {&t->all, &t->by_sweep[sweep_index(c.sweep)]};
  char kind = line[0];
  bool known = false;
  const std::string where = where_of(c);
  const u64 ticks = kind == 'C' ? o.ticks : kind == 'R' ? 0 : std::strtoull(body.c_str(), nullptr, 10);
  for (counts* n : per) {
    n->cases++;
    n->ticks += ticks;
  }
  switch (kind) {
    case 'R':
      for (counts* n : per) n->refused++;
      t->reasons[std::string(sweep_names[sweep_index(c.sweep)]) + ": " + body]++;
      break;
    case 'H':
      for (counts* n : per) n->held++;
      break;
    case 'E':
      for (counts* n : per) n->ended++;
      break;
    case 'F': {
      for (counts* n : per) n->failed++;
      const char* reason = std::strchr(body.c_str(), ' ');
      t->faults[where + ": in play, " + (reason ? reason + 1 : "")]++;
      break;
    }
    case 'C':
      known = known_refusal(c, body);
      for (counts* n : per) {
        if (known) n->known++;
        else n->own_refused++;
      }
      t->faults[where + (known ? ": own checkpoint (a clock, count or world point at its bound), " :
                                 ": own checkpoint, ") + body]++;
      break;
    default: return;
  }
  if (o.list || kind == 'F' || (kind == 'C' && !known)) {
    const char* what = kind == 'R' ? "refused" : kind == 'H' ? "held" : kind == 'E' ? "held, run ended" :
                       kind == 'F' ? "FAILED in play after" : known ? "own checkpoint refused (its bound):" :
                       "FAILED, own checkpoint refused:";
    std::printf("%s: %s %s\n", name_of(c).c_str(), what, body.c_str());
  }
}

void print_counts(const char* what, const counts& n, u64 of) {
  std::printf(
      "%s: cases %llu (of %llu), refused %llu, held %llu (%llu until the run ended), failed in play %llu, "
      "own checkpoint refused %llu (and %llu for a clock, count or world point at its bound), ticks played %llu\n",
      what, (unsigned long long)n.cases, (unsigned long long)of, (unsigned long long)n.refused,
      (unsigned long long)(n.held + n.ended), (unsigned long long)n.ended, (unsigned long long)n.failed,
      (unsigned long long)n.own_refused, (unsigned long long)n.known, (unsigned long long)n.ticks);
}

}  // namespace

// ---- Main ----------------------------------------------------------------------------

int main(int argc, char** argv) {
  options o;
  if (parse(argc, argv, &o) != 0) {
    usage(stderr);
    return 2;
  }
  timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  make_checkpoints_of(sweep_runs, o.checkpoints, &images);
  game_init(&title, nullptr, START_NO_SAVE);
  make_int_fields();
  if (make_pair_ints() != 0) return 2;
  for (u32 k = 0; k < o.checkpoints; k++) {
    checkpoint_scene(images[k], &title, &scene);
    u32 live_n = 0;
    std::string bosses;
    for (const enemy_slot& e : scene.enemy_slot) {
      if (e.type == 0 || (e.flags & EF_DEAD)) continue;
      live_n++;
      if (e.flags & EF_BOSS) bosses += " " + std::to_string(e.type);
    }
    std::printf("checkpoint %u: night %u, night clock %.1f s, level %u, %u enemies, boss-class ids:%s\n",
                (unsigned)k, (unsigned)scene.stage, (double)scene.tl, (unsigned)scene.level, (unsigned)live_n,
                bosses.empty() ? " none" : bosses.c_str());
  }
  const std::vector<sweep_case> cases = cases_of(o);
  u64 of[SWEEP_KINDS] = {};
  for (const sweep_case& c : cases) of[sweep_index(c.sweep)]++;
  std::printf("sweep: %zu cases on %u checkpoints, %u ticks each, %u workers (", cases.size(),
              (unsigned)o.checkpoints, (unsigned)o.ticks, (unsigned)o.jobs);
  for (u32 s = 0; s < SWEEP_KINDS; s++)
    std::printf("%s%s %llu", s ? ", " : "", sweep_names[s], (unsigned long long)of[s]);
  std::printf(")\n");
  if (o.sweeps & SWEEP_INTS)
    std::printf("ints: %zu fields; left out: %llu (field, variant) on a refused base scene, %llu with no such record\n",
                int_fields.size(), (unsigned long long)int_skips.base_refused, (unsigned long long)int_skips.absent);
  if (o.sweeps & SWEEP_INT_PAIRS)
    std::printf("int-pairs: %u integers; left out: %llu (mode, raised) on a refused base scene, %llu (pair, first "
                "value) refused with the first set\n",
                (unsigned)PAIR_INTS, (unsigned long long)int_pair_skips.base_refused,
                (unsigned long long)int_pair_skips.first_refused);
  if (o.sweeps & SWEEP_PAGE_STEPS)
    std::printf("page-steps: left out %llu (step, level, mote) on a refused scene\n", (unsigned long long)step_skips);
  if (o.sweeps & SWEEP_COUNTERS) std::printf("counters: %u rows\n", (unsigned)COUNTER_ROWS);
  std::fflush(stdout);

  int p[2];
  if (pipe(p) != 0) {
    std::perror("kv_scene_sweep: pipe");
    return 1;
  }
  std::vector<pid_t> pids;
  for (u32 j = 0; j < o.jobs; j++) {
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("kv_scene_sweep: fork");
      return 1;
    }
    if (pid == 0) {
      close(p[0]);
      // The game's own lines (a refused restore prints one) would interleave.
      if (!std::freopen("/dev/null", "w", stdout)) _exit(1);
      worker(o, cases, j, p[1]);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(p[1]);
  FILE* in = fdopen(p[0], "r");
  if (!in) return 1;
  totals t;
  char line[512];
  u64 next_note = 1;
  while (std::fgets(line, sizeof line, in)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    take_line(s, o, cases, &t);
    if (t.all.cases >= next_note) {
      std::fprintf(stderr, "sweep: %llu of %zu cases\n", (unsigned long long)t.all.cases, cases.size());
      next_note = t.all.cases + cases.size() / 20 + 1;
    }
  }
  std::fclose(in);
  int failed_workers = 0;
  for (pid_t pid : pids) {
    int st = 0;
    if (waitpid(pid, &st, 0) < 0 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) failed_workers++;
  }
  timespec t1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  double secs = (double)(t1.tv_sec - t0.tv_sec) + 1e-9 * (double)(t1.tv_nsec - t0.tv_nsec);
  for (const auto& r : t.reasons) std::printf("refused: %s in %u cases\n", r.first.c_str(), r.second);
  for (const auto& f : t.faults) std::printf("fault: %s in %u cases\n", f.first.c_str(), f.second);
  for (u32 s = 0; s < SWEEP_KINDS; s++) {
    if (!(o.sweeps & (1u << s))) continue;
    print_counts((std::string("sweep ") + sweep_names[s]).c_str(), t.by_sweep[s], of[s]);
  }
  print_counts("sweep", t.all, cases.size());
  std::printf("sweep: workers failed %d, %.1f s\n", failed_workers, secs);
  return (t.all.cases == cases.size() && t.all.failed == 0 && t.all.own_refused == 0 && failed_workers == 0) ? 0 : 1;
}
