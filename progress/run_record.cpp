// Sections: writing - reading - last_run.rec's key lines and its per-tick
// expansion.
#include "progress/run_record.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/build_number.h"
#include "platform/file_store.h"
#include "progress/run_save.h"

// Written as the record's first line and passed to input_record_read as the header, so a file is
// read only when its first non-empty line has exactly these tokens.
static const char record_magic[] = "KOLVARINE-REC 1";
static const char record_name[] = "last_run.rec";
static const char record_tmp[] = "last_run.tmp";

enum : u32 {
  // The snapshot is written as 28 words of 8 hex digits each, so the snap value is 224 characters
  // long.
  SNAP_WORDS = 28, SNAP_HEX = SNAP_WORDS * 8, WORD_HEX = 8, NIGHTS = 5, NG_PLUS_MAX = 99,
  // A span line has at most 16 bytes (5 digits, two 4-digit masks, two spaces and a newline), so a
  // margin of 32 always leaves room for the next line and its NUL.
  SPAN_COUNT_DIGITS = 5, MASK_DIGITS = 4, VALUE_DIGITS = 10, SPAN_LINE_MAX = 32, WRITE_CHUNK = 65536,
};
// Both sides copy run_snapshot to and from a plain u32 array, which is only sound while its size
// is exactly 28 words.
static_assert(sizeof(run_snapshot) == SNAP_WORDS * sizeof(u32));

// ---- Writing ----------------------------------------------------------------------

int input_record_write(const char* dir, const char* final_name, const char* tmp_name, const char* header,
                       const input_span* spans, u32 n) {
  file_writer w;
  if (file_writer_open(&w, dir, tmp_name, final_name) != 0) return -1;
  file_writer_put(&w, header, (u32)std::strlen(header));
  // Static so the 64 KiB buffer stays off the stack; every call shares it.
  static char chunk[WRITE_CHUNK];
  u32 used = 0;
  for (u32 i = 0; i < n; i++) {
    // Flushes before the next line could fail to fit, so snprintf never truncates a span line.
    if (used + SPAN_LINE_MAX > sizeof chunk) {
      file_writer_put(&w, chunk, used);
      used = 0;
    }
    used += (u32)std::snprintf(chunk + used, sizeof chunk - used, "%u %04x %04x\n", (unsigned)spans[i].ticks,
                               (unsigned)spans[i].held, (unsigned)spans[i].pressed);
  }
  // The reader succeeds only when it reaches this line, so a record without it is rejected.
  used += (u32)std::snprintf(chunk + used, sizeof chunk - used, "end\n");
  file_writer_put(&w, chunk, used);
  return file_writer_finish(&w) == 0 ? 0 : -2;
}

struct record_text {
  char* buf;
  u32 len;
};

// Appends while the text stays within limit; 0 when the piece was left out.
static int put_within(record_text* t, u32 limit, const char* fmt, ...) {
  // 240 bytes hold the 225-character snap piece; a longer piece is refused instead of being cut
  // short.
  char line[SNAP_HEX + 16];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (n < 0 || (u32)n >= sizeof line || t->len + (u32)n > limit) return 0;
  std::memcpy(t->buf + t->len, line, (size_t)n + 1);
  t->len += (u32)n;
  return 1;
}

int write_run_record(game_state*) {
  if (!run_save.enabled) return 0;
  const input_recorder* rec = input_recorder_get();
  static char header[RUN_RECORD_HEADER_CAP];
  static input_span spans[INPUT_SPANS_MAX];
  record_text t = {header, 0};
  const u32 cap = RUN_RECORD_HEADER_CAP - 1;

  u32 words[SNAP_WORDS];
  std::memcpy(words, &rec->snap, sizeof words);
  // The snap line is built from two pieces: this one ends with "snap " and the hex words follow.
  put_within(&t, cap, "%s\nbuild %u\nseed %08x\nserial %u\nsnap ", record_magic, (unsigned)BUILD_NUMBER, rec->seed,
             rec->snap.snap_serial);
  char hex[SNAP_HEX + 1];
  // Each snprintf writes a NUL after its word, which the next word overwrites; the last NUL ends
  // hex at index 224.
  for (u32 i = 0; i < SNAP_WORDS; i++) std::snprintf(hex + WORD_HEX * i, WORD_HEX + 1, "%08x", words[i]);
  put_within(&t, cap, "%s\n", hex);
  // A zero night or ng_plus is left out, and the reader's zeroed info then gives 0.
  if (rec->night) put_within(&t, cap, "night %u\n", rec->night);
  if (rec->ng_plus) put_within(&t, cap, "ng_plus %u\n", rec->ng_plus);

  // The marker spans are not copied into spans; total is the tick count at which each marker
  // falls. For example, a marker after spans of 3 and 5 ticks is written as "resume 8".
  u32 n = 0, total = 0;
  int dropped = 0;
  for (u32 i = 0; i < rec->count; i++) {
    const input_span& s = rec->spans[i];
    if (input_span_is_marker(s)) {
      // Resume lines stop 65 bytes short of the capacity, so the ticks line (at most 17 bytes) and
      // the truncated line (12 bytes) still fit.
      if (!put_within(&t, RUN_RECORD_HEADER_LIMIT, "resume %u\n", total)) dropped = 1;
      continue;
    }
    spans[n++] = s;
    total += s.ticks;
  }
  put_within(&t, cap, "ticks %u\n", total);
  if (rec->overflow || dropped) put_within(&t, cap, "truncated 1\n");

  if (input_record_write(run_save.dir, record_name, record_tmp, header, spans, n) != 0) {
    std::printf("save: cannot write last_run.rec: %s\n", std::strerror(errno));
    return -1;
  }
  return 0;
}

