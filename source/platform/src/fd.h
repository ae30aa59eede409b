// A descriptor closed with its scope, and the byte copy between two
// descriptors, for the file units of this library.
#ifndef ORV_PLATFORM_SRC_FD_H
#define ORV_PLATFORM_SRC_FD_H

#include <unistd.h>

#include <utility>

namespace plat {

// Thinly owns a descriptor: closed when it ends.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  // Hands the descriptor over, no longer closed here.
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Every byte from `from`'s offset on, appended at `to`'s offset, in the
// kernel where it can, by reads and writes where it cannot. False with
// errno set (EIO for a write that took nothing).
bool CopyBytes(int from, int to);

}  // namespace plat

#endif
