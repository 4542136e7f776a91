// Sections:
//   the settings table and the page's rows
//   reading settings.audio
//   loading and saving
//   values, the page and its input
//   texts for drawing, debug keys
#include "audio/audio_settings.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_director.h"
#include "platform/frame_types.h"

// ---------------------------------------------------------------------------
// The settings table and the page's rows

struct setting_row {
  // The name a value line of settings.audio starts with, and the suffix of an "audio_<key>" debug
  // query.
  const char* key;
  i32 fallback;  // the default
  i32 max;       // every lowest value is 0, but balance's -max
};

// One row per setting, indexed by audio_setting_key. The first 22 rows are the keys a version 1
// file holds. max bounds both the parser and the page's steps, so any value that reaches
// cfg.values is inside 0..max, or -max..max for balance.
static const setting_row settings_table[AUDIO_SETTING_COUNT] = {
    {"master", 100, 100},  {"music", 100, 100},   {"effects", 100, 100}, {"adaptive", 1, 1},
    {"transition", 1, 2},  {"pause", 18, 100},    {"choice", 38, 100},   {"stinger", 60, 100},
    {"speaker", 1, 3},     {"width", 100, 100},   {"balance", 0, 100},   {"event0", 70, 100},
    {"event1", 100, 100},  {"event2", 100, 100},  {"event3", 100, 100},  {"event4", 100, 100},
    {"event5", 100, 100},  {"event6", 100, 100},  {"event7", 100, 100},  {"event8", 100, 100},
    {"event9", 100, 100},  {"event10", 60, 100},  {"event11", 45, 100},  {"event12", 35, 100},
    {"event13", 25, 100},  {"event14", 35, 100},  {"boss_hold", 1, 1},   {"boss_lead", 4, 8},
};

// Indexed by event 0..14 through audio_event_name; out of range gives "".
static const char* const event_names[AUDIO_EVENTS] = {
    "LEVEL UP",     "CHEST REWARD", "NOVA",          "DAMAGE TAKEN",    "DEFEAT",
    "REVIVAL",      "BOSS ARRIVAL", "BOSS DEFEATED", "NIGHT CLEAR",     "NIGHTFALL",
    "UPGRADE CONFIRM", "MENU FEEDBACK", "SHARD / XP TICK", "ENEMY DEFEAT", "WEAPON FIRE",
};

// How a row's value moves.
enum row_kind { ROW_VOLUME, ROW_PRESET, ROW_SWITCH, ROW_SECONDS, ROW_RESTORE };

struct page_row {
  const char* label;
  // Also the index into cfg.values for the row's value, so every row but RESTORE DEFAULTS must
  // name a valid setting.
  int key;  // setting index; -1 for RESTORE DEFAULTS
  row_kind kind;
  const char* help;
};

// Row order is the page order; RESTORE DEFAULTS is last, at AUDIO_ROW_RESTORE. Event rows name
// settings directly, e.g. MENU FEEDBACK is AS_EVENT10 + 1 = 22, which is event 11 for previews.
static const page_row page_rows[AUDIO_ROWS] = {
    {"MASTER VOLUME", AS_MASTER, ROW_VOLUME, "Adjust all game audio. Set to 0% to mute."},
    {"MUSIC VOLUME", AS_MUSIC, ROW_VOLUME, "Adjust the music volume."},
    {"SOUND EFFECTS", AS_EFFECTS, ROW_VOLUME, "Adjust sound effects, including warnings and rewards."},
    {"SPEAKER TUNING", AS_SPEAKER, ROW_PRESET, nullptr},
    {"ADAPTIVE MUSIC", AS_ADAPTIVE, ROW_SWITCH,
     "Build the music through the night and respond to encounters. OFF keeps a steady survival mix."},
    {"KEEP RAISED TEMPO", AS_BOSS_HOLD, ROW_SWITCH,
     "Keep the fastest encounter tempo for the rest of the night. Extra layers still recover after the fight."},
    {"BOSS LEAD-IN", AS_BOSS_LEAD, ROW_SECONDS,
     "Start the musical build before a scheduled boss or elite arrives. Set to 0 seconds to disable."},
    {"LEVEL UP", AS_EVENT0, ROW_VOLUME, "Adjust the level-up reward sound. Set to 0% to mute. X previews this sound."},
    {"UPGRADE CONFIRM", AS_EVENT10, ROW_VOLUME,
     "Adjust the upgrade confirmation. Set to 0% to mute. X previews this sound."},
    {"MENU FEEDBACK", AS_EVENT10 + 1, ROW_VOLUME,
     "Adjust menu movement, confirmation and back sounds. Set to 0% to mute. X previews."},
    {"SHARD / XP TICKS", AS_EVENT10 + 2, ROW_VOLUME,
     "Adjust XP mote and NOVA shard pickup ticks. Set to 0% to mute. X previews this sound."},
    {"ENEMY DEFEATS", AS_EVENT10 + 3, ROW_VOLUME,
     "Adjust enemy defeat sounds. Set to 0% to mute. X previews this sound."},
    {"WEAPON FIRE", AS_EVENT14, ROW_VOLUME, "Adjust weapon firing sounds. Set to 0% to mute. X previews this sound."},
    {"RESTORE DEFAULTS", -1, ROW_RESTORE, "Restore the default audio settings. Press A to confirm."},
};

