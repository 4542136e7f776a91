#include "platform/raster.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

u32* raster_target = nullptr;
u32 raster_ops = 0;
int raster_vector_path = 1;
int raster_simd_rows = 1;

void raster_set_target(u32* pixels) { raster_target = pixels; }
u32* raster_get_target() { return raster_target; }

// ---------------------------------------------------------------------------
// Colours

// Float to channel: truncation toward zero, clamped in float first so that
// NaN and huge values never reach the integer conversion.
static u32 color_channel(f32 v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return (u32)v;
}

u32 color_from_hue(f32 hue) {
  // Beyond 2^23 every f32 is a whole number of turns, and floor would not
  // fit the fraction anyway.
  f32 f = std::fabs(hue) >= 8388608.0f ? 0.0f : hue - std::floor(hue);
  f32 x = 6.0f * f;
  u32 r = color_channel((std::fabs(x - 3.0f) - 1.0f) * 255.0f);
  u32 g = color_channel((2.0f - std::fabs(x - 2.0f)) * 255.0f);
  u32 b = color_channel((2.0f - std::fabs(x - 4.0f)) * 255.0f);
  return (r << 16) | (g << 8) | b;
}

u32 color_lerp(u32 a, u32 b, f32 t) {
  u32 out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    i32 ca = (i32)((a >> shift) & 0xFF);
    i32 cb = (i32)((b >> shift) & 0xFF);
    f32 step = std::floor((f32)(cb - ca) * t + 0.5f);
    // Any step beyond one full channel clamps the same way; NaN steps nowhere.
    i32 s = 0;
    if (step >= 256.0f) s = 256;
    else if (step <= -256.0f) s = -256;
    else if (step == step) s = (i32)step;
    i32 c = ca + s;
    c = c < 0 ? 0 : (c > 255 ? 255 : c);
    out |= (u32)c << shift;
  }
  return out;
}

