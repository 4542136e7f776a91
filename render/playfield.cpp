// Sections: draw lists; enemy passes; night and tide creatures; warnings,
// embers and chevrons; the player; pointers; damage numbers, floating texts,
// the boss bar and banners; the frame.
#include "render/playfield.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/dawn.h"
#include "game/effects.h"
#include "game/enemies.h"
#include "game/bestiary.h"
#include "game/tide_creatures.h"
#include "game/weapons.h"
#include "game/loadout.h"
#include "game/nights.h"
#include "game/pickups.h"
#include "game/rings.h"
#include "game/root_creatures.h"
#include "platform/font.h"
#include "platform/raster_add.h"
#include "progress/catalogue.h"
#include "render/backdrops.h"
#include "render/draw_math.h"
#include "render/enemy_painters.h"
#include "render/hud_top_bar.h"
#include "render/polygon_fill.h"
#include "render/root_drawing.h"
#include "render/screen_cache.h"
#include "render/stroke_painters.h"
#include "render/world_painters.h"

// Rebuilt at the start of each frame's enemy passes by enemy_draw_lists_build. The rims, shades
// and details passes only read it, so they must run after the build.
enemy_draw_lists draw_lists;

namespace {

constexpr u32 WHITE = 0xFFFFFF, RED = 0xFF3040, WARN = 0xFF3A2A, GOLD = 0xFFC23D;
// Enemies farther than this from the player (squared, px) lose detail.
constexpr f32 FAR_SQ = 40000.0f;
// The lowest centre at which a shock bolt's radius-4 stamp still reaches the
// screen's last row.
constexpr f32 SHOCK_BOLT_LOWEST = 487.0f;

struct camera {
  f32 x, y;
};

// Excludes empty slots, lanterns, ids past the table and root kinds; those are drawn by their own
// passes or not at all.
bool is_drawn_kind(u32 type) { return type != 0 && type != EN_LANTERN && type < ENEMY_IDS && !root_is_kind(type); }

// Run-time blink: 0 for the first half of every 1/8 s.
u32 run_blink(const game_state* g) { return (u32)floor_to_i32(16.0f * g->t) & 1u; }

}  // namespace

// ---- Draw lists -------------------------------------------------------------------

void enemy_draw_lists_build(const game_state* g) {
  enemy_draw_lists* L = &draw_lists;
  // Counts and marker bits are cleared every frame because cell_start is rebuilt from the counts
  // and the bits only de-duplicate markers within one frame.
  std::memset(L->cell_count, 0, sizeof L->cell_count);
  std::memset(L->marker_bits, 0, sizeof L->marker_bits);
  L->marker_count = 0;
  f32 cx = (f32)g->cam_x, cy = (f32)g->cam_y;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot& e = g->enemy_slot[s];
    // Every slot is first marked not visible, so a skipped slot never keeps last frame's cell.
    L->slot_cell[s] = DRAW_NOT_VISIBLE;
    if (!is_drawn_kind(e.type) || (e.flags & EF_DEAD)) continue;
    f32 sx = e.x - cx, sy = e.y - cy;
    // The margin lets partly visible enemies count as visible; an enemy with r = 10 gets 17 px.
    f32 m = 4.0f + 1.3f * e.r;
    // A non-elite lurker just outside the screen (within the wide box but not the near box) leaves
    // a marker clamped inside the playfield edge. Markers are de-duplicated on an 8 px grid, so a
    // crowd off one edge draws one dot per grid square.
    if (e.type == EN_LURKER && !(e.flags & EF_ELITE)) {
      bool near_box = sx > -10.0f && sx < 650.0f && sy > 30.0f && sy < 490.0f;
      bool wide_box = sx > -80.0f && sx < 720.0f && sy > -40.0f && sy < 560.0f;
      if (!near_box && wide_box) {
        f32 mx = clampf(sx, 3.0f, 636.0f), my = clampf(sy, 43.0f, 476.0f);
        // The grid index is column plus MARKER_COLS times row. The clamped extreme (636, 476)
        // gives column 79 and row 59.
        u32 bit = (u32)(mx / 8.0f) + MARKER_COLS * (u32)(my / 8.0f);
        u32 word = bit >> 5, mask = 1u << (bit & 31);
        if (!(L->marker_bits[word] & mask)) {
          L->marker_bits[word] |= mask;
          L->marker_x[L->marker_count] = mx;
          L->marker_y[L->marker_count] = my;
          L->marker_count++;
        }
      }
    }
    // The playfield runs from y = 40 to 480 and x = 0 to 640, widened by the margin.
    if (!(sx > -m && sx < 640.0f + m && sy > 40.0f - m && sy < 480.0f + m)) continue;
    // Cells are 48 px, with rows counted from y = 40. The clamp puts margin enemies into the
    // border cells; for example sx = -5 gives column -1, which becomes 0.
    i32 col = clampi(floor_to_i32(sx / 48.0f), 0, DRAW_CELL_COLS - 1);
    i32 row = clampi(floor_to_i32((sy - 40.0f) / 48.0f), 0, DRAW_CELL_ROWS - 1);
    u16 cell = (u16)(col + DRAW_CELL_COLS * row);
    L->slot_cell[s] = cell;
    L->slot_sx[s] = sx;
    L->slot_sy[s] = sy;
    L->cell_count[cell]++;
  }
  // A prefix sum over the counts makes cell_start[c]..cell_start[c+1] the range of cell c in
  // order. The final entry is the total number of visible enemies.
  u16 sum = 0;
  u16 next[DRAW_CELLS];
  for (u32 c = 0; c < DRAW_CELLS; c++) {
    L->cell_start[c] = sum;
    next[c] = sum;
    sum = (u16)(sum + L->cell_count[c]);
  }
  L->cell_start[DRAW_CELLS] = sum;
  // Second pass of the counting sort. Within a cell, slots stay in rising slot order.
  for (u32 s = 0; s < ENEMY_SLOTS; s++)
    if (L->slot_cell[s] != DRAW_NOT_VISIBLE) L->order[next[L->slot_cell[s]]++] = (i16)s;
}

