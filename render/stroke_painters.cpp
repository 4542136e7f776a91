/*
 * Decides whether strokes can reach the play area and paints small additive shapes into the
 * raster. circle_meets_play_area and segment_in_play_area test against the rectangle 0..RASTER_W
 * by RASTER_HUD_ROWS..RASTER_H, working in double. The ring wrappers and stamp_orbit cull with the
 * circle test. A skipped ring still adds its ring_ops to the shared raster_ops counter, and the
 * global ring_skip_test can force skipped rings to be drawn and counts them. The beam, chevron,
 * tether and off-screen pointer are all built from stamp calls.
 */
#include "render/stroke_painters.h"

#include <algorithm>
#include <cmath>

#include "platform/raster_add.h"
#include "render/draw_math.h"

namespace {

// The table sine is off by a few millionths of the radius; points round a
// circle may land that much beyond it, besides their own size and rounding.
constexpr double ORBIT_SLACK_PX = 2.0, ORBIT_SLACK_PER_PX = 1.0e-5;

// Ring layers reach this far either side of the radius.
f32 ring_margin(i32 thickness) { return (f32)ring_half(thickness); }

}  // namespace

// The circle counts as a band reaching slack either side of its radius. It touches when the outer
// edge reaches the nearest point of the rectangle and the inner edge does not pass the farthest
// corner. For example, centre (-100, 200), r 50, margin 0: near is 100, and 50 plus about 2 is
// below it, so the result is false. A negative r counts by its size.
bool circle_meets_play_area(f32 cx, f32 cy, f32 r, f32 margin) {
  if (!finite2(cx, cy) || !finite2(r, margin)) return false;
  // In double: a finite radius squared stays finite.
  const double x0 = 0.0, x1 = RASTER_W, y0 = RASTER_HUD_ROWS, y1 = RASTER_H;
  double x = cx, y = cy, rad = std::fabs((double)r);
  double slack = (double)margin + ORBIT_SLACK_PX + ORBIT_SLACK_PER_PX * rad;
  double nx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0.0), ny = y < y0 ? y0 - y : (y > y1 ? y - y1 : 0.0);
  // On each axis, fx and fy take the farther edge, so far is the distance to the farthest corner;
  // nx and ny are 0 on an axis whose span holds the centre.
  double fx = std::fmax(std::fabs(x - x0), std::fabs(x - x1)), fy = std::fmax(std::fabs(y - y0), std::fabs(y - y1));
  double near = std::sqrt(nx * nx + ny * ny), far = std::sqrt(fx * fx + fy * fy);
  return rad + slack >= near && rad - slack <= far;
}

