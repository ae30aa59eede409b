#include "shared_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include <orv_defaults.h>

#include "platform/files.h"
#include "platform/misc.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace plat::detail {

struct SharedMapping {
  std::string path;  // empty for a private object
  int fd = -1;
  void* data = nullptr;
  size_t size = 0;
  int refs = 0;
};

namespace {

std::mutex g_lock;
std::map<std::string, SharedMapping*> g_open;  // by path
std::atomic<unsigned> g_tmpCounter{0};

bool Fail(int err) {
  SetLastError(plat::Win32ErrorFromErrno(err));
  return false;
}

bool MakeDirs(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || Fail(ENOTDIR);
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  if (mkdir(dir.c_str(), 01777) != 0 && errno != EEXIST) return Fail(errno);
  chmod(dir.c_str(), 01777);  // every user makes objects here; the umask must not interfere
  return true;
}

// Maps an open object file and checks its size.
void* MapFd(int fd, size_t size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return Fail(errno), nullptr;
  if (static_cast<size_t>(st.st_size) < size) return Fail(EINVAL), nullptr;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return Fail(errno), nullptr;
  return p;
}

bool SameFile(int fd, const std::string& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Opens an existing object file and takes a shared lock on it (held while
// this process has the object open). Returns -1 with errno ENOENT when
// there is none, or when it vanished while we waited for the lock.
int OpenExisting(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  // Nobody else holds it: a file left by a process that ended without
  // closing (a crash). It is replaced, as the object would be gone.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (SameFile(fd, path)) unlink(path.c_str());
    close(fd);
    errno = ENOENT;
    return -1;
  }
  while (flock(fd, LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  if (!SameFile(fd, path)) {  // removed by its last user while we waited
    close(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

// Makes the object under a temporary name, fills it, and links it into
// place, so no process ever sees it half made. -1 with errno EEXIST when
// another process made it first.
int CreateNew(const std::string& dir, const std::string& path, const SharedRequest& r,
              void** data) {
  const std::string tmp = dir + "/.new." + std::to_string(GetCurrentProcessId()) + "." +
                          std::to_string(GetCurrentThreadId()) + "." +
                          std::to_string(g_tmpCounter++);
  const int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, r.mode);
  if (fd < 0) return -1;
  fchmod(fd, r.mode);
  void* p = nullptr;
  if (ftruncate(fd, static_cast<off_t>(r.size)) == 0 && (p = MapFd(fd, r.size)) != nullptr &&
      flock(fd, LOCK_SH) == 0) {
    r.init(p);
    if (link(tmp.c_str(), path.c_str()) == 0) {
      unlink(tmp.c_str());
      *data = p;
      return fd;
    }
  }
  const int err = errno;
  if (p && r.discard) r.discard(p);
  if (p) munmap(p, r.size);
  unlink(tmp.c_str());
  close(fd);
  errno = err;
  return -1;
}

SharedMapping* OpenPrivate(const SharedRequest& r) {
  void* p = mmap(nullptr, r.size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return Fail(errno), nullptr;
  r.init(p);
  auto* m = new SharedMapping;
  m->data = p;
  m->size = r.size;
  m->refs = 1;
  return m;
}

}  // namespace

std::string EscapeObjectName(const std::u16string& name) {
  std::u16string_view n(name);
  for (std::u16string_view prefix : {u"Global\\", u"Local\\"}) {
    if (n.substr(0, prefix.size()) == prefix) n.remove_prefix(prefix.size());
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : plat::ToUtf8(n)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out.size() > 200 ? std::string() : out;
}

SharedMapping* OpenShared(const SharedRequest& r, bool* created) {
  *created = false;
  if (r.name.empty()) {
    *created = true;
    return OpenPrivate(r);
  }
  const std::string escaped = EscapeObjectName(r.name);
  if (escaped.empty()) return Fail(ENAMETOOLONG), nullptr;
  const std::string dir = plat::RuntimeDir();
  if (!MakeDirs(dir)) return nullptr;
  const std::string path = dir + "/" + r.kind + "." + escaped;

  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_open.find(path);
  if (it != g_open.end()) {
    ++it->second->refs;
    return it->second;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    void* data = nullptr;
    int fd = OpenExisting(path);
    if (fd >= 0) {
      data = MapFd(fd, r.size);
      if (!data) {
        close(fd);
        return nullptr;
      }
    } else if (errno != ENOENT) {
      return Fail(errno), nullptr;
    } else if (!r.create) {
      return Fail(ENOENT), nullptr;
    } else {
      fd = CreateNew(dir, path, r, &data);
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile: open it
      if (fd < 0) return Fail(errno), nullptr;
      *created = true;
    }
    SharedMapping* m = nullptr;
    try {
      m = new SharedMapping{path, fd, data, r.size, 1};
      g_open[path] = m;
    } catch (...) {  // out of memory: give back what this call took
      delete m;
      munmap(data, r.size);
      close(fd);
      throw;
    }
    return m;
  }
  return Fail(EBUSY), nullptr;
}

void* MappingData(SharedMapping* mapping) { return mapping->data; }

void ReleaseShared(SharedMapping* m, bool keepMapped) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (--m->refs > 0 || keepMapped) return;
  munmap(m->data, m->size);
  if (!m->path.empty()) {
    g_open.erase(m->path);
    // The last process to let go removes the object.
    if (flock(m->fd, LOCK_EX | LOCK_NB) == 0 && SameFile(m->fd, m->path)) unlink(m->path.c_str());
    close(m->fd);
  }
  delete m;
}

}  // namespace plat::detail

namespace plat {

std::string RuntimeDir() {
  const char* env = std::getenv("ORV_RUNTIME_DIR");
  if (env && *env) return NativePath(std::string_view(env));
  // The default lives in a memory file system where there is one.
  static const std::string fallback = "/tmp/orv";
  const std::string configured = ORV_RUNTIME_DIR_DEFAULT;
  const std::string parent = configured.substr(0, configured.find_last_of('/'));
  struct stat st;
  if (stat(parent.empty() ? "/" : parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return configured;
  return fallback;
}

}  // namespace plat