// ---- Enemy passes -----------------------------------------------------------------

namespace {

// Elites and bosses are never far. For everything else, far means more than 200 px from the
// player.
bool is_far(const enemy_slot& e, f32 sx, f32 sy, f32 px, f32 py) {
  if (e.flags & (EF_ELITE | EF_BOSS)) return false;
  f32 dx = sx - px, dy = sy - py;
  return dx * dx + dy * dy > FAR_SQ;
}

}  // namespace

void draw_enemy_rims(const game_state* g, i32 lod, f32 px, f32 py) {
  const enemy_draw_lists* L = &draw_lists;
  u32 visible = L->cell_start[DRAW_CELLS];
  if (visible == 0) return;
  // Sprite density thins out when many enemies are visible: up to 160 gives 1.0, 200 gives 0.8,
  // and it never falls below 0.7.
  f32 density = clampf(160.0f / (f32)visible, 0.7f, 1.0f);
  for (u32 c = 0; c < DRAW_CELLS; c++) {
    u32 a = L->cell_start[c], b = L->cell_start[c + 1];
    bool grouped = false;
    // At LOD 2 or higher, a cell with more than five members sums its small (r at most 10)
    // non-elite members. If there are more than five of those, they become one size-16 stamp at
    // their mean position, in the first member's colour. The alpha is 0.08 per member, capped at
    // 0.6, so eight members give 0.6.
    if (lod >= 2 && b - a > 5) {
      // A crowded cell: its small ordinary members merge into one blob.
      u32 n = 0;
      i32 first = -1;
      f32 mx = 0.0f, my = 0.0f;
      for (u32 i = a; i < b; i++) {
        const enemy_slot& e = g->enemy_slot[L->order[i]];
        if (e.r > 10.0f || (e.flags & EF_ELITE)) continue;
        if (first < 0) first = L->order[i];
        mx += L->slot_sx[L->order[i]];
        my += L->slot_sy[L->order[i]];
        n++;
      }
      if (n > 5) {
        grouped = true;
        stamp(16, enemy_draw_colour(g, &g->enemy_slot[first]), mx / (f32)n, my / (f32)n, minf(0.08f * (f32)n, 0.6f));
      }
    }
    for (u32 i = a; i < b; i++) {
      i32 s = L->order[i];
      const enemy_slot& e = g->enemy_slot[s];
      // Uses the same small, non-elite test as the summing loop, so each enemy merged into the
      // blob is skipped here and no other.
      if (grouped && !(e.r > 10.0f) && !(e.flags & EF_ELITE)) continue;
      f32 sx = L->slot_sx[s], sy = L->slot_sy[s];
      draw_enemy_sprite(g, &e, lod, is_far(e, sx, sy, px, py) ? 1u : 0u, sx, sy, density);
    }
  }
}

