// Sections: the view of a run - one achievement's progress by kind - the
// evolution hints - the three shown after a run.
#include "progress/achievements.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/loadout.h"
#include "game/rings.h"
#include "game/game_state.h"
#include "game/nights.h"
#include "progress/banking.h"
#include "progress/catalogue.h"
#include "progress/meta_progress.h"

// THIS RUN while playing; LAST RUN on the results screen or on a screen reached from it; NEXT RUN
// otherwise. Both string tables are indexed by this value.
enum ach_view : u32 { VIEW_THIS_RUN, VIEW_LAST_RUN, VIEW_NEXT_RUN };
static const char* const view_words[3] = {"THIS RUN", "LAST RUN", "NEXT RUN"};
// The NEXT RUN entry is empty because time labels are used only when the view has a run.
static const char* const view_time_labels[3] = {"THIS RUN: NIGHT TIME", "LAST RUN: NIGHT TIME", ""};

// Each id is a bit of m->ach. Ids 16..23 are the evolution of weapon id - 16.
enum : u32 {
  ACH_KINDLED = 0, ACH_WARDEN = 1, ACH_HALFWAY = 2, ACH_DEEP_NIGHT = 3, ACH_DAWN = 4, ACH_BRIGHT = 5,
  ACH_RADIANT = 6, ACH_THOUSAND = 7, ACH_CHANGED = 8, ACH_LAMPLIGHTER = 9, ACH_KINGSLAYER = 10,
  ACH_MULTITUDE = 11, ACH_REAPER = 12, ACH_TWO_DAWNS = 13, ACH_TRINITY = 14, ACH_NO_NOVA = 15,
  ACH_EVOLVE_FIRST = 16, ACH_EVOLVE_LAST = 23, ACH_LONG_COLD = 24, ACH_STAG_HUNT = 25, ACH_BLOOD_MOON = 26,
  ACH_MOONFALL = 27, ACH_THREE_NIGHTS = 28, ACH_MEGA_NOVA = 29,
};
// DAWN_SECONDS is the night-clock target of the three night-clear goals. STANDARD is both the
// run_mode value and the mode passed to meta_best_seconds.
enum : u32 { DAWN_SECONDS = 900, CHEST_EVOLVE_SECONDS = EVOLUTION_MIN_NIGHT_SECONDS, STANDARD = 0 };

// What a run view sees of the record, worked out once.
struct ach_view_of {
  const meta_progress* m;
  const game_state* g;
  u32 view;
  int run;       // THIS RUN or LAST RUN: the run's values count
  u32 secs;      // night-clock seconds of the viewed run
  int unbanked;  // the viewed run's gold and kills are not in the record yet
  u32 night;     // the viewed run's night (5 and above: none)
  int standard;
  int cleared;
  u32 orb;
};

// In NEXT RUN every run-based field stays 0 and night is 0xFFFFFFFF, so no night 0..2 ever matches
// it.
static ach_view_of view_of(const meta_progress* m, const game_state* g) {
  ach_view_of v = {};
  v.m = m;
  v.g = g;
  int in_run = g->screen == SCREEN_RUN;
  if (in_run && g->rmode != RMODE_RESULTS) {
    v.view = VIEW_THIS_RUN;
    v.secs = seconds_to_u32((double)g->tl);
  } else if ((in_run && g->rmode == RMODE_RESULTS) || (!in_run && g->ach_from_results)) {
    v.view = VIEW_LAST_RUN;
    v.secs = run_end_seconds(g);
  } else {
    v.view = VIEW_NEXT_RUN;
  }
  v.run = v.view != VIEW_NEXT_RUN;
  // A run whose snapshot serial is above the record's banked serial is not in the record yet, so
  // its kills and clear are added to the lifetime totals below.
  v.unbanked = v.run && m->banked < g->snap.snap_serial;
  v.night = v.run ? g->stage : 0xFFFFFFFFu;
  v.standard = v.run && g->run_mode == STANDARD;
  v.cleared = v.run && g->cleared != 0;
  // Orbs above 3 read as 0, so orb always indexes the four-bit light mask.
  v.orb = g->orb > 3 ? 0 : g->orb;
  return v;
}

