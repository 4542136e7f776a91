#include "progress/meta_progress.h"

#include <cstring>

#include "game/game_state.h"

void meta_defaults(meta_progress* m) {
  std::memset(m, 0, sizeof *m);
  m->unlocks = META_UNLOCKS_DEFAULT;
  m->opt[OPT_DAMAGE_NUMBERS] = 1;
  m->opt[OPT_FLASHES] = 1;
  m->serial = 1;
}
