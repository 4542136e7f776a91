// The game record's one instance, its random streams, screen model and the
// table that names its scalar fields.
#include "game/game_state.h"

#include <cstring>

game_state game_record;

// All four streams are derived from the seed alone, so equal seeds give equal streams. Each stream
// mixes the seed in a different way.
void game_seed_streams(game_state* g, u32 seed) {
  // A zero state would make xorshift emit zeros for ever.
  if (seed == 0) seed = 0x9E3779B9u;
  // The adjusted seed is stored, so a requested seed of 0 reads back as the fallback value.
  g->seed = seed;
  g->run_rng = seed ^ 0xA5A5A5A5u;
  // The xor is zero only when the seed equals the xor constant, and that case gets the same
  // fallback.
  if (g->run_rng == 0) g->run_rng = 0x9E3779B9u;
  // The check above has already made the seed nonzero, so spawn_rng can use it as it is.
  g->spawn_rng = seed;
  // The OR with 1 makes dn_rng odd, so it can never be zero.
  g->dn_rng = (seed ^ 0x5BD1E995u) | 1u;
}

// Names sit at the indices game_mode_index returns: 0 TITLE, 1 PLAYING, 2 PAUSED, 3 READY, 4 to 8
// the rmode range, and 9 onward the screens, with OPTIONS at 12 serving the options overlay.
const char* const game_mode_names[GAME_MODE_COUNT] = {
    "TITLE", "PLAYING", "PAUSED", "READY", "LEVELUP_LEAD", "LEVELUP", "DYING", "RESULTS",
    "CHEST", "CHARSEL", "SHOP", "COLLECTION", "OPTIONS", "NIGHTS", "ACHIEVEMENTS",
};

// Screen is checked first, then overlay, then rmode. The title screen and the screens from CHARSEL
// to ACHIEVEMENTS win over any overlay, and the options overlay wins over PAUSED and READY.
u32 game_mode_index(const game_state* g) {
  if (g->screen == SCREEN_TITLE) return 0;
  // Indices from 9 follow the screen enumerators counted from SCREEN_CHARSEL, so those enumerators
  // must stay in the same order as the names.
  if (g->screen >= SCREEN_CHARSEL && g->screen <= SCREEN_ACHIEVEMENTS) return 9 + (g->screen - SCREEN_CHARSEL);
  if (g->overlay == OVERLAY_OPTIONS) return 12;
  if (g->overlay == OVERLAY_PAUSED) return 2;
  if (g->overlay == OVERLAY_READY) return 3;
  // An rmode outside the known modes reads as PLAYING.
  if (g->rmode >= RMODE_LEVELUP_LEAD && g->rmode <= RMODE_CHEST) return g->rmode + 3;
  return 1;
}

