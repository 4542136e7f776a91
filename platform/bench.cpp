// Benchmark mode.
//
// Sections:
//   the kernels (one primitive call each) and their images
//   time_kernel, float_compare
//   the micro-benchmark sequence
//   frame bookkeeping
//   the report
//   the spin thread
#include "platform/bench.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>

#include "game/game_queries.h"
#include "game/state_hash.h"
#include "platform/cpufreq.h"
#include "platform/font.h"
#include "platform/presenter.h"
#include "platform/raster.h"
#include "platform/raster_add.h"

// KERNEL_SEED restarts the xorshift state at each repetition; TILE_W by TILE_H is a strip of eight
// TILE_SIDE squares, 320 / 40, that k_blit picks from with call & 7.
enum : u32 {
  KERNEL_SEED = 0x01234567u,
  REPETITIONS = 3,
  LCG_MUL = 1664525u,
  LCG_ADD = 1013904223u,
  WARM_UP_STEPS = 10000,
  TILE_W = 320,
  TILE_H = 40,
  TILE_SIDE = 40,
  IMAGE_MIX = 0x9E3779B1u,
  SHAKE_FLASH = 0x202020u,
  PRESENT_OR_MASK = 0xFF000000u,
};
// warm_up spins at least this long, checking the clock once every WARM_UP_STEPS steps.
static const double WARM_UP_SECONDS = 0.4;
static const i32 PRESENT_SHAKE_X = 3, PRESENT_SHAKE_Y = -2;

// The test images: a 640x480 backdrop (also the second image of the
// glow/ring self-test), the RAM destination of the present, and the tile
// sheet of the blit.
static u32 bench_image[RASTER_PIXELS];
// As a present destination its rows are RASTER_W pixels apart, the stride time_present is given.
static u32 bench_ram[RASTER_PIXELS];
static u32 bench_tiles[TILE_W * TILE_H];
// What the present and backdrop kernels copy between.
static u32* bench_back;
// Kernels get only the xorshift state and the call index, so time_present leaves the destination,
// stride, shake and flash here for k_present to read.
static u32* present_dst;
static i32 present_stride;
static u32 present_flash;
static i32 present_shake_x, present_shake_y;

// ---------------------------------------------------------------------------
// Kernels

static u32 draw(u32* x) {
  // Shift-xor step: a nonzero state never becomes zero, so the nonzero seed keeps giving draws.
  u32 v = *x;
  v ^= v << 13;
  v ^= v >> 17;
  v ^= v << 5;
  *x = v;
  return v;
}
// The top 24 bits over 2^24 give a float in [0, 1): the largest draw, 0xFFFFFFFF, gives 16777215 /
// 16777216, which is below 1.
static f32 unit(u32* x) { return (f32)(draw(x) >> 8) * (1.0f / 16777216.0f); }
// A pick 0..n-1 from the top bits of a draw.
static u32 pick(u32* x, u32 n) { return (u32)(((u64)draw(x) * n) >> 32); }

