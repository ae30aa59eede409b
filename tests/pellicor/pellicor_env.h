// A private installation for one test: its own registry store, its own
// "ver.cnf" beside the libraries, and a server root folder with its
// configuration folder, all under a fresh temporary folder.
#ifndef PELLICOR_TESTS_PELLICOR_ENV_H
#define PELLICOR_TESTS_PELLICOR_ENV_H

#include <gtest/gtest.h>
#include <pellicor/pellicor.h>
#include <platform/win32.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "root_dir.h"

namespace pellicor_test {

namespace fs = std::filesystem;

inline std::string Utf8(const std::u16string& s) { return plat::ToUtf8(s); }
inline std::u16string U16(const std::string& s) { return plat::ToU16(s); }

inline void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// "ver.cnf" as the installer writes it: an 8-byte header whose bytes 4-7
// hold the CRC-32 of everything from offset 8, 8 further bytes, then the
// 1060-byte version record (version pair at 1056) with its nibbles swapped.
inline std::vector<std::uint8_t> VersionFile(std::uint8_t major, std::uint8_t minor) {
  std::vector<std::uint8_t> image(16 + 1060, 0);
  image[16 + 1056] = static_cast<std::uint8_t>((major << 4) | (major >> 4));
  image[16 + 1057] = static_cast<std::uint8_t>((minor << 4) | (minor >> 4));
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 8; i < image.size(); ++i) {
    crc ^= image[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return image;
}

class ScopedEnv {
 public:
  // A null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = ::getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (hadOld_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

inline constexpr char16_t kAppPathKey704[] =
    u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe";

class PellicorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::string("pellicor_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    base_ = fs::temp_directory_path() / name;
    fs::remove_all(base_);
    fs::create_directories(base_ / "modules");
    root_ = base_ / "server";
    fs::create_directories(root_ / "config");
    registryEnv_ =
        std::make_unique<ScopedEnv>("ORV_REGISTRY_FILE", (base_ / "registry.ini").string());
    moduleEnv_ = std::make_unique<ScopedEnv>("ORV_MODULE_DIR", (base_ / "modules").string());
    InstallVersion(7, 4);
    SetRootValue(U16(root_.string()));
    pellicor::ProcessRootDirCache().Clear();
  }

  void TearDown() override {
    pellicor::ProcessRootDirCache().Clear();
    moduleEnv_.reset();
    registryEnv_.reset();
    fs::remove_all(base_);
  }

  void InstallVersion(std::uint8_t major, std::uint8_t minor) {
    WriteBytes(base_ / "modules" / "ver.cnf", VersionFile(major, minor));
  }

  void SetRootValue(const std::u16string& value, const char16_t* key = kAppPathKey704) {
    ASSERT_TRUE(plat::SetRegValueW(HKEY_LOCAL_MACHINE, key, u"Path", value.c_str()));
  }

  fs::path Config() const { return root_ / "config"; }
  // The folder text the library gives for a folder under the root.
  std::u16string Folder(const std::string& relative) const {
    return U16(root_.string() + "/" + relative);
  }

  fs::path base_;
  fs::path root_;

 private:
  std::unique_ptr<ScopedEnv> registryEnv_;
  std::unique_ptr<ScopedEnv> moduleEnv_;
};

}  // namespace pellicor_test

#endif
