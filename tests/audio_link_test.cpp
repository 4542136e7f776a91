// The game's side of the helper link, against a fake helper program and,
// end to end, against the real helper and the stand-in vendor libraries.
//
// Sections:
//   fixture: a game directory whose helper is a chosen program
//   starting: arguments, descriptors, environment, failures before the helper runs
//   status records and how the helper ends
//   a helper that floods its records
//   the records an ended helper left, and records split across reads
//   writing: whole blocks, a full pipe, a block too large
//   the queue estimate
//   stopping
//   end to end with the real helper
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_link.h"
#include "audio_helper/status_record.h"
#include "platform/child_process.h"
#include "platform/os_seam.h"
#include "tests/program_run.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// ---------------------------------------------------------------------------
// Fixture: a game directory whose helper is a chosen program

static const std::string fake_vendor = KV_FAKE_VENDOR_DIR;

class audio_link : public testing::Test {
 public:
  temp_dir dir;
  audio_link_state link;
  std::vector<std::string> set_names;

  void SetUp() override {
    audio_link_init(&link);
    // Nothing of the test runner's environment may steer the programs.
    for (const std::string& e : std::vector<std::string>{"TONEWELL_AUDIO_LIBDIR", "LD_PRELOAD"}) unsetenv(e.c_str());
  }
  void TearDown() override {
    audio_link_stop(&link);
    for (const std::string& n : set_names) unsetenv(n.c_str());
    child_os_reset();
    os_seam_reset();
  }
  void env(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    set_names.push_back(name);
  }
  // The game directory's helper "kv-audio" is program.
  void helper_is(const std::string& program) {
    ASSERT_EQ(symlink(program.c_str(), dir.at("kv-audio").c_str()), 0);
  }
  void start_fake(const std::string& send, const std::string& then) {
    helper_is(KV_FAKE_HELPER_PATH);
    env("FAKE_HELPER_SEND", send);
    env("FAKE_HELPER_THEN", then);
    audio_link_start(&link, dir.path.c_str(), "kv");
  }
  // Polls until done() holds, for at most 10 s.
  template <class F>
  bool poll_until(F done) {
    for (int i = 0; i < 2000; i++) {
      audio_link_poll(&link);
      if (done()) return true;
      usleep(5000);
    }
    return false;
  }
  bool poll_until_reaped() {
    return poll_until([&] { return link.pid == 0; });
  }
};

static std::vector<int16_t> block_of(uint32_t n, int seed) {
  std::vector<int16_t> b(n * 2);
  for (size_t i = 0; i < b.size(); i++) b[i] = (int16_t)(seed * 977 + (int)i * 31);
  return b;
}

static std::string bytes_of(const std::vector<int16_t>& b) {
  return std::string((const char*)b.data(), b.size() * sizeof(int16_t));
}

