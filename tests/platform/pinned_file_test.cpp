// A file pinned by what its path named when it was looked at: looked at
// without being opened to read, only a regular file, and known by its
// device and inode afterwards, whatever the path names.
#include "platform/pinned_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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

// Only a regular file is pinned, whatever else the path names; a FIFO is
// looked at without waiting for a writer.
TEST(PinnedFile, PinsOnlyARegularFile) {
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
    plat::PinnedFile file;
    SetLastError(0);
    EXPECT_EQ(file.Pin(c.path), c.dwError == 0) << c.pszName;
    EXPECT_EQ(file.IsPinned(), c.dwError == 0) << c.pszName;
    if (c.dwError != 0) {
      EXPECT_EQ(GetLastError(), c.dwError) << c.pszName;
    }
  }
  close(socketFd);
}

// The pin names the file that was pinned, not what the path names later:
// a link to it is the file, a FIFO renamed over its path is not, and a
// descriptor is known by the file it is open on.
TEST(PinnedFile, NamesThePinnedFileAfterAFifoTakesItsPath) {
  TestDir dir;
  dir.Write("data", "checked");
  dir.Write("other", "other");
  plat::PinnedFile file;
  ASSERT_TRUE(file.Pin(dir.Path("data")));
  EXPECT_EQ(file.Path(), dir.Path("data"));
  ASSERT_EQ(symlink(dir.Path("data").c_str(), dir.Path("link").c_str()), 0);
  EXPECT_TRUE(file.IsFile(dir.Path("link")));
  EXPECT_FALSE(file.IsFile(dir.Path("other")));
  const int fdData = open(dir.Path("data").c_str(), O_RDONLY | O_CLOEXEC);
  const int fdOther = open(dir.Path("other").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_TRUE(file.IsOpenIn(fdData));
  EXPECT_FALSE(file.IsOpenIn(fdOther));
  EXPECT_FALSE(file.IsOpenIn(-1));
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(rename(dir.Path("fifo").c_str(), dir.Path("data").c_str()), 0);
  EXPECT_FALSE(file.IsFile(dir.Path("data")));
  EXPECT_TRUE(file.IsOpenIn(fdData));

  plat::PinnedFile moved = std::move(file);
  EXPECT_FALSE(file.IsPinned());
  EXPECT_TRUE(file.Path().empty());
  EXPECT_TRUE(moved.IsOpenIn(fdData));
  moved.Close();
  EXPECT_FALSE(moved.IsPinned());
  EXPECT_FALSE(moved.IsOpenIn(fdData));
  close(fdData);
  close(fdOther);
}

// Pinning the file and giving it up leave the process's record locks on it
// alone (closing a descriptor opened to read would drop them): another
// process is still refused them afterwards.
TEST(PinnedFile, LeavesTheProcesssLocksOnTheFile) {
  TestDir dir;
  dir.Write("locked", "rows");
  const int fd = open(dir.Path("locked").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
  {
    plat::PinnedFile file;
    ASSERT_TRUE(file.Pin(dir.Path("locked")));
    EXPECT_TRUE(file.IsFile(dir.Path("locked")));
  }
  const pid_t child = fork();
  if (child == 0) {
    const int other = open(dir.Path("locked").c_str(), O_RDWR | O_CLOEXEC);
    struct flock probe = lock;
    _exit(fcntl(other, F_SETLK, &probe) == 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was lost";
  close(fd);
}

}  // namespace
