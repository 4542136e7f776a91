/*
 * Draws the polygon bodies enemies get in the backdrop looks 1 to 3. draw_enemy_shape turns away
 * ids it does not shape and culls bodies off the raster. It then builds a shape_ctx from the stage
 * palette, with position, size, heading and fade, and hands it to draw_body. draw_body picks a
 * figure per numeric id from the unit-frame vertex lists and the shape primitives. Every primitive
 * maps unit coordinates through to_screen and scales its alpha by the fade. A nonzero return tells
 * draw_enemy_details to skip its own kind marks and crowns; enemy_shape_colour also tints the
 * sprite rim in enemy_draw_colour.
 */
#include "render/enemy_shapes.h"

#include <cmath>
#include <cstdint>

#include "game/enemies.h"
#include "game/root_creatures.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "render/backdrops.h"
#include "render/enemy_colours.h"
#include "render/enemy_painters.h"
#include "render/polygon_fill.h"

namespace {

// Used for the octagon and pentagon angle steps.
constexpr f32 TWO_PI = 6.28318530718f;

// Unit-frame vertex lists, x forward and y to the right.
const f32 A1[] = {-0.69f, -0.67f, 0.1f, -0.33f, -0.04f, 0.59f, -0.75f, 0.2f};
// Each list holds (u, v) pairs; a list must hold 3 to POLYGON_MAX_VERTICES pairs, or shape_polygon
// draws nothing.
const f32 A2[] = {0.14f, -0.5f, 0.72f, -0.11f, 0.54f, 0.76f, 0.04f, 0.52f};
const f32 B1[] = {-0.65f, -0.55f, 0.65f, -0.55f, 0.75f, 0.5f, -0.75f, 0.5f};
const f32 B2[] = {0.0f, -0.9f, 0.84f, 0.0f, 0.0f, 0.9f, -0.84f, 0.0f};
const f32 C1[] = {0.9f, 0.0f, -0.63f, -0.58f, -0.3f, 0.0f};
const f32 C2[] = {0.9f, 0.0f, -0.3f, 0.0f, -0.63f, 0.58f};
const f32 D1[] = {-0.66f, -0.05f, 0.66f, -0.05f, 0.49f, 0.54f, -0.49f, 0.54f};
const f32 H1[] = {-0.62f, -0.63f, 0.62f, -0.63f, 0.76f, 0.2f, 0.32f, 0.75f, -0.32f, 0.75f, -0.76f, 0.2f};
const f32 P1[] = {-0.66f, -0.45f, 0.1f, -0.72f, 0.7f, -0.24f, 0.43f, 0.63f, -0.41f, 0.73f};
const f32 Q2[] = {0.0f, -0.85f, 0.69f, 0.0f, 0.0f, 0.85f, -0.69f, 0.0f};
const f32 T6a[] = {-0.7f, -0.57f, 0.0f, -0.13f, 0.7f, -0.57f};
const f32 T6b[] = {-0.7f, 0.57f, 0.0f, 0.13f, 0.7f, 0.57f};
const f32 Q16a[] = {-0.08f, -0.85f, -0.72f, -0.18f, -0.56f, 0.57f, -0.08f, 0.88f};
const f32 Q16b[] = {0.1f, -0.85f, 0.72f, -0.18f, 0.56f, 0.57f, 0.1f, 0.88f};
const f32 P20[] = {0.19f, -0.78f, 0.71f, -0.38f, 0.86f, 0.0f, 0.71f, 0.38f, 0.19f, 0.78f};
const f32 P22[] = {-0.26f, -0.21f, 0.26f, -0.21f, 0.34f, 0.22f, 0.0f, 0.65f, -0.34f, 0.22f};
const f32 T23[] = {-0.74f, -0.17f, -0.32f, -0.68f, -0.33f, 0.65f};
const f32 H25[] = {0.65f, 0.0f, 0.22f, -0.76f, -0.55f, -0.63f, -0.83f, 0.0f, -0.55f, 0.63f, 0.22f, 0.76f};
const f32 Q26a[] = {-0.78f, -0.26f, -0.17f, -0.68f, -0.11f, 0.67f, -0.72f, 0.28f};
const f32 Q26b[] = {0.13f, -0.67f, 0.76f, -0.26f, 0.72f, 0.28f, 0.17f, 0.68f};
const f32 H28[] = {-0.35f, -0.7f, 0.35f, -0.7f, 0.62f, -0.21f, 0.78f, 0.45f, -0.78f, 0.45f, -0.62f, -0.21f};
const f32 O29[] = {-0.36f, -0.8f, 0.36f, -0.8f, 0.66f, -0.12f, 0.73f, 0.42f,
                   0.3f,   0.8f,  -0.3f, 0.8f,  -0.73f, 0.42f, -0.66f, -0.12f};
const f32 P31a[] = {-0.79f, -0.18f, -0.57f, -0.64f, -0.12f, -0.74f, 0.16f, -0.19f, -0.23f, 0.12f};
const f32 P31b[] = {-0.16f, 0.19f, 0.23f, -0.12f, 0.79f, 0.18f, 0.57f, 0.64f, 0.12f, 0.74f};
const f32 Q33[] = {-0.18f, -0.59f, 0.18f, -0.59f, 0.34f, 0.76f, -0.34f, 0.76f};

// Counts pairs in a true array: 8 floats give 4 vertices. It cannot work through a pointer.
#define N_OF(list) ((i32)(sizeof(list) / sizeof(f32) / 2))

// An alpha by look: looks 1 and 2, else look 3.
i32 by3(const shape_ctx* c, i32 a12, i32 a3) { return c->look == 3 ? a3 : a12; }

// Rotates (u, v) by the heading, then scales and offsets it. With size 10 and heading (1, 0),
// (0.5, -0.2) lands at (x + 5, y - 2); with heading (0, 1), forward (1, 0) lands at (x, y + 10).
void to_screen(const shape_ctx* c, f32 u, f32 v, f32* x, f32* y) {
  *x = c->x + (u * c->cos - v * c->sin) * c->size;
  *y = c->y + (u * c->sin + v * c->cos) * c->size;
}

// Alpha 220 at fade 0.5 gives 110; fade 0 gives 0, which shape_stroke skips.
i32 faded(const shape_ctx* c, i32 alpha) { return (i32)std::floor((f32)alpha * c->fade); }

// Used by id 18, with a bar, and by id 21, with two dots.
void crescent_body(const shape_ctx* c, bool extras) {
  if (c->look == 2) {
    shape_polygon(c, A1, N_OF(A1), c->main, 220);
    shape_polygon(c, A2, N_OF(A2), c->accent, 210);
  } else {
    shape_arc(c, c->main, 235, -0.14f, -0.13f, 0.55f, 0.68f, -2.9f, 0.6f);
    shape_arc(c, c->accent, by3(c, 215, 160), 0.14f, 0.13f, 0.55f, 0.68f, 0.24f, 3.6f);
  }
  if (extras) {
    shape_point(c, 1, -0.22f, -0.22f);
    shape_point(c, 1, 0.21f, -0.1f);
  } else {
    shape_stroke(c, c->dot, 235, -0.28f, -0.07f, 0.28f, 0.07f, 1.1f);
  }
}

void shield_body(const shape_ctx* c, bool extras) {
  // Look 2 uses the diamond, other looks the slab; look 3 keeps a thicker inset and drops the
  // accent bars.
  if (c->look == 2) shape_polygon_inset(c, B2, N_OF(B2), 0.66f);
  else shape_polygon_inset(c, B1, N_OF(B1), c->look == 3 ? 0.83f : 0.66f);
  if (c->look != 3) {
    shape_stroke(c, c->accent, 185, -0.26f, -0.48f, -0.26f, 0.45f, 1.1f);
    shape_stroke(c, c->accent, 185, 0.26f, -0.48f, 0.26f, 0.45f, 1.1f);
  }
  if (extras) {
    shape_stroke(c, c->main, 180, -0.55f, 0.13f, 0.55f, 0.13f, 1.3f);
    shape_octagon(c, c->accent, 200, 0.0f, -0.12f, 0.18f, 0.22f);
  } else {
    shape_point(c, 1, 0.0f, 0.0f);
  }
}

void arrow_body(const shape_ctx* c, bool extras) {
  shape_polygon(c, C1, N_OF(C1), c->main, 235);
  if (c->look == 2) shape_polygon(c, C2, N_OF(C2), c->accent, 200);
  else shape_polygon(c, C2, N_OF(C2), c->main, by3(c, 200, 145));
  if (extras) shape_stroke(c, c->accent, 225, -0.61f, 0.57f, -0.86f, 0.22f, 1.2f);
  shape_point(c, 1, 0.31f, 0.0f);
}

void crown_body(const shape_ctx* c, bool extras) {
  shape_polygon_inset(c, D1, N_OF(D1), c->look == 3 ? 0.8f : 0.65f);
  for (i32 k = -1; k <= 1; k++) {
    f32 x = 0.45f * (f32)k, tip = k == 0 ? -0.8f : -0.61f;
    const f32 spike[6] = {x - 0.19f, -0.02f, x, tip, x + 0.19f, -0.02f};
    // Spikes at u = -0.45, 0 and 0.45; the middle one reaches higher, and with extras it takes the
    // dot colour.
    shape_polygon(c, spike, 3, k == 0 && extras ? c->dot : c->main, by3(c, 220, 160));
  }
  shape_stroke(c, c->dot, 235, -0.22f, 0.2f, 0.22f, 0.2f, extras ? 2.0f : 1.1f);
}

void wings_body(const shape_ctx* c, u32 serial, f32 time) {
  // Look 2 holds the wings open at 0.88; other looks flap between 0.75 and 0.89 at 11 rad/s,
  // offset per serial.
  f32 w = c->look == 2 ? 0.88f : 0.75f + 0.14f * std::fabs(fast_sin((f32)serial + 11.0f * time));
  const f32 left[8] = {-0.07f, -0.37f, -w, -0.53f, -0.58f, 0.39f, -0.08f, 0.57f};
  const f32 right[8] = {0.07f, -0.37f, w, -0.53f, 0.58f, 0.39f, 0.08f, 0.57f};
  shape_polygon(c, left, 4, c->main, by3(c, 215, 140));
  shape_polygon(c, right, 4, c->look == 2 ? c->accent : c->main, by3(c, 230, 200));
  shape_stroke(c, c->dot, 235, 0.0f, -0.42f, 0.0f, 0.62f, 1.1f);
}

void tiers_body(const shape_ctx* c) {
  for (i32 i = 0; i < 3; i++) {
    // Three tiers, 0.78, 0.63 and 0.48 wide, centred at v 0.5, 0.08 and -0.34; the middle one
    // takes the accent colour.
    f32 w = 0.78f - 0.15f * (f32)i, m = 0.5f - 0.42f * (f32)i;
    const f32 tier[12] = {-w, m - 0.08f, -0.65f * w, m - 0.25f, 0.65f * w, m - 0.25f,
                          w,  m - 0.08f, 0.84f * w,  m + 0.13f, -0.84f * w, m + 0.13f};
    shape_polygon(c, tier, 6, i == 1 ? c->accent : c->main, by3(c, 210, 150));
    if (c->look == 2) shape_stroke(c, c->dot, 170, -0.6f * w, m - 0.21f, 0.3f * w, m - 0.21f, 1.0f);
  }
  shape_point(c, 1, 0.0f, -0.52f);
}

// 1 while a GULLET's record says it is feeding or fed during a run.
i32 gullet_mouth_open(const game_state* g, const enemy_slot* e) {
  // Outside a run the mouth is always closed.
  if (g->screen != SCREEN_RUN) return 0;
  uintptr_t first = (uintptr_t)&g->enemy_slot[0], at = (uintptr_t)e;
  // A slot record lying outside the state's array, as a portrait's may, has no extension and
  // counts as closed.
  if (at < first || at >= first + sizeof g->enemy_slot) return 0;
  u32 slot = (u32)((at - first) / sizeof(enemy_slot));
  // The query only reads the record.
  const enemy_ext* x = root_ext_get(const_cast<game_state*>(g), slot);
  // A null extension counts as closed.
  return x && (x->root.orch_phase == ROOT_FEEDING || x->root.orch_phase == ROOT_FED) ? 1 : 0;
}

// Ids 0, 9, 10, 13 and those outside the table never reach this switch; an id with no case draws
// nothing.
void draw_body(const shape_ctx* c, const game_state* g, const enemy_slot* e, f32 time) {
  switch (e->type) {
    // Ids 1 and 7 share the hull; id 7 gets two eyes, id 1 one.
    case 1:
    case 7:
      if (c->look == 2) {
        shape_polygon_inset(c, P1, N_OF(P1), 0.64f);
      } else {
        shape_polygon_inset(c, H1, N_OF(H1), c->look == 3 ? 0.82f : 0.62f);
        if (c->look == 3) {
          shape_stroke(c, c->inner, 255, -0.18f, -0.73f, -0.18f, 0.78f, 2.2f);
          shape_stroke(c, c->inner, 255, 0.21f, -0.73f, 0.21f, 0.78f, 1.6f);
        }
      }
      if (e->type == 7) {
        shape_point(c, 1, -0.22f, -0.15f);
        shape_point(c, 1, 0.22f, -0.15f);
      } else {
        shape_point(c, 1, 0.0f, -0.13f);
      }
      break;
    case 2:
      shape_polygon(c, Q2, N_OF(Q2), c->main, 220);
      shape_point(c, 1, 0.0f, 0.0f);
      break;
    case 3: shield_body(c, false); break;
    case 8: shield_body(c, true); break;
    case 4:
    case 5:
    case 24: arrow_body(c, false); break;
    case 15:
    case 19:
    case 30: arrow_body(c, true); break;
    case 6:
      shape_polygon(c, T6a, 3, c->main, 210);
      shape_polygon(c, T6b, 3, c->main, 210);
      shape_point(c, 1, 0.0f, 0.0f);
      break;
    case 11: crown_body(c, false); break;
    case 12: crown_body(c, true); break;
    case 14: wings_body(c, e->serial, time); break;
    case 16:
      shape_polygon(c, Q16a, 4, c->main, by3(c, 195, 130));
      shape_polygon(c, Q16b, 4, c->accent, c->look == 2 ? 220 : 165);
      if (c->look == 1) {
        shape_stroke(c, c->inner, 230, -0.49f, -0.12f, -0.15f, 0.22f, 1.0f);
        shape_stroke(c, c->inner, 230, 0.49f, -0.12f, 0.15f, 0.22f, 1.0f);
      }
      shape_point(c, 1, 0.0f, -0.13f);
      break;
    case 17: tiers_body(c); break;
    case 18: crescent_body(c, false); break;
    case 21:
      // While fading, id 21 draws no body, yet the caller still returns 1, so it gets no kind
      // marks either.
      if (!(e->flags & EF_FADE)) crescent_body(c, true);
      break;
    case 20:
      shape_polygon_inset(c, P20, N_OF(P20), 0.66f);
      shape_arc(c, c->accent, by3(c, 200, 130), -0.07f, 0.0f, 0.61f, 0.58f, 1.8f, 4.48f);
      shape_point(c, 1, 0.11f, 0.0f);
      break;
    case 22:
      shape_polygon_inset(c, P22, N_OF(P22), 0.58f);
      // s takes -1 and 1, mirroring each limb about v.
      for (f32 s = -1.0f; s <= 1.0f; s += 2.0f) {
        shape_stroke(c, c->main, 240, 0.16f * s, -0.17f, 0.58f * s, -0.73f, 2.3f);
        shape_stroke(c, c->accent, 230, 0.58f * s, -0.73f, 0.73f * s, -0.54f, 1.5f);
        shape_stroke(c, c->dot, 225, 0.36f * s, -0.42f, 0.31f * s, -0.85f, 1.4f);
        if (c->look != 3) shape_stroke(c, c->main, 235, 0.45f * s, -0.55f, 0.76f * s, -0.69f, 1.2f);
        shape_point(c, 1, 0.12f * s, 0.0f);
      }
      break;
    case 23:
      shape_octagon(c, c->main, 225, 0.0f, 0.0f, 0.87f, 0.87f);
      shape_octagon(c, c->inner, 255, 0.21f, -0.1f, 0.75f, 0.75f);
      if (c->look == 2) shape_polygon(c, T23, 3, c->accent, 210);
      else shape_arc(c, c->accent, 190, -0.05f, 0.06f, 0.57f, 0.6f, 1.6f, 4.0f);
      shape_point(c, 2, -0.31f, 0.06f);
      break;
    case 25:
      shape_polygon_inset(c, H25, N_OF(H25), c->look == 2 ? 0.55f : 0.74f);
      if (c->look != 3) {
        shape_stroke(c, c->accent, 190, 0.61f, 0.0f, -0.56f, -0.49f, 1.0f);
        shape_stroke(c, c->accent, 190, 0.61f, 0.0f, -0.56f, 0.49f, 1.0f);
      }
      shape_point(c, 1, 0.0f, 0.0f);
      break;
    case 26:
      shape_polygon(c, Q26a, 4, c->main, by3(c, 225, 160));
      shape_polygon(c, Q26b, 4, c->accent, c->look == 2 ? 225 : 180);
      shape_point(c, 1, -0.19f, 0.0f);
      shape_point(c, 1, 0.19f, 0.0f);
      break;
    case 27:
      for (i32 i = 0; i < 5; i++) {
        // Five octagons at radius 0.57, starting straight up (-90 degrees); the odd ones take the
        // accent colour.
        f32 a = (f32)i * TWO_PI / 5.0f - TWO_PI / 4.0f;
        shape_octagon(c, i % 2 ? c->accent : c->main, by3(c, 210, 140), 0.57f * fast_cos(a), 0.57f * fast_sin(a), 0.28f,
                      0.28f);
      }
      shape_octagon(c, c->inner, 255, 0.0f, 0.0f, 0.42f, 0.42f);
      shape_arc(c, c->dot, 215, 0.0f, 0.0f, 0.23f, 0.25f, 0.1f, 5.5f);
      break;
    case 28:
      shape_polygon_inset(c, H28, N_OF(H28), c->look == 3 ? 0.84f : 0.7f);
      shape_stroke(c, c->accent, 235, -0.81f, 0.44f, 0.81f, 0.44f, 2.0f);
      shape_stroke(c, c->dot, 220, 0.0f, -0.22f, 0.0f, 0.56f, 1.4f);
      shape_octagon(c, c->dot, 240, 0.0f, 0.66f, 0.14f, 0.13f);
      break;
    case 29: {
      // An open mouth widens by 0.05 and thickens the lip from 1.5 to 2.1.
      i32 m = gullet_mouth_open(g, e);
      shape_polygon_inset(c, O29, N_OF(O29), c->look == 2 ? 0.62f : 0.77f);
      shape_octagon(c, c->accent, by3(c, 195, 115), 0.0f, 0.33f, 0.42f + 0.05f * (f32)m, 0.3f);
      shape_stroke(c, c->dot, 235, -0.39f, -0.25f, 0.39f, -0.25f, m ? 2.1f : 1.5f);
      // At a coarse level the small tooth stroke is left out.
      if (c->look == 1 && !c->coarse) shape_stroke(c, c->main, 220, -0.17f, -0.23f, -0.17f, -0.05f, 1.0f);
      break;
    }
    case 31:
      shape_polygon(c, P31a, 5, c->main, by3(c, 220, 160));
      shape_polygon(c, P31b, 5, c->accent, c->look == 2 ? 220 : 185);
      shape_stroke(c, c->dot, 240, -0.13f, 0.13f, 0.13f, -0.13f, 1.6f);
      break;
    case 32: {
      f32 w = c->look == 2 ? 2.2f : 1.6f;
      shape_stroke(c, c->main, 225, -0.65f, -0.65f, 0.65f, 0.65f, w);
      shape_stroke(c, c->main, 225, -0.65f, 0.65f, 0.65f, -0.65f, w);
      shape_octagon(c, c->dot, 240, 0.0f, 0.0f, 0.22f, 0.22f);
      break;
    }
    case 33:
      shape_polygon_inset(c, Q33, N_OF(Q33), 0.5f);
      for (f32 s = -1.0f; s <= 1.0f; s += 2.0f) {
        shape_stroke(c, c->main, 225, 0.16f * s, 0.48f, 0.66f * s, -0.43f, c->look == 2 ? 3.4f : 2.6f);
        shape_stroke(c, c->accent, 230, 0.66f * s, -0.43f, 0.3f * s, -0.83f, 2.2f);
        if (c->look != 3) shape_stroke(c, c->accent, 200, 0.39f * s, 0.04f, 0.78f * s, -0.06f, 1.6f);
        shape_octagon(c, c->accent, 220, 0.56f * s, -0.28f, 0.12f, 0.17f);
        shape_point(c, 1, 0.13f * s, 0.01f);
      }
      break;
    default: break;
  }
}

// These ids turn to a heading; every other id keeps cos 1 and sin 0.
bool rotated(u32 id) {
  return id == 4 || id == 5 || id == 15 || id == 19 || id == 20 || id == 24 || id == 25 || id == 30;
}

// Unit (x, y), or false when it is too short to give a direction.
bool unit(f32 x, f32 y, f32 min_len, f32* ux, f32* uy) {
  f32 len = std::sqrt(x * x + y * y);
  // Infinite or NaN lengths are rejected as well as short ones.
  if (!(len > min_len) || !std::isfinite(len)) return false;
  *ux = x / len;
  *uy = y / len;
  return true;
}

}  // namespace