// vsnprintf truncates the text to cap bytes.
static void set_text(char* out, u32 cap, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(out, cap, fmt, ap);
  va_end(ap);
}
// These take sizeof of the text or label field, which works only while those fields are arrays.
#define TEXT(p, ...) set_text((p)->text, sizeof (p)->text, __VA_ARGS__)
#define LABEL(p, ...) set_text((p)->label, sizeof (p)->label, __VA_ARGS__)

// Each pass clears the lowest set bit, so 0b1011 takes three passes.
static u32 popcount(u32 v) {
  u32 n = 0;
  for (; v; v &= v - 1) n++;
  return n;
}

// START_ALL_NIGHTS opens every night whatever the record holds.
static int night_open(const ach_view_of* v, u32 night) {
  return (v->g->start_flags & START_ALL_NIGHTS) || night_unlocked_meta(v->m, night);
}

// The largest STANDARD time of the night over l = 0..3; 0 when every entry is 0.
static u32 best_standard_seconds(const meta_progress* m, u32 night) {
  u32 best = 0;
  for (u32 l = 0; l < 4; l++) {
    u32 s = meta_best_seconds(m, night, l, STANDARD);
    if (s > best) best = s;
  }
  return best;
}

// A boss kill beyond the warden and king kills counts as the night's own boss; for example, 2 boss
// kills with 1 warden and 0 king gives 1. The u64 widening keeps the sum from wrapping.
static int boss_of_night(const game_state* g) {
  return (u64)g->boss_kills > (u64)g->warden_kills + g->king_kills;
}

// Ids outside 0..7 are skipped, so the shift stays within the eight weapon bits.
static u32 evolved_mask(const game_state* g) {
  u32 mask = 0;
  for (const weapon_slot& w : g->weapon_slot)
    if (w.id >= 0 && w.id < 8 && w.evolved) mask |= 1u << w.id;
  return mask;
}

// ---- Evolutions ---------------------------------------------------------------

// The weapon CHANGED follows in a run: the most advanced one that can still
// be offered with its partner; LANCE when there is none.
static u32 changed_candidate(const game_state* g) {
  u32 best = 0;
  i32 best_score = -1;
  for (u32 w = 0; w < 8; w++) {
    u32 partner = (u32)evolution_partner(w);
    if (item_offer_state(g, w) != OFFER_OK || item_offer_state(g, partner) != OFFER_OK) continue;
    u32 level = item_level(g, w);
    // Owning the weapon adds 32 and owning its partner adds 9. An owned LV 3 weapon with no
    // partner scores 35, while an unowned weapon whose partner is owned scores 9. A tie keeps the
    // lower index, and 0 is returned when no pair is offerable.
    i32 score = (i32)level + (level > 0 ? 32 : 0) + (item_level(g, partner) > 0 ? 9 : 0);
    if (score > best_score) {
      best_score = score;
      best = w;
    }
  }
  return best;
}

