// What a path names, for the readers that must not open a FIFO.
#include "platform/file_kind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/win32.h"
#include "test_dir.h"

namespace {

TEST(FileKind, OnlyARegularFileIsRegular) {
  TestDir dir;
  dir.Write("plain", "x");
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(dir.Path("plain").c_str(), dir.Path("link").c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("fifo").c_str(), dir.Path("fifolink").c_str()), 0);
  struct Case {
    const char* pszName;
    std::string path;
    bool bRegular;
  };
  const Case cases[] = {
      {"plain file", dir.Path("plain"), true},
      {"link to a plain file", dir.Path("link"), true},
      {"FIFO", dir.Path("fifo"), false},
      {"link to a FIFO", dir.Path("fifolink"), false},
      {"folder", dir.Path(""), false},
      {"device", "/dev/null", false},
      {"missing", dir.Path("missing"), false},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(plat::IsRegularFile(c.path), c.bRegular) << c.pszName;
    if (!c.bRegular) {
      EXPECT_NE(GetLastError(), 0u) << c.pszName;
    }
  }
}

}  // namespace
