// The catalogue, ownership, evolutions and the stats of the loadout.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/weapon_fixture.h"

// Each catalogue query is checked against one table row; ids 23 and 0xFFFFFFFF stand for unknown
// ids and must fall back to the name "?", the same colour as SATELLITES, zero offer weight and
// zero max level.
TEST(loadout, catalogue_rows_and_unknown_ids) {
  struct item_case {
    u32 id;
    const char* name;
    u32 colour, weight, max_level;
  };
  // GOLD and HEAL carry offer weight 0 and max level 0 here, and their level text below is read at
  // level 0.
  const item_case cases[] = {
      {IT_LANCE, "LANCE", 0x37E0FF, 100, 8},          {IT_SATELLITES, "SATELLITES", 0xC8F4FF, 80, 8},
      {IT_FIREWORK, "FIREWORK", 0xFF9A5A, 70, 8},     {IT_PRISM, "PRISM", 0xFF8AFF, 70, 8},
      {IT_EMBER_HEART, "EMBER HEART", 0xFF6A7A, 90, 5}, {IT_TWIN, "TWIN", 0x37E0FF, 40, 2},
      {IT_CROWN, "CROWN", 0xFFC23D, 90, 5},           {IT_GOLD, "+25 GOLD", 0xFFC23D, 0, 0},
      {IT_HEAL, "HEAL 30", 0x7DFF5A, 0, 0},            {23, "?", 0xC8F4FF, 0, 0},
      {0xFFFFFFFFu, "?", 0xC8F4FF, 0, 0},
  };
  for (const item_case& c : cases) {
    EXPECT_STREQ(item_name(c.id), c.name);
    EXPECT_EQ(item_colour(c.id), c.colour) << c.name;
    EXPECT_EQ(item_offer_weight(c.id), c.weight) << c.name;
    EXPECT_EQ(item_max_level(c.id), c.max_level) << c.name;
  }
  // evolution_partner and evolution_name take a weapon index from 0 to 7, index w pairing with
  // partners[w] and evolved[w]; index 8, one past the table, must give -1 and "?".
  const i32 partners[8] = {IT_CLOCKWORK, IT_TAILWIND, IT_VESSEL, IT_BLOOM, IT_HOURGLASS, IT_LENS, IT_TWIN, IT_SHELL};
  const char* evolved[8] = {"STARLANCE",     "SUNSTREAM",    "CRIMSON ARC", "CORONA",
                            "CONSTELLATION", "GRAND FINALE", "SUPERNOVA",   "KALEIDOSCOPE"};
  for (u32 w = 0; w < 8; w++) {
    EXPECT_EQ(evolution_partner(w), partners[w]);
    EXPECT_STREQ(evolution_name(w), evolved[w]);
  }
  EXPECT_EQ(evolution_partner(8), -1);
  EXPECT_STREQ(evolution_name(8), "?");

  // Level text is read for levels 1 up to the item's max: LANCE at level 0 and at level 9, past
  // its max of 8, both give an empty string, as does any level of an unknown id.
  EXPECT_STREQ(item_level_text(IT_LANCE, 1), "Fires at the nearest enemy");
  EXPECT_STREQ(item_level_text(IT_LANCE, 3), "Cooldown -0.2 s");
  EXPECT_STREQ(item_level_text(IT_PRISM, 8), "+0.5 s");
  EXPECT_STREQ(item_level_text(IT_LANCE, 9), "");
  EXPECT_STREQ(item_level_text(IT_LANCE, 0), "");
  EXPECT_STREQ(item_level_text(IT_SHELL, 4), "+1 armor, +10% knockback");
  EXPECT_STREQ(item_level_text(IT_TWIN, 1), "+1 to every weapon's amount");
  EXPECT_STREQ(item_level_text(IT_CROWN, 2), "+8% XP");
  EXPECT_STREQ(item_level_text(IT_GOLD, 0), "Adds 25 gold to this run");
  EXPECT_STREQ(item_level_text(IT_HEAL, 0), "Restores 30 HP");
  EXPECT_STREQ(item_level_text(23, 1), "");

  // A slot's name and icon switch on its evolved flag: the same FIREWORK slot reports GRAND FINALE
  // and icon 28 once evolved is 1.
  weapon_slot w = {};
  w.id = IT_FIREWORK;
  EXPECT_STREQ(weapon_slot_name(&w), "FIREWORK");
  EXPECT_EQ(weapon_slot_icon_id(&w), (u32)IT_FIREWORK);
  w.evolved = 1;
  EXPECT_STREQ(weapon_slot_name(&w), "GRAND FINALE");
  EXPECT_EQ(weapon_slot_icon_id(&w), 28u);

  // light_defs is checked row by row for its colour and its starting item.
  const u32 light_colour[4] = {0x37E0FF, 0xFFC23D, 0xC8F4FF, 0xFFFFFF};
  const i32 light_start[4] = {IT_LANCE, IT_ARC, IT_HALO, IT_PRISM};
  for (u32 l = 0; l < 4; l++) {
    EXPECT_EQ(light_defs[l].colour, light_colour[l]);
    EXPECT_EQ(light_defs[l].start_item, light_start[l]);
  }
}

