// The root folder from the registry and the fixed sub-folders.
#include <thread>

#include "pellicor_env.h"

namespace pellicor_test {
namespace {

using FolderFn = bool (*)(WCHAR*, int);

struct FolderCase {
  const char* name;
  FolderFn fn;
  const char* relative;  // under the root, with its final separator ("" = root)
  bool created;
};

const FolderCase kFolders[] = {
    {"GetAdmnConRootDir", GetAdmnConRootDir, "", false},
    {"GetAdmnConBinDir", GetAdmnConBinDir, "", false},
    {"GetAdmnConConfigDir", GetAdmnConConfigDir, "config/", false},
    {"GetAdmnConVirusLogDir", GetAdmnConVirusLogDir, "clnlog/", true},
    {"GetAdmnConInstallerLogDir", GetAdmnConInstallerLogDir, "instlog/", true},
    {"GetAdmnConEventLogDir", GetAdmnConEventLogDir, "eventlog/", true},
    {"GetAdmnConTempDir", GetAdmnConTempDir, "temp/", false},
    {"GetAdmnConWebConsoleRootDir", GetAdmnConWebConsoleRootDir, "web/", false},
    {"GetAdmnConWebConsolePageDir", GetAdmnConWebConsolePageDir, "web/html/", false},
    {"GetAdmnConWebConsoleTempDir", GetAdmnConWebConsoleTempDir, "web/temp/", false},
    {"GetAdmnConClientBuildDir", GetAdmnConClientBuildDir, "web/build/", false},
};

std::u16string Call(FolderFn fn, bool* ok, int size = MAX_PATH * sizeof(WCHAR)) {
  std::vector<WCHAR> buffer(MAX_PATH + 1, u'#');
  buffer[MAX_PATH] = u'\0';  // a failed call may leave the buffer as it was
  *ok = fn(buffer.data(), size);
  return buffer.data();
}

class FolderTest : public PellicorTest {};

TEST_F(FolderTest, EveryFolderIsItsSubFolderOfTheRootEndingInTheSeparator) {
  for (const FolderCase& c : kFolders) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    const std::u16string folder = Call(c.fn, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Utf8(folder), Utf8(Folder(c.relative)));
    EXPECT_EQ(fs::is_directory(root_ / c.relative),
              c.created || std::string(c.relative).empty() || std::string(c.relative) == "config/");
  }
}

TEST_F(FolderTest, RootGetsExactlyOneTrailingSeparator) {
  const std::string root = root_.string();
  for (const std::string& value : {root, root + "/"}) {
    SCOPED_TRACE(value);
    pellicor::ProcessRootDirCache().Clear();
    SetRootValue(U16(value));
    bool ok = false;
    EXPECT_EQ(Utf8(Call(GetAdmnConRootDir, &ok)), root + "/");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Utf8(Call(GetAdmnConConfigDir, &ok)), root + "/config/");
    EXPECT_TRUE(ok);
  }
}

