// The input recorder and last_run.rec: spans and their limits, the ticks
// game_step records, the record's exact text, reading it back tick by tick,
// the reader's refusals, and the write under a kill or an error.
// Sections: the recorder - what game_step records - the record file - the
// reader - faults during the write.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "platform/os_seam.h"
#include "progress/input_log.h"
#include "progress/run_record.h"
#include "progress/run_save.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Zeroed in full first, padding included, because the record writes the snapshot as hex and
// read_back compares it bytewise. The snap line then shows 00000002, 00000001 and 001fffff, later
// 0000000c for serial 12, and the 0, 1, 2 pattern of power.
run_snapshot snapshot_of(u32 serial) {
  run_snapshot s;
  std::memset(&s, 0, sizeof s);
  s.light = 2;
  s.quick = 1;
  s.pool = 0x1FFFFF;
  s.snap_serial = serial;
  for (u32 i = 0; i < 18; i++) s.power[i] = i % 3;
  return s;
}

// Copies the recorder's first count spans, so later recording leaves the copy as it was.
std::vector<input_span> spans_now() {
  const input_recorder* r = input_recorder_get();
  return std::vector<input_span>(r->spans, r->spans + r->count);
}

// ---- The recorder ------------------------------------------------------------------

TEST(input_recorder, identical_ticks_share_a_span_of_at_most_65535) {
  // 70,000 identical ticks: the first span stops at 65535, the most its count holds, and the rest
  // form a second span of 70,000 - 65,535 = 4,465.
  run_snapshot s = snapshot_of(3);
  input_recorder_start(1, &s, 0, 0);
  for (u32 i = 0; i < 70000; i++) record_input(0x0011, 0x0010);
  std::vector<input_span> v = spans_now();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].ticks, 65535);
  EXPECT_EQ(v[1].ticks, 4465);
  EXPECT_EQ(v[1].held, 0x0011);

  // Another pressed mask under the same held mask starts a span; bit 15 of a
  // recorded mask never reaches the list, so no tick reads as a marker.
  input_recorder_start(1, &s, 0, 0);
  // Trace: (1,1) is span 0. (1,0), then (0x8001,0) read as the same (1,0) once bit 15 is dropped,
  // so span 1 has 2 ticks. (0x8000,0x8000) becomes (0,0) as span 2, and the marker is span 3.
  record_input(0x0001, 0x0001);
  record_input(0x0001, 0x0000);
  record_input(0x8001, 0x0000);
  record_input(0x8000, 0x8000);
  record_resume_marker();
  v = spans_now();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1].ticks, 2);
  EXPECT_EQ(v[2].held, 0);
  EXPECT_EQ(v[2].pressed, 0);
  EXPECT_FALSE(input_span_is_marker(v[2]));
  EXPECT_TRUE(input_span_is_marker(v[3]));
}

// A full list of 65,536 spans stops recording for the rest of the run; the
// last span may still grow, and a restored full list is full again.
TEST(input_recorder, a_full_list_overflows) {
  run_snapshot s = snapshot_of(3);
  input_recorder_start(1, &s, 0, 0);
  // Alternating masks make each tick its own span, so exactly INPUT_SPANS_MAX ticks fill the list;
  // the last, at i = 65535, is (1, 0).
  for (u32 i = 0; i < INPUT_SPANS_MAX; i++) record_input((u16)(i & 1), 0);
  EXPECT_EQ(input_record_count(), 65536u);
  EXPECT_EQ(input_recorder_get()->overflow, 0);
  record_input(1, 0);  // the same masks as the last span: it grows
  EXPECT_EQ(input_recorder_get()->spans[65535].ticks, 2);
  // New masks with no room set overflow. After that, neither a tick matching the last span nor a
  // resume marker changes anything, so its count stays 2.
  record_input(0, 0);
  EXPECT_EQ(input_recorder_get()->overflow, 1);
  record_input(1, 0);
  record_resume_marker();
  EXPECT_EQ(input_record_count(), 65536u);
  EXPECT_EQ(input_recorder_get()->spans[65535].ticks, 2);

  std::vector<input_span> full = spans_now();
  // Restoring the full list of 65,536 spans sets overflow again; restoring only 100 of them clears
  // it.
  input_recorder_restore(9, &s, 1, 0, full.data(), (u32)full.size());
  EXPECT_EQ(input_recorder_get()->overflow, 1);
  input_recorder_restore(9, &s, 1, 0, full.data(), 100);
  EXPECT_EQ(input_recorder_get()->overflow, 0);
  u32 n = INPUT_SPANS_MAX;
  // A list already at INPUT_SPANS_MAX refuses any append with -1.
  EXPECT_EQ(input_log_append(full.data(), &n, 7, 7), -1);
}