TEST(loadout, weapon_ownership) {
  weapon_fixture f;
  // The clock is set first because a newly filled slot records it as got_t.
  f.g->t = 12.5f;
  // With an empty loadout HALO lands in slot 0 with side 1, phase 0 and phase_t 0.2, and its stats
  // are computed at once: dmg 8 is the HALO level-3 entry of plain_rows.
  set_weapon_level(f.g, IT_HALO, 3);
  weapon_slot* w = &f.g->weapon_slot[0];
  EXPECT_EQ(w->id, (i32)IT_HALO);
  EXPECT_EQ(w->level, 3u);
  EXPECT_EQ(w->got_t, 12.5f);
  EXPECT_EQ(w->side, 1);
  EXPECT_EQ(w->phase, 0u);
  EXPECT_EQ(w->phase_t, 0.2f);
  EXPECT_FLOAT_EQ(w->dmg, 8.0f);  // stats follow at once
  EXPECT_EQ(item_level(f.g, IT_HALO), 3u);

  struct level_case {
    u32 asked, got;
  };
  // Asked levels are clamped to 1..8: 0 becomes 1, while 9 and 0xFFFFFFFF become 8; a valid ask
  // such as 5 is kept.
  for (const level_case& c : {level_case{5, 5}, {0, 1}, {9, 8}, {0xFFFFFFFFu, 8}}) {
    set_weapon_level(f.g, IT_HALO, c.asked);
    EXPECT_EQ(w->level, c.got) << c.asked;
  }
  EXPECT_EQ(w->got_t, 12.5f);  // the slot is kept, not refilled

  // Neither call may take a slot, so slot 1 keeps the empty id -1.
  add_weapon(f.g, IT_EMBER_HEART, 1);  // not a weapon
  add_weapon(f.g, IT_FIREWORK, 0);     // no level
  EXPECT_EQ(item_level(f.g, IT_FIREWORK), 0u);
  EXPECT_EQ(f.g->weapon_slot[1].id, -1);
  // These five fill slots 1 to 5, so FIREWORK ends in slot 5 and all six weapon slots are taken;
  // PRISM then gets level 0, as does id 21, which no slot holds.
  for (u32 id : {IT_LANCE, IT_FLARE, IT_ARC, IT_SATELLITES, IT_FIREWORK}) add_weapon(f.g, id, 1);
  EXPECT_EQ(f.g->weapon_slot[5].id, (i32)IT_FIREWORK);
  set_weapon_level(f.g, IT_PRISM, 1);  // no slot left
  EXPECT_EQ(item_level(f.g, IT_PRISM), 0u);
  EXPECT_EQ(item_level(f.g, 21), 0u);
}

