// The benchmark's report as a pure function of the frames, its kernel
// timing, and the benchmark run in-process through the frame loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/bench.h"
#include "platform/cpufreq.h"
#include "platform/raster.h"
#include "tests/loop_harness.h"

namespace {

std::string report_of(const bench_stats& s, const char* boost_line = "boost\n") {
  static char text[4096];
  bench_report_extra x = {"drops", 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, boost_line};
  bench_report_write(&s, &x, text, sizeof text);
  return text;
}

std::string report_line(const std::string& text, const std::string& start) {
  size_t p = text.find(start);
  if (p == std::string::npos) return "<missing>";
  return text.substr(p, text.find('\n', p) - p);
}

bench_stats* fresh_stats() {
  static bench_stats s;
  bench_stats_reset(&s);
  return &s;
}

TEST(bench_report, six_hundred_frames_p99_is_element_594_of_the_sorted_times) {
  bench_stats* s = fresh_stats();
  // Render times 600 down to 1 ms (frame k takes 601 - k): sorted ascending,
  // element 594 is 595 ms; 591 frames take more than 9 ms. Logic times are all 1.0 but frame 7 (2.5 ms) and
  // frame 9 (exactly 2.0 ms, not over).
  for (int k = 1; k <= 600; k++) {
    float logic = k == 7 ? 2.5f : k == 9 ? 2.0f : 1.0f;
    bench_stats_add(s, 1000u * (u32)k + 500u, logic, (float)(601 - k), 0.5f, 1000);
  }
  std::string r = report_of(*s);
  EXPECT_EQ(report_line(r, "bench frames"),
            "bench frames 600 render avg 300.50 max 600.00 p99 595.00 ms ops avg 301k max 600k present avg 0.50 ms");
  EXPECT_EQ(report_line(r, "bench logic slowest"),
            "bench logic slowest frames: 7 (2.50 ms) 9 (2.00 ms) 1 (1.00 ms); frames over 2.0 ms: 1");
  EXPECT_EQ(report_line(r, "bench render slowest"),
            "bench render slowest frames: 1 (600.00 ms) 2 (599.00 ms) 3 (598.00 ms); frames over 9.0 ms: 591");
  EXPECT_EQ(report_line(r, "bench logic avg"), "bench logic avg 1.004 max 2.500 p99 1.000 ms (game_step + audio)");
  // (300.5 - 1.0) ms over 301000 ops.
  EXPECT_EQ(report_line(r, "bench ns_per_op"), "bench ns_per_op 995.02 (render_ms - 1.0) / ops; OPS_BUDGET 290000; drops");
  EXPECT_EQ(report_line(r, "bench state hash"), "bench state hash after 600 ticks 0123456789abcdef");
  EXPECT_EQ(report_line(r, "bench run hash"), "bench run hash fedcba9876543210");
  EXPECT_EQ(report_line(r, "bench cpu clock"),
            "bench cpu clock during frames avg 1000 MHz min 1000 MHz; render avg 300.50 Mcycles (= 300.50 ms at 1 GHz)");
  EXPECT_EQ(r.substr(r.size() - 6), "boost\n");
}

TEST(bench_report, few_frames_and_edge_values) {
  struct report_case {
    const char* name;
    int frames;
    float logic[3], render[3];
    u32 ops[3];
    int mhz[3];
    const char* expect_start;
    const char* expect_line;
  };
  const report_case cases[] = {
      // One frame: one slowest entry, p99 is that frame, no ops give 0 ns per op.
      {"one frame", 1, {3}, {12}, {0}, {800},
       "bench render slowest", "bench render slowest frames: 1 (12.00 ms); frames over 9.0 ms: 1"},
      {"no ops", 1, {3}, {12}, {0}, {800},
       "bench ns_per_op", "bench ns_per_op 0.00 (render_ms - 1.0) / ops; OPS_BUDGET 290000; drops"},
      {"one frame p99", 1, {3}, {12}, {0}, {800},
       "bench frames", "bench frames 1 render avg 12.00 max 12.00 p99 12.00 ms ops avg 0k max 0k present avg 0.00 ms"},
      // Two frames: two entries, ties keep the earlier frame first.
      {"tie", 2, {1.5f, 1.5f}, {1, 1}, {10, 10}, {800, 800},
       "bench logic slowest", "bench logic slowest frames: 1 (1.50 ms) 2 (1.50 ms); frames over 2.0 ms: 0"},
      // Three frames with different clocks: integer average and the lowest.
      {"clock", 3, {1, 1, 1}, {1, 2, 3}, {10, 10, 10}, {1000, 500, 1001},
       "bench cpu clock", "bench cpu clock during frames avg 833 MHz min 500 MHz; render avg 1.67 Mcycles (= 1.67 ms at 1 GHz)"},
      // Largest ops printed in whole thousands, truncated.
      {"ops", 2, {1, 1}, {1, 1}, {1999, 1001}, {0, 0},
       "bench frames", "bench frames 2 render avg 1.00 max 1.00 p99 1.00 ms ops avg 2k max 1k present avg 0.00 ms"},
  };
  for (const report_case& c : cases) {
    bench_stats* s = fresh_stats();
    for (int i = 0; i < c.frames; i++) bench_stats_add(s, c.ops[i], c.logic[i], c.render[i], 0, c.mhz[i]);
    EXPECT_EQ(report_line(report_of(*s), c.expect_start), c.expect_line) << c.name;
  }
  // No frame, no report; frames beyond 600 are not stored.
  bench_stats* s = fresh_stats();
  EXPECT_EQ(report_of(*s), "");
  for (int i = 0; i < 700; i++) bench_stats_add(s, 1, 1, 1, 0, 1);
  EXPECT_EQ(s->frames, 600);
}

TEST(bench_report, a_short_buffer_gets_a_cut_terminated_text) {
  bench_stats* s = fresh_stats();
  bench_stats_add(s, 1, 1, 1, 0, 1);
  char small[40];
  std::memset(small, 'X', sizeof small);
  bench_report_extra x = {"drops", 1, 2, "boost\n"};
  size_t n = bench_report_write(s, &x, small, sizeof small);
  EXPECT_EQ(n, sizeof small - 1);
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

TEST(bench_report, boost_lines) {
  static cpufreq_state cpu;
  char line[512];
  std::memset(&cpu, 0, sizeof cpu);
  bench_boost_line(&cpu, 1, line, sizeof line);
  EXPECT_STREQ(line, "bench cpu boost on: no cpufreq directory, the clock as found\n");
  bench_boost_line(&cpu, 0, line, sizeof line);
  EXPECT_STREQ(line, "bench cpu boost off: no cpufreq directory, the clock as found\n");

  cpu.policy_count = 1;
  std::strcpy(cpu.saved_governor[0], "ondemand");
  bench_boost_line(&cpu, 0, line, sizeof line);
  EXPECT_STREQ(line, "bench cpu boost off: governor ondemand, min - (as found; --boost for CPU BOOST)\n");
  std::strcpy(cpu.saved_min[0], "400000");
  struct boost_case {
    int changed;
    const char* what;
  };
  const boost_case cases[] = {
      {CPUFREQ_CHANGED_GOVERNOR, "performance governor"},
      {CPUFREQ_CHANGED_GOVERNOR | CPUFREQ_CHANGED_MIN, "performance governor"},
      {CPUFREQ_CHANGED_MIN, "min freq = max"},
      {0, "nothing changed"},
  };
  cpu.failure_count = 2;
  for (const boost_case& c : cases) {
    cpu.changed[0] = c.changed;
    bench_boost_line(&cpu, 1, line, sizeof line);
    EXPECT_EQ(std::string(line), std::string("bench cpu boost on: ") + c.what +
                                     " for the run (governor at start ondemand, min 400000), restored at exit; "
                                     "failures 2\n");
  }
}

u32 kernel_calls;
void counting_kernel(u32*, u32) { kernel_calls++; }
void drawing_kernel(u32*, u32) { raster_ops += 10; }

TEST(bench_kernel, time_kernel_units_and_no_units) {
  // Three repetitions; units from the scale, else from the ops counted.
  kernel_calls = 0;
  u32 units = 99;
  double ns = time_kernel(counting_kernel, 5, &units, 2.0);
  EXPECT_EQ(kernel_calls, 15u);
  EXPECT_EQ(units, 10u);
  EXPECT_GE(ns, 0.0);
  time_kernel(drawing_kernel, 7, &units, 0);
  EXPECT_EQ(units, 70u);
  // No units: 0 ns per unit, never inf or NaN.
  EXPECT_EQ(time_kernel(counting_kernel, 0, &units, 1.0), 0.0);
  EXPECT_EQ(units, 0u);
  EXPECT_EQ(time_kernel(counting_kernel, 4, &units, 0), 0.0);
  EXPECT_EQ(units, 0u);

  float v[] = {3.0f, -1.0f, 2.0f, 2.0f, 0.0f};
  std::qsort(v, 5, sizeof(float), float_compare);
  EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{-1.0f, 0.0f, 2.0f, 2.0f, 3.0f}));
}

