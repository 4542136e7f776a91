/*
 * Draws the root-kind enemies and their extras from read-only game state. draw_specials_world
 * walks the enemy slots, draws each live root creature as root nodes at its hit circles, links
 * them to the head, adds fruit and a GRAFT's link, and draws the head through draw_special.
 * draw_special first offers the creature to draw_enemy_shape and only falls back to the per-type
 * drawings here when that returns 0. Telegraph markers, the stage-4 twig scatter, collection
 * portraits and an emblem use the same stamp, shade and stamp_line primitives.
 */
#include "render/root_drawing.h"

#include <cmath>

#include "game/enemies.h"
#include "game/root_creatures.h"
#include "platform/font.h"
#include "platform/raster_add.h"
#include "render/backdrops.h"
#include "render/draw_math.h"
#include "render/enemy_shapes.h"

namespace {

constexpr f32 TWO_PI = 6.28318530718f;
constexpr f32 PLAY_TOP = (f32)RASTER_HUD_ROWS, SCREEN_W = (f32)RASTER_W, SCREEN_H = (f32)RASTER_H;
constexpr i32 STAMP_LINE_MAX = 80;
// Twigs sit one per 224-pixel world cell at most, with a fixed offset inside the cell.
constexpr i64 TWIG_CELL = 224;
constexpr u32 TWIG_COLOUR = 0x6B3655;

// Whether the square of half size m round (x, y) touches the play area.
bool near_play_area(f32 x, f32 y, f32 m) {
  // The play area runs from the HUD band's bottom (PLAY_TOP) to the screen's bottom edge.
  return x + m >= 0.0f && x - m < SCREEN_W && y + m >= PLAY_TOP && y - m < SCREEN_H;
}

// Truncates and then clamps to 1..DISC_MAX_RADIUS; callers add 0.5 first to round, so 0.48 * r +
// 0.5 with r = 10 gives 5.
i32 disc_radius(f32 v) { return clampi(floor_to_i32(v), 1, DISC_MAX_RADIUS); }

f32 frac(f32 v) { return v - std::floor(v); }

// On the collection screen, animation follows mode_tick at 60 ticks a second; elsewhere it follows
// the run clock t.
f32 anim_time(const game_state* g) { return g->screen == SCREEN_COLLECTION ? (f32)g->mode_tick / 60.0f : g->t; }

// A creature without an extension record counts as ROOT_IDLE.
u32 phase_of(const enemy_ext* ext) { return ext ? ext->root.orch_phase : ROOT_IDLE; }

// THE FRUITBEARER reaching with its hands rather than swinging its boughs.
bool reaching(const enemy_slot* e, const enemy_ext* ext) {
  // For THE FRUITBEARER, orch_alt 0 is the reaching attack and any other value the bough swing.
  return e->type == EN_FRUITBEARER && ext != nullptr && ext->root.orch_alt == 0;
}

// The simulation's shape queries take a mutable record but only read it.
game_state* query_view(const game_state* g) { return const_cast<game_state*>(g); }

void draw_gullet(const enemy_ext* ext, u32 c, i32 coarse, f32 x, f32 y, f32 r, f32 time) {
  u32 phase = phase_of(ext);
  bool pulsing = phase == ROOT_FEEDING || phase == ROOT_FED;
  // While feeding or fed, the body swells by a factor between 1.0 and 1.3 at 9 radians a second
  // and glows brighter; otherwise it stays at 1.0.
  f32 p = pulsing ? 1.0f + (fast_sin(9.0f * time) + 1.0f) * 0.15f : 1.0f;
  stamp(disc_radius(0.48f * r * p + 0.5f), c, x, y + 0.25f * r, pulsing ? 1.1f : 0.55f);
  stamp_line(1, 0xFFE0D0, x - 0.48f * r, y - 0.3f * r, x + 0.48f * r, y - 0.3f * r, 3.0f, 0.85f);
  if (coarse) return;
  for (i32 j = -1; j <= 1; j++) stamp(1, 0xFFFFFF, x + (f32)j * 0.32f * r, y - 0.08f * r, 0.8f);
}

void draw_runner(const enemy_slot* e, u32 c, f32 x, f32 y, f32 r) {
  f32 speed = std::sqrt(e->vx * e->vx + e->vy * e->vy);
  f32 hx = r, hy = 0.0f;
  // The head points along the velocity; below a speed of 0.5 it faces +x, so a standing RUNNER
  // still has a direction.
  if (speed > 0.5f) {
    hx = r * e->vx / speed;
    hy = r * e->vy / speed;
  }
  stamp(2, 0xFFECE0, x + 0.6f * hx, y + 0.6f * hy, 1.05f);
  f32 bx = x - 0.3f * hx, by = y - 0.3f * hy;
  f32 qx = -0.55f * hy, qy = 0.55f * hx;
  stamp(1, c, bx + qx, by + qy, 0.9f);
  stamp(1, c, bx - qx, by - qy, 0.9f);
}

void draw_graft(u32 c, f32 x, f32 y, f32 r) {
  shade(disc_radius(0.55f * r + 0.5f), 0xFFFFFF, x, y, 0.75f);
  i32 lobe = disc_radius(0.5f * r + 0.5f);
  stamp(lobe, c, x - 0.48f * r, y - 0.42f * r, 0.85f);
  stamp(lobe, c, x + 0.48f * r, y + 0.42f * r, 0.85f);
  stamp(1, 0xFFDEDF, x - 1.0f, y + 1.0f, 1.0f);
  stamp(1, 0xFFDEDF, x + 1.0f, y - 1.0f, 1.0f);
}

void draw_pendulum(u32 c, f32 x, f32 y, f32 r) {
  for (i32 k = 0; k < 4; k++) {
    // The four spokes point at 45, 135, 225 and 315 degrees, from a quarter radius out to 3 px
    // beyond the radius.
    f32 a = (0.25f + 0.5f * (f32)k) * 3.14159265f;
    f32 ux = fast_cos(a), uy = fast_sin(a);
    stamp_line(1, c, x + 0.25f * r * ux, y + 0.25f * r * uy, x + (r + 3.0f) * ux, y + (r + 3.0f) * uy, 3.0f, 0.8f);
  }
  stamp(2, 0xFFE9DF, x, y, 0.9f);
}

void draw_fruitbearer(u32 c, i32 coarse, f32 x, f32 y, f32 r) {
  // s takes the values -1 and +1, mirroring the two boughs about the trunk.
  for (f32 s = -1.0f; s <= 1.0f; s += 2.0f) {
    stamp_line(2, c, x + 0.32f * s * r, y + 0.55f * r, x + 0.8f * s * r, y - 0.75f * r, 4.0f, 0.85f);
    stamp_line(2, 0xFFB2A5, x + 0.8f * s * r, y - 0.75f * r, x + 0.28f * s * r, y - 1.12f * r, 4.0f, 0.75f);
  }
  stamp_line(2, 0xFFD0C0, x, y + 0.6f * r, x, y - 0.85f * r, 4.0f, 0.85f);
  if (coarse) return;
  stamp(1, 0xFFFFFF, x - 4.0f, y - 2.0f, 1.0f);
  stamp(1, 0xFFFFFF, x + 4.0f, y - 2.0f, 1.0f);
}

// The fruit on a hand in the vector looks, upright in the hand's unit frame:
// a heptagon body with its inner copy, a leaf and a stem.
const f32 FRUIT_BODY[] = {0.0f, 0.8f, -0.63f, 0.5f, -0.78f, -0.18f, -0.35f, -0.72f, 0.35f, -0.72f, 0.78f, -0.18f, 0.63f, 0.5f};
const f32 FRUIT_LEAF[] = {0.04f, -0.86f, 0.34f, -1.12f, 0.72f, -1.06f, 0.4f, -0.84f};
constexpr f32 FRUIT_INNER = 0.69f;

// The hands that bear fruit: a PENDULUM's weight, and THE FRUITBEARER's
// circles while it swings its boughs.
bool bears_fruit(const enemy_slot* e, const enemy_ext* ext) {
  return e->type == EN_PENDULUM || (e->type == EN_FRUITBEARER && !reaching(e, ext));
}

void draw_fruit(const game_state* g, const enemy_slot* e, f32 x, f32 y, f32 r) {
  shape_ctx c = enemy_shape_ctx(g, e, 0, x, y, r);
  shape_polygon_inset(&c, FRUIT_BODY, 7, FRUIT_INNER);
  // The leaf is fainter (160 instead of 220) when the context's look is 3.
  shape_polygon(&c, FRUIT_LEAF, 4, c.accent, c.look == 3 ? 160 : 220);
  shape_stroke(&c, c.dot, 235, 0.0f, -0.72f, 0.1f, -1.08f, 1.2f);
}

// A GRAFT's link to the creature it feeds, with a spark running along it.
void draw_graft_link(const game_state* g, const enemy_slot* e, const enemy_ext* ext, u32 c, f32 sx, f32 sy, f32 cam_x,
                     f32 cam_y) {
  if (e->type != EN_GRAFT || ext == nullptr) return;
  u32 link = ext->root.orch_target;
  // orch_target is a slot number counted from 1, so 0 means no link.
  if (link < 1 || link > ENEMY_SLOTS) return;
  const enemy_slot* h = &g->enemy_slot[link - 1];
  // The serial must match, so a slot reused by another creature is never linked.
  if (!enemy_is_live(h) || h->serial != ext->root.target_serial) return;
  f32 px = h->x - cam_x, py = h->y - cam_y;
  stamp_line(1, c, sx, sy, px, py, 12.0f, 0.25f);
  if (g->stasis > 0.0f) return;
  // The spark crosses the link every 1.25 s (f = frac(0.8 t)), and its trail follows 0.06 behind,
  // except at the very start of a crossing where it sits on the spark; in stasis only the link is
  // drawn.
  f32 f = frac(0.8f * g->t);
  f32 ft = f > 0.06f ? f - 0.06f : f;
  stamp(2, 0xFFDFD2, sx + (px - sx) * f, sy + (py - sy) * f, 0.7f);
  stamp(1, c, sx + (px - sx) * ft, sy + (py - sy) * ft, 0.45f);
}

}  // namespace

