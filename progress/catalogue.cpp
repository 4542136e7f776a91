/*
 * Defines the constant tables and texts of lasting progress, and lookups that give a fallback for
 * an out-of-range index instead of reading past a table. The power-up table supplies names,
 * prices, ranks and effect texts. The achievement table is indexed by achievement bit; its unlock
 * field is a bit index into the unlocks mask, or UNLOCK_NONE when the reward is the gold field.
 * The light, weapon and evolution tables are indexed by light id 0..3 and weapon id 0..7.
 * unlockable_name and light_colour join these tables with items and light definitions kept
 * elsewhere.
 */
#include "progress/catalogue.h"

#include "game/loadout.h"
#include "platform/raster.h"

// Ordered by powerup_id. The max ranks match meta_max_rank, which clamps the shop line when a file
// is loaded, so a change here must be made there too.
const powerup_def powerup_defs[POWERUP_COUNT] = {
    {"MIGHT", 60, 5, 0.05f, "+5% damage", PU_SHOW_PERCENT, 0},
    {"ARMOR", 150, 3, 1.0f, "+1 armor", PU_SHOW_RANK, 0},
    {"MAX HP", 60, 3, 0.1f, "+10% max HP", PU_SHOW_PERCENT, 0},
    {"RECOVERY", 60, 5, 0.1f, "+0.1 HP/s", PU_SHOW_HP_PER_S, 0},
    {"COOLDOWN", 250, 2, 0.025f, "-2.5% cooldown", PU_SHOW_MINUS_TENTH_PERCENT, 0},
    {"AREA", 100, 2, 0.05f, "+5% area", PU_SHOW_PERCENT, 0},
    {"SPEED", 80, 2, 0.1f, "+10% projectile speed", PU_SHOW_PERCENT, 0},
    {"DURATION", 80, 2, 0.15f, "+15% duration", PU_SHOW_PERCENT, 0},
    {"AMOUNT", 1500, 1, 1.0f, "+1 amount", PU_SHOW_RANK, 0},
    {"MOVE", 80, 2, 0.05f, "+5% move speed", PU_SHOW_PERCENT, 0},
    {"MAGNET", 60, 2, 0.25f, "+25% pickup range", PU_SHOW_PERCENT, 0},
    {"LUCK", 150, 3, 0.1f, "+10% luck", PU_SHOW_PERCENT, 0},
    {"GROWTH", 100, 5, 0.03f, "+3% XP", PU_SHOW_PERCENT, 0},
    {"GREED", 60, 5, 0.1f, "+10% gold", PU_SHOW_PERCENT, 0},
    {"REVIVAL", 2000, 1, 1.0f, "one revive per run", PU_SHOW_RANK, 1},
    {"REROLL", 300, 2, 1.0f, "+1 reroll per run", PU_SHOW_RANK, 1},
    {"SKIP", 50, 2, 1.0f, "+1 skip per run", PU_SHOW_RANK, 1},
    {"BANISH", 50, 2, 1.0f, "+1 banish per run", PU_SHOW_RANK, 1},
};

// Per the header, ids 0..20 are items and 21..24 lights. SOL, VESPER and PRISMA are therefore
// lights 1..3 (21 + id), and LUMEN, id 21, is never an achievement reward.
enum : u32 {
  UNLOCK_SATELLITES = 4, UNLOCK_FIREWORK = 5, UNLOCK_STARFALL = 6, UNLOCK_PRISM = 7, UNLOCK_TWIN = 16,
  UNLOCK_CLOVER = 19, UNLOCK_CROWN = 20, UNLOCK_SOL = 22, UNLOCK_VESPER = 23, UNLOCK_PRISMA = 24,
};