// Rows in table order: key name, member, type letter. Lookups walk it in
// order and the first match wins (chests_dropped is listed twice; hp_base
// names the word of hp_max).
#define GAME_FIELDS(X) \
  X(run_tick, run_tick, u) \
  X(tick, tick, u) \
  X(mode_tick, mode_tick, u) \
  X(overlay, overlay, u) \
  X(overlay_tick, overlay_tick, u) \
  X(perf, perf, u) \
  X(title_sel, title_sel, i) \
  X(pause_sel, pause_sel, i) \
  X(menu_hold, menu_hold, i) \
  X(menu_ign, menu_ign, u) \
  X(ready_next, ready_next, u) \
  X(ready_sus, ready_sus, u) \
  X(abandon_ask, abandon_ask, u) \
  X(stress, stress, u) \
  X(rmode, rmode, u) \
  X(rmode_tick, rmode_tick, u) \
  X(t, t, f) \
  X(tl, tl, f) \
  X(x, x, f) \
  X(y, y, f) \
  X(vx, vx, f) \
  X(vy, vy, f) \
  X(face_x, face_x, f) \
  X(face_y, face_y, f) \
  X(hface, hface, i) \
  X(anchor, anchor, u) \
  X(hp, hp, f) \
  X(hp_max, hp_max, f) \
  X(level, level, u) \
  X(kills, kills, u) \
  X(gold, gold, u) \
  X(charges, charges, i) \
  X(meter, meter, i) \
  X(nova_buf, nova_buf, i) \
  X(origin_x, origin_x, i) \
  X(origin_y, origin_y, i) \
  X(cam_x, cam_x, i) \
  X(cam_y, cam_y, i) \
  X(rebases, rebases, u) \
  X(scroll0_x, scroll0_x, f) \
  X(scroll1_x, scroll1_x, f) \
  X(scroll2_x, scroll2_x, f) \
  X(scroll0_y, scroll0_y, f) \
  X(scroll1_y, scroll1_y, f) \
  X(scroll2_y, scroll2_y, f) \
  X(parts, parts, i) \
  X(xp, xp, f) \
  X(xp_disp, xp_disp, f) \
  X(seed, seed, u) \
  X(title_gen, title_gen, u) \
  X(pause_gen, pause_gen, u) \
  X(page_gen, page_gen, u) \
  X(tsh_serial, tsh_serial, u) \
  X(invuln, invuln, f) \
  X(contact_imm, contact_imm, f) \
  X(alive, alive, u) \
  X(en_max, en_max, u) \
  X(en_spawned, en_spawned, u) \
  X(en_serial, en_serial, u) \
  X(relocations, relocations, u) \
  X(proj_drops, proj_drops, u) \
  X(ring_drops, ring_drops, u) \
  X(motes_n, motes_n, u) \
  X(collects, collects, u) \
  X(lv_pending, lv_pending, u) \
  X(offer_n, offer_n, u) \
  X(sel, sel, u) \
  X(hitstop, hitstop, u) \
  X(novas, novas, u) \
  X(megas, megas, u) \
  X(fizzles, fizzles, u) \
  X(end_cause, end_cause, u) \
  X(t_end, t_end, f) \
  X(spawn_debt, spawn_debt, u) \
  X(dir_timer, dir_timer, f) \
  X(trauma, trauma, f) \
  X(flash_left, flash_left, u) \
  X(hurt_tint, hurt_tint, u) \
  X(warp_t, warp_t, f) \
  X(might, might, f) \
  X(cooldown, cooldown, f) \
  X(magnet, magnet, f) \
  X(rerolls, rerolls, u) \
  X(taken, taken, u) \
  X(skips, skips, u) \
  X(banishes, banishes, u) \
  X(banished, banished, u) \
  X(banish_mode, banish_mode, u) \
  X(rerolled, rerolled, u) \
  X(skipped, skipped, u) \
  X(banished_n, banished_n, u) \
  X(lock0, lock0, u) \
  X(build_view, build_view, u) \
  X(tips, tips, u) \
  X(evo_ready, evo_ready, u) \
  X(evo_flash0, evo_flash[0], u) \
  X(regen, regen, f) \
  X(armor, armor, f) \
  X(move, move, f) \
  X(area, area, f) \
  X(pspeed, pspeed, f) \
  X(duration, duration, f) \
  X(amount, amount, i) \
  X(luck, luck, f) \
  X(growth, growth, f) \
  X(pool, snap.pool, u) \
  X(backdrop, backdrop, u) \
  X(stasis, stasis, f) \
  X(ev_next, ev_next, u) \
  X(ev_ann, ev_ann, u) \
  X(jobs, jobs, u) \
  X(lantern_t, lantern_t, f) \
  X(elites_spawned, elites_spawned, u) \
  X(elite_kills, elite_kills, u) \
  X(lanterns_broken, lanterns_broken, u) \
  X(evicted, evicted, u) \
  X(blasts, blasts, u) \
  X(blasts_hostile, blasts_hostile, u) \
  X(pickup_drops, pickup_drops, u) \
  X(chests_dropped, chests_dropped, u) \
  X(chests_opened, chests_opened, u) \
  X(evolutions, evolutions, u) \
  X(chest_n, chest_n, u) \
  X(chest_gold, chest_gold, u) \
  X(chest_skip, chest_skip, u) \
  X(auto_nova, snap.auto_nova, u) \
  X(greed, greed, f) \
  X(coins_rolled, coins_rolled, u) \
  X(pouches_rolled, pouches_rolled, u) \
  X(dawn, dawn, u) \
  X(cleared, cleared, u) \
  X(died, died, u) \
  X(dawn_t, dawn_t, f) \
  X(eclipses_spawned, eclipses_spawned, u) \
  X(eclipses, eclipses, u) \
  X(boss_kills, boss_kills, u) \
  X(warden_kills, warden_kills, u) \
  X(king_kills, king_kills, u) \
  X(eclipse_kills, eclipse_kills, u) \
  X(dawn_kills, dawn_kills, u) \
  X(nova_auto, nova_auto, u) \
  X(bosses_spawned, bosses_spawned, u) \
  X(slams, slams, u) \
  X(volleys, volleys, u) \
  X(summons, summons, u) \
  X(ember_drops, ember_drops, u) \
  X(ember_hits, ember_hits, u) \
  X(strike_drops, strike_drops, u) \
  X(trauma_tick, trauma_tick, f) \
  X(minor_qn, minor_qn, u) \
  X(chests_dropped, chests_dropped, u) \
  X(dn_head, dn_head, u) \
  X(dn_new, dn_new, u) \
  X(dn_plain, dn_plain, u) \
  X(dn_tick, dn_tick, u) \
  X(dn_merged, dn_merged, u) \
  X(meta_gold, meta.meta_gold, u) \
  X(meta_spent, meta.meta_spent, u) \
  X(unlocks, meta.unlocks, u) \
  X(ach, meta.ach, u) \
  X(enemy_seen, meta.enemy_seen, u) \
  X(enemy_slain, meta.enemy_slain, u) \
  X(enemy_seen_hi, meta.enemy_seen_hi, u) \
  X(enemy_slain_hi, meta.enemy_slain_hi, u) \
  X(standard_clears, meta.standard_clears, u) \
  X(restored_chapters, meta.restored_chapters, u) \
  X(coll_tab, coll_tab, u) \
  X(enemy_sel, enemy_sel, i) \
  X(found, meta.found, u) \
  X(life_kills, meta.life_kills, u) \
  X(best_t, meta.best_t, u) \
  X(best_lv, meta.best_lv, u) \
  X(runs, meta.runs, u) \
  X(clears, meta.clears, u) \
  X(meta_tips, meta.meta_tips, u) \
  X(serial, meta.serial, u) \
  X(banked, meta.banked, u) \
  X(pending, meta.pending, u) \
  X(pending_serial, meta.pending_serial, u) \
  X(pending_gold, meta.pending_gold, u) \
  X(meta_dirty, meta_dirty, u) \
  X(io_req, io_req, u) \
  X(save_failed, save_failed, u) \
  X(sav_state, sav_state, u) \
  X(sav_bak, sav_bak, u) \
  X(title_msg, title_msg, u) \
  X(title_msg_gold, title_msg_gold, u) \
  X(title_ask, title_ask, u) \
  X(sav_serial, sav.sav_serial, u) \
  X(sav_gold, sav.sav_gold, u) \
  X(sav_rec_runs, sav.sav_rec_runs, u) \
  X(sav_level, sav.sav_level, u) \
  X(sav_t_ms, sav.sav_t_ms, u) \
  X(cs_sel, cs_sel, i) \
  X(cs_row, cs_row, i) \
  X(cs_mode, cs_mode, u) \
  X(shop_sel, shop_sel, i) \
  X(stage, stage, u) \
  X(cs_stage, cs_stage, u) \
  X(stage_over, stage_over, u) \
  X(ng_plus, ng_plus, u) \
  X(meta_ng_plus, meta.meta_ng_plus, u) \
  X(ng_cleared, meta.ng_cleared, u) \
  X(ng_ask, ng_ask, u) \
  X(shop_ask, shop_ask, u) \
  X(shop_flash, shop_flash, u) \
  X(coll_sel, coll_sel, i) \
  X(opt_sel, opt_sel, i) \
  X(ach_sel, ach_sel, i) \
  X(ach_pin, meta.ach_pin, u) \
  X(ach_orbs, meta.ach_orbs, u) \
  X(ach_from_results, ach_from_results, u) \
  X(no_nova_clear, no_nova_clear, u) \
  X(sav_version, sav.sav_version, u) \
  X(opt_confirm, opt_confirm, u) \
  X(res_ach, res_ach, u) \
  X(res_ach_gold, res_ach_gold, u) \
  X(res_near_n, res_near_n, u) \
  X(res_near0, res_near0, u) \
  X(res_near1, res_near1, u) \
  X(res_near2, res_near2, u) \
  X(res_near0_v, res_near0_v[0], u) \
  X(res_near0_max, res_near0_max[0], u) \
  X(orb, orb, u) \
  X(run_mode, run_mode, u) \
  X(snap_serial, snap.snap_serial, u) \
  X(snap_tips, snap.snap_tips, u) \
  X(revived, revived, u) \
  X(revival, revival, i) \
  X(gold_pickups, gold_pickups, u) \
  X(gold_chests, gold_chests, u) \
  X(gold_bosses, gold_bosses, u) \
  X(gold_clear, gold_clear, u) \
  X(gold_other, gold_other, u) \
  X(hp_base, hp_max, f) \

