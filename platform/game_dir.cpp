/*
 * Copies into dir the test override if set, else the folder holding /proc/self/exe, else the
 * current directory, else "."; snprintf truncates to size.
 */
#include "platform/game_dir.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/os_seam.h"

void game_dir_find(char* dir, size_t size) {
  if (os.game_dir) {
    std::snprintf(dir, size, "%s", os.game_dir);
    return;
  }
  char exe[GAME_DIR_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    // A program lying directly in / falls through to the current directory.
    if (slash && slash != exe) {
      *slash = 0;
      std::snprintf(dir, size, "%s", exe);
      return;
    }
  }
  if (getcwd(dir, size) == nullptr) std::snprintf(dir, size, "%s", ".");
}
