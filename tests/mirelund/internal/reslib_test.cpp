// LoadLibraryFile: "dorwin.dll" from the server's root folder, which the
// configuration library reads from the App Paths registry entry.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <filesystem>
#include <string>

#include "shared/guidres.h"
#include "log_env.h"
#include "test_paths.h"

namespace {

using log_test::LogEnvironment;

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// A private server installation with the built "dorwin.dll" in its root
// folder; the registry names no root yet.
class ServerRoot : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(orvtest::TestBinDir()) / "dorwin.dll", server_.Root() / "dorwin.dll");
  }
  orvtest::ServerInstallation server_{"mirelund_res"};
  const std::string root_ = server_.Root().string();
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
  ASSERT_TRUE(orvtest::ServerInstallation::SetRootValue(root));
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
