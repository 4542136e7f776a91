// The game's reader of the helper's status pipe: whatever bytes arrive, in
// whatever pieces, the link keeps a terminated text, plays only while its PCM
// pipe is open, never plays again once it failed, stops reading a stream out
// of step, and estimates no more than was reported plus the pipe's bytes.
//
// Input: one byte for the bytes left waiting in the PCM pipe (x 64), then
// pieces, each a header byte (length in the low 6 bits; 0x40 ends the status
// stream after the piece) and its bytes. Each piece is written to the status
// pipe and then polled, so it is read as the game would read it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "audio/audio_link.h"
#include "audio_helper/status_record.h"
#include "tests/fuzz/fuzz_check.h"

enum { PIECE_LENGTH = 0x3F, PIECE_ENDS = 0x40, PCM_UNIT = 64 };

// What the reader should make of the records written so far.
struct expectation {
  int failed;    // a failure record or a malformed piece was read
  int invalid;   // a malformed piece: reading stopped for good
  u32 code;      // the code of the last failure record
  int text_code; // the text ends in that code
  u32 last_queued;
  int reported;
};

// Applies one piece as the reader sees it: whole 16-byte records, then a
// short read of what is left.
static void expect_piece(expectation* e, const uint8_t* p, size_t n) {
  for (size_t at = 0; at < n && !e->invalid; at += sizeof(status_record)) {
    status_record r;
    if (n - at < sizeof r) {
      e->invalid = e->failed = 1;
      e->text_code = 0;
      return;
    }
    std::memcpy(&r, p + at, sizeof r);
    if (r.magic != STATUS_MAGIC) {
      e->invalid = e->failed = 1;
      e->text_code = 0;
      return;
    }
    e->last_queued = r.queued;
    e->reported = 1;
    if (r.stage != STAGE_PLAYING) {
      e->failed = 1;
      e->code = r.code;
      e->text_code = 1;
    }
  }
}

static void check(const audio_link_state* link, const expectation* e, u32 pcm_bytes) {
  FUZZ_CHECK(std::memchr(link->status_text, 0, sizeof link->status_text) != nullptr);
  FUZZ_CHECK(!link->playing || link->pcm_fd >= 0);
  FUZZ_CHECK(link->playing || link->queued == 0);
  if (e->failed) FUZZ_CHECK(!link->playing && link->pcm_fd < 0);
  if (e->invalid) {
    FUZZ_CHECK(link->status_fd < 0);
    FUZZ_CHECK(std::strcmp(link->status_text, "Invalid audio helper") == 0);
  }
  if (e->failed && !e->invalid && e->text_code) {
    char tail[16];
    std::snprintf(tail, sizeof tail, " [%08x]", e->code);
    size_t len = std::strlen(link->status_text), tl = std::strlen(tail);
    FUZZ_CHECK(len > tl && std::strcmp(link->status_text + len - tl, tail) == 0);
  }
  if (e->reported) FUZZ_CHECK(link->last_queued == e->last_queued);
  if (link->playing) {
    FUZZ_CHECK(std::strcmp(link->status_text, "MI AO 48k stereo") == 0);
    FUZZ_CHECK(link->queued >= pcm_bytes / PCM_FRAME_BYTES);
    FUZZ_CHECK((u64)link->queued <= (u64)e->last_queued + pcm_bytes / PCM_FRAME_BYTES);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  int pcm[2], st[2];
  if (pipe2(pcm, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
  if (pipe2(st, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(pcm[0]);
    close(pcm[1]);
    return 0;
  }
  static uint8_t waiting[255 * PCM_UNIT];
  u32 pcm_bytes = (u32)data[0] * PCM_UNIT;
  FUZZ_CHECK(write(pcm[1], waiting, pcm_bytes) == (ssize_t)pcm_bytes);

  audio_link_state link;
  audio_link_init(&link);
  std::snprintf(link.status_text, sizeof link.status_text, "Starting MI audio");
  link.pcm_fd = pcm[1];
  link.status_fd = st[0];
  expectation e;
  std::memset(&e, 0, sizeof e);

  for (size_t at = 1; at < size;) {
    uint8_t head = data[at++];
    size_t n = head & PIECE_LENGTH;
    if (n > size - at) n = size - at;
    // Once out of step the link has closed its end: nothing more is sent.
    if (n > 0 && !e.invalid) {
      FUZZ_CHECK(write(st[1], data + at, n) == (ssize_t)n);
      expect_piece(&e, data + at, n);
    }
    at += n;
    if (head & PIECE_ENDS) {
      close(st[1]);
      st[1] = -1;
    }
    audio_link_poll(&link);
    check(&link, &e, pcm_bytes);
    if (st[1] < 0) break;
  }
  // The link owns its two ends; the test closes the other two.
  audio_link_stop(&link);
  FUZZ_CHECK(link.pcm_fd < 0 && link.status_fd < 0 && !link.playing);
  close(pcm[0]);
  if (st[1] >= 0) close(st[1]);
  return 0;
}
