// Sections: ground and warp stars; motes, lanterns and pickups; particles,
// rings and waves; projectiles; weapons and orbs.
#include "render/world_painters.h"

#include <cmath>

#include "game/enemies.h"
#include "game/effects.h"
#include "game/loadout.h"
#include "game/motes.h"
#include "game/pickups.h"
#include "game/rings.h"
#include "game/weapons.h"
#include "platform/raster_add.h"
#include "progress/catalogue.h"
#include "render/backdrops.h"
#include "render/draw_math.h"
#include "render/stroke_painters.h"

namespace {

constexpr f32 k_half_pi = 0.5f * k_pi;
constexpr u32 GOLD = 0xFFC23D, WHITE = 0xFFFFFF;

// C++ % keeps the dividend's sign, so a negative v leaves a remainder in -63..0. Adding 64 and
// taking % again lands every input in 0..63. Example: -70 % 64 = -6, and (-6 + 64) % 64 = 58.
i32 floor_mod64(i64 v) { return (i32)(((v % 64) + 64) % 64); }

// A ground mark's rectangle, kept to the play area's rows.
struct mark_rect {
  // Offset of the rectangle's top-left from a grid point, then its width and height in pixels.
  i32 dx, dy, w, h;
};

// Only rows are clamped, to RASTER_HUD_ROWS..RASTER_H, so no mark paints over the HUD band. x and
// w pass through unchanged.
void fill_play_rows(i32 x, i32 y, i32 w, i32 h, u32 tint, i32 alpha) {
  i32 y0 = y > RASTER_HUD_ROWS ? y : RASTER_HUD_ROWS;
  i32 y1 = y + h < RASTER_H ? y + h : RASTER_H;
  if (y1 > y0) fill_rect(x, y0, w, y1 - y0, tint, alpha);
}

}  // namespace

// ---- Ground and warp stars ----------------------------------------------------

void draw_ground(const game_state* g, i32 image) {
  // Indexed by the clamped image; tints below is indexed [night - 1][image] for nights 1 to 4.
  static const u32 night0_tint[4] = {0x6A70B0, 0x7568B0, 0x605C98, 0x535580};
  static const u32 tints[4][4] = {
      {0x709BB8, 0x70A0BC, 0x608CA8, 0x587C98},
      {0xA05060, 0xA85C58, 0x924858, 0x7C404C},
      {0x548E88, 0x5A9488, 0x4C807E, 0x42706E},
      {0x987044, 0xA07848, 0x88603C, 0x705234},
  };
  // Three rectangles drawn round each 64 px grid point, one row per night. A textured backdrop
  // always uses row 0.
  static const mark_rect marks[5][3] = {
      {{0, -3, 1, 7}, {-3, 0, 3, 1}, {1, 0, 3, 1}},       // the default cross
      {{-2, -3, 1, 7}, {2, -1, 1, 3}, {-1, -2, 3, 1}},    // night 1
      {{-2, -2, 5, 1}, {-2, -1, 1, 4}, {2, -1, 1, 4}},    // night 2
      {{0, -3, 1, 7}, {-3, 0, 3, 1}, {1, 0, 3, 1}},       // night 3 (bricks without texture)
      {{-4, 0, 9, 1}, {-4, -2, 1, 2}, {4, -2, 1, 2}},     // night 4
  };
  // Any stage above 4 falls back to night 0's tint and marks.
  u32 night = g->stage <= 4 ? g->stage : 0;
  i32 i = clampi(image, 0, 3);
  bool textured = backdrop_variant() != 0;
  u32 tint = night == 0 ? night0_tint[i] : tints[night - 1][i];
  i32 alpha = 40;
  // Over a textured backdrop, a night's tint is pulled 40% toward grey and drawn fainter (alpha 32
  // instead of 40).
  if (textured && night != 0) {
    tint = color_lerp(tint, 0x666674, 0.4f);
    alpha = 32;
  }
  // The grid scrolls against the camera with a 64 px period. Example: cam_x = 100 gives
  // floor_mod64(-100) = 28. The -40 shifts the rows' phase.
  i32 ox = floor_mod64(-(i64)g->cam_x);
  i32 oy = floor_mod64(-40 - (i64)g->cam_y);
  if (night == 3 && !textured) {
    for (i32 y = oy + RASTER_HUD_ROWS; y < RASTER_H; y += 64)
      for (i32 x = ox - 64; x < RASTER_W; x += 192) {
        fill_rect(x, y, 72, 1, tint, 18);
        if (y <= 474) fill_rect(x + 10, y + 5, 52, 1, tint, 12);
      }
    // Returning here keeps the mark grid below from also being drawn.
    return;
  }
  const mark_rect* m = marks[textured ? 0 : night];
  // Starting one tile up-left and running to 484 and 644 covers marks that straddle the edges.
  // fill_play_rows trims the rows.
  for (i32 y = oy - 24; y < 484; y += 64)
    for (i32 x = ox - 64; x < 644; x += 64)
      for (int k = 0; k < 3; k++) fill_play_rows(x + m[k].dx, y + m[k].dy, m[k].w, m[k].h, tint, alpha);
}

