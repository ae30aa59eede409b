// A file the caller names, read by SQLite where it lies, under its own
// locks, and confirmed to be the file that was pinned and looked at
// before; changed in place with its own journal beside it where one can be
// made there, else imported from a snapshot and left as it is.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "wrappers/CppSQLite3.h"
#include "wrappers/short_name.h"

namespace {

using sqlite_short_name::kJournalSuffix;
using sqlite_short_name::kOwnLayer;

// The head of a file object of SQLite's own layer: the descriptor follows
// the methods, the layer and the lock record. SQLite offers no other way
// to learn which file it opened, so the head is trusted only where it
// names the layer SQLite says opened the file; a layer laid out otherwise
// has every file refused, never another file taken for the pinned one.
struct OwnLayerFileHead {
  const sqlite3_io_methods* pMethods;
  sqlite3_vfs* pVfs;
  void* pLockRecord;
  int fd;
};

sqlite3_file* SchemaFile(sqlite3* pDB, const char* pszSchema) {
  sqlite3_file* pFile = nullptr;
  if (sqlite3_file_control(pDB, pszSchema, SQLITE_FCNTL_FILE_POINTER, &pFile) != SQLITE_OK ||
      pFile == nullptr || pFile->pMethods == nullptr)
    return nullptr;
  return pFile;
}

// The descriptor SQLite's own layer (or its copy for short names) holds
// for the schema's file; -1 when the file is not open through either.
int OpenedDescriptor(sqlite3* pDB, const char* pszSchema) {
  sqlite3_vfs* pOwnLayer = sqlite3_vfs_find(kOwnLayer);
  sqlite3_vfs* pVfs = nullptr;
  sqlite3_file* pFile = SchemaFile(pDB, pszSchema);
  if (pOwnLayer == nullptr || pFile == nullptr ||
      sqlite3_file_control(pDB, pszSchema, SQLITE_FCNTL_VFS_POINTER, &pVfs) != SQLITE_OK ||
      (pVfs != pOwnLayer && !sqlite_short_name::Registration::Is(pVfs)) ||
      pVfs->szOsFile != pOwnLayer->szOsFile ||
      pOwnLayer->szOsFile < static_cast<int>(sizeof(OwnLayerFileHead)))
    return -1;
  OwnLayerFileHead head;
  std::memcpy(&head, pFile, sizeof(head));
  return head.pVfs == pVfs && head.pLockRecord != nullptr ? head.fd : -1;
}

[[noreturn]] void ThrowOtherFile() {
  throw CppSQLite3Exception(CPPSQLITE_OTHER_FILE,
                            "the path names another file than the one looked at");
}

// A file in WAL mode: its header says so (bytes 18 and 19, read through
// the descriptor SQLite opened, before any lock or WAL file is touched), or
// a WAL file lies beside it.
bool InWalMode(sqlite3* pDB, const char* pszSchema) {
  sqlite3_file* pFile = SchemaFile(pDB, pszSchema);
  unsigned char header[20] = {};
  if (pFile != nullptr &&
      pFile->pMethods->xRead(pFile, header, sizeof(header), 0) == SQLITE_OK &&
      (header[18] == 2 || header[19] == 2))
    return true;
  const char* pszWal = sqlite3_filename_wal(sqlite3_db_filename(pDB, pszSchema));
  struct stat st;
  return pszWal != nullptr && lstat(pszWal, &st) == 0;
}

// Whether SQLite can make the journal of the file (its full path) beside
// it, and if not, why.
CppSQLite3InPlace JournalBeside(std::string_view svFile) {
  const size_t nSlash = svFile.rfind('/');
  if (nSlash == std::string_view::npos) return CppSQLite3InPlace::FolderClosed;
  const std::string strFolder(nSlash == 0 ? std::string_view("/") : svFile.substr(0, nSlash));
  const size_t cchName = svFile.size() - nSlash - 1 + std::strlen(kJournalSuffix);
  long nNameMax = pathconf(strFolder.c_str(), _PC_NAME_MAX);
  if (nNameMax <= 0) nNameMax = NAME_MAX;
  if (cchName > static_cast<size_t>(nNameMax)) return CppSQLite3InPlace::JournalNameTooLong;
  if (faccessat(AT_FDCWD, strFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return CppSQLite3InPlace::FolderClosed;
  return CppSQLite3InPlace::Possible;
}

// The path as a URI that names SQLite's own layer; every byte but the
// plain ones escaped, so no byte of the path reads as a URI's.
std::string OwnLayerUri(std::string_view svPath) {
  static const char kHex[] = "0123456789abcdef";
  std::string strUri = "file:";
  for (const char ch : svPath) {
    const unsigned char uch = static_cast<unsigned char>(ch);
    if ((uch >= 'a' && uch <= 'z') || (uch >= 'A' && uch <= 'Z') || (uch >= '0' && uch <= '9') ||
        std::strchr("/-._~", ch) != nullptr) {
      strUri += ch;
    } else {
      strUri += '%';
      strUri += kHex[uch >> 4];
      strUri += kHex[uch & 0xf];
    }
  }
  return strUri + "?vfs=" + kOwnLayer;
}

}  // namespace

void CppSQLite3DB::openImportFile(plat::PinnedFile file) {
  CallGuard guard(m_callLock);
  close();
  if (!file.IsPinned())
    throw CppSQLite3Exception(SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN));
  std::string strShortName;
  plat::UniqueFd folder;
  if (!sqlite_short_name::OwnLayerTakes(file.Path()) &&
      !sqlite_short_name::Make(file.Path(), folder, strShortName)) {
    const std::string strText = "the path is longer than the database engine takes (" +
                                std::to_string(sqlite_short_name::OwnLayerLimit()) +
                                " bytes at most)";
    throw CppSQLite3Exception(CPPSQLITE_PATH_TOO_LONG, strText.c_str());
  }
  // Read and write: SQLite rolls a hot journal back before it reads, and a
  // FIFO opened so never waits for a writer. Nothing is created.
  const int nFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  try {
    if (strShortName.empty()) {
      openWith(file.Path().c_str(), nFlags, kOwnLayer);
    } else {
      sqlite_short_name::Registration layer;
      openWith(strShortName.c_str(), nFlags, layer.Name());
    }
  } catch (const CppSQLite3Exception&) {
    // Whatever SQLite met there (a FIFO cannot be read), it was not the file.
    if (!file.IsFile(file.Path())) ThrowOtherFile();
    throw;
  }
  m_pinned = std::move(file);
  m_shortNameFolder = std::move(folder);
  try {
    if (!m_pinned.IsOpenIn(OpenedDescriptor(m_pDB, "main"))) ThrowOtherFile();
    if (InWalMode(m_pDB, "main"))
      throw CppSQLite3Exception(SQLITE_CANTOPEN, "the file is in WAL mode, which is not read");
    runStatement("PRAGMA query_only=1;");
  } catch (const CppSQLite3Exception&) {
    close();
    throw;
  }
}

int CppSQLite3DB::longestPathInPlace() { return sqlite_short_name::OwnLayerLimit(); }

CppSQLite3InPlace CppSQLite3DB::inPlaceChange() const {
  checkDB();
  if (m_shortNameFolder) return CppSQLite3InPlace::PathTooLong;
  if (sqlite3_db_readonly(m_pDB, "main") != 0) return CppSQLite3InPlace::FileReadOnly;
  return JournalBeside(fileName());
}

void CppSQLite3DB::attachTo(CppSQLite3DB& other, const char* pszSchema) {
  CallGuard guard(m_callLock);
  checkDB();
  CppSQLite3FormatBuffer sql;
  const std::string strFile = fileName();
  // The path is a value like any other: an apostrophe must not end the statement.
  if (!m_pinned.IsPinned()) {
    other.runStatement(sql.format("attach %Q as \"%w\";", strFile.c_str(), pszSchema));
  } else {
    // Without its journal beside it, a crash in the commit could leave the
    // file damaged or apart from the other file: such a file is never
    // written (snapshotTo instead).
    if (inPlaceChange() != CppSQLite3InPlace::Possible)
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "the file cannot be changed where it lies");
    other.runStatement(
        sql.format("attach %Q as \"%w\";", OwnLayerUri(strFile).c_str(), pszSchema));
    if (!m_pinned.IsOpenIn(OpenedDescriptor(other.m_pDB, pszSchema))) {
      other.runStatement(sql.format("detach \"%w\";", pszSchema));
      ThrowOtherFile();
    }
  }
  // What the other connection writes stays in its cache until it commits:
  // pages spilled into the file would take the file's write lock, which
  // would keep this connection's reads out until the commit.
  other.runStatement(sql.format("PRAGMA \"%w\".cache_spill=%d;", pszSchema, INT_MAX));
}