// The hint of an evolution not made; current stays 0.
static void evolution_hint(const ach_view_of* v, u32 w, achievement_progress* out) {
  const game_state* g = v->g;
  u32 partner = (u32)evolution_partner(w);
  if (v->run) {
    // The weapon's own blocking state is reported before the partner's. A banished item, or full
    // slots, fails the goal for this run.
    u32 ws = item_offer_state(g, w), ps = item_offer_state(g, partner);
    u32 st = ws != OFFER_OK ? ws : ps;
    u32 item = ws != OFFER_OK ? w : partner;
    if (st == OFFER_BANISHED) {
      out->status = ACH_FAILED;
      TEXT(out, "%s was banished before finding it; try next run.", item_name(item));
      return;
    }
    if (st == OFFER_WEAPONS_FULL || st == OFFER_PASSIVES_FULL) {
      out->status = ACH_FAILED;
      TEXT(out, "%s slots full; no room for %s this run.", st == OFFER_WEAPONS_FULL ? "Weapon" : "Passive",
           item_name(item));
      return;
    }
  }
  u32 level = v->run ? item_level(g, w) : 0;
  int partner_owned = v->run && item_level(g, partner) > 0;
  const char* owned = partner_owned ? " owned" : " needed";
  // Hints go from the most blocking to the least: weapon locked and unowned, partner locked and
  // unowned, the general recipe outside a run, then the weapon's level.
  if (!((v->m->unlocks >> w) & 1u) && level == 0) {
    TEXT(out, "Unlock %s first; see its COLLECTION entry.", item_name(w));
  } else if (!((v->m->unlocks >> partner) & 1u) && !partner_owned) {
    TEXT(out, "Unlock %s to evolve %s.", item_name(partner), item_name(w));
  } else if (!v->run) {
    TEXT(out, "%s LV 8 + %s; open a chest after 5:00 night time.", item_name(w), item_name(partner));
  } else if (level >= 1 && level < WEAPON_MAX_LEVEL) {
    if ((g->banished >> w) & 1u)
      TEXT(out, "%s LV %u/8: chests can upgrade it; %s%s.", item_name(w), level, item_name(partner), owned);
    else
      TEXT(out, "%s LV %u/8 + %s%s.", item_name(w), level, item_name(partner), owned);
  } else if (level == WEAPON_MAX_LEVEL && partner_owned) {
    // Written as a negated >= so that a NaN time also reads as not yet.
    if (!(g->tl >= (f32)CHEST_EVOLVE_SECONDS))
      TEXT(out, "Recipe ready; chests evolve after 5:00 night time.");
    else
      TEXT(out, "Recipe ready: open a chest to evolve %s.", item_name(w));
  } else {
    // Reached for LV 0 of an unlocked weapon, or for the top level without the partner.
    TEXT(out, "%s LV %u/8 + %s%s.", item_name(w), level, item_name(partner), owned);
  }
}

// ---- One achievement ----------------------------------------------------------