namespace {

// Shadow radius comes from the type row. Elites scale radius and size by 1.8, rounded, with the
// radius clamped to 1..32; other types are capped at 32. For example, an elite with r = 10 and
// size 12 becomes r = 18 and size 22, and then the large-size rule shrinks r to 14.
void draw_shades(const game_state* g, i32 lod, f32 px, f32 py) {
  const enemy_draw_lists* L = &draw_lists;
  for (u32 i = 0; i < L->cell_start[DRAW_CELLS]; i++) {
    i32 s = L->order[i];
    const enemy_slot& e = g->enemy_slot[s];
    const enemy_type& row = enemy_types[e.type];
    i32 r = row.shadow_r, size = row.draw_size;
    if (r <= 0) continue;
    if (e.flags & EF_ELITE) {
      r = clampi(floor_to_i32(0.5f + 1.8f * (f32)r), 1, 32);
      size = floor_to_i32(0.5f + 1.8f * (f32)size);
    } else if (r > 32) {
      r = 32;
    }
    if (e.type != EN_ECLIPSE && size > 15) r = floor_to_i32(0.5f + 0.75f * (f32)r);
    f32 sx = L->slot_sx[s], sy = L->slot_sy[s];
    // Far enemies lose one pixel of shadow at LOD 1 and above; a radius of 1 is kept.
    if (lod >= 1 && r > 1 && is_far(e, sx, sy, px, py)) r -= 1;
    shade(r, WHITE, sx, sy, enemy_fade(&e));
    // The eclipse gets a second shade at full alpha, regardless of its fade.
    if (e.type == EN_ECLIPSE) shade(r, WHITE, sx, sy, 1.0f);
  }
}

void draw_details(const game_state* g, i32 lod, f32 px, f32 py) {
  const enemy_draw_lists* L = &draw_lists;
  for (u32 i = 0; i < L->cell_start[DRAW_CELLS]; i++) {
    i32 s = L->order[i];
    draw_enemy_details(g, &g->enemy_slot[s], lod, L->slot_sx[s], L->slot_sy[s], px, py);
  }
}

// Lines are 3 px at LOD 2 and above, otherwise 5. Progress is t/dur capped at 1, and a zero
// duration counts as finished. Blasts fade to 0.4 alpha and shockwaves to 0.5.
void draw_hostile_rings(const game_state* g, i32 lod, camera cam) {
  i32 w = lod >= 2 ? 3 : 5;
  for (const fx_ring& r : g->fx_ring) {
    // Written as !(t > 0), so a NaN time is also skipped.
    if (!r.hostile || !(r.t > 0.0f)) continue;
    f32 a = minf(r.dur > 0.0f ? r.t / r.dur : 1.0f, 1.0f);
    if (r.kind == RING_BLAST) ring_in_view(0xFF4A8A, w, r.x - cam.x, r.y - cam.y, r.r, 1.0f - 0.6f * a);
    if (r.kind == RING_SHOCKWAVE) ring_in_view(RED, w, r.x - cam.x, r.y - cam.y, r.r, 1.0f - 0.5f * a);
  }
}

// ---- Night and tide creatures --------------------------------------------------------

bool inside(f32 x, f32 y, f32 x0, f32 x1, f32 y0, f32 y1) { return x > x0 && x < x1 && y > y0 && y < y1; }

// Covers kinds numbered above the eclipse. Hound and flicker aim marks show only in the off half
// of the blink.
void draw_night_creatures(const game_state* g, camera cam) {
  f32 t = g->t;
  u32 b = run_blink(g);
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type <= EN_ECLIPSE || e.type >= ENEMY_IDS || (e.flags & EF_DEAD)) continue;
    f32 sx = e.x - cam.x, sy = e.y - cam.y;
    if (e.type == EN_HOUND && e.state == 1 && b == 0) {
      // Six dots 24 px apart along the hound's aim (p0, p1), reaching out to 144 px.
      for (int k = 1; k <= 6; k++) stamp(1, RED, sx + 24.0f * (f32)k * e.p0, sy + 24.0f * (f32)k * e.p1, 0.9f);
    } else if (e.type == EN_CAIRN && !(e.flags & EF_FADE) && inside(sx, sy, -120.0f, 760.0f, -80.0f, 600.0f)) {
      // A cairn's ring is 100 px, or 180 px for an elite, and turns at 0.2 rad per second.
      f32 R = (e.flags & EF_ELITE) ? 180.0f : 100.0f;
      if (backdrop_variant() != 0) {
        u32 colour = backdrop_palette((i32)g->stage)[5];
        // Eight arcs, 45 degrees apart, each made of three 0.09 rad segments.
        for (int i = 0; i < 8; i++) {
          f32 a = (f32)i * 0.25f * k_pi + 0.2f * t;
          for (int j = 0; j < 3; j++) {
            f32 a0 = a + 0.09f * (f32)j, a1 = a + 0.09f * (f32)(j + 1);
            thick_line(colour, 48, sx + R * fast_cos(a0), sy + R * fast_sin(a0), sx + R * fast_cos(a1),
                       sy + R * fast_sin(a1), 0.8f);
          }
        }
      } else {
        // Dots about 14 px apart: R = 100 gives 44 dots and R = 180 gives 80.
        i32 n = trunc_to_i32(k_two_pi * R / 14.0f);
        stamp_orbit(1, 0xC060A0, sx, sy, R, 0.2f * t, k_two_pi / (f32)n, n, 0.3f);
      }
    } else if (e.type == EN_FLICKER && e.state == 1 && b == 0) {
      // The flicker's mark sits on its aim line. Its distance is the player's projection on that
      // line minus 60 px, clamped to 0..64.
      f32 along = (g->x - e.x) * e.p0 + (g->y - e.y) * e.p1;
      f32 d = clampf(along - 60.0f, 0.0f, 64.0f);
      stamp_orbit(1, RED, sx + d * e.p0, sy + d * e.p1, 5.0f, 0.0f, 0.5f * k_pi, 4, 0.9f);
    }
  }
}

// THE LOW BELL's answer rays and moor line, with their captions.
void draw_low_bell(const game_state* g, u32 slot, const enemy_slot& e, f32 sx, f32 sy, camera cam) {
  const enemy_ext_tide& x = g->enemy_ext[slot].tide;
  if (e.state == 1 || e.state == 2) {
    for (f32 side : {1.0f, -1.0f}) {
      // The aim turned by 45.6 degrees either way.
      f32 rx = 0.7f * x.ext_dx - side * 0.7141f * x.ext_dy, ry = side * 0.7141f * x.ext_dx + 0.7f * x.ext_dy;
      // Sixteen dots per ray, out to 250 px, about 15.6 px apart.
      for (int k = 1; k <= 16; k++) {
        f32 d = 250.0f * (f32)k / 16.0f;
        stamp(2, 0xFF819C, sx + d * rx, sy + d * ry, 0.95f);
      }
    }
    if (e.state == 2) draw_beam(1, sx, sy, x.ext_dx, x.ext_dy, 175.0f, 0.0f, 0.0f, g->t);
    draw_text_centered(&font_ui, floor_to_i32(sx), floor_to_i32(sy - 42.0f), "DRAW WATER", 0xFFA9BE, 230);
  } else if ((e.state == 3 || e.state == 4) && x.part_count == 2) {
    f32 ax = x.ext_parts[0].x - cam.x, ay = x.ext_parts[0].y - cam.y;
    f32 bx = x.ext_parts[1].x - cam.x, by = x.ext_parts[1].y - cam.y;
    draw_tether(e.state == 4 ? 2 : 1, g->stasis > 0.0f, ax, ay, bx, by, 4.0f);
    for (int k = 0; k < 2; k++) {
      f32 px = k ? bx : ax, py = k ? by : ay;
      stamp(11, 0xFF586E, px, py, 1.1f);
      shade(5, WHITE, px, py, 1.0f);
      add_circle(10, 0xFFB6C6, px, py, 0.9f);
      stamp(2, WHITE, px, py, 0.85f);
    }
    f32 mx = 0.5f * (ax + bx), my = 0.5f * (ay + by);
    // The caption is skipped when the midpoint is not finite.
    if (finite2(mx, my))
      draw_text_centered(&font_ui, floor_to_i32(mx), floor_to_i32(my - 24.0f), "MOOR: BREAK AN END", 0xFFB6C6, 230);
  }
}

