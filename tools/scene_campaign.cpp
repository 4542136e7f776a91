// kv_scene_campaign: plays many bot runs (random builds, power-up ranks,
// lights, nights, durations, NEW GAME + 0..99) over worker processes and
// reports every run the restore's scene check refuses, every checkpoint it
// refuses, and whether the last checkpoint of each run continues like the
// live run. A refusal is reported and the run goes on.
//
// Workers are processes, not threads: the game keeps its run image, input
// recorder and scratch records in static storage.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "game/loadout.h"
#include "tools/scene_bot.h"
#include "tools/tool_number.h"

namespace {

// JOBS_MAX is the top of --jobs. At 3600 ticks a minute, the default run of 3 minutes is the 10800
// ticks that usage names.
enum : u32 { JOBS_MAX = 64, TICKS_PER_MINUTE = 3600 };

// Each default holds when its option is not given. When runs and total_ticks are both left at 0,
// parse picks a run count.
struct options {
  u32 runs = 0;            // 0: until total_ticks
  uint64_t total_ticks = 0;
  u32 ticks_per_run = 3 * TICKS_PER_MINUTE;
  u32 jobs = 1;
  u32 seed = 1;
  int guard = 0;           // the guard's configurations instead of random ones
  int list = 0;            // a line for every run
  int extremes = 0;        // the smallest and largest value of every bounded float
  int god = 0;             // the player takes no harm
  int shun_motes = 0;      // the bot keeps away from motes
};

void usage(FILE* f) {
  std::fprintf(f,
               "usage: kv_scene_campaign [--runs N] [--total-ticks N] [--ticks-per-run N] [--jobs N] [--seed N] "
               "[--guard] [--list] [--extremes] [--god] [--shun-motes]\n"
               "  Plays bot runs and checks each tick and each checkpoint with the restore's scene check.\n"
               "  --runs N           runs to play (default: as many as --total-ticks needs)\n"
               "  --total-ticks N    play runs until this many run ticks are played (split over the jobs)\n"
               "  --ticks-per-run N  run ticks per run, fewer when the player falls (default 10800, 3 minutes)\n"
               "  --jobs N           worker processes (default 1, at most 64)\n"
               "  --seed N           campaign seed: the same seed plays the same runs (default 1)\n"
               "  --guard            the scene guard test's configurations, each --runs times over\n"
               "  --list             a line for every run: its configuration and how it went\n"
               "  --extremes         the smallest and largest value seen of every float the check bounds\n"
               "  --god              the player takes no harm (the debug override): reaches what the rules\n"
               "                     allow where the bot would have fallen, such as bosses at NEW GAME + 99\n"
               "  --shun-motes       the bot keeps away from motes: the drops pile up in the overflow mote\n"
               "  The exit status is 0 only when nothing was refused and every last checkpoint went on\n"
               "  like its live run.\n");
}

// A flag is set to 1. Every other option takes the next argument as a number, read by tool_number
// up to 10^13, then checked against that option's own range. A value out of range or an unknown
// name returns -1, which main answers with usage on stderr and status 2. --help prints usage and
// exits 0.
int parse(int argc, char** argv, options* o) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help") {
      usage(stdout);
      std::exit(0);
    }
    const struct {
      const char* name;
      int* flag;
    } flags[] = {{"--guard", &o->guard}, {"--list", &o->list}, {"--extremes", &o->extremes}, {"--god", &o->god},
                 {"--shun-motes", &o->shun_motes}};
    bool was_flag = false;
    for (const auto& f : flags)
      if (a == f.name) *f.flag = 1, was_flag = true;
    if (was_flag) continue;
    uint64_t v;
    // The value is read before the name is checked. So an unknown option followed by a number is
    // reported as a bad option, and an option at the very end as needing a number.
    if (i + 1 >= argc || tool_number(argv[i + 1], 0, 10000000000000ull, &v) != 0) {
      std::fprintf(stderr, "kv_scene_campaign: %s needs a number\n", argv[i]);
      return -1;
    }
    i++;
    if (a == "--runs" && v <= 100000000) o->runs = (u32)v;
    else if (a == "--total-ticks") o->total_ticks = v;
    else if (a == "--ticks-per-run" && v >= 1 && v <= 10000000) o->ticks_per_run = (u32)v;
    else if (a == "--jobs" && v >= 1 && v <= JOBS_MAX) o->jobs = (u32)v;
    else if (a == "--seed" && v <= 0xFFFFFFFFu) o->seed = (u32)v;
    else {
      // i was already moved past the value, so argv[i - 1] is the option's name.
      std::fprintf(stderr, "kv_scene_campaign: bad option %s\n", argv[i - 1]);
      return -1;
    }
  }
  // With neither given, the guard plays each of its configurations once, and random mode plays one
  // run per worker.
  if (o->runs == 0 && o->total_ticks == 0) o->runs = o->guard ? 1 : o->jobs;
  return 0;
}

