#include "platform/presenter.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

int present_simd = 1;

// Per-byte saturating add (all four bytes).
static u32 present_sat_add(u32 a, u32 b) {
  u32 s = ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
  u32 carry = ((((a & b) | ((a | b) & ~s)) >> 7) & 0x01010101u);
  return s | (carry * 255u);
}

static u32 present_pixel(u32 p, u32 flash, u32 or_mask) {
  return (flash ? present_sat_add(p, flash) : p) | or_mask;
}

static void present_kernel_scalar(u32* dst, const u32* src, i32 n, i32 reverse, u32 flash, u32 or_mask) {
  if (reverse) {
    for (i32 i = 0; i < n; i++) dst[i] = present_pixel(src[n - 1 - i], flash, or_mask);
  } else {
    for (i32 i = 0; i < n; i++) dst[i] = present_pixel(src[i], flash, or_mask);
  }
}

#if defined(__SSE2__)
// Eight pixels a step, prefetching a few steps ahead (address arithmetic in
// integers: the hint may point past the row); the reversal is a shuffle of each group of four. A
// flash of 0 is a no-op of the saturating add, so it needs no branch.
static i32 present_kernel_sse2(u32* dst, const u32* src, i32 n, i32 reverse, u32 flash, u32 or_mask) {
  __m128i f = _mm_set1_epi32((int)flash);
  __m128i m = _mm_set1_epi32((int)or_mask);
  i32 i = 0;
  if (reverse) {
    const u32* end = src + n;
    for (; i + 8 <= n; i += 8) {
      _mm_prefetch((const char*)((uintptr_t)(end - i) - 256), _MM_HINT_T0);
      __m128i a = _mm_loadu_si128((const __m128i*)(end - i - 4));
      __m128i b = _mm_loadu_si128((const __m128i*)(end - i - 8));
      a = _mm_or_si128(_mm_adds_epu8(_mm_shuffle_epi32(a, 0x1B), f), m);
      b = _mm_or_si128(_mm_adds_epu8(_mm_shuffle_epi32(b, 0x1B), f), m);
      _mm_storeu_si128((__m128i*)(dst + i), a);
      _mm_storeu_si128((__m128i*)(dst + i + 4), b);
    }
  } else {
    for (; i + 8 <= n; i += 8) {
      _mm_prefetch((const char*)((uintptr_t)(src + i) + 256), _MM_HINT_T0);
      __m128i a = _mm_loadu_si128((const __m128i*)(src + i));
      __m128i b = _mm_loadu_si128((const __m128i*)(src + i + 4));
      a = _mm_or_si128(_mm_adds_epu8(a, f), m);
      b = _mm_or_si128(_mm_adds_epu8(b, f), m);
      _mm_storeu_si128((__m128i*)(dst + i), a);
      _mm_storeu_si128((__m128i*)(dst + i + 4), b);
    }
  }
  return i;
}
#elif defined(__ARM_NEON)
static inline uint32x4_t present_vec(uint32x4_t v, uint8x16_t f, uint32x4_t m) {
  return vorrq_u32(vreinterpretq_u32_u8(vqaddq_u8(vreinterpretq_u8_u32(v), f)), m);
}

// Eight pixels a step. vld2/vst2 move the eight in one instruction each:
// they split the pixels into even and odd lanes and merge them back, which
// the per-byte add and OR do not mind. Reversed, the odd lanes of a group
// become the even lanes of the output, and each is turned by vrev64 and a
// vext that swaps its two doublewords. The prefetch hint is computed in
// integers because it may point outside the row.
static i32 present_kernel_neon(u32* dst, const u32* src, i32 n, i32 reverse, u32 flash, u32 or_mask) {
  uint8x16_t f = vreinterpretq_u8_u32(vdupq_n_u32(flash));
  uint32x4_t m = vdupq_n_u32(or_mask);
  i32 done = n & ~7;
  u32* d = dst;
  u32* const stop = dst + done;
  if (reverse) {
    const u32* s = src + n;
    while (d != stop) {
      s -= 8;
      __builtin_prefetch((const void*)((uintptr_t)s - 224));
      uint32x4x2_t v = vld2q_u32(s);
      uint32x4_t even = vrev64q_u32(present_vec(v.val[1], f, m));
      uint32x4_t odd = vrev64q_u32(present_vec(v.val[0], f, m));
      uint32x4x2_t o;
      o.val[0] = vextq_u32(even, even, 2);
      o.val[1] = vextq_u32(odd, odd, 2);
      vst2q_u32(d, o);
      d += 8;
    }
  } else {
    const u32* s = src;
    while (d != stop) {
      __builtin_prefetch((const void*)((uintptr_t)s + 256));
      uint32x4x2_t v = vld2q_u32(s);
      s += 8;
      v.val[0] = present_vec(v.val[0], f, m);
      v.val[1] = present_vec(v.val[1], f, m);
      vst2q_u32(d, v);
      d += 8;
    }
  }
  return done;
}
#endif

