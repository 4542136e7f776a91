// Sections: priority and colour; the rim pass; the details pass; portraits.
#include "render/enemy_painters.h"

#include <cmath>

#include "game/enemies.h"
#include "platform/raster_add.h"
#include "render/backdrops.h"
#include "render/draw_math.h"
#include "render/enemy_colours.h"
#include "render/enemy_shapes.h"
#include "render/stroke_painters.h"

namespace {

// Pure white, used for eyes, cores and the hit flash.
constexpr u32 WHITE = 0xFFFFFF;

// A type at or above ENEMY_IDS reads row 0, so a bad type never indexes past the table; it is
// painted with row 0's scale and size.
const enemy_type* kind_row(u32 type) { return &enemy_types[type < ENEMY_IDS ? type : 0]; }

// The clock the painters animate by: the page's own on the COLLECTION
// screen, the run's elsewhere.
f32 paint_seconds(const game_state* g) { return g->screen == SCREEN_COLLECTION ? (f32)g->mode_tick / 60.0f : g->t; }
// The tick counterpart of paint_seconds: mode_tick runs at 60 per second here, so 90 ticks read as
// 1.5 seconds there.
u32 paint_tick(const game_state* g) { return g->screen == SCREEN_COLLECTION ? g->mode_tick : g->run_tick; }

// Toggles every sixteenth of a second: 0.1 s gives floor(1.6) = 1, so 1; 0.125 s gives 2, so 0.
u32 blink(f32 seconds) { return (u32)floor_to_i32(16.0f * seconds) & 1u; }

struct vec2 {
  f32 x, y;
};

// (x, y) normalised; fallback when its length is at most `least`.
vec2 unit_or(f32 x, f32 y, f32 least, vec2 fallback) {
  // Because the test is !(d > least), a NaN length also takes the fallback; with least 1, a
  // velocity of (0.6, 0.8) has length exactly 1 and falls back too.
  f32 d = std::sqrt(x * x + y * y);
  if (!(d > least)) return fallback;
  return {x / d, y / d};
}

// Rotates u by angle radians from +x toward +y with the usual rotation matrix.
vec2 turned(vec2 u, f32 angle) {
  f32 c = fast_cos(angle), s = fast_sin(angle);
  return {u.x * c - u.y * s, u.x * s + u.y * c};
}

// The six kinds that rank first for the boss bar and always get the body outline.
bool is_crowned_boss(u32 type) {
  return type == EN_WARDEN || type == EN_HOLLOW_KING || type == EN_PALE_STAG || type == EN_RED_MOON ||
         type == EN_LOW_BELL || type == EN_FRUITBEARER;
}

}  // namespace

// ---- Priority and colour ----------------------------------------------------------

i32 hud_priority_enemy(const game_state* g, u32* class_out) {
  // Class 3 with slot -1 is the "none" answer; only classes below 3 replace it. The strict < keeps
  // the lowest slot on a tie: elites in slots 4 and 9 give slot 4, and a boss in slot 12 then
  // replaces it with class 0.
  u32 best = 3;
  i32 slot = -1;
  for (u32 i = 0; i < ENEMY_SLOTS; i++) {
    const enemy_slot& e = g->enemy_slot[i];
    // Type 0 marks an empty slot.
    if (e.type == 0 || (e.flags & EF_DEAD)) continue;
    u32 cls;
    if (is_crowned_boss(e.type)) cls = 0;
    else if (e.type == EN_ECLIPSE) cls = 1;
    else if (e.flags & EF_ELITE) cls = 2;
    else continue;
    if (cls < best) {
      best = cls;
      slot = (i32)i;
    }
  }
  // class_out may be null when only the slot is wanted.
  if (class_out) *class_out = best;
  return slot;
}