// Entry i is achievement bit i as set in meta_commit_run. Entries 0..9 unlock something, and the
// rest pay gold. Entries 16..23 follow weapon ids 0..7, because their test bit is 16 + id.
const achievement_def achievement_defs[ACH_COUNT] = {
    {"KINDLED", "reach LV 10", UNLOCK_SATELLITES, 0},
    {"WARDEN FALLS", "defeat the WARDEN", UNLOCK_SOL, 0},
    {"HALFWAY", "survive 5:00 STANDARD / 2:30 QUICK", UNLOCK_FIREWORK, 0},
    {"DEEP NIGHT", "survive 10:00 STANDARD / 5:00 QUICK", UNLOCK_TWIN, 0},
    {"DAWN", "clear THE FIRST NIGHT on STANDARD", UNLOCK_PRISMA, 0},
    {"BRIGHT", "reach LV 30", UNLOCK_VESPER, 0},
    {"RADIANT", "reach LV 40", UNLOCK_CROWN, 0},
    {"THOUSAND", "1,000 lifetime kills", UNLOCK_STARFALL, 0},
    {"CHANGED", "evolve any weapon", UNLOCK_PRISM, 0},
    {"LAMPLIGHTER", "break 5 lanterns in one run", UNLOCK_CLOVER, 0},
    {"KINGSLAYER", "defeat the HOLLOW KING", UNLOCK_NONE, 300},
    {"MULTITUDE", "10,000 lifetime kills", UNLOCK_NONE, 500},
    {"REAPER'S TOLL", "500 kills in one run", UNLOCK_NONE, 100},
    {"TWO DAWNS", "clear with 2 orbs across any nights or modes", UNLOCK_NONE, 500},
    {"TRINITY", "3 evolutions in one run", UNLOCK_NONE, 300},
    {"NO NOVA", "reach DAWN without firing a NOVA", UNLOCK_NONE, 400},
    {"STARLANCE", "evolve LANCE", UNLOCK_NONE, 100},
    {"SUNSTREAM", "evolve FLARE", UNLOCK_NONE, 100},
    {"CRIMSON ARC", "evolve ARC", UNLOCK_NONE, 100},
    {"CORONA", "evolve HALO", UNLOCK_NONE, 100},
    {"CONSTELLATION", "evolve SATELLITES", UNLOCK_NONE, 100},
    {"GRAND FINALE", "evolve FIREWORK", UNLOCK_NONE, 100},
    {"SUPERNOVA", "evolve STARFALL", UNLOCK_NONE, 100},
    {"KALEIDOSCOPE", "evolve PRISM", UNLOCK_NONE, 100},
    {"THE LONG COLD", "clear THE LONG COLD on STANDARD", UNLOCK_NONE, 500},
    {"STAG HUNT", "defeat THE PALE STAG", UNLOCK_NONE, 300},
    {"BLOOD MOON", "clear THE BLOOD MOON on STANDARD", UNLOCK_NONE, 800},
    {"MOONFALL", "defeat THE RED MOON", UNLOCK_NONE, 300},
    {"THREE NIGHTS", "clear all three nights on STANDARD", UNLOCK_NONE, 1000},
    {"MEGA NOVA", "defeat 100 enemies with one NOVA", UNLOCK_NONE, 100},
};

// Light 0 needs no unlock, so its unlock text is empty.
static const char* const light_names[LIGHT_KINDS] = {"LUMEN", "SOL", "VESPER", "PRISMA"};
static const char* const light_unlock_texts[LIGHT_KINDS] = {
    "", "defeat the WARDEN", "reach LV 30", "clear STANDARD 15:00",
};
// Indexed by weapon id 0..7; evolution_blurbs uses the same order.
static const char* const weapon_blurbs[8] = {
    "Seeking bolts at the nearest enemy", "Knives thrown where you face", "A whip that slashes beside you",
    "An aura that burns and pushes back", "Motes that circle you, then rest", "Rockets that arc up and burst",
    "Beams strike enemies on the screen", "Shards that bounce off the edges",
};
static const char* const evolution_blurbs[8] = {
    "Rapid parallel bolts", "A stream of piercing knives", "Crits that heal you", "A wide aura that heals you",
    "Linked motes that never rest", "Spiralling rockets with blasts", "Every strike strikes again",
    "Shards that blast on every bounce",
};

enum : u32 { LIGHT_PRISMA = 3, LIGHT_FALLBACK_COLOUR = 0x37E0FF };

// Each lookup returns "?" past its table, so a bad id shows as text instead of reading out of
// bounds.
const char* powerup_name(u32 i) { return i < POWERUP_COUNT ? powerup_defs[i].name : "?"; }
const char* achievement_name(u32 i) { return i < ACH_COUNT ? achievement_defs[i].name : "?"; }
const char* achievement_condition(u32 i) {
  return i < ACH_COUNT ? achievement_defs[i].condition : "?";
}
// Out-of-range lights fall back to the first light's name rather than "?".
const char* light_name(u32 i) { return light_names[i < LIGHT_KINDS ? i : 0]; }
const char* light_unlock_text(u32 i) { return i < LIGHT_KINDS ? light_unlock_texts[i] : ""; }
// Ids 8 and above are described by item_level_text at level 1.
const char* weapon_blurb(u32 w) { return w < 8 ? weapon_blurbs[w] : item_level_text(w, 1); }
const char* evolution_blurb(u32 w) { return w < 8 ? evolution_blurbs[w] : "?"; }

const char* unlockable_name(u32 u) {
  // Ids 0..20 are items named by item_name, and 21..24 index light_names from UNLOCK_LIGHT0.
  // Anything higher falls back to the first light's name.
  if (u <= 20) return item_name(u);
  if (u < (u32)UNLOCK_LIGHT0 + (u32)LIGHT_KINDS) return light_names[u - UNLOCK_LIGHT0];
  return light_names[0];
}

u32 light_colour(u32 i, f32 time) {
  // PRISMA has no fixed colour: its hue is time * 0.5, so the colour keeps shifting as time grows.
  if (i == LIGHT_PRISMA) return color_from_hue(time * 0.5f);
  if (i < LIGHT_KINDS) return light_defs[i].colour;
  // Lights past the table get a fixed fallback colour.
  return LIGHT_FALLBACK_COLOUR;
}
