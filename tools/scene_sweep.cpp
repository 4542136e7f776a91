// kv_scene_sweep: crafted run.sav files at the edges of what the restore's
// scene check accepts, each written by the game's own writer from a real
// checkpoint and restored as CONTINUE restores it. Each is refused by the
// restore, or the run plays on with the player's keys and passes
// run_scene_check_played on every tick, and its own checkpoint at the end is
// accepted by the restore again. Anything else is reported.
//
// Two sweeps:
//   types   a live enemy beside the player retyped to every enemy id, in
//           states 0..4, with no flags, the event, boss, elite or fading
//           flag; the special creatures also with an extension record of
//           their own.
//   ranges  every float the scene check's range table bounds at lo, the
//           next float above lo, the next float below hi, and hi: every
//           element of its pool at once, and (on the first checkpoints)
//           each element alone.
//
// Workers are processes, not threads: the game keeps its run image, input
// recorder and scratch records in static storage.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/root_creatures.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"
#include "tests/fuzz/run_checkpoints.h"
#include "tools/tool_number.h"

namespace {

enum : u32 { JOBS_MAX = 64, STATES = 5, SWEEP_TYPES = 1, SWEEP_RANGES = 2, ALL_ELEMENTS = 0xFFFFFFFFu };

// Every night's boss at work, both durations, a crossing and a dawn with its
// ECLIPSE. The first three (the special creatures' records, the crowd of
// THE RED MOON) carry the sweep of each element alone.
const checkpoint_run sweep_runs[] = {
    {0x0B11u, 2, RUN_QUICK, 3, 590.0f, {700, 0, 0}},
    {77u, 0, RUN_STANDARD, 4, 592.0f, {1500, 0, 0}},
    {0x5EEDu, 1, RUN_STANDARD, 2, 590.0f, {1500, 0, 0}},
    {0x4A11u, 0, RUN_STANDARD, 1, 585.0f, {1500, 0, 0}},
    {0x51DEu, 2, RUN_QUICK, 0, 580.0f, {900, 0, 0}},
    {0x71DEu, 3, RUN_STANDARD, 3, 440.0f, {900, 0, 0}},
    {9001u, 1, RUN_STANDARD, 2, 885.0f, {2400, 0, 0}},
};
enum : u32 { SWEEP_RUNS = sizeof sweep_runs / sizeof sweep_runs[0] };

struct options {
  u32 sweeps = SWEEP_TYPES | SWEEP_RANGES;
  u32 jobs = 1;
  u32 ticks = 3000;
  u32 checkpoints = SWEEP_RUNS;  // the first this many of sweep_runs
  u32 each_on = 3;               // ranges: every single element on the first this many
  const char* field = nullptr;   // ranges: only this field ("enemy_slot vx")
  int list = 0;
};

void usage(FILE* f) {
  std::fprintf(f,
               "usage: kv_scene_sweep [--types] [--ranges] [--jobs N] [--ticks N] [--checkpoints N] "
               "[--each-on N] [--field NAME] [--list]\n"
               "  Restores crafted run.sav files at the edges of the scene check and plays each on.\n"
               "  --types          a live enemy beside the player as every id x state 0..4 x flag set\n"
               "  --ranges         every bounded float at lo, lo+, hi-, hi: every element of its pool\n"
               "                   at once, and each element alone (both sweeps when neither is named)\n"
               "  --jobs N         worker processes (default 1, at most 64)\n"
               "  --ticks N        ticks to play each accepted file (default 3000)\n"
               "  --checkpoints N  the first N of the sweep's %u checkpoints (default all)\n"
               "  --each-on N      each element alone on the first N checkpoints only (default 3)\n"
               "  --field NAME     the ranges sweep of one field only, by the check's name of it\n"
               "  --list           a line for every case, not only for those that fail\n"
               "  The exit status is 0 only when every case was refused or held; a clock or world point put at\n"
               "  its bound may leave it in play, and its own checkpoint is then refused for it (counted apart).\n",
               (unsigned)SWEEP_RUNS);
}

int parse(int argc, char** argv, options* o) {
  u32 sweeps = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help") {
      usage(stdout);
      std::exit(0);
    }
    if (a == "--types" || a == "--ranges") {
      sweeps |= a == "--types" ? SWEEP_TYPES : SWEEP_RANGES;
      continue;
    }
    if (a == "--list") {
      o->list = 1;
      continue;
    }
    if (i + 1 >= argc) return -1;
    const char* value = argv[++i];
    if (a == "--field") {
      o->field = value;
      continue;
    }
    const struct {
      const char* name;
      uint64_t lo, hi;
      u32* to;
    } numbers[] = {{"--jobs", 1, JOBS_MAX, &o->jobs},
                   {"--ticks", 0, 100000000, &o->ticks},
                   {"--each-on", 0, SWEEP_RUNS, &o->each_on},
                   {"--checkpoints", 1, SWEEP_RUNS, &o->checkpoints}};
    bool taken = false;
    for (const auto& n : numbers) {
      uint64_t v;
      if (a != n.name) continue;
      if (tool_number(value, n.lo, n.hi, &v) != 0) return -1;
      *n.to = (u32)v;
      taken = true;
    }
    if (!taken) return -1;
  }
  if (sweeps) o->sweeps = sweeps;
  return 0;
}

