// Writes the seed corpora of the fuzz targets from the game's own writers:
// meta.txt texts of a few records, settings.rumble files of each level,
// settings.audio files of a few value sets and one of the older version, the
// first two as checksum inputs, status records as the audio helper sends
// them, the helper's input around its edges, debug keys of each kind; each
// real checkpoint of run_checkpoints.h as it is, with one field changed and
// with the values a restore once accepted that play then carried out of
// range, and last_run.rec files of real nights. Usage: fuzz_seeds OUT_DIR
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "audio/audio_settings.h"
#include "audio_helper/status_record.h"
#include "game/enemies.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/level_curve.h"
#include "game/motes.h"
#include "game/loadout.h"
#include "game/nights.h"
#include "game/pickups.h"
#include "platform/file_store.h"
#include "platform/rumble.h"
#include "progress/input_log.h"
#include "progress/meta_progress.h"
#include "progress/run_record.h"
#include "progress/run_save.h"
#include "tests/fuzz/run_checkpoints.h"

static int put(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f);
}

static std::string slurp(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string s;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

static std::string meta_text(const meta_progress& m) {
  static char buf[META_TEXT_CAP];
  u32 len = meta_compose(&m, buf, sizeof buf);
  return std::string(buf, len);
}

// A run_image patch of len bytes at the game_state offset field_at.
static std::string patch(size_t field_at, const void* bytes, uint32_t len) {
  uint32_t off = (uint32_t)(field_at - GAME_RUN_PART_AT);
  std::string s(1, (char)(len - 1));
  s += (char)off;
  s += (char)(off >> 8);
  s += (char)(off >> 16);
  s.append((const char*)bytes, len);
  return s;
}

// The run_image input that patches one scene field of checkpoint k.
static std::string patch_seed(uint32_t k, size_t field_at, const void* bytes, uint32_t len) {
  return std::string(1, (char)k) + patch(field_at, bytes, len);
}

// One ulp under the XP one level check takes at once from a level: the next
// thousand levels' XP.
static float xp_under_level_check_reach(uint32_t level) {
  return std::nextafter(xp_to_leave_levels(level, LEVELS_PER_TICK_MAX), 0.0f);
}

// The first checkpoint whose enemy slot is live, else 0.
static uint32_t checkpoint_with_enemy(const std::vector<std::string>& images, uint32_t slot) {
  static game_state g;
  for (uint32_t k = 0; k < images.size(); k++) {
    checkpoint_run_part(images[k], &g);
    const enemy_slot& e = g.enemy_slot[slot];
    if (e.type != 0 && !(e.flags & EF_DEAD) && e.hp > 0.0f) return k;
  }
  return 0;
}

// Values a restore once accepted that play then carried out of what it
// accepts: a hit flash of no whole ticks (4.13e-39 and 0.5 went below 0), a
// live enemy without life (its hits credited negative damage), and values at
// the edge of their bounds that play moves on: the clocks, a world point, a
// weapon's damage dealt, a cooldown timer as far below 0 as the run time
// allows, an enemy's velocity with a knock-back at their bounds; and the
// enemies of three kinds that play never makes, below.
static void edge_seeds(const std::string& out, const std::vector<std::string>& images) {
  const uint32_t k82 = checkpoint_with_enemy(images, 82), k5 = checkpoint_with_enemy(images, 5);
  const float denormal = 4.13e-39f, half = 0.5f, no_life = -1000.0f;
  put(out + "/run_image/hit_flash_denormal", patch_seed(k82, offsetof(game_state, enemy_slot[82].hit_flash), &denormal, 4));
  put(out + "/run_image/hit_flash_half", patch_seed(k5, offsetof(game_state, enemy_slot[5].hit_flash), &half, 4));
  put(out + "/run_image/enemy_without_life", patch_seed(k5, offsetof(game_state, enemy_slot[5].hp), &no_life, 4));
  const float t = 65535.99f, tl = 131071.98f, world = 33554432.0f, total = 1e18f;
  put(out + "/run_image/clocks_at_the_edge",
      patch_seed(1, offsetof(game_state, t), &t, 4) + patch(offsetof(game_state, tl), &tl, 4) +
          patch(offsetof(game_state, enemy_slot[5].t), &t, 4) + patch(offsetof(game_state, pickup[0].age), &t, 4));
  put(out + "/run_image/world_point_at_the_edge",
      patch_seed(k5, offsetof(game_state, enemy_slot[5].x), &world, 4) +
          patch(offsetof(game_state, pickup[0].x), &world, 4) + patch(offsetof(game_state, weapon_slot[0].total), &total, 4));
  const float cd = -(300.0f + 2.0f), run_t = 300.0f;
  put(out + "/run_image/cooldown_timer_at_the_clock",
      patch_seed(2, offsetof(game_state, t), &run_t, 4) + patch(offsetof(game_state, weapon_slot[0].cd), &cd, 4));
  const float v = 65536.0f, kb = 1024.0f, kb_t = 1.0f;
  put(out + "/run_image/enemy_speed_and_knock_back",
      patch_seed(k5, offsetof(game_state, enemy_slot[5].vx), &v, 4) + patch(offsetof(game_state, enemy_slot[5].kbx), &kb, 4) +
          patch(offsetof(game_state, enemy_slot[5].kb_t), &kb_t, 4));
  // Accepted once, then out of range after a tick or a few: a shot's push
  // strength of 16 (its hit pushed at 1,920 px/s), a slash living 5 s (its
  // life became an enemy's re-hit timer), a HOUND dashing along a direction
  // of length 2 at the largest speed, a RILL of a swarm flying at 40,000
  // px/s, a ring job of GNATs (they fly at the ring's centre), a rocket
  // falling at the speed bound for the longest life, and a GULLET fed at the
  // largest radius.
  const float push = 16.0f, life = 5.0f, dir = 2.0f, speed = 4096.0f, fast = 40000.0f, life_max = 16.0f;
  const uint32_t dash = 2, hound = 15, rill = 24, event = 8, gnat = 2, ring_job = 3, jobs = 1, fed = 2;
  put(out + "/run_image/shot_push_16",
      patch_seed(k5, offsetof(game_state, projectile[0].kb), &push, 4) + patch(offsetof(game_state, projectile[0].life), &life, 4));
  put(out + "/run_image/hound_dash_long_direction",
      patch_seed(k5, offsetof(game_state, enemy_slot[5].type), &hound, 4) +
          patch(offsetof(game_state, enemy_slot[5].state), &dash, 4) + patch(offsetof(game_state, enemy_slot[5].p0), &dir, 4) +
          patch(offsetof(game_state, enemy_slot[5].speed), &speed, 4));
  put(out + "/run_image/rill_swarm_fast",
      patch_seed(k5, offsetof(game_state, enemy_slot[5].type), &rill, 4) +
          patch(offsetof(game_state, enemy_slot[5].flags), &event, 4) + patch(offsetof(game_state, enemy_slot[5].p0), &fast, 4));
  put(out + "/run_image/ring_job_of_gnats",
      patch_seed(k5, offsetof(game_state, jobs), &jobs, 4) + patch(offsetof(game_state, night_job[0].kind), &ring_job, 4) +
          patch(offsetof(game_state, night_job[0].id), &gnat, 4));
  put(out + "/run_image/rocket_falling_long",
      patch_seed(k5, offsetof(game_state, projectile[0].vy), &speed, 4) + patch(offsetof(game_state, projectile[0].life), &life_max, 4));
  const float wide = 1000.0f;
  put(out + "/run_image/gullet_fed_wide",
      patch_seed(k5, offsetof(game_state, enemy_slot[5].r), &wide, 4) +
          patch(offsetof(game_state, enemy_ext[5].root.orch_phase), &fed, 4));
  // Accepted once, then out of range after 70..470 ticks: THE PALE STAG
  // without the boss flag beside the player (a hit's push lands in its
  // charge direction), a GULLET that has not grown, idle, at 800 px (it
  // feeds when an enemy falls near it, and grows past the radius bound), a
  // REVENANT of the smallest denormal life (it rises with half of it: 0).
  static game_state scene, stag_scene;
  checkpoint_run_part(images[k5], &scene);
  // On night 0 just before its boss, the player's shots push it within 42 ticks.
  const uint32_t k_stag = 3;
  checkpoint_run_part(images[k_stag], &stag_scene);
  const uint32_t stag_and_flags[2] = {EN_PALE_STAG, 0}, gullet_and_flags[2] = {EN_GULLET, 0}, revenant = EN_REVENANT,
                 idle[2] = {0, 0};
  const uint32_t record[2] = {scene.enemy_slot[5].serial, 6};
  const float beside[2] = {scene.x + 40.0f, scene.y}, still[2] = {0.0f, 0.0f}, tiny[2] = {1.4e-45f, 1.4e-45f};
  const float beside_stag[2] = {stag_scene.x + 40.0f, stag_scene.y};
  const float tough[2] = {1000.0f, 1000.0f};  // lives through the hits that push it, and the feeding
  const float gullet_r = 800.0f, pushed = 0.0f;
  put(out + "/run_image/pale_stag_without_boss_flag",
      patch_seed(k_stag, offsetof(game_state, enemy_slot[0].type), stag_and_flags, 8) +
          patch(offsetof(game_state, enemy_slot[0].state), &idle[0], 4) +
          patch(offsetof(game_state, enemy_slot[0].x), beside_stag, 8) +
          patch(offsetof(game_state, enemy_slot[0].kbx), still, 8) +
          patch(offsetof(game_state, enemy_slot[0].resist), &pushed, 4) +
          patch(offsetof(game_state, enemy_slot[0].hp), tough, 8));
  put(out + "/run_image/gullet_not_grown_wide",
      patch_seed(k5, offsetof(game_state, enemy_slot[5].type), gullet_and_flags, 8) +
          patch(offsetof(game_state, enemy_slot[5].x), beside, 8) +
          patch(offsetof(game_state, enemy_slot[5].r), &gullet_r, 4) + patch(offsetof(game_state, enemy_slot[5].hp), tough, 8) +
          patch(offsetof(game_state, enemy_ext[5].root.serial), record, 8) +
          patch(offsetof(game_state, enemy_ext[5].root.orch_grown), idle, 8) +
          patch(offsetof(game_state, enemy_ext[5].root.orch_phase), idle, 8));
  // Found by the sweep of every bounded float to its edges: a wave waiting
  // less than a tick goes below 0 at once, and a crossing whose direction is
  // a world point's size sets its KNOTs off the world.
  uint32_t k_wave = 0, wave = 0;
  for (uint32_t k = 0; k < images.size() && k_wave == 0; k++) {
    static game_state g;
    checkpoint_run_part(images[k], &g);
    for (uint32_t w = 0; w < sizeof g.fx_wave / sizeof g.fx_wave[0]; w++)
      if (g.fx_wave[w].dur > 0.0f && g.fx_wave[w].delay == 0.0f) {
        k_wave = k;
        wave = w;
        break;
      }
  }
  put(out + "/run_image/wave_delay_denormal",
      patch_seed(k_wave, offsetof(game_state, fx_wave[0].delay) + wave * sizeof(fx_wave), &tiny[0], 4));
  const uint32_t one_job = 1, crossing[4] = {EV_CROSSING, EN_KNOT, 9, 0}, side = 1;
  const float cross_at[4] = {scene.x + 352.0f, scene.y, 33554432.0f, 0.0f};
  put(out + "/run_image/crossing_world_direction",
      patch_seed(k5, offsetof(game_state, jobs), &one_job, 4) +
          patch(offsetof(game_state, night_job[0].kind), &crossing[0], 8) +
          patch(offsetof(game_state, night_job[0].count), &crossing[2], 8) +
          patch(offsetof(game_state, night_job[0].side), &side, 4) +
          patch(offsetof(game_state, night_job[0].start_x), &cross_at[0], 8) +
          patch(offsetof(game_state, night_job[0].aim_x), &cross_at[2], 8) +
          patch(offsetof(game_state, night_job[0].timer), &still[0], 4));
  // Found beside the code, on night 4 in its first seconds: the free slots'
  // records with the serials their next spawns get (a GULLET spawned there
  // takes one for its own, in phase 7), and a level one below the u32's end
  // with the XP for one more (the count wraps to 0).
  const uint32_t k_night4 = 12;
  static game_state night4;
  checkpoint_run_part(images[k_night4], &night4);
  std::string next_spawns(1, (char)k_night4);
  uint32_t serial = night4.en_serial, records = 0;
  const uint32_t stale_phase = 7;
  for (uint32_t i = 0; i < ENEMY_SLOTS && records < 4; i++) {
    if (night4.enemy_slot[i].type != 0) continue;
    const uint32_t record[2] = {++serial, i + 1};
    next_spawns += patch(offsetof(game_state, enemy_ext[0].root.serial) + i * sizeof(enemy_ext), record, 8) +
                   patch(offsetof(game_state, enemy_ext[0].root.orch_phase) + i * sizeof(enemy_ext), &stale_phase, 4);
    records++;
  }
  put(out + "/run_image/records_of_next_spawns", next_spawns);
  const uint32_t level_last = 0xFFFFFFFFu;
  const float xp_of_last = 16.0f * 4294967296.0f;
  put(out + "/run_image/level_wraps",
      patch_seed(k_night4, offsetof(game_state, level), &level_last, 4) + patch(offsetof(game_state, xp), &xp_of_last, 4));
  // Found beside the code after: a run at the level's bound with the XP for
  // 999 levels more takes them all in its first tick.
  const uint32_t level_bound = 1000000;
  const float xp_of_999 = xp_to_leave_levels(level_bound, LEVELS_PER_TICK_MAX - 1);
  put(out + "/run_image/level_bound_with_xp",
      patch_seed(k_night4, offsetof(game_state, level), &level_bound, 4) + patch(offsetof(game_state, xp), &xp_of_999, 4));
  // Found by sweeping the counters and two fields at once, each accepted and
  // carried out of the check within 60 ticks of play: pending levels at a
  // bound of their own with the XP for one more (and a fuzzed form at the
  // level's bound), a kill count at its end (the next kill wraps it, and the
  // overflow mote's bound with it), an overflow mote of every drop beside a
  // far mote it takes in within 60 ticks, the player two shifts of the origin
  // out beside a trail at the world's bound, and the XP a skip lifts past a
  // level check's reach on the level-up page.
  const uint32_t playing = RMODE_PLAYING, level_far = 50000, pending_far = 17000;
  const float xp_of_one = xp_to_next_level(level_far);
  put(out + "/run_image/levels_pending_with_xp",
      patch_seed(0, offsetof(game_state, rmode), &playing, 4) + patch(offsetof(game_state, level), &level_far, 4) +
          patch(offsetof(game_state, lv_pending), &pending_far, 4) + patch(offsetof(game_state, xp), &xp_of_one, 4));
  const uint32_t pending_at_bound = 16997;
  const float xp_under_reach = xp_under_level_check_reach(level_bound);
  put(out + "/run_image/levels_pending_at_the_level_bound",
      patch_seed(0, offsetof(game_state, rmode), &playing, 4) + patch(offsetof(game_state, level), &level_bound, 4) +
          patch(offsetof(game_state, lv_pending), &pending_at_bound, 4) +
          patch(offsetof(game_state, xp), &xp_under_reach, 4));
  const uint32_t kills_end = 0xFFFFFFFFu, overflow_value = 1000;
  put(out + "/run_image/kills_wrap", patch_seed(0, offsetof(game_state, kills), &kills_end, 4) +
                                         patch(offsetof(game_state, mote[MOTE_OVERFLOW].value), &overflow_value, 4));
  static game_state first;
  checkpoint_run_part(images[0], &first);
  const uint32_t all_drops = 100 * first.kills + 400, far_mote = 100;
  const uint32_t motes_then = first.motes_n + (first.mote[MOTE_SLOTS - 1].value == 0 ? 1 : 0);
  const float far_x = first.x + 2000.0f;
  put(out + "/run_image/overflow_mote_beside_a_far_mote",
      patch_seed(0, offsetof(game_state, mote[MOTE_OVERFLOW].value), &all_drops, 4) +
          patch(offsetof(game_state, mote[MOTE_SLOTS - 1].x), &far_x, 4) +
          patch(offsetof(game_state, mote[MOTE_SLOTS - 1].value), &far_mote, 4) +
          patch(offsetof(game_state, motes_n), &motes_then, 4));
  // Found in review: a mote is taken whole, and a million kills' drops in
  // the overflow mote at the player gave a level check far more than it
  // drains.
  const uint32_t serials_more = first.en_serial + 1000000, kills_more = first.kills + 1000000;
  const uint32_t drops_of_a_million = first.mote[MOTE_OVERFLOW].value + 100000000;
  const float at_player[2] = {first.x, first.y};
  put(out + "/run_image/motes_past_a_level_check",
      patch_seed(0, offsetof(game_state, en_serial), &serials_more, 4) +
          patch(offsetof(game_state, kills), &kills_more, 4) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].x), at_player, 8) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].value), &drops_of_a_million, 4));
  const float two_shifts_out = -8192.0f, world_edge[2] = {33554432.0f, 33554432.0f};
  std::string far_trail = patch_seed(0, offsetof(game_state, x), &two_shifts_out, 4);
  for (uint32_t i = 0; i < 12; i += 2) far_trail += patch(offsetof(game_state, trail_x[i]), world_edge, 8);
  put(out + "/run_image/player_two_shifts_out", far_trail);
  const uint32_t page = RMODE_LEVELUP, page_tick = 30, unlocked = 0, one = 1, level_50 = 50;
  const float xp_under_50 = xp_under_level_check_reach(level_50);
  put(out + "/run_image/skip_past_the_reach",
      patch_seed(0, offsetof(game_state, rmode), &page, 4) + patch(offsetof(game_state, rmode_tick), &page_tick, 4) +
          patch(offsetof(game_state, lock0), &unlocked, 4) + patch(offsetof(game_state, lv_pending), &one, 4) +
          patch(offsetof(game_state, skips), &one, 4) + patch(offsetof(game_state, level), &level_50, 4) +
          patch(offsetof(game_state, xp), &xp_under_50, 4));
  // Found in review: the lead's last tick a hit-stop tick, which opens the
  // page with the XP of the lead's start.
  const uint32_t lead = RMODE_LEVELUP_LEAD, lead_tick = 15, hit_stop = 1;
  put(out + "/run_image/lead_past_the_reach",
      patch_seed(0, offsetof(game_state, rmode), &lead, 4) + patch(offsetof(game_state, rmode_tick), &lead_tick, 4) +
          patch(offsetof(game_state, hitstop), &hit_stop, 4) + patch(offsetof(game_state, lv_pending), &one, 4) +
          patch(offsetof(game_state, skips), &one, 4) + patch(offsetof(game_state, level), &level_50, 4) +
          patch(offsetof(game_state, xp), &xp_under_50, 4));
  // Found by setting two integers at their edges at once: the level-up
  // page's clock at its top (the next tick wrapped it below the lock), motes
  // far off that a CROWN taken on the page makes worth more than a level
  // check drains, a skip beside motes that each fit alone, and the most XP a
  // check drains with a mote and a chest at the player (play's f32 sum
  // rounds up to the reach, and the chest's page holds the check back).
  // The target takes eight patches: neighbouring fields go in one.
  const uint32_t page_at_its_top[2] = {RMODE_LEVELUP, 0xFFFFFFFFu}, page_open[2] = {RMODE_LEVELUP, 30};
  const uint32_t level_2 = first.level > 2 ? first.level : 2;
  put(out + "/run_image/page_clock_at_its_top",
      patch_seed(0, offsetof(game_state, rmode), page_at_its_top, 8) + patch(offsetof(game_state, lock0), &one, 4) +
          patch(offsetof(game_state, lv_pending), &one, 4) + patch(offsetof(game_state, level), &level_2, 4));
  const uint32_t live = first.en_serial - first.kills;
  const uint32_t crown_level_kills[2] = {level_2, 75186}, crown_serials = 75186 + live, crown_motes = 7518940;
  const uint32_t pending_one_offer[2] = {1, 1}, first_offer[2] = {0, first.taken}, crown = IT_CROWN;
  const float far_off[2] = {first.x + 2000.0f, first.y};
  put(out + "/run_image/crown_beside_far_motes",
      patch_seed(0, offsetof(game_state, rmode), page_open, 8) +
          patch(offsetof(game_state, lv_pending), pending_one_offer, 8) +
          patch(offsetof(game_state, sel), first_offer, 8) + patch(offsetof(game_state, offers[0]), &crown, 4) +
          patch(offsetof(game_state, level), crown_level_kills, 8) +
          patch(offsetof(game_state, en_serial), &crown_serials, 4) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].x), far_off, 8) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].value), &crown_motes, 4));
  const uint32_t skip_level_kills[2] = {45000, first.kills + 716}, skip_serials = first.kills + 716 + live,
                 skip_motes = 71981;
  const float skip_xp = 727721536.0f;
  put(out + "/run_image/skip_beside_the_motes",
      patch_seed(0, offsetof(game_state, rmode), page_open, 8) + patch(offsetof(game_state, lv_pending), &one, 4) +
          patch(offsetof(game_state, skips), &one, 4) + patch(offsetof(game_state, level), skip_level_kills, 8) +
          patch(offsetof(game_state, xp), &skip_xp, 4) + patch(offsetof(game_state, en_serial), &skip_serials, 4) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].x), at_player, 8) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].value), &skip_motes, 4));
  const uint32_t mote_level_kills[2] = {70000, first.kills + 1}, mote_serials = first.en_serial + 1;
  const uint32_t a_boss_mote_flying[2] = {100, 1}, a_chest[2] = {PICKUP_CHEST, 0};
  const float xp_of_a_check = 1127792900.0f;
  put(out + "/run_image/xp_rounds_up_at_the_reach",
      patch_seed(0, offsetof(game_state, level), mote_level_kills, 8) +
          patch(offsetof(game_state, xp), &xp_of_a_check, 4) +
          patch(offsetof(game_state, en_serial), &mote_serials, 4) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].x), at_player, 8) +
          patch(offsetof(game_state, mote[MOTE_OVERFLOW].value), a_boss_mote_flying, 8) +
          patch(offsetof(game_state, pickup[0].kind), a_chest, 8) +
          patch(offsetof(game_state, pickup[0].x), at_player, 8));
  put(out + "/run_image/revenant_smallest_life",
      patch_seed(k5, offsetof(game_state, enemy_slot[5].type), &revenant, 4) +
          patch(offsetof(game_state, enemy_slot[5].state), &idle[0], 4) +
          patch(offsetof(game_state, enemy_slot[5].hp), tiny, 8));
}

