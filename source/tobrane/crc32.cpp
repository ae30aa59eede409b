/*
 * Fills the 256-entry table once at construction; each update then folds in one byte per table
 * lookup.
 */
#include "crc32.h"

namespace tobrane {

CCrc32::CCrc32() { BuildCrc32Table(); }

void CCrc32::BuildCrc32Table() {
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Eight shifts per byte value, XORing the polynomial whenever a set bit drops out.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    m_adwTable[n] = c;
  }
}

void CCrc32::UpdateCrc32(const std::uint8_t* pData, std::size_t cbData) {
  for (std::size_t i = 0; i < cbData; ++i)
    m_dwValue = (m_dwValue >> 8) ^ m_adwTable[(pData[i] ^ m_dwValue) & 0xFFu];
}

}  // namespace tobrane