u32 color_scale(u32 colour, f32 k) {
  if (!(k > 0.0f)) return 0;
  u32 r = color_channel(0.5f + (f32)((colour >> 16) & 0xFF) * k);
  u32 g = color_channel(0.5f + (f32)((colour >> 8) & 0xFF) * k);
  u32 b = color_channel(0.5f + (f32)(colour & 0xFF) * k);
  return (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------------------
// Table sine

// u is the angle in table steps. The integer step is taken in float first:
// far from zero every f32 is whole, so only its position modulo 1024 counts.
// Below 2^30 the floor is a truncation corrected by one compare: floorf is a
// library call on ARMv7, and this runs for every sine of a frame. Above 2^24
// u is whole, so the step it gives back is exact either way.
static f32 sine_lookup(f32 u) {
  i32 j = 0;
  f32 f = 0.0f;
  if (std::fabs(u) < 1073741824.0f) {
    i32 t = (i32)u;
    if ((f32)t > u) t -= 1;
    j = t & (RASTER_SINE_STEPS - 1);
    f = u - (f32)t;
  } else if (std::isfinite(u)) {
    j = (i32)std::fmod(u, 1024.0f) & (RASTER_SINE_STEPS - 1);
  }
  const f32* t = raster_sine_table;
  return t[j] + (t[j + 1] - t[j]) * f;
}

// 162.97466 is the f32 nearest 1024 / (2 pi).
f32 fast_sin(f32 a) { return sine_lookup(a * 162.97466f); }
f32 fast_cos(f32 a) { return sine_lookup(a * 162.97466f + 256.0f); }

// ---------------------------------------------------------------------------
// Row kernels. Each has a scalar form (the definition) and, where the
// hardware has one, a vector form that gives the same pixels.

static void row_blend_scalar(u32* d, i32 n, u32 colour, u32 w) {
  for (i32 i = 0; i < n; i++) d[i] = raster_blend(d[i], colour, w);
}

static void row_fill(u32* d, i32 n, u32 pixel) {
#if defined(__SSE2__)
  if (raster_simd_rows) {
    __m128i v = _mm_set1_epi32((int)pixel);
    i32 i = 0;
    for (; i + 8 <= n; i += 8) {
      _mm_storeu_si128((__m128i*)(d + i), v);
      _mm_storeu_si128((__m128i*)(d + i + 4), v);
    }
    for (; i < n; i++) d[i] = pixel;
    return;
  }
#elif defined(__ARM_NEON)
  if (raster_simd_rows) {
    uint32x4x2_t v = {{vdupq_n_u32(pixel), vdupq_n_u32(pixel)}};
    u32* const stop = d + (n & ~7);
    // vst2 of two equal registers stores eight pixels in one instruction.
    for (; d != stop; d += 8) vst2q_u32(d, v);
    for (i32 i = 0; i < (n & 7); i++) d[i] = pixel;
    return;
  }
#endif
  for (i32 i = 0; i < n; i++) d[i] = pixel;
}

// Row copy. The scalar form is memmove, which also copies a row that
// overlaps its source as if through a buffer. On x86 the C library's copy is
// vector code already and runs fewer instructions per pixel than a loop of
// SSE2 moves (a whole row even goes by one string move), so it is the vector
// path there too; on NEON a loop of eight pixels a step, inlined, saves the
// call, and is taken only when the two rows do not overlap.
static void row_copy(u32* d, const u32* s, i32 n) {
#if defined(__ARM_NEON)
  uintptr_t du = (uintptr_t)d, su = (uintptr_t)s, bytes = (uintptr_t)n * sizeof(u32);
  if (raster_simd_rows && (du >= su + bytes || su >= du + bytes)) {
    u32* const stop = d + (n & ~7);
    // vld2/vst2 split eight pixels into even and odd lanes and put them back.
    for (; d != stop; d += 8, s += 8) vst2q_u32(d, vld2q_u32(s));
    for (i32 i = 0; i < (n & 7); i++) d[i] = s[i];
    return;
  }
#endif
  std::memmove(d, s, (size_t)n * sizeof(u32));
}

// Clears the top byte of every pixel (the blend at weight 0).
static void row_clear_top(u32* d, i32 n) {
#if defined(__SSE2__)
  if (raster_simd_rows) {
    __m128i m = _mm_set1_epi32(0x00FFFFFF);
    i32 i = 0;
    for (; i + 4 <= n; i += 4) {
      __m128i v = _mm_loadu_si128((const __m128i*)(d + i));
      _mm_storeu_si128((__m128i*)(d + i), _mm_and_si128(v, m));
    }
    for (; i < n; i++) d[i] &= 0xFFFFFFu;
    return;
  }
#elif defined(__ARM_NEON)
  if (raster_simd_rows) {
    u32* const stop = d + (n & ~7);
    // vld4 splits eight pixels into planes of one byte each.
    for (; d != stop; d += 8) {
      uint8x8x4_t v = vld4_u8((const uint8_t*)d);
      v.val[3] = vdup_n_u8(0);
      vst4_u8((uint8_t*)d, v);
    }
    for (i32 i = 0; i < (n & 7); i++) d[i] &= 0xFFFFFFu;
    return;
  }
#endif
  for (i32 i = 0; i < n; i++) d[i] &= 0xFFFFFFu;
}

#if defined(__ARM_NEON)
// One plane of eight bytes of the standard blend: (w c + (256 - w) d) >> 8
// is at most 65280, so the widening multiply by 256 - w plus w c (cw, one
// 16-bit lane per pixel) fits 16 bits, and the add-and-narrow keeps its high
// byte.
static inline uint8x8_t blend_plane_neon(uint8x8_t d, uint8x8_t inv, uint16x8_t cw) {
  return vaddhn_u16(vmull_u8(d, inv), cw);
}
#endif

// The standard blend with weight w over a run of pixels.
static void row_blend(u32* d, i32 n, u32 colour, u32 w) {
  if (w == 256) {
    row_fill(d, n, colour & 0xFFFFFFu);
    return;
  }
  if (w == 0) {
    row_clear_top(d, n);
    return;
  }
#if defined(__SSE2__)
  // Per channel the packed blend is (w c + (256 - w) d) >> 8, at most 65280,
  // so 16-bit lanes hold it exactly while w lies in 0..256.
  if (raster_simd_rows && w < 256) {
    u32 cb = colour & 0xFF, cg = (colour >> 8) & 0xFF, cr = (colour >> 16) & 0xFF;
    __m128i cw = _mm_setr_epi16((short)(w * cb), (short)(w * cg), (short)(w * cr), 0,
                                (short)(w * cb), (short)(w * cg), (short)(w * cr), 0);
    __m128i inv = _mm_set1_epi16((short)(256 - w));
    __m128i zero = _mm_setzero_si128();
    __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
    i32 i = 0;
    for (; i + 4 <= n; i += 4) {
      __m128i v = _mm_loadu_si128((const __m128i*)(d + i));
      __m128i lo = _mm_unpacklo_epi8(v, zero);
      __m128i hi = _mm_unpackhi_epi8(v, zero);
      lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, inv), cw), 8);
      hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, inv), cw), 8);
      _mm_storeu_si128((__m128i*)(d + i), _mm_and_si128(_mm_packus_epi16(lo, hi), low3));
    }
    row_blend_scalar(d + i, n - i, colour, w);
    return;
  }