u32 root_enemy_colour(const game_state* g, const enemy_slot* e) { return enemy_shape_main(g, e); }

void stamp_line(i32 radius, u32 colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 spacing, f32 intensity) {
  f32 dx = x1 - x0, dy = y1 - y0;
  // The number of gaps is floor(length / spacing) + 1, kept within 1..80; a NaN length gives 1.
  f32 count = std::floor(std::sqrt(dx * dx + dy * dy) / spacing) + 1.0f;
  if (!(count >= 1.0f)) count = 1.0f;
  if (count > (f32)STAMP_LINE_MAX) count = (f32)STAMP_LINE_MAX;
  i32 n = (i32)count;
  // Stamps land at both ends and n - 1 points between them: length 30 at spacing 12 gives n = 3,
  // so stamps at 0, 10, 20 and 30.
  for (i32 i = 0; i <= n; i++) stamp(radius, colour, x0 + dx * (f32)i / (f32)n, y0 + dy * (f32)i / (f32)n, intensity);
}

void draw_root_node(u32 colour, i32 bright, f32 x, f32 y, f32 r) {
  // The vector look (a non-zero backdrop variant) draws a softer glow and rim.
  bool vector = backdrop_variant() != 0;
  stamp(disc_radius(1.35f * r + 2.5f), colour, x, y, vector ? 0.9f : 1.25f);
  shade(disc_radius(0.82f * r + 0.5f), 0xFFFFFF, x, y, 0.95f);
  if (!(r >= 1.0f) || !near_play_area(x, y, r + 2.0f)) return;
  // The rim has about one stamp per 2.7 px of circumference, at least 12 and at most 80; r = 10
  // gives floor(62.8 / 2.7) = 23. The rim is skipped for r < 1 (or NaN) and off-screen nodes.
  i32 n = clampi(floor_to_i32(TWO_PI * r / 2.7f), 12, STAMP_LINE_MAX);
  f32 k = bright ? (vector ? 0.5f : 0.8f) : (vector ? 0.3f : 0.45f);
  for (i32 i = 0; i < n; i++) {
    f32 a = (f32)i * TWO_PI / (f32)n;
    stamp(1, colour, x + fast_cos(a) * (r - 0.5f), y + fast_sin(a) * (r - 0.5f), k);
  }
}