// ---- Reading -------------------------------------------------------------------------

enum { LINE_END_OF_RECORD = 1, LINE_REJECTED = 2 };

// Shared with read_line through file_read_lines' context. The header pointers point into
// header_copy.
struct record_reader {
  char header_copy[RUN_RECORD_LINE_CAP];
  char* header[RUN_RECORD_TOKENS];
  int header_n;
  int header_seen;
  run_record_line_fn fn;
  void* ctx;
  input_span* spans;
  u32* count;
  u32* ticks;
};

// Ticks are decimal, from 1 to INPUT_SPAN_TICKS_MAX; the masks are hex with up to 4 digits.
// Returns 1 on success, which is the opposite of parse_number's convention.
static int parse_span(char** tok, input_span* out) {
  u32 ticks, held, pressed;
  if (parse_number(tok[0], 10, SPAN_COUNT_DIGITS, &ticks) != 0 || ticks < 1 || ticks > INPUT_SPAN_TICKS_MAX) return 0;
  if (parse_number(tok[1], 16, MASK_DIGITS, &held) != 0 || parse_number(tok[2], 16, MASK_DIGITS, &pressed) != 0)
    return 0;
  *out = input_span{(u16)ticks, (u16)held, (u16)pressed};
  return 1;
}

static int read_line(void* p, char* line) {
  record_reader* r = (record_reader*)p;
  // Cuts the line at the first CR or LF, so files with CRLF line endings read the same.
  line[std::strcspn(line, "\r\n")] = 0;
  char* tok[RUN_RECORD_TOKENS];
  int n = split_tokens(line, tok, RUN_RECORD_TOKENS);
  // Blank lines are skipped anywhere, including before the header.
  if (n == 0) return 0;
  if (!r->header_seen) {
    // The header is compared token by token, so extra spacing between tokens does not matter.
    if (n != r->header_n) return LINE_REJECTED;
    for (int i = 0; i < n; i++)
      if (std::strcmp(tok[i], r->header[i]) != 0) return LINE_REJECTED;
    r->header_seen = 1;
    return 0;
  }
  if (n == 1 && std::strcmp(tok[0], "end") == 0) return LINE_END_OF_RECORD;
  input_span s;
  // A three-token line that fails to parse, or that arrives once the spans are full, goes on to
  // fn; run_record_parse_line rejects any line that does not have 2 tokens.
  if (n == 3 && *r->count < INPUT_SPANS_MAX && parse_span(tok, &s)) {
    r->spans[(*r->count)++] = s;
    *r->ticks += s.ticks;
    return 0;
  }
  if (!r->fn || r->fn(r->ctx, tok, n) != 0) return LINE_REJECTED;
  return 0;
}

int input_record_read(const char* path, const char* header, run_record_line_fn fn, void* ctx, input_span* spans,
                      u32* count, u32* ticks) {
  // The state is static and memset on each call, so each read starts from nothing.
  static record_reader r;
  static char line[RUN_RECORD_LINE_CAP];
  std::memset(&r, 0, sizeof r);
  // split_tokens takes a writable buffer, so the header is copied before it is split.
  std::snprintf(r.header_copy, sizeof r.header_copy, "%s", header);
  r.header_n = split_tokens(r.header_copy, r.header, RUN_RECORD_TOKENS);
  r.fn = fn;
  r.ctx = ctx;
  r.spans = spans;
  r.count = count;
  r.ticks = ticks;
  *count = 0;
  *ticks = 0;
  // file_read_lines' result is compared with LINE_END_OF_RECORD; only that value, which read_line
  // returns for "end", counts as a complete record.
  return file_read_lines(path, line, sizeof line, read_line, &r) == LINE_END_OF_RECORD ? 0 : -1;
}