// Stars are projected with a focal length of 240 about (320, 260). Nearer stars (smaller z) get
// intensity (1 - z) * k, so they are brighter.
void draw_warp_stars(const game_state* g, f32 k) {
  const u32 colour = 0xC0E0FF;
  for (const warp_star& s : g->warp_star) {
    f32 i = (1.0f - s.z) * k;
    // The negated comparisons also reject NaN. A star at or behind z = 0 is never projected.
    if (!(i > 0.0f) || !(s.z > 0.0f)) continue;
    f32 hx = s.x / s.z * 240.0f + 320.0f, hy = s.y / s.z * 240.0f + 260.0f;
    if (!finite2(hx, hy)) continue;
    f32 tx = hx, ty = hy;
    // The previous depth projects to the streak's tail. Without a positive or finite previous
    // position, the tail collapses onto the head.
    if (s.z_prev > 0.0f) {
      tx = s.x / s.z_prev * 240.0f + 320.0f;
      ty = s.y / s.z_prev * 240.0f + 260.0f;
      if (!finite2(tx, ty)) tx = hx, ty = hy;
    }
    f32 dx = hx - tx, dy = hy - ty;
    // The larger axis of the streak sets the step count, giving about one dot per pixel along it.
    f32 len = maxf(std::fabs(dx), std::fabs(dy));
    i32 n;
    if (len > 120.0f) {
      // A streak is cut to 120 px behind its head.
      tx = hx - dx * 120.0f / len;
      ty = hy - dy * 120.0f / len;
      dx = hx - tx;
      dy = hy - ty;
      n = 120;
    } else {
      n = trunc_to_i32(len);
    }
    // n + 1 dots run from tail to head, their intensity rising from 0 to i. Example: len 3.7 gives
    // n = 3, with dots at f = 0, 1/3, 2/3 and 1.
    if (n == 0) {
      stamp(1, colour, hx, hy, i);
    } else {
      for (i32 j = 0; j <= n; j++) {
        f32 f = (f32)j / (f32)n;
        stamp(1, colour, tx + dx * f, ty + dy * f, i * f);
      }
    }
    // Near stars get two white half-intensity pixels right of and below the head.
    if (s.z < 0.35f) {
      stamp(1, WHITE, hx + 1.0f, hy, i * 0.5f);
      stamp(1, WHITE, hx, hy + 1.0f, i * 0.5f);
    }
  }
}

// ---- Motes, lanterns and pickups --------------------------------------------------

