// The audio settings: the strict reader of settings.audio, the load order,
// saving with its backup, the older format, the page's input and texts.
//
// Sections:
//   file texts
//   the reader
//   loading and saving
//   the page
//   texts and debug keys
//   through the game
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/audio_director.h"
#include "audio/audio_settings.h"
#include "game/game_flow.h"
#include "game/game_queries.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "game/menu_input.h"
#include "platform/file_store.h"
#include "platform/frame_types.h"
#include "platform/os_seam.h"
#include "tests/temp_dir.h"

// ---------------------------------------------------------------------------
// File texts

namespace {

// The defaults, in key order.
const char* const default_lines =
    "master 100\nmusic 100\neffects 100\nadaptive 1\ntransition 1\npause 18\nchoice 38\nstinger 60\n"
    "speaker 1\nwidth 100\nbalance 0\nevent0 70\nevent1 100\nevent2 100\nevent3 100\nevent4 100\n"
    "event5 100\nevent6 100\nevent7 100\nevent8 100\nevent9 100\nevent10 60\nevent11 45\nevent12 35\n"
    "event13 25\nevent14 35\nboss_hold 1\nboss_lead 4\n";

// The default values again, indexed by the AS_ constants; they must match default_lines in the
// same key order. Tests compare against them to decide whether a setting differs from its default,
// and to check the keys that a version 1 file lacks.
const i32 defaults[AUDIO_SETTING_COUNT] = {100, 100, 100, 1, 1, 18, 38, 60, 1, 100, 0, 70, 100, 100,
                                           100, 100, 100, 100, 100, 100, 100, 60, 45, 35, 25, 35, 1, 4};

// A checksummed file: the magic line, the body, the sum line.
std::string file_text(const std::string& body, const char* magic = "KOLVARINE-AUDIO 2\n", const char* end = "\n") {
  // The checksum covers the magic line and the body, and not the sum line itself.
  std::string text = std::string(magic) + body;
  char sum[16];
  // "sum " plus eight zero-padded lowercase hex digits is 12 characters, so it fits the 16-byte
  // buffer with its NUL.
  std::snprintf(sum, sizeof sum, "sum %08x", fnv1a32((const u8*)text.data(), (u32)text.size()));
  // The end argument lets cases vary what follows the sum line: "\n", "\r\n" or nothing.
  return text + sum + end;
}

// The default lines with one line replaced (key's line; "" drops it).
std::string with_line(const std::string& key, const std::string& line) {
  std::string body = default_lines;
  // A match only counts at the start of a line, so a key that is the tail of a longer key's name
  // (as "lead" is of "boss_lead") is never taken for it.
  size_t at = body.find(key + " ");
  while (at != std::string::npos && at != 0 && body[at - 1] != '\n') at = body.find(key + " ", at + 1);
  // The cut runs one past the line's newline, so the replacement must bring its own "\n", and an
  // empty one deletes the line.
  size_t end = body.find('\n', at) + 1;
  return body.substr(0, at) + line + body.substr(end);
}

// The first 22 default lines: a version 1 body.
std::string v1_lines() {
  std::string body = default_lines;
  // Cutting before "event11 " keeps master through event10: 11 general keys and 11 event keys, 22
  // lines in all.
  return body.substr(0, body.find("event11 "));
}

// The reader returns the file's version (1 or 2) when it is accepted and 0 when it is rejected,
// filling out with one value per setting.
int parse(const std::string& text, i32* out) { return audio_settings_parse((const u8*)text.data(), (u32)text.size(), out); }

float query(const char* key) {
  // The -99 start makes a query that fails to write show up as a wrong value as well as a failed
  // status.
  float v = -99.0f;
  EXPECT_EQ(audio_settings_query(key, &v), 0) << key;
  return v;
}

std::string status_text() {
  char buf[64];
  audio_screen_status_text(buf, sizeof buf);
  return buf;
}

std::string value_text(int row) {
  char buf[64];
  audio_screen_value_text(row, buf, sizeof buf);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// The reader

TEST(audio_settings, reader_accepts_the_written_form_and_its_variants) {
  // Each case names one key and the value it must read back, next to the version the reader must
  // report.
  const struct {
    const char* what;
    std::string text;
    int version;
    int key;  // a key whose value is checked, and that value
    i32 value;
  } cases[] = {
      {"defaults", file_text(default_lines), 2, AS_BOSS_LEAD, 4},
      {"balance left", file_text(with_line("balance", "balance -100\n")), 2, AS_BALANCE, -100},
      {"balance right", file_text(with_line("balance", "balance 100\n")), 2, AS_BALANCE, 100},
      {"balance -0", file_text(with_line("balance", "balance -0\n")), 2, AS_BALANCE, 0},
      {"leading zeros", file_text(with_line("master", "master 007\n")), 2, AS_MASTER, 7},
      {"tabs and blanks", file_text(with_line("music", "\tmusic  \t 55 \n")), 2, AS_MUSIC, 55},
      {"keys in any order", file_text(with_line("master", "") + "master 5\n"), 2, AS_MASTER, 5},
      {"CRLF after the magic and the sum line",
       file_text(default_lines, "KOLVARINE-AUDIO 2\r\n", "\r\n"), 2, AS_MASTER, 100},
      {"no line end after the sum line", file_text(default_lines, "KOLVARINE-AUDIO 2\n", ""), 2, AS_MASTER, 100},
      {"maxima", file_text(with_line("speaker", "speaker 3\n")), 2, AS_SPEAKER, 3},
      {"version 1", file_text(v1_lines(), "KOLVARINE-AUDIO 1\n"), 1, AS_EVENT10, 60},
  };
  // SCOPED_TRACE tags any failure with the case's description, since the loop shares one set of
  // assertions.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    i32 v[AUDIO_SETTING_COUNT];
    ASSERT_EQ(parse(c.text, v), c.version);
    EXPECT_EQ(v[c.key], c.value);
  }
}

// Any broken rule rejects the whole file.
TEST(audio_settings, reader_rejects) {
  std::string good = file_text(default_lines);
  // This body ends in a sum line, and file_text then appends a real one, so the first sum line is
  // no longer the last line.
  std::string after_sum_line = default_lines;
  after_sum_line += "sum 00000000\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"duplicate key", file_text(std::string(default_lines) + "master 100\n")},
      {"unknown key", file_text(with_line("master", "volume 100\n"))},
      {"-5 on a key other than balance", file_text(with_line("music", "music -5\n"))},
      {"4 digits", file_text(with_line("master", "master 0100\n"))},
      {"above max: master 101", file_text(with_line("master", "master 101\n"))},
      {"above max: speaker 4", file_text(with_line("speaker", "speaker 4\n"))},
      {"above max: transition 3", file_text(with_line("transition", "transition 3\n"))},
      {"above max: boss_lead 9", file_text(with_line("boss_lead", "boss_lead 9\n"))},
      {"balance -101", file_text(with_line("balance", "balance -101\n"))},
      {"balance --5", file_text(with_line("balance", "balance --5\n"))},
      {"sign +", file_text(with_line("master", "master +5\n"))},
      {"three tokens", file_text(with_line("master", "master 5 5\n"))},
      {"one token", file_text(with_line("master", "master\n"))},
      {"empty line", file_text(with_line("master", "master 100\n\n"))},
      {"CR after a value", file_text(with_line("master", "master 100\r\n"))},
      {"missing key", file_text(with_line("boss_lead", ""))},
      {"text after the sum line", good + "master 5\n"},
      {"a sum line before the last line", file_text(after_sum_line)},
      {"nothing but the sum line", file_text("")},
      {"version 1 with a version 2 key", file_text(v1_lines() + "boss_hold 1\n", "KOLVARINE-AUDIO 1\n")},
      {"version 1 missing a key", file_text(v1_lines().substr(0, v1_lines().find("event10 ")), "KOLVARINE-AUDIO 1\n")},
      {"version 3", file_text(default_lines, "KOLVARINE-AUDIO 3\n")},
      {"wrong checksum", good.substr(0, good.size() - 2) + (good[good.size() - 2] == '0' ? "1\n" : "0\n")},
      {"NUL inside a line", file_text(with_line("master", std::string("master 5\0 9\n", 12)))},
      {"empty", ""},
  };
  // Every case must be rejected outright (version 0), whatever part of the text breaks the rules.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    i32 v[AUDIO_SETTING_COUNT];
    EXPECT_EQ(parse(c.text, v), 0);
  }
}

