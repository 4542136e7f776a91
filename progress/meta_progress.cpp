// Sections: record rules (defaults, clamps, serial) - the parser - the writer -
// loading - saving - queries.
#include "progress/meta_progress.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/loadout.h"
#include "game/game_state.h"
#include "platform/file_store.h"

static const char meta_magic[] = "KOLVARINE 1";
static const char meta_txt[] = "meta.txt";
static const char meta_tmp[] = "meta.tmp";
static const char meta_bak[] = "meta.bak";
static const char meta_bad[] = "meta.bad";

// Per power-up rank caps in powerup_id order, and per option caps for the six opt values; both
// clamp what the parser reads.
const u32 meta_max_rank[18] = {5, 3, 3, 5, 2, 2, 2, 2, 1, 2, 2, 3, 5, 5, 1, 2, 2, 2};
const u32 meta_option_cap[6] = {1, 2, 2, 1, 1, 1};

enum : u32 { META_PIN_LIMIT = 30, META_ORB_MASK = 15, META_HI_MASK = 3, META_LIGHTS = 4, META_LATER_NIGHTS = 4 };

// ---- Record rules ---------------------------------------------------------------

void meta_defaults(meta_progress* m) {
  // Every field and table starts at zero before the fixed unlocks and option defaults are set.
  std::memset(m, 0, sizeof *m);
  m->unlocks = META_UNLOCKS_FIXED;
  m->opt[1] = 1;  // DAMAGE NUMBERS: BIG
  m->opt[3] = 1;  // FLASHES on
  // serial 1 over banked 0 means the first run's serial is not yet banked.
  m->serial = 1;
}

u32 meta_add_gold(u32 gold, u64 amount) {
  // The add is done in 64 bits so it cannot wrap; any sum above META_GOLD_CAP is stored as the
  // cap.
  u64 sum = gold + amount;
  return sum > META_GOLD_CAP ? (u32)META_GOLD_CAP : (u32)sum;
}

// Stops at 0xFFFFFFFF instead of wrapping to 0.
u32 meta_next_serial(u32 banked) { return banked == 0xFFFFFFFFu ? banked : banked + 1u; }

static u32 min_u32(u32 a, u32 b) { return a < b ? a : b; }

u32 meta_lights_with_dawn(const meta_progress* m) {
  u32 mask = 0;
  for (u32 l = 0; l < META_LIGHTS; l++)
    for (u32 d = 0; d < 2; d++) {
      // A light counts once any of its best times, in either duration and on any night, reaches
      // META_DAWN_SECONDS.
      if (m->best[l][d][0] >= META_DAWN_SECONDS) mask |= 1u << l;
      for (u32 n = 0; n < META_LATER_NIGHTS; n++)
        if (m->best_night[n][l][d][0] >= META_DAWN_SECONDS) mask |= 1u << l;
    }
  return mask;
}

// ---- Parser -----------------------------------------------------------------------

enum { META_MAX_TOKENS = 24, META_MAX_VALUES = 18, META_MAX_DIGITS = 10 };

// One key of a single value: where it goes and how it is clamped.
enum meta_rule : u32 { RULE_AS_READ, RULE_CAP, RULE_AND, RULE_AND_NOT, RULE_UNLOCKS, RULE_SERIAL, RULE_PIN };
// hex picks base 16 for the key's value, offset names a u32 field of meta_progress, and rule with
// arg is the clamp applied after parsing.
struct meta_key {
  const char* key;
  u32 hex;
  size_t offset;  // of the word in meta_progress
  u32 rule;
  u32 arg;
};
#define META_WORD(f) offsetof(meta_progress, f)
// The keys with hex 1 are the ones meta_compose writes with %x; the others are written in decimal.
static const meta_key meta_single_keys[] = {
    {"gold", 0, META_WORD(meta_gold), RULE_CAP, META_GOLD_CAP},
    {"spent", 0, META_WORD(meta_spent), RULE_AS_READ, 0},
    {"unlocks", 1, META_WORD(unlocks), RULE_UNLOCKS, 0},
    {"ach", 1, META_WORD(ach), RULE_AND, META_ACH_MASK},
    {"ach_pin", 0, META_WORD(ach_pin), RULE_PIN, 0},
    {"ach_orbs", 0, META_WORD(ach_orbs), RULE_AND, META_ORB_MASK},
    {"found", 1, META_WORD(found), RULE_AND, META_FOUND_MASK},
    {"enemy_seen", 1, META_WORD(enemy_seen), RULE_AND_NOT, META_ENEMY_NEVER},
    {"enemy_slain", 1, META_WORD(enemy_slain), RULE_AND_NOT, META_ENEMY_NEVER},
    {"enemy_seen_hi", 1, META_WORD(enemy_seen_hi), RULE_AND, META_HI_MASK},
    {"enemy_slain_hi", 1, META_WORD(enemy_slain_hi), RULE_AND, META_HI_MASK},
    {"standard_clears", 0, META_WORD(standard_clears), RULE_AND, META_NIGHTS_MASK},
    {"restored_chapters", 0, META_WORD(restored_chapters), RULE_AND, META_NIGHTS_MASK},
    {"ng_plus", 0, META_WORD(meta_ng_plus), RULE_CAP, META_NG_PLUS_CAP},
    {"ng_cleared", 0, META_WORD(ng_cleared), RULE_AND, META_NIGHTS_MASK},
    {"tips", 1, META_WORD(meta_tips), RULE_AS_READ, 0},
    {"serial", 0, META_WORD(serial), RULE_SERIAL, 0},
    {"banked", 0, META_WORD(banked), RULE_AS_READ, 0},
};
#undef META_WORD

