#include "wrappers/CppSQLite3.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kDefaultBusyTimeoutMs = 60000;

// SQLite's own error text, which sqlite3_exec hands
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

// A result as sqlite3_get_table lays it out: a header row of the column
// names (taken with the first row), then the values row by row, SQL NULL a
// null pointer, each text up to its first NUL. It is built in one block of
// std::malloc, the pointers first and the texts after them, which
// CppSQLite3Table frees with std::free: one allocation for the result
// instead of one a value. The texts grow in that block (std::realloc, in
// place where it can) and move up behind the pointers at the end.
class ResultBlock {
 public:
  ResultBlock() = default;
  ResultBlock(const ResultBlock&) = delete;
  ResultBlock& operator=(const ResultBlock&) = delete;
  ~ResultBlock() { std::free(m_pBlock); }

  // Appends the statement's current row; false when its column count
  // differs from that of the rows before it.
  bool AddRow(sqlite3_stmt* pStmt) {
    const int nCols = sqlite3_column_count(pStmt);
    if (m_nRows == 0) {
      m_nCols = nCols;
      // Room for the names and a few rows at once: most results are small,
      // and the list would otherwise grow by doubling from one.
      m_vnOffsets.reserve(static_cast<size_t>(nCols) * 8);
      for (int i = 0; i < nCols; ++i) Add(sqlite3_column_name(pStmt, i));
    } else if (nCols != m_nCols) {
      return false;
    }
    for (int i = 0; i < nCols; ++i) Add(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, i)));
    ++m_nRows;
    return true;
  }

  int Rows() const { return m_nRows; }
  int Columns() const { return m_nCols; }

  // The block; the caller frees it with std::free.
  char** Release() {
    const size_t cbPointers = m_vnOffsets.size() * sizeof(char*);
    Reserve(cbPointers + m_cbUsed + 1);
    if (m_cbUsed > 0) std::memmove(m_pBlock + cbPointers, m_pBlock, m_cbUsed);
    char** paszCells = reinterpret_cast<char**>(m_pBlock);
    char* pszTexts = m_pBlock + cbPointers;
    for (size_t i = 0; i < m_vnOffsets.size(); ++i)
      paszCells[i] = m_vnOffsets[i] < 0 ? nullptr : pszTexts + m_vnOffsets[i];
    m_pBlock = nullptr;
    return paszCells;
  }

 private:
  void Add(const char* pszText) {
    if (pszText == nullptr) {
      m_vnOffsets.push_back(-1);
      return;
    }
    const size_t cbText = std::strlen(pszText) + 1;
    m_vnOffsets.push_back(static_cast<ptrdiff_t>(m_cbUsed));
    if (m_cbUsed + cbText > m_cbCapacity) Reserve(std::max(m_cbUsed + cbText, 2 * m_cbCapacity));
    std::memcpy(m_pBlock + m_cbUsed, pszText, cbText);
    m_cbUsed += cbText;
  }

  // At least cbSize bytes in the block, which exists afterwards.
  void Reserve(size_t cbSize) {
    if (m_pBlock != nullptr && cbSize <= m_cbCapacity) return;
    const size_t cbNew = std::max<size_t>(cbSize, 256);
    void* pvBlock = std::realloc(m_pBlock, cbNew);
    if (pvBlock == nullptr) throw std::bad_alloc();
    m_pBlock = static_cast<char*>(pvBlock);
    m_cbCapacity = cbNew;
  }

  char* m_pBlock = nullptr;
  size_t m_cbUsed = 0;
  size_t m_cbCapacity = 0;
  std::vector<ptrdiff_t> m_vnOffsets;
  int m_nRows = 0;
  int m_nCols = 0;
};

// A relative path that SQLite, with URIs on, would read as one (it begins
// with "file:", in any case), put as the same path that is never read so.
bool ReadsAsUri(const char* pszFile) {
  return pszFile != nullptr && sqlite3_strnicmp(pszFile, "file:", 5) == 0;
}

bool IsSqlSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// The rows of the text's statements on the connection.
CppSQLite3Table LoadRows(sqlite3* pDB, const char* pszSQL) {
  // The statements of the text in turn, as sqlite3_get_table runs them,
  // with its codes and texts for a failure.
  ResultBlock result;
  const char* pszRest = pszSQL != nullptr ? pszSQL : "";
  while (*pszRest != '\0') {
    sqlite3_stmt* pStmt = nullptr;
    const char* pszTail = nullptr;
    int nRet = sqlite3_prepare_v2(pDB, pszRest, -1, &pStmt, &pszTail);
    if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, sqlite3_errmsg(pDB));
    pszRest = pszTail;
    if (pStmt == nullptr) continue;  // blanks or a comment
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(pStmt, sqlite3_finalize);
    while ((nRet = sqlite3_step(pStmt)) == SQLITE_ROW) {
      if (!result.AddRow(pStmt))
        throw CppSQLite3Exception(
            SQLITE_ERROR, "sqlite3_get_table() called with two or more incompatible queries");
    }
    nRet = sqlite3_finalize(stmt.release());
    if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, sqlite3_errmsg(pDB));
    while (IsSqlSpace(*pszRest)) ++pszRest;
  }
  return CppSQLite3Table(result.Release(), result.Rows(), result.Columns());
}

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