static int pending_bytes(int fd) {
  int n = -1;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

static int open_fd_count() {
  int n = 0;
  for (int fd = 0; fd < 1024; fd++) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

// ---------------------------------------------------------------------------
// Starting

TEST_F(audio_link, before_any_start_it_is_offline_and_stopping_closes_nothing) {
  EXPECT_STREQ(link.status_text, "Offline benchmark");
  EXPECT_EQ(link.pid, 0);
  EXPECT_EQ(link.pcm_fd, -1);
  EXPECT_EQ(link.status_fd, -1);
  audio_link_stop(&link);
  audio_link_poll(&link);
  EXPECT_NE(fcntl(0, F_GETFD), -1);  // standard input is still open
  audio_link_info info;
  audio_link_status(&link, &info);
  EXPECT_STREQ(info.text, "Offline benchmark");
  EXPECT_EQ(info.playing, 0);
  EXPECT_EQ(info.queued, 0u);
}

// The child sees exactly its three arguments, descriptors 0..3 (none of the
// game's others, however high), its library path as ruled and no preload.
TEST_F(audio_link, child_gets_its_arguments_descriptors_and_environment) {
  struct rlimit lim;
  getrlimit(RLIMIT_NOFILE, &lim);
  if (lim.rlim_cur < 4001 && lim.rlim_max >= 4001) {
    lim.rlim_cur = 4001;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  int planted_50 = dup2(1, 50);
  int planted_4000 = dup2(1, 4000);
  ASSERT_EQ(planted_50, 50);

  const struct {
    const char* libdir;  // nullptr: unset
    const char* previous;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "/customer/lib:/config/lib"},
      {"", "", "/customer/lib:/config/lib"},
      {"/opt/mi", nullptr, "/opt/mi:/config/lib"},
      {"/opt/mi", "/usr/a:/usr/b", "/opt/mi:/config/lib:/usr/a:/usr/b"},
      // An empty element of either piece would mean the current directory:
      // every one is dropped.
      {"/opt/lib:", nullptr, "/opt/lib:/config/lib"},
      {":", nullptr, "/config/lib"},
      {"a::b", nullptr, "a:b:/config/lib"},
      {nullptr, ":/usr/x", "/customer/lib:/config/lib:/usr/x"},
      {nullptr, "/usr/x:", "/customer/lib:/config/lib:/usr/x"},
      {"::", "::a::b:", "/config/lib:a:b"},
  };
  helper_is(KV_FAKE_HELPER_PATH);
  env("FAKE_HELPER_SEND", "1:0");
  env("FAKE_HELPER_THEN", "read");
  env("FAKE_HELPER_REPORT", dir.at("report"));
  env("LD_PRELOAD", "/nonexistent/libpreload.so");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    unlink(dir.at("report").c_str());
    if (c.libdir) env("TONEWELL_AUDIO_LIBDIR", c.libdir);
    else unsetenv("TONEWELL_AUDIO_LIBDIR");
    if (c.previous) env("LD_LIBRARY_PATH", c.previous);
    else unsetenv("LD_LIBRARY_PATH");
    audio_link_start(&link, dir.path.c_str(), "kv");
    ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
    audio_link_stop(&link);
    std::string want = "argv: [" + dir.at("kv-audio") + "] [--status-fd] [3]\nfds: 0 1 2 3\nLD_LIBRARY_PATH=" +
                       c.expected + "\nLD_PRELOAD unset\nstatus non-blocking 1\n";
    EXPECT_EQ(read_text(dir.at("report")), want);
  }
  EXPECT_NE(fcntl(50, F_GETFD), -1);  // the game's own descriptors stay open
  close(planted_50);
  if (planted_4000 == 4000) close(planted_4000);
}

// The child's environment is as large as the game's: none of thousands of
// variables is lost, and the helper starts.
TEST_F(audio_link, helper_starts_with_thousands_of_environment_variables) {
  const int many = 3000;
  for (int i = 0; i < many; i++) env("KV_MANY_" + std::to_string(i), "v");
  helper_is(KV_FAKE_HELPER_PATH);
  env("FAKE_HELPER_SEND", "1:0");
  env("FAKE_HELPER_THEN", "read");
  env("FAKE_HELPER_REPORT", dir.at("report"));
  env("FAKE_HELPER_COUNT", "KV_MANY_");
  audio_link_start(&link, dir.path.c_str(), "kv");
  ASSERT_TRUE(poll_until([&] { return link.playing == 1; })) << link.status_text;
  audio_link_stop(&link);
  std::string report = read_text(dir.at("report"));
  EXPECT_NE(report.find("\nentries KV_MANY_ " + std::to_string(many) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nLD_PRELOAD unset\n"), std::string::npos) << report;
}

TEST_F(audio_link, failures_before_the_helper_runs) {
  struct start_case {
    const char* name;
    void (*arrange)(audio_link* t);
    const char* text;
    bool child;  // a child was started (and ends on its own)
  };
  static int (*failing_pipe)(int*, int) = [](int*, int) {
    errno = EMFILE;
    return -1;
  };
  static pid_t (*failing_fork)() = [] {
    errno = EAGAIN;
    return (pid_t)-1;
  };
  const start_case cases[] = {
      {"missing helper", [](audio_link*) {}, "Audio helper unavailable [00000002]", false},
      {"not executable",
       [](audio_link* t) {
         write_text(t->dir.at("kv-audio"), "#!/bin/sh\n");
         chmod(t->dir.at("kv-audio").c_str(), 0644);
       },
       "Audio helper unavailable [0000000d]", false},
      {"pipe fails",
       [](audio_link* t) {
         t->helper_is(KV_FAKE_HELPER_PATH);
         child_os.pipe2 = failing_pipe;
       },
       "Audio pipe failed", false},
      {"fork fails",
       [](audio_link* t) {
         t->helper_is(KV_FAKE_HELPER_PATH);
         child_os.fork = failing_fork;
       },
       "Audio process failed", false},
      // A file the kernel cannot run: the child reports the exec's errno
      // (ENOEXEC) as missing libraries and exits 127.
      {"exec fails",
       [](audio_link* t) {
         write_text(t->dir.at("kv-audio"), "not a program");
         chmod(t->dir.at("kv-audio").c_str(), 0755);
       },
       "MI libraries missing [00000008]", true},
      // A library path that does not fit: the child ends before the exec.
      {"environment does not fit",
       [](audio_link* t) {
         t->helper_is(KV_FAKE_HELPER_PATH);
         t->env("LD_LIBRARY_PATH", std::string(5000, 'a'));
       },
       "Audio helper exited [0000007e]", true},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(dir.at("kv-audio").c_str());
    int fds_before = open_fd_count();
    c.arrange(this);
    CaptureStderr();
    audio_link_start(&link, dir.path.c_str(), "kv");
    if (c.child) {
      EXPECT_TRUE(poll_until_reaped());
    }
    std::string err = GetCapturedStderr();
    EXPECT_STREQ(link.status_text, c.text) << err;
    EXPECT_EQ(link.playing, 0);
    EXPECT_EQ(link.pcm_fd, -1);
    EXPECT_EQ(link.pid, 0);
    child_os_reset();
    audio_link_stop(&link);
    EXPECT_EQ(open_fd_count(), fds_before);  // nothing left open
    for (const std::string& n : set_names) unsetenv(n.c_str());
  }
}

TEST_F(audio_link, missing_helper_lines_and_a_path_too_long) {
  CaptureStderr();
  audio_link_start(&link, dir.path.c_str(), "kv");
  std::string err = GetCapturedStderr();
  EXPECT_EQ(err, "audio: helper " + dir.at("kv-audio") + ": No such file or directory\n" +
                     "audio: Audio helper unavailable [00000002]\n");

  std::string deep(4090, 'd');
  audio_link_start(&link, deep.c_str(), "kolvarine");
  EXPECT_STREQ(link.status_text, "Audio helper path too long");
  EXPECT_EQ(link.pid, 0);
}

// ---------------------------------------------------------------------------
// Status records and how the helper ends

// Each case's helper sends its records and exits; the link has read them
// all once it has reaped the helper.
TEST_F(audio_link, status_records_set_the_text) {
  const struct {
    const char* send;
    const char* text;
  } cases[] = {
      {"2:-1", "MI libraries missing [ffffffff]"},
      {"3:5", "MI system init failed [00000005]"},
      {"4:0xA0052009", "MI format rejected [a0052009]"},
      {"1:0,5:7", "MI output init failed [00000007]"},
      {"6:1", "MI channel init failed [00000001]"},
      {"1:0,7:2", "MI playback failed [00000002]"},
      {"1:0,8:22", "Audio stream failed [00000016]"},
      {"9:0", "Audio helper stopped [00000000]"},
      {"12:3", "Audio helper failed [00000003]"},
      {"0:1", "Audio helper failed [00000001]"},
      {"short", "Invalid audio helper"},
      {"1:0,magic", "Invalid audio helper"},
      // A failed link stays failed: a later "playing" changes nothing.
      {"5:7,1:0", "MI output init failed [00000007]"},
      // A stream out of step is not read further.
      {"magic,3:5", "Invalid audio helper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.send);
    unlink(dir.at("kv-audio").c_str());
    CaptureStderr();
    start_fake(c.send, "exit:0");
    bool reaped = poll_until_reaped();
    std::string err = GetCapturedStderr();
    ASSERT_TRUE(reaped);
    EXPECT_STREQ(link.status_text, c.text) << err;
    EXPECT_EQ(link.playing, 0);
    EXPECT_EQ(link.pcm_fd, -1);
    if (c.text[0] != 'I') {
      EXPECT_NE(err.find(std::string("audio: ") + c.text + "\n"), std::string::npos) << err;
    }
    EXPECT_EQ(err.find("Audio helper exited"), std::string::npos);
    audio_link_stop(&link);
  }

  // Stage 1 alone: playing.
  unlink(dir.at("kv-audio").c_str());
  start_fake("1:0", "hold");
  ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
  EXPECT_STREQ(link.status_text, "MI AO 48k stereo");
  EXPECT_GE(link.pcm_fd, 0);
}

// The helper's own failure stays the text; its exit is only reported.
TEST_F(audio_link, exit_after_a_failure_record_keeps_the_text) {
  CaptureStderr();
  start_fake("2:-1", "exit:1");
  ASSERT_TRUE(poll_until_reaped());
  std::string err = GetCapturedStderr();
  EXPECT_STREQ(link.status_text, "MI libraries missing [ffffffff]");
  EXPECT_EQ(err, "audio: starting helper " + dir.at("kv-audio") +
                     "\naudio: MI libraries missing [ffffffff]\naudio: helper exit 1\n");
  EXPECT_EQ(link.status_fd, -1);
}

TEST_F(audio_link, helper_that_exits_or_crashes_leaves_the_game_silent) {
  const struct {
    const char* then;
    const char* text;
    const char* line;
  } cases[] = {
      {"exit:0", "Audio helper exited [00000000]", "audio: helper exit 0\n"},
      {"exit:3", "Audio helper exited [00000003]", "audio: helper exit 3\n"},
      {"crash", "Audio helper signal [00000006]", "audio: helper signal 6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    unlink(dir.at("kv-audio").c_str());
    CaptureStderr();
    start_fake("1:0", c.then);
    ASSERT_TRUE(poll_until_reaped());
    std::string err = GetCapturedStderr();
    EXPECT_STREQ(link.status_text, c.text);
    EXPECT_NE(err.find(std::string(c.line) + "audio: " + c.text + "\n"), std::string::npos) << err;
    EXPECT_EQ(link.playing, 0);
    // The game goes on writing blocks; they go nowhere and nothing breaks.
    std::vector<int16_t> b = block_of(800, 1);
    for (int i = 0; i < 3; i++) audio_link_write(&link, b.data(), 800);
    EXPECT_EQ(link.dropped, 0u);
    EXPECT_EQ(link.queued, 0u);
    audio_link_stop(&link);
  }
}

// ---------------------------------------------------------------------------
// A helper that floods its records

// One poll, also the one inside a write, reads at most the bound however
// many records wait, so the write returns and its block is in the pipe.
TEST_F(audio_link, flooding_helper_is_read_a_bounded_number_of_records_a_poll) {
  const int bound_bytes = AUDIO_LINK_RECORDS_PER_POLL * (int)sizeof(status_record);
  start_fake("", "flood");
  ASSERT_GE(link.status_fd, 0);
  // Not polled until well more than two polls' worth waits.
  for (int i = 0; i < 2000 && pending_bytes(link.status_fd) < 4 * bound_bytes; i++) usleep(5000);
  pid_t helper = link.pid;
  kill(helper, SIGSTOP);
  int stopped;
  ASSERT_EQ(waitpid(helper, &stopped, WUNTRACED), helper);
  int waiting = pending_bytes(link.status_fd);
  ASSERT_GE(waiting, 4 * bound_bytes);

  std::vector<int16_t> b = block_of(800, 1);
  audio_link_write(&link, b.data(), 800);
  EXPECT_EQ(pending_bytes(link.status_fd), waiting - bound_bytes);
  EXPECT_EQ(pending_bytes(link.pcm_fd), 800 * 4);
  EXPECT_EQ(link.playing, 1);
  EXPECT_STREQ(link.status_text, "MI AO 48k stereo");
  audio_link_poll(&link);
  EXPECT_EQ(pending_bytes(link.status_fd), waiting - 2 * bound_bytes);
  kill(helper, SIGCONT);
}

// The records past the bound wait for the next polls, in order: a failure
// behind a backlog of "playing" records takes effect once the polls reach it.
TEST_F(audio_link, records_past_the_bound_are_read_by_the_next_polls) {
  const int backlog = 3 * AUDIO_LINK_RECORDS_PER_POLL + 5;
  const int record = (int)sizeof(status_record);
  std::string send;
  for (int i = 0; i < backlog; i++) send += "1:0,";
  send += "5:7";
  start_fake(send, "hold");
  ASSERT_GE(link.status_fd, 0);
  for (int i = 0; i < 2000 && pending_bytes(link.status_fd) < (backlog + 1) * record; i++) usleep(5000);
  ASSERT_EQ(pending_bytes(link.status_fd), (backlog + 1) * record);
  for (int poll = 1; poll <= 3; poll++) {
    SCOPED_TRACE(poll);
    audio_link_poll(&link);
    EXPECT_EQ(pending_bytes(link.status_fd), (backlog + 1 - poll * AUDIO_LINK_RECORDS_PER_POLL) * record);
    EXPECT_EQ(link.playing, 1);
    EXPECT_STREQ(link.status_text, "MI AO 48k stereo");
  }
  CaptureStderr();
  audio_link_poll(&link);
  std::string err = GetCapturedStderr();
  EXPECT_EQ(pending_bytes(link.status_fd), 0);
  EXPECT_EQ(link.playing, 0);
  EXPECT_EQ(link.pcm_fd, -1);
  EXPECT_STREQ(link.status_text, "MI output init failed [00000007]");
  EXPECT_EQ(err, "audio: MI output init failed [00000007]\n");
}

// ---------------------------------------------------------------------------
// The records an ended helper left, and records split across reads

// The status pipe's reads as the link makes them: counted, their bytes
// summed, and each cut to at most alink_read_cap bytes (0: not cut) as when
// a helper still writes while the link reads.
static u32 alink_reads, alink_read_bytes, alink_read_cap;
static ssize_t alink_counted_read(int fd, void* buf, size_t n) {
  alink_reads++;
  if (alink_read_cap > 0 && n > alink_read_cap) n = alink_read_cap;
  ssize_t got = read(fd, buf, n);
  if (got > 0) alink_read_bytes += (u32)got;
  return got;
}
static void alink_count_reads(u32 cap) {
  alink_reads = alink_read_bytes = 0;
  alink_read_cap = cap;
  child_os.read = alink_counted_read;
}

enum : u32 {
  ALINK_RECORD = sizeof(status_record),
  ALINK_FULL_PIPE = 65536,
  ALINK_FULL_RECORDS = ALINK_FULL_PIPE / ALINK_RECORD,
  // The poll's own read of its 32, then one read per 64 KiB block of what
  // the ended helper left, and one that finds the pipe empty.
  ALINK_DRAIN_READS = 2 + ALINK_FULL_RECORDS * ALINK_RECORD / 65536,
  // Bytes read past a stream given up are not looked at: it is closed.
  ALINK_ANY_BYTES = 0xFFFFFFFFu,
};
static_assert(ALINK_FULL_RECORDS == 4096);
static_assert(ALINK_DRAIN_READS == 3);

// A helper that ends with its status pipe full, the last record a failure:
// the poll that reaps it reads every record, in order, in a few reads, and
// the failure is what the link shows.
TEST_F(audio_link, helper_that_dies_with_a_full_status_pipe_is_read_in_few_reads) {
  env("FAKE_HELPER_AT_END", "8:22:4095");
  env("FAKE_HELPER_EXIT", "1");
  CaptureStderr();
  start_fake("", "fill:4095");
  ASSERT_GT(link.pid, 0);
  // Ended but not reaped, so that one poll finds both the exit and the pipe.
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  ASSERT_EQ(waitid(P_PID, (id_t)link.pid, &info, WEXITED | WNOWAIT), 0);
  ASSERT_EQ(info.si_code, CLD_EXITED);
  ASSERT_EQ(info.si_status, 1);  // 99 would be a record that did not fit
  ASSERT_EQ(pending_bytes(link.status_fd), (int)ALINK_FULL_PIPE);

  alink_count_reads(0);
  audio_link_poll(&link);
  std::string err = GetCapturedStderr();
  EXPECT_EQ(link.pid, 0);
  EXPECT_EQ(link.status_fd, -1);
  EXPECT_EQ(alink_read_bytes, ALINK_FULL_PIPE);
  EXPECT_LE(alink_reads, (u32)ALINK_DRAIN_READS);
  // The failure was the last record taken: the queued field counts up to it.
  EXPECT_EQ(link.last_queued, 4095u);
  EXPECT_STREQ(link.status_text, "Audio stream failed [00000016]");
  EXPECT_EQ(link.playing, 0);
  EXPECT_EQ(link.pcm_fd, -1);
  EXPECT_EQ(err, "audio: starting helper " + dir.at("kv-audio") +
                     "\naudio: Audio stream failed [00000016]\naudio: helper exit 1\n");
}

// What waits in the status pipe, how it is written there and how it is read;
// records are numbered by their queued field, and a failure record (stage 7)
// carries its number as its code.
struct alink_split_case {
  const char* name;
  u32 records;                  // whole records, numbered 0, 1, ...
  std::vector<u32> failures;    // the numbers that are failure records
  int bad_magic;                // the number with a wrong magic; -1 none
  u32 tail;                     // bytes of one more record cut short
  u32 first_write;              // the bytes go in two writes split here; 0: one write
  u32 pipe_size;                // F_SETPIPE_SZ of the status pipe; 0: the default
  u32 read_cap;                 // bytes one read returns at most; 0: as many as wait
  int polls;                    // polls of a running helper; 0: its end, read by stop
  // Expected after the polls or the stop.
  u32 taken;                    // records taken: the first `taken` numbers
  const char* text;
  int playing;
  int status_open;
  u32 bytes_read;               // or ALINK_ANY_BYTES
  u32 max_reads;                // 0: not checked
};

// The effects of the first `taken` records: the line of each failure, in order.
static std::string alink_failure_lines(const alink_split_case& c) {
  std::string lines;
  char line[64];
  for (u32 f : c.failures)
    if (f < c.taken && (c.bad_magic < 0 || f < (u32)c.bad_magic)) {
      std::snprintf(line, sizeof line, "audio: MI playback failed [%08x]\n", f);
      lines += line;
    }
  return lines;
}

TEST_F(audio_link, records_split_across_reads_keep_their_order_count_and_bounds) {
  const u32 poll_bytes = (u32)AUDIO_LINK_RECORDS_PER_POLL * ALINK_RECORD;
  static_assert(AUDIO_LINK_RECORDS_PER_POLL == 32);
  const char* playing = "MI AO 48k stereo";
  const char* invalid = "Invalid audio helper";
  const alink_split_case cases[] = {
      // A poll of a running helper takes at most 32 records, whole, in one read.
      {"33 waiting: the first poll takes 32", 33, {}, -1, 0, 0, 0, 0, 1, 32, playing, 1, 1, poll_bytes, 1},
      {"33 waiting: the second poll the last", 33, {}, -1, 0, 0, 0, 0, 2, 33, playing, 1, 1, poll_bytes + 16, 0},
      {"a failure as the 32nd record is seen in that poll", 33, {31}, -1, 0, 0, 0, 0, 1, 32,
       "MI playback failed [0000001f]", 0, 1, poll_bytes, 1},
      {"a failure as the 33rd record waits for the next poll", 33, {32}, -1, 0, 0, 0, 0, 1, 32, playing, 1, 1,
       poll_bytes, 1},
      {"... which sees it", 33, {32}, -1, 0, 0, 0, 0, 2, 33, "MI playback failed [00000020]", 0, 1,
       poll_bytes + 16, 0},
      {"a later playing record does not undo a failure", 6, {2}, -1, 0, 0, 0, 0, 1, 6,
       "MI playback failed [00000002]", 0, 1, 6 * 16, 0},
      // A record cut short: the whole ones before it count, then the stream
      // is given up; one beyond a poll's 32 waits for the next poll.
      {"5 whole and 7 bytes", 5, {}, -1, 7, 0, 0, 0, 1, 5, invalid, 0, 0, 5 * 16 + 7, 0},
      {"8 bytes alone", 0, {}, -1, 8, 0, 0, 0, 1, 0, invalid, 0, 0, 8, 0},
      {"32 whole and 8 bytes: the piece waits", 32, {}, -1, 8, 0, 0, 0, 1, 32, playing, 1, 1, poll_bytes, 1},
      {"... and the next poll gives up", 32, {}, -1, 8, 0, 0, 0, 2, 32, invalid, 0, 0, poll_bytes + 8, 0},
      {"a record written in two pieces before the read is whole", 3, {1}, -1, 0, 24, 0, 0, 1, 3,
       "MI playback failed [00000001]", 0, 1, 48, 0},
      {"a wrong magic: what came before counts, nothing after", 6, {1, 4}, 3, 0, 0, 0, 0, 1, 3, invalid, 0, 0,
       ALINK_ANY_BYTES, 0},
      // Records arriving while the link reads: each read returns only some.
      {"a poll in reads of 5 records", 40, {4, 5, 31}, -1, 0, 0, 0, 5 * 16, 1, 32, "MI playback failed [0000001f]",
       0, 1, poll_bytes, 7},
      // An ended helper: what it left is read, up to a full pipe, in few reads.
      {"a full pipe, the last a failure", 4096, {4095}, -1, 0, 0, 0, 0, 0, 4096, "MI playback failed [00000fff]", 0,
       0, 65536, ALINK_DRAIN_READS},
      {"failures across a full pipe keep their order", 4096, {0, 31, 32, 2047, 2048, 4095}, -1, 0, 0, 0, 0, 0, 4096,
       "MI playback failed [00000fff]", 0, 0, 65536, ALINK_DRAIN_READS},
      {"a full pipe less a record", 4095, {4094}, -1, 0, 0, 0, 0, 0, 4095, "MI playback failed [00000ffe]", 0, 0,
       65520, ALINK_DRAIN_READS},
      {"past 4096 records nothing is read", 5000, {4095, 4096}, -1, 0, 0, 131072, 0, 0, 4096,
       "MI playback failed [00000fff]", 0, 0, 65536, ALINK_DRAIN_READS},
      {"a full pipe whose last record is cut short", 4095, {}, -1, 8, 0, 0, 0, 0, 4095, invalid, 0, 0, 65528,
       ALINK_DRAIN_READS},
      {"a wrong magic in a full pipe", 4096, {100, 3000}, 2000, 0, 0, 0, 0, 0, 2000, invalid, 0, 0, ALINK_ANY_BYTES,
       ALINK_DRAIN_READS},
      {"an ended helper's records in reads of 1000", 4096, {999, 1000, 4095}, -1, 0, 0, 0, 1000 * 16, 0, 4096,
       "MI playback failed [00000fff]", 0, 0, 65536, 0},
      {"nothing left", 0, {}, -1, 0, 0, 0, 0, 0, 0, "Starting MI audio", 0, 0, 0, 0},
  };
  for (const alink_split_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes((size_t)c.records * ALINK_RECORD + c.tail);
    for (u32 i = 0; i < c.records; i++) {
      bool failure = std::find(c.failures.begin(), c.failures.end(), i) != c.failures.end();
      status_record r = {STATUS_MAGIC, failure ? (u32)STAGE_SEND : (u32)STAGE_PLAYING, i, failure ? i : 0};
      if ((int)i == c.bad_magic) r.magic = 0x12345678u;
      std::memcpy(&bytes[(size_t)i * ALINK_RECORD], &r, sizeof r);
    }
    if (c.tail > 0) {
      status_record r = {STATUS_MAGIC, STAGE_PLAYING, c.records, 0};
      std::memcpy(&bytes[(size_t)c.records * ALINK_RECORD], &r, c.tail);
    }
    int st[2], pcm[2];
    ASSERT_EQ(pipe2(st, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(pcm, O_CLOEXEC | O_NONBLOCK), 0);
    if (c.pipe_size > 0) {
      ASSERT_EQ(fcntl(st[1], F_SETPIPE_SZ, (int)c.pipe_size), (int)c.pipe_size);
    }
    size_t first = c.first_write > 0 ? c.first_write : bytes.size();
    ASSERT_EQ(write(st[1], bytes.data(), first), (ssize_t)first);
    if (bytes.size() > first) {
      ASSERT_EQ(write(st[1], bytes.data() + first, bytes.size() - first), (ssize_t)(bytes.size() - first));
    }
    // A link whose helper is running (its end stays open) or has ended.
    audio_link_init(&link);
    std::snprintf(link.status_text, sizeof link.status_text, "Starting MI audio");
    link.status_fd = st[0];
    link.pcm_fd = pcm[1];
    if (c.polls == 0) close(st[1]);
    CaptureStderr();
    alink_count_reads(c.read_cap);
    for (int i = 0; i < c.polls; i++) audio_link_poll(&link);
    if (c.polls == 0) audio_link_stop(&link);
    child_os_reset();
    std::string err = GetCapturedStderr();

    EXPECT_EQ(link.last_queued, c.taken > 0 ? c.taken - 1 : 0u);
    EXPECT_EQ(link.report_time != 0, c.taken > 0);
    EXPECT_STREQ(link.status_text, c.text);
    EXPECT_EQ(link.playing, c.playing);
    EXPECT_EQ(link.status_fd >= 0, c.status_open == 1);
    EXPECT_EQ(err, alink_failure_lines(c));
    if (c.bytes_read != ALINK_ANY_BYTES) {
      EXPECT_EQ(alink_read_bytes, c.bytes_read);
    }
    if (c.max_reads > 0) {
      EXPECT_LE(alink_reads, c.max_reads);
    }
    if (link.status_fd >= 0) {
      EXPECT_EQ(pending_bytes(link.status_fd), (int)(bytes.size() - c.bytes_read));
    }
    audio_link_stop(&link);
    if (c.polls > 0) close(st[1]);
    close(pcm[0]);
  }
}

// ---------------------------------------------------------------------------
// Writing

// A full pipe takes no part of a block: each block is in the pipe whole or
// dropped and counted whole, and writing resumes once there is room.
TEST_F(audio_link, full_pipe_drops_whole_blocks) {
  env("FAKE_HELPER_PCM", dir.at("pcm"));
  start_fake("1:0", "read");
  ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
  pid_t helper = link.pid;
  kill(helper, SIGSTOP);
  int stopped;
  ASSERT_EQ(waitpid(helper, &stopped, WUNTRACED), helper);  // it reads nothing from here on

  std::string accepted;
  int blocks = 0, drops = 0;
  for (int i = 0; drops < 3 && i < 200; i++) {
    std::vector<int16_t> b = block_of(800, i);
    u32 before = link.dropped;
    audio_link_write(&link, b.data(), 800);
    if (link.dropped == before) {
      accepted += bytes_of(b);
      blocks++;
    } else {
      EXPECT_EQ(link.dropped - before, 800u);
      drops++;
    }
    int pending = 0;
    ioctl(link.pcm_fd, FIONREAD, &pending);
    EXPECT_EQ((size_t)pending, accepted.size());
  }
  EXPECT_EQ(drops, 3);
  EXPECT_GE(blocks, 16);  // 64 KiB of pipe
  EXPECT_STREQ(link.status_text, "MI AO 48k stereo");

  kill(helper, SIGCONT);
  ASSERT_TRUE(poll_until([&] {
    int pending = 1;
    ioctl(link.pcm_fd, FIONREAD, &pending);
    return pending == 0;
  }));
  std::vector<int16_t> next = block_of(800, 999);
  audio_link_write(&link, next.data(), 800);
  EXPECT_EQ(link.dropped, 3u * 800);
  accepted += bytes_of(next);
  audio_link_stop(&link);
  EXPECT_EQ(read_text(dir.at("pcm")), accepted);
}

TEST_F(audio_link, block_over_1024_frames_ends_the_stream) {
  env("FAKE_HELPER_PCM", dir.at("pcm"));
  env("FAKE_HELPER_AT_END", "1:0");  // the helper still says it plays
  start_fake("1:0", "read");
  ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
  std::vector<int16_t> ok = block_of(1024, 1), big = block_of(1025, 2);
  audio_link_write(&link, ok.data(), 1024);
  audio_link_write(&link, big.data(), 1025);
  EXPECT_STREQ(link.status_text, "Audio tick too large");
  EXPECT_EQ(link.pcm_fd, -1);
  ASSERT_TRUE(poll_until_reaped());
  EXPECT_STREQ(link.status_text, "Audio tick too large");
  EXPECT_EQ(link.playing, 0);
  EXPECT_EQ(read_text(dir.at("pcm")), bytes_of(ok));
}

// ---------------------------------------------------------------------------
// The queue estimate

static double fake_now;
static int fake_clock(clockid_t, struct timespec* ts) {
  ts->tv_sec = (time_t)fake_now;
  ts->tv_nsec = (long)((fake_now - (double)ts->tv_sec) * 1e9 + 0.5);
  return 0;
}

TEST_F(audio_link, estimate_is_the_last_report_less_the_time_since_plus_the_pipe) {
  fake_now = 100.0;
  os.clock_gettime = fake_clock;
  start_fake("1:0:4800", "hold");
  ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
  EXPECT_EQ(link.queued, 4800u);

  fake_now = 100.05;
  audio_link_poll(&link);
  EXPECT_EQ(link.queued, 2400u);

  std::vector<int16_t> b = block_of(800, 1);
  audio_link_write(&link, b.data(), 800);  // the held helper reads nothing
  audio_link_poll(&link);
  EXPECT_EQ(link.queued, 2400u + 800);

  // No report for 100 ms after 4800 frames: 0 plus the pipe.
  fake_now = 100.1;
  audio_link_poll(&link);
  EXPECT_EQ(link.queued, 800u);
  fake_now = 3000.0;  // long silence: clamped at 0 before it becomes a count
  audio_link_poll(&link);
  EXPECT_EQ(link.queued, 800u);

  audio_link_info info;
  audio_link_status(&link, &info);
  EXPECT_EQ(info.queued, 800u);
  EXPECT_EQ(info.playing, 1);
  EXPECT_EQ(info.text, link.status_text);
}

// ---------------------------------------------------------------------------
// Stopping

static double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST_F(audio_link, stop_ends_a_lingering_helper_and_leaves_no_zombie) {
  const struct {
    const char* then;
    double at_least;  // seconds stop must have waited
  } cases[] = {
      {"read", 0.0},           // ends at the end of its input
      {"hold", 0.25},          // ends at SIGTERM
      {"ignore_term", 0.5},    // ends at SIGKILL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    unlink(dir.at("kv-audio").c_str());
    start_fake("1:0", c.then);
    ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
    pid_t helper = link.pid;
    double t0 = seconds_now();
    audio_link_stop(&link);
    double took = seconds_now() - t0;
    EXPECT_GE(took, c.at_least);
    EXPECT_EQ(link.pid, 0);
    EXPECT_EQ(link.pcm_fd, -1);
    EXPECT_EQ(link.status_fd, -1);
    EXPECT_EQ(link.playing, 0);
    EXPECT_EQ(link.queued, 0u);
    int status;
    EXPECT_EQ(waitpid(helper, &status, WNOHANG), -1);  // reaped: no zombie
    EXPECT_EQ(errno, ECHILD);
  }
}

// A failure the helper reports as it ends is read after it is reaped.
TEST_F(audio_link, last_record_before_the_exit_is_not_lost) {
  env("FAKE_HELPER_AT_END", "8:22");
  env("FAKE_HELPER_EXIT", "1");
  CaptureStderr();
  start_fake("1:0", "read");
  ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
  audio_link_stop(&link);
  std::string err = GetCapturedStderr();
  EXPECT_STREQ(link.status_text, "Audio stream failed [00000016]");
  EXPECT_NE(err.find("audio: Audio stream failed [00000016]\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// End to end with the real helper

TEST_F(audio_link, game_plays_through_the_real_helper_and_stand_in_libraries) {
  ASSERT_EQ(symlink(KV_HELPER_PATH, dir.at("kolvarine-audio").c_str()), 0);
  env("TONEWELL_AUDIO_LIBDIR", fake_vendor + "/full");
  env("FAKE_MI_PCM", dir.at("pcm"));
  env("FAKE_MI_LOG", dir.at("log"));
  CaptureStderr();
  audio_link_start(&link, dir.path.c_str(), "kolvarine");
  EXPECT_STREQ(link.status_text, "Starting MI audio");
  ASSERT_TRUE(poll_until([&] { return link.playing == 1; }));
  EXPECT_STREQ(link.status_text, "MI AO 48k stereo");

  std::string written;
  for (int i = 0; i < 40; i++) {
    std::vector<int16_t> b = block_of(800, i + 1);
    // Like the frame loop: only as much as the helper's queue needs.
    poll_until([&] { return link.queued < 4800; });
    audio_link_write(&link, b.data(), 800);
    written += bytes_of(b);
  }
  EXPECT_EQ(link.dropped, 0u);
  audio_link_stop(&link);
  std::string err = GetCapturedStderr();

  size_t padded = (written.size() + 4095) / 4096 * 4096;
  EXPECT_EQ(read_text(dir.at("pcm")), written + std::string(padded - written.size(), '\0'));
  EXPECT_NE(err.find("audio-helper: playback summary accepted_blocks=" + std::to_string(padded / 4096)),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(" result=0\n"), std::string::npos);
  EXPECT_STREQ(link.status_text, "MI AO 48k stereo");
  EXPECT_EQ(lines_with(read_text(dir.at("log")), "MI_SYS_Exit").size(), 1u);
}
