// The 28 audio settings, their file settings.audio and the AUDIO SETTINGS
// page: volumes, music behaviour, speaker tuning, stereo image and the level
// of each sound event. The audio director reads the values every block
// through audio_setting, so a change is heard at once. One static record,
// main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/base_types.h"
#include "platform/file_store.h"

// Setting indices, in file order.
enum audio_setting_key : int {
  AS_MASTER = 0, AS_MUSIC = 1, AS_EFFECTS = 2, AS_ADAPTIVE = 3, AS_TRANSITION = 4, AS_PAUSE = 5, AS_CHOICE = 6,
  AS_STINGER = 7, AS_SPEAKER = 8, AS_WIDTH = 9, AS_BALANCE = 10, AS_EVENT0 = 11, AS_EVENT10 = 21,
  AS_EVENT14 = 25, AS_BOSS_HOLD = 26, AS_BOSS_LEAD = 27,
  AUDIO_SETTING_COUNT = 28,
  AUDIO_SETTING_COUNT_V1 = 22,  // the older file holds master .. event10
};

enum {
  AUDIO_EVENTS = 15,       // sound events 0..14
  AUDIO_ROWS = 14,         // rows of the page
  AUDIO_ROW_RESTORE = 13,  // RESTORE DEFAULTS
  AUDIO_VOLUME_STEP = 5,
  AUDIO_SETTINGS_FILE_MAX = 2048,
};

struct audio_settings {
  i32 values[AUDIO_SETTING_COUNT];
  int page_open;        // the page is shown
  int page_row;         // selected row 0..13
  int restore_confirm;  // RESTORE DEFAULTS waits for a second A
  int dirty;            // values differ from the file
  int save_pending;
  int save_error;
  int save_off;         // nothing is read or saved (the game's no-save)
  int from_backup;      // the values came from the temporary or backup copy
  int saving_disabled;  // the directory does not fit
  char directory[FILE_STORE_PATH_MAX];
};

// Loading and saving.
void audio_settings_load(const char* dir, int save_off);
void audio_settings_save();
void audio_settings_request_save();
int audio_settings_save_pending();

// Values for the audio director: values[index] for 0..27, else 0.
i32 audio_setting(int index);
const char* audio_event_name(int event);

// The page.
void audio_screen_open();
void audio_screen_close();
int audio_screen_is_open();
int audio_screen_row();
int audio_screen_confirm_pending();
// One tick of input; 1 when the page closed.
int audio_screen_input(int dx, int dy, u16 pressed);

// Texts for drawing the page.
int audio_screen_row_count();
const char* audio_screen_row_label(int row);
void audio_screen_value_text(int row, char* buf, size_t size);
const char* audio_screen_row_help(int row);
// The value of a row bound to a volume setting, else -1.
int audio_screen_row_level(int row);
void audio_screen_status_text(char* buf, size_t size);

// Debug keys "audio_open", "audio_row", "audio_dirty", "audio_save_error",
// "audio_confirm" and "audio_<setting key>"; 0 when answered, else -1.
int audio_settings_query(const char* key, float* out);

// Test seams: a value set directly, the page shown open or closed without
// its input, and everything back to the defaults with saving off.
void audio_settings_test_set(int index, i32 value);
void audio_settings_test_page(int open);
void audio_settings_test_reset();

// The strict reader of one file's text, open to tests: the file's version
// (1 or 2) with its values in out (the defaults where a version 1 file has
// no key), or 0 when any rule is broken.
int audio_settings_parse(const u8* text, u32 len, i32* out);
// The writer's text of the values (version 2, with its sum line); its length,
// or 0 when it does not fit in cap.
u32 audio_settings_compose(const i32* values, char* buf, u32 cap);
