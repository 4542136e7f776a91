/*
 * Tests of the additive rasteriser: its start-up tables (disc masks, ring sines, circle offsets),
 * the per-byte saturating add and subtract, and each primitive (disc stamp and shade, pixel,
 * square, glow, ring, dotted ring, line). Each test checks both the pixels drawn and the
 * raster_ops work count. Drawing tests build a canvas, and the primitives then draw into it;
 * wherever ops_a is compared with the count after a second canvas, the test relies on that
 * construction restarting raster_ops. Rows 0..39 form a HUD band that no primitive may touch, so
 * the play area is rows 40..479 of the 640-wide frame. Vector kernels are checked against their
 * scalar twins by clearing raster_vector_path, and several tests write out the drawing rule inline
 * and compare whole frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/raster_add.h"
#include "tests/raster_canvas.h"

namespace {

// Pixel count of the whole frame, HUD band included; it sizes the reference buffers.
const int kPixels = RASTER_W * RASTER_H;

// Packs three channel values into 0x00RRGGBB without clamping, so each argument is meant to be
// 0..255.
u32 rgb(u32 r, u32 g, u32 b) { return (r << 16) | (g << 8) | b; }

// NaN and infinity feed the non-finite input test, where none of them may draw or count.
const f32 kNan = std::numeric_limits<f32>::quiet_NaN();
const f32 kInf = std::numeric_limits<f32>::infinity();

}  // namespace

TEST(raster_add, disc_masks_hold_the_pinned_falloff) {
  raster_init_tables();
  // The radius-2 mask is 3x3 (2r-1 per side), stored row-major from mask_offset[2]; pinning its
  // bytes means any change to how masks are built shows up here.
  const u8* r2 = disc_masks.mask + disc_masks.mask_offset[2];
  const u8 want2[9] = {64, 143, 64, 143, 255, 143, 64, 143, 64};
  EXPECT_EQ(0, memcmp(r2, want2, 9));
  const u8* r3 = disc_masks.mask + disc_masks.mask_offset[3];
  const u8 want3_row[5] = {79, 201, 255, 201, 79};
  // Only the middle row, row 2 of 5, of the radius-3 mask is pinned.
  EXPECT_EQ(0, memcmp(r3 + 2 * 5, want3_row, 5));
  EXPECT_EQ(disc_masks.mask[disc_masks.mask_offset[1]], 255);
  // Radius 32 gives a 63-wide mask, so index 31*63+31 is its centre, which must be full strength
  // just as the single radius-1 byte is.
  EXPECT_EQ(disc_masks.mask[disc_masks.mask_offset[32] + 31 * 63 + 31], 255);

  // Half extents, padded copies and non-zero counts agree with the masks.
  for (int r = 1; r <= DISC_MAX_RADIUS; ++r) {
    // n is the mask side; the centre column is r-1.
    int n = 2 * r - 1, count = 0;
    const u8* m = disc_masks.mask + disc_masks.mask_offset[r];
    for (int row = 0; row < n; ++row) {
      // e stays -1 for an all-zero row, and half_extent must hold -1 for such a row.
      int e = -1;
      for (int col = 0; col < n; ++col)
        if (m[row * n + col]) e = std::abs(col - (r - 1)) > e ? std::abs(col - (r - 1)) : e;
      EXPECT_EQ(disc_masks.half_extent[r][row], e) << "R " << r << " row " << row;
      // The count takes the whole span -e..e, interior zeros included, because nonzero must equal
      // the number of pixels a span visits.
      if (e >= 0) count += 2 * e + 1;
      if (r <= DISC_PAD_MAX_RADIUS) {
        int stride = disc_masks.padded_stride[r];
        // Padded rows are a multiple of four bytes wide, and the bytes past n must be zero so that
        // they add nothing to the pixels.
        EXPECT_EQ(stride % 4, 0);
        const u8* p = disc_masks.padded + disc_masks.padded_offset[r] + row * stride;
        EXPECT_EQ(0, memcmp(p, m + row * n, n));
        for (int col = n; col < stride; ++col) EXPECT_EQ(p[col], 0);
      }
    }
    // nonzero is checked only for radii that have a padded copy.
    if (r <= DISC_PAD_MAX_RADIUS) {
      EXPECT_EQ(disc_masks.nonzero[r], count) << "R " << r;
    }
  }
}

TEST(raster_add, init_tables_runs_once) {
  raster_init_tables();
  // Poking a mask byte and calling raster_init_tables again shows that the second call does not
  // rebuild; the saved byte is restored so later tests see the true mask.
  u8 saved = disc_masks.mask[disc_masks.mask_offset[5]];
  disc_masks.mask[disc_masks.mask_offset[5]] = 77;
  raster_init_tables();
  EXPECT_EQ(disc_masks.mask[disc_masks.mask_offset[5]], 77);
  disc_masks.mask[disc_masks.mask_offset[5]] = saved;
}

TEST(raster_add, saturating_byte_arithmetic_and_scaled_colour) {
  // Each byte saturates on its own: 0xFA + 0xFF stops at 0xFF, and the operand's top byte of 0
  // leaves the target's 0xAB as it was.
  EXPECT_EQ(raster_sat_add8(0xABFAFAFAu, 0x00FFFFFFu), 0xABFFFFFFu);
  EXPECT_EQ(raster_sat_add8(0x01020304u, 0x10203040u), 0x11223344u);
  // Subtraction stops at 0 per byte: 0x05 minus 0x10, 0x20 and 0x30 gives 0 in each channel.
  EXPECT_EQ(raster_sat_sub8(0xAB050505u, 0x00102030u), 0xAB000000u);
  EXPECT_EQ(raster_sat_sub8(0x11223344u, 0x01020304u), 0x10203040u);
  // Each channel is scaled by k and rounded: 0x37 = 55 gives 27.5 -> 28, 0xE0 = 224 gives 112, and
  // 0xFF = 255 gives 127.5 -> 128.
  EXPECT_EQ(raster_scaled_colour(0x37E0FFu, 0.5f), rgb(28, 112, 128));
  // Products above 255 clamp to 255; negative and NaN intensities give black.
  EXPECT_EQ(raster_scaled_colour(0xFFFFFFu, 2.0f), 0xFFFFFFu);
  EXPECT_EQ(raster_scaled_colour(0xFF00FFu, -1.0f), 0u);
  EXPECT_EQ(raster_scaled_colour(0xFF00FFu, kNan), 0u);
  EXPECT_EQ(raster_scaled_colour(0xFF000000u, 1.0f), 0u);  // top byte never scaled in
}

TEST(raster_add, stamp_adds_mask_times_colour) {
  canvas c;
  // The centre is floor(320.7), floor(200.2) = (320, 200), and the 3x3 mask counts 9 pixels. The
  // scaled colour is (28, 112, 128), so with mask 255 the centre gains (255 x 28) >> 8 = 27, then
  // 111 and 127.
  stamp(2, 0x37E0FF, 320.7f, 200.2f, 0.5f);
  EXPECT_EQ(raster_ops, 9u);
  EXPECT_EQ(c.at(320, 200), rgb(27, 111, 127));
  for (auto [x, y] : {std::pair{319, 200}, {321, 200}, {320, 199}, {320, 201}})
    EXPECT_EQ(c.at(x, y), rgb(15, 62, 71));
  for (auto [x, y] : {std::pair{319, 199}, {321, 199}, {319, 201}, {321, 201}})
    EXPECT_EQ(c.at(x, y), rgb(7, 28, 32));
  EXPECT_EQ(c.changed_from(0), 9);

  // Saturation at 255 keeps the target's top byte.
  c.fill(0xABFAFAFAu);
  stamp(2, 0xFFFFFF, 100.5f, 100.5f, 1.0f);
  EXPECT_EQ(c.at(100, 100), 0xABFFFFFFu);
  // add_px takes separate channel values rather than a packed colour, and saturates the same way.
  add_px(5, 300, 255, 255, 255);
  EXPECT_EQ(c.at(5, 300), 0xABFFFFFFu);

  // Shade darkens with saturation at 0 and keeps the top byte too.
  c.fill(0xAB102030u);
  shade(2, 0x37E0FF, 320.5f, 200.5f, 0.5f);
  // The centre loses (27, 111, 127), more than the 0x10, 0x20 and 0x30 it holds, so every channel
  // stops at 0.
  EXPECT_EQ(c.at(320, 200), 0xAB000000u);
  // Worked out per channel: 0x10 - 7 = 9, 0x20 - 28 = 4, 0x30 - 32 = 16.
  EXPECT_EQ(c.at(319, 199), 0xAB090410u);  // corner loses (7, 28, 32)
}

TEST(raster_add, stamp_padded_and_clipped_paths_agree) {
  // The same disc drawn where the padded rows fit and where they do not
  // (last columns, or touching row 40) must give the same pixels and count.
  for (int r = 1; r <= DISC_PAD_MAX_RADIUS; ++r) {
    canvas a;
    u32 bg = 0x00405060u;
    a.fill(bg);
    stamp(r, 0x8844CC, 100.3f, 200.9f, 0.9f);
    u32 ops_a = raster_ops;
    canvas b;
    b.fill(bg);
    int cx = RASTER_W - r, cy = 40 + r - 1;  // right edge and top of the play area
    // cx + r - 1 = 639 puts the last mask column on the frame's last column, and cy - (r - 1) = 40
    // puts the first mask row on row 40; the fractions 0.3 and 0.9 floor away exactly as they do
    // at (100.3, 200.9).
    stamp(r, 0x8844CC, (f32)cx + 0.3f, (f32)cy + 0.9f, 0.9f);
    // Nothing is clipped at the edge placement, so only the path that draws changes, and the count
    // must not.
    EXPECT_EQ(raster_ops, ops_a) << "R " << r;
    for (int dy = -(r - 1); dy <= r - 1; ++dy)
      for (int dx = -(r - 1); dx <= r - 1; ++dx)
        ASSERT_EQ(a.at(100 + dx, 200 + dy), b.at(cx + dx, cy + dy)) << "R " << r;
    EXPECT_EQ(a.changed_from(bg), b.changed_from(bg));
  }
}

TEST(raster_add, stamp_clipping_and_limits) {
  canvas c;
  // Centre on row 39: only the lower half reaches the play area.
  stamp(4, 0xFFFFFF, 300.5f, 39.5f, 1.0f);
  // Radius 4 centred on row 39 spans rows 36..42 (centre plus or minus 3); rows 36..39 fall in the
  // HUD band and must stay 0.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < RASTER_W; ++x) ASSERT_EQ(c.at(x, y), 0u);
  EXPECT_NE(c.at(300, 40), 0u);
  EXPECT_NE(c.at(300, 42), 0u);
  // Row 43 lies past the mask's last row.
  EXPECT_EQ(c.at(300, 43), 0u);
  // Stamps count only the pixels they draw, and a full-white stamp changes each of them, so the
  // two numbers agree.
  EXPECT_EQ(raster_ops, (u32)(c.changed_from(0)));

  // Centred in the HUD band, radius 32 still reaches rows 40..51.
  c.fill(0);
  // The same canvas is reused, so the count is cleared by hand.
  raster_ops = 0;
  stamp(32, 0xFFFFFF, 320.0f, 20.0f, 1.0f);
  u32 want_ops = 0;  // mask rows dy = 20..31 land on rows 40..51
  // Mask row 31 sits on the centre row 20, so row 40 is mask row 31 + 20 = 51, and rows 51..62 are
  // the only ones on screen.
  for (int row = 31 + 20; row < 63; ++row) want_ops += 2 * disc_masks.half_extent[32][row] + 1;
  EXPECT_EQ(raster_ops, want_ops);
  EXPECT_NE(c.at(320, 50), 0u);
  EXPECT_EQ(c.at(320, 52), 0u);

  // Radius 40 draws the radius-32 mask.
  canvas a;
  // Radius 40 must give pixels and a count identical to a radius-32 stamp at the same place.
  stamp(40, 0x406080, 300.0f, 250.0f, 0.7f);
  std::vector<u32> first = a.px;
  u32 ops40 = raster_ops;
  a.fill(0);
  raster_ops = 0;
  stamp(32, 0x406080, 300.0f, 250.0f, 0.7f);
  EXPECT_EQ(first, a.px);
  EXPECT_EQ(ops40, raster_ops);

  // Nothing for a zero radius, no intensity, a black scaled colour or a disc
  // wholly off screen.
  a.fill(0);
  raster_ops = 0;
  stamp(0, 0xFFFFFF, 300.0f, 250.0f, 1.0f);
  stamp(5, 0xFFFFFF, 300.0f, 250.0f, 0.0f);
  // 0x000001 scaled by 0.4 rounds to black, so nothing is drawn or counted.
  stamp(5, 0x000001, 300.0f, 250.0f, 0.4f);
  // A centre at -5 with radius 5 covers columns -9..-1, and a centre at 485 covers rows 481..489;
  // both lie wholly outside the frame.
  stamp(5, 0xFFFFFF, -5.0f, 250.0f, 1.0f);
  stamp(5, 0xFFFFFF, 300.0f, 485.0f, 1.0f);
  EXPECT_EQ(raster_ops, 0u);
  EXPECT_EQ(a.changed_from(0), 0);
}

TEST(raster_add, pixel_and_square) {
  canvas c;
  // Row 39 lies in the HUD band: the pixel is counted but not drawn.
  add_px(10, 39, 255, 255, 255);
  EXPECT_EQ(raster_ops, 1u);
  EXPECT_EQ(c.changed_from(0), 0);
  // The channels clamp: -5 -> 0 and 300 -> 255.
  add_px(10, 40, -5, 300, 7);
  EXPECT_EQ(c.at(10, 40), rgb(0, 255, 7));
  // Off-screen pixels are counted too, which brings the total to 4.
  add_px(-1, 100, 1, 1, 1);
  add_px(640, 100, 1, 1, 1);
  EXPECT_EQ(raster_ops, 4u);

  raster_ops = 0;
  add_square(638, 38, 4, 0x01020304u);  // all four bytes add
  // The count is the full 4 x 4 = 16, although only columns 638..639 of rows 40..41 are both on
  // screen and below the HUD.
  EXPECT_EQ(raster_ops, 16u);
  EXPECT_EQ(c.at(638, 40), 0x01020304u);
  EXPECT_EQ(c.at(639, 41), 0x01020304u);
  EXPECT_EQ(c.at(639, 39), 0u);
  // The earlier pixel at (10, 40) plus the four visible square pixels.
  EXPECT_EQ(c.changed_from(0), 1 + 4);

  raster_ops = 0;
  add_square(100, 100, -3, 0xFFFFFF);  // counted first, draws nothing
  add_square(100, 100, 0, 0xFFFFFF);
  // Side -3 counts its square, 9, while side 0 counts nothing.
  EXPECT_EQ(raster_ops, 9u);
  EXPECT_EQ(c.changed_from(0), 5);
}

TEST(raster_add, glow_profile_and_count) {
  canvas c;
  glow(0xFF0000, 100.5f, 100.5f, 10.0f, 1.0f);
  // 1764 = 42 x 42; the same count comes back below when the intensity is 0.
  EXPECT_EQ(raster_ops, 1764u);
  // The red channel along row 100, from the centre column outward; the pinned falloff reaches 0 at
  // distance 10, the glow radius.
  const u32 want[11] = {255, 249, 235, 211, 179, 143, 104, 66, 33, 9, 0};
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(c.at(100 + i, 100), want[i] << 16) << "column " << 100 + i;

  raster_ops = 0;
  // A zero radius neither draws nor counts.
  glow(0xFF0000, 100.5f, 100.5f, 0.0f, 1.0f);
  glow(0xFF0000, 100.5f, 10.5f, 10.0f, 1.0f);  // wholly in the HUD band
  EXPECT_EQ(raster_ops, 0u);
  glow(0xFF0000, 300.5f, 300.5f, 10.0f, 0.0f);  // counts, draws nothing visible
  EXPECT_EQ(raster_ops, 1764u);
}

TEST(raster_add, glow_vector_path_matches_scalar) {
  struct glow_case {
    u32 colour;
    f32 cx, cy, r, k;
  } cases[] = {
      {0xFF3DF0, 300.25f, 200.75f, 30.0f, 0.5f},  {0xFFFFFF, 0.5f, 40.5f, 90.0f, 1.6f},
      {0x123456, -20.5f, 470.0f, 50.0f, 3.0f},    {0xFF8A3A, 639.5f, 300.0f, 0.5f, 1.0f},
      {0x37E0FF, 320.0f, 240.0f, 4096.0f, 0.01f}, {0xFFFFFF, 100.0f, 100.0f, 7.3f, 1e-30f},
      {0xFFFFFF, 100.0f, 100.0f, 7.3f, 1e38f},    {0x808080, 65535.0f, 100.0f, 65535.5f, 1.0f},
      {0x0000FF, 333.33f, 44.4f, 12.5f, -1.0f},   {0xFF0000, 5.0f, 470.0f, 3.0f, 1.0f},
      // A denormal intensity: the handheld's vector unit flushes it to zero.
      {0xFFFFFF, 200.0f, 200.0f, 20.0f, 1e-40f},
  };
  for (const glow_case& g : cases) {
    canvas a;
    a.fill(0x00102030u);
    glow(g.colour, g.cx, g.cy, g.r, g.k);
    u32 ops_a = raster_ops;
    canvas b;
    b.fill(0x00102030u);
    // The second draw, with the vector path off, must give the same pixels and count as the first;
    // the cases cover off-screen centres, huge radii, tiny, huge and negative intensities.
    raster_vector_path = 0;
    glow(g.colour, g.cx, g.cy, g.r, g.k);
    EXPECT_EQ(a.px, b.px) << g.cx << "," << g.cy << " r " << g.r << " k " << g.k;
    EXPECT_EQ(ops_a, raster_ops);
  }
}

TEST(raster_add, ring_steps_and_layers) {
  struct ring_case {
    int fine, thickness;
    f32 radius;
    u32 ops;
  } cases[] = {
      {0, 1, 5.0f, 24},         {0, 1, 100.0f, 220},    {1, 1, 100.0f, 320}, {0, 0, 100.0f, 220},
      {0, 2, 100.0f, 3 * 220},  {0, 3, 100.0f, 3 * 220}, {0, 4, 100.0f, 5 * 220},
      {0, 20, 100.0f, 15 * 220}, {1, 15, 5.0f, 15 * 24},
  };
  // The counts fit a step count of max(24, trunc(radius x samples per pixel)): radius 5 gives 24,
  // and radius 100 gives 220 for ring and 320 for ring_fine. Layers number 2 x (thickness >> 1) +
  // 1, so 0 and 1 give one, 2 and 3 give three, 4 gives five, and 20 is held to 15, the same as
  // 15.
  for (const ring_case& rc : cases) {
    canvas c;
    if (rc.fine)
      ring_fine(0xFFC23D, rc.thickness, 320.5f, 240.5f, rc.radius, 0.8f);
    else
      ring(0xFFC23D, rc.thickness, 320.5f, 240.5f, rc.radius, 0.8f);
    EXPECT_EQ(raster_ops, rc.ops) << "thickness " << rc.thickness << " radius " << rc.radius;
  }

  // Thickness 2: three layers at radius - 1, radius, radius + 1 weighted
  // 0.5, 1, 0.5. At angle 0 each lands on its own pixel of row 240.
  canvas c;
  // Layer j weighs 1 - |j| / (half + 1); half = 1 gives weights 1 and 0.5, so channel 0x64 = 100
  // becomes 100 and 50. At angle 0 the x values are floor(320.5 + 99, 100, 101) = 419, 420, 421.
  ring(0x646464, 2, 320.5f, 240.5f, 100.0f, 1.0f);
  EXPECT_EQ(c.at(419, 240), rgb(50, 50, 50));
  EXPECT_EQ(c.at(420, 240), rgb(100, 100, 100));
  EXPECT_EQ(c.at(421, 240), rgb(50, 50, 50));
  EXPECT_EQ(c.at(418, 240), 0u);
  EXPECT_EQ(c.at(422, 240), 0u);

  raster_ops = 0;
  // A zero radius or a zero intensity counts nothing.
  ring(0xFFFFFF, 3, 320.0f, 240.0f, 0.0f, 1.0f);
  ring(0xFFFFFF, 3, 320.0f, 240.0f, 50.0f, 0.0f);
  EXPECT_EQ(raster_ops, 0u);
}

TEST(raster_add, ring_vector_path_matches_scalar) {
  struct ring_case {
    int thickness;
    f32 cx, cy, radius, k, spp;
  } cases[] = {
      {7, 320.0f, 240.0f, 100.0f, 0.8f, 2.2f},     {15, 0.0f, 40.0f, 300.0f, 1.0f, 3.2f},
      {1, -50.5f, 479.5f, 600.0f, 0.3f, 2.2f},     {3, 320.0f, 240.0f, 1.0f / 1024.0f, 1.0f, 3.2f},
      {4, 639.0f, 100.0f, 2047.0f, 0.5f, 2.2f},    {2, 1.0f / 1024.0f, 300.0f, 20.0f, 1.0f, 2.2f},
      {5, 200.0f, 200.0f, 8.0f, 1e-30f, 3.2f},     {9, 65535.0f, 300.0f, 65000.0f, 1.0f, 2.2f},
      {6, 320.25f, 240.75f, 37.5f, 1.2f, 3.2f},    {1, 100.0f, 100.0f, 5.0f, 1.0f, 2.2f},
  };
  for (const ring_case& rc : cases) {
    canvas a;
    a.fill(0x00081018u);
    // ring_kernel takes the samples per pixel directly; the cases include a radius of 1/1024 and
    // radii whose step counts pass the tables' range.
    ring_kernel(0xFFC23D, rc.thickness, rc.cx, rc.cy, rc.radius, rc.k, rc.spp);
    u32 ops_a = raster_ops;
    canvas b;
    b.fill(0x00081018u);
    raster_vector_path = 0;
    ring_kernel(0xFFC23D, rc.thickness, rc.cx, rc.cy, rc.radius, rc.k, rc.spp);
    EXPECT_EQ(a.px, b.px) << rc.cx << "," << rc.cy << " radius " << rc.radius;
    EXPECT_EQ(ops_a, raster_ops);
  }
}

TEST(raster_add, ring_dotted_places_squares) {
  canvas c;
  // Radius 20, spacing 31.4: n = trunc(4.0...) = 4 squares of 3 x 3 around (320, 240).
  ring_dotted(0x102030, 3, 320.0f, 240.0f, 20.0f, 31.4f, 1.0f);
  // The circumference 2 x pi x 20 = 125.66 divided by 31.4 is 4.002, which truncates to 4; the
  // squares checked are centred at (340, 240), (320, 260), (300, 240) and (320, 220).
  EXPECT_EQ(raster_ops, 4u * 9u);
  EXPECT_EQ(c.at(340, 240), 0x102030u);  // square (339..341, 239..241)
  EXPECT_EQ(c.at(339, 239), 0x102030u);
  EXPECT_EQ(c.at(320, 260), 0x102030u);
  EXPECT_EQ(c.at(300, 240), 0x102030u);
  EXPECT_EQ(c.at(320, 220), 0x102030u);
  EXPECT_EQ(c.changed_from(0), 4 * 9);

  raster_ops = 0;
  // A zero spacing, a zero radius and a zero intensity each draw nothing.
  ring_dotted(0x102030, 3, 320.0f, 240.0f, 20.0f, 0.0f, 1.0f);
  ring_dotted(0x102030, 3, 320.0f, 240.0f, 0.0f, 5.0f, 1.0f);
  ring_dotted(0x102030, 3, 320.0f, 240.0f, 20.0f, 5.0f, 0.0f);
  EXPECT_EQ(raster_ops, 0u);
  ring_dotted(0x102030, 3, 320.0f, 240.0f, 1.0f, 100.0f, 1.0f);  // at least one square
  // Radius 1 with spacing 100 gives 6.28 / 100, which truncates to 0, yet one 3 x 3 square, 9
  // pixels, is drawn.
  EXPECT_EQ(raster_ops, 9u);
}

TEST(raster_add, add_line_points) {
  canvas c;
  // A line from x 0 to x 10 puts one point on each of 11 pixels, both ends included.
  add_line(0xFFE6A0, 0.0f, 50.0f, 10.0f, 50.0f, 1.0f);
  EXPECT_EQ(raster_ops, 11u);
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(c.at(x, 50), 0xFFE6A0u);
  EXPECT_EQ(c.changed_from(0), 11);

  // Longer than 2048: 2049 points spread over the whole span.
  c.fill(0);
  raster_ops = 0;
  // Points are capped at 2049, so a 5000-pixel span steps about 2.44 pixels; x = 1 is skipped, and
  // about 640 / 2.44 = 262 points fall on the visible columns.
  add_line(0x010101, 0.0f, 60.0f, 5000.0f, 60.0f, 1.0f);
  EXPECT_EQ(raster_ops, 2049u);
  EXPECT_EQ(c.at(0, 60), 0x010101u);
  EXPECT_EQ(c.at(1, 60), 0u);  // sparser than one point a pixel
  int lit = c.changed_from(0);
  EXPECT_GE(lit, 260);
  EXPECT_LE(lit, 263);

  // A zero-length line is one point; rows 0..39 stay untouched.
  c.fill(0);
  raster_ops = 0;
  // The single point rounds to (7, 100): 7.4 -> 7 and 99.6 -> 100.
  add_line(0x112233, 7.4f, 99.6f, 7.4f, 99.6f, 1.0f);
  EXPECT_EQ(raster_ops, 1u);
  EXPECT_EQ(c.at(7, 100), 0x112233u);
  // Points on rows 0..39 are dropped, so a line from row 0 to row 45 shows only from row 40.
  add_line(0x112233, 5.0f, 0.0f, 5.0f, 45.0f, 1.0f);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(c.at(5, y), 0u);
  EXPECT_EQ(c.at(5, 40), 0x112233u);
  EXPECT_EQ(c.at(5, 45), 0x112233u);

  raster_ops = 0;
  add_line(0xFFFFFF, 0.0f, 50.0f, 10.0f, 50.0f, 0.0f);
  // As with the disc, 0x000001 at 0.4 scales to black.
  add_line(0x000001, 0.0f, 50.0f, 10.0f, 50.0f, 0.4f);
  EXPECT_EQ(raster_ops, 0u);
}

TEST(raster_add, hud_band_is_never_touched) {
  canvas c;
  c.fill(0x00202020u);
  // Centres from -30 to 45 place every primitive above, across and just below the edge of the HUD
  // band.
  for (f32 y : {-30.0f, 0.0f, 20.0f, 39.0f, 39.9f, 45.0f}) {
    stamp(32, 0xFFFFFF, 320.0f, y, 1.0f);
    stamp(3, 0xFFFFFF, 100.0f, y, 1.0f);
    shade(20, 0xFFFFFF, 200.0f, y, 1.0f);
    glow(0xFFFFFF, 400.0f, y, 60.0f, 1.0f);
    ring(0xFFFFFF, 15, 500.0f, y, 30.0f, 1.0f);
    ring_fine(0xFFFFFF, 15, 500.0f, y, 30.0f, 1.0f);
    // glow and ring run again with the vector path off; it is set back to 1 for the remaining
    // calls.
    raster_vector_path = 0;
    glow(0xFFFFFF, 450.0f, y, 60.0f, 1.0f);
    ring(0xFFFFFF, 15, 550.0f, y, 30.0f, 1.0f);
    raster_vector_path = 1;
    add_line(0xFFFFFF, 0.0f, y, 639.0f, y + 10.0f, 1.0f);
    add_square(600, (i32)y - 5, 20, 0xFFFFFF);
    ring_dotted(0xFFFFFF, 5, 50.0f, y, 30.0f, 3.0f, 1.0f);
    add_px(30, (i32)y, 255, 255, 255);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < RASTER_W; ++x) ASSERT_EQ(c.at(x, y), 0x00202020u) << x << "," << y;
  // The draws below the band must have changed something, so that the band check is not passing on
  // an untouched frame.
  EXPECT_GT(c.changed_from(0x00202020u), 0);
}

TEST(raster_add, non_finite_and_huge_input_is_safe) {
  canvas c;
  c.fill(0x00101010u);
  // Each non-finite value goes in as a position, radius, spacing, intensity or samples per pixel;
  // none of these calls may draw or count.
  for (f32 bad : {kNan, kInf, -kInf}) {
    stamp(5, 0xFFFFFF, bad, 200.0f, 1.0f);
    stamp(5, 0xFFFFFF, 200.0f, bad, 1.0f);
    shade(5, 0xFFFFFF, 200.0f, 200.0f, bad);
    glow(0xFFFFFF, bad, 200.0f, 10.0f, 1.0f);
    glow(0xFFFFFF, 200.0f, 200.0f, bad, 1.0f);
    glow(0xFFFFFF, 200.0f, 200.0f, 10.0f, bad);
    add_line(0xFFFFFF, bad, 100.0f, 10.0f, 100.0f, 1.0f);
    add_line(0xFFFFFF, 0.0f, 100.0f, 10.0f, bad, 1.0f);
    add_line(0xFFFFFF, 0.0f, 100.0f, 10.0f, 100.0f, bad);
    for (int fine = 0; fine < 2; ++fine) {
      raster_vector_path = fine;
      ring(0xFFFFFF, 5, bad, 200.0f, 10.0f, 1.0f);
      ring(0xFFFFFF, 5, 200.0f, 200.0f, bad, 1.0f);
      ring(0xFFFFFF, 5, 200.0f, 200.0f, 10.0f, bad);
      ring_kernel(0xFFFFFF, 5, 200.0f, 200.0f, 10.0f, 1.0f, bad);
    }
    raster_vector_path = 1;
    ring_dotted(0xFFFFFF, 3, 200.0f, 200.0f, bad, 5.0f, 1.0f);
    ring_dotted(0xFFFFFF, 3, 200.0f, 200.0f, 20.0f, bad, 1.0f);
    ring_dotted(0xFFFFFF, 3, bad, 200.0f, 20.0f, 5.0f, 1.0f);
  }
  EXPECT_EQ(raster_ops, 0u);
  EXPECT_EQ(c.changed_from(0x00101010u), 0);

  // Huge but finite values: bounded work, clamped conversions, no crash.
  stamp(5, 0xFFFFFF, 3e38f, -3e38f, 1.0f);
  // The stamp at plus and minus 3e38 lies off screen and counts nothing, so the 2049 comes
  // entirely from the line, which hits the point cap.
  add_line(0xFFFFFF, -3e38f, 100.0f, 3e38f, 100.0f, 1.0f);
  EXPECT_EQ(raster_ops, 2049u);
  raster_ops = 0;
  // A huge radius holds the step count at RING_MAX_STEPS, for each of three layers.
  ring(0xFFFFFF, 3, 320.0f, 240.0f, 1e30f, 1.0f);
  EXPECT_EQ(raster_ops, 3u * (u32)RING_MAX_STEPS);
  raster_ops = 0;
  // A tiny spacing holds the squares at RING_DOTTED_MAX, with 2 x 2 = 4 pixels each.
  ring_dotted(0x010101, 2, 320.0f, 240.0f, 5.0f, 1e-20f, 1.0f);
  EXPECT_EQ(raster_ops, 4u * (u32)RING_DOTTED_MAX);
  raster_ops = 0;
  // The square covers the whole play area, and its side squared is far beyond 32 bits.
  add_square(-1000000, -1000000, 2000000000, 0x000001);
  EXPECT_EQ(raster_ops, 0xFFFFFFFFu);  // the area saturates instead of wrapping
  // One unit of blue added at both corners of the play area shows that the square covers all of
  // it.
  EXPECT_EQ(c.at(0, 40), 0x00101011u);
  EXPECT_EQ(c.at(639, 479), 0x00101011u);
  raster_ops = 0;
  // The glow's count stays bounded at 4 x the 640 x 440 play area.
  glow(0x010101, 320.0f, 240.0f, 3e38f, 1.0f);
  EXPECT_EQ(raster_ops, 4u * 640u * 440u);
}

TEST(raster_add, selftests_pass) {
  // Each self-test must return 0, both for a negative size and for a large one.
  EXPECT_EQ(sat_add8_selftest(-64), 0);
  EXPECT_EQ(sat_sub8_selftest(-64), 0);
  EXPECT_EQ(sat_add8_selftest(20000), 0);
  EXPECT_EQ(sat_sub8_selftest(20000), 0);
  std::vector<u32> a(kPixels, 0u), b(kPixels, 0u), target(kPixels, 0u);
  raster_set_target(target.data());
  raster_ops = 1234;
  // glow_ring_selftest draws through a and b, and afterwards the target, the raster_ops value and
  // the vector path setting (1) must be as they were.
  EXPECT_EQ(glow_ring_selftest(a.data(), b.data(), 100), 0);
  EXPECT_EQ(raster_get_target(), target.data());
  EXPECT_EQ(raster_ops, 1234u);
  EXPECT_EQ(raster_vector_path, 1);
  // Clears the target so that later code does not draw into this test's vector after it is freed.
  raster_set_target(nullptr);
}

// The benchmark's sizes; the suite name marks it slow for filtering.
TEST(raster_add_slow, selftests_at_benchmark_size) {
  EXPECT_EQ(sat_add8_selftest(1000000), 0);
  EXPECT_EQ(sat_sub8_selftest(1000000), 0);
  std::vector<u32> a(kPixels, 0u), b(kPixels, 0u);
  EXPECT_EQ(glow_ring_selftest(a.data(), b.data(), 3000), 0);
}

// Radius 1 is a single pixel gaining (255 x c) >> 8 per channel (losing it
// for the shade), drawn and counted only inside the play area.
TEST(raster_add, one_pixel_stamp_and_shade) {
  struct one_case {
    f32 x, y;
    int px, py;  // -1: nothing drawn
  };
  const one_case cases[] = {
      {0.0f, 40.0f, 0, 40},    {639.9f, 479.9f, 639, 479}, {300.7f, 200.2f, 300, 200}, {-0.1f, 200.0f, -1, -1},
      {640.0f, 200.0f, -1, -1}, {300.0f, 39.9f, -1, -1},   {300.0f, 480.0f, -1, -1},
  };
  // The channels 0x10, 0xF0 and 0xF0 show one channel gaining without saturation, one saturating
  // and one unchanged.
  const u32 bg = 0x10F0F0u;
  for (const one_case& k : cases) {
    // sub 0 stamps and sub 1 shades; 639.9 floors to 639, -0.1 floors to -1 (off screen), and 39.9
    // floors to 39 (HUD).
    for (int sub = 0; sub < 2; sub++) {
      canvas c;
      c.fill(bg);
      if (sub) shade(1, 0x80FF01, k.x, k.y, 1.0f);
      else stamp(1, 0x80FF01, k.x, k.y, 1.0f);
      if (k.px < 0) {
        EXPECT_EQ(raster_ops, 0u) << k.x << "," << k.y;
        EXPECT_EQ(c.changed_from(bg), 0) << k.x << "," << k.y;
        continue;
      }
      EXPECT_EQ(raster_ops, 1u);
      EXPECT_EQ(c.changed_from(bg), 1);
      // (255 x 0x80) >> 8 = 0x7F, 0xFF -> 0xFE, 1 -> 0.
      EXPECT_EQ(c.at(k.px, k.py), sub ? rgb(0x00, 0x00, 0xF0) : rgb(0x8F, 0xFF, 0xF0)) << k.x << "," << k.y;
    }
  }
}

// The vector disc kernel against its scalar twin, byte for byte: every
// length around the groups of four, mask rows that start off the word
// boundary, saturating and non-saturating pixels, and a colour whose top byte
// must be ignored.
TEST(raster_add, disc_span_vector_matches_scalar) {
  struct span_case {
    i32 n, offset;
    u32 colour, bg;
    u8 mask_seed;
  } cases[] = {
      {0, 0, 0xFFFFFF, 0x00102030u, 1},     {1, 0, 0xFFFFFF, 0x00102030u, 2},
      {3, 1, 0x37E0FF, 0xAB808080u, 3},     {4, 0, 0x010203, 0x00FAFAFAu, 4},
      {5, 2, 0x808080, 0x7F7F7F7Fu, 5},     {7, 3, 0xFF00FF, 0xFF00FF00u, 6},
      {8, 0, 0xFFFFFF, 0xFFFFFFFFu, 7},     {13, 1, 0x000001, 0x00000000u, 8},
      {16, 0, 0xFFFFFF, 0x00000000u, 9},    {61, 2, 0x123456, 0x00FF0080u, 10},
      {63, 3, 0xFF8A3A, 0x80808080u, 11},   {64, 0, 0xFFFFFFFFu, 0x01020304u, 12},
      {29, 1, 0xAB010101u, 0x00FEFEFEu, 13},
  };
  for (const span_case& k : cases) {
    u8 mask[80];
    // Seeding the generator per case makes every mask repeatable.
    u32 x = 0x9E3779B9u * k.mask_seed;
    for (int i = 0; i < 80; ++i) {
      u32 r = next_random(&x);
      // Runs of 0 and 255 among the random bytes: the ends of the range.
      mask[i] = (r & 7) == 0 ? 0 : (r & 7) == 1 ? 255 : (u8)(r >> 8);
    }
    for (int sub = 0; sub < 2; ++sub) {
      // With n at most 64 of 72 words, one guard word before the span and several after it expose
      // any write outside the n pixels.
      u32 want[72], got[72];
      for (int i = 0; i < 72; ++i) {
        u32 noise = next_random(&x);
        // Odd pixels keep the plain background and even ones get low-nibble noise, so neighbouring
        // pixels differ.
        want[i] = got[i] = (i & 1) ? k.bg : k.bg ^ (noise & 0x0F0F0F0Fu);
      }
      disc_span_scalar(want + 1, mask + k.offset, k.n, k.colour, sub);
      // Both calls start one word in, and the mask starts at offset, so spans begin off the word
      // boundary.
      disc_span_vector(got + 1, mask + k.offset, k.n, k.colour, sub);
      EXPECT_EQ(0, memcmp(want, got, sizeof want)) << "n " << k.n << " offset " << k.offset << " sub " << sub;
    }
  }

  // The rule itself on a few known pixels: (m x c) >> 8 per channel, the top
  // byte of the colour ignored and that of the pixel kept.
  const u8 m[4] = {255, 128, 1, 0};
  u32 px[4] = {0xAB000000u, 0xAB000000u, 0xAB000000u, 0xABFFFFFFu};
  disc_span_scalar(px, m, 4, 0xFF80FF01u, 0);
  // Mask 255 on 0x80, 0xFF and 0x01 gives 127, 254 and 0, that is 0x7F, 0xFE and 0x00; the 0xFF
  // top byte of the colour is dropped and the pixel's 0xAB is kept.
  EXPECT_EQ(px[0], 0xAB7FFE00u);
  // Mask 128: (128 x 0x80) >> 8 = 0x40, (128 x 0xFF) >> 8 = 0x7F, and 0x01 gives 0.
  EXPECT_EQ(px[1], 0xAB407F00u);
  // Mask 1 rounds every product down to 0.
  EXPECT_EQ(px[2], 0xAB000000u);
  EXPECT_EQ(px[3], 0xABFFFFFFu);
  disc_span_scalar(px, m, 4, 0x00FFFFFFu, 1);
  // Shading by mask 255 on 0xFF takes 254 from each channel: 0x7F and 0xFE drop to 0, and 0 stays
  // 0.
  EXPECT_EQ(px[0], 0xAB000000u);
  EXPECT_EQ(px[3], 0xABFFFFFFu);
}

// Stamps and shades of every radius, fully visible and clipped on each side,
// against the rule written out here from the masks: centre floor(cx),
// floor(cy); rows 40..479 within the half extent; (mask x c) >> 8 per channel.
TEST(raster_add, stamp_and_shade_follow_the_mask_rule) {
  raster_init_tables();
  struct place {
    f32 cx, cy;
  } places[] = {
      {320.5f, 240.5f}, {100.25f, 300.75f}, {-0.25f, 200.0f}, {-3.5f, 250.5f}, {638.9f, 100.1f},
      {2.0f, 40.0f},    {300.0f, 39.5f},    {200.7f, 478.2f}, {-0.0f, 60.0f},  {639.0f, 479.99f},
  };
  const u32 bg = 0x00F07010u;
  canvas cv;
  cv.fill(bg);
  std::vector<u32> want(kPixels, bg);
  // Cases accumulate in one frame; after each case both the canvas and want are reset around the
  // disc.
  for (int radius = 1; radius <= DISC_MAX_RADIUS; ++radius)
    for (const place& p : places)
      for (int sub = 0; sub < 2; ++sub) {
        u32 colour = sub ? 0x30C0FFu : 0xC0FF30u;
        // k runs from 0.32 at radius 1 upward by 0.02 per radius.
        f32 k = 0.3f + 0.02f * (f32)radius;
        u32 c = raster_scaled_colour(colour, k);
        // floor rather than truncation, so -0.25 centres on column -1 and -3.5 on column -4.
        int ix = (int)std::floor(p.cx), iy = (int)std::floor(p.cy);
        const u8* mask = disc_masks.mask + disc_masks.mask_offset[radius];
        int n = 2 * radius - 1;
        u32 want_ops = 0;
        for (int row = 0; row < n; ++row) {
          int y = iy - (radius - 1) + row, e = disc_masks.half_extent[radius][row];
          if (y < 40 || y >= RASTER_H) continue;
          for (int dx = -e; dx <= e; ++dx) {
            int x = ix + dx;
            if (x < 0 || x >= RASTER_W) continue;
            // radius - 1 + dx maps the offset to a mask column, because the centre column is
            // radius - 1.
            u32 mv = mask[row * n + (radius - 1 + dx)];
            // Each channel is (mask x channel) >> 8; the scaled colour's top byte takes no part.
            u32 term = (((mv * ((c >> 16) & 255)) >> 8) << 16) | (((mv * ((c >> 8) & 255)) >> 8) << 8) |
                       ((mv * (c & 255)) >> 8);
            u32& d = want[y * RASTER_W + x];
            d = sub ? raster_sat_sub8(d, term) : raster_sat_add8(d, term);
            ++want_ops;
          }
        }
        raster_ops = 0;
        if (sub)
          shade(radius, colour, p.cx, p.cy, k);
        else
          stamp(radius, colour, p.cx, p.cy, k);
        ASSERT_EQ(0, memcmp(cv.px.data(), want.data(), kPixels * sizeof(u32)))
            << "R " << radius << " at " << p.cx << "," << p.cy << " sub " << sub;
        EXPECT_EQ(raster_ops, want_ops) << "R " << radius << " at " << p.cx << "," << p.cy;
        // Back to the plain background around the disc, for the next case.
        for (int y = iy - radius; y <= iy + radius; ++y)
          for (int x = ix - radius; x <= ix + radius; ++x)
            if (x >= 0 && x < RASTER_W && y >= 0 && y < RASTER_H)
              cv.px[y * RASTER_W + x] = want[y * RASTER_W + x] = bg;
      }
}

// The ring tables hold, for every step count they cover, exactly what
// fast_cos and fast_sin give for the angle s x (6.2831855 / steps).
TEST(raster_add, ring_tables_hold_the_table_sines) {
  raster_init_tables();
  for (int steps = 24; steps <= RING_TABLE_MAX_STEPS; ++steps) {
    // The cosines for a step count sit at offset[steps], with the sines right after them at
    // offset[steps] + steps.
    const f32* t = ring_trig.value + ring_trig.offset[steps];
    f32 da = 6.2831855f / (f32)steps;
    for (int s = 0; s < steps; ++s) {
      f32 a = (f32)s * da, co = fast_cos(a), si = fast_sin(a);
      // The values are compared bit for bit, so 0.0 against -0.0 would count as a difference.
      ASSERT_EQ(0, memcmp(&t[s], &co, 4)) << steps << " steps, step " << s;
      ASSERT_EQ(0, memcmp(&t[steps + s], &si, 4)) << steps << " steps, step " << s;
    }
  }
}

// Rings drawn on both sides of the tables' last step count, with the vector
// path on and off, against the rule written out here with the table sines.
TEST(raster_add, rings_follow_the_point_rule) {
  struct ring_case {
    int thickness;
    f32 cx, cy, radius, k, spp;
  } cases[] = {
      {3, 320.5f, 240.5f, 100.0f, 0.8f, 2.2f},    {5, 300.0f, 260.0f, 465.5f, 1.0f, 2.2f},  // 1024 steps
      {5, 300.0f, 260.0f, 466.0f, 1.0f, 2.2f},    // 1025 steps: computed
      {7, -0.25f, 200.75f, 320.0f, 0.5f, 3.2f},   // 1024 steps
      {1, 100.0f, 100.0f, 5.0f, 1.0f, 2.2f},      {15, 639.5f, 479.5f, 60.0f, 1.3f, 3.2f},
      {2, -0.0f, 41.0f, 30.0f, 1.0f, 2.2f},       {4, 12.0f, 300.0f, 700.0f, 0.6f, 3.2f},
  };
  for (const ring_case& rc : cases)
    for (int vec = 0; vec < 2; ++vec) {
      std::vector<u32> want(kPixels, 0x00081018u);
      // The step count is picked as the kernel does: trunc(radius x spp), at least 24; 465.5 x 2.2
      // = 1024.1 -> 1024, 466 x 2.2 = 1025.2 -> 1025, and 320 x 3.2 = 1024.
      f32 fsteps = rc.radius * rc.spp;
      int steps = fsteps > 24.0f ? (int)fsteps : 24;
      int half = rc.thickness >> 1;
      // Eight entries allow half up to 7, which means thickness up to 15.
      u32 colours[8];
      for (int j = 0; j <= half; ++j)
        colours[j] = raster_scaled_colour(0xFFC23D, (1.0f - (f32)j / (f32)(half + 1)) * rc.k);
      f32 da = 6.2831855f / (f32)steps;
      for (int s = 0; s < steps; ++s) {
        f32 a = (f32)s * da, co = fast_cos(a), si = fast_sin(a);
        for (int j = -half; j <= half; ++j) {
          f32 rj = rc.radius + (f32)j;
          f32 fx = std::floor(rc.cx + rj * co), fy = std::floor(rc.cy + rj * si);
          // Points off screen or in the HUD band are skipped here, yet the kernel still counts
          // them, as the count check below shows.
          if (fx < 0.0f || fx >= 640.0f || fy < 40.0f || fy >= 480.0f) continue;
          u32& d = want[(int)fy * RASTER_W + (int)fx];
          d = raster_sat_add8(d, colours[j < 0 ? -j : j]);
        }
      }
      canvas cv;
      cv.fill(0x00081018u);
      raster_vector_path = vec;
      ring_kernel(0xFFC23D, rc.thickness, rc.cx, rc.cy, rc.radius, rc.k, rc.spp);
      EXPECT_TRUE(cv.px == want) << "radius " << rc.radius << " spp " << rc.spp << " vector " << vec;
      // Every point of every layer counts, whether it is drawn or not.
      EXPECT_EQ(raster_ops, (u32)((2 * half + 1) * steps));
    }
}

// The start-up build fills the circle offsets too, so no frame builds them:
// ring k holds exactly the offsets whose distance rounds to k, each once.
TEST(raster_add, init_tables_builds_the_circle_offsets) {
  raster_init_tables();
  const add_circle_table* t = &add_circle_rings;
  // start[k]..start[k+1] brackets ring k's offsets: ring 1 begins at index 0, and the last end
  // equals ADD_CIRCLE_OFFSETS.
  EXPECT_EQ(t->start[1], 0);
  EXPECT_EQ(t->start[ADD_CIRCLE_MAX_R + 1], (u16)ADD_CIRCLE_OFFSETS);
  for (int k = 1; k <= ADD_CIRCLE_MAX_R; ++k) {
    int want = 0;
    for (int dy = -k; dy <= k; ++dy)
      for (int dx = -k; dx <= k; ++dx) {
        // A distance in [k - 0.5, k + 0.5) is exactly what rounds to k.
        double d = std::sqrt((double)(dx * dx + dy * dy));
        want += d >= k - 0.5 && d < k + 0.5;
      }
    ASSERT_EQ(t->start[k + 1] - t->start[k], want) << "ring " << k;
    for (int i = t->start[k]; i < t->start[k + 1]; ++i) {
      double d = std::sqrt((double)(t->dx[i] * t->dx[i] + t->dy[i] * t->dy[i]));
      EXPECT_TRUE(d >= k - 0.5 && d < k + 0.5)
          << "ring " << k << " offset " << (int)t->dx[i] << "," << (int)t->dy[i];
      // Compares each offset with every earlier one in the same ring, so any duplicate fails.
      for (int j = t->start[k]; j < i; ++j)
        ASSERT_FALSE(t->dx[j] == t->dx[i] && t->dy[j] == t->dy[i]) << "ring " << k;
    }
  }
}
