/*
 * Owns one prepared statement on a connection and binds its parameters by index or by name. It
 * then runs the statement either to completion (runStatement, which resets it for reuse) or as a
 * query: runQuery steps once and hands out a CppSQLite3Query that borrows this same statement and
 * does not own it. Errors of a step are reported after sqlite3_reset, whose return carries the
 * step's error code. Moves transfer the statement pointer, and destruction finalizes it,
 * swallowing any errors.
 */
#include "wrappers/CppSQLite3.h"

#include <climits>

CppSQLite3Statement::CppSQLite3Statement() : m_pDB(nullptr), m_pStmt(nullptr) {}

CppSQLite3Statement::CppSQLite3Statement(sqlite3* pDB, sqlite3_stmt* pStmt)
    : m_pDB(pDB), m_pStmt(pStmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_pDB(other.m_pDB), m_pStmt(other.m_pStmt) {
  // Clearing the pointer makes the moved-from object's finalize return early.
  other.m_pStmt = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
  if (this != &other) {
    try {
      // finalize nulls m_pStmt before it throws, so a swallowed error still leaves nothing to
      // finalize twice.
      finalize();
    } catch (...) {
    }
    m_pDB = other.m_pDB;
    m_pStmt = other.m_pStmt;
    other.m_pStmt = nullptr;
  }
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  try {
    finalize();
  } catch (...) {
  }
}

int CppSQLite3Statement::runStatement() {
  checkDB();
  checkVM();
  int nRet = sqlite3_step(m_pStmt);
  // Any result other than SQLITE_DONE, a returned row included, is reported through
  // throwAfterReset.
  if (nRet != SQLITE_DONE) throwAfterReset();
  // The change count is read before the reset and is the count of the last completed change on the
  // connection.
  int nChanged = sqlite3_changes(m_pDB);
  // The reset lets the statement run again; bound values stay in place across a reset.
  reset();
  return nChanged;
}

CppSQLite3Query CppSQLite3Statement::runQuery() {
  checkDB();
  checkVM();
  int nRet = sqlite3_step(m_pStmt);
  // The Query takes the outcome of this first step as its at-end flag, and false marks the
  // statement as borrowed.
  if (nRet == SQLITE_DONE) return CppSQLite3Query(m_pDB, m_pStmt, true, false);
  if (nRet == SQLITE_ROW) return CppSQLite3Query(m_pDB, m_pStmt, false, false);
  // throwAfterReset always throws, so no return follows.
  throwAfterReset();
}

void CppSQLite3Statement::bind(int nParam, const char* pszValue) {
  checkVM();
  // A length of -1 reads up to the NUL, and SQLITE_TRANSIENT makes SQLite copy the text, so the
  // caller's buffer may go away at once.
  int nRet = sqlite3_bind_text(m_pStmt, nParam, pszValue, -1, SQLITE_TRANSIENT);
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, "Error binding string param");
}

void CppSQLite3Statement::bindStatic(int nParam, std::string_view svValue) {
  checkVM();
  // SQLite takes the length as an int, so anything larger is refused with SQLITE_TOOBIG.
  if (svValue.size() > static_cast<size_t>(INT_MAX))
    throw CppSQLite3Exception(SQLITE_TOOBIG, "Error binding string param");
  // An empty view may have no bytes at all: it is still a text, never NULL.
  const char* pszBytes = svValue.data() != nullptr ? svValue.data() : "";
  // SQLITE_STATIC copies nothing: the viewed bytes must stay alive and unchanged until the
  // parameter is rebound or the statement is finalized.
  int nRet = sqlite3_bind_text(m_pStmt, nParam, pszBytes, static_cast<int>(svValue.size()),
                               SQLITE_STATIC);
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, "Error binding string param");
}

void CppSQLite3Statement::bind(int nParam, int nValue) {
  checkVM();
  // The int is widened and bound as a 64-bit integer, the same as the int64_t overload.
  int nRet = sqlite3_bind_int64(m_pStmt, nParam, static_cast<sqlite3_int64>(nValue));
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, "Error binding int param");
}

void CppSQLite3Statement::bind(int nParam, int64_t llValue) {
  checkVM();
  int nRet = sqlite3_bind_int64(m_pStmt, nParam, static_cast<sqlite3_int64>(llValue));
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, "Error binding int64 param");
}

void CppSQLite3Statement::bind(int nParam, const unsigned char* pBytes, int nLen) {
  checkVM();
  // A null pointer binds SQL NULL.
  int nRet = sqlite3_bind_blob(m_pStmt, nParam, pBytes, nLen, SQLITE_TRANSIENT);
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, "Error binding blob param");
}

void CppSQLite3Statement::bind(const char* pszParam, int64_t llValue) {
  bind(bindParameterIndex(pszParam), llValue);
}

void CppSQLite3Statement::bind(const char* pszParam, const unsigned char* pBytes, int nLen) {
  bind(bindParameterIndex(pszParam), pBytes, nLen);
}

int CppSQLite3Statement::bindParameterIndex(const char* pszParam) {
  checkVM();
  // A name includes its prefix character (":id", for example); a null or unknown name yields 0,
  // which is then refused.
  int nParam = pszParam ? sqlite3_bind_parameter_index(m_pStmt, pszParam) : 0;
  if (nParam == 0) {
    char* pszText =
        sqlite3_mprintf("Parameter '%s' is not valid for this statement", pszParam ? pszParam : "");
    CppSQLite3Exception e(CPPSQLITE_ERROR, pszText);
    sqlite3_free(pszText);
    throw e;
  }
  return nParam;
}

void CppSQLite3Statement::reset() {
  if (!m_pStmt) return;
  int nRet = sqlite3_reset(m_pStmt);
  // After a failed step, reset returns that step's error, so the error surfaces here as well.
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, sqlite3_errmsg(m_pDB));
}

void CppSQLite3Statement::finalize() {
  if (!m_pStmt) return;
  int nRet = sqlite3_finalize(m_pStmt);
  // The pointer is cleared before a possible throw, so the destructor never finalizes the
  // statement twice.
  m_pStmt = nullptr;
  if (nRet != SQLITE_OK) throw CppSQLite3Exception(nRet, sqlite3_errmsg(m_pDB));
}

void CppSQLite3Statement::checkDB() const {
  if (!m_pDB) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

void CppSQLite3Statement::checkVM() const {
  if (!m_pStmt) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Statement::throwAfterReset() {
  // The reset's return is the failed step's error code, and the message is read from the
  // connection after the reset.
  int nRet = sqlite3_reset(m_pStmt);
  throw CppSQLite3Exception(nRet, sqlite3_errmsg(m_pDB));
}