void draw_mote_gems(const game_state* g, i32 lod, f32 cam_x, f32 cam_y) {
  // The player's screen position, used only to aim a flying mote's afterimages.
  f32 plx = g->x - cam_x, ply = g->y - cam_y;
  // The bound is <=, so the MOTE_OVERFLOW slot is drawn too, as a pulsing gold gem.
  for (u32 i = 0; i <= MOTE_OVERFLOW; i++) {
    const mote& m = g->mote[i];
    if (m.value == 0) continue;
    f32 px = m.x - cam_x, py = m.y - cam_y;
    if (!(px > -12.0f && px < 652.0f && py > 28.0f && py < 492.0f)) continue;
    u32 colour;
    i32 base, core, small;
    bool gold = false;
    // With a sine in -1..1, floor(0.5 + sine) steps through -1, 0 and 1, so base pulses among 8, 9
    // and 10.
    if (i == MOTE_OVERFLOW) {
      colour = GOLD;
      base = 9 + floor_to_i32(0.5f + fast_sin(6.0f * g->t));
      core = 3;
      small = 6;
      gold = true;
    } else if (m.value <= 4) {
      colour = 0x4A8CFF, base = 4, core = 1, small = 3;
    } else if (m.value <= 19) {
      colour = 0x7DFF5A, base = 5, core = 2, small = 4;
    } else {
      colour = GOLD, base = 7, core = 2, small = 5;
      gold = true;
    }
    // At lod 1 and up, each gem is one small stamp, with no pop-in, afterimages or sparkle.
    if (lod >= 1) {
      stamp(small, colour, px, py, 0.9f);
      continue;
    }
    // The gem grows over 0.15 of pop. Example: pop 0.075 with base 5 gives gr 0.5 and r =
    // floor(3.0) = 3. r never drops below 1.
    f32 gr = clampf(m.pop / 0.15f, 0.0f, 1.0f);
    i32 r = floor_to_i32(0.5f + (f32)base * gr);
    if (r < 1) r = 1;
    // Two fading copies sit 7 and 14 px further from the player than the gem. They are skipped
    // within 1 px of the player, where the direction would divide by nearly zero.
    if (m.flying == 2) {
      f32 ux = px - plx, uy = py - ply;
      f32 d = std::sqrt(ux * ux + uy * uy);
      if (d > 1.0f) {
        ux /= d;
        uy /= d;
        stamp((base > 2 ? base : 2) - 1, colour, px + 7.0f * ux, py + 7.0f * uy, 0.4f);
        stamp((base > 3 ? base : 3) - 2, colour, px + 14.0f * ux, py + 14.0f * uy, 0.2f);
      }
    }
    stamp(r, colour, px, py, 0.8f);
    stamp(core, WHITE, px, py, gr);
    if (gold) {
      stamp(2, WHITE, px + 5.0f, py - 5.0f, 0.6f * gr);
      stamp(2, WHITE, px - 5.0f, py + 5.0f, 0.6f * gr);
    }
  }
}

// Lanterns are enemy slots of type EN_LANTERN that are not dead. They are drawn here, not with the
// enemy bodies.
void draw_world_objects(const game_state* g, f32 cam_x, f32 cam_y) {
  f32 t = g->t;
  for (const enemy_slot& e : g->enemy_slot) {
    if (e.type != EN_LANTERN || (e.flags & EF_DEAD)) continue;
    f32 px = e.x - cam_x, py = e.y - cam_y;
    if (!(px > -24.0f && px < 664.0f && py > 16.0f && py < 504.0f)) continue;
    // Eight dots at 45° steps ring the lantern at 16 px. Four more circle at 12 px, their phase
    // offset by serial so lanterns do not turn in step.
    stamp_orbit(1, GOLD, px, py, 16.0f, 0.0f, 0.25f * k_pi, 8, 0.3f);
    stamp(20, GOLD, px, py, 0.35f);
    stamp(9, GOLD, px, py, 1.0f);
    stamp_orbit(2, 0xFFE6A0, px, py, 12.0f, 1.2f * t + (f32)e.serial, k_half_pi, 4, 0.9f);
  }
  for (const pickup& p : g->pickup) {
    if (p.kind == 0) continue;
    f32 px = p.x - cam_x, py = p.y - cam_y;
    if (!(px > -60.0f && px < 700.0f && py > -20.0f && py < 540.0f)) continue;
    // Every kind but the chest bobs 2 px, completing two cycles per unit of age.
    if (p.kind != PICKUP_CHEST) py += 2.0f * fast_sin(4.0f * k_pi * p.age);
    f32 spin = (f32)p.serial + 2.0f * t;
    switch (p.kind) {
      case PICKUP_COIN:
        stamp(3, GOLD, px, py, 0.9f);
        stamp(1, WHITE, px, py, 0.9f);
        break;
      case PICKUP_POUCH:
        stamp(5, GOLD, px, py, 0.9f);
        stamp(2, WHITE, px, py - 2.0f, 0.9f);
        break;
      case PICKUP_CHEST:
        // The chest's beam is five faint gold stamps stacked 10 px apart above it.
        for (int k = 1; k <= 5; k++) stamp(6, GOLD, px, py - 10.0f * (f32)k, 0.15f);
        stamp(10, GOLD, px, py, 0.6f);
        shade(6, WHITE, px, py, 1.0f);
        stamp(3, WHITE, px, py, 1.0f);
        break;
      case PICKUP_HEART:
        stamp(8, 0x7DFF5A, px, py, 0.8f);
        stamp(2, WHITE, px + 4.0f, py, 0.9f);
        stamp(2, WHITE, px - 4.0f, py, 0.9f);
        stamp(2, WHITE, px, py + 4.0f, 0.9f);
        stamp(2, WHITE, px, py - 4.0f, 0.9f);
        break;
      case PICKUP_GOLD_CACHE:
        stamp(8, GOLD, px, py, 0.8f);
        stamp(2, WHITE, px - 3.0f, py - 2.0f, 0.8f);
        stamp(2, WHITE, px + 3.0f, py - 2.0f, 0.8f);
        stamp(2, WHITE, px, py + 3.0f, 0.8f);
        break;
      case PICKUP_MAGNET:
        // Twelve dots at 30° steps turn at radius 10.
        stamp_orbit(1, GOLD, px, py, 10.0f, spin, k_pi / 6.0f, 12, 0.9f);
        stamp(4, GOLD, px, py, 0.6f);
        break;
      case PICKUP_NOVA_SHARD:
        stamp(8, 0xD9F4FF, px, py, 0.8f);
        stamp_orbit(2, WHITE, px, py, 11.0f, spin, k_half_pi, 4, 0.8f);
        break;
      case PICKUP_STASIS:
        stamp(8, 0xC8F4FF, px, py, 0.8f);
        stamp_orbit(2, WHITE, px, py, 10.0f, 0.0f, k_pi / 3.0f, 6, 0.8f);
        break;
      default:
        break;
    }
  }
}

