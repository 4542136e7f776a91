// The renderer's look setting and the night palettes of the textured looks:
// the gradient end colours of the night images and a seamless 768 x 768
// texture per night, look and image, scrolled with the camera. Look 0, the
// glow look, uses none of it.
#pragma once
#include "game/game_state.h"

enum : i32 { BACKDROP_TILE = 768, BACKDROP_LOOKS = 4, BACKDROP_NIGHTS = 5, BACKDROP_COLOURS = 7 };

i32 backdrop_variant();
// Values of 4 and above, negatives included, become 0.
void set_backdrop_variant(i32 variant);
// The night's seven colours in the current look (look 1 in look 0); nights
// outside 0..4 use night 0.
const u32* backdrop_palette(i32 night);
// out: red, green, blue of palette colours 0 and 1 scaled by the image's
// brightness (image index 0..3, larger counts as 3).
void backdrop_gradient_colours(i32 night, i32 image, i32 out[6]);
// A soft ellipse on the unit torus, 0..1.
f32 backdrop_blob(f32 u, f32 v, f32 cu, f32 cv, f32 a, f32 b);
// Builds the texture unless it already holds this night, look and image;
// nothing in look 0.
void generate_backdrop_tile(i32 night, i32 image);
// Rows 40..479 of the target from the texture at the camera; nothing in look 0.
void draw_backdrop(const game_state* g, i32 image);

// The texture (0x00RRGGBB) and its key, -1 before the first build.
extern u32 backdrop_tile[BACKDROP_TILE * BACKDROP_TILE];
extern i32 backdrop_tile_key;