// Every offset in meta_single_keys must name a u32 field for this cast to hold.
static u32* meta_word(meta_progress* m, size_t offset) { return (u32*)((unsigned char*)m + offset); }

static u32 apply_rule(u32 rule, u32 arg, u32 v) {
  switch (rule) {
    case RULE_CAP: return min_u32(v, arg);
    case RULE_AND: return v & arg;
    case RULE_AND_NOT: return v & ~arg;
    // The fixed unlocks are always set; only bits inside META_UNLOCKS_EARNED are taken from the
    // file.
    case RULE_UNLOCKS: return META_UNLOCKS_FIXED | (v & META_UNLOCKS_EARNED);
    // A serial of 0 becomes 1, the same start as meta_defaults.
    case RULE_SERIAL: return v == 0 ? 1u : v;
    // Values above 30 become 0; meta_compose writes a pin only when it is 1..30.
    case RULE_PIN: return v > META_PIN_LIMIT ? 0u : v;
    default: return v;
  }
}

static int key_is_hex(const char* key) {
  for (const meta_key& k : meta_single_keys)
    if (std::strcmp(k.key, key) == 0) return (int)k.hex;
  return 0;
}

// The night (2..5) of a "best2".."best5" key, 1 for "best", else 0.
static u32 best_key_night(const char* key) {
  if (std::strcmp(key, "best") == 0) return 1;
  // For example, "best3" gives 3 and "best6" or "best33" gives 0.
  if (std::strncmp(key, "best", 4) == 0 && key[4] >= '2' && key[4] <= '5' && key[5] == 0) return (u32)(key[4] - '0');
  return 0;
}

// Applies one split line; 1 when it was recognised.
static int apply_line(meta_progress* m, char** tok, int n, const u32* v) {
  const char* key = tok[0];
  // n counts the key as well, so n == 2 is one value.
  if (n == 2) {
    for (const meta_key& k : meta_single_keys)
      if (std::strcmp(k.key, key) == 0) {
        *meta_word(m, k.offset) = apply_rule(k.rule, k.arg, v[0]);
        return 1;
      }
    return 0;
  }
  // The shop line needs exactly 18 values, each clamped to that power up's rank cap.
  if (n == 19 && std::strcmp(key, "shop") == 0) {
    for (u32 i = 0; i < 18; i++) m->shop[i] = min_u32(v[i], meta_max_rank[i]);
    return 1;
  }
  if (n == 6 && std::strcmp(key, "stats") == 0) {
    m->life_kills = v[0];
    m->best_t = v[1];
    m->best_lv = v[2];
    m->runs = v[3];
    m->clears = v[4];
    return 1;
  }
  // opt takes 5 or 6 values; with 5, the last option keeps its default.
  if ((n == 6 || n == 7) && std::strcmp(key, "opt") == 0) {
    for (int i = 0; i < n - 1; i++) m->opt[i] = min_u32(v[i], meta_option_cap[i]);
    return 1;
  }
  if (n == 5) {
    u32 night = best_key_night(key);
    // Light and duration are checked before they index the tables; the time and level are stored
    // as read. Night 1 is the best table and nights 2..5 are best_night[night - 2].
    if (night == 0 || v[0] >= META_LIGHTS || v[1] > 1) return 0;
    u32* entry = night == 1 ? m->best[v[0]][v[1]] : m->best_night[night - 2][v[0]][v[1]];
    entry[0] = v[2];
    entry[1] = v[3];
    return 1;
  }
  // A pending line reloads a run entry that settle_serials clears once its serial is banked.
  if (n == 3 && std::strcmp(key, "pending") == 0) {
    m->pending = 1;
    m->pending_serial = v[0];
    m->pending_gold = v[1];
    return 1;
  }
  return 0;
}

