/*
 * Wraps the POSIX calls that start, feed and stop a child process joined by pipes; pipe creation,
 * fork and pipe reads go through the child_os table, which tests may swap and child_os_reset
 * restores, while the other calls use the system directly. child_start forks, and the child, in
 * child_run, moves the input pipe to descriptor 0 and the report pipe to 3, closes descriptors 4
 * up to close_to, and execs. A failed exec leaves four words on descriptor 3 and exit status 127.
 * The parent polls with child_reap or blocks in child_wait.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

enum { CLOSE_LIMIT_MAX = 65536, FIRST_CLOSED_FD = 4, REPORT_FD = 3 };

static int real_pipe2(int fds[2], int flags) { return ::pipe2(fds, flags); }
static pid_t real_fork() { return ::fork(); }
static ssize_t real_read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }

child_os_seam child_os = {real_pipe2, real_fork, real_read};

void child_os_reset() { child_os = {real_pipe2, real_fork, real_read}; }

// The child's side: only async-signal-safe calls.
[[noreturn]] static void child_run(const child_launch* l) {
  if (!l->prepared) _exit(CHILD_SETUP_FAILED);
  // Both ends first go above descriptor 3, so that neither dup2 below can
  // overwrite the other end or be a no-op that keeps close-on-exec.
  int in = fcntl(l->input_fd, F_DUPFD, FIRST_CLOSED_FD);
  int rep = fcntl(l->report_fd, F_DUPFD, FIRST_CLOSED_FD);
  if (in < 0 || rep < 0) _exit(CHILD_SETUP_FAILED);
  // dup2 leaves close-on-exec clear on descriptors 0 and 3.
  if (dup2(in, 0) != 0 || dup2(rep, REPORT_FD) != REPORT_FD) _exit(CHILD_SETUP_FAILED);
  // The two dup2 copies have landed by now, so closing 4 and up cannot close them; closes of
  // descriptors that are not open just fail and are ignored.
  for (int fd = FIRST_CLOSED_FD; fd < l->close_to; fd++) close(fd);
  execve(l->path, l->argv, l->envp);
  u32 words[4];
  for (int i = 0; i < 3; i++) words[i] = l->exec_failed[i];
  words[3] = (u32)errno;
  ssize_t n = write(REPORT_FD, words, sizeof words);
  (void)n;
  // _exit rather than exit, so the parent's atexit handlers and stdio buffers do not run a second
  // time in the child.
  _exit(CHILD_EXEC_FAILED);
}

pid_t child_start(const child_launch* l) {
  pid_t pid = child_os.fork();
  if (pid == 0) child_run(l);
  return pid;
}

int child_close_limit() {
  long n = sysconf(_SC_OPEN_MAX);
  // sysconf gives -1 when the limit is unknown, and that is capped like a limit above 65536.
  return (n < 0 || n > CLOSE_LIMIT_MAX) ? CLOSE_LIMIT_MAX : (int)n;
}

int child_executable(const char* path) { return access(path, X_OK) == 0 ? 0 : errno; }

int child_pipe(int fds[2]) { return child_os.pipe2(fds, O_CLOEXEC); }

int fd_set_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void pipe_set_size(int fd, int bytes) { fcntl(fd, F_SETPIPE_SZ, bytes); }

u32 fd_pending_bytes(int fd) {
  int n = 0;
  // A failed ioctl or a count that is not positive both read as 0 bytes.
  return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? (u32)n : 0;
}

void fd_close(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

ssize_t fd_read(int fd, void* buf, size_t n) { return child_os.read(fd, buf, n); }
ssize_t fd_write(int fd, const void* buf, size_t n) { return write(fd, buf, n); }

void ignore_sigpipe() { signal(SIGPIPE, SIG_IGN); }

int child_reap(pid_t pid, child_end* end) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return 0;
  // -1 from waitpid (no such child) or any other pid counts as no child.
  if (r != pid) return -1;
  end->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return 1;
}

void child_wait(pid_t pid) {
  int status;
  // Only EINTR retries; any other error ends the loop without waiting.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void child_signal(pid_t pid, int sig) { kill(pid, sig); }

void child_sleep_ms(int ms) {
  // Example: 1500 ms becomes 1 s and 500000000 ns.
  struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

char** process_environment() { return environ; }
