/*
 * Checks, decodes and re-encodes an image of the whole version file held in memory.
 * CheckVersionImage must pass before DecodeVersionRecord or StoreEncodedRecord, because both copy
 * the record at offset 16 without checking sizes themselves. StoreEncodedRecord then restamps the
 * header CRC, so the image passes the check again.
 */
#include "version_record.h"

#include <cstring>

#include "crc32.h"
#include "nibbles.h"

namespace tobrane {
namespace {

constexpr std::size_t kCrcOffset = offsetof(GENERIC_HEADER, dwCrc);

// Reads header bytes 4-7 as little-endian, one byte at a time, so the result does not depend on
// host byte order or alignment. StampCrc writes the same order back.
std::uint32_t StoredCrc(const VersionImage& image) {
  const std::uint8_t* p = image.data() + kCrcOffset;
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

void StampCrc(VersionImage& image, std::uint32_t crc) {
  for (int i = 0; i < 4; ++i) image[kCrcOffset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

}  // namespace

std::uint32_t ComputeVersionImageCrc(const VersionImage& image) {
  CCrc32 crc;
  if (image.size() > sizeof(GENERIC_HEADER))
    crc.UpdateCrc32(image.data() + sizeof(GENERIC_HEADER), image.size() - sizeof(GENERIC_HEADER));
  return crc.Value();
}

int CheckVersionImage(const VersionImage& image) {
  if (image.size() < sizeof(GENERIC_HEADER)) return VERSIONCNF_ERROR_READ;
  // The CRC is compared before the full-size check. An image of 8 to 1075 bytes gives CRC when its
  // CRC does not match and READ when it does.
  if (ComputeVersionImageCrc(image) != StoredCrc(image)) return VERSIONCNF_ERROR_CRC;
  if (image.size() < kVersionCnfMinSize) return VERSIONCNF_ERROR_READ;
  return 0;
}

void DecodeVersionRecord(const VersionImage& image, VERSIONCNF_STRUCT* pRecord) {
  std::memcpy(pRecord, image.data() + kVersionCnfRecordOffset, sizeof(*pRecord));
  SwapNibbles(reinterpret_cast<std::uint8_t*>(pRecord), sizeof(*pRecord));
}

void StoreEncodedRecord(VersionImage& image, const VERSIONCNF_STRUCT& encoded) {
  std::memcpy(image.data() + kVersionCnfRecordOffset, &encoded, sizeof(encoded));
  // The CRC is computed after the record is copied in, so it covers the new record.
  StampCrc(image, ComputeVersionImageCrc(image));
}

BYTE* PairOf(VERSIONCNF_STRUCT& record, PairKind which) {
  return which == PairKind::Version ? &record.bVersionMajor : &record.bPatchMajor;
}

}  // namespace tobrane