// ---- Particles, rings and waves ---------------------------------------------------

void draw_particles(const game_state* g, i32 lod, f32 cam_x, f32 cam_y) {
  // Indexed, so that lod 2 and up can skip every odd slot and halve the particle count.
  for (u32 i = 0; i < FX_PARTICLES; i++) {
    const particle& p = g->particle[i];
    if (!(p.life > 0.0f)) continue;
    if (lod >= 2 && (i & 1)) continue;
    // f is the remaining life fraction, with 1 as ratio_or's fallback. Radius is 2 + round(3f), so
    // 5 at full life and 2 at the end. Example: f = 0.5 gives floor(2.0) + 2 = 4.
    f32 f = clampf(ratio_or(p.life, p.life_max, 1.0f), 0.0f, 1.0f);
    i32 r = floor_to_i32(0.5f + 3.0f * f) + 2;
    f32 px = p.x - cam_x, py = p.y - cam_y;
    if (lod == 0) {
      stamp(r, p.colour, px, py, minf(f, 0.8f));
      if (f > 0.6f) stamp(2, WHITE, px, py, f);
    } else {
      stamp(r - 1, p.colour, px, py, minf(f, 0.8f));
    }
  }
}

void draw_rings_and_waves(const game_state* g, i32 lod, f32 cam_x, f32 cam_y) {
  // Weapon and blast rings draw thinner at lod 2 and up.
  i32 weapon_w = lod >= 2 ? 2 : 3, blast_w = lod >= 2 ? 3 : 5;
  for (const fx_ring& r : g->fx_ring) {
    if (r.kind == 0 || !(r.t > 0.0f)) continue;
    // A ring with no positive duration counts as finished. Past dur, it fades out over 0.15 s.
    // Example: t = dur + 0.075 gives f = 0.5.
    f32 q = r.dur > 0.0f ? r.t / r.dur : 1.0f;
    f32 f = q < 1.0f ? 1.0f : maxf(1.0f - (r.t - r.dur) / 0.15f, 0.0f);
    f32 cx = r.x - cam_x, cy = r.y - cam_y;
    switch (r.kind) {
      case RING_NOVA: {
        ring_fine_in_view(color_lerp(WHITE, 0x37E0FF, minf(2.0f * q, 1.0f)), 7, cx, cy, r.r, f);
        // The inner ring starts 0.08 s late and eases out to r_max. Example: q2 = 0.5 gives 1 -
        // 0.25 = 0.75 of r_max.
        f32 q2 = r.dur > 0.0f ? maxf((r.t - 0.08f) / r.dur, 0.0f) : 1.0f;
        f32 inner = q2 < 1.0f ? (1.0f - (1.0f - q2) * (1.0f - q2)) * r.r_max : r.r_max;
        ring_fine_in_view(0x37E0FF, 3, cx, cy, inner, 0.8f * f);
        break;
      }
      case RING_PUSH:
        ring_fine_in_view(0x37E0FF, 5, cx, cy, r.r, 1.0f - 0.6f * minf(q, 1.0f));
        break;
      case RING_BLAST:
        if (!r.hostile) ring_in_view(GOLD, blast_w, cx, cy, r.r, 1.0f - 0.6f * minf(q, 1.0f));
        break;
      case RING_DAWN:
        ring_in_view(WHITE, 5, cx, cy, r.r, 1.0f - 0.5f * minf(q, 1.0f));
        break;
      case RING_WEAPON:
        ring_in_view(r.colour, weapon_w, cx, cy, r.r, 1.0f - 0.6f * minf(q, 1.0f));
        break;
      default:  // hostile shockwaves are drawn with the enemies
        break;
    }
  }
  for (const fx_wave& w : g->fx_wave) {
    // Checking dur first keeps the division below from using a zero or negative duration. A wave
    // still in its delay is not drawn yet.
    if (!(w.dur > 0.0f) || w.delay > 0.0f) continue;
    f32 f = w.age / w.dur;
    u32 colour = w.colour;
    // Flag 1 waves are dropped at lod 1 and up. Flag 2 cycles the hue twice over the wave's life.
    // Flag 3 fades from white to pale blue. The style doubles as the width, capped at 15.
    if (w.flag == 1 && lod >= 1) continue;
    if (w.flag == 2) colour = color_from_hue(2.0f * f);
    if (w.flag == 3) colour = color_lerp(WHITE, 0xBFE6FF, f);
    ring_in_view(colour, (i32)(w.style <= 15 ? w.style : 15), w.x - cam_x, w.y - cam_y,
                 w.r_from + (w.r_to - w.r_from) * f, 1.0f - f);
  }
}