int meta_parse(char* text, u32 len, meta_progress* out) {
  // Keys missing from the text keep their default values.
  meta_defaults(out);
  int count = 0;
  u32 at = 0;
  while (at < len) {
    char* line = text + at;
    char* nl = (char*)std::memchr(line, '\n', len - at);
    // A last line without '\n' is not parsed.
    if (!nl) break;  // bytes after the last line end are not read
    *nl = 0;
    // Handles CRLF line ends by cutting the '\r' too.
    if (nl > line && nl[-1] == '\r') nl[-1] = 0;
    at = (u32)(nl - text) + 1;

    char* tok[META_MAX_TOKENS];
    int n = split_tokens(line, tok, META_MAX_TOKENS);
    if (n < 2) continue;
    int base = key_is_hex(tok[0]) ? 16 : 10;
    u32 v[META_MAX_VALUES] = {};
    // At most 18 values are parsed; a longer line then fails every length check in apply_line.
    int values = n - 1 < META_MAX_VALUES ? n - 1 : META_MAX_VALUES;
    int ok = 1;
    for (int i = 0; i < values && ok; i++)
      if (parse_number(tok[1 + i], base, META_MAX_DIGITS, &v[i]) != 0) ok = 0;
    // One bad number drops the whole line, and count adds only recognised lines.
    if (ok) count += apply_line(out, tok, n, v);
  }
  // An enemy that was slain is always marked as seen.
  out->enemy_seen |= out->enemy_slain;
  out->enemy_seen_hi |= out->enemy_slain_hi;
  // ach_orbs is made to include every light with dawn in the loaded best tables.
  out->ach_orbs |= meta_lights_with_dawn(out);
  // Keeps serial above banked even when the file's values disagree.
  if (out->banked >= out->serial) out->serial = meta_next_serial(out->banked);
  return count;
}

// ---- Writer --------------------------------------------------------------------------

struct text_out {
  char* buf;
  u32 cap;
  u32 len;
  // Once set, later put calls do nothing.
  int full;  // a piece did not fit: the text is unusable
};

static void put(text_out* t, const char* fmt, ...) {
  if (t->full) return;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(t->buf + t->len, t->cap - t->len, fmt, ap);
  va_end(ap);
  // vsnprintf returns the length it needed, so a value at or above the room left means the piece
  // was cut short; full is set instead of keeping a partial line.
  if (n < 0 || (u32)n >= t->cap - t->len) {
    t->full = 1;
    return;
  }
  t->len += (u32)n;
}

static void put_best(text_out* t, const char* key, const u32 entries[META_LIGHTS][2][2]) {
  for (u32 l = 0; l < META_LIGHTS; l++)
    for (u32 d = 0; d < 2; d++)
      if (entries[l][d][0] || entries[l][d][1])
        put(t, "%s %u %u %u %u\n", key, l, d, entries[l][d][0], entries[l][d][1]);
}

