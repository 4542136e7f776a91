/*
 * Tests three parts of the game record: the field table that maps names to 4-byte words of
 * game_state and reads them as f32, the seeding and draws of the random streams, and the table
 * that maps screen, overlay and rmode to a mode index with its name. Each test starts from a
 * record zeroed byte by byte, so no field left over from another test or constructor changes a
 * result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "game/game_state.h"

namespace {

// memset zeroes every byte, padding included, so each record starts the same whatever game_state's
// constructor sets.
std::unique_ptr<game_state> empty_record() {
  auto g = std::make_unique<game_state>();
  std::memset(g.get(), 0, sizeof *g);
  return g;
}

// Each row must name a 4-byte word inside game_state at a 4-aligned offset, and read back as the
// f32 of the value written in that row's type.
TEST(field_table, every_row_reads_the_word_it_names) {
  auto g = empty_record();
  std::set<std::string> seen;
  for (const field_row& r : field_table) {
    ASSERT_LE(r.offset + 4, sizeof(game_state)) << r.name;
    ASSERT_EQ(r.offset % 4, 0u) << r.name;
    unsigned char* p = (unsigned char*)g.get() + r.offset;
    // Write a value that is exact in every type, then read it back as f32.
    if (r.type == 'f') {
      f32 v = -1234.5f;
      std::memcpy(p, &v, 4);
      EXPECT_EQ(field_table_read(g.get(), &r), -1234.5f) << r.name;
    } else if (r.type == 'i') {
      i32 v = -77;
      std::memcpy(p, &v, 4);
      EXPECT_EQ(field_table_read(g.get(), &r), -77.0f) << r.name;
    } else {
      ASSERT_EQ(r.type, (u32)'u') << r.name;
      // 4000000000 is 15625000 x 256, and 15625000 fits in 24 bits, so the f32 holds it exactly.
      u32 v = 4000000000u;
      std::memcpy(p, &v, 4);
      EXPECT_EQ(field_table_read(g.get(), &r), 4000000000.0f) << r.name;
    }
    // Zeroed again so a later row naming the same word starts from zero.
    std::memset(p, 0, 4);
    seen.insert(r.name);
  }
  // 235 rows, two of them doubles of another name or another row.
  EXPECT_EQ(seen.size(), 234u);
}

// hp_base is a second name for the hp_max word; chests_dropped appears in two rows at one offset,
// and find returns the first of them.
TEST(field_table, lookups_and_doubles) {
  auto g = empty_record();
  g->hp_max = 150.0f;
  const field_row* hp_base = field_table_find("hp_base");
  ASSERT_NE(hp_base, nullptr);
  EXPECT_EQ(hp_base->offset, offsetof(game_state, hp_max));
  EXPECT_EQ(field_table_read(g.get(), hp_base), 150.0f);
  const field_row* cd = field_table_find("chests_dropped");
  ASSERT_NE(cd, nullptr);
  int first = -1, second = -1;
  for (int i = 0; i < FIELD_TABLE_ROWS; i++)
    if (std::strcmp(field_table[i].name, "chests_dropped") == 0) (first < 0 ? first : second) = i;
  EXPECT_EQ(cd, &field_table[first]);
  EXPECT_EQ(field_table[first].offset, field_table[second].offset);
  EXPECT_EQ(field_table_find("no_such_field"), nullptr);
  // A few rows whose places are fixed elsewhere.
  struct anchor {
    const char* name;
    u32 offset;
  };
  const anchor anchors[] = {{"run_tick", 980}, {"snap_serial", 1036}, {"title_msg", 708}, {"sav_version", 644},
                            {"meta_gold", 72},  {"dir_timer", 66616},  {"seed", 1132},    {"enemy_sel", 760}};
  for (const anchor& a : anchors) {
    const field_row* r = field_table_find(a.name);
    ASSERT_NE(r, nullptr) << a.name;
    EXPECT_EQ(r->offset, a.offset) << a.name;
  }
}

// For seeds 1 and 0xA5A5A5A5, dn_rng is the seed xor 0x5BD1E995 with bit 0 set; seed 0 takes other
// values in all three streams.
TEST(rng, seeding_and_draws) {
  struct seed_case {
    u32 seed, run_rng, spawn_rng, dn_rng;
  };
  const seed_case cases[] = {
      {0, 0x3B92DC1Cu, 0x9E3779B9u, 0xC5E6902Du},
      {1, 0xA5A5A5A4u, 1u, 0x5BD1E995u},
      // The one seed whose simulation stream would start at zero.
      {0xA5A5A5A5u, 0x9E3779B9u, 0xA5A5A5A5u, (0xA5A5A5A5u ^ 0x5BD1E995u) | 1u},
  };
  for (const seed_case& c : cases) {
    auto g = empty_record();
    game_seed_streams(g.get(), c.seed);
    EXPECT_EQ(g->run_rng, c.run_rng) << c.seed;
    EXPECT_EQ(g->spawn_rng, c.spawn_rng) << c.seed;
    EXPECT_EQ(g->dn_rng, c.dn_rng) << c.seed;
  }
  u32 s = 1;
  EXPECT_EQ(rng_next(&s), 270369u);  // 1 ^ 1<<13 = 8193; ^ >>17 = 8193; ^ <<5 = 270369
  EXPECT_EQ(s, 270369u);
  s = 0x80000000u;
  // 0x80000000 << 13 is 0, and >> 17 gives 0x4000, so the state is 0x80004000 before the << 5
  // step.
  u32 x = rng_next(&s);
  EXPECT_EQ(x, 0x80004000u ^ (0x80004000u << 5));
  u32 a = 0x12345678u, b = 0x12345678u;
  u32 raw = rng_next(&a);
  // a, b and c start equal, so raw is the draw each makes: pick maps it to 0..9 as the top 32 bits
  // of raw x 10, float to its top 24 bits over 2^24.
  EXPECT_EQ(rng_pick(&b, 10), (u32)(((uint64_t)raw * 10) >> 32));
  u32 c = 0x12345678u;
  EXPECT_EQ(rng_float(&c), (f32)(raw >> 8) / 16777216.0f);
}

// Screen 0 is 0 whatever follows; on screen 1, overlays 1, 2 and 3 give 2, 3 and 12 before rmode
// is looked at, and rmodes 1..5 give 4..8 with any other rmode giving 1. Screens 2..7 give 9..14,
// and screens 8 and 99 fall through to the run mapping.
TEST(screen_model, mode_index_table) {
  struct mode_case {
    u32 screen, overlay, rmode, index;
  };
  const mode_case cases[] = {
      {0, 0, 0, 0},  {0, 3, 2, 0},  {1, 0, 0, 1},  {1, 1, 0, 2},  {1, 2, 5, 3},   {1, 3, 0, 12}, {1, 0, 1, 4},
      {1, 0, 2, 5},  {1, 0, 3, 6},  {1, 0, 4, 7},  {1, 0, 5, 8},  {1, 0, 6, 1},   {1, 0, 99, 1}, {2, 0, 0, 9},
      {3, 1, 0, 10}, {4, 0, 0, 11}, {5, 0, 0, 12}, {6, 0, 0, 13}, {7, 0, 0, 14}, {8, 0, 2, 5},  {99, 1, 0, 2},
  };
  for (const mode_case& c : cases) {
    auto g = empty_record();
    g->screen = c.screen;
    g->overlay = c.overlay;
    g->rmode = c.rmode;
    EXPECT_EQ(game_mode_index(g.get()), c.index) << c.screen << "/" << c.overlay << "/" << c.rmode;
  }
  EXPECT_STREQ(game_mode_names[12], "OPTIONS");
  EXPECT_STREQ(game_mode_names[14], "ACHIEVEMENTS");
}

}  // namespace