void draw_tide_creatures(const game_state* g, camera cam) {
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot& e = g->enemy_slot[s];
    // Tide kinds are those numbered from rill to low bell inclusive.
    if (e.type < EN_RILL || e.type > EN_LOW_BELL || (e.flags & EF_DEAD)) continue;
    f32 sx = e.x - cam.x, sy = e.y - cam.y;
    if (e.type == EN_SIPHON && e.state != 0 && inside(sx, sy, -250.0f, 890.0f, -210.0f, 730.0f)) {
      draw_beam(e.state == 2, sx, sy, e.p0, e.p1, 220.0f, 0.55f, 12.0f, g->t);
    } else if (e.type == EN_KNOT) {
      f32 x0, y0, x1, y1;
      u32 phase = knot_link(g, s, &x0, &y0, &x1, &y1);
      // A nonzero phase from knot_link draws the active link and skips the idle line.
      if (phase != 0) {
        draw_tether(phase, g->stasis > 0.0f, x0 - cam.x, y0 - cam.y, x1 - cam.x, y1 - cam.y, 3.0f);
        continue;
      }
      if (!enemy_ext_valid(g, s)) continue;
      const enemy_ext_tide& x = g->enemy_ext[s].tide;
      // The partner is stored as a 1-based slot index. Requiring it above s + 1 means only the
      // lower slot of a pair draws, so each pair is drawn once. The serial check rejects a slot
      // that has been reused.
      if (x.partner <= s + 1 || x.partner > ENEMY_SLOTS) continue;
      const enemy_slot& p = g->enemy_slot[x.partner - 1];
      if (p.type != EN_KNOT || !enemy_is_live(&p) || p.serial != x.partner_serial) continue;
      f32 bx = p.x - cam.x, by = p.y - cam.y;
      // Seven dots at eighths of the span, sagging along a sine that peaks at 7 px mid-way.
      for (int k = 1; k <= 7; k++) {
        f32 f = (f32)k / 8.0f;
        stamp(1, 0x9C5068, sx + (bx - sx) * f, sy + (by - sy) * f + 7.0f * fast_sin(k_pi * f), 0.22f);
      }
    } else if (e.type == EN_CHORISTER && e.state == 1 && inside(sx, sy, -210.0f, 850.0f, -170.0f, 690.0f)) {
      // The ring shrinks from 180 px to 30 px as aux goes from 0 to 1.
      f32 r = 30.0f + 150.0f * (1.0f - minf(e.aux, 1.0f));
      stamp_orbit(1, 0xFF84C0, sx, sy, r, 0.0f, k_two_pi / 24.0f, 24, 0.55f);
    } else if (e.type == EN_LOW_BELL && enemy_ext_valid(g, s)) {
      draw_low_bell(g, s, e, sx, sy, cam);
    }
  }
}

// ---- Warnings, embers and chevrons ----------------------------------------------------

void draw_boss_warnings(const game_state* g, camera cam) {
  for (const enemy_slot& e : g->enemy_slot) {
    // Root kinds and the low bell are left out here; the low bell draws its own rays in the tide
    // pass.
    if (!(e.flags & EF_BOSS) || (e.flags & EF_DEAD) || e.type == 0 || root_is_kind(e.type)) continue;
    if (e.type == EN_LOW_BELL) continue;
    f32 sx = e.x - cam.x, sy = e.y - cam.y;
    // Winding blinks in steps of 1/16 of aux. The parity of volleys shifts the stamps by half a
    // step between volleys.
    bool winding = e.state == 1 && (floor_to_i32(16.0f * e.aux) & 1) == 0;
    f32 odd = (g->volleys & 1u) ? 1.0f : 0.0f;
    if (e.type == EN_PALE_STAG) {
      if (winding)
        for (int k = 1; k <= 20; k++) stamp(2, RED, sx + 24.0f * (f32)k * e.kbx, sy + 24.0f * (f32)k * e.kby, 0.95f);
    } else if (e.type == EN_RED_MOON) {
      if (winding) {
        stamp_orbit(2, WARN, sx, sy, 40.0f, 0.5f * odd, 0.25f * k_pi, 8, 0.95f);
        ring(WARN, 3, sx, sy, 44.0f, 0.6f);
      }
    } else if (e.type == EN_ECLIPSE) {
      if (inside(sx, sy, -40.0f, 680.0f, 0.0f, 520.0f)) ring(WHITE, 2, sx, sy, 26.0f, 0.8f);
    } else if (winding) {
      if (e.type == EN_WARDEN) {
        // A 150 px circle of 94 dots, about 10 px apart.
        stamp_orbit(1, RED, sx, sy, 150.0f, 0.0f, k_two_pi / 94.0f, 94, 0.9f);
      } else {
        f32 a0 = odd * k_pi / 16.0f;
        for (int k = 0; k < 16; k++) {
          f32 a = (f32)k * k_pi / 8.0f + a0, c = fast_cos(a), s = fast_sin(a);
          stamp(2, WARN, sx + 30.0f * c, sy + 30.0f * s, 0.6f);
          stamp(2, WARN, sx + 38.0f * c, sy + 38.0f * s, 0.95f);
        }
        ring(WARN, 3, sx, sy, 40.0f, 0.6f);
      }
    }
  }
}

