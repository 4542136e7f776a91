// The debug query: which component answers a key, the indexed families and
// their edges, the view keys on small scenes, and writing values that come
// from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "audio/audio_director.h"
#include "game/debug_query.h"
#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/nights.h"
#include "platform/frame_types.h"
#include "platform/rumble.h"

namespace {

// The state is allocated with make_unique and value-initialised, so every field a test leaves
// alone starts from its default.
std::unique_ptr<game_state> zero_record() { return std::make_unique<game_state>(); }

// The value of a key, or NaN when the query fails.
float get(const game_state* g, const char* key) {
  // The output starts as NaN, and any nonzero return also maps to NaN, so the tests check failure
  // with isnan.
  float v = std::nanf("");
  return debug_query_get(g, key, &v) == 0 ? v : std::nanf("");
}

void place_enemy(game_state* g, u32 slot, u32 type, f32 x, f32 y, u32 flags = 0) {
  enemy_slot* e = &g->enemy_slot[slot];
  e->type = type;
  e->x = x;
  e->y = y;
  e->flags = flags;
  // A serial of slot + 100 and hp of 10 + slot let the tests predict values: slot 5 has hp 15, and
  // a tide record must hold its slot's serial to be read.
  e->serial = slot + 100;
  e->hp = 10.0f + (f32)slot;
}

TEST(debug_query, the_first_component_that_knows_a_key_answers_it) {
  auto g = zero_record();
  g->gold = 123;
  g->meta.meta_gold = 456;
  EXPECT_EQ(get(g.get(), "gold"), 123.0f);  // the run's gold, not the lasting gold
  EXPECT_EQ(get(g.get(), "meta_gold"), 456.0f);
  // Keys the field table does not hold fall through to other components. rumble_level and
  // audio_clipped must equal what those components report for themselves.
  EXPECT_EQ(get(g.get(), "rumble_level"), (float)rumble_level());
  float audio_clipped = -5;
  EXPECT_EQ(audio_query("audio_clipped", &audio_clipped), 0);
  EXPECT_EQ(get(g.get(), "audio_clipped"), audio_clipped);
  // A field-table name beats the view keys after it; "x" is the player's own
  // position, entity positions are relative to it.
  g->x = 100.0f;
  place_enemy(g.get(), 3, EN_SHADE, 130.0f, 50.0f);
  g->y = 20.0f;
  EXPECT_EQ(get(g.get(), "x"), 100.0f);
  EXPECT_EQ(get(g.get(), "en3_x"), 30.0f);
  EXPECT_EQ(get(g.get(), "en3_dy"), 30.0f);
  EXPECT_FLOAT_EQ(get(g.get(), "en3_dist"), std::sqrt(30.0f * 30.0f + 30.0f * 30.0f));
}

TEST(debug_query, indices_and_sub_keys_are_checked) {
  auto g = zero_record();
  g->mote[400].value = 7;
  g->projectile[159].dmg = 2.5f;
  g->weapon_slot[5].level = 4;
  g->enemy_slot[319].flags = EF_ELITE | EF_FADE;
  g->enemy_ext[2].tide.ext_parts[7].r = 9.0f;
  g->enemy_ext[2].tide.part_hp[7] = 33.0f;
  struct key_case {
    const char* key;
    float expect;  // NaN: the key fails
  };
  const float fails = std::nanf("");
  // The table pins each family's bounds: the last valid index passes and the next one fails. It
  // also shows that the best keys range the first index up to 3 and the second up to 1, and that
  // type_ runs from 1 to 33.
  const key_case cases[] = {
      {"mote400_value", 7},  // the overflow mote
      {"mote401_value", fails},
      {"pj159_dmg", 2.5f},
      {"pj160_dmg", fails},
      {"w5_level", 4},
      {"w6_level", fails},
      {"en319_elite", 1},
      {"en319_fade", 1},
      {"en319_dead", 0},
      {"en320_x", fails},
      {"en-1_x", fails},
      {"en+1_x", fails},
      {"en 1_x", fails},
      {"en_x", fails},
      {"en1x", fails},
      {"en1_", fails},
      {"en1_nosuch", fails},
      {"en0000001_x", fails},  // more digits than any index needs
      {"en2_part7_r", 9},
      {"en2_part7_hp", 33},
      {"en2_part8_r", fails},
      {"en2_part7_nosuch", fails},
      {"emb47_life", 0},
      {"emb48_life", fails},
      {"strike15_live", 0},
      {"strike16_live", fails},
      {"pk31_kind", 0},
      {"pk32_kind", fails},
      {"rg31_kind", 0},
      {"rg32_kind", fails},
      {"dn47_value", 0},
      {"dn48_value", fails},
      {"p5_id", 0},
      {"p6_id", fails},
      {"shop17", 0},
      {"shop18", fails},
      {"opt5", 0},
      {"opt6", fails},
      {"best3_1", 0},
      {"best4_0", fails},
      {"best0_2", fails},
      {"chest_lv4", 0},
      {"chest_lv5", fails},
      {"type_33", 0},
      {"type_0", fails},
      {"type_34", fails},
      {"pickups_8", 0},
      {"pickups_9", fails},
      {"offer3", -1},  // beyond offer_n
      {"offer4", fails},
  };
  for (const key_case& c : cases) {
    float v = get(g.get(), c.key);
    if (std::isnan(c.expect)) EXPECT_TRUE(std::isnan(v)) << c.key << " gave " << v;
    else EXPECT_EQ(v, c.expect) << c.key;
  }
  // A sub-key of 24 bytes or a key of 64 fails without reading past it.
  EXPECT_TRUE(std::isnan(get(g.get(), ("en1_" + std::string(24, 'x')).c_str())));
  EXPECT_TRUE(std::isnan(get(g.get(), ("x" + std::string(63, ' ')).c_str())));
}

TEST(debug_query, an_unknown_key_leaves_the_output_alone) {
  auto g = zero_record();
  // Keys are matched exactly and case-sensitively: a trailing space, extra letters, or a family
  // name without an index all fail. On failure the output keeps its 42.
  for (const char* key : {"nosuch", "", "Gold", "gold ", "rumble_effectx", "mote", "en"}) {
    float v = 42.0f;
    EXPECT_EQ(debug_query_get(g.get(), key, &v), -1) << key;
    EXPECT_EQ(v, 42.0f) << key;
  }
  float v = 42.0f;
  // A null key is refused as well, and debug_query_set gives the same -1 for a name it does not
  // know.
  EXPECT_EQ(debug_query_get(g.get(), nullptr, &v), -1);
  EXPECT_EQ(debug_query_set(g.get(), "nosuch", 1.0f), -1);
}

TEST(debug_query, per_entity_families_and_indexed_keys) {
  auto g = zero_record();
  g->x = 10;
  g->y = 20;
  g->chest_n = 2;
  g->chest_it[0] = 300;
  // chest_it[2] is set but lies past chest_n, so chest_it2 reads -1. In the same way offer1 is
  // past offer_n, and passive slot 0 keeps its own id of -1.
  g->chest_it[2] = 5;
  g->offer_n = 1;
  g->offers[0] = 9;
  g->passive_slot[0] = {-1, 0};
  g->passive_slot[1] = {12, 3};
  g->pickup[0].kind = 8;
  g->pickup[4].kind = 8;
  g->meta.shop[3] = 2;
  g->meta.opt[OPT_CPU_BOOST] = 1;
  g->meta.best[2][1][0] = 777;
  // The newest entry is the one just before dn_head, so with a head of 0 the count wraps to entry
  // 47. Both dn entries set here count as live, one elite and one plain.
  g->dn_head = 0;  // the newest is entry 47
  g->dn[47] = {15, 25, 0.5f, 88, 2, 5};
  g->dn[3] = {1, 1, 0, 1, 0, 1};
  place_enemy(g.get(), 0, EN_GNAT, 0, 0);
  place_enemy(g.get(), 1, EN_GNAT, 0, 0, EF_DEAD);
  place_enemy(g.get(), 2, EN_GNAT, 0, 0, EF_FADE);
  const struct {
    const char* key;
    float expect;
  } cases[] = {
      {"chest_it0", 300}, {"chest_it2", -1},   {"offer0", 9},         {"offer1", -1},
      {"p0_id", -1},      {"p1_id", 12},       {"p1_rank", 3},        {"pickups_8", 2},
      {"pickups_1", 0},   {"shop3", 2},        {"cpu_boost", 1},      {"opt5", 1},
      {"best2_1", 777},   {"type_2", 2},  // a fading enemy is live, a dead one not
      {"dn_newest_value", 88}, {"dn_newest_dx", 5}, {"dn_newest_dy", 5}, {"dn_newest_kind", 2},
      {"dn_live", 2},     {"dn_live_elite", 1}, {"dn_live_plain", 1}, {"dn_live_crit", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(get(g.get(), c.key), c.expect) << c.key;
}

TEST(debug_query, view_keys_on_a_small_scene) {
  auto g = zero_record();
  // The velocity gives the heading that decides which enemies count as ahead and which behind.
  g->vx = 100.0f;  // heading right
  place_enemy(g.get(), 0, EN_SHADE, 352.0f, 0.0f);             // on the border, ahead
  place_enemy(g.get(), 1, EN_SHADE, -352.0f, 100.0f);          // on the border, behind
  place_enemy(g.get(), 2, EN_SHADE, 50.0f, 0.0f, EF_ELITE);    // near, inside the rectangle, ahead
  place_enemy(g.get(), 3, EN_LANTERN, 10.0f, 0.0f);            // lanterns count apart
  place_enemy(g.get(), 4, EN_SHADE, 5.0f, 0.0f, EF_DEAD);      // dead: nowhere
  place_enemy(g.get(), 5, EN_HOLLOW_KING, 0.0f, 252.0f, EF_BOSS);  // border, 90 degrees off
  g->fx_ring[0].kind = 3;
  g->fx_ring[0].hostile = 1;
  g->fx_ring[1].kind = 3;
  g->fx_ring[2].kind = 1;
  g->mote[0] = {0, 0, 0, 0, 4, 1};
  // The overflow mote's 6 joins mote 0's 4 to make the expected mote_value of 10.
  g->mote[400].value = 6;
  const struct {
    const char* key;
    float expect;
  } cases[] = {
      {"near", 1},         {"min_d", 50},       {"rect_bad", 1},   {"bias_bad", 2},
      {"elites", 1},       {"lanterns", 1},     {"lantern0_dist", 10}, {"bosses", 1},
      {"boss", 5},         {"boss_hp", 15},     {"boss_dist", 252},  {"hostile_rings", 1},
      {"blast_rings", 2},  {"nova_ring", 1},    {"mote_value", 10},  {"flying_motes", 1},
      {"speed", 100},
  };
  for (const auto& c : cases) EXPECT_EQ(get(g.get(), c.key), c.expect) << c.key;

  // No boss: the boss keys give -1 and still succeed.
  g->enemy_slot[5].type = 0;
  for (const char* key : {"boss", "boss_hp", "boss_state", "boss_dist"}) {
    float v = 0;
    EXPECT_EQ(debug_query_get(g.get(), key, &v), 0) << key;
    EXPECT_EQ(v, -1.0f) << key;
  }
  EXPECT_EQ(get(g.get(), "min_d"), 50.0f);
  // With enemy 2 gone, no live enemy counts for min_d, which then reads its sentinel of 1e9.
  g->enemy_slot[2].type = 0;
  EXPECT_EQ(get(g.get(), "min_d"), 1e9f);

  // Lattice crossings: 64-px multiples among the 640 columns from cam_x
  // (always 10) times those among the 440 rows from cam_y + 40 (6 or 7).
  const struct {
    i32 cam_x, cam_y;
    float expect;
  } lattice[] = {
      {0, 0, 10 * 7},      // rows 40..479: 64..448
      {1, 24, 10 * 7},     // rows 64..503: 64..448
      {0, 25, 10 * 6},     // rows 65..504: 128..448
      {-64, -103, 10 * 6}, // rows -63..376: 0..320
      {-65, -105, 10 * 7}, // rows -65..374: -64..320
  };
  // Any 640 consecutive columns hold exactly ten multiples of 64, so only cam_y changes the count.
  // For example, a cam_y of 25 gives rows 65 to 504, which hold 128 through 448, six multiples.
  for (const auto& c : lattice) {
    g->cam_x = c.cam_x;
    g->cam_y = c.cam_y;
    EXPECT_EQ(get(g.get(), "lattice"), c.expect) << c.cam_x << " " << c.cam_y;
  }
}

// A tide record counts only when its serial matches its enemy's (slot + 100), and a pair of KNOTs
// naming each other must count as one cord.
TEST(debug_query, tide_counts_read_valid_records_and_count_a_cord_once) {
  auto g = zero_record();
  auto tide = [&](u32 slot, u32 type) -> enemy_ext_tide& {
    place_enemy(g.get(), slot, type, 0, 0);
    enemy_ext_tide& t = g->enemy_ext[slot].tide;
    t.serial = g->enemy_slot[slot].serial;
    return t;
  };
  // A taut pair and a warning pair; a third KNOT names a partner but its
  // record is stale.
  tide(0, EN_KNOT) = {100, 0, 0, 2, 101, 2, 0, 0, 0, 0, 0, 0, {}, {}, 0};
  tide(1, EN_KNOT) = {101, 0, 0, 1, 100, 2, 0, 0, 0, 0, 0, 0, {}, {}, 0};
  tide(4, EN_KNOT).partner = 6;
  g->enemy_ext[4].tide.ext_phase = 1;
  tide(5, EN_KNOT).partner = 5;
  g->enemy_ext[5].tide.ext_phase = 1;
  tide(7, EN_KNOT).partner = 9;
  g->enemy_ext[7].tide.ext_phase = 2;
  // A serial of 1 differs from slot 7's 107, so this KNOT's record is skipped.
  g->enemy_ext[7].tide.serial = 1;  // not its enemy's
  // Followers: two RILLs with a leader, one without, one dead.
  tide(10, EN_RILL).owner = 12;
  tide(11, EN_RILL).owner = 12;
  // Slot 13 names no owner, and slot 14 is dead, so only slots 10 and 11 count as followers.
  tide(13, EN_RILL);
  tide(14, EN_RILL).owner = 12;
  g->enemy_slot[14].flags = EF_DEAD;
  // Pulls: SIPHONs in state 2.
  place_enemy(g.get(), 20, EN_SIPHON, 0, 0);
  g->enemy_slot[20].state = 2;
  // Only a SIPHON in state 2 counts as a pull; the one in state 1 does not.
  place_enemy(g.get(), 21, EN_SIPHON, 0, 0);
  g->enemy_slot[21].state = 1;
  g->creatures.tide_history = 128;
  g->creatures.orchard_budget = 2.5f;
  EXPECT_EQ(get(g.get(), "tide_cords"), 2.0f);
  EXPECT_EQ(get(g.get(), "tide_cords_warn"), 1.0f);
  EXPECT_EQ(get(g.get(), "tide_followers"), 2.0f);
  EXPECT_EQ(get(g.get(), "tide_pulls"), 1.0f);
  EXPECT_EQ(get(g.get(), "tide_history"), 128.0f);
  EXPECT_EQ(get(g.get(), "orchard_budget"), 2.5f);
  // Bestiary counts leave out ids 0 and 10.
  g->meta.enemy_seen = (1u << 0) | (1u << 1) | (1u << 10) | (1u << 31);
  g->meta.enemy_seen_hi = 3;
  g->meta.enemy_slain = 1u << 5;
  EXPECT_EQ(get(g.get(), "enemy_seen_n"), 4.0f);
  EXPECT_EQ(get(g.get(), "enemy_slain_n"), 1.0f);
  EXPECT_EQ(get(g.get(), "campaign_required"), 31.0f);
}

// The field-table names debug_query_set writes. "move", "luck" and
// "chest_n" write overrides, which the table's names of those stats do not
// read back.
const std::set<std::string> settable_names = {
    "x", "y", "vx", "vy", "t", "stasis", "lantern_t", "hp", "xp", "invuln", "magnet", "dir_timer", "face_x",
    "face_y", "hface", "level", "kills", "lanterns_broken", "gold", "rerolls", "skips", "banishes", "charges",
    "meter", "move", "luck", "chest_n",
};
// Setting these names writes an override field, so the round trip below skips reading them back.
const std::set<std::string> override_names = {"move", "luck", "chest_n"};

TEST(debug_query, every_settable_field_table_name_round_trips) {
  auto g = zero_record();
  // hp_max and level are set so that a written value of 1.0 lies inside every clamp and reads back
  // unchanged.
  g->hp_max = 100.0f;
  g->level = 1;
  std::set<std::string> settable;
  for (const field_row& row : field_table) {
    // Names that refuse the write are skipped. The collected set must then equal settable_names,
    // so making a new table row settable means adding it there.
    if (debug_query_set(g.get(), row.name, 1.0f) != 0) continue;
    settable.insert(row.name);
    if (override_names.count(row.name)) continue;
    EXPECT_EQ(get(g.get(), row.name), 1.0f) << row.name;
  }
  EXPECT_EQ(settable, settable_names);
  // Overrides and the keys outside the table.
  EXPECT_EQ(debug_query_set(g.get(), "move", 250.0f), 0);
  EXPECT_EQ(g->move_override, 250.0f);
  EXPECT_EQ(debug_query_set(g.get(), "luck", 0.5f), 0);
  EXPECT_EQ(g->luck_override, 0.5f);
  // A chest_n of 3.9 becomes 3, truncated toward zero.
  EXPECT_EQ(debug_query_set(g.get(), "chest_n", 3.9f), 0);
  EXPECT_EQ(g->chest_n_override, 3u);
  // Any nonzero value turns a flag on, negative ones included. rebase and director write the
  // inverted no_ fields, so 0 turns those on.
  const struct {
    const char* key;
    float value;
    u32* field;
    u32 expect;
  } flags[] = {
      {"god", 2.0f, &g->god, 1},          {"god", 0.0f, &g->god, 0},
      {"legacy", -1.0f, &g->legacy, 1},   {"nodawn", 1.0f, &g->nodawn, 1},
      {"rebase", 0.0f, &g->no_rebase, 1}, {"rebase", 1.0f, &g->no_rebase, 0},
      {"director", 0.0f, &g->no_director, 1},
  };
  for (const auto& f : flags) {
    EXPECT_EQ(debug_query_set(g.get(), f.key, f.value), 0) << f.key;
    EXPECT_EQ(*f.field, f.expect) << f.key << " " << f.value;
  }
  EXPECT_EQ(debug_query_set(g.get(), "all_nights", 1.0f), 0);
  EXPECT_EQ(g->start_flags & START_ALL_NIGHTS, START_ALL_NIGHTS);
  EXPECT_EQ(debug_query_set(g.get(), "all_nights", 0.0f), 0);
  EXPECT_EQ(g->start_flags & START_ALL_NIGHTS, 0u);
  // hface keeps only the sign, so -0.5 is stored as -1.
  EXPECT_EQ(debug_query_set(g.get(), "hface", -0.5f), 0);
  EXPECT_EQ(g->hface, -1);
  EXPECT_EQ(debug_query_set(g.get(), "cd", 1.5f), 0);
  // cd writes the same cooldown to every weapon slot.
  for (const weapon_slot& w : g->weapon_slot) EXPECT_EQ(w.cd, 1.5f);
  // ckpt_slow only has to accept both values; the test reads nothing back.
  EXPECT_EQ(debug_query_set(g.get(), "ckpt_slow", 1.0f), 0);
  EXPECT_EQ(debug_query_set(g.get(), "ckpt_slow", 0.0f), 0);
}

TEST(debug_query, outside_values_are_refused_or_clamped) {
  auto g = zero_record();
  g->hp_max = 100.0f;
  g->level = 1;
  g->hp = 50.0f;
  // Not finite: refused, nothing written (the camera included).
  auto before = std::make_unique<game_state>(*g);
  for (float bad : {std::nanf(""), INFINITY, -INFINITY})
    for (const std::string& key : settable_names) {
      EXPECT_EQ(debug_query_set(g.get(), key.c_str(), bad), -1) << key;
      EXPECT_EQ(std::memcmp(g.get(), before.get(), sizeof *g), 0) << key;
    }
  // Out of range: clamped before any conversion to an integer.
  const struct {
    const char* key;
    float value, expect;
  } cases[] = {
      {"hp", 1e10f, 100},      {"hp", -1, 0},          {"level", -1, 1},       {"level", 1e10f, 999},
      {"gold", 1e10f, 999999}, {"gold", -1, 0},        {"kills", -1, 0},       {"charges", 1e10f, 2},
      {"charges", -1, 0},      {"meter", 1e10f, 799},  {"rerolls", 1e10f, 99}, {"face_x", -1e10f, -1},
      {"x", 1e10f, 65536},     {"vy", -1e10f, -4096},  {"t", -1, 0},           {"invuln", 1e10f, 3600},
      {"gold", 7.9f, 7},       {"meter", 3.99f, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_query_set(g.get(), c.key, c.value), 0) << c.key;
    EXPECT_EQ(get(g.get(), c.key), c.expect) << c.key << " " << c.value;
  }
  EXPECT_EQ(debug_query_set(g.get(), "chest_n", 1e10f), 0);
  EXPECT_EQ(g->chest_n_override, 5u);
  // The last x written was clamped to 65536, and the camera follows at x - 320.
  EXPECT_EQ(g->cam_x, 65536 - 320);
}

TEST(debug_query, setting_the_position_moves_the_camera_and_the_trail) {
  auto g = zero_record();
  g->y = -10.5f;
  for (u32 i = 0; i < 12; i++) g->trail_x[i] = (f32)i;
  EXPECT_EQ(debug_query_set(g.get(), "x", 1000.5f), 0);
  // The position is floored for the camera: y of -10.5 becomes -11, giving a cam_y of -11 - 260,
  // and a cam_x of 1000 - 320. All twelve trail points jump to the player.
  EXPECT_EQ(g->cam_x, 1000 - 320);
  EXPECT_EQ(g->cam_y, -11 - 260);
  for (u32 i = 0; i < 12; i++) {
    EXPECT_EQ(g->trail_x[i], 1000.5f);
    EXPECT_EQ(g->trail_y[i], -10.5f);
  }
}

TEST(debug_query, setting_the_clock_skips_past_events_but_never_goes_back) {
  auto g = zero_record();
  g->stage = 0;
  const night_event* rows = night_schedule(0);
  // The first row at or after 300 s.
  u32 first = NIGHT_EVENT_ROWS;
  for (u32 i = 0; i < NIGHT_EVENT_ROWS; i++)
    if (rows[i].time >= 300.0f) {
      first = i;
      break;
    }
  ASSERT_LT(first, (u32)NIGHT_EVENT_ROWS);
  // Both event indices move to the first row at or after the new time, the night clock follows,
  // and the backdrop becomes the phase at 300 s.
  EXPECT_EQ(debug_query_set(g.get(), "t", 300.0f), 0);
  EXPECT_EQ(g->t, 300.0f);
  EXPECT_EQ(g->tl, 300.0f);
  EXPECT_EQ(g->ev_next, first);
  EXPECT_EQ(g->ev_ann, first);
  EXPECT_EQ(g->backdrop, night_phase(300.0f));
  // Earlier: the indices stay.
  EXPECT_EQ(debug_query_set(g.get(), "t", 10.0f), 0);
  EXPECT_EQ(g->ev_next, first);
  EXPECT_EQ(g->ev_ann, first);
  // QUICK doubles the night clock; past the last row both go to the end; a
  // stress run keeps its own backdrop.
  g->run_mode = RUN_QUICK;
  g->stress = 1;
  EXPECT_EQ(debug_query_set(g.get(), "t", 5000.0f), 0);
  // In QUICK the night clock is the run clock times two, so 5000 becomes 10000. That is past every
  // row, so both indices go to NIGHT_EVENT_ROWS.
  EXPECT_EQ(g->tl, 10000.0f);
  EXPECT_EQ(g->ev_next, (u32)NIGHT_EVENT_ROWS);
  EXPECT_EQ(g->ev_ann, (u32)NIGHT_EVENT_ROWS);
  EXPECT_EQ(g->backdrop, 3u);
}

TEST(debug_query, a_huge_xp_raises_only_a_few_levels_in_a_real_run) {
  game_state* g = &game_record;
  // This test uses a real run started from the global record: five steps bring it to SCREEN_RUN.
  game_init(g, "", START_BENCH | START_NO_SAVE);
  frame_info f = {1, 20260101};
  for (int i = 0; i < 5; i++) game_step(g, &f, 0);
  ASSERT_EQ(g->screen, (u32)SCREEN_RUN);
  u32 level = g->level;
  // The huge xp must be stored as a finite value, and the next step may raise at most ten levels
  // from it.
  EXPECT_EQ(debug_query_set(g, "xp", 1e10f), 0);
  EXPECT_TRUE(std::isfinite(g->xp));
  game_step(g, &f, 0);
  EXPECT_GT(g->level, level);
  EXPECT_LE(g->level, level + 10);
}

}  // namespace
