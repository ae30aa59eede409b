// Layout of "ver.cnf" and the checks and edits on an image of the whole
// file in memory:
//   0    GENERIC_HEADER (bytes 4-7: CRC-32 of every byte from offset 8 on)
//   8    8 bytes kept as found
//   16   VERSIONCNF_STRUCT, nibbles swapped
//   1076 anything further, kept and covered by the CRC
#ifndef TOBRANE_VERSION_RECORD_H
#define TOBRANE_VERSION_RECORD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tobrane/tobrane.h"

namespace tobrane {

#pragma pack(push, 1)
struct GENERIC_HEADER {
  BYTE abLead[4];  // written by the installer, kept as found
  DWORD dwCrc;
};

struct VERSIONCNF_STRUCT {
  PRODUCT_INFO_W ProductInfo;
  BYTE abReserved[8];
  BYTE bVersionMajor;
  BYTE bVersionMinor;
  BYTE bPatchMajor;
  BYTE bPatchMinor;
};
#pragma pack(pop)

static_assert(sizeof(GENERIC_HEADER) == 8, "GENERIC_HEADER is 8 bytes");
static_assert(sizeof(VERSIONCNF_STRUCT) == 1060, "VERSIONCNF_STRUCT is 1060 bytes");
static_assert(offsetof(VERSIONCNF_STRUCT, bVersionMajor) == 1056, "version pair at 1056");

constexpr std::size_t kVersionCnfRecordOffset = 16;
constexpr std::size_t kVersionCnfMinSize = kVersionCnfRecordOffset + sizeof(VERSIONCNF_STRUCT);

using VersionImage = std::vector<std::uint8_t>;

// Which pair of the record a pair operation addresses.
enum class PairKind { Version = 0, Patch = 1 };

// 0 when the image holds a header whose CRC matches the rest of it and a
// whole record; VERSIONCNF_ERROR_READ when it is too short for either,
// VERSIONCNF_ERROR_CRC when the CRC does not match.
int CheckVersionImage(const VersionImage& image);

// CRC-32 of every byte from offset 8 to the end.
std::uint32_t ComputeVersionImageCrc(const VersionImage& image);

// The record of a checked image, decoded.
void DecodeVersionRecord(const VersionImage& image, VERSIONCNF_STRUCT* pRecord);

// Puts an encoded record at offset 16 of a checked image and stamps the CRC
// of the result into header bytes 4-7. Header bytes 0-3, 8-15 and anything
// beyond the record stay as they are.
void StoreEncodedRecord(VersionImage& image, const VERSIONCNF_STRUCT& encoded);

// The two bytes of the chosen pair inside a record.
BYTE* PairOf(VERSIONCNF_STRUCT& record, PairKind which);

}  // namespace tobrane

#endif
