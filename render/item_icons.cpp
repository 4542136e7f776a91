// Index: shared shapes (points, polar stamps, crosses); the weapons 0..7;
// the passives 8..20 and the two fallback offers; the evolutions 23..30; the
// painter table; draw_item_icon (cards, lights, the default glow);
// draw_item_icon_detail (badged and drawn composites).
#include "render/item_icons.h"

#include "game/loadout.h"
#include "platform/raster.h"
#include "platform/raster_add.h"
#include "render/stroke_painters.h"

namespace {

enum : u32 {
  WHITE = 0xFFFFFF, CARD_FILL = 0x0B0A22, CYAN = 0x37E0FF, GOLD = 0xFFC23D, PALE_GOLD = 0xFFE6A0,
  ICE = 0xC8F4FF, LILAC = 0xC9C2FF,
};
// The icon centre as floats, used by at_centre and centre_cross.
constexpr f32 CX = (f32)ICON_CENTRE_X, CY = (f32)ICON_CENTRE_Y;

// ---- Shared shapes ----------------------------------------------------------

struct card_point {
  u8 x, y;
};

// Each point is stamped at its byte coordinates, which keeps the tables small.
void stamps_at(i32 radius, u32 colour, const card_point* p, i32 n, f32 k) {
  for (i32 i = 0; i < n; i++) stamp(radius, colour, (f32)p[i].x, (f32)p[i].y, k);
}

void at_centre(i32 radius, u32 colour, f32 k) { stamp(radius, colour, CX, CY, k); }

// A stamp on the ellipse of radii rx, ry round (ox, oy) at angle a.
void stamp_polar(i32 radius, u32 colour, f32 ox, f32 oy, f32 rx, f32 ry, f32 a, f32 k) {
  // Angle 0 lands at (ox + rx, oy). Unequal rx and ry flatten the ring.
  stamp(radius, colour, ox + rx * fast_cos(a), oy + ry * fast_sin(a), k);
}

// Stamps at (40 + d, 80) and (40, 80 + d) for d = -n step .. n step; the
// centre is stamped twice, which is what makes it brighter.
void centre_cross(i32 radius, u32 colour, i32 step, i32 n, f32 k) {
  // For step 10 and n 2, d runs -20, -10, 0, 10, 20: ten stamps, two of them on the centre.
  for (i32 d = -n * step; d <= n * step; d += step) {
    stamp(radius, colour, CX + (f32)d, CY, k);
    stamp(radius, colour, CX, CY + (f32)d, k);
  }
}

// The sweep shared by ARC and its evolution: stamp j of nine.
void arc_point(i32 j, f32* x, f32* y) {
  // a runs from -2.5 to -0.5 in steps of 0.25 on a radius-30 circle round (44, 102). Stamp 0 lands
  // near (20, 84), stamp 8 near (70, 88), and the middle stamps pass over the top.
  f32 a = -2.5f + 0.25f * (f32)j;
  *x = 44.0f + 30.0f * fast_cos(a);
  *y = 102.0f + 30.0f * fast_sin(a);
}

// ---- Weapons --------------------------------------------------------------

void paint_lance(u32 c) {
  // Stamps grow in radius and strength from the tail at the lower left to the white-cored head at
  // (46, 74).
  stamp(6, c, 22, 98, 0.25f);
  stamp(8, c, 32, 88, 0.45f);
  stamp(14, c, 46, 74, 0.9f);
  stamp(6, WHITE, 46, 74, 1.0f);
}

void paint_flare(u32 c) {
  // Three bolts at y 60, 80 and 100. Each has four stamps from x 20 to 50 that grow toward the
  // tip, plus a white spark two pixels past the last.
  static const i32 radius[4] = {4, 4, 6, 8};
  static const f32 k[4] = {0.25f, 0.4f, 0.6f, 1.0f};
  for (i32 y = 60; y <= 100; y += 20) {
    i32 shift = y == 80 ? 8 : 0;  // the middle bolt leads
    for (i32 s = 0; s < 4; s++) stamp(radius[s], c, (f32)(20 + 10 * s + shift), (f32)y, k[s]);
    stamp(2, WHITE, (f32)(52 + shift), (f32)y, 0.9f);
  }
}

void paint_arc(u32 c) {
  static const i32 radius[9] = {12, 12, 10, 10, 8, 8, 8, 6, 6};
  // The colour goes from white at stamp 0 to the item colour at stamp 8 while the radius shrinks,
  // so the sweep fades toward its end.
  for (i32 j = 0; j < 9; j++) {
    f32 x, y;
    arc_point(j, &x, &y);
    stamp(radius[j], color_lerp(WHITE, c, (f32)j / 8.0f), x, y, 0.85f);
  }
}

void paint_halo(u32 c) {
  // Sixteen stamps pi/8 apart make a closed ring of radius 28.
  stamp_orbit(4, c, CX, CY, 28.0f, 0.0f, k_pi / 8.0f, 16, 0.8f);
  at_centre(12, CYAN, 0.5f);
  at_centre(6, WHITE, 1.0f);
}

void paint_satellites(u32 c) {
  at_centre(8, CYAN, 0.6f);
  at_centre(4, WHITE, 1.0f);
  for (i32 j = 0; j < 3; j++) {
    // Three bodies a third of a turn apart, the first at 0.4 rad.
    f32 a = 0.4f + (f32)j * k_two_pi / 3.0f;
    stamp_polar(6, c, CX, CY, 26.0f, 26.0f, a - 0.5f, 0.25f);  // the ghost trails the body
    stamp_polar(10, c, CX, CY, 26.0f, 26.0f, a, 0.75f);
    stamp_polar(4, WHITE, CX, CY, 26.0f, 26.0f, a, 1.0f);
  }
}

void paint_firework(u32 c) {
  // The trail climbs from (24, 108) to (36, 72), brightening toward the burst at (48, 68), where
  // eight hues sit a quarter pi apart at radius 20.
  static const card_point trail[4] = {{24, 108}, {28, 96}, {32, 84}, {36, 72}};
  static const f32 trail_k[4] = {0.2f, 0.35f, 0.5f, 0.65f};
  for (i32 i = 0; i < 4; i++) stamp(4, PALE_GOLD, (f32)trail[i].x, (f32)trail[i].y, trail_k[i]);
  for (i32 j = 0; j < 8; j++)
    stamp_polar(4, color_from_hue((f32)j / 8.0f), 48.0f, 68.0f, 20.0f, 20.0f, (f32)j * k_pi / 4.0f, 0.9f);
  stamp(8, c, 48, 68, 0.9f);
  stamp(4, WHITE, 48, 68, 1.0f);
}

void paint_starfall(u32 c) {
  // A falling column from white at y 46 to the item colour at y 96 lands on a flattened ring, 22
  // by 10, round (40, 98).
  for (i32 j = 0; j < 6; j++) stamp(4, color_lerp(WHITE, c, (f32)j / 5.0f), 40.0f, (f32)(46 + 10 * j), 0.8f);
  for (i32 j = 0; j < 12; j++) stamp_polar(2, c, 40.0f, 98.0f, 22.0f, 10.0f, (f32)j * k_pi / 6.0f, 0.8f);
  stamp(12, c, 40, 98, 0.7f);
  stamp(4, WHITE, 40, 98, 1.0f);
}

void paint_prism(u32) {
  // The item colour is ignored; the core layers and the six points 60 degrees apart use fixed
  // hues.
  at_centre(18, color_from_hue(0.85f), 0.5f);
  at_centre(10, color_from_hue(0.55f), 0.8f);
  at_centre(4, WHITE, 1.0f);
  for (i32 j = 0; j < 6; j++)
    stamp_polar(4, color_from_hue((f32)j / 6.0f), CX, CY, 24.0f, 24.0f, (f32)j * k_pi / 3.0f, 0.9f);
}

// ---- Passives and the fallback offers -----------------------------------

void paint_ember_heart(u32 c) {
  static const card_point lobes[3] = {{30, 74}, {50, 74}, {40, 90}};
  stamps_at(14, c, lobes, 3, 0.8f);
  at_centre(6, WHITE, 0.9f);
}

void paint_shell(u32 c) {
  stamp_orbit(8, c, CX, CY, 22.0f, k_pi / 6.0f, k_pi / 3.0f, 6, 0.75f);
  at_centre(6, WHITE, 0.8f);
}

void paint_vessel(u32 c) {
  centre_cross(8, c, 10, 2, 0.7f);
  at_centre(6, WHITE, 1.0f);
}

void paint_bloom(u32 c) {
  stamp_orbit(10, c, CX, CY, 18.0f, -k_pi / 2.0f, k_two_pi / 5.0f, 5, 0.7f);
  at_centre(8, GOLD, 0.9f);
  at_centre(4, WHITE, 1.0f);
}

void paint_clockwork(u32 c) {
  static const card_point hands[5] = {{40, 74}, {40, 68}, {40, 62}, {46, 80}, {52, 80}};
  stamp_orbit(4, c, CX, CY, 26.0f, 0.0f, k_pi / 6.0f, 12, 0.8f);
  stamps_at(4, WHITE, hands, 5, 0.8f);
}

void paint_lens(u32 c) {
  stamp_orbit(4, c, CX, CY, 24.0f, 0.0f, k_two_pi / 14.0f, 14, 0.75f);
  at_centre(20, c, 0.15f);
  stamp(6, WHITE, 30, 70, 0.9f);
  stamp(2, WHITE, 36, 64, 0.7f);
}

void paint_tailwind(u32 c) {
  static const i32 radius[5] = {4, 4, 4, 6, 6};
  static const f32 k[5] = {0.3f, 0.47f, 0.64f, 0.81f, 0.98f};
  for (i32 y = 62; y <= 98; y += 18) {
    // The middle streak starts six pixels further left than the outer two.
    i32 x0 = y == 80 ? 16 : 22;
    for (i32 s = 0; s < 5; s++) stamp(radius[s], c, (f32)(x0 + 12 * s), (f32)y, k[s]);
  }
}

void paint_hourglass(u32 c) {
  // Rows mirrored about y 80, from the rims in: first x and stamp count.
  static const i32 rows[4][3] = {{28, 22, 4}, {20, 28, 3}, {12, 34, 2}, {4, 40, 1}};
  // Row {28, 22, 4} puts four stamps at x 22..58 on y 52 and y 108. The last row puts single
  // stamps at (40, 76) and (40, 84), which form the waist.
  for (const i32* r : rows)
    for (i32 i = 0; i < r[2]; i++) {
      f32 x = (f32)(r[1] + 12 * i);
      stamp(4, c, x, CY - (f32)r[0], 0.8f);
      stamp(4, c, x, CY + (f32)r[0], 0.8f);
    }
  at_centre(4, WHITE, 1.0f);
}

void paint_twin(u32 c) {
  static const card_point pair[2] = {{26, 80}, {54, 80}};
  stamps_at(14, c, pair, 2, 0.7f);
  stamps_at(4, WHITE, pair, 2, 1.0f);
}

void paint_drift(u32 c) {
  static const card_point wake[4] = {{12, 88}, {22, 86}, {32, 84}, {42, 82}};
  static const i32 radius[4] = {4, 6, 8, 10};
  static const f32 k[4] = {0.12f, 0.24f, 0.36f, 0.48f};
  // The wake grows in size and strength toward the body at (54, 74).
  for (i32 i = 0; i < 4; i++) stamp(radius[i], c, (f32)wake[i].x, (f32)wake[i].y, k[i]);
  stamp(14, c, 54, 74, 0.8f);
  stamp(6, WHITE, 54, 74, 1.0f);
}

void paint_lodestone(u32 c) {
  // Seven stamps over angles 0..pi form the lower half of a radius-20 ring, tipped white at both
  // ends, with the blue pole above at (40, 56).
  for (i32 j = 0; j <= 6; j++)
    stamp_polar(6, j == 0 || j == 6 ? WHITE : c, 40.0f, 84.0f, 20.0f, 20.0f, (f32)j * k_pi / 6.0f, 0.8f);
  stamp(8, 0x4A8CFF, 40, 56, 0.8f);
  stamp(2, WHITE, 40, 56, 1.0f);
}

void paint_clover(u32 c) {
  static const card_point leaves[4] = {{30, 70}, {50, 70}, {30, 90}, {50, 90}};
  stamps_at(10, c, leaves, 4, 0.75f);
  // Two fading stamps toward the lower right make the stem.
  stamp(4, c, 58, 102, 0.6f);
  stamp(4, c, 64, 108, 0.5f);
  at_centre(4, WHITE, 0.9f);
}

void paint_crown(u32 c) {
  static const card_point band[5] = {{20, 96}, {30, 96}, {40, 96}, {50, 96}, {60, 96}};
  static const card_point points[3] = {{20, 76}, {40, 68}, {60, 76}};
  static const card_point jewels[3] = {{20, 64}, {40, 56}, {60, 64}};
  stamps_at(6, c, band, 5, 0.8f);
  stamps_at(6, c, points, 3, 0.8f);
  stamps_at(4, WHITE, jewels, 3, 0.9f);
}

void paint_gold(u32 c) {
  at_centre(18, c, 0.8f);
  stamp(6, WHITE, 36, 76, 0.9f);
}

// Step 12 with n 1 gives a plus of five places, its centre stamped twice.
void paint_heal(u32 c) { centre_cross(8, c, 12, 1, 0.8f); }

// ---- Evolutions -------------------------------------------------------------

void paint_starlance(u32) {
  for (i32 i = 0; i < 4; i++) {
    // Four ice stars on a diagonal from (16, 104) up to (64, 56).
    f32 x = (f32)(16 + 16 * i), y = (f32)(104 - 16 * i);
    stamp(10, ICE, x, y, 0.8f);
    stamp(4, WHITE, x, y, 1.0f);
  }
}

void paint_sunstream(u32) {
  for (i32 y = 52; y <= 108; y += 14) {
    stamp(4, PALE_GOLD, 24, (f32)y, 0.4f);
    stamp(6, PALE_GOLD, 36, (f32)y, 0.7f);
    stamp(6, WHITE, 50, (f32)y, 1.0f);
  }
}

void paint_crimson_arc(u32) {
  static const i32 radius[9] = {14, 12, 12, 10, 10, 8, 8, 6, 6};
  for (i32 j = 0; j < 9; j++) {
    f32 x, y;
    arc_point(j, &x, &y);
    stamp(radius[j], 0xFF6A7A, x, y, 0.8f);
    stamp(2, WHITE, x, y, 1.0f);
  }
}

void paint_corona(u32) {
  for (i32 j = 0; j < 16; j++) {
    // The outer ring stays at radius 30. The inner sparks spiral out from 8 to 26 and sit 1.2 rad
    // ahead of the matching ring stamp.
    f32 a = (f32)j * k_pi / 8.0f, d = 8.0f + 1.2f * (f32)j;
    stamp_polar(4, 0xFFF2C8, CX, CY, 30.0f, 30.0f, a, 0.9f);
    stamp_polar(2, WHITE, CX, CY, d, d, a + 1.2f, 0.7f);
  }
  at_centre(10, PALE_GOLD, 0.7f);
}

void paint_constellation(u32) {
  f32 sx[4], sy[4];
  for (i32 i = 0; i < 4; i++) {
    f32 a = k_pi / 4.0f + (f32)i * k_pi / 2.0f;
    sx[i] = CX + 26.0f * fast_cos(a);
    sy[i] = CY + 26.0f * fast_sin(a);
  }
  for (i32 i = 0; i < 4; i++) {
    // The & 3 wraps star 3's link back to star 0, closing the square. Each link is three small
    // stamps at quarter steps.
    i32 n = (i + 1) & 3;
    for (i32 q = 1; q <= 3; q++) {
      f32 t = (f32)q / 4.0f;
      stamp(2, ICE, sx[i] + t * (sx[n] - sx[i]), sy[i] + t * (sy[n] - sy[i]), 0.5f);
    }
    stamp(10, ICE, sx[i], sy[i], 0.8f);
    stamp(4, WHITE, sx[i], sy[i], 1.0f);
  }
}

void paint_grand_finale(u32) {
  for (i32 j = 0; j < 14; j++) {
    // A spiral: each stamp turns 0.6 rad and moves 2.2 out, from 4 to 32.6. The hue walks the
    // wheel, and the radius is 4 for stamps 0..5, 6 for 6..11 and 8 for 12..13.
    i32 radius = j <= 5 ? 4 : (j <= 11 ? 6 : 8);
    f32 d = 4.0f + 2.2f * (f32)j;
    stamp_polar(radius, color_from_hue((f32)j / 14.0f), CX, CY, d, d, 0.6f * (f32)j, 0.9f);
  }
}

void paint_supernova(u32) {
  for (i32 i = 0; i < 5; i++) stamp(6, WHITE, 40.0f, (f32)(46 + 10 * i), 0.8f);
  for (i32 j = 0; j < 16; j++) {
    f32 a = (f32)j * k_pi / 8.0f;
    // Two flattened rings round (40, 96), the outer 30 by 14 and the inner 16 by 8.
    stamp_polar(2, 0xBFE6FF, 40.0f, 96.0f, 30.0f, 14.0f, a, 0.8f);
    stamp_polar(2, WHITE, 40.0f, 96.0f, 16.0f, 8.0f, a, 0.8f);
  }
  stamp(10, 0xBFE6FF, 40, 96, 0.8f);
}

void paint_kaleidoscope(u32) {
  for (i32 j = 0; j < 3; j++) {
    // Three orbs 120 degrees apart, the first at -pi/2, straight above the centre at (40, 62).
    f32 a = (f32)j * k_two_pi / 3.0f - k_pi / 2.0f;
    f32 x = CX + 18.0f * fast_cos(a), y = CY + 18.0f * fast_sin(a);
    stamp(12, color_from_hue((f32)j / 3.0f), x, y, 0.8f);
    stamp(4, WHITE, x, y, 1.0f);
  }
}

// ---- Tables ---------------------------------------------------------------

using item_painter = void (*)(u32 colour);
// Indexed by icon id. The weapons, passives and fallbacks receive their colour, while the
// evolutions and the prism ignore it.
const item_painter item_painters[ICON_FIRST_COMPOSITE] = {
    paint_lance,       paint_flare,     paint_arc,         paint_halo,      paint_satellites,    paint_firework,
    paint_starfall,    paint_prism,     paint_ember_heart, paint_shell,     paint_vessel,        paint_bloom,
    paint_clockwork,   paint_lens,      paint_tailwind,    paint_hourglass, paint_twin,          paint_drift,
    paint_lodestone,   paint_clover,    paint_crown,       paint_gold,      paint_heal,          paint_starlance,
    paint_sunstream,   paint_crimson_arc, paint_corona,    paint_constellation, paint_grand_finale, paint_supernova,
    paint_kaleidoscope,
};

// Composites 0..13 are the passive icons and "+25 GOLD" with a badge.
const u32 composite_base[ICON_COMPOSITE_BASES] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

void fill_card() { fill_rect(ICON_CARD_X, ICON_CARD_Y, ICON_CARD_SIDE, ICON_CARD_SIDE, CARD_FILL, 255); }

void light_core(u32 colour) {
  at_centre(18, color_lerp(colour, WHITE, 0.4f), 0.8f);
  at_centre(8, WHITE, 1.0f);
}

}  // namespace

