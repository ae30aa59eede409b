// Whole-file writes that several processes may run at once: the write lock,
// the replacement through a temporary file, and owner-only creation.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/misc.h"

namespace {

// The error of the last failed system call as the last error; false.
bool FailErrno() {
  SetLastError(plat::Win32ErrorFromErrno(errno));
  return false;
}

// A new file, 0600 as far as the umask allows; -1 (errno set) when the
// name exists or the file cannot be made.
int OpenNewOwnerOnly(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// The umask may have taken more than the group and other bits.
bool CloseOwnerOnly(int fd) {
  const bool ok = fchmod(fd, 0600) == 0 || FailErrno();
  close(fd);
  return ok;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file, opened for locking; created when missing and allowed. -1 on
// failure.
int OpenForLock(const std::string& path, bool createIfMissing, bool& created) {
  created = false;
  if (createIfMissing) {
    const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool LockWaiting(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Gives the new file the old one's owner, group and mode (owner first: a
// change of owner clears the set-id bits).
bool TakeOverAttributes(int fd, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// The new contents in the temporary file, on disk; the file is closed.
bool WriteTemporary(const std::string& tmp, std::string_view bytes, const struct stat* old) {
  // A file left by a killed writer goes first, so the new one is made
  // afresh with the mode asked for here.
  if (unlink(tmp.c_str()) != 0 && errno != ENOENT) return false;
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
  if (fd < 0) return false;
  const bool ok = (!old || TakeOverAttributes(fd, *old)) && WriteAll(fd, bytes) && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

}  // namespace

namespace plat {

FileWriteLock::FileWriteLock(const std::string& path, bool createIfMissing) {
  for (;;) {
    const int fd = OpenForLock(path, createIfMissing, created_);
    if (fd < 0 || !LockWaiting(fd)) {
      FailErrno();
      if (fd >= 0) close(fd);
      return;
    }
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && stat(path.c_str(), &named) == 0 && SameFile(locked, named)) {
      fd_ = fd;
      return;
    }
    // Replaced (or removed) while this one waited: lock what the name
    // names now.
    close(fd);
  }
}

FileWriteLock::~FileWriteLock() {
  if (fd_ >= 0) close(fd_);  // also drops the lock
}

bool ReplaceFileBytes(const std::string& path, std::string_view bytes) {
  struct stat old;
  const bool exists = stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return FailErrno();
  const std::string tmp = path + ".tmp";
  if (WriteTemporary(tmp, bytes, exists ? &old : nullptr) && rename(tmp.c_str(), path.c_str()) == 0)
    return true;
  FailErrno();
  unlink(tmp.c_str());
  return false;
}

bool CreateOwnerOnlyFile(const std::string& path) {
  const int fd = OpenNewOwnerOnly(path);
  if (fd < 0) return errno == EEXIST || FailErrno();
  return CloseOwnerOnly(fd);
}

bool CreateNewOwnerOnlyFile(const std::string& path) {
  const int fd = OpenNewOwnerOnly(path);
  if (fd < 0) return FailErrno();
  return CloseOwnerOnly(fd);
}

}  // namespace plat
