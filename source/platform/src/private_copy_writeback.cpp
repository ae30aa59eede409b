// The copy written back over the pinned file: a new file beside it,
// renamed over its name.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fd.h"
#include "platform/files.h"
#include "platform/misc.h"
#include "platform/private_copy.h"

namespace plat {

namespace {

bool FailErrno() {
  SetLastError(Win32ErrorFromErrno(errno));
  return false;
}

// The name the pinned file has now (links resolved), as the system keeps
// it for the descriptor; empty when it cannot be read.
std::string CurrentName(int pin) {
  const std::string strLink = "/proc/self/fd/" + std::to_string(pin);
  std::vector<char> name(4096);
  const ssize_t n = readlink(strLink.c_str(), name.data(), name.size());
  if (n <= 0 || static_cast<size_t>(n) >= name.size()) return std::string();
  return std::string(name.data(), static_cast<size_t>(n));
}

// The new file beside the target, removed unless it was renamed over it.
class SiblingFile {
 public:
  explicit SiblingFile(const std::string& target) {
    const size_t nSlash = target.rfind('/');
    path_ = target.substr(0, nSlash + 1) + "." + target.substr(nSlash + 1) + ".XXXXXX";
    fd_.Reset(mkostemp(&path_[0], O_CLOEXEC));  // 0600
    if (fd_.get() < 0) path_.clear();
  }
  SiblingFile(const SiblingFile&) = delete;
  SiblingFile& operator=(const SiblingFile&) = delete;
  ~SiblingFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  int get() const { return fd_.get(); }
  // The new bytes, on disk, with the target's mode and (when allowed) owner.
  bool Fill(const std::string& source, const struct stat& target) {
    Fd from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd_.get() < 0 || from.get() < 0 || !CopyBytes(from.get(), fd_.get())) return false;
    if (fchown(fd_.get(), target.st_uid, target.st_gid) != 0) {
      // Not ours to give away: the file keeps this process's owner.
    }
    return fchmod(fd_.get(), target.st_mode & 07777) == 0 && fsync(fd_.get()) == 0;
  }
  bool RenameOver(const std::string& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  Fd fd_;
};

bool SyncFolderOf(const std::string& target) {
  const std::string strFolder = target.substr(0, target.rfind('/') + 1);
  Fd folder(open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.get() >= 0 && fsync(folder.get()) == 0;
}

}  // namespace

bool PrivateCopy::WriteBack() const {
  if (copy_.empty()) return true;
  const std::string strTarget = CurrentName(pin_);
  struct stat named;
  if (strTarget.empty() || strTarget[0] != '/' || stat(strTarget.c_str(), &named) != 0)
    return FailErrno();
  // Renamed away, removed ("... (deleted)"), or something else put there.
  if (named.st_dev != dev_ || named.st_ino != ino_ || !S_ISREG(named.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  SiblingFile sibling(strTarget);
  if (!sibling.Fill(copy_, named) || !sibling.RenameOver(strTarget)) return FailErrno();
  return SyncFolderOf(strTarget) || FailErrno();
}

}  // namespace plat
