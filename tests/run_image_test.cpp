// The run.sav image: the header the writer fills, the checks that accept a
// file as valid, damaged or of an older version, a restore that refuses any
// scene value no run can reach, and save and restore that a run cannot tell
// apart from going on.
// Sections: the header - the checks - refused scenes - invisible save and
// restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/level_curve.h"
#include "game/nights.h"
#include "game/pickups.h"
#include "game/root_creatures.h"
#include "game/state_hash.h"
#include "platform/file_store.h"
#include "progress/input_log.h"
#include "progress/run_image.h"
#include "progress/run_save.h"
#include "progress/scene_check.h"
#include "tests/replay.h"
#include "tests/run_files.h"
#include "tests/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Puts bytes into the image buffer as a load would, and checks them.
int check_bytes(const std::string& img, run_save_header* h) {
  std::memcpy(run_image_bytes(), img.data(), img.size());
  return run_image_check((u32)img.size(), h);
}

// Makes bytes the image, as load_suspended_run leaves a chosen file.
void load_image(const std::string& img) {
  std::memcpy(run_image_bytes(), img.data(), img.size());
  run_save.size = (u32)img.size();
  run_save.present = 1;
  run_save.sealed = 1;
  run_save.image_file = RUN_SAV;
}

std::string run_part_of(const game_state* g) {
  return std::string((const char*)g + GAME_RUN_PART_AT, GAME_RUN_PART_SIZE);
}

// ---- The header ---------------------------------------------------------------------

TEST(run_image, header_fields_and_seals) {
  run_save_init(nullptr);
  auto g = run_of(7, 150, 12);
  g->kills = 321;
  g->orb = g->snap.light = 2;
  std::string img = image_of(g.get());
  // No spans yet: the file is exactly the header and the scene.
  ASSERT_EQ(img.size(), 167092u);
  EXPECT_EQ(img.substr(0, 8), "KVRUN001");
  EXPECT_EQ(header_word(img, 8), 1u);
  EXPECT_EQ(header_word(img, 12), 0xBC36BF12u);
  EXPECT_EQ(header_word(img, 16), 2796338494u);
  EXPECT_EQ(header_word(img, 20), 7u);
  EXPECT_EQ(header_word(img, 24), 167024u);
  EXPECT_EQ(header_word(img, 28), 0u);
  EXPECT_EQ(header_word(img, 32), 75500u);
  EXPECT_EQ(header_word(img, 36), 12u);
  EXPECT_EQ(header_word(img, 40), 321u);
  EXPECT_EQ(header_word(img, 44), 2u);
  EXPECT_EQ(header_word(img, 48), 0u);
  EXPECT_EQ(header_word(img, 52), 150u);
  u64 scene = fnv1a64(0xCBF29CE484222325ull, (const u8*)img.data() + 68, 167024);
  EXPECT_EQ(header_word(img, 56), (u32)scene);
  EXPECT_EQ(header_word(img, 60), (u32)(scene >> 32));
  EXPECT_EQ(header_word(img, 64), fnv1a32((const u8*)img.data(), 64));
  EXPECT_EQ(img.compare(68, 167024, run_part_of(g.get())), 0);
  run_save_header h;
  EXPECT_EQ(check_bytes(img, &h), RUN_IMAGE_VALID);
}

// The format says which of the packed values a reader must take from the
// file: 2 the night, 3 NEW GAME +, 4 a no-NOVA clear that differs from
// (cleared and no NOVA).
TEST(run_image, format_and_packed_word) {
  struct row {
    const char* what;
    u32 stage, ng_plus, cleared, novas, no_nova_clear, run_mode;
    u32 format, packed;
  } rows[] = {
      {"night 0, nothing set apart", 0, 0, 0, 0, 0, 0, 1, 0x00000000},
      {"QUICK on night 0", 0, 0, 0, 0, 0, 1, 1, 0x00000001},
      {"night 2", 2, 0, 0, 0, 0, 0, 2, 0x00000200},
      {"NEW GAME + 3 on night 4, QUICK", 4, 3, 0, 0, 0, 1, 3, 0x00030401},
      {"cleared without a NOVA, as usual", 1, 0, 1, 0, 1, 0, 2, 0x00000100},
      {"no-NOVA clear set before dawn", 0, 0, 0, 0, 1, 0, 4, 0x01000000},
      {"cleared without a NOVA but not marked", 3, 2, 1, 0, 0, 0, 4, 0x00020300},
      {"cleared with NOVAs", 0, 0, 1, 4, 0, 0, 1, 0x00000000},
  };
  run_save_init(nullptr);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto g = run_of(9, 0);
    g->stage = r.stage;
    g->ng_plus = r.ng_plus;
    g->cleared = r.cleared;
    g->novas = r.novas;
    g->no_nova_clear = r.no_nova_clear;
    g->run_mode = g->snap.quick = r.run_mode;
    std::string img = image_of(g.get());
    EXPECT_EQ(header_word(img, 8), r.format);
    EXPECT_EQ(header_word(img, 48), r.packed);
    run_save_header h;
    EXPECT_EQ(check_bytes(img, &h), RUN_IMAGE_VALID);

    // Restored, the night, NEW GAME + and no-NOVA clear come back.
    auto back = std::make_unique<game_state>();
    std::memset(back.get(), 0, sizeof *back);
    back->ng_plus = 77;
    back->ach_from_results = 1;
    load_image(img);
    ASSERT_EQ(run_image_restore(back.get()), 0);
    EXPECT_EQ(back->stage, r.stage);
    EXPECT_EQ(back->ng_plus, r.ng_plus);
    EXPECT_EQ(back->no_nova_clear, r.no_nova_clear);
    EXPECT_EQ(back->ach_from_results, 0u);
  }
}