u32 meta_compose(const meta_progress* m, char* buf, u32 cap) {
  if (cap == 0) return 0;
  text_out t = {buf, cap, 0, 0};
  put(&t, "%s\n", meta_magic);
  put(&t, "gold %u\nspent %u\n", m->meta_gold, m->meta_spent);
  put(&t, "shop");
  for (u32 r : m->shop) put(&t, " %u", r);
  put(&t, "\n");
  put(&t, "unlocks %x\nach %06x\nfound %x\n", m->unlocks, m->ach, m->found);
  put(&t, "stats %u %u %u %u %u\n", m->life_kills, m->best_t, m->best_lv, m->runs, m->clears);
  if (m->ach_pin >= 1 && m->ach_pin <= META_PIN_LIMIT) put(&t, "ach_pin %u\n", m->ach_pin);
  if (m->ach_orbs & META_ORB_MASK) put(&t, "ach_orbs %u\n", m->ach_orbs & META_ORB_MASK);
  if (m->enemy_seen || m->enemy_slain)
    put(&t, "enemy_seen %x\nenemy_slain %x\n", m->enemy_seen & ~META_ENEMY_NEVER, m->enemy_slain & ~META_ENEMY_NEVER);
  if (m->enemy_seen_hi || m->enemy_slain_hi)
    put(&t, "enemy_seen_hi %x\nenemy_slain_hi %x\n", m->enemy_seen_hi & META_HI_MASK, m->enemy_slain_hi & META_HI_MASK);
  if (m->standard_clears || m->restored_chapters)
    put(&t, "standard_clears %u\nrestored_chapters %u\n", m->standard_clears, m->restored_chapters);
  if (m->meta_ng_plus || m->ng_cleared) put(&t, "ng_plus %u\nng_cleared %u\n", m->meta_ng_plus, m->ng_cleared);
  put_best(&t, "best", m->best);
  static const char* const later_keys[META_LATER_NIGHTS] = {"best2", "best3", "best4", "best5"};
  for (u32 n = 0; n < META_LATER_NIGHTS; n++) put_best(&t, later_keys[n], m->best_night[n]);
  put(&t, "opt");
  for (u32 o : m->opt) put(&t, " %u", o);
  put(&t, "\n");
  put(&t, "tips %x\nserial %u\nbanked %u\n", m->meta_tips, m->serial, m->banked);
  if (m->pending) put(&t, "pending %u %u\n", m->pending_serial, m->pending_gold);
  // A text that did not fit returns 0, which meta_save reports as an overflow.
  if (t.full) return 0;
  // The returned length, after checksum_append, is what meta_save writes.
  return checksum_append(buf, t.len, cap);
}

// ---- Loading ---------------------------------------------------------------------------

// One buffer for every candidate file; the loader and the save's checks run
// one at a time on the main thread.
static u8 meta_file_buf[META_FILE_CAP + 1];
// Which file the last meta_load used, or defaults; read through meta_load_source.
static u32 last_source = META_FROM_DEFAULTS;

u32 meta_load_source() { return last_source; }

// Reads name into the buffer: its length, or the read result (-1 missing,
// -2 unreadable or too long).
static i32 read_meta_file(const char* dir, const char* name) {
  return read_whole_file(dir, name, meta_file_buf, META_FILE_CAP);
}

static int read_valid(const char* dir, const char* name, i32* result) {
  i32 n = read_meta_file(dir, name);
  if (result) *result = n;
  // A file counts as valid only when it was read and checksum_verify accepts it with the magic
  // line.
  return n >= 0 && checksum_verify(meta_file_buf, (u32)n, meta_magic);
}

// Parses the buffer's n bytes into a scratch record and takes it when at
// least one line was recognised; the count.
static int salvage(i32 n, meta_progress* out) {
  // The parse goes into a static scratch record, so a file that yields no lines leaves out as it
  // was.
  static meta_progress scratch;
  int lines = meta_parse((char*)meta_file_buf, (u32)n, &scratch);
  if (lines > 0) *out = scratch;
  return lines;
}

void meta_load(const char* dir, meta_progress* out) {
  meta_defaults(out);
  last_source = META_FROM_DEFAULTS;
  if (!dir) return;

  i32 txt_read = 0;
  // Order of tries: a valid meta.txt, a valid meta.tmp, a valid meta.bak, then line-by-line
  // salvage of meta.txt and then meta.bak, and last the defaults.
  if (read_valid(dir, meta_txt, &txt_read)) {
    meta_parse((char*)meta_file_buf, (u32)txt_read, out);
    last_source = META_FROM_TXT;
    std::printf("meta: loaded meta.txt (gold %u, serial %u, banked %u)\n", out->meta_gold, out->serial, out->banked);
    return;
  }
  // txt_read == -1 means meta.txt is missing; any other failure is reported as invalid.
  const char* txt_state = txt_read == -1 ? "missing" : "invalid";
  static const char* const fallbacks[2] = {meta_tmp, meta_bak};
  static const u32 fallback_source[2] = {META_FROM_TMP, META_FROM_BAK};
  for (int i = 0; i < 2; i++) {
    i32 n = 0;
    if (read_valid(dir, fallbacks[i], &n)) {
      meta_parse((char*)meta_file_buf, (u32)n, out);
      last_source = fallback_source[i];
      std::printf("meta: meta.txt %s; loaded %s\n", txt_state, fallbacks[i]);
      return;
    }
  }

  // Line by line, meta.txt first, then meta.bak.
  static const struct {
    const char* name;
    u32 source;
    const char* line;
  } salvage_from[2] = {
      {meta_txt, META_SALVAGED_TXT, "meta: meta.txt is damaged; salvaged %d lines (it becomes meta.bad at the next save)\n"},
      {meta_bak, META_SALVAGED_BAK, "meta: no valid meta file; salvaged %d lines from meta.bak\n"},
  };
  for (const auto& from : salvage_from) {
    i32 n = read_meta_file(dir, from.name);
    // Salvage ignores the checksum and keeps whatever lines still parse.
    int lines = n >= 0 ? salvage(n, out) : 0;
    if (lines > 0) {
      last_source = from.source;
      std::printf(from.line, lines);
      return;
    }
  }
  if (txt_read == -1)
    std::printf("meta: no meta.txt; a fresh start\n");
  else
    std::printf("meta: meta.txt is unreadable; starting from the defaults\n");
}