TEST(loadout, passive_levels_keep_to_their_caps) {
  struct passive_case {
    u32 id, asked, got;
  };
  // Each case runs on a fresh fixture. CROWN is capped at 5 and TWIN at 2; asking 0 for CROWN is
  // expected to give its cap of 5, and TWIN's 1 stays 1.
  const passive_case cases[] = {{IT_CROWN, 5, 5},  {IT_CROWN, 6, 5}, {IT_CROWN, 0, 5}, {IT_TWIN, 2, 2},
                                {IT_TWIN, 3, 2},   {IT_TWIN, 1, 1},  {IT_SHELL, 2, 2}};
  for (const passive_case& c : cases) {
    weapon_fixture f;
    set_passive_level(f.g, c.id, c.asked);
    EXPECT_EQ(item_level(f.g, c.id), c.got) << c.id << " at " << c.asked;
  }
  weapon_fixture f;
  // The seven ids from EMBER HEART onward are set as passives; with six passive slots the seventh
  // must read level 0.
  for (u32 id = IT_EMBER_HEART; id < IT_EMBER_HEART + 7; id++) set_passive_level(f.g, id, 1);
  EXPECT_EQ(item_level(f.g, IT_EMBER_HEART + 6), 0u);  // six slots only
  set_passive_level(f.g, IT_LANCE, 1);                  // a weapon is no passive
  EXPECT_EQ(item_level(f.g, IT_LANCE), 0u);
}

TEST(loadout, evolving_resets_the_firing_state) {
  weapon_fixture f;
  // SATELLITES is given below the max, at level 6, so the test can show that evolving lifts it to
  // 8.
  weapon_slot* sat = f.give(IT_SATELLITES, 6);
  weapon_slot* lance = f.give(IT_LANCE, 8);
  // Nonzero firing state is planted so the checks below prove that evolve_weapon clears volley,
  // shots, cd, volley_t and the first target.
  lance->volley = 3;
  lance->shots = 2;
  lance->cd = 0.5f;
  lance->volley_t = 0.1f;
  lance->targets[0] = 77;
  evolve_weapon(f.g, f.slot_of(lance));
  EXPECT_EQ(lance->evolved, 1u);
  EXPECT_EQ(lance->volley, 0u);
  EXPECT_EQ(lance->shots, 0u);
  EXPECT_EQ(lance->cd, 0.0f);
  EXPECT_EQ(lance->volley_t, 0.0f);
  EXPECT_EQ(lance->targets[0], 0u);
  EXPECT_FLOAT_EQ(lance->dmg, 15.0f);  // STARLANCE
  // Evolving SATELLITES also lifts its level to 8, sets phase 1 and zeroes phase_t; the evolutions
  // counter counts both evolutions.
  evolve_weapon(f.g, f.slot_of(sat));
  EXPECT_EQ(sat->level, 8u);
  EXPECT_EQ(sat->phase, 1u);
  EXPECT_EQ(sat->phase_t, 0.0f);
  EXPECT_EQ(f.g->evolutions, 2u);
  evolve_weapon(f.g, f.slot_of(sat));  // once only
  evolve_weapon(f.g, 5);                // an empty slot
  evolve_weapon(f.g, 6);                // beyond the slots
  // An already evolved slot, the empty slot 5 and the out-of-range slot 6 all leave the counter at
  // 2.
  EXPECT_EQ(f.g->evolutions, 2u);
}

TEST(loadout, evolutions_become_ready_after_300_s_with_the_partner) {
  struct ready_case {
    f32 tl;
    u32 level;
    bool partner, evolved;
    u32 mask;
    u32 level7_offer, partner_offer;  // offer_enables_evolution of the weapon and of its partner
  };
  // The mask needs tl of at least 300 (299.9 fails), level 8, the CLOCKWORK partner and a slot not
  // yet evolved; 0x2 sets bit 1, which the cases expect for the LANCE given after the HALO. In
  // these cases offer_enables_evolution is 1 only for the single missing piece: the LANCE offer at
  // level 7 with the partner, or the CLOCKWORK offer at level 8 without it.
  const ready_case cases[] = {
      {300.0f, 8, true, false, 0x2, 0, 0}, {299.9f, 8, true, false, 0, 0, 0}, {900.0f, 8, false, false, 0, 0, 1},
      {900.0f, 7, true, false, 0, 1, 0},   {900.0f, 8, true, true, 0, 0, 0},  {900.0f, 7, false, false, 0, 0, 0},
  };
  for (const ready_case& c : cases) {
    weapon_fixture f;
    f.give(IT_HALO, 1);
    weapon_slot* w = f.give(IT_LANCE, c.level, c.evolved);
    if (c.partner) set_passive_level(f.g, IT_CLOCKWORK, 1);
    f.g->tl = c.tl;
    EXPECT_EQ(evolution_ready_mask(f.g), c.mask) << c.tl << " " << c.level;
    EXPECT_EQ(offer_enables_evolution(f.g, IT_LANCE), c.level7_offer) << w->level;
    EXPECT_EQ(offer_enables_evolution(f.g, IT_CLOCKWORK), c.partner_offer) << c.partner;
  }
}

