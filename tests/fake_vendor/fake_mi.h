// Test libraries that stand in for the chip vendor's audio output libraries
// (libmi_common.so, libmi_sys.so, libmi_ao.so). They implement the calls of
// audio_helper/mi_records.h and are driven by the environment:
//
//   FAKE_MI_LOG=path     append one line per call: its name, arguments and result
//   FAKE_MI_PCM=path     append the bytes of every period sent
//   FAKE_MI_FAIL=list    "MI_AO_Enable=0xA0050001,MI_SYS_Init=5": those calls
//                        return the code and do nothing else
//   FAKE_MI_VOLUME=dB    the device's volume before the helper starts (0)
//   FAKE_MI_MUTE=0|1     the device's mute before the helper starts (0)
//   FAKE_MI_QUEUE=stick  the channel's queue never empties; otherwise it
//                        plays out in real time at 48000 frames a second
//
// Built variants of libmi_ao.so leave out MI_AO_GetPubAttr
// (FAKE_MI_NO_GET_PUB_ATTR) or the required MI_AO_SetMute
// (FAKE_MI_NO_SET_MUTE). The shared machinery lives in libmi_common.so,
// which the other two link to, as the vendor's do.
#pragma once
#include <stdint.h>

extern "C" {
// Appends one formatted line to the call log.
void fake_mi_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// 1 and the injected code when FAKE_MI_FAIL names the call.
int fake_mi_injected(const char* call, int32_t* code);
// Appends n bytes to the PCM record.
void fake_mi_record_pcm(const void* data, uint32_t n);
// An integer from the environment, or fallback when unset or not a number.
long fake_mi_env_number(const char* name, long fallback);
}