// One stamp, small (radius 2..5) or large (4..23), centred in the box from
// (x0, y0) of w by h: the radius is drawn first, then the centre.
static void stamp_in_box(u32* x, int large, f32 x0, f32 y0, f32 w, f32 h) {
  // draw >> 30 keeps the top two bits, 0..3, so the small radius is 2..5; pick(x, 20) is 0..19, so
  // the large one is 4..23.
  i32 r = large ? (i32)pick(x, 20) + 4 : (i32)(draw(x) >> 30) + 2;
  // A comma between declarators is sequenced, so cx always takes the earlier draw and cy the later
  // one.
  f32 cx = x0 + w * unit(x), cy = y0 + h * unit(x);
  if (large)
    stamp(r, 0x37E0FF, cx, cy, 0.5f);
  else
    stamp(r, 0xFF8A3A, cx, cy, 0.6f);
}
// The plain kernels scatter over a 560x360 area, while the _cache ones keep to a 64x64 or 40x40
// box at (300, 200), so the pixels they touch stay in cache; the two sets are printed side by
// side.
static void k_stamp_small(u32* x, u32) { stamp_in_box(x, 0, 40, 80, 560, 360); }
static void k_stamp_large(u32* x, u32) { stamp_in_box(x, 1, 40, 80, 560, 360); }
static void k_stamp_small_cache(u32* x, u32) { stamp_in_box(x, 0, 300, 200, 64, 64); }
static void k_stamp_large_cache(u32* x, u32) { stamp_in_box(x, 1, 300, 200, 40, 40); }
static void k_shade(u32* x, u32) {
  i32 r = (i32)pick(x, 20) + 4;
  f32 cx = 40 + 560 * unit(x), cy = 80 + 360 * unit(x);
  shade(r, 0xFFFFFF, cx, cy, 0.8f);
}
static void k_glow(u32* x, u32) {
  f32 cx = 60 + 520 * unit(x), cy = 100 + 320 * unit(x);
  glow(0xFF3DF0, cx, cy, 30, 0.5f);
}
// The centre moves by under 2 pixels, so each call touches nearly the same pixels.
static void k_glow_cache(u32* x, u32) {
  f32 cx = 300 + 2 * unit(x), cy = 200 + 2 * unit(x);
  glow(0xFF3DF0, cx, cy, 30, 0.5f);
}
static void k_ring(u32* x, u32) {
  f32 cx = 100 + 440 * unit(x), cy = 140 + 240 * unit(x);
  // Radius 20..139 pixels.
  f32 r = 20 + (f32)pick(x, 120);
  ring(0xFFC23D, 7, cx, cy, r, 0.8f);
}
static void k_add_line(u32* x, u32) {
  f32 x0 = 640 * unit(x), y0 = 40 + 440 * unit(x);
  f32 x1 = 640 * unit(x), y1 = 40 + 440 * unit(x);
  add_line(0xFFE6A0, x0, y0, x1, y1, 0.8f);
}
static void k_add_px(u32* x, u32) {
  u32 v = draw(x);
  // x is v mod RASTER_W; y comes from the bits from 10 up, mod 440, plus 40, giving rows 40..479.
  add_px((i32)(v % RASTER_W), 40 + (i32)((v >> 10) % 440), 60, 90, 120);
}
static void k_add_px_cache(u32* x, u32) {
  u32 v = draw(x);
  // The low six bits give x 300..363 and bits 10..15 give y 200..263.
  add_px(300 + (i32)(v & 63), 200 + (i32)((v >> 10) & 63), 60, 90, 120);
}
static void k_text(u32*, u32 call) {
  // The state is unused: only the call index moves the text, down over 64 rows.
  draw_text_centered(&font_title, 320, 150 + (i32)(call & 63), "STRESS", 0xFFFFFF, 190);
}
static void k_round_rect(u32* x, u32) {
  // A 16x16 rectangle with its corner at x 0..599 and y 40..439.
  i32 rx = (i32)pick(x, 600);
  i32 ry = 40 + (i32)pick(x, 400);
  round_rect(rx, ry, 16, 16, 8, 0x37E0FF, 255);
}
static void k_blit(u32* x, u32 call) {
  // Each call copies TILE_SIDE x TILE_SIDE = 1600 pixels, the scale that time_kernel is given, so
  // its result is ns per pixel.
  i32 dx = (i32)pick(x, 600);
  i32 dy = (i32)pick(x, 440);
  blit(bench_tiles, TILE_W, TILE_SIDE * (i32)(call & 7), 0, TILE_SIDE, TILE_SIDE, dx, dy);
}
// A whole-frame copy of the test image into the back buffer per call; the scale of 1 makes the
// result ns per frame.
static void k_backdrop(u32*, u32) { std::memcpy(bench_back, bench_image, sizeof bench_image); }
static void k_present(u32*, u32) {
  present_rows(bench_back, present_dst, present_stride, 1, present_shake_x, present_shake_y, present_flash,
               PRESENT_OR_MASK);
}

// A fixed pattern of the low 24 bits of i * IMAGE_MIX in u32 arithmetic, so the top byte is always
// 0.
static void fill_test_image(u32* px, size_t n) {
  for (size_t i = 0; i < n; i++) px[i] = ((u32)i * IMAGE_MIX) & 0x00FFFFFFu;
}

// ---------------------------------------------------------------------------
// time_kernel, float_compare

// The micro-benchmarks time real work on the real clock, also when a test
// runs the loop on a clock of its own.
static u64 now_ns() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Only differences of these values are used, so the start of the monotonic clock does not
  // matter.
  return (u64)ts.tv_sec * 1000000000u + (u64)ts.tv_nsec;
}

