// The lasting progress record (meta_progress, laid out in game_records.h):
// its defaults, its text file meta.txt (writer, parser with its clamps,
// loading with the fallbacks to meta.tmp and meta.bak and line salvage,
// saving with the rotation of meta.bak and meta.bad), and two queries the
// progress rules use. Main thread only.
#pragma once
#include <cstdint>

#include "game/game_records.h"

struct game_state;

enum : u32 {
  META_GOLD_CAP = 999999,
  META_UNLOCKS_FIXED = 0x26FF0F,      // set in every record
  META_UNLOCKS_EARNED = 0x01D900F0,   // the unlockables achievements grant
  META_ACH_MASK = 0x3FFFFFFF,
  META_FOUND_MASK = 0x1FFFFFFF,
  META_ENEMY_NEVER = 0x401,           // no enemy, and the lantern
  META_NG_PLUS_CAP = 99,
  META_NIGHTS_MASK = 31,
  META_DAWN_SECONDS = 900,
  META_FILE_CAP = 4096,               // longest meta file read
  META_TEXT_CAP = 2048,               // longest text written
  META_ERR_CAP = 160,
};

// Maximum rank of each power up, in power-up order.
extern const u32 meta_max_rank[18];
// The highest value of each option word.
extern const u32 meta_option_cap[6];

void meta_defaults(meta_progress* m);

// gold + amount added in 64 bits, then capped at META_GOLD_CAP.
u32 meta_add_gold(u32 gold, u64 amount);

// The next run serial after `banked`, held at 0xFFFFFFFF so it never wraps
// to 0.
u32 meta_next_serial(u32 banked);

// Resets out to the defaults, applies every recognised line of text (only
// the first len bytes; changed in place) and post-processes it. Returns the
// number of lines recognised.
int meta_parse(char* text, u32 len, meta_progress* out);

// Writes the meta.txt text of m, checksum line included, into buf. Returns
// its length, or 0 when it does not fit in cap (nothing usable is left).
u32 meta_compose(const meta_progress* m, char* buf, u32 cap);

// Fills out from meta.txt, meta.tmp, meta.bak, then the salvage of meta.txt
// and of meta.bak, else the defaults; prints one "meta: " line. NULL dir:
// the defaults, nothing read.
void meta_load(const char* dir, meta_progress* out);

// Where the last meta_load took its record from. A salvaged record's serials
// are not trusted to decide that a run file is already banked.
enum meta_source : u32 {
  META_FROM_DEFAULTS = 0, META_FROM_TXT, META_FROM_TMP, META_FROM_BAK, META_SALVAGED_TXT, META_SALVAGED_BAK,
};
u32 meta_load_source();

// Saves in to dir/meta.txt. 0 on success (also with a NULL dir, writing
// nothing); -1 with errno of the failing call when meta.txt could not be
// written, the previous files then as they were.
int meta_save(const char* dir, const meta_progress* in);

// Bit l for every light with a best of 900 s or more in any night and mode.
u32 meta_lights_with_dawn(const meta_progress* m);

// Why an item can or cannot come up in this run: 0 it can (or is owned),
// 1 not in the run's pool, 2 banished, 3 weapon slots full, 4 passive slots
// full.
enum : u32 { OFFER_OK = 0, OFFER_NOT_IN_POOL, OFFER_BANISHED, OFFER_WEAPONS_FULL, OFFER_PASSIVES_FULL };
u32 item_offer_state(const game_state* g, u32 item);
