// Additive and darkening primitives. Sections: saturating byte arithmetic;
// float helpers; tables (disc masks, ring sines, circle offsets); pixel and
// square; glow; disc kernel; disc stamp and shade; line; rings; self-tests.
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

// floor(v) clamped to lo..hi, whose magnitudes stay below 2^31. ARMv7 has no
// float rounding instruction, so floorf is a library call there; truncation
// and one compare give the same integer: the truncation of an f32 is an f32
// itself (a whole float needs no fraction bits), so converting it back is
// exact, and it lies above v exactly when v had a negative fraction.
static inline i32 floor_clamped(f32 v, f32 lo, f32 hi) {
  if (!(v >= lo)) return (i32)lo;
  if (v > hi) return (i32)hi;
  i32 t = (i32)v;
  return (f32)t > v ? t - 1 : t;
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
// Tables

disc_mask_table disc_masks;
ring_trig_table ring_trig;
add_circle_table add_circle_rings;

static void build_disc_masks(disc_mask_table* t) {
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
}

static constexpr u32 ring_trig_total() {
  u32 n = 0;
  for (u32 steps = RING_MIN_STEPS; steps <= RING_TABLE_MAX_STEPS; ++steps) n += 2 * steps;
  return n;
}
static_assert(ring_trig_total() == RING_TABLE_FLOATS, "ring sine storage");

// The angle of step s of a ring whose steps are da apart. The tables and the
// rings beyond them share it, so both hold the same bits.
static inline f32 ring_angle(i32 s, f32 da) { return (f32)s * da; }
static inline f32 ring_step_angle(i32 steps) { return 6.2831855f / (f32)steps; }

static void build_ring_trig(ring_trig_table* t) {
  u32 off = 0;
  for (i32 steps = RING_MIN_STEPS; steps <= RING_TABLE_MAX_STEPS; ++steps) {
    t->offset[steps] = off;
    f32 da = ring_step_angle(steps);
    for (i32 s = 0; s < steps; ++s) {
      f32 a = ring_angle(s, da);
      t->value[off + (u32)s] = fast_cos(a);
      t->value[off + (u32)(steps + s)] = fast_sin(a);
    }
    off += 2u * (u32)steps;
  }
}

// Ring k holds (k - 0.5)^2 <= d^2 < (k + 0.5)^2, compared as 4 d^2 against
// (2k -+ 1)^2 so that no rounding enters.
static constexpr bool on_circle_ring(i32 k, i32 dx, i32 dy) {
  i32 q = 4 * (dx * dx + dy * dy);
  return q >= (2 * k - 1) * (2 * k - 1) && q < (2 * k + 1) * (2 * k + 1);
}

static constexpr i32 add_circle_total() {
  i32 n = 0;
  for (i32 k = 1; k <= ADD_CIRCLE_MAX_R; ++k)
    for (i32 dy = -k; dy <= k; ++dy)
      for (i32 dx = -k; dx <= k; ++dx) n += on_circle_ring(k, dx, dy) ? 1 : 0;
  return n;
}
static_assert(add_circle_total() == ADD_CIRCLE_OFFSETS, "circle offset storage");

static void build_add_circle(add_circle_table* t) {
  i32 n = 0;
  for (i32 k = 1; k <= ADD_CIRCLE_MAX_R; ++k) {
    t->start[k] = (u16)n;
    for (i32 dy = -k; dy <= k; ++dy)
      for (i32 dx = -k; dx <= k; ++dx) {
        if (!on_circle_ring(k, dx, dy)) continue;
        t->dx[n] = (i8)dx;
        t->dy[n] = (i8)dy;
        ++n;
      }
  }
  t->start[0] = 0;
  t->start[ADD_CIRCLE_MAX_R + 1] = (u16)n;
}

void raster_init_tables() {
  if (disc_masks.built) return;
  build_disc_masks(&disc_masks);
  build_ring_trig(&ring_trig);
  build_add_circle(&add_circle_rings);
  disc_masks.built = 1;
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
// Its float compares (vcgtq_f32, vcltq_f32) are such vector-extension code
// in GCC's arm_neon.h and would go lane by lane through the VFP flags, so the
// kernel has none: a pixel with t <= 0 gets t = 0 and so adds 0, and the
// conversion to unsigned saturates (NaN and negatives give 0) before the
// minimum caps a channel at 255, as channel_from_float does.
// The flushing cannot change a pixel here: the vector path's bounds on r, cx
// and cy keep dx, t and t * t zero or normal (t = 1 - x is 0 or at least
// 2^-24), and a colour value below the smallest normal float truncates to
// channel 0 whether flushed or not.
static inline uint32x4_t glow_channel4(float32x4_t v) {
  return vminq_u32(vcvtq_u32_f32(v), vdupq_n_u32(255u));
}

static inline void glow_4px(u32* d, i32 px, f32 cx, f32 dy2, f32 q, f32 crk, f32 cgk, f32 cbk) {
  static const int32_t lane[4] = {0, 1, 2, 3};
  float32x4_t fx = vcvtq_f32_s32(vaddq_s32(vld1q_s32(lane), vdupq_n_s32(px)));
  float32x4_t dx = vsubq_f32(vaddq_f32(fx, vdupq_n_f32(0.5f)), vdupq_n_f32(cx));
  float32x4_t d2 = vaddq_f32(vmulq_f32(dx, dx), vdupq_n_f32(dy2));
  float32x4_t t = vsubq_f32(vdupq_n_f32(1.0f), vmulq_f32(d2, vdupq_n_f32(q)));
  t = vmaxq_f32(t, vdupq_n_f32(0.0f));
  float32x4_t t2 = vmulq_f32(t, t);
  uint32x4_t add = vsliq_n_u32(glow_channel4(vmulq_f32(vdupq_n_f32(cbk), t2)),
                               glow_channel4(vmulq_f32(vdupq_n_f32(cgk), t2)), 8);
  add = vorrq_u32(add, vshlq_n_u32(glow_channel4(vmulq_f32(vdupq_n_f32(crk), t2)), 16));
  sat_add_4px(d, (v4u)add);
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
// Disc kernel

// The rule for one pixel: each channel of the scaled colour c times the mask
// byte m, shifted down by 8. Both factors are bytes, so every product fits
// 16 bits and the vector forms multiply in 16-bit lanes.
__attribute__((always_inline)) static inline u32 disc_term(u32 m, u32 c) {
  return (((m * ((c >> 16) & 255u)) >> 8) << 16) | (((m * ((c >> 8) & 255u)) >> 8) << 8) |
         ((m * (c & 255u)) >> 8);
}

void disc_span_scalar(u32* d, const u8* m, i32 n, u32 c, int subtract) {
  for (i32 i = 0; i < n; ++i) {
    u32 term = disc_term(m[i], c);
    d[i] = subtract ? raster_sat_sub8(d[i], term) : raster_sat_add8(d[i], term);
  }
}

// disc_colour holds c once per stamp in the lanes disc_terms4 multiplies
// with; disc_terms4 makes the terms of the four pixels whose mask bytes start
// at m, one byte each in pixel order (blue, green, red, 0).
#if defined(__SSE2__)
typedef __m128i disc_colour;

static inline disc_colour disc_colour_lanes(u32 c) {
  __m128i v = _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_cvtsi32_si128((int)(c & 0xFFFFFFu)));
  return _mm_unpacklo_epi64(v, v);  // (blue, green, red, 0) << 8, twice, in 16-bit lanes
}

// SSE2 has no byte multiply: each mask byte is spread over its pixel's four
// bytes and widened to 16 bits, so the high half of its product with c << 8
// is (m x c) >> 8.
static inline __m128i disc_terms4(const u8* m, disc_colour cv) {
  u32 w;
  memcpy(&w, m, 4);
  __m128i x = _mm_cvtsi32_si128((int)w);
  x = _mm_unpacklo_epi8(x, x);
  x = _mm_unpacklo_epi16(x, x);  // m0 x 4, m1 x 4, m2 x 4, m3 x 4
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(x, zero), cv);
  __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(x, zero), cv);
  return _mm_packus_epi16(lo, hi);
}