// ---- Projectiles ------------------------------------------------------------------

namespace {

// Radius of a trail point k (6 oldest .. 1 newest) of a spark or spiral.
i32 trail_radius(int k) { return k == 6 ? 1 : (k >= 3 ? 2 : 3); }

// A slot outside 0..5 yields null, so the projectile draws unevolved and a spark gets zero turn
// and speed.
const weapon_slot* slot_of(const game_state* g, i32 slot) {
  return slot >= 0 && slot < 6 ? &g->weapon_slot[slot] : nullptr;
}

void draw_sweep_arc(const game_state* g, const projectile& p, bool evolved, f32 cam_x, f32 cam_y) {
  // aux1 is the divisor below; a non-positive or NaN value returns first.
  if (!(p.aux1 > 0.0f)) return;
  f32 ox = g->x - cam_x + 8.0f * p.vx, oy = g->y - cam_y + p.vy;
  f32 len = p.aux0;
  if (!finite2(ox, oy) || !finite2(len, p.hit_r)) return;
  // a is the elapsed share of life. reach grows from 0.25 to full by a = 0.5. The alpha holds at
  // 0.7 until a = 0.7, then falls linearly. Example: a = 0.85 gives 0.7 × 0.15 / 0.3 = 0.35.
  f32 a = clampf(1.0f - p.life / p.aux1, 0.0f, 1.0f);
  f32 reach = minf(1.5f * a + 0.25f, 1.0f);
  f32 k = a >= 0.7f ? 0.7f * (1.0f - a) / 0.3f : 0.7f;
  u32 colour = evolved ? 0xFF6A7Au : color_lerp(WHITE, 0xFF6AA0, a);
  // Seventeen points along the arc are lifted by a parabola peaking at 0.45 × len when u = 0.5.
  // Radius shrinks from 7 to 3, scaled by len / 28; odd points are one smaller, clamped to 2..14.
  // Example: len 28 at j = 1 gives floor(7.25) - 1 = 6.
  for (i32 j = 0; j <= 16; j++) {
    f32 u = (f32)j / 16.0f;
    if (u > reach) break;
    f32 bend = 2.0f * u - 1.0f;
    f32 x = ox + u * p.vx * p.hit_r, y = oy - (1.0f - bend * bend) * 0.45f * len;
    i32 r = clampi(floor_to_i32(0.5f + (7.0f - 4.0f * u) * len / 28.0f) - (j & 1), 2, 14);
    stamp(r, colour, x, y, k);
    if (evolved && (j & 1) == 0) stamp(2, WHITE, x, y, k);
  }
}

}  // namespace