void draw_item_icon(u32 id) {
  fill_card();
  if (id < ICON_FIRST_COMPOSITE) {
    // Ids from ITEM_IDS up to the first composite are painted in white.
    item_painters[id](id < ITEM_IDS ? item_colour(id) : WHITE);
  } else if (id >= ICON_FIRST_LIGHT && id < ICON_PRISMA) {
    // Lights index light_defs from ICON_FIRST_LIGHT and draw a wide faint halo under a paled core.
    u32 colour = light_defs[id - ICON_FIRST_LIGHT].colour;
    at_centre(30, colour, 0.55f);
    light_core(colour);
  } else if (id == ICON_PRISMA) {
    // Six hue stamps 60 degrees apart at radius 12 overlap into a ring round a white core.
    for (i32 j = 0; j < 6; j++)
      stamp_polar(16, color_from_hue((f32)j / 6.0f), CX, CY, 12.0f, 12.0f, (f32)j * k_pi / 3.0f, 0.45f);
    light_core(WHITE);
  } else {
    // Any other id gets a plain dim glow.
    at_centre(12, WHITE, 0.6f);
  }
}

void draw_item_icon_detail(u32 k) {
  // The gold badge is a plus at (66, 54): a centre stamp and four arms six pixels out, drawn over
  // the base icon.
  if (k < ICON_COMPOSITE_BASES) {
    static const card_point badge_arms[4] = {{60, 54}, {72, 54}, {66, 48}, {66, 60}};
    draw_item_icon(composite_base[k]);
    stamp(4, GOLD, 66, 54, 1.0f);
    stamps_at(2, GOLD, badge_arms, 4, 1.0f);
    return;
  }
  // The composites past the badged ones start from a bare card.
  fill_card();
  switch (k) {
    case 14:
      // Ten orange stamps on a flattened 26 by 8 ring round (40, 96) under a cyan orb.
      for (i32 j = 0; j < 10; j++) stamp_polar(4, 0xFF8A4A, 40.0f, 96.0f, 26.0f, 8.0f, (f32)j * k_pi / 5.0f, 0.8f);
      stamp(16, CYAN, 40, 72, 0.6f);
      stamp(6, WHITE, 40, 72, 1.0f);
      break;
    case 15:
      stamp_orbit(4, LILAC, CX, CY, 26.0f, 0.0f, k_pi / 6.0f, 10, 0.85f);  // ten of twelve: an open ring
      stamp(6, WHITE, 66, 72, 1.0f);
      stamp(10, CYAN, 32, 80, 0.6f);
      stamp(10, GOLD, 48, 80, 0.6f);
      break;
    case 16:
      // Two arrowheads pointing right, lilac then white, each an upper and a
      // lower arm meeting on y 80.
      for (i32 head = 0; head < 2; head++)
        for (i32 i = 0; i < 4; i++) {
          u32 colour = head == 0 ? LILAC : WHITE;
          // The heads start 22 apart. At i 3 both arms reach y 80, so each tip, at (38, 80) and
          // (60, 80), is stamped twice.
          f32 x = (f32)((head == 0 ? 20 : 42) + 6 * i);
          stamp(4, colour, x, (f32)(62 + 6 * i), 0.9f);
          stamp(4, colour, x, (f32)(98 - 6 * i), 0.9f);
        }
      break;
    default:
      // Anything unknown shows a red cross.
      for (i32 j = -12; j <= 12; j += 4) {
        f32 x = CX + 2.0f * (f32)j;
        stamp(6, 0xFF3040, x, CY + 2.0f * (f32)j, 0.85f);
        stamp(6, 0xFF3040, x, CY - 2.0f * (f32)j, 0.85f);
      }
      break;
  }
}