static inline void disc_add4(u32* d, __m128i terms) {
  __m128i p = _mm_loadu_si128((const __m128i*)d);
  _mm_storeu_si128((__m128i*)d, _mm_adds_epu8(p, terms));
}

static inline void disc_sub4(u32* d, __m128i terms) {
  __m128i p = _mm_loadu_si128((const __m128i*)d);
  _mm_storeu_si128((__m128i*)d, _mm_subs_epu8(p, terms));
}
#elif defined(__ARM_NEON)
typedef uint8x8_t disc_colour;

static inline disc_colour disc_colour_lanes(u32 c) {
  return vreinterpret_u8_u32(vdup_n_u32(c & 0xFFFFFFu));  // blue, green, red, 0, twice
}

// One load brings the four mask bytes, two table lookups spread each over
// its pixel's four bytes, the widening byte multiply keeps the full 16-bit
// products, and one unzip gathers their high bytes, the terms. The load
// names no alignment, so an unpadded mask row may start anywhere.
static inline uint8x16_t disc_terms4(const u8* m, disc_colour cv) {
  static const uint8_t spread_lo[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  static const uint8_t spread_hi[8] = {2, 2, 2, 2, 3, 3, 3, 3};
  uint8x8_t mv = vreinterpret_u8_u32(vld1_dup_u32((const uint32_t*)(const void*)m));
  uint16x8_t lo = vmull_u8(vtbl1_u8(mv, vld1_u8(spread_lo)), cv);
  uint16x8_t hi = vmull_u8(vtbl1_u8(mv, vld1_u8(spread_hi)), cv);
  return vuzpq_u8(vreinterpretq_u8_u16(lo), vreinterpretq_u8_u16(hi)).val[1];
}

static inline void disc_add4(u32* d, uint8x16_t terms) {
  vst1q_u8((uint8_t*)d, vqaddq_u8(vld1q_u8((const uint8_t*)d), terms));
}

static inline void disc_sub4(u32* d, uint8x16_t terms) {
  vst1q_u8((uint8_t*)d, vqsubq_u8(vld1q_u8((const uint8_t*)d), terms));
}
#endif

// n pixels from d: whole groups of four in vector lanes, the rest by the rule.
// Inlined with a constant subtract, so the loop holds one operation.
__attribute__((always_inline)) static inline void disc_span(u32* d, const u8* m, i32 n, u32 c,
                                                            const int subtract) {
  i32 i = 0;
#if defined(__SSE2__) || defined(__ARM_NEON)
  disc_colour cv = disc_colour_lanes(c);
  for (; i + 4 <= n; i += 4) {
    if (subtract)
      disc_sub4(d + i, disc_terms4(m + i, cv));
    else
      disc_add4(d + i, disc_terms4(m + i, cv));
  }
#endif
  for (; i < n; ++i) {
    u32 term = disc_term(m[i], c);
    d[i] = subtract ? raster_sat_sub8(d[i], term) : raster_sat_add8(d[i], term);
  }
}

void disc_span_vector(u32* d, const u8* m, i32 n, u32 c, int subtract) {
  if (subtract)
    disc_span(d, m, n, c, 1);
  else
    disc_span(d, m, n, c, 0);
}

// ---------------------------------------------------------------------------
// Disc stamp and shade

// Inlined once for the stamp and once for the shade, so that each has its
// operation fixed outside every loop.
__attribute__((always_inline)) static inline void disc_apply(i32 radius, u32 colour, f32 cx, f32 cy, f32 k,
                                                             const int subtract) {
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
  if (radius == 1) {
    // One pixel, the mask's single entry of 255: the warp stars and the
    // title's starfield draw tens of thousands of these a frame.
    if (ix >= RASTER_W || iy >= RASTER_H) return;
    u32 term = disc_term(255u, c);
    u32* d = raster_target + iy * RASTER_W + ix;
    *d = subtract ? raster_sat_sub8(*d, term) : raster_sat_add8(*d, term);
    raster_ops += 1;
    return;
  }
  i32 n = 2 * radius - 1;
  i32 left = ix - (radius - 1), topy = iy - (radius - 1);
  const i8* extent = t->half_extent[radius];

  if (radius <= DISC_PAD_MAX_RADIUS && left >= 0 && topy >= RASTER_HUD_ROWS &&
      left + t->padded_stride[radius] <= RASTER_W && iy + radius - 1 < RASTER_H) {
    // Fully visible small disc: every padded row whole, in groups of four.
    // Zero entries (past a row's half extent and in the padding) add
    // nothing, and running over them costs less than finding each row's
    // groups.
    i32 stride = t->padded_stride[radius];
    const u8* m = t->padded + t->padded_offset[radius];
    u32* d = raster_target + topy * RASTER_W + left;
    for (i32 row = 0; row < n; ++row, m += stride, d += RASTER_W) disc_span(d, m, stride, c, subtract);
    raster_ops += (u32)t->nonzero[radius];
    return;
  }

  const u8* mask = t->mask + t->mask_offset[radius];
  u32 drawn = 0;
  i32 row0 = topy < RASTER_HUD_ROWS ? RASTER_HUD_ROWS - topy : 0;
  i32 row1 = topy + n > RASTER_H ? RASTER_H - topy : n;
  // A row's entries past its half extent are zero and change nothing, so a
  // span may run on to a whole number of groups of four where both the mask
  // row and the screen row go on; only the pixels of the rule are counted.
  i32 last = left + n - 1 < RASTER_W - 1 ? left + n - 1 : RASTER_W - 1;
  for (i32 row = row0; row < row1; ++row) {
    i32 e = extent[row];
    if (e < 0) continue;
    i32 xa = ix - e < 0 ? 0 : ix - e;
    i32 xb = ix + e > RASTER_W - 1 ? RASTER_W - 1 : ix + e;
    if (xa > xb) continue;
    i32 count = xb - xa + 1, whole = (count + 3) & ~3;
    disc_span(raster_target + (topy + row) * RASTER_W + xa, mask + row * n + (xa - left),
              xa + whole - 1 <= last ? whole : count, c, subtract);
    drawn += (u32)count;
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
  f32 adx = fabsf(ddx), ady = fabsf(ddy);
  // At least 0.5 (or +inf), so truncating is flooring; floorf and fmaxf are
  // library calls on ARMv7.
  f32 span = (adx > ady ? adx : ady) + 0.5f;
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
  // No float compare (GCC's vcgtq_f32 goes lane by lane through the VFP): the
  // truncation lies above x exactly when their difference is a positive
  // float, whose bits are a positive integer; x = -0.0 gives +0.0.
  float32x4_t x = vaddq_f32(vdupq_n_f32(c), vmulq_f32(vdupq_n_f32(r), (float32x4_t)v));
  int32x4_t t = vcvtq_s32_f32(x);  // towards zero
  float32x4_t above = vsubq_f32(vcvtq_f32_s32(t), x);
  uint32x4_t up = vcgtq_s32(vreinterpretq_s32_f32(above), vdupq_n_s32(0));
  return (v4i)vaddq_s32(t, vreinterpretq_s32_u32(up));  // true lanes are -1
#else
  v4f x = c + r * v;
  v4i t = __builtin_convertvector(x, v4i);
  return t + (v4i)(__builtin_convertvector(t, v4f) > x);  // true lanes are -1
#endif
}

static inline bool ring_draws(f32 cx, f32 cy, f32 radius, f32 k, f32 steps_per_px) {
  return radius > 0.0f && k > 0.0f && finite4(cx, cy, radius, k) && std::isfinite(steps_per_px);
}

static inline i32 ring_steps(f32 radius, f32 steps_per_px) {
  f32 want = radius * steps_per_px;
  return want >= (f32)RING_MAX_STEPS ? RING_MAX_STEPS : (want > (f32)RING_MIN_STEPS ? (i32)want : RING_MIN_STEPS);
}

i32 ring_half(i32 thickness) {
  if (thickness > 15) thickness = 15;
  if (thickness < 1) thickness = 1;
  return thickness >> 1;
}

static inline u32 ring_charge(i32 half, i32 steps) { return (u32)(2 * half + 1) * (u32)steps; }

u32 ring_ops(i32 thickness, f32 cx, f32 cy, f32 radius, f32 k, f32 steps_per_px) {
  if (!ring_draws(cx, cy, radius, k, steps_per_px)) return 0;
  return ring_charge(ring_half(thickness), ring_steps(radius, steps_per_px));
}

void ring_kernel(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 k, f32 steps_per_px) {
  if (!ring_draws(cx, cy, radius, k, steps_per_px)) return;
  const i32 steps = ring_steps(radius, steps_per_px);
  const i32 half = ring_half(thickness), denom = half + 1;
  raster_ops += ring_charge(half, steps);
  u32 layer_colour[8];
  for (i32 j = 0; j <= half; ++j)
    layer_colour[j] = raster_scaled_colour(colour, (1.0f - (f32)j / (f32)denom) * k);

  f32 da = ring_step_angle(steps);
  // Rings of up to RING_TABLE_MAX_STEPS steps read the cosines and sines the
  // start-up stored; larger ones compute the same values.
  const f32* tc = nullptr;
  if (steps <= RING_TABLE_MAX_STEPS) {
    raster_init_tables();
    tc = ring_trig.value + ring_trig.offset[steps];
  }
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
      if (tc) {
        memcpy(&vc, tc + s, sizeof vc);
        memcpy(&vs, tc + steps + s, sizeof vs);
      } else {
        for (i32 l = 0; l < 4; ++l) {
          f32 a = ring_angle(s + l, da);
          vc[l] = fast_cos(a);
          vs[l] = fast_sin(a);
        }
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
    f32 co, si;
    if (tc) {
      co = tc[s];
      si = tc[steps + s];
    } else {
      f32 a = ring_angle(s, da);
      co = fast_cos(a);
      si = fast_sin(a);
    }
    for (i32 j = -half; j <= half; ++j) {
      f32 rj = radius + (f32)j;
      i32 px = floor_clamped(cx + rj * co, -1.0f, (f32)RASTER_W);
      i32 py = floor_clamped(cy + rj * si, -1.0f, (f32)RASTER_H);
      ring_point(px, py, layer_colour[j < 0 ? -j : j]);
    }
  }
}

void ring(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 k) {
  ring_kernel(colour, thickness, cx, cy, radius, k, RING_STEPS_PER_PX);
}

void ring_fine(u32 colour, i32 thickness, f32 cx, f32 cy, f32 radius, f32 k) {
  ring_kernel(colour, thickness, cx, cy, radius, k, RING_FINE_STEPS_PER_PX);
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
    f32 steps_per_px = (xorshift32(&x) >> 31) ? RING_FINE_STEPS_PER_PX : RING_STEPS_PER_PX;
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
