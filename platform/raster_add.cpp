// Additive and darkening primitives. Sections: saturating byte arithmetic;
// float helpers; disc masks; pixel and square; glow; disc stamp and shade;
// line; rings; self-tests.
#include "platform/raster_add.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif
#if defined(__ARM_FEATURE_SIMD32)
#include <arm_acle.h>
#endif

// Four-lane vectors in GCC's generic vector syntax: one source that becomes
// SSE2 on the host and, for integer lanes, NEON on the handheld. Float lanes
// run the very same IEEE operations as the scalar code, so both paths give
// the same pixels; the handheld's float kernels are NEON intrinsics (glow_4px
// and floor_v4 say why).
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));
typedef uint32_t v4u __attribute__((vector_size(16)));
typedef uint8_t v16b __attribute__((vector_size(16)));

disc_mask_table disc_masks;

static constexpr u32 disc_mask_total() {
  u32 n = 0;
  for (u32 r = 1; r <= DISC_MAX_RADIUS; ++r) n += (2 * r - 1) * (2 * r - 1);
  return n;
}
static constexpr u32 disc_padded_total() {
  u32 n = 0;
  for (u32 r = 1; r <= DISC_PAD_MAX_RADIUS; ++r) n += (2 * r - 1) * ((2 * r - 1 + 3) & ~3u);
  return n;
}
static_assert(disc_mask_total() == DISC_MASK_BYTES, "disc mask storage");
static_assert(disc_padded_total() == DISC_PADDED_BYTES, "padded disc mask storage");
// The ops of the largest ring must stay far below the counter's range.
static_assert((u64)31 * RING_MAX_STEPS < 0x7FFFFFFFu, "ring op count");

// ---------------------------------------------------------------------------
// Saturating byte arithmetic

u32 raster_sat_add8(u32 a, u32 b) {
#if defined(__SSE2__)
  return (u32)_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b)));
#elif defined(__ARM_FEATURE_SIMD32)
  return __uqadd8(a, b);
#elif defined(__ARM_NEON)
  return vget_lane_u32(vreinterpret_u32_u8(vqadd_u8(vreinterpret_u8_u32(vdup_n_u32(a)),
                                                    vreinterpret_u8_u32(vdup_n_u32(b)))), 0);
#else
  u32 s = ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
  return s | 255u * ((((a & b) | ((a | b) & ~s)) >> 7) & 0x01010101u);
#endif
}

u32 raster_sat_sub8(u32 a, u32 b) {
#if defined(__SSE2__)
  return (u32)_mm_cvtsi128_si32(_mm_subs_epu8(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b)));
#elif defined(__ARM_FEATURE_SIMD32)
  return __uqsub8(a, b);
#elif defined(__ARM_NEON)
  return vget_lane_u32(vreinterpret_u32_u8(vqsub_u8(vreinterpret_u8_u32(vdup_n_u32(a)),
                                                    vreinterpret_u8_u32(vdup_n_u32(b)))), 0);
