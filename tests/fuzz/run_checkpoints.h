// Real run.sav checkpoints for the run_image target and its seeds: nights 0,
// 2 and 4 played by a scripted player, each from the start of its clock and
// from later in it (its boss, dawn and the ECLIPSE), with the image the
// game's own writer builds at a few ticks of each. Deterministic, so the
// target and fuzz_seeds make the same list.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "progress/input_log.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"

// A player who moves, anchors, fires NOVAs and takes offers and chests.
inline uint32_t checkpoint_keys(uint32_t t) {
  static const uint32_t dirs[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN | KEY_BIT_LEFT, KEY_BIT_UP, KEY_BIT_LEFT | KEY_BIT_B};
  uint32_t down = dirs[(t / 17) % 4];
  uint32_t pressed = t % 7 == 3 ? (uint32_t)KEY_BIT_A : t % 29 == 11 ? (uint32_t)KEY_BIT_X : 0u;
  return key_word((key_mask)(down | pressed), (key_mask)pressed);
}

struct checkpoint_run {
  uint32_t seed, light, mode, night;
  float clock;  // where the night clock starts
  uint32_t at[3];  // ticks after which the image is taken; 0 ends the list
};

inline const checkpoint_run checkpoint_runs[] = {
    {0xC0FFEEu, 0, RUN_STANDARD, 0, 0.0f, {240, 900, 1500}},
    {0x51DEu, 2, RUN_QUICK, 0, 580.0f, {300, 900, 1500}},
    {31337u, 1, RUN_STANDARD, 2, 0.0f, {240, 900, 1500}},
    {9001u, 1, RUN_STANDARD, 2, 885.0f, {300, 900, 1500}},
    {0xFACEu, 3, RUN_QUICK, 4, 0.0f, {240, 900, 1500}},
    {77u, 0, RUN_STANDARD, 4, 592.0f, {300, 900, 1500}},
};

// Appends the run.sav bytes of each checkpoint of n runs to out. Uses the
// image buffer and the recorder; saving stays off.
inline void make_checkpoints_of(const checkpoint_run* runs, size_t n, std::vector<std::string>* out) {
  static game_state g;
  for (size_t i = 0; i < n; i++) {
    const checkpoint_run& r = runs[i];
    game_init(&g, nullptr, START_NO_SAVE);
    g.start_flags |= START_ALL_NIGHTS;
    start_run_from_charsel(&g, r.seed, r.light, r.mode, r.night);
    g.god = 1;  // the player lives to the later ticks; god is not saved
    g.tl = r.clock;
    g.t = r.mode == RUN_QUICK ? r.clock / 2.0f : r.clock;
    frame_info frame = {r.seed, 20240101};
    uint32_t t = 0;
    for (uint32_t at : r.at) {
      if (at == 0) break;
      for (; t < at; t++) game_step(&g, &frame, checkpoint_keys(t));
      run_save_init(nullptr);
      run_image_build(&g);
      run_image_seal();
      out->push_back(std::string((const char*)run_image_bytes(), run_save.size));
    }
  }
}

// Every checkpoint of the runs above.
inline void make_checkpoints(std::vector<std::string>* out) {
  make_checkpoints_of(checkpoint_runs, sizeof checkpoint_runs / sizeof checkpoint_runs[0], out);
}

// The scene part of a checkpoint's run into g; the rest of g stays.
inline void checkpoint_run_part(const std::string& image, game_state* g) {
  std::memcpy((unsigned char*)g + GAME_RUN_PART_AT, image.data() + RUN_HEADER_SIZE, RUN_SCENE_SIZE);
}

// The run of a checkpoint as its writer had it, on a copy of title (a record
// on the title screen, as CONTINUE finds it).
inline void checkpoint_scene(const std::string& image, const game_state* title, game_state* g) {
  run_save_header h;
  std::memcpy(&h, image.data(), sizeof h);
  std::memcpy(g, title, sizeof *g);
  checkpoint_run_part(image, g);
  g->stage = (h.sav_packed >> 8) & 0xFF;
  g->ng_plus = (h.sav_packed >> 16) & 0xFF;
  g->no_nova_clear = h.sav_packed >> 24;
  if (h.sav_version < 4) g->no_nova_clear = g->cleared != 0 && g->novas == 0;
}

// The run of g (a checkpoint's scene, changed) built into the image by the
// game's own writer with the checkpoint's input spans, and sealed.
inline void checkpoint_rewrite(const std::string& image, const game_state* g) {
  static input_span spans[INPUT_SPANS_MAX];
  run_save_header h;
  std::memcpy(&h, image.data(), sizeof h);
  const unsigned char* p = (const unsigned char*)image.data() + RUN_SPANS_AT;
  for (uint32_t i = 0; i < h.sav_rec_runs; i++, p += INPUT_SPAN_BYTES)
    spans[i] = input_span{(u16)(p[0] | p[1] << 8), (u16)(p[2] | p[3] << 8), (u16)(p[4] | p[5] << 8)};
  input_recorder_restore(g->seed, &g->snap, g->stage, g->ng_plus, spans, h.sav_rec_runs);
  run_save_init(nullptr);
  run_image_build(g);
  run_image_seal();
}

// The highest value of a u32 field of g the restore's scene check accepts,
// searched between from (accepted) and to, the rest of g as it is; the
// field is left at it. The check's bounds on one field are intervals.
inline uint32_t highest_accepted(game_state* g, uint32_t* field, uint32_t from, uint32_t to) {
  uint32_t in = from, out = to;
  *field = to;
  if (run_scene_check(g) == nullptr) return to;
  while (out - in > 1) {
    const uint32_t mid = in + (out - in) / 2;
    *field = mid;
    if (run_scene_check(g) == nullptr) in = mid;
    else out = mid;
  }
  *field = in;
  return in;
}

// The most XP the restore's scene check accepts on g, which it must accept
// with none; g->xp is left at it. Positive floats order as their bits do.
inline float most_xp_accepted(game_state* g) {
  const float inf = __builtin_inff();
  uint32_t in = 0, out;
  std::memcpy(&out, &inf, sizeof out);
  while (out - in > 1) {
    const uint32_t mid = in + (out - in) / 2;
    std::memcpy(&g->xp, &mid, sizeof mid);
    if (run_scene_check(g) == nullptr) in = mid;
    else out = mid;
  }
  std::memcpy(&g->xp, &in, sizeof in);
  return g->xp;
}
