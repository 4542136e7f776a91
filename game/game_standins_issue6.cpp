/*
 * Gives effects, the loadout, enemies, nights and XP motes just enough behaviour for the screen
 * flow to call them. Most of them touch only a few fields of the game_state they are handed.
 * add_weapon goes through set_weapon_level. Both slot setters look for a slot that already holds
 * the id before they take the first slot with a negative id. item_max_level supplies the cap that
 * set_passive_level clamps to.
 */
#include "game/game_standins_issue6.h"

#include <cstring>

#include "game/game_state.h"

// Sparks sit on the orb; the effect pools do nothing else yet.
void spawn_title_spark(game_state* g, title_spark* s) {
  s->x = g->x;
  s->y = g->y;
  s->active = 1;
  // Pre-increment makes the first spark's serial 1, and each later spark gets the next value.
  s->serial = ++g->tsh_serial;
}
void warp_stars_tick(game_state* g, float speed, float) { g->warp_speed = speed; }
void fx_timers_tick(game_state*, float) {}
void show_title_card(game_state* g, const char* title, const char*, uint32_t hold) {
  std::memset(&g->title_card, 0, sizeof g->title_card);
  g->title_card.active = 1;
  g->title_card.hold = hold;
  // At most sizeof text - 1 bytes are copied, and the memset left the rest zero, so the text
  // always ends in a zero byte. The subtitle is ignored.
  for (uint32_t i = 0; i + 1 < sizeof g->title_card.text && title[i]; i++) g->title_card.text[i] = (u8)title[i];
}

uint32_t item_max_level(uint32_t id) {
  // Ids above 20 cap at 0, ids 0 to 7 at 8, and ids 8 to 20 at 5.
  if (id > 20) return 0;
  if (id < 8) return 8;
  return 5;
}
// Weapons take the first empty slot; nothing of their stats is filled yet.
void set_weapon_level(game_state* g, uint32_t id, uint32_t level) {
  // Levels above 8 become 8 before any slot is touched.
  if (level > 8) level = 8;
  // A slot that already holds this id is updated first, so a repeat call changes the level instead
  // of taking a second slot. With no match and no free slot, the call does nothing.
  for (weapon_slot& w : g->weapon_slot)
    if (w.id == (int32_t)id) {
      w.level = level;
      return;
    }
  for (weapon_slot& w : g->weapon_slot)
    if (w.id < 0) {
      std::memset(&w, 0, sizeof w);
      w.id = (int32_t)id;
      w.level = level;
      w.side = 1;
      return;
    }
}
void add_weapon(game_state* g, uint32_t id, uint32_t level) { set_weapon_level(g, id, level); }
void set_passive_level(game_state* g, uint32_t id, uint32_t level) {
  uint32_t cap = item_max_level(id);
  // Out-of-range levels, 0 included, become the cap. Id 3 with level 12 gets 8, id 10 with level 0
  // gets 5, and any id above 20 gets 0.
  if (level < 1 || level > cap) level = cap;
  for (passive_slot& p : g->passive_slot)
    if (p.id == (int32_t)id) {
      p.level = level;
      return;
    }
  for (passive_slot& p : g->passive_slot)
    if (p.id < 0) {
      p.id = (int32_t)id;
      p.level = level;
      return;
    }
}
void evolve_weapon(game_state* g, uint32_t slot) {
  // Out-of-range slots, empty slots and slots already evolved return early, so evolutions grows at
  // most once per slot.
  if (slot >= 6 || g->weapon_slot[slot].id < 0 || g->weapon_slot[slot].evolved) return;
  g->weapon_slot[slot].evolved = 1;
  g->weapon_slot[slot].level = 8;
  g->evolutions++;
}
void recompute_stats(game_state* g) {
  g->hp_max = 100.0f;
  g->greed = 1.0f;
}

// The path runs along the x axis, so tick 100 gives (100, 0).
void stress_path_point(int32_t tick, float* x, float* y) {
  *x = (float)tick;
  *y = 0.0f;
}

// No enemy is placed yet.
int32_t enemy_spawn(game_state*, uint32_t, float, float) { return -1; }
void enemy_make_elite(game_state*, uint32_t) {}
void enemy_make_boss(game_state*, uint32_t) {}
uint32_t enemy_pick_type(game_state*, uint32_t, const int32_t*) { return 1; }
uint32_t night_phase(float seconds) {
  // Each threshold passed adds one, so 300 s gives 1 and 720 s gives 3. The result is always 0 to
  // 3.
  return (seconds >= 240.0f) + (seconds >= 480.0f) + (seconds >= 720.0f);
}
int32_t bestiary_count() { return 32; }

// Motes fill the first free slot; beyond the pool they are lost.
void spawn_mote(game_state* g, uint32_t value, float x, float y) {
  // An entry counts as free when its value is 0. With all 400 taken, nothing is written and
  // motes_n is unchanged.
  for (int i = 0; i < 400; i++) {
    mote& m = g->mote[i];
    if (m.value != 0) continue;
    std::memset(&m, 0, sizeof m);
    m.x = x;
    m.y = y;
    m.value = value;
    g->motes_n++;
    return;
  }
}
