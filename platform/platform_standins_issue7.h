// Stand-ins for platform components not on this branch yet (file store,
// raster colours and table sine), with their final signatures. Each goes
// when its component lands.
#pragma once
#include <cstdint>

typedef uint8_t u8;
typedef uint32_t u32;
typedef uint64_t u64;
typedef float f32;

// File store: FNV-1a 64; continues a hash from state (start from the basis),
// so ranges chain.
enum : u64 { FNV1A64_BASIS = 0xCBF29CE484222325ull, FNV1A64_PRIME = 0x100000001B3ull };
u64 fnv1a64(u64 state, const u8* data, u32 n);

// Raster core: colour scaling and the table sine and cosine.
u32 color_scale(u32 colour, f32 k);
f32 fast_sin(f32 a);
f32 fast_cos(f32 a);
