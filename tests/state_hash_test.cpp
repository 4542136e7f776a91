#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/state_hash.h"

namespace {

// A plain FNV-1a 64 over n copies of one byte value, kept apart from the
// hash code on purpose.
u64 plain_fnv(u64 h, const u8* p, size_t n) {
  for (size_t i = 0; i < n; i++) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

std::unique_ptr<game_state> zeroed_record() { return std::make_unique<game_state>(); }

bool in_job_timer(size_t i) {
  for (size_t at : {66768u, 66808u, 66848u, 66888u})
    if (i >= at && i < at + 4) return true;
  return false;
}

// The main passes alone, written out byte by byte.
u64 main_pass_state(const game_state* g) {
  const u8* b = (const u8*)g;
  u64 h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < 296; i++) h = plain_fnv(h, b + i, 1);
  for (size_t i = 620; i <= 88235; i++)
    if (!in_job_timer(i)) h = plain_fnv(h, b + i, 1);
  return h;
}
u64 main_pass_run(const game_state* g) {
  const u8* b = (const u8*)g;
  const u8 zero = 0;
  u64 h = 0xCBF29CE484222325ull;
  for (size_t i = 980; i <= 88235; i++) {
    if (in_job_timer(i)) continue;
    h = plain_fnv(h, (i >= 1036 && i < 1040) ? &zero : b + i, 1);
  }
  return h;
}

}  // namespace

TEST(state_hash, zero_record_golden) {
  auto g = zeroed_record();
  std::vector<u8> zeros(87896, 0);
  u64 state = plain_fnv(0xCBF29CE484222325ull, zeros.data(), 87896);
  u64 run = plain_fnv(0xCBF29CE484222325ull, zeros.data(), 87240);
  EXPECT_EQ(state, 0x3a7182680264b405ull);
  EXPECT_EQ(run, 0x61de40402aa058c5ull);
  EXPECT_EQ(bench_state_hash(g.get()), state);
  EXPECT_EQ(bench_run_hash(g.get()), run);
}

// Late stretches left zero add nothing: the value is the main pass alone,
// whatever the main pass holds.
TEST(state_hash, zero_late_stretches_equal_main_pass) {
  auto g = zeroed_record();
  u8* b = (u8*)g.get();
  u32 s = 12345;
  for (size_t i = 0; i < 296; i++) b[i] = (u8)rng_next(&s);
  for (size_t i = 620; i <= 88235; i++)
    if (!in_job_timer(i)) b[i] = (u8)rng_next(&s);
  // ng_plus (604) lies outside the main pass; keep it and its neighbours zero.
  g->no_nova_clear = (g->cleared && g->novas == 0) ? 1u : 0u;
  EXPECT_EQ(bench_state_hash(g.get()), main_pass_state(g.get()));
  EXPECT_EQ(bench_run_hash(g.get()), main_pass_run(g.get()));
}

TEST(state_hash, one_byte_at_each_range_edge) {
  struct edge {
    size_t at;
    bool state, run;
  };
  const edge edges[] = {
      {0, true, false},      {295, true, false},    {296, true, false},    {423, true, false},
      {424, true, false},    {551, true, false},    {552, true, false},    {560, true, false},
      {568, true, false},    {576, true, false},    {591, true, false},    {592, true, false},
      {604, true, true},     {620, true, false},    {88235, true, true},   {88236, true, true},
      {168003, true, true},  {66768, true, true},   {66891, true, true},   {66767, true, true},
      {1036, true, false},   {612, true, false},    {979, true, false},    {980, true, true},
  };
  auto zero = zeroed_record();
  u64 s0 = bench_state_hash(zero.get());
  u64 r0 = bench_run_hash(zero.get());
  for (const edge& e : edges) {
    auto g = zeroed_record();
    ((u8*)g.get())[e.at] = 1;
    EXPECT_EQ(bench_state_hash(g.get()) != s0, e.state) << "byte " << e.at;
    EXPECT_EQ(bench_run_hash(g.get()) != r0, e.run) << "byte " << e.at;
  }
}

// Two stretches that are each hashed only when set must not be able to
// stand in for each other: the same byte value in different places differs.
TEST(state_hash, late_stretches_keep_their_place) {
  auto a = zeroed_record();
  auto b = zeroed_record();
  ((u8*)a.get())[424] = 1;
  ((u8*)b.get())[576] = 1;
  EXPECT_NE(bench_state_hash(a.get()), bench_state_hash(b.get()));
  auto c = zeroed_record();
  auto d = zeroed_record();
  ((u8*)c.get())[66768] = 1;
  ((u8*)d.get())[88236] = 1;
  EXPECT_NE(bench_run_hash(c.get()), bench_run_hash(d.get()));
}

TEST(state_hash, run_serial_ignored_by_run_hash) {
  auto a = zeroed_record();
  auto b = zeroed_record();
  a->x = 12.5f;
  b->x = 12.5f;
  a->snap.snap_serial = 7;
  b->snap.snap_serial = 9000;
  EXPECT_EQ(bench_run_hash(a.get()), bench_run_hash(b.get()));
  EXPECT_NE(bench_state_hash(a.get()), bench_state_hash(b.get()));
}

// A cleared night without a NOVA expects no_nova_clear 1: only a value that
// differs from that expectation is hashed.
TEST(state_hash, no_nova_clear_hashed_only_when_unexpected) {
  auto base = zeroed_record();
  base->cleared = 1;
  base->no_nova_clear = 1;
  auto zero_flag = zeroed_record();
  zero_flag->cleared = 1;
  u64 expected = bench_state_hash(base.get());
  // Same main pass, stretch 612..619 not hashed: differs only by the step-1
  // bytes, so compare against the main pass of base.
  EXPECT_EQ(expected, main_pass_state(base.get()));
  EXPECT_NE(bench_state_hash(zero_flag.get()), main_pass_state(zero_flag.get()));
}