// Gives the table letter for a member type at compile time. Any type other than u32, i32 or f32,
// such as u8 or u64, gives '?'. No row uses '?', so FIELD_CHECK rejects such a member.
template <class T>
constexpr char field_letter() {
  if constexpr (std::is_same_v<T, u32>) return 'u';
  else if constexpr (std::is_same_v<T, i32>) return 'i';
  else if constexpr (std::is_same_v<T, f32>) return 'f';
  else return '?';
}

// Emits one static_assert per row that the member's declared type matches the row's letter, with
// the row's name as the message. remove_cvref_t is needed because a subscripted row such as
// evo_flash[0] is an lvalue expression, so decltype gives a reference type. It also drops const
// from a const member.
#define FIELD_CHECK(name, member, letter) \
  static_assert(field_letter<std::remove_cvref_t<decltype(std::declval<game_state&>().member)>>() == #letter[0], #name);
GAME_FIELDS(FIELD_CHECK)
#undef FIELD_CHECK

#define FIELD_ROW(name, member, letter) {#name, (u32)offsetof(game_state, member), (u32) #letter[0]},
const field_row field_table[FIELD_TABLE_ROWS] = {GAME_FIELDS(FIELD_ROW)};
#undef FIELD_ROW

// Counts the rows carrying one letter by expanding the whole table inside a constant-evaluated
// function.
constexpr int field_count(char letter) {
  int n = 0;
#define FIELD_COUNT(name, member, l) n += #l[0] == letter;
  GAME_FIELDS(FIELD_COUNT)
#undef FIELD_COUNT
  return n;
}
// Pins the mix at 173 u, 21 i and 41 f rows, 235 in all, and the next assert ties that sum to
// FIELD_TABLE_ROWS. The duplicated row is counted twice. Adding, removing or retyping a row means
// updating these counts and FIELD_TABLE_ROWS together.
static_assert(field_count('u') == 173 && field_count('i') == 21 && field_count('f') == 41);
static_assert(field_count('u') + field_count('i') + field_count('f') == FIELD_TABLE_ROWS);

// A linear strcmp scan over every row that returns nullptr when no name matches. Callers must
// check for that before field_table_read, which dereferences the row.
const field_row* field_table_find(const char* key) {
  for (const field_row& r : field_table)
    if (std::strcmp(r.name, key) == 0) return &r;
  return nullptr;
}

// Reads the 4 bytes at the row's offset and widens them to f32 according to the row's letter, so
// i32 -3 reads as -3.0f and u32 7 as 7.0f. FIELD_CHECK guarantees each field is one of these
// 4-byte types. A row with any other letter gives 0.
f32 field_table_read(const game_state* g, const field_row* row) {
  // The offset comes from offsetof on the full member path, so rows such as meta.runs or snap.pool
  // read inside the embedded struct.
  const unsigned char* base = (const unsigned char*)g + row->offset;
  if (row->type == 'f') {
    f32 v;
    // memcpy reads the bytes without casting the address to a typed pointer, which avoids
    // alignment and aliasing issues.
    std::memcpy(&v, base, 4);
    return v;
  }
  if (row->type == 'i') {
    i32 v;
    std::memcpy(&v, base, 4);
    return (f32)v;
  }
  if (row->type == 'u') {
    u32 v;
    std::memcpy(&v, base, 4);
    return (f32)v;
  }
  return 0.0f;
}
