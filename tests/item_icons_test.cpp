// Item icons: each card stays inside its 80 x 80 square, the ids the cards
// share are the ones meant to (badged composites, the default glow, the
// unknown cross, the light halos), where each composition places its
// stamps, every icon the cache builds is its own,
// and golden sheets of all 53 icons, reduced as the pages show them and at
// full size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/loadout.h"
#include "render/item_icons.h"
#include "render/screen_cache.h"
#include "tests/golden.h"
#include "tests/raster_canvas.h"

namespace {

enum : u32 { CANVAS_BACK = 0x5A1E14, CARD = 0x0B0A22, WHITE = 0xFFFFFF, BADGE = 0xFFC23D };

// A card painted over a coloured canvas, so that any pixel outside the card
// that the painter touches shows.
using card_pixels = std::vector<u32>;
template <typename F>
card_pixels painted(F paint) {
  canvas c;
  c.fill(CANVAS_BACK);
  paint();
  return c.px;
}
card_pixels icon(u32 id) { return painted([id] { draw_item_icon(id); }); }
card_pixels detail(u32 k) { return painted([k] { draw_item_icon_detail(k); }); }
// The icon as the screen cache paints it.
card_pixels cache_icon(u32 id) { return id >= 31 && id <= 48 ? detail(id - 31) : icon(id); }

bool inside_card(int x, int y) { return x < 80 && y >= 40 && y < 120; }

// Rows 40..119 of columns 0..79.
bool same_card(const card_pixels& a, const card_pixels& b) {
  for (int y = 40; y < 120; y++)
    if (std::memcmp(&a[y * RASTER_W], &b[y * RASTER_W], 80 * sizeof(u32)) != 0) return false;
  return true;
}

u32 card_px(const card_pixels& p, int x, int y) { return p[y * RASTER_W + x]; }

}  // namespace

// Every card, the ids beyond the table included, is the dark fill with
// stamps inside the square (0, 40)-(79, 119) and touches nothing else; its
// corners keep the card colour.
TEST(item_icons, cards_stay_inside_their_square) {
  std::vector<card_pixels> cards;
  for (u32 id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u,
                 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 31u, 48u, 49u, 50u, 51u, 52u, 53u, 0xFFFFFFFFu})
    cards.push_back(icon(id));
  for (u32 k : {0u, 13u, 14u, 15u, 16u, 17u, 18u, 0xFFFFFFFFu}) cards.push_back(detail(k));
  for (size_t i = 0; i < cards.size(); i++) {
    const card_pixels& p = cards[i];
    int outside = 0;
    for (int y = 0; y < RASTER_H; y++)
      for (int x = 0; x < RASTER_W; x++)
        if (!inside_card(x, y)) outside += card_px(p, x, y) != CANVAS_BACK;
    EXPECT_EQ(outside, 0) << "card " << i;
    for (int y : {40, 119})
      for (int x : {0, 79}) EXPECT_EQ(card_px(p, x, y), CARD) << "card " << i;
    int lit = 0;
    for (int y = 40; y < 120; y++)
      for (int x = 0; x < 80; x++) lit += card_px(p, x, y) != CARD;
    EXPECT_GT(lit, 100) << "card " << i;
  }
}

// Composites 0..13 are the passive icons 8..20 and "+25 GOLD" with a gold
// plus badge at the top right; the badge is all that differs.
TEST(item_icons, composites_badge_their_base_icon) {
  for (u32 k = 0; k < 14; k++) {
    card_pixels want = painted([k] {
      draw_item_icon(8 + k);
      stamp(4, BADGE, 66, 54, 1.0f);
      for (int i = 0; i < 4; i++) {
        const int arm[4][2] = {{60, 54}, {72, 54}, {66, 48}, {66, 60}};
        stamp(2, BADGE, (f32)arm[i][0], (f32)arm[i][1], 1.0f);
      }
    });
    card_pixels got = detail(k);
    EXPECT_TRUE(same_card(got, want)) << "composite " << k;
    EXPECT_FALSE(same_card(got, icon(8 + k))) << "composite " << k;
    // Away from the badge the base icon shows unchanged.
    EXPECT_EQ(card_px(got, 40, 100), card_px(icon(8 + k), 40, 100)) << "composite " << k;
  }
}

// Ids 31..48 and beyond 52 drawn as plain icons get one soft white glow at
// the centre; composites beyond 16 get the red cross, lit at the centre and
// dark between the arms.
TEST(item_icons, default_glow_and_unknown_cross) {
  card_pixels glow_card = painted([] {
    fill_rect(0, 40, 80, 80, CARD, 255);
    stamp(12, WHITE, 40, 80, 0.6f);
  });
  for (u32 id : {31u, 40u, 48u, 53u, 200u, 0xFFFFFFFFu}) EXPECT_TRUE(same_card(icon(id), glow_card)) << id;

  card_pixels cross = detail(17);
  for (u32 k : {18u, 100u, 0xFFFFFFFFu}) EXPECT_TRUE(same_card(detail(k), cross)) << k;
  u32 centre = card_px(cross, 40, 80);
  EXPECT_GT((centre >> 16) & 0xFF, (centre >> 8) & 0xFF);  // red over green
  EXPECT_NE(card_px(cross, 16, 56), CARD);                       // an arm end, (40 - 24, 80 - 24)
  EXPECT_NE(card_px(cross, 64, 104), CARD);
  EXPECT_EQ(card_px(cross, 40, 56), CARD);                       // between the arms
  EXPECT_EQ(card_px(cross, 16, 80), CARD);
}