void CppSQLite3DB::openWith(const char* pszFile, int nFlags, const char* pszVfs) {
  CallGuard guard(m_callLock);
  // A second open would otherwise lose the first connection.
  close();
  sqlite3* pDB = nullptr;
  // URIs are on for the library's own ATTACH statements (an import file is
  // attached through SQLite's own layer, named in one); a path that would
  // read as one is opened as the path it is.
  const std::string strRelative = ReadsAsUri(pszFile) ? std::string("./") + pszFile : "";
  int nRet = sqlite3_open_v2(strRelative.empty() ? pszFile : strRelative.c_str(), &pDB,
                             nFlags | SQLITE_OPEN_URI, pszVfs);
  if (nRet != SQLITE_OK) {
    CppSQLite3Exception e(nRet, pDB ? sqlite3_errmsg(pDB) : "");
    sqlite3_close_v2(pDB);
    throw e;
  }
  m_pDB = pDB;
  m_briefWait = BriefWait();
  // A positive timeout installs SQLite's busy handler; 0 or less removes it.
  sqlite3_busy_timeout(m_pDB, m_nBusyTimeoutMs);
}

void CppSQLite3DB::enableForeignKeys() {
  CallGuard guard(m_callLock);
  checkDB();
  if (sqlite3_db_config(m_pDB, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &m_nForeignKeys) != SQLITE_OK)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "sqlite3_db_config failed.");
}

// Closing frees every page the connection holds; releasing them first only
// cost the time of walking its cache.
void CppSQLite3DB::close() {
  CallGuard guard(m_callLock);
  if (!m_pDB) return;
  if (sqlite3_close_v2(m_pDB) != SQLITE_OK)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Unable to close database");
  m_pDB = nullptr;
  m_pinned.Close();
  m_shortNameFolder.Close();
}

int CppSQLite3DB::runStatement(const char* pszSQL) {
  CallGuard guard(m_callLock);
  checkDB();
  SqliteErrorText error;
  int nRet = sqlite3_exec(m_pDB, pszSQL, nullptr, nullptr, error.out());
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, error.text());
  return sqlite3_changes(m_pDB);
}

CppSQLite3Query CppSQLite3DB::runQuery(const char* pszSQL) {
  CallGuard guard(m_callLock);
  checkDB();
  sqlite3_stmt* pStmt = prepareRaw(pszSQL);
  int nRet = sqlite3_step(pStmt);
  if (nRet == SQLITE_DONE) return CppSQLite3Query(m_pDB, pStmt, true, true);
  if (nRet == SQLITE_ROW) return CppSQLite3Query(m_pDB, pStmt, false, true);
  nRet = sqlite3_finalize(pStmt);
  throw CppSQLite3Exception(nRet, sqlite3_errmsg(m_pDB));
}

int CppSQLite3DB::runScalar(const char* pszSQL) {
  CallGuard guard(m_callLock);
  CppSQLite3Query query = runQuery(pszSQL);
  if (query.atEnd() || query.fieldCount() < 1)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
  int nValue = query.typeOfField(0) == SQLITE_NULL ? 0 : sqlite3_column_int(query.m_pStmt, 0);
  query.finalize();
  return nValue;
}

CppSQLite3Table CppSQLite3DB::loadTable(const char* pszSQL) {
  CallGuard guard(m_callLock);
  checkDB();
  try {
    return LoadRows(m_pDB, pszSQL);
  } catch (const std::bad_alloc&) {
    // What sqlite3_get_table gives when memory runs out.
    throw CppSQLite3Exception(SQLITE_NOMEM, "out of memory");
  }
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
  CallGuard guard(m_callLock);
  // The name is quoted (%q), so a name can never change the statement.
  CppSQLite3FormatBuffer sql;
  return runScalar(sql.format("select count(*) from sqlite_master where type='table' and name='%q'",
                              pszTable)) > 0;
}

CppSQLite3Statement CppSQLite3DB::prepareStatement(const char* pszSQL) {
  CallGuard guard(m_callLock);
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
