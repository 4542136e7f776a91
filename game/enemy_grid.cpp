#include "game/enemy_grid.h"

#include <cmath>
#include <cstring>

#include "game/enemies.h"
#include "game/effects.h"
#include "game/root_creatures.h"
#include "game/weapons.h"

enemy_grid enemy_grid_data;

// How far an enemy may have moved between the build and a query in the same
// tick; queries widen their reach by it.
static constexpr f32 grid_move_slack = 16.0f;

// floor(v / 48) as an integer, with the float clamped first.
static i32 grid_line(f32 v) {
  f32 q = std::floor(v / 48.0f);
  if (q != q) return 0;
  if (q < -1e8f) q = -1e8f;
  if (q > 1e8f) q = 1e8f;
  return (i32)q;
}

f32 enemy_grid_edge(i32 i) {
  const f32 line = (f32)i;
  f32 e = (f32)i * 48.0f;
  for (;;) {
    f32 below = std::nextafter(e, -INFINITY);
    if (below / 48.0f >= line) e = below;
    else break;
  }
  while (e / 48.0f < line) e = std::nextafter(e, INFINITY);
  return e;
}

void enemy_grid_cell(f32 x, f32 y, i32* col, i32* row) {
  const enemy_grid* G = &enemy_grid_data;
  i64 c = (i64)grid_line(x) - G->ox;
  i64 r = (i64)grid_line(y) - G->oy;
  *col = (i32)(c < 0 ? 0 : (c > GRID_COLS - 1 ? GRID_COLS - 1 : c));
  *row = (i32)(r < 0 ? 0 : (r > GRID_ROWS - 1 ? GRID_ROWS - 1 : r));
}

void enemy_grid_build(game_state* g) {
  enemy_grid* G = &enemy_grid_data;
  G->ox = grid_line(g->x) - 15;
  G->oy = grid_line(g->y) - 12;
  if (!G->edges_valid || G->edge_ox != G->ox || G->edge_oy != G->oy) {
    for (i32 i = 0; i <= GRID_COLS; i++) G->edge_x[i] = enemy_grid_edge(G->ox + i);
    for (i32 j = 0; j <= GRID_ROWS; j++) G->edge_y[j] = enemy_grid_edge(G->oy + j);
    G->edge_ox = G->ox;
    G->edge_oy = G->oy;
    G->edges_valid = 1;
  }
  std::memset(G->cell_count, 0, sizeof G->cell_count);
  G->max_r = 0.0f;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    if (!enemy_is_live(e)) {
      G->cell_of[s] = GRID_NO_CELL;
      continue;
    }
    i32 c, r;
    enemy_grid_cell(e->x, e->y, &c, &r);
    u16 cell = (u16)(c + GRID_COLS * r);
    G->cell_of[s] = cell;
    G->cell_count[cell] += 1;
    if (e->r > G->max_r) G->max_r = e->r;
  }
  u16 sum = 0;
  for (i32 c = 0; c < GRID_CELLS; c++) {
    G->cell_start[c] = sum;
    sum = (u16)(sum + G->cell_count[c]);
  }
  G->cell_start[GRID_CELLS] = sum;
  std::memset(G->cell_count, 0, sizeof G->cell_count);
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    u16 cell = G->cell_of[s];
    if (cell == GRID_NO_CELL) continue;
    const enemy_slot* e = &g->enemy_slot[s];
    u32 at = (u32)G->cell_start[cell] + G->cell_count[cell];
    G->cell_count[cell] += 1;
    G->sx[at] = e->x;
    G->sy[at] = e->y;
    G->sr[at] = e->r;
    G->sslot[at] = (u16)s;
    G->no_push[at] = (e->type == EN_LANTERN || e->type == EN_ECLIPSE) ? 1 : 0;
    G->fixed[at] = (e->type == EN_LANTERN || (e->flags & EF_BOSS)) ? 1 : 0;
  }
}

// Keeps hits sorted by slot; once max are stored further hits are ignored.
static void insert_sorted(u16 out[], i32* n, i32 max, u16 slot) {
  if (*n >= max) return;
  i32 i = *n;
  while (i > 0 && out[i - 1] > slot) {
    out[i] = out[i - 1];
    i--;
  }
  out[i] = slot;
  *n += 1;
}

static bool circle_touches(const enemy_slot* e, f32 x, f32 y, f32 r) {
  f32 dx = e->x - x, dy = e->y - y, rr = r + e->r;
  return dx * dx + dy * dy <= rr * rr;
}

static bool rect_touches(const enemy_slot* e, f32 x0, f32 y0, f32 x1, f32 y1) {
  f32 cx = e->x < x0 ? x0 : (e->x > x1 ? x1 : e->x);
  f32 cy = e->y < y0 ? y0 : (e->y > y1 ? y1 : e->y);
  f32 dx = e->x - cx, dy = e->y - cy;
  return dx * dx + dy * dy <= e->r * e->r;
}

// The last two nights' creatures have extra circles: their queries scan the
// whole pool and ask each enemy's full shape.
static bool full_shape_night(const game_state* g) { return g->stage == 3 || g->stage == 4; }