// Writes the whole text, resuming after a partial write or an EINTR. Any other error, or a write
// of zero bytes, drops the rest without a word.
void put_line(int fd, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= (size_t)w;
  }
}

// One worker: runs job, job + jobs, ... Result lines on fd:
//   R run ticks checkpoints restored died continued
//   X run tick checkpoint <TAB> what <TAB> value <TAB> configuration <TAB> continue note
scene_extremes run_x, all_x;
// For each field, the run where all_x's lowest and highest were seen. Every worker process holds
// its own copy after fork.
u32 all_lo_run[SCENE_FIELDS_MAX], all_hi_run[SCENE_FIELDS_MAX];

// The comparisons are strict, so on a tie the run merged first keeps the record.
void merge_extremes(const scene_extremes* x, u32 run, scene_extremes* all, u32* lo_run, u32* hi_run) {
  for (u32 k = 0; k < scene_value_field_count(); k++) {
    if (x->lo[k] < all->lo[k])
      all->lo[k] = x->lo[k], all->lo_type[k] = x->lo_type[k], all->lo_t[k] = x->lo_t[k], lo_run[k] = run;
    if (x->hi[k] > all->hi[k])
      all->hi[k] = x->hi[k], all->hi_type[k] = x->hi_type[k], all->hi_t[k] = x->hi_t[k], hi_run[k] = run;
  }
}

