// The game's own directory: the folder that holds the program file. Saves,
// settings and the HTTPS client's CA file live there, whatever directory the
// process was started in.
#pragma once
#include <cstddef>

enum { GAME_DIR_MAX = 4096 };

// The directory of /proc/self/exe; when that yields no path, no '/' or only
// the root's '/', the current directory, else ".". dir holds size bytes.
// os.game_dir, when set (tests), stands in for all of it.
void game_dir_find(char* dir, size_t size);
