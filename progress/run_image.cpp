/*
 * Turns the live run into run.sav bytes and back, all in the static image buffer shared with
 * run_save's present, sealed and size fields. run_image_build writes the header, scene and spans;
 * run_image_seal then hashes the bytes after the header, and after that the header itself.
 * run_image_check validates whatever the buffer holds. run_image_restore seals if needed, checks,
 * rebuilds the scene in a scratch record and copies it into the live game only when every test
 * passes.
 */
#include "progress/run_image.h"

#include <bit>
#include <cstring>

#include "platform/build_number.h"
#include "platform/file_store.h"
#include "progress/input_log.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"

static_assert(std::endian::native == std::endian::little, "the scene is copied to the file as it lies in memory");

static const u8 run_magic[8] = {'K', 'V', 'R', 'U', 'N', '0', '0', '1'};

enum : u32 {
  // sav_packed holds the run mode in byte 0, the night in byte 1, NEW GAME + in byte 2 and, in
  // format 4 only, the no-NOVA clear flag in byte 3.
  PACK_BYTE = 0xFF, PACK_NIGHT_SHIFT = 8, PACK_NG_SHIFT = 16, PACK_NO_NOVA_SHIFT = 24,
  NG_PLUS_MAX = 99, NIGHTS = 5,
};

// The largest f32 below 2^32, where the elapsed ms stop.
static const f32 ELAPSED_MS_MAX = 4294967040.0f;

// Limit + 1: a file one byte too long is read far enough to be refused.
static u8 image[RUN_IMAGE_CAP + 1];

u32 run_scene_size() { return RUN_SCENE_SIZE; }
u32 run_scene_layout() { return RUN_SCENE_LAYOUT; }
u8* run_image_bytes() { return image; }

u32 run_elapsed_ms(f32 t) {
  f32 ms = t * 1000.0f;
  // Negative and NaN t both fail this test and give 0.
  if (!(ms > 0.0f)) return 0;
  return ms < ELAPSED_MS_MAX ? (u32)ms : (u32)ELAPSED_MS_MAX;
}

static unsigned char* run_part(game_state* g) { return (unsigned char*)g + GAME_RUN_PART_AT; }
static const unsigned char* run_part(const game_state* g) { return (const unsigned char*)g + GAME_RUN_PART_AT; }

// What no_nova_clear holds when nothing set it apart: a clear without a NOVA.
static u32 usual_no_nova_clear(const game_state* g) { return (g->cleared != 0 && g->novas == 0) ? 1u : 0u; }

// Picks the lowest format that can hold the run: night 2 without NEW GAME + and with the usual
// no-NOVA value gives 2, while any NEW GAME + level gives 3.
static u32 run_format(const game_state* g) {
  if (g->no_nova_clear != usual_no_nova_clear(g)) return 4;
  if (g->ng_plus != 0) return 3;
  if (g->stage != 0) return 2;
  return 1;
}

static void put_u16(u8* p, u16 v) {
  p[0] = (u8)v;
  p[1] = (u8)(v >> 8);
}
static u16 get_u16(const u8* p) { return (u16)(p[0] | p[1] << 8); }

void run_image_build(const game_state* g) {
  const input_recorder* rec = input_recorder_get();
  u32 n = rec->count;

  run_save_header h;
  // Zeroing leaves both hashes and any padding at 0 until sealing.
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.sav_magic, run_magic, sizeof run_magic);
  h.sav_version = run_format(g);
  h.sav_layout = RUN_SCENE_LAYOUT;
  h.sav_build = BUILD_NUMBER;
  h.sav_serial = g->snap.snap_serial;
  h.sav_scene_size = RUN_SCENE_SIZE;
  h.sav_rec_runs = n;
  h.sav_t_ms = run_elapsed_ms(g->t);
  h.sav_level = g->level;
  h.sav_kills = g->kills;
  h.sav_orb = g->orb;
  h.sav_packed = (g->run_mode & PACK_BYTE) | (g->stage & PACK_BYTE) << PACK_NIGHT_SHIFT |
                 (g->ng_plus & PACK_BYTE) << PACK_NG_SHIFT;
  // Below format 4 the top byte stays 0, which run_image_check requires of format 3.
  if (h.sav_version == 4) h.sav_packed |= (g->no_nova_clear & PACK_BYTE) << PACK_NO_NOVA_SHIFT;
  h.sav_gold = g->gold;
  std::memcpy(image, &h, RUN_HEADER_SIZE);

  std::memcpy(image + RUN_HEADER_SIZE, run_part(g), RUN_SCENE_SIZE);
  u8* p = image + RUN_SPANS_AT;
  for (u32 i = 0; i < n; i++, p += INPUT_SPAN_BYTES) {
    put_u16(p, rec->spans[i].ticks);
    put_u16(p + 2, rec->spans[i].held);
    put_u16(p + 4, rec->spans[i].pressed);
  }
  // Example: 10 spans give 167,092 + 60 = 167,152 bytes.
  run_save.size = RUN_SPANS_AT + INPUT_SPAN_BYTES * n;
  run_save.present = 1;
  run_save.sealed = 0;
  run_save.image_file = RUN_SAV;
}

static u64 scene_hash(u32 size) { return fnv1a64(FNV1A64_BASIS, image + RUN_HEADER_SIZE, size - RUN_HEADER_SIZE); }