void draw_embers(const game_state* g, i32 lod, camera cam) {
  const u32 colour = 0xFF5A2A;
  for (const ember& m : g->ember) {
    if (!(m.life > 0.0f)) continue;
    f32 px = m.x - cam.x, py = m.y - cam.y;
    // Culled with a 16 px margin around the playfield.
    if (!inside(px, py, -16.0f, 656.0f, 24.0f, 496.0f)) continue;
    // The trail trails back along the velocity. At 120 px/s the tail stamps sit 5, 10 and 15 px
    // behind. LOD 0 adds the farthest stamp and four orbiting sparks whose phase comes from the
    // serial.
    f32 dx = m.vx / 120.0f, dy = m.vy / 120.0f;
    if (lod == 0) stamp(3, colour, px - 15.0f * dx, py - 15.0f * dy, 0.12f);
    stamp(4, colour, px - 10.0f * dx, py - 10.0f * dy, 0.2f);
    stamp(5, colour, px - 5.0f * dx, py - 5.0f * dy, 0.3f);
    stamp(9, colour, px, py, 0.6f);
    if (lod == 0) stamp_orbit(1, 0xFFB080, px, py, 9.0f, (f32)m.serial + 6.0f * g->t, 0.5f * k_pi, 4, 0.9f);
    stamp(3, WHITE, px, py, 1.0f);
  }
}

void draw_ring_formations(const game_state* g, camera cam) {
  int drawn = 0;
  f32 last_x = 0.0f, last_y = 0.0f;
  for (const enemy_slot& e : g->enemy_slot) {
    // At most two formation circles are drawn. A formation is skipped only when its centre equals
    // the previous one drawn, so matching centres that are not adjacent in the slot order can
    // still repeat.
    if (drawn == 2) break;
    if (e.type != EN_THORN || !(e.flags & EF_FADE) || (e.flags & EF_DEAD)) continue;
    if (drawn > 0 && e.p0 == last_x && e.p1 == last_y) continue;
    last_x = e.p0;
    last_y = e.p1;
    drawn++;
    // A 260 px circle of 163 dots, about 10 px apart.
    stamp_orbit(1, 0xB25CFF, e.p0 - cam.x, e.p1 - cam.y, 260.0f, 0.0f, k_two_pi / 163.0f, 163, 0.3f);
  }
}

