#include "wrappers/CppSQLite3.h"

namespace {

const int kDefaultBusyTimeoutMs = 60000;

// SQLite's own error text, which sqlite3_exec and sqlite3_get_table hand
// over for the caller to free.
class SqliteErrorText {
public:
  SqliteErrorText() = default;
  SqliteErrorText(const SqliteErrorText&) = delete;
  SqliteErrorText& operator=(const SqliteErrorText&) = delete;
  ~SqliteErrorText() { sqlite3_free(m_psz); }
  char** out() { return &m_psz; }
  const char* text() const { return m_psz ? m_psz : ""; }

private:
  char* m_psz = nullptr;
};

}  // namespace

CppSQLite3DB::CppSQLite3DB()
    : m_pDB(nullptr), m_nBusyTimeoutMs(kDefaultBusyTimeoutMs), m_nForeignKeys(0) {}

CppSQLite3DB::~CppSQLite3DB() {
  try {
    close();
  } catch (...) {
  }
}

void CppSQLite3DB::open(const char* pszFile) {
  openWith(pszFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void CppSQLite3DB::openReadOnly(const char* pszFile) { openWith(pszFile, SQLITE_OPEN_READONLY); }

void CppSQLite3DB::openWith(const char* pszFile, int nFlags) {
  // A second open would otherwise lose the first connection.
  close();
  sqlite3* pDB = nullptr;
  int nRet = sqlite3_open_v2(pszFile, &pDB, nFlags, nullptr);
  if (nRet != SQLITE_OK) {
    CppSQLite3Exception e(nRet, pDB ? sqlite3_errmsg(pDB) : "");
    sqlite3_close_v2(pDB);
    throw e;
  }
  m_pDB = pDB;
  // A positive timeout installs SQLite's busy handler; 0 or less removes it.
  sqlite3_busy_timeout(m_pDB, m_nBusyTimeoutMs);
}

void CppSQLite3DB::enableForeignKeys() {
  checkDB();
  if (sqlite3_db_config(m_pDB, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &m_nForeignKeys) != SQLITE_OK)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "sqlite3_db_config failed.");
}

// Closing frees every page the connection holds; releasing them first only
// cost the time of walking its cache.
void CppSQLite3DB::close() {
  if (!m_pDB) return;
  if (sqlite3_close_v2(m_pDB) != SQLITE_OK)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Unable to close database");
  m_pDB = nullptr;
}

int CppSQLite3DB::runStatement(const char* pszSQL) {
  checkDB();
  SqliteErrorText error;
  int nRet = sqlite3_exec(m_pDB, pszSQL, nullptr, nullptr, error.out());
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, error.text());
  return sqlite3_changes(m_pDB);
}

CppSQLite3Query CppSQLite3DB::runQuery(const char* pszSQL) {
  checkDB();
  sqlite3_stmt* pStmt = prepareRaw(pszSQL);
  int nRet = sqlite3_step(pStmt);
  if (nRet == SQLITE_DONE) return CppSQLite3Query(m_pDB, pStmt, true, true);
  if (nRet == SQLITE_ROW) return CppSQLite3Query(m_pDB, pStmt, false, true);
  nRet = sqlite3_finalize(pStmt);
  throw CppSQLite3Exception(nRet, sqlite3_errmsg(m_pDB));
}

int CppSQLite3DB::runScalar(const char* pszSQL) {
  CppSQLite3Query query = runQuery(pszSQL);
  if (query.atEnd() || query.fieldCount() < 1)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
  int nValue = query.typeOfField(0) == SQLITE_NULL ? 0 : sqlite3_column_int(query.m_pStmt, 0);
  query.finalize();
  return nValue;
}

CppSQLite3Table CppSQLite3DB::loadTable(const char* pszSQL) {
  checkDB();
  SqliteErrorText error;
  char** paszResults = nullptr;
  int nRows = 0;
  int nCols = 0;
  int nRet = sqlite3_get_table(m_pDB, pszSQL, &paszResults, &nRows, &nCols, error.out());
  if (nRet != SQLITE_OK) {
    sqlite3_free_table(paszResults);
    throw CppSQLite3Exception(nRet, error.text());
  }
  return CppSQLite3Table(paszResults, nRows, nCols);
}

const char* CppSQLite3DB::fileName() const {
  checkDB();
  const char* pszFile = sqlite3_db_filename(m_pDB, "main");
  return pszFile != nullptr ? pszFile : "";
}

bool CppSQLite3DB::inTransaction() const {
  return m_pDB != nullptr && sqlite3_get_autocommit(m_pDB) == 0;
}

bool CppSQLite3DB::hasTable(const char* pszTable) {
  // The name is quoted (%q), so a name can never change the statement.
  CppSQLite3FormatBuffer sql;
  return runScalar(sql.format("select count(*) from sqlite_master where type='table' and name='%q'",
                              pszTable)) > 0;
}

CppSQLite3Statement CppSQLite3DB::prepareStatement(const char* pszSQL) {
  checkDB();
  sqlite3_stmt* pStmt = prepareRaw(pszSQL);
  return CppSQLite3Statement(m_pDB, pStmt);
}

void CppSQLite3DB::checkDB() const {
  if (!m_pDB) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

sqlite3_stmt* CppSQLite3DB::prepareRaw(const char* pszSQL) {
  checkDB();
  sqlite3_stmt* pStmt = nullptr;
  int nRet = sqlite3_prepare_v2(m_pDB, pszSQL, -1, &pStmt, nullptr);
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, sqlite3_errmsg(m_pDB));
  // A text of blanks or comments prepares to no statement at all.
  if (!pStmt) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  return pStmt;
}