// Narrows 0..1 one axis at a time. A zero direction on an axis rejects only when A lies outside
// that slab. For example, margin 0, A (-10, 100), B (10, 100): x enters at 0.5, giving f0 0.5 and
// f1 1. The outputs are written only when the result is true.
bool segment_in_play_area(f32 ax, f32 ay, f32 bx, f32 by, f32 margin, f32* f0, f32* f1) {
  if (!finite2(ax, ay) || !finite2(bx, by) || !std::isfinite(margin)) return false;
  // Liang-Barsky against the widened play area, in double.
  const double lo[2] = {-(double)margin, (double)RASTER_HUD_ROWS - margin};
  const double hi[2] = {(double)RASTER_W + margin, (double)RASTER_H + margin};
  const double a[2] = {ax, ay}, d[2] = {(double)bx - ax, (double)by - ay};
  double t0 = 0.0, t1 = 1.0;
  for (int i = 0; i < 2; i++) {
    if (d[i] == 0.0) {
      if (a[i] < lo[i] || a[i] > hi[i]) return false;
      continue;
    }
    double ta = (lo[i] - a[i]) / d[i], tb = (hi[i] - a[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
    if (t0 > t1) return false;
  }
  *f0 = (f32)t0;
  *f1 = (f32)t1;
  return true;
}

ring_skip_seam ring_skip_test = {false, 0};

namespace {

bool ring_worth_drawing(i32 thickness, f32 cx, f32 cy, f32 radius) {
  return radius <= (f32)RING_IN_VIEW_R_MAX && circle_meets_play_area(cx, cy, radius, ring_margin(thickness));
}

// A finite radius such as 5000 is charged as 1024, while a NaN or infinite radius passes
// unchanged. When draw_every_ring is set, the ring is drawn at its real radius and the charge is
// not added here.
void ring_or_its_ops(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity, f32 steps_per_px) {
  if (ring_worth_drawing(thickness, cx, cy, radius)) {
    ring_kernel(colour, thickness, cx, cy, radius, intensity, steps_per_px);
    return;
  }
  // A finite radius beyond the widest ring charges as the widest; the
  // primitive itself charges nothing for an infinite one.
  f32 charged_r = radius > (f32)RING_IN_VIEW_R_MAX && std::isfinite(radius) ? (f32)RING_IN_VIEW_R_MAX : radius;
  u32 ops = ring_ops(thickness, cx, cy, charged_r, intensity, steps_per_px);
  if (ops != 0) ring_skip_test.charged_skips++;
  if (ring_skip_test.draw_every_ring)
    ring_kernel(colour, thickness, cx, cy, radius, intensity, steps_per_px);
  else
    raster_ops += ops;
}

}  // namespace

void ring_in_view(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity) {
  ring_or_its_ops(colour, thickness, cx, cy, radius, intensity, RING_STEPS_PER_PX);
}

void ring_fine_in_view(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 intensity) {
  ring_or_its_ops(colour, thickness, cx, cy, radius, intensity, RING_FINE_STEPS_PER_PX);
}

void stamp_orbit(i32 radius, u32 colour, f32 cx, f32 cy, f32 dist, f32 a0, f32 step, i32 n, f32 intensity) {
  if (!finite2(cx, cy)) return;
  // Culls the whole orbit in one test, with the stamp radius (at least 1) as the margin; n of zero
  // or less stamps nothing.
  if (!circle_meets_play_area(cx, cy, dist, (f32)(radius > 1 ? radius : 1))) return;
  for (i32 k = 0; k < n; k++) {
    f32 a = a0 + (f32)k * step;
    stamp(radius, colour, cx + dist * fast_cos(a), cy + dist * fast_sin(a), intensity);
  }
}

// Two rails of 14 stamps each, at k/14 of length, pushed either way along (-dy, dx) by half_width
// plus spread times the distance so far.
void draw_beam(u32 active, f32 x, f32 y, f32 dx, f32 dy, f32 length, f32 spread, f32 half_width, f32 seconds) {
  if (!finite2(x, y) || !finite2(dx, dy) || !std::isfinite(length)) return;
  for (int k = 1; k <= 14; k++) {
    f32 f = (f32)k * length / 14.0f;
    f32 w = half_width + f * spread;
    f32 cx = x + f * dx, cy = y + f * dy;
    stamp(2, 0xFF819C, cx - w * dy, cy + w * dx, 0.9f);
    stamp(2, 0xFF819C, cx + w * dy, cy - w * dx, 0.9f);
  }
  if (!active) return;
  // Ticks running outward at 72 px/s.
  f32 o = std::fmod(72.0f * seconds, 42.0f);
  // fmod keeps the sign of a negative time, so 42 is added back; NaN becomes 0, which keeps o
  // within 0..42.
  if (!(o >= 0.0f)) o = o < 0.0f ? o + 42.0f : 0.0f;
  // Ticks start at j = active, so a larger active gives fewer ticks and one above 5 gives none.
  // For example, seconds 0.25 gives o 18 and puts the j 1 tick at 24 px.
  for (u32 j = active; j <= 5; j++) {
    f32 d = 42.0f * (f32)j - o;
    if (d > 8.0f && d < length) stamp(2, 0xFFA4BA, x + d * dx, y + d * dy, 0.7f);
  }
}

// A size 4 tip plus size 3 pairs 6 and 12 units behind it, each pushed sideways by the same
// amount, forming a V that points along (dx, dy).
void draw_chevron(u32 colour, f32 x, f32 y, f32 dx, f32 dy) {
  stamp(4, colour, x, y, 0.9f);
  for (int k = 1; k <= 2; k++) {
    f32 s = 6.0f * (f32)k;
    f32 bx = x - s * dx, by = y - s * dy;
    stamp(3, colour, bx - s * dy, by + s * dx, 0.8f);
    stamp(3, colour, bx + s * dy, by - s * dx, 0.8f);
  }
}

enum : i32 { TETHER_MAX_STEPS = 160 };

void draw_tether(u32 mode, u32 frozen, f32 ax, f32 ay, f32 bx, f32 by, f32 size) {
  if (!finite2(ax, ay) || !finite2(bx, by)) return;
  bool taut = mode == 2 && !frozen;
  f32 step = taut ? 3.0f : 8.0f;
  f32 ex = bx - ax, ey = by - ay;
  f32 len = std::sqrt(ex * ex + ey * ey);
  // The + 1 keeps n at least 1, so a zero length never divides by zero below. For example, a taut
  // tether 100 px long gives n 34: 35 stamps about 2.9 px apart.
  i32 n = trunc_to_i32(std::floor(len / step)) + 1;
  if (n > TETHER_MAX_STEPS) n = TETHER_MAX_STEPS;
  u32 colour = frozen ? 0xBDB0D0u : (taut ? 0xFF486Cu : 0xFF98AAu);
  i32 radius = taut ? trunc_to_i32(size) : 2;
  f32 k_int = taut ? 0.85f : 0.9f;
  for (i32 k = 0; k <= n; k++) {
    f32 f = (f32)k / (f32)n;
    stamp(radius, colour, ax + ex * f, ay + ey * f, k_int);
  }
  stamp(4, 0xFFE0E8, ax, ay, 0.9f);
  stamp(4, 0xFFE0E8, bx, by, 0.9f);
}

void draw_offscreen_pointer(const game_state* g, u32 colour, f32 x, f32 y, f32 cam_x, f32 cam_y) {
  f32 tx = x - cam_x, ty = y - cam_y;
  if (!finite2(tx, ty)) return;
  if (tx >= 0.0f && tx < (f32)RASTER_W && ty >= (f32)RASTER_HUD_ROWS && ty < (f32)RASTER_H) return;
  f32 px = g->x - cam_x, py = g->y - cam_y;
  f32 dx = tx - px, dy = ty - py;
  f32 d2 = dx * dx + dy * dy;
  // Skips targets farther than 900 px from the player (810000 is 900 squared), NaN distances and
  // targets within 1 px.
  if (!(d2 <= 810000.0f) || d2 < 1.0f) return;
  // Shrink the step so the chevron stays inside a frame 14 px from the edges.
  f32 s = 1.0f;
  // For example, with the player at (320, 260) and the target 400 px to the right, s = 306 / 400 =
  // 0.765 puts the chevron at x 626.
  if (dx > 0.0f) s = minf(s, (626.0f - px) / dx);
  if (dx < 0.0f) s = minf(s, (14.0f - px) / dx);
  if (dy > 0.0f) s = minf(s, (466.0f - py) / dy);
  if (dy < 0.0f) s = minf(s, (54.0f - py) / dy);
  f32 d = std::sqrt(d2);
  draw_chevron(colour, px + s * dx, py + s * dy, dx / d, dy / d);
}

const add_circle_table* add_circle_offsets() {
  raster_init_tables();
  return &add_circle_rings;
}

// The radius is clamped before the zero test. Pixels are the table slice
// start[radius]..start[radius + 1] around the floored centre. A circle whose box lies wholly
// inside skips the per-pixel bounds test, and raster_ops grows by the pixels actually written.
void add_circle(i32 radius, u32 colour, f32 x, f32 y, f32 intensity) {
  if (radius > ADD_CIRCLE_MAX_R) radius = ADD_CIRCLE_MAX_R;
  if (radius <= 0 || !finite2(x, y)) return;
  i32 cx = floor_to_i32(x), cy = floor_to_i32(y);
  if (cx + radius < 0 || cx - radius >= RASTER_W || cy + radius < RASTER_HUD_ROWS || cy - radius >= RASTER_H) return;
  u32 c = color_scale(colour, intensity);
  if (c == 0) return;
  const add_circle_table* t = add_circle_offsets();
  bool inside = cx - radius >= 0 && cx + radius < RASTER_W && cy - radius >= RASTER_HUD_ROWS && cy + radius < RASTER_H;
  u32* px = raster_target;
  u32 written = 0;
  for (i32 i = t->start[radius]; i < t->start[radius + 1]; i++) {
    i32 xx = cx + t->dx[i], yy = cy + t->dy[i];
    if (!inside && (xx < 0 || xx >= RASTER_W || yy < RASTER_HUD_ROWS || yy >= RASTER_H)) continue;
    u32* p = &px[yy * RASTER_W + xx];
    *p = raster_sat_add8(*p, c);
    written++;
  }
  raster_ops += written;
}
