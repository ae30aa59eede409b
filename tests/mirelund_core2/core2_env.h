// A private server installation for one test program: its own registry
// store, "ver.cnf" beside the libraries, and a server root folder with its
// configuration folder and the resource library "dorwin.dll".
//
// The configuration library keeps the root folder for the life of the
// process, so the installation is made once (a GoogleTest environment);
// tests that need a fresh root run child processes of the same program.
#ifndef MIRELUND_CORE2_TEST_ENV_H
#define MIRELUND_CORE2_TEST_ENV_H

#include <gtest/gtest.h>

#include <platform/win32.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CppSQLite3.h"

namespace core2_test {

namespace fs = std::filesystem;

inline constexpr char16_t kAppPathKey[] =
    u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe";

inline void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// "ver.cnf" of version 7.4: header with the CRC-32 of everything from offset
// 8, then the version record with its nibbles swapped.
inline std::vector<std::uint8_t> VersionFile74() {
  std::vector<std::uint8_t> image(16 + 1060, 0);
  image[16 + 1056] = 0x70;
  image[16 + 1057] = 0x40;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 8; i < image.size(); ++i) {
    crc ^= image[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return image;
}

// The strings of the resource library, with or without the default name.
inline std::string DorwinStrings(bool bWithDefaultName) {
  std::string text = "ORV-STRINGTABLE 1\n3038 Root\n";
  if (bWithDefaultName) text += "3039 Default\n";
  return text;
}

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A child process started by a test uses its parent's installation.
    if (IsChild()) {
      base_ = std::getenv("ORV_CORE2_BASE");
      return;
    }
    base_ = fs::temp_directory_path() /
            ("mirelund_core2_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "modules");
    WriteBytes(base_ / "modules" / "ver.cnf", VersionFile74());
    ::setenv("ORV_REGISTRY_FILE", (base_ / "registry.ini").c_str(), 1);
    ::setenv("ORV_MODULE_DIR", (base_ / "modules").c_str(), 1);
    ::setenv("ORV_CORE2_BASE", base_.c_str(), 1);
    MakeRoot(base_ / "server");
    ASSERT_TRUE(UseRoot(base_ / "server"));
  }
  void TearDown() override {
    if (!IsChild()) fs::remove_all(base_);
  }
  static bool IsChild() { return std::getenv("ORV_CORE2_CHILD") != nullptr; }

  // A root folder with an empty configuration folder and dorwin.dll.
  static void MakeRoot(const fs::path& root) {
    fs::create_directories(root / "config");
    WriteText(root / "dorwin.dll", DorwinStrings(true));
  }
  // Points the registry at a root folder (for processes started later: the
  // configuration library keeps the first root it read).
  static bool UseRoot(const fs::path& root) {
    const std::u16string value = plat::ToU16(root.string());
    return plat::SetRegValueW(HKEY_LOCAL_MACHINE, kAppPathKey, u"Path", value.c_str());
  }

  static fs::path Base() { return base_; }
  static fs::path Root() { return base_ / "server"; }
  static fs::path Config() { return Root() / "config"; }

  // Removes the two SQLite files (for tests that start from a new folder).
  static void ClearConfig() {
    fs::remove(Config() / "rizuvu.db");
    fs::remove(Config() / "hestoril.db");
  }

 private:
  static inline fs::path base_;
};

// The decoded bytes of a stored text-form value.
inline std::vector<std::uint8_t> Decode(const char* pszEncoded) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszEncoded);
  const unsigned char* p = blob.getBinary();
  return std::vector<std::uint8_t>(p, p + blob.binaryLength());
}

// A stored UTF-16 name as text.
inline std::u16string DecodeName(const char* pszEncoded) {
  const std::vector<std::uint8_t> bytes = Decode(pszEncoded);
  std::u16string name(bytes.size() / 2, u'\0');
  if (!name.empty()) std::memcpy(&name[0], bytes.data(), name.size() * 2);
  return name;
}

}  // namespace core2_test

#endif