namespace {

// Weapon stats from the per-level rows with every factor at 1.
struct stats_row {
  u32 id;
  f32 dmg[8], cooldown[8];
  u32 amount[8];
};
// One row per weapon; the expected value at level L sits at index L - 1 of each array.
const stats_row plain_rows[] = {
    {IT_LANCE, {10, 10, 10, 10, 20, 20, 20, 30}, {1.2f, 1.2f, 1, 1, 1, 1, 1, 1}, {1, 2, 2, 3, 3, 4, 4, 4}},
    {IT_FLARE, {6.5f, 6.5f, 11.5f, 11.5f, 11.5f, 11.5f, 16.5f, 16.5f}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 4, 5, 6, 6}},
    {IT_ARC, {10, 10, 15, 20, 25, 30, 35, 40}, {1.35f, 1.35f, 1.35f, 1.35f, 1.35f, 1.35f, 1.35f, 1.35f},
     {1, 2, 2, 2, 2, 2, 2, 2}},
    {IT_HALO, {5, 7, 8, 9, 11, 12, 13, 14}, {1.3f, 1.3f, 1.2f, 1.2f, 1.1f, 1.1f, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {IT_SATELLITES, {10, 10, 10, 20, 20, 20, 30, 30}, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 2, 2, 2, 3, 3, 3, 4}},
    {IT_FIREWORK, {20, 20, 40, 40, 40, 60, 60, 80}, {4, 4, 4, 4, 4, 4, 4, 4}, {1, 2, 2, 2, 3, 3, 3, 3}},
    {IT_STARFALL, {15, 15, 25, 25, 45, 45, 65, 65}, {4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f},
     {1, 2, 2, 3, 3, 4, 4, 5}},
    {IT_PRISM, {10, 15, 20, 20, 25, 30, 30, 30}, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 1, 2, 2, 2, 3, 3}},
};
struct evolved_row {
  u32 id;
  f32 dmg, cooldown;
  u32 amount;
};
// Expected stats of each weapon given at level 8 and evolved, with every factor at 1.
const evolved_row evolved_rows[] = {
    {IT_LANCE, 15, 0.1f, 1},  {IT_FLARE, 16.5f, 0.12f, 2}, {IT_ARC, 45, 1.2f, 2},     {IT_HALO, 18, 0.9f, 1},
    {IT_SATELLITES, 30, 0, 4}, {IT_FIREWORK, 40, 4, 8},     {IT_STARFALL, 65, 4, 5}, {IT_PRISM, 30, 3, 3},
};

}  // namespace

TEST(loadout, weapon_stats_by_weapon_level_and_evolution) {
  for (const stats_row& r : plain_rows) {
    for (u32 level = 1; level <= 8; level++) {
      // A fresh fixture per level checks each level on a loadout holding only that weapon.
      weapon_fixture f;
      const weapon_slot* w = f.give(r.id, level);
      EXPECT_FLOAT_EQ(w->dmg, r.dmg[level - 1]) << item_name(r.id) << " " << level;
      EXPECT_FLOAT_EQ(w->cooldown, r.cooldown[level - 1]) << item_name(r.id) << " " << level;
      EXPECT_EQ(w->amount, r.amount[level - 1]) << item_name(r.id) << " " << level;
    }
  }
  for (const evolved_row& r : evolved_rows) {
    weapon_fixture f;
    const weapon_slot* w = f.give(r.id, 8, true);
    EXPECT_FLOAT_EQ(w->dmg, r.dmg) << evolution_name(r.id);
    EXPECT_FLOAT_EQ(w->cooldown, r.cooldown) << evolution_name(r.id);
    EXPECT_EQ(w->amount, r.amount) << evolution_name(r.id);
  }
}