// ---------------------------------------------------------------------------
// Loading and saving

TEST(audio_settings, load_order_file_then_temporary_then_backup) {
  std::string main_file = file_text(with_line("master", "master 10\n"));
  std::string tmp_file = file_text(with_line("master", "master 20\n"));
  std::string bak_file = file_text(with_line("master", "master 30\n"));
  // Dropping the last three characters cuts two checksum digits and the newline, so this text
  // fails the checksum.
  std::string damaged = main_file.substr(0, main_file.size() - 3);
  // Master is 10, 20 or 30 depending on which file was taken, and 100 when none is usable. A value
  // taken from the temporary file or the backup leaves the settings dirty and the status asking
  // for a save on exit.
  const struct {
    const char* what;
    const char* main;  // contents, "" for none
    const char* tmp;
    const char* bak;
    i32 master;
    int dirty;
    int from_backup;
  } cases[] = {
      {"the file", main_file.c_str(), tmp_file.c_str(), bak_file.c_str(), 10, 0, 0},
      {"the newer temporary file", damaged.c_str(), tmp_file.c_str(), bak_file.c_str(), 20, 1, 1},
      {"the backup", "", damaged.c_str(), bak_file.c_str(), 30, 1, 1},
      {"nothing valid", damaged.c_str(), damaged.c_str(), "", 100, 0, 0},
      {"nothing there", "", "", "", 100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir d;
    if (c.main[0]) write_text(d.at("settings.audio"), c.main);
    if (c.tmp[0]) write_text(d.at("settings.audio.tmp"), c.tmp);
    if (c.bak[0]) write_text(d.at("settings.audio.bak"), c.bak);
    // The second argument is 0 here; passed as 1, as in the session-only test, the file is not
    // read at all.
    audio_settings_load(d.path.c_str(), 0);
    EXPECT_EQ(audio_setting(AS_MASTER), c.master);
    EXPECT_EQ(query("audio_dirty"), (float)c.dirty);
    EXPECT_EQ(status_text(), c.from_backup ? "SAVES ON EXIT" : "SAVED");
    // Loading alone must never queue a save, even when it fell back to another file.
    EXPECT_EQ(audio_settings_save_pending(), 0);  // loading alone asks for no save
  }
}

TEST(audio_settings, a_file_over_2048_bytes_is_not_read) {
  temp_dir d;
  // "master", 2048 spaces and "7" make a file well past 2048 bytes, so master keeps its default of
  // 100.
  std::string body = with_line("master", "master" + std::string(2048, ' ') + "7\n");
  write_text(d.at("settings.audio"), file_text(body));
  audio_settings_load(d.path.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_MASTER), 100);

  // The longest file that fits is read.
  std::string fits = file_text(default_lines);
  // The replacement line is "master", pad+3 spaces and "7\n", which is pad+11 characters in place
  // of the 11 in "master 100\n". The file therefore grows by exactly pad, and because the sum line
  // has a fixed width it comes to 2048 bytes.
  size_t pad = 2048 - fits.size();
  write_text(d.at("settings.audio"), file_text(with_line("master", "master" + std::string(pad + 3, ' ') + "7\n")));
  ASSERT_EQ(read_text(d.at("settings.audio")).size(), 2048u);
  audio_settings_load(d.path.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_MASTER), 7);
}

