/*
 * Builds and draws the scrolling backdrop texture of the textured looks 1..3. Tables per night and
 * look give seven palette colours and the weight terms, and generate_backdrop_tile renders them
 * into the shared 768 x 768 tile. It starts from a vertical gradient and blends in mid tone,
 * highlight and dark colours by summed blob and band weights, then desaturates and dims the
 * result. The tile is rebuilt only when the key made from night, look and image changes.
 * draw_backdrop builds the tile if needed and then copies it into the raster target at the camera
 * offset, wrapping in both directions. The look lives in one file-local variable, set only through
 * set_backdrop_variant.
 */
#include "render/backdrops.h"

#include <cmath>
#include <cstring>

#include "platform/raster.h"

u32 backdrop_tile[BACKDROP_TILE * BACKDROP_TILE];
// The key is image + 1 + 4 * (night * 3 + look row), which runs from 1 to 60, so -1 never matches
// a built tile.
i32 backdrop_tile_key = -1;

namespace {

// The current look, always 0..3 because set_backdrop_variant clamps it; read by the palette
// lookup, the tile build and draw_backdrop.
i32 look = 0;

constexpr f32 TWO_PI = 6.28318530718f;

// Night-major, then looks 1..3, then colours: 0 and 1 the dark sky pair,
// 2 and 3 mid tones, 4 and 5 the enemy tints, 6 the highlight.
const u32 palettes[BACKDROP_NIGHTS][3][BACKDROP_COLOURS] = {
    {{0x101426, 0x14192C, 0x20253B, 0x605267, 0xE69B91, 0xBA9EE5, 0xFFDDBC},
     {0x171124, 0x1C152C, 0x30223E, 0x65566C, 0xCA9DDF, 0xED9D9C, 0xF4DDCB},
     {0x101A22, 0x14212B, 0x1B3039, 0x64677C, 0xC0A6E2, 0xE0A89B, 0xF4DECA}},
    {{0x101C29, 0x152330, 0x263B49, 0x627C8C, 0xC7ACE5, 0xE8A0B0, 0xE4EFF0},
     {0x0B191C, 0x102327, 0x163034, 0x5D7C84, 0xC6A6DF, 0xE5A3B5, 0xE3E8D8},
     {0x171D2B, 0x1E2535, 0x343746, 0x7B7C92, 0xC5BFDF, 0xE8ABA8, 0xF2E5DA}},
    {{0x21101F, 0x291526, 0x3E1D35, 0x73536F, 0xF18CAA, 0xBC9CDE, 0xFFD3D8},
     {0x151225, 0x1B172F, 0x28213C, 0x765066, 0xDBA5DB, 0xF18B9E, 0xF4DBE7},
     {0x111827, 0x171F31, 0x28243D, 0x765260, 0xDA96AC, 0xADACE1, 0xF1D6DC}},
    {{0x0B2026, 0x102B32, 0x173942, 0x4D737A, 0xE7AAB2, 0xBEA5DE, 0xF0D9D5},
     {0x13242A, 0x192E35, 0x2B3E43, 0x65737F, 0xD4B0D7, 0xE4AC94, 0xF2E3D3},
     {0x0C1B25, 0x112531, 0x1B303F, 0x597282, 0xC0ACE5, 0xEAACBB, 0xF0DFEB}},
    {{0x241322, 0x2D192A, 0x42263A, 0x775365, 0xF19B94, 0xD2A1D8, 0xFFDED0},
     {0x25151D, 0x2E1C25, 0x432B34, 0x7A5865, 0xE9A3A9, 0xC5A0D8, 0xF5DED5},
     {0x1E1528, 0x271D33, 0x37273F, 0x786079, 0xD8ADDF, 0xEDA5A0, 0xF3E0D8}},
};

// One accent per night, blended with mid tone 2 to make the highlight colour of the texture.
const u32 night_accents[BACKDROP_NIGHTS] = {0x87615B, 0x55778B, 0x783C63, 0x4C8184, 0x85455F};
// Indexed by image 0..3 after image_index. It scales both the gradient end colours and the texture
// brightness.
const f32 image_brightness[4] = {1.0f, 0.95f, 0.87f, 0.73f};
// By look 1..3.
const f32 blob_strength[3] = {0.68f, 0.58f, 0.46f};
// Both tables are indexed by look row 0..2: saturation pulls channels toward luminance, and
// brightness multiplies the final colour.
const f32 texture_saturation[3] = {0.65f, 0.58f, 0.5f};
const f32 texture_brightness[3] = {0.52f, 0.44f, 0.34f};

// One term of a texture weight: a blob B(cx, cy, a, b), or a band S(e, q)
// along e = du u + dv v + c + k trig.
enum term_kind : u8 { NO_TERM, BLOB, BAND };
// Selects one of the four per-pixel values in the order term_value receives them: sin u, cos u,
// sin v, cos v.
enum trig_id : u8 { SU, CU, SV, CV };
struct weight_term {
  term_kind kind;
  f32 coef;
  f32 p0, p1, p2, p3;  // blob: cx, cy, a, b; band: du, dv, c, q
  trig_id trig;
  // The multiplier of the chosen trig value, which bends a straight band into a wave; blobs leave
  // it 0.
  f32 k;
};
// m weights the blend toward the mid tone, w toward the highlight and d toward the darkened sky
// colour. The array sizes match the counts 2, 2 and 1 that generate_backdrop_tile passes to
// term_value.
struct texture_weights {
  weight_term m[2], w[2], d[1];
};

constexpr weight_term blob(f32 coef, f32 cx, f32 cy, f32 a, f32 b) { return {BLOB, coef, cx, cy, a, b, SU, 0.0f}; }
// q is stored in p3; a band reaches zero where the folded distance equals sqrt(q).
constexpr weight_term band(f32 coef, f32 du, f32 dv, f32 c, trig_id t, f32 k, f32 q) { return {BAND, coef, du, dv, c, q, t, k}; }
// An empty slot, which term_value skips because its kind is neither BLOB nor BAND.
constexpr weight_term none = {NO_TERM, 0, 0, 0, 0, 0, SU, 0};

// Indexed [night][look row]. For example, q = 0.0576 gives a band that fades out 0.24 from its
// centre line.
const texture_weights weights[BACKDROP_NIGHTS][3] = {
    {{{band(0.7f, 1, 0, -0.4f, SV, -0.06f, 0.0576f), none},
      {blob(0.76f, 0.24f, 0.28f, 0.29f, 0.35f), blob(0.62f, 0.78f, 0.78f, 0.28f, 0.34f)},
      {blob(0.3f, 0.53f, 0.51f, 0.35f, 0.38f)}},
     {{band(0.73f, 1, 0, -0.28f, SV, -0.075f, 0.0625f), none},
      {band(0.54f, 1, 0, -0.77f, CV, 0.065f, 0.0529f), none},
      {blob(0.2f, 0.48f, 0.53f, 0.26f, 0.38f)}},
     {{blob(0.72f, 0.73f, 0.3f, 0.4f, 0.43f), none},
      {blob(0.73f, 0.25f, 0.77f, 0.31f, 0.38f), none},
      {blob(0.31f, 0.47f, 0.49f, 0.36f, 0.36f)}}},
    {{{blob(0.82f, 0.23f, 0.25f, 0.46f, 0.36f), blob(0.72f, 0.8f, 0.74f, 0.43f, 0.39f)},
      {band(0.42f, 0, 1, -0.77f, SU, -0.055f, 0.0576f), none},
      {blob(0.26f, 0.49f, 0.48f, 0.32f, 0.42f)}},
     {{band(0.73f, 1, 0, -0.23f, SV, -0.055f, 0.0576f), none},
      {band(0.54f, 1, 0, -0.23f, CV, 0.07f, 0.0484f), none},
      {band(0.24f, 1, 0, -0.48f, SV, -0.035f, 0.0225f)}},
     {{blob(0.84f, 0.68f, 0.23f, 0.45f, 0.44f), none},
      {blob(0.7f, 0.26f, 0.78f, 0.44f, 0.35f), none},
      {blob(0.22f, 0.49f, 0.49f, 0.33f, 0.32f)}}},
    {{{blob(0.9f, 0.34f, 0.32f, 0.46f, 0.32f), none},
      {blob(0.73f, 0.8f, 0.74f, 0.43f, 0.29f), none},
      {blob(0.72f, 0.43f, 0.35f, 0.35f, 0.24f)}},
     {{band(0.8f, 0, 1, -0.3f, SU, -0.075f, 0.0529f), none},
      {band(0.55f, 0, 1, -0.75f, CU, -0.055f, 0.0484f), none},
      {blob(0.3f, 0.26f, 0.36f, 0.25f, 0.38f)}},
     {{blob(0.92f, 0.74f, 0.3f, 0.44f, 0.37f), none},
      {blob(0.52f, 0.26f, 0.76f, 0.42f, 0.27f), none},
      {blob(0.7f, 0.63f, 0.34f, 0.32f, 0.29f)}}},
    {{{band(0.78f, 0, 1, -0.28f, SU, -0.09f, 0.0529f), none},
      {band(0.62f, 0, 1, -0.74f, CU, 0.07f, 0.0625f), none},
      {blob(0.25f, 0.51f, 0.49f, 0.44f, 0.22f)}},
     {{band(0.73f, 0, 1, -0.48f, SU, -0.08f, 0.09f), none},
      {blob(0.57f, 0.78f, 0.82f, 0.46f, 0.28f), none},
      {blob(0.24f, 0.28f, 0.56f, 0.37f, 0.25f)}},
     {{blob(0.9f, 0.72f, 0.29f, 0.47f, 0.23f), none},
      {band(0.66f, 0, 1, -0.73f, CU, -0.08f, 0.0441f), none},
      {blob(0.42f, 0.52f, 0.42f, 0.4f, 0.21f)}}},
    {{{blob(0.82f, 0.25f, 0.25f, 0.42f, 0.43f), none},
      {blob(0.74f, 0.77f, 0.77f, 0.45f, 0.4f), none},
      {blob(0.34f, 0.52f, 0.51f, 0.34f, 0.36f)}},
     {{band(0.74f, -1, 1, -0.13f, SV, -0.035f, 0.0576f), none},
      {band(0.6f, -1, 1, 0.36f, CU, 0.045f, 0.0484f), none},
      {blob(0.25f, 0.54f, 0.5f, 0.38f, 0.35f)}},
     {{blob(0.93f, 0.75f, 0.25f, 0.43f, 0.44f), none},
      {blob(0.66f, 0.25f, 0.77f, 0.46f, 0.37f), none},
      {blob(0.46f, 0.57f, 0.38f, 0.37f, 0.35f)}}},
};

// Distance on the unit circle of positions: |x|, less 1 above 1, then the
// shorter way round above 0.5.
f32 torus_fold(f32 x) {
  // For |x| up to 2 the result lies in 0..0.5. For example, -1.3 gives 1.3, then 0.3; 0.8 gives
  // 0.2.
  x = std::fabs(x);
  if (x > 1.0f) x -= 1.0f;
  if (x > 0.5f) x = 1.0f - x;
  return x;
}

// Sums n terms with a cubic falloff, so each term fades smoothly to 0 at its edge. For example, a
// band with q = 0.0576 at a folded distance of 0.12 gives s = 1 - 0.0144 / 0.0576 = 0.75, which
// adds coef * 0.421875.
f32 term_value(const weight_term* t, i32 n, f32 u, f32 v, const f32 trig[4]) {
  f32 sum = 0.0f;
  for (i32 i = 0; i < n; i++) {
    const weight_term& e = t[i];
    if (e.kind == BLOB) {
      sum += e.coef * backdrop_blob(u, v, e.p0, e.p1, e.p2, e.p3);
    } else if (e.kind == BAND) {
      f32 x = torus_fold(e.p0 * u + e.p1 * v + e.p2 + e.k * trig[e.trig]);
      f32 s = 1.0f - x * x / e.p3;
      if (s > 0.0f) sum += e.coef * s * s * s;
    }
  }
  return sum;
}

// Night outside 0..4 as night 0; look 1..3 as its row, anything else as 1.
u32 night_index(i32 night) { return (u32)night < (u32)BACKDROP_NIGHTS ? (u32)night : 0u; }
// The cast wraps look 0 and negatives to a large value, so they use row 0, the palettes of look 1.
u32 look_row(i32 v) { return (u32)(v - 1) < 3u ? (u32)(v - 1) : 0u; }
// Negatives wrap to large values and so become image 3, like anything above 3.
u32 image_index(i32 image) { return (u32)image < 4u ? (u32)image : 3u; }

f32 channel(u32 c, i32 shift) { return (f32)((c >> shift) & 255u); }

// Truncates toward zero. Zero, negatives and NaN, which fails the comparison, give 0, and anything
// over 255 gives 255.
u32 out_channel(f32 v) {
  v = std::trunc(v);
  if (!(v > 0.0f)) return 0;
  return v > 255.0f ? 255u : (u32)v;
}

// Sine and cosine at the centre of each pixel column or row. They are refilled on every build and
// shared by u and v because the tile is square.
f32 tile_sin[BACKDROP_TILE], tile_cos[BACKDROP_TILE];

}  // namespace