void draw_root_node_culled(u32 colour, i32 bright, f32 x, f32 y, f32 r) {
  // The margin 4 + 1.4 r covers the outer glow of radius 1.35 r + 2.5.
  if (near_play_area(x, y, 4.0f + 1.4f * r)) draw_root_node(colour, bright, x, y, r);
}

void draw_special(const game_state* g, const enemy_slot* e, const enemy_ext* ext, i32 coarse, f32 x, f32 y) {
  f32 tx = g->x - (f32)g->cam_x, ty = g->y - (f32)g->cam_y;
  // (tx, ty) is the player's screen position; a non-zero return means the shape drawer has already
  // drawn this creature.
  if (draw_enemy_shape(g, e, coarse, x, y, tx, ty) != 0) return;
  u32 c = root_enemy_colour(g, e);
  f32 r = e->r;
  switch (e->type) {
    case EN_GULLET: draw_gullet(ext, c, coarse, x, y, r, anim_time(g)); break;
    case EN_RUNNER: draw_runner(e, c, x, y, r); break;
    case EN_GRAFT: draw_graft(c, x, y, r); break;
    case EN_PENDULUM: draw_pendulum(c, x, y, r); break;
    case EN_FRUITBEARER: draw_fruitbearer(c, coarse, x, y, r); break;
    default: break;
  }
}

