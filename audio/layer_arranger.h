// The layer arranger: the plain, elite and boss layers of a night style from
// its base song. Layer 0 is the base itself; layers 1 and 2 keep the melody,
// pads and instruments but rebuild the drums, thicken the bass line and
// rebalance volumes and envelopes.
#pragma once
#include "audio/song_player.h"

// out = layer 0..2 of base for style 0..4. Nothing unless base has 16
// patterns and style and layer are in range. out may be base itself.
void song_layer_arrange(song* out, const song* base, u32 style, u32 layer);
