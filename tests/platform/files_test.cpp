// Folders, file tests, moves and the module paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/win32.h"
#include "test_dir.h"
#include "test_paths.h"

namespace {

// A missing folder reports INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND. Creating it twice
// gives ERROR_ALREADY_EXISTS, and missing parents give ERROR_PATH_NOT_FOUND instead of being
// created.
TEST(Directories, CreateReportsExistingAndMissingParents) {
  TestDir dir;
  const std::u16string sub = dir.WPath("eventlog");
  EXPECT_EQ(GetFileAttributesW(sub.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  // A plain folder reports exactly FILE_ATTRIBUTE_DIRECTORY with no other bit set.
  EXPECT_EQ(GetFileAttributesW(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  const std::u16string deep = dir.WPath("no/such/folder");
  EXPECT_FALSE(CreateDirectoryW(deep.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));
  EXPECT_FALSE(PathFileExistsW(sub.c_str()));
}

TEST(Paths, BackslashesSeparateFolders) {
  TestDir dir;
  dir.Write("ver.cnf", "x");
  const std::u16string viaBackslash = dir.WPath() + u"\\ver.cnf";
  EXPECT_TRUE(PathFileExistsW(viaBackslash.c_str()));
  // A regular file reports exactly FILE_ATTRIBUTE_NORMAL.
  EXPECT_EQ(GetFileAttributesW(viaBackslash.c_str()), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(CreateDirectoryW((dir.WPath() + u"\\config").c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesW(dir.WPath("config").c_str()), FILE_ATTRIBUTE_DIRECTORY);

  const char16_t* path = u"C:\\a/b\\c.txt";
  // Either separator counts and the last one wins. In "C:\a/b\c.txt" the characters run C, :, \,
  // a, /, b, \, so index 6 is the final backslash.
  EXPECT_EQ(plat::FindLastPathSep(path), path + 6);
  // A text with no separator gives null, not its start.
  EXPECT_EQ(plat::FindLastPathSep(u"plain"), nullptr);
  EXPECT_EQ(plat::NativePath(u"a\\b\\c"), "a/b/c");
}

TEST(Files, MoveDeleteAndExclusiveCreate) {
  TestDir dir;
  dir.Write("a.log", "old log");
  dir.Write("a.bak", "old backup");
  const std::u16string log = dir.WPath("a.log"), bak = dir.WPath("a.bak");
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail with
  // ERROR_ALREADY_EXISTS, and the backup keeps its text.
  EXPECT_FALSE(MoveFileExW(log.c_str(), bak.c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(dir.Read("a.bak"), "old backup");
  ASSERT_TRUE(MoveFileExW(log.c_str(), bak.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(dir.Read("a.bak"), "old log");
  EXPECT_FALSE(PathFileExistsW(log.c_str()));
  EXPECT_TRUE(DeleteFileW(bak.c_str()));
  // Deleting the same file a second time fails with ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(DeleteFileW(bak.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // "wbx" is an exclusive create: it opens only a name that does not exist, so reopening t.tmp
  // this way below must fail with ERROR_FILE_EXISTS.
  FILE* f = _wfopen(dir.WPath("t.tmp").c_str(), u"wbx");
  ASSERT_NE(f, nullptr);
  std::fputs("12345", f);
  // The length counts the five bytes written through the stream before FlushToDisk is called.
  EXPECT_EQ(plat::FileLength(f), 5);
  EXPECT_TRUE(plat::FlushToDisk(f));
  std::fclose(f);
  EXPECT_EQ(_wfopen(dir.WPath("t.tmp").c_str(), u"wbx"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(_wfopen(dir.WPath("missing").c_str(), u"rb"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, UnbufferedWriteReachesTheFileWholeAndReportsFailure) {
  TestDir dir;
  FILE* f = _wfopen(dir.WPath("u.log").c_str(), u"ab");
  ASSERT_NE(f, nullptr);
  // With stdio buffering off, the bytes reach the file at once, which the read before fclose
  // checks.
  setvbuf(f, nullptr, _IONBF, 0);
  const std::string big(200000, 'x');  // more than one pipe or page at a time
  // written starts at 7 so the checks show that each call sets it.
  size_t written = 7;
  ASSERT_TRUE(plat::WriteUnbuffered(f, "ab", 2, &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(dir.Read("u.log"), "ab");  // on disk before the stream is closed
  // The reported count must equal the full 200000 bytes even when the system writes them in
  // several parts.
  ASSERT_TRUE(plat::WriteUnbuffered(f, big.data(), big.size(), &written));
  EXPECT_EQ(written, big.size());
  std::fclose(f);
  EXPECT_EQ(dir.Read("u.log"), "ab" + big);

  FILE* ro = _wfopen(dir.WPath("u.log").c_str(), u"rb");
  ASSERT_NE(ro, nullptr);
  // A stream opened "rb" cannot be written: the call fails, reports 0 bytes and sets a nonzero
  // last error.
  EXPECT_FALSE(plat::WriteUnbuffered(ro, "z", 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  std::fclose(ro);
}

// A file for secrets is owner-only whatever the umask; an existing file is
// left as it is.
TEST(Files, OwnerOnlyFileIgnoresTheUmask) {
  TestDir dir;
  // The masks range from none to 0277, which would strip even the owner's write bit, and the file
  // must come out 0600 each time. The umask is restored right after the call so it does not carry
  // into later code.
  for (mode_t mask : {0000, 0022, 0277}) {
    const std::string path = dir.Path("secret" + std::to_string(mask));
    const mode_t before = umask(mask);
    const bool made = plat::CreateOwnerOnlyFile(path);
    umask(before);
    ASSERT_TRUE(made) << mask;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Masking with 07777 also brings the setuid, setgid and sticky bits into the comparison.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << mask;
  }
  const std::string existing = dir.Path("existing");
  dir.Write("existing", "kept");
  ASSERT_EQ(chmod(existing.c_str(), 0644), 0);
  // An existing file counts as success, but its 0644 mode and its contents stay as they were.
  EXPECT_TRUE(plat::CreateOwnerOnlyFile(existing));
  struct stat st;
  ASSERT_EQ(stat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(dir.Read("existing"), "kept");
  SetLastError(0);
  // A path with missing parent folders fails with some nonzero error.
  EXPECT_FALSE(plat::CreateOwnerOnlyFile(dir.Path("no/such/folder/file")));
  EXPECT_NE(GetLastError(), 0u);
}

// The claiming form refuses a name that exists, so two claimers never share
// one, and leaves that file as it was.
TEST(Files, NewOwnerOnlyFileRefusesAnExistingName) {
  TestDir dir;
  const std::string path = dir.Path("claimed");
  const mode_t before = umask(0022);
  const bool made = plat::CreateNewOwnerOnlyFile(path);
  umask(before);
  ASSERT_TRUE(made);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  dir.Write("claimed", "kept");
  SetLastError(0);
  // The second claim fails with ERROR_ALREADY_EXISTS even though the same caller made the file,
  // and the text written since stays.
  EXPECT_FALSE(plat::CreateNewOwnerOnlyFile(path));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(dir.Read("claimed"), "kept");
}

TEST(Files, TempPathEndsInASeparator) {
  char16_t buf[MAX_PATH];
  // When the path fits, the call returns its length without the terminator. With room for one
  // character it returns n + 1, the size needed including the terminator.
  const DWORD n = GetTempPathW(MAX_PATH, buf);
  ASSERT_GT(n, 0u);
  // The path ends in '/', the native separator, not in a backslash.
  EXPECT_EQ(buf[n - 1], u'/');
  EXPECT_EQ(GetTempPathW(1, buf), n + 1);
}

using orvtest::ScopedEnv;

TEST(ModulePaths, FromAnAddressInsideALibrary) {
  ScopedEnv env("ORV_MODULE_DIR", nullptr);
  HMODULE m = nullptr;
  // The address of WritePrivateProfileStringW lies inside the platform library, so the handle
  // found from it names liborvplatform.so in the test binary folder. ORV_MODULE_DIR is unset so
  // that folder is not overridden.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&WritePrivateProfileStringW), &m));
  char16_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(m, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::u16string p(path, n);
  EXPECT_EQ(p, plat::ToU16(orvtest::TestBinDir()) + u"/liborvplatform.so");

  // Too small: cut, terminated, size returned.
  char16_t small[5];
  // With 5 slots, the first four characters of the path plus a terminator fill the buffer, and the
  // return is the buffer size, not the full length.
  EXPECT_EQ(GetModuleFileNameW(m, small, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), p.substr(0, 4));

  // The program itself.
  EXPECT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  // A null handle names the running program, whose path contains the test's name.
  EXPECT_NE(std::u16string(path).find(u"platform_files_test"), std::u16string::npos);
  // The library's Windows-style name maps to the same handle as the .so found by address.
  EXPECT_EQ(GetModuleHandleW(u"orvplatform.dll"), m);
}

TEST(ModulePaths, TheEnvironmentMovesTheFolder) {
  // With ORV_MODULE_DIR set, the reported path takes that folder and keeps the library's file
  // name.
  ScopedEnv env("ORV_MODULE_DIR", "/srv/orv/bin");
  HMODULE m = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(&GetPrivateProfileStringW), &m));
  char16_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(m, path, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(path), u"/srv/orv/bin/liborvplatform.so");
}

}  // namespace