// ---- What game_step records ------------------------------------------------------------

// Every run tick without an overlay is recorded, in whatever mode, but for
// RESULTS; a continued run's READY leaves the resume marker.
TEST(input_recorder, game_step_records_run_ticks_but_results) {
  auto g = std::make_unique<game_state>();
  game_init(g.get(), nullptr, START_NO_SAVE);
  start_run_from_charsel(g.get(), 99, 0, 0, 0);
  g->god = 1;
  frame_info f = {1, 0};
  // step sends one tick; keys in pressed are also held, since key_word gets down | pressed as the
  // held mask.
  auto step = [&](u32 pressed, u32 down = 0) {
    game_step(g.get(), &f, key_word((key_mask)(down | pressed), (key_mask)pressed));
  };
  // Starting the run records nothing by itself.
  EXPECT_EQ(input_record_count(), 0u);
  step(0, KEY_BIT_RIGHT);
  step(0, KEY_BIT_RIGHT);
  EXPECT_EQ(spans_now().back().ticks, 2);
  step(KEY_BIT_START);  // PAUSED: the START tick itself opens the overlay
  // n is taken after the START tick that opens PAUSED, so the closing START and READY's 59 idle
  // ticks must add nothing.
  u32 n = input_record_count();
  step(KEY_BIT_START);  // READY
  for (int i = 0; i < 59; i++) step(0);
  EXPECT_EQ(input_record_count(), n);  // nothing while an overlay shows
  // The 60th READY tick is recorded after the resume marker, so the second-last span is the marker
  // and the last is a new one-tick span.
  step(0);                             // READY's last tick goes on as a run tick
  std::vector<input_span> v = spans_now();
  ASSERT_GE(v.size(), 2u);
  EXPECT_TRUE(input_span_is_marker(v[v.size() - 2]));
  EXPECT_EQ(v.back().ticks, 1);

  g->rmode = RMODE_LEVELUP;
  g->rmode_tick = 0;
  g->offer_n = 3;
  n = input_record_count();
  // DOWN differs from the last masks, so this forced level-up tick opens exactly one new span.
  step(KEY_BIT_DOWN);
  EXPECT_EQ(input_record_count(), n + 1);  // a level-up page's ticks count
  g->rmode = RMODE_RESULTS;
  g->rmode_tick = 0;
  n = input_record_count();
  u16 last = spans_now().back().ticks;
  // On RESULTS, neither the count nor the last span's ticks move over two steps, one idle and one
  // with L2.
  step(0);
  step(KEY_BIT_L2);
  EXPECT_EQ(input_record_count(), n);
  EXPECT_EQ(spans_now().back().ticks, last);
}

// ---- The record file -------------------------------------------------------------------

struct record_fixture {
  temp_dir d;
  run_snapshot snap = snapshot_of(12);
  // Points run saves at a fresh temp dir. write() uses an empty state, since the record's content
  // comes from the recorder. It keeps stdout quiet but shows it on failure, and returns the file's
  // text.
  record_fixture() { run_save_init(d.path.c_str()); }
  std::string write() {
    auto g = std::make_unique<game_state>();
    CaptureStdout();
    int rc = write_run_record(g.get());
    std::string out = GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    return read_text(d.at("last_run.rec"));
  }
};