TEST_F(FolderTest, KeyNameCarriesTheInstalledVersion) {
  // Only the entry of another release: version 7.4 doesn't find it.
  plat::SetRegValueW(HKEY_LOCAL_MACHINE, kAppPathKey704, u"Path", nullptr);
  SetRootValue(U16(root_.string()),
               u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel705.exe");
  bool ok = true;
  Call(GetAdmnConRootDir, &ok);
  EXPECT_FALSE(ok);

  // With 7.5 installed the key gantrel705.exe is read.
  InstallVersion(7, 5);
  EXPECT_EQ(Utf8(Call(GetAdmnConRootDir, &ok)), root_.string() + "/");
  EXPECT_TRUE(ok);
}

TEST_F(FolderTest, CreatedFoldersAreMadeOnFirstUseAndKeptAfterwards) {
  for (const FolderCase& c : kFolders) {
    if (!c.created) continue;
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / c.relative;
    ASSERT_FALSE(fs::exists(folder));
    bool ok = false;
    Call(c.fn, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(fs::is_directory(folder));

    // A later call finds the folder as it is, content and all.
    WriteText(folder / "kept.txt", "x");
    Call(c.fn, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadText(folder / "kept.txt"), "x");
  }
}

TEST_F(FolderTest, FolderThatCannotBeCreatedFails) {
  // The root itself is missing, so its sub-folder can't be made.
  pellicor::ProcessRootDirCache().Clear();
  SetRootValue(U16((base_ / "no" / "such" / "root").string()));
  bool ok = true;
  EXPECT_EQ(Call(GetAdmnConEventLogDir, &ok), u"");
  EXPECT_FALSE(ok);
}

TEST_F(FolderTest, EmptyPathValueFailsEveryFolderExport) {
  SetRootValue(u"");
  for (const FolderCase& c : kFolders) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    Call(c.fn, &ok);
    EXPECT_FALSE(ok);
  }
}

TEST_F(FolderTest, MissingPathValueOrVersionFileFails) {
  bool ok = true;
  plat::SetRegValueW(HKEY_LOCAL_MACHINE, kAppPathKey704, u"Path", nullptr);
  Call(GetAdmnConRootDir, &ok);
  EXPECT_FALSE(ok);

  SetRootValue(U16(root_.string()));
  fs::remove(base_ / "modules" / "ver.cnf");
  Call(GetAdmnConRootDir, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(FolderTest, RootIsKeptForTheProcessOnceFound) {
  bool ok = false;
  const std::u16string first = Call(GetAdmnConConfigDir, &ok);
  ASSERT_TRUE(ok);

  SetRootValue(U16((base_ / "elsewhere").string()));
  EXPECT_EQ(Call(GetAdmnConConfigDir, &ok), first);
  EXPECT_TRUE(ok);
  plat::SetRegValueW(HKEY_LOCAL_MACHINE, kAppPathKey704, u"Path", nullptr);
  EXPECT_EQ(Call(GetAdmnConRootDir, &ok), Folder(""));
  EXPECT_TRUE(ok);
}

TEST_F(FolderTest, ThreadsFindingTheRootTogetherAllGetIt) {
  std::vector<std::u16string> seen(8);
  std::vector<std::thread> threads;
  for (std::u16string& folder : seen) {
    threads.emplace_back([&folder] {
      bool ok = false;
      folder = Call(GetAdmnConConfigDir, &ok);
      if (!ok) folder = u"failed";
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::u16string& folder : seen) EXPECT_EQ(Utf8(folder), Utf8(Folder("config/")));
}

TEST_F(FolderTest, NullBufferFailsEveryFolderExport) {
  for (const FolderCase& c : kFolders) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.fn(nullptr, MAX_PATH * sizeof(WCHAR)));
  }
}

// A folder that doesn't fit the caller's buffer is refused; the buffer is
// never written past its size and holds no cut folder.
TEST_F(FolderTest, BufferTooSmallIsRefusedWithinItsSize) {
  const std::size_t rootChars = Folder("").size();
  struct SizeCase {
    FolderFn fn;
    std::size_t chars;  // buffer size in characters
    bool ok;
  } cases[] = {
      {GetAdmnConRootDir, rootChars - 1, false},    // the value itself doesn't fit
      {GetAdmnConRootDir, rootChars, false},        // the value fits, the separator doesn't
      {GetAdmnConRootDir, rootChars + 1, true},     // exactly fits
      {GetAdmnConConfigDir, rootChars + 7, false},  // "config/" without terminator
      {GetAdmnConConfigDir, rootChars + 8, true},
      {GetAdmnConEventLogDir, rootChars + 9, false},  // refused before creating
      {GetAdmnConWebConsolePageDir, rootChars + 9, false},
  };
  for (int pass = 0; pass < 2; ++pass) {  // from the registry, then from the cache
    for (const SizeCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << "pass " << pass << ", " << c.chars << " chars");
      std::vector<WCHAR> buffer(c.chars);
      EXPECT_EQ(c.fn(buffer.data(), static_cast<int>(c.chars * sizeof(WCHAR))), c.ok);
      if (!c.ok) {
        EXPECT_EQ(buffer[0], u'\0');
      }
    }
    bool ok = false;
    Call(GetAdmnConRootDir, &ok);
    ASSERT_TRUE(ok);
  }
  EXPECT_FALSE(fs::exists(root_ / "eventlog"));
}

TEST_F(FolderTest, RootLongerThanTheCacheIsRefused) {
  // 259 characters plus the separator: more than the process keeps.
  const std::string longRoot = "/" + std::string(258, 'r');
  SetRootValue(U16(longRoot));
  std::vector<WCHAR> buffer(400);
  EXPECT_FALSE(GetAdmnConRootDir(buffer.data(), static_cast<int>(buffer.size() * sizeof(WCHAR))));
  EXPECT_EQ(buffer[0], u'\0');

  // Nothing was kept: a usable value is found on the next call.
  SetRootValue(U16(root_.string()));
  EXPECT_TRUE(GetAdmnConRootDir(buffer.data(), static_cast<int>(buffer.size() * sizeof(WCHAR))));
}

}  // namespace
}  // namespace pellicor_test