void draw_projectiles(const game_state* g, u32 draw_arcs, f32 cam_x, f32 cam_y) {
  for (const projectile& p : g->projectile) {
    if (p.kind == PROJ_FREE) continue;
    const weapon_slot* w = slot_of(g, p.slot);
    bool evolved = w && w->evolved;
    if (p.kind == PROJ_SLASH) {
      // Slashes are anchored to the player, not p.x, so they bypass the view cull below.
      if (draw_arcs) draw_sweep_arc(g, p, evolved, cam_x, cam_y);
      continue;
    }
    f32 px = p.x - cam_x, py = p.y - cam_y;
    if (!(px > -40.0f && px < 680.0f && py > 0.0f && py < 520.0f)) continue;
    // Zero velocity gives a zero direction, stacking any trail onto the head.
    f32 sp = std::sqrt(p.vx * p.vx + p.vy * p.vy);
    f32 ux = sp > 0.0f ? p.vx / sp : 0.0f, uy = sp > 0.0f ? p.vy / sp : 0.0f;
    switch (p.kind) {
      case PROJ_BOLT:
        if (evolved) {
          stamp(6, 0xC8F4FF, px, py, 0.9f);
        } else {
          stamp(3, 0x37E0FF, px - 12.0f * ux, py - 12.0f * uy, 0.2f);
          stamp(4, 0x37E0FF, px - 6.0f * ux, py - 6.0f * uy, 0.4f);
          stamp(5, 0x37E0FF, px, py, 0.9f);
        }
        stamp(2, WHITE, px, py, 1.0f);
        break;
      case PROJ_KNIFE: {
        u32 c = evolved ? 0xFFE6A0u : GOLD;
        stamp(2, c, px - 15.0f * ux, py - 15.0f * uy, 0.25f);
        stamp(2, c, px - 10.0f * ux, py - 10.0f * uy, 0.4f);
        stamp(3, c, px - 5.0f * ux, py - 5.0f * uy, 0.6f);
        stamp(4, c, px, py, 1.0f);
        stamp(1, WHITE, px, py, 0.9f);
        break;
      }
      case PROJ_ROCKET: {
        u32 c = color_from_hue(p.aux1);
        u32 tc = color_lerp(c, 0xFFE6A0, 0.4f);
        // Trail points sample positions 0.022 s apart back along the velocity. Each point is
        // lowered by 450 × tau², so the trail droops. Alpha runs from 0.75 (newest) to 0.25
        // (oldest).
        for (int k = 6; k >= 1; k--) {
          f32 tau = 0.022f * (f32)k;
          stamp(trail_radius(k), tc, px - tau * p.vx, py - tau * p.vy + 450.0f * tau * tau, 0.85f - 0.1f * (f32)k);
        }
        stamp(6, c, px, py, 1.0f);
        stamp(2, WHITE, px, py, 1.0f);
        break;
      }
      case PROJ_SPARK: {
        // A spark spirals from the centre held in aux0/aux1: its angle is vx + tau × turn and its
        // distance tau × speed, where vy is its elapsed time. Trail points lie 0.03 s apart back
        // in time. Those before launch (tau <= 0) are skipped.
        f32 cx = p.aux0 - cam_x, cy = p.aux1 - cam_y;
        f32 turn = w ? w->range : 0.0f, speed = w ? w->speed : 0.0f;
        for (int k = 6; k >= 1; k--) {
          f32 tau = p.vy - 0.03f * (f32)k;
          if (!(tau > 0.0f)) continue;
          f32 a = p.vx + tau * turn, d = tau * speed;
          stamp(trail_radius(k), color_from_hue(p.vx / k_two_pi + 0.5f * tau), cx + d * fast_cos(a),
                cy + d * fast_sin(a), 0.85f - 0.1f * (f32)k);
        }
        stamp(6, color_from_hue(p.vx / k_two_pi + 0.5f * p.vy), px, py, 1.0f);
        stamp(2, WHITE, px, py, 1.0f);
        break;
      }
      case PROJ_PRISM: {
        f32 h = p.aux1 + 0.8f * p.aux0;
        u32 c = color_from_hue(h);
        stamp(18, c, px, py, 0.3f);
        stamp(8, c, px, py, 0.8f);
        stamp(2, WHITE, px, py, 1.0f);
        // Six dots at 60° steps circle 10 px out. They turn with aux0 and aux1, and their hues
        // spread round the whole wheel.
        f32 a0 = k_two_pi * p.aux1 + 3.0f * p.aux0;
        for (int k = 0; k < 6; k++) {
          f32 a = a0 + (f32)k * k_pi / 3.0f;
          stamp(2, color_from_hue(h + (f32)k / 6.0f), px + 10.0f * fast_cos(a), py + 10.0f * fast_sin(a), 0.9f);
        }
        break;
      }
      default:
        break;
    }
  }
}