// The elapsed ms are clamped in float before they become an integer.
TEST(run_image, elapsed_ms) {
  EXPECT_EQ(run_elapsed_ms(75.5f), 75500u);
  EXPECT_EQ(run_elapsed_ms(0.0f), 0u);
  EXPECT_EQ(run_elapsed_ms(-3.0f), 0u);
  EXPECT_EQ(run_elapsed_ms(NAN), 0u);
  EXPECT_EQ(run_elapsed_ms(1e30f), 4294967040u);
  EXPECT_EQ(run_elapsed_ms(INFINITY), 4294967040u);
}

// ---- The checks -----------------------------------------------------------------------

TEST(run_image, check_table) {
  run_save_init(nullptr);
  const std::string good = run_file(7, 150);
  struct row {
    const char* what;
    void (*change)(std::string* img);
    int want;
  } rows[] = {
      {"as written", [](std::string*) {}, RUN_IMAGE_VALID},
      {"67 bytes", [](std::string* i) { i->resize(67); }, RUN_IMAGE_DAMAGED},
      {"another magic", [](std::string* i) { (*i)[7] = '2'; reseal_header(i); }, RUN_IMAGE_DAMAGED},
      {"header hash off by one", [](std::string* i) { (*i)[64] ^= 1; }, RUN_IMAGE_DAMAGED},
      {"a header byte changed", [](std::string* i) { (*i)[52] ^= 1; }, RUN_IMAGE_DAMAGED},
      {"format 0", [](std::string* i) { std::memset(&(*i)[8], 0, 4); reseal_header(i); }, RUN_IMAGE_DAMAGED},
      {"format 5", [](std::string* i) { (*i)[8] = 5; reseal_header(i); }, RUN_IMAGE_DAMAGED},
      {"format 3, NEW GAME + 99", [](std::string* i) { (*i)[8] = 3; (*i)[50] = 99; reseal_header(i); },
       RUN_IMAGE_VALID},
      {"format 3, NEW GAME + 100", [](std::string* i) { (*i)[8] = 3; (*i)[50] = 100; reseal_header(i); },
       RUN_IMAGE_DAMAGED},
      {"format 4, NEW GAME + 100", [](std::string* i) { (*i)[8] = 4; (*i)[50] = 100; reseal_header(i); },
       RUN_IMAGE_DAMAGED},
      {"format 2, NEW GAME + byte 200 (not read)", [](std::string* i) { (*i)[8] = 2; (*i)[50] = (char)200; reseal_header(i); },
       RUN_IMAGE_VALID},
      {"format 3 with a top byte", [](std::string* i) { (*i)[8] = 3; (*i)[51] = 1; reseal_header(i); },
       RUN_IMAGE_DAMAGED},
      {"format 4, top byte 1", [](std::string* i) { (*i)[8] = 4; (*i)[51] = 1; reseal_header(i); }, RUN_IMAGE_VALID},
      {"format 4, top byte 2", [](std::string* i) { (*i)[8] = 4; (*i)[51] = 2; reseal_header(i); },
       RUN_IMAGE_DAMAGED},
      {"another scene layout", [](std::string* i) { (*i)[12] ^= 1; reseal_header(i); }, RUN_IMAGE_OLDER},
      {"another scene size", [](std::string* i) { (*i)[24] ^= 4; reseal_header(i); }, RUN_IMAGE_OLDER},
      {"another layout, scene changed too", [](std::string* i) { (*i)[12] ^= 1; (*i)[500] ^= 1; reseal_header(i); },
       RUN_IMAGE_OLDER},
      {"65,537 spans", [](std::string* i) { (*i)[28] = 1; (*i)[30] = 1; reseal_header(i); }, RUN_IMAGE_DAMAGED},
      {"one span counted, none there", [](std::string* i) { (*i)[28] = 1; reseal_header(i); }, RUN_IMAGE_DAMAGED},
      {"a byte too many", [](std::string* i) { i->push_back(0); }, RUN_IMAGE_DAMAGED},
      {"one scene byte changed", [](std::string* i) { (*i)[68 + 90000] ^= 0x10; }, RUN_IMAGE_DAMAGED},
      {"scene hash changed", [](std::string* i) { (*i)[59] ^= 0x10; reseal_header(i); }, RUN_IMAGE_DAMAGED},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string img = good;
    r.change(&img);
    run_save_header h;
    EXPECT_EQ(check_bytes(img, &h), r.want);
    EXPECT_EQ(std::memcmp(&h, img.data(), img.size() < 68 ? img.size() : 68), 0);  // the header comes out
  }

  // A file with spans: the count and the length agree, and both seals cover
  // the spans.
  auto g = run_of(7, 150);
  for (u32 i = 0; i < 70; i++) record_input((u16)(i % 3), 0);
  record_resume_marker();
  std::string img = image_of(g.get());
  EXPECT_EQ(header_word(img, 28), 71u);
  EXPECT_EQ(img.size(), 167092u + 6 * 71);
  run_save_header h;
  EXPECT_EQ(check_bytes(img, &h), RUN_IMAGE_VALID);
  img[img.size() - 1] ^= 1;
  EXPECT_EQ(check_bytes(img, &h), RUN_IMAGE_DAMAGED);
}

// ---- Refused scenes -----------------------------------------------------------------------

// The live record must not change at all when a scene is refused.
struct refused_row {
  const char* what;
  void (*change)(game_state* g);
  const char* reason;
};

void set_enemy(game_state* g, u32 slot, u32 type) {
  g->enemy_slot[slot].type = type;
  g->enemy_slot[slot].serial = 40 + slot;
  if (g->en_serial < 40 + slot) g->en_serial = 40 + slot;  // issued, as a spawn would
  g->enemy_slot[slot].hp = g->enemy_slot[slot].hp_max = 10.0f;
}

// A level pending with a skip left, and the XP one ulp under what one level
// check takes at once (the next thousand levels'): the skip lifts it past.
void set_xp_a_skip_lifts_past_the_reach(game_state* g) {
  g->lv_pending = 1;
  g->skips = 1;
  g->xp = std::nextafter(xp_to_leave_levels(g->level, LEVELS_PER_TICK_MAX), 0.0f);
}