// ---- The cases ---------------------------------------------------------------

struct sweep_case {
  u32 sweep, checkpoint;
  // types: id, state, flag set (0..4), with a record of its own (0, 1)
  // ranges: range entry, element (ALL_ELEMENTS: all of them), value (0..3)
  u32 a, b, c, d;
};

const u32 flag_sets[] = {0, EF_EVENT, EF_BOSS, EF_ELITE, EF_FADE};
const char* const flag_names[] = {"none", "event", "boss", "elite", "fading"};
const char* const value_names[] = {"lo", "lo+", "hi-", "hi"};

bool has_record(u32 type) { return type >= EN_RILL && type <= EN_FRUITBEARER; }

std::vector<sweep_case> cases_of(const options& o) {
  std::vector<sweep_case> out;
  for (u32 k = 0; k < o.checkpoints; k++) {
    if (o.sweeps & SWEEP_TYPES)
      for (u32 id = 1; id < ENEMY_IDS; id++)
        for (u32 st = 0; st < STATES; st++)
          for (u32 f = 0; f < 5; f++)
            for (u32 rec = 0; rec <= (has_record(id) ? 1u : 0u); rec++) out.push_back({SWEEP_TYPES, k, id, st, f, rec});
    if (o.sweeps & SWEEP_RANGES)
      for (u32 r = 0; r < scene_float_field_count(); r++) {
        scene_float_field f = scene_float_field_at(r);
        if (o.field && std::strcmp(o.field, f.what) != 0) continue;
        for (u32 v = 0; v < 4; v++) out.push_back({SWEEP_RANGES, k, r, ALL_ELEMENTS, v, 0});
        if (k >= o.each_on || f.count == 1) continue;
        for (u32 i = 0; i < f.count; i++)
          for (u32 v = 0; v < 4; v++) out.push_back({SWEEP_RANGES, k, r, i, v, 0});
      }
  }
  return out;
}

f32 value_of(const scene_float_field& f, u32 v) {
  switch (v) {
    case 0: return f.lo;
    case 1: return std::nextafter(f.lo, INFINITY);
    case 2: return std::nextafter(f.hi, -INFINITY);
    default: return f.hi;
  }
}

std::string name_of(const sweep_case& c) {
  char buf[160];
  if (c.sweep == SWEEP_TYPES) {
    std::snprintf(buf, sizeof buf, "types checkpoint %u: id %u state %u flags %s%s", (unsigned)c.checkpoint,
                  (unsigned)c.a, (unsigned)c.b, flag_names[c.c], c.d ? ", own record" : "");
  } else {
    scene_float_field f = scene_float_field_at(c.a);
    f32 v = value_of(f, c.c);
    std::string at = c.b == ALL_ELEMENTS ? std::string("every") : std::to_string(c.b);
    std::snprintf(buf, sizeof buf, "ranges checkpoint %u: %s[%s] = %s %.9g", (unsigned)c.checkpoint, f.what,
                  at.c_str(), value_names[c.c], (double)v);
  }
  return buf;
}