TEST(run_record, text_is_exact) {
  record_fixture f;
  // Seed 0xBEEF prints as 0000beef; night 2 and ng_plus 3 get lines; serial 12 comes from the
  // snapshot. Spans (8,8)x1 and (8,0)x2 give 3 ticks before both markers, so resume 3 twice.
  // (2010,2010) makes 4 before the last marker, so resume 4 and ticks 4. Markers get no span
  // lines.
  input_recorder_start(0xBEEF, &f.snap, 2, 3);
  record_input(0x0008, 0x0008);
  record_input(0x0008, 0x0000);
  record_input(0x0008, 0x0000);
  record_resume_marker();
  record_resume_marker();
  record_input(0x2010, 0x2010);
  record_resume_marker();
  EXPECT_EQ(f.write(),
            "KOLVARINE-REC 1\n"
            "build 2796338494\n"
            "seed 0000beef\n"
            "serial 12\n"
            "snap 0000000200000001001fffff0000000000000000000000000000000000000000"
            "0000000c00000000000000000000000100000002000000000000000100000002"
            "0000000000000001000000020000000000000001000000020000000000000001"
            "00000002000000000000000100000002\n"
            "night 2\n"
            "ng_plus 3\n"
            "resume 3\n"
            "resume 3\n"
            "resume 4\n"
            "ticks 4\n"
            "1 0008 0008\n"
            "2 0008 0000\n"
            "1 2010 2010\n"
            "end\n");
  // A finished write leaves no temporary file behind.
  EXPECT_FALSE(exists(f.d.at("last_run.tmp")));

  // Night 0 and no NEW GAME + leave their lines out; an overflowed recorder
  // says so.
  input_recorder_start(1, &f.snap, 0, 0);
  // i <= INPUT_SPANS_MAX gives one alternating tick more than fits, so the recorder overflows and
  // the text says ticks 65536 and truncated 1 before the span lines.
  for (u32 i = 0; i <= INPUT_SPANS_MAX; i++) record_input((u16)(i & 1), 0);
  std::string text = f.write();
  EXPECT_EQ(text.find("night"), std::string::npos);
  EXPECT_EQ(text.find("ng_plus"), std::string::npos);
  EXPECT_NE(text.find("\nticks 65536\ntruncated 1\n1 0000 0000\n1 0001 0000\n"), std::string::npos);
}

// The most markers a list can hold (all but one span) all have their
// resume lines, and read back as marker ticks.
TEST(run_record, a_list_of_markers_fits_whole) {
  record_fixture f;
  input_recorder_start(1, &f.snap, 0, 0);
  // 4,000 equal ticks make one span, leaving room for exactly INPUT_SPANS_MAX - 1 markers, all
  // after tick 4000.
  for (u32 i = 0; i < 4000; i++) record_input(1, 0);
  for (u32 i = 0; i < INPUT_SPANS_MAX - 1; i++) record_resume_marker();
  std::string text = f.write();
  EXPECT_NE(text.find("\nresume 4000\nticks 4000\n4000 0001 0000\nend\n"), std::string::npos);
  EXPECT_EQ(text.find("truncated"), std::string::npos);
  u32 seed, night, ng;
  run_snapshot snap;
  // Static keeps these 70,000-entry buffers out of the stack frame.
  static u16 held[70000], pressed[70000];
  int n = read_run_record(f.d.at("last_run.rec").c_str(), &seed, &snap, &night, &ng, held, pressed, 70000);
  // Each marker reads back as one entry with both masks 0x8000, after the 4,000 ticks.
  EXPECT_EQ(n, 4000 + 65535);
  EXPECT_EQ(held[3999], 0x0001);
  EXPECT_EQ(held[4000], 0x8000);
  EXPECT_EQ(pressed[n - 1], 0x8000);
}

TEST(run_record, saving_off_writes_nothing) {
  temp_dir d;
  run_save_init(nullptr);
  auto g = std::make_unique<game_state>();
  EXPECT_EQ(write_run_record(g.get()), 0);
  EXPECT_FALSE(exists(d.at("last_run.rec")));
}