void shape_polygon(const shape_ctx* c, const f32* vertices, i32 n, u32 colour, i32 alpha) {
  // The guard keeps pts within its bounds.
  if (n < 3 || n > POLYGON_MAX_VERTICES) return;
  f32 pts[2 * POLYGON_MAX_VERTICES];
  for (i32 i = 0; i < n; i++) to_screen(c, vertices[2 * i], vertices[2 * i + 1], &pts[2 * i], &pts[2 * i + 1]);
  fill_polygon_checked(pts, n, colour, faded(c, alpha));
}

void shape_polygon_inset(const shape_ctx* c, const f32* vertices, i32 n, f32 scale) {
  if (n < 3 || n > POLYGON_MAX_VERTICES) return;
  // The outer hull is drawn in the main colour, at alpha 180 in look 3 and 225 otherwise. The
  // inner copy is scaled about the body centre and drawn opaque: at scale 0.66, (0.75, 0.5)
  // becomes (0.495, 0.33).
  shape_polygon(c, vertices, n, c->main, c->look == 3 ? 180 : 225);
  f32 inner[2 * POLYGON_MAX_VERTICES];
  for (i32 i = 0; i < 2 * n; i++) inner[i] = vertices[i] * scale;
  shape_polygon(c, inner, n, c->inner, 255);
}