// Lights LUMEN, SOL and VESPER: a wide halo in the light's own colour under
// the core; beyond the core's reach only the halo shows.
TEST(item_icons, light_halos_take_the_light_colour) {
  for (u32 i = 0; i < 3; i++) {
    u32 colour = light_defs[i].colour;
    card_pixels halo = painted([colour] {
      fill_rect(0, 40, 80, 80, CARD, 255);
      stamp(30, colour, 40, 80, 0.55f);
    });
    card_pixels got = icon(49 + i);
    for (int d : {19, 22, 26}) {
      EXPECT_EQ(card_px(got, 40 + d, 80), card_px(halo, 40 + d, 80)) << "light " << i << " at " << d;
      EXPECT_EQ(card_px(got, 40, 80 - d), card_px(halo, 40, 80 - d)) << "light " << i << " at " << d;
    }
    EXPECT_EQ(card_px(got, 40, 80), WHITE) << "light " << i;  // the cores saturate the middle
  }
  // PRISMA has no single colour: its six petals differ round the centre.
  card_pixels prisma = icon(52);
  EXPECT_NE(card_px(prisma, 40 + 24, 80), card_px(prisma, 40 - 24, 80));
}

// Where each composition puts its stamps: points at stamp centres the
// layouts name are lit, and points well clear of every stamp (more than a
// radius away) keep the card colour, so a mirrored, shifted or rotated
// layout shows. Icons 31 and up are the drawn composites 14..16.
TEST(item_icons, compositions_light_their_named_places) {
  struct point {
    int x, y;
  };
  struct layout_case {
    u32 id;
    const char* what;
    std::vector<point> lit, dark;
  };
  const layout_case cases[] = {
      {0, "LANCE: faint tail low left, head up right", {{22, 98}, {46, 74}}, {{58, 98}, {22, 74}}},
      {1, "FLARE: the middle bolt leads by 8", {{60, 80}, {20, 60}, {20, 100}}, {{60, 60}, {60, 100}, {12, 80}}},
      {2, "ARC: a sweep of radius 30 round (44, 102)", {{20, 84}, {70, 88}}, {{44, 102}}},
      {5, "FIREWORK: trail from (24, 108), burst round (48, 68)", {{24, 108}, {68, 68}, {48, 68}}, {{24, 60}, {64, 104}}},
      {6, "STARFALL: a column from y 46, an ellipse round (40, 98)", {{40, 46}, {62, 98}, {18, 98}}, {{62, 60}, {18, 60}}},
      {8, "EMBER HEART: two lobes and a point", {{30, 74}, {50, 74}, {40, 90}}, {{40, 58}}},
      {10, "VESSEL: a plus of reach 20", {{20, 80}, {60, 80}, {40, 60}, {40, 100}}, {{20, 60}, {60, 100}}},
      {12, "CLOCKWORK: ring from angle 0, hands up and right",
       {{66, 80}, {40, 62}, {52, 80}},
       {{40, 92}, {28, 80}}},
      {14, "TAILWIND: the middle streak starts at 16", {{16, 80}, {70, 62}, {70, 98}}, {{16, 62}, {16, 98}, {72, 80}}},
      {15, "HOURGLASS: wide rims, one stamp each side of the waist", {{22, 52}, {58, 108}, {40, 76}, {40, 84}}, {{22, 80}, {58, 80}}},
      {16, "TWIN: two orbs side by side", {{26, 80}, {54, 80}}, {{40, 60}, {40, 100}}},
      {17, "DRIFT: a wake from the left up to (54, 74)", {{12, 88}, {54, 74}}, {{12, 70}, {54, 100}}},
      {18, "LODESTONE: the lower half circle, a pole above", {{60, 84}, {20, 84}, {40, 104}, {40, 56}}, {{54, 70}, {26, 70}}},
      {19, "CLOVER: four leaves, the stem down right", {{30, 70}, {50, 90}, {64, 108}}, {{22, 108}, {16, 108}}},
      {20, "CROWN: band below, jewels on top", {{20, 96}, {60, 96}, {40, 56}, {60, 64}}, {{40, 80}, {40, 106}}},
      {22, "HEAL 30: a plus of reach 12", {{28, 80}, {52, 80}, {40, 68}, {40, 92}}, {{28, 68}, {52, 92}}},
      {23, "STARLANCE: stars rising to the right", {{16, 104}, {64, 56}}, {{16, 56}, {64, 104}}},
      {24, "SUNSTREAM: five rows from y 52 to 108", {{24, 52}, {36, 80}, {50, 108}}, {{66, 80}}},
      {26, "CORONA: a ring of radius 30", {{70, 80}, {40, 110}, {10, 80}, {40, 50}, {40, 80}}, {{14, 54}, {66, 106}}},
      {27, "CONSTELLATION: stars on the diagonals, links between",
       {{58, 98}, {22, 62}, {40, 98}, {58, 80}},
       {{40, 80}, {66, 80}, {40, 54}}},
      {29, "SUPERNOVA: a column from y 46, a disc round (40, 96)", {{40, 46}, {70, 96}, {40, 96}}, {{70, 60}, {10, 60}}},
      {30, "KALEIDOSCOPE: one gem on top, two below", {{40, 62}, {56, 89}, {24, 89}}, {{40, 98}}},
      {31 + 14, "ellipse round (40, 96) under a glow at (40, 72)", {{66, 96}, {14, 96}, {40, 72}}, {{40, 110}}},
      {31 + 15, "a ring open at the top right", {{66, 80}, {40, 54}, {66, 72}}, {{53, 57}}},
      {31 + 16, "two arrowheads pointing right", {{20, 62}, {38, 80}, {60, 80}, {42, 98}}, {{20, 80}, {60, 62}, {60, 98}}},
  };
  for (const layout_case& c : cases) {
    card_pixels card = cache_icon(c.id);
    for (const point& p : c.lit) EXPECT_NE(card_px(card, p.x, p.y), CARD) << c.what << ": (" << p.x << ", " << p.y << ")";
    for (const point& p : c.dark) EXPECT_EQ(card_px(card, p.x, p.y), CARD) << c.what << ": (" << p.x << ", " << p.y << ")";
  }
}

