// A child process joined to the game by pipes: starting it with descriptors
// and an environment prepared beforehand, non-blocking pipe ends, reaping and
// stopping it. The audio link runs its helper through these calls; tests can
// make pipe creation and fork fail, and see or cut short the reads of the
// status pipe, through child_os.
#pragma once
#include <sys/types.h>

#include "platform/base_types.h"

struct child_os_seam {
  int (*pipe2)(int fds[2], int flags);
  pid_t (*fork)();
  ssize_t (*read)(int fd, void* buf, size_t n);  // fd_read
};
extern child_os_seam child_os;
void child_os_reset();

// Exit statuses of a child that never became the program.
enum { CHILD_SETUP_FAILED = 126, CHILD_EXEC_FAILED = 127 };

// Everything the child needs, prepared by the parent before the fork: the
// child of a process with threads may make only async-signal-safe calls.
struct child_launch {
  const char* path;
  char* const* argv;
  char* const* envp;
  int input_fd;   // becomes descriptor 0
  int report_fd;  // becomes descriptor 3
  int close_to;   // descriptors 4 .. close_to - 1 are closed
  int prepared;   // 0: preparing failed and the child ends at once with CHILD_SETUP_FAILED
  // Written to descriptor 3 when the exec fails, with errno in its last word.
  u32 exec_failed[4];
};

// Forks and runs the launch in the child. The child's pid, or -1 with errno.
pid_t child_start(const child_launch* l);

// The number of descriptors to close in a child: the open-file limit, at most
// 65536 (also when the limit is unknown).
int child_close_limit();

// 0 when path can be executed, else the errno of the check.
int child_executable(const char* path);

// A close-on-exec pipe (through child_os); 0, or -1 with errno.
int child_pipe(int fds[2]);
int fd_set_nonblocking(int fd);
void pipe_set_size(int fd, int bytes);
// Bytes waiting in a pipe; 0 when the query fails.
u32 fd_pending_bytes(int fd);
// Closes fd when it is open and sets it to -1.
void fd_close(int* fd);
ssize_t fd_read(int fd, void* buf, size_t n);  // through child_os
ssize_t fd_write(int fd, const void* buf, size_t n);

// A write to a pipe whose reader is gone fails with EPIPE instead of ending
// the game.
void ignore_sigpipe();

// How a reaped child ended: exit_status >= 0 after an exit, else the signal
// that ended it.
struct child_end {
  int exit_status;  // -1 when it ended by a signal
  int signal;
};
// waitpid without waiting: 1 when the child was reaped, 0 while it runs, -1
// when there is no such child (any more).
int child_reap(pid_t pid, child_end* end);
// Waits for the child, retrying after EINTR.
void child_wait(pid_t pid);
void child_signal(pid_t pid, int sig);
void child_sleep_ms(int ms);

// The process environment, for building a child's.
char** process_environment();
