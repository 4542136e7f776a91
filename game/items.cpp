// The item catalogue: names, colours, offer weights, level caps, evolution
// partners, level texts; and the four lights.
#include "game/loadout.h"

namespace {

// One row of the catalogue per item id. The rows are indexed directly by the IT_ ids, so their
// order must match the enum.
struct item_def {
  const char* name;
  u32 colour;
  u32 weight;     // offer weight; 0 for the fallback offers
  // 8 for weapons, 5 for most passives, 2 for TWIN and 0 for the two fallback offers.
  // item_max_level caps passive levels with this.
  u32 max_level;
  i32 partner;    // weapons: the passive that evolves it
  // The name shown once the weapon has evolved. Only weapon rows have one; every other row holds
  // nullptr, and evolution_name never reads those rows.
  const char* evolved;
};

// The two fallback rows have weight 0 and level cap 0, so the weighted offer draw never picks
// them.
const item_def items[ITEM_IDS] = {
    {"LANCE", 0x37E0FF, 100, 8, IT_CLOCKWORK, "STARLANCE"},
    {"FLARE", 0xFFC23D, 100, 8, IT_TAILWIND, "SUNSTREAM"},
    {"ARC", 0xFF6AA0, 100, 8, IT_VESSEL, "CRIMSON ARC"},
    {"HALO", 0xFFE6A0, 100, 8, IT_BLOOM, "CORONA"},
    {"SATELLITES", 0xC8F4FF, 80, 8, IT_HOURGLASS, "CONSTELLATION"},
    {"FIREWORK", 0xFF9A5A, 70, 8, IT_LENS, "GRAND FINALE"},
    {"STARFALL", 0xBFE6FF, 80, 8, IT_TWIN, "SUPERNOVA"},
    {"PRISM", 0xFF8AFF, 70, 8, IT_SHELL, "KALEIDOSCOPE"},
    {"EMBER HEART", 0xFF6A7A, 90, 5, -1, nullptr},
    {"SHELL", 0x9AB8FF, 90, 5, -1, nullptr},
    {"VESSEL", 0x7DFF5A, 90, 5, -1, nullptr},
    {"BLOOM", 0xB4FF8A, 90, 5, -1, nullptr},
    {"CLOCKWORK", 0xFFC23D, 90, 5, -1, nullptr},
    {"LENS", 0x9FE8FF, 90, 5, -1, nullptr},
    {"TAILWIND", 0xC8F4FF, 90, 5, -1, nullptr},
    {"HOURGLASS", 0xFFD98A, 90, 5, -1, nullptr},
    {"TWIN", 0x37E0FF, 40, 2, -1, nullptr},
    {"DRIFT", 0x7DE0FF, 90, 5, -1, nullptr},
    {"LODESTONE", 0x4A8CFF, 90, 5, -1, nullptr},
    {"CLOVER", 0x7DFF5A, 90, 5, -1, nullptr},
    {"CROWN", 0xFFC23D, 90, 5, -1, nullptr},
    {"+25 GOLD", 0xFFC23D, 0, 0, -1, nullptr},
    {"HEAL 30", 0x7DFF5A, 0, 0, -1, nullptr},
};

// Row w, column level - 1: the text for reaching that level of weapon w. Column 0 describes the
// weapon itself.
const char* const weapon_texts[WEAPON_IDS][WEAPON_MAX_LEVEL] = {
    {"Fires at the nearest enemy", "+1 bolt", "Cooldown -0.2 s", "+1 bolt", "+10 damage", "+1 bolt",
     "+1 pierce", "+10 damage"},
    {"Fires where you face", "+1 knife", "+1 knife, +5 damage", "+1 knife", "+1 pierce", "+1 knife",
     "+1 knife, +5 damage", "+1 pierce"},
    {"Slashes the side you face", "Also slashes behind", "+5 damage", "+10% area, +5 damage", "+5 damage",
     "+10% area, +5 damage", "+5 damage", "+5 damage"},
    {"Burns enemies around you", "+8 radius, +2 damage", "Cooldown -0.1 s, +1 damage", "+8 radius, +1 damage",
     "Cooldown -0.1 s, +2 damage", "+8 radius, +1 damage", "Cooldown -0.1 s, +1 damage", "+8 radius, +1 damage"},
    {"Lights orbit you", "+1 satellite", "+40% speed, +25% area", "+0.5 s, +10 damage", "+1 satellite",
     "+30% speed, +25% area", "+0.5 s, +10 damage", "+1 satellite"},
    {"Rockets arc overhead", "+1 rocket", "+20 damage", "+2 pierce", "+1 rocket", "+20 damage", "+2 pierce",
     "+20 damage"},
    {"Light falls on random enemies", "+1 strike", "+8 radius, +10 damage", "+1 strike", "+8 radius, +20 damage",
     "+1 strike", "+8 radius, +20 damage", "+1 strike"},
    {"Bounces around the screen", "+5 damage, +40% speed", "+0.3 s, +5 damage", "+1 prism",
     "+5 damage, +40% speed", "+0.3 s, +5 damage", "+1 prism", "+0.5 s"},
};

// Indexed by id - WEAPON_IDS, so there are 13 texts for ids 8..20. A passive shows the same text
// at every level.
const char* const passive_texts[ITEM_LAST_REAL + 1 - WEAPON_IDS] = {
    "+10% damage", "+1 armor, +10% knockback", "+20% max HP", "+0.2 HP per second", "-8% cooldown",
    "+10% area", "+10% projectile speed", "+10% duration", "+1 to every weapon's amount", "+10% move speed",
    "+30% pickup range", "+10% luck", "+8% XP",
};

}  // namespace