// Written and read back: every recorded tick's masks in order, with a marker
// tick at each resume point (several at one point, and after the last tick).
TEST(run_record, read_back_tick_by_tick) {
  record_fixture f;
  input_recorder_start(0x12345678, &f.snap, 4, 7);
  std::vector<u16> want_held, want_pressed;
  // x seeds rng_next, which picks the ticks whose held mask is also pressed; held steps through 0
  // to 4, changing every 37 ticks.
  u32 x = 99;
  for (u32 t = 0; t < 3000; t++) {
    // Markers at t 0, two at 1200 and one at 2999 go in before that tick's input, and one more
    // follows the last tick; the expected arrays get a 0x8000 pair at each.
    if (t == 0 || t == 1200 || t == 2999) {
      record_resume_marker();
      want_held.push_back(0x8000);
      want_pressed.push_back(0x8000);
    }
    if (t == 1200) {
      record_resume_marker();
      want_held.push_back(0x8000);
      want_pressed.push_back(0x8000);
    }
    u16 held = (u16)((t / 37) % 5), pressed = (u16)((rng_next(&x) & 7) == 0 ? held : 0);
    record_input(held, pressed);
    want_held.push_back(held);
    want_pressed.push_back(pressed);
  }
  record_resume_marker();
  want_held.push_back(0x8000);
  want_pressed.push_back(0x8000);
  f.write();

  u32 seed = 0, night = 0, ng = 0;
  run_snapshot snap;
  // 4,000 entries hold the 3,000 ticks and 5 markers with room to spare.
  std::vector<u16> held(4000), pressed(4000);
  int n = read_run_record(f.d.at("last_run.rec").c_str(), &seed, &snap, &night, &ng, held.data(), pressed.data(),
                          4000);
  ASSERT_EQ(n, (int)want_held.size());
  held.resize(n);
  pressed.resize(n);
  EXPECT_EQ(held, want_held);
  EXPECT_EQ(pressed, want_pressed);
  EXPECT_EQ(seed, 0x12345678u);
  EXPECT_EQ(std::memcmp(&snap, &f.snap, sizeof snap), 0);
  EXPECT_EQ(night, 4u);
  EXPECT_EQ(ng, 7u);
  // One entry short of room is refused, not cut.
  EXPECT_EQ(read_run_record(f.d.at("last_run.rec").c_str(), &seed, &snap, &night, &ng, held.data(), pressed.data(),
                            (u32)n - 1),
            -1);
}

// ---- The reader -----------------------------------------------------------------------------

const char good_head[] =
    "KOLVARINE-REC 1\nbuild 2796338494\nseed 0000beef\nserial 12\n"
    "snap 0000000200000001001fffff00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000\n";

