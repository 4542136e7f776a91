/*
 * Keeps one static recorder per process and fills it with run-length spans of each tick's button
 * masks, merging identical consecutive ticks. input_recorder_start resets it for a run, and
 * record_input adds ticks. record_resume_marker inserts a marker span when a suspended run
 * continues, and input_recorder_restore reloads a saved list. Once the list is full, overflow
 * stays set and all recording stops until the next start or restore.
 */
#include "progress/input_log.h"

#include <cstring>

static input_recorder recorder;

int input_log_append(input_span* list, u32* count, u16 held, u16 pressed) {
  if (*count > 0) {
    input_span* last = &list[*count - 1];
    // Merging stops at 65535 ticks, so ticks never wraps its u16.
    if (last->held == held && last->pressed == pressed && last->ticks < INPUT_SPAN_TICKS_MAX) {
      last->ticks++;
      return 0;
    }
  }
  if (*count >= INPUT_SPANS_MAX) return -1;
  list[*count] = input_span{1, held, pressed};
  (*count)++;
  return 0;
}

void input_recorder_start(u32 seed, const run_snapshot* snap, u32 night, u32 ng_plus) {
  recorder.overflow = 0;
  recorder.count = 0;
  recorder.seed = seed;
  recorder.snap = *snap;
  recorder.night = night;
  recorder.ng_plus = ng_plus;
}

void record_input(u16 held, u16 pressed) {
  if (recorder.overflow) return;
  // Bit 15 is stripped so no real tick can equal the marker span.
  const u16 buttons = (u16)~INPUT_MARKER_BIT;
  if (input_log_append(recorder.spans, &recorder.count, held & buttons, pressed & buttons) != 0) recorder.overflow = 1;
}

void record_resume_marker() {
  if (recorder.overflow) return;
  if (recorder.count >= INPUT_SPANS_MAX) {
    recorder.overflow = 1;
    return;
  }
  recorder.spans[recorder.count++] = input_span{1, INPUT_MARKER_BIT, INPUT_MARKER_BIT};
}

u32 input_record_count() { return recorder.count; }

const input_recorder* input_recorder_get() { return &recorder; }

void input_recorder_restore(u32 seed, const run_snapshot* snap, u32 night, u32 ng_plus, const input_span* spans,
                            u32 n) {
  input_recorder_start(seed, snap, night, ng_plus);
  if (n > INPUT_SPANS_MAX) n = INPUT_SPANS_MAX;
  std::memcpy(recorder.spans, spans, (size_t)n * sizeof *spans);
  recorder.count = n;
  // A restored full list is marked overflowed, so nothing more is appended to it.
  recorder.overflow = n == INPUT_SPANS_MAX ? 1 : 0;
}
