// The checksum line: checksum_verify never reads outside the text, accepts
// whatever checksum_append sealed, and rejects it after any one byte before
// the sum line changes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file_store.h"
#include "tests/fuzz/fuzz_check.h"

static const char* const magics[2] = {"KOLVARINE 1", "KOLVARINE-RUMBLE 1"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 8192) return 0;
  const char* magic = magics[data[0] & 1];
  const char* line_end = (data[0] & 2) ? "\r\n" : "\n";
  size_t flip_at = data[1];
  uint8_t flip = data[2] ? data[2] : 1;
  data += 3;
  size -= 3;

  // Any bytes: no reads outside, a plain answer.
  std::vector<u8> raw(data, data + size);
  int v = checksum_verify(raw.data(), (u32)raw.size(), magic);
  FUZZ_CHECK(v == 0 || v == 1);

  // Sealed by checksum_append: accepted, with or without its last line end,
  // and with a CR in place of it.
  size_t mlen = std::strlen(magic);
  std::vector<char> text(mlen + 2 + size + 1 + CHECKSUM_LINE_LEN + 1);
  size_t len = 0;
  std::memcpy(text.data(), magic, mlen);
  len += mlen;
  std::memcpy(text.data() + len, line_end, std::strlen(line_end));
  len += std::strlen(line_end);
  std::memcpy(text.data() + len, data, size);
  len += size;
  if (len == 0 || text[len - 1] != '\n') text[len++] = '\n';
  size_t body = len;
  u32 total = checksum_append(text.data(), (u32)body, (u32)text.size());
  FUZZ_CHECK(total == body + CHECKSUM_LINE_LEN);
  const u8* t = (const u8*)text.data();
  FUZZ_CHECK(checksum_verify(t, total, magic) == 1);
  FUZZ_CHECK(checksum_verify(t, total - 1, magic) == 1);
  text[total - 1] = '\r';
  FUZZ_CHECK(checksum_verify(t, total, magic) == 1);
  text[total - 1] = '\n';

  // One changed byte before the sum line: rejected.
  size_t at = flip_at % body;
  text[at] = (char)(text[at] ^ flip);
  FUZZ_CHECK(checksum_verify(t, total, magic) == 0);
  return 0;
}