TEST(audio_settings, version_1_loads_and_is_saved_as_version_2) {
  temp_dir d;
  // The first ten characters, "master 100", become "master 55", so the version 1 file differs from
  // the defaults only in master.
  std::string v1 = file_text(std::string(v1_lines()).replace(0, std::strlen("master 100"), "master 55"), "KOLVARINE-AUDIO 1\n");
  write_text(d.at("settings.audio"), v1);
  audio_settings_load(d.path.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_MASTER), 55);
  // Keys from AUDIO_SETTING_COUNT_V1 upward are absent from a version 1 file and must come back as
  // their defaults.
  for (int k = AUDIO_SETTING_COUNT_V1; k < AUDIO_SETTING_COUNT; k++) EXPECT_EQ(audio_setting(k), defaults[k]) << k;
  // A file in the older format counts as dirty, so that it will be rewritten in the current form.
  EXPECT_EQ(query("audio_dirty"), 1.0f);

  audio_settings_request_save();
  EXPECT_EQ(audio_settings_save_pending(), 1);
  // The save writes version 2 with every key and moves the old version 1 text to the backup. It
  // leaves no temporary file behind and clears the dirty flag.
  audio_settings_save();
  EXPECT_EQ(audio_settings_save_pending(), 0);
  EXPECT_EQ(query("audio_dirty"), 0.0f);
  std::string want = file_text(std::string(default_lines).replace(0, std::strlen("master 100"), "master 55"));
  EXPECT_EQ(read_text(d.at("settings.audio")), want);
  EXPECT_EQ(read_text(d.at("settings.audio.bak")), v1);
  EXPECT_FALSE(exists(d.at("settings.audio.tmp")));
  EXPECT_EQ(status_text(), "SAVED");
}

