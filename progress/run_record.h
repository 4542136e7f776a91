// last_run.rec: the replay record of the last run, a text of its seed, start
// parameters, resume points and input spans, written when a run ends; and
// the bounded reader that replay tools use (the game never reads it back).
//
//   KOLVARINE-REC 1 / build N / seed %08x / serial N / snap <28 x %08x> /
//   [night N] / [ng_plus N] / resume N ... / ticks N / [truncated 1] /
//   "%u %04x %04x" per span / end
#pragma once
#include <cstdint>

#include "game/game_state.h"
#include "progress/input_log.h"

enum : u32 {
  RUN_RECORD_HEADER_CAP = 0x121000,                   // 1,183,744 bytes
  RUN_RECORD_HEADER_LIMIT = RUN_RECORD_HEADER_CAP - 65,  // resume lines stop at 1,183,679 bytes
  RUN_RECORD_LINE_CAP = 2048,                          // a line holds at most 2047 bytes
  RUN_RECORD_TOKENS = 8,
};

// Writes header, one line per span and "end" to dir/tmp_name, then renames it
// to dir/final_name. 0; -1 when the temporary file cannot be created; -2 on
// any later failure, with no temporary file left and errno kept.
int input_record_write(const char* dir, const char* final_name, const char* tmp_name, const char* header,
                       const input_span* spans, u32 n);
// Composes and writes last_run.rec from the recorder. 0 (also when saving is
// off, writing nothing), or -1 after printing why.
int write_run_record(game_state* g);

// Called with each line that is neither the header, a span nor "end"; a
// non-zero result rejects the file.
typedef int (*run_record_line_fn)(void* ctx, char** tokens, int n);
// Reads a record file: the first non-empty line must be exactly the header's
// tokens; spans are stored (at most 65,536) and their ticks summed; "end"
// ends it. 0, or -1 for a file that cannot be opened, a wrong header, a line
// of 2048 bytes or more, a rejected line, a read error or a missing "end".
int input_record_read(const char* path, const char* header, run_record_line_fn fn, void* ctx, input_span* spans,
                      u32* count, u32* ticks);

// What the key lines of last_run.rec hold.
struct run_record_info {
  u32 seed, serial, ticks, night, ng_plus;
  run_snapshot snap;
  int snap_present;
  u32 resume_n;
  u32 resume[INPUT_SPANS_MAX];  // ascending tick indices
};
// The line callback for last_run.rec (ctx is a run_record_info).
int run_record_parse_line(void* ctx, char** tokens, int n);

// Reads last_run.rec into per-tick held and pressed masks (at most max), with
// a tick of 0x8000 / 0x8000 at each resume point. The number of entries, or
// -1.
int read_run_record(const char* path, u32* seed, run_snapshot* snap, u32* night, u32* ng_plus, u16* held,
                    u16* pressed, u32 max);