TEST(loadout, weapon_stats_take_the_players_factors) {
  weapon_fixture f;
  set_passive_level(f.g, IT_EMBER_HEART, 2);  // might 1.2
  set_passive_level(f.g, IT_CLOCKWORK, 1);    // cooldown 0.92
  set_passive_level(f.g, IT_LENS, 1);         // area 1.1
  set_passive_level(f.g, IT_TAILWIND, 1);     // speed 1.1
  set_passive_level(f.g, IT_HOURGLASS, 2);    // duration 1.2
  set_passive_level(f.g, IT_TWIN, 1);         // amount + 1
  weapon_slot* lance = f.give(IT_LANCE, 8);
  weapon_slot* arc = f.give(IT_ARC, 6);
  weapon_slot* halo = f.give(IT_HALO, 8);
  weapon_slot* sat = f.give(IT_SATELLITES, 3);
  weapon_slot* prism = f.give(IT_PRISM, 5);
  weapon_slot* star = f.give(IT_STARFALL, 5);
  // LANCE level 8 in plain_rows is dmg 30, cooldown 1 and amount 4, so the expected values are 30
  // × 1.2 = 36, 1 × 0.92 = 0.92 and 4 + 1 = 5.
  EXPECT_FLOAT_EQ(lance->dmg, 36.0f);
  EXPECT_FLOAT_EQ(lance->cooldown, 0.92f);
  EXPECT_EQ(lance->amount, 5u);
  EXPECT_EQ(lance->pierce, 2u);
  EXPECT_FLOAT_EQ(lance->speed, 330.0f);
  EXPECT_FLOAT_EQ(lance->life, 2.4f);
  EXPECT_EQ(lance->range, 400.0f);
  // ARC range and box height scale by might times area, 1.2 × 1.1, while HALO range scales by area
  // alone.
  EXPECT_FLOAT_EQ(arc->range, 112.0f * (1.2f * 1.1f));
  EXPECT_FLOAT_EQ(arc->box_h, 28.0f * (1.2f * 1.1f));
  EXPECT_FLOAT_EQ(arc->life, 0.18f);
  EXPECT_FLOAT_EQ(arc->rehit, 0.18f);
  EXPECT_FLOAT_EQ(arc->kb, 1.5f);
  EXPECT_EQ(halo->amount, 1u);  // a halo is one whatever the bonus
  EXPECT_FLOAT_EQ(halo->range, 76.0f * 1.1f);
  EXPECT_FLOAT_EQ(sat->range, 88.0f);
  EXPECT_FLOAT_EQ(sat->hit_r, 11.0f);
  EXPECT_FLOAT_EQ(sat->speed, 5.544f);
  EXPECT_FLOAT_EQ(sat->life, 3.6f);
  EXPECT_FLOAT_EQ(sat->off, 2.76f);
  EXPECT_FLOAT_EQ(prism->speed, 435.6f);
  EXPECT_FLOAT_EQ(prism->hit_r, 8.8f);
  EXPECT_FLOAT_EQ(star->range, 44.0f);
  // STARFALL cooldown 4.5 from plain_rows times the CLOCKWORK factor 0.92 gives 4.14.
  EXPECT_FLOAT_EQ(star->cooldown, 4.14f);
  EXPECT_FLOAT_EQ(lance->kb, 1.0f);

  // SHELL raises every knock-back by a tenth per level.
  weapon_fixture k;
  set_passive_level(k.g, IT_SHELL, 2);
  // With SHELL 2 each knock-back is multiplied by 1.2: LANCE's 1.0 becomes 1.2, HALO's 0.72
  // implies a base of 0.6, FLARE's 0.6 a base of 0.5, and STARFALL's 0 stays 0.
  EXPECT_FLOAT_EQ(k.give(IT_LANCE, 1)->kb, 1.2f);
  EXPECT_FLOAT_EQ(k.give(IT_HALO, 1)->kb, 0.72f);
  EXPECT_FLOAT_EQ(k.give(IT_FLARE, 1)->kb, 0.6f);
  EXPECT_EQ(k.give(IT_STARFALL, 1)->kb, 0.0f);
}