i32 backdrop_variant() { return look; }

// The unsigned compare also sends negatives to 0.
void set_backdrop_variant(i32 variant) { look = (u32)variant < (u32)BACKDROP_LOOKS ? variant : 0; }

const u32* backdrop_palette(i32 night) { return palettes[night_index(night)][look_row(look)]; }

// out[0..2] holds colour 0 and out[3..5] colour 1, each as 0..255 channels.
void backdrop_gradient_colours(i32 night, i32 image, i32 out[6]) {
  const u32* p = backdrop_palette((i32)night_index(night));
  f32 k = image_brightness[image_index(image)];
  u32 c0 = color_scale(p[0], k), c1 = color_scale(p[1], k);
  const u32 both[2] = {c0, c1};
  for (i32 i = 0; i < 2; i++) {
    out[3 * i] = (i32)(both[i] >> 16 & 255u);
    out[3 * i + 1] = (i32)(both[i] >> 8 & 255u);
    out[3 * i + 2] = (i32)(both[i] & 255u);
  }
}

// dx and dy are torus distances divided by the semi-axes, so the blob wraps across the tile edges.
// For example, with a = 0.29 a point 0.145 to the side gives k = 0.75 and a weight of 0.421875.
f32 backdrop_blob(f32 u, f32 v, f32 cu, f32 cv, f32 a, f32 b) {
  f32 dx = torus_fold(u - cu) / a, dy = torus_fold(v - cv) / b;
  f32 k = 1.0f - dx * dx - dy * dy;
  return k > 0.0f ? k * k * k : 0.0f;
}