// A row of chevrons on the screen side an event comes from, pointing in.
void draw_side_chevrons(u32 colour, u32 side, i32 k_max, f32 spacing, f32 px, f32 py) {
  // Side 0 is top, 1 right, 2 bottom and 3 left; only the low two bits are used.
  static const f32 dir[4][2] = {{0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};
  f32 dx = dir[side & 3][0], dy = dir[side & 3][1];
  // The anchor sits on that edge (x 30 or 610, y 70 or 450) and follows the player along the edge.
  // The 2*k_max+1 chevrons are spaced along the edge and point opposite dir, into the screen.
  f32 ax = dx > 0.0f ? 610.0f : (dx < 0.0f ? 30.0f : px);
  f32 ay = dy > 0.0f ? 450.0f : (dy < 0.0f ? 70.0f : py);
  for (i32 k = -k_max; k <= k_max; k++)
    draw_chevron(colour, ax - (f32)k * spacing * dy, ay + (f32)k * spacing * dx, -dx, -dy);
}

void draw_event_chevrons(const game_state* g, f32 px, f32 py) {
  // The cue is shown only for an event already counted as announced but not yet run. It flashes 4
  // ticks on and 4 off. Stages above 4 use stage 0's schedule.
  if (g->ev_next <= NIGHT_EVENT_ROWS - 1 && g->ev_next < g->ev_ann && (g->run_tick & 4) == 0) {
    const night_event* schedule = night_schedule(g->stage <= 4 ? g->stage : 0);
    const night_event& ev = schedule[g->ev_next];
    // Quick runs show the cue 2 s ahead of the event instead of 1 s.
    f32 lead = g->run_mode == RUN_QUICK ? 2.0f : 1.0f;
    bool shown = ev.kind == EV_FLOCK || ev.kind == EV_SWARM || ev.kind == EV_TIDE_INTRO || ev.kind == EV_CROSSING ||
                 (ev.kind == EV_PACK && g->stage == 4);
    if (shown && g->tl >= ev.time - lead) {
      // A stage-3 swarm gets three chevrons 110 px apart; other events get five at 60 px.
      bool wide = ev.kind == EV_SWARM && g->stage == 3;
      draw_side_chevrons(WARN, g->ev_side[g->ev_next], wide ? 1 : 2, wide ? 110.0f : 60.0f, px, py);
    }
  }
  // Before dawn on stage 3, only the first pending job of a listed kind gets a cue, flashing every
  // 5 ticks. The count is capped at NIGHT_JOBS.
  if (g->stage == 3 && g->dawn == 0 && ((g->run_tick / 5) & 1) == 0 && g->jobs > 0) {
    u32 n = g->jobs < NIGHT_JOBS ? g->jobs : NIGHT_JOBS;
    for (u32 i = 0; i < n; i++) {
      u32 kind = g->night_job[i].kind;
      if (kind != EV_SWARM && kind != EV_TIDE_INTRO && kind != EV_CROSSING) continue;
      draw_side_chevrons(0xFF695F, g->night_job[i].side, 1, 110.0f, px, py);
      break;
    }
  }
}

// ---- The player ------------------------------------------------------------------

void draw_player(const game_state* g, f32 px, f32 py, camera cam) {
  // run_tick counts 60 per second.
  f32 seconds = (f32)g->run_tick / 60.0f;
  draw_player_orb(g, g->run_tick, px, py, cam.x, cam.y, seconds);
  // A 30 px health bar sits under the player. The fill is white while hurt_len is nonzero, and
  // empty when the ratio rounds below one pixel.
  fill_rect(305, 278, 30, 4, 0x3A0A14, 220);
  i32 f = trunc_to_i32(30.0f * clampf(ratio_or(g->hp, g->hp_max, 1.0f), 0.0f, 1.0f));
  if (f > 0) fill_rect(305, 278, f, 4, g->hurt_len ? WHITE : RED, 255);
  if (g->anchor) {
    // During invulnerability the anchor dots dim to 0.35 on alternate 3-tick spans.
    f32 v = (g->invuln > 0.0f && ((g->run_tick / 3) & 1)) ? 0.35f : 1.0f;
    u32 c = light_colour(g->orb, seconds);
    stamp(2, c, px + 22.0f * g->face_x, py + 22.0f * g->face_y, 0.7f * v);
    stamp(2, c, px + 28.0f * g->face_x, py + 28.0f * g->face_y, 0.7f * v);
  }
}

void draw_satellite_bodies(const game_state* g, f32 px, f32 py) {
  for (const weapon_slot& w : g->weapon_slot) {
    if (w.id != (i32)IT_SATELLITES || w.amount == 0) continue;
    f32 k = satellite_strength(&w);
    if (!(k > 0.0f)) continue;
    // Body size is 9 times area, rounded and capped at 16.
    i32 b = floor_to_i32(0.5f + 9.0f * g->area);
    if (b > 16) b = 16;
    // As many bodies as the weapon strikes with.
    u32 n = weapon_shot_count(w.amount);
    // Bodies are evenly spaced around w.ang at w.range, so four shots sit 90 degrees apart.
    f32 step = k_two_pi / (f32)n;
    for (u32 j = 0; j < n; j++) {
      f32 a = w.ang + (f32)j * step;
      f32 x = px + w.range * fast_cos(a), y = py + w.range * fast_sin(a);
      stamp(b, 0xC8F4FF, x, y, 0.6f * k);
      stamp(3, WHITE, x, y, k);
    }
  }
}

void draw_shock_marks(const game_state* g, camera cam) {
  for (const shock_mark& m : g->shock_mark) {
    if (!m.active) continue;
    f32 sx = m.x - cam.x, sy = m.y - cam.y;
    // Marks off the sides, above the HUD band, or with a non-finite y are skipped.
    if (!(sx >= -8.0f && sx <= 648.0f && sy >= 40.0f) || !std::isfinite(sy)) continue;
    // The colour and alpha reach their end values at age 6.
    f32 a = (f32)m.age / 6.0f;
    u32 colour = color_lerp(WHITE, 0xBFE6FF, a);
    // A bolt from the strike point up to the HUD band; stamps below the
    // screen would draw nothing, so the column starts at the last row seen,
    // on the strike point's own 8 px steps. fmod is exact in double, so a
    // strike point however far down keeps the column at most 57 stamps.
    f32 y = sy;
    if (y > SHOCK_BOLT_LOWEST) {
      double phase = std::fmod((double)sy, 8.0);
      // For sy = 1000: the phase is 0, fmod(487, 8) is 7, so the column starts at 480, which is on
      // the same 8 px steps as 1000. It then draws 56 stamps down to 40.
      y = (f32)((double)SHOCK_BOLT_LOWEST - std::fmod((double)SHOCK_BOLT_LOWEST - phase, 8.0));
    }
    for (; y >= 36.0f; y -= 8.0f) stamp(4, colour, sx, y, 0.9f - 0.5f * a);
  }
}

// ---- Pointers ---------------------------------------------------------------------

void draw_pointers(const game_state* g, camera cam) {
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type == 0 || (e.flags & EF_DEAD)) continue;
    u32 c;
    // Lanterns are gold, bosses red and elites white; other enemies get no pointer.
    if (e.type == EN_LANTERN) c = GOLD;
    else if (e.flags & EF_BOSS) c = RED;
    else if (e.flags & EF_ELITE) c = WHITE;
    else continue;
    draw_offscreen_pointer(g, c, e.x, e.y, cam.x, cam.y);
  }
  for (const pickup& p : g->pickup)
    if (p.kind == PICKUP_CHEST) draw_offscreen_pointer(g, GOLD, p.x, p.y, cam.x, cam.y);
  // While the eclipse warning is live, a flashing red pointer aims 400 px behind the player's
  // facing. With zero facing it aims to the left.
  if (eclipse_warning(g) >= 0.0f && (g->run_tick & 4) == 0) {
    f32 fl = std::sqrt(g->face_x * g->face_x + g->face_y * g->face_y);
    f32 bx = -1.0f, by = 0.0f;
    if (fl > 0.0f) bx = -g->face_x / fl, by = -g->face_y / fl;
    draw_offscreen_pointer(g, RED, g->x + 400.0f * bx, g->y + 400.0f * by, cam.x, cam.y);
  }
}

// ---- Damage numbers, floating texts, the boss bar and banners ----------------------

i32 alpha_of(f32 a) { return clampi(trunc_to_i32(a), 0, 255); }

