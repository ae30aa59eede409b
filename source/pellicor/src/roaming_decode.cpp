/*
 * Swaps the two halves of each of the 14 bytes, then reads fixed little-endian fields at offsets
 * 0, 4, 8 and 12.
 */
#include "roaming_decode.h"

namespace pellicor {
namespace {

std::uint8_t SwapHalves(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }

std::uint32_t LittleEndian(const std::uint8_t* p, std::size_t count) {
  std::uint32_t value = 0;
  // Walks from the last byte down, so p[0] lands lowest: bytes 01 02 give 0x0201.
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | p[i];
  return value;
}

}  // namespace

ROAMING_INFO DecodeRoamingInfo(const std::uint8_t (&raw)[kRoamingFileBytes]) {
  std::uint8_t plain[kRoamingFileBytes];
  for (std::size_t i = 0; i < kRoamingFileBytes; ++i) plain[i] = SwapHalves(raw[i]);
  ROAMING_INFO info;
  info.dwValue1 = LittleEndian(plain + 0, 4);
  info.dwValue2 = LittleEndian(plain + 4, 4);
  info.dwValue3 = LittleEndian(plain + 8, 4);
  info.wValue4 = static_cast<WORD>(LittleEndian(plain + 12, 2));
  return info;
}

}  // namespace pellicor
