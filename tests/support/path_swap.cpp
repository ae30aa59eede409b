#include "path_swap.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The FIFO linked over the path under a name of its own, then renamed
// there: one step for a reader of the path.
bool LinkOver(const std::string& strFrom, const std::string& strPath) {
  const std::string strTemp = strPath + ".swap";
  unlink(strTemp.c_str());
  return link(strFrom.c_str(), strTemp.c_str()) == 0 &&
         rename(strTemp.c_str(), strPath.c_str()) == 0;
}

// What ScopedSwapAfterLook armed.
struct Look {
  std::mutex mutex;
  std::atomic<bool> bArmed{false};
  std::atomic<bool> bSwapped{false};
  std::string strPath;       // as the code is given it
  std::string strCanonical;  // as a descriptor's link names it
  std::string strFifo;
};

Look& Armed() {
  static Look look;
  return look;
}

// The look just made, when it succeeded and was at the path: the FIFO goes
// there now, once.
void AfterLook(int nResult, const char* pszPath, int fd) {
  Look& look = Armed();
  if (nResult != 0 || !look.bArmed.load()) return;
  std::lock_guard<std::mutex> lock(look.mutex);
  if (!look.bArmed.load()) return;
  bool bAtPath = false;
  if (pszPath != nullptr) {
    bAtPath = look.strPath == pszPath || look.strCanonical == pszPath;
  } else {
    char szTarget[4096] = {};
    const std::string strLink = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(strLink.c_str(), szTarget, sizeof(szTarget) - 1);
    bAtPath = n > 0 && look.strCanonical == std::string(szTarget, static_cast<size_t>(n));
  }
  if (!bAtPath) return;
  look.bArmed.store(false);
  look.bSwapped.store(LinkOver(look.strFifo, look.strPath));
}

template <typename Fn>
Fn Real(const char* pszName) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, pszName));
}

}  // namespace

// Seen by the shared libraries too: the program builds with hidden symbols.
#define PATH_SWAP_EXPORT __attribute__((visibility("default")))

extern "C" {

PATH_SWAP_EXPORT int stat(const char* pszPath, struct stat* pBuf) noexcept {
  static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
  const int n = real(pszPath, pBuf);
  AfterLook(n, pszPath, -1);
  return n;
}

PATH_SWAP_EXPORT int stat64(const char* pszPath, struct stat64* pBuf) noexcept {
  static const auto real = Real<int (*)(const char*, struct stat64*)>("stat64");
  const int n = real(pszPath, pBuf);
  AfterLook(n, pszPath, -1);
  return n;
}

PATH_SWAP_EXPORT int fstat(int fd, struct stat* pBuf) noexcept {
  static const auto real = Real<int (*)(int, struct stat*)>("fstat");
  const int n = real(fd, pBuf);
  AfterLook(n, nullptr, fd);
  return n;
}

PATH_SWAP_EXPORT int fstat64(int fd, struct stat64* pBuf) noexcept {
  static const auto real = Real<int (*)(int, struct stat64*)>("fstat64");
  const int n = real(fd, pBuf);
  AfterLook(n, nullptr, fd);
  return n;
}

}  // extern "C"

namespace orvtest {

bool MakeFifo(const fs::path& fifo) {
  fs::remove(fifo);
  return mkfifo(fifo.c_str(), 0600) == 0;
}

void ReleaseFifo(const fs::path& fifo) {
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) close(fd);
}

bool ReturnsWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                   const fs::path& fifo) {
  std::promise<void> done;
  std::future<void> returned = done.get_future();
  std::thread worker([&] {
    call();
    done.set_value();
  });
  const bool bInTime = returned.wait_for(limit) == std::future_status::ready;
  while (returned.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    ReleaseFifo(fifo);
  worker.join();
  return bInTime;
}

ScopedSwapAfterLook::ScopedSwapAfterLook(const fs::path& path, const fs::path& fifo) {
  Look& look = Armed();
  std::lock_guard<std::mutex> lock(look.mutex);
  look.strPath = path.string();
  look.strCanonical = fs::canonical(path).string();
  look.strFifo = fifo.string();
  look.bSwapped.store(false);
  look.bArmed.store(true);
}

ScopedSwapAfterLook::~ScopedSwapAfterLook() { Armed().bArmed.store(false); }

bool ScopedSwapAfterLook::Swapped() const { return Armed().bSwapped.load(); }

PathSwapper::PathSwapper(fs::path path, fs::path file, fs::path fifo)
    : path_(std::move(path)), file_(std::move(file)), fifo_(std::move(fifo)) {
  // The file is at the path before the constructor returns: an import made
  // right after it must meet the file or the FIFO, never nothing.
  PutCopy();
  thread_ = std::thread([this] {
    while (!bStop_.load()) {
      PutCopy();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      PutFifo();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    PutCopy();
  });
}

PathSwapper::~PathSwapper() {
  bStop_.store(true);
  thread_.join();
}

void PathSwapper::PutCopy() {
  // A fresh copy each time: an import may write into the file it read.
  fs::path temp = path_;
  temp += ".copy";
  std::error_code error;
  fs::copy_file(file_, temp, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(temp, path_, error);
}

void PathSwapper::PutFifo() {
  if (LinkOver(fifo_.string(), path_.string())) nFifoSwaps_.fetch_add(1);
}

}  // namespace orvtest