// The fields are in light_def order: colour, start item, base max HP, move mod, max HP mod, armor,
// regen, amount. For PRISMA with nothing else owned, recompute_stats gives (1 - 0.3) x 100 = 70
// max HP and +1 amount for every weapon.
const light_def light_defs[LIGHT_KINDS] = {
    {0x37E0FF, IT_LANCE, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},     // LUMEN
    {0xFFC23D, IT_ARC, 120.0f, -0.1f, 0.0f, 0.0f, 0.0f, 0},      // SOL
    {0xC8F4FF, IT_HALO, 100.0f, -0.1f, 0.0f, 1.0f, 0.2f, 0},     // VESPER
    {0xFFFFFF, IT_PRISM, 100.0f, 0.0f, -0.3f, 0.0f, 0.0f, 1},    // PRISMA
};

// Ids outside the table give "?". A negative slot id cast to u32 is huge, so it lands there too.
const char* item_name(u32 id) { return id < ITEM_IDS ? items[id].name : "?"; }

const char* evolution_name(u32 w) { return w < WEAPON_IDS ? items[w].evolved : "?"; }

i32 evolution_partner(u32 w) { return w < WEAPON_IDS ? items[w].partner : -1; }

u32 item_colour(u32 id) { return id < ITEM_IDS ? items[id].colour : 0xC8F4FF; }

// This is bounded by ITEM_LAST_REAL rather than ITEM_IDS, so the fallback ids 21 and 22 give 0
// here.
u32 item_max_level(u32 id) { return id <= ITEM_LAST_REAL ? items[id].max_level : 0; }

u32 item_offer_weight(u32 id) { return id <= ITEM_LAST_REAL ? items[id].weight : 0; }

// Weapon texts depend on the level, and a level outside 1..8 gives "". Passives ignore the level.
// The fallback offers have fixed texts.
const char* item_level_text(u32 id, u32 level) {
  if (id < WEAPON_IDS) return level >= 1 && level <= WEAPON_MAX_LEVEL ? weapon_texts[id][level - 1] : "";
  if (id <= ITEM_LAST_REAL) return passive_texts[id - WEAPON_IDS];
  if (id == IT_GOLD) return "Adds 25 gold to this run";
  if (id == IT_HEAL) return "Restores 30 HP";
  return "";
}

// The evolved flag counts only in a held slot; any other slot is named by its raw id.
const char* weapon_slot_name(const weapon_slot* w) {
  if (weapon_slot_held(w) && w->evolved) return evolution_name((u32)w->id);
  return item_name((u32)w->id);
}

// An evolved held weapon maps into the icon range after the items, e.g. an evolved FLARE (1) gives
// 23 + 1 = 24.
u32 weapon_slot_icon_id(const weapon_slot* w) {
  if (weapon_slot_held(w) && w->evolved) return ITEM_ICON_EVOLVED + (u32)w->id;
  return (u32)w->id;
}
