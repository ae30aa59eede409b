/*
 * Copies everything from one descriptor's current offset to another's, first with copy_file_range
 * in large chunks, and with a plain read/write loop when that call fails on its first try.
 */
#include "fd.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace plat {

namespace {

// Writes until every byte is out; a write of zero bytes sets EIO so callers still see an errno.
bool WriteAll(int fd, const char* data, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = write(fd, data, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    data += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// Reads 64 KiB at a time until end of file.
bool CopyByReading(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
  }
}

}  // namespace

bool CopyBytes(int from, int to) {
  // 1 GiB per call; a return of 0 means end of file.
  constexpr size_t kChunk = size_t{1} << 30;
  for (bool bFirst = true;; bFirst = false) {
    const ssize_t n = copy_file_range(from, nullptr, to, nullptr, kChunk, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    // Another file system, or a kernel without the call: nothing was
    // copied yet, so the plain loop does it all.
    if (bFirst && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
      return CopyByReading(from, to);
    // Later failures return false with copy_file_range's errno.
    return false;
  }
}

}  // namespace plat
