/*
 * Fills flat polygons row by row into raster_target with anti-aliased edges. For each screen row,
 * fill_polygon samples four sub-scanlines, and crossings finds and sorts where each of them meets
 * the polygon's edges. If no sub-line crosses more than twice, the row goes to convex_row;
 * otherwise crossing_row pairs the crossings by the even-odd rule. Both add up horizontal coverage
 * (0..4 per pixel), turn it into an alpha, and write through span_blend or fill_rect. thick_line
 * turns a segment into a four-vertex quad and passes it to fill_polygon.
 */
#include "render/polygon_fill.h"

#include <cmath>

#include "platform/raster.h"

namespace {

// Four sub-scanlines per pixel row; nothing is drawn above PLAY_TOP, the HUD band.
enum : i32 { SUB_ROWS = 4, PLAY_TOP = RASTER_HUD_ROWS };

// Far beyond the screen, yet small enough that slopes and floors stay exact
// enough in f32.
constexpr f32 COORD_LIMIT = 1.0e6f;

// The row accumulator of rows whose sub-scanlines cross three or more edges.
f32 row_cover[RASTER_W];

// n pixels from (x, y): a plain store at full alpha (a quarter op a pixel),
// else the blended fill. The caller clips.
void span_blend(i32 x, i32 y, i32 n, u32 colour, i32 alpha) {
  // A fully opaque span skips blending, writes the colour without its top byte, and charges
  // raster_ops one op per four pixels, rounded up (n = 5 costs 2).
  if (alpha >= 255) {
    u32* p = raster_target + y * RASTER_W + x;
    for (i32 i = 0; i < n; i++) p[i] = colour & 0xFFFFFFu;
    raster_ops += (u32)(n + 3) >> 2;
  } else {
    fill_rect(x, y, n, 1, colour, alpha);
  }
}

// Length of [a, b] that lies inside pixel column [p, p + 1], never negative; for a = 2.3, b = 5, p
// = 2 it is 3 - 2.3 = 0.7.
f32 overlap(f32 a, f32 b, i32 p) {
  f32 o = fminf(b, (f32)(p + 1)) - fmaxf(a, (f32)p);
  return o > 0.0f ? o : 0.0f;
}

// cover sums four sub-scanlines of up to 1 each, so a quarter of it is the covered fraction, which
// is rounded; alpha 200 with cover 3 gives 150.
i32 coverage_alpha(i32 alpha, f32 cover) { return (i32)((f32)alpha * cover * 0.25f + 0.5f); }

// One sub-scanline: its sorted edge crossings, and the outermost two clamped to the screen width
// (left == right == 0 when it crosses nothing).
struct sub_line {
  f32 x[POLYGON_MAX_VERTICES];
  i32 n;
  f32 left, right;
};

// Each edge runs from vertex j to vertex i, with vertex 0 closing back to the last, so n edges
// give at most n <= 24 crossings, which fits x.
void crossings(const f32* v, i32 n, f32 sy, sub_line* s) {
  s->n = 0;
  for (i32 i = 0; i < n; i++) {
    i32 j = i == 0 ? n - 1 : i - 1;
    f32 xa = v[2 * j], ya = v[2 * j + 1], xb = v[2 * i], yb = v[2 * i + 1];
    f32 lo = ya < yb ? ya : yb, hi = ya < yb ? yb : ya;
    // The half-open test counts a vertex shared by two edges only once, and it always skips
    // horizontal edges (lo == hi), so the division below never has a zero denominator.
    if (!(lo <= sy && sy < hi)) continue;
    f32 x = xa + (sy - ya) * (xb - xa) / (yb - ya);
    i32 k = s->n++;
    // Insertion sort keeps x ascending as each crossing arrives.
    while (k > 0 && s->x[k - 1] > x) {
      s->x[k] = s->x[k - 1];
      k--;
    }
    s->x[k] = x;
  }
  if (s->n == 0) {
    s->left = s->right = 0.0f;
  } else {
    s->left = fmaxf(s->x[0], 0.0f);
    s->right = fminf(s->x[s->n - 1], (f32)RASTER_W);
  }
}

// Rows whose sub-scanlines are all simple spans: the part covered by all
// four spans is one span, the rest is blended pixel by pixel.
void convex_row(const sub_line* s, i32 y, i32 p0, i32 p1, u32 colour, i32 alpha) {
  // in0..in1 is the run of pixels known to be fully covered; starting both at p1 + 1 means no
  // pixel in p0..p1 is skipped.
  i32 in0 = p1 + 1, in1 = p1 + 1;
  bool all = true;
  f32 max_left = 0.0f, min_right = (f32)RASTER_W;
  for (i32 k = 0; k < SUB_ROWS; k++) {
    if (!(s[k].left < s[k].right)) all = false;
    max_left = fmaxf(max_left, s[k].left);
    min_right = fminf(min_right, s[k].right);
  }
  if (all) {
    // A pixel is inside every span when p >= max_left and p + 1 <= min_right; for max_left 10.3
    // and min_right 20.7 that is 11..19, so in0 = 11 and in1 = 20 (exclusive).
    in0 = (i32)floorf(max_left) + 1;
    in1 = (i32)floorf(min_right);
    if (in1 > in0) span_blend(in0, y, in1 - in0, colour, alpha);
    else in0 = in1 = p1 + 1;
  }
  // Pixels outside the solid run get summed partial coverage; an empty sub-line adds nothing
  // because overlap(0, 0, p) clamps to 0.
  for (i32 p = p0; p <= p1; p++) {
    if (p >= in0 && p < in1) continue;
    f32 c = 0.0f;
    for (i32 k = 0; k < SUB_ROWS; k++) c += overlap(s[k].left, s[k].right, p);
    i32 a = coverage_alpha(alpha, c);
    if (a != 0) fill_rect(p, y, 1, 1, colour, a);
  }
}

// Even-odd rows: each pair of crossings adds its coverage, and runs of equal
// alpha are drawn as spans.
void crossing_row(const sub_line* s, i32 y, i32 p0, i32 p1, u32 colour, i32 alpha) {
  // Only p0..p1 is cleared, which is enough: every clamped crossing is at least lo, and e is
  // capped, so accumulation stays within the cleared range.
  for (i32 p = p0; p <= p1; p++) row_cover[p] = 0.0f;
  for (i32 k = 0; k < SUB_ROWS; k++) {
    // Crossings pair up as inside intervals (x0, x1), (x2, x3) and so on; an unpaired last
    // crossing is dropped.
    for (i32 i = 0; i + 1 < s[k].n; i += 2) {
      f32 a = fminf(fmaxf(s[k].x[i], 0.0f), (f32)RASTER_W);
      f32 b = fminf(fmaxf(s[k].x[i + 1], 0.0f), (f32)RASTER_W);
      if (!(a < b)) continue;
      i32 e = (i32)ceilf(b) - 1;
      if (e > RASTER_W - 1) e = RASTER_W - 1;
      for (i32 p = (i32)floorf(a); p <= e; p++) row_cover[p] += overlap(a, b, p);
    }
  }
  i32 run_start = p0, run_alpha = 0;
  // The extra step at p1 + 1 has alpha 0, which ends and draws the last run; runs of alpha 0 draw
  // nothing.
  for (i32 p = p0; p <= p1 + 1; p++) {
    i32 a = p <= p1 ? coverage_alpha(alpha, row_cover[p]) : 0;
    if (a == run_alpha) continue;
    if (run_alpha != 0) span_blend(run_start, y, p - run_start, colour, run_alpha);
    run_start = p;
    run_alpha = a;
  }
}

}  // namespace

