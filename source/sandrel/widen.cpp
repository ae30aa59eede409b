#include "widen.h"

#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sandrel {

namespace {

// Widen8/Widen16: 8 or 16 bytes at src into as many units at dst; false
// (dst partly written) when one of them is not ASCII.
#if defined(__SSE2__)
bool Widen8(const char* src, char16_t* dst) {
  __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
  if (_mm_movemask_epi8(bytes) != 0) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
  return true;
}

bool Widen16(const char* src, char16_t* dst) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  if (_mm_movemask_epi8(bytes) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(bytes, zero));
  return true;
}
#else
bool Widen8(const char* src, char16_t* dst) {
  uint64_t word;
  std::memcpy(&word, src, sizeof word);
  if (word & 0x8080808080808080ull) return false;
  for (size_t i = 0; i < 8; ++i) dst[i] = static_cast<unsigned char>(src[i]);
  return true;
}

bool Widen16(const char* src, char16_t* dst) { return Widen8(src, dst) && Widen8(src + 8, dst + 8); }
#endif

// The ASCII case: whole blocks, the last one overlapping the one before
// when the length is not a multiple of the block.
bool WidenAscii(const char* src, size_t bytes, char16_t* dst) {
  if (bytes >= 16) {
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
      if (!Widen16(src + i, dst + i)) return false;
    }
    return i == bytes || Widen16(src + bytes - 16, dst + bytes - 16);
  }
  if (bytes >= 8) return Widen8(src, dst) && Widen8(src + bytes - 8, dst + bytes - 8);
  for (size_t i = 0; i < bytes; ++i) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    if (c >= 0x80) return false;
    dst[i] = c;
  }
  return true;
}

}  // namespace

size_t WidenInto(const char* src, size_t bytes, char16_t* dst) {
  if (WidenAscii(src, bytes, dst)) return bytes;
  // Not ASCII: the whole text goes through the code-page conversion.
  if (bytes > INT_MAX) return 0;
  int units = MultiByteToWideChar(CP_ACP, 0, src, static_cast<int>(bytes), dst,
                                  static_cast<int>(bytes));
  return units > 0 ? static_cast<size_t>(units) : 0;
}

}  // namespace sandrel
