/*
 * Pins a regular file by a path-only descriptor and copies its bytes into a file the caller names;
 * Close unlinks that copy. CopyTo reads through the descriptor's /proc name, so the bytes come
 * from the pinned inode even if its path now names something else. IsFile checks a path against
 * the recorded device and inode. Pin must come before CopyTo, and moves transfer both the
 * descriptor and the copy's name.
 */
#include "platform/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "fd.h"
#include "platform/files.h"
#include "platform/misc.h"

namespace plat {

namespace {

bool FailErrno() {
  SetLastError(Win32ErrorFromErrno(errno));
  return false;
}

// The descriptor's own name, which the system resolves to its file.
std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

PrivateCopy::~PrivateCopy() { Close(); }

PrivateCopy::PrivateCopy(PrivateCopy&& other) noexcept
    : pin_(std::exchange(other.pin_, -1)),
      dev_(other.dev_),
      ino_(other.ino_),
      copy_(std::exchange(other.copy_, std::string())) {}

PrivateCopy& PrivateCopy::operator=(PrivateCopy&& other) noexcept {
  if (this != &other) {
    Close();
    pin_ = std::exchange(other.pin_, -1);
    dev_ = other.dev_;
    ino_ = other.ino_;
    copy_ = std::exchange(other.copy_, std::string());
  }
  return *this;
}

bool PrivateCopy::Pin(const std::string& path) {
  Close();
  Fd pin(open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat st;
  // Close has already run, so on this and the next failure pin_ stays -1 and IsFile answers false.
  if (pin.get() < 0 || fstat(pin.get(), &st) != 0) return FailErrno();
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  pin_ = pin.Release();
  return true;
}

bool PrivateCopy::IsFile(const std::string& path) const {
  struct stat st;
  return pin_ >= 0 && stat(path.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

bool PrivateCopy::CopyTo(const std::string& copy) {
  // Recorded before the opens: on success it is the file Close later unlinks, and on failure it is
  // cleared after the unlink below.
  copy_ = copy;
  // The pinned file itself, opened to read without waiting: it is a
  // regular file, whatever its path names by now.
  Fd from(open(ProcName(pin_).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Without O_CREAT the copy must already exist, and O_NOFOLLOW refuses it when its last path
  // component is a symbolic link.
  Fd to(open(copy.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
  if (pin_ >= 0 && from.get() >= 0 && to.get() >= 0 && CopyBytes(from.get(), to.get()))
    return true;
  // Taken before unlink, which may change errno; with no pin, the open of a "/proc/self/fd/-1"
  // name fails, so EBADF is reported instead of that open's error.
  const int err = pin_ < 0 ? EBADF : errno;
  unlink(copy.c_str());
  copy_.clear();
  errno = err;
  return FailErrno();
}

void PrivateCopy::Close() {
  if (!copy_.empty()) unlink(copy_.c_str());
  copy_.clear();
  if (pin_ >= 0) close(pin_);
  pin_ = -1;
}

}  // namespace plat
