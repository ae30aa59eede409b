// Test helpers: "ver.cnf" images built byte by byte, a scratch folder that
// stands in for the library's folder, and UTF-8/UTF-16 helpers.
#ifndef TOBRANE_TESTS_VERSION_FIXTURE_H
#define TOBRANE_TESTS_VERSION_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <platform/win32.h>

#include "crc32.h"
#include "orv_test_env.h"
#include "version_record.h"

namespace tobrane {
namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A decoded record whose every field holds recognisable bytes.
inline VERSIONCNF_STRUCT SampleRecord(BYTE major, BYTE minor, BYTE patchMajor, BYTE patchMinor) {
  VERSIONCNF_STRUCT r;
  std::memset(&r, 0, sizeof(r));
  r.ProductInfo.dwFirstNumber = 0x11223344u;
  const std::u16string first = u"ORV Endpoint Server";
  const std::u16string second = u"Zweiter Text \u00e9\u65e5";
  std::memcpy(r.ProductInfo.wszFirstText, first.data(), first.size() * 2);
  std::memcpy(r.ProductInfo.wszSecondText, second.data(), second.size() * 2);
  r.ProductInfo.dwSecondNumber = 0xA1B2C3D4u;
  for (int i = 0; i < 8; ++i) r.abReserved[i] = static_cast<BYTE>(0x5A + i * 0x11);
  r.bVersionMajor = major;
  r.bVersionMinor = minor;
  r.bPatchMajor = patchMajor;
  r.bPatchMinor = patchMinor;
  return r;
}

inline std::uint32_t CrcFrom8(const Bytes& image) {
  CCrc32 crc;
  if (image.size() > 8) crc.UpdateCrc32(image.data() + 8, image.size() - 8);
  return crc.Value();
}

inline void StampCrc(Bytes& image) {
  const std::uint32_t crc = CrcFrom8(image);
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

inline std::uint32_t StoredCrc(const Bytes& image) {
  return std::uint32_t(image[4]) | std::uint32_t(image[5]) << 8 | std::uint32_t(image[6]) << 16 |
         std::uint32_t(image[7]) << 24;
}

// Header lead bytes and bytes 8-15 that the installer would have written,
// the record with its nibbles swapped, `tail` behind it, and a correct CRC.
inline Bytes MakeImage(const VERSIONCNF_STRUCT& record, const Bytes& tail = {}) {
  Bytes image(16, 0);
  const std::uint8_t lead[4] = {'O', 'R', 'V', 0x01};
  std::memcpy(image.data(), lead, 4);
  for (int i = 8; i < 16; ++i) image[i] = static_cast<std::uint8_t>(0xC0 + i);
  const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
  for (std::size_t i = 0; i < sizeof(record); ++i)
    image.push_back(static_cast<std::uint8_t>((p[i] << 4) | (p[i] >> 4)));
  image.insert(image.end(), tail.begin(), tail.end());
  StampCrc(image);
  return image;
}

using orvtest::WriteBytes;

inline Bytes ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string U16(const std::string& utf8) { return plat::ToU16(utf8); }

// A fresh folder that the library takes for its own folder (ORV_MODULE_DIR)
// for the length of one test.
class VersionFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path VerCnf() const { return dir_ / "ver.cnf"; }
  void InstallVersion(BYTE major, BYTE minor) { WriteBytes(VerCnf(), MakeImage(SampleRecord(major, minor, 2, 9))); }
  std::u16string DirW() const { return U16(dir_.string()); }

  // In this order: the folder exists before the variable names it.
  orvtest::TempFolder folder_{"tobrane"};
  const std::filesystem::path dir_ = folder_.Path();
  orvtest::ScopedEnv moduleDir_{"ORV_MODULE_DIR", dir_.string()};
};

}  // namespace testing_support
}  // namespace tobrane

#endif
