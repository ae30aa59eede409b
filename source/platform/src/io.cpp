/*
 * Gives POSIX versions of the C runtime's low-level file calls. _wsopen_s maps the runtime's open
 * flags and permission bits onto open, and retries while a signal interrupts it. _write loops
 * until the whole buffer is written, and _close passes straight to close. A failure sets both
 * errno and the thread's last-error code, and a missing folder is told apart from a missing file.
 */
#include "platform/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/files.h"
#include "platform/misc.h"

namespace {

// Only the access bits choose the mode: _O_WRONLY or _O_RDWR alone map across, and any other
// combination opens read-only. O_CLOEXEC is always added, so the descriptor is closed across exec.
int PosixFlags(int oflag) {
  int flags = O_CLOEXEC;
  switch (oflag & (_O_WRONLY | _O_RDWR)) {
    case _O_WRONLY: flags |= O_WRONLY; break;
    case _O_RDWR: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  if (oflag & _O_APPEND) flags |= O_APPEND;
  if (oflag & _O_CREAT) flags |= O_CREAT;
  if (oflag & _O_TRUNC) flags |= O_TRUNC;
  if (oflag & _O_EXCL) flags |= O_EXCL;
  return flags;
}

// Only the owner's read and write bits are ever set, and open then applies the umask to them.
mode_t OwnerMode(int pmode) {
  mode_t mode = 0;
  if (pmode & _S_IREAD) mode |= S_IRUSR;
  if (pmode & _S_IWRITE) mode |= S_IWUSR;
  return mode;
}

// The folder of a path, for telling a missing folder from a missing file.
bool FolderExists(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path with no slash, or with one only at the front, lies in the current or root folder, which
  // is taken to exist.
  if (slash == std::string::npos || slash == 0) return true;
  struct stat st;
  return stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// errno keeps the raw error, while the last-error code gets a Windows one: EEXIST becomes
// ERROR_FILE_EXISTS, and ENOENT or ENOTDIR become ERROR_PATH_NOT_FOUND only when the parent folder
// is absent.
errno_t Fail(int* pfh, int err, const std::string& path) {
  if (pfh) *pfh = -1;
  DWORD dwError = plat::Win32ErrorFromErrno(err);
  if (err == EEXIST) dwError = ERROR_FILE_EXISTS;
  else if ((err == ENOENT || err == ENOTDIR) && !FolderExists(path)) dwError = ERROR_PATH_NOT_FOUND;
  SetLastError(dwError);
  errno = err;
  return err;
}

}  // namespace

errno_t _wsopen_s(int* pfh, const char16_t* filename, int oflag, int /*shflag*/, int pmode) {
  // When only the name is null, the out handle is still set to -1.
  if (!pfh || !filename) return Fail(pfh, EINVAL, {});
  const std::string path = plat::NativePath(filename);
  int fd;
  do {
    fd = open(path.c_str(), PosixFlags(oflag), OwnerMode(pmode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(pfh, errno, path);
  *pfh = fd;
  return 0;
}

int _write(int fd, const void* buffer, unsigned int count) {
  // Counts above INT_MAX are refused because the byte count is returned as an int.
  if ((!buffer && count > 0) || count > static_cast<unsigned int>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  const char* p = static_cast<const char*>(buffer);
  unsigned int done = 0;
  while (done < count) {
    const ssize_t n = write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as ENOSPC. After a partial write the bytes already written
    // are returned rather than -1, so the caller sees the short count.
    if (n <= 0) {
      SetLastError(plat::Win32ErrorFromErrno(n < 0 ? errno : ENOSPC));
      return done > 0 ? static_cast<int>(done) : -1;
    }
    done += static_cast<unsigned int>(n);
  }
  return static_cast<int>(done);
}

int _close(int fd) {
  // Linux releases the descriptor even when close reports EINTR, so it is
  // never retried.
  return close(fd) == 0 ? 0 : -1;
}