// A root creature with the record of its own that its spawn gives it.
enemy_ext_root& set_root_enemy(game_state* g, u32 slot, u32 type) {
  set_enemy(g, slot, type);
  enemy_ext_root& r = g->enemy_ext[slot].root;
  r.serial = g->enemy_slot[slot].serial;
  r.owner = slot + 1;
  return r;
}

const refused_row refused_rows[] = {
    {"rmode 6", [](game_state* g) { g->rmode = 6; }, "rmode"},
    {"enemy type 34", [](game_state* g) { set_enemy(g, 5, 34); }, "enemy type"},
    {"HOUND in state 4", [](game_state* g) { set_enemy(g, 5, 15); g->enemy_slot[5].state = 4; }, "enemy state"},
    {"enemy flags beyond bit 5", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].flags = 0x40; },
     "enemy flags"},
    {"live enemy of serial 0", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].serial = 0; },
     "enemy serial"},
    {"enemy position NaN", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].x = NAN; },
     "a float of an enemy"},
    {"enemy re-hit timer infinite", [](game_state* g) { g->enemy_slot[319].imm[5] = INFINITY; },
     "a float of an enemy"},
    {"GRAFT link past the pool", [](game_state* g) { set_root_enemy(g, 7, 31).orch_target = 321; }, "GRAFT link"},
    {"RUNNER with 7 segments", [](game_state* g) { set_root_enemy(g, 7, 30).orch_count = 7; }, "RUNNER segments"},
    {"KNOT partner past the pool",
     [](game_state* g) {
       set_enemy(g, 9, 26);
       g->enemy_ext[9].tide.serial = g->enemy_slot[9].serial;
       g->enemy_ext[9].tide.partner = 400;
     },
     "tide link"},
    {"part_count 9", [](game_state* g) { g->enemy_ext[200].tide.part_count = 9; }, "part_count"},
    {"part position NaN",
     [](game_state* g) {
       set_enemy(g, 9, 28);
       g->enemy_ext[9].tide.serial = g->enemy_slot[9].serial;
       g->enemy_ext[9].tide.part_count = 2;
       g->enemy_ext[9].tide.ext_parts[1].r = NAN;
     },
     "a float of a part"},
    {"alive 321", [](game_state* g) { g->alive = 321; }, "alive"},
    {"damage-number link 49", [](game_state* g) { g->dn_link[3][2] = 49; }, "damage-number link"},
    {"motes_n one short", [](game_state* g) { g->mote[17].value = 3; }, "motes_n"},
    {"ring_queue_n 17", [](game_state* g) { g->ring_queue_n = 17; }, "ring_queue_n"},
    {"queued ring of kind 0", [](game_state* g) { g->ring_queue_n = 1; }, "ring kind"},
    {"ring of kind 7", [](game_state* g) { g->fx_ring[3].kind = 7; g->fx_ring[3].dur = 0.5f; }, "ring kind"},
    {"weapon ring of slot 6",
     [](game_state* g) { g->fx_ring[3].kind = 6; g->fx_ring[3].slot = 6; g->fx_ring[3].dur = 0.2f; }, "ring slot"},
    {"ring growing for a day", [](game_state* g) { g->fx_ring[3].kind = 1; g->fx_ring[3].dur = 86400.0f; },
     "ring duration"},
    {"minor_qn 5", [](game_state* g) { g->minor_qn = 5; }, "minor_qn"},
    {"jobs 5", [](game_state* g) { g->jobs = 5; }, "jobs"},
    {"ev_ann 24", [](game_state* g) { g->ev_ann = 24; }, "ev_ann or ev_next"},
    {"ev_next past ev_ann", [](game_state* g) { g->ev_ann = 3; g->ev_next = 4; }, "ev_ann or ev_next"},
    {"ev_side 4", [](game_state* g) { g->ev_side[22] = 4; }, "ev_side"},
    {"job of 81 members",
     [](game_state* g) {
       g->jobs = 1;
       g->night_job[0] = night_job{2, 2, 81, 0, 1, 0, 0, 0, 0, 0};
     },
     "job count"},
    {"job done past its count",
     [](game_state* g) {
       g->jobs = 1;
       g->night_job[0] = night_job{2, 2, 10, 11, 1, 0, 0, 0, 0, 0};
     },
     "job count"},
    {"job waiting an hour",
     [](game_state* g) {
       g->jobs = 1;
       g->night_job[0] = night_job{9, 26, 9, 0, 1, 0, 0, 0, 0, 3600.0f};
     },
     "job timer"},
    {"ring job turned past its count",
     [](game_state* g) {
       g->jobs = 1;
       g->night_job[0] = night_job{3, 6, 32, 0, 32, 0, 0, 0, 0, 0};
     },
     "job side"},
    {"spawn debt past the cap", [](game_state* g) { g->spawn_debt = 301; }, "spawn_debt"},
    {"trickle timer a day", [](game_state* g) { g->dir_timer = 86400.0f; }, "dir_timer"},
    {"offer_n 5", [](game_state* g) { g->offer_n = 5; }, "offer_n"},
    {"sel past the offers", [](game_state* g) { g->offer_n = 3; g->sel = 3; }, "sel"},
    {"offer of item 23", [](game_state* g) { g->offer_n = 2; g->offers[1] = 23; }, "offer"},
    {"chest_n 6", [](game_state* g) { g->chest_n = 6; }, "chest_n"},
    {"chest evolution of weapon 8", [](game_state* g) { g->chest_n = 1; g->chest_it[0] = 264; }, "chest item"},
    {"weapon id 8", [](game_state* g) { g->weapon_slot[2].id = 8; g->weapon_slot[2].level = 1; }, "weapon id"},
    {"weapon level 9", [](game_state* g) { g->weapon_slot[0].level = 9; }, "weapon level"},
    {"weapon of a billion shots", [](game_state* g) { g->weapon_slot[0].amount = 1000000000u; }, "weapon amount"},
    {"volley of 13", [](game_state* g) { g->weapon_slot[0].volley = 13; }, "weapon amount"},
    {"passive id 7", [](game_state* g) { g->passive_slot[0].id = 7; g->passive_slot[0].level = 1; },
     "passive id"},
    {"TWIN at level 3", [](game_state* g) { g->passive_slot[0].id = 16; g->passive_slot[0].level = 3; },
     "passive level"},
    {"amount 5", [](game_state* g) { g->amount = 5; }, "amount"},
    {"projectile kind 7", [](game_state* g) { g->projectile[9].kind = 7; g->projectile[9].slot = 0; },
     "projectile kind"},
    {"projectile of slot 6", [](game_state* g) { g->projectile[9].kind = 1; g->projectile[9].slot = 6; },
     "projectile slot"},
    {"projectile of slot -1", [](game_state* g) { g->projectile[9].kind = 2; g->projectile[9].slot = -1; },
     "projectile slot"},
    {"pickup kind 9", [](game_state* g) { g->pickup[4].kind = 9; }, "pickup kind"},
    {"particle write index 400", [](game_state* g) { g->part_head = 400; }, "particle index"},
    {"damage-number head 48", [](game_state* g) { g->dn_head = 48; }, "dn_head"},
    {"trail index 12", [](game_state* g) { g->trail_i = 12; }, "trail_i"},
    {"tide trail head 128", [](game_state* g) { g->creatures.tide_trail_head = 128; }, "tide trail index"},
    {"hit-stop of 7", [](game_state* g) { g->hitstop = 7; }, "hitstop"},
    {"hit-stop of four billion", [](game_state* g) { g->hitstop = 0xFFFFFFF0u; }, "hitstop"},
    {"slow motion held forever",
     [](game_state* g) { g->slowmo[1] = slowmo_slot{0.3f, 0xFFFFFFFFu, 0, 0}; }, "slowmo"},
    {"slow motion standing still", [](game_state* g) { g->slowmo[1] = slowmo_slot{0.0f, 12, 0, 0}; },
     "slowmo scale"},
    {"stasis of a minute", [](game_state* g) { g->stasis = 60.0f; }, "stasis"},
    {"crossing cooldown of a minute", [](game_state* g) { g->creatures.crossing_t = 60.0f; }, "crossing_t"},
    {"formation of 15", [](game_state* g) { g->creatures.formation = 1; g->creatures.form_count = 15; },
     "formation count"},
    {"level-up page locked ahead", [](game_state* g) { g->rmode = RMODE_LEVELUP; g->rmode_tick = 3; g->lock0 = 4; },
     "lock0"},
    {"player x NaN", [](game_state* g) { g->x = NAN; }, "a float of the run"},
    {"night clock infinite", [](game_state* g) { g->tl = INFINITY; }, "a float of the run"},
    {"banner text unterminated", [](game_state* g) { std::memset(g->banner.text, 'A', sizeof g->banner.text); },
     "banner"},
    {"popup text unterminated", [](game_state* g) { std::memset(g->popup[2].text, 'A', sizeof g->popup[2].text); },
     "popup"},
    {"wave style 4", [](game_state* g) { g->fx_wave[1].dur = 0.3f; g->fx_wave[1].style = 4; }, "wave style"},
    {"damage number kind 4", [](game_state* g) { g->dn[0].value = 5; g->dn[0].kind = 4; }, "damage number"},
    {"light 4", [](game_state* g) { g->orb = g->snap.light = 4; }, "light or duration"},
    {"light apart from its setup", [](game_state* g) { g->snap.light = 1; }, "light or duration"},
    {"power-up rank past its maximum", [](game_state* g) { g->snap.power[8] = 2; }, "power-up rank"},
    {"spawn stream stuck at 0", [](game_state* g) { g->spawn_rng = 0; }, "random stream"},
    {"nova_buf far below", [](game_state* g) { g->nova_buf = -100000; }, "nova_buf"},

    // Finite values that no rule makes: within a few ticks they overflow,
    // stall the clock or queue level-ups without end.
    {"player vx 1.7e38", [](game_state* g) { g->vx = 1.7e38f; }, "vx"},
    {"player vx FLT_MAX", [](game_state* g) { g->vx = FLT_MAX; }, "vx"},
    {"player vy 1.7e38", [](game_state* g) { g->vy = 1.7e38f; }, "vy"},
    {"player vy FLT_MAX", [](game_state* g) { g->vy = FLT_MAX; }, "vy"},
    {"run time 3.4e38", [](game_state* g) { g->t = 3.4e38f; }, "t"},
    {"weapon cooldown -1.8e38", [](game_state* g) { g->weapon_slot[0].cooldown = -1.8e38f; }, "weapon stats"},
    {"xp 1e30", [](game_state* g) { g->xp = 1e30f; }, "xp with the motes and skips"},
    {"xp below zero", [](game_state* g) { g->xp = -1.0f; }, "xp"},
    {"growth 1e30", [](game_state* g) { g->growth = 1e30f; }, "stats"},
    {"growth 262144", [](game_state* g) { g->growth = 262144.0f; }, "stats"},
    {"lv_pending 0xFFFFFFFF", [](game_state* g) { g->lv_pending = 0xFFFFFFFFu; }, "lv_pending"},
    // The same kind of value elsewhere in the run.
    {"player past the floating origin", [](game_state* g) { g->x = 9000.0f; }, "x"},
    {"run time past 2^16 s", [](game_state* g) { g->t = 70000.0f; }, "t"},
    {"night clock past twice the run clock's range", [](game_state* g) { g->tl = 140000.0f; }, "tl"},
    {"xp of a thousand levels", [](game_state* g) { g->xp = 1e8f; }, "xp with the motes and skips"},
    {"more levels pending than gained", [](game_state* g) { g->lv_pending = g->level; }, "lv_pending"},
    {"move stat of a faster light", [](game_state* g) { g->move = 300.0f; }, "stats"},
    {"hp above hp_max", [](game_state* g) { g->hp = g->hp_max + 1.0f; }, "hp"},
    {"weapon timer of a day", [](game_state* g) { g->weapon_slot[0].cd = 86400.0f; }, "weapon_slot cd"},
    {"weapon timer far below 0", [](game_state* g) { g->weapon_slot[0].cd = -1e30f; }, "weapon_slot cd"},
    {"weapon range of 1e12", [](game_state* g) { g->weapon_slot[0].range = 1e12f; }, "weapon stats"},
    {"enemy at 1e30", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].x = 1e30f; }, "enemy_slot x"},
    {"enemy knock-back 1e38", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].kby = -1e38f; },
     "enemy_slot kby"},
    {"enemy re-hit timer of an hour", [](game_state* g) { g->enemy_slot[300].imm[2] = 3600.0f; }, "enemy_slot imm[2]"},
    {"projectile speed 1e38", [](game_state* g) { g->projectile[3].vx = 1e38f; }, "projectile vx"},
    {"particle life of a day", [](game_state* g) { g->particle[7].life = 86400.0f; }, "particle life"},
    {"ring radius 1e12", [](game_state* g) { g->fx_ring[2].r_max = 1e12f; }, "fx_ring r_max"},
    {"mote value past a boss's", [](game_state* g) { g->mote[17].value = 101; g->motes_n += 1; }, "mote value"},
    {"overflow mote past every drop of the run", [](game_state* g) { g->mote[400].value = 100 * g->kills + 401; },
     "value of the motes"},
    {"origin shifted past the longest walk", [](game_state* g) { g->origin_x = -0x7FFFFFFF - 1; }, "origin"},
    {"NOVA charges 3", [](game_state* g) { g->charges = 3; }, "NOVA charges or meter"},
    // Accepted once, then carried out of range by play: a hit flash is
    // lowered by whole ticks, a live enemy's hits credit what it had left.
    {"hit flash of half a tick", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].hit_flash = 0.5f; },
     "enemy hit_flash"},
    {"hit flash of 4.13e-39", [](game_state* g) { set_enemy(g, 82, 1); g->enemy_slot[82].hit_flash = 4.13e-39f; },
     "enemy hit_flash"},
    {"hit flash of 4 ticks", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].hit_flash = 4.0f; },
     "enemy_slot hit_flash"},
    {"live enemy of -1,000 hp", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].hp = -1000.0f; },
     "live enemy without hp"},
    {"live enemy of 0 hp", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].hp = 0.0f; },
     "live enemy without hp"},
    {"weapon timer further below 0 than the run time",
     [](game_state* g) { g->weapon_slot[0].cd = -(g->t + 2.5f); }, "weapon_slot cd"},
    {"enemy velocity past 65,536 px/s", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].vx = 70000.0f; },
     "enemy_slot vx"},
    {"enemy knock-back past 1,024 px/s", [](game_state* g) { set_enemy(g, 5, 1); g->enemy_slot[5].kbx = 4096.0f; },
     "enemy_slot kbx"},
    {"THE PALE STAG charging along a long vector",
     [](game_state* g) {
       set_enemy(g, 5, 22);
       g->enemy_slot[5].flags = 4;
       g->enemy_slot[5].state = 2;
       g->enemy_slot[5].kbx = 100.0f;
     },
     "PALE STAG charge direction"},
    {"HOUND dashing along a long vector",
     [](game_state* g) {
       set_enemy(g, 5, 15);
       g->enemy_slot[5].state = 2;
       g->enemy_slot[5].p0 = 1e6f;
     },
     "enemy direction"},
    // Accepted before, then carried out of range by play within a few ticks.
    {"shot pushing at a strength of 16", [](game_state* g) { g->projectile[3].kb = 16.0f; }, "projectile kb"},
    {"REVENANT with no life to rise with",
     [](game_state* g) {
       set_enemy(g, 5, EN_REVENANT);
       g->enemy_slot[5].hp_max = 0.0f;
     },
     "live enemy without hp"},
    {"RILL of a swarm flying at 40,000 px/s",
     [](game_state* g) {
       set_enemy(g, 5, EN_RILL);
       g->enemy_slot[5].flags = EF_EVENT;
       g->enemy_slot[5].p0 = 40000.0f;
     },
     "enemy flight velocity"},
    {"ring job of GNATs",
     [](game_state* g) {
       g->jobs = 1;
       g->night_job[0] = night_job{3, EN_GNAT, 32, 0, 1, 0, 0, 0, 0, 0};
     },
     "job kind and enemy"},
    // Accepted before, then carried out of range by play within 70..470 ticks:
    // THE PALE STAG keeps its charge direction where a hit's push would go,
    // a GULLET that has not grown feeds whenever an enemy falls near it, and
    // half of the smallest denormal life is no life.
    {"THE PALE STAG without the boss flag",
     [](game_state* g) { set_enemy(g, 5, EN_PALE_STAG); }, "boss without the boss flag"},
    {"THE WARDEN of an event", [](game_state* g) { set_enemy(g, 5, EN_WARDEN); g->enemy_slot[5].flags = EF_EVENT; },
     "boss without the boss flag"},
    {"an elite ECLIPSE", [](game_state* g) { set_enemy(g, 5, EN_ECLIPSE); g->enemy_slot[5].flags = EF_ELITE; },
     "boss without the boss flag"},
    {"GULLET idle and not grown, radius 800",
     [](game_state* g) { set_root_enemy(g, 5, EN_GULLET); g->enemy_slot[5].r = 800.0f; }, "GULLET growth"},
    {"GULLET idle and not grown, hp_max 1e12",
     [](game_state* g) { set_root_enemy(g, 5, EN_GULLET); g->enemy_slot[5].hp_max = 1e12f; }, "GULLET growth"},
    {"REVENANT of the smallest denormal life",
     [](game_state* g) {
       set_enemy(g, 5, EN_REVENANT);
       g->enemy_slot[5].hp = g->enemy_slot[5].hp_max = 1.4e-45f;
     },
     "REVENANT without life to rise with"},
    // A serial or a level play never reaches, carried out of range in play: a
    // GULLET spawned into the slot would take the stale record for its own,
    // and a boss's life grows with the level.
    {"a free slot's record with the serial of the next spawn",
     [](game_state* g) {
       const u32 free = ENEMY_SLOTS - 1;
       g->enemy_slot[free] = enemy_slot{};
       g->enemy_ext[free] = enemy_ext{};
       g->enemy_ext[free].root.serial = g->en_serial + 1;
       g->enemy_ext[free].root.owner = free + 1;
     },
     "record serial"},
    {"a live enemy of a serial still to come",
     [](game_state* g) {
       set_enemy(g, 5, 1);
       g->enemy_slot[5].serial = g->en_serial + 1;
     },
     "enemy serial"},
    {"the serial counter at 2^31 + 1", [](game_state* g) { g->en_serial = 0x80000001u; }, "enemy serial counter"},
    {"level 1,000,001", [](game_state* g) { g->level = 1000001; }, "level"},
    // Found by sweeping every bounded float to its edges and playing on: a
    // wave's delay is whole ticks, and a crossing sets KNOTs 70 px times its
    // direction across it (at a world point's size, far off the world).
    {"wave waiting 1.4e-45 ticks",
     [](game_state* g) { g->fx_wave[1].dur = 0.3f; g->fx_wave[1].style = 1; g->fx_wave[1].delay = 1.4e-45f; },
     "wave delay"},
    {"wave waiting 11.999999 ticks",
     [](game_state* g) { g->fx_wave[1].dur = 0.3f; g->fx_wave[1].style = 1; g->fx_wave[1].delay = 11.999999f; },
     "wave delay"},
    {"crossing along a world point",
     [](game_state* g) {
       g->jobs = 1;
       g->night_job[0] = night_job{EV_CROSSING, EN_KNOT, 9, 0, 1, g->x, g->y, 33554432.0f, 0.0f, 0.0f};
     },
     "tide job direction"},
    {"fed GULLET with no room to grow",
     [](game_state* g) {
       set_root_enemy(g, 5, EN_GULLET).orch_phase = ROOT_FED;
       g->enemy_slot[5].r = 1000.0f;
     },
     "GULLET growth"},
    // Found by sweeping the counters to their edges and two fields at once,
    // each carried out of range within 1,021 ticks of play: a kill count past
    // the enemies spawned (it wraps, and the overflow mote's bound with it),
    // motes holding more than the kills dropped (the far ones merge into the
    // overflow mote), the player further out than one shift of the origin
    // (two shifts in a row move every stored point 8,192 px), and the XP a
    // skip adds with no level check, landing past what one check can take.
    {"one kill more than the enemies spawned, none alive", [](game_state* g) { g->kills = g->en_serial + 1; },
     "kills"},
    {"kills and live enemies past the serials issued",
     [](game_state* g) {
       set_enemy(g, 5, 1);
       g->kills = g->en_serial;
     },
     "kills"},
    {"the kill count at its end", [](game_state* g) { g->kills = 0xFFFFFFFFu; }, "kills"},
    {"an overflow mote of every drop beside a boss's mote far off",
     [](game_state* g) {
       g->en_serial = g->kills = 1;
       g->mote[0].value = 100;
       g->mote[0].x = g->x + 2000.0f;
       g->motes_n += 1;
       g->mote[400].value = 100 * g->kills + 400;
     },
     "value of the motes"},
    {"player two shifts of the origin out", [](game_state* g) { g->x = -8192.0f; }, "x"},
    {"player past a tick's step beyond a shift", [](game_state* g) { g->y = 4109.0f; }, "y"},
    {"XP on the level-up page a skip lifts past a level check's reach",
     [](game_state* g) {
       g->rmode = RMODE_LEVELUP;
       g->rmode_tick = 30;
       set_xp_a_skip_lifts_past_the_reach(g);
     },
     "xp with the motes and skips"},
    // Found in review: the lead's last ticks may be hit-stop ticks, which
    // open the page with no level check; and the benchmark's run, never
    // saved, moves the player along its own path whatever the file says.
    {"XP on the lead a skip lifts past the reach, hit-stop to its end",
     [](game_state* g) {
       g->rmode = RMODE_LEVELUP_LEAD;
       g->rmode_tick = 15;
       g->hitstop = 1;
       set_xp_a_skip_lifts_past_the_reach(g);
     },
     "xp with the motes and skips"},
    {"a benchmark run", [](game_state* g) { g->stress = 1; }, "stress"},
    // The XP held with all it can still gain before a level check: motes a
    // CROWN on the page would make worth more than a check drains (the
    // largest growth is 1.55: the CROWN's 5 x 0.08 and GROWTH's 5 x 0.03), a
    // skip beside motes that each fit alone, and the most XP a check drains
    // with a mote to take, which play's f32 sum rounds up to the reach.
    {"motes worth a level check's reach at the largest growth, far off",
     [](game_state* g) {
       const double quick = g->run_mode == RUN_QUICK ? 1.4 : 1.0;
       const u32 value = (u32)(xp_to_leave_levels(g->level, LEVELS_PER_TICK_MAX) / (1.5 * quick));
       g->xp = 0.0f;
       g->kills += value / 100 + 1;
       g->en_serial += value / 100 + 1;
       g->mote[400] = mote{};
       g->mote[400].x = g->x + 2000.0f;
       g->mote[400].y = g->y;
       g->mote[400].value = value;
     },
     "xp with the motes and skips"},
    {"a skip beside motes at the player, each within the reach alone",
     [](game_state* g) {
       g->rmode = RMODE_LEVELUP;
       g->rmode_tick = 30;
       g->level = 45000;
       g->lv_pending = 1;
       g->skips = 1;
       g->kills += 1000;
       g->en_serial += 1000;
       g->mote[400] = mote{};
       g->mote[400].x = g->x;
       g->mote[400].y = g->y;
       g->mote[400].value = 71981;
       g->xp = 727721536.0f;
     },
     "xp with the motes and skips"},
    {"the XP of a level check less a mote, the mote and a chest at the player",
     [](game_state* g) {
       g->level = 70000;
       g->xp = 1127792900.0f;
       g->kills += 1;
       g->en_serial += 1;
       g->mote[400] = mote{};
       g->mote[400].x = g->x;
       g->mote[400].y = g->y;
       g->mote[400].flying = 1;
       g->mote[400].value = 100;
       g->pickup[0] = pickup{};
       g->pickup[0].kind = PICKUP_CHEST;
       g->pickup[0].x = g->x;
       g->pickup[0].y = g->y;
     },
     "xp with the motes and skips"},
    // Found in review: a mote is taken whole, so a million kills' drops
    // lying in the overflow mote gave a level check far more than it drains.
    {"motes worth more XP than a level check takes",
     [](game_state* g) {
       g->en_serial += 1000000;
       g->kills += 1000000;
       g->mote[400].value += 100000000;
     },
     "xp with the motes and skips"},
};