void draw_damage_numbers(const game_state* g, i32 lod, camera cam) {
  // Stress forces mode 2. Mode 0 or any LOD above 0 hides the numbers, and mode 1 hides kind 0.
  u32 mode = g->stress ? 2u : g->meta.opt[OPT_DAMAGE_NUMBERS];
  if (mode == 0 || lod > 0) return;
  bool bar = hud_priority_enemy(g, nullptr) >= 0;
  static const u32 colours[4] = {0xD8D2FF, 0xFFFFFF, 0xFFA8C8, 0xFFC23D};
  for (u32 k = 0; k < FX_DAMAGE_NUMBERS; k++) {
    const damage_number& d = g->dn[(g->dn_head + k) % FX_DAMAGE_NUMBERS];
    if (d.value == 0 || (mode == 1 && d.kind == 0)) continue;
    f32 lift = 16.0f;
    // The number rises 16 px over its first half second, easing out; t = 0.25 gives q = 0.5 and a
    // lift of 12.
    if (d.t < 0.5f) {
      f32 q = 1.0f - 2.0f * d.t;
      lift = 16.0f * (1.0f - q * q);
    }
    i32 x = floor_to_i32(d.x - cam.x), y = floor_to_i32(d.y - cam.y - 8.0f - lift);
    if (x < -24 || x > 664 || y < 46 || y > 474) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%u", d.value);
    i32 h = text_width(&font_ui, text) / 2 + 1;
    // Numbers in the boss bar's band (y up to 77, x about 115..524) are hidden while a bar is
    // shown.
    if (bar && y <= 77 && x + h > 115 && x - h <= 524) continue;  // under the boss bar
    // Full until t = 0.3, then fading to zero at t = 0.5. Later ages go negative and alpha_of
    // clamps them to 0.
    f32 f = minf((0.5f - d.t) / 0.2f, 1.0f);
    draw_text_centered(&font_ui, x + 1, y + 1, text, 0x000000, alpha_of(f * 170.0f));
    draw_text_centered(&font_ui, x, y, text, colours[d.kind & 3], alpha_of(f * (d.kind == 0 ? 215.0f : 255.0f)));
  }
}

void draw_floating_texts(const game_state* g, camera cam) {
  for (const popup& p : g->popup) {
    if (!(p.life > 0.0f)) continue;
    // Copied into a buffer one byte longer, so a full-length text still ends in a terminator.
    char text[sizeof p.text + 1];
    std::memcpy(text, p.text, sizeof p.text);
    text[sizeof p.text] = 0;
    if (p.number == 0) {
      // Plain texts rise 30 px over their life, fade over the last 0.3 s, and are held at y 50 or
      // lower on screen.
      f32 a = p.age > p.life - 0.3f ? (p.life - p.age) / 0.3f * 255.0f : 255.0f;
      i32 x = floor_to_i32(p.x - cam.x);
      i32 y = floor_to_i32(p.y - cam.y - 30.0f * p.age / p.life);
      draw_text_centered(&font_ui, x, y > 50 ? y : 50, text, p.colour, alpha_of(a));
    } else {
      // Gold numbers fly from where they appeared to the HUD's gold counter.
      f32 q = clampf(2.0f * (p.age - 0.3f), 0.0f, 1.0f);
      q *= q;
      f32 x = p.x + (452.0f - p.x) * q;
      f32 y = p.y - 10.0f * minf(p.age / 0.3f, 1.0f) + (24.0f - p.y) * q;
      draw_text_centered(&font_ui, floor_to_i32(x), floor_to_i32(y), text, p.colour, 255);
    }
  }
}

void draw_boss_bar(const game_state* g) {
  // cls is filled in by hud_priority_enemy. A value of 2 draws a white bar with an ELITE prefix,
  // and anything else draws red.
  u32 cls = 3;
  i32 slot = hud_priority_enemy(g, &cls);
  if (slot < 0) return;
  const enemy_slot& e = g->enemy_slot[slot];
  round_rect(120, 48, 400, 6, 3, 0x2A2547, 255);
  i32 w = trunc_to_i32(400.0f * clampf(ratio_or(e.hp, e.hp_max, 1.0f), 0.0f, 1.0f));
  u32 fill = cls == 2 ? WHITE : RED;
  // Rounded corners of radius 3 need more width, so fills of 1..5 px are plain rectangles.
  if (w > 5) round_rect(120, 48, w, 6, 3, fill, 255);
  else if (w >= 1) fill_rect(120, 48, w, 6, fill, 255);
  if (cls == 2) {
    char label[48];
    std::snprintf(label, sizeof label, "ELITE %s", enemy_name(e.type));
    draw_text_centered(&font_ui, 320, 62, label, WHITE, 230);
  } else {
    draw_text_centered(&font_ui, 320, 62, enemy_name(e.type), 0xFF8A9A, 230);
  }
}

// Alpha of a banner at its age: a 9-tick rise, the hold, a 24-tick fall.
f32 banner_alpha(const banner& b, f32 max) {
  u64 t = b.age, hold = b.hold;
  // With hold 60, ages 0..8 rise, 9..68 hold, 69..92 fall from 24/24 to 1/24, and 93 on returns 0.
  if (t <= 8) return max * (f32)(t + 1) / 9.0f;
  if (t < hold + 9) return max;
  if (t < hold + 33) return max * (f32)(hold + 33 - t) / 24.0f;
  return 0.0f;
}

// out is one byte longer than in and always ends in a terminator.
template <size_t N>
void copy_text(char (&out)[N + 1], const u8 (&in)[N]) {
  std::memcpy(out, in, N);
  out[N] = 0;
}