TEST(audio_settings, values_from_a_copy_leave_the_damaged_file_as_bad) {
  temp_dir d;
  // The junk after the sum line gets the main file rejected, so the values come from the backup
  // with effects at 40.
  std::string damaged = file_text(default_lines) + "junk\n";
  std::string backup = file_text(with_line("effects", "effects 40\n"));
  write_text(d.at("settings.audio"), damaged);
  write_text(d.at("settings.audio.bak"), backup);
  audio_settings_load(d.path.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_EFFECTS), 40);
  audio_settings_request_save();
  // The save writes the backup's values, byte for byte the backup's text. It sets the rejected
  // text aside as settings.audio.bad rather than making it the backup.
  audio_settings_save();
  EXPECT_EQ(read_text(d.at("settings.audio")), backup);
  EXPECT_EQ(read_text(d.at("settings.audio.bad")), damaged);
  EXPECT_EQ(read_text(d.at("settings.audio.bak")), backup);  // untouched
  EXPECT_EQ(status_text(), "SAVED");

  // The next save keeps the good file as the backup again.
  audio_screen_open();
  // Master steps from 100 down to 95, which makes the page dirty.
  audio_screen_input(-1, 0, 0);  // master 95
  // B closes the page, and the change makes it request a save.
  audio_screen_input(0, 0, KEY_BIT_B);
  audio_settings_save();
  // This second save keeps the backup as it was, and settings.audio.bad is not overwritten.
  EXPECT_EQ(read_text(d.at("settings.audio.bak")), backup);
  EXPECT_EQ(read_text(d.at("settings.audio.bad")), damaged);
  audio_settings_load(d.path.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_MASTER), 95);
  EXPECT_EQ(audio_setting(AS_EFFECTS), 40);
}

TEST(audio_settings, failed_save_shows_and_leaving_the_page_retries) {
  temp_dir d;
  // The directory does not exist yet, so the save below cannot create its files.
  std::string dir = d.at("later");  // does not exist yet
  audio_settings_load(dir.c_str(), 0);
  audio_screen_open();
  audio_screen_input(-1, 0, 0);
  EXPECT_EQ(status_text(), "SAVES ON EXIT");
  // Returning 1 means the page closed.
  EXPECT_EQ(audio_screen_input(0, 0, KEY_BIT_B), 1);
  audio_settings_save();
  EXPECT_EQ(query("audio_save_error"), 1.0f);
  EXPECT_EQ(query("audio_dirty"), 1.0f);
  EXPECT_EQ(status_text(), "SAVE FAILED - B TO RETRY");
  // A failed save still leaves the changed value in use in memory.
  EXPECT_EQ(audio_setting(AS_MASTER), 95);  // still in use

  // Once the directory exists, B on the reopened page requests a save again without any new
  // change, so a failed save can be retried.
  mkdir(dir.c_str(), 0755);
  audio_screen_open();
  audio_screen_input(0, 0, KEY_BIT_B);
  EXPECT_EQ(audio_settings_save_pending(), 1);
  audio_settings_save();
  EXPECT_EQ(query("audio_save_error"), 0.0f);
  EXPECT_EQ(status_text(), "SAVED");
  audio_settings_load(dir.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_MASTER), 95);
}

TEST(audio_settings, session_only_and_a_directory_too_long) {
  temp_dir d;
  write_text(d.at("settings.audio"), file_text(with_line("master", "master 10\n")));
  // With 1, the file is neither read nor written, and the status reports a session-only state.
  audio_settings_load(d.path.c_str(), 1);
  EXPECT_EQ(audio_setting(AS_MASTER), 100);  // not read
  EXPECT_EQ(status_text(), "SESSION ONLY");
  audio_screen_open();
  audio_screen_input(-1, 0, 0);
  audio_screen_input(0, 0, KEY_BIT_B);
  // A change made in a session-only state never queues a save, and the file on disk stays as it
  // was.
  EXPECT_EQ(audio_settings_save_pending(), 0);
  audio_settings_save();
  EXPECT_EQ(read_text(d.at("settings.audio")), file_text(with_line("master", "master 10\n")));

  // A 1024-character directory is rejected at load: the defaults stay and the save error shows at
  // once.
  std::string deep(1024, 'd');
  audio_settings_load(deep.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_MASTER), 100);
  EXPECT_EQ(query("audio_save_error"), 1.0f);
  EXPECT_EQ(status_text(), "SAVE FAILED - B TO RETRY");
  audio_screen_open();
  audio_screen_input(-1, 0, 0);
  audio_screen_input(0, 0, KEY_BIT_B);
  audio_settings_save();
  // A retried save still fails while the directory is too long.
  EXPECT_EQ(query("audio_save_error"), 1.0f);

  // 1023 characters still fit.
  audio_settings_load(std::string(1023, 'd').c_str(), 0);
  EXPECT_EQ(query("audio_save_error"), 0.0f);
}

