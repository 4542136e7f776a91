// kv_shot OUT.png: draws a small scene with the rasterizer's blending
// primitives and writes it as a PNG, the quick way to look at what they draw.
#include <cstdio>
#include <cstring>

#include "platform/raster.h"
#include "tools/frame_png.h"

// Render target for the whole scene, sized to the rasterizer, and the buffer later handed to the
// PNG writer.
static u32 shot_image[RASTER_W * RASTER_H];
static u32 shot_sprite[32 * 32];

static void shot_scene() {
  raster_set_target(shot_image);
  // Vertical gradient drawn one row at a time; the lerp factor y/RASTER_H runs from 0 up to just
  // under 1.
  for (i32 y = 0; y < RASTER_H; y++) fill_rect(0, y, RASTER_W, 1, color_lerp(0x0A0F24, 0x2A1038, (f32)y / (f32)RASTER_H), 255);
  fill_rect(0, 0, RASTER_W, RASTER_HUD_ROWS, 0x101018, 255);
  // Eight hue swatches on a 76-pixel stride; the lower bars' alpha rises from 32 (k=0) to 228
  // (k=7).
  for (i32 k = 0; k < 8; k++) {
    u32 colour = color_from_hue((f32)k / 8.0f);
    round_rect(24 + k * 76, 8, 68, 24, 8, colour, 200);
    fill_rect(24 + k * 76, 60, 68, 300, colour, 32 + k * 28);
  }
  round_rect(120, 180, 400, 200, 36, 0xF0E0D0, 160);
  darken_rect(160, 220, 320, 120, 0x303030);
  for (i32 y = 0; y < 32; y++)
    for (i32 x = 0; x < 32; x++) shot_sprite[y * 32 + x] = ((x ^ y) & 8) ? 0xFFD040 : 0x402010;
  for (i32 k = 0; k < 5; k++) blit(shot_sprite, 32, 0, 0, 32, 32, 200 + k * 52, 264);
  for (i32 k = 0; k < 64; k++) {
    // 0.0981748 is about 2π/64, so the 64 dots go once around an ellipse with radii 200 and 40
    // centred at (320, 420).
    f32 a = (f32)k * 0.0981748f;
    fill_rect(320 + (i32)(fast_cos(a) * 200.0f), 420 + (i32)(fast_sin(a) * 40.0f), 4, 4, 0xFFFFFF, 255);
  }
}

static const char shot_usage[] =
    "usage: kv_shot OUT.png\n"
    "  Draws a test scene with the rasterizer's blending primitives (fills,\n"
    "  rounded and darkened rectangles, blits) and writes it as a PNG at OUT.png.\n"
    "  A path that starts with '-' is taken for an option: write ./-name.png.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
    std::fputs(shot_usage, stdout);
    return 0;
  }
  // Exit code 2 marks a usage error, apart from 1 for a failed write.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == 0) {
    std::fputs(shot_usage, stderr);
    return 2;
  }
  shot_scene();
  if (frame_png_write_target(argv[1], shot_image) != 0) return 1;
  std::printf("shot: wrote %s (%u ops)\n", argv[1], raster_ops);
  return 0;
}
