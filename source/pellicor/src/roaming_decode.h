// The roaming-information file: 14 bytes, each stored with its two 4-bit
// halves exchanged; decoded they hold three little-endian 32-bit values and
// one 16-bit value.
#ifndef PELLICOR_ROAMING_DECODE_H
#define PELLICOR_ROAMING_DECODE_H

#include <cstddef>
#include <cstdint>

#include "pellicor/pellicor.h"

namespace pellicor {

inline constexpr std::size_t kRoamingFileBytes = 14;

ROAMING_INFO DecodeRoamingInfo(const std::uint8_t (&raw)[kRoamingFileBytes]);

}  // namespace pellicor

#endif
