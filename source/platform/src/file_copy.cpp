// CopyFileW and _waccess.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fd.h"
#include "platform/files.h"
#include "platform/misc.h"

namespace {

using plat::Fd;

// Maps the errno value to the matching Windows error, stores it as the last error and returns
// FALSE, so each failure path can report and return in one statement.
BOOL Fail(int err) {
  SetLastError(plat::Win32ErrorFromErrno(err));
  return FALSE;
}

}  // namespace

extern "C" {

BOOL CopyFileW(LPCWSTR existing, LPCWSTR newFile, BOOL failIfExists) {
  if (!existing || !newFile) return Fail(EINVAL);
  const std::string from = plat::NativePath(existing), to = plat::NativePath(newFile);
  Fd source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat stFrom;
  if (source.get() < 0 || fstat(source.get(), &stFrom) != 0) return Fail(errno);
  if (S_ISDIR(stFrom.st_mode)) return Fail(EISDIR);
  // Not truncated on open: a target that is the source itself must be seen
  // before its bytes are gone.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
  // The new file takes the source's permission bits, less the umask, but only when this open
  // creates it; an existing target keeps its own mode.
  Fd target(open(to.c_str(), flags, stFrom.st_mode & 0777));
  if (target.get() < 0) {
    if (errno == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    return Fail(errno);
  }
  struct stat stTo;
  if (fstat(target.get(), &stTo) != 0) return Fail(errno);
  if (stTo.st_dev == stFrom.st_dev && stTo.st_ino == stFrom.st_ino) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // Cleared so that a copy that fails without setting errno is reported as EIO.
  errno = 0;
  if (ftruncate(target.get(), 0) != 0 || !plat::CopyBytes(source.get(), target.get())) {
    const int err = errno != 0 ? errno : EIO;  // a write that took nothing
    // The target name is removed before the error is reported.
    unlink(to.c_str());
    return Fail(err);
  }
  return TRUE;
}

}  // extern "C"

// Only bits 4 (read) and 2 (write) are accepted; any other bit, such as 1, gives EINVAL. Mode 0
// tests existence alone, and mode 6 asks for both read and write.
int _waccess(const char16_t* path, int mode) {
  if (!path || (mode & ~6) != 0) {
    errno = EINVAL;
    return -1;
  }
  const int how = mode == 0 ? F_OK : ((mode & 4) ? R_OK : 0) | ((mode & 2) ? W_OK : 0);
  return access(plat::NativePath(path).c_str(), how);
}
