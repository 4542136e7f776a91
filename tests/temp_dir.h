// A scratch directory per test, removed with everything in it afterwards.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

struct temp_dir {
  std::string path;
  temp_dir() {
    char tmpl[] = "/tmp/kv_test_XXXXXX";
    const char* p = mkdtemp(tmpl);
    path = p ? p : "";
  }
  ~temp_dir() {
    if (!path.empty())
      nftw(path.c_str(), [](const char* f, const struct stat*, int, struct FTW*) { return remove(f); },
           16, FTW_DEPTH | FTW_PHYS);
  }
  std::string at(const std::string& rel) const { return path + "/" + rel; }
};

// Creates the parent directories of path (not path itself).
inline void make_parents(const std::string& path) {
  for (size_t i = 1; i < path.size(); i++)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

inline void write_text(const std::string& path, const std::string& text) {
  make_parents(path);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// The whole file, or "<missing>" when it cannot be read.
inline std::string read_text(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
