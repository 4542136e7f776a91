// kv_audio: steps the real game with a script of buttons, as kv_play does,
// and writes the sound of the run to a WAV file to listen to and measure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_director.h"
#include "tools/audio_run.h"
#include "tools/key_script.h"

// Printed to standard output for -h or --help, and to standard error after every argument error.
static const char audio_usage[] =
    "usage: kv_audio [--seed N] [--frames N] [--keys SCRIPT] [--speaker P] [--data DIR]\n"
    "                [--all-nights] [--god] OUT.wav\n"
    "  Steps the game --frames frames (default 600) from a fresh start, without\n"
    "  saves, with the frame seed --seed (default 1), renders one 800-frame\n"
    "  sound block after each step as the game's frame loop does, and writes\n"
    "  them as a 16-bit stereo 48000 Hz WAV file. --speaker P applies speaker\n"
    "  tuning preset P (0 OFF, 1 LIGHT, 2 MEDIUM, 3 STRONG; default: the audio\n"
    "  setting). --keys takes the same script as kv_play: comma-separated\n"
    "  FRAME:KEYS[/HOLD], KEYS '+'-joined from UP DOWN LEFT RIGHT A B X Y L1 R1\n"
    "  L2 R2 SELECT START. --data DIR is the game's data directory (default: a\n"
    "  new empty temporary directory, removed again at the end). --all-nights\n"
    "  opens every night on the night page, as the all_nights marker does;\n"
    "  --god sets the game record's debug flag that keeps the player from harm.\n"
    "  Prints the peak, RMS and clipping per channel, the RMS of every minute\n"
    "  and the sounds started.\n"
    "  Example: kv_audio --frames 1200 --keys 30:START,60:A,90:A run.wav\n";

// Quotes the offending argument and repeats the usage; main returns the 2 directly, which keeps
// argument errors apart from the status 1 of a failed temporary directory or WAV write.
static int audio_fail(const char* what, const char* arg) {
  std::fprintf(stderr, "kv_audio: %s '%s'\n", what, arg);
  std::fputs(audio_usage, stderr);
  return 2;
}