void CppSQLite3DB::snapshotTo(CppSQLite3DB& other, const char* pszSchema) {
  CallGuard guard(m_callLock);
  checkDB();
  // The read lock first, waited for within the busy time-out, and kept:
  // the copy and every later read of this connection see one state.
  if (!inTransaction()) runStatement("BEGIN;");
  runScalar("select count(*) from sqlite_master;");
  const int nPageSize = runScalar("PRAGMA page_size;");
  CppSQLite3FormatBuffer sql;
  other.runStatement(sql.format("attach ':memory:' as \"%w\";", pszSchema));
  try {
    // A database in memory takes a copy only of its own page size.
    other.runStatement(sql.format("PRAGMA \"%w\".page_size=%d;", pszSchema, nPageSize));
    std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
        sqlite3_backup_init(other.m_pDB, pszSchema, m_pDB, "main"), sqlite3_backup_finish);
    if (!backup)
      throw CppSQLite3Exception(sqlite3_errcode(other.m_pDB), sqlite3_errmsg(other.m_pDB));
    const int nStep = sqlite3_backup_step(backup.get(), -1);
    const int nFinish = sqlite3_backup_finish(backup.release());
    if (nStep != SQLITE_DONE) throw CppSQLite3Exception(nStep, sqlite3_errstr(nStep));
    if (nFinish != SQLITE_OK) throw CppSQLite3Exception(nFinish, sqlite3_errmsg(other.m_pDB));
  } catch (const CppSQLite3Exception&) {
    try {
      other.runStatement(sql.format("detach \"%w\";", pszSchema));
    } catch (const CppSQLite3Exception&) {
      // The copy's failure is the one to report; closing detaches as well.
    }
    throw;
  }
}

void CppSQLite3DB::copyTo(const char* pszFile) {
  CallGuard guard(m_callLock);
  checkDB();
  CppSQLite3DB target;
  target.open(pszFile);
  std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
      sqlite3_backup_init(target.m_pDB, "main", m_pDB, "main"), sqlite3_backup_finish);
  if (!backup) throw CppSQLite3Exception(sqlite3_errcode(target.m_pDB), sqlite3_errmsg(target.m_pDB));
  // One step: the whole file under one shared lock, which the busy time-out
  // of this connection waits for.
  const int nStep = sqlite3_backup_step(backup.get(), -1);
  const int nFinish = sqlite3_backup_finish(backup.release());
  if (nStep != SQLITE_DONE)
    throw CppSQLite3Exception(nStep, sqlite3_errstr(nStep));
  if (nFinish != SQLITE_OK) throw CppSQLite3Exception(nFinish, sqlite3_errmsg(target.m_pDB));
  target.close();
}
