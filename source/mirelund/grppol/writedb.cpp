#include "grppol/writedb.h"

#include <sys/stat.h>

#include <string>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "wrappers/CppSQLite3.h"

namespace grppol {

namespace {

struct KeptConnection {
  std::mutex mutex;
  CppSQLite3DB db;
  bool bOpen = false;
  std::string strPath;
  dev_t device = 0;
  ino_t inode = 0;
};

// Made on first use, so it goes at unload before the library's lock and
// pool do; its connection closes with it.
KeptConnection& Kept() {
  static KeptConnection kept;
  return kept;
}

bool IsFileOpen(const KeptConnection& kept) {
  struct stat st;
  return kept.bOpen && ::stat(kept.strPath.c_str(), &st) == 0 && st.st_dev == kept.device &&
         st.st_ino == kept.inode;
}

}  // namespace

CPolicyWriteDb::CPolicyWriteDb() : m_lock(Kept().mutex) {}

bool CPolicyWriteDb::Open(DWORD* pdwError) {
  KeptConnection& kept = Kept();
  if (IsFileOpen(kept)) return true;
  if (kept.bOpen) {
    DBLOG(DBLOG_INFO, "The policy database was replaced; opening it again.");
    kept.bOpen = false;
    CloseDatabase(&kept.db);
  }
  if (!OpenDatabase(&kept.db, DB_TYPE_RIZUVU, pdwError)) return false;
  struct stat st;
  kept.strPath = kept.db.fileName();
  if (::stat(kept.strPath.c_str(), &st) != 0) {
    // Nothing to compare a later call with: the next call opens again.
    CloseDatabase(&kept.db);
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  kept.device = st.st_dev;
  kept.inode = st.st_ino;
  kept.bOpen = true;
  return true;
}

CppSQLite3DB* CPolicyWriteDb::get() { return &Kept().db; }

}  // namespace grppol
