// The built shared library as its callers bind it: by ordinal, finding
// "ver.cnf" in its own folder.
#include <gtest/gtest.h>

#include "tobrane/tobrane.h"
#include "version_fixture.h"
#include "test_paths.h"

namespace tobrane {
namespace {

using namespace testing_support;

class TobraneLibrary : public VersionFolderTest {
 protected:
  void SetUp() override {
    VersionFolderTest::SetUp();
    // LoadLibraryW takes UTF-16 text, so the path is converted with U16.
    module_.reset(LoadLibraryW(U16(std::string(orvtest::TestBinDir()) + "/libtobrane.so").c_str()));
    // GetLastError supplies the loader's code for the failure message.
    ASSERT_TRUE(module_) << "error " << GetLastError();
  }
  void TearDown() override {
    // The module is released before the fixture's own teardown, the reverse of SetUp.
    module_.reset();
    VersionFolderTest::TearDown();
  }

  // MAKEINTRESOURCEA turns the number into the form GetProcAddress takes for a lookup by ordinal
  // rather than by name.
  FARPROC ByOrdinal(WORD ordinal) { return GetProcAddress(module_.get(), MAKEINTRESOURCEA(ordinal)); }

  plat::UniqueModule module_;
};

TEST_F(TobraneLibrary, ReadsTheFileBesideItself) {
  InstallVersion(7, 4);
  // Ordinals 21 and 8 are cast to the types of the named exports; a wrong ordinal shows as a wrong
  // result below.
  auto getVersionString = reinterpret_cast<decltype(&GetVersionStringA)>(ByOrdinal(21));
  auto getRegAppPath = reinterpret_cast<decltype(&GetRegAppPathByVersionW)>(ByOrdinal(8));
  ASSERT_TRUE(getVersionString && getRegAppPath);

  char version[16];
  int error = -1;
  ASSERT_TRUE(getVersionString(version, sizeof(version), &error));
  EXPECT_STREQ(version, "7.4");
  WCHAR key[MAX_PATH];
  // The app-path kind puts the version digits, 704 for 7.4, before the last point.
  ASSERT_TRUE(getRegAppPath(u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel.exe", key, MAX_PATH));
  EXPECT_EQ(std::u16string(key), u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe");

  // With the file removed the same call fails with not-found, so the library reads the file at
  // each call.
  std::filesystem::remove(VerCnf());
  EXPECT_FALSE(getVersionString(version, sizeof(version), &error));
  EXPECT_EQ(error, VERSIONCNF_ERROR_NOT_FOUND);
}

}  // namespace
}  // namespace tobrane
