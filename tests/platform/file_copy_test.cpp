// File copies and access tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/win32.h"
#include "test_dir.h"

namespace {

// The 200000-byte source needs more than one read. exp1.tmp already holds other text, so copying
// with FALSE must overwrite it whole, while TRUE is used only for a name that does not exist yet.
TEST(CopyFile, CopiesBytesAndModeAndOverwritesOnRequest) {
  TestDir dir;
  const std::string bytes(200000, 'q');  // more than one read
  dir.Write("polschma.dat", bytes);
  ASSERT_EQ(chmod(dir.Path("polschma.dat").c_str(), 0640), 0);
  dir.Write("exp1.tmp", "older and longer text than nothing");
  ASSERT_TRUE(CopyFileW(dir.WPath("polschma.dat").c_str(), dir.WPath("exp1.tmp").c_str(), FALSE));
  EXPECT_EQ(dir.Read("exp1.tmp"), bytes);

  ASSERT_TRUE(CopyFileW(dir.WPath("polschma.dat").c_str(), dir.WPath("new.tmp").c_str(), TRUE));
  EXPECT_EQ(dir.Read("new.tmp"), bytes);
  struct stat st;
  ASSERT_EQ(stat(dir.Path("new.tmp").c_str(), &st), 0);
  // This keeps only the permission bits the source's 0640 lacks, and that must be zero. A result
  // of 0644, for example, leaves 0004 and fails.
  EXPECT_EQ(st.st_mode & 0777 & ~0640, 0u);  // never more than the source allows
}

TEST(CopyFile, FailuresLeaveTheTargetAlone) {
  TestDir dir;
  dir.Write("a", "source");
  dir.Write("b", "target");
  // With TRUE an existing target is refused with ERROR_FILE_EXISTS, and b keeps its text.
  EXPECT_FALSE(CopyFileW(dir.WPath("a").c_str(), dir.WPath("b").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(dir.Read("b"), "target");

  EXPECT_FALSE(CopyFileW(dir.WPath("missing").c_str(), dir.WPath("c").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(PathFileExistsW(dir.WPath("c").c_str()));

  // Onto itself, also through another spelling of the path.
  const std::u16string other = dir.WPath() + u"\\.\\a";
  // The "\.\" spelling names the same file by different text, so the check must find that the two
  // paths are one file. The copy fails with a sharing violation and a is not emptied.
  EXPECT_FALSE(CopyFileW(dir.WPath("a").c_str(), other.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(dir.Read("a"), "source");

  // A folder as the source must fail; only the error of the null-source call is checked.
  EXPECT_FALSE(CopyFileW(dir.WPath().c_str(), dir.WPath("d").c_str(), FALSE));
  EXPECT_FALSE(CopyFileW(nullptr, dir.WPath("d").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The mode values follow the C runtime: 0 tests existence, 4 read, 6 read and write, and 1 is
// rejected with EINVAL rather than tested.
TEST(Access, ExistenceAndReadWrite) {
  TestDir dir;
  dir.Write("rw", "x");
  dir.Write("ro", "x");
  ASSERT_EQ(chmod(dir.Path("ro").c_str(), 0444), 0);
  EXPECT_EQ(_waccess(dir.WPath("rw").c_str(), 0), 0);
  EXPECT_EQ(_waccess(dir.WPath("rw").c_str(), 6), 0);
  EXPECT_EQ(_waccess(dir.WPath("ro").c_str(), 4), 0);
  EXPECT_EQ(_waccess(dir.WPath("ro").c_str(), 0), 0);
  if (geteuid() != 0) {  // root may write anything
    EXPECT_EQ(_waccess(dir.WPath("ro").c_str(), 6), -1);
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_EQ(_waccess(dir.WPath("none").c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_waccess(dir.WPath("rw").c_str(), 1), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
