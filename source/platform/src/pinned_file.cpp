/*
 * Keeps a path-only descriptor on a regular file so that later paths and descriptors can be
 * matched to that file by device and inode, even after its path is renamed or replaced. Pin opens
 * and checks the file and records its identity. IsFile and IsOpenIn pass a stat result's device
 * and inode to Is. Close releases the descriptor, and moves hand it over, leaving the source at
 * -1.
 */
#include "platform/pinned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "fd.h"
#include "platform/files.h"
#include "platform/misc.h"

namespace plat {

PinnedFile::~PinnedFile() { Close(); }

PinnedFile::PinnedFile(PinnedFile&& other) noexcept
    : pin_(std::exchange(other.pin_, -1)),
      dev_(other.dev_),
      ino_(other.ino_),
      path_(std::exchange(other.path_, std::string())) {}

PinnedFile& PinnedFile::operator=(PinnedFile&& other) noexcept {
  if (this != &other) {
    Close();
    pin_ = std::exchange(other.pin_, -1);
    dev_ = other.dev_;
    ino_ = other.ino_;
    path_ = std::exchange(other.path_, std::string());
  }
  return *this;
}

bool PinnedFile::Pin(const std::string& path) {
  // Closing first means a failed Pin leaves the object unpinned rather than still holding the
  // previous file.
  Close();
  Fd pin(open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat st;
  if (pin.get() < 0 || fstat(pin.get(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  path_ = path;
  pin_ = pin.Release();
  return true;
}

bool PinnedFile::IsFile(const std::string& path) const {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && Is(st.st_dev, st.st_ino);
}

bool PinnedFile::IsOpenIn(int fd) const {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Is(st.st_dev, st.st_ino);
}

void PinnedFile::Close() {
  if (pin_ >= 0) close(pin_);
  pin_ = -1;
  path_.clear();
}

}  // namespace plat