void fill_polygon(const f32* vertices, i32 n, u32 colour, i32 alpha) {
  // Out-of-range counts, a zero or negative alpha, or no target draw nothing; alpha above 255 is
  // then capped to 255.
  if (n < 3 || n > POLYGON_MAX_VERTICES || alpha <= 0 || raster_target == nullptr) return;
  if (alpha > 255) alpha = 255;
  f32 v[2 * POLYGON_MAX_VERTICES];
  f32 min_x = COORD_LIMIT, max_x = -COORD_LIMIT, min_y = COORD_LIMIT, max_y = -COORD_LIMIT;
  for (i32 i = 0; i < 2 * n; i++) {
    f32 c = vertices[i];
    // NaN is the only value not equal to itself, so any NaN coordinate aborts the fill; other
    // values are clamped to plus or minus COORD_LIMIT.
    if (!(c == c)) return;
    v[i] = c < -COORD_LIMIT ? -COORD_LIMIT : (c > COORD_LIMIT ? COORD_LIMIT : c);
  }
  for (i32 i = 0; i < n; i++) {
    min_x = fminf(min_x, v[2 * i]);
    max_x = fmaxf(max_x, v[2 * i]);
    min_y = fminf(min_y, v[2 * i + 1]);
    max_y = fmaxf(max_y, v[2 * i + 1]);
  }
  // The polygon is rejected when its bounding box misses the play area; the rows are then limited
  // to PLAY_TOP..RASTER_H - 1.
  if (!(max_x > 0.0f && min_x < (f32)RASTER_W && max_y > (f32)PLAY_TOP && min_y < (f32)RASTER_H)) return;
  i32 y0 = (i32)floorf(min_y), y1 = (i32)floorf(max_y);
  if (y0 < PLAY_TOP) y0 = PLAY_TOP;
  if (y1 > RASTER_H - 1) y1 = RASTER_H - 1;

  sub_line s[SUB_ROWS];
  for (i32 y = y0; y <= y1; y++) {
    bool any = false, convex = true;
    f32 lo = (f32)RASTER_W, hi = 0.0f;
    for (i32 k = 0; k < SUB_ROWS; k++) {
      // Sub-scanlines sit at y + 0.125, 0.375, 0.625 and 0.875, the centres of four equal bands of
      // the row.
      crossings(v, n, (f32)y + ((f32)k + 0.5f) * 0.25f, &s[k]);
      // Here "convex" means no sub-line crosses more than twice, which can also hold in rows of a
      // concave outline.
      if (s[k].n > 2) convex = false;
      if (s[k].left < s[k].right) {
        any = true;
        lo = fminf(lo, s[k].left);
        hi = fmaxf(hi, s[k].right);
      }
    }
    if (!any) continue;
    // The pixel range covers every sub-line's span; lo is never below 0, so p0 is never negative,
    // and p1 is capped at the last column.
    i32 p0 = (i32)floorf(lo), p1 = (i32)ceilf(hi) - 1;
    if (p1 > RASTER_W - 1) p1 = RASTER_W - 1;
    if (convex) convex_row(s, y, p0, p1, colour, alpha);
    else crossing_row(s, y, p0, p1, colour, alpha);
  }
}

// Checks the vertex count and alpha here before calling fill_polygon, which checks them again
// along with the target.
void fill_polygon_checked(const f32* vertices, i32 n, u32 colour, i32 alpha) {
  if (n < 3 || n > POLYGON_MAX_VERTICES || alpha <= 0) return;
  fill_polygon(vertices, n, colour, alpha);
}

void thick_line(u32 colour, i32 alpha, f32 x0, f32 y0, f32 x1, f32 y1, f32 width) {
  f32 dx = x1 - x0, dy = y1 - y0;
  f32 len = sqrtf(dx * dx + dy * dy);
  if (!(len >= 0.001f) || !(width > 0.0f) || alpha <= 0) return;
  // (nx, ny) is the unit normal (-dy, dx) / len scaled to half the width; from (0, 50) to (10, 50)
  // at width 4 it is (0, 2), so the quad spans y 48..52.
  f32 nx = -dy * width * 0.5f / len, ny = dx * width * 0.5f / len;
  const f32 quad[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
  fill_polygon(quad, 4, colour, alpha);
}
