// What a path names, and the file held by what was opened, for the readers
// that must not open a FIFO.
#include "platform/file_kind.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32.h"
#include "test_dir.h"

namespace {

// A listening socket's file at the path.
int BindSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  return fd;
}

// The look at the path and the look at what was opened agree on every
// kind of thing a path names.
TEST(FileKind, OnlyARegularFileIsRegular) {
  TestDir dir;
  dir.Write("plain", "x");
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(dir.Path("plain").c_str(), dir.Path("link").c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("fifo").c_str(), dir.Path("fifolink").c_str()), 0);
  const int socketFd = BindSocket(dir.Path("socket"));
  struct Case {
    const char* pszName;
    std::string path;
    DWORD dwError;  // 0: a regular file
  };
  const Case cases[] = {
      {"plain file", dir.Path("plain"), 0},
      {"link to a plain file", dir.Path("link"), 0},
      {"FIFO", dir.Path("fifo"), ERROR_INVALID_FUNCTION},
      {"link to a FIFO", dir.Path("fifolink"), ERROR_INVALID_FUNCTION},
      {"socket", dir.Path("socket"), ERROR_INVALID_FUNCTION},
      {"folder", dir.Path(""), ERROR_INVALID_FUNCTION},
      {"device", "/dev/null", ERROR_INVALID_FUNCTION},
      {"missing", dir.Path("missing"), ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(plat::IsRegularFile(c.path), c.dwError == 0) << c.pszName;
    if (c.dwError != 0) {
      EXPECT_EQ(GetLastError(), c.dwError) << c.pszName;
    }
    plat::HeldFile file;
    SetLastError(0);
    EXPECT_EQ(file.Open(c.path), c.dwError == 0) << c.pszName;
    EXPECT_EQ(file.IsOpen(), c.dwError == 0) << c.pszName;
    EXPECT_EQ(file.Name().empty(), c.dwError != 0) << c.pszName;
    if (c.dwError != 0) {
      EXPECT_EQ(GetLastError(), c.dwError) << c.pszName;
    }
  }
  close(socketFd);
}

// The name reads the file that was opened, not what the path names now.
TEST(HeldFile, NameOpensTheHeldFileAfterAFifoTakesItsPath) {
  TestDir dir;
  dir.Write("data", "checked");
  plat::HeldFile file;
  ASSERT_TRUE(file.Open(dir.Path("data")));
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(rename(dir.Path("fifo").c_str(), dir.Path("data").c_str()), 0);
  std::ifstream in(file.Name(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "checked");

  plat::HeldFile moved = std::move(file);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.Name().empty());
  EXPECT_TRUE(moved.IsOpen());
  const std::string strName = moved.Name();
  moved.Close();
  EXPECT_TRUE(moved.Name().empty());
  EXPECT_FALSE(std::ifstream(strName).is_open());  // the descriptor is gone
}

}  // namespace
