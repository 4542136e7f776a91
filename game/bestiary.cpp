#include "game/bestiary.h"

#include "game/enemies.h"

i32 bestiary_count() { return (i32)ENEMY_IDS - 2; }
