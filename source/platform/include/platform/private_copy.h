// A private copy of a file the caller names, for a reader that must read
// the very file it looked at and must never hold a descriptor of it that
// could read or lock it.
#ifndef ORV_PLATFORM_PRIVATE_COPY_H
#define ORV_PLATFORM_PRIVATE_COPY_H

#include <sys/types.h>

#include <string>

#include "platform/types.h"

namespace plat {

// The named file is pinned by a path-only descriptor (O_PATH): it follows
// links, never blocks on a FIFO, reads nothing, and closing it leaves the
// process's record locks on the file alone. What was pinned is looked at,
// and only then read once, whole, into the copy; every reader opens the
// copy. The copy can be written back over the file, which is replaced
// whole or not at all. Whatever it made is removed when it ends.
class PLATFORM_API PrivateCopy {
 public:
  PrivateCopy() = default;
  ~PrivateCopy();
  PrivateCopy(PrivateCopy&& other) noexcept;
  PrivateCopy& operator=(PrivateCopy&& other) noexcept;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  // Pins the file the path names (links followed); what was held before
  // is given up first. False with the last error set, ERROR_INVALID_FUNCTION
  // when the path names anything but a regular file (a FIFO, a folder, a
  // device, a socket).
  bool Pin(const std::string& path);
  bool IsPinned() const { return pin_ >= 0; }
  // True when the path names the pinned file itself (same device and
  // inode); false when it names another or nothing.
  bool IsFile(const std::string& path) const;
  // Copies the pinned file into `copy`, an existing file the caller made
  // for it (owner-only), which is this object's from now on, removed when
  // it ends, and on failure at once. False with the last error set.
  bool CopyTo(const std::string& copy);
  // The copy's path; empty before CopyTo succeeded.
  const std::string& Path() const { return copy_; }
  // Replaces the pinned file with the copy's bytes, atomically: a new file
  // beside it (owner-only while written, then given the file's mode and,
  // when allowed, its owner) is synced and renamed over the name the file
  // has now; the folder is synced. A crash leaves the file as it was or as
  // the copy, whole. True with nothing done when there is no copy; false
  // with the last error set when the file has no name any more, or its
  // name names another file now, or a step fails (the file then unchanged).
  bool WriteBack() const;
  // Removes the copy and gives up the pinned file.
  void Close();

 private:
  int pin_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::string copy_;
};

}  // namespace plat

#endif