// A query's shape: the disc around (x0, y0) of radius r, or with is_rect the
// box x0..x1, y0..y1. A disc has x1 = x0 and y1 = y0, a box r = 0, so one
// padded cell range serves both.
struct query_shape {
  bool is_rect;
  f32 x0, y0, x1, y1, r;
};

static bool shape_hits_whole(game_state* g, u32 slot, const query_shape* q) {
  if (q->is_rect) return enemy_hit_rect(g, slot, 1, q->x0, q->y0, q->x1, q->y1) >= 0;
  return enemy_hit_circle(g, slot, 1, q->x0, q->y0, q->r) >= 0;
}

static bool shape_touches(const enemy_slot* e, const query_shape* q) {
  if (q->is_rect) return rect_touches(e, q->x0, q->y0, q->x1, q->y1);
  return circle_touches(e, q->x0, q->y0, q->r);
}

// A slack on a bound test far wider than the rounding of the exact circle
// tests it stands in front of: a pixel, and a part in 10^4 of the magnitudes
// involved, so that it never turns away what they would hit.
static f32 bound_slack(f32 a, f32 b, f32 c, f32 d, f32 reach) {
  return 1.0f + 1e-4f * (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d) + reach);
}

// Whether a creature whose circles all lie within edge of its centre may
// touch the shape; false only when none of them can. Only for a proper
// shape (r >= 0, x0 <= x1, y0 <= y1); NaN anywhere gives true.
static bool may_touch(const enemy_slot* e, const query_shape* q, f32 edge) {
  f32 dx, dy, reach = edge;
  if (q->is_rect) {
    dx = e->x - (e->x < q->x0 ? q->x0 : (e->x > q->x1 ? q->x1 : e->x));
    dy = e->y - (e->y < q->y0 ? q->y0 : (e->y > q->y1 ? q->y1 : e->y));
  } else {
    dx = e->x - q->x0;
    dy = e->y - q->y0;
    reach += q->r;
  }
  const f32 m = reach + bound_slack(e->x, e->y, q->x0, q->y0, reach);
  return !(dx * dx + dy * dy > m * m);
}

static bool proper_shape(const query_shape* q) {
  return q->r >= 0.0f && q->x0 <= q->x1 && q->y0 <= q->y1;
}

// The kinds whose shape can be more than their body circle: THE LOW BELL
// (moor ends), RUNNER (segments), PENDULUM (weight) and THE FRUITBEARER
// (hands, boughs). GULLET and GRAFT, root creatures too, are their body in
// every phase, and their full tests are the body test. The ids are one run,
// so one compare and a bit of a mask tell.
static_assert(EN_GULLET == EN_LOW_BELL + 1 && EN_RUNNER == EN_LOW_BELL + 2 && EN_GRAFT == EN_LOW_BELL + 3 &&
              EN_PENDULUM == EN_LOW_BELL + 4 && EN_FRUITBEARER == EN_LOW_BELL + 5);
static inline bool special_shape(u32 type) {
  const u32 k = type - (u32)EN_LOW_BELL;
  return k <= 5u && ((0x35u >> k) & 1u);  // bits of LOW_BELL, RUNNER, PENDULUM, FRUITBEARER
}

// A special shape asked in full; a creature with a bound on its circles
// (PENDULUM, THE FRUITBEARER) is passed over when the bound stays clear of
// the shape, which spares working its circles out.
static bool special_shape_hit(game_state* g, u32 s, const query_shape* q, bool proper) {
  const enemy_slot* e = &g->enemy_slot[s];
  f32 centre, edge;
  if (proper && e->r >= 0.0f && root_shape_bound(e, &centre, &edge) && !may_touch(e, q, edge)) return false;
  return shape_hits_whole(g, s, q);
}

// The whole pool in slot order, each enemy asked for its full shape. Most
// are their body alone, and their test here is the one their full test
// makes, written out in the loop (once for discs, once for boxes).
[[gnu::always_inline]] static inline i32 whole_pool_scan(game_state* g, u16 out[], i32 max, const query_shape* q,
                                                         const bool rect) {
  const bool proper = proper_shape(q);
  const f32 x0 = q->x0, y0 = q->y0, x1 = q->x1, y1 = q->y1, r = q->r;
  i32 n = 0;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    if (!enemy_is_live(e)) continue;
    if (special_shape(e->type)) {
      if (!special_shape_hit(g, s, q, proper)) continue;
    } else if (rect) {
      const f32 cx = e->x < x0 ? x0 : (e->x > x1 ? x1 : e->x);
      const f32 cy = e->y < y0 ? y0 : (e->y > y1 ? y1 : e->y);
      const f32 dx = e->x - cx, dy = e->y - cy;
      if (!(dx * dx + dy * dy <= e->r * e->r)) continue;
    } else {
      const f32 dx = e->x - x0, dy = e->y - y0, rr = r + e->r;
      if (!(dx * dx + dy * dy <= rr * rr)) continue;
    }
    out[n++] = (u16)s;
    if (n >= max) break;
  }
  return n;
}

