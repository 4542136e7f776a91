// What the game's side of the helper link costs when a helper ends with its
// status pipe full: 4096 records (64 KiB) wait, the last a failure, and the
// link reads them all before it judges the exit. The drain is timed through
// audio_link_stop, which reads what an ended helper left in blocks as the
// poll that reaps it does (that poll first reads its own 32). The counter
// reads is the read calls one drain makes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "audio/audio_link.h"
#include "audio_helper/status_record.h"
#include "platform/child_process.h"

enum { LINK_BENCH_RECORDS = 4096 };

static status_record link_bench_pipe[LINK_BENCH_RECORDS];
static u64 link_bench_reads;

static ssize_t link_bench_counted_read(int fd, void* buf, size_t n) {
  link_bench_reads++;
  return ::read(fd, buf, n);
}

// A link whose helper has ended: the status pipe holds `records` records and
// its write end is closed; the PCM pipe is open, as while playing.
static bool link_bench_arrange(audio_link_state* link, int records) {
  int st[2], pcm[2];
  if (pipe2(st, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  if (pipe2(pcm, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  fcntl(st[1], F_SETPIPE_SZ, 65536);
  size_t bytes = (size_t)records * sizeof(status_record);
  bool ok = write(st[1], link_bench_pipe, bytes) == (ssize_t)bytes;
  close(st[1]);
  close(pcm[0]);
  audio_link_init(link);
  link->status_fd = st[0];
  link->pcm_fd = pcm[1];
  return ok;
}

static void bm_drain_full_status_pipe(benchmark::State& state) {
  for (int i = 0; i < LINK_BENCH_RECORDS; i++) link_bench_pipe[i] = {STATUS_MAGIC, STAGE_PLAYING, (u32)i, 0};
  link_bench_pipe[LINK_BENCH_RECORDS - 1] = {STATUS_MAGIC, STAGE_STREAM, 7, 22};
  // The failure's line on standard error goes nowhere while timed.
  fflush(stderr);
  int saved_err = dup(2);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 2);
  child_os.read = link_bench_counted_read;
  link_bench_reads = 0;
  audio_link_state link;
  for (auto _ : state) {
    state.PauseTiming();
    if (!link_bench_arrange(&link, LINK_BENCH_RECORDS)) {
      state.SkipWithError("status pipe not filled");
      break;
    }
    state.ResumeTiming();
    audio_link_stop(&link);
    benchmark::DoNotOptimize(link.last_queued);
  }
  child_os_reset();
  dup2(saved_err, 2);
  close(saved_err);
  close(null_fd);
  if (std::strcmp(link.status_text, "Audio stream failed [00000016]") != 0 || link.last_queued != 7)
    state.SkipWithError("the failure at the end was not read");
  state.counters["reads"] = benchmark::Counter((double)link_bench_reads, benchmark::Counter::kAvgIterations);
}
BENCHMARK(bm_drain_full_status_pipe)->Unit(benchmark::kMicrosecond);

// One poll of a running helper with a backlog: 64 records wait and a poll
// takes its 32.
static void bm_poll_with_backlog(benchmark::State& state) {
  for (int i = 0; i < LINK_BENCH_RECORDS; i++) link_bench_pipe[i] = {STATUS_MAGIC, STAGE_PLAYING, (u32)i, 0};
  int st[2], pcm[2];
  if (pipe2(st, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(pcm, O_CLOEXEC | O_NONBLOCK) != 0) {
    state.SkipWithError("no pipes");
    return;
  }
  audio_link_state link;
  audio_link_init(&link);
  link.status_fd = st[0];
  link.pcm_fd = pcm[1];
  const size_t backlog = 2 * AUDIO_LINK_RECORDS_PER_POLL * sizeof(status_record);
  child_os.read = link_bench_counted_read;
  link_bench_reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    char sink[4096];
    while (read(st[0], sink, sizeof sink) > 0) {
    }
    bool ok = write(st[1], link_bench_pipe, backlog) == (ssize_t)backlog;
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("backlog not written");
      break;
    }
    audio_link_poll(&link);
  }
  child_os_reset();
  state.counters["reads"] = benchmark::Counter((double)link_bench_reads, benchmark::Counter::kAvgIterations);
  audio_link_stop(&link);
  close(st[1]);
  close(pcm[0]);
}
BENCHMARK(bm_poll_with_backlog)->Unit(benchmark::kMicrosecond);
