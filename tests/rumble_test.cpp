// The rumble motor. Sections: the motor and its pulse worker; per-tick
// requests and the level setting; settings.rumble.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/file_store.h"
#include "platform/os_seam.h"
#include "platform/rumble.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Nanoseconds per millisecond. The arbitration rows give times in ms and multiply by this to get
// the u64 `now`, so a step at 250 ms lands 250,000,000 ns after `base`.
const u64 ms_ns = 1000000ull;

// Paths sit under the temp dir's sys/class/gpio, so passing `d.path` as the root points
// `rumble_init` at this fake tree rather than the real sysfs.
std::string gpio(const temp_dir& d, const char* name) { return d.at(std::string("sys/class/gpio/") + name); }

// The fake GPIO tree: regular files; the value file's first byte is the motor.
void make_gpio_tree(const temp_dir& d, bool with_export, bool with_direction, bool with_value) {
  // The trailing x is only a leaf name, so the gpio48 directory exists even in rows that write
  // none of the three files.
  make_parents(gpio(d, "gpio48/x"));
  if (with_export) write_text(gpio(d, "export"), "");
  if (with_direction) write_text(gpio(d, "gpio48/direction"), "");
  // While a pulse runs the tests read '0', and after a pattern ends or after shutdown they read
  // '1'. So this starting "0" is the on state, left until `rumble_init` writes its own value.
  if (with_value) write_text(gpio(d, "gpio48/value"), "0\n");
}

// Returns '?' both for an empty file and for `read_text`'s "<missing>" result, so a row's
// `want_motor` can expect a missing value file.
char motor_byte(const temp_dir& d) {
  std::string v = read_text(gpio(d, "gpio48/value"));
  return (v.empty() || v == "<missing>") ? '?' : v[0];
}

// A motor on a complete fake GPIO tree, its "ready" line swallowed.
int init_ready_motor(const temp_dir& d, rumble_state* s) {
  // Output is captured around `rumble_init` and then thrown away, so the "GPIO 48 ready" line does
  // not reach the test log. The return code is passed on for the caller's ASSERT.
  make_gpio_tree(d, true, true, true);
  CaptureStdout();
  int rc = rumble_init(s, d.path.c_str());
  GetCapturedStdout();
  return rc;
}

// Polls cond (with the state's lock held) every millisecond for up to 10 s.
template <class F>
bool poll_locked(rumble_state* s, F cond) {
  // 10,000 polls with a 1 ms sleep between them give roughly a 10 s cap. The lock is held only
  // while `cond` runs, so the worker can take it in between.
  for (int i = 0; i < 10000; i++) {
    pthread_mutex_lock(&s->lock);
    bool ok = cond();
    pthread_mutex_unlock(&s->lock);
    if (ok) return true;
    usleep(1000);
  }
  return false;
}

}  // namespace