// Indexed by the speaker setting 0..3, clamped when read, as is preset_help.
static const char* const preset_names[4] = {"OFF / HEADPHONES", "LIGHT", "MEDIUM", "STRONG"};
static const char* const preset_help[4] = {
    "Unfiltered sound for headphones or external speakers. Applies on the handheld.",
    "Gentle tuning for the built-in speaker. Recommended. Applies on the handheld.",
    "Fuller bass on the built-in speaker. Applies on the handheld.",
    "Strongest bass effect. Lower tuning if the speaker buzzes. Applies on the handheld.",
};

// The first line of a file; checksum_verify is tried with version 2 first, so a file is read as
// version 1 only when the version 2 check fails.
static const char* const file_magic_v2 = "KOLVARINE-AUDIO 2";
static const char* const file_magic_v1 = "KOLVARINE-AUDIO 1";
static const char* const settings_file = "settings.audio";
static const char* const settings_tmp = "settings.audio.tmp";
static const char* const settings_bak = "settings.audio.bak";
static const char* const settings_bad = "settings.audio.bad";

// The one record behind every function here; audio_settings_load resets all of it, page state
// included.
static audio_settings cfg;

static void set_defaults(i32* values) {
  for (int i = 0; i < AUDIO_SETTING_COUNT; i++) values[i] = settings_table[i].fallback;
}

// ---------------------------------------------------------------------------
// Reading settings.audio

static int key_index(const char* name, int keys) {
  // Only the first keys rows are searched, so a version 1 file that names a newer key is rejected:
  // "boss_hold" is row 26, past the 22 a version 1 file may use.
  for (int i = 0; i < keys; i++)
    if (std::strcmp(settings_table[i].key, name) == 0) return i;
  return -1;
}

// A value token of the key: 1..3 digits no larger than its max, with a
// leading "-" only for balance. 0 and the value when it is one.
static int parse_value(int key, const char* token, i32* value) {
  // For balance (max 100), "-100" gives -100 and "101" is rejected. For any other key a leading
  // "-" fails at once.
  int negative = token[0] == '-';
  if (negative && key != AS_BALANCE) return 0;
  u32 v;
  if (parse_number(token + negative, 10, 3, &v) != 0 || v > (u32)settings_table[key].max) return 0;
  *value = negative ? -(i32)v : (i32)v;
  return 1;
}

int audio_settings_parse(const u8* text, u32 len, i32* out) {
  int version, keys;
  if (checksum_verify(text, len, file_magic_v2)) {
    version = 2;
    keys = AUDIO_SETTING_COUNT;
  } else if (checksum_verify(text, len, file_magic_v1)) {
    version = 1;
    keys = AUDIO_SETTING_COUNT_V1;
  } else {
    return 0;
  }
  // A NUL byte would end a line early and hide what follows it.
  if (std::memchr(text, 0, len)) return 0;
  const u32 all_keys = (1u << keys) - 1;  // 0xFFFFFFF, or 0x3FFFFF for version 1

  i32 values[AUDIO_SETTING_COUNT];
  set_defaults(values);
  const char* p = (const char*)std::memchr(text, '\n', len) + 1;  // past the magic line
  const char* end = (const char*)text + len;
  u32 given = 0;
  // One byte more than a whole file, so a line of any length that fits in the text is caught by
  // the n >= sizeof line test rather than overrunning.
  char line[AUDIO_SETTINGS_FILE_MAX + 1];
  for (;;) {
    if (p >= end) return 0;  // the key lines ran out before the sum line
    const char* nl = (const char*)std::memchr(p, '\n', (size_t)(end - p));
    size_t n = (size_t)((nl ? nl : end) - p);
    if (n >= sizeof line) return 0;
    std::memcpy(line, p, n);
    line[n] = 0;
    char* tok[3];
    // Exactly a key and a value; a missing value or a third token rejects the whole file.
    if (split_tokens(line, tok, 3) != 2) return 0;
    // The sum line's value is not read here.
    if (std::strcmp(tok[0], "sum") == 0) {
      // Only the end of the text may follow, and every key must be there.
      if (nl && nl + 1 != end) return 0;
      if (given != all_keys) return 0;
      break;
    }
    int key = key_index(tok[0], keys);
    // Each key's bit in given both rejects a second line for the same key and lets the sum line
    // check that none is missing.
    if (key < 0 || (given & (1u << key))) return 0;
    given |= 1u << key;
    if (!parse_value(key, tok[1], &values[key])) return 0;
    // A key line without a newline is the last of the text, so the sum line never came.
    if (!nl) return 0;
    p = nl + 1;
  }
  // out is written only on success; a rejected text leaves it as it was.
  std::memcpy(out, values, sizeof values);
  return version;
}