// ---- Weapons and orbs -------------------------------------------------------------

i32 halo_dot_count(f32 range) {
  // In float and clamped before the conversion: a restored range only has
  // to be finite.
  f32 want = std::floor(0.5f + k_two_pi * range / 10.0f);
  // The negated test also sends NaN to the minimum. Example: range 100 gives floor(63.3) = 63
  // dots; range 10 gives 6, raised to 8.
  if (!(want > (f32)HALO_DOTS_MIN)) return HALO_DOTS_MIN;
  return want < (f32)HALO_DOTS_MAX ? (i32)want : HALO_DOTS_MAX;
}

void satellite_chord_steps(f32 ax, f32 ay, f32 bx, f32 by, i32* m, i32* j0, i32* j1) {
  f32 dx = bx - ax, dy = by - ay;
  *m = floor_to_i32(std::sqrt(dx * dx + dy * dy) / 8.0f);
  *j0 = 1;
  *j1 = 0;
  f32 f0, f1;
  // The defaults j0 = 1, j1 = 0 mean no dots. That covers chords shorter than 16 px and chords
  // that miss the widened play area. Dots stop at 1..m-1, leaving the two endpoints undotted.
  if (*m <= 1 || !segment_in_play_area(ax, ay, bx, by, CHORD_DOT_MARGIN, &f0, &f1)) return;
  // Only the dots whose f = j / m falls in the visible part, widened by one
  // step each way against rounding.
  f32 lo = std::floor(f0 * (f32)*m) - 1.0f, hi = std::ceil(f1 * (f32)*m) + 1.0f;
  *j0 = lo > 1.0f ? (i32)lo : 1;
  *j1 = hi < (f32)(*m - 1) ? (i32)hi : *m - 1;
  if (*j1 - *j0 >= CHORD_DOTS_MAX) *j1 = *j0 + CHORD_DOTS_MAX - 1;
}

void draw_satellite_chord(f32 ax, f32 ay, f32 bx, f32 by) {
  i32 m, j0, j1;
  satellite_chord_steps(ax, ay, bx, by, &m, &j0, &j1);
  f32 dx = bx - ax, dy = by - ay;
  for (i32 j = j0; j <= j1; j++) {
    f32 f = (f32)j / (f32)m;
    stamp(1, 0xC8F4FF, ax + dx * f, ay + dy * f, 0.2f);
  }
}

f32 satellite_strength(const weapon_slot* w) {
  if (w->phase == 1) return 1.0f;
  // During phase 0, the strength falls from 1 to 0 over 0.2 s of phase_t. Example: phase_t 0.1
  // gives 0.5.
  if (w->phase == 0) return clampf(1.0f - w->phase_t / 0.2f, 0.0f, 1.0f);
  return 0.0f;
}

