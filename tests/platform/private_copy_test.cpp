// A private copy of a file: what the path names is looked at without being
// opened to read, only a regular file is copied, and the copy goes back
// over the file whole.
#include "platform/private_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
TEST(PrivateCopy, PinsOnlyARegularFile) {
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
    plat::PrivateCopy copy;
    SetLastError(0);
    EXPECT_EQ(copy.Pin(c.path), c.dwError == 0) << c.pszName;
    EXPECT_EQ(copy.IsPinned(), c.dwError == 0) << c.pszName;
    if (c.dwError != 0) {
      EXPECT_EQ(GetLastError(), c.dwError) << c.pszName;
    }
  }
  close(socketFd);
}

// The copy holds the file that was pinned, not what the path names by
// the time it is copied; it is removed when the object ends.
TEST(PrivateCopy, CopiesThePinnedFileAfterAFifoTakesItsPath) {
  TestDir dir;
  dir.Write("data", "checked");
  dir.Write("copy", "");
  plat::PrivateCopy copy;
  ASSERT_TRUE(copy.Pin(dir.Path("data")));
  ASSERT_EQ(symlink(dir.Path("data").c_str(), dir.Path("link").c_str()), 0);
  EXPECT_TRUE(copy.IsFile(dir.Path("link")));
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(rename(dir.Path("fifo").c_str(), dir.Path("data").c_str()), 0);
  EXPECT_FALSE(copy.IsFile(dir.Path("data")));
  ASSERT_TRUE(copy.CopyTo(dir.Path("copy")));
  EXPECT_EQ(copy.Path(), dir.Path("copy"));
  EXPECT_EQ(dir.Read("copy"), "checked");

  plat::PrivateCopy moved = std::move(copy);
  EXPECT_FALSE(copy.IsPinned());
  EXPECT_TRUE(copy.Path().empty());
  moved.Close();
  EXPECT_FALSE(moved.IsPinned());
  EXPECT_NE(access(dir.Path("copy").c_str(), F_OK), 0);
}

// The file is replaced by the copy's bytes under the name it has now,
// keeping its mode; a file whose name has gone, or names another file
// now, is left alone; nothing is left beside it.
TEST(PrivateCopy, WritesBackOverTheFileByTheNameItHasNow) {
  TestDir dir;
  dir.Write("data", "before");
  ASSERT_EQ(chmod(dir.Path("data").c_str(), 0640), 0);
  dir.Write("copy", "");
  plat::PrivateCopy copy;
  ASSERT_TRUE(copy.Pin(dir.Path("data")));
  ASSERT_TRUE(copy.CopyTo(dir.Path("copy")));
  dir.Write("copy", "after, longer");
  ASSERT_EQ(rename(dir.Path("data").c_str(), dir.Path("moved").c_str()), 0);
  ASSERT_TRUE(copy.WriteBack());
  EXPECT_EQ(dir.Read("moved"), "after, longer");
  struct stat st;
  ASSERT_EQ(stat(dir.Path("moved").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Replaced: the pinned file has no name any more.
  dir.Write("copy", "again");
  EXPECT_FALSE(copy.WriteBack());
  EXPECT_EQ(dir.Read("moved"), "after, longer");
  EXPECT_EQ(dir.Read("copy"), "again");
  copy.Close();
  EXPECT_EQ(std::system(("test $(ls -A " + dir.Path() + " | wc -l) -eq 1").c_str()), 0);
}

// Pinning the file and giving it up leave the process's record locks on it
// alone (closing a descriptor opened to read would drop them): another
// process is still refused them afterwards.
TEST(PrivateCopy, LeavesTheProcesssLocksOnTheFile) {
  TestDir dir;
  dir.Write("locked", "rows");
  const int fd = open(dir.Path("locked").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
  {
    plat::PrivateCopy copy;
    ASSERT_TRUE(copy.Pin(dir.Path("locked")));
    EXPECT_TRUE(copy.IsFile(dir.Path("locked")));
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