void present_row_kernel(u32* dst, const u32* src, i32 n, i32 reverse, u32 flash, u32 or_mask) {
  if (n <= 0) return;
#if defined(__SSE2__) || defined(__ARM_NEON)
  if (present_simd) {
#if defined(__SSE2__)
    i32 done = present_kernel_sse2(dst, src, n, reverse, flash, or_mask);
#else
    i32 done = present_kernel_neon(dst, src, n, reverse, flash, or_mask);
#endif
    // The tail: the first n - done pixels of the source when reversed.
    if (reverse) present_kernel_scalar(dst + done, src, n - done, 1, flash, or_mask);
    else present_kernel_scalar(dst + done, src + done, n - done, 0, flash, or_mask);
    return;
  }
#endif
  present_kernel_scalar(dst, src, n, reverse, flash, or_mask);
}

static void present_fill(u32* dst, i32 n, u32 pixel) {
  for (i32 i = 0; i < n; i++) dst[i] = pixel;
}

// A play-area row shifted by sx (0 < |sx| <= 640): one kernel run and one
// fill with the repeated edge pixel of the source row.
static void present_shaken_row(u32* d, const u32* row, i32 mirror, i32 sx, u32 flash, u32 or_mask) {
  i32 m = sx > 0 ? sx : -sx;
  i32 n = RASTER_W - m;
  if (!mirror && sx > 0) {
    present_fill(d, m, present_pixel(row[0], flash, or_mask));
    present_row_kernel(d + m, row, n, 0, flash, or_mask);
  } else if (!mirror) {
    present_row_kernel(d, row + m, n, 0, flash, or_mask);
    present_fill(d + n, m, present_pixel(row[RASTER_W - 1], flash, or_mask));
  } else if (sx > 0) {
    present_row_kernel(d, row, n, 1, flash, or_mask);
    present_fill(d + n, m, present_pixel(row[0], flash, or_mask));
  } else {
    present_fill(d, m, present_pixel(row[RASTER_W - 1], flash, or_mask));
    present_row_kernel(d + m, row + m, n, 1, flash, or_mask);
  }
}

void present_rows(const u32* src, u32* dst, i32 dst_stride, i32 mirror, i32 shake_x, i32 shake_y, u32 flash,
                  u32 or_mask) {
  assert(dst_stride >= RASTER_W);
  mirror = mirror ? 1 : 0;
  flash &= 0xFFFFFFu;
  // Beyond a whole row or the whole play area every shake looks the same;
  // clamping first keeps s - shake_y from overflowing.
  if (shake_x > RASTER_W) shake_x = RASTER_W;
  if (shake_x < -RASTER_W) shake_x = -RASTER_W;
  if (shake_y > RASTER_H) shake_y = RASTER_H;
  if (shake_y < -RASTER_H) shake_y = -RASTER_H;
  for (i32 r = 0; r < RASTER_H; r++) {
    i32 s = mirror ? RASTER_H - 1 - r : r;
    u32* d = dst + (ptrdiff_t)r * dst_stride;
    if (s < RASTER_HUD_ROWS) {
      present_row_kernel(d, src + s * RASTER_W, RASTER_W, mirror, 0, or_mask);
      continue;
    }
    s -= shake_y;
    if (s < RASTER_HUD_ROWS) s = RASTER_HUD_ROWS;
    if (s > RASTER_H - 1) s = RASTER_H - 1;
    const u32* row = src + s * RASTER_W;
    if (shake_x == 0) present_row_kernel(d, row, RASTER_W, mirror, flash, or_mask);
    else present_shaken_row(d, row, mirror, shake_x, flash, or_mask);
  }
}

