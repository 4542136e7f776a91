// Stand-ins for game components the screen flow calls that are not built
// yet, with their final signatures; each goes when its component lands.
#pragma once
#include <cstdint>

struct game_state;
struct title_spark;

// Effects.
void spawn_title_spark(game_state* g, title_spark* s);
void warp_stars_tick(game_state* g, float speed, float dt);
void fx_timers_tick(game_state* g, float dt);
void show_title_card(game_state* g, const char* title, const char* subtitle, uint32_t hold);

// Loadout.
uint32_t item_max_level(uint32_t id);
void add_weapon(game_state* g, uint32_t id, uint32_t level);
void set_weapon_level(game_state* g, uint32_t id, uint32_t level);
void set_passive_level(game_state* g, uint32_t id, uint32_t level);
void evolve_weapon(game_state* g, uint32_t slot);
void recompute_stats(game_state* g);

// Floating origin: the scripted path of the test run.
void stress_path_point(int32_t tick, float* x, float* y);

// Enemies, nights and the bestiary.
int32_t enemy_spawn(game_state* g, uint32_t type, float x, float y);
void enemy_make_elite(game_state* g, uint32_t slot);
void enemy_make_boss(game_state* g, uint32_t slot);
uint32_t enemy_pick_type(game_state* g, uint32_t minute, const int32_t caps[4]);
uint32_t night_phase(float seconds);
int32_t bestiary_count();

// XP motes.
void spawn_mote(game_state* g, uint32_t value, float x, float y);
