/*
 * Wraps a prepared statement that has already been stepped once, so that a caller can read the
 * current row's columns by index or name. The constructor is told whether that first step found a
 * row (bAtEnd) and whether this object finalizes the statement (bOwnStmt). nextRow steps further
 * and sets m_bAtEnd on completion or error. Every accessor goes through checkVM, so a moved-from
 * or finalized query throws instead of touching a null statement.
 */
#include "wrappers/CppSQLite3.h"

#include <cstring>

CppSQLite3Query::CppSQLite3Query()
    : m_pDB(nullptr), m_pStmt(nullptr), m_bAtEnd(true), m_nCols(0), m_bOwnStmt(false) {}

// The column count is read once here; a null statement gives 0.
CppSQLite3Query::CppSQLite3Query(sqlite3* pDB, sqlite3_stmt* pStmt, bool bAtEnd, bool bOwnStmt)
    : m_pDB(pDB),
      m_pStmt(pStmt),
      m_bAtEnd(bAtEnd),
      m_nCols(pStmt ? sqlite3_column_count(pStmt) : 0),
      m_bOwnStmt(bOwnStmt) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_pDB(other.m_pDB),
      m_pStmt(other.m_pStmt),
      m_bAtEnd(other.m_bAtEnd),
      m_nCols(other.m_nCols),
      m_bOwnStmt(other.m_bOwnStmt) {
  // Only the statement pointer is cleared, so the moved-from object's finalize returns early and
  // never finalizes the statement it handed over.
  other.m_pStmt = nullptr;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    // The current statement is given up first, and any finalize error is swallowed, which keeps
    // the assignment noexcept.
    release();
    m_pDB = other.m_pDB;
    m_pStmt = other.m_pStmt;
    m_bAtEnd = other.m_bAtEnd;
    m_nCols = other.m_nCols;
    m_bOwnStmt = other.m_bOwnStmt;
    other.m_pStmt = nullptr;
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() { release(); }

// finalize throws when sqlite3_finalize fails, so the destructor and the move assignment go
// through here to stay noexcept.
void CppSQLite3Query::release() noexcept {
  try {
    finalize();
  } catch (...) {
  }
}

int CppSQLite3Query::fieldCount() const {
  checkVM();
  return m_nCols;
}

bool CppSQLite3Query::atEnd() const {
  checkVM();
  return m_bAtEnd;
}

// The match is exact and case-sensitive, and the first equal column wins; a null name or no match
// throws.
int CppSQLite3Query::indexOfField(const char* pszName) const {
  checkVM();
  if (pszName) {
    for (int nCol = 0; nCol < m_nCols; ++nCol) {
      const char* pszCol = sqlite3_column_name(m_pStmt, nCol);
      if (pszCol && std::strcmp(pszName, pszCol) == 0) return nCol;
    }
  }
  throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

bool CppSQLite3Query::hasField(const char* pszName) const {
  checkVM();
  for (int nCol = 0; pszName != nullptr && nCol < m_nCols; ++nCol) {
    const char* pszCol = sqlite3_column_name(m_pStmt, nCol);
    // This compares ignoring case and returns false rather than throwing, so for a column named
    // "id", hasField("ID") is true while indexOfField("ID") throws.
    if (pszCol && sqlite3_stricmp(pszName, pszCol) == 0) return true;
  }
  return false;
}

int CppSQLite3Query::typeOfField(int nCol) const {
  checkVM();
  if (nCol < 0 || nCol >= m_nCols)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  return sqlite3_column_type(m_pStmt, nCol);
}

int CppSQLite3Query::getIntField(const char* pszName) const {
  int nCol = indexOfField(pszName);
  // A column's type can differ from row to row, so it is checked on each call; NULL reads as 0.
  return typeOfField(nCol) == SQLITE_NULL ? 0 : sqlite3_column_int(m_pStmt, nCol);
}

int64_t CppSQLite3Query::getInt64Field(const char* pszName) const {
  return getInt64Field(indexOfField(pszName));
}

const char* CppSQLite3Query::getStringField(const char* pszName) const {
  int nCol = indexOfField(pszName);
  // NULL reads as "" here, while fieldText returns null for it; any other pointer is SQLite's
  // buffer, valid only until the statement steps, resets or is finalized.
  if (typeOfField(nCol) == SQLITE_NULL) return "";
  const unsigned char* pszText = sqlite3_column_text(m_pStmt, nCol);
  return pszText ? reinterpret_cast<const char*>(pszText) : "";
}

// One call of SQLite for a value: its text is null only for SQL NULL, or
// when SQLite ran out of memory converting it.
const char* CppSQLite3Query::fieldText(int nCol) const {
  checkVM();
  if (nCol < 0 || nCol >= m_nCols)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  const unsigned char* pszText = sqlite3_column_text(m_pStmt, nCol);
  if (pszText == nullptr && sqlite3_column_type(m_pStmt, nCol) != SQLITE_NULL)
    throw CppSQLite3Exception(SQLITE_NOMEM, sqlite3_errmsg(m_pDB));
  return reinterpret_cast<const char*>(pszText);
}

int64_t CppSQLite3Query::getInt64Field(int nCol) const {
  return typeOfField(nCol) == SQLITE_NULL ? 0 : sqlite3_column_int64(m_pStmt, nCol);
}

bool CppSQLite3Query::integerField(int nCol, int64_t& llValue) const {
  checkVM();
  if (nCol < 0 || nCol >= m_nCols)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  // The value is fetched once; its type, and an integer's value, are read
  // from it without converting anything, which needs no hold on the
  // connection.
  sqlite3_value* pValue = sqlite3_column_value(m_pStmt, nCol);
  // Only a stored integer counts: a NULL, REAL, TEXT or BLOB gives false, even text such as '42',
  // and llValue is then left untouched.
  if (sqlite3_value_type(pValue) != SQLITE_INTEGER) return false;
  llValue = sqlite3_value_int64(pValue);
  return true;
}

bool CppSQLite3Query::fieldIsNull(int nCol) const { return typeOfField(nCol) == SQLITE_NULL; }

void CppSQLite3Query::nextRow() {
  checkVM();
  // Once at the end, further calls never step again.
  if (m_bAtEnd) return;
  const int nRet = sqlite3_step(m_pStmt);
  if (nRet == SQLITE_ROW) return;
  // The flag is set before any throw, so after a failed step the query reads as ended.
  m_bAtEnd = true;
  if (nRet == SQLITE_DONE) return;
  // The reset gives the error of the failed step.
  const int nError = sqlite3_reset(m_pStmt);
  throw CppSQLite3Exception(nError != SQLITE_OK ? nError : nRet, sqlite3_errmsg(m_pDB));
}

void CppSQLite3Query::finalize() {
  // A borrowed statement, such as the ones runQuery hands out with bOwnStmt false, is left for its
  // owner to finalize.
  if (!m_pStmt || !m_bOwnStmt) return;
  int nRet = sqlite3_finalize(m_pStmt);
  // The pointer is cleared before a possible throw, so a second finalize or the destructor never
  // finalizes it twice.
  m_pStmt = nullptr;
  if (nRet != SQLITE_OK) {
    const char* pszError = m_pDB ? sqlite3_errmsg(m_pDB) : "";
    throw CppSQLite3Exception(nRet, pszError);
  }
}

void CppSQLite3Query::checkVM() const {
  if (!m_pStmt) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}
