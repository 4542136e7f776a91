// Reading and writing values of the running game by key name, for a harness
// that drives the game from outside. Nothing in the game calls these. Keys
// and values come from outside: a key is read only up to DEBUG_KEY_MAX
// bytes, indices are range-checked, and a value set is refused when it is
// not finite and clamped to its field's range before it is stored.
#pragma once
#include "game/game_state.h"

enum { DEBUG_KEY_MAX = 64 };  // bytes of a key, its terminating NUL included

// 0 with *out set when the key is known, else -1 with *out untouched (the
// "boss" keys give -1 with 0 when no boss is alive).
int debug_query_get(const game_state* g, const char* key, float* out);
// 0 when the key is known and the value was written, else -1 and nothing
// changed.
int debug_query_set(game_state* g, const char* key, float value);
