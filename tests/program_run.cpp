#include "tests/program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

std::vector<std::string> clean_environment(const std::vector<std::string>& extra) {
  static const char* const steering[] = {"TONEWELL_", "FAKE_MI_", "FAKE_HELPER_", "KV_TEST_", "LD_PRELOAD="};
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    bool drop = false;
    for (const char* s : steering) drop = drop || std::strncmp(*e, s, std::strlen(s)) == 0;
    if (!drop) env.push_back(*e);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

static void drain_into(int fd, std::string* out) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->append(buf, (size_t)n);
  }
  close(fd);
}

// The status bytes as they arrive, so the test can wait for records.
struct status_stream {
  std::mutex lock;
  std::condition_variable grew;
  std::string bytes;
  bool ended = false;
};

static void read_status(int fd, status_stream* s) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard<std::mutex> g(s->lock);
    if (n <= 0) {
      s->ended = true;
      s->grew.notify_all();
      break;
    }
    s->bytes.append(buf, (size_t)n);
    s->grew.notify_all();
  }
  close(fd);
}

// Waits (at most 20 s) until n records arrived or the stream ended.
static void wait_records(status_stream* s, size_t n) {
  std::unique_lock<std::mutex> g(s->lock);
  s->grew.wait_for(g, std::chrono::seconds(20),
                   [&] { return s->ended || s->bytes.size() >= n * sizeof(status_record); });
}

// Threads of this process as the kernel lists them (under qemu-arm, the
// emulator's own threads too); -1 when /proc cannot be read.
static int task_count() {
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') n++;
  closedir(d);
  return n;
}

static void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program stopped reading
    done += (size_t)n;
  }
}

program_outcome run_program(const program_request& req) {
  program_outcome out;
  int threads_before = task_count();
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> env = clean_environment(req.env);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string prog = req.program;
  std::vector<std::string> args = req.args;
  argv.push_back(prog.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], err[2], st[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(st, O_CLOEXEC)) return out;
  long open_max = sysconf(_SC_OPEN_MAX);
  if (open_max < 0 || open_max > 65536) open_max = 65536;
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here: the test process has threads.
    int a = fcntl(in[0], F_DUPFD, 10), b = fcntl(err[1], F_DUPFD, 10), c = fcntl(st[1], F_DUPFD, 10);
    if (a < 0 || b < 0 || c < 0 || dup2(a, 0) != 0 || dup2(b, 2) != 2) _exit(126);
    if (req.status_fd) {
      if (dup2(c, 3) != 3) _exit(126);
    } else {
      close(3);
    }
    for (int fd = 4; fd < open_max; fd++) close(fd);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(err[1]);
  close(st[1]);
  if (pid < 0) {
    close(in[1]);
    close(err[0]);
    close(st[0]);
    return out;
  }
  status_stream status;
  std::thread err_reader(drain_into, err[0], &out.err);
  std::thread status_reader(read_status, st[0], &status);
  if (req.records_before_input) wait_records(&status, req.records_before_input);
  for (const input_chunk& c : req.input) {
    if (c.pause_ms > 0) usleep((useconds_t)c.pause_ms * 1000);
    write_all(in[1], c.bytes);
  }
  if (req.records_before_signal) wait_records(&status, req.records_before_signal);
  if (req.signal_after_input) kill(pid, req.signal_after_input);
  if (req.close_input) close(in[1]);
  // A program that hangs is killed after 30 s and fails its test.
  int wait_status = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    pid_t r = waitpid(pid, &wait_status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (waited_ms == 30000) {
      out.hung = true;
      kill(pid, SIGKILL);
    }
    usleep(10000);
  }
  if (!req.close_input) close(in[1]);
  err_reader.join();
  status_reader.join();
  // A joined thread can still be on its way out, and under qemu-arm a fork
  // in that moment gives a child that deadlocks inside the emulator before
  // it execs (seen as a hung helper that printed nothing): the next run
  // starts only once the readers are gone, waiting 2 s at most.
  for (int i = 0; i < 2000 && threads_before > 0 && task_count() > threads_before; i++) usleep(1000);
  if (WIFEXITED(wait_status)) out.exit_status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) out.signal = WTERMSIG(wait_status);
  const std::string& status_bytes = status.bytes;
  size_t whole = status_bytes.size() / sizeof(status_record);
  out.records.resize(whole);
  if (whole) std::memcpy(out.records.data(), status_bytes.data(), whole * sizeof(status_record));
  out.stray_status_bytes = status_bytes.size() % sizeof(status_record);
  return out;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& needle) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find(needle) != std::string::npos) found.push_back(line);
    start = end + 1;
  }
  return found;
}
