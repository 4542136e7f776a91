// Minimal PNG writer for test images and tool previews: 8-bit grey or RGB,
// deflate in stored blocks, so the bytes depend on the pixels alone and need
// no compression library.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_png {

// Table-driven CRC update. The 256-entry table is filled on the first call and reused after that.
// Callers supply the starting value and apply any final inversion themselves, as put_chunk does.
inline uint32_t crc32_update(uint32_t crc, const uint8_t* p, size_t n) {
  static uint32_t table[256];
  static bool built = false;
  if (!built) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    built = true;
  }
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 255u] ^ (crc >> 8);
  return crc;
}

// Appends v big-endian, most significant byte first, which is how PNG stores lengths and header
// fields.
inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back((uint8_t)(v >> 24));
  out.push_back((uint8_t)(v >> 16));
  out.push_back((uint8_t)(v >> 8));
  out.push_back((uint8_t)v);
}

// A chunk is a length, four type bytes, the data, then a CRC over the type and data only. start
// marks where the type begins, so the length stays out of the CRC.
inline void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32(out, (uint32_t)data.size());
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = crc32_update(0xFFFFFFFFu, out.data() + start, out.size() - start) ^ 0xFFFFFFFFu;
  put_u32(out, crc);
}

// channels: 1 (grey) or 3 (RGB); pixels row by row, no padding.
inline std::vector<uint8_t> encode(const uint8_t* pixels, int w, int h, int channels) {
  // Each row gets a leading filter byte, so raw holds h*(w*channels+1) bytes; a 2x2 RGB image
  // gives 14.
  std::vector<uint8_t> raw;
  size_t row_bytes = (size_t)w * (size_t)channels;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), pixels + (size_t)y * row_bytes, pixels + (size_t)(y + 1) * row_bytes);
  }
  // zlib header, followed by stored deflate blocks of at most 65535 bytes each.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // A do-while, so an empty raw (h of 0) still emits one final empty block.
  do {
    size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    // The first header byte marks the last block; LEN follows little-endian, then its one's
    // complement NLEN.
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back((uint8_t)n);
    z.push_back((uint8_t)(n >> 8));
    z.push_back((uint8_t)~n);
    z.push_back((uint8_t)(~n >> 8));
    z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the uncompressed data, appended big-endian as the zlib trailer.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  put_u32(z, (b << 16) | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, (uint32_t)w);
  put_u32(ihdr, (uint32_t)h);
  ihdr.push_back(8);
  // Colour type 2 for RGB, otherwise 0 for grey; compression, filter and interlace are all 0.
  ihdr.push_back(channels == 3 ? 2 : 0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", z);
  put_chunk(out, "IEND", {});
  return out;
}

inline bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // True only when every byte was written and the close succeeded.
  return fclose(f) == 0 && ok;
}

inline bool read_file(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  // A read error still closes the file but returns false; bytes may then hold a partial read.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace test_png
