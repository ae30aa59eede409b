// Descriptors on UTF-16 paths: owner-only creation, exclusive creation,
// append, truncation, and the error codes of a failed open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/win32.h"
#include "test_dir.h"

namespace {

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits. If stat fails, the zeroed struct makes this return 0, so the mode check fails as well.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// fd starts at -2 so the check can see whether the call set it. Success must come with a
// non-negative descriptor, and failure with a negative one.
int Open(const std::u16string& path, int oflag, int pmode = _S_IREAD | _S_IWRITE) {
  int fd = -2;
  errno_t err = _wsopen_s(&fd, path.c_str(), oflag, _SH_DENYNO, pmode);
  EXPECT_EQ(err == 0, fd >= 0);
  return fd;
}

// An ASSERT inside a void helper only ends the helper, so the calling test goes on after a short
// write.
void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(_write(fd, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
}

TEST(LowLevelFiles, NewFilesAreForTheOwnerOnlyWhateverTheUmask) {
  TestDir dir;
  // With the mask at 0, any bit missing from the expected mode was left out by the open itself,
  // not by the process mask.
  const mode_t old = umask(0);
  struct Case {
    const char* name;
    int pmode;
    mode_t expected;
  } cases[] = {{"rw", _S_IREAD | _S_IWRITE, 0600}, {"r", _S_IREAD, 0400}};
  for (const Case& c : cases) {
    plat::UniqueFd fd(Open(dir.WPath(c.name), _O_WRONLY | _O_CREAT | _O_BINARY, c.pmode));
    ASSERT_TRUE(fd) << c.name;
    EXPECT_EQ(ModeOf(dir.Path(c.name)), c.expected) << c.name;
    EXPECT_TRUE(fd.Close());
  }
  umask(old);
}

TEST(LowLevelFiles, AppendTruncateAndExclusiveCreate) {
  TestDir dir;
  dir.Write("log", "old\n");
  {
    // With _O_APPEND, every write goes to the end of the file, so "new\n" lands after "old\n" even
    // though the descriptor opens at offset 0.
    plat::UniqueFd fd(Open(dir.WPath("log"), _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY));
    ASSERT_TRUE(fd);
    WriteAll(fd.get(), "new\n");
  }
  // The inner block ends first, so the UniqueFd closes the file before it is read back.
  EXPECT_EQ(dir.Read("log"), "old\nnew\n");

  {
    // _O_TRUNC empties the eight bytes before the write, which leaves just "x".
    plat::UniqueFd fd(Open(dir.WPath("log"), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY));
    ASSERT_TRUE(fd);
    WriteAll(fd.get(), "x");
  }
  EXPECT_EQ(dir.Read("log"), "x");

  // fd starts at 7 to show that a failed open overwrites it with -1.
  int fd = 7;
  EXPECT_EQ(_wsopen_s(&fd, dir.WPath("log").c_str(), _O_WRONLY | _O_CREAT | _O_EXCL,
                      _SH_DENYNO, _S_IREAD | _S_IWRITE),
            EEXIST);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(dir.Read("log"), "x");
}

TEST(LowLevelFiles, FailedOpensSayWhy) {
  TestDir dir;
  int fd = 0;
  // A missing file and a missing folder both give ENOENT, but the last error tells them apart.
  // _O_CREAT makes no folders (checked at 84).
  EXPECT_EQ(_wsopen_s(&fd, dir.WPath("none").c_str(), _O_RDONLY, _SH_DENYNO, 0), ENOENT);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(_wsopen_s(&fd, dir.WPath("no/folder/f").c_str(), _O_WRONLY | _O_CREAT, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE),
            ENOENT);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(PathFileExistsW(dir.WPath("no").c_str()));
  EXPECT_EQ(_wsopen_s(&fd, nullptr, _O_RDONLY, _SH_DENYNO, 0), EINVAL);
  EXPECT_EQ(_wsopen_s(nullptr, dir.WPath("x").c_str(), _O_RDONLY, _SH_DENYNO, 0), EINVAL);
}

TEST(LowLevelFiles, BackslashesSeparateFoldersAndClosedDescriptorsFail) {
  TestDir dir;
  // The backslash acts as a separator, so "f" is created inside the test folder.
  plat::UniqueFd fd(Open(dir.WPath() + u"\\f", _O_WRONLY | _O_CREAT));
  ASSERT_TRUE(fd);
  EXPECT_TRUE(PathFileExistsW(dir.WPath("f").c_str()));
  const int raw = fd.get();
  EXPECT_TRUE(fd.Close());
  // A second Close reports false, and the old raw number no longer works for writing or closing.
  EXPECT_FALSE(fd.Close());
  EXPECT_EQ(_write(raw, "a", 1), -1);
  EXPECT_EQ(_close(raw), -1);
}

}  // namespace
