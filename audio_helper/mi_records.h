// The records and calls of the chip vendor's audio output libraries as the
// helper uses them, written from what the helper needs: the helper loads the
// libraries at run time and reaches them only through these declarations, and
// the test libraries that stand in for the vendor's implement the same ones.
//
// Each record ends in a zeroed reserve: the vendor's records hold further
// fields that the helper leaves 0, and a library that writes a whole record
// back (the format readback) must land inside ours.
#pragma once
#include <stdint.h>

enum : int32_t {
  MI_AO_DEVICE = 0,   // the handheld's one output device
  MI_AO_CHANNEL = 0,  // and its one channel
};

// Field values of the output attribute and of a frame.
enum : int32_t {
  MI_SAMPLE_RATE_48000 = 48000,
  MI_BIT_WIDTH_16 = 0,
  MI_WORK_MODE_MASTER = 0,
  MI_SOUND_MODE_STEREO = 1,
};

// The result of MI_AO_SetPubAttr while another process holds the output open.
enum : uint32_t { MI_AO_ERR_BUSY = 0xA0052009u };

enum { MI_RECORD_RESERVE = 256 };

// The output attribute (MI_AO_SetPubAttr, MI_AO_GetPubAttr).
struct mi_ao_attr {
  int32_t sample_rate;
  int32_t bit_width;
  int32_t work_mode;
  int32_t sound_mode;
  uint32_t frame_count;       // periods the device queues
  uint32_t points_per_frame;  // frames in a period
  uint32_t codec_channels;
  uint32_t channels;
  uint8_t reserve[MI_RECORD_RESERVE];
};

// One period handed to MI_AO_SendFrame.
struct mi_ao_frame {
  int32_t bit_width;
  int32_t sound_mode;
  void* data;
  uint32_t sequence;
  uint32_t length;  // bytes
  uint8_t reserve[MI_RECORD_RESERVE];
};

// The channel's queue (MI_AO_QueryChnStat).
struct mi_ao_chn_state {
  uint32_t total;
  uint32_t free;
  uint32_t busy;  // bytes
  uint8_t reserve[MI_RECORD_RESERVE];
};

// The calls, as loaded by name.
typedef int32_t (*mi_sys_init_fn)();
typedef int32_t (*mi_sys_exit_fn)();
typedef int32_t (*mi_ao_set_pub_attr_fn)(int32_t dev, mi_ao_attr* attr);
typedef int32_t (*mi_ao_get_pub_attr_fn)(int32_t dev, mi_ao_attr* attr);
typedef int32_t (*mi_ao_device_fn)(int32_t dev);               // MI_AO_Enable, MI_AO_Disable
typedef int32_t (*mi_ao_channel_fn)(int32_t dev, int32_t chn);  // MI_AO_EnableChn, MI_AO_DisableChn
typedef int32_t (*mi_ao_send_frame_fn)(int32_t dev, int32_t chn, mi_ao_frame* frame, int32_t timeout_ms);
typedef int32_t (*mi_ao_query_chn_stat_fn)(int32_t dev, int32_t chn, mi_ao_chn_state* state);
typedef int32_t (*mi_ao_get_volume_fn)(int32_t dev, int32_t* db);
typedef int32_t (*mi_ao_set_volume_fn)(int32_t dev, int32_t db);
typedef int32_t (*mi_ao_get_mute_fn)(int32_t dev, uint8_t* mute);
typedef int32_t (*mi_ao_set_mute_fn)(int32_t dev, uint8_t mute);