// Cut off before, or failing at, any file call of a save, settings.audio
// still loads as the old values or the new ones; a new text complete in the
// temporary file, with no file in place, is the one taken.
TEST(audio_settings, save_survives_a_kill_or_an_error_at_every_call) {
  // Each case gets its own temp_dir, and the fault harness is handed the case through a void
  // pointer.
  struct scenario {
    const char* what;
    std::string file;    // settings.audio before the save ("" none)
    std::string backup;  // settings.audio.bak before the save
    i32 old_master, new_master;
    temp_dir dir;
  };
  scenario cases[] = {
      {"a good file", file_text(with_line("master", "master 10\n")), "", 10, 5, {}},
      {"a damaged file and its backup", file_text(default_lines) + "junk\n",
       file_text(with_line("master", "master 30\n")), 30, 25, {}},
  };
  for (scenario& c : cases) {
    SCOPED_TRACE(c.what);
    // The plan is three callbacks and their context. The first prepares the files and a pending
    // save, the second performs the save, and the third judges the state that a kill or an
    // injected failure at call n left behind.
    file_fault_plan plan = {
        [](void* p) {
          scenario* c = (scenario*)p;
          // Every run starts from a clean state, with all four settings files removed before the
          // case's files are written again.
          for (const char* n : {"settings.audio", "settings.audio.tmp", "settings.audio.bak", "settings.audio.bad"})
            unlink(c->dir.at(n).c_str());
          if (!c->file.empty()) write_text(c->dir.at("settings.audio"), c->file);
          if (!c->backup.empty()) write_text(c->dir.at("settings.audio.bak"), c->backup);
          audio_settings_load(c->dir.path.c_str(), 0);
          audio_screen_open();
          // Master goes down by 5, so the new value is 5 (from 10) or 25 (from 30).
          audio_screen_input(-1, 0, 0);  // master 5 down
          audio_screen_input(0, 0, KEY_BIT_B);
        },
        [](void*) { audio_settings_save(); },
        [](void* p, unsigned n, int hit) {
          scenario* c = (scenario*)p;
          std::string tmp = read_text(c->dir.at("settings.audio.tmp"));
          i32 tmp_values[AUDIO_SETTING_COUNT];
          // This is worked out before the load, so it describes the files just as the interrupted
          // save left them.
          bool new_in_tmp = !exists(c->dir.at("settings.audio")) && parse(tmp, tmp_values) == 2;
          audio_settings_load(c->dir.path.c_str(), 0);
          i32 master = audio_setting(AS_MASTER);
          // Whatever was cut off, the reload must give exactly the old master or the new one,
          // never a default or a mix of the two.
          EXPECT_TRUE(master == c->old_master || master == c->new_master) << "call " << n << " master " << master;
          // The new value is required when no fault struck, or when settings.audio is missing and
          // the temporary file holds a complete version 2 text.
          if (!hit || new_in_tmp) {
            EXPECT_EQ(master, c->new_master) << "call " << n;
          }
        },
        &c, FAULT_NONE, 0, 0};
    // The same plan runs under kills, then under EIO errors, then under short writes with ENOSPC.
    // Each sweep must report a count above five.
    EXPECT_GT(file_fault_each_kill(&plan), 5);
    plan.action = FAULT_ERRNO;
    plan.err = EIO;
    EXPECT_GT(file_fault_each_error(&plan), 5);
    plan.action = FAULT_WRITE_SHORT;
    plan.err = ENOSPC;
    EXPECT_GT(file_fault_each_error(&plan), 5);
  }
}

// ---------------------------------------------------------------------------
// The page

namespace {
// One page input: a direction step in dx and dy, and the key bits pressed in the same frame.
struct page_input {
  int dx, dy;
  u16 pressed;
};
const page_input IN_LEFT = {-1, 0, 0}, IN_RIGHT = {1, 0, 0}, IN_UP = {0, -1, 0}, IN_DOWN = {0, 1, 0}, IN_A = {0, 0, KEY_BIT_A},
           IN_B = {0, 0, KEY_BIT_B}, IN_X = {0, 0, KEY_BIT_X};

// Opens the page on a fresh set of defaults and goes to row.
void page_at(int row) {
  // A null directory in session-only mode gives fresh defaults without touching any file.
  audio_settings_load(nullptr, 1);
  audio_screen_open();
  for (int i = 0; i < row; i++) audio_screen_input(IN_DOWN.dx, IN_DOWN.dy, IN_DOWN.pressed);
  ASSERT_EQ(audio_screen_row(), row);
}

// Only the result of the last press is returned; 1 means that press closed the page.
int press(const page_input& t, int times = 1) {
  int closed = 0;
  for (int i = 0; i < times; i++) closed = audio_screen_input(t.dx, t.dy, t.pressed);
  return closed;
}
}  // namespace