// One candidate file: its version, or 0 when it is missing or invalid.
static int read_candidate(const char* dir, const char* name, i32* out) {
  u8 buf[AUDIO_SETTINGS_FILE_MAX + 1];
  // A negative length means the file could not be read; its text is not parsed then.
  i32 n = read_whole_file(dir, name, buf, AUDIO_SETTINGS_FILE_MAX);
  if (n < 0) return 0;
  return audio_settings_parse(buf, (u32)n, out);
}

// ---------------------------------------------------------------------------
// Loading and saving

void audio_settings_load(const char* dir, int save_off) {
  std::memset(&cfg, 0, sizeof cfg);
  set_defaults(cfg.values);
  cfg.save_off = save_off != 0;
  // An empty or null directory means the current one.
  if (!dir || !dir[0]) dir = ".";
  // A directory that does not fit leaves the defaults and marks saving failed, so the page shows
  // SAVE FAILED and audio_settings_save never writes.
  if (std::strlen(dir) >= sizeof cfg.directory) {
    cfg.save_error = 1;
    cfg.saving_disabled = 1;
    return;
  }
  std::strcpy(cfg.directory, dir);
  // With saving off only the defaults are used; no file is read.
  if (cfg.save_off) return;

  i32 values[AUDIO_SETTING_COUNT];
  int version = read_candidate(dir, settings_file, values);
  if (version) {
    std::memcpy(cfg.values, values, sizeof values);
    // A version 1 file is marked dirty so the next requested save writes version 2.
    cfg.dirty = version == 1;  // rewritten in the current format
    return;
  }
  // A save cut off between its two renames leaves the new text as the
  // temporary file and the old one as the backup: the newer copy first.
  if (read_candidate(dir, settings_tmp, values) || read_candidate(dir, settings_bak, values)) {
    std::memcpy(cfg.values, values, sizeof values);
    cfg.dirty = 1;
    cfg.from_backup = 1;
  }
}

// Only marks the save; audio_settings_save writes it later. Nothing is marked when the values
// match the file.
void audio_settings_request_save() {
  if (cfg.dirty && !cfg.save_off) cfg.save_pending = 1;
}

int audio_settings_save_pending() { return cfg.save_pending && !cfg.save_off; }

// One "key value" line per setting in table order after the magic line. The loop stops as soon as
// snprintf reports a truncated line, and the whole text is then refused.
u32 audio_settings_compose(const i32* values, char* buf, u32 cap) {
  int n = std::snprintf(buf, cap, "%s\n", file_magic_v2);
  for (int i = 0; i < AUDIO_SETTING_COUNT && n >= 0 && (u32)n < cap; i++)
    n += std::snprintf(buf + n, cap - (u32)n, "%s %d\n", settings_table[i].key, values[i]);
  if (n < 0 || (u32)n >= cap) return 0;
  return checksum_append(buf, (u32)n, cap);
}

