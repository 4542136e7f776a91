// The input recorder: the buttons of every recorded run tick as a run-length
// list of spans, with a marker wherever a suspended run was continued. The
// list travels inside run.sav and becomes last_run.rec when the run ends.
// Main thread only.
#pragma once
#include <cstdint>

#include "game/game_state.h"

// ticks consecutive ticks with the same pair of masks (ticks 1..65535).
struct input_span {
  u16 ticks;
  u16 held;
  u16 pressed;
};
static_assert(sizeof(input_span) == 6);

enum : u32 {
  INPUT_SPANS_MAX = 65536,
  INPUT_SPAN_TICKS_MAX = 65535,
  INPUT_SPAN_BYTES = 6,
  INPUT_MARKER_BIT = 0x8000,  // never a button: marks the resume marker
};

// The resume marker {1, 0x8000, 0x8000}: stands for no tick.
inline bool input_span_is_marker(const input_span& s) {
  return s.ticks == 1 && s.held == INPUT_MARKER_BIT && s.pressed == INPUT_MARKER_BIT;
}

struct input_recorder {
  int overflow;
  u32 count;
  u32 seed;
  run_snapshot snap;
  u32 night;
  u32 ng_plus;
  input_span spans[INPUT_SPANS_MAX];
};

// Adds one tick: grows the last span when its masks match and it has room,
// else appends {1, held, pressed}. 0, or -1 when the list is full.
int input_log_append(input_span* list, u32* count, u16 held, u16 pressed);

void input_recorder_start(u32 seed, const run_snapshot* snap, u32 night, u32 ng_plus);
// One recorded tick; bit 15 never reaches the list, so no tick reads as a
// marker. A full list stops recording for the rest of the run.
void record_input(u16 held, u16 pressed);
void record_resume_marker();
u32 input_record_count();

// The recorder as the run image and the replay record read it.
const input_recorder* input_recorder_get();
// Replaces the recorder with a restored run's: n spans (at most 65,536; a
// full list is overflowed) and the run's start parameters.
void input_recorder_restore(u32 seed, const run_snapshot* snap, u32 night, u32 ng_plus, const input_span* spans,
                            u32 n);
