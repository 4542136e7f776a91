/*
 * Holds the bestiary's text table and the seen and defeated marks of the lasting progress. Each
 * enemy id indexes the table directly, and any id past its end falls back to row 0. Each kind of
 * mark is one 64-bit mask split over two u32 fields of meta_progress: bestiary_mask joins the
 * halves and store_mask splits them again. bestiary_scan_view adds seen bits for entry enemies
 * inside the view below the HUD band, and bestiary_mark_defeated adds both bits for one id.
 * Neither changes a mask outside a run on screen or during a stress run, and each raises
 * meta_dirty only when a mask really changed.
 */
#include "game/bestiary.h"

#include "game/enemies.h"
#include "game/root_creatures.h"

namespace {

struct enemy_texts {
  const char* name;
  const char* description;
  const char* hint;
};

// Rows are indexed by enemy id, and 34 rows are listed. Row 0 and the row at the lantern's id are
// "?" placeholders, so a name lookup always returns a string even for ids that have no bestiary
// entry.
const enemy_texts texts[ENEMY_IDS] = {
    {"?", "", ""},
    {"SHADE", "Seeks your current position.", "Keep moving and leave yourself an exit."},
    {"GNAT", "Fast swarm; weaves as it closes in.", "Wide attacks help clear the swarm."},
    {"HUSK", "Slow, tough; resists knockback.", "Leave room to pass around its body."},
    {"WISP", "Flies straight through the field.", "Step sideways across its flight path."},
    {"LURKER", "Aims ahead of your movement.", "Change direction to throw off its aim."},
    {"THORN", "Closes in, then holds its position.", "Find a gap before the ring closes."},
    {"WRAITH", "A tough, fast pursuer.", "Avoid being surrounded by its pack."},
    {"COLOSSUS", "Huge; slow, powerful contact.", "Keep your distance and wear it down."},
    {"CINDER", "Stops nearby to detonate.", "Leave the blast circle before it bursts."},
    {"?", "", ""},
    {"THE WARDEN", "Telegraphs a slam; summons allies.", "Move outside the marked slam radius."},
    {"THE HOLLOW KING", "Fires ember rings; summons allies.", "Slip between the incoming embers."},
    {"ECLIPSE", "Relentless pursuit. Contact is fatal.", "Dawn is your victory. Stay ahead of it."},
    {"MOTH", "Fragile; flutters toward you.", "Clear groups before they surround you."},
    {"HOUND", "Crouches, lunges, then recovers.", "Dodge sideways when its aim locks."},
    {"BROOD", "Splits into moths when killed.", "A NOVA prevents its moth split."},
    {"CAIRN", "Its nearby aura slows your movement.", "Keep outside its slowing aura."},
    {"FLICKER", "Flickers, then blinks along its aim.", "Move sideways when it starts flickering."},
    {"HARRIER", "Circles inward as it approaches.", "Keep an exit open around its orbit."},
    {"BULWARK", "Its front shield reduces damage.", "Attack its sides or use area damage."},
    {"REVENANT", "Falls once, then rises to fight again.", "Finish it again after it rises."},
    {"THE PALE STAG", "Telegraphs a charge; calls hounds.", "Leave its charge line while it aims."},
    {"THE RED MOON", "Fires rotating bursts; calls revenants.", "Find gaps between the rotating volleys."},
    {"RILL", "It follows the water's memory of your passing.", "Turn onto a fresh route. Its wake cannot hurt you."},
    {"SIPHON", "A stranded shell drinks along a locked direction.",
     "Leave sideways, resist, or reach the planted shell."},
    {"KNOT", "Two heads draw their living cord taut.", "Kill either head. The cord breaks immediately."},
    {"CHORISTER", "The shore was once crossed by listening.", "Break the caller to scatter the shoal."},
    {"THE LOW BELL", "It is still listening for the last ferry.",
     "Wait for the answer. Leave the draw sideways; break a moor end."},
    {"GULLET", "First fruit for the ground. Nothing falls.",
     "Its feeding pause is your opening. Growth never heals it."},
    {"RUNNER", "An exhausted root seeking fresh ground.", "The whole body shares life. Leave room behind it."},
    {"GRAFT", "Every gift leaves the giver thinner.", "The harmless link spends its own life. It never shields."},
    {"PENDULUM", "The branch cannot release its burden.", "Step inside the arc or beyond it. You can hurt the root."},
    {"THE FRUITBEARER", "All that it bears, it keeps.", "Pass inside the arcs; leave the dotted roots. Grafts run dry."},
};

// Any id at or above ENEMY_IDS reads row 0. For example, enemy_name(99) returns "?" and never
// reads past the array.
const enemy_texts* texts_of(u32 id) { return &texts[id < ENEMY_IDS ? id : 0]; }

// The ids that are entries: 1..33 but the lantern.
bool is_entry(u32 id) { return id >= 1 && id < ENEMY_IDS && id != EN_LANTERN; }

// Computed at compile time, this sets bits 1 to ENEMY_IDS - 1 and skips EN_LANTERN. The shift
// needs every id to be below 64.
constexpr u64 entries_mask() {
  u64 m = 0;
  for (u32 id = 1; id < ENEMY_IDS; id++)
    if (id != EN_LANTERN) m |= 1ull << id;
  return m;
}
// bestiary_scan_view compares against this mask so it can skip the slot scan once every entry has
// been seen.
const u64 ALL_ENTRIES = entries_mask();

// Only a run on screen that is not the scripted test run leaves marks.
bool marks_allowed(const game_state* g) { return g->screen == SCREEN_RUN && !g->stress; }

// Writes the low 32 bits to lo and the high 32 bits to hi, the reverse of how bestiary_mask joins
// them.
void store_mask(u32* lo, u32* hi, u64 mask) {
  *lo = (u32)mask;
  *hi = (u32)(mask >> 32);
}

// The view without the HUD band: any part of the body strictly inside.
bool in_view(game_state* g, u32 slot) {
  const enemy_slot* e = &g->enemy_slot[slot];
  // The rectangle starts 40 px below cam_y to leave out the HUD band and spans 640 by 440 px. For
  // example, with cam (0, 0), an enemy at x = -5 with r = 6 overlaps, since -5 + 6 = 1 > 0.
  const f32 x0 = (f32)g->cam_x, y0 = (f32)g->cam_y + 40.0f;
  const f32 x1 = (f32)g->cam_x + 640.0f, y1 = (f32)g->cam_y + 480.0f;
  // Root kinds are tested with root_rect_hit against the same rectangle instead of their bounding
  // circle.
  if (root_is_kind(e->type)) return root_rect_hit(g, slot, x0, y0, x1, y1) != 0;
  return e->x + e->r > x0 && e->x - e->r < x1 && e->y + e->r > y0 && e->y - e->r < y1;
}

}  // namespace