// The tints stack in order: shaped-look colour, then 60% toward pale blue in stasis, then 70%
// toward white on a hit, so a struck enemy in stasis is lerped twice.
u32 enemy_draw_colour(const game_state* g, const enemy_slot* e) {
  u32 c = enemy_base_colour(e->type);
  if (backdrop_variant() != 0) c = enemy_shape_colour(g->stage, e->type, c);
  // The stasis tint applies only during a run, so portraits are never tinted.
  if (g->screen == SCREEN_RUN && g->stasis > 0.0f) c = color_lerp(c, 0xC8F4FF, 0.6f);
  if (e->hit_flash > 0.0f) c = color_lerp(c, WHITE, 0.7f);
  return c;
}

// aux counts the fade: 0.3 gives 0.5, and from 0.6 on it stays 0.
f32 enemy_fade(const enemy_slot* e) {
  if (!(e->flags & EF_FADE)) return 1.0f;
  return maxf(1.0f - e->aux / 0.6f, 0.0f);
}

// ---- The rim pass -----------------------------------------------------------------

void draw_enemy_sprite(const game_state* g, const enemy_slot* e, i32 lod, u32 far, f32 sx, f32 sy, f32 density) {
  const enemy_type* row = kind_row(e->type);
  u32 c = enemy_draw_colour(g, e);
  f32 i0 = row->draw_scale, k = enemy_fade(e);
  f32 seconds = paint_seconds(g);
  bool elite = (e->flags & EF_ELITE) != 0;
  f32 intensity;
  // Thorns and bosses ignore the crowd density, gnats too; every other kind is dimmed by it.
  if (e->type == EN_THORN || (e->flags & EF_BOSS)) {
    intensity = i0 * k;
  } else if (e->type == EN_GNAT) {
    // A per-enemy flicker: neighbours on consecutive serials in opposite phase.
    intensity = i0 * k;
    // serial + tick/3 changes parity every 3 ticks, and consecutive serials differ in parity, so
    // neighbours dim to 0.85 on alternate beats.
    if ((e->serial + paint_tick(g) / 3u) & 1u) intensity *= 0.85f;
  } else {
    intensity = i0 * density * k;
  }
  // Level 2 and above shrinks the stamp by 2, level 1 by 1 only when far is set, and level 0 not
  // at all.
  i32 drop = lod >= 2 ? 2 : (lod == 1 ? (i32)(far != 0) : 0);
  i32 r = row->draw_size;
  if (elite) {
    // Elites round 1.8 times the size: size 10 gives floor(18.5) = 18, size 17 gives 31. From 30
    // up they glow at 1.5 times; a drop of 2 takes 31 to 29 and back to normal. Either branch
    // resets intensity, discarding density and the gnat flicker.
    r = clampi(floor_to_i32(0.5f + 1.8f * (f32)r), 1, 32) - drop;
    if (r >= 30) {
      intensity = 1.5f * i0 * k;
    } else {
      // The drop can push a small elite below 1.
      if (r < 1) r = 1;
      intensity = i0 * k;
    }
  } else {
    r = clampi(r, 1, 32) - drop;
    if (r < 1) r = 1;
  }
  u32 b = blink(seconds);
  // In state 1 these kinds pulse with the blink: hounds between 1.25 and 0.9, flickers between 1.3
  // and 0.35.
  if (e->type == EN_HOUND && e->state == 1) intensity *= b ? 1.25f : 0.9f;
  if (e->type == EN_FLICKER && e->state == 1) intensity *= b ? 1.3f : 0.35f;
  // A fading revenant gets an extra radius-5 glow pulsing at 9 rad/s, from 0.1 to 0.4, drawn under
  // the main stamp.
  if (e->type == EN_REVENANT && (e->flags & EF_FADE)) stamp(5, c, sx, sy, 0.25f + 0.15f * fast_sin(9.0f * seconds));
  // In the shaped looks the rim is dimmed after the pulses, and the kind marks below that use
  // intensity inherit the dimming.
  if (backdrop_variant() != 0) intensity *= 0.72f;
  stamp(r, c, sx, sy, intensity);

  // Heading from velocity; speeds of 1 or less use +x, and n is its left normal.
  vec2 u = unit_or(e->vx, e->vy, 1.0f, {1.0f, 0.0f});
  vec2 n = {-u.y, u.x};
  switch (e->type) {
    case EN_RILL:
      // Two trailing marks behind the heading, the farther one only at levels 0 and 1, and a head
      // mark ahead.
      stamp(2, c, sx - 9.0f * u.x, sy - 9.0f * u.y, 0.22f * density);
      if (lod <= 1) stamp(1, c, sx - 17.0f * u.x, sy - 17.0f * u.y, 0.1f * density);
      stamp(3, c, sx + 3.0f * u.x, sy + 3.0f * u.y, 0.6f * intensity);
      break;
    case EN_SIPHON: {
      // In a nonzero state the siphon aims along (p0, p1) as stored, without normalising;
      // otherwise it follows its heading. The two lobes sit 9 px either side of that aim.
      vec2 d = e->state != 0 ? vec2{e->p0, e->p1} : u;
      vec2 m = {-d.y, d.x};
      stamp(4, c, sx + 9.0f * m.x, sy + 9.0f * m.y, 0.65f * intensity);
      stamp(4, c, sx - 9.0f * m.x, sy - 9.0f * m.y, 0.65f * intensity);
      break;
    }
    case EN_KNOT:
      stamp(3, c, sx + 5.0f * n.x, sy + 5.0f * n.y, 0.65f * intensity);
      stamp(3, c, sx - 5.0f * n.x, sy - 5.0f * n.y, 0.65f * intensity);
      break;
    case EN_CHORISTER:
      // Every argument is constant, so this ring does not turn with the clock.
      stamp_orbit(2, c, sx, sy, 17.0f, 0.3f, 0.5f * k_pi, 4, 0.7f);
      break;
    case EN_LOW_BELL:
      // The bell's lobes and pink mark use fixed screen offsets and ignore the heading.
      stamp(10, c, sx - 18.0f, sy + 11.0f, 0.65f * intensity);
      stamp(10, c, sx + 18.0f, sy + 11.0f, 0.65f * intensity);
      stamp(5, 0xFFB6C6, sx, sy + 24.0f, 0.8f);
      break;
    case EN_WISP: {
      // The trail runs behind the mark direction, so a crawling wisp trails
      // to the left like every other slow enemy's marks; one standing still
      // leaves none.
      if (e->vx == 0.0f && e->vy == 0.0f) break;
      static const i32 radii[3] = {5, 4, 3};
      static const f32 ks[3] = {0.3f, 0.2f, 0.1f};
      // Marks at 6, 12 and 18 px behind, of radii 5, 4 and 3 and weights 0.3, 0.2 and 0.1, scaled
      // by density.
      for (int j = 1; j <= 3; j++)
        stamp(radii[j - 1], c, sx - 6.0f * (f32)j * u.x, sy - 6.0f * (f32)j * u.y, ks[j - 1] * density);
      break;
    }
    default:
      break;
  }
}