void draw_banners(const game_state* g) {
  const banner& tc = g->title_card;
  if (tc.active) {
    f32 a = banner_alpha(tc, 190.0f);
    char t1[sizeof tc.text + 1], t2[sizeof tc.text2 + 1];
    copy_text(t1, tc.text);
    copy_text(t2, tc.text2);
    draw_text_centered(&font_title, 323, 153, t1, 0x000000, alpha_of(0.55f * a));
    draw_text_centered(&font_title, 320, 150, t1, WHITE, alpha_of(a));
    if (t2[0]) {
      draw_text_centered(&font_heading, 321, 197, t2, 0x000000, alpha_of(0.6f * a));
      // Scaled so the second line peaks at 200 while the title peaks at 190.
      draw_text_centered(&font_heading, 320, 196, t2, 0xDCD6FF, alpha_of(a * 200.0f / 190.0f));
    }
  }
  const banner& bn = g->banner;
  if (bn.active) {
    f32 a = banner_alpha(bn, 230.0f);
    char t1[sizeof bn.text + 1], t2[sizeof bn.text2 + 1];
    copy_text(t1, bn.text);
    copy_text(t2, bn.text2);
    draw_text_centered(&font_heading, 321, 81, t1, 0x000000, alpha_of(a / 2.0f));
    draw_text_centered(&font_heading, 320, 80, t1, WHITE, alpha_of(a));
    if (t2[0]) {
      draw_text_centered(&font_ui, 321, 103, t2, 0x000000, alpha_of(0.6f * a));
      draw_text_centered(&font_ui, 320, 102, t2, 0xDCD6FF, alpha_of(a));
    }
  }
}

}  // namespace

// ---- The frame --------------------------------------------------------------------

void draw_playfield(const game_state* g, screen_cache* c, i32 lod, i32 battery, u32* target) {
  i32 variant = backdrop_variant();
  // The cache is refreshed before the image index is used, so the copied night image matches the
  // current key.
  if (c->night_key != night_image_key(g)) screen_cache_update(g, c);
  i32 image = night_image_index(g);
  raster_set_target(target);
  // A nonzero variant copies only the HUD rows and leaves the rest to draw_backdrop. Variant 0
  // copies the cached image using its row data.
  if (variant != 0) {
    std::memcpy(target, c->night_images[image], RASTER_W * RASTER_HUD_ROWS * sizeof(u32));
    draw_backdrop(g, image);
  } else {
    backdrop_copy(target, c->night_images[image], c->night_rows[image]);
  }
  camera cam = {(f32)g->cam_x, (f32)g->cam_y};
  f32 px = g->x - cam.x, py = g->y - cam.y;

  if (g->warp_t0 > 0.0f) {
    f32 k = g->warp_t / g->warp_t0;
    if (k > 0.0f) draw_warp_stars(g, k);
  }
  draw_ground(g, image);
  if (variant == 0) draw_orchard_twigs(g, cam.x, cam.y);
  draw_mote_gems(g, lod, cam.x, cam.y);
  draw_world_objects(g, cam.x, cam.y);
  // While dying, or on a results screen after death, weapons, satellites and the player are left
  // out.
  bool weapons = !(g->rmode == RMODE_DYING || (g->rmode == RMODE_RESULTS && g->died));
  if (weapons) draw_weapons_world(g, cam.x, cam.y);
  draw_particles(g, lod, cam.x, cam.y);
  draw_rings_and_waves(g, lod, cam.x, cam.y);
  draw_projectiles(g, weapons, cam.x, cam.y);
  draw_shock_marks(g, cam);
  if (weapons) draw_satellite_bodies(g, px, py);

  // Must run before the marker stamps and the rims, shades and details passes that read
  // draw_lists.
  enemy_draw_lists_build(g);
  for (u32 i = 0; i < draw_lists.marker_count; i++) stamp(3, 0xFF3A3A, draw_lists.marker_x[i], draw_lists.marker_y[i], 0.7f);
  draw_enemy_rims(g, lod, px, py);
  draw_shades(g, lod, px, py);
  draw_details(g, lod, px, py);
  draw_specials_world(g, lod, cam.x, cam.y);
  draw_hostile_rings(g, lod, cam);
  if (g->stage != 0) draw_night_creatures(g, cam);
  if (g->stage == 3 && g->dawn == 0) draw_tide_creatures(g, cam);
  draw_special_telegraphs(g, cam.x, cam.y);
  draw_boss_warnings(g, cam);
  draw_embers(g, lod, cam);
  draw_ring_formations(g, cam);
  draw_event_chevrons(g, px, py);
  if (weapons) draw_player(g, px, py, cam);
  draw_pointers(g, cam);

  // The HUD pieces are hidden under pause, level-up, results and chest. Floating texts and the top
  // bar are still drawn.
  bool hud = g->overlay != OVERLAY_PAUSED && g->rmode != RMODE_LEVELUP && g->rmode != RMODE_RESULTS &&
             g->rmode != RMODE_CHEST;
  if (hud) draw_damage_numbers(g, lod, cam);
  draw_floating_texts(g, cam);
  if (hud) {
    f32 e = eclipse_warning(g);
    if (e >= 0.0f) {
      // The darkening grows with the warning. e = 0.5 gives 12, applied equally to each channel
      // and capped at 255.
      i32 a = floor_to_i32(0.5f + 24.0f * e);
      if (a > 0) {
        u32 v = (u32)(a < 255 ? a : 255);
        darken_rect(0, 40, 640, 440, v << 16 | v << 8 | v);
      }
    }
    draw_boss_bar(g);
    draw_banners(g);
  }
  // Drawn last so the top bar covers everything beneath it.
  draw_hud_top_bar(g, c, battery);
}
