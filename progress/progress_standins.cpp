#include "progress/progress_standins.h"

#include <cstring>

#include "game/game_state.h"

void run_image_build(const game_state*) {}
// Nothing is written yet; the requests are taken so they do not pile up.
void process_save_requests(game_state* g) { g->io_req = 0; }
void record_input(uint16_t, uint16_t) {}
void record_resume_marker() {}

uint32_t run_scene_layout() { return 0xBC36BF12u; }
uint32_t run_scene_size() { return 167024u; }



void meta_defaults(meta_progress* m) {
  std::memset(m, 0, sizeof *m);
  m->unlocks = 0x26FF0Fu;
  m->opt[OPT_DAMAGE_NUMBERS] = 1;
  m->opt[OPT_FLASHES] = 1;
  m->serial = 1;
}
// No files are read yet: a fresh record.
void meta_load(const char*, meta_progress* out) { meta_defaults(out); }

// Every power up has five ranks at a flat price per rank until the
// catalogue lands.
uint32_t powerup_price(const meta_progress* m, uint32_t i) {
  if (i > 17 || m->shop[i] >= 5) return 0;
  return 100u * (m->shop[i] + 1u);
}
uint32_t powerup_buy(meta_progress* m, uint32_t i) {
  uint32_t price = powerup_price(m, i);
  if (price == 0 || m->meta_gold < price) return 0;
  m->meta_gold -= price;
  m->meta_spent += price;
  m->shop[i] += 1;
  return 1;
}
void powerup_refund_all(meta_progress* m) {
  uint64_t gold = (uint64_t)m->meta_gold + m->meta_spent;
  m->meta_gold = gold > 999999u ? 999999u : (uint32_t)gold;
  m->meta_spent = 0;
  for (uint32_t& r : m->shop) r = 0;
}
void meta_bank_run(meta_progress* m, uint32_t serial, uint32_t gold) {
  if (m->banked >= serial) return;
  uint64_t sum = (uint64_t)m->meta_gold + gold;
  m->meta_gold = sum > 999999u ? 999999u : (uint32_t)sum;
  m->banked = serial;
  if (m->pending && m->pending_serial <= serial) {
    m->pending = 0;
    m->pending_serial = 0;
    m->pending_gold = 0;
  }
  if (m->serial <= m->banked) m->serial = m->banked + 1;
}
uint32_t nights_cleared_mask(const meta_progress* m) {
  uint32_t mask;
  if (m->meta_ng_plus > 0) {
    mask = m->ng_cleared & 31u;
  } else {
    mask = m->ng_cleared | (m->standard_clears & 0x18u) | ((m->ach >> 4) & 1u) | (((m->ach >> 24) & 1u) << 1) |
           (((m->ach >> 26) & 1u) << 2);
  }
  return mask & 31u;
}
uint32_t new_game_plus_ready(const meta_progress* m) {
  return m->meta_ng_plus <= 98 && nights_cleared_mask(m) == 31u ? 1u : 0u;
}

// Banks the run's gold once; no achievements are tested yet.
void meta_commit_run(meta_progress* m, const game_state* g, uint32_t* new_bits, uint32_t* reward_gold) {
  *new_bits = 0;
  *reward_gold = 0;
  meta_bank_run(m, g->snap.snap_serial, g->gold);
}
uint32_t achievement_pick_shown(const meta_progress*, const game_state*, uint32_t[3], uint32_t[3], uint32_t[3]) {
  return 0;
}

void run_save_init(const char*) {}
void load_suspended_run(game_state*, const char*) {}
// No run image is kept yet, so there is never a run to continue.
int run_image_restore(game_state*) { return -1; }

void input_recorder_start(uint32_t, const run_snapshot*, uint32_t, uint32_t) {}
