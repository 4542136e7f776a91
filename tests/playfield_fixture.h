// Playfield scenes for the drawing tests: a hand-built run record, runs
// started through game_init and stepped with scripted buttons, and a frame
// drawn from either.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_state.h"
#include "game/game_step.h"
#include "platform/frame_types.h"
#include "platform/raster.h"
#include "render/playfield.h"
#include "render/render_standins.h"

// A zeroed run record at camera (0, 0) with the player at the screen point
// (320, 260), full health and nothing in the world.
inline void blank_run(game_state* g, u32 night = 0) {
  std::memset(g, 0, sizeof *g);
  g->screen = SCREEN_RUN;
  g->stage = night;
  g->x = 320.0f;
  g->y = 260.0f;
  g->face_x = 1.0f;
  g->hp = g->hp_max = 100.0f;
  g->orb = 0;
  for (weapon_slot& w : g->weapon_slot) w.id = -1;
  g->ev_next = g->ev_ann = 23;
}

inline i32 put_enemy(game_state* g, u32 slot, u32 type, f32 x, f32 y, u32 flags = 0) {
  enemy_slot& e = g->enemy_slot[slot];
  e.type = type;
  e.flags = flags;
  e.serial = slot + 1;
  e.x = x;
  e.y = y;
  e.r = enemy_types[type].r;
  e.hp = e.hp_max = 100.0f;
  return (i32)slot;
}

// The whole frame as draw_playfield leaves it, with its op count.
struct playfield_frame {
  std::vector<u32> px = std::vector<u32>(RASTER_PIXELS, 0u);
  u32 ops = 0;
};

inline screen_cache* test_cache() {
  static screen_cache* c = new screen_cache();
  return c;
}

inline playfield_frame draw_scene(const game_state* g, i32 lod) {
  playfield_frame f;
  raster_ops = 0;
  draw_playfield(g, test_cache(), lod, -1, f.px.data());
  f.ops = raster_ops;
  raster_set_target(nullptr);
  return f;
}

// Steps n ticks holding `held` (the same buttons pressed on the first).
inline void step_ticks(game_state* g, u32 n, u32 held) {
  frame_info info = {};
  for (u32 i = 0; i < n; i++) game_step(g, &info, held | (i == 0 ? held << 16 : 0u));
}

// The benchmark's crowded late night (300 enemies, full mote pool, every
// weapon evolved, the night's boss), stepped `ticks` ticks.
inline void crowded_run(game_state* g, u32 night, u32 ticks) {
  game_init(g, nullptr, START_BENCH | START_NO_SAVE | (night << START_NIGHT_SHIFT));
  step_ticks(g, ticks, 0);
}