TEST(run_image, restore_refuses_a_scene_out_of_range) {
  temp_dir d;
  for (const refused_row& r : refused_rows) {
    SCOPED_TRACE(r.what);
    auto live = std::make_unique<game_state>();
    game_init(live.get(), nullptr, START_NO_SAVE);
    run_save_init(d.path.c_str());
    auto src = run_of(7, 150);
    r.change(src.get());
    load_image(image_of(src.get()));

    live->meta.serial = 9;
    live->meta.banked = 5;
    live->meta.pending = 1;
    live->meta.pending_serial = 7;
    live->meta.pending_gold = 140;
    std::string before = run_part_of(live.get());
    CaptureStdout();
    int rc = run_image_restore(live.get());
    std::string out = GetCapturedStdout();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(run_part_of(live.get()), before);  // the title goes on as it was
    EXPECT_EQ(out, std::string("save: run.sav is damaged (") + r.reason +
                       ")\nsave: no suspended run loads; 140 gold banked from meta.txt's pending (the damaged "
                       "files become run.bad once meta.txt holds it)\n");
    EXPECT_EQ(run_save.damaged_mask, 1u);
    EXPECT_EQ(live->title_msg, 1u);
    EXPECT_EQ(live->title_msg_gold, 140u);
    EXPECT_EQ(live->meta.banked, 7u);
    EXPECT_NE(live->io_req & IO_META, 0u);
    EXPECT_EQ(run_image_restore(live.get()), -1);  // nothing is offered any more
  }
}

