/*
 * Implements the MI_AO audio-output calls for tests against one static device record. Each call
 * passes through fake_call, which loads the starting volume and mute from the environment on the
 * first call and checks FAKE_MI_FAIL; an injected code replaces the call's work, but the call
 * still logs one line ending in its result. SendFrame appends PCM and counts bytes, and
 * QueryChnStat turns those bytes and the time since the first send into a queue level. The
 * static_asserts tie each function to the pointer type the helper calls it through.
 */
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <type_traits>

#include "audio_helper/mi_records.h"
#include "tests/fake_vendor/fake_mi.h"

// The device as the helper sees it.
static struct {
  // Set by the first call of any kind, so the environment is read once and later SetVolume or
  // SetMute values are kept.
  int ready;
  int32_t volume;
  uint8_t mute;
  // Zero-filled until a SetPubAttr succeeds, so an earlier GetPubAttr returns zeros.
  mi_ao_attr attr;  // as last set
  uint64_t sent_bytes;
  double first_send;  // seconds of CLOCK_MONOTONIC
} dev;

// 48000 frames a second at 4 bytes a frame: 192000 bytes a second.
static const double BYTES_PER_SECOND = 48000.0 * 4;

static void device_init() {
  if (dev.ready) return;
  dev.ready = 1;
  dev.volume = (int32_t)fake_mi_env_number("FAKE_MI_VOLUME", 0);
  dev.mute = (uint8_t)fake_mi_env_number("FAKE_MI_MUTE", 0);
}

static double seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// Bytes sent and not yet played.
static uint32_t busy_bytes() {
  // Nothing sent means an empty queue, and first_send is not read before it is set.
  if (dev.sent_bytes == 0) return 0;
  const char* q = getenv("FAKE_MI_QUEUE");
  if (q && strcmp(q, "stick") == 0) return 4096;
  // E.g. 4096 bytes sent 10 ms ago: 1920 played, 2176 busy; once the elapsed time covers all sent
  // bytes the result clamps to 0.
  double played = (seconds() - dev.first_send) * BYTES_PER_SECOND;
  double left = (double)dev.sent_bytes - played;
  return left > 0 ? (uint32_t)left : 0;
}

// The start of every call: r is the injected result, or 0; 1 when one was
// injected, which replaces the call's work.
static int fake_call(const char* name, int32_t* r) {
  device_init();
  *r = 0;
  // code stays 0 when the call is not named in FAKE_MI_FAIL.
  return fake_mi_injected(name, r);
}

extern "C" int32_t MI_AO_SetPubAttr(int32_t d, mi_ao_attr* a) {
  int32_t r;
  // On an injected failure attr keeps its old value, yet the log still prints the fields the
  // caller passed.
  if (!fake_call("MI_AO_SetPubAttr", &r)) dev.attr = *a;
  fake_mi_log("MI_AO_SetPubAttr %d rate=%d bits=%d work=%d sound=%d frames=%u points=%u codec=%u channels=%u -> %d", d,
              a->sample_rate, a->bit_width, a->work_mode, a->sound_mode, a->frame_count, a->points_per_frame,
              a->codec_channels, a->channels, r);
  return r;
}

#ifndef FAKE_MI_NO_GET_PUB_ATTR
extern "C" int32_t MI_AO_GetPubAttr(int32_t d, mi_ao_attr* a) {
  int32_t r;
  // The whole record is written back, reserve included, as a library with
  // a record of that size would.
  if (!fake_call("MI_AO_GetPubAttr", &r)) *a = dev.attr;
  fake_mi_log("MI_AO_GetPubAttr %d -> %d", d, r);
  return r;
}
// Inside the #ifndef because the variant built without GetPubAttr has no function to check.
static_assert(std::is_same_v<decltype(&MI_AO_GetPubAttr), mi_ao_get_pub_attr_fn>);
#endif

// The calls that only switch the device or its channel on or off.
static int32_t device_call(const char* name, int32_t d) {
  int32_t r;
  // The injected flag is ignored because these calls have no work; only the returned result
  // differs.
  fake_call(name, &r);
  fake_mi_log("%s %d -> %d", name, d, r);
  return r;
}

