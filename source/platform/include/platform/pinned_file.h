// A file the caller names, held by what the name meant when it was looked
// at, for a reader that must read that very file and nothing put in its
// place since.
#ifndef ORV_PLATFORM_PINNED_FILE_H
#define ORV_PLATFORM_PINNED_FILE_H

#include <sys/types.h>

#include <string>

#include "platform/types.h"

namespace plat {

// The named file is pinned by a path-only descriptor (O_PATH): it follows
// links, never blocks on a FIFO, reads nothing, and closing it leaves the
// process's record locks on the file alone (closing a descriptor opened to
// read would drop every lock the process holds on the file, SQLite's
// among them). While pinned, the file's inode cannot be reused, so its
// device and inode name it and nothing else.
class PLATFORM_API PinnedFile {
 public:
  PinnedFile() = default;
  ~PinnedFile();
  PinnedFile(PinnedFile&& other) noexcept;
  PinnedFile& operator=(PinnedFile&& other) noexcept;
  PinnedFile(const PinnedFile&) = delete;
  PinnedFile& operator=(const PinnedFile&) = delete;

  // Pins the file the path names (links followed); what was held before
  // is given up first. False with the last error set, ERROR_INVALID_FUNCTION
  // when the path names anything but a regular file (a FIFO, a folder, a
  // device, a socket).
  bool Pin(const std::string& path);
  bool IsPinned() const { return pin_ >= 0; }
  // The path it was pinned by, as given.
  const std::string& Path() const { return path_; }
  // True when the path names the pinned file itself (same device and
  // inode); false when it names another or nothing.
  bool IsFile(const std::string& path) const;
  // True when the descriptor is open on the pinned file itself.
  bool IsOpenIn(int fd) const;
  // Gives up the pinned file.
  void Close();

 private:
  bool Is(dev_t dev, ino_t ino) const { return pin_ >= 0 && dev == dev_ && ino == ino_; }

  int pin_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::string path_;
};

}  // namespace plat

#endif