// The header and the spans are checked with the scene.
TEST(run_image, restore_refuses_header_and_spans_that_disagree) {
  struct row {
    const char* what;
    void (*change)(std::string* img);
    const char* reason;
  } rows[] = {
      {"header serial of another run", [](std::string* i) { (*i)[20] ^= 1; }, "header serial"},
      {"header gold", [](std::string* i) { (*i)[52] ^= 1; }, "header counts"},
      {"header time", [](std::string* i) { (*i)[32] ^= 1; }, "header time"},
      {"a span of no ticks", [](std::string* i) { (*i)[167092 + 6] = 0; (*i)[167092 + 7] = 0; }, "input span of no ticks"},
      {"bit 15 outside a marker", [](std::string* i) { (*i)[167092 + 3] = (char)0x80; }, "input span"},
  };
  auto g = run_of(7, 150);
  record_input(1, 1);
  record_input(2, 0);
  record_resume_marker();
  run_save_init(nullptr);
  run_image_build(g.get());
  const std::string good((const char*)run_image_bytes(), run_save.size);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string img = good;
    r.change(&img);
    load_image(img);
    run_save.sealed = 0;  // sealed again at restore, as after SAVE & QUIT
    auto live = std::make_unique<game_state>();
    std::memset(live.get(), 0, sizeof *live);
    CaptureStdout();
    EXPECT_EQ(run_image_restore(live.get()), -1);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n')), std::string("save: run.sav is damaged (") + r.reason + ")");
  }
  load_image(good);
  run_save.sealed = 0;
  auto live = std::make_unique<game_state>();
  EXPECT_EQ(run_image_restore(live.get()), 0);
  EXPECT_EQ(input_record_count(), 3u);
}

