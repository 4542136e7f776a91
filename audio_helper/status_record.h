// What crosses between the game and its audio output helper.
//
// Game to helper, on the helper's standard input: raw interleaved stereo
// samples, signed 16-bit little-endian, left then right, 48000 frames a
// second, no header and no framing. The game writes whole 800-frame blocks;
// the helper regroups the bytes into 1024-frame periods.
//
// Helper to game, on descriptor 3: one 16-byte status_record after set-up and
// after every pass of the helper's stream loop that did not fail, or one
// record naming the stage that failed.
#pragma once
#include <stdint.h>

struct status_record {
  uint32_t magic;   // STATUS_MAGIC
  uint32_t stage;   // status_stage
  uint32_t queued;  // frames the helper holds: the device's queue plus a period read but not sent
  uint32_t code;    // the failing call's result or errno; 0 with STAGE_PLAYING
};
static_assert(sizeof(status_record) == 16, "four native 32-bit words");

enum : uint32_t { STATUS_MAGIC = 0x5457414Fu };

enum status_stage : uint32_t {
  STAGE_PLAYING = 1,
  STAGE_LIBRARIES = 2,  // a library or symbol is missing (the game's child also sends it when the exec fails)
  STAGE_SYSTEM = 3,     // system init failed
  STAGE_FORMAT = 4,     // output format rejected
  STAGE_OUTPUT = 5,     // output enable, volume or mute failed
  STAGE_CHANNEL = 6,    // channel enable failed
  STAGE_SEND = 7,       // frame send failed
  STAGE_STREAM = 8,     // input stream error
  STAGE_STOPPED = 9,    // known to the game; the helper never sends it
};

enum : uint32_t {
  PCM_RATE = 48000,
  PCM_FRAME_BYTES = 4,  // one stereo frame of two 16-bit samples
  PCM_PERIOD_FRAMES = 1024,
  PCM_PERIOD_BYTES = PCM_PERIOD_FRAMES * PCM_FRAME_BYTES,
};
static_assert(PCM_PERIOD_BYTES == 4096, "a period is one page, written to a pipe atomically");
