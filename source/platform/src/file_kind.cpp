#include "platform/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "platform/misc.h"

namespace plat {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  SetLastError(ERROR_INVALID_FUNCTION);
  return false;
}

HeldFile::~HeldFile() { Close(); }

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {
  other.name_.clear();
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    other.name_.clear();
  }
  return *this;
}

bool HeldFile::Open(const std::string& path) {
  Close();
  // O_NONBLOCK: opening a FIFO to read would otherwise wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A socket, or a device without its driver, cannot be opened at all.
    SetLastError(errno == ENXIO ? ERROR_INVALID_FUNCTION : Win32ErrorFromErrno(errno));
    return false;
  }
  // What was opened is what counts: the path may name something else by now.
  struct stat st;
  DWORD dwError = 0;
  if (fstat(fd, &st) != 0)
    dwError = Win32ErrorFromErrno(errno);
  else if (!S_ISREG(st.st_mode))
    dwError = ERROR_INVALID_FUNCTION;
  if (dwError != 0) {
    close(fd);
    SetLastError(dwError);
    return false;
  }
  fd_ = fd;
  name_ = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

void HeldFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  name_.clear();
}

}  // namespace plat
