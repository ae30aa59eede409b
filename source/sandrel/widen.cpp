#include "widen.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace sandrel {

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

}  // namespace

size_t WidenInto(const char* src, size_t bytes, char16_t* dst) {
  size_t i = 0;
  // Eight bytes at a time while none has its high bit set.
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, src + i, sizeof word);
    if (word & kHighBits) break;
    for (size_t j = 0; j < 8; ++j) dst[i + j] = static_cast<unsigned char>(src[i + j]);
  }
  for (; i < bytes; ++i) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    if (c >= 0x80) break;
    dst[i] = c;
  }
  if (i == bytes) return bytes;
  // Not ASCII: the whole text goes through the code-page conversion.
  if (bytes > INT_MAX) return 0;
  int units = MultiByteToWideChar(CP_ACP, 0, src, static_cast<int>(bytes), dst,
                                  static_cast<int>(bytes));
  return units > 0 ? static_cast<size_t>(units) : 0;
}

}  // namespace sandrel
