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
  // The file the connection has open. Its descriptor keeps the inode alive,
  // so no other file can take the same number while it is open.
  dev_t device = 0;
  ino_t inode = 0;
};

// Made on first use, so it goes at unload before the library's lock and
// pool do; its connection closes with it.
KeptConnection& Kept() {
  static KeptConnection kept;
  return kept;
}

void CloseKept(KeptConnection& kept) {
  kept.bOpen = false;
  CloseDatabase(&kept.db);
}

// Whether the file at strPath is the one the connection has open; a
// missing file is not.
bool IsOpenFile(const KeptConnection& kept, const std::string& strPath) {
  struct stat st;
  return kept.bOpen && ::stat(strPath.c_str(), &st) == 0 && st.st_dev == kept.device &&
         st.st_ino == kept.inode;
}

// Opens the installation's file and remembers which file it is.
bool OpenKept(KeptConnection& kept, DWORD* pdwError) {
  if (!OpenDatabase(&kept.db, DB_TYPE_RIZUVU, pdwError)) return false;
  struct stat st;
  if (::stat(kept.db.fileName(), &st) != 0) {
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

}  // namespace

CPolicyWriteDb::CPolicyWriteDb() : m_lock(Kept().mutex) {}

CPolicyWriteDb::~CPolicyWriteDb() {
  KeptConnection& kept = Kept();
  if (!kept.bOpen || !kept.db.inTransaction()) return;
  DBLOG(DBLOG_ERROR, "A transaction was left open on the policy database; closing it.");
  CloseKept(kept);
}

bool CPolicyWriteDb::Open(DWORD* pdwError) {
  KeptConnection& kept = Kept();
  std::string strPath;
  if (!DatabaseFilePath(DB_TYPE_RIZUVU, strPath, pdwError)) return false;
  if (IsOpenFile(kept, strPath)) return true;
  if (kept.bOpen) {
    DBLOG(DBLOG_INFO, "The policy database was replaced; opening it again.");
    CloseKept(kept);
  }
  return OpenKept(kept, pdwError);
}

CppSQLite3DB* CPolicyWriteDb::get() { return &Kept().db; }

}  // namespace grppol