// want is the number of entries read back, or -1 for a refused file. Blank lines, CR, tabs and
// doubled spaces are skipped, and reading stops at end. Resume 0, 0, 1 with one tick gives 4
// entries. A line of 2,047 bytes reads, while 2,048 is refused. good_head + 16 skips its 16-byte
// header line so another can be put in.
TEST(run_record, reader_accepts_and_refuses) {
  struct row {
    const char* what;
    std::string text;
    int want;  // entries, or -1
  } rows[] = {
      {"plain", std::string(good_head) + "ticks 3\n3 0001 0000\nend\n", 3},
      {"blank lines, CRLF and tabs", std::string("\n\r\n") + good_head + "ticks\t3\r\n\n3  0001\t0000\r\nend\r\n", 3},
      {"lines after end are not read", std::string(good_head) + "2 0001 0000\nend\ngarbage here\n", 2},
      {"night 7 reads as night 0", std::string(good_head) + "night 7\n1 0001 0000\nend\n", 1},
      {"unknown keys are accepted", std::string(good_head) + "build 5\ntruncated 1\nfuture 9\n1 0001 0000\nend\n", 1},
      {"resume points at one tick and after the last", std::string(good_head) + "resume 0\nresume 0\nresume 1\n1 0001 0000\nend\n",
       4},
      {"another version", std::string("KOLVARINE-REC 2\n") + (good_head + 16) + "end\n", -1},
      {"an extra token on the header", std::string("KOLVARINE-REC 1 x\n") + (good_head + 16) + "end\n", -1},
      {"the header in lower case", std::string("kolvarine-rec 1\n") + (good_head + 16) + "end\n", -1},
      {"no end", std::string(good_head) + "1 0001 0000\n", -1},
      {"no snap line", "KOLVARINE-REC 1\nseed 1\n1 0001 0000\nend\n", -1},
      {"snap of 223 digits", std::string("KOLVARINE-REC 1\nsnap ") + std::string(223, '0') + "\nend\n", -1},
      {"snap with a bad digit", std::string("KOLVARINE-REC 1\nsnap ") + std::string(223, '0') + "g\nend\n", -1},
      {"ng_plus 100", std::string(good_head) + "ng_plus 100\nend\n", -1},
      {"descending resume points", std::string(good_head) + "resume 5\nresume 4\nend\n", -1},
      {"a span of 0 ticks", std::string(good_head) + "0 0001 0000\nend\n", -1},
      {"a span of 65536 ticks", std::string(good_head) + "65536 0001 0000\nend\n", -1},
      {"a mask of 5 digits", std::string(good_head) + "1 00001 0000\nend\n", -1},
      {"a key with two values", std::string(good_head) + "seed 1 2\nend\n", -1},
      {"a value of 11 digits", std::string(good_head) + "serial 00000000001\nend\n", -1},
      {"a line of 2048 bytes", std::string(good_head) + std::string(2048, ' ') + "\nend\n", -1},
      {"a line of 2047 bytes", std::string(good_head) + std::string(2047, ' ') + "\nend\n", 0},
  };
  // Each row overwrites the same file; 16 entries are enough for every row that reads.
  temp_dir d;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_text(d.at("rec"), r.text);
    u32 seed, night, ng;
    run_snapshot snap;
    u16 held[16], pressed[16];
    EXPECT_EQ(read_run_record(d.at("rec").c_str(), &seed, &snap, &night, &ng, held, pressed, 16), r.want);
  }
  u32 seed;
  run_snapshot snap;
  u16 held[1], pressed[1];
  // A missing file is refused with -1.
  EXPECT_EQ(read_run_record(d.at("missing").c_str(), &seed, &snap, &seed, &seed, held, pressed, 1), -1);
}

// Spans beyond 65,536 and other lines go to the caller's callback.
TEST(run_record, generic_reader_passes_other_lines_on) {
  temp_dir d;
  std::string text = "MY-KIND 3\n";
  // One span line more than INPUT_SPANS_MAX, then a line of another kind.
  for (u32 i = 0; i < INPUT_SPANS_MAX + 1; i++) text += "2 0001 0002\n";
  text += "extra line here\nend\n";
  write_text(d.at("f"), text);
  static input_span spans[INPUT_SPANS_MAX];
  struct seen_t {
    int lines = 0;
    int last_n = 0;
  } seen;
  u32 count = 0, ticks = 0;
  // Gets each passed-on line's tokens and returns 0 to accept it; here it accepts lines starting
  // with 2 or extra.
  auto cb = [](void* ctx, char** tok, int n) {
    seen_t* s = (seen_t*)ctx;
    s->lines++;
    s->last_n = n;
    return std::strcmp(tok[0], "2") == 0 || std::strcmp(tok[0], "extra") == 0 ? 0 : 1;
  };
  // The first 65,536 span lines fill spans at 2 ticks each, 131,072 in all. The 65,537th span line
  // and the extra line go to the callback, 2 lines, the last with 3 tokens.
  EXPECT_EQ(input_record_read(d.at("f").c_str(), "MY-KIND 3", cb, &seen, spans, &count, &ticks), 0);
  EXPECT_EQ(count, 65536u);
  EXPECT_EQ(ticks, 2u * 65536u);
  EXPECT_EQ(seen.lines, 2);
  EXPECT_EQ(seen.last_n, 3);
  // With no callback the same file is refused.
  EXPECT_EQ(input_record_read(d.at("f").c_str(), "MY-KIND 3", nullptr, nullptr, spans, &count, &ticks), -1);
}