// ---- The details pass ---------------------------------------------------------------

namespace {

// The per-kind details drawn at level 0 only; offsets scaled by s.
void draw_kind_details(const game_state* g, const enemy_slot* e, f32 sx, f32 sy, vec2 u, f32 dist, f32 s, f32 k) {
  // Offsets are scaled by s, 1.8 for elites, so an elite's marks spread with its body.
  f32 seconds = paint_seconds(g);
  vec2 n = {-u.y, u.x};
  f32 serial = (f32)e->serial;
  // Unlike u, which faces the look point, motion falls back to that facing when the enemy is slow.
  vec2 motion = unit_or(e->vx, e->vy, 1.0f, u);
  switch (e->type) {
    case EN_SHADE:
      // The eye shows only when the look point is more than 0.5 px away, so u has a real
      // direction.
      if (dist > 0.5f) stamp(1, WHITE, sx + 3.0f * s * u.x, sy + 3.0f * s * u.y, 1.0f);
      break;
    case EN_HUSK:
      stamp_orbit(2, 0x8A4DCC, sx, sy, 14.0f * s, 0.8f * seconds + serial, k_pi / 3.0f, 6, 0.4f);
      break;
    case EN_LURKER: {
      for (f32 side : {1.0f, -1.0f}) {
        // The spines sit 150 degrees either side of the motion, which puts them behind the body.
        vec2 spine = turned(motion, side * 150.0f * k_pi / 180.0f);
        stamp(2, 0xFF8A7A, sx + 9.0f * s * spine.x, sy + 9.0f * s * spine.y, 0.85f);
      }
      stamp(2, WHITE, sx + 3.0f * s * motion.x, sy + 3.0f * s * motion.y, 0.9f);
      break;
    }
    case EN_THORN:
      stamp(2, WHITE, sx, sy, k);
      break;
    case EN_WRAITH:
      for (f32 side : {1.0f, -1.0f})
        stamp(1, WHITE, sx + s * (2.0f * u.x + side * 1.5f * n.x), sy + s * (2.0f * u.y + side * 1.5f * n.y), 1.0f);
      break;
    case EN_COLOSSUS:
      for (int j = 0; j < 8; j++) {
        // Eight motes, each cycling every 2 s: as f rises from 0 to 1 a mote falls inward from 24
        // to 6 px, turns 2.5 rad and brightens. At 1 s, mote 0 has f 0.5, distance 15 px, angle
        // 1.25 rad and weight 0.65.
        f32 f = 0.5f * seconds + (f32)j / 8.0f;
        f -= std::floor(f);
        f32 a = 2.5f * f + (f32)j * 0.25f * k_pi, d = (24.0f - 18.0f * f) * s;
        stamp(1, 0x9A7DFF, sx + d * fast_cos(a), sy + d * fast_sin(a), 0.4f + 0.5f * f);
      }
      break;
    case EN_MOTH: {
      // The wing weight swings between 0.3 and 0.8; |sin| repeats every third of a second, offset
      // per serial.
      f32 w = 0.3f + 0.5f * std::fabs(fast_sin(3.0f * k_pi * seconds + serial));
      stamp(2, 0xFFB070, sx + 5.0f * s * n.x, sy + 5.0f * s * n.y, w);
      stamp(2, 0xFFB070, sx - 5.0f * s * n.x, sy - 5.0f * s * n.y, w);
      break;
    }
    case EN_HOUND:
      // In states 1 and 2 the eye follows (p0, p1), otherwise the look point.
      if (e->state == 1 || e->state == 2) stamp(2, WHITE, sx + 4.0f * s * e->p0, sy + 4.0f * s * e->p1, 0.9f);
      else if (dist > 0.5f) stamp(2, WHITE, sx + 4.0f * s * u.x, sy + 4.0f * s * u.y, 0.9f);
      break;
    case EN_BROOD:
      // Three marks on a 4 px orbit; the serial offsets the phase so neighbours differ.
      stamp_orbit(2, 0xFF7A30, sx, sy, 4.0f * s, 2.3f * seconds + serial, k_two_pi / 3.0f, 3, 0.8f);
      break;
    case EN_CAIRN:
      stamp_orbit(2, 0xC0A0FF, sx, sy, 12.0f * s, 0.4f * seconds + serial, 0.5f * k_pi, 4, 0.7f);
      break;
    case EN_HARRIER:
      // The trail shows only above unit speed (squared speed above 1).
      if (e->vx * e->vx + e->vy * e->vy > 1.0f)
        stamp(2, 0xFF7A4A, sx - 8.0f * s * motion.x, sy - 8.0f * s * motion.y, 0.3f);
      break;
    case EN_BULWARK:
      for (f32 side : {1.0f, -1.0f}) {
        // Two horn marks 25 degrees either side of the look direction.
        vec2 m = turned(u, side * 25.0f * k_pi / 180.0f);
        stamp(2, 0xFFD0E0, sx + 10.0f * s * m.x, sy + 10.0f * s * m.y, 0.8f);
      }
      break;
    case EN_REVENANT:
      // A fading revenant has no eyes; its glow comes from the rim pass.
      if (e->flags & EF_FADE) break;
      for (f32 side : {1.0f, -1.0f})
        stamp(1, WHITE, sx + s * (2.5f * u.x + side * 2.0f * n.x), sy + s * (2.5f * u.y + side * 2.0f * n.y), 1.0f);
      break;
    case EN_RILL:
      stamp(1, WHITE, sx + 3.0f * s * u.x, sy + 3.0f * s * u.y, 0.85f);
      break;
    case EN_SIPHON: {
      vec2 d = e->state != 0 ? vec2{e->p0, e->p1} : u;
      // The shade disc is placed with s, but the pink mark 4 px behind is not scaled by it.
      shade(5, WHITE, sx + 7.0f * s * d.x, sy + 7.0f * s * d.y, 1.0f);
      stamp(2, 0xFFC8F0, sx - 4.0f * d.x, sy - 4.0f * d.y, 0.8f);
      break;
    }
    case EN_KNOT:
      stamp(1, WHITE, sx + 3.0f * s * n.x, sy + 3.0f * s * n.y, 0.85f);
      stamp(1, WHITE, sx - 3.0f * s * n.x, sy - 3.0f * s * n.y, 0.85f);
      break;
    case EN_CHORISTER:
      // A fixed 9 px ring, not scaled for elites.
      ring(0xFFBEDC, 1, sx, sy, 9.0f, 0.65f);
      break;
    default:
      break;
  }
}

// The boss crowns, drawn at every level.
void draw_crown(const game_state* g, const enemy_slot* e, f32 sx, f32 sy) {
  // Crowns use fixed pixel offsets, not the elite scale.
  f32 seconds = paint_seconds(g);
  switch (e->type) {
    case EN_PALE_STAG:
      for (f32 side : {-1.0f, 1.0f})
        for (int j = 0; j < 5; j++) {
          // Two antlers of five points each, fanning 0.35 to 1.07 rad from straight up at 26 to 34
          // px.
          f32 a = -0.5f * k_pi + side * (0.35f + 0.18f * (f32)j), d = 26.0f + 2.0f * (f32)j;
          stamp(1, WHITE, sx + d * fast_cos(a), sy + d * fast_sin(a), 0.85f);
        }
      break;
    case EN_RED_MOON:
      // Eight marks on a 40 px orbit and a core pulsing from 0.3 to 0.9 once a second.
      stamp_orbit(4, 0xC0A0FF, sx, sy, 40.0f, 0.6f * seconds, 0.25f * k_pi, 8, 0.55f);
      stamp(4, WHITE, sx, sy, 0.6f + 0.3f * fast_sin(k_two_pi * seconds));
      break;
    case EN_WARDEN:
      stamp_orbit(2, 0xB29CFF, sx, sy, 30.0f, seconds, 0.25f * k_pi, 8, 0.85f);
      break;
    case EN_HOLLOW_KING:
      stamp_orbit(8, 0xD0203A, sx, sy, 30.0f, 0.9f * seconds, k_pi / 3.0f, 6, 0.55f);
      break;
    default:
      break;
  }
}

// CINDER's fuse: 12 pips, the lit ones counting down while it is armed.
void draw_cinder_fuse(const enemy_slot* e, i32 lod, f32 sx, f32 sy, f32 s, f32 k) {
  // Only state 1 counts as armed; otherwise every pip shows dim.
  bool armed = e->state == 1;
  // With fuse 0.75, lit is 3, so pips 0 to 2 shine.
  f32 lit = 12.0f * (1.0f - e->fuse);
  // Pips start straight up and step 30 degrees; above level 0 only the even ones are drawn, so the
  // lit count moves in steps of two.
  for (int j = 0; j < 12; j += lod == 0 ? 1 : 2) {
    f32 a = (f32)j * k_pi / 6.0f - 0.5f * k_pi;
    f32 x = sx + 16.0f * s * fast_cos(a), y = sy + 16.0f * s * fast_sin(a);
    if (armed && (f32)j < lit) stamp(1, 0xFFD0E0, x, y, 0.9f * k);
    else stamp(1, 0xFF4A8A, x, y, 0.2f * k);
  }
  // Below 0.4 the core flashes when floor(16 * fuse) is even: 0.3 gives 4, on; 0.35 gives 5, off.
  if (armed && e->fuse < 0.4f && (floor_to_i32(16.0f * e->fuse) & 1) == 0) stamp(3, WHITE, sx, sy, 1.0f);
}

}  // namespace