static int32_t channel_call(const char* name, int32_t d, int32_t c) {
  int32_t r;
  fake_call(name, &r);
  fake_mi_log("%s %d %d -> %d", name, d, c, r);
  return r;
}

extern "C" int32_t MI_AO_Enable(int32_t d) { return device_call("MI_AO_Enable", d); }
extern "C" int32_t MI_AO_Disable(int32_t d) { return device_call("MI_AO_Disable", d); }
extern "C" int32_t MI_AO_EnableChn(int32_t d, int32_t c) { return channel_call("MI_AO_EnableChn", d, c); }
extern "C" int32_t MI_AO_DisableChn(int32_t d, int32_t c) { return channel_call("MI_AO_DisableChn", d, c); }

extern "C" int32_t MI_AO_SendFrame(int32_t d, int32_t c, mi_ao_frame* f, int32_t timeout_ms) {
  int32_t r;
  if (!fake_call("MI_AO_SendFrame", &r)) {
    fake_mi_record_pcm(f->data, f->length);
    // The play-out clock starts at the first successful send; failed sends neither record PCM nor
    // count bytes.
    if (dev.sent_bytes == 0) dev.first_send = seconds();
    dev.sent_bytes += f->length;
  }
  fake_mi_log("MI_AO_SendFrame %d %d bits=%d sound=%d seq=%u len=%u timeout=%d -> %d", d, c, f->bit_width,
              f->sound_mode, f->sequence, f->length, timeout_ms, r);
  return r;
}

extern "C" int32_t MI_AO_QueryChnStat(int32_t d, int32_t c, mi_ao_chn_state* s) {
  int32_t r;
  if (!fake_call("MI_AO_QueryChnStat", &r)) {
    uint32_t busy = busy_bytes();
    // A 24576-byte queue; with stick's 4096 busy, free is 20480, and free never drops below 0.
    s->total = 6 * 4096;
    s->busy = busy;
    s->free = busy < s->total ? s->total - busy : 0;
  }
  fake_mi_log("MI_AO_QueryChnStat %d %d -> %d", d, c, r);
  return r;
}

extern "C" int32_t MI_AO_GetVolume(int32_t d, int32_t* db) {
  int32_t r;
  // On an injected failure *db is left as the caller had it.
  if (!fake_call("MI_AO_GetVolume", &r)) *db = dev.volume;
  fake_mi_log("MI_AO_GetVolume %d -> %d", d, r);
  return r;
}

extern "C" int32_t MI_AO_SetVolume(int32_t d, int32_t db) {
  int32_t r;
  if (!fake_call("MI_AO_SetVolume", &r)) dev.volume = db;
  fake_mi_log("MI_AO_SetVolume %d %d -> %d", d, db, r);
  return r;
}

extern "C" int32_t MI_AO_GetMute(int32_t d, uint8_t* mute) {
  int32_t r;
  if (!fake_call("MI_AO_GetMute", &r)) *mute = dev.mute;
  fake_mi_log("MI_AO_GetMute %d -> %d", d, r);
  return r;
}

#ifndef FAKE_MI_NO_SET_MUTE
extern "C" int32_t MI_AO_SetMute(int32_t d, uint8_t mute) {
  int32_t r;
  if (!fake_call("MI_AO_SetMute", &r)) dev.mute = mute;
  fake_mi_log("MI_AO_SetMute %d %u -> %d", d, (unsigned)mute, r);
  return r;
}
static_assert(std::is_same_v<decltype(&MI_AO_SetMute), mi_ao_set_mute_fn>);
#endif

// The helper calls through these types; a mismatch must not compile.
static_assert(std::is_same_v<decltype(&MI_AO_SetPubAttr), mi_ao_set_pub_attr_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_Enable), mi_ao_device_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_Disable), mi_ao_device_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_EnableChn), mi_ao_channel_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_DisableChn), mi_ao_channel_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_SendFrame), mi_ao_send_frame_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_QueryChnStat), mi_ao_query_chn_stat_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_GetVolume), mi_ao_get_volume_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_SetVolume), mi_ao_set_volume_fn>);
static_assert(std::is_same_v<decltype(&MI_AO_GetMute), mi_ao_get_mute_fn>);