void achievement_evaluate(const meta_progress* m, const game_state* g, u32 id, achievement_progress* out) {
  // Defaults: target 1, and status ACTIVE only in THIS RUN. reachable 0 keeps a goal from reading
  // COMPLETE in this view, and a reached of 0 or 1 replaces the current-meets-target test.
  std::memset(out, 0, sizeof *out);
  out->target = 1;
  if (id >= ACH_COUNT) return;
  const ach_view_of v = view_of(m, g);
  out->status = v.view == VIEW_THIS_RUN ? ACH_ACTIVE : ACH_NOT_ACTIVE;
  LABEL(out, "%s", view_words[v.view]);
  TEXT(out, "%s", achievement_condition(id));
  int reachable = 1;  // 0 where the goal cannot be completed in this view
  int reached = -1;   // -1: reached when current meets the target

  switch (id) {
    case ACH_KINDLED:
    case ACH_BRIGHT:
    case ACH_RADIANT:
      out->target = id == ACH_KINDLED ? 10 : id == ACH_BRIGHT ? 30 : 40;
      if (v.run) {
        out->current = g->level;
      } else {
        out->current = m->best_lv;
        LABEL(out, "BEST LEVEL");
      }
      break;
    case ACH_HALFWAY:
    case ACH_DEEP_NIGHT:
      out->target = id == ACH_HALFWAY ? 300 : 600;
      if (v.run) {
        out->current = v.secs;
        LABEL(out, "%s", view_time_labels[v.view]);
      } else {
        out->current = m->best_t;
        LABEL(out, "BEST NIGHT TIME");
      }
      break;
    case ACH_DAWN:
    case ACH_LONG_COLD:
    case ACH_BLOOD_MOON: {
      u32 night = id == ACH_DAWN ? 0 : id == ACH_LONG_COLD ? 1 : 2;
      out->target = DAWN_SECONDS;
      // Only a STANDARD run on the matching night counts, and completion follows cleared rather
      // than reaching 900 s.
      if (v.run && v.night == night && v.standard) {
        out->current = v.secs;
        LABEL(out, "%s", view_time_labels[v.view]);
        reached = v.cleared;
      } else {
        out->current = best_standard_seconds(m, night);
        LABEL(out, "BEST NIGHT TIME");
        out->status = ACH_NOT_ACTIVE;
        reachable = 0;
        if (night_open(&v, night))
          TEXT(out, "Choose %s on STANDARD.", night_name(night));
        else
          TEXT(out, "First clear %s on STANDARD.", night_name(night - 1));
      }
      break;
    }
    case ACH_WARDEN:
      // A warden kill on any night counts.
      out->current = v.run && g->warden_kills > 0;
      break;
    case ACH_KINGSLAYER:
    case ACH_STAG_HUNT:
    case ACH_MOONFALL: {
      u32 night = id == ACH_KINGSLAYER ? 0 : id == ACH_STAG_HUNT ? 1 : 2;
      if (v.run && v.night == night) {
        out->current = id == ACH_KINGSLAYER ? g->king_kills > 0 : boss_of_night(g);
      } else {
        out->status = ACH_NOT_ACTIVE;
        reachable = 0;
        if (night_open(&v, night))
          TEXT(out, "Choose %s; STANDARD or QUICK.", night_name(night));
        else
          TEXT(out, "Unlock %s first; STANDARD clears open nights.", night_name(night));
      }
      break;
    }
    case ACH_THOUSAND:
    case ACH_MULTITUDE: {
      out->target = id == ACH_THOUSAND ? 1000 : 10000;
      LABEL(out, "LIFETIME KILLS");
      u32 kills = v.unbanked ? g->kills : 0;
      // The kills of an unbanked run are added, saturating: if the sum wraps below life_kills,
      // 0xFFFFFFFF is shown.
      out->current = m->life_kills + kills < m->life_kills ? 0xFFFFFFFFu : m->life_kills + kills;
      break;
    }
    case ACH_LAMPLIGHTER:
    case ACH_REAPER:
    case ACH_TRINITY:
      out->target = id == ACH_LAMPLIGHTER ? 5 : id == ACH_REAPER ? 500 : 3;
      // These counters reset each run, so outside a run current stays 0.
      if (v.run)
        out->current = id == ACH_LAMPLIGHTER ? g->lanterns_broken : id == ACH_REAPER ? g->kills : g->evolutions;
      else
        TEXT(out, "%s; resets each run.", achievement_condition(id));
      break;
    case ACH_TWO_DAWNS: {
      out->target = 2;
      LABEL(out, "LIFETIME ORBS");
      // Bits 0..3 mark the orbs used in clears. With mask 0b0001, an unbanked clear with orb 2
      // gives 1 + 1 = 2, which meets the target.
      u32 lights = (m->ach_orbs | meta_lights_with_dawn(m)) & 15u;
      int have = v.run && ((lights >> v.orb) & 1u);
      out->current = popcount(lights) + (v.unbanked && v.cleared && !have ? 1u : 0u);
      if (out->current < 2 && have)
        TEXT(out, "This orb already cleared; choose a different orb next run.");
      else
        TEXT(out, "Clear with two different orbs; any night or mode.");
      break;
    }
    case ACH_NO_NOVA: {
      const char* reason = nullptr;
      // The checks run in order, so a NOVA that fired fails the goal even in a run that also died.
      if (v.run && g->no_nova_clear) {
        out->current = 1;
      } else if (v.run && g->novas > 0) {
        reason = "A NOVA fired before DAWN.";
      } else if (v.run && (v.view == VIEW_LAST_RUN || g->died)) {
        reason = "DAWN was not reached.";
      }
      if (reason) {
        out->status = ACH_FAILED;
        TEXT(out, "%s Try again next run.", reason);
      } else if (!out->current) {
        TEXT(out, "Reach DAWN. AUTO NOVA counts; revival's free NOVA is allowed.");
      }
      break;
    }
    case ACH_THREE_NIGHTS: {
      out->target = 3;
      LABEL(out, "RECORDED CLEARS");
      u32 nights = meta_standard_dawn_nights(m);
      // An unbanked STANDARD clear of night 0..2 that is not in the mask yet adds one.
      int counts = v.unbanked && v.cleared && v.standard && v.night <= 2 && !((nights >> v.night) & 1u);
      out->current = popcount(nights) + (counts ? 1u : 0u);
      if (v.run && !v.standard) {
        out->status = ACH_NOT_ACTIVE;
        reachable = 0;
        TEXT(out, "QUICK does not count; clear each night on STANDARD.");
      }
      break;
    }
    case ACH_MEGA_NOVA:
      out->current = v.run && run_had_mega_nova(g);
      TEXT(out, "Defeat 100 enemies with one NOVA; not across several NOVAs.");
      break;
    default: {  // CHANGED and the eight evolutions
      // CHANGED outside a run gives the hint for weapon 0.
      u32 w = id == ACH_CHANGED ? (v.run ? changed_candidate(g) : 0) : id - ACH_EVOLVE_FIRST;
      u32 done = evolved_mask(g);
      int made = v.run && (id == ACH_CHANGED ? done != 0 : ((done >> w) & 1u));
      if (made)
        out->current = 1;
      else
        evolution_hint(&v, w, out);
      break;
    }
  }

  // Clamped, so a level-45 run shows 40 of 40.
  if (out->current > out->target) out->current = out->target;
  if (reached < 0) reached = out->current >= out->target;
  if (v.run && reachable && reached) {
    out->status = ACH_COMPLETE;
    TEXT(out, "Completed this run; reward banks when the run ends.");
  }
  // An earned goal overrides everything above, in every view.
  if ((m->ach >> id) & 1u) {
    out->status = ACH_EARNED;
    out->current = out->target;
    LABEL(out, "EARNED");
    TEXT(out, "Reward already earned; achievements are paid once.");
  }
}