// Every checkpoint as it is, and a few with one field at the edge of its
// range or beyond it (vy = FLT_MAX overflowed the player's position before
// the restore checked ranges).
static void checkpoint_seeds(const std::string& out) {
  std::vector<std::string> images;
  make_checkpoints(&images);
  for (uint32_t k = 0; k < images.size(); k++)
    put(out + "/run_image/checkpoint_" + std::to_string(k), std::string(1, (char)k));
  const float flt_max = FLT_MAX, edge_x = 4095.0f, far_cd = 4.5f, low_cd = -1.0f;
  const uint32_t pending = 2;
  put(out + "/run_image/vy_flt_max", patch_seed(0, offsetof(game_state, vy), &flt_max, 4));
  put(out + "/run_image/x_at_the_edge", patch_seed(3, offsetof(game_state, x), &edge_x, 4));
  put(out + "/run_image/cooldown_timer", patch_seed(2, offsetof(game_state, weapon_slot[0].cd), &far_cd, 4));
  put(out + "/run_image/cooldown_timer_low", patch_seed(5, offsetof(game_state, weapon_slot[0].cd), &low_cd, 4));
  put(out + "/run_image/levels_pending", patch_seed(4, offsetof(game_state, lv_pending), &pending, 4));
  // Several fields at once, so that inputs of a few patches are in reach
  // from the start.
  const float x = -4000.0f, vx = 120.0f, cd = 0.5f, enemy_vx = -300.0f;
  put(out + "/run_image/four_fields", patch_seed(9, offsetof(game_state, x), &x, 4) +
                                          patch(offsetof(game_state, vx), &vx, 4) +
                                          patch(offsetof(game_state, weapon_slot[0].cd), &cd, 4) +
                                          patch(offsetof(game_state, enemy_slot[0].vx), &enemy_vx, 4));
  edge_seeds(out, images);
}