// Level 0 draws the kind details; crowns, the cinder fuse and the outline are drawn at every
// level.
void draw_enemy_details(const game_state* g, const enemy_slot* e, i32 lod, f32 sx, f32 sy, f32 look_x, f32 look_y) {
  bool elite = (e->flags & EF_ELITE) != 0;
  f32 s = elite ? 1.8f : 1.0f, k = enemy_fade(e);
  f32 dx = look_x - sx, dy = look_y - sy;
  f32 dist = std::sqrt(dx * dx + dy * dy);
  // Within 0.25 px of the look point the facing falls back to +x.
  vec2 u = dist > 0.25f ? vec2{dx / dist, dy / dist} : vec2{1.0f, 0.0f};
  // The shape is tried only in looks other than 0. Any nonzero answer, even for a culled body,
  // replaces the kind details and the crown, and lod is passed as the coarse flag.
  bool shaped = backdrop_variant() != 0 && draw_enemy_shape(g, e, lod, sx, sy, look_x, look_y) != 0;
  if (!shaped) {
    if (lod == 0) draw_kind_details(g, e, sx, sy, u, dist, s, k);
    draw_crown(g, e, sx, sy);
  }
  if (e->type == EN_CINDER) draw_cinder_fuse(e, lod, sx, sy, s, k);
  if (elite && lod == 0)
    ring_in_view(WHITE, 2, sx, sy, (e->r > ENEMY_R_DRAWN_MAX ? ENEMY_R_DRAWN_MAX : e->r) + 10.0f,
                 0.3f + 0.12f * fast_sin((f32)e->serial + 2.0f * paint_seconds(g)));
  // Lurkers and hounds are outlined only at levels 0 and 1; elites and crowned bosses always are.
  bool outlined = ((e->type == EN_LURKER || e->type == EN_HOUND) && lod <= 1) || elite || is_crowned_boss(e->type);
  if (outlined) {
    // A radius of 12 gives an 11 px outline; a radius of 1.5 or less gives r of 1 or less, and at
    // or under 0.5 none is drawn.
    i32 r = floor_to_i32(e->r - 0.5f);
    // A fading body's outline fades with it; otherwise it stays at 0.6.
    f32 intensity = (e->flags & EF_FADE) ? 0.6f * k : 0.6f;
    if (r > 0 && intensity > 0.0f) add_circle(r, enemy_draw_colour(g, e), sx, sy, intensity);
  }
}

// ---- Portraits ----------------------------------------------------------------------

void draw_portrait(const game_state* g, const enemy_slot* e, f32 sx, f32 sy, f32 look_x, f32 look_y) {
  // The portrait draws the sprite at full detail and density 1, then the shade, then the details.
  const enemy_type* row = kind_row(e->type);
  draw_enemy_sprite(g, e, 0, 0, sx, sy, 1.0f);
  i32 r = row->shadow_r;
  if (r > 0) {
    // Kinds drawn larger than 15 get a shadow of 75%, rounded: a shadow radius of 20 becomes
    // floor(15.5) = 15. ECLIPSE keeps its full shadow and draws it twice.
    if (row->draw_size > 15 && e->type != EN_ECLIPSE) r = floor_to_i32(0.5f + 0.75f * (f32)r);
    shade(r, WHITE, sx, sy, 1.0f);
    if (e->type == EN_ECLIPSE) shade(r, WHITE, sx, sy, 1.0f);
  }
  draw_enemy_details(g, e, 0, sx, sy, look_x, look_y);
}