// ---- Faults during the write ---------------------------------------------------------------

struct write_case {
  temp_dir d;
  std::string old_text = "old record\n";
  std::string new_text;
  int rc = 0;
};

// Setup before each faulted write: the old record in place and no temporary file.
void lay_old(void* p) {
  write_case* c = (write_case*)p;
  write_text(c->d.at("last_run.rec"), c->old_text);
  unlink(c->d.at("last_run.tmp").c_str());
}
// One write from an empty state; rc keeps its result for the check and the output is swallowed.
void write_new(void* p) {
  write_case* c = (write_case*)p;
  auto g = std::make_unique<game_state>();
  CaptureStdout();
  c->rc = write_run_record(g.get());
  GetCapturedStdout();
}

TEST(run_record, a_kill_or_an_error_leaves_the_old_record_or_the_new) {
  auto c = std::make_unique<write_case>();
  run_save_init(c->d.path.c_str());
  run_snapshot s = snapshot_of(4);
  input_recorder_start(5, &s, 0, 0);
  // 30,000 changing masks give 30,000 span lines, a record over 131,072 bytes.
  for (u32 i = 0; i < 30000; i++) record_input((u16)i, 0);  // more than one write's worth
  write_new(c.get());
  c->new_text = read_text(c->d.at("last_run.rec"));
  ASSERT_GT(c->new_text.size(), 65536u * 2);

  // The write is killed before each of its calls in turn, and the check must then find the old
  // record or the whole new one. The killed action first sends stdout to /dev/null. More than 4
  // kill points must be tried.
  file_fault_plan kill = {lay_old, [](void* p) {
                            if (!std::freopen("/dev/null", "w", stdout)) return;
                            write_new(p);
                          },
                          [](void* p, unsigned n, int) {
                            write_case* c = (write_case*)p;
                            std::string now = read_text(c->d.at("last_run.rec"));
                            EXPECT_TRUE(now == c->old_text || now == c->new_text) << "killed before call " << n;
                          },
                          c.get(), FAULT_NONE, 0, 0};
  EXPECT_GT(file_fault_each_kill(&kill), 4);

  // Each file call in turn fails with ENOSPC, a short write or a zero write, the last two only on
  // write calls. On success the new text is there; on failure the fault was hit and the old text
  // remains. The temporary file never survives either way.
  for (unsigned action : {(unsigned)FAULT_ERRNO, (unsigned)FAULT_WRITE_SHORT, (unsigned)FAULT_WRITE_ZERO}) {
    file_fault_plan err = {lay_old, write_new,
                           [](void* p, unsigned n, int hit) {
                             write_case* c = (write_case*)p;
                             std::string now = read_text(c->d.at("last_run.rec"));
                             EXPECT_FALSE(exists(c->d.at("last_run.tmp")));
                             if (c->rc == 0) {
                               EXPECT_EQ(now, c->new_text);
                             } else {
                               EXPECT_TRUE(hit);
                               EXPECT_EQ(now, c->old_text) << "failed at call " << n;
                             }
                           },
                           c.get(), action, ENOSPC, action == FAULT_ERRNO ? 0u : 1u << FILE_CALL_WRITE};
    EXPECT_GT(file_fault_each_error(&err), 0);
  }

  // The failure is said once, with the failing call's error.
  file_fault f = {1, FAULT_ERRNO, EACCES, 1u << FILE_CALL_RENAME};
  lay_old(c.get());
  file_fault_arm(&f);
  auto g = std::make_unique<game_state>();
  CaptureStdout();
  EXPECT_EQ(write_run_record(g.get()), -1);
  std::string out = GetCapturedStdout();
  file_fault_disarm();
  EXPECT_EQ(out, std::string("save: cannot write last_run.rec: ") + std::strerror(EACCES) + "\n");
  EXPECT_EQ(read_text(c->d.at("last_run.rec")), c->old_text);
  EXPECT_FALSE(exists(c->d.at("last_run.tmp")));
}

}  // namespace
