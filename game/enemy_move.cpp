#include "game/enemy_move.h"

#include <cmath>
#include <cstring>

#include "game/enemies.h"
#include "game/enemy_grid.h"
#include "game/game_standins_issue9.h"

spawn_used_list enemy_used_points;
f32 enemy_sep_x[320], enemy_sep_y[320];

void enemy_used_add(f32 x, f32 y) {
  spawn_used_list* u = &enemy_used_points;
  if (u->n < 0) u->n = 0;
  if (u->n >= 64) return;
  u->pt[u->n][0] = x;
  u->pt[u->n][1] = y;
  u->n += 1;
}

static constexpr f32 k_pi = 3.14159265f;

void spawn_point_offscreen(game_state* g, u32 mode, const f32 used[][2], i32 n_used, f32* x, f32* y) {
  f32 hx = g->face_x, hy = g->face_y;
  f32 v2 = g->vx * g->vx + g->vy * g->vy;
  if (v2 > 1.0f) {
    f32 len = std::sqrt(v2);
    hx = g->vx / len;
    hy = g->vy / len;
  }
  if (n_used < 0 || !used) n_used = 0;
  f32 cx = g->x, cy = g->y;
  for (int tries = 0; tries < 8; tries++) {
    f32 u = rng_float(&g->spawn_rng);
    if (mode == 1) {
      f32 a = -k_pi / 3.0f + u * (2.0f * k_pi / 3.0f);
      f32 ca = std::cos(a), sa = std::sin(a);
      f32 rx = hx * ca - hy * sa, ry = hx * sa + hy * ca;
      f32 tx = std::fabs(rx) > 1e-6f ? 352.0f / std::fabs(rx) : 1e30f;
      f32 ty = std::fabs(ry) > 1e-6f ? 252.0f / std::fabs(ry) : 1e30f;
      f32 t = tx < ty ? tx : ty;
      cx = g->x + rx * t;
      cy = g->y + ry * t;
    } else {
      f32 s = u * 2416.0f;
      f32 left = g->x - 352.0f, top = g->y - 252.0f, right = g->x + 352.0f, bottom = g->y + 252.0f;
      if (s < 704.0f) {
        cx = left + s;
        cy = top;
      } else if (s < 1208.0f) {
        cx = right;
        cy = top + (s - 704.0f);
      } else if (s < 1912.0f) {
        cx = right - (s - 1208.0f);
        cy = bottom;
      } else {
        cx = left;
        cy = bottom - (s - 1912.0f);
      }
    }
    bool ok = true;
    for (i32 i = 0; i < n_used && ok; i++) {
      f32 dx = cx - used[i][0], dy = cy - used[i][1];
      if (dx * dx + dy * dy < 400.0f) ok = false;
    }
    if (ok) {
      *x = cx;
      *y = cy;
      return;
    }
  }
  *x = g->x <= cx ? g->x + 352.0f : g->x - 352.0f;
  *y = g->y <= cy ? g->y + 252.0f : g->y - 252.0f;
}

void enemy_move_tick(game_state*, f32) {}
void enemy_recycle_tick(game_state*) {}
u32 enemy_damage(game_state*, u32, i32, f32, f32, f32, f32) { return 0; }
void player_contact_tick(game_state*) {}
void enemy_purge_dead(game_state*) {}
