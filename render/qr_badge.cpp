#include "render/qr_badge.h"

#include "platform/raster.h"
#include "render/qr_matrices.h"

namespace {

enum : i32 {
  BADGE_SIDE_MODULES = QR_BADGE_MODULES + 2 * QR_QUIET_MODULES,
  BADGE_PLATE_RADIUS = 8,
  BRACKET_LONG = 19,
  BRACKET_THICK = 2,
  BRACKET_PERIOD = 120,
  BRACKET_ALPHA_LOW = 155,
  DASH_LENGTH = 10,
};

}  // namespace

void draw_qr(const u32* matrix, i32 n, i32 x, i32 y, i32 module) {
  // Rows are single words, and the size divides the screen height below.
  if (matrix == nullptr || n < 1 || n > QR_CHECKED_MAX) return;
  // The symbol with its quiet zone must fit the screen's height.
  if (module <= 0 || module > RASTER_H / (n + 2 * QR_QUIET_MODULES)) return;
  i32 side = module * (n + 2 * QR_QUIET_MODULES);
  if (x >= RASTER_W || y >= RASTER_H || x <= -side || y <= -side) return;
  fill_rect(x, y, side, side, QR_LIGHT, 255);
  i32 x0 = x + module * QR_QUIET_MODULES, y0 = y + module * QR_QUIET_MODULES;
  for (i32 r = 0; r < n; r++) {
    u32 bits = matrix[r];
    for (i32 c = 0; c < n; c++)
      if (bits >> c & 1u) fill_rect(x0 + module * c, y0 + module * r, module, module, QR_DARK, 255);
  }
}

void draw_qr_checked(const u32* matrix, i32 n, i32 x, i32 y, i32 module) {
  if (matrix == nullptr || n < QR_CHECKED_MIN || n > QR_CHECKED_MAX) return;
  draw_qr(matrix, n, x, y, module);
}

void draw_qr_badge(i32 x, i32 y, i32 module, u32 tick, u32 colour) {
  if (module < 1 || module > QR_BADGE_MODULE_MAX) return;
  i32 side = BADGE_SIDE_MODULES * module;
  const i32 pad = QR_BADGE_PAD;
  if (x > RASTER_W + pad || y > RASTER_H + pad || x < -pad - side || y < -pad - side) return;
  round_rect(x - pad, y - pad, side + 2 * pad, side + 2 * pad, BADGE_PLATE_RADIUS, QR_BADGE_PLATE, 255);

  // The brackets breathe: a triangle wave of alpha between 155 and 215.
  i32 p = (i32)(tick % BRACKET_PERIOD);
  i32 a = p < BRACKET_PERIOD / 2 ? BRACKET_ALPHA_LOW + p : BRACKET_ALPHA_LOW + BRACKET_PERIOD - p;
  const i32 L = BRACKET_LONG, T = BRACKET_THICK;
  const i32 left = x - 6, top = y - 6, right = x + side + 4, bottom = y + side + 4;
  const i32 far_x = x + side - 13, far_y = y + side - 13;
  const i32 brackets[8][4] = {
      {left, top, L, T},   {left, top, T, L},   {far_x, top, L, T},    {right, top, T, L},
      {left, bottom, L, T}, {left, far_y, T, L}, {far_x, bottom, L, T}, {right, far_y, T, L},
  };
  for (const auto& b : brackets) fill_rect(b[0], b[1], b[2], b[3], colour, a);

  // Two scan dashes run along the top edge to the right and the bottom edge
  // to the left.
  i32 s = (i32)((tick / 2) % (u32)(side - 12));
  fill_rect(x + 2 + s, y - 4, DASH_LENGTH, 2, colour, 255);
  fill_rect(x + side - 12 - s, y + side + 2, DASH_LENGTH, 2, colour, 255);

  draw_qr(qr_matrix_badge, QR_BADGE_MODULES, x, y, module);
}
