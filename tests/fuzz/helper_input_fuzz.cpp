// The audio helper's readers of outside bytes, with the helper's own code
// built in and in-process stand-ins for the two device calls the stream uses:
//   mode 0: the PCM stream on standard input. Whatever its length, the
//           device receives exactly the input in whole periods, the last
//           padded with silence, or, for a stream that ends inside a frame,
//           the whole periods before it and then stage 8; a send that fails
//           ends it with stage 7. Every status record is whole and well formed.
//   mode 1: the launcher's numbers: accepted exactly when they are a whole
//           decimal number with an optional "-" inside the range.
//   mode 2: the library directory list: the choice is one of its entries of
//           1..4095 characters, or none when it has none.
// Input: one byte (mode = byte % 3; for the stream, byte / 3 is the period
// whose send fails), then the bytes of that reader.
#define main kolvarine_audio_main
#include "audio_helper/audio_miyoo.cpp"
#undef main

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

enum { MODE_STREAM, MODE_NUMBER, MODE_LIBDIR, MODE_COUNT };
enum { STREAM_MAX = 60000, NUMBER_MAX = 40, LIBDIR_MAX = 9000 };
static const int32_t SEND_FAILS = (int32_t)0xA0050008u;

static std::vector<uint8_t> sent;
static uint32_t fail_at;  // the period whose send fails

static int32_t fake_send(int32_t, int32_t, mi_ao_frame* f, int32_t) {
  if (f->sequence == fail_at) return SEND_FAILS;
  const uint8_t* p = (const uint8_t*)f->data;
  sent.insert(sent.end(), p, p + f->length);
  return 0;
}

static int32_t fake_query(int32_t, int32_t, mi_ao_chn_state* st) {
  st->total = 6 * PCM_PERIOD_BYTES;
  st->busy = 0;
  st->free = st->total;
  return 0;
}

static void fuzz_stream(const uint8_t* data, size_t n, uint32_t fail_period) {
  if (n > STREAM_MAX) n = STREAM_MAX;
  int in[2], st[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(st, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  FUZZ_CHECK(write(in[1], data, n) == (ssize_t)n);
  close(in[1]);
  FUZZ_CHECK(dup2(in[0], 0) == 0);
  close(in[0]);

  static helper_state h;
  std::memset(&h, 0, sizeof h);
  h.mi.send_frame = fake_send;
  h.mi.query_chn_stat = fake_query;
  sent.clear();
  fail_at = fail_period;
  stopping = 0;
  queued = 0;
  feedback = st[1];
  int ended = stream(&h);
  feedback = -1;
  close(st[1]);

  std::vector<status_record> records;
  status_record r;
  ssize_t got;
  while ((got = read(st[0], &r, sizeof r)) == (ssize_t)sizeof r) records.push_back(r);
  FUZZ_CHECK(got == 0);  // nothing but whole records up to the end
  close(st[0]);

  size_t whole = n / PCM_PERIOD_BYTES, rest = n % PCM_PERIOD_BYTES;
  int aligned = rest % PCM_FRAME_BYTES == 0;
  size_t sends = whole + (rest > 0 && aligned ? 1 : 0);
  uint32_t last_stage = STAGE_PLAYING, last_code = 0;
  if (fail_at < sends) {
    last_stage = STAGE_SEND;
    last_code = (uint32_t)SEND_FAILS;
    FUZZ_CHECK(sent.size() == (size_t)fail_at * PCM_PERIOD_BYTES);
  } else if (!aligned) {
    last_stage = STAGE_STREAM;
    last_code = EINVAL;
    FUZZ_CHECK(sent.size() == whole * PCM_PERIOD_BYTES);
  } else {
    FUZZ_CHECK(h.input_bytes == n);
    FUZZ_CHECK(h.periods == sends);
    FUZZ_CHECK(sent.size() == sends * PCM_PERIOD_BYTES);
  }
  FUZZ_CHECK(ended == (last_stage == STAGE_PLAYING ? 1 : -1));
  size_t same = sent.size() < n ? sent.size() : n;
  FUZZ_CHECK(same == 0 || std::memcmp(sent.data(), data, same) == 0);
  for (size_t i = n; i < sent.size(); i++) FUZZ_CHECK(sent[i] == 0);
  // An empty stream ends before its first pass: the record before the
  // stream is main's.
  FUZZ_CHECK(!records.empty() || n == 0);
  for (size_t i = 0; i < records.size(); i++) {
    FUZZ_CHECK(records[i].magic == STATUS_MAGIC);
    FUZZ_CHECK(records[i].queued < PCM_PERIOD_FRAMES);  // the device's queue is empty here
    if (i + 1 < records.size()) FUZZ_CHECK(records[i].stage == STAGE_PLAYING);
  }
  if (!records.empty()) FUZZ_CHECK(records.back().stage == last_stage && records.back().code == last_code);
}

static std::string text_of(const uint8_t* data, size_t n, size_t max) {
  std::string s((const char*)data, n < max ? n : max);
  size_t nul = s.find('\0');
  return nul == std::string::npos ? s : s.substr(0, nul);
}

static void fuzz_number(const uint8_t* data, size_t n) {
  static const int ranges[][2] = {{LAUNCHER_VOLUME_MIN, LAUNCHER_VOLUME_MAX}, {0, 1}};
  std::string text = text_of(data, n, NUMBER_MAX);
  setenv("KV_FUZZ_NUMBER", text.c_str(), 1);
  for (const auto& range : ranges) {
    int value = 12345;
    int ok = snapshot("KV_FUZZ_NUMBER", range[0], range[1], &value);
    size_t digits_from = !text.empty() && text[0] == '-' ? 1 : 0;
    bool expect = text.size() > digits_from;
    for (size_t i = digits_from; i < text.size(); i++) expect = expect && text[i] >= '0' && text[i] <= '9';
    long v = 0;
    if (expect) {
      errno = 0;
      v = std::strtol(text.c_str(), nullptr, 10);
      expect = errno == 0 && v >= range[0] && v <= range[1];
    }
    FUZZ_CHECK(ok == (expect ? 1 : 0));
    FUZZ_CHECK(ok ? value == v : value == 12345);
  }
}

static void fuzz_libdir(const uint8_t* data, size_t n) {
  std::string list = text_of(data, n, LIBDIR_MAX);
  setenv("TONEWELL_AUDIO_LIBDIR", list.c_str(), 1);
  if (list.empty()) list = default_library_dirs;
  std::vector<std::string> usable;
  for (size_t at = 0;;) {
    size_t colon = list.find(':', at);
    std::string entry = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (!entry.empty() && entry.size() < PATH_BYTES) usable.push_back(entry);
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  static char chosen[PATH_BYTES];
  std::memset(chosen, 0x7F, sizeof chosen);
  int ok = choose_library_dir(chosen);
  FUZZ_CHECK(ok == (usable.empty() ? 0 : 1));
  if (!ok) return;
  FUZZ_CHECK(std::memchr(chosen, 0, sizeof chosen) != nullptr);
  bool listed = false;
  for (const std::string& e : usable) listed = listed || e == chosen;
  FUZZ_CHECK(listed);
  FUZZ_CHECK(usable[0] == chosen || libraries_readable(chosen));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % MODE_COUNT) {
    case MODE_STREAM: fuzz_stream(data + 1, size - 1, data[0] / MODE_COUNT); break;
    case MODE_NUMBER: fuzz_number(data + 1, size - 1); break;
    default: fuzz_libdir(data + 1, size - 1); break;
  }
  return 0;
}