void shape_stroke(const shape_ctx* c, u32 colour, i32 alpha, f32 ua, f32 va, f32 ub, f32 vb, f32 width) {
  f32 x0, y0, x1, y1;
  to_screen(c, ua, va, &x0, &y0);
  to_screen(c, ub, vb, &x1, &y1);
  i32 a = faded(c, alpha);
  // A fully faded segment is skipped.
  if (a > 0) thick_line(colour, a, x0, y0, x1, y1, width);
}

void shape_arc(const shape_ctx* c, u32 colour, i32 alpha, f32 cu, f32 cv, f32 ru, f32 rv, f32 a0, f32 a1) {
  // The arc is cut into 6 chords at a coarse level, 10 otherwise, from a0 to a1, each drawn
  // through shape_stroke so the fade applies; the width depends only on the look.
  i32 n = c->coarse ? 6 : 10;
  f32 w = c->look == 2 ? 1.5f : 1.1f;
  f32 pu = cu + fast_cos(a0) * ru, pv = cv + fast_sin(a0) * rv;
  for (i32 i = 1; i <= n; i++) {
    f32 a = a0 + (f32)i * (a1 - a0) / (f32)n;
    f32 qu = cu + fast_cos(a) * ru, qv = cv + fast_sin(a) * rv;
    shape_stroke(c, colour, alpha, pu, pv, qu, qv, w);
    pu = qu;
    pv = qv;
  }
}