void worker(const options* o, u32 job, int fd) {
  uint64_t my_ticks = 0;
  scene_extremes_clear(&all_x);
  // The share is total_ticks divided by jobs, rounded up: 100000 ticks over 3 jobs gives 33334
  // each. The test comes before each run, so a worker may pass its share by up to one run.
  const uint64_t my_share = o->total_ticks ? (o->total_ticks + o->jobs - 1) / o->jobs : 0;
  const u32 guard_n = scene_guard_config_count();
  for (u32 run = job;; run += o->jobs) {
    // With runs set, worker j plays runs j, j + jobs, and so on, below runs (runs × guard_n in the
    // guard). For example, with runs 10 and jobs 3, worker 1 plays runs 1, 4 and 7. Without runs,
    // it plays until its ticks reach its share.
    if (o->runs ? run >= (o->guard ? o->runs * guard_n : o->runs) : my_ticks >= my_share) break;
    scene_bot_config c;
    if (o->guard) {
      scene_guard_config(run % guard_n, o->ticks_per_run, &c);
      // run / guard_n is the pass over the guard's configurations. Pass 0 with campaign seed 1
      // keeps each configuration's own seed. Every later pass adds 0x10001, and the campaign seed
      // adds seed − 1, wrapping as u32 does.
      c.seed += (run / guard_n) * 0x10001u + o->seed - 1;
    } else {
      scene_random_config(o->seed, run, o->ticks_per_run, &c);
    }
    // These options override whatever the configuration chose, in both modes.
    c.god = (u32)o->god;
    c.shun_motes = (u32)o->shun_motes;
    scene_result r;
    scene_extremes_clear(&run_x);
    // stop_at_refusal is 0, so each refusal is recorded and the run plays on to its last tick.
    scene_play(&c, 0, &r, &run_x);
    merge_extremes(&run_x, run, &all_x, all_lo_run, all_hi_run);
    my_ticks += r.run_ticks;
    char cfg[SCENE_CONFIG_TEXT_MAX];
    scene_config_text(&c, cfg, sizeof cfg);
    char line[1024];
    for (u32 i = 0; i < r.refusal_n; i++) {
      const scene_refusal& x = r.refusal[i];
      std::snprintf(line, sizeof line, "X %u %u %u\t%s\t%s\t%s\n", run, x.tick, x.checkpoint, x.what, x.value, cfg);
      put_line(fd, line);
    }
    // Only 0 is reported: -1 (no checkpoint at all) and 1 (equal) print nothing.
    if (r.continued == 0) {
      std::snprintf(line, sizeof line, "C %u\t%s\t%s\n", run, r.continue_note, cfg);
      put_line(fd, line);
    }
    if (o->list) {
      std::snprintf(line, sizeof line,
                    "L %u\t%u ticks, run clock %.1f s, level %u, %u checkpoints, %u pauses, %u offers taken "
                    "(%u rerolls, %u skips, %u banishes), %u chests, %u NOVAs, %u origin shifts, %s\t%s\n",
                    run, r.run_ticks, (double)r.t_end, r.max_level, r.checkpoints, r.pauses, r.taken, r.rerolled,
                    r.skipped, r.banished, r.chests, r.novas, r.rebases, r.died ? "fell" : "alive", cfg);
      put_line(fd, line);
    }
    // R is the last line of each run. The parent counts runs only from R lines, so a worker that
    // dies mid-run leaves that run out of the totals.
    std::snprintf(line, sizeof line, "R %u %u %u %u %u %d %.9g %u %u %llu\n", run, r.run_ticks, r.checkpoints,
                  r.restored, r.died, r.continued, r.xp_share, r.xp_share_level, r.xp_share_kills,
                  (unsigned long long)r.xp_share_motes);
    put_line(fd, line);
  }
  // This worker's extremes: E field lo lo_type lo_t lo_run hi hi_type hi_t hi_run
  for (u32 k = 0; k < scene_value_field_count(); k++) {
    if (all_x.lo[k] > all_x.hi[k]) continue;  // no run
    char line[256];
    std::snprintf(line, sizeof line, "E %u %.9g %u %.3f %u %.9g %u %.3f %u\n", k, (double)all_x.lo[k], all_x.lo_type[k],
                  (double)all_x.lo_t[k], all_lo_run[k], (double)all_x.hi[k], all_x.hi_type[k], (double)all_x.hi_t[k],
                  all_hi_run[k]);
    put_line(fd, line);
  }
}

// What held an extreme value: the enemy type, or the weapon.
std::string source_name(u32 field, u32 type) {
  const char* name = scene_value_field_name(field);
  char buf[64];
  if (std::strncmp(name, "enemy_slot ", 11) == 0) {
    std::snprintf(buf, sizeof buf, "enemy type %u", type);
  } else if (std::strncmp(name, "weapon_slot ", 12) == 0 && type > 0) {
    weapon_slot w = {};
    w.id = (i32)((type - 1) % 8);
    w.evolved = type > 8;
    std::snprintf(buf, sizeof buf, "%s", type ? weapon_slot_name(&w) : "empty");
  } else {
    return "-";
  }
  return buf;
}

// Gathered in the parent from every worker's lines, in whatever order the pipes deliver them.
struct totals {
  uint64_t runs = 0, ticks = 0, checkpoints = 0, restored = 0, died = 0, continued = 0, not_continued = 0;
  uint64_t refusals = 0;
  double xp_share = 0.0;  // the largest share of the bound on the XP, and where
  unsigned xp_share_run = 0, xp_share_level = 0, xp_share_kills = 0;
  unsigned long long xp_share_motes = 0;
  // The key is the check's text, with " (checkpoint)" added when a checkpoint was refused. A run
  // sends one X line for each distinct pair, so the count is a count of runs.
  std::map<std::string, u32> distinct;  // what (and checkpoint) -> runs that met it
  scene_extremes x;
  u32 lo_run[SCENE_FIELDS_MAX], hi_run[SCENE_FIELDS_MAX];
};