TEST(bench_loop, without_a_framebuffer_present_is_zero_and_600_frames_run) {
  loop_harness h;
  h.cfg.no_fb = true;
  h.max_frames = 1000;
  loop_run(&h, {"--bench"});
  EXPECT_EQ(h.exit_status, 0);
  EXPECT_NE(h.out.find("to fb 0.000 ms (shake+flash 0.000)"), std::string::npos);
  EXPECT_NE(h.out.find("\nbench frames 600 render avg "), std::string::npos);
  EXPECT_NE(h.out.find("sat_add8 uqadd8 selftest ok\n"), std::string::npos);
  EXPECT_NE(h.out.find("sat_sub8 uqsub8 selftest ok\n"), std::string::npos);
  EXPECT_NE(h.out.find("bench kernels neon  round_rect sqrtf-vs-hypotf selftest ok  neon-vs-scalar glow/ring "
                       "selftest ok\n"),
            std::string::npos);
  EXPECT_NE(h.out.find("bench state hash after 600 ticks "), std::string::npos);
  // The report comes before the exit line.
  EXPECT_LT(h.out.find("bench run hash "), h.out.find("exiting after "));
}

TEST(bench_loop, menu_mid_run_still_reports_the_frames_made) {
  loop_harness h;
  h.events[50] = {{KEY_ESC, 1}};
  loop_run(&h, {"--bench", "--night", "2"});
  EXPECT_EQ(h.exit_status, 0);
  // MENU in frame 51 ends it before that frame's tick: 50 frames were made.
  EXPECT_NE(h.out.find("\nbench frames 50 render avg "), std::string::npos);
  EXPECT_NE(h.out.find("bench state hash after 50 ticks "), std::string::npos);
  // With a framebuffer the present into it was timed (the fake clock stands
  // still, so only the line's presence is checked).
  EXPECT_NE(h.out.find("present_rows to RAM "), std::string::npos);
}

}  // namespace