void shape_octagon(const shape_ctx* c, u32 colour, i32 alpha, f32 cu, f32 cv, f32 ru, f32 rv) {
  f32 pts[16];
  for (i32 i = 0; i < 8; i++) {
    // Vertices sit half a step (22.5 degrees) off the axes, so flat sides face them.
    f32 a = ((f32)i + 0.5f) * TWO_PI / 8.0f;
    pts[2 * i] = cu + fast_cos(a) * ru;
    pts[2 * i + 1] = cv + fast_sin(a) * rv;
  }
  shape_polygon(c, pts, 8, colour, alpha);
}

void shape_point(const shape_ctx* c, i32 radius, f32 u, f32 v) {
  f32 x, y;
  to_screen(c, u, v, &x, &y);
  // Dots always use the dot colour at 0.95 times the fade, and their radius is in pixels, not
  // scaled by size.
  stamp(radius, c->dot, x, y, c->fade * 0.95f);
}

u32 enemy_shape_colour(u32 night, u32 id, u32 colour) {
  // Look 0, ids 9, 10 and 13, and ids outside the table keep the colour passed in; a night of 5 or
  // more reads palette 0.
  if (backdrop_variant() == 0 || id == 9 || id == 10 || id == 13 || id >= ENEMY_IDS) return colour;
  const u32* p = backdrop_palette((i32)(night < 5u ? night : 0u));
  switch (id) {
    case 3: case 8: case 17: case 20: case 25: case 31: return p[5];
    case 2: case 4: case 14: case 19: case 24: case 29: return p[4];
    // All other ids are mixed 35% of the way from p[4] toward p[5].
    default: return color_lerp(p[4], p[5], 0.35f);
  }
}

