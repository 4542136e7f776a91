// kv_play: steps the real game with a script of buttons and writes chosen
// frames as PNG, to look at what the game draws at a given moment.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_state.h"
#include "tools/key_script.h"
#include "tools/play_run.h"

// Printed to standard output for -h or --help and to standard error after every argument error.
// The defaults it names, 60 frames and seed 1, are the initial values in main.
static const char play_usage[] =
    "usage: kv_play [--seed N] [--frames N] [--keys SCRIPT] [--shot FRAME[:PATH]]... [--data DIR]\n"
    "               [--all-nights] [--god] [--stress NIGHT]\n"
    "  Steps the game --frames frames (default 60) from a fresh start, without\n"
    "  saves, with the frame seed --seed (default 1). After frame FRAME of each\n"
    "  --shot it prints one line: the screen, the night (1..5) and duration, the\n"
    "  run time in seconds, the live enemies, the hit points and the state and run\n"
    "  hashes; with :PATH it also writes the picture drawn after that frame as a\n"
    "  PNG at PATH. Frames count from 1; frame F is the F-th step. --data DIR is\n"
    "  the game's data directory (default: a new empty temporary directory,\n"
    "  removed again at the end).\n"
    "  --all-nights opens every night on the night page, as the all_nights file\n"
    "  in the game's directory does. --stress NIGHT starts in the benchmark's\n"
    "  scripted run of night NIGHT (1..5) instead of the title. --god sets the\n"
    "  debug override under which nothing hurts the player, so that a run can\n"
    "  last to dawn without weapons or steering.\n"
    "  SCRIPT: comma-separated entries FRAME:KEYS[/HOLD]; KEYS is a '+'-joined\n"
    "  list of UP DOWN LEFT RIGHT A B X Y L1 R1 L2 R2 SELECT START, pressed at\n"
    "  FRAME and held down for HOLD frames (default 1): pressed only in the first\n"
    "  frame, down in all of them. Overlapping entries add their keys.\n"
    "  Example (starts a run: START on the title, A takes the first night, A the\n"
    "  first light): kv_play --frames 300 --keys 10:START,40:A,70:A --shot 300:run.png\n";

// Quotes the offending argument, then prints the usage. The 2 it returns becomes the exit status
// for argument errors, apart from 1 for a failed temporary directory or an unwritten picture.
static int play_fail(const char* what, const char* arg) {
  std::fprintf(stderr, "kv_play: %s '%s'\n", what, arg);
  std::fputs(play_usage, stderr);
  return 2;
}

