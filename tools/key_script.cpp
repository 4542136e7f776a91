/*
 * Parses a comma-separated button script into fixed-size entries of start frame, hold length and
 * button mask. It answers, for any frame, which buttons are down and which were first pressed on
 * it. key_script_parse checks every entry against the run's frame count and leaves the script
 * empty on any error, with the reason in err. key_script_word scans all entries on each call, so
 * overlapping entries combine their buttons.
 */
#include "tools/key_script.h"

#include <cstdio>
#include <cstring>

#include "platform/frame_types.h"

struct key_name {
  const char* name;
  uint16_t bit;
};

// Names match whole and case-sensitively: "a" and "UPX" are unknown.
static const key_name key_names[] = {
    {"UP", KEY_BIT_UP}, {"DOWN", KEY_BIT_DOWN}, {"LEFT", KEY_BIT_LEFT},     {"RIGHT", KEY_BIT_RIGHT},
    {"A", KEY_BIT_A},   {"B", KEY_BIT_B},       {"X", KEY_BIT_X},           {"Y", KEY_BIT_Y},
    {"L1", KEY_BIT_L1}, {"R1", KEY_BIT_R1},     {"L2", KEY_BIT_L2},         {"R2", KEY_BIT_R2},
    {"SELECT", KEY_BIT_SELECT},                 {"START", KEY_BIT_START},
};

// Nine digits at most (999999999) stay below 2^32, so the sum cannot wrap. Leading zeros count
// toward the nine, so "0000000001" fails. Zero passes here, and callers reject it where it is not
// allowed.
int key_script_number(const char* text, size_t len, uint32_t* out) {
  // Nine digits at most, so the sum never leaves 32 bits before the range check.
  if (len == 0 || len > 9) return -1;
  uint32_t v = 0;
  for (size_t i = 0; i < len; i++) {
    unsigned char c = (unsigned char)text[i];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (uint32_t)(c - '0');
  }
  if (v > KEY_SCRIPT_NUMBER_MAX) return -1;
  *out = v;
  return 0;
}

static int key_lookup(const char* text, size_t len, uint16_t* bit) {
  for (const key_name& k : key_names)
    if (std::strlen(k.name) == len && std::memcmp(k.name, text, len) == 0) {
      *bit = k.bit;
      return 0;
    }
  return -1;
}

// Entries are echoed in messages; cut long ones so a message stays readable.
static void entry_error(char* err, size_t size, const char* entry, size_t len, const char* why) {
  if (!err || size == 0) return;
  // Long entries are cut to 60 characters with "..." added; snprintf further cuts the whole
  // message to the buffer size.
  int shown = len > 60 ? 60 : (int)len;
  std::snprintf(err, size, "key script entry '%.*s%s': %s", shown, entry, len > 60 ? "..." : "", why);
}

// "30:A+B/5" gives frame 30, mask A|B and hold 5, that is frames 30..34. Without "/HOLD" the hold
// is 1. The frame range is checked only after the buttons, so an entry bad in both reports the
// button.
static int parse_entry(const char* e, size_t len, uint32_t frames, key_script_entry* out, char* err, size_t size) {
  if (len == 0) {
    entry_error(err, size, e, len, "empty entry (a stray comma?)");
    return -1;
  }
  const char* colon = (const char*)std::memchr(e, ':', len);
  if (!colon) {
    entry_error(err, size, e, len, "expected FRAME:KEYS[/HOLD]");
    return -1;
  }
  uint32_t frame = 0;
  if (key_script_number(e, (size_t)(colon - e), &frame) != 0) {
    entry_error(err, size, e, len, "the frame is not a number 1..100000000");
    return -1;
  }
  const char* keys = colon + 1;
  const char* end = e + len;
  const char* slash = (const char*)std::memchr(keys, '/', (size_t)(end - keys));
  const char* keys_end = slash ? slash : end;
  uint32_t hold = 1;
  // An empty hold after the slash fails because key_script_number rejects a length of 0.
  if (slash && (key_script_number(slash + 1, (size_t)(end - slash - 1), &hold) != 0 || hold == 0)) {
    entry_error(err, size, e, len, "the hold is not a number of frames 1..100000000");
    return -1;
  }
  uint16_t mask = 0;
  const char* k = keys;
  for (;;) {
    const char* plus = (const char*)std::memchr(k, '+', (size_t)(keys_end - k));
    const char* k_end = plus ? plus : keys_end;
    uint16_t bit = 0;
    // An empty name comes from "A++B", a trailing '+' or nothing after the colon.
    if (k_end == k) {
      entry_error(err, size, e, len, "a button name is missing");
      return -1;
    }
    if (key_lookup(k, (size_t)(k_end - k), &bit) != 0) {
      entry_error(err, size, e, len,
                  "unknown button (known: UP DOWN LEFT RIGHT A B X Y L1 R1 L2 R2 SELECT START)");
      return -1;
    }
    mask |= bit;
    if (!plus) break;
    k = plus + 1;
  }
  // This also rejects frame 0, which key_script_number lets through.
  if (frame < 1 || frame > frames) {
    char why[64];
    std::snprintf(why, sizeof why, "frame out of range 1..%u", frames);
    entry_error(err, size, e, len, why);
    return -1;
  }
  // The sum is computed in 64 bits so it cannot wrap. With 600 frames, "598:A/3" ends on 600 and
  // passes, while "598:A/4" fails.
  if ((uint64_t)frame + hold - 1 > frames) {
    char why[64];
    std::snprintf(why, sizeof why, "held past the last frame %u", frames);
    entry_error(err, size, e, len, why);
    return -1;
  }
  out->frame = frame;
  out->hold = hold;
  out->keys = mask;
  return 0;
}

int key_script_parse(const char* text, uint32_t frames, key_script* out, char* err, size_t err_size) {
  // err is cleared first, so on success it holds an empty message.
  if (err && err_size) err[0] = 0;
  out->n = 0;
  // A null or empty text is a valid empty script.
  if (!text) return 0;
  size_t len = std::strlen(text);
  if (len == 0) return 0;
  const char* p = text;
  const char* end = text + len;
  for (;;) {
    const char* comma = (const char*)std::memchr(p, ',', (size_t)(end - p));
    const char* e_end = comma ? comma : end;
    // Checked before parsing, so exactly KEY_SCRIPT_MAX entries fit and one more fails.
    if (out->n == KEY_SCRIPT_MAX) {
      entry_error(err, err_size, p, (size_t)(e_end - p), "too many entries");
      out->n = 0;
      return -1;
    }
    if (parse_entry(p, (size_t)(e_end - p), frames, &out->entry[out->n], err, err_size) != 0) {
      out->n = 0;
      return -1;
    }
    out->n++;
    if (!comma) break;
    p = comma + 1;
  }
  return 0;
}

uint32_t key_script_word(const key_script* s, uint32_t frame) {
  uint16_t down = 0, pressed = 0;
  for (uint32_t i = 0; i < s->n; i++) {
    const key_script_entry& e = s->entry[i];
    // The unsigned difference is taken only once frame >= e.frame. With e.frame 30 and hold 5, the
    // buttons are down on frames 30..34 and pressed only on 30.
    if (frame < e.frame || frame - e.frame >= e.hold) continue;
    down |= e.keys;
    if (frame == e.frame) pressed |= e.keys;
  }
  return key_word(down, pressed);
}