// Each row builds a fresh tree, runs `rumble_init` with either a path or the KV_SYSFS_ROOT
// variable, and checks the printed line, the return code, the export file and the final motor
// byte. When export ends as "48", init wrote the pin number there because the value file was
// missing. When it stays "", init did not export.
TEST(rumble, init_table) {
  struct row {
    const char* what;
    bool with_export, with_direction, with_value;
    bool long_root, root_from_env;
    int want;
    const char* want_line;
    const char* want_export;  // export file afterwards, or null
    char want_motor;          // value file's byte at the end ('?' missing)
  } rows[] = {
      {"all files present", true, true, true, false, false, 0, "rumble: GPIO 48 ready\n", "", '1'},
      {"root from KV_SYSFS_ROOT", false, true, true, false, true, 0, "rumble: GPIO 48 ready\n", nullptr, '1'},
      {"value missing after export", true, true, false, false, false, -1,
       "rumble: GPIO 48 value unavailable: No such file or directory; vibration disabled\n", "48", '?'},
      {"no GPIO at all", false, false, false, false, false, -1,
       "rumble: GPIO 48 unavailable: No such file or directory; vibration disabled\n", nullptr, '?'},
      {"direction missing", true, false, true, false, false, -1,
       "rumble: GPIO 48 initialization failed: No such file or directory; vibration disabled\n", "", '1'},
      {"root too long", true, true, true, true, false, -1,
       "rumble: sysfs path too long: File name too long; vibration disabled\n", "",
       '0'},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir d;
    make_gpio_tree(d, r.with_export, r.with_direction, r.with_value);
    // The 1000-character root is a relative name, not `d`. Init gives up on path length before
    // touching anything, so `d`'s export stays "" and its value stays '0'.
    std::string root = r.long_root ? std::string(1000, 'r') : d.path;
    // Static storage starts zeroed, and this one state is reused by every row. Each row's
    // `rumble_shutdown` ends the previous init before the next row calls `rumble_init` again.
    static rumble_state s;
    // Only the env row passes nullptr as the root, and the variable is removed right after init so
    // no later row or test sees it.
    if (r.root_from_env) setenv("KV_SYSFS_ROOT", root.c_str(), 1);
    CaptureStdout();
    int rc = rumble_init(&s, r.root_from_env ? nullptr : root.c_str());
    std::string text = GetCapturedStdout();
    unsetenv("KV_SYSFS_ROOT");
    EXPECT_EQ(rc, r.want);
    EXPECT_EQ(text, r.want_line);
    if (r.want_export) {
      EXPECT_EQ(read_text(gpio(d, "export")), r.want_export);
    }
    // A working init sets direction to "high" and writes '1', the off byte, to value.
    if (rc == 0) {
      EXPECT_EQ(read_text(gpio(d, "gpio48/direction")), "high");
      EXPECT_EQ(motor_byte(d), '1');
      // The game forks its audio helper: the descriptor must not leak into it.
      EXPECT_TRUE(fcntl(s.fd.load(), F_GETFD) & FD_CLOEXEC);
    } else {
      // A failed init leaves no descriptor and `ready` at 0. The request and stop below must then
      // return without effect, and shutdown must still be callable.
      EXPECT_EQ(s.fd.load(), -1);
      EXPECT_EQ(s.ready.load(), 0);
      // A disabled motor ignores everything.
      rumble_request(&s, RUMBLE_DEATH);
      rumble_stop_now(&s);
    }
    rumble_shutdown(&s);
    // This is checked after shutdown, so it shows what each failure path leaves on the pin.
    // "direction missing" still ends at '1', while "root too long" never wrote the file.
    EXPECT_EQ(motor_byte(d), r.want_motor);
  }
}

