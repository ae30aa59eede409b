// Low-level files of the C runtime: descriptors opened on a UTF-16 path with
// an explicit permission for a new file.
//
// A file that _wsopen_s creates gets only the owner's bits that pmode asks
// for (_S_IREAD: read, _S_IWRITE: write); nobody else may read it. Windows
// has no group or other bits, so this is the nearest meaning. Sharing modes
// are accepted and ignored (POSIX files have none); _O_BINARY and _O_TEXT are
// ignored too (files are bytes). Descriptors are not inherited by child
// programs.
#ifndef ORV_PLATFORM_IO_H
#define ORV_PLATFORM_IO_H

#include "platform/types.h"

// Open flags (the C runtime's values).
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000

// Sharing modes.
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40

// Permission of a new file.
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

// errno_t of the C runtime: 0 or an errno value.
typedef int errno_t;

// 0 and the descriptor in *pfh, or an errno value, *pfh -1 and the last
// error set (ERROR_FILE_EXISTS for _O_CREAT | _O_EXCL on a taken name,
// ERROR_PATH_NOT_FOUND for a missing folder).
PLATFORM_API errno_t _wsopen_s(int* pfh, const char16_t* filename, int oflag, int shflag,
                               int pmode);
// Writes all `count` bytes unless an error stops it (short and interrupted
// writes go on): the bytes written, or -1 when nothing could be written.
PLATFORM_API int _write(int fd, const void* buffer, unsigned int count);
// 0, or -1 with errno when the descriptor is not open or the close failed.
PLATFORM_API int _close(int fd);

namespace plat {

// Owns a descriptor of _wsopen_s. Close() reports a failing close, which
// can be the first sign that written data did not reach the file; the
// destructor closes silently.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Close(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      Close();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // True when the descriptor was open and closed cleanly.
  bool Close() {
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    return _close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace plat

#endif