#else
  u32 na = ~a;
  u32 s = ((na & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((na ^ b) & 0x80808080u);
  return ~(s | 255u * ((((na & b) | ((na | b) & ~s)) >> 7) & 0x01010101u));
#endif
}

// Four pixels at d (any alignment) gain, or lose, the four lanes of v.
static inline void sat_add_4px(u32* d, v4u v) {
#if defined(__SSE2__)
  __m128i p = _mm_loadu_si128((const __m128i*)d);
  _mm_storeu_si128((__m128i*)d, _mm_adds_epu8(p, (__m128i)v));
#elif defined(__ARM_NEON)
  uint8x16_t p = vld1q_u8((const uint8_t*)d);
  vst1q_u8((uint8_t*)d, vqaddq_u8(p, vreinterpretq_u8_u32((uint32x4_t)v)));
#else
  v16b p;
  memcpy(&p, d, 16);
  v16b s = p + (v16b)v;
  s |= (v16b)(s < p);
  memcpy(d, &s, 16);
#endif
}

static inline void sat_sub_4px(u32* d, v4u v) {
#if defined(__SSE2__)
  __m128i p = _mm_loadu_si128((const __m128i*)d);
  _mm_storeu_si128((__m128i*)d, _mm_subs_epu8(p, (__m128i)v));
#elif defined(__ARM_NEON)
  uint8x16_t p = vld1q_u8((const uint8_t*)d);
  vst1q_u8((uint8_t*)d, vqsubq_u8(p, vreinterpretq_u8_u32((uint32x4_t)v)));
#else
  v16b p;
  memcpy(&p, d, 16);
  v16b s = p - (v16b)v;
  s &= (v16b)(s <= p);
  memcpy(d, &s, 16);
#endif
}

// ---------------------------------------------------------------------------
// Float helpers. Every float-to-integer conversion clamps in float first, so
// a huge or NaN coordinate lands on a harmless off-screen value.

static inline bool finite4(f32 a, f32 b, f32 c, f32 d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

static inline i32 floor_clamped(f32 v, f32 lo, f32 hi) {
  if (!(v >= lo)) return (i32)lo;
  if (v > hi) return (i32)hi;
  return (i32)floorf(v);
}

static inline i32 trunc_clamped(f32 v, f32 lo, f32 hi) {
  if (!(v >= lo)) return (i32)lo;
  if (v > hi) return (i32)hi;
  return (i32)v;
}

// Channel value from a float: truncated, 0 for NaN or <= 0, 255 at the top.
static inline u32 channel_from_float(f32 v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return (u32)v;
}

u32 raster_scaled_colour(u32 colour, f32 k) {
  u32 r = channel_from_float((f32)((colour >> 16) & 255u) * k + 0.5f);
  u32 g = channel_from_float((f32)((colour >> 8) & 255u) * k + 0.5f);
  u32 b = channel_from_float((f32)(colour & 255u) * k + 0.5f);
  return (r << 16) | (g << 8) | b;
}

static inline bool in_play_area(i32 x, i32 y) {
  return x >= 0 && x < RASTER_W && y >= RASTER_HUD_ROWS && y < RASTER_H;
}

// ---------------------------------------------------------------------------
// Disc masks

void raster_init_tables() {
  disc_mask_table* t = &disc_masks;
  if (t->built) return;
  u32 off = 0, poff = 0;
  for (i32 r = 1; r <= DISC_MAX_RADIUS; ++r) {
    i32 n = 2 * r - 1;
    t->mask_offset[r] = off;
    i32 stride = (n + 3) & ~3;
    i32 nonzero = 0;
    if (r <= DISC_PAD_MAX_RADIUS) {
      t->padded_offset[r] = poff;
      t->padded_stride[r] = stride;
    }
    for (i32 row = 0; row < 2 * DISC_MAX_RADIUS - 1; ++row) t->half_extent[r][row] = -1;
    for (i32 row = 0; row < n; ++row) {
      i32 dy = row - (r - 1);
      i32 extent = -1;
      for (i32 col = 0; col < n; ++col) {
        i32 dx = col - (r - 1);
        f32 fall = 1.0f - (f32)(dx * dx + dy * dy) / (f32)(r * r);
        u8 v = fall > 0.0f ? (u8)(0.5f + fall * 255.0f * fall) : 0;
        t->mask[off + (u32)(row * n + col)] = v;
        if (v) {
          ++nonzero;
          if (dx > extent) extent = dx;
        }
        if (r <= DISC_PAD_MAX_RADIUS) t->padded[poff + (u32)(row * stride + col)] = v;
      }
      t->half_extent[r][row] = (i8)extent;
    }
    off += (u32)(n * n);
    if (r <= DISC_PAD_MAX_RADIUS) {
      t->nonzero[r] = nonzero;
      poff += (u32)(n * stride);
    }
  }
  t->built = 1;
}

// ---------------------------------------------------------------------------
// Pixel and square

void add_px(i32 x, i32 y, i32 r, i32 g, i32 b) {
  raster_ops += 1;
  if (!in_play_area(x, y)) return;
  r = r < 0 ? 0 : (r > 255 ? 255 : r);
  g = g < 0 ? 0 : (g > 255 ? 255 : g);
  b = b < 0 ? 0 : (b > 255 ? 255 : b);
  u32* d = raster_target + y * RASTER_W + x;
  *d = raster_sat_add8(*d, ((u32)r << 16) | ((u32)g << 8) | (u32)b);
}

void add_square(i32 x, i32 y, i32 size, u32 colour) {
  // The area is counted as asked even for absurd sizes, saturating rather
  // than overflowing.
  i64 area = (i64)size * (i64)size;
  raster_ops += area > 0xFFFFFFFFll ? 0xFFFFFFFFu : (u32)area;
  if (size < 1) return;
  i64 x0 = x < 0 ? 0 : x, y0 = y < RASTER_HUD_ROWS ? RASTER_HUD_ROWS : y;
  i64 x1 = (i64)x + size, y1 = (i64)y + size;
  if (x1 > RASTER_W) x1 = RASTER_W;
  if (y1 > RASTER_H) y1 = RASTER_H;
  for (i64 py = y0; py < y1; ++py) {
    u32* d = raster_target + py * RASTER_W;
    for (i64 px = x0; px < x1; ++px) d[px] = raster_sat_add8(d[px], colour);
  }
}

// ---------------------------------------------------------------------------
// Glow

// The glow's rule for the four pixels from column px on, d pointing at the
// first: the scalar code's operations, in its order, lane by lane.
#if defined(__ARM_NEON)
// GCC keeps f32 vector-extension code on the scalar VFP unit for ARMv7 (NEON
// flushes denormals to zero, which IEEE code must not), so the handheld's
// kernel is written in NEON intrinsics, with separate multiplies and adds.
// The flushing cannot change a pixel here: the vector path's bounds on r, cx
// and cy keep dx, t and t * t zero or normal, and a colour value below the
// smallest normal float truncates to channel 0 whether flushed or not.
static inline uint32x4_t glow_channel4(float32x4_t v) {
  const float32x4_t zero = vdupq_n_f32(0.0f), top = vdupq_n_f32(255.0f);
  v = vbslq_f32(vcgtq_f32(v, zero), v, zero);  // NaN and <= 0 give 0
  v = vbslq_f32(vcltq_f32(v, top), v, top);
  return vreinterpretq_u32_s32(vcvtq_s32_f32(v));  // truncates, as the scalar cast
}

static inline void glow_4px(u32* d, i32 px, f32 cx, f32 dy2, f32 q, f32 crk, f32 cgk, f32 cbk) {
  static const int32_t lane[4] = {0, 1, 2, 3};
  float32x4_t fx = vcvtq_f32_s32(vaddq_s32(vld1q_s32(lane), vdupq_n_s32(px)));
  float32x4_t dx = vsubq_f32(vaddq_f32(fx, vdupq_n_f32(0.5f)), vdupq_n_f32(cx));
  float32x4_t d2 = vaddq_f32(vmulq_f32(dx, dx), vdupq_n_f32(dy2));
  float32x4_t t = vsubq_f32(vdupq_n_f32(1.0f), vmulq_f32(d2, vdupq_n_f32(q)));
  uint32x4_t live = vcgtq_f32(t, vdupq_n_f32(0.0f));
  float32x4_t t2 = vmulq_f32(t, t);
  uint32x4_t add = vorrq_u32(vorrq_u32(vshlq_n_u32(glow_channel4(vmulq_f32(vdupq_n_f32(crk), t2)), 16),
                                       vshlq_n_u32(glow_channel4(vmulq_f32(vdupq_n_f32(cgk), t2)), 8)),
                             glow_channel4(vmulq_f32(vdupq_n_f32(cbk), t2)));
  sat_add_4px(d, (v4u)vandq_u32(add, live));
}
#else
static inline void glow_4px(u32* d, i32 px, f32 cx, f32 dy2, f32 q, f32 crk, f32 cgk, f32 cbk) {
  const v4i lane = {0, 1, 2, 3};
  const v4f zero = {0.0f, 0.0f, 0.0f, 0.0f};
  const v4f top = {255.0f, 255.0f, 255.0f, 255.0f};
  v4f fx = __builtin_convertvector(lane + px, v4f);
  v4f dx = (fx + 0.5f) - cx;
  v4f t = 1.0f - (dx * dx + dy2) * q;
  v4i live = t > 0.0f;
  v4f t2 = t * t;
  v4f vr = crk * t2, vg = cgk * t2, vb = cbk * t2;
  vr = vr > 0.0f ? vr : zero;
  vg = vg > 0.0f ? vg : zero;
  vb = vb > 0.0f ? vb : zero;
  vr = vr < 255.0f ? vr : top;
  vg = vg < 255.0f ? vg : top;
  vb = vb < 255.0f ? vb : top;
  v4u add = ((v4u)__builtin_convertvector(vr, v4i) << 16) | ((v4u)__builtin_convertvector(vg, v4i) << 8) |
            (v4u)__builtin_convertvector(vb, v4i);
  sat_add_4px(d, add & (v4u)live);
}
#endif

void glow(u32 colour, f32 cx, f32 cy, f32 r, f32 k) {
  if (!finite4(cx, cy, r, k) || !(r > 0.0f)) return;
  i32 x0 = trunc_clamped(cx - r, 0.0f, (f32)RASTER_W);
  i32 x1 = trunc_clamped(cx + r, -1.0f, (f32)(RASTER_W - 1)) + 1;
  i32 y0 = trunc_clamped(cy - r, (f32)RASTER_HUD_ROWS, (f32)RASTER_H);
  i32 y1 = trunc_clamped(cy + r, -1.0f, (f32)(RASTER_H - 1)) + 1;
  if (x0 >= x1 || y0 >= y1) return;
  raster_ops += 4u * (u32)(x1 - x0) * (u32)(y1 - y0);

  f32 q = 1.0f / (r * r);
  f32 crk = (f32)((colour >> 16) & 255u) * k;
  f32 cgk = (f32)((colour >> 8) & 255u) * k;
  f32 cbk = (f32)(colour & 255u) * k;
  f32 acx = fabsf(cx), acy = fabsf(cy);
  bool vec = raster_vector_path && r >= 0.5f && r <= 4096.0f && acx >= 0.5f && acx < 65536.0f &&
             acy >= 0.5f && acy < 65536.0f;

  for (i32 py = y0; py < y1; ++py) {
    f32 dy = (f32)py + 0.5f - cy;
    f32 dy2 = dy * dy;
    if (dy2 * q >= 1.0f) continue;
    u32* row = raster_target + py * RASTER_W;
    i32 px = x0;
    if (vec) {
      for (; px + 8 <= x1; px += 8) {
        glow_4px(row + px, px, cx, dy2, q, crk, cgk, cbk);
        glow_4px(row + px + 4, px + 4, cx, dy2, q, crk, cgk, cbk);
      }
    }
    for (; px < x1; ++px) {
      f32 dx = (f32)px + 0.5f - cx;
      f32 t = 1.0f - (dx * dx + dy2) * q;
      if (!(t > 0.0f)) continue;
      f32 t2 = t * t;
      u32 add = (channel_from_float(crk * t2) << 16) | (channel_from_float(cgk * t2) << 8) |
                channel_from_float(cbk * t2);
      row[px] = raster_sat_add8(row[px], add);
    }
  }
}

// ---------------------------------------------------------------------------
// Disc stamp and shade

static void disc_apply(i32 radius, u32 colour, f32 cx, f32 cy, f32 k, int subtract) {
  if (radius < 1 || !(k > 0.0f)) return;
  if (!finite4(cx, cy, k, 0.0f)) return;
  if (radius > DISC_MAX_RADIUS) radius = DISC_MAX_RADIUS;
  // A centre beyond +-65536 is off screen for every radius.
  i32 ix = floor_clamped(cx, -65536.0f, 65536.0f);
  i32 iy = floor_clamped(cy, -65536.0f, 65536.0f);
  if (!(ix + radius > 0 && ix - radius < RASTER_W && iy + radius > RASTER_HUD_ROWS && iy - radius < RASTER_H))
    return;
  u32 c = raster_scaled_colour(colour, k);
  if (!c) return;
  raster_init_tables();
  const disc_mask_table* t = &disc_masks;
  u32 cr = (c >> 16) & 255u, cg = (c >> 8) & 255u, cb = c & 255u;
  if (radius == 1) {
    // One pixel, the mask's single entry of 255: the warp stars and the
    // title's starfield draw tens of thousands of these a frame.
    if (ix >= RASTER_W || iy >= RASTER_H) return;
    u32 add = ((255u * cr) >> 8) << 16 | ((255u * cg) >> 8) << 8 | ((255u * cb) >> 8);
    u32* d = raster_target + iy * RASTER_W + ix;
    *d = subtract ? raster_sat_sub8(*d, add) : raster_sat_add8(*d, add);
    raster_ops += 1;
    return;
  }
  i32 n = 2 * radius - 1;
  i32 left = ix - (radius - 1), topy = iy - (radius - 1);

  if (radius <= DISC_PAD_MAX_RADIUS && left >= 0 && topy >= RASTER_HUD_ROWS &&
      left + t->padded_stride[radius] <= RASTER_W && iy + radius - 1 < RASTER_H) {
    // Fully visible small disc: whole groups of four, padding adds nothing.
    i32 stride = t->padded_stride[radius];
    const u8* m = t->padded + t->padded_offset[radius];
    v4u vcr = {cr, cr, cr, cr}, vcg = {cg, cg, cg, cg}, vcb = {cb, cb, cb, cb};
    for (i32 row = 0; row < n; ++row, m += stride) {
      i32 e = t->half_extent[radius][row];
      if (e < 0) continue;
      u32* d = raster_target + (topy + row) * RASTER_W + left;
      i32 g0 = (radius - 1 - e) >> 2, g1 = (radius - 1 + e) >> 2;
      for (i32 g = g0; g <= g1; ++g) {
        const u8* mg = m + 4 * g;
        v4u mv = {mg[0], mg[1], mg[2], mg[3]};
        v4u add = (((mv * vcr) >> 8) << 16) | (((mv * vcg) >> 8) << 8) | ((mv * vcb) >> 8);
        if (subtract)
          sat_sub_4px(d + 4 * g, add);
        else
          sat_add_4px(d + 4 * g, add);
      }
    }
    raster_ops += (u32)t->nonzero[radius];
    return;
  }

  const u8* mask = t->mask + t->mask_offset[radius];
  u32 drawn = 0;
  for (i32 row = 0; row < n; ++row) {
    i32 py = topy + row;
    if (py < RASTER_HUD_ROWS || py >= RASTER_H) continue;
    i32 e = t->half_extent[radius][row];
    if (e < 0) continue;
    i32 xa = ix - e < 0 ? 0 : ix - e;
    i32 xb = ix + e > RASTER_W - 1 ? RASTER_W - 1 : ix + e;
    if (xa > xb) continue;
    const u8* m = mask + row * n + (xa - left);
    u32* d = raster_target + py * RASTER_W;
    for (i32 x = xa; x <= xb; ++x, ++m) {
      u32 v = *m;
      u32 add = (((v * cr) >> 8) << 16) | (((v * cg) >> 8) << 8) | ((v * cb) >> 8);
      d[x] = subtract ? raster_sat_sub8(d[x], add) : raster_sat_add8(d[x], add);
    }
    drawn += (u32)(xb - xa + 1);
  }
  raster_ops += drawn;
}

void stamp(i32 radius, u32 colour, f32 cx, f32 cy, f32 k) { disc_apply(radius, colour, cx, cy, k, 0); }

void shade(i32 radius, u32 colour, f32 cx, f32 cy, f32 k) { disc_apply(radius, colour, cx, cy, k, 1); }

// ---------------------------------------------------------------------------
// Line

static inline void line_point(f32 x, f32 y, u32 c) {
  i32 px = floor_clamped(x + 0.5f, -1.0f, (f32)RASTER_W);
  i32 py = floor_clamped(y + 0.5f, -1.0f, (f32)RASTER_H);
  if (!in_play_area(px, py)) return;
  u32* d = raster_target + py * RASTER_W + px;
  *d = raster_sat_add8(*d, c);
}

void add_line(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 k) {
  if (!(k > 0.0f) || !finite4(x0, y0, x1, y1) || !std::isfinite(k)) return;
  u32 c = raster_scaled_colour(colour, k);
  if (!c) return;
  f32 ddx = x1 - x0, ddy = y1 - y0;
  f32 span = floorf(fmaxf(fabsf(ddx), fabsf(ddy)) + 0.5f);
  i32 m = span >= (f32)LINE_MAX_SPAN ? LINE_MAX_SPAN : (i32)span;
  raster_ops += (u32)m + 1u;
  if (m == 0) {
    line_point(x0, y0, c);
    return;
  }
  f32 sx = ddx / (f32)m, sy = ddy / (f32)m;
  f32 x = x0, y = y0;
  for (i32 i = 0; i <= m; ++i) {
    line_point(x, y, c);
    x += sx;
    y += sy;
  }
}

// ---------------------------------------------------------------------------
// Rings

static inline void ring_point(i32 px, i32 py, u32 c) {
  if (!in_play_area(px, py)) return;
  u32* d = raster_target + py * RASTER_W + px;
  *d = raster_sat_add8(*d, c);
}

// floor(c + r * v) of four lanes, as the scalar code rounds each of them.
// NEON's flushing of denormals cannot matter: the ring's vector path bounds
// keep r * v and c + r * v zero or normal.
static inline v4i floor_v4(f32 c, f32 r, v4f v) {
#if defined(__ARM_NEON)
  float32x4_t x = vaddq_f32(vdupq_n_f32(c), vmulq_f32(vdupq_n_f32(r), (float32x4_t)v));
  int32x4_t t = vcvtq_s32_f32(x);  // towards zero
  uint32x4_t above = vcgtq_f32(vcvtq_f32_s32(t), x);
  return (v4i)vaddq_s32(t, vreinterpretq_s32_u32(above));  // true lanes are -1
#else
  v4f x = c + r * v;
  v4i t = __builtin_convertvector(x, v4i);
  return t + (v4i)(__builtin_convertvector(t, v4f) > x);  // true lanes are -1
#endif
}

void ring_kernel(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 k, f32 steps_per_px) {
  if (!(radius > 0.0f) || !(k > 0.0f)) return;
  if (!finite4(cx, cy, radius, k) || !std::isfinite(steps_per_px)) return;
  f32 want = radius * steps_per_px;
  i32 steps = want >= (f32)RING_MAX_STEPS ? RING_MAX_STEPS : (want > 24.0f ? (i32)want : 24);
  if (thickness > 15) thickness = 15;
  if (thickness < 1) thickness = 1;
  i32 half = thickness >> 1, layers = 2 * half + 1, denom = half + 1;
  u32 layer_colour[8];
  for (i32 j = 0; j <= half; ++j)
    layer_colour[j] = raster_scaled_colour(colour, (1.0f - (f32)j / (f32)denom) * k);
  raster_ops += (u32)layers * (u32)steps;

  f32 da = 6.2831855f / (f32)steps;
  f32 acx = fabsf(cx), acy = fabsf(cy);
  const f32 tiny = 1.0f / 1024.0f;
  bool vec = raster_vector_path && radius >= tiny && radius < 2048.0f && acx < 65536.0f && acy < 65536.0f &&
             (cx == 0.0f || acx >= tiny) && (cy == 0.0f || acy >= tiny);
  i32 s = 0;
  if (vec) {
    // Four angles at a time; the writes stay per point because neighbouring
    // steps may land on one pixel, and saturating adds of non-negative
    // values give the same result in any order.
    for (; s + 4 <= steps; s += 4) {
      v4f vc, vs;
      for (i32 l = 0; l < 4; ++l) {
        f32 a = (f32)(s + l) * da;
        vc[l] = fast_cos(a);
        vs[l] = fast_sin(a);
      }
      for (i32 j = -half; j <= half; ++j) {
        f32 rj = radius + (f32)j;
        v4i px = floor_v4(cx, rj, vc);
        v4i py = floor_v4(cy, rj, vs);
        u32 c = layer_colour[j < 0 ? -j : j];
        for (i32 l = 0; l < 4; ++l) ring_point(px[l], py[l], c);
      }
    }
  }
  for (; s < steps; ++s) {
    f32 a = (f32)s * da;
    f32 co = fast_cos(a), si = fast_sin(a);
    for (i32 j = -half; j <= half; ++j) {
      f32 rj = radius + (f32)j;
      i32 px = floor_clamped(cx + rj * co, -1.0f, (f32)RASTER_W);
      i32 py = floor_clamped(cy + rj * si, -1.0f, (f32)RASTER_H);
      ring_point(px, py, layer_colour[j < 0 ? -j : j]);
    }
  }
}

void ring(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 k) {
  ring_kernel(colour, thickness, cx, cy, radius, k, 2.2f);
}

void ring_fine(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 k) {
  ring_kernel(colour, thickness, cx, cy, radius, k, 3.2f);
}

void ring_dotted(u32 colour, i32 size, f32 cx, f32 cy, f32 radius, f32 spacing, f32 k) {
  if (!finite4(cx, cy, radius, spacing) || !std::isfinite(k)) return;
  u32 c = raster_scaled_colour(colour, k);
  if (!c || !(radius > 0.0f) || !(spacing > 0.0f)) return;
  f32 want = radius * 6.2831855f / spacing;
  i32 n = want >= (f32)RING_DOTTED_MAX ? RING_DOTTED_MAX : (want >= 1.0f ? (i32)want : 1);
  f32 da = 6.2831855f / (f32)n;
  f32 half_size = ((f32)size - 1.0f) * 0.5f;
  const f32 far = 1073741824.0f;  // squares beyond this are off screen whatever their size
  for (i32 i = 0; i < n; ++i) {
    f32 a = (f32)i * da;
    i32 x = floor_clamped(cx + fast_cos(a) * radius - half_size + 0.5f, -far, far);
    i32 y = floor_clamped(cy + fast_sin(a) * radius - half_size + 0.5f, -far, far);
    add_square(x, y, size, c);
  }
}

// ---------------------------------------------------------------------------
// Self-tests

static inline u32 xorshift32(u32* x) {
  u32 v = *x;
  v ^= v << 13;
  v ^= v >> 17;
  v ^= v << 5;
  *x = v;
  return v;
}

static inline f32 unit_float(u32* x) { return (f32)(xorshift32(x) >> 8) * (1.0f / 16777216.0f); }

static const u32 selftest_pairs[8] = {0x00000000u, 0xFFFFFFFFu, 0x80808080u, 0x7F7F7F7Fu,
                                      0x01010101u, 0x00FF00FFu, 0xFF00FF00u, 0x7F807F80u};

static u32 carry_sat_add(u32 a, u32 b) {
  u32 s = ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
  return s | 255u * ((((a & b) | ((a | b) & ~s)) >> 7) & 0x01010101u);
}

static u32 bytewise_sat(u32 a, u32 b, int subtract) {
  u32 out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    i32 x = (i32)((a >> sh) & 255u), y = (i32)((b >> sh) & 255u);
    i32 v = subtract ? x - y : x + y;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    out |= (u32)v << sh;
  }
  return out;
}

static i32 sat_selftest(i32 n, u32 seed, int subtract) {
  i64 total = (i64)n + 64;
  u32 x = seed;
  i64 bad = 0;
  for (i64 i = 0; i < total; ++i) {
    u32 a, b;
    if (i < 64) {
      a = selftest_pairs[i % 8];
      b = selftest_pairs[i / 8];
    } else {
      a = xorshift32(&x);
      b = xorshift32(&x) >> (i % 8);
    }
    u32 word = subtract ? raster_sat_sub8(a, b) : raster_sat_add8(a, b);
    u32 lanes[4] = {a, a, a, a};
    v4u vb = {b, b, b, b};
    if (subtract)
      sat_sub_4px(lanes, vb);
    else
      sat_add_4px(lanes, vb);
    u32 carry = subtract ? ~carry_sat_add(~a, b) : carry_sat_add(a, b);
    u32 plain = bytewise_sat(a, b, subtract);
    bool ok = word == plain && carry == plain;
    for (int l = 0; l < 4; ++l) ok = ok && lanes[l] == plain;
    if (!ok) ++bad;
  }
  return bad > 0x7FFFFFFF ? 0x7FFFFFFF : (i32)bad;
}

i32 sat_add8_selftest(i32 n) { return sat_selftest(n, 625341585u, 0); }

i32 sat_sub8_selftest(i32 n) { return sat_selftest(n, 1540483477u, 1); }

i32 glow_ring_selftest(u32* image_a, u32* image_b, i32 n) {
  u32* saved_target = raster_target;
  u32 saved_ops = raster_ops;
  u32 x = 0x7A11C0DEu;
  i32 bad = 0;
  const size_t bytes = (size_t)RASTER_W * RASTER_H * sizeof(u32);
  for (i32 i = 0; i < n; ++i) {
    f32 cx = 760.0f * unit_float(&x) - 60.0f;
    f32 cy = 540.0f * unit_float(&x);
    f32 glow_radius = 0.5f + 89.5f * unit_float(&x);
    f32 u = unit_float(&x);
    f32 k = (i % 4 == 0) ? u * 1e-30f : (i % 4 == 1) ? u * 0.01f : 1.6f * u;
    u32 colour = xorshift32(&x) & 0xFFFFFFu;
    i32 thickness = (i32)(((u64)15u * xorshift32(&x)) >> 32) + 1;
    f32 steps_per_px = (xorshift32(&x) >> 31) ? 3.2f : 2.2f;
    u = unit_float(&x);
    f32 ring_radius = (i % 8 == 0) ? 0.01f * u : 400.0f * u;
    if (i % 16 == 1) {
      cx = truncf(cx);
      cy = truncf(cy);
    }
    for (u32 p = 0; p < 307296u; p += 97u) {
      u32 v = xorshift32(&x) & 0xFFFFFFu;
      image_a[p] = v;
      image_b[p] = v;
    }
    raster_vector_path = 1;
    raster_set_target(image_a);
    glow(colour, cx, cy, glow_radius, k);
    ring_kernel(colour, thickness, cx, cy, ring_radius, k + 0.2f, steps_per_px);
    raster_vector_path = 0;
    raster_set_target(image_b);
    glow(colour, cx, cy, glow_radius, k);
    ring_kernel(colour, thickness, cx, cy, ring_radius, k + 0.2f, steps_per_px);
    raster_vector_path = 1;
    if (memcmp(image_a, image_b, bytes) != 0) ++bad;
    memcpy(image_a, image_b, bytes);
  }
  raster_set_target(saved_target);
  raster_ops = saved_ops;
  return bad;
}