#elif defined(__ARM_NEON)
  // Weights 1..255 here, so 256 - w fits a byte. vld4 splits eight pixels
  // into planes of blue, green, red and top bytes; the top plane becomes 0.
  if (raster_simd_rows && w < 256) {
    uint8x8_t inv = vdup_n_u8((uint8_t)(256 - w));
    uint16x8_t cb = vdupq_n_u16((uint16_t)(w * (colour & 0xFF)));
    uint16x8_t cg = vdupq_n_u16((uint16_t)(w * ((colour >> 8) & 0xFF)));
    uint16x8_t cr = vdupq_n_u16((uint16_t)(w * ((colour >> 16) & 0xFF)));
    u32* const stop = d + (n & ~7);
    for (; d != stop; d += 8) {
      uint8x8x4_t v = vld4_u8((const uint8_t*)d);
      v.val[0] = blend_plane_neon(v.val[0], inv, cb);
      v.val[1] = blend_plane_neon(v.val[1], inv, cg);
      v.val[2] = blend_plane_neon(v.val[2], inv, cr);
      v.val[3] = vdup_n_u8(0);
      vst4_u8((uint8_t*)d, v);
    }
    row_blend_scalar(d, n & 7, colour, w);
    return;
  }
#endif
  row_blend_scalar(d, n, colour, w);
}