static i32 whole_pool_hits(game_state* g, u16 out[], i32 max, const query_shape* q) {
  return q->is_rect ? whole_pool_scan(g, out, max, q, true) : whole_pool_scan(g, out, max, q, false);
}

static i32 query_shape_hits(game_state* g, u16 out[], i32 max, const query_shape* q) {
  if (max <= 0) return 0;
  if (full_shape_night(g)) return whole_pool_hits(g, out, max, q);
  i32 n = 0;
  const enemy_grid* G = &enemy_grid_data;
  f32 pad = G->max_r + grid_move_slack + q->r;
  i32 c0, r0, c1, r1;
  enemy_grid_cell(q->x0 - pad, q->y0 - pad, &c0, &r0);
  enemy_grid_cell(q->x1 + pad, q->y1 + pad, &c1, &r1);
  for (i32 row = r0; row <= r1; row++) {
    u32 from = G->cell_start[c0 + GRID_COLS * row], to = G->cell_start[c1 + 1 + GRID_COLS * row];
    for (u32 k = from; k < to; k++) {
      u16 s = G->sslot[k];
      const enemy_slot* e = &g->enemy_slot[s];
      if (enemy_is_live(e) && shape_touches(e, q)) insert_sorted(out, &n, max, s);
    }
  }
  return n;
}

i32 enemy_query_circle(game_state* g, u16 out[], i32 max, f32 x, f32 y, f32 r) {
  const query_shape q = {false, x, y, x, y, r};
  return query_shape_hits(g, out, max, &q);
}

i32 enemy_query_rect(game_state* g, u16 out[], i32 max, f32 x0, f32 y0, f32 x1, f32 y1) {
  const query_shape q = {true, x0, y0, x1, y1, 0.0f};
  return query_shape_hits(g, out, max, &q);
}

static bool nearest_candidate(const enemy_slot* e, const u32 skip[], i32 n_skip) {
  if (!enemy_is_live(e) || e->type == EN_LANTERN) return false;
  for (i32 i = 0; i < n_skip; i++)
    if (skip[i] == e->serial) return false;
  return true;
}

i32 enemy_query_nearest(game_state* g, const u32 skip[], i32 n_skip, f32 x, f32 y, f32 range) {
  if (n_skip < 0 || !skip) n_skip = 0;
  f32 best = range * range;
  i32 taken = -1;
  if (full_shape_night(g)) {
    for (u32 s = 0; s < ENEMY_SLOTS; s++) {
      const enemy_slot* e = &g->enemy_slot[s];
      if (!nearest_candidate(e, skip, n_skip)) continue;
      f32 d;
      if (!special_shape(e->type)) {
        // A body alone: its nearest point is its centre.
        const f32 dx = e->x - x, dy = e->y - y;
        d = dx * dx + dy * dy;
      } else {
        f32 centre, edge;
        if (root_shape_bound(e, &centre, &edge)) {
          // No circle centre is nearer than the body's distance less centre.
          const f32 dx = e->x - x, dy = e->y - y;
          const f32 low = std::sqrt(dx * dx + dy * dy) - centre - bound_slack(e->x, e->y, x, y, centre);
          if (low > 0.0f && low * low > best) continue;
        }
        d = enemy_distance_sq(g, s, x, y);
      }
      if (d < best || (d == best && taken < 0)) {
        best = d;
        taken = (i32)s;
      }
    }
    return taken;
  }
  const enemy_grid* G = &enemy_grid_data;
  i32 cx, cy;
  enemy_grid_cell(x, y, &cx, &cy);
  for (i32 k = 0; k <= 30; k++) {
    if (k >= 2) {
      // No enemy of ring k was nearer than (k - 1) cells at the build; it
      // may have closed in by the move slack since.
      f32 reach = (f32)(k - 1) * 48.0f - grid_move_slack;
      if (reach * reach > best) break;
    }
    bool visited = false;
    for (i32 row = cy - k; row <= cy + k; row++) {
      if (row < 0 || row >= GRID_ROWS) continue;
      bool edge_row = (row == cy - k || row == cy + k);
      i32 step = edge_row ? 1 : (k > 0 ? 2 * k : 1);
      for (i32 col = cx - k; col <= cx + k; col += step) {
        if (col < 0 || col >= GRID_COLS) continue;
        visited = true;
        i32 cell = col + GRID_COLS * row;
        for (u32 q = G->cell_start[cell]; q < G->cell_start[cell + 1]; q++) {
          u16 s = G->sslot[q];
          const enemy_slot* e = &g->enemy_slot[s];
          if (!nearest_candidate(e, skip, n_skip)) continue;
          f32 dx = e->x - x, dy = e->y - y;
          f32 d = dx * dx + dy * dy;
          if (d < best || (d == best && (taken < 0 || (i32)s < taken))) {
            best = d;
            taken = (i32)s;
          }
        }
      }
    }
    if (k >= 1 && !visited) break;
  }
  return taken;
}