void generate_backdrop_tile(i32 night, i32 image) {
  // Look 0 never builds or changes the tile.
  if (look < 1 || look > 3) return;
  u32 n = night_index(night), idx = image_index(image), row = (u32)look - 1;
  i32 key = (i32)(idx + 1 + 4 * (n * 3 + row));
  // On a key match the cached pixels stay as they are.
  if (key == backdrop_tile_key) return;
  const u32* p = palettes[n][row];
  const texture_weights& tw = weights[n][row];
  // The three blend targets: a mid tone 46% of the way from colour 2 to colour 3, a highlight
  // toward the night accent (28% in look 2, otherwise 48%), and colour 0 at 66% brightness.
  u32 cm = color_lerp(p[2], p[3], 0.46f);
  u32 ch = color_lerp(p[2], night_accents[n], look == 2 ? 0.28f : 0.48f);
  u32 cd = color_scale(p[0], 0.66f);
  f32 strength = blob_strength[row], saturation = texture_saturation[row];
  f32 bright = texture_brightness[row] * image_brightness[idx];
  for (i32 i = 0; i < BACKDROP_TILE; i++) {
    f32 a = TWO_PI * ((f32)i + 0.5f) / (f32)BACKDROP_TILE;
    tile_sin[i] = fast_sin(a);
    tile_cos[i] = fast_cos(a);
  }
  const i32 shifts[3] = {16, 8, 0};
  for (i32 j = 0; j < BACKDROP_TILE; j++) {
    f32 v = ((f32)j + 0.5f) / (f32)BACKDROP_TILE;
    f32 base[3];
    // A vertical gradient from colour 0 toward colour 1 with a factor of 0.15..0.85. Because it
    // follows a cosine of the row, the top and bottom edges meet seamlessly.
    for (i32 c = 0; c < 3; c++)
      base[c] = channel(p[0], shifts[c]) + (channel(p[1], shifts[c]) - channel(p[0], shifts[c])) * (0.5f + 0.35f * tile_cos[j]);
    u32* out = backdrop_tile + j * BACKDROP_TILE;
    for (i32 i = 0; i < BACKDROP_TILE; i++) {
      f32 u = ((f32)i + 0.5f) / (f32)BACKDROP_TILE;
      const f32 trig[4] = {tile_sin[i], tile_cos[i], tile_sin[j], tile_cos[j]};
      // m and w are scaled by the look's blob strength, while d is not.
      f32 m = strength * term_value(tw.m, 2, u, v, trig);
      f32 w = strength * term_value(tw.w, 2, u, v, trig);
      f32 d = term_value(tw.d, 1, u, v, trig);
      f32 x[3];
      // The blends are applied in sequence, so the dark target, applied last, wins over the mid
      // tone and highlight where both weigh in.
      for (i32 c = 0; c < 3; c++) {
        x[c] = base[c] + (channel(cm, shifts[c]) - base[c]) * m;
        x[c] = x[c] + (channel(ch, shifts[c]) - x[c]) * w;
        x[c] = x[c] + (channel(cd, shifts[c]) - x[c]) * d;
      }
      // Luminance with the Rec. 709 weights.
      f32 l = 0.2126f * x[0] + 0.7152f * x[1] + 0.0722f * x[2];
      u32 px = 0;
      // Each channel moves toward the luminance by the saturation factor and is then dimmed. The
      // added 0.5 makes the truncation in out_channel round to nearest.
      for (i32 c = 0; c < 3; c++) px |= out_channel(0.5f + (l + (x[c] - l) * saturation) * bright) << shifts[c];
      out[i] = px;
    }
  }
  // The key is stored only after every pixel is written.
  backdrop_tile_key = key;
}

