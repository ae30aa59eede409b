#include "wrappers/CppSQLite3HeldVfs.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <cstring>

namespace {

constexpr char kVfsName[] = "orv-held";
constexpr char kHeldPrefix[] = "/proc/self/fd/";

sqlite3_vfs g_vfs;
sqlite3_vfs* g_pDefault = nullptr;
sqlite3_syscall_ptr g_pfnOpen = nullptr;  // the default VFS's "open" before ours
thread_local bool t_bHeldOpen = false;    // inside this VFS's xOpen on this thread

// "/proc/self/fd/" and digits, nothing more (a journal's name has more).
bool IsHeldName(const char* pszName) {
  if (pszName == nullptr || std::strncmp(pszName, kHeldPrefix, sizeof(kHeldPrefix) - 1) != 0)
    return false;
  const char* p = pszName + sizeof(kHeldPrefix) - 1;
  if (*p == '\0') return false;
  for (; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

int FullPathname(sqlite3_vfs*, const char* pszName, int nOut, char* pszOut) {
  if (!IsHeldName(pszName)) return g_pDefault->xFullPathname(g_pDefault, pszName, nOut, pszOut);
  if (std::strlen(pszName) >= static_cast<size_t>(nOut)) return SQLITE_CANTOPEN;
  std::strcpy(pszOut, pszName);
  return SQLITE_OK;
}

// The default VFS's open system call, told to follow a held file's name
// when this VFS opens it; any other open passes as it came.
int OpenFollowingHeldNames(const char* pszName, int nFlags, int nMode) {
  if (t_bHeldOpen && IsHeldName(pszName)) nFlags &= ~O_NOFOLLOW;
  return reinterpret_cast<int (*)(const char*, int, int)>(g_pfnOpen)(pszName, nFlags, nMode);
}

int Open(sqlite3_vfs*, const char* pszName, sqlite3_file* pFile, int nFlags, int* pnOutFlags) {
  t_bHeldOpen = true;
  const int nRet = g_pDefault->xOpen(g_pDefault, pszName, pFile, nFlags, pnOutFlags);
  t_bHeldOpen = false;
  return nRet;
}

bool Register() {
  sqlite3_vfs* pDefault = sqlite3_vfs_find(nullptr);
  if (pDefault == nullptr || pDefault->iVersion < 3 || pDefault->xGetSystemCall == nullptr)
    return false;
  g_pDefault = pDefault;
  g_pfnOpen = pDefault->xGetSystemCall(pDefault, "open");
  if (g_pfnOpen == nullptr ||
      pDefault->xSetSystemCall(pDefault, "open",
                               reinterpret_cast<sqlite3_syscall_ptr>(&OpenFollowingHeldNames)) !=
          SQLITE_OK)
    return false;
  g_vfs = *pDefault;
  g_vfs.zName = kVfsName;
  g_vfs.xFullPathname = FullPathname;
  g_vfs.xOpen = Open;
  if (sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK) return true;
  pDefault->xSetSystemCall(pDefault, "open", g_pfnOpen);
  return false;
}

// The VFS for as long as this copy of the library is loaded. A process
// may load a second copy (a server root's own file beside the one a program
// links): that copy finds the VFS already there and leaves it and the open
// call alone, for its code may be unmapped before the first copy's is.
class CHeldVfsRegistration {
 public:
  // Registered as the library loads: changing the default VFS's open call
  // is not safe while another thread may be opening a file through it, and
  // at load no thread of this library is.
  CHeldVfsRegistration() {
    if (sqlite3_vfs_find(kVfsName) == nullptr) m_bOwn = Register();
  }
  // Nothing of this copy may stay behind in SQLite once its code is gone.
  ~CHeldVfsRegistration() {
    if (!m_bOwn) return;
    sqlite3_vfs_unregister(&g_vfs);
    if (g_pDefault->xGetSystemCall(g_pDefault, "open") ==
        reinterpret_cast<sqlite3_syscall_ptr>(&OpenFollowingHeldNames))
      g_pDefault->xSetSystemCall(g_pDefault, "open", g_pfnOpen);
  }
  CHeldVfsRegistration(const CHeldVfsRegistration&) = delete;
  CHeldVfsRegistration& operator=(const CHeldVfsRegistration&) = delete;

 private:
  bool m_bOwn = false;
};

const CHeldVfsRegistration g_registration;

}  // namespace

const char* CppSQLite3HeldFileVfs() {
  return sqlite3_vfs_find(kVfsName) != nullptr ? kVfsName : nullptr;
}