// Channel offsets come from the kernel's screen information; one outside
// 0..31 places its channel nowhere instead of shifting out of range.
static u32 present_place(u32 channel, i32 offset) {
  if (offset < 0 || offset > 31) return 0;
  return (u32)((uint64_t)channel << offset);
}

u32 present_or_mask(i32 red_offset, i32 green_offset, i32 blue_offset) {
  return ~(present_place(0xFF, red_offset) | present_place(0xFF, green_offset) | present_place(0xFF, blue_offset));
}

static u32 repack_pixel(u32 v, i32 red_offset, i32 green_offset, i32 blue_offset, u32 mask) {
  return present_place((v >> 16) & 0xFF, red_offset) | present_place((v >> 8) & 0xFF, green_offset) |
         present_place(v & 0xFF, blue_offset) | mask;
}

// A channel whose offset lies outside 0..31 is kept with a byte mask of 0
// and shifted by 0, so the vector shifts see only counts they define.
static u32 repack_keep(i32 offset) { return offset < 0 || offset > 31 ? 0u : 0xFFu; }
static i32 repack_shift(i32 offset) { return offset < 0 || offset > 31 ? 0 : offset; }

// Four pixels a step; returns how many pixels it did.
static i32 repack_row_vector(u32* p, i32 n, i32 red_offset, i32 green_offset, i32 blue_offset, u32 mask) {
  i32 i = 0;
#if defined(__SSE2__)
  __m128i kr = _mm_set1_epi32((int)repack_keep(red_offset)), sr = _mm_cvtsi32_si128(repack_shift(red_offset));
  __m128i kg = _mm_set1_epi32((int)repack_keep(green_offset)), sg = _mm_cvtsi32_si128(repack_shift(green_offset));
  __m128i kb = _mm_set1_epi32((int)repack_keep(blue_offset)), sb = _mm_cvtsi32_si128(repack_shift(blue_offset));
  __m128i m = _mm_set1_epi32((int)mask);
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128((const __m128i*)(p + i));
    __m128i r = _mm_sll_epi32(_mm_and_si128(_mm_srli_epi32(v, 16), kr), sr);
    __m128i g = _mm_sll_epi32(_mm_and_si128(_mm_srli_epi32(v, 8), kg), sg);
    __m128i b = _mm_sll_epi32(_mm_and_si128(v, kb), sb);
    _mm_storeu_si128((__m128i*)(p + i), _mm_or_si128(_mm_or_si128(r, g), _mm_or_si128(b, m)));
  }
#elif defined(__ARM_NEON)
  uint32x4_t kr = vdupq_n_u32(repack_keep(red_offset)), kg = vdupq_n_u32(repack_keep(green_offset));
  uint32x4_t kb = vdupq_n_u32(repack_keep(blue_offset)), m = vdupq_n_u32(mask);
  int32x4_t sr = vdupq_n_s32(repack_shift(red_offset)), sg = vdupq_n_s32(repack_shift(green_offset));
  int32x4_t sb = vdupq_n_s32(repack_shift(blue_offset));
  for (; i + 4 <= n; i += 4) {
    uint32x4_t v = vld1q_u32(p + i);
    uint32x4_t r = vshlq_u32(vandq_u32(vshrq_n_u32(v, 16), kr), sr);
    uint32x4_t g = vshlq_u32(vandq_u32(vshrq_n_u32(v, 8), kg), sg);
    uint32x4_t b = vshlq_u32(vandq_u32(v, kb), sb);
    vst1q_u32(p + i, vorrq_u32(vorrq_u32(r, g), vorrq_u32(b, m)));
  }
#else
  (void)p, (void)n, (void)red_offset, (void)green_offset, (void)blue_offset, (void)mask;
#endif
  return i;
}

void present_repack(u32* page, i32 stride, i32 red_offset, i32 green_offset, i32 blue_offset) {
  assert(stride >= RASTER_W);
  u32 mask = present_or_mask(red_offset, green_offset, blue_offset);
  for (i32 r = 0; r < RASTER_H; r++) {
    u32* p = page + (ptrdiff_t)r * stride;
    i32 x = present_simd ? repack_row_vector(p, RASTER_W, red_offset, green_offset, blue_offset, mask) : 0;
    for (; x < RASTER_W; x++) p[x] = repack_pixel(p[x], red_offset, green_offset, blue_offset, mask);
  }
}