// ---- One case ------------------------------------------------------------------

std::vector<std::string> images;
game_state title;
game_state scene, live, again;

// The first live ordinary enemy of the scene; in a scene without one, a
// SHADE spawned at the player. -1 when neither.
i32 first_foe(game_state* g) {
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot& e = g->enemy_slot[i];
    if (e.type != 0 && e.type != EN_LANTERN && !(e.flags & (EF_DEAD | EF_BOSS | EF_FADE))) return (i32)i;
  }
  return enemy_spawn(g, EN_SHADE, g->x, g->y);
}

// Changes the scene as the case says; false when there is nothing to change.
bool craft(const sweep_case& c, game_state* g) {
  if (c.sweep == SWEEP_RANGES) {
    scene_float_field f = scene_float_field_at(c.a);
    f32 v = value_of(f, c.c);
    for (u32 i = 0; i < f.count; i++)
      if (c.b == ALL_ELEMENTS || c.b == i) std::memcpy((unsigned char*)g + f.at + (size_t)i * f.stride, &v, sizeof v);
    return true;
  }
  i32 s = first_foe(g);
  if (s < 0) return false;
  enemy_slot& e = g->enemy_slot[s];
  e.type = c.a;
  e.state = c.b;
  e.flags = flag_sets[c.c];
  e.x = g->x + 40.0f;
  e.y = g->y;
  enemy_ext& x = g->enemy_ext[s];
  std::memset(&x, 0, sizeof x);
  if (c.d) {
    if (root_is_kind(c.a)) {
      x.root.serial = e.serial;
      x.root.owner = (u32)s + 1;
      x.root.orch_anchor_x = e.x;
      x.root.orch_anchor_y = e.y;
      for (u32 k = 0; k < ROOT_SEGMENTS; k++) x.root.orch_seg_x[k] = e.x, x.root.orch_seg_y[k] = e.y;
    } else {
      x.tide.serial = e.serial;
    }
  }
  return true;
}

// CONTINUE of the image in memory, the run of g, into a record on the title:
// nullptr, or why the restore refused it.
const char* continue_refusal(const game_state* g, game_state* into) {
  std::memcpy(into, &title, sizeof *into);
  if (run_image_restore(into) == 0) return nullptr;
  const char* why = run_scene_check(g);
  return why ? why : "header";
}

struct outcome {
  int refused;           // at the restore
  const char* reason;    // of the refusal or the failure
  u32 tick;              // of the failure
  int failed, own_refused, ended;
  u32 ticks;
};

outcome run_case(const sweep_case& c, const options& o) {
  outcome out = {0, nullptr, 0, 0, 0, 0, 0};
  const std::string& image = images[c.checkpoint];
  checkpoint_scene(image, &title, &scene);
  if (!craft(c, &scene)) {
    out.refused = 1;
    out.reason = "no enemy to change";
    return out;
  }
  checkpoint_rewrite(image, &scene);
  if ((out.reason = continue_refusal(&scene, &live)) != nullptr) {
    out.refused = 1;
    return out;
  }
  live.screen = SCREEN_RUN;
  live.overlay = OVERLAY_NONE;
  live.god = 1;  // plays all its ticks; god is not saved
  frame_info frame = {0x5EED5EEDu, 20240101};
  for (u32 t = 0; t < o.ticks; t++) {
    game_step(&live, &frame, checkpoint_keys(t));
    out.ticks = t + 1;
    if (live.screen != SCREEN_RUN) {
      out.ended = 1;
      return out;
    }
    if (const char* bad = run_scene_check_played(&live, t + 1)) {
      out.failed = 1;
      out.reason = bad;
      out.tick = t + 1;
      return out;
    }
  }
  // The run's own checkpoint, as a pause would take it, and CONTINUE.
  run_save_init(nullptr);
  run_image_build(&live);
  run_image_seal();
  if ((out.reason = continue_refusal(&live, &again)) != nullptr) out.own_refused = 1;
  return out;
}