// ---- Saving ---------------------------------------------------------------------------

enum meta_file_state { META_ABSENT, META_VALID, META_DAMAGED };

// Prints the failure line and returns -1 with errno as the failing call left it.
static int save_failed(const char* what, int e) {
  std::printf("meta: %s failed: %s; meta.txt not saved\n", what, std::strerror(e));
  // errno is set again because printf and strerror may change it.
  errno = e;
  return -1;
}

int meta_save(const char* dir, const meta_progress* in) {
  if (!dir) return 0;

  i32 txt_read = 0;
  // META_DAMAGED covers both a failed checksum and a read error other than missing.
  meta_file_state state = read_valid(dir, meta_txt, &txt_read) ? META_VALID
                          : txt_read == -1                     ? META_ABSENT
                                                               : META_DAMAGED;

  // A complete meta.tmp left by a save cut off between its two renames holds
  // the newest record: it becomes meta.txt before anything is rotated.
  if (state != META_VALID && read_valid(dir, meta_tmp, nullptr)) {
    if (state == META_DAMAGED) {
      // The damaged meta.txt is moved aside first, so promoting meta.tmp does not overwrite it.
      if (file_rename(dir, meta_txt, meta_bad) != 0) {
        int e = errno;
        std::printf("meta: cannot rename meta.txt to meta.bad: %s; not saving\n", std::strerror(e));
        errno = e;
        return -1;
      }
      std::printf("meta: meta.txt was damaged; kept as meta.bad\n");
    }
    if (file_rename(dir, meta_tmp, meta_txt) == 0) {
      std::printf("meta: promoted meta.tmp to meta.txt\n");
      state = META_VALID;
    } else {
      // A failed promotion leaves no meta.txt to rotate, so no backup is named.
      state = META_ABSENT;
    }
  }

  static char text[META_TEXT_CAP];
  u32 len = meta_compose(in, text, sizeof text);
  // Only a text too long for META_TEXT_CAP fails here, so EOVERFLOW is the reported cause.
  if (len == 0) return save_failed("compose meta.txt", EOVERFLOW);

  // A valid meta.txt is rotated to meta.bak, a damaged one to meta.bad, and with no file there is
  // no backup.
  const char* backup = state == META_ABSENT ? nullptr : state == META_VALID ? meta_bak : meta_bad;
  char err[META_ERR_CAP];
  if (atomic_save(dir, meta_txt, meta_tmp, backup, (const u8*)text, len, 1, err, sizeof err) != 0)
    return save_failed(err, errno);
  if (state == META_DAMAGED) std::printf("meta: meta.txt was damaged; kept as meta.bad\n");
  return 0;
}

// ---- Queries ---------------------------------------------------------------------------

u32 item_offer_state(const game_state* g, u32 item) {
  // An item the player already holds is always offered, whatever the pool, banish or slot state.
  if (item_level(g, item) > 0) return OFFER_OK;
  // Items 32 and above cannot be in the 32-bit pool mask.
  if (item >= 32 || !((g->snap.pool >> item) & 1u)) return OFFER_NOT_IN_POOL;
  if ((g->banished >> item) & 1u) return OFFER_BANISHED;
  // Ids 0..7 are weapons and need a free weapon slot (id -1); all other ids need a free passive
  // slot.
  if (item < 8) {
    for (const weapon_slot& w : g->weapon_slot)
      if (w.id == -1) return OFFER_OK;
    return OFFER_WEAPONS_FULL;
  }
  for (const passive_slot& p : g->passive_slot)
    if (p.id == -1) return OFFER_OK;
  return OFFER_PASSIVES_FULL;
}