double time_kernel(bench_kernel kernel, u32 n, u32* units_out, double scale) {
  double best = 0;
  for (u32 rep = 0; rep < REPETITIONS; rep++) {
    // The seed is reset per repetition, so all three repetitions draw the same parameters and time
    // the same work.
    u32 state = KERNEL_SEED;
    // Zeroed so that after the loop raster_ops counts only this repetition's operations, which are
    // the units when scale <= 0.
    raster_ops = 0;
    u64 t0 = now_ns();
    for (u32 i = 0; i < n; i++) kernel(&state, i);
    u64 t1 = now_ns();
    double units = scale > 0 ? (double)n * scale : (double)raster_ops;
    if (units_out) units_out[0] = (u32)(scale > 0 ? units : raster_ops);
    // No units (no calls, or calls that drew nothing) is no time per unit
    // rather than a division by zero.
    double per = units > 0 ? (double)(t1 - t0) / units : 0.0;
    // The minimum is kept: per-unit times of 5.1, 4.8 and 4.9 give 4.8. A repetition with no units
    // gives 0 and so becomes the minimum.
    if (rep == 0 || per < best) best = per;
  }
  return best;
}

int float_compare(const void* a, const void* b) {
  float x = *(const float*)a, y = *(const float*)b;
  // A pair with a NaN compares as equal, since both tests are false.
  return x < y ? -1 : x > y ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The micro-benchmark sequence

static const char* verdict(i32 failures) { return failures == 0 ? "ok" : "FAILED"; }

// Rounds of LCG steps until the governor has had time to raise the clock.
static void warm_up() {
  u64 start = now_ns();
  u32 x = 1;
  do {
    for (u32 i = 0; i < WARM_UP_STEPS; i++) x = x * LCG_MUL + LCG_ADD;
    // The empty asm takes x as an input, so the loop that computes it cannot be removed.
    __asm__ volatile("" : : "r"(x));
  } while ((double)(now_ns() - start) < WARM_UP_SECONDS * 1e9);
}

static void clear_back(u32* back) {
  std::memset(back, 0, sizeof(u32) * RASTER_PIXELS);
  // Kernels draw into the raster target, so this points them at back and starts them from a black
  // frame.
  raster_set_target(back);
}

// Per call in ms of a present into dst (stride in pixels), without and then
// with the shake and flash.
static void time_present(u32* dst, i32 stride, double* plain_ms, double* shaken_ms) {
  present_dst = dst;
  present_stride = stride;
  present_shake_x = present_shake_y = 0;
  present_flash = 0;
  *plain_ms = time_kernel(k_present, 50, nullptr, 1) / 1e6;
  present_shake_x = PRESENT_SHAKE_X;
  present_shake_y = PRESENT_SHAKE_Y;
  present_flash = SHAKE_FLASH;
  *shaken_ms = time_kernel(k_present, 50, nullptr, 1) / 1e6;
}

void bench_micro_benchmarks(u32* back, u32* fb_page, i32 fb_stride) {
  // Set first, because k_backdrop and k_present copy through bench_back.
  bench_back = back;
  warm_up();
  // Read after the warm-up, so it is the clock the primitive timings ran at; it goes on the
  // primitive line.
  int mhz_first = cpu_mhz();

  clear_back(back);
  u32 stamp_px = 0;
  // With scale 0, stamp_px gets the raster operations counted in the last repetition, printed as
  // the pixel count.
  double stamp_large = time_kernel(k_stamp_large, 4000, &stamp_px, 0);
  double stamp_small = time_kernel(k_stamp_small, 20000, nullptr, 0);
  double glow_full = time_kernel(k_glow, 200, nullptr, 0);
  i32 add_fail = sat_add8_selftest(1000000);
  std::printf("bench stamp %.2f ns/px (%u px)  float glow %.2f ns/box px  sat_add8 %s selftest %s\n", stamp_large,
              stamp_px, 4 * glow_full, "uqadd8", verdict(add_fail));

  double shade_t = time_kernel(k_shade, 4000, nullptr, 0);
  // The tile strip gets the test pattern before the blit, so it copies content rather than zeros.
  fill_test_image(bench_tiles, TILE_W * TILE_H);
  double blit_t = time_kernel(k_blit, 4000, nullptr, TILE_SIDE * TILE_SIDE);
  i32 sub_fail = sat_sub8_selftest(1000000);
  std::printf("bench shade %.2f ns/px  blit %.2f ns/px  sat_sub8 %s selftest %s\n", shade_t, blit_t, "uqsub8",
              verdict(sub_fail));

  clear_back(back);
  // Zeroed before glow_ring_selftest, which takes it as its second image.
  std::memset(bench_image, 0, sizeof bench_image);
  i32 rr_fail = round_rect_selftest();
  i32 gr_fail = glow_ring_selftest(back, bench_image, 3000);
  std::printf("bench kernels %s  round_rect sqrtf-vs-hypotf selftest %s  neon-vs-scalar glow/ring selftest %s\n",
              "neon", verdict(rr_fail), verdict(gr_fail));

  clear_back(back);
  double ring_t = time_kernel(k_ring, 2000, nullptr, 0);
  double line_t = time_kernel(k_add_line, 4000, nullptr, 0);
  double px_t = time_kernel(k_add_px, 200000, nullptr, 0);
  double text_t = time_kernel(k_text, 300, nullptr, 0);
  double rr_t = time_kernel(k_round_rect, 20000, nullptr, 0);
  std::printf("bench prim ns/op: stamp R2-5 %.2f  ring %.2f  add_line %.2f  add_px %.2f  text %.2f  round_rect "
              "%.2f/px  (%d MHz)\n",
              stamp_small, ring_t, line_t, px_t, text_t, 3 * rr_t, mhz_first);

  double c_small = time_kernel(k_stamp_small_cache, 20000, nullptr, 0);
  double c_large = time_kernel(k_stamp_large_cache, 4000, nullptr, 0);
  double c_px = time_kernel(k_add_px_cache, 200000, nullptr, 0);
  double c_glow = time_kernel(k_glow_cache, 200, nullptr, 0);
  std::printf("bench in-cache ns/op: stamp R2-5 %.2f  stamp R4-23 %.2f  add_px %.2f  glow %.2f/box px\n", c_small,
              c_large, c_px, 4 * c_glow);

  // The image gets the pattern again after the self-test zeroed it, and k_backdrop copies it.
  fill_test_image(bench_image, RASTER_PIXELS);
  double memcpy_ms = time_kernel(k_backdrop, 50, nullptr, 1) / 1e6;
  double ram_ms, ram_shaken_ms, fb_ms = 0, fb_shaken_ms = 0;
  time_present(bench_ram, RASTER_W, &ram_ms, &ram_shaken_ms);
  // Without a framebuffer page the two fb figures stay 0 in the printed line.
  if (fb_page) time_present(fb_page, fb_stride, &fb_ms, &fb_shaken_ms);
  // Read again after the memory timings, so the two clock readings show whether the clock moved
  // during the sequence.
  int mhz_second = cpu_mhz();
  std::printf("bench backdrop memcpy %.3f ms  present_rows to RAM %.3f ms (shake+flash %.3f)  to fb %.3f ms "
              "(shake+flash %.3f)  (%d MHz)\n",
              memcpy_ms, ram_ms, ram_shaken_ms, fb_ms, fb_shaken_ms, mhz_second);
  // Clears whatever bench_record held, so the report covers only the frames measured after the
  // sequence.
  bench_stats_reset(&bench_record);
}

// ---------------------------------------------------------------------------
// Frame bookkeeping

bench_stats bench_record;

void bench_stats_reset(bench_stats* s) {
  std::memset(s, 0, sizeof *s);
  // INT_MAX so that the first frame's mhz always replaces it.
  s->mhz_min = INT_MAX;
}

void bench_stats_add(bench_stats* s, u32 ops, float logic_ms, float render_ms, float present_ms, int mhz) {
  // Frames past BENCH_FRAMES are dropped whole, sums included, so every sum covers exactly the
  // stored frames.
  if (s->frames >= BENCH_FRAMES) return;
  s->logic_ms[s->frames] = logic_ms;
  s->render_ms[s->frames] = render_ms;
  s->frames++;
  if (ops > s->ops_max) s->ops_max = ops;
  s->ops_sum += ops;
  s->present_sum += present_ms;
  s->mhz_sum += mhz;
  // MHz x ms / 1000 is millions of cycles: 1500 MHz for 6 ms adds 9 Mcycles.
  s->mcycles_sum += (double)mhz * render_ms / 1000.0;
  if (mhz < s->mhz_min) s->mhz_min = mhz;
}

void bench_frame_end(u32 ops, float logic_ms, float render_ms, float present_ms) {
  bench_stats_add(&bench_record, ops, logic_ms, render_ms, present_ms, cpu_mhz());
}

// ---------------------------------------------------------------------------
// The report

// Appends to a bounded text; keeps the count of what fitted.
struct text_out {
  char* buf;
  // size is the buffer's capacity; len is the bytes written, not counting the terminator.
  size_t size, len;
};
__attribute__((format(printf, 2, 3))) static void put(text_out* t, const char* fmt, ...) {
  if (t->size == 0) return;
  va_list ap;
  va_start(ap, fmt);
  size_t room = t->size - t->len;
  int n = std::vsnprintf(t->buf + t->len, room, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // On truncation vsnprintf stops at room - 1 characters plus the terminator, so len stops there
  // too: size 10, len 6 and 8 characters give room 4, 3 characters written, len 9. Later calls
  // then have room 1 and write only the terminator.
  t->len += (size_t)n < room ? (size_t)n : room - 1;
}

// The three slowest frames (fewer when fewer were made), slowest first, the
// earlier frame first on a tie, and the frames strictly over the threshold.
static void slowest_line(text_out* t, const char* what, const float* ms, int n, const char* limit_text,
                         float limit) {
  enum { SHOWN = 3 };
  int top[SHOWN];
  int shown = 0;
  for (int i = 0; i < n; i++) {
    int at = shown;
    while (at > 0 && ms[i] > ms[top[at - 1]]) at--;
    if (at >= SHOWN) continue;
    int last = shown < SHOWN ? shown : SHOWN - 1;
    // A full list drops its last entry. Example, ms {5, 7, 6, 9}: the list grows to [0], [1, 0],
    // [1, 2, 0], then 9 goes in front, giving [3, 1, 2].
    for (int k = last; k > at; k--) top[k] = top[k - 1];
    top[at] = i;
    if (shown < SHOWN) shown++;
  }
  int over = 0;
  for (int i = 0; i < n; i++) over += ms[i] > limit;
  put(t, "bench %s slowest frames:", what);
  // Frame numbers are printed from 1.
  for (int k = 0; k < shown; k++) put(t, " %d (%.2f ms)", top[k] + 1, ms[top[k]]);
  put(t, "; frames over %s ms: %d\n", limit_text, over);
}

struct spread {
  double avg, max, p99;
};
static spread spread_of(const float* ms, int n) {
  // Static, so 600 floats stay off the stack and the caller's array is never reordered; each call
  // overwrites the last one's copy.
  static float sorted[BENCH_FRAMES];
  spread r = {0, 0, 0};
  if (n <= 0) return r;
  std::memcpy(sorted, ms, sizeof(float) * (size_t)n);
  std::qsort(sorted, (size_t)n, sizeof(float), float_compare);
  double sum = 0;
  for (int i = 0; i < n; i++) sum += sorted[i];
  // The p99 index is n x 0.99 rounded down: n = 10 gives 9.9, index 9, the largest value.
  int at = (int)((double)n * 0.99);
  if (at > n - 1) at = n - 1;
  r.avg = sum / n;
  r.max = sorted[n - 1];
  r.p99 = sorted[at];
  return r;
}

size_t bench_report_write(const bench_stats* s, const bench_report_extra* x, char* out, size_t size) {
  enum : u32 { OPS_BUDGET = 290000 };
  text_out t = {out, size, 0};
  // Emptied first, so with no frames the caller still gets an empty string.
  if (size) out[0] = 0;
  // frames is clamped to 0..BENCH_FRAMES before any array is read.
  int n = s->frames < 0 ? 0 : s->frames > BENCH_FRAMES ? BENCH_FRAMES : s->frames;
  // Returning here means every average below divides by a nonzero n.
  if (n == 0) return 0;
  slowest_line(&t, "logic", s->logic_ms, n, "2.0", 2.0f);
  slowest_line(&t, "render", s->render_ms, n, "9.0", 9.0f);
  spread render = spread_of(s->render_ms, n);
  double ops_avg = s->ops_sum / n;
  put(&t, "bench frames %d render avg %.2f max %.2f p99 %.2f ms ops avg %.0fk max %uk present avg %.2f ms\n", n,
      render.avg, render.max, render.p99, ops_avg / 1000.0, s->ops_max / 1000u, s->present_sum / n);
  // 1.0 ms is taken off the average render time before dividing: 7.0 ms over 300000 ops gives 6e6
  // / 300000 = 20 ns per op. With no ops the figure is 0.
  double ns_per_op = ops_avg > 0 ? (render.avg - 1.0) * 1e6 / ops_avg : 0.0;
  put(&t, "bench ns_per_op %.2f (render_ms - 1.0) / ops; OPS_BUDGET %u; %s\n", ns_per_op, (unsigned)OPS_BUDGET,
      x->drop_stats);
  spread logic = spread_of(s->logic_ms, n);
  put(&t, "bench logic avg %.3f max %.3f p99 %.3f ms (game_step + audio)\n", logic.avg, logic.max, logic.p99);
  put(&t, "bench state hash after %d ticks %016llx\n", n, (unsigned long long)x->state_hash);
  put(&t, "bench run hash %016llx\n", (unsigned long long)x->run_hash);
  // Average Mcycles per frame; at 1 GHz a million cycles take 1 ms, so the same number is printed
  // twice.
  double mcycles = s->mcycles_sum / n;
  put(&t, "bench cpu clock during frames avg %d MHz min %d MHz; render avg %.2f Mcycles (= %.2f ms at 1 GHz)\n",
      (int)(s->mhz_sum / n), s->mhz_min, mcycles, mcycles);
  put(&t, "%s", x->boost_line);
  return t.len;
}

// An empty saved value prints as "-".
static const char* or_dash(const char* v) { return v[0] ? v : "-"; }

void bench_boost_line(const cpufreq_state* cpu, int boost, char* out, size_t size) {
  if (cpu->policy_count == 0) {
    std::snprintf(out, size, "bench cpu boost %s: no cpufreq directory, the clock as found\n", boost ? "on" : "off");
    return;
  }
  if (!boost) {
    std::snprintf(out, size, "bench cpu boost off: governor %s, min %s (as found; --boost for CPU BOOST)\n",
                  or_dash(cpu->saved_governor[0]), or_dash(cpu->saved_min[0]));
    return;
  }
  // Only the first policy's flags are read, and a governor change is named ahead of a min change.
  u32 changed = (u32)cpu->changed[0];
  const char* what = (changed & CPUFREQ_CHANGED_GOVERNOR) ? "performance governor"
                     : (changed & CPUFREQ_CHANGED_MIN)    ? "min freq = max"
                                                          : "nothing changed";
  std::snprintf(out, size,
                "bench cpu boost on: %s for the run (governor at start %s, min %s), restored at exit; failures %d\n",
                what, or_dash(cpu->saved_governor[0]), or_dash(cpu->saved_min[0]), cpu->failure_count);
}

void bench_report(const game_state* g, const cpufreq_state* cpu, int boost) {
  char drops[160], boost_text[512];
  // Static, to keep 4 KB off the stack; a longer report is cut by put.
  static char text[4096];
  game_format_drop_stats(g, drops, sizeof drops);
  bench_boost_line(cpu, boost, boost_text, sizeof boost_text);
  bench_report_extra x = {drops, bench_state_hash(g), bench_run_hash(g), boost_text};
  bench_report_write(&bench_record, &x, text, sizeof text);
  std::fputs(text, stdout);
}

// ---------------------------------------------------------------------------
// The spin thread

static std::atomic<int> spin_flag{1};
static pthread_t spinner;
// 1 only after pthread_create succeeded, so a second start returns at once and a stop without a
// start does nothing.
static int spinning;

static void* spin_thread(void*) {
  u32 x = 1;
  // A relaxed load is enough: the loop only has to see the 0 at some point, and bench_spin_stop's
  // join waits until it has.
  while (spin_flag.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 100000; i++) x = x * LCG_MUL + LCG_ADD;
    // Keep the loop from being folded away.
    __asm__ volatile("" : : "r"(x));
  }
  return nullptr;
}

int bench_spin_start() {
  if (spinning) return 1;
  // Set back to 1, so a start after a stop does not see the cleared flag and end at once.
  spin_flag = 1;
  spinning = pthread_create(&spinner, nullptr, spin_thread, nullptr) == 0;
  return spinning;
}

void bench_spin_stop() {
  if (!spinning) return;
  // The flag is cleared before the join, because the thread only returns once it sees 0.
  spin_flag = 0;
  pthread_join(spinner, nullptr);
  spinning = 0;
}