// Per-byte saturating subtract of c (top byte 0, so the pixel's is kept).
static u32 sat_sub8(u32 a, u32 b) {
  u32 na = ~a;
  u32 s = ((na & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((na ^ b) & 0x80808080u);
  u32 carry = (((na & b) | ((na | b) & ~s)) >> 7) & 0x01010101u;
  return ~(s | (carry * 255u));
}

static void row_darken(u32* d, i32 n, u32 colour) {
#if defined(__SSE2__)
  if (raster_simd_rows) {
    __m128i c = _mm_set1_epi32((int)colour);
    i32 i = 0;
    for (; i + 4 <= n; i += 4) {
      __m128i v = _mm_loadu_si128((const __m128i*)(d + i));
      _mm_storeu_si128((__m128i*)(d + i), _mm_subs_epu8(v, c));
    }
    for (; i < n; i++) d[i] = sat_sub8(d[i], colour);
    return;
  }
#elif defined(__ARM_NEON)
  if (raster_simd_rows) {
    uint8x16_t c = vreinterpretq_u8_u32(vdupq_n_u32(colour));
    u32* const stop = d + (n & ~7);
    for (; d != stop; d += 8) {
      uint32x4x2_t v = vld2q_u32(d);
      v.val[0] = vreinterpretq_u32_u8(vqsubq_u8(vreinterpretq_u8_u32(v.val[0]), c));
      v.val[1] = vreinterpretq_u32_u8(vqsubq_u8(vreinterpretq_u8_u32(v.val[1]), c));
      vst2q_u32(d, v);
    }
    for (i32 i = 0; i < (n & 7); i++) d[i] = sat_sub8(d[i], colour);
    return;
  }
#endif
  for (i32 i = 0; i < n; i++) d[i] = sat_sub8(d[i], colour);
}

// ---------------------------------------------------------------------------
// Clipping, done in 64 bits so that x + w never overflows.

struct raster_clip {
  i32 x0, y0, x1, y1;
};

static bool clip_rect(i32 x, i32 y, i32 w, i32 h, raster_clip* c) {
  i64 x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  i64 x1 = (i64)x + w, y1 = (i64)y + h;
  if (x1 > RASTER_W) x1 = RASTER_W;
  if (y1 > RASTER_H) y1 = RASTER_H;
  if (x0 >= x1 || y0 >= y1) return false;
  c->x0 = (i32)x0;
  c->y0 = (i32)y0;
  c->x1 = (i32)x1;
  c->y1 = (i32)y1;
  return true;
}

static u32 clip_area(const raster_clip& c) { return (u32)(c.x1 - c.x0) * (u32)(c.y1 - c.y0); }

// ---------------------------------------------------------------------------
// Fills

void fill_rect(i32 x, i32 y, i32 w, i32 h, u32 colour, i32 alpha) {
  raster_clip c;
  if (!clip_rect(x, y, w, h, &c)) return;
  raster_ops += clip_area(c);
  u32 wt = (u32)alpha + (u32)(alpha >> 7);
  i32 n = c.x1 - c.x0;
  for (i32 py = c.y0; py < c.y1; py++) row_blend(raster_target + py * RASTER_W + c.x0, n, colour, wt);
}

round_rect_cache_set round_rect_cache = {
    {{-1, 0, 0, 0, {}}, {-1, 0, 0, 0, {}}, {-1, 0, 0, 0, {}}, {-1, 0, 0, 0, {}},
     {-1, 0, 0, 0, {}}, {-1, 0, 0, 0, {}}, {-1, 0, 0, 0, {}}, {-1, 0, 0, 0, {}}},
    0};

// Coverage weight of pixel (i, j) of the unclipped w x h rectangle: -1 when
// the pixel is skipped (a + (a >> 7) is never -1, whatever the alpha). Offsets are doubled so that pixel centres are whole;
// 64-bit offsets keep far rectangles and huge radii exact.
static i64 round_rect_weight(i64 i, i64 j, i64 w, i64 h, i32 r, i32 alpha) {
  i64 full = (i64)alpha + (alpha >> 7);
  i64 dx = 0, dy = 0;
  if (i < r) dx = 2 * (i - r) + 1;
  else if (i >= w - r) dx = 2 * (i - (w - r)) + 1;
  if (j < r) dy = 2 * (j - r) + 1;
  else if (j >= h - r) dy = 2 * (j - (h - r)) + 1;
  // On a straight edge the distance is at most r - 1/2: full coverage.
  if (dx == 0 || dy == 0) return full;
  f32 d;
  if (dx >= -128 && dx <= 128 && dy >= -128 && dy <= 128)
    d = std::sqrt((f32)(dx * dx + dy * dy) * 0.25f);
  else
    d = std::hypot((f32)dx * 0.5f, (f32)dy * 0.5f);
  f32 cov = (f32)r - d + 0.5f;
  if (!(cov > 0.0f)) return -1;
  if (cov < 1.0f) {
    i64 a = (i64)((f32)alpha * cov);
    return a + (a >> 7);
  }
  return full;
}

static const round_rect_cache_entry* round_rect_cached(i32 w, i32 h, i32 r, i32 alpha) {
  round_rect_cache_set* cs = &round_rect_cache;
  for (int k = 0; k < ROUND_RECT_CACHE_ENTRIES; k++) {
    const round_rect_cache_entry* e = &cs->entry[k];
    if (e->width == w && e->height == h && e->radius == r && e->alpha == alpha) return e;
  }
  round_rect_cache_entry* e = &cs->entry[cs->cursor];
  cs->cursor = (cs->cursor + 1) % ROUND_RECT_CACHE_ENTRIES;
  e->width = w;
  e->height = h;
  e->radius = r;
  e->alpha = alpha;
  for (i32 j = 0; j < h; j++)
    for (i32 i = 0; i < w; i++) e->weights[j * w + i] = (i16)round_rect_weight(i, j, w, h, r, alpha);
  return e;
}

static i64 abs64(i64 v) { return v < 0 ? -v : v; }

void round_rect(i32 x, i32 y, i32 w, i32 h, i32 r, u32 colour, i32 alpha) {
  raster_clip c;
  if (!clip_rect(x, y, w, h, &c)) return;  // before the cache test: w >= 1 below
  raster_ops += 3u * clip_area(c);
  const i64 lim = 1 << 20;
  if (abs64(x) <= lim && abs64(y) <= lim && abs64(r) <= lim && w <= lim && h <= lim &&
      w <= ROUND_RECT_CACHE_PIXELS && h <= ROUND_RECT_CACHE_PIXELS / w && alpha >= 0 && alpha <= 255) {
    const round_rect_cache_entry* e = round_rect_cached(w, h, r, alpha);
    for (i32 py = c.y0; py < c.y1; py++) {
      const i16* wr = e->weights + (py - y) * w;
      u32* d = raster_target + py * RASTER_W;
      for (i32 px = c.x0; px < c.x1; px++) {
        i16 wt = wr[px - x];
        if (wt != -1) d[px] = raster_blend(d[px], colour, (u32)wt);
      }
    }
    return;
  }
  // Larger or far rectangles: only corner pixels need a distance; the rest of
  // each row is one run at full weight. Columns (rectangle space) below
  // band_l lie in the left corner band, from band_r on in the right one.
  u32 full = (u32)alpha + (u32)(alpha >> 7);
  i64 lx = (i64)c.x0 - x, rx = (i64)c.x1 - x;
  i64 band_l = r > 0 ? r : 0;
  i64 band_r = (i64)w - r;
  if (band_r < band_l) band_r = band_l;
  i64 left1 = rx < band_l ? rx : band_l;
  i64 mid0 = lx > band_l ? lx : band_l, mid1 = rx < band_r ? rx : band_r;
  i64 right0 = lx > band_r ? lx : band_r;
  for (i32 py = c.y0; py < c.y1; py++) {
    u32* d = raster_target + py * RASTER_W;
    i64 j = (i64)py - y;
    if (!(j < r || j >= (i64)h - r)) {
      row_blend(d + c.x0, c.x1 - c.x0, colour, full);
      continue;
    }
    for (i64 i = lx; i < left1; i++) {
      i64 wt = round_rect_weight(i, j, w, h, r, alpha);
      if (wt != -1) d[x + i] = raster_blend(d[x + i], colour, (u32)wt);
    }
    if (mid0 < mid1) row_blend(d + (x + mid0), (i32)(mid1 - mid0), colour, full);
    for (i64 i = right0; i < rx; i++) {
      i64 wt = round_rect_weight(i, j, w, h, r, alpha);
      if (wt != -1) d[x + i] = raster_blend(d[x + i], colour, (u32)wt);
    }
  }
}

void darken_rect(i32 x, i32 y, i32 w, i32 h, u32 colour) {
  raster_clip c;
  colour &= 0xFFFFFFu;
  if (!clip_rect(x, y, w, h, &c) || colour == 0) return;
  raster_ops += clip_area(c) >> 2;
  for (i32 py = c.y0; py < c.y1; py++) row_darken(raster_target + py * RASTER_W + c.x0, c.x1 - c.x0, colour);
}

void blit(const u32* src, i32 stride, i32 sx, i32 sy, i32 w, i32 h, i32 dx, i32 dy) {
  if (!src || w <= 0 || h <= 0) return;
  i64 ssx = sx, ssy = sy, ww = w, hh = h, ddx = dx, ddy = dy;
  if (ddx < 0) { ssx -= ddx; ww += ddx; ddx = 0; }
  if (ddy < 0) { ssy -= ddy; hh += ddy; ddy = 0; }
  if (ddx + ww > RASTER_W) ww = RASTER_W - ddx;
  if (ddy + hh > RASTER_H) hh = RASTER_H - ddy;
  // A source rectangle reaching left of, above or past the right edge of its
  // image copies only the part inside it, which stays where it would have
  // landed. The image's height is not known here: rows below it are the
  // caller's to keep out.
  if (ssx < 0) { ddx -= ssx; ww += ssx; ssx = 0; }
  if (ssy < 0) { ddy -= ssy; hh += ssy; ssy = 0; }
  if (ssx + ww > stride) ww = stride - ssx;
  if (ww <= 0 || hh <= 0) return;
  raster_ops += ((u32)ww * (u32)hh) >> 2;
  for (i64 k = 0; k < hh; k++)
    row_copy(raster_target + (ddy + k) * RASTER_W + ddx, src + (ssy + k) * stride + ssx, (i32)ww);
}

// ---------------------------------------------------------------------------
// Backdrops

void row_uniform_map(const u32* image, unsigned char* map) {
  for (i32 row = 0; row < RASTER_H; row++) {
    const u32* p = image + row * RASTER_W;
    u32 first = p[0], diff = 0;
    for (i32 i = 1; i < RASTER_W; i++) diff |= p[i] ^ first;
    map[row] = diff == 0 ? 1 : 0;
  }
}

void backdrop_copy(u32* dst, const u32* src, const unsigned char* map) {
  for (i32 row = 0; row < RASTER_H; row++) {
    u32* d = dst + row * RASTER_W;
    const u32* s = src + row * RASTER_W;
    if (map && map[row]) row_fill(d, RASTER_W, s[0]);
#if defined(__ARM_NEON)
    else row_copy(d, s, RASTER_W);
#else
    else std::memcpy(d, s, RASTER_W * sizeof(u32));
#endif
  }
}

// ---------------------------------------------------------------------------
// Self-test and test reset

i32 round_rect_selftest() {
  i32 mismatches = 0;
  for (i32 a = -130; a <= 130; a++) {
    for (i32 b = -130; b <= 130; b++) {
      f32 h = std::hypot((f32)a * 0.5f, (f32)b * 0.5f);
      if (a < -128 || a > 128 || b < -128 || b > 128) continue;
      f32 s = std::sqrt((f32)(a * a + b * b) * 0.25f);
      if (std::memcmp(&h, &s, sizeof h) != 0) mismatches++;
    }
  }
  return mismatches;
}

void raster_reset_state() {
  raster_target = nullptr;
  raster_ops = 0;
  raster_vector_path = 1;
  raster_simd_rows = 1;
  for (int k = 0; k < ROUND_RECT_CACHE_ENTRIES; k++) {
    round_rect_cache.entry[k].width = -1;
    round_rect_cache.entry[k].height = 0;
    round_rect_cache.entry[k].radius = 0;
    round_rect_cache.entry[k].alpha = 0;
  }
  round_rect_cache.cursor = 0;
}
