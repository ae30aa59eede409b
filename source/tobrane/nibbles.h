// "ver.cnf" stores its record with the two 4-bit halves of every byte
// exchanged. The exchange is its own inverse, so one operation encodes and
// decodes.
#ifndef TOBRANE_NIBBLES_H
#define TOBRANE_NIBBLES_H

#include <cstddef>
#include <cstdint>

namespace tobrane {

void SwapNibbles(std::uint8_t* pBuffer, std::size_t cbBuffer);

}  // namespace tobrane

#endif