// Leaves out id 0 and the lantern.
i32 bestiary_count() { return (i32)ENEMY_IDS - 2; }

u32 bestiary_id_at(i32 k) {
  if (k < 0 || k >= bestiary_count()) return 0;
  // Entry ids skip the lantern's id. With EN_LANTERN at 10, k = 8 gives id 9 and k = 9 gives id
  // 11.
  return k < (i32)EN_LANTERN - 1 ? (u32)k + 1 : (u32)k + 2;
}

// An out-of-range id gives 0, so OR-ing or testing with it changes nothing, and the shift never
// reaches 64.
u64 bestiary_bit(u32 id) { return id < ENEMY_IDS ? 1ull << id : 0; }

u64 bestiary_mask(const meta_progress* m, u32 which) {
  // Any value of which other than BESTIARY_SEEN reads the defeated mask.
  if (which == BESTIARY_SEEN) return (u64)m->enemy_seen | (u64)m->enemy_seen_hi << 32;
  return (u64)m->enemy_slain | (u64)m->enemy_slain_hi << 32;
}

u32 bestiary_count_marked(u64 mask) {
  u32 n = 0;
  // Only entry ids are counted, not a plain popcount, so stray bits at 0, at the lantern or above
  // 33 add nothing.
  for (i32 k = 0; k < bestiary_count(); k++) n += (mask & bestiary_bit(bestiary_id_at(k))) != 0;
  return n;
}

const char* enemy_name(u32 id) { return texts_of(id)->name; }
const char* enemy_description(u32 id) { return texts_of(id)->description; }
const char* enemy_hint(u32 id) { return texts_of(id)->hint; }

void bestiary_scan_view(game_state* g) {
  if (!marks_allowed(g)) return;
  const u64 before = bestiary_mask(&g->meta, BESTIARY_SEEN);
  if ((before & ALL_ENTRIES) == ALL_ENTRIES) return;
  u64 seen = before;
  for (u32 s = 0; s < ENEMY_SLOTS; s++) {
    const enemy_slot* e = &g->enemy_slot[s];
    // Dead enemies, non-entries and types already in seen are skipped. Because seen grows during
    // the loop, in_view runs for at most one enemy of each new type.
    if (!is_entry(e->type) || (e->flags & EF_DEAD) || (seen & bestiary_bit(e->type))) continue;
    if (in_view(g, s)) seen |= bestiary_bit(e->type);
  }
  // Returning here leaves meta_dirty untouched when the scan found nothing new.
  if (seen == before) return;
  store_mask(&g->meta.enemy_seen, &g->meta.enemy_seen_hi, seen);
  g->meta_dirty = 1;
}

void bestiary_mark_defeated(game_state* g, u32 id) {
  if (!marks_allowed(g) || !is_entry(id)) return;
  const u64 bit = bestiary_bit(id);
  const u64 seen = bestiary_mask(&g->meta, BESTIARY_SEEN), slain = bestiary_mask(&g->meta, BESTIARY_DEFEATED);
  if ((seen & bit) && (slain & bit)) return;
  // The seen bit is set too, so an enemy can never be marked defeated without also being seen.
  store_mask(&g->meta.enemy_seen, &g->meta.enemy_seen_hi, seen | bit);
  store_mask(&g->meta.enemy_slain, &g->meta.enemy_slain_hi, slain | bit);
  g->meta_dirty = 1;
}