TEST(loadout, player_stats_from_light_power_ups_and_passives) {
  struct player_case {
    const char* what;
    u32 orb;
    u32 power, rank;     // a power-up rank, power 99 for none
    u32 passive, level;  // a passive, 0 for none
    f32 hp_max, regen, armor, move, magnet, luck, growth, greed;
    i32 amount;
  };
  // Each case changes one thing from the light-0 baseline: the light, one power-up rank or one
  // passive. For example, MAX HP rank 3 gives 130 from 100, MOVE rank 2 gives 143 from 130,
  // LODESTONE 1 gives 52 from 40, and BLOOM 3 on VESPER adds 0.6 to its 0.2 regen for 0.8. An
  // unknown light 9 gets the light-0 values.
  const player_case cases[] = {
      {"LUMEN", 0, 99, 0, 0, 0, 100, 0, 0, 130, 40, 1, 1, 1, 0},
      {"SOL", 1, 99, 0, 0, 0, 120, 0, 0, 117, 40, 1, 1, 1, 0},
      {"VESPER", 2, 99, 0, 0, 0, 100, 0.2f, 1, 117, 40, 1, 1, 1, 0},
      {"PRISMA", 3, 99, 0, 0, 0, 70, 0, 0, 130, 40, 1, 1, 1, 1},
      {"unknown light", 9, 99, 0, 0, 0, 100, 0, 0, 130, 40, 1, 1, 1, 0},
      {"MAX HP 3", 0, PU_MAX_HP, 3, 0, 0, 130, 0, 0, 130, 40, 1, 1, 1, 0},
      {"RECOVERY 5", 0, PU_RECOVERY, 5, 0, 0, 100, 0.5f, 0, 130, 40, 1, 1, 1, 0},
      {"ARMOR 3", 0, PU_ARMOR, 3, 0, 0, 100, 0, 3, 130, 40, 1, 1, 1, 0},
      {"MOVE 2", 0, PU_MOVE, 2, 0, 0, 100, 0, 0, 143, 40, 1, 1, 1, 0},
      {"MAGNET 2", 0, PU_MAGNET, 2, 0, 0, 100, 0, 0, 130, 60, 1, 1, 1, 0},
      {"LUCK 3", 0, PU_LUCK, 3, 0, 0, 100, 0, 0, 130, 40, 1.3f, 1, 1, 0},
      {"GROWTH 5", 0, PU_GROWTH, 5, 0, 0, 100, 0, 0, 130, 40, 1, 1.15f, 1, 0},
      {"GREED 5", 0, PU_GREED, 5, 0, 0, 100, 0, 0, 130, 40, 1, 1, 1.5f, 0},
      {"AMOUNT 1", 3, PU_AMOUNT, 1, 0, 0, 70, 0, 0, 130, 40, 1, 1, 1, 2},
      {"VESSEL 2", 0, 99, 0, IT_VESSEL, 2, 140, 0, 0, 130, 40, 1, 1, 1, 0},
      {"BLOOM 3 on VESPER", 2, 99, 0, IT_BLOOM, 3, 100, 0.8f, 1, 117, 40, 1, 1, 1, 0},
      {"SHELL 4", 0, 99, 0, IT_SHELL, 4, 100, 0, 4, 130, 40, 1, 1, 1, 0},
      {"DRIFT 2", 0, 99, 0, IT_DRIFT, 2, 100, 0, 0, 156, 40, 1, 1, 1, 0},
      {"LODESTONE 1", 0, 99, 0, IT_LODESTONE, 1, 100, 0, 0, 130, 52, 1, 1, 1, 0},
      {"CLOVER 2", 0, 99, 0, IT_CLOVER, 2, 100, 0, 0, 130, 40, 1.2f, 1, 1, 0},
      {"CROWN 5", 0, 99, 0, IT_CROWN, 5, 100, 0, 0, 130, 40, 1, 1.4f, 1, 0},
      {"TWIN 2", 0, 99, 0, IT_TWIN, 2, 100, 0, 0, 130, 40, 1, 1, 1, 2},
  };
  for (const player_case& c : cases) {
    weapon_fixture f;
    f.g->orb = c.orb;
    // Power 99 fails this bound, so cases without a power-up set no rank.
    if (c.power < 18) f.g->snap.power[c.power] = c.rank;
    f.g->hp_max = 0.0f;  // as at a run start
    if (c.passive) set_passive_level(f.g, c.passive, c.level);
    recompute_stats(f.g);
    EXPECT_FLOAT_EQ(f.g->hp_max, c.hp_max) << c.what;
    EXPECT_FLOAT_EQ(f.g->regen, c.regen) << c.what;
    EXPECT_FLOAT_EQ(f.g->armor, c.armor) << c.what;
    EXPECT_FLOAT_EQ(f.g->move, c.move) << c.what;
    EXPECT_FLOAT_EQ(f.g->magnet, c.magnet) << c.what;
    EXPECT_FLOAT_EQ(f.g->luck, c.luck) << c.what;
    EXPECT_FLOAT_EQ(f.g->growth, c.growth) << c.what;
    EXPECT_FLOAT_EQ(f.g->greed, c.greed) << c.what;
    EXPECT_EQ(f.g->amount, c.amount) << c.what;
  }
  weapon_fixture f;
  // Might, area, speed and duration ranks of 2 give 1.1, 1.1, 1.2 and 1.3, and the snapshot's
  // revival carries into g->revival.
  f.g->snap.power[PU_MIGHT] = 2;
  f.g->snap.power[PU_AREA] = 2;
  f.g->snap.power[PU_SPEED] = 2;
  f.g->snap.power[PU_DURATION] = 2;
  f.g->snap.revival = 1;
  recompute_stats(f.g);
  EXPECT_FLOAT_EQ(f.g->might, 1.1f);
  EXPECT_FLOAT_EQ(f.g->area, 1.1f);
  EXPECT_FLOAT_EQ(f.g->pspeed, 1.2f);
  EXPECT_FLOAT_EQ(f.g->duration, 1.3f);
  EXPECT_EQ(f.g->revival, 1);
  // Setting stress and recomputing drops the magnet to 0.
  f.g->stress = 1;
  recompute_stats(f.g);
  EXPECT_EQ(f.g->magnet, 0.0f);
}

