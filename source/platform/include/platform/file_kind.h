// What kind of thing a path names, asked before a reader opens it.
#ifndef ORV_PLATFORM_FILE_KIND_H
#define ORV_PLATFORM_FILE_KIND_H

#include <string>

#include "platform/types.h"

namespace plat {

// True when the path (symbolic links followed) names a regular file.
// Opening a FIFO or a device to read can block for good or never end, so a
// reader of files it did not make asks first. False with the last error set
// when the path cannot be looked at, and with ERROR_INVALID_FUNCTION when it
// names anything else (a FIFO, a folder, a device, a socket).
PLATFORM_API bool IsRegularFile(const std::string& path);

// A regular file held open to read, for a reader that must read the very
// file it looked at: a look at the path and an open that follows it may
// meet two different files, when something (a FIFO) is renamed over the
// path between them. The path is opened without blocking, the descriptor
// is looked at, and while it is held Name() opens that same file again,
// whatever the path names by then. Closed when it ends.
class PLATFORM_API HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens the path (symbolic links followed) to read and keeps it when it
  // is a regular file; a file held before is closed first. False with the
  // last error set otherwise, with ERROR_INVALID_FUNCTION when the path
  // names anything else (a FIFO, a folder, a device, a socket).
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor's own name ("/proc/self/fd/N"), which the system
  // resolves to the held file, not to a path: opening it opens that file
  // again. Empty when nothing is held.
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace plat

#endif