// ---- Invisible save and restore -------------------------------------------------------------

struct invisible_case {
  replay_start_args args;
  f32 night_clock;  // where the night clock starts
  u32 god;          // the debug override, set on both records
  u32 ticks;
};

// Only what a run can hold: the stats stay the loadout's (a restore checks
// them), and the god override keeps the long runs going.
void start_at(game_state* g, f32 tl) {
  g->tl = tl;
  g->t = g->run_mode ? tl / 2.0f : tl;
  g->xp = 400.0f;  // a string of level-up pages first
}
void at_0(game_state* g) { start_at(g, 0.0f); }
void at_560(game_state* g) { start_at(g, 560.0f); }
void at_130(game_state* g) { start_at(g, 130.0f); }
void at_295(game_state* g) { start_at(g, 295.0f); }
void at_445(game_state* g) { start_at(g, 445.0f); }
void at_592(game_state* g) { start_at(g, 592.0f); }
void at_885(game_state* g) { start_at(g, 885.0f); }

// The start of a run until it falls, THE WARDEN's and the bosses'
// arrivals, a crossing on night 3, dawn and its first ECLIPSE.
const invisible_case invisible_runs[] = {
    {{0xC0FFEEu, 0, 0, 0, nullptr}, 0.0f, 0, 1400},
    {{0xC0FFEEu, 3, 1, 1, at_0}, 0.0f, 0, 1400},
    {{0x51DEu, 1, 1, 1, at_295}, 295.0f, 1, 1200},
    {{9001u, 2, 0, 0, at_592}, 592.0f, 1, 1200},
    {{77u, 3, 1, 3, at_445}, 445.0f, 1, 1500},
    {{0xFACEu, 0, 0, 4, at_592}, 592.0f, 1, 1200},
    {{31337u, 1, 0, 2, at_885}, 885.0f, 1, 1500},
    {{0xBEEFu, 2, 1, 3, at_130}, 130.0f, 1, 1200},
};