// ---- Workers and the report -------------------------------------------------------

// One line a case: R reason (refused), H ticks (held), E ticks (held until
// the run ended), F tick reason (failed in play), C reason (its own
// checkpoint refused), then a tab and the case's index. Each line is one
// write, shorter than PIPE_BUF, so the workers' lines never mix in the one
// pipe they share.
void worker(const options& o, const std::vector<sweep_case>& cases, u32 j, int fd) {
  for (size_t i = j; i < cases.size(); i += o.jobs) {
    outcome r = run_case(cases[i], o);
    char line[256];
    int n;
    if (r.refused) n = std::snprintf(line, sizeof line, "R %s\t%zu\n", r.reason, i);
    else if (r.failed) n = std::snprintf(line, sizeof line, "F %u %s\t%zu\n", (unsigned)r.tick, r.reason, i);
    else if (r.own_refused) n = std::snprintf(line, sizeof line, "C %s\t%zu\n", r.reason, i);
    else n = std::snprintf(line, sizeof line, "%c %u\t%zu\n", r.ended ? 'E' : 'H', (unsigned)r.ticks, i);
    if (n <= 0 || (size_t)n >= sizeof line || write(fd, line, (size_t)n) != n) _exit(1);
  }
}

struct totals {
  u64 cases = 0, refused = 0, held = 0, ended = 0, failed = 0, own_refused = 0, ticks = 0;
  // Own checkpoints refused for the very clock or world point the case put
  // at its bound: play moves it on past the bound, as it would the clock of
  // a run nearly 2^16 s long. Only a crafted file starts there.
  u64 known = 0;
  std::map<std::string, u32> reasons;  // of the refusals
  std::map<std::string, u32> faults;   // of the failures, by field and outcome
};

// The points of an enemy's record move with it: when the recycler brings an
// enemy from the world's bound to the player, they move as far, from where
// they were, beyond the other side.
bool follows(const std::string& field, const std::string& refused) {
  if (field != "enemy_slot x" && field != "enemy_slot y") return false;
  return refused == "root record point" || refused == "tide record point" || refused == "part position or radius";
}

