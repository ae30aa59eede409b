/*
 * Swaps the two 4-bit halves of each byte in place: 0x3A becomes 0xA3.
 */
#include "nibbles.h"

namespace tobrane {

void SwapNibbles(std::uint8_t* pBuffer, std::size_t cbBuffer) {
  for (std::size_t i = 0; i < cbBuffer; ++i)
    pBuffer[i] = static_cast<std::uint8_t>((pBuffer[i] << 4) | (pBuffer[i] >> 4));
}

}  // namespace tobrane