// Both a truncated text and a disabled directory count as save failures.
void audio_settings_save() {
  if (!cfg.save_pending || cfg.save_off) return;
  // Cleared before writing, so a failed save is not retried by itself; dirty stays set, and the
  // next request (such as closing the page) marks it again.
  cfg.save_pending = 0;
  char buf[AUDIO_SETTINGS_FILE_MAX];
  u32 len = audio_settings_compose(cfg.values, buf, sizeof buf);
  if (len == 0 || cfg.saving_disabled) {
    cfg.save_error = 1;
    return;
  }
  // Values that came from a copy leave the damaged file as the .bad one.
  const char* backup = cfg.from_backup ? settings_bad : settings_bak;
  if (atomic_save(cfg.directory, settings_file, settings_tmp, backup, (const u8*)buf, len, 1, nullptr, 0) == 0) {
    cfg.from_backup = 0;
    cfg.save_error = 0;
    cfg.dirty = 0;
  } else {
    cfg.save_error = 1;
  }
}

// ---------------------------------------------------------------------------
// Values, the page and its input

i32 audio_setting(int index) { return index >= 0 && index < AUDIO_SETTING_COUNT ? cfg.values[index] : 0; }

const char* audio_event_name(int event) { return event >= 0 && event < AUDIO_EVENTS ? event_names[event] : ""; }

// Each opening starts on the first row with no restore waiting and no preview playing.
void audio_screen_open() {
  cfg.page_open = 1;
  cfg.page_row = 0;
  cfg.restore_confirm = 0;
  preview_stop();
}

// Leaving the page ends its previews: they are stopped while it is still
// open, since the previews answer only the open page.
void audio_screen_close() {
  cfg.restore_confirm = 0;
  preview_stop();
  cfg.page_open = 0;
  // Requests a save, which marks one only when something changed.
  audio_settings_request_save();
}

int audio_screen_is_open() { return cfg.page_open; }
int audio_screen_row() { return cfg.page_row; }
int audio_screen_confirm_pending() { return cfg.restore_confirm; }

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A value row's new value after a step d (left -1, right +1; A steps right
// but toggles a switch).
static i32 stepped(const page_row* r, i32 v, int d, int a) {
  // Presets wrap: 3 stepped right gives (4 % 4 + 4) % 4 = 0, and 0 stepped left gives (-1 % 4 + 4)
  // % 4 = 3. A switch toggles on A and is set by direction otherwise: right gives 1, left gives 0.
  // Volumes move by 5 and clamp, so 100 stepped right stays 100; seconds move by 1 up to their
  // max.
  switch (r->kind) {
    case ROW_PRESET:
      return ((v + d) % 4 + 4) % 4;
    case ROW_SWITCH:
      return a ? !v : d > 0;
    case ROW_SECONDS:
      return clamp_int(v + d, 0, settings_table[r->key].max);
    case ROW_VOLUME:
      return clamp_int(v + AUDIO_VOLUME_STEP * d, 0, settings_table[r->key].max);
    case ROW_RESTORE:
      break;
  }
  return v;
}

static void restore_defaults() {
  i32 defaults[AUDIO_SETTING_COUNT];
  set_defaults(defaults);
  // Dirty only when some value actually changes, so restoring values that are already the defaults
  // requests no save.
  if (std::memcmp(defaults, cfg.values, sizeof defaults) != 0) cfg.dirty = 1;
  std::memcpy(cfg.values, defaults, sizeof defaults);
  cfg.restore_confirm = 0;
  preview_stop();
}

