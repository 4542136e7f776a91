// Writes the seed corpora of the fuzz targets from the game's own writers:
// meta.txt texts of a few records, settings.rumble files of each level, and
// both as checksum inputs. Usage: fuzz_seeds OUT_DIR
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/file_store.h"
#include "platform/rumble.h"
#include "progress/meta_progress.h"

static int put(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f);
}

static std::string slurp(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string s;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

static std::string meta_text(const meta_progress& m) {
  static char buf[META_TEXT_CAP];
  u32 len = meta_compose(&m, buf, sizeof buf);
  return std::string(buf, len);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
    return 2;
  }
  std::string out = argv[1];
  for (const char* d : {"", "/meta_parse", "/checksum", "/rumble_settings", "/scratch"})
    mkdir((out + d).c_str(), 0755);

  meta_progress recs[4];
  meta_defaults(&recs[0]);
  meta_defaults(&recs[1]);
  recs[1].meta_gold = 1234;
  recs[1].shop[0] = 2;
  recs[1].shop[14] = 1;
  recs[1].ach = 0x11;
  recs[1].ach_pin = 5;
  recs[1].enemy_slain = 0x6;
  recs[1].enemy_seen = 0x6;
  recs[1].enemy_seen_hi = 1;
  recs[1].standard_clears = 8;
  recs[1].meta_ng_plus = 2;
  recs[1].ng_cleared = 3;
  recs[1].best[0][0][0] = 912;
  recs[1].best[0][0][1] = 31;
  recs[1].best_night[1][1][0][0] = 455;
  recs[1].ach_orbs = 1;
  recs[1].serial = 13;
  recs[1].banked = 12;
  recs[1].pending = 1;
  recs[1].pending_serial = 13;
  recs[1].pending_gold = 250;
  std::memset(&recs[2], 0xFF, sizeof recs[2]);  // the longest text
  recs[2].ach_pin = 30;
  meta_defaults(&recs[3]);
  recs[3].banked = 0xFFFFFFFEu;
  recs[3].serial = 0xFFFFFFFFu;

  int n = 0;
  for (const meta_progress& m : recs) {
    std::string t = meta_text(m);
    put(out + "/meta_parse/writer_" + std::to_string(n), t);
    put(out + "/checksum/meta_" + std::to_string(n), std::string("\x00\x05\x01", 3) + t.substr(12));
    n++;
  }
  // The same text with CRLF line ends, as an editor on another system leaves it.
  std::string crlf;
  for (char c : meta_text(recs[1])) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  put(out + "/meta_parse/writer_crlf", crlf);

  // settings.rumble through its own writer, one file per level.
  std::string scratch = out + "/scratch";
  for (int level = 0; level < 3; level++) {
    rumble_settings_init(scratch.c_str(), 0);
    rumble_level_cycle(level - rumble_level());
    rumble_settings_leave();
    rumble_settings_save();
    std::string t = slurp(scratch + "/settings.rumble");
    if (t.empty()) {
      std::fprintf(stderr, "fuzz_seeds: settings.rumble was not written\n");
      return 1;
    }
    put(out + "/rumble_settings/writer_" + std::to_string(level), t);
    put(out + "/checksum/rumble_" + std::to_string(level), std::string("\x01\x03\x40", 3) + t.substr(19));
  }
  return 0;
}