u32 enemy_shape_main(const game_state* g, const enemy_slot* e) {
  u32 c = enemy_shape_colour(g->stage, e->type, enemy_base_colour(e->type));
  // The same tint order as enemy_draw_colour: stasis, then the hit flash.
  if (g->screen == SCREEN_RUN && g->stasis > 0.0f) c = color_lerp(c, 0xC8F4FF, 0.6f);
  if (e->hit_flash > 0.0f) c = color_lerp(c, 0xFFFFFF, 0.7f);
  return c;
}

shape_ctx enemy_shape_ctx(const game_state* g, const enemy_slot* e, i32 coarse, f32 x, f32 y, f32 r) {
  shape_ctx c = {};
  c.x = x;
  c.y = y;
  // The body is drawn at 94% of the radius.
  c.size = r * 0.94f;
  c.cos = 1.0f;
  c.sin = 0.0f;
  c.look = backdrop_variant();
  c.coarse = coarse;
  c.main = enemy_shape_main(g, e);
  const u32* p = backdrop_palette((i32)(g->stage < 5u ? g->stage : 0u));
  c.accent = p[5];
  c.dot = p[6];
  c.inner = color_lerp(p[0], p[1], 0.35f);
  // The same fade as enemy_fade, but clamped above at 1 as well.
  f32 fade = (e->flags & EF_FADE) ? 1.0f - e->aux / 0.6f : 1.0f;
  c.fade = fade > 0.0f ? (fade < 1.0f ? fade : 1.0f) : 0.0f;
  return c;
}