int main(int argc, char** argv) {
  // In static storage temp_dir starts as an empty string, so the rmdir at the end runs only when
  // mkdtemp filled it here.
  static key_script script;
  static play_shot shots[PLAY_SHOTS_MAX];
  static char temp_dir[4096];
  uint32_t seed = 1, frames = 60, shot_n = 0, start_flags = 0, god = 0;
  const char* keys = nullptr;
  const char* data_dir = nullptr;
  // Shot frames are checked once --frames is known, wherever it stands.
  const char* shot_arg[PLAY_SHOTS_MAX];

  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help")) {
      std::fputs(play_usage, stdout);
      return 0;
    }
    if (!std::strcmp(a, "--all-nights")) {
      start_flags |= START_ALL_NIGHTS;
      continue;
    }
    if (!std::strcmp(a, "--god")) {
      god = 1;
      continue;
    }
    // Every other option takes the next argument as its value. An unknown name is refused before
    // any value is read, so "--bogus 5" reports --bogus.
    int known = !std::strcmp(a, "--seed") || !std::strcmp(a, "--frames") || !std::strcmp(a, "--keys") ||
                !std::strcmp(a, "--shot") || !std::strcmp(a, "--data") || !std::strcmp(a, "--stress");
    if (!known) return play_fail("unknown option", a);
    if (i + 1 >= argc) return play_fail("missing value after", a);
    const char* v = argv[++i];
    if (!std::strcmp(a, "--seed")) {
      // The whole u32 range: a seed is any 32-bit value.
      char* end = nullptr;
      // Requiring a leading digit means "-1" or " 7" never reaches strtoull. end stays null and
      // the check below refuses it.
      unsigned long long n = (v[0] >= '0' && v[0] <= '9') ? std::strtoull(v, &end, 10) : 0;
      // Refuses input with no leading digit, trailing characters ("12abc" stops at 'a') or a value
      // above 32 bits, such as 4294967296.
      if (!end || *end || n > 0xFFFFFFFFull) return play_fail("bad seed (0..4294967295)", v);
      seed = (uint32_t)n;
    } else if (!std::strcmp(a, "--frames")) {
      // key_script_number takes only plain digits up to 100000000, and 0 is refused here, so the
      // count is 1..100000000.
      if (key_script_number(v, std::strlen(v), &frames) != 0 || frames == 0)
        return play_fail("bad frame count (1..100000000)", v);
    } else if (!std::strcmp(a, "--keys")) {
      keys = v;
    } else if (!std::strcmp(a, "--stress")) {
      // The benchmark's start: its flag and its night.
      if (v[0] < '1' || v[0] > '5' || v[1]) return play_fail("bad stress night (1..5)", v);
      // A later --stress replaces an earlier one: the bench flag and night field are cleared
      // first, so "--stress 2 --stress 4" starts night 4 (stored as 3). --all-nights is kept.
      start_flags &= ~(START_BENCH | (uint32_t)START_NIGHT_MASK << START_NIGHT_SHIFT);
      start_flags |= START_BENCH | (uint32_t)(v[0] - '1') << START_NIGHT_SHIFT;
    } else if (!std::strcmp(a, "--shot")) {
      // Checked before storing, so shot_arg never goes past PLAY_SHOTS_MAX entries.
      if (shot_n == PLAY_SHOTS_MAX) return play_fail("too many shots (64 at most), at", v);
      shot_arg[shot_n++] = v;
    } else {
      if (!v[0]) return play_fail("empty data directory", v);
      data_dir = v;
    }
  }

  // Shot frames are validated only here, because a --frames given after a --shot still decides
  // their range.
  for (uint32_t i = 0; i < shot_n; i++) {
    const char* v = shot_arg[i];
    // The first colon splits the argument, so the path keeps any later colons: "30:a:b.png" writes
    // to "a:b.png".
    const char* colon = std::strchr(v, ':');
    // "30:" with an empty path is refused, while "30" alone asks for the summary line without a
    // picture.
    if (colon && !colon[1]) return play_fail("bad shot, expected FRAME or FRAME:PATH:", v);
    size_t digits = colon ? (size_t)(colon - v) : std::strlen(v);
    uint32_t f = 0;
    if (key_script_number(v, digits, &f) != 0) return play_fail("bad shot frame in", v);
    // With --frames 60, "61:x.png" fails here, as does frame 0, which passes the number check.
    if (f < 1 || f > frames) {
      char what[64];
      std::snprintf(what, sizeof what, "shot frame out of range 1..%u in", frames);
      return play_fail(what, v);
    }
    shots[i].frame = f;
    // The path points into argv, which lasts until main returns.
    shots[i].path = colon ? colon + 1 : nullptr;
  }
  char err[256];
  // Parsed only once --frames is final, since every entry's hold must end by the last frame.
  if (key_script_parse(keys, frames, &script, err, sizeof err) != 0) {
    std::fprintf(stderr, "kv_play: %s\n", err);
    std::fputs(play_usage, stderr);
    return 2;
  }

  // Without --data the game gets a fresh directory under TMPDIR, or under /tmp when TMPDIR is
  // unset or empty.
  if (!data_dir) {
    const char* tmp = std::getenv("TMPDIR");
    if (!tmp || !tmp[0]) tmp = "/tmp";
    // mkdtemp replaces the six X characters in place with a unique suffix and creates the
    // directory.
    std::snprintf(temp_dir, sizeof temp_dir, "%s/kv_play_XXXXXX", tmp);
    if (!mkdtemp(temp_dir)) {
      std::perror("kv_play: cannot make a temporary data directory");
      return 1;
    }
    data_dir = temp_dir;
  }

  // Fields follow play_setup's order; the final null sends the summaries to standard output.
  play_setup setup = {seed, frames, &script, shots, shot_n, data_dir, start_flags, god, nullptr};
  int result = play_run(&setup);
  // Nothing is saved, so the directory made here is still empty; rmdir leaves
  // it alone should anything have appeared in it.
  if (temp_dir[0]) rmdir(temp_dir);
  // Exits with play_run's result: 1 when a picture could not be written, otherwise 0.
  return result;
}