TEST(audio_settings, value_rows_step_and_stop) {
  const struct {
    const char* what;
    int row;
    page_input key;
    int times;
    int setting;
    i32 value;
  } cases[] = {
      {"volume down by 5", 0, IN_LEFT, 1, AS_MASTER, 95},
      {"volume stops at 0", 0, IN_LEFT, 25, AS_MASTER, 0},
      {"volume stops at 100", 1, IN_RIGHT, 1, AS_MUSIC, 100},
      {"A steps a volume up", 7, IN_A, 3, AS_EVENT0, 85},
      {"event volume stops at 100", 7, IN_A, 9, AS_EVENT0, 100},
      {"weapon fire row", 12, IN_LEFT, 2, AS_EVENT14, 25},
      {"speaker wraps from STRONG to OFF", 3, IN_RIGHT, 3, AS_SPEAKER, 0},
      {"speaker wraps from OFF to STRONG", 3, IN_LEFT, 2, AS_SPEAKER, 3},
      {"A steps the speaker", 3, IN_A, 1, AS_SPEAKER, 2},
      {"right sets a switch", 4, IN_RIGHT, 2, AS_ADAPTIVE, 1},
      {"left clears a switch", 4, IN_LEFT, 2, AS_ADAPTIVE, 0},
      {"A toggles a switch", 5, IN_A, 3, AS_BOSS_HOLD, 0},
      {"lead-in by seconds", 6, IN_RIGHT, 2, AS_BOSS_LEAD, 6},
      {"lead-in stops at 8", 6, IN_RIGHT, 9, AS_BOSS_LEAD, 8},
      {"lead-in stops at 0", 6, IN_LEFT, 9, AS_BOSS_LEAD, 0},
      {"up/down change only the row", 0, {1, 1, 0}, 1, AS_MASTER, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    page_at(c.row);
    EXPECT_EQ(press(c.key, c.times), 0);
    EXPECT_EQ(audio_setting(c.setting), c.value);
    // Dirty follows whether the value now differs from its default. Wrapping the speaker to 0 is
    // dirty; master stopped at 100 is not.
    EXPECT_EQ(query("audio_dirty"), c.value != defaults[c.setting] ? 1.0f : 0.0f);
    // Balance and width are the file's alone.
    EXPECT_EQ(audio_setting(AS_BALANCE), 0);
    EXPECT_EQ(audio_setting(AS_WIDTH), 100);
  }
}

TEST(audio_settings, rows_move_within_the_page) {
  page_at(0);
  press(IN_UP);
  EXPECT_EQ(audio_screen_row(), 0);
  // Twenty presses of down stop on the last row, AUDIO_ROW_RESTORE, instead of running past it.
  press(IN_DOWN, 20);
  EXPECT_EQ(audio_screen_row(), AUDIO_ROW_RESTORE);
  press(IN_X);  // not an event row: nothing
  EXPECT_EQ(query("audio_dirty"), 0.0f);
}

TEST(audio_settings, restore_defaults_asks_twice) {
  page_at(0);
  press(IN_LEFT);  // master 95
  // From row 0, pressing down AUDIO_ROW_RESTORE times lands on the restore row.
  press(IN_DOWN, AUDIO_ROW_RESTORE);
  press(IN_A);
  EXPECT_EQ(audio_screen_confirm_pending(), 1);
  EXPECT_EQ(value_text(AUDIO_ROW_RESTORE), "A CONFIRM / B CANCEL");
  // B here only cancels the question, and master keeps its 95.
  EXPECT_EQ(press(IN_B), 0);  // B cancels and the page stays
  EXPECT_EQ(audio_screen_confirm_pending(), 0);
  EXPECT_EQ(audio_screen_is_open(), 1);
  EXPECT_EQ(audio_setting(AS_MASTER), 95);

  press(IN_A);
  press(IN_UP);  // moving cancels too
  EXPECT_EQ(audio_screen_confirm_pending(), 0);
  press(IN_DOWN);
  // The second A confirms the restore, so master returns to 100.
  press(IN_A, 2);
  EXPECT_EQ(audio_setting(AS_MASTER), 100);
  EXPECT_EQ(audio_screen_confirm_pending(), 0);
  EXPECT_EQ(value_text(AUDIO_ROW_RESTORE), "A RESTORE");
  // A restore that changed something marks the settings dirty, even though every value now equals
  // its default.
  EXPECT_EQ(query("audio_dirty"), 1.0f);

  // Nothing differed: dirty stays as it was.
  page_at(AUDIO_ROW_RESTORE);
  press(IN_A, 2);
  EXPECT_EQ(query("audio_dirty"), 0.0f);
}

TEST(audio_settings, leaving_the_page_requests_a_save_only_after_a_change) {
  temp_dir d;
  audio_settings_load(d.path.c_str(), 0);
  audio_screen_open();
  // B with nothing changed closes the page without queuing a save.
  EXPECT_EQ(press(IN_B), 1);
  EXPECT_EQ(audio_screen_is_open(), 0);
  EXPECT_EQ(audio_settings_save_pending(), 0);

  audio_screen_open();
  press(IN_DOWN, 3);
  press(IN_RIGHT);  // speaker MEDIUM
  // Closing the page from outside requests the save the same way B does.
  audio_screen_close();  // opening OPTIONS again closes the page
  EXPECT_EQ(audio_screen_is_open(), 0);
  EXPECT_EQ(audio_settings_save_pending(), 1);
  audio_settings_save();
  audio_settings_load(d.path.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_SPEAKER), 2);

  audio_screen_open();
  // Every opening starts on the top row, wherever the last visit ended.
  EXPECT_EQ(audio_screen_row(), 0);  // every opening starts at the top
}