// Uses g->stage as the night, so one tile serves all frames of a stage and image.
void draw_backdrop(const game_state* g, i32 image) {
  if (look < 1 || look > 3 || raster_target == nullptr) return;
  generate_backdrop_tile((i32)g->stage, image);
  const i64 size = BACKDROP_TILE;
  // The offset adds half a tile so the tile's centre sits at camera 0. For example, origin 0 and
  // cam_x 100 give (100 + 384) % 768 = 484.
  i64 x0 = ((i64)g->origin_x * 4096 + g->cam_x + size / 2) % size;
  i64 y0 = ((i64)g->origin_y * 4096 + g->cam_y + size / 2) % size;
  // The C++ % keeps the sign of a negative sum, so a negative result is moved back into 0..size-1.
  if (x0 < 0) x0 += size;
  if (y0 < 0) y0 += size;
  // The number of columns from x0 to the tile's right edge; whatever remains of the row is copied
  // from column 0 by the second memcpy.
  i32 first = (i32)(size - x0) < RASTER_W ? (i32)(size - x0) : RASTER_W;
  // Rows above RASTER_HUD_ROWS are left to the HUD.
  for (i32 r = RASTER_HUD_ROWS; r < RASTER_H; r++) {
    const u32* src = backdrop_tile + ((y0 + r) % size) * size;
    u32* dst = raster_target + r * RASTER_W;
    std::memcpy(dst, src + x0, (size_t)first * sizeof(u32));
    if (first < RASTER_W) std::memcpy(dst + first, src, (size_t)(RASTER_W - first) * sizeof(u32));
  }
}
