// The benchmark as the program runs it: separate processes on a fake sysfs
// tree. Slow (each run paces 600 frames at 60 Hz), so the runs of one test
// go side by side.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/temp_dir.h"

namespace {

// The path is relative and is placed under each process's own temp dir.
const char* const cpufreq_dir = "sys/devices/system/cpu/cpu0/cpufreq/";

// A cpufreq tree with one policy running ondemand at 1.2 GHz.
void make_sysfs(const temp_dir& d) {
  const char* files[][2] = {
      {"scaling_governor", "ondemand\n"},       {"scaling_min_freq", "400000\n"},
      {"scaling_max_freq", "1200000\n"},        {"scaling_available_governors", "ondemand performance\n"},
      {"scaling_cur_freq", "1200000\n"},
  };
  // Writes the files into the temp dir, whose path start hands to the child through KV_SYSFS_ROOT.
  for (auto& f : files) write_text(d.at(std::string(cpufreq_dir) + f[0]), f[1]);
}

std::string read_all(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  // A missing file returns a marker text, so a comparison that fails shows a readable value.
  if (!f) return "<missing>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// Each process owns its temp dir, so runs going side by side share no sysfs tree or output file.
// status stays -1 until finish has waited.
struct bench_process {
  temp_dir dir;
  pid_t pid = -1;
  int status = -1;
  std::string out;
  std::string out_path() const { return dir.at("out.txt"); }
};

// Starts kolvarine --bench with the words after it, on its own sysfs tree,
// with standard output to a file.
void start(bench_process* p, const std::vector<std::string>& words) {
  make_sysfs(p->dir);
  std::vector<std::string> w = {KV_GAME_BINARY, "--bench"};
  w.insert(w.end(), words.begin(), words.end());
  // The output path and root are built before fork, so the child only uses strings already in its
  // copy of memory.
  std::string out = p->out_path(), root = p->dir.path;
  p->pid = fork();
  if (p->pid == 0) {
    FILE* f = freopen(out.c_str(), "wb", stdout);
    // Exit codes 126 (output file not opened) and 127 (execv failed) make the parent's exit-status
    // check fail.
    if (!f) _exit(126);
    freopen("/dev/null", "wb", stderr);
    setenv("KV_SYSFS_ROOT", root.c_str(), 1);
    std::vector<char*> argv;
    // execv takes non-const char*; data() on a non-const std::string gives one.
    for (auto& s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

void finish(bench_process* p) {
  // ASSERT_GT may only be used in a function returning void, which is why finish returns nothing.
  ASSERT_GT(p->pid, 0);
  waitpid(p->pid, &p->status, 0);
  p->out = read_all(p->out_path());
}

std::string line_of(const std::string& text, const std::string& start) {
  // A match must be at offset 0 or right after a newline, so a mid-line occurrence never counts.
  // In the second case p points at the newline, and the next step moves past it.
  size_t p = text.compare(0, start.size(), start) == 0 ? 0 : text.find("\n" + start);
  if (p == std::string::npos) return "<missing>";
  if (p > 0) p++;
  // If no newline follows, find gives npos and substr takes the rest of the text.
  return text.substr(p, text.find('\n', p) - p);
}

// The report's lines, in order, each once.
void expect_report_shape(const std::string& out) {
  const char* const starts[] = {
      "bench logic slowest frames: ", "bench render slowest frames: ", "bench frames ", "bench ns_per_op ",
      "bench logic avg ", "bench state hash after ", "bench run hash ", "bench cpu clock during frames ",
      "bench cpu boost ", "exiting after ",
  };
  // Each search starts after the previous match, so the lines must appear in this order. The
  // leading newline means none of them may be the first line of output.
  size_t at = 0;
  for (const char* s : starts) {
    size_t p = out.find(std::string("\n") + s, at);
    ASSERT_NE(p, std::string::npos) << s;
    at = p + 1;
  }
}

TEST(bench_process, same_options_give_the_same_hashes_and_another_night_others) {
  // All three start before any is waited for, so their paced 600-frame runs overlap.
  bench_process a, b, c;
  start(&a, {"--boost"});
  start(&b, {"--boost"});
  start(&c, {"--night", "3"});
  finish(&a);
  finish(&b);
  finish(&c);
  for (bench_process* p : {&a, &b, &c}) {
    ASSERT_TRUE(WIFEXITED(p->status) && WEXITSTATUS(p->status) == 0) << p->out;
    expect_report_shape(p->out);
    // The first 17 characters are "bench frames 600 ", which shows that all 600 frames ran.
    EXPECT_EQ(line_of(p->out, "bench frames ").substr(0, 17), "bench frames 600 ");
    EXPECT_NE(p->out.find("bench cpu clock during frames avg 1200 MHz min 1200 MHz; "), std::string::npos);
    EXPECT_NE(p->out.find("to fb 0.000 ms (shake+flash 0.000)"), std::string::npos);
  }
  // Same options give identical hashes, while night 3 must give different ones.
  EXPECT_EQ(line_of(a.out, "bench state hash"), line_of(b.out, "bench state hash"));
  EXPECT_EQ(line_of(a.out, "bench run hash"), line_of(b.out, "bench run hash"));
  EXPECT_NE(line_of(a.out, "bench state hash"), line_of(c.out, "bench state hash"));
  EXPECT_NE(line_of(a.out, "bench run hash"), line_of(c.out, "bench run hash"));

  EXPECT_EQ(line_of(a.out, "kolvarine "), "kolvarine v1.0.1 build 2796338494 sat_add8 uqadd8 --bench --boost");
  EXPECT_EQ(line_of(a.out, "bench cpu boost"),
            "bench cpu boost on: performance governor for the run (governor at start ondemand, min 400000), "
            "restored at exit; failures 0");
  EXPECT_EQ(line_of(c.out, "bench cpu boost"),
            "bench cpu boost off: governor ondemand, min 400000 (as found; --boost for CPU BOOST)");
  // The boost is undone at exit.
  EXPECT_EQ(read_all(a.dir.at(std::string(cpufreq_dir) + "scaling_governor")), "ondemand\n");
  EXPECT_EQ(read_all(a.dir.at(std::string(cpufreq_dir) + "scaling_min_freq")), "400000\n");
}

TEST(bench_process, a_stop_signal_mid_run_still_reports_and_exits_0) {
  bench_process p;
  start(&p, {});
  // Wait for the frames to start, then let some run.
  for (int i = 0; i < 2400 && read_all(p.out_path()).find("audio: Offline benchmark") == std::string::npos; i++)
    usleep(50000);
  usleep(1500000);
  kill(p.pid, SIGTERM);
  finish(&p);
  ASSERT_TRUE(WIFEXITED(p.status)) << p.out;
  EXPECT_EQ(WEXITSTATUS(p.status), 0);
  expect_report_shape(p.out);
  std::string frames = line_of(p.out, "bench frames ");
  // Skips the 13 characters of "bench frames " to read the frame count.
  int n = std::atoi(frames.c_str() + 13);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 600);
  // The state hash must be reported after exactly as many ticks as frames ran.
  EXPECT_NE(p.out.find("bench state hash after " + std::to_string(n) + " ticks "), std::string::npos);
}

}  // namespace