int main(int argc, char** argv) {
  static key_script script;
  // Static storage starts zeroed, so temp_dir stays empty unless mkdtemp filled it, and the
  // cleanup after the run relies on that.
  static char temp_dir[4096];
  uint32_t seed = 1, frames = 600;
  // -1 means no preset was given, and audio_run then asks the audio setting for one on every
  // block.
  int32_t speaker = -1;
  int all_nights = 0, god = 0;
  const char* keys = nullptr;
  const char* data_dir = nullptr;
  const char* out = nullptr;

  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help")) {
      std::fputs(audio_usage, stdout);
      return 0;
    }
    if (!std::strcmp(a, "--all-nights")) {
      all_nights = 1;
      continue;
    }
    if (!std::strcmp(a, "--god")) {
      god = 1;
      continue;
    }
    // Anything not starting with '-' is the output path, and only one is allowed; a lone "-" falls
    // through and is reported as an unknown option.
    if (a[0] != '-') {
      if (out) return audio_fail("a second output file", a);
      out = a;
      continue;
    }
    // The options that take a value are recognised before the value is consumed, so a misspelt
    // option is reported as unknown rather than as missing its value.
    int known = !std::strcmp(a, "--seed") || !std::strcmp(a, "--frames") || !std::strcmp(a, "--keys") ||
                !std::strcmp(a, "--speaker") || !std::strcmp(a, "--data");
    if (!known) return audio_fail("unknown option", a);
    if (i + 1 >= argc) return audio_fail("missing value after", a);
    // The value is always the next argument, even one starting with '-': "--keys --god" takes
    // "--god" as the script.
    const char* v = argv[++i];
    if (!std::strcmp(a, "--seed")) {
      char* end = nullptr;
      // Requiring a digit first keeps strtoull from accepting leading spaces or a sign, which
      // would turn "-1" into a huge value. Without that digit, end stays null and the check below
      // fails. "12x" leaves end at 'x' and fails, and "4294967296" parses but exceeds 32 bits.
      unsigned long long n = (v[0] >= '0' && v[0] <= '9') ? std::strtoull(v, &end, 10) : 0;
      if (!end || *end || n > 0xFFFFFFFFull) return audio_fail("bad seed (0..4294967295)", v);
      seed = (uint32_t)n;
    } else if (!std::strcmp(a, "--frames")) {
      // key_script_number takes at most nine digits; the upper bound keeps the WAV's 32-bit sizes
      // in range: 1300000 ticks x 800 frames x 4 bytes = 4160000000.
      if (key_script_number(v, std::strlen(v), &frames) != 0 || frames == 0 || frames > AUDIO_RUN_TICKS_MAX)
        return audio_fail("bad frame count (1..1300000)", v);
    } else if (!std::strcmp(a, "--keys")) {
      keys = v;
    } else if (!std::strcmp(a, "--speaker")) {
      // Exactly one character '0'..'3': an empty value fails on v[0], and "03" fails on v[1].
      if (v[0] < '0' || v[0] > '3' || v[1]) return audio_fail("bad speaker preset (0..3)", v);
      speaker = v[0] - '0';
    } else {
      if (!v[0]) return audio_fail("empty data directory", v);
      data_dir = v;
    }
  }
  if (!out) {
    std::fputs("kv_audio: no output file\n", stderr);
    std::fputs(audio_usage, stderr);
    return 2;
  }
  char err[256];
  // The script is parsed only after all options, because its entries are bounded by the frame
  // count: "--keys 700:A --frames 600" fails. A null script gives an empty one.
  if (key_script_parse(keys, frames, &script, err, sizeof err) != 0) {
    std::fprintf(stderr, "kv_audio: %s\n", err);
    std::fputs(audio_usage, stderr);
    return 2;
  }
  if (!data_dir) {
    // Uses TMPDIR when it is set and non-empty, otherwise /tmp. mkdtemp replaces the six X's and
    // creates the directory.
    const char* tmp = std::getenv("TMPDIR");
    if (!tmp || !tmp[0]) tmp = "/tmp";
    std::snprintf(temp_dir, sizeof temp_dir, "%s/kv_audio_XXXXXX", tmp);
    if (!mkdtemp(temp_dir)) {
      std::perror("kv_audio: cannot make a temporary data directory");
      return 1;
    }
    data_dir = temp_dir;
  }

  audio_run_setup setup = {seed, frames, &script, data_dir, speaker, out, all_nights, god};
  // Static, so the per-minute RMS array of AUDIO_RUN_MINUTES_MAX doubles is kept off the stack.
  static audio_run_result r;
  int result = audio_run(&setup, &r);
  // rmdir removes the directory only if it is empty, so one the game wrote files into stays, and
  // that failure is ignored.
  if (temp_dir[0]) rmdir(temp_dir);
  // Printed even when the WAV could not be written, since the run still completes. Seconds are
  // stereo frames over AUDIO_RATE: 600 ticks x 800 frames = 480000, which gives 10.00 s.
  std::printf("audio: %s, %.2f s; peak %u/%u, rms %.4f/%.4f; full-scale samples %llu, mixer clipped %u; "
              "silent seconds %u\n",
              out, (double)r.frames / (double)AUDIO_RATE, r.peak[0], r.peak[1], r.rms[0], r.rms[1],
              (unsigned long long)r.full_scale, r.mix_clipped, r.silent_seconds);
  std::printf("audio: clipped frames %llu; rms by minute", (unsigned long long)r.clipped_frames);
  // One value per minute begun: 600 ticks give one, and 3601 give two.
  for (uint32_t m = 0; m < r.minutes; m++) std::printf(" %.4f", r.minute_rms[m]);
  std::printf("\n");
  std::printf("audio: stingers %u (last %d); feedback menu %u shard %u kill %u weapon %u, dropped %u\n", r.stingers,
              r.last_stinger, r.feedback[0], r.feedback[1], r.feedback[2], r.feedback[3], r.feedback_dropped);
  return result;
}
