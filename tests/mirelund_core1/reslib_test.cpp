// LoadLibraryFile: "dorwin.dll" from the server's root folder, which the
// configuration library reads from the App Paths registry entry.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "guidres.h"
#include "log_env.h"

namespace {

using core1::LogEnvironment;
using core1::ScopedEnv;

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// "ver.cnf" of version 7.4, as the installer writes it: an 8-byte header
// whose bytes 4-7 hold the CRC-32 of everything from offset 8, 8 more bytes,
// then the 1060-byte version record (version pair at 1056), nibbles swapped.
std::vector<uint8_t> VersionFile74() {
  std::vector<uint8_t> image(16 + 1060, 0);
  image[16 + 1056] = 0x70;
  image[16 + 1057] = 0x40;
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 8; i < image.size(); ++i) {
    crc ^= image[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return image;
}

const char16_t kAppPathKey[] = u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe";

class ServerRoot : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = core1::MakeTempDir("core1_res");
    root_ = dir_ + "/server";
    std::system(("mkdir -p '" + root_ + "' '" + dir_ + "/modules'").c_str());
    std::vector<uint8_t> ver = VersionFile74();
    std::ofstream(dir_ + "/modules/ver.cnf", std::ios::binary)
        .write(reinterpret_cast<const char*>(ver.data()), static_cast<std::streamsize>(ver.size()));
    std::system(("cp '" ORV_TEST_BIN_DIR "/dorwin.dll' '" + root_ + "/'").c_str());
    registry_ = dir_ + "/registry.ini";
    modules_ = dir_ + "/modules";
    registryEnv_ = std::make_unique<ScopedEnv>("ORV_REGISTRY_FILE", &registry_);
    moduleEnv_ = std::make_unique<ScopedEnv>("ORV_MODULE_DIR", &modules_);
  }
  void TearDown() override {
    moduleEnv_.reset();
    registryEnv_.reset();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_, root_, registry_, modules_;
  std::unique_ptr<ScopedEnv> registryEnv_, moduleEnv_;
};

// One test, in this order: the configuration library keeps the root folder
// once it has read it, so the unreadable case must come first.
TEST_F(ServerRoot, UnreadableRootThenLoadFromRootEndingInSeparator) {
  EXPECT_EQ(LoadLibraryFile(nullptr), nullptr);
  EXPECT_NE(LogEnvironment::Text().find("NULL == pcwszFile."), std::string::npos);

  // No App Paths entry yet: the root folder can't be read.
  EXPECT_EQ(LoadLibraryFile(u"dorwin.dll"), nullptr);
  std::string log = LogEnvironment::Text();
  EXPECT_NE(log.find("GetAdmnConRootDir failed."), std::string::npos);
  EXPECT_EQ(log.find("Loading file:"), std::string::npos);

  // A root that already ends in '\' gets no second one.
  const std::u16string root = plat::ToU16(root_) + u"\\";
  ASSERT_TRUE(plat::SetRegValueW(HKEY_LOCAL_MACHINE, kAppPathKey, u"Path", root.c_str()));
  HMODULE hModule = LoadLibraryFile(u"dorwin.dll");
  ASSERT_NE(hModule, nullptr);
  WCHAR text[64] = {0};
  EXPECT_GT(LoadStringW(hModule, 3039, text, 64), 0);
  EXPECT_EQ(std::u16string(text), u"Default");
  EXPECT_TRUE(FreeLibrary(hModule));
  EXPECT_NE(LogEnvironment::Text().find("Loading file: " + root_ + "\\dorwin.dll ["),
            std::string::npos);

  EXPECT_EQ(LoadLibraryFile(u"missing.dll"), nullptr);
  EXPECT_NE(LogEnvironment::Text().find("LoadLibraryExW failed (Error = "), std::string::npos);
}

}  // namespace
