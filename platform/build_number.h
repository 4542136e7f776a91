// The build number: printed in the start banner and written into the run
// file's header and the replay record, so a file names the build that wrote it.
// The version text: in the banner, on the title and on ABOUT.
#pragma once
#include <cstdint>

enum : uint32_t { BUILD_NUMBER = 2796338494u };

inline constexpr const char* GAME_VERSION = "v1.0.1";
