// The file-backed registry store behind GetRegValueW.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32.h"
#include "test_dir.h"

namespace {

// Key path whose parts are separated by '|'; lookups match it whatever its case.
const char16_t kKey[] = u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe";

// dir_ is declared before registry_, so it is built first and its path exists when registry_
// points ORV_REGISTRY_FILE at registry.ini for the fixture's life.
class RegistryTest : public ::testing::Test {
 protected:
  TestDir dir_;
  orvtest::ScopedEnv registry_{"ORV_REGISTRY_FILE", dir_.Path("registry.ini")};
};

TEST_F(RegistryTest, ReadsWhatTheWriterStored) {
  EXPECT_EQ(plat::RegistryFile(), dir_.Path("registry.ini"));
  ASSERT_TRUE(plat::SetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Path", u"/srv/orv/server"));
  char16_t buf[MAX_PATH];
  // The size argument counts bytes, not characters: sizeof buf is MAX_PATH char16_t.
  ASSERT_NE(GetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Path", buf, sizeof buf), 0);
  EXPECT_EQ(std::u16string(buf), u"/srv/orv/server");
  // Key path and value name ignore case, as the registry does.
  const std::u16string upper = u"SOFTWARE|MICROSOFT|WINDOWS|CURRENTVERSION|APP PATHS|GANTREL704.EXE";
  ASSERT_NE(GetRegValueW(HKEY_LOCAL_MACHINE, upper.c_str(), u"PATH", buf, sizeof buf), 0);
  EXPECT_EQ(std::u16string(buf), u"/srv/orv/server");
}

// The lookup gives 0 in each of these cases: a missing value name, the other root, a handle that
// is neither root, too few bytes, or a missing store file.
TEST_F(RegistryTest, FailsWithoutValueRootOrRoom) {
  ASSERT_TRUE(plat::SetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Path", u"C:\\Server"));
  char16_t buf[MAX_PATH];
  EXPECT_EQ(GetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Other", buf, sizeof buf), 0);
  EXPECT_EQ(GetRegValueW(HKEY_CURRENT_USER, kKey, u"Path", buf, sizeof buf), 0);
  EXPECT_EQ(GetRegValueW(reinterpret_cast<HKEY>(42), kKey, u"Path", buf, sizeof buf), 0);
  // 9 characters and the terminator need 20 bytes.
  EXPECT_EQ(GetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Path", buf, 19), 0);
  // Twenty bytes hold the 9 characters and the terminator, so 19 bytes fail.
  EXPECT_NE(GetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Path", buf, 20), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\Server");
  ::setenv("ORV_REGISTRY_FILE", dir_.Path("none.ini").c_str(), 1);
  EXPECT_EQ(GetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Path", buf, sizeof buf), 0);
}

// Loaded by name as registry.dll, the module exports GetRegValueW but not SetRegValueW. Looking up
// the setter fails with ERROR_PROC_NOT_FOUND.
TEST_F(RegistryTest, ReachableByNameAsTheOutsideLibrary) {
  ASSERT_TRUE(plat::SetRegValueW(HKEY_LOCAL_MACHINE, kKey, u"Path", u"/opt/orv"));
  plat::UniqueModule registry(LoadLibraryW(u"registry.dll"));
  ASSERT_TRUE(registry);
  auto get = reinterpret_cast<PFN_GetRegValueW>(GetProcAddress(registry.get(), "GetRegValueW"));
  ASSERT_NE(get, nullptr);
  char16_t buf[MAX_PATH];
  ASSERT_NE(get(HKEY_LOCAL_MACHINE, kKey, u"Path", buf, sizeof buf), 0);
  EXPECT_EQ(std::u16string(buf), u"/opt/orv");
  EXPECT_EQ(GetProcAddress(registry.get(), "SetRegValueW"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

}  // namespace