void draw_specials_world(const game_state* g, i32 coarse, f32 cam_x, f32 cam_y) {
  collision_circle circles[ROOT_CIRCLES_MAX];
  for (u32 slot = 0; slot < ENEMY_SLOTS; slot++) {
    const enemy_slot* e = &g->enemy_slot[slot];
    if (!root_is_kind(e->type) || (e->flags & EF_DEAD)) continue;
    const enemy_ext* ext = root_ext_get(query_view(g), slot);
    u32 c = root_enemy_colour(g, e);
    i32 n = root_hit_circles(query_view(g), slot, circles, ROOT_CIRCLES_MAX);
    f32 sx = e->x - cam_x, sy = e->y - cam_y;
    draw_graft_link(g, e, ext, c, sx, sy, cam_x, cam_y);
    // Circle 0 is the head's circle; faint lines join it to every other circle, except for RUNNERs
    // and a reaching FRUITBEARER.
    if (n > 1 && e->type != EN_RUNNER && !reaching(e, ext))
      for (i32 k = 1; k < n; k++) stamp_line(1, c, sx, sy, circles[k].x - cam_x, circles[k].y - cam_y, 12.0f, 0.22f);
    bool fruit = backdrop_variant() != 0 && bears_fruit(e, ext);
    // Circles are drawn from last to first, so the head's node lies on top; fruit is hung only on
    // circles after the head, and only in the vector look.
    for (i32 k = n - 1; k >= 0; k--) {
      f32 cx = circles[k].x - cam_x, cy = circles[k].y - cam_y, cr = circles[k].r;
      if (!near_play_area(cx, cy, 1.4f * cr + 4.0f)) continue;
      draw_root_node(c, (i32)circles[k].hurts, cx, cy, cr);
      if (fruit && k > 0) draw_fruit(g, e, cx, cy, cr);
    }
    if (near_play_area(sx, sy, 1.4f * e->r + 4.0f)) draw_special(g, e, ext, coarse, sx, sy);
  }
}