// Every icon the cache builds is drawn differently, so no two ids share a
// painter by mistake.
TEST(item_icons, every_cached_icon_is_its_own) {
  std::vector<card_pixels> cards;
  for (u32 id = 0; id < CACHE_ICON_IDS; id++) cards.push_back(cache_icon(id));
  for (u32 a = 0; a < CACHE_ICON_IDS; a++)
    for (u32 b = a + 1; b < CACHE_ICON_IDS; b++) EXPECT_FALSE(same_card(cards[a], cards[b])) << a << " and " << b;
}

// The 53 icons as the pages blit them (40 x 40, on the left, 13 a row) and
// the 31 small ones (20 x 20, below), reduced by the screen cache's own
// reduction from the cards it paints.
TEST(item_icons, golden_icons_atlas) {
  std::vector<u32> sheet(RASTER_PIXELS, 0x202020u);
  std::vector<u32> large(ICON_PX * ICON_PX), small(SMALL_ICON_PX * SMALL_ICON_PX);
  for (u32 id = 0; id < CACHE_ICON_IDS; id++) {
    card_pixels card = cache_icon(id);
    icon_reduce_large(card.data(), large.data());
    int x0 = 8 + 48 * (int)(id % 13), y0 = 8 + 48 * (int)(id / 13);
    for (u32 r = 0; r < ICON_PX; r++) std::memcpy(&sheet[(y0 + r) * RASTER_W + x0], &large[r * ICON_PX], ICON_PX * 4);
    if (id < CACHE_SMALL_ICON_IDS) {
      icon_reduce_small(card.data(), small.data());
      int sx = 8 + 28 * (int)(id % 16), sy = 272 + 28 * (int)(id / 16);
      for (u32 r = 0; r < SMALL_ICON_PX; r++)
        std::memcpy(&sheet[(sy + r) * RASTER_W + sx], &small[r * SMALL_ICON_PX], SMALL_ICON_PX * 4);
    }
  }
  EXPECT_TRUE(golden_match("icons_atlas", sheet.data()));
}

// The full-size cards: ids 0..30 on one sheet, 31..52 (as the cache paints
// them) on another, seven a row.
TEST(item_icons, golden_full_size_cards) {
  struct sheet_case {
    const char* name;
    u32 first, last;
  };
  const sheet_case sheets[] = {{"icons_cards_items", 0, 30}, {"icons_cards_more", 31, 52}};
  for (const sheet_case& s : sheets) {
    std::vector<u32> sheet(RASTER_PIXELS, 0x404040u);
    for (u32 id = s.first; id <= s.last; id++) {
      card_pixels card = cache_icon(id);
      int cell = (int)(id - s.first), x0 = 5 + 90 * (cell % 7), y0 = 5 + 94 * (cell / 7);
      for (int r = 0; r < 80; r++) std::memcpy(&sheet[(y0 + r) * RASTER_W + x0], &card[(40 + r) * RASTER_W], 80 * 4);
    }
    EXPECT_TRUE(golden_match(s.name, sheet.data())) << s.name;
  }
}
