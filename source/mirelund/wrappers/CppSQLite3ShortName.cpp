#include "wrappers/short_name.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace sqlite_short_name {

namespace {

// The pager opens a file only when its journal's name, the full path and
// its suffix, fits the layer's longest name.
constexpr int kJournalRoom = static_cast<int>(sizeof(kJournalSuffix) - 1);

// A short name is the full path it is: the system resolves it, and
// resolving it here would give back the long path.
int ShortFullPathname(sqlite3_vfs*, const char* pszName, int nOut, char* pszOut) {
  const size_t cchName = std::strlen(pszName);
  if (pszName[0] != '/' || cchName + 1 > static_cast<size_t>(nOut)) return SQLITE_CANTOPEN;
  std::memcpy(pszOut, pszName, cchName + 1);
  return SQLITE_OK;
}

struct Layer {
  sqlite3_vfs vfs = {};
  char szName[48] = {};
  bool bReady = false;
};

// SQLite's own layer copied, all but its name and its full paths: its
// files are the own layer's, laid out and locked alike. Named by its
// address, so two copies of the library never share a name.
Layer& ShortLayer() {
  static Layer layer;
  static std::once_flag once;
  std::call_once(once, [] {
    const sqlite3_vfs* pOwn = sqlite3_vfs_find(kOwnLayer);
    if (pOwn == nullptr) return;
    layer.vfs = *pOwn;
    layer.vfs.pNext = nullptr;
    layer.vfs.xFullPathname = ShortFullPathname;
    std::snprintf(layer.szName, sizeof(layer.szName), "orv-short-name-%p",
                  static_cast<void*>(&layer));
    layer.vfs.zName = layer.szName;
    layer.bReady = true;
  });
  return layer;
}

std::mutex& RegistrationLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

int OwnLayerLimit() {
  const sqlite3_vfs* pOwn = sqlite3_vfs_find(kOwnLayer);
  return pOwn != nullptr ? pOwn->mxPathname - kJournalRoom : 0;
}

bool OwnLayerTakes(const std::string& strPath) {
  sqlite3_vfs* pOwn = sqlite3_vfs_find(kOwnLayer);
  if (pOwn == nullptr) return false;
  std::vector<char> full(static_cast<size_t>(pOwn->mxPathname) + 1);
  const int nRet = pOwn->xFullPathname(pOwn, strPath.c_str(), static_cast<int>(full.size()),
                                       full.data());
  if (nRet != SQLITE_OK && nRet != SQLITE_OK_SYMLINK) return false;
  return static_cast<int>(std::strlen(full.data())) <= OwnLayerLimit();
}

bool Make(const std::string& strPath, plat::UniqueFd& folder, std::string& strShortName) {
  if (!ShortLayer().bReady) return false;
  std::unique_ptr<char, void (*)(void*)> real(realpath(strPath.c_str(), nullptr), std::free);
  if (!real) return false;
  const std::string strReal = real.get();
  const size_t nSlash = strReal.rfind('/');
  if (nSlash == std::string::npos || nSlash + 1 == strReal.size()) return false;
  const std::string strFolder = nSlash == 0 ? "/" : strReal.substr(0, nSlash);
  plat::UniqueFd held(open(strFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!held) return false;
  const std::string strName =
      "/proc/self/fd/" + std::to_string(held.get()) + "/" + strReal.substr(nSlash + 1);
  struct stat st;
  if (static_cast<int>(strName.size()) > OwnLayerLimit() || stat(strName.c_str(), &st) != 0)
    return false;
  folder = std::move(held);
  strShortName = strName;
  return true;
}

Registration::Registration() : m_guard(RegistrationLock()) {
  Layer& layer = ShortLayer();
  if (layer.bReady) sqlite3_vfs_register(&layer.vfs, 0);
}

Registration::~Registration() {
  Layer& layer = ShortLayer();
  if (layer.bReady) sqlite3_vfs_unregister(&layer.vfs);
}

const char* Registration::Name() const { return ShortLayer().szName; }

bool Registration::Is(const sqlite3_vfs* pVfs) {
  return pVfs != nullptr && pVfs == &ShortLayer().vfs;
}

}  // namespace sqlite_short_name