void take_line(const std::string& line, const options& o, const std::vector<sweep_case>& cases, totals* t) {
  size_t tab = line.rfind('\t');
  if (tab == std::string::npos) return;
  size_t i = (size_t)std::strtoull(line.c_str() + tab + 1, nullptr, 10);
  if (i >= cases.size()) return;
  const sweep_case& c = cases[i];
  std::string body = line.substr(2, tab - 2);
  t->cases++;
  const u64 known_before = t->known;
  char kind = line[0];
  std::string where = c.sweep == SWEEP_TYPES ? std::string("types") : std::string(scene_float_field_at(c.a).what);
  switch (kind) {
    case 'R': t->refused++; t->reasons[body]++; break;
    case 'H': t->held++; t->ticks += std::strtoull(body.c_str(), nullptr, 10); break;
    case 'E': t->ended++; t->ticks += std::strtoull(body.c_str(), nullptr, 10); break;
    case 'F': {
      t->failed++;
      t->ticks += std::strtoull(body.c_str(), nullptr, 10);
      const char* reason = std::strchr(body.c_str(), ' ');
      t->faults[where + ": in play, " + (reason ? reason + 1 : "")]++;
      break;
    }
    case 'C': {
      t->ticks += o.ticks;
      if (c.sweep == SWEEP_RANGES && scene_float_field_at(c.a).grows && (body == where || follows(where, body))) {
        t->known++;
        t->faults[where + ": own checkpoint (a clock or world point at its bound), " + body]++;
        break;
      }
      t->own_refused++;
      t->faults[where + ": own checkpoint, " + body]++;
      break;
    }
    default: return;
  }
  if (o.list || kind == 'F' || (kind == 'C' && t->known == known_before)) {
    const char* what = kind == 'R' ? "refused" : kind == 'H' ? "held" : kind == 'E' ? "held, run ended" :
                       kind == 'F' ? "FAILED in play after" : "FAILED, own checkpoint refused:";
    std::printf("%s: %s %s\n", name_of(c).c_str(), what, body.c_str());
  }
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
  make_checkpoints_of(sweep_runs, o.checkpoints, &images);
  game_init(&title, nullptr, START_NO_SAVE);
  const std::vector<sweep_case> cases = cases_of(o);
  std::printf("sweep: %zu cases on %u checkpoints, %u ticks each, %u workers\n", cases.size(),
              (unsigned)o.checkpoints, (unsigned)o.ticks, (unsigned)o.jobs);
  for (u32 k = 0; k < o.checkpoints; k++) {
    checkpoint_scene(images[k], &title, &scene);
    u32 live_n = 0;
    std::string bosses;
    for (const enemy_slot& e : scene.enemy_slot) {
      if (e.type == 0 || (e.flags & EF_DEAD)) continue;
      live_n++;
      if (e.flags & EF_BOSS) bosses += " " + std::to_string(e.type);
    }
    std::printf("checkpoint %u: night %u, night clock %.1f s, %u enemies, boss-class ids:%s\n", (unsigned)k,
                (unsigned)scene.stage, (double)scene.tl, (unsigned)live_n, bosses.empty() ? " none" : bosses.c_str());
  }
  std::fflush(stdout);

  int p[2];
  if (pipe(p) != 0) {
    std::perror("kv_scene_sweep: pipe");
    return 1;
  }
  std::vector<pid_t> pids;
  for (u32 j = 0; j < o.jobs; j++) {
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("kv_scene_sweep: fork");
      return 1;
    }
    if (pid == 0) {
      close(p[0]);
      // The game's own lines (a refused restore prints one) would interleave.
      if (!std::freopen("/dev/null", "w", stdout)) _exit(1);
      worker(o, cases, j, p[1]);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(p[1]);
  FILE* in = fdopen(p[0], "r");
  if (!in) return 1;
  totals t;
  char line[512];
  u64 next_note = 1;
  while (std::fgets(line, sizeof line, in)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    take_line(s, o, cases, &t);
    if (t.cases >= next_note) {
      std::fprintf(stderr, "sweep: %llu of %zu cases\n", (unsigned long long)t.cases, cases.size());
      next_note = t.cases + cases.size() / 20 + 1;
    }
  }
  std::fclose(in);
  int failed_workers = 0;
  for (pid_t pid : pids) {
    int st = 0;
    if (waitpid(pid, &st, 0) < 0 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) failed_workers++;
  }
  timespec t1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  double secs = (double)(t1.tv_sec - t0.tv_sec) + 1e-9 * (double)(t1.tv_nsec - t0.tv_nsec);
  for (const auto& r : t.reasons) std::printf("refused: %s in %u cases\n", r.first.c_str(), r.second);
  for (const auto& f : t.faults) std::printf("fault: %s in %u cases\n", f.first.c_str(), f.second);
  std::printf(
      "sweep: cases %llu (of %zu), refused %llu, held %llu (%llu until the run ended), failed in play %llu, "
      "own checkpoint refused %llu (and %llu for a clock or world point at its bound), ticks played %llu, "
      "workers failed %d, %.1f s\n",
      (unsigned long long)t.cases, cases.size(), (unsigned long long)t.refused,
      (unsigned long long)(t.held + t.ended), (unsigned long long)t.ended, (unsigned long long)t.failed,
      (unsigned long long)t.own_refused, (unsigned long long)t.known, (unsigned long long)t.ticks, failed_workers,
      secs);
  return (t.cases == cases.size() && t.failed == 0 && t.own_refused == 0 && failed_workers == 0) ? 0 : 1;
}