// last_run.rec of nights played from a few points of their clocks: the
// start, THE WARDEN, a crossing, a boss, dawn and its ECLIPSE.
static int run_seeds(const std::string& out) {
  struct seed_run {
    uint32_t seed, light, mode, night;
    float tl;
    uint32_t god, ticks;
  } runs[] = {
      {0xC0FFEEu, 0, 0, 0, 0.0f, 0, 300},   {0x51DEu, 1, 1, 1, 295.0f, 1, 500}, {77u, 3, 1, 3, 445.0f, 1, 600},
      {0xFACEu, 0, 0, 4, 592.0f, 1, 600},   {31337u, 1, 0, 2, 885.0f, 1, 1400},
  };
  static game_state g;
  std::string scratch = out + "/scratch";
  int k = 0;
  for (const seed_run& r : runs) {
    game_init(&g, nullptr, START_NO_SAVE);
    g.start_flags |= START_ALL_NIGHTS;
    start_run_from_charsel(&g, r.seed, r.light, r.mode, r.night);
    g.god = r.god;
    g.tl = r.tl;
    g.t = r.mode ? r.tl / 2.0f : r.tl;
    g.xp = 60.0f;
    frame_info frame = {r.seed, 20240101};
    for (uint32_t t = 0; t < r.ticks; t++) {
      game_step(&g, &frame, checkpoint_keys(t));
      if (t == r.ticks / 2) record_resume_marker();  // as a continued run has
    }
    run_save_init(scratch.c_str());
    if (write_run_record(&g) != 0) return 1;
    std::string rec = slurp(scratch + "/last_run.rec");
    if (rec.empty()) return 1;
    put(out + "/run_record/night_" + std::to_string(k), rec);
    k++;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
    return 2;
  }
  std::string out = argv[1];
  for (const char* d : {"", "/meta_parse", "/checksum", "/rumble_settings", "/audio_settings", "/status_pipe",
                        "/helper_input", "/debug_query", "/scratch", "/run_image", "/run_record"})
    mkdir((out + d).c_str(), 0755);

  meta_progress recs[4];
  meta_defaults(&recs[0]);
  meta_defaults(&recs[1]);
  recs[1].meta_gold = 1234;
  recs[1].shop[0] = 2;
  recs[1].shop[14] = 1;
  recs[1].ach = 0x11;
  recs[1].ach_pin = 5;
  recs[1].enemy_slain = 0x6;
  recs[1].enemy_seen = 0x6;
  recs[1].enemy_seen_hi = 1;
  recs[1].standard_clears = 8;
  recs[1].meta_ng_plus = 2;
  recs[1].ng_cleared = 3;
  recs[1].best[0][0][0] = 912;
  recs[1].best[0][0][1] = 31;
  recs[1].best_night[1][1][0][0] = 455;
  recs[1].ach_orbs = 1;
  recs[1].serial = 13;
  recs[1].banked = 12;
  recs[1].pending = 1;
  recs[1].pending_serial = 13;
  recs[1].pending_gold = 250;
  std::memset(&recs[2], 0xFF, sizeof recs[2]);  // the longest text
  recs[2].ach_pin = 30;
  meta_defaults(&recs[3]);
  recs[3].banked = 0xFFFFFFFEu;
  recs[3].serial = 0xFFFFFFFFu;

  int n = 0;
  for (const meta_progress& m : recs) {
    std::string t = meta_text(m);
    put(out + "/meta_parse/writer_" + std::to_string(n), t);
    put(out + "/checksum/meta_" + std::to_string(n), std::string("\x00\x05\x01", 3) + t.substr(12));
    n++;
  }
  // The same text with CRLF line ends, as an editor on another system leaves it.
  std::string crlf;
  for (char c : meta_text(recs[1])) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  put(out + "/meta_parse/writer_crlf", crlf);

  // settings.rumble through its own writer, one file per level.
  std::string scratch = out + "/scratch";
  for (int level = 0; level < 3; level++) {
    rumble_settings_init(scratch.c_str(), 0);
    rumble_level_cycle(level - rumble_level());
    rumble_settings_leave();
    rumble_settings_save();
    std::string t = slurp(scratch + "/settings.rumble");
    if (t.empty()) {
      std::fprintf(stderr, "fuzz_seeds: settings.rumble was not written\n");
      return 1;
    }
    put(out + "/rumble_settings/writer_" + std::to_string(level), t);
    put(out + "/checksum/rumble_" + std::to_string(level), std::string("\x01\x03\x40", 3) + t.substr(19));
  }

  // settings.audio through its writer: the defaults, every value at its
  // lowest, every value at its highest; and a file of the older version.
  i32 sets[3][AUDIO_SETTING_COUNT];
  audio_settings_load(nullptr, 1);  // the defaults, reading nothing
  for (int i = 0; i < AUDIO_SETTING_COUNT; i++) {
    sets[0][i] = audio_setting(i);
    sets[1][i] = i == AS_BALANCE ? -100 : 0;
  }
  const i32 highest[AUDIO_SETTING_COUNT] = {100, 100, 100, 1, 2, 100, 100, 100, 3, 100, 100, 100, 100, 100,
                                            100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 1, 8};
  std::memcpy(sets[2], highest, sizeof highest);
  for (int k = 0; k < 3; k++) {
    char buf[AUDIO_SETTINGS_FILE_MAX];
    u32 len = audio_settings_compose(sets[k], buf, sizeof buf);
    std::string t(buf, len);
    put(out + "/audio_settings/writer_" + std::to_string(k), t);
  }
  std::string v1 = "KOLVARINE-AUDIO 1\n";
  const char* v1_keys[AUDIO_SETTING_COUNT_V1] = {"master", "music", "effects", "adaptive", "transition", "pause",
                                                 "choice", "stinger", "speaker", "width", "balance", "event0",
                                                 "event1", "event2", "event3", "event4", "event5", "event6",
                                                 "event7", "event8", "event9", "event10"};
  for (int i = 0; i < AUDIO_SETTING_COUNT_V1; i++) v1 += std::string(v1_keys[i]) + " " + std::to_string(sets[0][i]) + "\n";
  char v1buf[AUDIO_SETTINGS_FILE_MAX];
  std::memcpy(v1buf, v1.data(), v1.size());
  u32 v1len = checksum_append(v1buf, (u32)v1.size(), sizeof v1buf);
  put(out + "/audio_settings/version_1", std::string(v1buf, v1len));

  // The status pipe: pieces of whole records as the helper sends them,
  // playing and then failing, and a record split across two pieces.
  auto record = [](u32 stage, u32 queued, u32 code) {
    status_record r = {STATUS_MAGIC, stage, queued, code};
    return std::string((const char*)&r, sizeof r);
  };
  auto piece = [](const std::string& bytes, bool ends) {
    return std::string(1, (char)(bytes.size() | (ends ? 0x40 : 0))) + bytes;
  };
  std::string playing = record(STAGE_PLAYING, 0, 0) + record(STAGE_PLAYING, 3071, 0);
  put(out + "/status_pipe/playing", std::string(1, '\x10') + piece(playing, false) +
                                        piece(record(STAGE_PLAYING, 1024, 0), false) +
                                        piece(record(STAGE_SEND, 2048, 0xA0050008u), true));
  put(out + "/status_pipe/libraries", std::string(1, '\0') + piece(record(STAGE_LIBRARIES, 0, 0xFFFFFFFFu), true));
  std::string split = record(STAGE_PLAYING, 800, 0);
  put(out + "/status_pipe/split", std::string(1, '\x01') + piece(split.substr(0, 7), false) +
                                      piece(split.substr(7), false));

  // The helper's input: streams at and around the period's edges, the
  // launcher's numbers, library lists.
  auto stream_seed = [](size_t n, u8 fail) {
    std::string s(1, (char)(fail * 3));
    for (size_t i = 0; i < n; i++) s += (char)(i * 7 + 1);
    return s;
  };
  put(out + "/helper_input/stream_4100", stream_seed(4100, 80));
  put(out + "/helper_input/stream_4097", stream_seed(4097, 80));
  put(out + "/helper_input/stream_fail_1", stream_seed(9000, 1));
  put(out + "/helper_input/number", std::string("\x01-60"));
  put(out + "/helper_input/libdir", std::string("\x02/customer/lib:/config/lib::x"));

  // Debug keys: an f32 value, get (0) or set (1), the key.
  const struct {
    float value;
    char set;
    const char* key;
  } keys[] = {
      {0, 0, "en3_x"},       {0, 0, "en2_part7_hp"}, {0, 0, "mote400_value"}, {0, 0, "w5_cooldown"},
      {0, 0, "best1_0"},     {0, 0, "dn_newest_dx"}, {0, 0, "lattice"},       {0, 0, "boss_dist"},
      {0, 0, "rumble_level"}, {0, 0, "music"},       {0, 0, "gold"},          {0, 0, "ach_progress_v"},
      {1e10f, 1, "xp"},      {-1, 1, "level"},       {300, 1, "t"},           {5000, 1, "x"},
      {1, 1, "god"},         {9, 1, "chest_n"},      {2, 1, "cd"},            {-3, 1, "hface"},
  };
  int k = 0;
  for (const auto& d : keys) {
    std::string b(4, 0);
    std::memcpy(&b[0], &d.value, 4);
    b += d.set;
    b += d.key;
    put(out + "/debug_query/key_" + std::to_string(k++), b);
  }
  if (run_seeds(out) != 0) return 1;
  checkpoint_seeds(out);
  return 0;
}