u32 draw_enemy_shape(const game_state* g, const enemy_slot* e, i32 coarse, f32 sx, f32 sy, f32 tx, f32 ty) {
  u32 id = e->type;
  // An answer of 0 sends the caller back to its own marks and crowns.
  if (id >= ENEMY_IDS) return 0;
  i32 look = backdrop_variant();
  if (look == 0 || id == 0 || id == 9 || id == 10 || id == 13) return 0;
  // A restored radius beyond any body of play is drawn at the largest one,
  // so one enemy never fills the screen with its polygons.
  f32 r = e->r > ENEMY_R_DRAWN_MAX ? ENEMY_R_DRAWN_MAX : e->r;
  // A body wholly off the raster or above the HUD rows is not drawn, but still answers 1, so the
  // caller draws no marks for it.
  if (sx + r < 0.0f || sx - r >= (f32)RASTER_W || sy + r < (f32)RASTER_HUD_ROWS || sy - r >= (f32)RASTER_H) return 1;

  shape_ctx c = enemy_shape_ctx(g, e, coarse, sx, sy, r);
  if (rotated(id)) {
    f32 hx = 1.0f, hy = 0.0f;
    // Id 15 in states 1 and 2 and id 25 in any nonzero state face (p0, p1), with +x when that is
    // zero. Id 20 always faces the look point; the others face their velocity above unit speed,
    // else the look point, else +x within 0.25 px.
    bool own = (id == 15 && (e->state == 1 || e->state == 2)) || (id == 25 && e->state != 0);
    if (own) {
      if (!unit(e->p0, e->p1, 0.0f, &hx, &hy)) hx = 1.0f, hy = 0.0f;
    } else if (id == 20 || !unit(e->vx, e->vy, 1.0f, &hx, &hy)) {
      if (!unit(tx - sx, ty - sy, 0.25f, &hx, &hy)) hx = 1.0f, hy = 0.0f;
    }
    c.cos = hx;
    c.sin = hy;
  }
  // The same clock as the painters: the page's ticks on COLLECTION, the run's time elsewhere.
  f32 time = g->screen == SCREEN_COLLECTION ? (f32)g->mode_tick / 60.0f : g->t;
  draw_body(&c, g, e, time);
  return 1;
}