void run_image_seal() {
  run_save_header* h = (run_save_header*)image;
  u64 scene = scene_hash(run_save.size);
  h->sav_scene_hash[0] = (u32)scene;
  h->sav_scene_hash[1] = (u32)(scene >> 32);
  // Hashed after the scene hash is stored, since bytes 56..63 lie inside the 64 hashed bytes.
  h->sav_head_hash = fnv1a32(image, RUN_HEAD_HASHED);
  run_save.sealed = 1;
}

int run_image_check(u32 size, run_save_header* out) {
  // out is filled even when the size is then refused; the buffer always holds more than 68 bytes.
  std::memcpy(out, image, RUN_HEADER_SIZE);
  if (size < RUN_HEADER_SIZE || size > RUN_IMAGE_CAP) return RUN_IMAGE_DAMAGED;
  if (std::memcmp(out->sav_magic, run_magic, sizeof run_magic) != 0) return RUN_IMAGE_DAMAGED;
  if (fnv1a32(image, RUN_HEAD_HASHED) != out->sav_head_hash) return RUN_IMAGE_DAMAGED;

  u32 format = out->sav_version;
  u32 ng = (out->sav_packed >> PACK_NG_SHIFT) & PACK_BYTE, top = out->sav_packed >> PACK_NO_NOVA_SHIFT;
  if (format < 1 || format > RUN_FORMAT_MAX) return RUN_IMAGE_DAMAGED;
  if (format >= 3 && ng > NG_PLUS_MAX) return RUN_IMAGE_DAMAGED;
  if ((format == 3 && top != 0) || (format == 4 && top > 1)) return RUN_IMAGE_DAMAGED;

  // Reached only by a header whose hash matches, so a mismatch here means another layout rather
  // than damage.
  if (out->sav_layout != RUN_SCENE_LAYOUT || out->sav_scene_size != RUN_SCENE_SIZE) return RUN_IMAGE_OLDER;

  u32 n = out->sav_rec_runs;
  // The size must match the span count exactly: 3 spans need 167,110 bytes.
  if (n > INPUT_SPANS_MAX || size != RUN_SPANS_AT + INPUT_SPAN_BYTES * n) return RUN_IMAGE_DAMAGED;
  u64 scene = scene_hash(size);
  if (out->sav_scene_hash[0] != (u32)scene || out->sav_scene_hash[1] != (u32)(scene >> 32)) return RUN_IMAGE_DAMAGED;
  return RUN_IMAGE_VALID;
}

// The header repeats a few values of the scene; a file whose two copies
// disagree was not written by the game.
static const char* header_disagrees(const run_save_header* h, const game_state* s) {
  if (h->sav_serial != s->snap.snap_serial) return "header serial";
  if (h->sav_level != s->level || h->sav_kills != s->kills || h->sav_gold != s->gold) return "header counts";
  if (h->sav_orb != s->orb || (h->sav_packed & PACK_BYTE) != s->run_mode) return "header light or duration";
  if (h->sav_t_ms != run_elapsed_ms(s->t)) return "header time";
  return nullptr;
}

// Span ticks are 1..65535; bit 15 appears only in the resume marker.
static const char* spans_bad(const input_span* spans, u32 n) {
  for (u32 i = 0; i < n; i++) {
    const input_span& s = spans[i];
    if (s.ticks == 0) return "input span of no ticks";
    if (((s.held | s.pressed) & INPUT_MARKER_BIT) && !input_span_is_marker(s)) return "input span";
  }
  return nullptr;
}

int run_image_restore(game_state* g) {
  if (!run_save.present) return -1;
  // A freshly built image is unsealed; sealing here lets it pass the hash checks.
  if (!run_save.sealed) run_image_seal();
  run_save_header h;
  if (run_image_check(run_save.size, &h) != RUN_IMAGE_VALID) return -1;

  // Checked in a scratch record first: a refused scene never reaches the
  // live one, whose title goes on being drawn.
  static game_state scratch;
  static input_span spans[INPUT_SPANS_MAX];
  std::memcpy(run_part(&scratch), image + RUN_HEADER_SIZE, RUN_SCENE_SIZE);
  u32 n = h.sav_rec_runs;
  const u8* p = image + RUN_SPANS_AT;
  for (u32 i = 0; i < n; i++, p += INPUT_SPAN_BYTES) spans[i] = input_span{get_u16(p), get_u16(p + 2), get_u16(p + 4)};

  // The first failing test names the reason handed to run_save_image_damaged.
  const char* bad = header_disagrees(&h, &scratch);
  if (!bad) bad = run_scene_check(&scratch);
  if (!bad) bad = spans_bad(spans, n);
  if (bad) {
    run_save_image_damaged(g, bad);
    return -1;
  }

  // Only from here on does the live game change.
  std::memcpy(run_part(g), run_part(&scratch), RUN_SCENE_SIZE);
  u32 format = h.sav_version;
  u32 night = (h.sav_packed >> PACK_NIGHT_SHIFT) & PACK_BYTE;
  // A night byte of 5 or more restores night 0 rather than failing.
  g->stage = night < NIGHTS ? night : 0;
  // Format 1 and 2 images carry no NEW GAME + byte, so they restore level 0.
  g->ng_plus = format >= 3 ? (h.sav_packed >> PACK_NG_SHIFT) & PACK_BYTE : 0;
  // Below format 4 the flag is re-derived from g's cleared and novas after the scene copy.
  g->no_nova_clear = format == 4 ? h.sav_packed >> PACK_NO_NOVA_SHIFT : usual_no_nova_clear(g);
  g->ach_from_results = 0;
  input_recorder_restore(g->seed, &g->snap, g->stage, g->ng_plus, spans, n);
  return 0;
}