// The page asks the audio engine for its menu sounds and previews.
TEST(audio_settings, page_sounds_and_previews) {
  // The game state is zeroed so the audio engine starts from a known state. The binding returned
  // here is put back at the end so later tests keep their own.
  static game_state g;
  std::memset(&g, 0, sizeof g);
  audio_settings_test_reset();
  audio_init(&g);
  i32 binding = audio_bind(&g);
  const page_input NONE = {0, 0, 0};
  const struct {
    int row;      // the row the page_input starts on
    page_input before;  // a page_input that sets the value up first
    page_input key;
    i32 sound;    // the menu sound asked for, -1 none
    i32 preview;  // the sound event previewed, -1 none
  } cases[] = {
      {0, NONE, IN_DOWN, MENU_MOVE, -1},   {0, NONE, IN_UP, -1, -1},    {0, NONE, IN_RIGHT, -1, -1},
      {0, NONE, IN_LEFT, MENU_MOVE, -1},   {0, NONE, IN_A, -1, -1},     {0, IN_LEFT, IN_A, MENU_CONFIRM, -1},
      {3, NONE, IN_A, MENU_CONFIRM, -1},   {4, NONE, IN_A, MENU_CONFIRM, -1}, {1, NONE, IN_B, MENU_BACK, -1},
      {13, NONE, IN_A, MENU_CONFIRM, -1},  {13, NONE, IN_DOWN, -1, -1}, {0, NONE, IN_X, -1, -1},
      {7, NONE, IN_X, -1, SND_LEVEL_UP},   {8, NONE, IN_X, -1, SND_UPGRADE}, {9, NONE, IN_X, -1, SND_MENU},
      {12, NONE, IN_X, -1, SND_WEAPON},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    page_at(c.row);
    press(c.before);
    // These fields are reset before the key, so only requests from that key are seen.
    audio_record.request_flags = 0;
    audio_record.request_arg[0] = -1;
    audio_record.preview_event = -1;
    press(c.key);
    // The menu sound is read from request_arg[0] only when the REQ_MENU flag is set.
    i32 sound = (audio_record.request_flags & REQ_MENU) ? audio_record.request_arg[0] : -1;
    EXPECT_EQ(sound, c.sound);
    EXPECT_EQ(audio_record.preview_event, c.preview);
  }
  audio_restore_binding(binding);
}

// ---------------------------------------------------------------------------
// Texts and debug keys

