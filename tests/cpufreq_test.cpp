/*
 * Exercises the cpufreq code against a fake sysfs tree built in a temporary directory, judging it
 * by the files it leaves behind and by the lines it prints to stdout. The tree is built first;
 * cpufreq_probe then reads it and records each policy directory; cpufreq_set_boost turns the boost
 * on and off, and cpufreq_restore retries a restore that failed. break_file runs between the probe
 * and the boost, so the probe sees good values and the later writes fail. The fatal-signal test
 * forks a child that boosts and then dies of a signal, and the parent checks that the files were
 * put back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>

#include "platform/cpufreq.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A nullptr field means that file is not written at all; every other value is written with a
// trailing newline.
struct policy_setup {
  const char* governor;   // nullptr: the file is missing
  const char* min;
  const char* max;
  const char* available;
};

// For example, cpu 1 gives <root>/sys/devices/system/cpu/cpu1/cpufreq.
std::string cpu_dir(const temp_dir& d, int cpu) {
  return d.at("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq");
}

// mkdir creates only the last directory, so its parent must already exist. Each value is written
// with a newline, so "600000" reads back as "600000\n".
void write_policy(const std::string& dir, const policy_setup& p) {
  mkdir(dir.c_str(), 0755);
  if (p.governor) write_text(dir + "/scaling_governor", std::string(p.governor) + "\n");
  if (p.min) write_text(dir + "/scaling_min_freq", std::string(p.min) + "\n");
  if (p.max) write_text(dir + "/scaling_max_freq", std::string(p.max) + "\n");
  if (p.available) write_text(dir + "/scaling_available_governors", std::string(p.available) + "\n");
}

// Shared: both cores link to one policy directory, as the kernel shows it.
void build_tree(const temp_dir& d, bool shared, int count, const policy_setup* setups) {
  // A shared tree ignores count: cpu0 and cpu1 are always made as symlinks to policy0, and only
  // setups[0] is written. The link target is resolved from the cpuN directory, so
  // "../cpufreq/policy0" lands on sys/devices/system/cpu/cpufreq/policy0.
  if (shared) {
    std::string policy = d.at("sys/devices/system/cpu/cpufreq/policy0");
    make_parents(policy + "/x");
    write_policy(policy, setups[0]);
    for (int cpu = 0; cpu < 2; cpu++) {
      make_parents(cpu_dir(d, cpu));
      symlink("../cpufreq/policy0", cpu_dir(d, cpu).c_str());
    }
    return;
  }
  // A count of 0 writes nothing, which gives the "no cpufreq at all" row.
  for (int cpu = 0; cpu < count; cpu++) {
    make_parents(cpu_dir(d, cpu) + "/x");
    write_policy(cpu_dir(d, cpu), setups[cpu]);
  }
}

// A file that reads fine at probe time but can no longer be written.
void break_file(const std::string& path) {
  // The file is replaced by a directory of the same name, so a later write fails with EISDIR,
  // which the restore test expects to see logged as "Is a directory".
  unlink(path.c_str());
  mkdir(path.c_str(), 0755);
}

int count_of(const std::string& text, const char* what) {
  int n = 0;
  // The search resumes at at + 1, so overlapping matches are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// "performance" starts at offset 64 (13+9+10+10+10+12 bytes of earlier words). A read that keeps
// only 63 bytes therefore never sees it.
const char* const long_list =
    "conservative ondemand userspace powersave schedutil interactive performance";

}  // namespace

TEST(cpufreq, boost_and_restore_table) {
  // Guards the premise of the "past byte 63" row.
  ASSERT_GT(strlen(long_list), 63u);
  // Each row is one scenario. want_changed holds the expected change bits for each policy, and the
  // two break fields name cpu0 policy files to turn into directories after the probe.
  struct row {
    const char* what;
    bool shared;
    int cpus;
    policy_setup setup[2];
    int policies;
    const char* break_after_probe;  // file of cpu0's policy turned into a directory
    const char* break_also;
    int want_result;
    int want_changed[2];
    const char* want_gov[2];  // after the boost; nullptr: not looked at
    const char* want_min[2];
    int want_cannot_lines;
  } rows[] = {
      {"shared policy, performance available", true, 2,
       {{"ondemand", "600000", "1200000", "ondemand performance powersave"}}, 1, nullptr, nullptr, 0,
       {CPUFREQ_CHANGED_GOVERNOR, 0}, {"performance\n"}, {"600000\n"}, 0},
      {"two policies", false, 2,
       {{"ondemand", "600000", "1200000", "performance ondemand"},
        {"powersave", "400000", "1000000", "powersave"}},
       2, nullptr, nullptr, 0, {CPUFREQ_CHANGED_GOVERNOR, CPUFREQ_CHANGED_MIN},
       {"performance\n", "powersave\n"}, {"600000\n", "1000000\n"}, 0},
      {"performance not available raises min to max", false, 1,
       {{"ondemand", "600000", "1200000", "ondemand powersave"}}, 1, nullptr, nullptr, 0,
       {CPUFREQ_CHANGED_MIN, 0}, {"ondemand\n"}, {"1200000\n"}, 0},
      {"performance only past byte 63 is not available", false, 1,
       {{"ondemand", "600000", "1200000", long_list}}, 1, nullptr, nullptr, 0,
       {CPUFREQ_CHANGED_MIN, 0}, {"ondemand\n"}, {"1200000\n"}, 0},
      {"performance as part of another word is not available", false, 1,
       {{"ondemand", "600000", "1200000", "performancex xperformance"}}, 1, nullptr, nullptr, 0,
       {CPUFREQ_CHANGED_MIN, 0}, {"ondemand\n"}, {"1200000\n"}, 0},
      {"min equal to max writes nothing", false, 1,
       {{"ondemand", "1200000", "1200000", "ondemand"}}, 1, nullptr, nullptr, 0, {0, 0},
       {"ondemand\n"}, {"1200000\n"}, 0},
      {"governor already performance is left alone", false, 1,
       {{"performance", "600000", "1200000", "performance"}}, 1, nullptr, nullptr, 0, {0, 0},
       {"performance\n"}, {"600000\n"}, 0},
      {"failed governor write falls back to min", false, 1,
       {{"ondemand", "600000", "1200000", "performance"}}, 1, "scaling_governor", nullptr, 0,
       {CPUFREQ_CHANGED_MIN, 0}, {nullptr}, {"1200000\n"}, 1},
      {"both writes fail, logged once", false, 1,
       {{"ondemand", "600000", "1200000", "performance"}}, 1, "scaling_governor", "scaling_min_freq",
       -1, {0, 0}, {nullptr}, {nullptr}, 1},
      {"unknown min fails", false, 1, {{"ondemand", nullptr, "1200000", "ondemand"}}, 1, nullptr,
       nullptr, -1, {0, 0}, {"ondemand\n"}, {nullptr}, 1},
      {"no cpufreq at all", false, 0, {}, 0, nullptr, nullptr, 0, {0, 0}, {nullptr}, {nullptr}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir d;
    mkdir(d.at("sys").c_str(), 0755);
    build_tree(d, r.shared, r.cpus, r.setup);
    // One object serves every row, so each row relies on cpufreq_probe overwriting what the
    // previous row left; in the last row, for example, policy_count must fall back to 0.
    static cpufreq_state s;
    CaptureStdout();
    cpufreq_probe(&s, d.path.c_str());
    std::string probe_text = GetCapturedStdout();
    ASSERT_EQ(s.policy_count, r.policies) << probe_text;
    // The path comes from what the probe recorded; it stays empty when no policy was found.
    std::string dir0 = r.policies ? std::string(s.policy_dir[0]) : "";
    if (r.break_after_probe) break_file(dir0 + "/" + r.break_after_probe);
    if (r.break_also) break_file(dir0 + "/" + r.break_also);

    CaptureStdout();
    EXPECT_EQ(cpufreq_set_boost(&s, 1), r.want_result);
    // Asking for the boost that is already set must return 0 without writing anything.
    EXPECT_EQ(cpufreq_set_boost(&s, 1), 0);  // unchanged wish does nothing
    std::string boost_text = GetCapturedStdout();
    // In the "both writes fail" row two writes fail, yet exactly one "cannot" line is expected.
    EXPECT_EQ(count_of(boost_text, "cpufreq: cannot "), r.want_cannot_lines) << boost_text;
    for (int p = 0; p < r.policies; p++) {
      EXPECT_EQ(s.changed[p], r.want_changed[p]) << "policy " << p;
      if (r.want_gov[p]) {
        EXPECT_EQ(read_text(std::string(s.policy_dir[p]) + "/scaling_governor"), r.want_gov[p]);
      }
      if (r.want_min[p]) {
        EXPECT_EQ(read_text(std::string(s.policy_dir[p]) + "/scaling_min_freq"), r.want_min[p]);
      }
    }

    // Turning the boost off returns 0 in every row, including those where the boost itself failed
    // and left no change bit behind.
    CaptureStdout();
    EXPECT_EQ(cpufreq_set_boost(&s, 0), 0);
    std::string off_text = GetCapturedStdout();
    int restored = 0;
    for (int p = 0; p < r.policies; p++) {
      EXPECT_EQ(s.changed[p], 0);
      // Each policy that had a change bit is expected to log exactly one "boost off" line when it
      // is restored.
      if (r.want_changed[p]) restored++;
      const policy_setup& sp = r.shared ? r.setup[0] : r.setup[p];
      std::string gov_path = std::string(s.policy_dir[p]) + "/scaling_governor";
      std::string min_path = std::string(s.policy_dir[p]) + "/scaling_min_freq";
      // A file broken after the probe is now a directory, so its contents are not checked.
      if (!(p == 0 && r.break_after_probe) && sp.governor) {
        EXPECT_EQ(read_text(gov_path), std::string(sp.governor) + "\n");
      }
      if (!(p == 0 && r.break_also) && sp.min) {
        EXPECT_EQ(read_text(min_path), std::string(sp.min) + "\n");
      }
    }
    EXPECT_EQ(count_of(off_text, "cpufreq: boost off: "), restored) << off_text;
    EXPECT_EQ(s.boost_on, 0);
  }
}

// A restore whose write fails must keep the policy's change bit, so that a later cpufreq_restore
// can finish the job once the file is writable again.
TEST(cpufreq, failed_restore_keeps_its_bit_and_retries) {
  temp_dir d;
  mkdir(d.at("sys").c_str(), 0755);
  policy_setup setup = {"ondemand", "600000", "1200000", "performance"};
  build_tree(d, false, 1, &setup);
  static cpufreq_state s;
  CaptureStdout();
  cpufreq_probe(&s, d.path.c_str());
  ASSERT_EQ(cpufreq_set_boost(&s, 1), 0);
  std::string gov = std::string(s.policy_dir[0]) + "/scaling_governor";
  // Breaking the file after a successful boost makes the write back of "ondemand" fail.
  break_file(gov);
  EXPECT_EQ(cpufreq_set_boost(&s, 0), -1);
  std::string text = GetCapturedStdout();
  EXPECT_NE(text.find("cpufreq: cannot restore " + std::string(s.policy_dir[0]) +
                      "/scaling_governor: Is a directory (further cpufreq failures are not logged)"),
            std::string::npos)
      << text;
  // No "boost off" line may appear when nothing was restored.
  EXPECT_EQ(text.find("boost off"), std::string::npos);
  EXPECT_EQ(s.changed[0], CPUFREQ_CHANGED_GOVERNOR);
  EXPECT_EQ(s.failure_count, 1);

  // The repaired file still holds "performance"; the retry is expected to write the saved
  // "ondemand" back into it.
  rmdir(gov.c_str());
  write_text(gov, "performance\n");
  CaptureStdout();
  cpufreq_restore(&s);
  text = GetCapturedStdout();
  EXPECT_EQ(s.changed[0], 0);
  EXPECT_EQ(read_text(gov), "ondemand\n");
  EXPECT_NE(text.find("cpufreq: boost off: " + std::string(s.policy_dir[0]) +
                      " restored (governor ondemand, min 600000)"),
            std::string::npos)
      << text;
}

// A 600-byte root is refused: root stays empty, no policies are found, and both boost calls do
// nothing and return 0.
TEST(cpufreq, root_too_long_is_refused) {
  std::string root(600, 'r');
  static cpufreq_state s;
  CaptureStdout();
  cpufreq_probe(&s, root.c_str());
  GetCapturedStdout();
  EXPECT_EQ(s.policy_count, 0);
  EXPECT_EQ(s.root[0], 0);
  EXPECT_EQ(cpufreq_set_boost(&s, 1), 0);
  EXPECT_EQ(cpufreq_set_boost(&s, 0), 0);
}

TEST(cpufreq, sysfs_read_and_write) {
  temp_dir d;
  const char* dir = d.path.c_str();
  // Only the first line is kept, and trailing space, tab, CR and LF are cut while leading spaces
  // stay, so this reads back as "  ondemand".
  write_text(d.at("v"), "  ondemand \t\r\nsecond line\n");
  char out[CPUFREQ_VALUE_MAX];
  sysfs_read(dir, "v", out);
  EXPECT_STREQ(out, "  ondemand");
  // A 100-byte value comes back cut to 63 bytes, and a missing file gives an empty string.
  write_text(d.at("long"), std::string(100, 'a'));
  sysfs_read(dir, "long", out);
  EXPECT_EQ(strlen(out), 63u);
  sysfs_read(dir, "missing", out);
  EXPECT_STREQ(out, "");

  // The write truncates the old, longer contents and appends a newline. Values of up to 64 bytes
  // are accepted; 65 bytes, or a 600-byte file name, give ENAMETOOLONG.
  write_text(d.at("w"), "something long that gets truncated\n");
  EXPECT_EQ(sysfs_write(dir, "w", "performance"), 0);
  EXPECT_EQ(read_text(d.at("w")), "performance\n");
  EXPECT_EQ(sysfs_write(dir, "w", std::string(64, '9').c_str()), 0);
  EXPECT_EQ(sysfs_write(dir, "w", std::string(65, '9').c_str()), ENAMETOOLONG);
  EXPECT_EQ(sysfs_write(dir, std::string(600, 'n').c_str(), "1"), ENAMETOOLONG);
  // The write never creates a file, so a missing name gives ENOENT.
  EXPECT_EQ(sysfs_write(dir, "missing", "1"), ENOENT);  // never created
  EXPECT_FALSE(exists(d.at("missing")));
}

// cpu_mhz finds cpu0 under the KV_SYSFS_ROOT variable, which is saved and put back at the end. It
// reads kHz and gives MHz (1200000 becomes 1200), and gives 0 for a missing file, a number that
// overflows, or junk.
TEST(cpufreq, cpu_mhz_reads_cpu0) {
  temp_dir d;
  const char* old = getenv("KV_SYSFS_ROOT");
  std::string saved = old ? old : "";
  setenv("KV_SYSFS_ROOT", d.path.c_str(), 1);
  EXPECT_EQ(cpu_mhz(), 0);
  char path[700];
  cpufreq_cpu0_path(d.path.c_str(), "scaling_cur_freq", path, sizeof path);
  EXPECT_EQ(std::string(path), d.path + "/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq");
  write_text(path, "1200000\n");
  EXPECT_EQ(cpu_mhz(), 1200);
  write_text(path, "99999999999999999999\n");
  EXPECT_EQ(cpu_mhz(), 0);
  write_text(path, "junk\n");
  EXPECT_EQ(cpu_mhz(), 0);
  if (old)
    setenv("KV_SYSFS_ROOT", saved.c_str(), 1);
  else
    unsetenv("KV_SYSFS_ROOT");
}

// The state is at file scope so that the signal handler can reach it.
static cpufreq_state fatal_state;

// The game's own fatal handler does the same: restore, then die of the signal.
static void restore_and_die(int sig) {
  cpufreq_restore_signal_safe(&fatal_state);
  // SA_RESETHAND has already put back the default action, so raising the signal again ends the
  // process with it, and waitpid sees WTERMSIG equal to sig.
  raise(sig);
}

TEST(cpufreq, fatal_signal_in_child_restores_files) {
  struct row {
    const char* what;
    bool own_handlers;
    int sig;
  } rows[] = {
      {"game-style handler, SIGSEGV", false, SIGSEGV},
      {"installed handlers, SIGABRT", true, SIGABRT},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir d;
    mkdir(d.at("sys").c_str(), 0755);
    policy_setup setups[2] = {{"ondemand", "600000", "1200000", "ondemand performance"},
                            {"powersave", "400000", "1000000", "powersave"}};
    build_tree(d, false, 2, setups);
    // Flushing before the fork stops buffered output from being written twice, once by each
    // process.
    fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      cpufreq_probe(&fatal_state, d.path.c_str());
      if (r.own_handlers) {
        cpufreq_install_fatal_handlers(&fatal_state);
      } else {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = restore_and_die;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(r.sig, &sa, nullptr);
      }
      // Exit codes 10 to 12 mark a setup step that failed, and 13 means the signal did not kill
      // the child; the parent prints the code when the child was not signalled.
      if (cpufreq_set_boost(&fatal_state, 1) != 0) _exit(10);
      if (read_text(cpu_dir(d, 0) + "/scaling_governor") != "performance\n") _exit(11);
      // cpu1 does not offer performance, so its boost raises min to its max of 1000000.
      if (read_text(cpu_dir(d, 1) + "/scaling_min_freq") != "1000000\n") _exit(12);
      raise(r.sig);
      _exit(13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), r.sig);
    // The child died inside the handler, so these original values could only have come from the
    // restore done during the signal.
    EXPECT_EQ(read_text(cpu_dir(d, 0) + "/scaling_governor"), "ondemand\n");
    EXPECT_EQ(read_text(cpu_dir(d, 1) + "/scaling_min_freq"), "400000\n");
  }
}