// Input is taken in a fixed order and the first match ends the tick: B, then a vertical move, then
// X and the row's own action. A vertical move therefore discards any dx in the same tick.
int audio_screen_input(int dx, int dy, u16 pressed) {
  int a = (pressed & KEY_BIT_A) != 0;
  if (pressed & KEY_BIT_B) {
    audio_request_menu_sound(MENU_BACK);
    // B during a restore confirmation only cancels it; the page stays open and 0 is returned.
    if (cfg.restore_confirm) {
      cfg.restore_confirm = 0;
      return 0;
    }
    audio_screen_close();
    return 1;
  }
  if (dy != 0) {
    int row = clamp_int(cfg.page_row + dy, 0, AUDIO_ROWS - 1);
    cfg.restore_confirm = 0;
    if (row != cfg.page_row) audio_request_menu_sound(MENU_MOVE);
    cfg.page_row = row;
    return 0;
  }
  // Keeps the index inside page_rows whatever page_row holds.
  int row = clamp_int(cfg.page_row, 0, AUDIO_ROWS - 1);
  const page_row* r = &page_rows[row];
  // Rows bound to settings 11..25 preview the event at key minus 11, e.g. WEAPON FIRE (25)
  // previews event 14.
  if ((pressed & KEY_BIT_X) && r->key >= AS_EVENT0 && r->key <= AS_EVENT14) preview_effect((u32)(r->key - AS_EVENT0));
  if (r->kind == ROW_RESTORE) {
    if (a) {
      audio_request_menu_sound(MENU_CONFIRM);
      // The first A only arms the confirmation; the second restores the defaults.
      if (cfg.restore_confirm) restore_defaults();
      else cfg.restore_confirm = 1;
    }
    return 0;
  }
  // Without a horizontal move, A counts as one step right.
  int d = dx != 0 ? dx : a;
  if (d == 0) return 0;
  // Toggling is passed only when A acts alone, so with dx held a switch follows the direction.
  i32 v = stepped(r, cfg.values[r->key], d, a && dx == 0);
  if (v != cfg.values[r->key]) {
    cfg.values[r->key] = v;
    cfg.dirty = 1;
    audio_request_menu_sound(dx != 0 ? MENU_MOVE : MENU_CONFIRM);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Texts for drawing, debug keys

int audio_screen_row_count() { return AUDIO_ROWS; }

const char* audio_screen_row_label(int row) { return row >= 0 && row < AUDIO_ROWS ? page_rows[row].label : ""; }

void audio_screen_value_text(int row, char* buf, size_t size) {
  if (size == 0) return;
  buf[0] = 0;
  if (row < 0 || row >= AUDIO_ROWS) return;
  const page_row* r = &page_rows[row];
  // RESTORE DEFAULTS has no setting, so its value is read as 0 and never used.
  i32 v = r->key >= 0 ? cfg.values[r->key] : 0;
  switch (r->kind) {
    case ROW_PRESET:
      std::snprintf(buf, size, "%s", preset_names[clamp_int(v, 0, 3)]);
      break;
    case ROW_SWITCH:
      std::snprintf(buf, size, "%s", v ? "ON" : "OFF");
      break;
    case ROW_SECONDS:
      std::snprintf(buf, size, "%d SEC", v);
      break;
    case ROW_VOLUME:
      std::snprintf(buf, size, "%d%%", v);
      break;
    case ROW_RESTORE:
      std::snprintf(buf, size, "%s", cfg.restore_confirm ? "A CONFIRM / B CANCEL" : "A RESTORE");
      break;
  }
}

const char* audio_screen_row_help(int row) {
  if (row < 0 || row >= AUDIO_ROWS) return "";
  // The speaker row's help follows its current preset rather than a fixed text.
  if (page_rows[row].kind == ROW_PRESET) return preset_help[clamp_int(cfg.values[AS_SPEAKER], 0, 3)];
  return page_rows[row].help;
}

int audio_screen_row_level(int row) {
  if (row < 0 || row >= AUDIO_ROWS || page_rows[row].kind != ROW_VOLUME) return -1;
  return cfg.values[page_rows[row].key];
}

// save_off wins over any failure, and a failure wins over unsaved changes.
void audio_screen_status_text(char* buf, size_t size) {
  const char* t = "SAVED";
  if (cfg.save_off) t = "SESSION ONLY";
  else if (cfg.save_error || cfg.saving_disabled) t = "SAVE FAILED - B TO RETRY";
  else if (cfg.dirty || cfg.from_backup) t = "SAVES ON EXIT";
  if (size) std::snprintf(buf, size, "%s", t);
}

// Any value is stored without the table's bounds.
void audio_settings_test_set(int index, i32 value) {
  if (index >= 0 && index < AUDIO_SETTING_COUNT) cfg.values[index] = value;
}

void audio_settings_test_page(int open) { cfg.page_open = open; }

// A null directory becomes "." and saving is off, so nothing is read from disk.
void audio_settings_test_reset() { audio_settings_load(nullptr, 1); }

int audio_settings_query(const char* key, float* out) {
  const struct {
    const char* name;
    const int* field;
  } fields[] = {
      {"audio_open", &cfg.page_open}, {"audio_row", &cfg.page_row}, {"audio_dirty", &cfg.dirty},
      {"audio_save_error", &cfg.save_error}, {"audio_confirm", &cfg.restore_confirm},
  };
  // The page fields are matched first; "audio_open" etc. are not setting keys.
  for (const auto& f : fields)
    if (std::strcmp(key, f.name) == 0) {
      *out = (float)*f.field;
      return 0;
    }
  // Any other query must be "audio_" and a setting key, e.g. "audio_balance" answers setting 10.
  if (std::strncmp(key, "audio_", 6) != 0) return -1;
  int i = key_index(key + 6, AUDIO_SETTING_COUNT);
  if (i < 0) return -1;
  *out = (float)cfg.values[i];
  return 0;
}