TEST(audio_settings, texts_for_drawing) {
  page_at(0);
  // Rows run from 0 to 13, and any index outside that gives an empty label.
  EXPECT_EQ(audio_screen_row_count(), 14);
  EXPECT_STREQ(audio_screen_row_label(0), "MASTER VOLUME");
  EXPECT_STREQ(audio_screen_row_label(10), "SHARD / XP TICKS");
  EXPECT_STREQ(audio_screen_row_label(13), "RESTORE DEFAULTS");
  EXPECT_STREQ(audio_screen_row_label(14), "");
  EXPECT_STREQ(audio_screen_row_label(-1), "");

  const struct {
    int row;
    const char* text;
    int level;
  } rows[] = {
      {0, "100%", 100}, {3, "LIGHT", -1}, {4, "ON", -1}, {5, "ON", -1}, {6, "4 SEC", -1},
      {7, "70%", 70},   {8, "60%", 60},   {9, "45%", 45}, {10, "35%", 35}, {11, "25%", 25},
      {12, "35%", 35},  {13, "A RESTORE", -1}, {14, "", -1}, {-3, "", -1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(value_text(r.row), r.text) << r.row;
    EXPECT_EQ(audio_screen_row_level(r.row), r.level) << r.row;
  }

  // The speaker row's help follows its preset.
  press(IN_DOWN, 3);
  const char* helps[4] = {
      "Unfiltered sound for headphones or external speakers. Applies on the handheld.",
      "Gentle tuning for the built-in speaker. Recommended. Applies on the handheld.",
      "Fuller bass on the built-in speaker. Applies on the handheld.",
      "Strongest bass effect. Lower tuning if the speaker buzzes. Applies on the handheld.",
  };
  const char* names[4] = {"OFF / HEADPHONES", "LIGHT", "MEDIUM", "STRONG"};
  // p starts at 1 because the speaker's default is 1 (LIGHT). p % 4 wraps to OFF after STRONG on
  // the fourth step right.
  for (int p = 1; p < 5; p++) {
    EXPECT_STREQ(audio_screen_row_help(3), helps[p % 4]);
    EXPECT_EQ(value_text(3), names[p % 4]);
    press(IN_RIGHT);
  }
  press(IN_DOWN);
  press(IN_LEFT);
  // One press of left on row 4 turns the adaptive switch OFF.
  EXPECT_EQ(value_text(4), "OFF");
  EXPECT_STREQ(audio_screen_row_help(13), "Restore the default audio settings. Press A to confirm.");
  EXPECT_STREQ(audio_screen_row_help(14), "");

  EXPECT_STREQ(audio_event_name(0), "LEVEL UP");
  EXPECT_STREQ(audio_event_name(12), "SHARD / XP TICK");
  EXPECT_STREQ(audio_event_name(15), "");
  EXPECT_STREQ(audio_event_name(-1), "");
  // Index 28 is one past the last setting. Out-of-range settings read as 0, and out-of-range event
  // names as "".
  EXPECT_EQ(audio_setting(28), 0);
  EXPECT_EQ(audio_setting(-1), 0);
}

TEST(audio_settings, debug_keys) {
  // Row 2 is effects, so one press of left gives 95. The presses of down then stop on row 13,
  // where A leaves the restore question pending.
  page_at(2);
  press(IN_LEFT);
  press(IN_DOWN, 20);
  press(IN_A);
  EXPECT_EQ(query("audio_open"), 1.0f);
  EXPECT_EQ(query("audio_row"), 13.0f);
  EXPECT_EQ(query("audio_dirty"), 1.0f);
  EXPECT_EQ(query("audio_confirm"), 1.0f);
  EXPECT_EQ(query("audio_save_error"), 0.0f);
  EXPECT_EQ(query("audio_effects"), 95.0f);
  EXPECT_EQ(query("audio_boss_lead"), 4.0f);
  EXPECT_EQ(query("audio_balance"), 0.0f);
  float v = 5;
  // Unknown names, names without the "audio_" prefix and event indexes past the last all return -1
  // and leave v untouched.
  EXPECT_EQ(audio_settings_query("audio_", &v), -1);
  EXPECT_EQ(audio_settings_query("audio_volume", &v), -1);
  EXPECT_EQ(audio_settings_query("master", &v), -1);
  EXPECT_EQ(audio_settings_query("audio_event15", &v), -1);
  EXPECT_EQ(v, 5.0f);
}

// ---------------------------------------------------------------------------
// Through the game: OPTIONS opens the page, the page takes the input, and the
// file work after the frame writes the change.

TEST(audio_settings, the_game_opens_the_page_and_saves_after_the_frame) {
  temp_dir d;
  static game_state g;
  game_init(&g, d.path.c_str(), 0);
  frame_info frame = {1, 20240101};
  auto press = [&](u32 keys) {
    // Each press is one step with the key held and newly pressed, then one step with it released,
    // so the next press is a fresh edge.
    game_step(&g, &frame, key_word((key_mask)keys, (key_mask)keys));
    game_step(&g, &frame, key_word(0, 0));
  };
  // The loops stop after ten presses, and the ASSERT catches a menu that never reaches the wanted
  // entry.
  for (int i = 0; i < 10 && g.title_sel != TITLE_OPTIONS; i++) press(KEY_BIT_DOWN);
  ASSERT_EQ(g.title_sel, (i32)TITLE_OPTIONS);
  press(KEY_BIT_A);
  ASSERT_EQ(g.screen, (u32)SCREEN_OPTIONS);
  // Entry 7 of the options list is the one that opens the audio page.
  for (int i = 0; i < 10 && g.opt_sel != 7; i++) press(KEY_BIT_DOWN);
  ASSERT_EQ(g.opt_sel, 7);
  press(KEY_BIT_A);
  ASSERT_EQ(audio_screen_is_open(), 1);
  press(KEY_BIT_LEFT);
  EXPECT_EQ(audio_setting(AS_MASTER), 95);
  press(KEY_BIT_B);
  EXPECT_EQ(audio_screen_is_open(), 0);
  // B leaves the audio page and goes back to the options list, not to the title.
  EXPECT_EQ(g.screen, (u32)SCREEN_OPTIONS);  // back on the list, not the title
  // The file work queued during the frame runs here, so the reload must find master saved at 95.
  game_flush_requests(&g);
  audio_settings_load(d.path.c_str(), 0);
  EXPECT_EQ(audio_setting(AS_MASTER), 95);
}