void draw_weapons_world(const game_state* g, f32 cam_x, f32 cam_y) {
  f32 px = g->x - cam_x, py = g->y - cam_y;
  if (!finite2(px, py)) return;
  f32 t = g->t;
  for (const weapon_slot& w : g->weapon_slot) {
    if (w.id == (i32)IT_HALO) {
      u32 c = w.evolved ? 0xFFF2C8u : 0xFFE6A0u;
      f32 r = w.range;
      // The ring breathes ±3 px about the range. Its dots orbit at 0.6 rad per unit of t.
      ring_in_view(c, 1, px, py, r + 3.0f * fast_sin(k_two_pi * t), 0.25f);
      i32 n = halo_dot_count(r);
      stamp_orbit(1, c, px, py, r, 0.6f * t, k_two_pi / (f32)n, n, 0.35f);
      if (w.evolved) {
        // Twenty-four sparks cycle u through 0..1, spiralling inward from the ring to the centre.
        // They brighten from 0.3 to 0.9 as they go.
        for (int k = 0; k < 24; k++) {
          f32 u = (f32)k / 24.0f + 0.6f * t;
          u -= std::floor(u);
          f32 a = 2.0f * u + (f32)k * k_pi / 12.0f, d = (1.0f - u) * r;
          stamp(2, 0xFFF2C8, px + d * fast_cos(a), py + d * fast_sin(a), 0.3f + 0.6f * u);
        }
      }
    } else if (w.id == (i32)IT_SATELLITES) {
      f32 k = satellite_strength(&w);
      if (!(k > 0.0f) || w.amount == 0) continue;
      u32 n = weapon_shot_count(w.amount);
      f32 step = k_two_pi / (f32)n, r = w.range;
      // The speed's sign decides which side the three ghosts (0.16 rad apart) fall on, so they
      // trail the bodies' turn.
      f32 sign = w.speed < 0.0f ? -1.0f : 1.0f;
      for (u32 i = 0; i < n; i++) {
        f32 a = w.ang + (f32)i * step;
        f32 ax = px + r * fast_cos(a), ay = py + r * fast_sin(a);
        if (w.evolved && n > 1) {
          f32 bx = px + r * fast_cos(a + step), by = py + r * fast_sin(a + step);
          draw_satellite_chord(ax, ay, bx, by);
        }
        static const i32 trail_r[3] = {6, 4, 3};
        static const f32 trail_k[3] = {0.3f, 0.2f, 0.12f};
        for (int j = 1; j <= 3; j++) {
          f32 b = a - (f32)j * 0.16f * sign;
          stamp(trail_r[j - 1], 0xC8F4FF, px + r * fast_cos(b), py + r * fast_sin(b), trail_k[j - 1] * k);
        }
      }
    }
  }
}

void draw_player_orb(const game_state* g, u32 run_tick, f32 px, f32 py, f32 cam_x, f32 cam_y, f32 seconds) {
  if (!finite2(px, py)) return;
  u32 c = light_colour(g->orb, seconds);
  f32 s = 1.0f, v = 1.0f;
  // Hitstop enlarges the orb 1.3×. Otherwise, invulnerability dims it to 0.35 on alternate groups
  // of three ticks: ticks 3 to 5 dim, 0 to 2 and 6 to 8 full.
  if (g->hitstop_len != 0) s = 1.3f;
  else if (g->invuln > 0.0f && ((run_tick / 3) & 1)) v = 0.35f;
  f32 h = clampf(ratio_or(g->hp, g->hp_max, 1.0f), 0.0f, 1.0f);
  shade(24, WHITE, px, py, 0.5f);
  // The twelve-entry ring buffer is walked so that entry trail_i comes last, drawn largest and
  // brightest.
  for (u32 k = 1; k <= 12; k++) {
    u32 e = (g->trail_i + k) % 12;
    f32 f = (f32)k / 12.0f;
    stamp(floor_to_i32(6.5f + 10.0f * f), c, g->trail_x[e] - cam_x, g->trail_y[e] - cam_y, 0.14f * v * f);
  }
  // Below a quarter of health, and only on SCREEN_RUN, a red pulse beats. Cubing the clipped sine
  // sharpens each beat.
  if (h < 0.25f && g->screen == SCREEN_RUN) {
    f32 w = maxf(fast_sin(2.4f * k_pi * g->t), 0.0f);
    stamp(30, 0xFF3040, px, py, 0.35f * w * w * w);
  }
  // The glow breathes ±8%. The outer glow's radius grows with health, from 22 to 34 px.
  f32 e = 1.0f + 0.08f * fast_sin(5.0f * seconds);
  glow(c, px, py, (22.0f + 12.0f * h) * e * s, 0.55f * v);
  glow(color_lerp(c, WHITE, 0.4f), px, py, 16.0f * e * s, 0.9f * v);
  glow(g->hurt_tint ? 0xFF8A9Au : WHITE, px, py, g->hitstop_len ? 14.0f : 7.0f, v);
}

// The same three layers as the player's orb, at the full-health outer radius of 34 and scaled as a
// whole.
void draw_light_orb(u32 colour, f32 x, f32 y, f32 scale, f32 seconds) {
  f32 e = 1.0f + 0.08f * fast_sin(5.0f * seconds);
  glow(colour, x, y, 34.0f * e * scale, 0.55f);
  glow(color_lerp(colour, WHITE, 0.4f), x, y, 16.0f * e * scale, 0.9f);
  glow(WHITE, x, y, 7.0f * scale, 1.0f);
}
