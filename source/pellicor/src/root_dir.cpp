/*
 * Finds the server's root folder and caches it for the process. GetAdmnConRootDir tries the cache
 * first. On a miss it reads the registry straight into the caller's buffer, adds a trailing
 * separator, copies the result back and stores it. RootDirCache keeps the path behind an atomic
 * pointer set once by compare-and-swap, so readers never see a half-built string and racing
 * finders leave a single copy.
 */
#include "root_dir.h"

#include <pellicor/pellicor.h>
#include <platform/win32.h>
#include <tobrane/tobrane.h>

#include "buffer_copy.h"
#include "trace.h"

namespace pellicor {

RootDirCache::~RootDirCache() { Clear(); }

std::optional<std::u16string> RootDirCache::Get() const {
  // Acquire pairs with the acq_rel exchange in Store, so the string's contents are visible once
  // the pointer is.
  const std::u16string* path = path_.load(std::memory_order_acquire);
  if (path == nullptr) return std::nullopt;
  return *path;
}

bool RootDirCache::Store(const std::u16string& path) {
  if (path.size() > kRootDirMaxChars) return false;
  const std::u16string* fresh = new std::u16string(path);
  const std::u16string* expected = nullptr;
  // Threads racing here all found the same path: the first one wins.
  if (!path_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete fresh;
  return true;
}

void RootDirCache::Clear() { delete path_.exchange(nullptr, std::memory_order_acq_rel); }

RootDirCache& ProcessRootDirCache() {
  // A function-local static: built on first use and destroyed at process exit, when its destructor
  // frees the stored path.
  static RootDirCache cache;
  return cache;
}

}  // namespace pellicor

namespace {

constexpr char kFunction[] = "GetAdmnConRootDir";
constexpr WCHAR kAppPathsBase[] =
    u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel.exe";
constexpr WCHAR kPathValue[] = u"Path";

bool CopyFromCache(const std::u16string& path, WCHAR* pwszBuffer, int nSize) {
  // nSize counts bytes; WideCapacityOfBytes turns it into the WCHAR capacity that bounds the copy.
  if (!pellicor::CopyToBuffer(pwszBuffer, pellicor::WideCapacityOfBytes(nSize), path)) {
    PEL_LOG(PEL_ERROR, kFunction, "Copying data from global class object failed.");
    return false;
  }
  PEL_LOGW(PEL_INFO, "GetAdmnConRootDir Path Copied: ", u"%s", pwszBuffer);
  PEL_LOG(PEL_DEBUG, kFunction, "Success");
  return true;
}

// Reads the registry value into the caller's buffer, bounded by its size.
bool ReadRootFromRegistry(WCHAR* pwszBuffer, int nSize) {
  WCHAR key[MAX_PATH] = {};
  if (!GetRegAppPathByVersionW(kAppPathsBase, key, MAX_PATH)) {
    PEL_LOG(PEL_ERROR, kFunction, "GetRegAppPathByVersion failed.");
    return false;
  }
  PEL_LOG(PEL_DEBUG, kFunction, "Calling GetRegValue");
  // A zero or negative size becomes 0, so it cannot wrap to a huge unsigned value.
  const DWORD cbSize = nSize > 0 ? static_cast<DWORD>(nSize) : 0;
  if (!GetRegValueW(HKEY_LOCAL_MACHINE, key, kPathValue, pwszBuffer, cbSize)) {
    PEL_LOG(PEL_ERROR, kFunction, "GetRegValue failed");
    return false;
  }
  PEL_LOG(PEL_DEBUG, kFunction, "After GetRegValue");
  return true;
}

}  // namespace

ORV_EXPORT bool WINAPI GetAdmnConRootDir(WCHAR* pwszBuffer, int nSize) {
  PEL_LOG(PEL_DEBUG, kFunction, "Called");
  pellicor::RootDirCache& cache = pellicor::ProcessRootDirCache();
  // A hit copies the cached path and skips the registry entirely.
  if (const auto cached = cache.Get()) return CopyFromCache(*cached, pwszBuffer, nSize);

  if (pwszBuffer == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Params.");
    return false;
  }
  if (!ReadRootFromRegistry(pwszBuffer, nSize)) return false;

  // wcsnlen stops at the buffer's capacity, so a value with no terminator gives at most that many
  // characters.
  std::u16string root(pwszBuffer, wcsnlen(pwszBuffer, pellicor::WideCapacityOfBytes(nSize)));
  if (root.empty()) {
    PEL_LOG(PEL_ERROR, kFunction, "Path Not Found.");
    return false;
  }
  // Adds a separator only when the last character isn't one already: "C:\app" becomes "C:\app\",
  // while "C:\app\" stays as it is.
  if (!plat::IsPathSep(root.back())) root.push_back(plat::kPathSepW);
  // The value may fill the buffer and leave no room for the separator.
  if (!pellicor::CopyToBuffer(pwszBuffer, pellicor::WideCapacityOfBytes(nSize), root)) {
    PEL_LOG(PEL_ERROR, kFunction, "Buffer too small for the root folder.");
    return false;
  }
  PEL_LOGW(PEL_INFO, "GetAdmnConRootDir Path: ", u"%s", pwszBuffer);
  PEL_LOG(PEL_DEBUG, kFunction, "Success");

  if (!cache.Store(root)) {
    PEL_LOG(PEL_ERROR, kFunction, "Copying data to global class object failed.");
    // Store fails only for a root longer than kRootDirMaxChars. The buffer is emptied so the
    // caller gets no path alongside a false result.
    pwszBuffer[0] = u'\0';
    return false;
  }
  return true;
}