// A line with an unknown first letter is ignored. An R or E line that does not parse in full is
// dropped without a word.
void take_line(const std::string& line, totals* t) {
  if (line.empty()) return;
  if (line[0] == 'R') {
    unsigned run, ticks, cps, restored, died, level, kills;
    unsigned long long motes;
    int cont;
    double share;
    if (std::sscanf(line.c_str(), "R %u %u %u %u %u %d %lg %u %u %llu", &run, &ticks, &cps, &restored, &died, &cont,
                    &share, &level, &kills, &motes) == 10) {
      if (share > t->xp_share) {
        t->xp_share = share;
        t->xp_share_run = run;
        t->xp_share_level = level;
        t->xp_share_kills = kills;
        t->xp_share_motes = motes;
      }
      t->runs++;
      t->ticks += ticks;
      t->checkpoints += cps;
      t->restored += restored;
      t->died += died;
      // continued of -1 is counted in neither total.
      t->continued += cont == 1;
      t->not_continued += cont == 0;
    }
    return;
  }
  if (line[0] == 'E') {
    unsigned k, lt, lr, ht, hr;
    double lo, lot, hi, hit;
    if (std::sscanf(line.c_str(), "E %u %lg %u %lg %u %lg %u %lg %u", &k, &lo, &lt, &lot, &lr, &hi, &ht, &hit, &hr) == 9 &&
        k < SCENE_FIELDS_MAX) {
      scene_extremes one;
      scene_extremes_clear(&one);
      one.lo[k] = (f32)lo, one.lo_type[k] = lt, one.lo_t[k] = (f32)lot;
      one.hi[k] = (f32)hi, one.hi_type[k] = ht, one.hi_t[k] = (f32)hit;
      // A worker's extremes are merged the same way a run's are merged in the worker, with strict
      // comparisons.
      if (one.lo[k] < t->x.lo[k]) t->x.lo[k] = one.lo[k], t->x.lo_type[k] = lt, t->x.lo_t[k] = one.lo_t[k], t->lo_run[k] = lr;
      if (one.hi[k] > t->x.hi[k]) t->x.hi[k] = one.hi[k], t->x.hi_type[k] = ht, t->x.hi_t[k] = one.hi_t[k], t->hi_run[k] = hr;
    }
    return;
  }
  if (line[0] == 'X') {
    t->refusals++;
    // what is the text between the first two tabs. The printed line drops the kind letter and its
    // space.
    size_t a = line.find('\t'), b = line.find('\t', a + 1);
    std::string what = line.substr(a + 1, b - a - 1);
    unsigned run = 0, tick = 0, cp = 0;
    std::sscanf(line.c_str(), "X %u %u %u", &run, &tick, &cp);
    std::string key = what + (cp ? " (checkpoint)" : "");
    if (t->distinct[key]++ == 0) std::printf("refused: %s\n", line.c_str() + 2);
    else std::printf("refused again: %s\n", line.c_str() + 2);
  } else if (line[0] == 'L') {
    std::printf("run %s\n", line.c_str() + 2);
  } else if (line[0] == 'C') {
    std::printf("not continued: %s\n", line.c_str() + 2);
  }
  // Flushing as each line arrives shows progress while the workers still run.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  if (parse(argc, argv, &o) != 0) {
    usage(stderr);
    return 2;
  }
  timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  std::vector<int> fds;
  std::vector<pid_t> pids;
  for (u32 j = 0; j < o.jobs; j++) {
    int p[2];
    if (pipe(p) != 0) {
      std::perror("kv_scene_campaign: pipe");
      return 1;
    }
    // Without this flush, text still buffered would be copied into the child and written again
    // when the child's freopen flushes stdout.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("kv_scene_campaign: fork");
      return 1;
    }
    if (pid == 0) {
      close(p[0]);
      // The child keeps only its own pipe's write end, none of the pipes made for earlier workers.
      for (int fd : fds) close(fd);
      // The game's own lines (a refused restore prints one) would interleave.
      if (!std::freopen("/dev/null", "w", stdout)) _exit(1);
      worker(&o, j, p[1]);
      close(p[1]);
      _exit(0);
    }
    // The parent closes its write end so that the read end reports end of file once this worker
    // exits.
    close(p[1]);
    fds.push_back(p[0]);
    pids.push_back(pid);
  }
  totals t;
  scene_extremes_clear(&t.x);
  std::vector<std::string> partial(fds.size());
  size_t open_n = fds.size();
  // Poll reads whatever the open pipes hold. partial keeps the tail of each pipe until its newline
  // arrives, since a read may end mid-line. A pipe closes on end of file or on a read error.
  while (open_n > 0) {
    std::vector<pollfd> pf;
    std::vector<size_t> which;
    for (size_t i = 0; i < fds.size(); i++)
      if (fds[i] >= 0) pf.push_back({fds[i], POLLIN, 0}), which.push_back(i);
    if (poll(pf.data(), pf.size(), -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("kv_scene_campaign: poll");
      return 1;
    }
    for (size_t k = 0; k < pf.size(); k++) {
      // A hang-up with no data left reads 0 bytes and closes the pipe below.
      if (!(pf[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      size_t i = which[k];
      char buf[4096];
      ssize_t n = read(fds[i], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i]);
        fds[i] = -1;
        open_n--;
        continue;
      }
      partial[i].append(buf, (size_t)n);
      size_t at;
      while ((at = partial[i].find('\n')) != std::string::npos) {
        take_line(partial[i].substr(0, at), &t);
        partial[i].erase(0, at + 1);
      }
    }
  }
  int failed_workers = 0;
  for (pid_t pid : pids) {
    int st = 0;
    // A worker that was killed or exited with a status other than 0 counts as failed.
    if (waitpid(pid, &st, 0) < 0 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) failed_workers++;
  }
  timespec t1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  double secs = (double)(t1.tv_sec - t0.tv_sec) + 1e-9 * (double)(t1.tv_nsec - t0.tv_nsec);
  if (o.extremes)
    for (u32 k = 0; k < scene_value_field_count(); k++) {
      // A field that no worker reported keeps its cleared values and is not printed.
      if (t.x.lo[k] > t.x.hi[k]) continue;
      std::printf("extreme: %-26s min %-14.9g (%s, run %u, clock %.1f s)  max %-14.9g (%s, run %u, clock %.1f s)\n",
                  scene_value_field_name(k), (double)t.x.lo[k], source_name(k, t.x.lo_type[k]).c_str(), t.lo_run[k],
                  (double)t.x.lo_t[k], (double)t.x.hi[k], source_name(k, t.x.hi_type[k]).c_str(), t.hi_run[k],
                  (double)t.x.hi_t[k]);
    }
  for (const auto& d : t.distinct) std::printf("distinct refusal: %s in %u runs\n", d.first.c_str(), d.second);
  std::printf("largest share of the XP's bound: %.4f %% (run %u: level %u, %u kills, motes worth %llu)\n",
              100.0 * t.xp_share, t.xp_share_run, t.xp_share_level, t.xp_share_kills, t.xp_share_motes);
  std::printf(
      "campaign: runs %llu, ticks %llu, checkpoints %llu, restored %llu, refusals %llu (%zu distinct), "
      "continued equal %llu, not continued %llu, deaths %llu, workers failed %d, %.1f s\n",
      (unsigned long long)t.runs, (unsigned long long)t.ticks, (unsigned long long)t.checkpoints,
      (unsigned long long)t.restored, (unsigned long long)t.refusals, t.distinct.size(),
      (unsigned long long)t.continued, (unsigned long long)t.not_continued, (unsigned long long)t.died,
      failed_workers, secs);
  // Status 1 also covers any checkpoint the game built that was not restored, and any failed
  // worker. Status 2 is for bad arguments only.
  return (t.refusals == 0 && t.not_continued == 0 && t.checkpoints == t.restored && failed_workers == 0) ? 0 : 1;
}
