// The item icons: one 80 x 80 card per icon id, a dark fill and additive
// stamps, painted at (0, 40) of the current target. The screen cache paints
// every card once at start-up and keeps reduced copies; nothing else calls
// these. Ids: 0..7 weapons, 8..20 passives, 21 "+25 GOLD", 22 "HEAL 30",
// 23..30 the evolutions, 31..48 the composite icons (draw_item_icon_detail
// with k = id - 31), 49..52 the lights LUMEN, SOL, VESPER, PRISMA.
#pragma once
#include "platform/base_types.h"

enum : u32 {
  ICON_FIRST_EVOLUTION = 23,
  ICON_FIRST_COMPOSITE = 31,
  ICON_LAST_COMPOSITE = 48,
  ICON_FIRST_LIGHT = 49,
  ICON_PRISMA = 52,
  ICON_COMPOSITE_BASES = 14,  // composites 0..13 badge the icons 8..21
};
enum : i32 { ICON_CARD_X = 0, ICON_CARD_Y = 40, ICON_CARD_SIDE = 80, ICON_CENTRE_X = 40, ICON_CENTRE_Y = 80 };

// Any id: ids beyond the table get the plain glow of the default card.
void draw_item_icon(u32 id);
// Composite icon k (icon id 31 + k); any k.
void draw_item_icon_detail(u32 k);
