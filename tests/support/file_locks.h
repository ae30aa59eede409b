// What another process sees of the locks this one holds on a SQLite file,
// a folder nobody may change (for a test that runs as root, whom no mode
// keeps out), a folder mounted read-only, and a process that file modes
// keep out as they keep out a user who is not root.
#ifndef ORV_TESTS_SUPPORT_FILE_LOCKS_H
#define ORV_TESTS_SUPPORT_FILE_LOCKS_H

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace orvtest {

// Whether another process is refused a lock on the byte of the file (one
// of SQLite's lock bytes): a child asks the system who holds it.
inline bool OtherProcessRefusedLock(const std::filesystem::path& file, off_t nByte) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = nByte;
    probe.l_len = 1;
    const bool bHeld = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    _exit(bHeld ? 0 : 1);
  }
  int nStatus = 0;
  return waitpid(child, &nStatus, 0) == child && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// Whether another process is refused the write lock SQLite takes on the
// file (its "reserved" byte).
inline bool OtherProcessRefusedWriteLock(const std::filesystem::path& file) {
  return OtherProcessRefusedLock(file, 0x40000001);
}

// Sets or clears the folder's immutable flag; false where the file system
// or the process's rights do not allow it.
inline bool SetImmutable(const std::filesystem::path& folder, bool bImmutable) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int nFlags = 0;
  bool bDone = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &nFlags) == 0;
  if (bDone) {
    nFlags = bImmutable ? (nFlags | FS_IMMUTABLE_FL) : (nFlags & ~FS_IMMUTABLE_FL);
    bDone = ioctl(fd, FS_IOC_SETFLAGS, &nFlags) == 0;
  }
  if (fd >= 0) close(fd);
  return bDone;
}

// A folder no entry can be added to or removed from while the object
// lives: made immutable (when the process may), else left without write
// rights (which keeps out all but root). Works() tells whether the folder
// really is closed to this process.
class ClosedFolder {
 public:
  explicit ClosedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    bImmutable_ = SetImmutable(folder_, true);
    if (!bImmutable_)
      std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
  }
  ~ClosedFolder() {
    if (bImmutable_) SetImmutable(folder_, false);
    std::error_code error;  // a destructor throws nothing
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
  }
  ClosedFolder(const ClosedFolder&) = delete;
  ClosedFolder& operator=(const ClosedFolder&) = delete;

  bool Works() const { return access(folder_.c_str(), W_OK) != 0; }

 private:
  std::filesystem::path folder_;
  bool bImmutable_ = false;
};

// The folder mounted read-only over itself while the object lives (a bind
// mount); Works() tells whether the system allowed it.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    bMounted_ = true;
    bWorks_ = mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) == 0;
  }
  ~ReadOnlyMount() {
    if (bMounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  bool Works() const { return bWorks_; }

 private:
  std::filesystem::path folder_;
  bool bMounted_ = false;
  bool bWorks_ = false;
};

// Gives up, for good, a root process's power to pass over the modes of
// files and folders, so that they keep it out as they keep out a user who
// is not root (for a child process; nothing to give up for another user).
// False when it could not be given up.
inline bool ObeyFileModes() {
  if (geteuid() != 0) return true;
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int nCap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_LINUX_IMMUTABLE}) {
    const unsigned nBit = 1u << (nCap % 32);
    data[nCap / 32].effective &= ~nBit;
    data[nCap / 32].permitted &= ~nBit;
    data[nCap / 32].inheritable &= ~nBit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace orvtest

#endif