// A player who wanders, anchors, fires NOVAs and takes level-up offers and
// chests. (A pause opens an overlay, which lives outside the run part.)
u32 wander_keys(u32 tick) {
  static const u32 dirs[4] = {KEY_BIT_RIGHT, KEY_BIT_DOWN | KEY_BIT_LEFT, KEY_BIT_UP, KEY_BIT_LEFT | KEY_BIT_B};
  u32 down = dirs[(tick / 97) % 4];
  u32 pressed = 0;
  if (tick % 23 == 5) pressed = KEY_BIT_A;
  if (tick % 311 == 100) pressed = KEY_BIT_X;
  return key_word((key_mask)(down | pressed), (key_mask)pressed);
}

void step_to(game_state* g, u32* tick, u32 end) {
  frame_info frame = {0x5EED5EEDu, 20240101};
  for (; *tick < end; (*tick)++) game_step(g, &frame, wander_keys(*tick));
}

TEST(run_image, save_and_restore_are_invisible) {
  u32 rng = 0x2468ACEu;
  std::vector<u32> modes_seen(6, 0);
  for (const invisible_case& c : invisible_runs) {
    SCOPED_TRACE(std::string("night ") + std::to_string(c.args.night) + " from " + std::to_string(c.night_clock));
    // The uninterrupted run, with its images at three random ticks.
    auto a = std::make_unique<game_state>();
    replay_start(a.get(), &c.args);
    a->god = c.god;
    run_save_init(nullptr);
    std::vector<u32> at;
    for (int k = 0; k < 3; k++) at.push_back(1 + rng_pick(&rng, c.ticks - 1));
    std::sort(at.begin(), at.end());
    // The menu repeat that a level-up page reads lives outside the run part;
    // it goes along as CONTINUE's PAUSED and READY would have set it.
    struct saved {
      std::string image;
      i32 menu_hold;
      u32 menu_ign;
    };
    std::vector<saved> images;
    u32 tick = 0;
    for (u32 t : at) {
      step_to(a.get(), &tick, t);
      images.push_back({image_of(a.get()), a->menu_hold, a->menu_ign});
      modes_seen[a->rmode]++;
    }
    step_to(a.get(), &tick, c.ticks);
    const u64 want = bench_run_hash(a.get());
    const std::string want_part = run_part_of(a.get());

    for (size_t k = 0; k < at.size(); k++) {
      SCOPED_TRACE(at[k]);
      auto b = std::make_unique<game_state>();
      game_init(b.get(), nullptr, START_NO_SAVE);
      b->god = c.god;
      load_image(images[k].image);
      run_save.sealed = k % 2;  // both as loaded and as built in memory
      ASSERT_EQ(run_image_restore(b.get()), 0);
      b->screen = SCREEN_RUN;
      b->menu_hold = images[k].menu_hold;
      b->menu_ign = images[k].menu_ign;
      EXPECT_EQ(b->stage, c.args.night);
      u32 t = at[k];
      step_to(b.get(), &t, c.ticks);
      EXPECT_EQ(bench_run_hash(b.get()), want);
      // Byte for byte too, but for the serial of a run started again from
      // RESULTS, which comes from the lasting progress.
      b->snap.snap_serial = a->snap.snap_serial;
      EXPECT_TRUE(run_part_of(b.get()) == want_part);
    }
  }
  // The checkpoints met more than plain play.
  EXPECT_GT(modes_seen[RMODE_PLAYING], 0u);
  EXPECT_GT(modes_seen[RMODE_LEVELUP] + modes_seen[RMODE_LEVELUP_LEAD] + modes_seen[RMODE_DYING] +
                modes_seen[RMODE_RESULTS],
            0u);
}

