// The audio output helper, run as a program against the stand-in vendor
// libraries: its arguments, each failing stage, the mixer policy, the
// regrouping of the stream into periods, the drain, stop signals and a
// parent that is already gone.
//
// Sections:
//   running the helper
//   arguments and probing
//   the stage table
//   the volume and mute policy
//   the stream: periods, padding, drain, trace, stop signal
//   a parent already gone
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/temp_dir.h"

// ---------------------------------------------------------------------------
// Running the helper

static const std::string fakes = KV_FAKE_VENDOR_DIR;

struct helper_files {
  temp_dir dir;
  std::string log() const { return read_text(dir.at("log")); }
  // The text "<missing>" counts as "no file was written". pcm maps it to "" so that sizes and byte
  // comparisons work. log keeps it, so a test can tell that no call was made at all.
  std::string pcm() const {
    std::string p = read_text(dir.at("pcm"));
    return p == "<missing>" ? "" : p;
  }
  // extra is taken by value and extended. libdir may be a colon-separated list of folders, and may
  // be empty.
  std::vector<std::string> env(const std::string& libdir, std::vector<std::string> extra = {}) const {
    extra.push_back("TONEWELL_AUDIO_LIBDIR=" + libdir);
    extra.push_back("FAKE_MI_LOG=" + dir.at("log"));
    extra.push_back("FAKE_MI_PCM=" + dir.at("pcm"));
    return extra;
  }
};

// By default the helper reports on descriptor 3 and is fed all input chunks without waiting for
// it.
static program_outcome run_helper(const std::vector<std::string>& env, std::vector<input_chunk> input = {},
                                  std::vector<std::string> args = {"--status-fd", "3"},
                                  const std::string& program = KV_HELPER_PATH) {
  program_request s;
  s.program = program;
  s.args = args;
  s.env = env;
  s.input = std::move(input);
  return run_program(s);
}

// Input written only once the helper has set up and reports, so that pauses
// between chunks reach it as pauses.
static program_outcome run_streaming(const std::vector<std::string>& env, std::vector<input_chunk> input) {
  program_request s;
  s.program = KV_HELPER_PATH;
  s.args = {"--status-fd", "3"};
  s.env = env;
  s.input = std::move(input);
  // Holds the input back until one status record has arrived, so the helper is already set up when
  // the first chunk is written.
  s.records_before_input = 1;
  return run_program(s);
}

// The teardown calls of a call log, in order.
static std::string teardown_calls(const std::string& log) {
  std::string calls;
  for (const std::string& line : lines_with(log, " -> ")) {
    std::string name = line.substr(0, line.find(' '));
    if (name == "MI_AO_DisableChn" || name == "MI_AO_Disable" || name == "MI_SYS_Exit")
      calls += (calls.empty() ? "" : " ") + name;
  }
  return calls;
}

// The stage is printed in decimal and the code as eight lower-case hex digits. For example, stage
// 8 with EINVAL (22) gives "audio-helper: stage 8 error 0x00000016".
static std::string stage_line(uint32_t stage, uint32_t code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "audio-helper: stage %u error 0x%08x", stage, code);
  return buf;
}

// Counts lines containing the needle, not raw occurrences.
static size_t count_of(const std::string& text, const std::string& needle) { return lines_with(text, needle).size(); }

// A pattern of bytes that is not silence and differs from period to period.
static std::string pcm_bytes(size_t n, uint32_t seed = 1) {
  // Deterministic for a given n and seed, so a test can compare what the device got with a fresh
  // call. Each byte is the top byte of the running state. n = 0 gives "".
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1664525u + 1013904223u;
    s[i] = (char)(seed >> 24);
  }
  return s;
}

// ---------------------------------------------------------------------------
// Arguments and probing

TEST(audio_helper, arguments_other_than_the_three_forms_are_a_usage_error) {
  // Only exactly "3" is accepted after --status-fd: "4" and "03" are both rejected, as are extra
  // words, a probe with an argument and a lone "-".
  const std::vector<std::vector<std::string>> bad = {
      {"--status-fd", "4"}, {"--status-fd"}, {"--status-fd", "3", "x"}, {"--probe", "x"}, {"--bogus"}, {"-"},
      {"--status-fd", "03"},
  };
  for (const auto& args : bad) {
    program_outcome o = run_helper({}, {}, args);
    // args[0] names the case in a failure message.
    EXPECT_EQ(o.exit_status, 2) << args[0];
    EXPECT_EQ(o.err, "usage: tonewell-audio [--probe | --status-fd 3]\n") << args[0];
    EXPECT_TRUE(o.records.empty());
  }
}