TEST(loadout, cooldown_factor_and_its_floor) {
  struct cooldown_case {
    u32 clockwork, rank;
    f32 factor;
  };
  // The reductions add up: CLOCKWORK 5 alone gives 0.6 and rank 2 alone gives 0.95, so together
  // they give 1 - 0.4 - 0.05 = 0.55; CLOCKWORK 5 with rank 10 would reach 0.35 and is held at the
  // floor of 0.4.
  const cooldown_case cases[] = {{0, 0, 1.0f}, {5, 0, 0.6f}, {5, 2, 0.55f}, {0, 2, 0.95f}, {5, 10, 0.4f}};
  for (const cooldown_case& c : cases) {
    weapon_fixture f;
    f.g->snap.power[PU_COOLDOWN] = c.rank;
    if (c.clockwork) set_passive_level(f.g, IT_CLOCKWORK, c.clockwork);
    recompute_stats(f.g);
    EXPECT_FLOAT_EQ(f.g->cooldown, c.factor) << c.clockwork << " " << c.rank;
  }
}

TEST(loadout, a_larger_max_hp_adds_the_difference) {
  weapon_fixture f;
  // hp 60 sits under hp_max 100; VESSEL 1 raises hp_max to 120 and the 20 gained is added to hp,
  // giving 80.
  f.g->hp = 60.0f;
  set_passive_level(f.g, IT_VESSEL, 1);
  EXPECT_FLOAT_EQ(f.g->hp_max, 120.0f);
  EXPECT_FLOAT_EQ(f.g->hp, 80.0f);
  // A smaller one only caps hp.
  f.g->orb = 3;
  recompute_stats(f.g);
  EXPECT_FLOAT_EQ(f.g->hp_max, 90.0f);  // (1 + 0.2 - 0.3) x 100
  EXPECT_FLOAT_EQ(f.g->hp, 80.0f);
  // Only hp above the new maximum is cut: 80 under 90 stayed, while 95 comes down to 90.
  f.g->hp = 95.0f;
  recompute_stats(f.g);
  EXPECT_FLOAT_EQ(f.g->hp, 90.0f);
}