// Every state a night passes through, from before its boss to the ECLIPSEs
// after dawn, passes the checks a restored scene must pass.
struct night_states : testing::TestWithParam<u32> {};

TEST_P(night_states, pass_the_scene_checks) {
  const u32 night = GetParam();
  const replay_start_args args = {0x5150u + night, night % 4, 1, night, at_560};
  auto g = std::make_unique<game_state>();
  replay_start(g.get(), &args);
  g->god = 1;
  g->no_save = 0;  // the checkpoints are built; nothing is written
  run_save_init(nullptr);
  auto restored = std::make_unique<game_state>();
  frame_info frame = {0x5EED5EEDu, 20240101};
  // At least 11000 ticks, and on to 600 ticks past the first ECLIPSE.
  u32 bosses = 0, after_eclipse = 0, checkpoints = 0;
  for (u32 tick = 0; tick < 20000 && (tick < 11000 || after_eclipse < 600) && !HasFailure(); tick++) {
    game_step(g.get(), &frame, wander_keys(tick));
    after_eclipse += g->eclipses_spawned > 0;
    bosses += g->bosses_spawned > 0;
    // Every checkpoint the game writes itself (level-up and chest pages)
    // continues.
    if (g->io_req & IO_CHECKPOINT) {
      g->io_req = 0;
      checkpoints++;
      std::memset(restored.get(), 0, sizeof *restored);
      EXPECT_EQ(run_image_restore(restored.get()), 0) << "tick " << tick;
    }
    if (tick % 5 != 0) continue;
    const char* bad = run_scene_check(g.get());
    EXPECT_EQ(bad, nullptr) << "tick " << tick << ": " << bad;
  }
  EXPECT_EQ(g->dawn, 1u);
  EXPECT_GE(after_eclipse, 600u);
  EXPECT_GT(bosses, 0u);
  EXPECT_GT(checkpoints, 0u);
}

INSTANTIATE_TEST_SUITE_P(run_image, night_states, testing::Values(0u, 1u, 2u, 3u, 4u));

}  // namespace