// Every row holds `s.lock` from its reset to its end and calls `rumble_arbitrate` directly with
// made-up times, so the running worker cannot start or end a pattern mid-row. The STOP rows call
// `rumble_stop_now` with that lock already held, as a signal handler could interrupt, so they only
// finish if it does not take `s.lock`.
TEST(rumble, arbitration_table) {
  temp_dir d;
  static rumble_state s;
  ASSERT_EQ(init_ready_motor(d, &s), 0);

  // These two codes are outside any real request code and stand for events that are not requests.
  const int END = 1000;   // the worker ends the running pattern
  const int STOP = 1001;  // a signal handler calls rumble_stop_now
  struct step {
    int code;
    int at_ms;
  };
  struct row {
    const char* what;
    step steps[5];
    int n;
    int want_pattern, want_soft;
  } rows[] = {
      {"NOVA replaces damage", {{1, 0}, {2, 10}}, 2, 2, 0},
      {"damage during NOVA is ignored", {{2, 0}, {1, 10}}, 2, 2, 0},
      {"stronger replaces weaker", {{3, 0}, {4, 10}}, 2, 4, 0},
      {"weaker is ignored", {{4, 0}, {3, 10}}, 2, 4, 0},
      {"equal is ignored", {{2, 0}, {18, 10}}, 2, 2, 0},
      {"0 stops", {{2, 0}, {0, 10}}, 2, 0, 0},
      {"-1 changes nothing", {{3, 0}, {-1, 10}}, 2, 3, 0},
      {"16 is the soft flag: 17 soft damage", {{17, 0}}, 1, 1, 1},
      {"18 soft NOVA replaces damage", {{1, 0}, {18, 10}}, 2, 2, 1},
      {"19 soft boss defeat", {{19, 0}}, 1, 3, 1},
      {"20 soft death", {{20, 0}}, 1, 4, 1},
      {"bit 16 is not the soft flag", {{65537, 0}}, 1, 0, 0},
      {"unknown codes are ignored", {{5, 0}, {16, 1}, {21, 2}, {32, 3}, {-7, 4}}, 5, 0, 0},
      {"damage 100 ms after damage is dropped", {{1, 0}, {END, 60}, {1, 100}}, 3, 0, 0},
      {"damage 300 ms after damage starts", {{1, 0}, {END, 60}, {1, 100}, {1, 300}}, 4, 1, 0},
      {"damage exactly 250 ms later starts", {{1, 0}, {END, 60}, {1, 250}}, 3, 1, 0},
      {"damage 249 ms later is dropped", {{1, 0}, {END, 60}, {1, 249}}, 3, 0, 0},
      {"soft damage is limited too", {{17, 0}, {END, 30}, {17, 100}}, 3, 0, 0},
      {"a pending stop eats the next request", {{2, 0}, {STOP, 5}, {4, 10}}, 3, 0, 0},
      {"a pending stop is cleared by -1", {{2, 0}, {STOP, 5}, {-1, 10}, {4, 20}}, 4, 4, 0},
  };
  const u64 base = 1000 * ms_ns;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every field the previous row may have set is cleared under the lock, including the damage
    // limit and a pending stop.
    pthread_mutex_lock(&s.lock);
    s.pattern = 0;
    s.deadline = 0;
    s.next_damage_start = 0;
    s.stop_now.store(0);
    for (int i = 0; i < r.n; i++) {
      u64 now = base + (u64)r.steps[i].at_ms * ms_ns;
      // END does what the worker does at a pattern's end. It leaves `next_damage_start` alone,
      // which is why the damage limit still applies afterwards.
      if (r.steps[i].code == END) {
        s.pattern = 0;
        s.deadline = 0;
      } else if (r.steps[i].code == STOP) {
        rumble_stop_now(&s);
      } else {
        rumble_arbitrate(&s, r.steps[i].code, now);
      }
    }
    EXPECT_EQ(s.pattern, r.want_pattern);
    if (r.want_pattern) {
      EXPECT_EQ(s.soft, r.want_soft);
    }
    // Every STOP row has a later request, and that request must have consumed the stop.
    EXPECT_EQ(s.stop_now.load(), 0);
    // Nothing is left running when the lock is released, so the worker finds no pattern between
    // rows.
    s.pattern = 0;
    s.deadline = 0;
    pthread_mutex_unlock(&s.lock);
  }
  rumble_shutdown(&s);
}