TEST(audio_helper, probe_loads_the_libraries_and_touches_no_device) {
  helper_files f;
  program_outcome ok = run_helper(f.env(fakes + "/full"), {}, {"--probe"});
  EXPECT_EQ(ok.exit_status, 0);
  EXPECT_EQ(count_of(ok.err, "audio-helper: firmware libraries and required symbols loaded"), 1u);
  EXPECT_EQ(count_of(ok.err, "playback summary"), 0u);
  EXPECT_EQ(f.log(), "<missing>");  // no call was made

  program_outcome missing = run_helper(f.env(fakes + "/no_set_mute"), {}, {"--probe"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(count_of(missing.err, "audio-helper: missing MI_AO_SetMute"), 1u);
  EXPECT_EQ(count_of(missing.err, "playback summary"), 0u);
}

TEST(audio_helper, a_missing_format_readback_is_not_an_error) {
  helper_files f;
  // A single 4096-byte period needs no padding, so the device must get the input unchanged.
  program_outcome o = run_helper(f.env(fakes + "/no_get_pub_attr"), {{0, pcm_bytes(4096)}});
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_EQ(count_of(o.err, "audio-helper: MI_AO_GetPubAttr unavailable; format readback unknown"), 1u);
  EXPECT_EQ(count_of(o.err, "format readback rate="), 0u);
  EXPECT_EQ(f.pcm(), pcm_bytes(4096));
}

TEST(audio_helper, the_library_directory_is_the_first_that_holds_all_three) {
  helper_files f;
  // The first folder holds only libmi_common.so and is skipped. Then come a 5000-character name
  // and an empty entry, and the full folder wins. The 16 input bytes come out padded to one
  // 4096-byte period.
  temp_dir partial;
  symlink((fakes + "/full/libmi_common.so").c_str(), partial.at("libmi_common.so").c_str());
  std::string list = partial.path + ":" + std::string(5000, 'x') + "::" + fakes + "/full";
  program_outcome o = run_helper(f.env(list), {{0, pcm_bytes(16)}});
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_EQ(count_of(o.err, "audio-helper: firmware library directory " + fakes + "/full"), 1u);
  EXPECT_EQ(f.pcm().size(), 4096u);

  // An empty list means the firmware's own folders, which do not exist here:
  // the first is tried and fails to load.
  program_outcome dflt = run_helper(f.env(""));
  EXPECT_EQ(dflt.exit_status, 1);
  EXPECT_EQ(count_of(dflt.err, "audio-helper: no directory in /customer/lib:/config/lib holds libmi_common.so, "
                               "libmi_sys.so and libmi_ao.so; trying /customer/lib"),
            1u);
}

// ---------------------------------------------------------------------------
// The stage table

struct stage_case {
  const char* name;
  const char* libdir;  // a folder of the stand-ins, "@partial" (no libmi_ao.so) or "@none" (no usable entry)
  const char* fail;    // FAKE_MI_FAIL
  size_t input;        // bytes of input
  uint32_t stage, code;
  const char* line;      // a line the failure prints besides its stage line
  const char* teardown;  // the teardown calls, in order
};

TEST(audio_helper, each_failure_sends_one_record_and_tears_down_what_was_set_up) {
  const char* all = "MI_AO_DisableChn MI_AO_Disable MI_SYS_Exit";
  // The teardown grows with how far set-up got. Before system init nothing is undone, after a
  // rejected format only MI_SYS_Exit runs, and after a failed channel the output is also disabled.
  // Volume and mute failures report stage 5 like a failed enable but undo everything. 4097 bytes
  // is one period plus a single byte, so the stream ends inside a frame with EINVAL.
  const stage_case cases[] = {
      {"missing library", "@partial", "", 0, 2, 0xFFFFFFFFu, "libmi_ao.so: cannot open shared object file", ""},
      {"no usable directory", "@none", "", 0, 2, 0xFFFFFFFFu, "audio-helper: TONEWELL_AUDIO_LIBDIR names no directory",
       ""},
      {"missing symbol", "no_set_mute", "", 0, 2, 0xFFFFFFFFu, "audio-helper: missing MI_AO_SetMute", ""},
      {"system init", "full", "MI_SYS_Init=0xA0010001", 0, 3, 0xA0010001u, "", ""},
      {"output held elsewhere", "full", "MI_AO_SetPubAttr=0xA0052009", 0, 4, 0xA0052009u,
       "audio-helper: the output is still enabled by another process (audioserver, MainUI or Tweaks keep /dev/mi_ao "
       "open); it is released once they have exited",
       "MI_SYS_Exit"},
      {"format rejected", "full", "MI_AO_SetPubAttr=0xA0050003", 0, 4, 0xA0050003u, "", "MI_SYS_Exit"},
      {"enable", "full", "MI_AO_Enable=0xA0050004", 0, 5, 0xA0050004u, "", "MI_SYS_Exit"},
      {"channel", "full", "MI_AO_EnableChn=0xA0050005", 0, 6, 0xA0050005u, "", "MI_AO_Disable MI_SYS_Exit"},
      {"volume", "full", "MI_AO_SetVolume=0xA0050006", 0, 5, 0xA0050006u,
       "audio-helper: MI_AO_SetVolume failed (0xa0050006)", all},
      {"mute", "full", "MI_AO_SetMute=0xA0050007", 0, 5, 0xA0050007u, "audio-helper: MI_AO_SetMute failed (0xa0050007)",
       all},
      {"send", "full", "MI_AO_SendFrame=0xA0050008", 4096, 7, 0xA0050008u, "", all},
      {"stream ends inside a frame", "full", "", 4097, 8, EINVAL, "", all},
  };
  for (const stage_case& c : cases) {
    SCOPED_TRACE(c.name);
    helper_files f;
    std::string libdir = fakes + "/" + c.libdir;
    // The "@partial" case builds a folder holding two of the three libraries, so loading stops at
    // libmi_ao.so.
    if (std::string(c.libdir) == "@partial") {
      libdir = f.dir.at("partial");
      mkdir(libdir.c_str(), 0755);
      for (const char* lib : {"libmi_common.so", "libmi_sys.so"})
        symlink((fakes + "/full/" + lib).c_str(), (libdir + "/" + lib).c_str());
    } else if (std::string(c.libdir) == "@none") {
      // The "@none" case gives a list of only empty entries and one 4096-character name.
      libdir = ":" + std::string(4096, 'x') + ":";
    }
    std::vector<std::string> extra;
    // FAKE_MI_FAIL is set only when the case names a failure. Its form is NAME=code, with several
    // separated by commas, as in the policy table.
    if (c.fail[0]) extra.push_back(std::string("FAKE_MI_FAIL=") + c.fail);
    // input 0 sends one empty chunk.
    program_outcome o = run_helper(f.env(libdir, extra), {{0, pcm_bytes(c.input)}});

    // A hang is flagged before stderr so a timeout is not mistaken for a plain wrong status.
    EXPECT_EQ(o.exit_status, 1) << (o.hung ? "hung; " : "") << o.err;
    ASSERT_FALSE(o.records.empty());
    // Records with STAGE_PLAYING may come before the failure, as in the send case after set-up,
    // but exactly one record may be a failure.
    int failures = 0;
    for (const status_record& r : o.records) {
      EXPECT_EQ(r.magic, STATUS_MAGIC);
      if (r.stage != STAGE_PLAYING) failures++;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(o.records.back().stage, c.stage);
    EXPECT_EQ(o.records.back().code, c.code);
    // The status descriptor must carry only whole records.
    EXPECT_EQ(o.stray_status_bytes, 0u);
    EXPECT_EQ(count_of(o.err, stage_line(c.stage, c.code)), 1u) << o.err;
    if (c.line[0]) {
      EXPECT_EQ(count_of(o.err, c.line), 1u) << o.err;
    }
    // The summary is printed once even on failure, and it carries result=1.
    EXPECT_EQ(count_of(o.err, "audio-helper: playback summary "), 1u);
    EXPECT_EQ(count_of(o.err, " result=1"), 1u);
    EXPECT_EQ(teardown_calls(f.log() == "<missing>" ? "" : f.log()), c.teardown);
  }
}

// ---------------------------------------------------------------------------
// The volume and mute policy

enum marker_kind { MARKER_NONE, MARKER_THERE, MARKER_UNREADABLE };

struct policy_case {
  const char* name;
  marker_kind marker;
  const char* device_volume;
  const char* device_mute;
  const char* launcher_volume;  // nullptr: unset
  const char* fail;             // FAKE_MI_FAIL
  const char* policy;
  const char* set_volume;  // the MI_AO_SetVolume call made, "" for none
  const char* set_mute;    // the MI_AO_SetMute call made, "" for none
};

TEST(audio_helper, startup_volume_and_mute_policy) {
  // Precedence shown by the cases: the marker mutes first, then a volume of -60 mutes as zero
  // volume, then an audible volume unmutes. An unknown marker or volume keeps the device mute. A
  // launcher value out of range ("31", "5x") is ignored in favour of the device's. Without a
  // readable device volume, SetVolume is called only if the launcher gives one.
  const policy_case cases[] = {
      {"marker mutes whatever the volume", MARKER_THERE, "-20", "0", nullptr, "", "explicit Onion mute",
       "MI_AO_SetVolume 0 -20", "MI_AO_SetMute 0 1"},
      {"marker first, even at -60", MARKER_THERE, "-20", "0", "-60", "", "explicit Onion mute", "MI_AO_SetVolume 0 -60",
       "MI_AO_SetMute 0 1"},
      {"launcher -60 is zero volume", MARKER_NONE, "-20", "0", "-60", "", "zero volume", "MI_AO_SetVolume 0 -60",
       "MI_AO_SetMute 0 1"},
      {"device at -60 is zero volume", MARKER_NONE, "-60", "0", nullptr, "", "zero volume", "MI_AO_SetVolume 0 -60",
       "MI_AO_SetMute 0 1"},
      {"launcher -10 without marker unmutes", MARKER_NONE, "-30", "1", "-10", "", "unmute audible volume",
       "MI_AO_SetVolume 0 -10", "MI_AO_SetMute 0 0"},
      {"launcher 31 is ignored", MARKER_NONE, "-20", "1", "31", "", "unmute audible volume", "MI_AO_SetVolume 0 -20",
       "MI_AO_SetMute 0 0"},
      {"launcher 5x is ignored", MARKER_NONE, "-20", "1", "5x", "", "unmute audible volume", "MI_AO_SetVolume 0 -20",
       "MI_AO_SetMute 0 0"},
      {"unknown volume keeps the mute", MARKER_NONE, "-20", "1", nullptr, "MI_AO_GetVolume=0xA0050009",
       "preserve unknown state", "", "MI_AO_SetMute 0 1"},
      {"launcher volume replaces an unknown one", MARKER_NONE, "-20", "1", "-10", "MI_AO_GetVolume=0xA0050009",
       "unmute audible volume", "MI_AO_SetVolume 0 -10", "MI_AO_SetMute 0 0"},
      {"nothing known sets nothing", MARKER_NONE, "-20", "1", nullptr,
       "MI_AO_GetVolume=0xA0050009,MI_AO_GetMute=0xA005000A", "preserve unknown state", "", ""},
      {"unknown marker keeps the mute", MARKER_UNREADABLE, "-20", "1", "-10", "", "preserve unknown state",
       "MI_AO_SetVolume 0 -10", "MI_AO_SetMute 0 1"},
      {"unknown marker, zero volume still mutes", MARKER_UNREADABLE, "-20", "0", "-60", "", "zero volume",
       "MI_AO_SetVolume 0 -60", "MI_AO_SetMute 0 1"},
  };
  for (const policy_case& c : cases) {
    SCOPED_TRACE(c.name);
    helper_files f;
    std::string marker = f.dir.at("config/.muteVolume");
    // The marker only has to exist, so it is empty.
    if (c.marker == MARKER_THERE) write_text(marker, "");
    if (c.marker == MARKER_UNREADABLE) {
      // A link that leads to itself: the marker can be neither found nor
      // ruled out.
      symlink(f.dir.at("loop").c_str(), f.dir.at("loop").c_str());
      marker = f.dir.at("loop/.muteVolume");
    }
    std::vector<std::string> extra = {"KV_TEST_MUTE_MARKER=" + marker,
                                      std::string("FAKE_MI_VOLUME=") + c.device_volume,
                                      std::string("FAKE_MI_MUTE=") + c.device_mute};
    if (c.launcher_volume) extra.push_back(std::string("TONEWELL_AUDIO_VOLUME=") + c.launcher_volume);
    if (c.fail[0]) extra.push_back(std::string("FAKE_MI_FAIL=") + c.fail);
    // No input is given, so each run only sets up, applies the policy and exits 0.
    program_outcome o = run_helper(f.env(fakes + "/full", extra), {}, {"--status-fd", "3"}, KV_HELPER_SEAMS_PATH);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_EQ(count_of(o.err, std::string("audio-helper: startup mute policy=") + c.policy), 1u) << o.err;
    std::vector<std::string> vol = lines_with(f.log(), "MI_AO_SetVolume");
    std::vector<std::string> mute = lines_with(f.log(), "MI_AO_SetMute");
    // The part of a call line before " ->" is the name and arguments, for example "MI_AO_SetVolume
    // 0 -20". An empty string means the call was not made.
    EXPECT_EQ(vol.empty() ? "" : vol[0].substr(0, vol[0].find(" ->")), c.set_volume);
    EXPECT_EQ(mute.empty() ? "" : mute[0].substr(0, mute[0].find(" ->")), c.set_mute);
    // Neither mixer setting may be written more than once.
    EXPECT_LE(vol.size(), 1u);
    EXPECT_LE(mute.size(), 1u);
  }
}

TEST(audio_helper, marker_states_are_reported) {
  const struct {
    marker_kind kind;
    const char* text;
  } cases[] = {{MARKER_THERE, "enabled"}, {MARKER_NONE, "disabled"}, {MARKER_UNREADABLE, "unknown"}};
  for (const auto& c : cases) {
    helper_files f;
    std::string marker = f.dir.at("config/.muteVolume");
    if (c.kind == MARKER_THERE) write_text(marker, "");
    if (c.kind == MARKER_UNREADABLE) {
      symlink(f.dir.at("loop").c_str(), f.dir.at("loop").c_str());
      marker = f.dir.at("loop/.muteVolume");
    }
    program_outcome o = run_helper(f.env(fakes + "/full", {"KV_TEST_MUTE_MARKER=" + marker}), {}, {"--status-fd", "3"},
                                   KV_HELPER_SEAMS_PATH);
    // The three marker states are printed as enabled, disabled and unknown.
    EXPECT_EQ(count_of(o.err, std::string("audio-helper: Onion user mute marker=") + c.text), 1u) << c.text;
  }
}

// The launcher's numbers count only as whole decimal numbers with an
// optional "-", inside their ranges.
TEST(audio_helper, launcher_numbers_are_strict) {
  // The accepted edges are volume -60 and 30 and mute 0 and 1, and "-0" reads as 0. Signs other
  // than a single leading "-", spaces, hex, exponents, overflow and empty text all give unknown.
  // Every case makes both values valid or both invalid.
  const struct {
    const char* volume;
    const char* mute;
    const char* line;
  } cases[] = {
      {"-60", "0", "volume=-60 dB mute=0"}, {"30", "1", "volume=30 dB mute=1"},
      {"-0", "1", "volume=0 dB mute=1"},    {"31", "2", "volume=unknown mute=unknown"},
      {"-61", "-1", "volume=unknown mute=unknown"}, {"+5", "+1", "volume=unknown mute=unknown"},
      {" 5", " 1", "volume=unknown mute=unknown"},  {"5 ", "1 ", "volume=unknown mute=unknown"},
      {"-", "", "volume=unknown mute=unknown"},     {"--5", "01x", "volume=unknown mute=unknown"},
      {"0x10", "0x1", "volume=unknown mute=unknown"}, {"99999999999999999999", "1e0", "volume=unknown mute=unknown"},
  };
  for (const auto& c : cases) {
    helper_files f;
    program_outcome o = run_helper(f.env(fakes + "/full", {std::string("TONEWELL_AUDIO_VOLUME=") + c.volume,
                                                           std::string("TONEWELL_AUDIO_MUTE=") + c.mute}));
    EXPECT_EQ(count_of(o.err, std::string("audio-helper: launcher mixer snapshot ") + c.line), 1u)
        << "[" << c.volume << "] [" << c.mute << "]\n"
        << o.err;
  }
}

// ---------------------------------------------------------------------------
// The stream: periods, padding, drain, trace, stop signal

static std::string padded(const std::string& bytes) {
  // Rounds up to a whole number of 4096-byte periods with zero bytes. For example, 7300 bytes
  // becomes 8192 (892 bytes added), and 0 stays 0.
  size_t n = (bytes.size() + 4095) / 4096 * 4096;
  return bytes + std::string(n - bytes.size(), '\0');
}

TEST(audio_helper, input_in_odd_chunks_is_regrouped_into_whole_periods) {
  helper_files f;
  // The chunks are 1, 3, 3200, 4095 and 1 bytes, 7300 in all. The first period closes 892 bytes
  // into the 4095-byte chunk. The second gets the remaining 3203 bytes plus 1, then padding, so 2
  // periods of 1024 frames each.
  std::string all = pcm_bytes(1 + 3 + 3200 + 4095 + 1);
  std::vector<input_chunk> chunks;
  size_t at = 0;
  for (size_t n : {1, 3, 3200, 4095, 1}) {
    // Each chunk follows a pause of 20, so the helper reads them separately.
    chunks.push_back({20, all.substr(at, n)});
    at += n;
  }
  program_outcome o = run_streaming(f.env(fakes + "/full"), chunks);
  EXPECT_EQ(o.exit_status, 0) << o.err;
  EXPECT_EQ(f.pcm(), padded(all));
  for (const status_record& r : o.records) EXPECT_EQ(r.stage, STAGE_PLAYING);
  EXPECT_EQ(count_of(o.err, "accepted_blocks=2 accepted_frames=2048 input_bytes=7300 nonzero=1 result=0"), 1u)
      << o.err;
  // Sequence numbers count the periods.
  EXPECT_EQ(count_of(f.log(), "seq=0 len=4096 timeout=100"), 1u);
  EXPECT_EQ(count_of(f.log(), "seq=1 len=4096 timeout=100"), 1u);
}

TEST(audio_helper, stream_lengths_at_the_period_edge) {
  const struct {
    size_t bytes;
    int exit_status;
    size_t periods;
  } cases[] = {{0, 0, 0}, {4, 0, 1}, {4096, 0, 1}, {4097, 1, 1}, {4098, 1, 1}, {4099, 1, 1}, {4100, 0, 2}, {8192, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    helper_files f;
    std::string in = pcm_bytes(c.bytes);
    program_outcome o = run_helper(f.env(fakes + "/full"), {{0, in}});
    EXPECT_EQ(o.exit_status, c.exit_status);
    EXPECT_EQ(f.pcm().size(), c.periods * 4096);
    if (c.exit_status == 0) {
      EXPECT_EQ(f.pcm(), padded(in));
      EXPECT_EQ(o.records.back().stage, STAGE_PLAYING);
    } else {
      EXPECT_EQ(o.records.back().stage, STAGE_STREAM);
      EXPECT_EQ(o.records.back().code, (uint32_t)EINVAL);
    }
    // The summary counts 1024 frames per period and the raw input length, even when the stream
    // fails.
    char summary[128];
    std::snprintf(summary, sizeof summary, "accepted_blocks=%zu accepted_frames=%zu input_bytes=%zu", c.periods,
                  c.periods * 1024, c.bytes);
    EXPECT_EQ(count_of(o.err, summary), 1u) << o.err;
  }
}

TEST(audio_helper, first_sounding_period_is_named_once) {
  helper_files f;
  std::string in(8192, '\0');
  // Bytes 4196 and 4197 form one little-endian 16-bit sample in the second period. This byte is
  // already zero; 0x80 in the high byte makes 0x8000.
  in[4096 + 100] = 0x00;
  in[4096 + 101] = (char)0x80;  // -32768
  in[4096 + 300] = 0x05;        // a later, smaller sample
  program_outcome o = run_helper(f.env(fakes + "/full"), {{0, in}});
  // Only one first-period line may appear, though a later period also sounds.
  EXPECT_EQ(count_of(o.err, "audio-helper: first nonzero block accepted"), 1u);
  // The first period is all zeros, so the first sounding one is sequence 1. Its peak is the
  // magnitude 32768, not the smaller later sample.
  EXPECT_EQ(count_of(o.err, "audio-helper: first nonzero block accepted sequence=1 peak=32768/32768"), 1u) << o.err;

  helper_files silent;
  program_outcome s = run_helper(silent.env(fakes + "/full"), {{0, std::string(4096, '\0')}});
  EXPECT_EQ(count_of(s.err, "first nonzero block"), 0u);
  EXPECT_EQ(count_of(s.err, " nonzero=0 result=0"), 1u);
}

// Every pass reports once and queries the channel once; only the drain
// queries without reporting, and a stop signal skips it.
TEST(audio_helper, drain_after_the_end_of_input_but_not_after_a_stop_signal) {
  helper_files ended;
  // FAKE_MI_QUEUE=stick keeps the queue from emptying.
  program_outcome e = run_helper(ended.env(fakes + "/full", {"FAKE_MI_QUEUE=stick"}), {{0, pcm_bytes(4096)}});
  EXPECT_EQ(e.exit_status, 0);
  size_t queries = count_of(ended.log(), "MI_AO_QueryChnStat");
  // The first record, after set-up, comes without a query, and every later record comes with one.
  // The drain queries without reporting.
  EXPECT_EQ(queries, e.records.size() - 1 + 20);  // the stuck queue is asked 20 times

  helper_files played;
  program_outcome p = run_helper(played.env(fakes + "/full"), {{0, pcm_bytes(4096)}});
  EXPECT_EQ(p.exit_status, 0);
  // With a queue that empties, the drain still adds at least one query before exiting.
  EXPECT_GT(count_of(played.log(), "MI_AO_QueryChnStat"), p.records.size() - 1);  // it waited for the queue

  helper_files stopped;
  program_request s;
  s.program = KV_HELPER_PATH;
  s.args = {"--status-fd", "3"};
  s.env = stopped.env(fakes + "/full", {"FAKE_MI_QUEUE=stick"});
  s.input = {{0, pcm_bytes(4096)}};
  // Input stays open, so the helper never sees its end. SIGTERM goes out after the second record.
  s.close_input = false;
  s.records_before_signal = 2;  // set up, and the period sent
  s.signal_after_input = SIGTERM;
  program_outcome t = run_program(s);
  EXPECT_EQ(t.exit_status, 0);
  // No drain queries: one query per record after the first, and still the full teardown and a
  // normal summary.
  EXPECT_EQ(count_of(stopped.log(), "MI_AO_QueryChnStat"), t.records.size() - 1);
  EXPECT_EQ(teardown_calls(stopped.log()), "MI_AO_DisableChn MI_AO_Disable MI_SYS_Exit");
  EXPECT_EQ(count_of(t.err, "accepted_blocks=1 accepted_frames=1024 input_bytes=4096 nonzero=1 result=0"), 1u);
}

TEST(audio_helper, reports_carry_the_frames_held) {
  helper_files f;
  // The chunks are 4096, 400 and 4 bytes with pauses of 30 between them.
  program_outcome o = run_streaming(f.env(fakes + "/full", {"FAKE_MI_QUEUE=stick"}),
                                    {{0, pcm_bytes(4096)}, {30, pcm_bytes(400)}, {30, pcm_bytes(4)}});
  ASSERT_GE(o.records.size(), 3u);
  EXPECT_EQ(o.records[0].queued, 0u);  // after set-up
  // The stuck queue holds 1024 frames; a period part-read adds its frames.
  bool saw_part = false;
  // 400 + 4 bytes are 101 frames read into the next period. With the stuck queue's 1024 frames, a
  // report must show 1125.
  for (const status_record& r : o.records) saw_part = saw_part || r.queued == 1024 + 101;
  EXPECT_TRUE(saw_part);
  // After the input ends, the 101 frames are padded into a period and sent, so only the queue's
  // 1024 remain held.
  EXPECT_EQ(o.records.back().queued, 1024u);  // the padded period was sent
}

TEST(audio_helper, trace_prints_two_lines_a_period) {
  helper_files f;
  // The variable is set to the empty string, so tracing is on when it is present, whatever its
  // value.
  program_outcome o = run_helper(f.env(fakes + "/full", {"TONEWELL_AUDIO_TRACE="}), {{0, pcm_bytes(8192)}});
  std::vector<std::string> before = lines_with(o.err, " before send: query 0x00000000 total 24576 free ");
  std::vector<std::string> after = lines_with(o.err, " send took ");
  ASSERT_EQ(before.size(), 2u) << o.err;
  ASSERT_EQ(after.size(), 2u);
  // rfind at position 0 checks a prefix. The first period is timed from +0.0 ms.
  EXPECT_EQ(before[0].rfind("audio-trace: seq 0 +0.0 ms before send:", 0), 0u) << before[0];
  EXPECT_EQ(before[1].rfind("audio-trace: seq 1 +", 0), 0u);
  EXPECT_EQ(after[0].rfind("audio-trace: seq 0 send took ", 0), 0u);
  EXPECT_NE(after[0].find(" ms; after: query 0x00000000 total 24576 free "), std::string::npos);

  helper_files quiet;
  program_outcome q = run_helper(quiet.env(fakes + "/full"), {{0, pcm_bytes(8192)}});
  EXPECT_EQ(count_of(q.err, "audio-trace:"), 0u);
}

TEST(audio_helper, without_status_descriptor_it_plays_and_reports_nothing) {
  helper_files f;
  program_request s;
  s.program = KV_HELPER_PATH;
  s.env = f.env(fakes + "/full");
  s.input = {{0, pcm_bytes(4096)}};
  // With no status descriptor the helper must still play the bytes unchanged.
  s.status_fd = false;
  program_outcome o = run_program(s);
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_TRUE(o.records.empty());
  EXPECT_EQ(f.pcm(), pcm_bytes(4096));
}

// ---------------------------------------------------------------------------
// A parent already gone

// In a process namespace of its own, whose first process adopts orphans,
// the helper starts after its parent has exited and finds itself adopted by
// process 1.
TEST(audio_helper, started_after_its_parent_died_it_exits_1) {
  helper_files f;
  // The environment and argument arrays are built before any fork, so the children only fork,
  // sleep, exec and exit.
  std::vector<std::string> env = clean_environment(f.env(fakes + "/full"));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string prog = KV_HELPER_PATH;
  char a1[] = "--status-fd", a2[] = "3";
  char* argv[] = {prog.data(), a1, a2, nullptr};

  pid_t outer = fork();
  if (outer == 0) {
    // unshare(CLONE_NEWPID) puts only the next child into the new namespace. Status 200 tells the
    // test to skip.
    if (unshare(CLONE_NEWPID) != 0) _exit(200);  // not allowed here
    // The first child in the new namespace is its process 1 and adopts its orphans.
    pid_t init = fork();                          // process 1 of the namespace
    if (init == 0) {
      pid_t middle = fork();
      if (middle == 0) {
        // The middle process starts the helper's process and exits at once, orphaning it.
        pid_t helper = fork();
        if (helper == 0) {
          while (getppid() != 1) usleep(1000);  // the middle process is gone
          execve(argv[0], argv, envp.data());
          // Status 127 means execve itself failed.
          _exit(127);
        }
        _exit(0);
      }
      // Reap everything; the helper's status is the last to come.
      int status = 0, last = 0;
      while (wait(&status) > 0) last = status;
      _exit(WIFEXITED(last) ? WEXITSTATUS(last) : 255);
    }
    int status = 0;
    waitpid(init, &status, 0);
    // The outer child passes on the namespace init's status, which is the helper's.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
  }
  int status = 0;
  waitpid(outer, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "no process namespaces here";
  // An orphaned helper must exit 1 before loading or calling anything.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(f.log(), "<missing>");  // nothing was loaded or called
}
