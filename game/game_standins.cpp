#include "game/game_standins.h"