// `rumble_step_ms` gives the length of each step of a pattern, and 0 ends it. Soft mode halves the
// pulses (50→25, 80→40) but keeps the 70 ms gap of pattern 3. Patterns 0 and 5 have no steps.
TEST(rumble, pattern_lengths) {
  struct row {
    int pattern;
    int ms[2][4];  // normal, soft: steps 0..3
  } rows[] = {
      {1, {{50, 0, 0, 0}, {25, 0, 0, 0}}},
      {2, {{100, 0, 0, 0}, {50, 0, 0, 0}}},
      {3, {{80, 70, 80, 0}, {40, 70, 40, 0}}},
      {4, {{180, 0, 0, 0}, {90, 0, 0, 0}}},
      {0, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {5, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const row& r : rows)
    for (int soft = 0; soft < 2; soft++)
      for (int step = 0; step < 4; step++)
        EXPECT_EQ(rumble_step_ms(r.pattern, soft, step), r.ms[soft][step])
            << "pattern " << r.pattern << " soft " << soft << " step " << step;
}

// The test thread holds `s.lock` while another thread sends RUMBLE_NOTHING. If that request
// locked, it would block and `done` would stay 0 through the 10 s wait.
TEST(rumble, nothing_new_takes_no_lock) {
  temp_dir d;
  static rumble_state s;
  ASSERT_EQ(init_ready_motor(d, &s), 0);

  std::atomic<int> done{0};
  pthread_mutex_lock(&s.lock);
  std::thread t([&] {
    rumble_request(&s, RUMBLE_NOTHING);
    done.store(1);
  });
  for (int i = 0; i < 10000 && !done.load(); i++) usleep(1000);
  EXPECT_EQ(done.load(), 1);
  // The lock is released before the join, so even a request that did block can finish and the test
  // does not hang.
  pthread_mutex_unlock(&s.lock);
  t.join();
  rumble_shutdown(&s);
}

// The worker plays a pattern with the lengths of its level: a pulse seen
// running has a deadline at least its length after the request and at most
// its length after it was seen. A pulse missed entirely (the test thread held
// off the processor) is simply requested again.
TEST(rumble, worker_plays_pulses_at_their_lengths) {
  temp_dir d;
  static rumble_state s;
  ASSERT_EQ(init_ready_motor(d, &s), 0);

  const int codes[] = {RUMBLE_DEATH, RUMBLE_DEATH + RUMBLE_SOFT, RUMBLE_NOVA, RUMBLE_NOVA + RUMBLE_SOFT,
                       RUMBLE_DAMAGE + RUMBLE_SOFT, RUMBLE_BOSS_DEFEAT + RUMBLE_SOFT};
  for (int code : codes) {
    SCOPED_TRACE(code);
    // This splits a code as arbitration does: for example, NOVA+SOFT gives pattern 2 and soft 1,
    // so `on_ms` is 50.
    int pattern = code & 15;
    int soft = code > 16;
    int on_ms = rumble_step_ms(pattern, soft, 0);
    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; attempt++) {
      pthread_mutex_lock(&s.lock);
      // Soft damage is one of the codes, so the 250 ms damage limit is cleared before each attempt
      // and cannot drop the request.
      s.next_damage_start = 0;
      pthread_mutex_unlock(&s.lock);
      // Taken before the request, so the deadline the worker sets lies at least one pulse length
      // after it.
      u64 before = rumble_now_ns();
      rumble_request(&s, code);
      u64 deadline = 0, seen_at = 0;
      char motor = '?';
      int seen_pattern = 0, seen_soft = 0;
      ASSERT_TRUE(poll_locked(&s, [&] {
        // A pattern with no deadline has been accepted, but the worker has not started its first
        // pulse yet.
        if (s.pattern != 0 && s.deadline == 0) return false;  // not started yet
        seen_at = rumble_now_ns();
        seen_pattern = s.pattern;
        seen_soft = s.soft;
        // A deadline is recorded only while step 0 runs. A later step or an ended pattern leaves 0
        // and forces a retry.
        deadline = s.pattern != 0 && s.step == 0 ? s.deadline : 0;
        motor = motor_byte(d);
        return true;
      }));
      if (deadline == 0) {  // seen too late: let it end, then ask again
        // The retry waits until the pattern ends, because a new request of the same rank while it
        // still runs would be ignored.
        ASSERT_TRUE(poll_locked(&s, [&] { return s.pattern == 0; }));
        continue;
      }
      seen = true;
      EXPECT_EQ(seen_pattern, pattern);
      EXPECT_EQ(seen_soft, soft);
      EXPECT_EQ(motor, '0');
      // For RUMBLE_DEATH (180 ms), the deadline must be at least 180 ms after `before` and at most
      // 180 ms after `seen_at`.
      EXPECT_GE(deadline - before, (u64)on_ms * ms_ns);
      EXPECT_LE(deadline - seen_at, (u64)on_ms * ms_ns);
    }
    EXPECT_TRUE(seen);
    // Every pattern ends with the motor off.
    EXPECT_TRUE(poll_locked(&s, [&] { return s.pattern == 0 && motor_byte(d) == '1'; }));
  }
  rumble_shutdown(&s);
  EXPECT_EQ(motor_byte(d), '1');
}

TEST(rumble, failed_gpio_write_disables_vibration) {
  temp_dir d;
  make_gpio_tree(d, true, true, true);
  static rumble_state s;
  CaptureStdout();
  ASSERT_EQ(rumble_init(&s, d.path.c_str()), 0);
  // The value file can no longer be written.
  int ro = open(gpio(d, "gpio48/value").c_str(), O_RDONLY);
  ASSERT_GE(ro, 0);
  ASSERT_EQ(dup2(ro, s.fd.load()), s.fd.load());
  close(ro);
  rumble_request(&s, RUMBLE_NOVA);
  EXPECT_TRUE(poll_locked(&s, [&] { return s.enabled == 0; }));
  // Once vibration is disabled, a stronger request starts nothing.
  rumble_request(&s, RUMBLE_DEATH);
  pthread_mutex_lock(&s.lock);
  EXPECT_EQ(s.pattern, 0);
  pthread_mutex_unlock(&s.lock);
  rumble_shutdown(&s);
  // Capture spans init through shutdown, so exactly one failure line is allowed, even with the
  // second request.
  std::string text = GetCapturedStdout();
  EXPECT_EQ(text,
            "rumble: GPIO 48 ready\n"
            "rumble: GPIO write failed: Bad file descriptor; vibration disabled\n");
}

// At file scope, so the handler, which receives only the signal number, can reach the state.
static rumble_state signal_state;

static void on_term(int) { rumble_stop_now(&signal_state); }

// In a child, so the handler and the signal stay out of the test run. Exit
// codes name the failed check.
TEST(rumble, sigterm_during_pulse_leaves_motor_off) {
  temp_dir d;
  make_gpio_tree(d, true, true, true);
  // Flushed before the fork so text still buffered is not written by both processes.
  fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child ends with `_exit` so it skips the test framework's exit handling. Codes 10 to 16 say
  // which check failed.
  if (pid == 0) {
    rumble_state* s = &signal_state;
    if (rumble_init(s, d.path.c_str()) != 0) _exit(10);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_term;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    bool on = false;
    // Up to five requests, each watched for about 1 s (2000 polls of 0.5 ms), until the motor
    // reads on.
    for (int attempt = 0; attempt < 5 && !on; attempt++) {
      rumble_request(s, RUMBLE_DEATH);
      for (int i = 0; i < 2000 && !on; i++) {
        on = motor_byte(d) == '0';
        if (!on) usleep(500);
      }
    }
    if (!on) _exit(11);
    // `raise` returns only after the handler has run, so the checks below already see
    // `rumble_stop_now`'s effect: the motor off and the stop flag still set.
    raise(SIGTERM);
    if (motor_byte(d) != '1') _exit(12);
    if (s->stop_now.load() != 1) _exit(13);
    // The next request, even "nothing new", clears the stop and starts nothing.
    rumble_request(s, RUMBLE_NOTHING);
    if (s->stop_now.load() != 0) _exit(14);
    pthread_mutex_lock(&s->lock);
    int pattern = s->pattern;
    pthread_mutex_unlock(&s->lock);
    if (pattern != 0) _exit(15);
    if (motor_byte(d) != '1') _exit(16);
    rumble_shutdown(s);
    _exit(0);
  }
  // The parent needs a normal exit with status 0. Any other code names the child's failed check.
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- per-tick requests and the level setting ----------------------------

TEST(rumble_frame, strongest_request_of_the_tick) {
  // Within a tick the strongest recognized request is kept. In the list, 5 is unknown and ignored,
  // 0 and -1 do not lower the effect, and soft damage 17 ranks below 3, so the result is 3. A
  // later 4 raises it, and clearing returns to 0.
  rumble_frame_clear();
  EXPECT_EQ(rumble_frame_effect(), 0);
  const int requests[] = {1, 3, 0, 5, -1, 2, 17};
  for (int r : requests) rumble_frame_request(r);
  EXPECT_EQ(rumble_frame_effect(), 3);
  rumble_frame_request(4);
  EXPECT_EQ(rumble_frame_effect(), 4);
  rumble_frame_clear();
  EXPECT_EQ(rumble_frame_effect(), 0);
}

namespace {

// Builds the file as the loader expects it: a magic line, the level line, then "sum" with the
// FNV-1a 32 hash of those two lines only, as eight hex digits. The 16-byte buffer holds the 12
// characters plus NUL.
std::string settings_text(const char* level_line, const char* sum_end = "\n") {
  std::string body = std::string("KOLVARINE-RUMBLE 1\n") + level_line;
  char sum[16];
  snprintf(sum, sizeof sum, "sum %08x", fnv1a32((const u8*)body.data(), (u32)body.size()));
  return body + sum + sum_end;
}

float rumble_query(const char* key) {
  // The preset makes a query that reports success without writing visible as -99.
  float v = -99.0f;
  EXPECT_EQ(rumble_settings_query(key, &v), 0) << key;
  return v;
}

}  // namespace

TEST(rumble_settings, load_table) {
  std::string good1 = settings_text("level 1\n");
  std::string changed = good1;
  // The magic line is 19 bytes, so index 25 is the level digit of "level 1". It becomes '0'
  // without a new sum, so the file must be rejected.
  changed[25] = '0';
  struct row {
    const char* what;
    std::string text;
    int want_level;
  } rows[] = {
      {"level 0", settings_text("level 0\n"), 0},
      {"level 1", good1, 1},
      {"CRLF after the sum line", settings_text("level 1\n", "\r\n"), 1},
      {"no line end after the sum line", settings_text("level 0\n", ""), 0},
      {"blanks between key and value", settings_text("level \t 0\n"), 0},
      {"a long run of blanks in the level line", settings_text(("level" + std::string(150, ' ') + "1\n").c_str()), 1},
      {"a file over 256 bytes", settings_text(("level" + std::string(240, ' ') + "1\n").c_str()), 2},
      {"level 3", settings_text("level 3\n"), 2},
      {"CR after the level digit", settings_text("level 1\r\n"), 2},
      {"line after the sum line", good1 + "level 0\n", 2},
      {"changed byte", changed, 2},
      {"two digits", settings_text("level 01\n"), 2},
      {"extra token", settings_text("level 1 1\n"), 2},
      {"other key", settings_text("lever 1\n"), 2},
      {"extra line before the sum", settings_text("level 1\nlevel 1\n"), 2},
      {"NUL inside the level line", settings_text(std::string("level 0\0x\n", 10).c_str()), 2},
      {"sign", settings_text("level +1\n"), 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh directory per row, so no backup or temporary file from another row takes part in the
    // load.
    temp_dir d;
    write_text(d.at("settings.rumble"), r.text);
    rumble_settings_init(d.path.c_str(), 0);
    EXPECT_EQ(rumble_level(), r.want_level);
    // With no backup or temporary file present, accepted and rejected loads alike mark nothing
    // dirty and queue no save.
    EXPECT_EQ(rumble_query("rumble_dirty"), 0.0f);
    EXPECT_EQ(rumble_settings_save_pending(), 0);
  }
}

TEST(rumble_settings, damaged_file_falls_back_and_is_kept_as_bad) {
  temp_dir d;
  std::string damaged = settings_text("level 1\n") + "junk\n";
  write_text(d.at("settings.rumble"), damaged);
  write_text(d.at("settings.rumble.bak"), settings_text("level 0\n"));
  rumble_settings_init(d.path.c_str(), 0);
  // The damaged main file loses to the good backup, and the load marks the setting dirty so a save
  // rewrites the main file.
  EXPECT_EQ(rumble_level(), 0);
  EXPECT_EQ(rumble_query("rumble_dirty"), 1.0f);
  EXPECT_EQ(rumble_settings_save_pending(), 1);

  rumble_settings_save();
  EXPECT_EQ(rumble_settings_save_pending(), 0);
  EXPECT_EQ(rumble_query("rumble_dirty"), 0.0f);
  // That save moves the damaged bytes to .bad, writes main and .bak with level 0, and leaves no
  // temporary file.
  EXPECT_EQ(read_text(d.at("settings.rumble.bad")), damaged);
  EXPECT_EQ(read_text(d.at("settings.rumble")), settings_text("level 0\n"));
  EXPECT_EQ(read_text(d.at("settings.rumble.bak")), settings_text("level 0\n"));
  EXPECT_FALSE(exists(d.at("settings.rumble.tmp")));

  // Later saves keep the previous good file as the backup again.
  rumble_level_cycle(1);
  rumble_settings_leave();
  rumble_settings_save();
  EXPECT_EQ(read_text(d.at("settings.rumble")), settings_text("level 1\n"));
  EXPECT_EQ(read_text(d.at("settings.rumble.bak")), settings_text("level 0\n"));
  EXPECT_EQ(read_text(d.at("settings.rumble.bad")), damaged);

  rumble_settings_init(d.path.c_str(), 0);
  EXPECT_EQ(rumble_level(), 1);
  EXPECT_EQ(rumble_query("rumble_dirty"), 0.0f);
}

TEST(rumble_settings, temporary_file_is_used_when_the_file_is_missing) {
  temp_dir d;
  write_text(d.at("settings.rumble.bak"), "KOLVARINE-RUMBLE 1\nlevel 0\nsum 00000000\n");
  write_text(d.at("settings.rumble.tmp"), settings_text("level 1\n"));
  rumble_settings_init(d.path.c_str(), 0);
  EXPECT_EQ(rumble_level(), 1);
  EXPECT_EQ(rumble_settings_save_pending(), 1);
  rumble_settings_save();
  EXPECT_EQ(read_text(d.at("settings.rumble")), settings_text("level 1\n"));
  EXPECT_FALSE(exists(d.at("settings.rumble.tmp")));
}

// A save cut off between its renames leaves the new level in the temporary
// file and the old one in the backup: the newer one is taken.
TEST(rumble_settings, temporary_file_comes_before_the_backup) {
  temp_dir d;
  write_text(d.at("settings.rumble.bak"), settings_text("level 0\n"));
  write_text(d.at("settings.rumble.tmp"), settings_text("level 1\n"));
  rumble_settings_init(d.path.c_str(), 0);
  EXPECT_EQ(rumble_level(), 1);
  EXPECT_EQ(rumble_query("rumble_dirty"), 1.0f);
}

// Cut off before, or failing at, any file call of its save, settings.rumble
// still loads as the old level or the new one.
TEST(rumble_settings, save_survives_a_kill_or_an_error_at_every_call) {
  temp_dir d;
  // The setup resets the directory to one level-0 file, loads it and queues a save of level 1. The
  // check reloads after each cut or failed call: only level 0 or 1 may load, and a run the fault
  // never hit must end at 1.
  file_fault_plan plan = {
      [](void* p) {
        temp_dir* d = (temp_dir*)p;
        for (const char* n : {"settings.rumble", "settings.rumble.tmp", "settings.rumble.bak", "settings.rumble.bad"})
          unlink(d->at(n).c_str());
        write_text(d->at("settings.rumble"), settings_text("level 0\n"));
        rumble_settings_init(d->path.c_str(), 0);
        rumble_level_cycle(1);
        rumble_settings_leave();
      },
      [](void*) { rumble_settings_save(); },
      [](void* p, unsigned n, int hit) {
        temp_dir* d = (temp_dir*)p;
        rumble_settings_init(d->path.c_str(), 0);
        int level = rumble_level();
        EXPECT_TRUE(level == 0 || level == 1) << "call " << n << " level " << level;
        if (!hit) {
          EXPECT_EQ(level, 1);
        }
      },
      &d, FAULT_NONE, 0, 0};
  EXPECT_GT(file_fault_each_kill(&plan), 5);
  // Second pass: each file call fails with EIO instead of being cut off.
  plan.action = FAULT_ERRNO;
  plan.err = EIO;
  EXPECT_GT(file_fault_each_error(&plan), 5);
}

TEST(rumble_settings, failed_save_shows_and_retries) {
  temp_dir d;
  std::string dir = d.at("later");
  // The directory does not exist yet, so the load falls back to level 2 and the first real save
  // fails.
  rumble_settings_init(dir.c_str(), 0);
  EXPECT_EQ(rumble_level(), 2);
  EXPECT_STREQ(rumble_settings_help(), "Handheld feedback for damage, NOVA, boss defeats and death.");
  rumble_settings_leave();
  // Leaving without a change queues nothing.
  EXPECT_EQ(rumble_settings_save_pending(), 0);  // nothing changed, nothing to save

  EXPECT_EQ(rumble_level_cycle(-1), 1);
  rumble_settings_leave();
  EXPECT_EQ(rumble_settings_save_pending(), 1);
  rumble_settings_save();
  EXPECT_EQ(rumble_query("rumble_save_error"), 1.0f);
  EXPECT_STREQ(rumble_settings_help(), "Rumble setting could not save. B back retries.");
  // After a failure the save is not queued again by itself. Only another leave does that, matching
  // the help text.
  EXPECT_EQ(rumble_settings_save_pending(), 0);

  // With the directory in place, leaving again queues the retry, which now succeeds and clears the
  // error and dirty flags.
  mkdir(dir.c_str(), 0755);
  rumble_settings_leave();
  rumble_settings_save();
  EXPECT_EQ(rumble_query("rumble_save_error"), 0.0f);
  EXPECT_EQ(rumble_query("rumble_dirty"), 0.0f);
  EXPECT_STREQ(rumble_settings_help(), "Handheld feedback for damage, NOVA, boss defeats and death.");
  EXPECT_EQ(read_text(dir + "/settings.rumble"), settings_text("level 1\n"));
}

TEST(rumble_settings, saving_off_and_long_directory) {
  temp_dir d;
  write_text(d.at("settings.rumble"), settings_text("level 0\n"));
  // With the second argument set, the file is neither read nor rewritten, and a change queues no
  // save.
  rumble_settings_init(d.path.c_str(), 1);
  EXPECT_EQ(rumble_level(), 2);  // nothing is read with saving off
  rumble_level_cycle(1);
  rumble_settings_leave();
  EXPECT_EQ(rumble_settings_save_pending(), 0);
  rumble_settings_save();
  EXPECT_EQ(read_text(d.at("settings.rumble")), settings_text("level 0\n"));

  std::string long_dir(1100, 'x');
  // An 1100-character directory is rejected at init, which flags a save error at once. Later saves
  // keep both the error and the dirty flag set.
  rumble_settings_init(long_dir.c_str(), 0);
  EXPECT_EQ(rumble_level(), 2);
  EXPECT_EQ(rumble_query("rumble_save_error"), 1.0f);
  rumble_level_cycle(1);
  rumble_settings_leave();
  rumble_settings_save();
  EXPECT_EQ(rumble_query("rumble_save_error"), 1.0f);
  EXPECT_EQ(rumble_query("rumble_dirty"), 1.0f);
}

TEST(rumble_settings, level_cycle_names_and_keys) {
  temp_dir d;
  rumble_settings_init(d.path.c_str(), 0);
  struct row {
    int delta;
    int want;
    const char* name;
  } rows[] = {{1, 0, "OFF"}, {-1, 2, "NORMAL"}, {-1, 1, "LIGHT"}, {-1, 0, "OFF"},
              {2, 2, "NORMAL"}, {-4, 1, "LIGHT"}, {2147483647, 2, "NORMAL"},
              {-2147483647 - 1, 0, "OFF"}};
  for (const row& r : rows) {
    EXPECT_EQ(rumble_level_cycle(r.delta), r.want) << r.delta;
    EXPECT_EQ(rumble_level(), r.want);
    EXPECT_STREQ(rumble_level_name(), r.name);
    EXPECT_EQ(rumble_query("rumble_level"), (float)r.want);
  }
  EXPECT_EQ(rumble_query("rumble_dirty"), 1.0f);
  float v = 5.0f;
  // Unknown keys, including the empty one, return -1 and leave the output untouched.
  EXPECT_EQ(rumble_settings_query("rumble_effect", &v), -1);
  EXPECT_EQ(rumble_settings_query("", &v), -1);
  EXPECT_EQ(v, 5.0f);
}