void draw_special_telegraphs(const game_state* g, f32 cam_x, f32 cam_y) {
  bool still = g->stasis > 0.0f;
  u32 colour = still ? 0xB3DCE8u : 0xFF596Du;
  // In stasis the markers are pale and steady; otherwise they are red, with an intensity pulsing
  // between 1.0 and 1.2.
  f32 k = still ? 1.0f : 1.1f + 0.1f * fast_sin(12.0f * g->t);
  collision_circle circles[64];
  for (u32 slot = 0; slot < ENEMY_SLOTS; slot++) {
    const enemy_slot* e = &g->enemy_slot[slot];
    if (!root_is_kind(e->type) || (e->flags & EF_DEAD)) continue;
    const enemy_ext* ext = root_ext_get(query_view(g), slot);
    u32 phase = phase_of(ext);
    if (ext == nullptr || (phase != ROOT_WINDUP && phase != ROOT_SWING)) continue;
    i32 n = root_swing_circles(query_view(g), slot, circles, 64);
    bool reach = reaching(e, ext);
    // Swing circles come in groups of m, the whole list for a PENDULUM and half of it otherwise.
    i32 m = e->type == EN_PENDULUM ? n : n >> 1;
    for (i32 i = 0; i < n; i++) {
      f32 cx = circles[i].x - cam_x, cy = circles[i].y - cam_y, r = circles[i].r;
      if (!near_play_area(cx, cy, r + 3.0f)) continue;
      f32 dx = circles[i].x - e->x, dy = circles[i].y - e->y;
      f32 len = std::sqrt(dx * dx + dy * dy);
      // A circle at the creature's centre, or a NaN distance, falls back to the +x direction.
      if (len < 0.01f || !(len == len)) {
        dx = 1.0f;
        dy = 0.0f;
      } else {
        dx /= len;
        dy /= len;
      }
      f32 qx = -dy, qy = dx;
      if (reach) {
        stamp(2, colour, cx, cy, k);
        stamp(2, colour, cx + r * qx, cy + r * qy, k);
        stamp(2, colour, cx - r * qx, cy - r * qy, k);
        continue;
      }
      stamp(2, colour, cx + r * dx, cy + r * dy, k);
      stamp(2, colour, cx - r * dx, cy - r * dy, k);
      // The first and last circle of each group also get side marks; with n = 10 and m = 5 these
      // are circles 0, 4, 5 and 9.
      if (m > 0 && (i % m == 0 || i % m == m - 1)) {
        stamp(2, colour, cx + r * qx, cy + r * qy, k);
        stamp(2, colour, cx - r * qx, cy - r * qy, k);
      }
    }
    f32 sx = e->x - cam_x, sy = e->y - cam_y;
    // THE FRUITBEARER names its coming attack 18 px above its body during the windup, while within
    // 145 px of the play area.
    if (e->type == EN_FRUITBEARER && phase == ROOT_WINDUP && near_play_area(sx, sy, 145.0f))
      draw_text_centered(&font_ui, floor_to_i32(sx), floor_to_i32(sy - e->r - 18.0f), reach ? "REACH" : "HEAVY BOUGHS",
                         colour, 255);
  }
}

void draw_orchard_twigs(const game_state* g, f32 cam_x, f32 cam_y) {
  if (g->stage != 4) return;
  i64 fx = (i64)floor_to_i32(cam_x), fy = (i64)floor_to_i32(cam_y);
  // World pixel position of the camera: origin counts in units of 4096 px, added in 64 bits to the
  // floored camera.
  i64 wx = (i64)g->origin_x * 4096 + fx, wy = (i64)g->origin_y * 4096 + fy;
  // Floor division, so that cells left of and above the origin are whole.
  i64 i0 = wx >= 0 ? wx / TWIG_CELL : -((-wx + TWIG_CELL - 1) / TWIG_CELL);
  // Floor division: wy = -1 gives -((1 + 223) / 224) = -1, the cell just above the origin.
  i64 j0 = wy >= 0 ? wy / TWIG_CELL : -((-wy + TWIG_CELL - 1) / TWIG_CELL);
  f32 sub_x = cam_x - (f32)fx, sub_y = cam_y - (f32)fy;
  for (i64 j = j0; j < j0 + 4; j++)
    for (i64 i = i0; i < i0 + 4; i++) {
      // About a third of the 4 x 4 cells get a twig; a negative remainder never equals 0, so the
      // test works on both sides of the origin.
      if ((17 * i + 29 * j) % 3 != 0) continue;
      // The camera's fractional part is subtracted so that twigs move smoothly with sub-pixel
      // camera motion.
      f32 x = (f32)(TWIG_CELL * i + 71 - wx) - sub_x, y = (f32)(TWIG_CELL * j + 103 - wy) - sub_y;
      stamp_line(1, TWIG_COLOUR, x - 18.0f, y + 7.0f, x + 17.0f, y - 8.0f, 5.0f, 0.1f);
      stamp_line(1, TWIG_COLOUR, x - 1.0f, y, x + 2.0f, y - 14.0f, 5.0f, 0.1f);
    }
}