// Evaluates against the record held in g->meta; an id out of range leaves the zeroed result with
// target 1.
void achievement_progress_get(const game_state* g, u32 id, achievement_progress* out) {
  std::memset(out, 0, sizeof *out);
  out->target = 1;
  if (id < ACH_COUNT) achievement_evaluate(&g->meta, g, id, out);
}

// ---- Shown after a run ------------------------------------------------------------

// Nights an achievement belongs to, when it is only worth showing once that
// night is open; 0xFF for the others.
static u32 shown_night(u32 id) {
  // 0xFF is no night, so the caller never hides those ids.
  switch (id) {
    case ACH_DAWN:
    case ACH_KINGSLAYER: return 0;
    case ACH_LONG_COLD:
    case ACH_STAG_HUNT: return 1;
    case ACH_BLOOD_MOON:
    case ACH_MOONFALL: return 2;
    default: return 0xFF;
  }
}

u32 achievement_pick_shown(const meta_progress* m, const game_state* g, u32 ids[3], u32 values[3], u32 targets[3]) {
  const ach_view_of v = view_of(m, g);
  u32 n = 0, fixed = 0;
  achievement_progress p;
  // ach_pin holds id + 1, with 0 for none; a pin that is already earned is ignored.
  u32 pinned = m->ach_pin >= 1 && m->ach_pin <= ACH_COUNT ? m->ach_pin - 1 : ACH_COUNT;
  if (pinned < ACH_COUNT && !((m->ach >> pinned) & 1u)) {
    achievement_evaluate(m, g, pinned, &p);
    ids[0] = pinned;
    values[0] = p.current;
    targets[0] = p.target;
    // The pinned goal fills slot 0, and fixed = 1 starts every insertion after it, so it is never
    // moved.
    n = fixed = 1;
  } else {
    // ACH_COUNT matches no id, so the loop skips no goal as pinned.
    pinned = ACH_COUNT;
  }
  for (u32 id = 0; id < ACH_COUNT; id++) {
    if (id == pinned || ((m->ach >> id) & 1u)) continue;
    u32 night = shown_night(id);
    if (night != 0xFF && !night_open(&v, night)) continue;
    achievement_evaluate(m, g, id, &p);
    // Insert by current / target, descending; an equal ratio stays behind.
    u32 at = fixed;
    while (at < n && (u64)p.current * targets[at] <= (u64)values[at] * p.target) at++;
    // A goal ranking below the third slot is dropped.
    if (at >= 3) continue;
    // With three entries, the last one is pushed out; with fewer, the list grows by one.
    u32 last = n < 3 ? n : 2;
    for (u32 k = last; k > at; k--) {
      ids[k] = ids[k - 1];
      values[k] = values[k - 1];
      targets[k] = targets[k - 1];
    }
    ids[at] = id;
    values[at] = p.current;
    targets[at] = p.target;
    if (n < 3) n++;
  }
  // Returns 0 to 3, the number of slots filled.
  return n;
}
