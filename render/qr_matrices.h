// The game's web address and its QR symbols, ready as module matrices: row r
// of a matrix is a mask whose bit c (1 << c) marks a dark module in column
// c. Written by tools/gen_qr.sh; change the address there, never by hand.
#pragma once
#include "platform/base_types.h"

enum : i32 {
  QR_ABOUT_MODULES = 29,  // the ABOUT page's symbol (version 3)
  QR_BADGE_MODULES = 25,  // the framed badge's symbol (version 2)
};

extern const char qr_address[];
extern const u32 qr_matrix_about[QR_ABOUT_MODULES];
extern const u32 qr_matrix_badge[QR_BADGE_MODULES];
