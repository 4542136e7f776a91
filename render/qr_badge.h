// The QR symbol of the game's web address: a ready module matrix drawn as
// dark modules on a white square with four modules of quiet zone, and the
// framed badge form with its animated corner brackets. Draws into the
// current raster target.
#pragma once
#include "platform/base_types.h"

enum : i32 {
  QR_QUIET_MODULES = 4,     // quiet zone on every side
  QR_CHECKED_MIN = 21,      // sizes the checked form accepts: every row one word
  QR_CHECKED_MAX = 32,
  QR_BADGE_MODULE_MAX = 14,
  QR_BADGE_PAD = 8,         // the plate reaches this far round the symbol
};
enum : u32 { QR_DARK = 0x101820, QR_LIGHT = 0xFFFFFF, QR_BADGE_PLATE = 0x14242C };

// matrix: n rows, bit c of row r set for a dark module; (x, y) is the
// top-left of the quiet zone, module the pixels per module.
void draw_qr(const u32* matrix, i32 n, i32 x, i32 y, i32 module);
// draw_qr for a non-null matrix of 21..32 modules; anything else draws nothing.
void draw_qr_checked(const u32* matrix, i32 n, i32 x, i32 y, i32 module);
// The framed badge round the 25 x 25 symbol.
void draw_qr_badge(i32 x, i32 y, i32 module, u32 tick, u32 colour);