// ---- last_run.rec's key lines and its per-tick expansion ----------------------------------

static int parse_snapshot(const char* hex, run_snapshot* out) {
  // Exactly 224 characters; anything shorter or longer is rejected.
  if (std::strlen(hex) != SNAP_HEX) return -1;
  u32 words[SNAP_WORDS];
  for (u32 i = 0; i < SNAP_WORDS; i++) {
    char word[WORD_HEX + 1];
    // Each 8-character word is copied out and terminated so that parse_number sees only that word.
    std::memcpy(word, hex + WORD_HEX * i, WORD_HEX);
    word[WORD_HEX] = 0;
    if (parse_number(word, 16, WORD_HEX, &words[i]) != 0) return -1;
  }
  std::memcpy(out, words, sizeof words);
  return 0;
}

int run_record_parse_line(void* ctx, char** tokens, int n) {
  run_record_info* r = (run_record_info*)ctx;
  if (n != 2) return -1;
  const char* key = tokens[0];
  if (std::strcmp(key, "snap") == 0) {
    if (parse_snapshot(tokens[1], &r->snap) != 0) return -1;
    r->snap_present = 1;
    return 0;
  }
  u32 v;
  // The seed is hex and every other key is decimal. Keys not listed below, such as "build" or
  // "truncated", are accepted and ignored, but their value must still parse as a number.
  if (parse_number(tokens[1], std::strcmp(key, "seed") == 0 ? 16 : 10, VALUE_DIGITS, &v) != 0) return -1;
  if (std::strcmp(key, "seed") == 0) {
    r->seed = v;
  } else if (std::strcmp(key, "serial") == 0) {
    r->serial = v;
  } else if (std::strcmp(key, "ticks") == 0) {
    r->ticks = v;
  } else if (std::strcmp(key, "night") == 0) {
    // A night of 5 or more reads as 0 instead of rejecting the file.
    r->night = v < NIGHTS ? v : 0;
  } else if (std::strcmp(key, "ng_plus") == 0) {
    if (v > NG_PLUS_MAX) return -1;
    r->ng_plus = v;
  } else if (std::strcmp(key, "resume") == 0) {
    // Resume points ascend (several at one tick index are kept).
    if (r->resume_n >= INPUT_SPANS_MAX || (r->resume_n > 0 && v < r->resume[r->resume_n - 1])) return -1;
    r->resume[r->resume_n++] = v;
  }
  return 0;
}

int read_run_record(const char* path, u32* seed, run_snapshot* snap, u32* night, u32* ng_plus, u16* held,
                    u16* pressed, u32 max) {
  static run_record_info info;
  static input_span spans[INPUT_SPANS_MAX];
  std::memset(&info, 0, sizeof info);
  u32 count = 0, ticks = 0;
  // A record without a snap line is rejected; every other key defaults to 0.
  if (input_record_read(path, record_magic, run_record_parse_line, &info, spans, &count, &ticks) != 0 ||
      !info.snap_present)
    return -1;
  // Keeps out within int range so that the return value cannot overflow.
  if (max > (u32)INT_MAX) max = (u32)INT_MAX;

  u32 out = 0, tick = 0, next = 0;
  const u16 marker = INPUT_MARKER_BIT;
  for (u32 i = 0; i < count; i++) {
    for (u32 k = 0; k < spans[i].ticks; k++, tick++) {
      // Every resume point at or before this tick comes first.
      for (; next < info.resume_n && info.resume[next] <= tick; next++, out++) {
        if (out >= max) return -1;
        held[out] = pressed[out] = marker;
      }
      if (out >= max) return -1;
      held[out] = spans[i].held;
      pressed[out] = spans[i].pressed;
      out++;
    }
  }
  // Resume points at or after the last tick go at the end. For example, spans A for 2 ticks and B
  // for 1 tick with resume 0, 2, 3 give M A A M B M, which is 6 entries.
  for (; next < info.resume_n; next++, out++) {
    // Any output longer than max fails the whole read instead of returning part of it.
    if (out >= max) return -1;
    held[out] = pressed[out] = marker;
  }
  *seed = info.seed;
  *snap = info.snap;
  *night = info.night;
  *ng_plus = info.ng_plus;
  return (int)out;
}