void draw_special_portrait(const game_state* g, u32 id, f32 x, f32 y) {
  if (!root_is_kind(id)) return;
  // A stand-alone slot with serial 1 and the type's radius; vx set to the type's speed makes a
  // RUNNER face +x, and a GULLET set to ROOT_FEEDING pulses.
  enemy_slot e = {};
  e.type = id;
  e.serial = 1;
  e.r = enemy_types[id].r;
  e.vx = enemy_types[id].speed;
  enemy_ext ext = {};
  if (id == EN_GULLET) ext.root.orch_phase = ROOT_FEEDING;
  f32 time = (f32)g->mode_tick / 60.0f;
  u32 c = root_enemy_colour(g, &e);
  if (id == EN_RUNNER) {
    // A RUNNER's portrait trails five smaller nodes, 8 px apart to the left, wavering in time.
    for (i32 j = 5; j >= 1; j--)
      draw_root_node_culled(c, 1, x - 8.0f * (f32)j, y + 3.0f * fast_sin((f32)j + 2.0f * time), 0.7f * e.r);
  } else if (id == EN_GRAFT) {
    stamp_line(1, c, x, y, x + 56.0f, y + 4.0f, 10.0f, 0.25f);
    draw_root_node_culled(0xFF997F, 1, x + 56.0f, y + 4.0f, 8.0f);
    f32 f = frac(0.6f * time);
    stamp(2, 0xFFDDD0, x + 56.0f * f, y + 4.0f * f, 0.65f);
  } else if (id == EN_PENDULUM) {
    // A PENDULUM's weight swings on a 38 px arm between about -1.4 and 0.4 radians.
    f32 a = -0.5f + 0.9f * fast_sin(1.2f * time);
    f32 px = x + 38.0f * fast_cos(a), py = y + 38.0f * fast_sin(a);
    stamp_line(1, c, x, y, px, py, 10.0f, 0.22f);
    draw_root_node_culled(c, 1, px, py, 11.0f);
  }
  // The body node is bright, except for a PENDULUM, whose body is drawn dim; draw_special draws
  // the head at full detail.
  draw_root_node_culled(c, id != EN_PENDULUM ? 1 : 0, x, y, e.r);
  draw_special(g, &e, &ext, 0, x, y);
}

void draw_special_emblem(f32 x, f32 y) {
  // A fixed icon: two shaded discs on a bar, a stem rising 20 px to a knob, and four green discs
  // beside the top of the stem.
  stamp_line(2, 0x765E53, x - 13.0f, y + 2.0f, x + 13.0f, y + 2.0f, 4.0f, 0.3f);
  stamp(4, 0xD3AD66, x - 10.0f, y, 0.55f);
  shade(4, 0xFFFFFF, x - 8.0f, y - 2.0f, 0.85f);
  stamp(4, 0xD3AD66, x + 10.0f, y + 1.0f, 0.55f);
  shade(4, 0xFFFFFF, x + 8.0f, y - 1.0f, 0.85f);
  stamp_line(1, 0xB7DFA1, x, y, x, y - 20.0f, 2.5f, 0.9f);
  stamp(2, 0xD3AD66, x, y - 20.0f, 0.7f);
  stamp(4, 0x9CDB8D, x - 5.0f, y - 15.0f, 0.8f);
  stamp(3, 0x9CDB8D, x - 8.0f, y - 18.0f, 0.8f);
  stamp(4, 0x9CDB8D, x + 4.0f, y - 21.0f, 0.8f);
  stamp(3, 0x9CDB8D, x + 7.0f, y - 23.0f, 0.8f);
}
